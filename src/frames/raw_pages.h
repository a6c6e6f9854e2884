// Copyright (c) 2026 Kestra workbench developers.
// The pages below the named operations: raw sequences, status bytes, error handling.
#pragma once

#include "frames/declared_frame.h"
#include "frames/frame_base.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

namespace kestra::frames {

// Notation texts as the windows show and take them: the bytes are Windows-1250
// (the printer's side), the window's text is Unicode. Every byte survives the
// round trip; a typed character Windows-1250 lacks becomes "?".
ByteString NotationBytes(const QString& text);
QString NotationText(const ByteString& bytes);

// "Sekwencja wysłana": any byte sequence typed in control-character notation.
class TSentSequenceFrame : public TSendFrame {
  Q_OBJECT

 public:
  explicit TSentSequenceFrame(QWidget* parent = nullptr);
  void Execute() override;
  QPlainTextEdit* Sequence() const { return sequence_; }
  QLineEdit* Code() const { return code_; }
  // Replaces the shown text without raising the change event.
  void ShowText(const QString& text);
  // Recomputes the checksum of the typed packet ("Wylicz i uaktualnij ...").
  void UpdateChecksum();
  void InsertCode();
  // The raw sequence file ("seq"): the decoded bytes, no header. Written
  // atomically; false when the file cannot be written or read.
  bool SaveSequence(const QString& fileName) const;
  bool LoadSequence(const QString& fileName);
  std::function<void(QObject* sender)> OnSequenceChange;

 private:
  void Insert(const QString& text);
  QPlainTextEdit* sequence_;
  QLineEdit* code_;
  bool ownChange_ = false;
};

// "Sekwencja odebrana": whatever the printer sends, shown in notation.
class TReadSequenceFrame : public TReadFrame {
  Q_OBJECT

 public:
  explicit TReadSequenceFrame(QWidget* parent = nullptr);
  void ProcessAnswer(const ByteString& answer) override;
  QPlainTextEdit* Sequence() const { return sequence_; }
  QComboBox* EndType() const { return endType_; }
  QLineEdit* Count() const { return count_; }
  QLineEdit* Char() const { return char_; }

 protected:
  void ButtonReadClick() override;

 private:
  void Configure();
  QComboBox* endType_;
  QLineEdit* count_;
  QLineEdit* char_;
  QPlainTextEdit* sequence_;
};

// "Status": the DLE and ENQ status bytes with their response times.
class TDLEAndENQStatusFrame : public TSendAndReadFrame {
  Q_OBJECT

 public:
  explicit TDLEAndENQStatusFrame(QWidget* parent = nullptr);
  void Execute() override;
  QCheckBox* DLE() const { return dle_.use; }
  QCheckBox* ENQ() const { return enq_.use; }
  QListWidget* DLEInfo() const { return dle_.info; }
  QListWidget* ENQInfo() const { return enq_.info; }
  QLineEdit* DLEStatus() const { return dle_.status; }
  QLineEdit* ENQStatus() const { return enq_.status; }
  QPlainTextEdit* DLEMessage() const { return dle_.message; }
  QPlainTextEdit* ENQMessage() const { return enq_.message; }
  // Shows one status byte as the page does after a query.
  void ShowDle(unsigned char status);
  void ShowEnq(unsigned char status);

 private:
  struct TGroup {
    QCheckBox* use;
    QLineEdit* status;
    QLineEdit* time;
    QListWidget* info;
    QPlainTextEdit* message;
  };
  TGroup MakeGroup(const QString& name, const QStringList& items);
  void Show(const TGroup& group, const std::string& query, const TValues& values);
  TGroup dle_;
  TGroup enq_;
};

// "Testy DLE / ENQ": repeated status queries with the mean time per test.
class TDLEAndENQTestFrame : public TBasicFrame {
  Q_OBJECT

 public:
  explicit TDLEAndENQTestFrame(QWidget* parent = nullptr);
  void Execute() override;
  QComboBox* TestType() const { return testType_; }
  QLineEdit* Count() const { return count_; }
  QLineEdit* Sent() const { return sent_; }
  QLineEdit* Speed() const { return speed_; }

 private:
  void QueryByte(char control);
  QComboBox* testType_;
  QLineEdit* count_;
  QLineEdit* sent_;
  QLineEdit* speed_;
};

// The time measurement mode: what the controller times after each command.
class TTimeMeasurementFrame : public TBasicFrame {
  Q_OBJECT

 public:
  explicit TTimeMeasurementFrame(QWidget* parent = nullptr);
  // Hands the chosen mode to the controller.
  void ModeChange();
  int Mode() const;
  void SetMode(int mode);

 private:
  std::vector<QRadioButton*> modes_;
};

// Sends a text file line by line, each line one packet in notation.
class TSendTextFileFrame : public TSendFrame {
  Q_OBJECT

 public:
  explicit TSendTextFileFrame(QWidget* parent = nullptr);
  void BuildPackets(TPackets& packets) override;
  QPlainTextEdit* Lines() const { return lines_; }
  // Loads a text file into the page; false when it cannot be read.
  bool LoadFile(const QString& fileName);

 private:
  QPlainTextEdit* lines_;
};

}  // namespace kestra::frames
