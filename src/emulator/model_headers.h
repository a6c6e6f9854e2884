// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the printout header pages: their handlers, the rows they add
// to the command table and what they keep while the printer runs (model_headers.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class THeadersCommands : protected virtual TModelCore {
 protected:
  TResult StructuredHeader(const TCommand& c, bool tenLines);
  TResult ReadStructuredHeader(const TCommand& c);
  // The header lines of a printout, the one programmed last, with their
  // alignment and the attributes the roll can show.
  void PrintHeaderLines(TDocumentBuilder& b) const override;

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
