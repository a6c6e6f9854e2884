// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to: the periodic report readout and the electronic copy and
// protected memory pages.
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "protocol/online_codecs.h"
#include "rendering/image_writers.h"
#include "rendering/rasterizer.h"
#include "rendering/record_stream.h"

namespace kestra::emulator {

namespace {

// Both codes go back as the error of a TResult with no answer packet: kNoData when a printing
// command finds nothing to print, and kRange when "@ER" gets a range whose end comes before its
// start.
constexpr int kNoData = 1025;  // "Brak danych raportu w podanym zakresie"
constexpr int kRange = 1024;   // "Błąd zakresu raportu"
// Extended status answers that still show the report being prepared.
constexpr int kPreparingPolls = 1;
// Characters of data per electronic copy answer, normal and big packets.
constexpr std::size_t kCopyPiece = 512;
// With "@EP" parameter 1, each piece carries up to 2048 characters of document text, otherwise
// 512; a 1300-character document thus gives pieces at offsets 0, 512 and 1024 in normal packets.
constexpr std::size_t kCopyBigPiece = 2048;
// Counts base64 characters, not document bytes, because "@PMI" encodes each document whole before
// cutting it.
constexpr std::size_t kJpkPiece = 1024;
// The most documents one command prints again.
constexpr std::size_t kMaxCopies = 50;

using TStored = TPrinterState::TStoredDocument;
using TRecord = TPrinterState::TDailyRecord;

// Adds the per-rate amounts into one total, used for a daily record's sales and for the whole
// periodic report.
std::int64_t Sum(const std::array<std::int64_t, kRateCount>& totals) {
  std::int64_t s = 0;
  for (auto v : totals)
    s += v;
  return s;
}

// The name a copy and the electronic copy show for a document kind; NonFiscal and any value
// outside the switch share the last name.
const char* KindName(TDocumentKind kind) {
  switch (kind) {
    case TDocumentKind::Receipt:
      return "Paragon";
    case TDocumentKind::CancelledReceipt:
      return "Paragon anulowany";
    case TDocumentKind::DailyReport:
      return "Raport dobowy";
    case TDocumentKind::NonFiscal:
      break;
  }
  return "Wydruk niefiskalny";
}

// The bit of a document kind in the JPK readout's mask and the document report's mask.
int MaskBit(TDocumentKind kind) {
  switch (kind) {
    case TDocumentKind::Receipt:
      return 1;
    case TDocumentKind::CancelledReceipt:
      return 2;
    case TDocumentKind::DailyReport:
      return 5;
    case TDocumentKind::NonFiscal:
      break;
  }
  return 6;
}

// "DDMMYYYY" or "DD-MM-YYYY" (and a time after it) as "YYYY-MM-DD"; empty when malformed.
std::string IsoDay(const std::string& text) {
  // Only the first ten characters count, so a time after the date is ignored, and digits are
  // gathered past any separators: "05-03-2025 14:30" keeps "05032025" and gives "2025-03-05", and
  // "05032025" gives the same.
  std::string digits;
  for (char ch : text.substr(0, std::min<std::size_t>(text.size(), 10)))
    if (ch >= '0' && ch <= '9')
      digits += ch;
  if (digits.size() != 8)
    return {};
  // A dash at index 4 means the year comes first, so "2025-03-05 14:30" gives "2025-03-05"
  // unchanged.
  if (text.size() >= 10 && text[4] == '-')  // already YYYY-MM-DD
    return text.substr(0, 10);
  return digits.substr(4, 4) + "-" + digits.substr(2, 2) + "-" + digits.substr(0, 2);
}

// Turns raw bytes, such as a record stream, into the base64 text a readout sends.
std::string Base64Of(const std::vector<std::uint8_t>& bytes) {
  return protocol::Base64Encode(ByteString(bytes.begin(), bytes.end()));
}

// Joins only the text lines, each converted from its stored Windows-1250 codes to UTF-8 and ended
// by a newline; lines of any other kind leave nothing.
std::string DocumentText(const TStored& d) {
  std::string text;
  for (const auto& l : d.lines)
    if (l.kind == TPrintLine::Kind::Text)
      text += Cp1250ToUtf8(l.text) + "\n";
  return text;
}

}  // namespace

// --- State ------------------------------------------------------------------------------------

void TEcopyCommands::KeepInProtectedMemory(const TPrintedDocument& doc) {
  // Drops the oldest entries so that the memory holds at most kProtectedMemoryKept documents after
  // the push: at 500 stored, one is erased and the new one makes 500 again. The document keeps all
  // its lines, graphics included, and is stamped with DateText(true).
  auto& memory = state_.protectedMemory;
  if (memory.size() >= kProtectedMemoryKept)
    memory.erase(memory.begin(), memory.begin() + (memory.size() - kProtectedMemoryKept + 1));
  memory.push_back({doc.number, doc.kind, DateText(true), doc.lines});
}

std::string TEcopyCommands::EcopyStateJson(const TEcopyState& s) {
  using json = nlohmann::json;
  // Kinds are written as their enum numbers, so reordering TDocumentKind or TPrintLine::Kind
  // changes what existing files mean.
  json docs = json::array();
  for (const auto& d : s.protectedMemory) {
    json lines = json::array();
    for (const auto& l : d.lines) {
      // A printed graphic's dots would repeat in every document (tens of kilobytes each,
      // written on every change): the file keeps the documents' lines without them.
      if (l.kind == TPrintLine::Kind::Graphic)
        continue;
      // Texts are Windows-1250 glyph codes: kept as base64, short in the file.
      lines.push_back({{"kind", static_cast<int>(l.kind)},
                       {"text", protocol::Base64Encode(l.text)},
                       {"style", l.style},
                       {"moduleSize", l.moduleSize}});
    }
    docs.push_back({{"jpkId", d.jpkId},
                    {"kind", static_cast<int>(d.kind)},
                    {"time", d.time},
                    {"lines", lines}});
  }
  return json{{"protectedMemory", docs}}.dump();
}

void TEcopyCommands::LoadEcopyStateJson(const std::string& text, TEcopyState& s) {
  using json = nlohmann::json;
  // Parsing without exceptions turns malformed text into a discarded value, which is not an object
  // and so is refused below with the same runtime_error as a bad field.
  const json j = json::parse(text, nullptr, false);
  auto bad = [](const std::string& what) {
    throw std::runtime_error("ecopy: nieprawidłowe pole " + what);
  };
  if (!j.is_object())
    bad("ecopy");
  // Documents are gathered in a local vector and replace s.protectedMemory only at the end, so a
  // throw part way leaves the caller's state as it was.
  std::vector<TStored> memory;
  if (j.contains("protectedMemory")) {
    const json& docs = j.at("protectedMemory");
    // More documents than the memory keeps are refused, as is any document with a missing or
    // mistyped field or more than 100000 lines.
    if (!docs.is_array() || docs.size() > kProtectedMemoryKept)
      bad("protectedMemory");
    for (const json& d : docs) {
      if (!d.is_object() || !d.value("jpkId", json()).is_number_integer() ||
          !d.value("kind", json()).is_number_integer() || !d.value("time", json()).is_string() ||
          !d.value("lines", json()).is_array() || d.at("lines").size() > 100000)
        bad("protectedMemory");
      TStored doc;
      doc.jpkId = d.at("jpkId").get<int>();
      const int kind = d.at("kind").get<int>();
      // Kind numbers must lie between 0 and NonFiscal's value; anything else throws instead of
      // producing an enum value outside the list.
      if (kind < 0 || kind > static_cast<int>(TDocumentKind::NonFiscal))
        bad("protectedMemory.kind");
      doc.kind = static_cast<TDocumentKind>(kind);
      // Longer times are cut to the 19 characters of "YYYY-MM-DD HH:MM:SS".
      doc.time = d.at("time").get<std::string>().substr(0, 19);
      for (const json& l : d.at("lines")) {
        // Each line needs a string text of at most 8192 characters and an integer kind; style and
        // moduleSize may be missing and then default to 0.
        if (!l.is_object() || !l.value("text", json()).is_string() ||
            l.at("text").get_ref<const std::string&>().size() > 8192 ||
            !l.value("kind", json()).is_number_integer())
          bad("protectedMemory.lines");
        TPrintLine line;
        const int lk = l.at("kind").get<int>();
        if (lk < 0 || lk > static_cast<int>(TPrintLine::Kind::QRCode))
          bad("protectedMemory.lines.kind");
        line.kind = static_cast<TPrintLine::Kind>(lk);
        // The text is the base64 written by EcopyStateJson; text that does not decode throws.
        const auto bytes = protocol::Base64Decode(l.at("text").get<std::string>());
        if (!bytes)
          bad("protectedMemory.lines.text");
        line.text = *bytes;
        line.style = l.value("style", 0u);
        // Module size is held to 0 through 16 whatever the file says: 40 becomes 16 and -3 becomes
        // 0.
        line.moduleSize = std::clamp(l.value("moduleSize", 0), 0, 16);
        doc.lines.push_back(std::move(line));
      }
      memory.push_back(std::move(doc));
    }
  }
  s.protectedMemory = std::move(memory);
}

// --- The periodic report ("!r") ----------------------------------------------------------------

std::uint32_t TEcopyCommands::PeriodicReportStatusBits() {
  // Each extended status answer during a readout uses up one preparing poll: with kPreparingPolls
  // at 1, the first status after a "!r" start shows bit 17 and later ones do not. Until then
  // PeriodicReportData answers data requests with "being prepared".
  if (periodic_.active && periodic_.preparing > 0) {
    --periodic_.preparing;
    return 1u << 17;
  }
  return 0;
}

std::optional<TPrintedDocument> TEcopyCommands::PeriodicReportDocument(int type, int selector,
                                                                       bool byNumbers,
                                                                       const std::string& from,
                                                                       const std::string& to,
                                                                       std::string* jsonText) {
  // Indexed directly by the report type, so type must lie within 0 to 8; PeriodicReportData
  // refuses anything else before calling.
  static const char* const kTitles[] = {"RAPORT OKRESOWY PEŁNY",
                                        "PODSUMOWANIE SPRZEDAŻY",
                                        "RAPORT MIESIĘCZNY PEŁNY",
                                        "MIESIĘCZNE PODSUMOWANIE SPRZEDAŻY",
                                        "RAPORT ROZLICZENIOWY PEŁNY",
                                        "RAPORT ROZLICZENIOWY - PODSUMOWANIE",
                                        "RAPORT ZDARZEŃ",
                                        "ZAPISY PAMIĘCI FISKALNEJ",
                                        "ZAPISY PAMIĘCI FISKALNEJ - PODSUMOWANIE"};
  const std::string title = kTitles[type];
  const std::string range = byNumbers ? fmt::format("raporty od nr {} do nr {}", from, to)
                                      : fmt::format("od {} do {}", from, to);
  // By numbers, a bound that is not a number counts as 0; by dates, days are compared with the
  // bounds as text, which orders "YYYY-MM-DD" texts by date.
  auto inRange = [&](int number, const std::string& day) {
    if (byNumbers)
      return number >= detail::ToInt(from).value_or(0) && number <= detail::ToInt(to).value_or(0);
    return day >= from && day <= to;
  };
  // The report is a non-fiscal printout numbered one past the current printout number; the same
  // content is built into the JSON object j alongside it.
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center(title, kStyleDoubleWidth | kStyleNonFiscal);
  b.Center(range, kStyleNonFiscal);
  b.Rule();
  nlohmann::json j = {{"raport", title},
                      {"zakres", range},
                      {"nip", state_.nip},
                      {"numer_unikatowy", state_.uniqueNumber},
                      {"wygenerowano", DateText(true)}};
  // Type 6 lists events. A selector above 0 keeps only events whose fiscalBit is selector minus 1,
  // so selector 1 keeps bit 0; no matching event means no report.
  if (type == 6) {
    nlohmann::json events = nlohmann::json::array();
    for (const auto& e : state_.events) {
      if (!inRange(e.number, e.time.substr(0, 10)) || (selector > 0 && e.fiscalBit != selector - 1))
        continue;
      b.Left(fmt::format("{} {}", e.number, e.time), kStyleNonFiscal);
      b.Left(e.text, kStyleNonFiscal);
      events.push_back({{"numer", e.number}, {"czas", e.time}, {"opis", e.text}});
    }
    if (events.empty())
      return std::nullopt;
    j["zdarzenia"] = events;
  } else {
    std::vector<const TRecord*> records;
    // The fiscal memory record reports list the daily reports only with their bit.
    if (type < 7 || (selector & 4) != 0)
      for (const TRecord& r : state_.dailyRecords)
        if (inRange(r.number, r.date))
          records.push_back(&r);
    std::vector<const TStored*> receipts;
    // Receipts from the protected memory join only types 7 and 8, with selector bit 1 set and a
    // range by dates, since stored documents are matched by day.
    if (type >= 7 && (selector & 1) != 0 && !byNumbers)
      for (const TStored& d : state_.protectedMemory)
        if (d.kind == TDocumentKind::Receipt && d.time.substr(0, 10) >= from &&
            d.time.substr(0, 10) <= to)
          receipts.push_back(&d);
    // With neither daily records nor receipts in range there is no report, which the caller
    // answers as status 2.
    if (records.empty() && receipts.empty())
      return std::nullopt;
    // Types 0, 2, 4, 7 and 8 list each daily report on its own line; types 1, 3 and 5 print only
    // the sums.
    const bool list = type % 2 == 0 || type == 7;
    std::array<std::int64_t, kRateCount> totals{};
    int receiptCount = 0, cancelled = 0;
    // The sums use the rates of the last record in range: the current rates are the start, and
    // each record overwrites them in turn.
    std::array<TTaxRate, kRateCount> rates = state_.rates;
    nlohmann::json daily = nlohmann::json::array();
    for (const TRecord* r : records) {
      if (list)
        b.Columns(fmt::format("Raport nr {}  {}", r->number, r->date), Money(Sum(r->totals)),
                  kStyleNonFiscal);
      for (int i = 0; i < kRateCount; ++i)
        totals[i] += r->totals[i];
      receiptCount += r->receipts;
      cancelled += r->cancelled;
      rates = r->rates;
      daily.push_back({{"numer", r->number},
                       {"data", r->date},
                       {"sprzedaz", Money(Sum(r->totals))},
                       {"paragony", r->receipts},
                       {"anulowane", r->cancelled}});
    }
    // Receipts are listed by JPK id with their time to the minute and add nothing to the totals.
    for (const TStored* d : receipts)
      b.Columns(fmt::format("Paragon JPK {}", d->jpkId), d->time.substr(0, 16), kStyleNonFiscal);
    if (!records.empty()) {
      if (list)
        b.Rule();
      PrintSums(b, totals, rates, receiptCount, cancelled, kStyleNonFiscal);
    }
    // Rates with zero sales are left out of the JSON; rate index i is keyed by a letter, so 0 is
    // "A" and 1 is "B".
    nlohmann::json byRate = nlohmann::json::object();
    for (int i = 0; i < kRateCount; ++i)
      if (totals[i] != 0)
        byRate[std::string(1, static_cast<char>('A' + i))] = Money(totals[i]);
    j["raporty_dobowe"] = daily;
    j["sprzedaz_wg_stawek"] = byRate;
    j["sprzedaz_razem"] = Money(Sum(totals));
    j["paragony"] = receiptCount;
    j["anulowane"] = cancelled;
  }
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  // The dump replaces invalid UTF-8 instead of throwing, so odd bytes in the state cannot fail the
  // readout.
  if (jsonText)
    *jsonText = j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return b.Take();
}

TModelCore::TResult TEcopyCommands::PeriodicReportData(const TCommand& c) {
  // Every answer is "!rstatus/format/total/position/0/data\r": status 4 for a bad request, 2 for
  // no data, 3 while accepted or preparing, 0 for a piece with more to come and 1 for the last
  // piece.
  auto answer = [](int status, int format, std::size_t total, std::size_t position,
                   const std::string& data) {
    return TResult{
        0, AnswerPacket(fmt::format("!r{}/{}/{}/{}/0/{}\r", status, format, total, position, data),
                        true)};
  };
  TFields f(c.rest);
  // Phase 0 starts a readout, 1 asks for the next piece and 2 repeats the last one; a missing or
  // non-numeric phase becomes -1 and is refused.
  const int phase = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  if (phase == 0) {
    const int type = Param(c.params, 0, -1);
    const int selector = Param(c.params, 1, 0);
    const int kb = Param(c.params, 2, -1);
    const int format = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
    const int rangeType = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
    const std::string from = f.Line().value_or(""), to = f.Line().value_or("");
    // The earlier readout ends here even when the new request then fails, so a bad start leaves
    // nothing to continue.
    periodic_ = TPeriodicRead{};
    // Types run from 0 to 8, piece sizes from 1 to 32 KB and formats from 0 to 2, and the JSON
    // format 2 serves only types 0 to 5; range type 0 is by dates, 1 by report numbers.
    if (type < 0 || type > 8 || kb < 1 || kb > 32 || format < 0 || format > 2 ||
        (format == 2 && type > 5) || rangeType < 0 || rangeType > 1 || selector < 0)
      return answer(4, format, 0, 0, "");
    const bool byNumbers = rangeType == 1;
    // By numbers, both bounds must be integers; by dates, both must be ten characters with the end
    // not before the start as text.
    if (byNumbers ? (!detail::ToInt(from) || !detail::ToInt(to))
                  : (from.size() != 10 || to.size() != 10 || to < from))
      return answer(4, format, 0, 0, "");
    std::string json;
    const auto doc = PeriodicReportDocument(type, selector, byNumbers, from, to, &json);
    if (!doc)
      return answer(2, format, 0, 0, "");
    const auto stream = DocumentToRecordStream(*doc, true);
    // Format 0 is the report rasterized at kWideBodyLength and encoded as PNG, format 1 the record
    // stream and format 2 the JSON. Each is kept base64 encoded, so the total and the positions
    // count base64 characters.
    if (format == 0) {
      const auto png =
          rendering::EncodePng(rendering::RasterizeRecords(stream, rendering::kWideBodyLength));
      periodic_.text = protocol::Base64Encode(
          ByteString(reinterpret_cast<const char*>(png.data.get()), png.size));
    } else if (format == 1) {
      periodic_.text = Base64Of(stream);
    } else {
      periodic_.text = protocol::Base64Encode(json);
    }
    periodic_.active = true;
    periodic_.format = format;
    // Pieces are kb times 1024 characters: kb 4 gives 4096.
    periodic_.chunk = static_cast<std::size_t>(kb) * 1024;
    periodic_.preparing = kPreparingPolls;
    LogEvent("Odczyt raportu okresowego " + std::string(from) + " - " + to);
    // The start answers status 3 with the total length and no data; pieces come only after an
    // extended status poll has used up the preparing count.
    return answer(3, format, periodic_.text.size(), 0, "");
  }
  if (!periodic_.active || (phase != 1 && phase != 2))
    return answer(4, periodic_.format, 0, 0, "");
  if (periodic_.preparing > 0)
    return answer(3, periodic_.format, periodic_.text.size(), 0, "");
  // Example with 10000 characters at 4096 per piece: phase 1 sends positions 0, 4096 and 8192, the
  // last with 1808 characters and status 1, and phase 2 sends again from lastPosition. A phase 1
  // after the end gives status 1 with no data, as the position stays at the total.
  const std::size_t at = phase == 2 ? periodic_.lastPosition : periodic_.sent;
  const std::string data =
      periodic_.text.substr(std::min(at, periodic_.text.size()), periodic_.chunk);
  periodic_.lastPosition = at;
  periodic_.sent = at + data.size();
  const bool last = periodic_.sent >= periodic_.text.size();
  return answer(last ? 1 : 0, periodic_.format, periodic_.text.size(), at, data);
}

// --- The electronic copy readout ("@EP") -------------------------------------------------------

TModelCore::TResult TEcopyCommands::ElectronicCopyRead(const TCommand& c) {
  TFields f(c.rest);
  // Action 0 starts, 1 moves to the next piece and 2 repeats the current one; range 1 selects by
  // dates and 2 by JPK numbers.
  const int action = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  const int range = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  // One field between the range and the bounds is skipped.
  f.Line();
  const std::string from = f.Line().value_or(""), to = f.Line().value_or("");
  auto answer = [](const ByteString& piece) { return TResult{0, AnswerPacket(piece, true)}; };
  if (action == 0) {
    // Starting always drops the previous readout, also when the parameters then fail.
    ecopyRead_ = TPieceRead{};
    if (range != 1 && range != 2)
      return {err::kParameter, {}};
    const std::string firstDay = range == 1 ? IsoDay(from) : "";
    const std::string lastDay = range == 1 ? IsoDay(to) : "";
    const auto first = detail::ToInt(from), last = detail::ToInt(to);
    // Dates must both convert through IsoDay and numbers must both parse; a reversed range is not
    // refused here but matches nothing.
    if (range == 1 ? (firstDay.empty() || lastDay.empty()) : (!first || !last))
      return {err::kParameter, {}};
    std::vector<const TStored*> docs;
    for (const TStored& d : state_.protectedMemory) {
      const std::string day = d.time.substr(0, 10);
      if (range == 1 ? (day >= firstDay && day <= lastDay)
                     : (d.jpkId >= *first && d.jpkId <= *last))
        docs.push_back(&d);
    }
    // All pieces are cut at the start. The text is converted to Windows-1250, so offsets and
    // lengths count those bytes, and each piece is headed "jpkId/kind name/offset/total length/".
    const std::size_t size = Param(c.params, 0) == 1 ? kCopyBigPiece : kCopyPiece;
    for (std::size_t i = 0; i < docs.size(); ++i) {
      const std::string text = Utf8ToCp1250(DocumentText(*docs[i]));
      for (std::size_t at = 0; at < text.size(); at += size)
        ecopyRead_.pieces.push_back(
            fmt::format("{}/{}/{}/{}/", docs[i]->jpkId, KindName(docs[i]->kind), at, text.size()) +
            text.substr(at, size));
    }
    ecopyRead_.active = true;
    // With no document in range, the answer is "@EP2/0/" at once and no readout stays open.
    if (ecopyRead_.pieces.empty()) {
      ecopyRead_.active = false;
      return answer("@EP2/0/\r");
    }
  } else if (action == 1) {
    if (!ecopyRead_.active)
      return answer("@EP2/0/\r");
    // Stepping past the last piece does not end the readout at once: the request after it finds
    // next past the end, closes the readout and answers "@EP2/0/".
    ++ecopyRead_.next;
  } else if (action != 2 || !ecopyRead_.active) {
    return action == 2 ? answer("@EP2/0/\r") : TResult{err::kParameter, {}};
  }
  if (ecopyRead_.next >= ecopyRead_.pieces.size()) {
    ecopyRead_.active = false;
    return answer("@EP2/0/\r");
  }
  // The answer is "@EP" with 1 for the last piece or 0 otherwise, then the number of pieces and
  // the piece itself.
  const bool last = ecopyRead_.next + 1 == ecopyRead_.pieces.size();
  return answer(fmt::format("@EP{}/{}/", last ? 1 : 0, ecopyRead_.pieces.size()) +
                ecopyRead_.pieces[ecopyRead_.next] + "\r");
}

// --- The protected memory by JPK number ("@PMI") -----------------------------------------------

TModelCore::TResult TEcopyCommands::ProtectedMemoryRead(const TCommand& c) {
  auto answer = [](int status, int type, std::size_t size, std::size_t position, int jpk,
                   const std::string& data) {
    return TResult{0, AnswerPacket(fmt::format("@PMD{}/{}/{}/{}/{}\r\r{}\r", status, type, size,
                                               position, jpk, data),
                                   true)};
  };
  // Parameter 0 is the request: 0 starts and 1 steps to the next piece, with no repeat.
  const int request = Param(c.params, 0, -1);
  if (request == 0) {
    TFields f(c.rest);
    // The start gives the first JPK number, the IDZ flag, one skipped field and the kind mask; a
    // missing number or mask, or IDZ other than 0 or 1, gives status 9.
    const auto from = detail::ToInt(f.Take('/').value_or(""));
    const int idz = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
    f.Take('/');
    const auto mask = detail::ToInt(f.Take('/').value_or(""));
    jpkRead_ = TPieceRead{};
    if (!from || !mask || idz < 0 || idz > 1)
      return answer(9, 0, 0, 0, 0, "");
    jpkRead_.active = true;
    // The emulator's documents carry no IDZ: asking for those finds none.
    if (idz == 0)
      for (const TStored& d : state_.protectedMemory) {
        // The mask is tested with MaskBit: a mask of 2 keeps receipts only, and 98 keeps receipts,
        // daily reports and non-fiscal printouts. Only documents from the given JPK number upward
        // count.
        const int bit = MaskBit(d.kind);
        if (d.jpkId < *from || (*mask & (1 << bit)) == 0)
          continue;
        // Each document's UTF-8 text is base64 encoded whole and cut into 1024-character pieces,
        // each headed "bit/piece size/offset/jpkId" and two carriage returns.
        const std::string data = protocol::Base64Encode(DocumentText(d));
        for (std::size_t at = 0; at < data.size(); at += kJpkPiece) {
          const std::string piece = data.substr(at, kJpkPiece);
          jpkRead_.pieces.push_back(
              fmt::format("{}/{}/{}/{}\r\r{}", bit, piece.size(), at, d.jpkId, piece));
        }
      }
  } else if (request != 1 || !jpkRead_.active) {
    return answer(9, 0, 0, 0, 0, "");
  } else {
    ++jpkRead_.next;
  }
  // Finding nothing answers a fixed empty last packet and closes the readout.
  if (jpkRead_.pieces.empty()) {
    jpkRead_.active = false;
    return {0, AnswerPacket("@PMD1/0/0/0/\r\r\r", true)};
  }
  if (jpkRead_.next >= jpkRead_.pieces.size()) {
    jpkRead_.active = false;
    return answer(9, 0, 0, 0, 0, "");
  }
  // Unlike "@EP", the last piece closes the readout, so one more request 1 answers status 9.
  const bool last = jpkRead_.next + 1 == jpkRead_.pieces.size();
  if (last)
    jpkRead_.active = false;
  return {0,
          AnswerPacket(fmt::format("@PMD{}/", last ? 1 : 0) + jpkRead_.pieces[jpkRead_.next] + "\r",
                       true)};
}

// --- Printing stored documents again ("@ER", "@PR", "@PML", "@PMR") -----------------------------

TModelCore::TResult TEcopyCommands::PrintCopies(const std::vector<const TStored*>& found) {
  // An open transaction, nothing found (kNoData) and a CanPrint failure are all reported before
  // anything prints.
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (found.empty())
    return {kNoData, {}};
  if (int e = CanPrint())
    return {e, {}};
  // Printing adds to the protected memory: copy what is printed first.
  std::vector<TStored> docs;
  // Only the first kMaxCopies found documents, in their found order, are printed.
  for (std::size_t i = 0; i < found.size() && i < kMaxCopies; ++i)
    docs.push_back(*found[i]);
  for (const TStored& d : docs) {
    // Each copy is built just before it prints, so its number is read from the state again for
    // every copy; only text lines are carried over.
    TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    b.Center(fmt::format("KOPIA: {} JPK {}", KindName(d.kind), d.jpkId),
             kStyleDoubleWidth | kStyleNonFiscal);
    b.Center(d.time, kStyleNonFiscal);
    b.Rule();
    for (const auto& l : d.lines)
      if (l.kind == TPrintLine::Kind::Text)
        b.Left(Cp1250ToUtf8(l.text), kStyleNonFiscal);
    b.Center("NIEFISKALNY", kStyleNonFiscal);
    Print(b.Take());
  }
  return {};
}

TModelCore::TResult TEcopyCommands::ElectronicCopyPrintouts(const TCommand& c) {
  TFields f(c.rest);
  // Range 1 is by dates and 2 by JPK numbers. Code 99 takes every kind, 1 receipts, 2 daily
  // reports and 3 non-fiscal printouts, while 13 is accepted but matches no stored kind and so
  // ends in kNoData.
  const int range = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  const int code = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  const int source = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  f.Line();
  const auto from = f.Line(), to = f.Line();
  if ((range != 1 && range != 2) || source < 0 || source > 1 || !from || !to)
    return {err::kParameter, {}};
  if (code != 99 && code != 1 && code != 2 && code != 3 && code != 13)
    return {err::kParameter, {}};
  std::vector<const TStored*> found;
  const std::string a = IsoDay(*from), b = IsoDay(*to);
  const auto first = detail::ToInt(*from), last = detail::ToInt(*to);
  // A reversed range gives kRange, not a parameter error: "05-03-2025" to "04-03-2025" convert to
  // days in the wrong order and are refused.
  if (range == 1 ? (a.empty() || b.empty() || b < a) : (!first || !last || *last < *first))
    return {kRange, {}};
  for (const TStored& d : state_.protectedMemory) {
    const bool kind = code == 99 || (code == 1 && d.kind == TDocumentKind::Receipt) ||
                      (code == 2 && d.kind == TDocumentKind::DailyReport) ||
                      (code == 3 && d.kind == TDocumentKind::NonFiscal);
    const std::string day = d.time.substr(0, 10);
    if (kind && (range == 1 ? (day >= a && day <= b) : (d.jpkId >= *first && d.jpkId <= *last)))
      found.push_back(&d);
  }
  return PrintCopies(found);
}

TModelCore::TResult TEcopyCommands::ProtectedMemoryPrintouts(const TCommand& c, bool lastOnly) {
  // Parameter 0 must be 0 or 1; any other value is a parameter error.
  const int mode = Param(c.params, 0, 0);
  if (mode < 0 || mode > 1)
    return {err::kParameter, {}};
  TFields f(c.rest);
  if (lastOnly) {
    // "@PML" takes a kind from 0 to 3 and prints only the newest stored document of that kind,
    // searching from the end; kind 3 matches both non-fiscal printouts and cancelled receipts.
    const int kind = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
    if (kind < 0 || kind > 3)
      return {err::kParameter, {}};
    for (auto it = state_.protectedMemory.rbegin(); it != state_.protectedMemory.rend(); ++it) {
      const bool match = kind == 0   ? it->kind == TDocumentKind::Receipt
                         : kind == 1 ? it->kind == TDocumentKind::DailyReport
                         : kind == 2 ? false  // the emulator keeps no invoices apart
                                     : it->kind == TDocumentKind::NonFiscal ||
                                           it->kind == TDocumentKind::CancelledReceipt;
      if (match)
        return PrintCopies({&*it});
    }
    return {kNoData, {}};
  }
  const int range = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  const int type = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  const auto from = f.Line(), to = f.Line();
  // For "@PR", range 0 is by dates, using only the first ten characters of each bound; 1 is by JPK
  // numbers and 2 takes everything. Types 0 to 8 are accepted.
  if (range < 0 || range > 2 || type < 0 || type > 8 || !from || !to)
    return {err::kParameter, {}};
  const auto first = detail::ToInt(*from), last = detail::ToInt(*to);
  if (range == 1 && (!first || !last))
    return {err::kParameter, {}};
  if (range == 0 && (from->size() < 10 || to->size() < 10))
    return {err::kParameter, {}};
  std::vector<const TStored*> found;
  for (const TStored& d : state_.protectedMemory) {
    // Type 7 takes every kind, 0 receipts, 2 daily reports, 3 non-fiscal printouts and 5 cancelled
    // receipts; types 1, 6 and 8 match nothing and end in kNoData.
    const bool kind = type == 7 || (type == 0 && d.kind == TDocumentKind::Receipt) ||
                      (type == 2 && d.kind == TDocumentKind::DailyReport) ||
                      (type == 3 && d.kind == TDocumentKind::NonFiscal) ||
                      (type == 5 && d.kind == TDocumentKind::CancelledReceipt);
    const bool inRange = range == 2 ||
                         (range == 0 && d.time.substr(0, 10) >= from->substr(0, 10) &&
                          d.time.substr(0, 10) <= to->substr(0, 10)) ||
                         (range == 1 && d.jpkId >= *first && d.jpkId <= *last);
    if (kind && inRange)
      found.push_back(&d);
  }
  if (type == 4) {
    // Events come from the event log, printed as one listing.
    TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    b.Center("ZDARZENIA Z PAMIĘCI CHRONIONEJ", kStyleDoubleWidth | kStyleNonFiscal);
    int n = 0;
    for (const auto& e : state_.events)
      if (range == 2 || (e.time.substr(0, 10) >= from->substr(0, 10) &&
                         e.time.substr(0, 10) <= to->substr(0, 10))) {
        b.Left(fmt::format("{} {} {}", e.number, e.time, e.text), kStyleNonFiscal);
        ++n;
      }
    // An empty listing gives kNoData, and this is checked before CanPrint, so nothing prints.
    if (n == 0)
      return {kNoData, {}};
    if (int e = CanPrint())
      return {e, {}};
    b.Center("NIEFISKALNY", kStyleNonFiscal);
    Print(b.Take());
    return {};
  }
  return PrintCopies(found);
}

TModelCore::TResult TEcopyCommands::ProtectedMemoryReport(const TCommand& c) {
  TFields f(c.rest);
  // Range 1 takes two times as "dd-mm-yyyy hh:nn", and ranges 2 and 3 both take JPK numbers; the
  // mask selects kinds by MaskBit as in "@PMI".
  const int range = detail::ToInt(f.Take('/').value_or("")).value_or(-1);
  const auto mask = detail::ToInt(f.Take('/').value_or(""));
  const auto from = f.Line(), to = f.Line();
  if (range < 1 || range > 3 || !mask || !from || !to)
    return {err::kParameter, {}};
  // Dates come as "dd-mm-yyyy hh:nn".
  auto stamp = [](const std::string& t) {
    if (t.size() != 16 || t[2] != '-' || t[5] != '-')
      return std::string();
    // Example: "05-03-2025 14:30" becomes "2025-03-05 14:30", which compares as text with the
    // first 16 characters of a stored time.
    return t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2) + " " + t.substr(11, 5);
  };
  const std::string a = stamp(*from), b = stamp(*to);
  const auto first = detail::ToInt(*from), last = detail::ToInt(*to);
  if (range == 1 ? (a.empty() || b.empty()) : (!first || !last))
    return {err::kParameter, {}};
  // Checked after the parameters, so a bad request is a parameter error even inside a transaction.
  if (tx_.open)
    return {err::kInTransaction, {}};
  TDocumentBuilder doc(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(doc, "NIEFISKALNY", kStyleNonFiscal);
  doc.Center("DOKUMENTY W PAMIĘCI CHRONIONEJ", kStyleDoubleWidth | kStyleNonFiscal);
  int n = 0;
  for (const TStored& d : state_.protectedMemory) {
    const std::string t = d.time.substr(0, 16);
    // The time range includes its start but not its end, while the number range includes both
    // ends.
    const bool inRange = range == 1 ? (t >= a && t < b) : (d.jpkId >= *first && d.jpkId <= *last);
    if (!inRange || (*mask & (1 << MaskBit(d.kind))) == 0)
      continue;
    doc.Columns(fmt::format("JPK {} {}", d.jpkId, KindName(d.kind)), t, kStyleNonFiscal);
    ++n;
  }
  if (n == 0)
    return {kNoData, {}};
  // CanPrint is asked only once something has matched, and the count line is added after it
  // succeeds.
  if (int e = CanPrint())
    return {e, {}};
  doc.Columns("Dokumentów", std::to_string(n), kStyleNonFiscal);
  doc.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(doc.Take());
  return {};
}

// This family's rows of the command table.
const TModelCore::TCommandEntry TEcopyCommands::kRows[] = {
    {"!r", [](TPrinterModel& p, const TCommand& c) { return p.PeriodicReportData(c); }},
    {"@EP", [](TPrinterModel& p, const TCommand& c) { return p.ElectronicCopyRead(c); }},
    {"@PMI", [](TPrinterModel& p, const TCommand& c) { return p.ProtectedMemoryRead(c); }},
    {"@ER", [](TPrinterModel& p, const TCommand& c) { return p.ElectronicCopyPrintouts(c); }},
    {"@PR",
     [](TPrinterModel& p, const TCommand& c) { return p.ProtectedMemoryPrintouts(c, false); }},
    {"@PML",
     [](TPrinterModel& p, const TCommand& c) { return p.ProtectedMemoryPrintouts(c, true); }},
    {"@PMR", [](TPrinterModel& p, const TCommand& c) { return p.ProtectedMemoryReport(c); }},
};
// The span hands the command table this family's rows together with their count.
const std::span<const TModelCore::TCommandEntry> TEcopyCommands::kCommands{kRows};

}  // namespace kestra::emulator
