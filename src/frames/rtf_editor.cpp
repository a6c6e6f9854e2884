// Copyright (c) 2026 Kestra workbench developers.
#include "frames/rtf_editor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "controller/kx400.h"
#include "frames/frame_base.h"

namespace kestra::frames {

namespace {

// The ".vhd" filter of the open and save dialogs.
constexpr const char* kHeaderFileFilter = "Pliki nagłówków (*.vhd);;Wszystkie pliki (*.*)";

QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// A fixed-pitch font makes a printer's character count map to one pixel width, and ApplyGeometry
// relies on that.
QFont BaseFont() {
  QFont f("Courier New", 10);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  return f;
}

Qt::Alignment ToQt(int alignment) {
  // 1 is centre, 2 is right, and any other value is left. FromQt is the inverse and tests centre
  // before right.
  return alignment == 1 ? Qt::AlignHCenter : alignment == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

int FromQt(Qt::Alignment a) {
  if (a & Qt::AlignHCenter)
    return 1;
  if (a & Qt::AlignRight)
    return 2;
  return 0;
}

bool BlockBold(const QTextBlock& block) {
  // A line is bold when its text is; an empty line takes its own format.
  auto it = block.begin();
  // The first fragment decides. An empty block has no fragment, so its block char format is used,
  // which FormatBlock also sets.
  const QTextCharFormat f = it.atEnd() ? block.charFormat() : it.fragment().charFormat();
  return f.fontWeight() >= QFont::Bold;
}

}  // namespace

TRTFEditorFrame::TRTFEditorFrame(QWidget* parent) : QWidget(parent) {
  setObjectName("RTFEditorFrame");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  printerType_ = new QComboBox(this);
  printerType_->setObjectName("PrinterType");
  // The combo is editable, so a type name outside the list can be typed; PrinterType resolves
  // whatever text is current.
  printerType_->setEditable(true);
  for (const auto& t : RtfPrinterTypes())
    printerType_->addItem(Q(t.name));
  printerType_->setCurrentIndex(kDefaultRtfPrinterType);
  detect_ = new QPushButton(tr("Odbierz"), this);
  detect_->setObjectName("ButtonDetect");
  auto tool = [this](const char* name, const QString& text) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(text);
    b->setCheckable(true);
    return b;
  };
  bold_ = tool("ButtonBold", "B");
  left_ = tool("ButtonAlignLeft", "L");
  centre_ = tool("ButtonAlignCenter", "C");
  right_ = tool("ButtonAlignRight", "P");
  openFile_ = new QPushButton(tr("Otwórz..."), this);
  openFile_->setObjectName("ButtonOpenFile");
  saveFile_ = new QPushButton(tr("Zapisz..."), this);
  saveFile_->setObjectName("ButtonSaveFile");
  bar->addWidget(printerType_, 1);
  bar->addWidget(detect_);
  bar->addWidget(openFile_);
  bar->addWidget(saveFile_);
  bar->addWidget(bold_);
  bar->addWidget(left_);
  bar->addWidget(centre_);
  bar->addWidget(right_);
  layout->addLayout(bar);
  editor_ = new QTextEdit(this);
  editor_->setObjectName("RTFEditor");
  // Pasted text arrives as plain text, so formatting comes only from the buttons.
  editor_->setAcceptRichText(false);
  editor_->setFont(BaseFont());
  editor_->document()->setDefaultFont(BaseFont());
  // AlignLeft keeps the fixed-width box at the left instead of stretching it.
  layout->addWidget(editor_, 1, Qt::AlignLeft);

  // Any text change, typed or chosen, reapplies the width and the bold rules.
  connect(printerType_, &QComboBox::currentTextChanged, this, [this] { ApplyGeometry(); });
  connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { ShowCaretFormat(); });
  // While SetLines rebuilds the box, updating_ holds back these signals, and SetLines emits
  // changed once itself.
  connect(editor_, &QTextEdit::textChanged, this, [this] {
    if (!updating_)
      emit changed();
  });
  connect(bold_, &QToolButton::clicked, this, [this](bool on) { SetCurrentBold(on); });
  connect(left_, &QToolButton::clicked, this, [this] { SetCurrentAlignment(0); });
  connect(centre_, &QToolButton::clicked, this, [this] { SetCurrentAlignment(1); });
  connect(right_, &QToolButton::clicked, this, [this] { SetCurrentAlignment(2); });
  connect(detect_, &QPushButton::clicked, this,
          [this] { RunGuarded(window(), [this] { DetectPrinterType(); }); });
  connect(openFile_, &QPushButton::clicked, this, [this] {
    const QString name =
        QFileDialog::getOpenFileName(window(), QString(), QString(), tr(kHeaderFileFilter));
    if (!name.isEmpty())
      LoadFromFile(name);
  });
  connect(saveFile_, &QPushButton::clicked, this, [this] {
    QString name =
        QFileDialog::getSaveFileName(window(), QString(), QString(), tr(kHeaderFileFilter));
    if (name.isEmpty())
      return;
    // A name typed without a suffix gets ".vhd".
    if (QFileInfo(name).suffix().isEmpty())
      name += ".vhd";
    SaveToFile(name);
  });
  ApplyGeometry();
  ShowCaretFormat();
}

