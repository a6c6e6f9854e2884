// Copyright (c) 2026 Kestra workbench developers.
// Console answers to the controller's prompts.
#include "controller/user_prompts.h"

#include <iostream>

namespace kestra::controller {

void TConsolePrompts::Emit(const std::string& text) {
  shown_.push_back(text);
  if (!quiet_) {
    // The texts break lines with CR LF for the workbench's boxes; a terminal
    // shows a CR as a stray character.
    std::string line;
    line.reserve(text.size());
    for (char c : text) {
      if (c != '\r') {
        line.push_back(c);
      }
    }
    std::cerr << line << '\n';
  }
}

void TConsolePrompts::ShowError(const std::string& text, const std::string& caption) {
  Emit(caption.empty() ? text : caption + ": " + text);
}

void TConsolePrompts::ShowWarning(const std::string& text) {
  Emit(text);
}

void TConsolePrompts::ShowMessage(const std::string& text) {
  Emit(text);
}

bool TConsolePrompts::AskYesNo(const std::string& question) {
  Emit(question + " (nie)");
  return false;
}

void TConsolePrompts::ShowPrinterError(const std::vector<std::string>& sequences,
                                       const std::vector<std::string>& statusLines) {
  for (const auto& s : sequences) {
    Emit("-> " + s);
  }
  for (const auto& l : statusLines) {
    Emit(l);
  }
}

}  // namespace kestra::controller
