// Copyright (c) 2026 Kestra workbench developers.
// The structured printout header of the on-line printers: its lines of typed
// fields, the checks the printer would make, the "#a"/"!a" command, the "^h"
// answer, the one-line file form and the header wizard's layout. No widgets.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "controller/command_builders.h"
#include "controller/command_builders_headers.h"
#include "protocol/errors.h"

namespace kestra::frames {

using protocol::ByteString;

// The checks of a header, in the order they are made.
KESTRA_DECLARE_ERROR(EPrintoutHeaderError, protocol::EKestraError);
KESTRA_DECLARE_ERROR(ETaxPayerNameNotPresent, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(EPostalCodeNotPresent, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(ECityNotPresent, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(ETooManyPostalCodeFields, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(ETooManyBuildingFields, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(ETooManyFlatFields, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(ETaxPayerNameTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(EPostalCodeTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(ECityTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(EBuildingTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(EFlatTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(EPostOfficeTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(EStreetTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(EAdditionalTooLong, EPrintoutHeaderError);
KESTRA_DECLARE_ERROR(ELineTooLong, EPrintoutHeaderError);
// A "^h" answer or a header file that is not a header at all.
KESTRA_DECLARE_ERROR(EPrintoutHeaderFormat, protocol::EKestraError);

// Field kinds 1..8.
enum THeaderFieldKind : int {
  hfTaxPayerName = 1,
  hfPostalCode = 2,
  hfCity = 3,
  hfBuilding = 4,
  hfFlat = 5,
  hfPostOffice = 6,
  hfStreet = 7,
  hfAdditional = 8,
};
inline constexpr int kHeaderFieldKinds = 8;
// "Nazwa podatnika" ... "Inna informacja".
const char* HeaderFieldKindName(int kind);
// All fields of one kind together (joined by a blank) may be this long;
// 0 means no limit.
int HeaderFieldKindMaxLength(int kind);

// Line attributes as the printer numbers them; the editor's check boxes use
// these shifted left by one.
enum THeaderAttribute : int {
  haBold = 1,
  haDoubleHeight = 2,
  haDoubleWidth = 4,
  haInverse = 8,
  haQuadrupleHeight = 16,
  haQuadrupleWidth = 32,
};
inline int EditorAttributes(int printerBits) {
  return printerBits << 1;
}
inline int PrinterAttributes(int editorBits) {
  return (editorBits >> 1) & 63;
}
// Bold with double width: the printer has no such header font.
inline constexpr const char* kBoldDoubleWidthRefused =
    "Nie można użyć czcionki nagłówkowej o podwójnej szerokości";

// The printing devices of the structured header.
struct TPrintingDeviceType {
  const char* name;
  int lineWidth;
  int paper;  // 1 = 57 mm, 2 = 80 mm, 0 = not given
  bool font44On80;
};
const std::vector<TPrintingDeviceType>& PrintingDeviceTypes();

// The longest printed line for a line width (64, 44 or other) and the
// printer's attribute bits.
int MaxHeaderLineLength(int lineWidth, int printerAttributes);

// Alignments of a line.
enum THeaderAlignment : int { haLeft = 0, haCentre = 1, haRight = 2 };

struct TPrintoutHeaderLineField {
  int kind = hfAdditional;
  std::string text;  // UTF-8, cut to the kind's maximum length
};

struct TPrintoutHeaderLine {
  std::vector<TPrintoutHeaderLineField> fields;  // at most kMaxFieldsPerLine through the editor
  int alignment = haCentre;
  int attributes = 0;  // printer bits
  int lineWidth = 64;
  bool font44On80 = false;
  int viewerRow = 0;
  // The fields' texts joined by blanks, as printed (UTF-8).
  std::string PrintedText() const;
  // Its length in printed characters.
  int PrintedLength() const;
};

inline constexpr int kHeaderLines = 10;
inline constexpr int kMaxFieldsPerLine = 7;

struct TPrintoutHeader {
  std::array<TPrintoutHeaderLine, kHeaderLines> lines{};
  bool tenLines = false;  // "10 linii": all ten lines shown and "!a" sent

  // A field with its text cut to the kind's maximum length.
  void AddField(int line, int kind, const std::string& utf8);
  void Clear();
  // Every line takes the device's line width and font.
  void SetDevice(const TPrintingDeviceType& device);
  // The lines shown: 8 or 10.
  int ShownLines() const { return tenLines ? kHeaderLines : 8; }
  bool operator==(const TPrintoutHeader&) const;
};

// A text cut to `maxChars` characters (UTF-8 aware).
std::string CutText(const std::string& utf8, int maxChars);
// Characters of a UTF-8 text.
int TextLength(const std::string& utf8);

// The checks before sending, in their order; raises the first failure.
void ValidatePrintoutHeader(const TPrintoutHeader& header);
// The same for a header read from the printer or a file: the failure as
// "Nieprawidłowy nagłówek wydruku (<lower-cased message>)".
void ValidateReadPrintoutHeader(const TPrintoutHeader& header);
// The message of a check, nothing when the header passes.
std::optional<std::string> PrintoutHeaderProblem(const TPrintoutHeader& header);

// The lines as the command builder takes them (texts in Windows-1250).
std::vector<controller::TStructuredHeaderLine> WireLines(const TPrintoutHeader& header);
// The "#a"/"!a" body of a header (not validated here).
ByteString PrintoutHeaderBody(const TPrintoutHeader& header, const controller::TDocumentOptions& o);
// A "^h" answer's body, or a sent header's body: the field counts up to
// "#a"/"!a", then the lines. Texts come back from the printer's character set
// unless `convertBack` is off (printers that answer in Windows-1250). Whatever
// follows the last line (a checksum) is ignored. Raises EPrintoutHeaderFormat
// on anything else. The device's line width goes to every line.
TPrintoutHeader ParsePrintoutHeader(const ByteString& body, protocol::CharacterSet printerSet,
                                    bool convertBack = true,
                                    const TPrintingDeviceType* device = nullptr);

// The one-line file form: the send command framed as a packet, in
// control-character notation.
std::string PrintoutHeaderFileLine(const TPrintoutHeader& header,
                                   const controller::TDocumentOptions& o);
// The header of such a line (also a framed "^h" answer).
TPrintoutHeader ParsePrintoutHeaderFileLine(const std::string& line,
                                            protocol::CharacterSet printerSet,
                                            const TPrintingDeviceType* device = nullptr);

// The wizard's values (UTF-8).
struct THeaderWizardValues {
  std::string taxPayerName, street, building, flat, postalCode, city, additional;
};
// The wizard's header: cleared, centred lines without attributes, group by
// group (name; street, building, "/" and flat; postal code and city;
// additional information), each value's words filling fields up to
// `lineWidth`; lines beyond the tenth are dropped. Ten-line mode when more
// than eight lines are used.
TPrintoutHeader WizardHeader(const THeaderWizardValues& values, int lineWidth);

// The example header of "Przykład" (8-line mode, five lines with 2, 1, 1, 3
// and 2 fields) as the printer would answer it, and the text that explains it.
ByteString ExampleHeaderAnswer();
const char* ExampleHeaderInformation();

}  // namespace kestra::frames
