// Copyright (c) 2026 Kestra workbench developers.
// Port name rules, device path mapping and the scan of the machine's serial ports.
#include "link/port_names.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>

#include "protocol/text.h"

namespace kestra::link {

namespace fs = std::filesystem;

namespace {

// The number after "COM"/"LPT"; nothing unless it is a plain positive number.
std::optional<long> ClassicNumber(const std::string& upper) {
  // Only "COM" or "LPT" followed by one to three characters can pass, so the digits never overflow
  // stol. For example, "COM12" gives 12 and "COM007" gives 7, while "COM0", "COMX" and "COM1234"
  // give nothing.
  if (upper.size() < 4 || upper.size() > 6)
    return std::nullopt;
  const std::string digits = upper.substr(3);
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  const long n = std::stol(digits);
  if (n == 0)
    return std::nullopt;
  return n;
}

// Judged by the path alone, without touching the device. "/dev/lp0", "/dev/parport1" and
// "/dev/usb/lp0" count as parallel, and "/dev/ttyUSB0" counts as serial.
bool IsParallelPath(const std::string& path) {
  const std::string base = fs::path(path).filename().string();
  return base.rfind("lp", 0) == 0 || base.rfind("parport", 0) == 0 ||
         path.find("/usb/lp") != std::string::npos;
}

}  // namespace

// Absolute paths are kept as typed, minus surrounding blanks and with case preserved. Classic
// names are upper-cased, so " com3 " becomes {"COM3", Com}.
std::optional<TPortName> ParsePortName(const std::string& name) {
  const std::string trimmed(protocol::TrimBlanks(name));
  if (!trimmed.empty() && trimmed[0] == '/') {
    // Rejects "/" alone and any path ending in a slash.
    if (trimmed.size() < 2 || trimmed.back() == '/')
      return std::nullopt;
    return TPortName{trimmed, IsParallelPath(trimmed) ? TPortKind::Lpt : TPortKind::Com};
  }
  const std::string upper = protocol::AsciiUpper(trimmed);
  TPortKind kind = TPortKind::None;
  // The two prefixes exclude each other, so at most one of these tests sets the kind.
  if (upper.rfind("COM", 0) == 0)
    kind = TPortKind::Com;
  if (upper.rfind("LPT", 0) == 0)
    kind = TPortKind::Lpt;
  if (kind == TPortKind::None || !ClassicNumber(upper))
    return std::nullopt;
  return TPortName{upper, kind};
}

// Expects a name that passed ParsePortName, because the classic number is dereferenced unchecked.
// COM numbers start at 1 and device numbers at 0, so COM1 maps to /dev/ttyS0 and LPT2 to /dev/lp1.
std::string PortDevicePath(const TPortName& port) {
  if (!port.name.empty() && port.name[0] == '/')
    return port.name;
  const long n = *ClassicNumber(port.name);
  return (port.kind == TPortKind::Lpt ? "/dev/lp" : "/dev/ttyS") + std::to_string(n - 1);
}

// A name that fails to parse is returned unchanged as its own path.
std::string PortDevicePath(const std::string& name) {
  const auto parsed = ParsePortName(name);
  return parsed ? PortDevicePath(*parsed) : name;
}

// Only upper-case "COM" names numbered up to 256 are sorted by number, which puts COM2 before
// COM10. Everything else follows in its input order. For example, {"COM10", "/dev/ttyUSB0",
// "COM2"} becomes {"COM2", "COM10", "/dev/ttyUSB0"}.
std::vector<std::string> OrderPortNames(const std::vector<std::string>& names) {
  std::vector<std::pair<long, std::string>> classic;
  std::vector<std::string> others;
  for (const auto& n : names) {
    std::optional<long> number;
    if (n.rfind("COM", 0) == 0)
      number = ClassicNumber(n);
    if (number && *number <= 256)
      classic.emplace_back(*number, n);
    else
      others.push_back(n);
  }
  std::stable_sort(classic.begin(), classic.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (auto& c : classic)
    out.push_back(c.second);
  out.insert(out.end(), others.begin(), others.end());
  return out;
}

// Stable by-id links come first, and their targets are recorded so that the same device is not
// listed again under its raw name.
std::vector<std::string> SystemSerialPorts(const std::string& devRoot, const std::string& sysRoot) {
  std::vector<std::string> found;
  std::set<std::string> covered;  // device files already named through by-id
  std::error_code ec;
  const fs::path byId = fs::path(devRoot) / "serial" / "by-id";
  if (fs::is_directory(byId, ec)) {
    std::vector<std::string> ids;
    for (const auto& e : fs::directory_iterator(byId, ec))
      ids.push_back(e.path().string());
    std::sort(ids.begin(), ids.end());
    for (const auto& id : ids) {
      // Dangling links fail to resolve and are skipped.
      const auto target = fs::canonical(id, ec);
      if (ec)
        continue;
      covered.insert(target.filename().string());
      found.push_back(id);
    }
  }
  std::vector<std::string> plain;
  // If devRoot cannot be read, the error code ends the iteration at once and only by-id entries
  // remain.
  for (const auto& e : fs::directory_iterator(devRoot, ec)) {
    const std::string base = e.path().filename().string();
    if (covered.count(base))
      continue;
    if (base.rfind("ttyS", 0) == 0 && base.size() > 4 &&
        std::all_of(base.begin() + 4, base.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // Most machines list 32 ttyS devices; only those with a UART behind
      // them are ports (the kernel reports type 0 for the empty ones).
      std::ifstream type(fs::path(sysRoot) / "class" / "tty" / base / "type");
      int t = 0;
      if (!(type >> t) || t == 0)
        continue;
      // The inverse of PortDevicePath: ttyS4 becomes COM5.
      plain.push_back("COM" + std::to_string(std::stol(base.substr(4)) + 1));
    } else if (base.rfind("ttyUSB", 0) == 0 || base.rfind("ttyACM", 0) == 0 ||
               base.rfind("ttyAMA", 0) == 0 || base.rfind("rfcomm", 0) == 0) {
      plain.push_back((fs::path(devRoot) / base).string());
    }
  }
  // Raw paths are sorted by text here, and OrderPortNames then moves the numbered COM names ahead
  // of all paths.
  std::sort(plain.begin(), plain.end());
  found.insert(found.end(), plain.begin(), plain.end());
  return OrderPortNames(found);
}

// By-id names are shortened to their file name, and the resolved device is appended when it
// differs, as in "COM1 (/dev/ttyS0)". If resolving fails, the unresolved path is shown instead.
std::vector<TSerialPortEntry> DescribeSerialPorts(const std::vector<std::string>& names) {
  std::vector<TSerialPortEntry> out;
  out.reserve(names.size());
  for (const std::string& name : names) {
    const std::string device = PortDevicePath(name);
    std::error_code ec;
    const fs::path target = fs::canonical(device, ec);
    const std::string shown = ec ? device : target.string();
    std::string label = name;
    if (name.rfind("/dev/serial/", 0) == 0 || name.find("/serial/by-id/") != std::string::npos)
      label = fs::path(name).filename().string();
    if (shown != name)
      label += " (" + shown + ")";
    out.push_back({name, label});
  }
  return out;
}

// Two names match when they are equal ignoring case, or when both parse and resolve to the same
// existing file, so "COM1" and "/dev/ttyS0" match. An empty name never matches.
bool SamePort(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty())
    return false;
  if (protocol::SameTextNoCase(a, b))
    return true;
  const auto pa = ParsePortName(a);
  const auto pb = ParsePortName(b);
  if (!pa || !pb)
    return false;
  std::error_code ea, eb;
  const fs::path da = fs::canonical(PortDevicePath(*pa), ea);
  const fs::path db = fs::canonical(PortDevicePath(*pb), eb);
  return !ea && !eb && da == db;
}

namespace {

// Shared by every thread, so the long permission text is given once until
// ForgetPermissionExplained resets it.
std::atomic<bool> permissionExplained{false};

// Uses the effective user id; when no name is found, a fixed text fills the command in the hint.
std::string AccountName() {
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name && *pw->pw_name)
    return pw->pw_name;
  return "NAZWA_UŻYTKOWNIKA";
}

}  // namespace

std::string DeviceGroupName(const std::string& devicePath) {
  struct stat st {};
  // A device that cannot be examined, or that is owned by group 0, falls back to "dialout".
  if (::stat(devicePath.c_str(), &st) != 0 || st.st_gid == 0)
    return "dialout";
  const group* g = ::getgrgid(st.st_gid);
  return g && g->gr_name && *g->gr_name ? std::string(g->gr_name) : "dialout";
}

// The short form names only the device and group. The full form also gives the usermod command for
// this account.
std::string PermissionHint(const std::string& devicePath, const std::string& group,
                           const std::string& user, bool full) {
  if (!full)
    return "Brak uprawnień do urządzenia " + devicePath + " (konto nie należy do grupy " + group +
           ").";
  return "Brak uprawnień do urządzenia " + devicePath + ". Z portu może korzystać tylko konto " +
         "należące do grupy " + group +
         ". Program nie potrzebuje uprawnień administratora i nie należy uruchamiać go jako "
         "root: wystarczy, że administrator komputera doda konto " +
         user + " do grupy " + group + " (polecenie: usermod -aG " + group + " " + user +
         "). Zmiana działa po ponownym zalogowaniu się.";
}

void ForgetPermissionExplained() {
  permissionExplained = false;
}

std::string PortOpenHint(const std::string& devicePath, int errorNumber) {
  if (errorNumber == EACCES || errorNumber == EPERM) {
    // The exchange lets exactly one caller, even under concurrency, get the full text, and later
    // callers get the short one.
    const bool full = !permissionExplained.exchange(true);
    return PermissionHint(devicePath, DeviceGroupName(devicePath), AccountName(), full);
  }
  if (errorNumber == EBUSY || errorNumber == EWOULDBLOCK)
    return "Port " + devicePath + " jest używany przez inny program.";
  if (errorNumber == ENOENT || errorNumber == ENODEV || errorNumber == ENXIO)
    return "Urządzenie " + devicePath + " nie istnieje lub zostało odłączone.";
  // Any other error number gives an empty hint.
  return {};
}

}  // namespace kestra::link