void TRTFEditorFrame::ApplyGeometry() {
  // One printer line is one box line: the box wraps at the printer's
  // character count and is just wide enough for it.
  const TRtfPrinterType type = PrinterType();
  // The box wraps at the type's character count, so one box line is one printer line.
  editor_->setLineWrapMode(QTextEdit::FixedColumnWidth);
  editor_->setLineWrapColumnOrWidth(type.characters);
  const QFontMetrics m(BaseFont());
  // The width of that many '0's in the base font, so 40 characters measure 40 zeros. The margins
  // add the document margin and frame on both sides plus the scrollbar, and 2 more pixels.
  const int text = m.horizontalAdvance(QString(type.characters, QChar('0')));
  const int margins = 2 * static_cast<int>(editor_->document()->documentMargin()) +
                      2 * editor_->frameWidth() + editor_->verticalScrollBar()->sizeHint().width();
  editor_->setFixedWidth(text + margins + 2);
  const bool boldOk = RtfBoldAvailable(type);
  bold_->setEnabled(boldOk);
  // Bold lines grow by the type's factor; the factor may have changed.
  const auto lines = Lines();
  SetLines(lines);
}

int TRTFEditorFrame::BoxWidth() const {
  return editor_->width();
}

TRtfPrinterType TRTFEditorFrame::PrinterType() const {
  return RtfPrinterTypeOf(printerType_->currentText().toStdString());
}

void TRTFEditorFrame::SetPrinterType(const std::string& typed) {
  const int i = printerType_->findText(Q(typed));
  // The explicit ApplyGeometry covers the case where the text did not change, so no
  // currentTextChanged signal fired.
  if (i >= 0) {
    printerType_->setCurrentIndex(i);
  } else {
    // A typed type is no entry of the list: none is chosen, the text stays.
    printerType_->setCurrentIndex(-1);
    printerType_->setEditText(Q(typed));
  }
  ApplyGeometry();
}

// Applies alignment and character format to the whole block and to its block char format, so empty
// lines and text typed at the end keep them. Bold scales the point size by boldFactor, so 10 pt
// with factor 2 gives 20 pt. An invalid block number is ignored.
void TRTFEditorFrame::FormatBlock(int blockNumber, bool bold, int alignment) {
  QTextBlock block = editor_->document()->findBlockByNumber(blockNumber);
  if (!block.isValid())
    return;
  QTextCursor c(block);
  QTextBlockFormat bf = block.blockFormat();
  bf.setAlignment(ToQt(alignment));
  c.setBlockFormat(bf);
  QTextCharFormat cf;
  QFont font = BaseFont();
  font.setBold(bold);
  if (bold)
    font.setPointSizeF(font.pointSizeF() * PrinterType().boldFactor);
  cf.setFont(font);
  c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  c.setCharFormat(cf);
  c.setBlockCharFormat(cf);
}

std::vector<TRtfLine> TRTFEditorFrame::Lines() const {
  std::vector<TRtfLine> lines;
  const QTextDocument* doc = editor_->document();
  // Each block becomes one line, with bold from BlockBold and alignment from FromQt.
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    lines.push_back({b.text().toStdString(), BlockBold(b), FromQt(b.blockFormat().alignment())});
  // An empty box is no line at all.
  if (lines.size() == 1 && lines[0].text.empty())
    lines.clear();
  return lines;
}

