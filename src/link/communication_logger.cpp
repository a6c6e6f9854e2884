// Copyright (c) 2026 Kestra workbench developers.
// Transmission log files: entry layouts, clearing, old logs, packing with zlib.
#include "link/communication_logger.h"

#include <fmt/format.h>
#include <zlib.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace kestra::link {

namespace fs = std::filesystem;

std::string FormatLogLine(const std::string& text, int layout,
                          std::chrono::system_clock::time_point when) {
  std::string line;
  // Layout 0 prefixes a local timestamp with milliseconds. Layout 1 pads with 26 spaces, the width
  // of "[YYYY-MM-DD HH:MM:SS,mmm] ", so lines align. Any other layout writes the bare text.
  if (layout == 0) {
    const std::time_t t = std::chrono::system_clock::to_time_t(when);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    ::localtime_r(&t, &tm);
    line = fmt::format("[{:04}-{:02}-{:02} {:02}:{:02}:{:02},{:03}] ", tm.tm_year + 1900,
                       tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                       static_cast<int>(ms < 0 ? ms + 1000 : ms));
  } else if (layout == 1) {
    line.assign(26, ' ');
  }
  line += text;
  line += "\r\n";
  return line;
}

TCommunicationLogger::TCommunicationLogger(std::string fileName)
    : fileName_(std::move(fileName)), clock_([] { return std::chrono::system_clock::now(); }) {
  std::error_code ec;
  const fs::path parent = fs::path(fileName_).parent_path();
  // Folder creation errors are ignored. If the file then can't be opened, file_ stays null and Log
  // drops every line.
  if (!parent.empty())
    fs::create_directories(parent, ec);
  OpenStream();
}

TCommunicationLogger::~TCommunicationLogger() {
  if (file_)
    std::fclose(file_);
}

void TCommunicationLogger::OpenStream() {
  file_ = std::fopen(fileName_.c_str(), "ab");
}

bool TCommunicationLogger::IsOpen() const {
  std::lock_guard lock(mutex_);
  return file_ != nullptr;
}

void TCommunicationLogger::Log(const std::string& text, int layout) {
  // The line is formatted outside the lock, and each line is flushed at once.
  const std::string line = FormatLogLine(text, layout, clock_());
  std::lock_guard lock(mutex_);
  if (!file_)
    return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fflush(file_);
}

// The inner scope releases the non-recursive mutex before Log takes it again. The file is reopened
// truncated and starts with the header.
void TCommunicationLogger::Clear(const std::string& header) {
  {
    std::lock_guard lock(mutex_);
    if (file_)
      std::fclose(file_);
    file_ = std::fopen(fileName_.c_str(), "wb");
  }
  Log(header, 0);
}

// This removes every regular file in the log's folder with the same extension, except the current
// log itself. It returns how many were removed.
int TCommunicationLogger::DeleteOldLogs() {
  const fs::path log(fileName_);
  const std::string ext = log.extension().string();
  std::error_code ec;
  int removed = 0;
  const fs::path folder = log.parent_path().empty() ? fs::path(".") : log.parent_path();
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (!e.is_regular_file(ec) || e.path().extension().string() != ext)
      continue;
    if (fs::equivalent(e.path(), log, ec))
      continue;
    if (fs::remove(e.path(), ec))
      ++removed;
  }
  return removed;
}

// The packed file is a 4-byte little-endian original size followed by zlib data. It is written to
// "tmp" in the log folder and then renamed over PackedFileName. The result is empty on success,
// else the message. Either way, the log is reopened for appending.
std::string TCommunicationLogger::Pack() {
  std::lock_guard lock(mutex_);
  if (file_)
    std::fclose(file_);
  file_ = nullptr;
  std::string error;
  std::ifstream in(fileName_, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), {});
  if (!in && !in.eof())
    error = "Nie można odczytać pliku " + fileName_ + ".";
  std::vector<unsigned char> packed(compressBound(static_cast<uLong>(data.size())));
  uLongf packedSize = static_cast<uLongf>(packed.size());
  if (error.empty() &&
      compress2(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_COMPRESSION) != Z_OK)
    error = "Nie można spakować pliku " + fileName_ + ".";
  if (error.empty()) {
    const fs::path folder = fs::path(fileName_).parent_path();
    const fs::path scratch = folder / "tmp";
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    const unsigned char len[4] = {static_cast<unsigned char>(n), static_cast<unsigned char>(n >> 8),
                                  static_cast<unsigned char>(n >> 16),
                                  static_cast<unsigned char>(n >> 24)};
    {
      std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(len), 4);
      out.write(reinterpret_cast<const char*>(packed.data()),
                static_cast<std::streamsize>(packedSize));
      out.close();
      if (!out)
        error = "Nie można zapisać pliku " + scratch.string() + ".";
    }
    std::error_code ec;
    if (error.empty()) {
      fs::rename(scratch, PackedFileName(), ec);
      if (ec)
        error = "Nie można zapisać pliku " + PackedFileName() + ".";
    }
    fs::remove(scratch, ec);
  }
  OpenStream();
  return error;
}

namespace {
std::mutex g_loggerMutex;
std::unique_ptr<TCommunicationLogger> g_logger;
}  // namespace

void InstallLogger(std::unique_ptr<TCommunicationLogger> logger) {
  std::lock_guard lock(g_loggerMutex);
  // The previous logger is destroyed here, closing its file. A pointer from Logger() is valid only
  // until the next install.
  g_logger = std::move(logger);
}

TCommunicationLogger* Logger() {
  std::lock_guard lock(g_loggerMutex);
  return g_logger.get();
}

void Log(const std::string& text, int layout) {
  std::lock_guard lock(g_loggerMutex);
  // The global mutex is held during the write, so the logger can't be replaced mid-line.
  if (g_logger)
    g_logger->Log(text, layout);
}

namespace {
std::string ExecutablePath() {
  std::error_code ec;
  // The executable's path comes from /proc/self/exe. If that fails, the fixed name is used.
  const fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("KestraPL") : p.string();
}
}  // namespace

std::string ClearLogHeader() {
  const std::string exe = fs::path(ExecutablePath()).filename().string();
  std::string title = "KestraPL";
  std::string version = "0.1.0";
  if (QCoreApplication::instance()) {
    if (!QCoreApplication::applicationName().isEmpty())
      title = QCoreApplication::applicationName().toStdString();
    if (!QCoreApplication::applicationVersion().isEmpty())
      version = QCoreApplication::applicationVersion().toStdString();
  }
  // The header reads, for example, "exe. title version (64bit)" on a build with 8-byte pointers.
  return exe + ". " + title + " " + version + " (" + std::to_string(sizeof(void*) * 8) + "bit)";
}

std::string DefaultLogFolder(bool create) {
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty())
    base = QStringLiteral("/tmp");
  const std::string stem = fs::path(ExecutablePath()).stem().string();
  const fs::path folder = fs::path(base.toStdString()) / "Halvern" / stem;
  if (create) {
    std::error_code ec;
    fs::create_directories(folder, ec);
  }
  // The folder path always ends in "/", for example base/Halvern/<exe stem>/.
  return folder.string() + "/";
}

std::string DefaultStorageFolder() {
  // This platform has no all-users documents folder; the user's own serves.
  std::error_code ec;
  const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!docs.isEmpty() && fs::is_directory(docs.toStdString(), ec))
    return (fs::path(docs.toStdString()) / "Halvern" / "Kestra").string() + "/";
  // Without a documents folder, the storage folder sits beside the executable.
  return (fs::path(ExecutablePath()).parent_path() / "Kestra").string() + "/";
}

}  // namespace kestra::link
