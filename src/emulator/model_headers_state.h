// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the printout header pages (model_headers.cpp).
#pragma once

#include <string>
#include <vector>

namespace kestra::emulator {

struct THeadersState {
  // The structured header of the on-line printers ("#a"/"!a", read with "^h"):
  // per line its alignment (0 left, 1 centre, 2 right), attribute bits (1
  // bold, 2 double height, 4 double width, 8 inverse, 16/32 quadruple height
  // and width) and fields of kinds 1..8, texts in Windows-1250. Which of the
  // two headers is printed: the one programmed last.
  struct THeaderField {
    int kind = 8;
    std::string text;
  };
  struct THeaderLine {
    int alignment = 1;
    int attributes = 0;
    std::vector<THeaderField> fields;
  };
  std::vector<THeaderLine> structuredHeader = {
      {1, 0, {{1, "KESTRA EMULATOR SP. Z O.O."}}},
      {1, 0, {{7, "ul. Drukarska"}, {4, "1"}}},
      {1, 0, {{2, "00-950"}, {3, "Warszawa"}}},
  };
  bool structuredHeaderTenLines = false;
  bool structuredHeaderPrinted = false;
};

}  // namespace kestra::emulator
