// Copyright (c) 2026 Kestra workbench developers.
// The log actions offered to the user: show, send, clear, delete old logs.
#pragma once

#include <string>

class QWidget;

namespace kestra::link {

// Each does nothing when no logger is installed (and then returns false).

// Opens the log in the desktop's default text viewer.
bool ShowLog();
// Packs the log and prepares a mail: with no mail automation on this
// platform it opens the packed file's folder and a mailto: address with the
// subject and body, then tells the user what is left to do.
bool SendLog(QWidget* parent);
// Empties the log and writes the header entry.
bool ClearLog();
// Deletes the older logs beside the current one.
bool DeleteOldLogs();

// "mailto:?subject=<log file name>&body=Spakowany plik w załączniku." (encoded).
std::string SendLogMailUrl(const std::string& logFileName);
// The message shown after the mail was prepared, naming the folder.
std::string SendLogMessage(const std::string& folder);

}  // namespace kestra::link
