// Copyright (c) 2026 Kestra workbench developers.
// The controller's settings file ("KX400Dg.Ini", section "Configuration") and
// the settings string of the command line.
#pragma once

#include <QString>

#include <string>

namespace kestra::controller {

// The "Configuration" keys with their defaults.
struct TKX400Settings {
  int printerVersion = 0;
  int protocolVersion = 0;
  int characterSet = 2;
  std::string ip;
  int tcpPort = 6001;
  std::string currPort = "COM1";
  int currPortBaudRate = 6;
  // A second device the user never set up is off: opening a port nobody
  // asked for only put an error box in front of every start.
  std::string currPC2Port = "Brak";
  int currPC2PortBaudRate = 6;

  // Missing keys keep their defaults; unknown protocol versions become 0.
  static TKX400Settings Load(const QString& iniFile);
  // Writes the keys, keeping every other section and key of the file.
  void Save(const QString& iniFile) const;
};

// The folder that stands for the all-users documents folder plus
// "Halvern/Kestra": $KESTRA_SETTINGS_DIR when set, else the shared data
// location of this user (~/.local/share/Halvern/Kestra). Created when missing.
QString SettingsFolder();
// SettingsFolder() + "/KX400Dg.Ini".
QString SettingsFileName();

// Main-channel values of a command-line settings string.
struct TCommandLineSettings {
  std::string host;               // Host, default empty
  int port = 6001;                // Port
  int baudRateIndex = 6;          // Speed as a rate index; 9600 when not a known rate
  std::string portName = "COM1";  // PortName
};
TCommandLineSettings ParseCommandLineSettings(const std::string& settings);

// Rate index of a speed in bit/s, or -1 when it is not one of the rates.
int BaudRateIndexOf(long long bitsPerSecond);

}  // namespace kestra::controller
