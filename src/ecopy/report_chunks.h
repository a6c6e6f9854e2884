// Copyright (c) 2026 Kestra workbench developers.
// The periodic report's answers: one base64 chunk each, with a status, and
// the report text put together from them in order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/bytes.h"

namespace kestra::ecopy {

using protocol::ByteString;

// What the printer says about a chunk.
enum class TChunkStatus {
  More = 0,       // a chunk, more follows
  Last = 1,       // the last chunk
  Nothing = 2,    // 2, 4, anything else: nothing more
  Preparing = 3,  // the report is still being prepared
};

// One answer "...!r<status>/<format>/<total>/<position>/<x>/<data>\r" (the
// body without frame and checksum).
struct TReportChunk {
  TChunkStatus status = TChunkStatus::Nothing;
  int format = -1;               // missing: -1
  long long total = 2147483647;  // missing: 2147483647
  long long position = 0;        // missing: 0
  std::string data;              // up to CR
};
TReportChunk ParseReportChunk(const ByteString& body);

// The base64 text of a report, chunk by chunk. A chunk must start where the
// text so far ends; the same chunk again (a repeated answer) is taken once.
class TReportAssembly {
 public:
  // The largest report text taken (base64 characters).
  static constexpr std::size_t kMaxText = 64u << 20;

  // Adds a chunk's data; a Polish message when it cannot be taken (out of
  // order, beyond the announced total or the bound), nothing when it was.
  std::optional<std::string> Add(const TReportChunk& chunk);
  const std::string& Text() const { return text_; }
  int Format() const { return format_; }
  // Whether everything the printer announced has come (no total announced: yes).
  std::optional<std::string> CheckComplete() const;
  void Clear();

 private:
  std::string text_;
  std::string lastChunk_;
  std::size_t lastPosition_ = 0;
  long long total_ = -1;
  int format_ = -1;
};

}  // namespace kestra::ecopy
