// Copyright (c) 2026 Kestra workbench developers.
// The printer graphic pages: program, delete, show, hide, read back and checksum graphics,
// the graphic header and the list of programmed numbers.
#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "controller/command_builders_device.h"
#include "controller/command_builders_graphics.h"
#include "frames/answer_checks.h"
#include "frames/graphics_page_tools.h"
#include "frames/page_families.h"
#include "graphics/picture_file.h"
#include "protocol/text.h"

namespace kestra::frames {

namespace graphics_pages {

namespace {

using graphics::EGraphicError;

// A missing name and an empty value both come back as an empty string, so every caller below
// treats an absent input the same as an empty one.
std::string Value(const TValues& v, const std::string& name) {
  const auto it = v.find(name);
  return it == v.end() ? std::string() : it->second;
}

// Blanks are trimmed, and then the whole rest must parse as an int. For example, " 12 " gives 12,
// while "12a", "" and a value past int's range (from_chars reports result_out_of_range) all give
// `fallback`.
int Number(const TValues& v, const std::string& name, int fallback) {
  const std::string t(protocol::TrimBlanks(Value(v, name)));
  int n = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), n);
  return t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() ? fallback : n;
}

// The choice of a list by its index, whatever the list holds.
int Choice(const TValues& v, const std::string& name, int count, int fallback) {
  // The fallback itself is not range-checked. With count 6, "7" and "-1" both give `fallback`.
  const int n = Number(v, name, fallback);
  return n >= 0 && n < count ? n : fallback;
}

// Only the exact text "1" counts as ticked; "true" or " 1" do not.
bool Ticked(const TValues& v, const std::string& name) {
  return Value(v, name) == "1";
}

// Pages 24 and 101 share this input. Its default is the default type's index as text, and its
// items are the captions, so SelectedType must accept either form.
TInputSpec DeviceTypeInput() {
  return {TInputKind::Combo, "DeviceType", "Urządzenie",
          std::to_string(graphics::DefaultGraphicTypeIndex()), graphics::GraphicTypeCaptions()};
}

// The most graphic text a read may gather for the type: a larger announcement is damage.
std::size_t MaxGraphicText(const graphics::TPrinterType& type) {
  // Each row takes (width+7)/8 bytes, counted twice, over all rows, plus 8. For width 384 and
  // height 100: 48 * 2 * 100 + 8 = 9608 characters.
  return 8 + static_cast<std::size_t>((type.width + 7) / 8) * 2 * type.height;
}

// tm_year counts from 1900 and tm_mon from 0, so both are corrected. The year is cut to two
// digits. localtime_r is the POSIX reentrant form, which fills the local `tm`.
controller::TReportDate Today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {(tm.tm_year + 1900) % 100, tm.tm_mon + 1, tm.tm_mday};
}

// Keeps only each command's body, in the commands' order; the commands' flags are dropped.
TPackets Bodies(const std::vector<controller::TCommand>& commands) {
  TPackets out;
  for (const auto& c : commands)
    out.push_back(c.body);
  return out;
}

}  // namespace

// A caption match wins first. Otherwise the value is read as an index into GraphicPrinterTypes(),
// and anything out of range or unparsable selects the default type index.
graphics::TPrinterType SelectedType(const TValues& values) {
  const auto types = graphics::GraphicPrinterTypes();
  const std::string chosen = Value(values, "DeviceType");
  if (auto byName = graphics::FindGraphicType(chosen))
    return *byName;
  return types[static_cast<std::size_t>(Choice(values, "DeviceType", static_cast<int>(types.size()),
                                               graphics::DefaultGraphicTypeIndex()))];
}

// The number's text goes unparsed to CheckGraphicNumber, which judges it against the chosen type.
int SelectedNumber(const TValues& values, const graphics::TPrinterType& type) {
  return graphics::CheckGraphicNumber(Value(values, "GraphicNumber"), type);
}

