// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the printer graphic pages: program, delete, show, hide, read
// back and checksum graphics, the graphic header and the list of programmed numbers.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "graphics/graphic_text.h"
#include "graphics/printer_types.h"
#include "rendering/fonts.h"

namespace kestra::emulator {

using detail::AnswerPacket;
using detail::Param;
using detail::TFields;
using detail::ToInt;

namespace {

// Characters of stored graphic text a read answer carries when the page lets the printer choose.
constexpr long long kReadPiece = 128;
// The largest graphic header file the printer takes.
constexpr long long kMaxHeaderFile = 64 * 1024;
// The header options' bits (configuration value 141): receipts, invoices, other printouts.
constexpr int kHeaderOnReceipts = 1;
// The three header bits together, 7, are the default when configuration value 141 is absent;
// PrintGraphicHeader tests receipts and invoices together against kHeaderOnOthers.
constexpr int kHeaderOnInvoices = 2;
constexpr int kHeaderOnOthers = 4;

// The state keeps the type only by name; a name FindGraphicType does not know falls back to the
// entry at the default index of the type list.
graphics::TPrinterType TypeOf(const TGraphicsState& s) {
  if (auto t = graphics::FindGraphicType(s.graphicType))
    return *t;
  return graphics::GraphicPrinterTypes().at(
      static_cast<std::size_t>(graphics::DefaultGraphicTypeIndex()));
}

// The most graphic text a graphic of the type's largest size takes.
long long MaxGraphicText(const graphics::TPrinterType& t) {
  // Eight hex characters of width and height, then two per byte of each row, rows padded to whole
  // bytes: width 10, height 3 gives 8 + 2*2*3 = 20.
  return 8 + static_cast<long long>((t.width + 7) / 8) * 2 * t.height;
}

// An absent field and a text ToInt rejects both give nullopt, so callers refuse either the same
// way.
std::optional<long long> Number(const std::optional<std::string>& text) {
  if (!text)
    return std::nullopt;
  if (auto v = ToInt(*text))
    return *v;
  return std::nullopt;
}

}  // namespace

// The op comes from the first parameter and four numbers and a data line from the rest. The short
// form with one parameter is the graphic header; otherwise the graphic number comes from a fifth
// field (long form) or the third parameter. Uploads arrive in pieces across calls and
// graphicUpload_ carries them between calls.
TModelCore::TResult TGraphicsCommands::Graphic(const TCommand& c, bool longForm) {
  const int op = Param(c.params, 0, -1);
  TFields f(c.rest);
  const auto first = Number(f.Value());
  const auto total = Number(f.Value());
  const auto offset = Number(f.Value());
  const auto length = Number(f.Value());
  // All four numbers and the data line are required even for ops that ignore them, such as delete,
  // show or hide.
  if (op < 0 || !first || !total || !offset || !length)
    return {err::kParameter, {}};
  auto data = f.Line();
  if (!data)
    return {err::kParameter, {}};
  const auto type = TypeOf(state_);

  // One parameter and the short form: the graphic header ("0^f" program, "1^f" delete).
  if (!longForm && c.params.size() == 1) {
    if (op == 1) {
      state_.graphicHeader.clear();
      graphicUpload_ = {};
      return {0, {}};
    }
    // Any header op other than 0 or 1 is answered as done without changing anything.
    if (op != 0)
      return {0, {}};
    // "<alignment>/<file size>/<position after the block>/<bytes>/<hex>"
    const long long before = *offset - *length;
    // Data carries two hex characters per byte, so its size must be exactly twice the length; the
    // alignment field may not exceed 2.
    if (*first > 2 || *total <= 0 || *total > kMaxHeaderFile || *length <= 0 || before < 0 ||
        *offset > *total || static_cast<long long>(data->size()) != *length * 2)
      return {err::kParameter, {}};
    // A block at position 0 starts a new header upload, discarding any upload in progress, header
    // or graphic.
    if (before == 0)
      graphicUpload_ = {true, true, 0, *total, {}};
    // A block out of order is refused but leaves the upload as it was, so the right block can
    // still follow.
    if (!graphicUpload_.active || !graphicUpload_.header || graphicUpload_.total != *total ||
        static_cast<long long>(graphicUpload_.data.size()) != before)
      return {err::kParameter, {}};
    if (data->find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
      return {err::kParameter, {}};
    // Each pair becomes one byte; the size is even because it equals twice the length.
    for (std::size_t i = 0; i + 1 < data->size(); i += 2)
      graphicUpload_.data += static_cast<char>(std::stoi(data->substr(i, 2), nullptr, 16));
    // Only the block that ends at the total replaces the header and its alignment; until then the
    // previous header still prints.
    if (*offset == *total) {
      state_.graphicHeader = graphicUpload_.data;
      state_.graphicHeaderAlignment = static_cast<int>(*first);
      graphicUpload_ = {};
    }
    return {0, {}};
  }

  int number = 0;
  if (longForm) {
    const auto n = Number(f.Value());
    if (!n)
      return {err::kParameter, {}};
    number = static_cast<int>(*n);
  } else {
    // A missing third parameter gives -1, refused just below.
    number = Param(c.params, 2, -1);
  }
  if (number < 0 || number > type.LargestNumber())
    return {err::kParameter, {}};
  const auto stored = state_.graphics.find(number);
  switch (op) {
    case 0: {  // a piece of graphic text
      // Unlike the header, graphic text is stored as hex characters, so length counts characters,
      // not bytes; the text must be at least its 8-character size prefix and no larger than the
      // type's largest graphic.
      if (*first > 2 || *total < 8 || *total > MaxGraphicText(type) || *length <= 0 ||
          static_cast<long long>(data->size()) != *length || *offset + *length > *total)
        return {err::kParameter, {}};
      if (*offset == 0) {
        // The header comes first: a graphic the type cannot hold is refused before its rows.
        if (data->size() < 8 ||
            data->find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
          return {err::kParameter, {}};
        // Width and height are the first two groups of four hex digits, and the total must match
        // them exactly: width 16, height 2 requires 8 + 2*2*2 = 16.
        const int w = std::stoi(data->substr(0, 4), nullptr, 16);
        const int h = std::stoi(data->substr(4, 4), nullptr, 16);
        if (w < 1 || h < 1 || w > type.width || h > type.height ||
            *total != 8 + static_cast<long long>((w + 7) / 8) * 2 * h)
          return {err::kParameter, {}};
        // A piece at offset 0 replaces any upload in progress, including an unfinished header.
        graphicUpload_ = {true, false, number, *total, {}};
      }
      // A later piece must be for the same number and total and start exactly where the text held
      // so far ends.
      if (!graphicUpload_.active || graphicUpload_.header || graphicUpload_.number != number ||
          graphicUpload_.total != *total ||
          static_cast<long long>(graphicUpload_.data.size()) != *offset)
        return {err::kParameter, {}};
      graphicUpload_.data += *data;
      // Incomplete: answered as done, nothing stored yet.
      if (static_cast<long long>(graphicUpload_.data.size()) < *total)
        return {0, {}};
      std::string text = std::move(graphicUpload_.data);
      // The upload is cleared before decoding, so a graphic refused here must be sent again from
      // offset 0.
      graphicUpload_ = {};
      try {
        const auto image = graphics::DecodeGraphicText(text);
        // The decoded image is checked again against the type, and the text's length against the
        // size computed for a type of the image's own width and height.
        if (!image || image->width > type.width || image->height > type.height ||
            static_cast<long long>(text.size()) !=
                MaxGraphicText({"", "", "", 1, image->width, image->height, 0, 0, false, false}))
          return {err::kParameter, {}};
      } catch (const graphics::EGraphicError&) {
        return {err::kParameter, {}};
      }
      // Programming a graphic also shows it; placement 0 drops its entry, so only placed graphics
      // have one.
      state_.graphics[number] = std::move(text);
      state_.hiddenGraphics.erase(number);
      if (*first == 0)
        state_.graphicPlaces.erase(number);
      else
        state_.graphicPlaces[number] = static_cast<int>(*first);
      return {0, {}};
    }
    // Deleting a number never programmed still succeeds.
    case 1:
      state_.graphics.erase(number);
      state_.hiddenGraphics.erase(number);
      state_.graphicPlaces.erase(number);
      return {0, {}};
    // Show (2) and hide (4) refuse a number with no graphic stored.
    case 2:
    case 4:
      if (stored == state_.graphics.end())
        return {err::kParameter, {}};
      if (op == 2)
        state_.hiddenGraphics.erase(number);
      else
        state_.hiddenGraphics.insert(number);
      return {0, {}};
    case 10: {
      // An unprogrammed number answers with the size and checksum of the 8-character empty text.
      const std::string text = stored == state_.graphics.end() ? "00000000" : stored->second;
      return {0, AnswerPacket(
                     fmt::format("10^f0/{}/0/0/{}\r", text.size(), graphics::GraphicChecksum(text)),
                     true)};
    }
    case 11: {
      // A number never programmed reads as an empty graphic.
      const std::string text = stored == state_.graphics.end() ? "00000000" : stored->second;
      // An offset past the end is clamped to it, giving an empty piece; a length of 0 or less asks
      // for kReadPiece, and larger lengths are capped there. Text of 300 characters, offset 256,
      // length 0: from 256, piece of 44.
      const long long from = std::min<long long>(*offset, static_cast<long long>(text.size()));
      const long long asked = *length > 0 ? std::min(*length, kReadPiece) : kReadPiece;
      const std::string piece =
          text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(asked));
      return {
          0, AnswerPacket(
                 fmt::format("11^f0/{}/{}/{}/{}\r", text.size(), from, piece.size(), piece), true)};
    }
    default:
      return {err::kParameter, {}};
  }
}

// Each stored number is followed by "/", in the container's order; with none stored the answer is
// just "?F".
TModelCore::TResult TGraphicsCommands::ProgrammedGraphics(const TCommand&) {
  std::string body = "?F";
  for (const auto& [number, text] : state_.graphics)
    body += std::to_string(number) + "/";
  return {0, AnswerPacket(body, true)};
}

// Hidden graphics are skipped; a graphic without a place entry is printed with place 0.
void TGraphicsCommands::PrintGraphics(TDocumentBuilder& b) const {
  for (const auto& [number, text] : state_.graphics) {
    if (state_.hiddenGraphics.count(number) != 0)
      continue;
    const auto place = state_.graphicPlaces.find(number);
    b.Graphic(number, true, text, place == state_.graphicPlaces.end() ? 0 : place->second);
  }
}

// The header's lines are placed before the document's existing lines.
void TGraphicsCommands::PrintGraphicHeader(TPrintedDocument& doc) const {
  if (state_.graphicHeader.empty())
    return;
  int options = kHeaderOnReceipts | kHeaderOnInvoices | kHeaderOnOthers;
  if (const auto set = state_.config.find(141); set != state_.config.end())
    options = ToInt(set->second).value_or(options);
  // Invoices are printed as receipts of another title: either bit prints the header above them.
  const bool sale =
      doc.kind == TDocumentKind::Receipt || doc.kind == TDocumentKind::CancelledReceipt;
  // With options 4, receipts and invoices get no header but other printouts do.
  if ((options & (sale ? kHeaderOnReceipts | kHeaderOnInvoices : kHeaderOnOthers)) == 0)
    return;
  // The printer takes any file but prints only a one-bit bitmap; anything else stays unprinted.
  graphics::TMonoImage image;
  try {
    const auto bitmap = rendering::DecodeMonoBmp(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(state_.graphicHeader.data()),
        state_.graphicHeader.size()));
    // What lies beyond the paper is never printed: not kept with every document either.
    image = graphics::TMonoImage(std::min(bitmap.Width(), TypeOf(state_).width), bitmap.Height());
    for (int y = 0; y < image.height; ++y)
      for (int x = 0; x < image.width; ++x)
        image.SetBlack(x, y, bitmap.Ink(x, y));
  } catch (const rendering::ERenderingError&) {
    // A header that does not decode as a one-bit bitmap leaves the document unchanged.
    return;
  }
  // Graphic number 0 with the header's encoded image goes through a builder of the document's own
  // kind and number, and only its lines are taken.
  TDocumentBuilder b(doc.kind, doc.number);
  b.Graphic(0, false, graphics::EncodeGraphicText(image), state_.graphicHeaderAlignment);
  TPrintedDocument header = b.Take();
  doc.lines.insert(doc.lines.begin(), std::make_move_iterator(header.lines.begin()),
                   std::make_move_iterator(header.lines.end()));
}

// Returns an empty string when the type changed, or a message in Polish while the state stays
// unchanged.
std::string TGraphicsCommands::ChangeGraphicType(TGraphicsState& s, const std::string& name) {
  const auto type = graphics::FindGraphicType(name);
  if (!type) {
    std::vector<std::string> names;
    for (const auto& t : graphics::GraphicPrinterTypes())
      names.push_back("\"" + std::string(t.name) + "\"");
    return fmt::format("Nieznany typ drukarki \"{}\" (typy z grafikami: {}).", name,
                       fmt::join(names, ", "));
  }
  // A printer of another type would not hold what does not fit it: refused rather than lost.
  for (const auto& [number, text] : s.graphics) {
    std::optional<graphics::TMonoImage> image;
    try {
      image = graphics::DecodeGraphicText(text);
    } catch (const graphics::EGraphicError&) {
    }
    if (number > type->LargestNumber() || !image || image->width > type->width ||
        image->height > type->height)
      return fmt::format("Zaprogramowana grafika {} nie mieści się w typie {}; usuń ją najpierw.",
                         number, graphics::TypeCaption(*type));
  }
  s.graphicType = type->name;
  return {};
}

// The header is arbitrary bytes, so it is written as upper-case hex, two characters per byte.
std::string TGraphicsCommands::GraphicsStateJson(const TGraphicsState& s) {
  using nlohmann::json;
  json j = json::object();
  j["type"] = s.graphicType;
  json stored = json::object();
  for (const auto& [number, text] : s.graphics)
    stored[std::to_string(number)] = text;
  j["stored"] = stored;
  j["hidden"] = s.hiddenGraphics;
  // Only when some graphic is placed aside: a state without any stays as older emulators wrote it.
  if (!s.graphicPlaces.empty()) {
    json places = json::object();
    for (const auto& [number, place] : s.graphicPlaces)
      places[std::to_string(number)] = place;
    j["places"] = places;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string header;
  for (unsigned char ch : s.graphicHeader) {
    header += kHex[ch >> 4];
    header += kHex[ch & 15];
  }
  j["header"] = header;
  j["headerAlignment"] = s.graphicHeaderAlignment;
  return j.dump();
}

// Each section present replaces the one in the state; absent sections leave stored graphics,
// hidden numbers, places and the header empty. The type is read first so graphics are checked
// against the new one. A text that is not JSON makes json::parse throw its own exception, not
// runtime_error.
void TGraphicsCommands::LoadGraphicsStateJson(const std::string& text, TGraphicsState& s) {
  using nlohmann::json;
  const auto bad = [](const std::string& why) { throw std::runtime_error("graphics: " + why); };
  const json j = json::parse(text);
  if (!j.is_object())
    bad("oczekiwano obiektu");
  if (j.contains("type")) {
    if (!j["type"].is_string() || !graphics::FindGraphicType(j["type"].get<std::string>()))
      bad("nieznany typ drukarki");
    s.graphicType = j["type"].get<std::string>();
  }
  const auto type = TypeOf(s);
  s.graphics.clear();
  if (j.contains("stored")) {
    if (!j["stored"].is_object())
      bad("oczekiwano obiektu grafik");
    for (const auto& [key, value] : j["stored"].items()) {
      const auto number = ToInt(key);
      if (!number || *number > type.LargestNumber() || !value.is_string())
        bad("nieprawidłowa grafika " + key);
      const std::string graphic = value.get<std::string>();
      // Stored text is checked only for size here, not decoded.
      if (static_cast<long long>(graphic.size()) > MaxGraphicText(type))
        bad("grafika " + key + " jest zbyt duża");
      s.graphics[*number] = graphic;
    }
  }
  s.hiddenGraphics.clear();
  if (j.contains("hidden")) {
    if (!j["hidden"].is_array())
      bad("oczekiwano listy ukrytych grafik");
    // Entries that are not integers are skipped, and hidden numbers are not checked against the
    // stored graphics.
    for (const auto& n : j["hidden"])
      if (n.is_number_integer())
        s.hiddenGraphics.insert(n.get<int>());
  }
  s.graphicPlaces.clear();
  if (j.contains("places") && j["places"].is_object()) {
    for (const auto& [key, value] : j["places"].items()) {
      const auto number = ToInt(key);
      // Places survive only for programmed graphics and only with value 1 or 2; anything else is
      // dropped without an error.
      if (number && s.graphics.count(static_cast<int>(*number)) != 0 && value.is_number_integer() &&
          value.get<int>() >= 1 && value.get<int>() <= 2)
        s.graphicPlaces[static_cast<int>(*number)] = value.get<int>();
    }
  }
  s.graphicHeader.clear();
  if (j.contains("header")) {
    if (!j["header"].is_string())
      bad("oczekiwano tekstu nagłówka");
    const std::string hex = j["header"].get<std::string>();
    // Only upper-case hex is accepted, as GraphicsStateJson writes it, at most two characters per
    // byte of the largest header file.
    if (hex.size() % 2 != 0 || static_cast<long long>(hex.size()) > 2 * kMaxHeaderFile ||
        hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
      bad("nieprawidłowy nagłówek graficzny");
    for (std::size_t i = 0; i < hex.size(); i += 2)
      s.graphicHeader += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  // An absent or non-integer alignment keeps the current one; others are clamped to 0..2.
  if (j.contains("headerAlignment") && j["headerAlignment"].is_number_integer())
    s.graphicHeaderAlignment = std::clamp(j["headerAlignment"].get<int>(), 0, 2);
}

}  // namespace kestra::emulator
