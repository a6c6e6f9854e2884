// Copyright (c) 2026 Kestra workbench developers.
// The about box, the executable's version text and its checksum.
#pragma once

#include <QDialog>
#include <QString>

class QLabel;

namespace kestra::app {

// The file version an executable carries (the text after the version
// marker built into it); empty when it carries none or cannot be read.
QString FileVersion(const QString& executable);
// The file version followed by "X (64bit)" (the build's word size); empty
// without version information.
QString VersionText(const QString& executable);
// CRC-32 (zlib's polynomial) of the whole file read in blocks of 65521
// bytes, as 8 upper-case hex digits; "00000000" when the file cannot be opened.
QString FileChecksum(const QString& path);

// "O programie": name, version, checksum of the executable, ownership and usage.
class TAboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit TAboutBox(const QString& executable, QWidget* parent = nullptr);
  QLabel* VersionLabel() const { return versionLabel_; }
  QLabel* CRC32Label() const { return crc32Label_; }

 private:
  QLabel* versionLabel_;
  QLabel* crc32Label_;
};

}  // namespace kestra::app
