// Copyright (c) 2026 Kestra workbench developers.
#include "frames/qr_code_form.h"

#include <qrencode.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "frames/frame_base.h"
#include "frames/frame_tools.h"
#include "frames/rtf_editor.h"

namespace kestra::frames {

namespace {

const QColor kErrorColour(0xFF, 0xC8, 0xC8);  // the light red of a field to correct
// Lowest width and height of the picture label, in pixels.
constexpr int kPictureSize = 300;
// White modules around the code on each side.
constexpr int kQuietZone = 4;

QDate ToQDate(const TQrDate& d) {
  return QDate(d.year, d.month, d.day);
}

TQrDate FromQDate(const QDate& d) {
  return {d.year(), d.month(), d.day()};
}

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  // Not an auto-default button, so an Enter typed into the form, e.g. by a scanner, does not press
  // it.
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TQRCodeForm::TQRCodeForm(QWidget* parent) : QDialog(parent) {
  setObjectName("QRCodeForm");
  setWindowTitle("Kod QR");
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  root->addLayout(form);
  // The address is edited as it will be printed: the editor's printer type sets the line.
  editor_ = new TRTFEditorFrame(this);
  editor_->Editor()->setMaximumHeight(110);
  form->addRow("Nazwa i adres firmy serwisującej", editor_);
  name_ = new QLineEdit(this);
  name_->setObjectName("ServicemanName");
  form->addRow("Imię", name_);
  surname_ = new QLineEdit(this);
  surname_->setObjectName("ServicemanSurname");
  form->addRow("Nazwisko", surname_);
  identifier_ = new QLineEdit(this);
  identifier_->setObjectName("ServicemanIdentifierNumber");
  identifier_->setMaxLength(12);
  date_ = new QDateEdit(this);
  date_->setObjectName("ServicemanIdentifierDate");
  date_->setDisplayFormat("dd-MM-yyyy");
  // The lowest date is the zero date, so a zero date from a parse can still be shown.
  date_->setMinimumDate(QDate(1899, 12, 30));
  auto* idRow = new QHBoxLayout;
  idRow->addWidget(identifier_);
  idRow->addWidget(date_);
  form->addRow("Nr i data identyfikatora", idRow);
  taxId_ = new QLineEdit(this);
  taxId_->setObjectName("ServicePointTaxPayerID");
  form->addRow("NIP serwisu", taxId_);
  json_ = new QLineEdit(this);
  json_->setObjectName("QRCodeJSON");
  form->addRow("Dane", json_);
  notice_ = new QLabel(this);
  notice_->setObjectName("QRCodeNotice");
  form->addRow(QString(), notice_);
  picture_ = new QLabel(this);
  picture_->setObjectName("QRCodeImage");
  picture_->setMinimumSize(kPictureSize, kPictureSize);
  picture_->setAlignment(Qt::AlignCenter);
  root->addWidget(picture_, 1);
  auto* buttons = new QHBoxLayout;
  root->addLayout(buttons);
  auto* generate = Button(this, "Generate", "Generuj");
  auto* parse = Button(this, "Parse", "Analizuj");
  auto* save = Button(this, "SaveQRCodeBitmap", "Zapisz...");
  auto* print = Button(this, "Print", "Drukuj...");
  auto* preview = Button(this, "PrintPreview", "Podgląd wydruku...");
  for (auto* b : {generate, parse, save, print, preview}) {
    buttons->addWidget(b);
  }
  auto* box = new QDialogButtonBox(this);
  auto* ok = box->addButton("OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("ButtonOK");
  auto* cancel = box->addButton("Anuluj", QDialogButtonBox::RejectRole);
  cancel->setObjectName("ButtonCancel");
  root->addWidget(box);

  connect(generate, &QPushButton::clicked, this, [this] { GenerateClick(); });
  connect(parse, &QPushButton::clicked, this, [this] { ParseClick(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
  connect(print, &QPushButton::clicked, this, [this] { PrintClick(); });
  connect(preview, &QPushButton::clicked, this, [this] { PreviewClick(); });
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Any change of the data line, typed, scanned or set by GenerateClick, runs JsonChanged.
  connect(json_, &QLineEdit::textChanged, this, [this] { JsonChanged(); });
  // The identifier and the NIP are checked as they are typed; a wrong one only shows red.
  connect(identifier_, &QLineEdit::textEdited, this, [this] {
    CheckEditChars(identifier_, false, "ABCDEFGHIJKLŁMNOPQRSTUVWXYZ0123456789-/", true, true,
                   kErrorColour);
  });
  connect(taxId_, &QLineEdit::textEdited, this,
          [this] { CheckNipEdit(taxId_, kErrorColour, true); });
}

void TQRCodeForm::SetData(const TServicemanData& d) {
  editor_->SetPrinterType(d.printerType);
  editor_->SetRTFText(d.address);
  name_->setText(QString::fromStdString(d.firstName));
  surname_->setText(QString::fromStdString(d.surname));
  identifier_->setText(QString::fromStdString(d.identifier));
  // Loaded values get the same character check as typed ones, so a wrong identifier shows red at
  // once.
  CheckEditChars(identifier_, false, "ABCDEFGHIJKLŁMNOPQRSTUVWXYZ0123456789-/", true, false,
                 kErrorColour);
  date_->setDate(ToQDate(d.identifierDate));
  taxId_->setText(QString::fromStdString(d.taxPayerId));
  CheckNipEdit(taxId_, kErrorColour, false);
}

TServicemanData TQRCodeForm::Data() const {
  TServicemanData d;
  d.printerType = editor_->PrinterTypeBox()->currentText().toStdString();
  d.address = editor_->GetRTFText();
  d.firstName = name_->text().toStdString();
  d.surname = surname_->text().toStdString();
  d.identifier = identifier_->text().toStdString();
  d.identifierDate = FromQDate(date_->date());
  d.taxPayerId = taxId_->text().toStdString();
  return d;
}

QString TQRCodeForm::Notice() const {
  return notice_->text();
}

void TQRCodeForm::GenerateClick() {
  notice_->clear();
  // Setting this text raises textChanged; the text holds "}}", so JsonChanged parses it, shows the
  // code and empties the edit before the next line runs.
  json_->setText(QString::fromStdString(BuildServicemanQrText(Data())));
  // The change rule has read the text back and emptied the edit already.
  if (!json_->text().isEmpty()) {
    ShowCode(json_->text().toStdString());
  }
  json_->setFocus();
}

void TQRCodeForm::ParseClick() {
  // Parsing starts from the current fields, so printerType stays as it is.
  TServicemanData d = Data();
  if (ParseServicemanQrText(json_->text().toStdString(), d)) {
    SetData(d);
    notice_->clear();
  } else if (!json_->text().isEmpty()) {
    // An empty line gives no notice; any other text without the prefix leaves the fields and says
    // so.
    notice_->setText("Odczytany tekst nie zawiera danych serwisanta; pola nie zostały zmienione.");
  }
  json_->setFocus();
}

void TQRCodeForm::JsonChanged() {
  // The flag stops the re-entry that json_->clear() below would cause through textChanged; a text
  // without "}}" is not complete yet.
  if (inChange_ || !json_->text().contains("}}")) {
    return;
  }
  // A whole text arrived (typed by a scanner or put there by "Generuj"): read it, show the
  // code of the fields, and make room for the next scan.
  inChange_ = true;
  struct TRestore {
    bool& flag;
    // The destructor clears the flag even when ParseClick throws.
    ~TRestore() { flag = false; }
  } restore{inChange_};
  ParseClick();
  // The code is built from the fields after they were filled, not from the raw scanned text.
  ShowCode(BuildServicemanQrText(Data()));
  json_->clear();
}

void TQRCodeForm::ShowCode(const std::string& text) {
  // Emptied first, so a failed encode leaves no old image for save or print.
  image_ = QImage();
  std::unique_ptr<QRcode, void (*)(QRcode*)> code(
      QRcode_encodeString8bit(text.c_str(), 0, QR_ECLEVEL_L), QRcode_free);
  if (!code) {
    picture_->clear();
    return;
  }
  // Modules per side, quiet zone included on both sides.
  const int n = code->width + 2 * kQuietZone;
  const int m = std::min(3, std::max(picture_->width(), kPictureSize) / n);
  if (m == 0) {
    picture_->clear();
    return;
  }
  QImage image(m * n, m * n, QImage::Format_Mono);
  image.setColor(0, qRgb(0, 0, 0));
  image.setColor(1, qRgb(255, 255, 255));
  // The whole image starts black (index 0); every light module and the quiet zone are then painted
  // white.
  image.fill(0);
  QPainter p(&image);
  for (int row = 0; row < n; ++row) {
    for (int column = 0; column < n; ++column) {
      const int r = row - kQuietZone;
      const int c = column - kQuietZone;
      const bool dark = r >= 0 && c >= 0 && r < code->width && c < code->width &&
                        (code->data[r * code->width + c] & 1) != 0;
      if (!dark) {
        p.fillRect(column * m, row * m, m, m, Qt::white);
      }
    }
  }
  p.end();
  image_ = image;
  picture_->setPixmap(QPixmap::fromImage(image_));
}

bool TQRCodeForm::SaveBitmap(const QString& fileName) const {
  if (image_.isNull()) {
    return false;
  }
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || !image_.save(&file, "BMP")) {
    return false;
  }
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves an existing file as it was.
  return file.commit();
}

void TQRCodeForm::SaveClick() {
  RunGuarded(this, [this] {
    QFileDialog dialog(this, "Do jakiego pliku zapisać wygenerowany kod QR?");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("Bitmaps (*.bmp)");
    dialog.setDefaultSuffix("bmp");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
      const QString name = dialog.selectedFiles().front();
      if (!SaveBitmap(name)) {
        // The error is thrown inside RunGuarded.
        throw protocol::EKestraError("Nie można zapisać pliku " + name.toStdString() + ".");
      }
    }
  });
  // Focus returns to the data line, ready for the next scan.
  json_->setFocus();
}

bool TQRCodeForm::PrintCode(QPrinter& printer, int sizeMm) const {
  if (image_.isNull() || sizeMm <= 0) {
    return false;
  }
  printer.setDocName("Wydruk kodu QR");
  // Full-page mode puts the origin at the paper's corner rather than inside the margins.
  printer.setFullPage(true);
  QPainter p;
  if (!p.begin(&printer)) {
    return false;
  }
  // Millimetres per image pixel over millimetres per printer dot gives printer dots per image
  // pixel: 30 mm, a 100-pixel image and 1200 dpi give 0.3 / 0.02117 ≈ 14.17, so the code is drawn
  // 1417 dots, 30 mm, wide.
  const double factor = (static_cast<double>(sizeMm) / image_.width()) /
                        (25.4 / static_cast<double>(printer.resolution()));
  const QRect target(0, 0, static_cast<int>(std::lround(factor * image_.width())),
                     static_cast<int>(std::lround(factor * image_.height())));
  p.drawImage(target, image_);
  return p.end();
}

int TQRCodeForm::AskSize() {
  bool accepted = false;
  const QString answer = QInputDialog::getText(
      this, "Drukowanie kodu QR", "Podaj rozmiar kodu [mm]", QLineEdit::Normal, "30", &accepted);
  bool number = false;
  const int size = answer.trimmed().toInt(&number);
  // 0 stands for cancel, a text that is not a number, or a size of zero or less.
  return accepted && number && size > 0 ? size : 0;
}

namespace {

// The settings a label printer with continuous paper wants, where the driver offers them.
void AdjustPrinter(QPrinter& printer) {
  printer.setPageOrientation(QPageLayout::Portrait);
#ifdef Q_OS_WIN
  // Only Windows drivers tell which paper sources they have.
  if (printer.supportedPaperSources().contains(QPrinter::Tractor)) {
    printer.setPaperSource(QPrinter::Tractor);
  }
#endif
  printer.setDuplex(QPrinter::DuplexNone);
}

}  // namespace

void TQRCodeForm::PrintClick() {
  if (image_.isNull()) {
    return;
  }
  const int size = AskSize();
  if (size == 0) {
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  AdjustPrinter(printer);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) {
    // Nothing is printed if the print dialog is cancelled.
    PrintCode(printer, size);
  }
  json_->setFocus();
}

void TQRCodeForm::PreviewClick() {
  if (image_.isNull()) {
    return;
  }
  const int size = AskSize();
  if (size == 0) {
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  AdjustPrinter(printer);
  QPrintPreviewDialog preview(&printer, this);
  connect(&preview, &QPrintPreviewDialog::paintRequested, this,
          [this, size](QPrinter* p) { PrintCode(*p, size); });
  preview.exec();
}

bool ShowQRCodeForm(QWidget* parent, TServicemanData& data) {
  TQRCodeForm form(parent);
  form.SetData(data);
  // The dialog opens already showing the code of the given data.
  form.GenerateClick();
  if (form.exec() != QDialog::Accepted) {
    return false;
  }
  // `data` changes only when the dialog is accepted with OK.
  data = form.Data();
  return true;
}

}  // namespace kestra::frames
