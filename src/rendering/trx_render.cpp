// Copyright (c) 2026 Kestra workbench developers.
// trx-render: renders a printout record stream file to PDF, PNG, JPEG or BMP, or lists its records.
#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "rendering/printout_export.h"
#include "rendering/rasterizer.h"
#include "rendering/record_stream.h"
#include "rendering/utf16.h"

using namespace kestra::rendering;

namespace {

// Windows-1250 code points of bytes 0x80 to 0xFF (0 where the code page has none).
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

// Body bytes as readable UTF-8: Windows-1250 letters as such, bytes without a
// character (printer glyphs, fill) as <#$xx>; trailing spaces dropped.
std::string Readable(std::span<const uint8_t> bytes) {
  // Scans back from the end past every space; the bytes "AB  " leave end = 2, so only "AB" is
  // converted.
  std::size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == ' ')
    --end;
  std::u16string text;
  for (std::size_t i = 0; i < end; ++i) {
    const uint8_t c = bytes[i];
    // Bytes below 0x80 are their own code point; higher bytes index the table by c - 0x80.
    const char16_t u = c < 0x80 ? c : kCp1250High[c - 0x80];
    // Control bytes, DEL and table gaps are written as escapes, e.g. byte 0x1B becomes <#$1B>.
    if (c < 0x20 || c == 0x7F || u == 0) {
      for (const char ch : fmt::format("<#${:02X}>", c))
        text += static_cast<char16_t>(ch);
    } else {
      text += u;
    }
  }
  // Utf16ToUtf8 stops at the first zero unit; because byte 0 was escaped above, the text holds no
  // zero unit before this terminator, so all of it is converted.
  text += u'\0';
  return Utf16ToUtf8(text.data());
}

// Joins the names of the set known bits with |, in table order, then adds any leftover bits as one
// hex value; flags 0 gives "-", and a value with only unknown bits gives just the hex, with no
// leading |.
std::string FlagNames(uint32_t flags) {
  static const std::pair<uint32_t, const char*> kNames[] = {{lfRule, "lfRule"},
                                                            {lfInverse, "lfInverse"},
                                                            {lfDoubleHeight, "lfDoubleHeight"},
                                                            {lfDoubleWidth, "lfDoubleWidth"},
                                                            {lfNarrowPaper, "lfNarrowPaper"},
                                                            {lfWidePaper, "lfWidePaper"},
                                                            {lfNonFiscal, "lfNonFiscal"},
                                                            {lfTallFont, "lfTallFont"},
                                                            {lfThinFont, "lfThinFont"},
                                                            {lfHidden, "lfHidden"},
                                                            {lfLargeFont, "lfLargeFont"},
                                                            {lfQuadHeight, "lfQuadHeight"},
                                                            {lfSmallFont, "lfSmallFont"},
                                                            {lfQuadWidth, "lfQuadWidth"},
                                                            {lfWideFont, "lfWideFont"},
                                                            {lfTinyFont, "lfTinyFont"},
                                                            {lfWidth396, "lfWidth396"}};
  std::string out;
  uint32_t known = 0;
  for (const auto& [bit, name] : kNames) {
    // known collects every listed bit, so flags & ~known is exactly the bits the table cannot
    // name.
    known |= bit;
    if (flags & bit)
      out += (out.empty() ? "" : "|") + std::string(name);
  }
  if (flags & ~known) {
    out += fmt::format("{}0x{:X}", out.empty() ? "" : "|", flags & ~known);
  }
  return out.empty() ? "-" : out;
}

