// Copyright (c) 2026 Kestra workbench developers.
// The periodic report's answers and their assembly.
#include "ecopy/report_chunks.h"

#include <fmt/format.h>

#include <charconv>

namespace kestra::ecopy {

namespace {

// Marks a chunk whose total field was missing or unreadable, so Add keeps the total it already
// has.
constexpr long long kNoTotal = 2147483647;

// The field up to `end` from `pos` (to the end of the text when it is missing).
std::string TakeUpTo(const ByteString& text, std::size_t& pos, char end) {
  // A position past the end gives an empty field, so every later field of a short body reads as
  // empty.
  if (pos >= text.size()) {
    return {};
  }
  const std::size_t stop = text.find(end, pos);
  // When `end` is absent, the field runs to the end of the text and `pos` moves to the text's
  // size.
  std::string field = text.substr(pos, stop == ByteString::npos ? ByteString::npos : stop - pos);
  pos = stop == ByteString::npos ? text.size() : stop + 1;
  return field;
}

std::optional<long long> Number(const std::string& text) {
  long long v = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  // At most 18 characters always fit in long long; from_chars accepts a leading "-" but neither
  // "+" nor blanks.
  if (text.empty() || text.size() > 18) {
    return std::nullopt;
  }
  auto [p, ec] = std::from_chars(first, last, v);
  if (ec != std::errc() || p != last) {
    return std::nullopt;
  }
  return v;
}

}  // namespace

TReportChunk ParseReportChunk(const ByteString& body) {
  TReportChunk chunk;
  const std::size_t mark = body.find("!r");
  // The fields follow "!r": status, format, total, position, one skipped field and the data up to
  // CR. "!r1/0/120/0/x/ABC\r" gives status 1, format 0, total 120, position 0 and data "ABC".
  // Without "!r", every field is empty and takes its default.
  std::size_t pos = mark == ByteString::npos ? body.size() : mark + 2;
  const auto status = Number(TakeUpTo(body, pos, '/'));
  // A status outside 0 … 3 leaves the chunk's default status.
  if (status && *status >= 0 && *status <= 3) {
    chunk.status = static_cast<TChunkStatus>(*status);
  }
  chunk.format = static_cast<int>(Number(TakeUpTo(body, pos, '/')).value_or(-1));
  chunk.total = Number(TakeUpTo(body, pos, '/')).value_or(kNoTotal);
  chunk.position = Number(TakeUpTo(body, pos, '/')).value_or(0);
  TakeUpTo(body, pos, '/');
  chunk.data = TakeUpTo(body, pos, '\r');
  return chunk;
}

std::optional<std::string> TReportAssembly::Add(const TReportChunk& chunk) {
  // Format and total come from whichever chunk carries them, the latest one winning; format -1
  // means the chunk had none.
  if (chunk.format >= 0) {
    format_ = chunk.format;
  }
  if (chunk.total != kNoTotal) {
    if (chunk.total < 0 || static_cast<unsigned long long>(chunk.total) > kMaxText) {
      return fmt::format("Raport ma {} bajtów danych: więcej, niż program przyjmuje.", chunk.total);
    }
    total_ = chunk.total;
  }
  if (chunk.position < 0) {
    return fmt::format("Porcja danych raportu ma nieprawidłową pozycję {}.", chunk.position);
  }
  const auto position = static_cast<std::size_t>(chunk.position);
  // A chunk repeated at the same position, while it is still the tail of the text, is dropped:
  // after 0 "AB" and 2 "CD" give "ABCD", a second 2 "CD" satisfies 2 + 2 = 4 and is ignored
  // instead of being reported as out of order.
  if (!lastChunk_.empty() && position == lastPosition_ && chunk.data == lastChunk_ &&
      position + chunk.data.size() == text_.size()) {
    return std::nullopt;  // the printer sent the last chunk again
  }
  if (position != text_.size()) {
    return fmt::format(
        "Porcja danych raportu przyszła nie po kolei: od pozycji {}, a oczekiwano pozycji {}.",
        position, text_.size());
  }
  // A non-negative total also caps the text, so an announced total of 120 rejects a chunk that
  // would bring the text to 121 bytes.
  if (text_.size() + chunk.data.size() > kMaxText ||
      (total_ >= 0 && text_.size() + chunk.data.size() > static_cast<std::size_t>(total_))) {
    return "Urządzenie przysłało więcej danych raportu, niż zapowiedziało.";
  }
  lastPosition_ = position;
  lastChunk_ = chunk.data;
  text_ += chunk.data;
  return std::nullopt;
}

std::optional<std::string> TReportAssembly::CheckComplete() const {
  // With no known total, any length counts as complete.
  if (total_ >= 0 && text_.size() != static_cast<std::size_t>(total_)) {
    return fmt::format("Dane raportu są niekompletne: odebrano {} z {} bajtów.", text_.size(),
                       total_);
  }
  return std::nullopt;
}

void TReportAssembly::Clear() {
  *this = TReportAssembly();
}

}  // namespace kestra::ecopy
