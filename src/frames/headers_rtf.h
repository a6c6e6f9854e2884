// Copyright (c) 2026 Kestra workbench developers.
// The rich text header lines and the printer's escape-coded text they become,
// the printer types of the rich text editor and the recognition of the
// printing device from its information. No widgets.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestra::frames {

// One line of the rich text box: its text (any encoding the caller keeps),
// bold and alignment (0 left, 1 centre, 2 right).
struct TRtfLine {
  std::string text;
  bool bold = false;
  int alignment = 0;
  bool operator==(const TRtfLine&) const = default;
};

// ESC "+" for bold, ESC "|" for centred, ESC ">" for right-aligned, then the
// text; lines joined by LF, none after the last.
std::string GetRtfText(const std::vector<TRtfLine>& lines);
// The reverse: line breaks (LF, CR LF or CR) split the text; each line's
// leading codes are consumed (an ESC before anything else is dropped and the
// character stays); the empty line after a final line break is removed.
std::vector<TRtfLine> SetRtfText(const std::string& text);

// The rich text editor's printer types.
struct TRtfPrinterType {
  std::string name;
  int characters = 64;
  int boldFactor = 2;
};
const std::vector<TRtfPrinterType>& RtfPrinterTypes();
inline constexpr int kDefaultRtfPrinterType = 8;  // the 64-character entry
// What a typed entry means: a list entry as listed; a text with digits that
// many characters (18 ... 85), factor 2; any other text 40, factor 2.
TRtfPrinterType RtfPrinterTypeOf(const std::string& typed);
// Whether bold can be shown for the type: factor 2, or the LT482 entry.
bool RtfBoldAvailable(const TRtfPrinterType& type);

// What the printer says about itself for the recognition.
struct TDeviceIdentity {
  std::string model;
  std::string version;
  std::string mechanism;
  int lineWidth = 0;
};
// The identity in the printer's information of kind 0 ("0$i"): the model,
// the software version, the printing mechanism and the line width in fields
// 1, 2, 4 and 7.
TDeviceIdentity DeviceIdentityFromInfo(const std::vector<std::string>& info);
// The paper width in millimetres in the information of kind 3: its third field.
int PaperWidthFromInfo(const std::vector<std::string>& info);
// The rich text editor's type for the device (an index of RtfPrinterTypes),
// nothing when neither the model nor the mechanism is known.
std::optional<int> DetectRtfPrinterType(const TDeviceIdentity& device);
// The structured header's device type (an index of PrintingDeviceTypes):
// the 42-character type, or the 64/44 ones by line width and paper width
// (`paperMillimetres` below 60 is the 57 mm paper); nothing for devices that
// have no structured header.
std::optional<int> DetectPrintingDeviceType(const TDeviceIdentity& device, int paperMillimetres);
inline constexpr const char* kUnknownMechanism =
    "Nieznany typ mechanizmu drukującego!\r\nProszę wprowadzić samodzielnie!";

}  // namespace kestra::frames