void TRTFEditorFrame::SetLines(const std::vector<TRtfLine>& lines) {
  // The text is inserted first and formatted per block afterwards. Bold is kept only when the
  // current type allows it.
  updating_ = true;
  editor_->clear();
  QTextCursor c(editor_->document());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i)
      c.insertBlock();
    c.insertText(Q(lines[i].text));
  }
  for (std::size_t i = 0; i < lines.size(); ++i)
    FormatBlock(static_cast<int>(i), lines[i].bold && RtfBoldAvailable(PrinterType()),
                lines[i].alignment);
  updating_ = false;
  ShowCaretFormat();
  emit changed();
}

std::string TRTFEditorFrame::GetRTFText() const {
  // The RTF text is built from the lines, so only text, bold and alignment per line take part.
  return GetRtfText(Lines());
}

void TRTFEditorFrame::SetRTFText(const std::string& text) {
  SetLines(SetRtfText(text));
}

std::vector<std::string> TRTFEditorFrame::PlainLines() const {
  std::vector<std::string> out;
  for (const auto& l : Lines())
    out.push_back(l.text);
  return out;
}

void TRTFEditorFrame::SetCurrentAlignment(int alignment) {
  const QTextBlock b = editor_->textCursor().block();
  // Only the caret's block changes; its bold is kept and its alignment replaced.
  FormatBlock(b.blockNumber(), BlockBold(b), alignment);
  ShowCaretFormat();
  emit changed();
}

void TRTFEditorFrame::SetCurrentBold(bool bold) {
  const QTextBlock b = editor_->textCursor().block();
  // A bold request is dropped when the type has no bold; the block's alignment is kept.
  FormatBlock(b.blockNumber(), bold && RtfBoldAvailable(PrinterType()),
              FromQt(b.blockFormat().alignment()));
  ShowCaretFormat();
  emit changed();
}

void TRTFEditorFrame::ShowCaretFormat() {
  // The buttons follow the caret's block, so they change as the caret moves between lines.
  const QTextBlock b = editor_->textCursor().block();
  const int a = FromQt(b.blockFormat().alignment());
  bold_->setChecked(BlockBold(b));
  left_->setChecked(a == 0);
  centre_->setChecked(a == 1);
  right_->setChecked(a == 2);
}

bool TRTFEditorFrame::DetectPrinterType() {
  // Needs the communication object. An unknown mechanism shows a message and returns false with
  // the type unchanged.
  if (!kx_)
    throw protocol::ECommunicationObjectNotAssigned("Obiekt komunikacyjny nie został przypisany.");
  const auto info = kx_->ReadInfo(0);
  const auto type = DetectRtfPrinterType(DeviceIdentityFromInfo(info));
  if (!type) {
    TFramePrompts::ShowMessage(window(), kUnknownMechanism);
    return false;
  }
  printerType_->setCurrentIndex(*type);
  ApplyGeometry();
  return true;
}

bool TRTFEditorFrame::SaveToFile(const QString& fileName) {
  // Saves the document as UTF-8 HTML. QSaveFile writes the target only on commit, so a failed
  // write leaves an old file in place.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(editor_->document()->toHtml().toUtf8()) < 0 ||
      !file.commit()) {
    TFramePrompts::ShowError(window(), "Nie można zapisać pliku " + fileName.toStdString());
    return false;
  }
  return true;
}

bool TRTFEditorFrame::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    TFramePrompts::ShowError(window(), "Nie można otworzyć pliku " + fileName.toStdString());
    return false;
  }
  // The file's formatting is read through a scratch document, then the lines
  // are laid out in the box's own font.
  QTextDocument scratch;
  // At most 1 MiB is read. Font sizes in the file are not kept: SetLines lays the lines out in the
  // base font with the current type's bold factor.
  scratch.setHtml(QString::fromUtf8(file.read(1 << 20)));
  std::vector<TRtfLine> lines;
  for (QTextBlock b = scratch.begin(); b.isValid(); b = b.next())
    lines.push_back({b.text().toStdString(), BlockBold(b), FromQt(b.blockFormat().alignment())});
  if (lines.size() == 1 && lines[0].text.empty())
    lines.clear();
  SetLines(lines);
  return true;
}

// A read-only text shown in a dialog; Close emits rejected, which closes it through reject.
TRTFInfoForm::TRTFInfoForm(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName("RTFInfoForm");
  setWindowTitle(tr(" Informacja"));
  auto* layout = new QVBoxLayout(this);
  info_ = new QTextEdit(this);
  info_->setObjectName("InfoText");
  info_->setReadOnly(true);
  info_->setPlainText(text);
  layout->addWidget(info_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  resize(520, 360);
}

}  // namespace kestra::frames