// Prints one line per record with kind-specific details; it returns 0 even when the stream holds
// no full record.
int ListRecords(const std::vector<uint8_t>& stream, int bodyLength) {
  // kMemory is the same body length rule main passes to both renderers, so the listing reads the
  // stream as rendering would with the same arguments.
  TRecordReader reader(stream, bodyLength, BodyLengthRule::kMemory);
  TRecord record;
  bool first = true;
  while (reader.Next(record)) {
    // The header is printed only after the first successful Next, so it shows the reader's state
    // after a record was read and is skipped for a stream without one.
    if (first) {
      std::cout << "Długość treści rekordu: " << reader.BodyLength() << ", szerokość wydruku: "
                << SettlePageWidth(reader.FirstFlags(), reader.FirstColumns(), reader.BodyLength())
                << " punktów\n";
      first = false;
    }
    std::cout << "#" << record.index << " @" << record.offset << " " << BodyKindName(record.kind)
              << " kolumny=" << int(record.columns) << " flagi=" << FlagNames(record.flags);
    // Only QR code, image, barcode and text records get details; any other kind ends with the
    // common line.
    switch (record.kind) {
      case BodyKind::kQRCode: {
        const TQRCodeData qr = reader.ReadQRCode(record);
        // The QR payload goes through Readable, so unprintable bytes appear as escapes and
        // trailing spaces are dropped.
        std::cout << " moduł=" << qr.moduleSize << " długość=" << qr.totalLength
                  << " rekordy danych=" << qr.dataRecords << "\n    \""
                  << Readable(std::span<const uint8_t>(
                         reinterpret_cast<const uint8_t*>(qr.data.data()), qr.data.size()))
                  << "\"";
        break;
      }
      case BodyKind::kImage: {
        const TImageData image = reader.ReadImage(record);
        std::cout << " długość=" << image.totalLength << " rekordy danych=" << image.dataRecords;
        break;
      }
      case BodyKind::kBarcode: {
        const TBarcodeData barcode = ParseBarcode(record.body);
        std::cout << " wysokość=" << barcode.barHeight << " margines=" << barcode.margin
                  << "\n    \""
                  << Readable(std::span<const uint8_t>(
                         reinterpret_cast<const uint8_t*>(barcode.text.data()),
                         barcode.text.size()))
                  << "\"";
        break;
      }
      case BodyKind::kText:
        // Text records flagged lfRule print nothing beyond the common line; others add the font
        // chosen from their flags and the readable body.
        if (!record.Has(lfRule)) {
          std::cout << " " << FontKindInfo(SelectFont(record.flags)).name << "\n    \""
                    << Readable(record.body) << "\"";
        }
        break;
      default:
        break;
    }
    std::cout << "\n";
  }
  // first still being true means Next never succeeded.
  if (first)
    std::cout << "Strumień nie zawiera żadnego pełnego rekordu.\n";
  return 0;
}

}  // namespace

// Exit codes: CLI11_PARSE returns early for help or bad arguments, 1 for a missing or unsupported
// output file, 2 for an empty printout or any std::exception, 0 on success.
int main(int argc, char** argv) {
  CLI::App app(
      "Renders a HALVERN printout record stream file as the paper printout looks.\n"
      "The output file's extension chooses the format: .pdf (A4 pages, true size),\n"
      ".png or .prn (PNG), .jpg (JPEG), .bmp (1-bit bitmap).\n"
      "Examples:\n"
      "  trx-render report.bin report.pdf\n"
      "  trx-render --body-length 54 receipt.bin receipt.png\n"
      "  trx-render --info receipt.bin",
      "trx-render");
  std::string input;
  std::string output;
  // 82 is the default; the option check accepts only 54 or 82.
  int bodyLength = 82;
  bool info = false;
  app.add_option("input", input, "Record stream file")->required()->check(CLI::ExistingFile);
  app.add_option("output", output, "File to write (.pdf, .png, .prn, .jpg, .bmp)");
  app.add_option("--body-length", bodyLength,
                 "Body bytes per record: 82 (wide paper) or 54 (narrow); the first record "
                 "may correct it")
      ->check(CLI::IsMember({54, 82}));
  app.add_flag("--info", info,
               "List the stream's records (kind, flags, text) instead of rendering");
  CLI11_PARSE(app, argc, argv);

  try {
    // The file is read before the mode is chosen, so --info and rendering see the same bytes; a
    // read failure lands in the catch below with code 2.
    const std::vector<uint8_t> stream = ReadWholeFile(input);
    if (info)
      return ListRecords(stream, bodyLength);
    // The parser leaves output optional because --info needs none, so its absence is checked here.
    if (output.empty()) {
      std::cerr << "Podaj plik wynikowy (albo --info).\n";
      return 1;
    }
    // The extension is checked before any rendering, so an unsupported name fails with code 1
    // without rasterizing anything.
    if (!ExportTypeOfFile(output)) {
      std::cerr << "Nieobsługiwane rozszerzenie pliku \"" << output
                << "\" (dozwolone: .pdf, .png, .prn, .jpg, .bmp).\n";
      return 1;
    }
    constexpr const char* kEmpty =
        "Wydruk jest pusty: strumień nie zawiera żadnej rysowanej linii.\n";
    // Filled by RenderRecordsAsPng through its last argument on the PNG path and from the canvas
    // otherwise; both paths print it below.
    TPrintoutSize size;
    if (ExportTypeOfFile(output) == TExportFileType::kPng) {
      // Drawn and encoded band by band: a roll of paper of any length fits.
      const TMallocBlock png =
          RenderRecordsAsPng(stream, bodyLength, BodyLengthRule::kMemory, &size);
      if (png.size == 0) {
        std::cerr << kEmpty;
        return 2;
      }
      WriteFileAtomically(output, std::span<const uint8_t>(png.data.get(), png.size));
    } else {
      // Other formats rasterize the whole printout into one canvas and export from it.
      const TPrintoutCanvas canvas = RasterizeRecords(stream, bodyLength, BodyLengthRule::kMemory);
      if (canvas.Empty()) {
        std::cerr << kEmpty;
        return 2;
      }
      ExportPrintout(canvas, output);
      size = {canvas.Width(), canvas.Height()};
    }
    std::cout << output << ": " << size.width << " x " << size.height << " punktów\n";
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "Błąd: " << error.what() << "\n";
    return 2;
  }
}
