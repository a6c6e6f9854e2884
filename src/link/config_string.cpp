// Copyright (c) 2026 Kestra workbench developers.
// Reading config strings and the channel's settings from them.
#include "link/config_string.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "protocol/text.h"

namespace kestra::link {

namespace {

// True when `pos` opens an item: at the very start, or just after ";", "|" or any blank. For
// "TCPIPDetectionTimeout=5;DetectionTimeout=7", a search for "DetectionTimeout=" first hits inside
// the TCP/IP key, after "P", and is rejected; the next hit follows ";" and yields "7".
bool IsItemStart(const std::string& config, std::size_t pos) {
  if (pos == 0)
    return true;
  const char before = config[pos - 1];
  return before == ';' || before == '|' || std::isspace(static_cast<unsigned char>(before));
}

}  // namespace

std::string ConfigValue(const std::string& config, const std::string& key, const std::string& def) {
  if (key.empty())
    return def;
  const std::string needle = key + "=";
  // A key must begin an item: "DetectionTimeout" is not found inside
  // "TCPIPDetectionTimeout=...", which would hand one link's value to another.
  std::size_t pos = config.find(needle);
  while (pos != std::string::npos && !IsItemStart(config, pos))
    pos = config.find(needle, pos + 1);
  if (pos == std::string::npos)
    return def;
  const std::size_t from = pos + needle.size();
  // The value runs to the first ";" or "|" after the "="; with neither, it runs to the end of the
  // string.
  const std::size_t to = config.find_first_of(";|", from);
  const std::string value(
      protocol::TrimBlanks(config.substr(from, to == std::string::npos ? to : to - from)));
  // A value that is empty once trimmed counts as missing, so "Speed= ;" gives `def` just as an
  // absent key does.
  return value.empty() ? def : value;
}

long long ConfigNumber(const std::string& config, const std::string& key, long long def) {
  const std::string v = ConfigValue(config, key);
  long long n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // from_chars takes an optional leading "-" but no "+" or blanks, and trailing text fails the end
  // check, so "500ms" gives `def` rather than 500.
  if (v.empty() || ec != std::errc() || end != v.data() + v.size())
    return def;
  return n;
}

TLinkKind LinkKindOf(const std::string& config) {
  const std::string name = ConfigValue(config, "PortName");
  if (name == kTcpIpPortName)
    return TLinkKind::TcpIp;
  if (name == kHubPortName)
    return TLinkKind::Hub;
  return TLinkKind::Serial;
}

TChannelSettings ParseChannelSettings(const std::string& config) {
  TChannelSettings s;
  // A negative value or one above the int range falls back to that key's default instead of being
  // clamped, e.g. "Port=-1" gives 5000.
  auto num = [&](const char* key, int def) {
    const long long v = ConfigNumber(config, key, def);
    return v < 0 || v > 0x7FFFFFFF ? def : static_cast<int>(v);
  };
  s.kind = LinkKindOf(config);
  s.portName = ConfigValue(config, "PortName", "COM1");
  s.host = ConfigValue(config, "Host", "127.0.0.1");
  s.port = num("Port", 5000);
  if (s.port > 65535)
    s.port = 5000;
  s.connectionTimeout = num("ConnectionTimeout", 1000);
  s.tcpipTimeout = num("TCPIPTimeout", 1000);
  s.tcpipDetectionTimeout = num("TCPIPDetectionTimeout", 500);
  // Speed must match one of these rates exactly; "Speed=9601" becomes 57600.
  static constexpr int kSpeeds[] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                    19200, 38400, 56000, 57600, 115200, 128000, 256000};
  const int speed = num("Speed", 57600);
  s.speed =
      std::find(std::begin(kSpeeds), std::end(kSpeeds), speed) != std::end(kSpeeds) ? speed : 57600;
  const int data = num("DataBits", 8);
  // Only 5, 6 and 7 are kept; any other number, such as 4 or 9, becomes 8.
  s.dataBits = data >= 5 && data <= 7 ? data : 8;
  const std::string stop = ConfigValue(config, "StopBits", "1");
  // Any text other than "1" or "2", such as "1.5", becomes 3.
  s.stopBits = stop == "1" ? 1 : stop == "2" ? 2 : 3;
  const std::string parity = ConfigValue(config, "Parity", "N");
  // Only an exact upper-case letter is kept, so "o" or "Odd" becomes 'N'.
  s.parity = parity == "O" || parity == "E" || parity == "M" || parity == "S" ? parity[0] : 'N';
  const std::string flow = ConfigValue(config, "FlowControl", "N");
  // Only the first character is tested, so "Hardware" gives 'H'. `flow` is never empty here,
  // because an empty value returns the default "N".
  s.flowControl = flow[0] == 'H' || flow[0] == 'X' ? flow[0] : 'N';
  s.readTimeout = num("ReadTimeout", 1000);
  s.writeTimeout = num("WriteTimeout", 1000);
  s.detectionTimeout = num("DetectionTimeout", 500);
  s.hubChannelId = num("HubChannelID", 1);
  s.hubChannelName = ConfigValue(config, "HubChannelName", "PRNChannel");
  s.hubLinkName = ConfigValue(config, "HubLinkName", "PRNLink");
  // These switches are on only for the exact text "1"; "0", "yes" or "true" all turn them off.
  s.connectToHubAsMaster = ConfigValue(config, "ConnectToHubAsMaster", "1") == "1";
  s.hubTimeout = num("VantorCommHubTimeout", 1000);
  s.decreaseLogSize = ConfigValue(config, "DecreaseLogSize", "1") == "1";
  return s;
}

}  // namespace kestra::link
