// Copyright (c) 2026 Kestra workbench developers.
// The link config string: "Key=Value;" items, the key reader shared with the
// controller's command line, and the channel's settings with their defaults.
#pragma once

#include <string>

namespace kestra::link {

inline constexpr const char* kDefaultChannelConfig =
    "PortName=COM1;DataBits=8;Speed=115200;Parity=N;StopBits=1;FlowControl=N;ReadTimeout=10000;"
    "WriteTimeout=500;";

// The value of `key`: found as the key's name followed by "=" at the start
// of the string or of an item, running to the next ";" or "|" or the end,
// trimmed; `def` when the key is missing or its value empty.
std::string ConfigValue(const std::string& config, const std::string& key,
                        const std::string& def = {});
// The value as a number; `def` when it is missing, empty or not a number.
long long ConfigNumber(const std::string& config, const std::string& key, long long def);

// Link kinds of a config string's PortName.
enum class TLinkKind { TcpIp = 0, Serial = 1, Hub = 2 };
inline constexpr const char* kTcpIpPortName = "TCP/IP";
inline constexpr const char* kHubPortName = "VantorCommHub";
TLinkKind LinkKindOf(const std::string& config);

// Everything the communication channel reads from a config string, with the
// channel's defaults applied.
struct TChannelSettings {
  TLinkKind kind = TLinkKind::Serial;
  std::string portName = "COM1";
  std::string host = "127.0.0.1";
  int port = 5000;
  int connectionTimeout = 1000;
  int tcpipTimeout = 1000;
  int tcpipDetectionTimeout = 500;
  int speed = 57600;
  int dataBits = 8;
  int stopBits = 1;        // 1, 2, or 3 for one and a half
  char parity = 'N';       // N O E M S
  char flowControl = 'N';  // N H X
  int readTimeout = 1000;
  int writeTimeout = 1000;
  int detectionTimeout = 500;
  int hubChannelId = 1;
  std::string hubChannelName = "PRNChannel";
  std::string hubLinkName = "PRNLink";
  bool connectToHubAsMaster = true;
  int hubTimeout = 1000;
  bool decreaseLogSize = true;
};
TChannelSettings ParseChannelSettings(const std::string& config);

}  // namespace kestra::link
