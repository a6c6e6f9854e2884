// Copyright (c) 2026 Kestra workbench developers.
// The printer types the graphic pages know: how many graphics each keeps and how large they may be.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestra::graphics {

// One row of the device list of the graphic pages.
struct TPrinterType {
  const char* name;     // "ZARVICE 3.01 [80 mm]"
  const char* model;    // the model text the printer reports ("ZARVIC")
  const char* version;  // firmware version text, empty when any version fits
  int graphics;         // how many graphics it keeps (numbers 0 .. graphics - 1); 0: none
  int width;            // largest graphic width in dots
  int height;           // largest graphic height in dots
  int lineWidth;        // printout line width in characters
  int family;           // printer family code
  bool online;          // an on-line printer
  bool isDefault;       // preselected (the last such row of a list wins)
  bool HasGraphics() const { return graphics > 0; }
  int LargestNumber() const { return graphics - 1; }
};

// The 32 rows, in table order.
const std::vector<TPrinterType>& PrinterTypes();
// The rows with graphics, in table order: what the graphic pages list.
std::vector<TPrinterType> GraphicPrinterTypes();
// "ZARVICE 3.01 [80 mm] (576 x 256 - 256 grafik)" (" grafiki" for 1024 graphics).
std::string TypeCaption(const TPrinterType& type);
// The captions of the graphic types, in table order.
std::vector<std::string> GraphicTypeCaptions();
// Index in GraphicPrinterTypes() of the preselected type: the last with the default flag.
int DefaultGraphicTypeIndex();
// The graphic type whose caption or name is `text`; nothing for another text.
std::optional<TPrinterType> FindGraphicType(const std::string& text);

// What device detection found out from the "#v" (and, when needed, "3$i") answers.
struct TDetection {
  std::string model;    // upper-cased, "HALVERN " removed
  std::string version;  // up to ESC
  // Indexes into GraphicPrinterTypes() still in the running, table order.
  std::vector<int> candidates;
  // The paper width step is needed: several candidates are left.
  bool NeedsPaperWidth() const { return candidates.size() > 1; }
};
// The model and version out of a "#v" answer (framed or not) and the candidates they leave.
TDetection DetectFromVersion(const std::string& answer);
// The candidates left by the paper width of a "3$i" answer (the third CR-separated field after
// "3$I", in millimetres): the types named for the narrowest paper that holds that width ("[80 mm]"
// for 72 or 80, "[57 mm]" for 48 or 57), or those naming no width when none is. The first left is
// the one to select.
void NarrowByPaperWidth(TDetection& detection, const std::string& infoAnswer);
// "Odczytane dane ... nie zostały rozpoznane. ..." for a detection that left nothing.
std::string NotRecognisedMessage(const TDetection& detection);

}  // namespace kestra::graphics
