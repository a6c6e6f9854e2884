// Copyright (c) 2026 Kestra workbench developers.
// The about box and the version and checksum of an executable file.
#include "app/about_box.h"

#include <zlib.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <functional>
#include <vector>

#include "app/translator.h"

#ifndef KESTRA_FILE_VERSION
#define KESTRA_FILE_VERSION "0.0.0.0"
#endif

namespace kestra::app {

namespace {

// The version information block of the executable: a marker the version
// reader finds in the file. Kept referenced so the linker keeps it.
extern "C" const char kestraVersionInfo[] = "KestraFileVersion=" KESTRA_FILE_VERSION;
// Counts only the marker's own characters, so the searcher below matches the text up to and
// including '=' and never the version after it.
constexpr std::size_t kMarkerLength = 18;  // "KestraFileVersion="
// FileVersion reads this pointer, so the marker array is still used by the code.
const volatile char* volatile keepVersionInfo = kestraVersionInfo;

}  // namespace

// Returns an empty string for a file that cannot be opened or has no bytes. Otherwise it looks
// through the whole file for the marker and returns the first version found after it.
QString FileVersion(const QString& executable) {
  (void)keepVersionInfo;
  QFile file(executable);
  if (!file.open(QIODevice::ReadOnly)) {
    return {};
  }
  const qint64 size = file.size();
  if (size <= 0) {
    return {};
  }
  const uchar* data = file.map(0, size);
  QByteArray copy;
  const char* begin;
  // Mapping can fail, for example on a file system without mapping. The bytes are then read into a
  // copy and searched there instead.
  if (data) {
    begin = reinterpret_cast<const char*>(data);
  } else {
    copy = file.readAll();
    begin = copy.constData();
  }
  const char* end = begin + size;
  const char* marker = kestraVersionInfo;
  const std::boyer_moore_horspool_searcher searcher(marker, marker + kMarkerLength);
  QString version;
  // The marker text may also sit elsewhere in the file (debug strings): the
  // block is the occurrence followed by a version number.
  for (const char* at = begin; at != end;) {
    // Every occurrence is a candidate. This includes the marker array of the executable being
    // read, since it is stored with its version behind it.
    const char* found = std::search(at, end, searcher);
    if (found == end) {
      break;
    }
    const char* text = found + kMarkerLength;
    const char* stop = std::find(text, std::min(end, text + 64), '\0');
    if (stop != text && stop != end && *stop == '\0' &&
        std::isdigit(static_cast<unsigned char>(*text))) {
      version = QString::fromLatin1(text, stop - text);
      break;
    }
    // Resumes one byte past the rejected hit, so a marker that overlaps it is still found.
    at = found + 1;
  }
  // Only a mapped file is unmapped; a read copy is freed with its QByteArray.
  if (data) {
    file.unmap(const_cast<uchar*>(data));
  }
  return version;
}

QString VersionText(const QString& executable) {
  const QString version = FileVersion(executable);
  // The build's own word size, not the one of the program this replaces.
  return version.isEmpty() ? QString() : version + QString("X (%1bit)").arg(sizeof(void*) * 8);
}

// Starts from zlib's initial CRC value and folds in each block until read returns 0 or an error.
// An unopened file keeps that initial 0 and prints as "00000000".
QString FileChecksum(const QString& path) {
  uLong crc = crc32(0L, Z_NULL, 0);
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    constexpr qint64 kBlock = 65521;
    std::vector<char> block(kBlock);
    for (;;) {
      const qint64 n = file.read(block.data(), kBlock);
      if (n <= 0) {
        break;
      }
      crc = crc32(crc, reinterpret_cast<const Bytef*>(block.data()), static_cast<uInt>(n));
    }
  }
  // Formats as 8 hexadecimal digits padded with zeros and turned upper case: 0x1a2b gives
  // "00001A2B".
  return QString("%1").arg(static_cast<quint32>(crc), 8, 16, QChar('0')).toUpper();
}

// The version and checksum labels are kept as members so VersionLabel and CRC32Label can reach
// them after construction.
TAboutBox::TAboutBox(const QString& executable, QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("O programie");
  auto* layout = new QHBoxLayout(this);
  auto* logo = new QLabel(this);
  QPixmap pixmap(64, 64);
  pixmap.fill(Qt::transparent);
  {
    // The painter lives in its own block so that it has finished with the pixmap before the label
    // is given it.
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(4, 4, 56, 56, 10, 10);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(34);
    p.setFont(f);
    p.drawText(QRect(4, 4, 56, 56), Qt::AlignCenter, "K");
  }
  logo->setPixmap(pixmap);
  logo->setAlignment(Qt::AlignTop);
  layout->addWidget(logo);
  auto* text = new QVBoxLayout();
  auto* name = new QLabel("Program serwisowy do drukarek fiskalnych", this);
  name->setObjectName("ProductName");
  QFont bold = name->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.2);
  name->setFont(bold);
  text->addWidget(name);
  versionLabel_ = new QLabel(QString("Wersja %1").arg(VersionText(executable)), this);
  versionLabel_->setObjectName("VersionLabel");
  text->addWidget(versionLabel_);
  crc32Label_ = new QLabel(QString("Suma kontrolna %1").arg(FileChecksum(executable)), this);
  crc32Label_->setObjectName("CRC32Label");
  crc32Label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->addWidget(crc32Label_);
  auto* owner = new QLabel("© 2026 Zespół twórców programu Kestra", this);
  owner->setObjectName("Copyright");
  text->addWidget(owner);
  auto* notice = new QLabel(
      "Program przeznaczony dla serwisantów i integratorów drukarek fiskalnych HALVERN.\n"
      "Używaj go wyłącznie z urządzeniami, do których masz uprawnienia serwisowe.",
      this);
  notice->setObjectName("Comments");
  notice->setWordWrap(true);
  text->addWidget(notice);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  text->addStretch();
  text->addWidget(buttons);
  layout->addLayout(text);
  // Runs last, once every label and the button box exist as children of the dialog.
  Translator().Translate(this);
}

}  // namespace kestra::app
