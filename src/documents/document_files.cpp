// Copyright (c) 2026 Kestra workbench developers.
#include "documents/document_files.h"

#include <QDir>
#include <QFileInfo>

namespace kestra::documents {

QString ChooseDocumentFile(QWidget* window, const TDocumentFileChoice& choice, bool saveAs) {
  // A document with the fresh name always gets the dialog; any other gets it only for Save As.
  const bool fresh = choice.current == choice.freshName;
  if (!saveAs && !fresh) {
    // Empty means the current name stands; unlike ChooseFileName, this function renames nothing.
    return {};
  }
  const QString extension =
      QString::fromLatin1(choice.extension.data(), static_cast<qsizetype>(choice.extension.size()));
  QString initial = choice.current;
  if (fresh && choice.startFolder) {
    initial = QDir(choice.startFolder()).filePath(choice.current + QLatin1Char('.') + extension);
  }
  // An empty result from the hook means the dialog was cancelled.
  QString chosen = choice.chooseSaveFile(window, initial);
  if (chosen.isEmpty()) {
    return {};
  }
  // A name with no suffix gets the document's extension; the result is always absolute.
  if (QFileInfo(chosen).suffix().isEmpty()) {
    chosen += QLatin1Char('.') + extension;
  }
  if (choice.folderUsed) {
    choice.folderUsed(QFileInfo(chosen).absolutePath());
  }
  return QFileInfo(chosen).absoluteFilePath();
}

std::string LoadWarningsText(const QString& fileName, const std::vector<std::string>& warnings) {
  if (warnings.empty()) {
    return {};
  }
  std::string text = "Plik " + fileName.toStdString() + " wczytano z uwagami:";
  for (const std::string& w : warnings) {
    text += "\r\n" + w;
  }
  return text;
}

}  // namespace kestra::documents
