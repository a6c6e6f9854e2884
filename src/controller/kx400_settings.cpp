// Copyright (c) 2026 Kestra workbench developers.
// Reading and writing the controller's settings.
#include "controller/kx400_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include "link/config_string.h"
#include "link/mpx_comm_device.h"

namespace kestra::controller {

namespace {
// Every key is read and written inside this one INI group, so Load and Save must share it for the
// values to round-trip.
constexpr const char* kSection = "Configuration";
}

// Each read passes the field's default as the fallback, so a missing key leaves the struct default
// in place. A present but non-numeric value converts to 0 through toInt.
TKX400Settings TKX400Settings::Load(const QString& iniFile) {
  QSettings ini(iniFile, QSettings::IniFormat);
  ini.beginGroup(kSection);
  TKX400Settings s;
  s.printerVersion = ini.value("PrinterVersion", s.printerVersion).toInt();
  s.protocolVersion = ini.value("ProtocolVersion", s.protocolVersion).toInt();
  // Only protocol versions 0, 1 and 3 are kept; a stored 2 or 5, for example, is reset to 0.
  if (s.protocolVersion != 0 && s.protocolVersion != 1 && s.protocolVersion != 3) {
    s.protocolVersion = 0;
  }
  s.characterSet = ini.value("CharacterSet", s.characterSet).toInt();
  // Character sets range from 0 to 3. Anything else, such as -1 or 7, falls back to 2, the struct
  // default.
  if (s.characterSet < 0 || s.characterSet > 3) {
    s.characterSet = 2;
  }
  s.ip = ini.value("IP", QString()).toString().toStdString();
  s.tcpPort = ini.value("TCPPort", s.tcpPort).toInt();
  s.currPort = ini.value("CurrPort", QString::fromStdString(s.currPort)).toString().toStdString();
  s.currPortBaudRate = ini.value("CurrPortBaudRate", s.currPortBaudRate).toInt();
  s.currPC2Port =
      ini.value("CurrPC2Port", QString::fromStdString(s.currPC2Port)).toString().toStdString();
  s.currPC2PortBaudRate = ini.value("CurrPC2PortBaudRate", s.currPC2PortBaudRate).toInt();
  return s;
}

void TKX400Settings::Save(const QString& iniFile) const {
  QSettings ini(iniFile, QSettings::IniFormat);
  ini.beginGroup(kSection);
  ini.setValue("PrinterVersion", printerVersion);
  // Only the low seven bits of the protocol version are stored, so 129 (0x81) is written as 1.
  ini.setValue("ProtocolVersion", protocolVersion & 0x7F);
  ini.setValue("CharacterSet", characterSet);
  ini.setValue("IP", QString::fromStdString(ip));
  ini.setValue("TCPPort", tcpPort);
  ini.setValue("CurrPort", QString::fromStdString(currPort));
  ini.setValue("CurrPortBaudRate", currPortBaudRate);
  ini.setValue("CurrPC2Port", QString::fromStdString(currPC2Port));
  ini.setValue("CurrPC2PortBaudRate", currPC2PortBaudRate);
  ini.endGroup();
  // Flushes to the file now instead of when the QSettings object is destroyed.
  ini.sync();
}

QString SettingsFolder() {
  QString folder = qEnvironmentVariable("KESTRA_SETTINGS_DIR");
  // An empty variable counts as unset, and the per-user data location is used instead.
  if (folder.isEmpty()) {
    folder =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Halvern/Kestra";
  }
  // The result of mkpath is not checked, so the path is returned even when the folder could not be
  // created.
  QDir().mkpath(folder);
  return folder;
}

QString SettingsFileName() {
  return SettingsFolder() + "/KX400Dg.Ini";
}

int BaudRateIndexOf(long long bitsPerSecond) {
  // Scans every rate index from 0 through cbr256000 and returns the first whose bit rate equals
  // the given speed.
  for (int i = 0; i <= static_cast<int>(link::TMPXCommBaudRate::cbr256000); ++i) {
    if (link::BaudRateValue(static_cast<link::TMPXCommBaudRate>(i)) == bitsPerSecond) {
      return i;
    }
  }
  return -1;
}

TCommandLineSettings ParseCommandLineSettings(const std::string& settings) {
  TCommandLineSettings s;
  s.host = link::ConfigValue(settings, "Host", "");
  s.port = static_cast<int>(link::ConfigNumber(settings, "Port", 6001));
  const int index = BaudRateIndexOf(link::ConfigNumber(settings, "Speed", 9600));
  // A Speed that matches no rate falls back to the index of 9600, as a missing Speed already does
  // through its default.
  s.baudRateIndex = index >= 0 ? index : BaudRateIndexOf(9600);
  s.portName = link::ConfigValue(settings, "PortName", "COM1");
  return s;
}

}  // namespace kestra::controller
