// Copyright (c) 2026 Kestra workbench developers.
#include "hub/hub_settings.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "protocol/text.h"

namespace kestra::hub {

namespace {

// Bound on the whole file, checked while reading.
constexpr std::size_t kMaxSettingsFile = 1024 * 1024;
constexpr std::size_t kMaxChannels = 256;

// Always returns at least one field, and empty fields are kept: "1;a;;" gives four fields with two
// empty, so the count and content checks see them.
std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = line.find(';', start);
    fields.emplace_back(protocol::TrimBlanks(line.substr(start, end - start)));
    if (end == std::string_view::npos) {
      return fields;
    }
    start = end + 1;
  }
}

// The whole text must be the number: from_chars rejects a leading '+', spaces and an empty text,
// and reports overflow as an error, so "9600x" fails.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

}  // namespace

// Blank lines and lines starting with '#' are skipped, but every line is counted, so errors name
// the file's own line. Any bad line throws, so no partial list is ever returned. A speed field,
// when present, must be a positive number.
std::vector<THubChannelSettings> ParseHubSettings(const std::string& text) {
  std::vector<THubChannelSettings> channels;
  std::set<int> numbers;
  std::istringstream in(text);
  std::string raw;
  int lineNumber = 0;
  while (std::getline(in, raw)) {
    ++lineNumber;
    const std::string_view line = protocol::TrimBlanks(raw);
    if (line.empty() || line.front() == '#') {
      continue;
    }
    const auto bad = [&](const std::string& why) {
      return EHubSettingsError(
          fmt::format("Błąd w pliku ustawień kestra-hub, wiersz {}: {}", lineNumber, why));
    };
    const std::vector<std::string> fields = SplitFields(line);
    if (fields.size() < 3 || fields.size() > 4) {
      throw bad("oczekiwano \"numer;nazwa;urządzenie[;prędkość]\"");
    }
    THubChannelSettings channel;
    if (!ParseNumber(fields[0], channel.number) || channel.number < 0) {
      throw bad("błędny numer kanału \"" + fields[0] + "\"");
    }
    if (fields[1].empty() || fields[1].size() > 255) {
      throw bad("brak nazwy kanału lub nazwa zbyt długa");
    }
    if (fields[2].empty()) {
      throw bad("brak urządzenia kanału");
    }
    channel.name = fields[1];
    channel.device = fields[2];
    if (fields.size() == 4 && (!ParseNumber(fields[3], channel.speed) || channel.speed <= 0)) {
      throw bad("błędna prędkość \"" + fields[3] + "\"");
    }
    // Channel numbers must be unique, because clients connect by number.
    if (!numbers.insert(channel.number).second) {
      throw bad(fmt::format("kanał {} podany drugi raz", channel.number));
    }
    // Checked after the duplicate test, so the 257th distinct channel fails.
    if (channels.size() >= kMaxChannels) {
      throw bad(fmt::format("więcej niż {} kanałów", kMaxChannels));
    }
    channels.push_back(channel);
  }
  return channels;
}

// Reads 4 KiB at a time; the gcount test keeps the final partial chunk that arrives when read hits
// end of file. Reading stops as soon as the size passes kMaxSettingsFile, so an oversized file is
// never read in full.
std::vector<THubChannelSettings> LoadHubSettings(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw EHubSettingsError("Nie można odczytać pliku ustawień kestra-hub " + file.string());
  }
  std::string text;
  char chunk[4096];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxSettingsFile) {
      throw EHubSettingsError("Plik ustawień kestra-hub jest zbyt duży: " + file.string());
    }
  }
  return ParseHubSettings(text);
}

std::filesystem::path DefaultHubSettingsFile() {
  // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise HOME is used, or the
  // current folder when HOME is unset.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return std::filesystem::path(config) / "kestra" / "hub.conf";
  }
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".config" / "kestra" / "hub.conf";
}

std::filesystem::path HubSocketPath() {
  // Order: a non-empty KESTRA_HUB_SOCKET, then an absolute XDG_RUNTIME_DIR, then a folder under
  // /tmp named with the user id, so each user gets their own hub.
  if (const char* own = std::getenv("KESTRA_HUB_SOCKET"); own && *own) {
    return own;
  }
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    return std::filesystem::path(runtime) / "kestra-hub.sock";
  }
  return std::filesystem::path(fmt::format("/tmp/kestra-hub-{}", ::getuid())) / "kestra-hub.sock";
}

void PrepareSocketFolder(const std::filesystem::path& socket) {
  // A bare file name means the current folder.
  const std::filesystem::path folder = socket.parent_path().empty() ? "." : socket.parent_path();
  struct stat info {};
  // lstat does not follow symbolic links, so a link in place of the folder fails the S_ISDIR check
  // below. Only the last folder is created, with mode 0700; a missing parent makes mkdir fail and
  // the call throw.
  if (::lstat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT || ::mkdir(folder.c_str(), 0700) != 0 ||
        ::lstat(folder.c_str(), &info) != 0) {
      throw EHubSettingsError(fmt::format("Nie można utworzyć katalogu gniazda {}: {}",
                                          folder.string(), std::strerror(errno)));
    }
  }
  // Someone else's folder (or a link planted in /tmp) would let them take
  // over the lines; refuse instead of serving there.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
    throw EHubSettingsError(fmt::format(
        "Katalog gniazda {} musi być katalogiem użytkownika z prawami tylko dla niego (0700)",
        folder.string()));
  }
}

}  // namespace kestra::hub
