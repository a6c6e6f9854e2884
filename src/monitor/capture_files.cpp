// Copyright (c) 2026 Kestra workbench developers.
// The text export and the pcapng writer of the traffic monitor.
#include "monitor/capture_files.h"

#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "controller/command_table.h"

namespace kestra::monitor {

namespace {

// Turns monitor rows into tab-separated text, writes files through a temporary file and a rename,
// builds pcapng captures from tap records and emits the command table as Lua source. PcapngCapture
// writes one section header block and one interface block, then one enhanced packet block per
// record or segment. On a TCP link it builds an IPv4 TCP conversation between fixed endpoints,
// handshake included, and keeps each side's sequence number in TTcpEnd. Text fields pass through
// this function, which turns tabs, CR and LF into spaces so that each row stays one line of six
// columns.
std::string TabFree(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

const char* KindText(TRowKind kind) {
  switch (kind) {
    case TRowKind::Command:
    case TRowKind::StatusQuery:
      return "wysłano";
    case TRowKind::Answer:
    case TRowKind::StatusByte:
      return "odebrano";
    case TRowKind::Xml:
      return "XML";
    case TRowKind::Damaged:
      return "uszkodzone";
    case TRowKind::NoAnswer:
      return "brak";
  }
  // Reached only for a value outside the listed enumerators; the column is then empty.
  return "";
}

// Little-endian writers: pcapng is read in the byte order its section header
// declares, and this one declares the order written here.
void U16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void U32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}
// Block bodies must end on a 32-bit boundary: a 25-byte body gets three zero bytes and becomes 28.
void Pad4(std::string& out) {
  while (out.size() % 4 != 0) {
    out += '\0';
  }
}

// Wraps a block body into type, total length, body, total length.
void Block(std::string& out, std::uint32_t type, const std::string& body) {
  // The 12 bytes are the type and the two length words; a 16-byte body gives 28, written before
  // and after the body so a reader can step through blocks in either direction.
  const auto total = static_cast<std::uint32_t>(body.size() + 12);
  U32(out, type);
  U32(out, total);
  out += body;
  U32(out, total);
}

// Big-endian fields of the IPv4 and TCP headers.
void Be16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v & 0xFF);
}
void Be32(std::string& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) {
    out += static_cast<char>((v >> (8 * i)) & 0xFF);
  }
}

// Ones' complement sum of big-endian 16-bit words: an odd last byte counts as a high byte with a
// zero low byte, carries are folded back until the sum fits 16 bits, and the result is inverted.
// Callers compute it with the checksum field still zero.
std::uint16_t InternetChecksum(const std::string& bytes, std::uint32_t sum = 0) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    sum += (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
  }
  if (bytes.size() % 2 != 0) {
    sum += static_cast<unsigned char>(bytes.back()) << 8;
  }
  while (sum >> 16) {
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<std::uint16_t>(~sum);
}

constexpr std::uint8_t kFin = 0x01, kSyn = 0x02, kPsh = 0x08, kAck = 0x10;

struct TTcpEnd {
  std::uint32_t address;
  std::uint16_t port;
  std::uint32_t seq;
};

// One IPv4 datagram carrying one TCP segment from `from` to `to`.
std::string TcpSegment(TTcpEnd& from, const TTcpEnd& to, std::uint8_t flags,
                       const std::string& payload) {
  std::string tcp;
  Be16(tcp, from.port);
  Be16(tcp, to.port);
  Be32(tcp, from.seq);
  // The acknowledgement number is the peer's next sequence number, so every segment acknowledges
  // all the peer has sent so far.
  Be32(tcp, (flags & kAck) ? to.seq : 0);
  tcp += static_cast<char>(5 << 4);  // 20-byte header
  tcp += static_cast<char>(flags);
  Be16(tcp, 65535);  // window
  Be16(tcp, 0);      // checksum, below
  Be16(tcp, 0);      // urgent pointer
  tcp += payload;
  std::string pseudo;
  Be32(pseudo, from.address);
  Be32(pseudo, to.address);
  Be16(pseudo, 6);
  Be16(pseudo, static_cast<std::uint16_t>(tcp.size()));
  // The TCP checksum covers a pseudo-header (both addresses, a zero byte, protocol 6, segment
  // length) and then the header and payload; it goes into bytes 16 and 17.
  const std::uint16_t sum = InternetChecksum(pseudo + tcp);
  tcp[16] = static_cast<char>(sum >> 8);
  tcp[17] = static_cast<char>(sum & 0xFF);

  std::string ip;
  ip += static_cast<char>(0x45);
  ip += '\0';
  Be16(ip, static_cast<std::uint16_t>(20 + tcp.size()));
  Be16(ip, 0);       // identification
  Be16(ip, 0x4000);  // don't fragment
  ip += static_cast<char>(64);
  ip += static_cast<char>(6);
  Be16(ip, 0);
  Be32(ip, from.address);
  Be32(ip, to.address);
  const std::uint16_t ipSum = InternetChecksum(ip);
  ip[10] = static_cast<char>(ipSum >> 8);
  ip[11] = static_cast<char>(ipSum & 0xFF);

  // SYN and FIN each use one sequence number: a SYN from 1000 moves the workstation to 1001, and a
  // later 10-byte push moves it to 1011.
  from.seq += static_cast<std::uint32_t>(payload.size()) + ((flags & (kSyn | kFin)) ? 1 : 0);
  return ip + tcp;
}

