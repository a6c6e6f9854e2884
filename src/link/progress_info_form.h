// Copyright (c) 2026 Kestra workbench developers.
// TProgressInfoForm: the progress window of a long link operation (a main
// text, a second text, a bar, Esc to stop), and device detection run with it.
#pragma once

#include <QDialog>
#include <atomic>
#include <string>
#include <vector>

class QLabel;
class QProgressBar;

namespace kestra::link {

class TProgressInfoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TProgressInfoForm(QWidget* parent = nullptr);

  void ShowProgress(const QString& text, int steps);
  void SetMainText(const QString& text);
  void SetSecondText(const QString& text);
  // Moves the bar. After Esc it asks whether to stop; Yes raises
  // EOperationCancelledByUser.
  void SetPosition(int position);
  int Position() const;
  int Steps() const;
  QString MainText() const;
  // Esc was pressed and not yet answered (any thread may look).
  bool CancelRequested() const { return cancelRequested_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;

 private:
  QLabel* mainText_;
  QLabel* secondText_;
  QProgressBar* bar_;
  std::atomic<bool> cancelRequested_{false};
};

// Device detection with the progress window and message boxes over `parent`:
// the probes run on a thread of their own while this thread keeps the
// windows painting. True with `port` and `speed` set when a device was
// found; false when none was or the user stopped the search.
bool DetectDeviceWithProgress(QWidget* parent, const std::vector<std::string>& ports,
                              const std::vector<std::string>& speeds, std::string& port,
                              std::string& speed);

// A text with CR LF line ends as a message box shows it.
QString ShownMessage(const std::string& text);

}  // namespace kestra::link
