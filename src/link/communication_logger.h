// Copyright (c) 2026 Kestra workbench developers.
// The process-wide transmission logger: one-line entries with time stamps,
// clearing, deleting old logs and packing a log for mailing.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kestra::link {

// "[YYYY-MM-DD HH:NN:SS,ZZZ] " + text (layout 0), 26 blanks + text (layout 1)
// or the text alone (any other layout), each followed by CR LF. `when` is
// the local time of the entry.
std::string FormatLogLine(const std::string& text, int layout,
                          std::chrono::system_clock::time_point when);

// Writes the transmission log file. Log() may be called from any thread.
class TCommunicationLogger {
 public:
  using TClock = std::function<std::chrono::system_clock::time_point()>;

  // Opens (creating it and its folder when needed) the log for appending.
  explicit TCommunicationLogger(std::string fileName);
  ~TCommunicationLogger();
  TCommunicationLogger(const TCommunicationLogger&) = delete;
  TCommunicationLogger& operator=(const TCommunicationLogger&) = delete;

  const std::string& FileName() const { return fileName_; }
  bool IsOpen() const;
  void SetClock(TClock clock) { clock_ = std::move(clock); }

  void Log(const std::string& text, int layout = 0);
  // Truncates the log and writes `header` as its first entry.
  void Clear(const std::string& header);
  // Deletes every file in the log's folder with the log's extension except
  // the log itself; returns how many went.
  int DeleteOldLogs();
  // Packs the log into FileName() + ".zip": the unpacked length as 4 bytes
  // little-endian, then the zlib stream at maximum compression. Written
  // through the scratch file "tmp" in the log's folder, which is renamed into
  // place, so a failed pack leaves no half file. Empty on success, else the
  // reason.
  std::string Pack();
  std::string PackedFileName() const { return fileName_ + ".zip"; }

 private:
  void OpenStream();
  std::string fileName_;
  std::FILE* file_ = nullptr;
  mutable std::mutex mutex_;
  TClock clock_;
};

// The installed logger, or null (the workbench's state until the user turns
// logging on). Installing replaces and closes the previous one.
void InstallLogger(std::unique_ptr<TCommunicationLogger> logger);
TCommunicationLogger* Logger();
// Writes through the installed logger; does nothing without one.
void Log(const std::string& text, int layout = 0);

// The header entry of a cleared log: the executable's file name + ". " + the
// product title + " " + the version + " (64bit)" (the build's word size).
std::string ClearLogHeader();

// The user's application-data folder + "Halvern/" + the executable's name
// without extension + "/" (created when `create`).
std::string DefaultLogFolder(bool create = false);
// The user's documents folder + "/Halvern/Kestra/", else the executable's
// folder + "Kestra/".
std::string DefaultStorageFolder();

}  // namespace kestra::link
