// Copyright (c) 2026 Kestra workbench developers.
// How the controller talks to the person at the keyboard (or to nobody).
#pragma once

#include <string>
#include <vector>

namespace kestra::controller {

// Message boxes and questions the controller needs. The workbench answers
// with real dialogs; the command-line tool prints to stderr and answers
// questions with their safe default.
class IUserPrompts {
 public:
  virtual ~IUserPrompts() = default;
  virtual void ShowError(const std::string& text, const std::string& caption = {}) = 0;
  virtual void ShowWarning(const std::string& text) = 0;
  virtual void ShowMessage(const std::string& text) = 0;
  // Yes/no question; true for yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // The printer error dialog, modal: the traced packets and the status lines.
  virtual void ShowPrinterError(const std::vector<std::string>& sequences,
                                const std::vector<std::string>& statusLines) = 0;
  // Lets the window repaint while the controller polls a link; returns at once.
  virtual void Pump() {}
  // Busy cursor around blocking connects.
  virtual void BeginBusy() {}
  virtual void EndBusy() {}
};

// Prompts for programs without a window: messages go to stderr, questions
// get their safe answer (do not break a transfer).
class TConsolePrompts : public IUserPrompts {
 public:
  explicit TConsolePrompts(bool quiet = false) : quiet_(quiet) {}
  void ShowError(const std::string& text, const std::string& caption = {}) override;
  void ShowWarning(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bool AskYesNo(const std::string& question) override;
  void ShowPrinterError(const std::vector<std::string>& sequences,
                        const std::vector<std::string>& statusLines) override;
  // Everything shown so far, for callers that report it themselves.
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  void Emit(const std::string& text);
  bool quiet_;
  std::vector<std::string> shown_;
};

}  // namespace kestra::controller
