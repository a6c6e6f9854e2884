// Copyright (c) 2026 Kestra workbench developers.
// Code 128 set B: symbol values, bar patterns and the barcode block.
#include "rendering/code128.h"

#include <algorithm>

namespace kestra::rendering {

namespace {

// Bar and space widths of symbol values 0 to 105 (bar first), six elements
// of 11 modules in all; value 106 is the stop pattern with its final bar.
constexpr const char* kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

// Value 104 starts code set B; 106 indexes the seven-element stop pattern in kPatterns.
constexpr int kStartB = 104;
constexpr int kStop = 106;

}  // namespace

std::vector<int> Code128BValues(std::string_view text) {
  std::vector<int> values;
  values.reserve(text.size() + 3);
  values.push_back(kStartB);
  // The check sum weighs the start value by 1 and each data value by its position from 1: for "A"
  // (value 33) it is 104 + 33 = 137, and 137 % 103 = 34.
  int sum = kStartB;
  int position = 1;
  for (unsigned char c : text) {
    // Bytes that set B lacks become value 0, the space symbol.
    const int value = (c < 0x20 || c > 0x7F) ? 0 : c - 0x20;
    values.push_back(value);
    sum += value * position++;
  }
  values.push_back(sum % 103);
  values.push_back(kStop);
  return values;
}

std::vector<std::uint8_t> EncodeCode128B(std::string_view text) {
  std::vector<std::uint8_t> modules;
  modules.reserve(11 * text.size() + 35);
  for (int value : Code128BValues(text)) {
    // Each pattern alternates widths starting with a bar, and each digit adds that many modules of
    // the same colour.
    bool bar = true;
    for (const char* p = kPatterns[value]; *p; ++p, bar = !bar)
      modules.insert(modules.end(), *p - '0', bar ? 1 : 0);
  }
  return modules;
}

TPrintoutCanvas BuildBarcodeBlock(std::string_view text, int barHeight, int margin) {
  const std::vector<std::uint8_t> modules = EncodeCode128B(text);
  const int symbolWidth = static_cast<int>(modules.size());
  // The block is 8 dots wider and taller than the symbol whatever the margin; Fill clips bars past
  // the edges, and a negative barHeight leaves a white 8-dot-tall block.
  TPrintoutCanvas block(symbolWidth + 8, std::max(barHeight, 0) + 8);
  for (int i = 0; i < symbolWidth; ++i) {
    // Each bar module is painted as a one-dot-wide column from the margin downward.
    if (modules[static_cast<std::size_t>(i)])
      block.Fill(margin + i, margin, 1, barHeight, true);
  }
  return block;
}

}  // namespace kestra::rendering
