// Copyright (c) 2026 Kestra workbench developers.
// What the traffic monitor writes to files: its rows as text, and the
// captured traffic as pcapng for Wireshark.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor/link_tap.h"
#include "monitor/traffic_decoder.h"

namespace kestra::monitor {

// The text export: a header line, then one line per row with the columns of
// the monitor separated by tabs, UTF-8.
std::string RowsAsText(const std::vector<TMonitorRow>& rows);

// Writes `bytes` to `path` through a temporary file in the same folder that is
// renamed into place, so a failure leaves the old file (or none). Empty on
// success, else the reason in Polish.
std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes);

// How the captured traffic went. Serial traffic (and a hub channel) is written
// with the user link type 147, each packet starting with a direction byte
// (kToPrinter or kFromPrinter); TCP traffic as IPv4 TCP segments between the
// workstation and the printer's port, which Wireshark's TCP dissector takes.
struct TCaptureLink {
  bool tcp = false;
  std::uint16_t printerPort = 6001;
};
inline constexpr std::uint32_t kUserLinkType = 147;
inline constexpr std::uint32_t kRawIpLinkType = 101;
inline constexpr unsigned char kToPrinter = 0;
inline constexpr unsigned char kFromPrinter = 1;
// The addresses the TCP capture gives both ends (a documentation network).
inline constexpr std::uint32_t kWorkstationAddress = 0xC0000201;  // 192.0.2.1
inline constexpr std::uint32_t kPrinterAddress = 0xC0000202;      // 192.0.2.2
inline constexpr std::uint16_t kWorkstationPort = 49152;

// The pcapng file of the records (one section, one interface, an enhanced
// packet block per record with its direction flag and microsecond time).
std::string PcapngCapture(const std::vector<TTapRecord>& records, const TCaptureLink& link);

// The command table as the Wireshark dissector carries it: the lines between
// its markers "-- BEGIN COMMAND TABLE" and "-- END COMMAND TABLE".
std::string DissectorCommandTable();

}  // namespace kestra::monitor
