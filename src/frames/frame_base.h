// Copyright (c) 2026 Kestra workbench developers.
// The operation page base classes: binding, sending, reading and checking answers.
#pragma once

#include <QFrame>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "frames/answer_checks.h"
#include "frames/page_definition.h"
#include "protocol/bytes.h"
#include "protocol/errors.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSettings;
class QTableWidget;

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {

struct TRunObserver;

using TLefts = std::vector<int>;

// A readout page that got nothing from the printer.
KESTRA_DECLARE_ERROR(ENoDataRead, protocol::EKestraError);

// How a page talks to the person at the keyboard: the host's message boxes by
// default; tests replace them with recorders.
struct TFramePrompts {
  static std::function<void(QWidget* window, const std::string& text)> ShowError;
  static std::function<void(QWidget* window, const std::string& text)> ShowMessage;
  // Yes/No question, No is the default answer.
  static std::function<bool(QWidget* window, const std::string& text, const std::string& caption)>
      AskYesNo;
};

// Runs a page action and shows any failure in a message box of `window`;
// returns false when the action failed. The window stays usable either way.
bool RunGuarded(QWidget* window, const std::function<void()>& action);

// The common panel of every operation page.
class TBasicFrame : public QFrame {
  Q_OBJECT

 public:
  explicit TBasicFrame(QWidget* parent = nullptr);

  // --- Virtual operations, in the order the pages override them -----------
  virtual void SetController(controller::TKX400* controller) { controller_ = controller; }
  virtual void Translate() {}
  virtual void Execute() {}
  virtual void SaveSettings() {}
  virtual void LoadSettings() {}
  // The page's inputs in section ObjectName of `file` (erased first).
  virtual void SaveToIni(QSettings& file);
  // Missing keys keep the controls' current values.
  virtual void LoadFromIni(QSettings& file);
  virtual void ClearInputs() {}

  controller::TKX400* Controller() const { return controller_; }
  QLabel* Title() const { return title_; }
  int PortSelector = 0;
  TPageMarks PageMarks = 0;
  unsigned SendFlags = 3;

  // --- Shared routines ----------------------------------------------------
  static void AddPacket(TPackets& packets, const ByteString& text) { packets.push_back(text); }
  // SendCommand(text, SendFlags, PortSelector) on the bound controller.
  bool SendPacket(const ByteString& text);
  // Raises ECommunicationObjectNotAssigned when no controller is bound.
  controller::TKX400& RequireController() const;
  // The status check between or after programming packets: ENQ, and "#n"
  // when the last command failed; raises "Urządzenie zgłosiło błąd: ...".
  void CheckPrinterStatus();

 protected:
  // Puts the page's body under the title; the page lays its controls out in it.
  QWidget* Body() const { return body_; }
  // The row of action buttons at the bottom right of the page.
  void AddActionButton(QPushButton* button);
  void SetTitle(const QString& text);
  // The page runner's reports: progress to `onProgress`, the sent-packet
  // display cleared between packets.
  TRunObserver Observer(const std::function<void(QObject*, int, int)>& onProgress);

  controller::TKX400* controller_ = nullptr;

 private:
  QLabel* title_;
  QWidget* body_;
  QHBoxLayout* buttons_;
};

// A page that sends a list of command texts.
class TSendFrame : public TBasicFrame {
  Q_OBJECT

 public:
  explicit TSendFrame(QWidget* parent = nullptr);
  virtual void BuildPackets(TPackets& packets);
  void Execute() override;
  QPushButton* ButtonSend() const { return buttonSend_; }
  bool CheckStatusBetweenPackets = false;
  std::function<void(QObject* sender, int maximum, int position)> OnProgress;

 protected:
  virtual void ButtonSendClick();

 private:
  QPushButton* buttonSend_;
};

// A page that reads and checks one answer packet.
class TReadFrame : public TBasicFrame {
  Q_OBJECT

 public:
  explicit TReadFrame(QWidget* parent = nullptr);
  virtual ByteString ReadAnswer();
  // Base: frame and checksum checks. Overrides parse the body afterwards.
  virtual void ProcessAnswer(const ByteString& answer);
  QPushButton* ButtonRead() const { return buttonRead_; }
  std::size_t MaxAnswerLength() const { return maxAnswerLength_; }
  const ByteString& AnswerTerminator() const { return answerTerminator_; }
  void SetMaxAnswerLength(std::size_t length) { maxAnswerLength_ = length; }
  void SetAnswerTerminator(const ByteString& terminator) { answerTerminator_ = terminator; }

 protected:
  virtual void ButtonReadClick();

 private:
  QPushButton* buttonRead_;
  std::size_t maxAnswerLength_ = 0x40000;
  ByteString answerTerminator_ = "\x1b\\";
};

// A page that sends queries and processes each answer.
class TSendAndReadFrame : public TReadFrame {
  Q_OBJECT

 public:
  explicit TSendAndReadFrame(QWidget* parent = nullptr);
  virtual void BuildQueryPackets(TPackets& packets);
  void Execute() override;

 protected:
  void ButtonReadClick() override;
};

// A query page with a second list, the programming commands, sent by "Wyślij".
class TSendOrReadFrame : public TSendAndReadFrame {
  Q_OBJECT

 public:
  explicit TSendOrReadFrame(QWidget* parent = nullptr);
  virtual void BuildSendPackets(TPackets& packets);
  virtual void ExecuteSend();
  virtual void ExecuteRead() { TSendAndReadFrame::Execute(); }
  QPushButton* ButtonSend() const { return buttonSend_; }
  bool CheckStatusAfterSend = false;
  bool ConfirmProgrammed = false;
  std::function<void(QObject* sender, int maximum, int position)> OnProgress;

 protected:
  void ButtonReadClick() override;
  virtual void ButtonSendClick();

 private:
  QPushButton* buttonSend_;
};

// "Wykaz błędów": the printer error tables in a read-only grid.
class TErrorListFrame : public TBasicFrame {
  Q_OBJECT

 public:
  explicit TErrorListFrame(QWidget* parent = nullptr);
  QTableWidget* ErrorList() const { return errorList_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTableWidget* errorList_;
};

}  // namespace kestra::frames