// Out-of-range values are clamped, not rejected. Contrast "150" becomes 100, and brightness "-5"
// becomes 0. A missing or unparsable brightness becomes 255, and a bad algorithm index falls back
// to the default dithering.
graphics::TGraphicSettings SelectedSettings(const TValues& values) {
  graphics::TGraphicSettings s;
  s.algorithm =
      static_cast<graphics::TDithering>(Choice(values, "Algorithm", graphics::kDitheringCount,
                                               static_cast<int>(graphics::kDefaultDithering)));
  s.contrast = std::clamp(Number(values, "Contrast", 0), -100, 100);
  s.brightness = std::clamp(Number(values, "Brightness", 255), 0, 512);
  s.negative = Ticked(values, "Negative");
  return s;
}

// Page 24 always fits and resamples to the type's size, even for a small picture, before toning
// and dithering.
graphics::TMonoImage GraphicFromPicture(const graphics::TPicture& picture,
                                        const graphics::TPrinterType& type,
                                        const graphics::TGraphicSettings& settings) {
  return graphics::RenderGraphic(graphics::FitAndResample(picture.image, type.width, type.height),
                                 settings);
}

// A 200x50 picture for a 384-wide, 100-high type is taken unscaled; a 400x50 one is resampled.
// Only a picture loaded as monochrome skips dithering and is thresholded.
graphics::TMonoImage PrintoutGraphicFromPicture(const graphics::TPicture& picture,
                                                const graphics::TPrinterType& type, bool negative) {
  const bool tooLarge = picture.image.width > type.width || picture.image.height > type.height;
  const graphics::TRgbImage fitted =
      tooLarge ? graphics::FitAndResample(picture.image, type.width, type.height) : picture.image;
  graphics::TMonoImage out =
      picture.monochrome ? graphics::ThresholdMonochrome(fitted)
                         : graphics::DitherToMonochrome(graphics::kDefaultDithering, fitted);
  if (negative)
    graphics::InvertMonochrome(out);
  return out;
}

// A shown graphic that fails to decode gives an empty image; the file is then not tried at all.
graphics::TMonoImage PageGraphic(const TValues& values, const graphics::TPrinterType& type,
                                 bool printoutPage) {
  const std::string shown = Value(values, kShownGraphic);
  if (!shown.empty()) {
    const auto image = graphics::DecodeGraphicText(shown);
    return image ? *image : graphics::TMonoImage();
  }
  const std::string file(protocol::TrimBlanks(Value(values, "FileName")));
  if (file.empty())
    return {};
  graphics::TPicture picture;
  std::string error;
  if (!graphics::LoadPicture(picture, file, &error))
    throw EGraphicError(error);
  return printoutPage ? PrintoutGraphicFromPicture(picture, type, Ticked(values, "Negative"))
                      : GraphicFromPicture(picture, type, SelectedSettings(values));
}

std::string ReadGraphicText(TPageRunner& runner, int number, int pieceLength,
                            const graphics::TPrinterType& type) {
  // The same message serves for an unparsable answer and for an overlong graphic.
  const std::string invalid = "Nieprawidłowe dane grafiki odczytanej z urządzenia.";
  std::string text;
  // Each request asks from the offset `text.size()`, so every piece continues where the last one
  // ended. For example, with total 300 and 128-character pieces, requests go at 0, 128 and 256,
  // and the loop ends once 300 characters are held.
  for (;;) {
    const auto command = controller::ReadGraphicPiece(number, text.size(), pieceLength);
    runner.SendQuery(command.body, command.flags, controller::TChannel::Main);
    const ByteString answer = CheckedAnswer(runner.ReadAnswer(controller::TChannel::Main));
    const auto piece = controller::ParseGraphicAnswer(answer);
    if (!piece)
      throw graphics::EInvalidBitmapData(invalid);
    // A piece length below 1 ends the read even when an announced total was not reached.
    if (piece->pieceLength < 1)
      break;
    // The length the printer claims caps what is kept; substr takes less when the piece itself is
    // shorter.
    text += piece->piece.substr(0, static_cast<std::size_t>(piece->pieceLength));
    // A printer that keeps sending past what the type can hold is not sending a graphic.
    if (text.size() > MaxGraphicText(type))
      throw graphics::EInvalidBitmapData(invalid);
    // A total of 0 means nothing was announced, so only an empty piece or the size guard stops the
    // loop.
    if (piece->total > 0 && text.size() >= static_cast<std::size_t>(piece->total))
      break;
  }
  return text;
}

