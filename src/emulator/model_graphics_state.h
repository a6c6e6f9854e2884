// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the printer graphic pages: program, delete, show, hide, read back and
// checksum graphics, the graphic header and the list of programmed numbers (model_graphics.cpp).
#pragma once

#include <map>
#include <set>
#include <string>

namespace kestra::emulator {

struct TGraphicsState {
  // The type whose limits apply (a name of the graphic pages' device list).
  std::string graphicType = "KORAL [80 mm]";
  // The programmed graphics by number, as their graphic text; the hidden ones are not printed.
  std::map<int, std::string> graphics;
  std::set<int> hiddenGraphics;
  // Where a programmed graphic prints when not centred (1 left, 2 right), by number.
  std::map<int, int> graphicPlaces;
  // The graphic header: the bitmap file's bytes and its alignment (0 centre, 1 left, 2 right).
  std::string graphicHeader;
  int graphicHeaderAlignment = 0;
};

}  // namespace kestra::emulator
