// Copyright (c) 2026 Kestra workbench developers.
// The workbench's help: bundled HTML topics found by context number.
#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace kestra::app {

// Context numbers of the help topics.
inline constexpr int kHelpContents = 10000;
inline constexpr int kHelpMainWindow = 10;
inline constexpr int kHelpPorts = 20;
inline constexpr int kHelpReports = 30;
inline constexpr int kHelpProtocols = 40;
inline constexpr int kHelpSettings = 50;

// The help file's name as the application knows it.
inline constexpr const char* kHelpFileName = "KestraPL.HLP";

// The HTML of a topic; empty when there is none with that number.
QString HelpTopic(int context);

// "Pomoc": one topic at a time, links between topics by number ("#10").
class THelpForm : public QDialog {
  Q_OBJECT
 public:
  explicit THelpForm(QWidget* parent = nullptr);
  // Shows the topic (the contents when the number has none); false when it had none.
  bool ShowTopic(int context);
  int CurrentTopic() const { return current_; }
  QTextBrowser* Browser() const { return browser_; }

 private:
  QTextBrowser* browser_;
  int current_ = 0;
};

}  // namespace kestra::app