// One request, one answer. An answer ParseGraphicAnswer rejects yields an empty checksum, not an
// error.
std::string ReadGraphicChecksum(TPageRunner& runner, int number) {
  const auto command = controller::GraphicChecksumQuery(number);
  runner.SendQuery(command.body, command.flags, controller::TChannel::Main);
  const ByteString answer = CheckedAnswer(runner.ReadAnswer(controller::TChannel::Main));
  const auto parsed = controller::ParseGraphicAnswer(answer);
  return parsed ? parsed->piece : std::string();
}

// Text that does not decode, an empty read included, gives only the message: no kReadGraphic value
// and no file. A failed save throws, so the outputs already filled are lost.
TValues ReadBackValues(const std::string& text, int number, const std::string& saveTo) {
  TValues out;
  const auto image = graphics::DecodeGraphicText(text);
  if (!image) {
    out["ReadGraphic"] =
        fmt::format("Grafika o indeksie {} nie jest zaprogramowana w urządzeniu.", number);
    return out;
  }
  out[kReadGraphic] = text;
  out["ReadGraphic"] =
      fmt::format("Odczytano grafikę {} x {} punktów.", image->width, image->height);
  if (!saveTo.empty()) {
    std::string error;
    if (!graphics::SavePicture(graphics::ToRgb(*image), saveTo, &error))
      throw EGraphicError(error);
  }
  return out;
}

// Queries and answers alternate strictly on the main channel. The paper-width query is sent only
// when the version leaves the type open, and the first remaining candidate is taken; no candidate
// leaves `index` empty.
TDetectedType DetectPrinterType(TPageRunner& runner) {
  TDetectedType out;
  const auto version = controller::VersionQuery(false);
  runner.SendQuery(version.body, version.flags, controller::TChannel::Main);
  out.detection = graphics::DetectFromVersion(runner.ReadAnswer(controller::TChannel::Main));
  if (out.detection.NeedsPaperWidth()) {
    const auto info = controller::DeviceInformationQuery(8);
    runner.SendQuery(info.body, info.flags, controller::TChannel::Main);
    graphics::NarrowByPaperWidth(out.detection, runner.ReadAnswer(controller::TChannel::Main));
  }
  if (!out.detection.candidates.empty())
    out.index = out.detection.candidates.front();
  return out;
}

}  // namespace graphics_pages

