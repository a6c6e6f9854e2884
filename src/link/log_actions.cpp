// Copyright (c) 2026 Kestra workbench developers.
// Log actions through the desktop: opening files, folders and mail addresses.
#include "link/log_actions.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>
#include <QUrlQuery>
#include <filesystem>

#include "link/communication_logger.h"

namespace kestra::link {

namespace fs = std::filesystem;

// No recipient is set; FullyEncoded percent-encodes the subject and body, the body's non-ASCII
// letters included.
std::string SendLogMailUrl(const std::string& logFileName) {
  QUrl url;
  url.setScheme("mailto");
  QUrlQuery query;
  query.addQueryItem("subject", QString::fromStdString(logFileName));
  query.addQueryItem("body", QString::fromUtf8("Spakowany plik w załączniku."));
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded).toStdString();
}

std::string SendLogMessage(const std::string& folder) {
  return "Wiadomość została przygotowana. Należy uzupełnić adres odbiorcy, przeciągnąć do niej "
         "plik, który został wyświetlony w folderze " +
         folder + " i wysłać tę wiadomość.";
}

// Returns the desktop's answer to opening the file.
bool ShowLog() {
  TCommunicationLogger* logger = Logger();
  if (!logger)
    return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(logger->FileName())));
}

bool SendLog(QWidget* parent) {
  TCommunicationLogger* logger = Logger();
  if (!logger)
    return false;
  // Pack returns an error text, empty on success; on failure the user sees it and nothing is
  // opened.
  const std::string error = logger->Pack();
  if (!error.empty()) {
    QMessageBox::warning(parent, QString(), QString::fromStdString(error));
    return false;
  }
  const fs::path packed(logger->PackedFileName());
  const std::string folder = packed.parent_path().string();
  // The results of both openUrl calls are ignored; the function returns true once the message is
  // shown.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
  // StrictMode makes QUrl treat a malformed address as invalid rather than repair it.
  QDesktopServices::openUrl(
      QUrl(QString::fromStdString(SendLogMailUrl(fs::path(logger->FileName()).filename().string())),
           QUrl::StrictMode));
  QMessageBox::information(parent, QString(), QString::fromStdString(SendLogMessage(folder)));
  return true;
}

bool ClearLog() {
  TCommunicationLogger* logger = Logger();
  if (!logger)
    return false;
  logger->Clear(ClearLogHeader());
  return true;
}

bool DeleteOldLogs() {
  TCommunicationLogger* logger = Logger();
  if (!logger)
    return false;
  logger->DeleteOldLogs();
  return true;
}

}  // namespace kestra::link
