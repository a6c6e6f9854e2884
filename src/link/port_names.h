// Copyright (c) 2026 Kestra workbench developers.
// Port names: the COM/LPT naming rules, their device paths, the system port list.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestra::link {

// Kind of a port decided by its name.
enum class TPortKind { None = 0, Com = 1, Lpt = 2 };

// A port name that passed the naming rules.
struct TPortName {
  std::string name;  // as stored: "COM3", "LPT1" or a device path
  TPortKind kind = TPortKind::None;
};

// Applies the naming rules. "COMn"/"LPTn" (trimmed, upper-cased, at most 6
// characters, n a non-zero number) keep the classic form; an absolute device
// path (/dev/ttyUSB0, /dev/serial/by-id/..., a pty) is accepted as it stands
// and is a COM port unless it names a parallel printer device (/dev/lp*,
// /dev/usb/lp*, /dev/parport*). Nothing when the name is rejected.
std::optional<TPortName> ParsePortName(const std::string& name);

// The device file behind an accepted name: COMn is /dev/ttyS(n-1), LPTn is
// /dev/lp(n-1), a path is itself.
std::string PortDevicePath(const TPortName& port);
// Same for a raw name; the name itself when it does not pass the rules.
std::string PortDevicePath(const std::string& name);

// Orders a port list the way the link settings show it: COM1 to COM256 first
// in numeric order, then every other name in the order found.
std::vector<std::string> OrderPortNames(const std::vector<std::string>& names);

// Serial ports present on this machine: /dev/serial/by-id names where they
// exist, then the ports that have no such name (ttyS with a real UART behind
// it, ttyUSB, ttyACM, ttyAMA, rfcomm), ordered by OrderPortNames. A ttyS
// device counts when `sysRoot`/class/tty/ttySn/type names a UART (not 0).
// `devRoot` and `sysRoot` let tests point the scan at folders of their own.
std::vector<std::string> SystemSerialPorts(const std::string& devRoot = "/dev",
                                           const std::string& sysRoot = "/sys");

// A port as a menu shows it: the name to select and a label that also
// names the device file behind it ("COM1 (/dev/ttyS0)",
// "usb-FTDI_...-if00-port0 (/dev/ttyUSB0)").
struct TSerialPortEntry {
  std::string name;
  std::string label;
};
std::vector<TSerialPortEntry> DescribeSerialPorts(const std::vector<std::string>& names);

// Whether two port names stand for the same device (a by-id link and the
// device it points at, "COM1" and /dev/ttyS0).
bool SamePort(const std::string& a, const std::string& b);

// Extra sentence for an open failure; empty for errors it has nothing to add
// to. A missing permission (EACCES, EPERM) is explained in full the first time
// in a run of the program (PermissionHint with `full`), in one short sentence
// after that: the technician reads it once, not in every box.
std::string PortOpenHint(const std::string& devicePath, int errorNumber);

// The group that owns the device file, the one the user must belong to:
// "dialout" when the file cannot be read or belongs to root's group.
std::string DeviceGroupName(const std::string& devicePath);

// What a missing permission on `devicePath` means and how the user gets it: the
// account joins `group` (done by whoever administers the machine, then a new
// login). The program never needs, and never asks for, root's rights. `user`
// is the account's name. `full` gives the whole explanation, otherwise one
// sentence that names the group.
std::string PermissionHint(const std::string& devicePath, const std::string& group,
                           const std::string& user, bool full);

// Makes the next permission failure explained in full again (tests).
void ForgetPermissionExplained();

}  // namespace kestra::link