namespace {

using namespace graphics_pages;

// The position of each caption is the TGraphicPageOperation value it selects, so this list and the
// enum must stay in the same order.
const std::vector<std::string> kGraphicOperations = {
    "Raport dobowy, usunięcie i programowanie grafiki",
    "Usunięcie i programowanie grafiki",
    "Programowanie grafiki",
    "Odczytanie grafiki",
    "Odczytanie sumy kontrolnej grafiki",
    "Usunięcie grafiki",
};

// Likewise ordered like TPrintoutGraphicAction, whose values are these indexes.
const std::vector<std::string> kPrintoutActions = {
    "Zaprogramuj grafikę",
    "Usuń grafikę",
    "Pokaż grafikę",
    "Ukryj grafikę",
    "Odczytaj sumę kontrolną grafiki",
    "Odczytaj grafikę",
};

// Unlike Number, blanks are not trimmed and trailing characters are ignored. "3x" gives 3, while "
// 3" gives `fallback`.
int OperationOf(const TValues& v, const char* name, int count, int fallback) {
  const auto it = v.find(name);
  if (it == v.end())
    return fallback;
  int n = fallback;
  const auto r = std::from_chars(it->second.data(), it->second.data() + it->second.size(), n);
  return r.ec == std::errc() && n >= 0 && n < count ? n : fallback;
}

// --- 24: the graphic operations with the image pipeline ------------------------------------

TPackets GraphicPagePackets(const TValues& v, const controller::TDocumentOptions& o) {
  // Type and number are resolved first, so a bad number throws before any packet is built.
  // Operation falls back to 2, Program, matching the input's default.
  const auto type = SelectedType(v);
  const int number = SelectedNumber(v, type);
  const auto op = static_cast<TGraphicPageOperation>(
      OperationOf(v, "Operation", static_cast<int>(kGraphicOperations.size()), 2));
  TPackets out;
  // Appends the program pieces after whatever delete or report packets are already queued in
  // `out`.
  const auto program = [&] {
    const graphics::TMonoImage graphic = PageGraphic(v, type, false);
    graphics::CheckGraphicForProgramming(graphic, type);
    const TPackets pieces =
        Bodies(controller::ProgramGraphic(number, graphics::EncodeGraphicText(graphic)));
    out.insert(out.end(), pieces.begin(), pieces.end());
  };
  switch (op) {
    case TGraphicPageOperation::DailyReportDeleteAndProgram:
      // The graphic is checked before the report is printed.
      graphics::CheckGraphicForProgramming(PageGraphic(v, type, false), type);
      // PageGraphic has already run once for the check; program() builds the graphic again,
      // loading the file a second time. The order sent is report, delete, then program.
      out.push_back(controller::DailyReport(o, Today()).body);
      out.push_back(controller::DeleteGraphic(number).body);
      program();
      break;
    case TGraphicPageOperation::DeleteAndProgram:
      out.push_back(controller::DeleteGraphic(number).body);
      program();
      break;
    case TGraphicPageOperation::Program:
      program();
      break;
    // Read and Checksum build only their first request here; `send` runs those operations as
    // conversations instead.
    case TGraphicPageOperation::Read:
      out.push_back(controller::ReadGraphicPiece(number, 0).body);
      break;
    case TGraphicPageOperation::Checksum:
      out.push_back(controller::GraphicChecksumQuery(number).body);
      break;
    case TGraphicPageOperation::Delete:
      out.push_back(controller::DeleteGraphic(number).body);
      break;
  }
  return out;
}

TPageSpec GraphicPage() {
  TPageSpec p = DeclarePage(kGraphicPage, "TS024ProgramowanieGrafiki", "TGraphicFrame",
                            "Operacje związane z grafikami wydruku");
  std::vector<std::string> algorithms = graphics::ListDitheringAlgorithms();
  p.inputs = {
      DeviceTypeInput(),
      {TInputKind::Combo, "Operation", "Operacja", "2", kGraphicOperations},
      {TInputKind::Edit, "GraphicNumber", "Numer grafiki", "0"},
      {TInputKind::Edit, "FileName", "Plik z obrazem", ""},
      {TInputKind::Combo, "Algorithm", "Algorytm",
       std::to_string(static_cast<int>(graphics::kDefaultDithering)), algorithms},
      {TInputKind::Edit, "Contrast", "Kontrast", "0"},
      {TInputKind::Edit, "Brightness", "Jasność", "255"},
      {TInputKind::Check, "Negative", "Negatyw", "0"},
      {TInputKind::Edit, "SaveFileName", "Zapisz odczytaną grafikę do pliku", ""},
      {TInputKind::Output, "ReadGraphic", "Odczytana grafika"},
      {TInputKind::Output, "Checksum", "Suma kontrolna grafiki"},
  };
  p.build = GraphicPagePackets;
  // Read and Checksum return output values from their conversations. Every other operation is
  // rebuilt with the controller's options, sent whole, and returns no values.
  p.send = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    const auto type = SelectedType(v);
    const int number = SelectedNumber(v, type);
    const auto op = static_cast<TGraphicPageOperation>(
        OperationOf(v, "Operation", static_cast<int>(kGraphicOperations.size()), 2));
    if (op == TGraphicPageOperation::Read) {
      return ReadBackValues(ReadGraphicText(runner, number, 0, type), number,
                            Value(v, "SaveFileName"));
    }
    if (op == TGraphicPageOperation::Checksum)
      return {{"Checksum", ReadGraphicChecksum(runner, number)}};
    const TPackets packets = GraphicPagePackets(v, kx.Options());
    runner.SendAll(packets, protocol::kSendNormal, false);
    return {};
  };
  return p;
}

