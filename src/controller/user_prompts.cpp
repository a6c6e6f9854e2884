// Copyright (c) 2026 Kestra workbench developers.
// Console answers to the controller's prompts.
#include "controller/user_prompts.h"

#include <iostream>

namespace kestra::controller {

void TConsolePrompts::Emit(const std::string& text) {
  shown_.push_back(text);
  if (!quiet_) {
    std::cerr << text << '\n';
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