void PacketBlock(std::string& out, std::uint64_t micros, const std::string& data, bool inbound) {
  std::string body;
  U32(body, 0);  // interface
  // Microseconds split into high and low words; the interface block carries no resolution option,
  // so readers take the pcapng default of microseconds.
  U32(body, static_cast<std::uint32_t>(micros >> 32));
  U32(body, static_cast<std::uint32_t>(micros & 0xFFFFFFFF));
  U32(body, static_cast<std::uint32_t>(data.size()));
  U32(body, static_cast<std::uint32_t>(data.size()));
  body += data;
  Pad4(body);
  U16(body, 2);  // epb_flags: the direction in its two lowest bits
  U16(body, 4);
  U32(body, inbound ? 1 : 2);
  U16(body, 0);  // opt_endofopt
  U16(body, 0);
  Block(out, 6, body);
}

}  // namespace

std::string RowsAsText(const std::vector<TMonitorRow>& rows) {
  std::string out = "Czas\tKierunek\tΔt\tRodzaj\tSurowe dane\tKomenda\n";
  for (const TMonitorRow& row : rows) {
    out += fmt::format("{}\t{}\t{}\t{}\t{}\t{}\n", TimeOfDay(row.wall),
                       DirectionArrow(row.direction), DelayText(row), KindText(row.kind),
                       TabFree(RawNotation(row.raw)), TabFree(DecodedText(row)));
  }
  return out;
}

std::string WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path temporary = path.string() + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) {
    return fmt::format("Nie można utworzyć pliku {}: {}", temporary.string(), std::strerror(errno));
  }
  // fsync puts the contents on disk before the file takes its final name; errno is saved at once
  // because fclose may change it.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                       std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
  const int writeError = errno;
  // The temporary file is removed on any failure; when only fclose failed its errno is reported,
  // otherwise the one saved after the write.
  if (std::fclose(f) != 0 || !written) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fmt::format("Nie można zapisać pliku {}: {}", path.string(),
                       std::strerror(written ? errno : writeError));
  }
  std::error_code error;
  // Replaces an existing file at `path` in one step, so a reader sees either the old file or the
  // whole new one. An empty return means success.
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return fmt::format("Nie można zapisać pliku {}: {}", path.string(), error.message());
  }
  return {};
}

std::string PcapngCapture(const std::vector<TTapRecord>& records, const TCaptureLink& link) {
  std::string out;
  {
    std::string shb;
    U32(shb, 0x1A2B3C4D);  // byte-order magic
    U16(shb, 1);
    U16(shb, 0);
    U32(shb, 0xFFFFFFFF);  // section length not given
    U32(shb, 0xFFFFFFFF);
    Block(out, 0x0A0D0D0A, shb);
  }
  {
    std::string idb;
    // TCP links are written as raw IP packets built below; other links use the user link type with
    // a one-byte direction marker before the bytes.
    U16(idb, static_cast<std::uint16_t>(link.tcp ? kRawIpLinkType : kUserLinkType));
    U16(idb, 0);
    U32(idb, 0);  // no snap length
    Block(out, 1, idb);
  }
  auto micros = [](TWallTime t) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count());
  };
  if (!link.tcp) {
    for (const TTapRecord& r : records) {
      const bool inbound = r.direction == link::TLinkDirection::Received;
      std::string data(1, static_cast<char>(inbound ? kFromPrinter : kToPrinter));
      data += r.bytes;
      PacketBlock(out, micros(r.wall), data, inbound);
    }
    return out;
  }
  TTcpEnd workstation{kWorkstationAddress, kWorkstationPort, 1000};
  TTcpEnd printer{kPrinterAddress, link.printerPort, 5000};
  // The handshake takes the first record's time, or 0 with no records, when the file holds only
  // the three handshake packets.
  const std::uint64_t start = records.empty() ? 0 : micros(records.front().wall);
  // The connection's opening, so that Wireshark follows the stream from its start.
  PacketBlock(out, start, TcpSegment(workstation, printer, kSyn, {}), false);
  PacketBlock(out, start, TcpSegment(printer, workstation, kSyn | kAck, {}), true);
  PacketBlock(out, start, TcpSegment(workstation, printer, kAck, {}), false);
  constexpr std::size_t kSegment = 65000;  // fits an IPv4 datagram with both headers
  for (const TTapRecord& r : records) {
    const bool inbound = r.direction == link::TLinkDirection::Received;
    TTcpEnd& from = inbound ? printer : workstation;
    const TTcpEnd& to = inbound ? workstation : printer;
    // A record longer than kSegment bytes becomes several consecutive segments with the same
    // timestamp; an empty record produces no packet.
    for (std::size_t at = 0; at < r.bytes.size(); at += kSegment) {
      PacketBlock(out, micros(r.wall),
                  TcpSegment(from, to, kPsh | kAck, r.bytes.substr(at, kSegment)), inbound);
    }
  }
  return out;
}

std::string DissectorCommandTable() {
  // Emits a Lua table with one entry per command: mnemonic, name and the two flags as Lua
  // booleans; the doubled braces in the format are literal braces.
  std::string out = "local commands = {\n";
  for (const controller::TCommandDescription& c : controller::CommandTable()) {
    out += fmt::format("  {{\"{}\", \"{}\", {}, {}}},\n", c.mnemonic, c.name,
                       c.answer ? "true" : "false", c.checksumOptional ? "true" : "false");
  }
  return out + "}\n";
}

}  // namespace kestra::monitor