// --- 101: the printout graphic operations -----------------------------------------------------

TPackets PrintoutGraphicPackets(const TValues& v, const controller::TDocumentOptions&) {
  // ActionType falls back to 0, Program, as the input's default does.
  const auto type = SelectedType(v);
  const int number = SelectedNumber(v, type);
  const auto action = static_cast<TPrintoutGraphicAction>(
      OperationOf(v, "ActionType", static_cast<int>(kPrintoutActions.size()), 0));
  switch (action) {
    case TPrintoutGraphicAction::Program: {
      const graphics::TMonoImage graphic = PageGraphic(v, type, true);
      graphics::CheckGraphicForProgramming(graphic, type);
      // Alignment is the Położenie list index, 0 to 2; anything else becomes 0, the first item.
      return Bodies(controller::ProgramGraphic(number, graphics::EncodeGraphicText(graphic),
                                               OperationOf(v, "Alignment", 3, 0)));
    }
    case TPrintoutGraphicAction::Delete:
      return {controller::DeleteGraphic(number).body};
    case TPrintoutGraphicAction::Show:
      return {controller::ShowGraphic(number, true).body};
    case TPrintoutGraphicAction::Hide:
      return {controller::ShowGraphic(number, false).body};
    case TPrintoutGraphicAction::Checksum:
      return {controller::GraphicChecksumQuery(number).body};
    case TPrintoutGraphicAction::Read:
      // The piece length 128 matches the one `send` uses for its read.
      return {controller::ReadGraphicPiece(number, 0, 128).body};
  }
  // Reached only for a value that is no enumerator, which OperationOf's range check keeps out.
  return {};
}

TPageSpec PrintoutGraphicPage() {
  TPageSpec p = DeclarePage(kPrintoutGraphicPage, "TS101ProgramowanieGrafiki",
                            "TPrintoutGraphicOperationsFrame", "Programowanie grafiki", pmDisabled);
  p.inputs = {
      DeviceTypeInput(),
      {TInputKind::Combo, "ActionType", "Operacja", "0", kPrintoutActions},
      {TInputKind::Edit, "GraphicNumber", "Numer grafiki", "0"},
      {TInputKind::Edit, "FileName", "Plik z obrazem", ""},
      {TInputKind::Combo,
       "Alignment",
       "Położenie",
       "0",
       {"Drukuj grafikę na środku", "Drukuj grafikę z lewej strony",
        "Drukuj grafikę z prawej strony"}},
      {TInputKind::Check, "Negative", "Drukuj grafikę w negatywie", "0"},
      {TInputKind::Edit, "SaveFileName", "Zapisz odczytaną grafikę do pliku", ""},
      {TInputKind::Output, "ReadGraphic", "Odczytana grafika"},
      {TInputKind::Output, "Checksum", "Suma kontrolna grafiki"},
  };
  p.build = PrintoutGraphicPackets;
  // Same shape as page 24's `send`, but the read asks for 128-character pieces.
  p.send = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    const auto type = SelectedType(v);
    const int number = SelectedNumber(v, type);
    const auto action = static_cast<TPrintoutGraphicAction>(
        OperationOf(v, "ActionType", static_cast<int>(kPrintoutActions.size()), 0));
    if (action == TPrintoutGraphicAction::Read) {
      return ReadBackValues(ReadGraphicText(runner, number, 128, type), number,
                            Value(v, "SaveFileName"));
    }
    if (action == TPrintoutGraphicAction::Checksum)
      return {{"Checksum", ReadGraphicChecksum(runner, number)}};
    runner.SendAll(PrintoutGraphicPackets(v, kx.Options()), protocol::kSendNormal, false);
    return {};
  };
  return p;
}

