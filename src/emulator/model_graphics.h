// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the printer graphic pages: program, delete, show, hide, read
// back and checksum graphics, the graphic header and the list of programmed numbers: their
// handlers, the rows they add to the command table and what they keep while the printer runs
// (model_graphics.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TGraphicsCommands : protected virtual TModelCore {
 public:
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string GraphicsStateJson(const TGraphicsState& s);
  static void LoadGraphicsStateJson(const std::string& json, TGraphicsState& s);
  // Makes the printer the graphic type `name` (a name or caption of the graphic pages' list).
  // Nothing changes and the answer is the reason (Polish) when the name is none of them or a
  // stored graphic does not fit the type; empty on success.
  static std::string ChangeGraphicType(TGraphicsState& s, const std::string& name);

 protected:
  // "^f" and "^F" (the number after CR): program, delete, show, hide, checksum, read, and the
  // graphic header's "0^f" / "1^f".
  TResult Graphic(const TCommand& c, bool longForm);
  // "?f": the programmed numbers.
  TResult ProgrammedGraphics(const TCommand& c);
  // The shown graphics at the top of a receipt.
  void PrintGraphics(TDocumentBuilder& b) const override;
  // The graphic header above a document about to be printed, where the header options
  // (configuration value 141) ask for it.
  void PrintGraphicHeader(TPrintedDocument& doc) const override;
  // A graphic or header arriving in pieces.
  struct TGraphicUpload {
    bool active = false;
    bool header = false;
    int number = 0;
    long long total = 0;
    std::string data;
  };
  TGraphicUpload graphicUpload_;

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
