// Copyright (c) 2026 Kestra workbench developers.
// What every document editor does the same way around its file: choosing the name a document is
// saved under and telling what a damaged file's reading skipped.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace kestra::documents {

struct TDocumentFileChoice {
  QString current;    // the document's name now
  QString freshName;  // the name of a document never saved ("Nowy paragon", ...)
  std::string_view extension;
  std::function<QString(QWidget* window, const QString& initialName)> chooseSaveFile;
  std::function<QString()> startFolder;                   // may be empty
  std::function<void(const QString& folder)> folderUsed;  // may be empty
};

// The absolute name to save under, or an empty text when nothing new was chosen (the current
// name stands, or the dialog was cancelled). A document never saved asks always, and starts in
// the folder used last, not wherever the program was started from; a chosen name without an
// extension gets the document's.
QString ChooseDocumentFile(QWidget* window, const TDocumentFileChoice& choice, bool saveAs);

// "Plik ... wczytano z uwagami:" with one line per warning; the text is empty without warnings.
std::string LoadWarningsText(const QString& fileName, const std::vector<std::string>& warnings);

}  // namespace kestra::documents