// --- 83: the graphic header ---------------------------------------------------------------

// The largest header bitmap sent: the printers keep one header of at most this size.
constexpr std::uintmax_t kMaxHeaderFile = 64 * 1024;

TPackets GraphicHeaderPackets(const TValues& v, const controller::TDocumentOptions&) {
  // Index 1, "Usuń", needs no file; any other value, including an unparsable one, programs from
  // the file.
  if (OperationOf(v, "Operation", 2, 0) == 1)
    return {controller::DeleteGraphicHeader().body};
  const std::string file(protocol::TrimBlanks(Value(v, "FileName")));
  std::error_code ec;
  // A missing path and one that is not a regular file, such as a directory, both give the
  // not-found message.
  if (file.empty() || !std::filesystem::is_regular_file(file, ec))
    throw EGraphicError(fmt::format("Nie odnaleziono pliku {}", file));
  // When the size query fails, `ec` is set and the too-large message is shown as well.
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || size > kMaxHeaderFile)
    throw EGraphicError(
        fmt::format("Plik {} jest zbyt duży: nagłówek graficzny może mieć najwyżej {} bajtów.",
                    file, kMaxHeaderFile));
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reading to the end sets eofbit; only a failure without it counts as a read error.
  if (!in && !in.eof())
    throw EGraphicError(fmt::format("Nie można odczytać pliku {}.", file));
  // A zero-byte file passes the size check, so it is rejected here.
  if (bytes.empty())
    throw EGraphicError(fmt::format("Plik {} jest pusty.", file));
  return Bodies(controller::ProgramGraphicHeader(bytes, OperationOf(v, "Alignment", 3, 0)));
}

// Page 83 declares only `build`, with no `send` of its own.
TPageSpec GraphicHeaderPage() {
  TPageSpec p = DeclarePage(kGraphicHeaderPage, "TS083NaglowekGraficzny", "TGraphicHeaderFrame",
                            "Obsługa nagłówka graficznego");
  p.inputs = {
      {TInputKind::Combo, "Operation", "Operacja", "0", {"Zapisz", "Usuń"}},
      {TInputKind::Edit, "FileName", "Plik BMP", ""},
      {TInputKind::Combo, "Alignment", "Położenie", "0", {"Do środka", "Do lewej", "Do prawej"}},
  };
  p.build = GraphicHeaderPackets;
  return p;
}

// --- 191: the programmed numbers ----------------------------------------------------------

TPageSpec ProgrammedGraphicsPage() {
  TPageSpec p = DeclarePage(kProgrammedGraphicsPage, "TS191IndeksyZaprogramowanychGrafik",
                            "TProgrammedGraphicIndexesFrame", "Indeksy zaprogramowanych grafik");
  // As a query page it sends the `query` packets and hands the answer to `parse`.
  p.kind = TPageKind::Query;
  p.inputs = {{TInputKind::Memo, "Indexes", "Indeksy zaprogramowanych grafik"}};
  p.query = [](const TValues&, const controller::TDocumentOptions&) -> TPackets {
    return {controller::ProgrammedGraphicsQuery().body};
  };
  // The numbers are joined with newlines and no trailing one; an empty list gives an empty text.
  // The int argument is ignored.
  p.parse = [](const ByteString& answer, int) -> TValues {
    std::string lines;
    for (const auto& n : controller::ParseProgrammedGraphics(answer))
      lines += (lines.empty() ? "" : "\n") + n;
    return {{"Indexes", lines}};
  };
  return p;
}

}  // namespace

// Appends pages 24, 83, 101 and 191, in that order.
void AppendGraphicPages(std::vector<TPageSpec>& pages) {
  pages.push_back(GraphicPage());
  pages.push_back(GraphicHeaderPage());
  pages.push_back(PrintoutGraphicPage());
  pages.push_back(ProgrammedGraphicsPage());
}

}  // namespace kestra::frames
