// Copyright (c) 2026 Kestra workbench developers.
// Fuzz target for the traffic monitor: arbitrary link traffic, cut into
// records of either direction and any ending, decoded into rows, shown as
// text and written as pcapng.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "monitor/capture_files.h"
#include "monitor/traffic_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestra;
  std::vector<monitor::TTapRecord> records;
  // Each record: one control byte (direction, ending, length), then its bytes.
  std::size_t pos = 0;
  while (pos < size) {
    const std::uint8_t control = data[pos++];
    const std::size_t length = std::min<std::size_t>(control >> 3, size - pos);
    monitor::TTapRecord r;
    r.number = records.size();
    r.direction = (control & 1) ? link::TLinkDirection::Received : link::TLinkDirection::Sent;
    r.end = (control & 6) == 6 ? link::TLinkEnd::Timeout : link::TLinkEnd::Done;
    r.bytes.assign(reinterpret_cast<const char*>(data + pos), length);
    pos += length;
    records.push_back(std::move(r));
  }
  monitor::TTrafficDecoder decoder;
  std::vector<monitor::TMonitorRow> rows;
  std::size_t in = 0;
  for (const auto& r : records) {
    decoder.Feed(r, rows);
    in += r.bytes.size();
  }
  decoder.Finish(rows);
  std::size_t out = 0;
  for (const auto& row : rows) {
    out += row.raw.size();
    (void)monitor::TraceLine(row);
  }
  // Every byte shows in exactly one row.
  if (out != in) {
    std::abort();
  }
  (void)monitor::RowsAsText(rows);
  (void)monitor::PcapngCapture(records, {});
  (void)monitor::PcapngCapture(records, {true, 6001});
  return 0;
}
