// Copyright (c) 2026 Kestra workbench developers.
// The recorder's windows: the recorded operations, the recording mode question,
// the sequence window and its confirmation box.
#include "sequences/sequence_forms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>

#include "controller/kx400.h"
#include "documents/ini_document.h"
#include "frames/raw_pages.h"
#include "protocol/notation.h"
#include "sequences/operation_file.h"
#include "sequences/player.h"

namespace kestra::sequences {

namespace {

// The filters use the "description(*.ext);;..." form that QFileDialog parses. The first entry is
// the one shown at the start.
const QString kOperationFilter =
    QStringLiteral("Pliki operacji sterujących(*.opr);;Wszystkie pliki (*.*)");
const QString kListFilter =
    QStringLiteral("Pliki sekwencji sterujących(*.lpr);;Wszystkie pliki (*.*)");
const QString kGeneratorFilter = QStringLiteral("Pliki generatora (*.pgr);;Wszystkie pliki (*.*)");
const QString kAgain = QStringLiteral("Czy powtórzyć komunikację ?");
const QString kGeneratorNotAvailable =
    QStringLiteral("Kroki generatora paragonów nie są jeszcze dostępne.");

std::filesystem::path Path(const QString& name) {
  return std::filesystem::path(name.toStdString());
}

// The grid shows and edits bytes in the Short notation table. CellChanged converts back with
// FromNotation on the same table, so the two must stay the same.
QString Notation(const ByteString& bytes) {
  return frames::NotationText(protocol::ToNotation(bytes, protocol::NotationTable::Short));
}

// The object name is what Button() and the findChild lookups search for.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

// --- Prompts ------------------------------------------------------------------------

std::function<QString(QWidget*, const QString&, const QString&, const QString&, bool)>
    TSequencePrompts::ChooseFile = [](QWidget* parent, const QString& title, const QString& filter,
                                      const QString& suffix, bool save) {
      // Returns an empty string when the dialog is cancelled or nothing was picked, and every
      // caller treats empty as "no file". Save mode accepts a new name; open mode needs an
      // existing file. The suffix is added when the typed name has none.
      QFileDialog dialog(parent, title, QString(), filter);
      dialog.setDefaultSuffix(suffix);
      dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                 ? dialog.selectedFiles().first()
                 : QString();
    };

std::function<std::optional<QString>(QWidget*, const QString&, const QString&, const QString&)>
    TSequencePrompts::AskText = [](QWidget* parent, const QString& caption, const QString& label,
                                   const QString& start) -> std::optional<QString> {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(label);
  dialog.setTextValue(start);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Anuluj"));
  // The dialog's own line edit is looked up among its children to cap the text at 255 characters.
  // If none is found, there is no limit.
  if (auto* edit = dialog.findChild<QLineEdit*>()) {
    edit->setMaxLength(255);
  }
  // nullopt tells a cancel apart from an accepted empty text.
  if (dialog.exec() != QDialog::Accepted) {
    return std::nullopt;
  }
  return dialog.textValue();
};

std::function<int(QWidget*, const QString&, const QString&, int)> TSequencePrompts::Ask =
    [](QWidget* parent, const QString& caption, const QString& text, int buttons) {
      // `buttons` carries QMessageBox::StandardButton flags as an int. The answer comes back as an
      // int, and callers compare it with QMessageBox::Yes, No or Cancel.
      return static_cast<int>(QMessageBox::question(
          parent, caption, text, static_cast<QMessageBox::StandardButtons>(buttons)));
    };

std::function<void(QWidget*, const QString&, const QString&)> TSequencePrompts::ShowError =
    [](QWidget* parent, const QString& caption, const QString& text) {
      QMessageBox::warning(parent, caption, text);
    };

// --- TSequencesForm ---------------------------------------------------------------------

TSequencesForm::TSequencesForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SequencesForm"));
  setWindowTitle(QStringLiteral("Zarejestrowane operacje"));
  auto* layout = new QVBoxLayout(this);
  // The columns are name, interval in ms, and the bytes in notation. CellChanged maps them back in
  // that order.
  grid_ = new QTableWidget(0, 3, this);
  grid_->setObjectName(QStringLiteral("SequencesSG"));
  grid_->setHorizontalHeaderLabels({QStringLiteral("Operacja"), QStringLiteral("Zwłoka[ms]"),
                                    QStringLiteral("Sekwencja sterująca")});
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setColumnWidth(0, 220);
  // Edits start by double-click, F2 or typing. CellChanged writes each finished edit into
  // operations_.
  grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                         QAbstractItemView::AnyKeyPressed);
  layout->addWidget(grid_, 1);
  toolBar_ = new QWidget(this);
  toolBar_->setObjectName(QStringLiteral("ToolBar"));
  // The filter catches Shift+Ctrl+left clicks on the toolbar itself, which open the test-script
  // export. A press on a button goes to the button, not to this filter.
  toolBar_->installEventFilter(this);
  auto* row = new QHBoxLayout(toolBar_);
  auto* before = MakeButton(toolBar_, "InsertLineBeforeBT", QStringLiteral("Dodaj przed"));
  auto* after = MakeButton(toolBar_, "InsertLineAfterBT", QStringLiteral("Dodaj po"));
  auto* del = MakeButton(toolBar_, "DeleteLineBT", QStringLiteral("Usuń"));
  auto* edit = MakeButton(toolBar_, "EditLineBT", QStringLiteral("Edytuj..."));
  auto* intervals = MakeButton(toolBar_, "IntervalsBT", QStringLiteral("Opóźnienia..."));
  ok_ = MakeButton(toolBar_, "OKBT", QStringLiteral("OK"));
  cancel_ = MakeButton(toolBar_, "CancelBT", QStringLiteral("Anuluj"));
  ok_->setDefault(true);
  for (QPushButton* b : {before, after, del, edit, intervals}) {
    row->addWidget(b);
  }
  row->addStretch(1);
  row->addWidget(ok_);
  row->addSpacing(4);
  row->addWidget(cancel_);
  layout->addWidget(toolBar_);
  connect(before, &QPushButton::clicked, this, [this] { InsertLine(false); });
  connect(after, &QPushButton::clicked, this, [this] { InsertLine(true); });
  connect(del, &QPushButton::clicked, this, &TSequencesForm::DeleteLine);
  connect(edit, &QPushButton::clicked, this, &TSequencesForm::EditLine);
  connect(intervals, &QPushButton::clicked, this, &TSequencesForm::SetIntervals);
  // OK and Cancel only close the dialog. The rows are already changed in operations_, so the
  // caller decides by the result whether to keep them.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(grid_, &QTableWidget::cellChanged, this, &TSequencesForm::CellChanged);
  resize(760, 420);
  // An empty list still shows one blank, read-only row.
  Fill();
}

QPushButton* TSequencesForm::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

void TSequencesForm::SetOperations(const TSequences& operations) {
  operations_ = operations;
  Fill();
}

void TSequencesForm::ShowButtons(bool ok, bool cancel) {
  // The layout puts OK where Cancel stood when Cancel is hidden.
  ok_->setVisible(ok);
  cancel_->setVisible(cancel);
}

// When there is no current row (-1), row 0 is used, so delete, edit and insert then act on the
// first row.
int TSequencesForm::CurrentRow() const {
  return grid_->currentRow() < 0 ? 0 : grid_->currentRow();
}

// setItem emits cellChanged, so filling_ keeps CellChanged from writing the texts being shown back
// into operations_. With 0 operations, rows is 1 and that placeholder row is not editable.
void TSequencesForm::Fill() {
  filling_ = true;
  const int current = grid_->currentRow();
  const int rows = std::max<int>(static_cast<int>(operations_.size()), 1);
  grid_->setRowCount(rows);
  for (int r = 0; r < rows; ++r) {
    const bool has = r < static_cast<int>(operations_.size());
    const QString texts[3] = {has ? QString::fromStdString(operations_[r].SequenceName) : QString(),
                              has ? QString::number(operations_[r].Interval) : QString(),
                              has ? Notation(operations_[r].Sequence) : QString()};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      // Rows without an operation are not edited.
      if (!has) {
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
      }
      grid_->setItem(r, c, item);
    }
  }
  if (current >= 0) {
    // The old current row is clamped to the new count. For example, row 5 with 3 rows left becomes
    // row 2.
    grid_->setCurrentCell(std::min(current, rows - 1), 0);
  }
  filling_ = false;
}

void TSequencesForm::CellChanged(int row, int column) {
  // Changes made by Fill, and any on the placeholder row (row == size), are ignored.
  if (filling_ || row < 0 || row >= static_cast<int>(operations_.size())) {
    return;
  }
  TSequence& s = operations_[row];
  const QString text = grid_->item(row, column)->text();
  switch (column) {
    case 0:
      s.SequenceName = text.toStdString();
      break;
    case 1: {
      bool ok = false;
      // Surrounding spaces are allowed. Text that is not a number leaves the old interval in
      // place.
      const int value = text.trimmed().toInt(&ok);
      if (ok) {
        s.Interval = value;
      }
      break;
    }
    default:
      // Any column past 1 is the bytes column, which is turned from notation back into bytes.
      s.Sequence =
          protocol::FromNotation(frames::NotationBytes(text), protocol::NotationTable::Short);
      break;
  }
  // The cell shows what is kept (the old interval after a bad one).
  filling_ = true;
  // setText emits cellChanged again, and filling_ around it stops that from re-entering here.
  grid_->item(row, 1)->setText(QString::number(s.Interval));
  filling_ = false;
}

void TSequencesForm::DeleteLine() {
  const int row = CurrentRow();
  // On the placeholder row, row equals the size, so nothing is deleted.
  if (row < static_cast<int>(operations_.size())) {
    operations_.erase(operations_.begin() + row);
    Fill();
  }
}

void TSequencesForm::EditLine() {
  const int row = CurrentRow();
  // EditOperation changes the operation in place. Without that callback the button does nothing.
  if (row < static_cast<int>(operations_.size()) && EditOperation) {
    EditOperation(operations_[row]);
    Fill();
  }
}

// PickOperation supplies the page and controls of the new line. A cancelled pick, or one with no
// page (PageNumber 0 or less), inserts nothing.
void TSequencesForm::InsertLine(bool after) {
  if (!PickOperation) {
    return;
  }
  std::optional<TSequence> picked = PickOperation();
  if (!picked || picked->PageNumber <= 0) {
    return;
  }
  // The bytes are emptied so that only the following edit can fill them, and the check after
  // EditLine relies on that.
  picked->Sequence.clear();
  picked->Interval = 1000;
  // The current row is clamped to the size, and "after" adds one except on an empty list. For
  // example, 3 operations, current row 1, after gives index 2; an empty list gives 0 either way.
  int row = std::min<int>(CurrentRow(), static_cast<int>(operations_.size()));
  if (after && !operations_.empty()) {
    ++row;
  }
  operations_.insert(operations_.begin() + row, *picked);
  Fill();
  // Making the new row current is what lets EditLine, through CurrentRow, edit it.
  grid_->setCurrentCell(row, 0);
  EditLine();
  // An insert whose edit was cancelled leaves the list as it was.
  if (row < static_cast<int>(operations_.size()) && operations_[row].Sequence.empty()) {
    operations_.erase(operations_.begin() + row);
    Fill();
  }
}

// One value is set on every operation. A cancel or a non-number changes nothing. A negative value
// is kept, and playback waits zero for it.
void TSequencesForm::SetIntervals() {
  const auto text =
      TSequencePrompts::AskText(this, QStringLiteral("Opóźnienie dla każdej sekwencji"),
                                QStringLiteral("Wartość opóźnienia [ms]"), QStringLiteral("1000"));
  if (!text) {
    return;
  }
  bool ok = false;
  const int value = text->trimmed().toInt(&ok);
  if (!ok) {
    return;
  }
  for (TSequence& s : operations_) {
    s.Interval = value;
  }
  Fill();
}

// The script is built from the grid's texts (name and notation columns), not from operations_, so
// an empty list writes its one blank row. Only EKestraError is turned into false.
bool TSequencesForm::ExportTestScript(const QString& fileName) const {
  std::vector<TScriptRow> rows;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    rows.push_back(
        {grid_->item(r, 0)->text().toStdString(), grid_->item(r, 2)->text().toStdString()});
  }
  try {
    documents::SaveBytesAtomically(Path(fileName), TestScript(rows));
    return true;
  } catch (const protocol::EKestraError&) {
    return false;
  }
}

bool TSequencesForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == toolBar_ && event->type() == QEvent::MouseButtonPress) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton &&
        (mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) ==
            (Qt::ShiftModifier | Qt::ControlModifier)) {
      QString name = TSequencePrompts::ChooseFile(
          this, QStringLiteral("Do jakiego pliku zapisać skrypt testowy ?"),
          QStringLiteral("Skrypty testowe drukarek (*.tdf);;Wszystkie pliki (*.*)"),
          QStringLiteral("tdf"), true);
      if (!name.isEmpty() && !ExportTestScript(name)) {
        TSequencePrompts::ShowError(this, QStringLiteral("Błąd"),
                                    QStringLiteral("Nie można zapisać pliku %1.").arg(name));
      }
      // The press is consumed even when the file choice was cancelled.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// --- TSeqRegModeForm ----------------------------------------------------------------------

TSeqRegModeForm::TSeqRegModeForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SeqRegModeForm"));
  setWindowTitle(QStringLiteral("Rejestrowanie operacji"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(this);
  group->setObjectName(QStringLiteral("ModeRG"));
  auto* g = new QVBoxLayout(group);
  anew_ = new QRadioButton(QStringLiteral("Rozpocznij rejestrowanie od nowa  "), group);
  append_ = new QRadioButton(QStringLiteral("Dopisz do zarejestrowanych operacji  "), group);
  // Append is preselected, so accepting without a choice means Mode() returns 1.
  append_->setChecked(true);
  g->addWidget(anew_);
  g->addWidget(append_);
  layout->addWidget(group);
  auto* box = new QDialogButtonBox(this);
  QPushButton* ok = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("OKBT"));
  QPushButton* cancel = box->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("CancelBT"));
  connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(box);
}

int TSeqRegModeForm::Mode() const {
  // 0 means start recording anew; 1 means append to the recorded operations.
  return anew_->isChecked() ? 0 : 1;
}

// --- TMsgDlg --------------------------------------------------------------------------------

TMsgDlg::TMsgDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("MsgDlg"));
  setWindowTitle(QStringLiteral("Wiadomość"));
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("Label1"));
  label_->setWordWrap(true);
  confirm_ = new QCheckBox(QStringLiteral("Potwierdzam wykonanie"), this);
  confirm_->setObjectName(QStringLiteral("ConfirmChb"));
  ok_ = MakeButton(this, "OKBT", QStringLiteral("Ok"));
  layout->addWidget(label_, 1);
  layout->addWidget(confirm_);
  layout->addWidget(ok_, 0, Qt::AlignRight);
  // OK follows the checkbox, so the box can only be accepted once the action is confirmed.
  connect(confirm_, &QCheckBox::toggled, ok_, &QPushButton::setEnabled);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void TMsgDlg::showEvent(QShowEvent* event) {
  // Each showing resets the confirmation, so every message has to be confirmed anew even though
  // the dialog is reused.
  confirm_->setChecked(false);
  ok_->setEnabled(false);
  QDialog::showEvent(event);
}

// --- TSequetionForm ------------------------------------------------------------------------

TSequetionForm::TSequetionForm(controller::TKX400& kx, QWidget* parent) : QWidget(parent), kx_(kx) {
  setObjectName(QStringLiteral("SequetionForm"));
  setWindowTitle(QStringLiteral("Sekwencje"));
  // The window is deleted once it has been closed. closeEvent first stops a run and offers to
  // save.
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  const struct {
    const char* name;
    const char* hint;
    QStyle::StandardPixmap icon;
  } speedButtons[] = {
      {"NewBT", "Nowa lista", QStyle::SP_FileIcon},
      {"LoadOperationsBT", "Odczytaj listę sekwencji", QStyle::SP_DialogOpenButton},
      {"AddLprBt", "Dołącz listę sekwencji", QStyle::SP_FileDialogNewFolder},
      {"SaveOperationsBT", "Zapisz listę sekwencji", QStyle::SP_DialogSaveButton},
      {"PlayBT", "Odtwarzaj", QStyle::SP_MediaPlay},
      {"StopBT", "Zatrzymaj", QStyle::SP_MediaStop},
      {"SeqDetailsBt", "Szczegóły kroku", QStyle::SP_FileDialogDetailedView},
  };
  // Tool() finds these buttons later by the object names in the table.
  for (const auto& b : speedButtons) {
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setToolTip(QString::fromUtf8(b.hint));
    button->setIcon(style()->standardIcon(b.icon));
    button->setAutoRaise(true);
    tools->addWidget(button);
  }
  tools->addStretch(1);
  layout->addLayout(tools);
  // Stop is enabled only while Play runs. Details waits for RowClicked on an existing row.
  Tool("StopBT")->setEnabled(false);
  Tool("SeqDetailsBt")->setEnabled(false);

  auto* editRow = new QHBoxLayout;
  typeCB_ = new QComboBox(this);
  typeCB_->setObjectName(QStringLiteral("TypeCB"));
  // The index order must match NewStep's switch: 0 message, 1 operation file, anything else
  // generator file.
  typeCB_->addItems({QStringLiteral("Komunikat"), QStringLiteral("Plik operacji"),
                     QStringLiteral("Plik generatora")});
  typeCB_->setCurrentIndex(0);
  editRow->addWidget(typeCB_);
  for (const auto& [name, caption] : {std::pair{"AddBT", "Dodaj"}, std::pair{"InsertBT", "Wstaw"},
                                      std::pair{"ChangeBT", "Zamień"}}) {
    QPushButton* b = MakeButton(this, name, QString::fromUtf8(caption));
    // Add, Insert and Change stay disabled until the Edit box is checked (AllowEditChanged).
    b->setEnabled(false);
    editRow->addWidget(b);
  }
  allowEdit_ = new QCheckBox(QStringLiteral("Edycja"), this);
  allowEdit_->setObjectName(QStringLiteral("AllowEditChb"));
  repeat_ = new QCheckBox(QStringLiteral("Powtarzanie"), this);
  repeat_->setObjectName(QStringLiteral("RepeatChb"));
  editRow->addWidget(allowEdit_);
  editRow->addWidget(repeat_);
  editRow->addStretch(1);
  layout->addLayout(editRow);
  message_ = new QPlainTextEdit(this);
  message_->setObjectName(QStringLiteral("MsgMM"));
  message_->setMaximumHeight(80);
  layout->addWidget(message_);
  grid_ = new QTableWidget(0, 3, this);
  grid_->setObjectName(QStringLiteral("SequencesSG"));
  grid_->setHorizontalHeaderLabels(
      {QStringLiteral("Operacja"), QStringLiteral("Dane"), QStringLiteral("Powtarzanie")});
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Steps cannot be edited in the grid; they change only through the buttons.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(false);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  layout->addWidget(grid_, 1);
  // One modeless box is reused by WaitForMessage for every message step.
  msgDlg_ = new TMsgDlg(this);

  connect(Tool("NewBT"), &QToolButton::clicked, this, &TSequetionForm::NewList);
  connect(Tool("LoadOperationsBT"), &QToolButton::clicked, this, [this] {
    const QString name = TSequencePrompts::ChooseFile(this, QStringLiteral("Lista sekwencji"),
                                                      kListFilter, QStringLiteral("lpr"), false);
    // An empty name means the file dialog was cancelled.
    if (!name.isEmpty()) {
      LoadList(name);
    }
  });
  connect(Tool("AddLprBt"), &QToolButton::clicked, this, [this] {
    const QString name = TSequencePrompts::ChooseFile(this, QStringLiteral("Lista sekwencji"),
                                                      kListFilter, QStringLiteral("lpr"), false);
    if (!name.isEmpty()) {
      AppendList(name);
    }
  });
  connect(Tool("SaveOperationsBT"), &QToolButton::clicked, this, [this] {
    const QString name = TSequencePrompts::ChooseFile(this, QStringLiteral("Lista sekwencji"),
                                                      kListFilter, QStringLiteral("lpr"), true);
    if (!name.isEmpty()) {
      SaveList(name);
    }
  });
  connect(Tool("PlayBT"), &QToolButton::clicked, this, &TSequetionForm::Play);
  connect(Tool("StopBT"), &QToolButton::clicked, this, &TSequetionForm::Stop);
  connect(Tool("SeqDetailsBt"), &QToolButton::clicked, this, &TSequetionForm::ShowDetails);
  connect(Button("AddBT"), &QPushButton::clicked, this, [this] { AddStep(false); });
  connect(Button("InsertBT"), &QPushButton::clicked, this, [this] { AddStep(true); });
  connect(Button("ChangeBT"), &QPushButton::clicked, this, &TSequetionForm::ChangeStep);
  connect(allowEdit_, &QCheckBox::toggled, this, &TSequetionForm::AllowEditChanged);
  // Clicks only update the edit controls; RowClicked does nothing unless editing is on.
  connect(grid_, &QTableWidget::cellClicked, this, [this] { RowClicked(); });
  resize(640, 420);
  Fill();
}

QToolButton* TSequetionForm::Tool(const char* name) const {
  return findChild<QToolButton*>(QString::fromLatin1(name));
}

QPushButton* TSequetionForm::Button(const char* name) const {
  return findChild<QPushButton*>(QString::fromLatin1(name));
}

int TSequetionForm::CurrentRow() const {
  return grid_->currentRow() < 0 ? 0 : grid_->currentRow();
}

void TSequetionForm::Fill() {
  static const QString kKinds[] = {QStringLiteral("Komunikat"), QStringLiteral("Plik operacji"),
                                   QStringLiteral("Plik generatora")};
  const int current = grid_->currentRow();
  grid_->setRowCount(static_cast<int>(steps_.size()));
  for (int r = 0; r < static_cast<int>(steps_.size()); ++r) {
    const TStrObject& s = steps_[r];
    // Kind values 1 to 3 select the names in this order; any other value shows "?".
    const QString kind = s.Kind >= 1 && s.Kind <= 3 ? kKinds[s.Kind - 1] : QStringLiteral("?");
    grid_->setItem(r, 0, new QTableWidgetItem(kind));
    grid_->setItem(r, 1, new QTableWidgetItem(QString::fromStdString(s.Data)));
    grid_->setItem(r, 2,
                   new QTableWidgetItem(s.Repeat ? QStringLiteral("Tak") : QStringLiteral("Nie")));
  }
  // The current row is kept across a refill and clamped, as in the operations dialog. With no
  // steps, nothing is selected.
  if (current >= 0 && !steps_.empty()) {
    grid_->setCurrentCell(std::min<int>(current, static_cast<int>(steps_.size()) - 1), 0);
  }
}

bool TSequetionForm::AskToSave() {
  // The question is asked only for a list that has a file and unsaved changes. The result is
  // SaveList's on Yes, and true otherwise.
  if (fileName_.isEmpty() || saved_) {
    return true;
  }
  if (TSequencePrompts::Ask(this, QStringLiteral("Pytanie"), QStringLiteral("Czy zapisac zmiany?"),
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
    return SaveList(fileName_);
  }
  return true;
}

// After the save question, the new list only gets a file name in save mode; nothing is written
// until it is saved. Cancelling that choice keeps the current list.
void TSequetionForm::NewList() {
  AskToSave();
  const QString name = TSequencePrompts::ChooseFile(this, QStringLiteral("Lista sekwencji"),
                                                    kListFilter, QStringLiteral("lpr"), true);
  if (name.isEmpty()) {
    return;
  }
  fileName_ = name;
  steps_.clear();
  saved_ = false;
  Fill();
}

bool TSequetionForm::LoadList(const QString& fileName) {
  try {
    // steps_ is assigned only if reading succeeds, so on an error the shown list and fileName_
    // stay as they were.
    steps_ = ReadSequenceList(Path(fileName));
  } catch (const protocol::EKestraError& e) {
    TSequencePrompts::ShowError(this, QStringLiteral("Błąd"), QString::fromUtf8(e.what()));
    return false;
  }
  fileName_ = fileName;
  saved_ = true;
  Fill();
  return true;
}

bool TSequetionForm::AppendList(const QString& fileName) {
  try {
    // Steps are appended only after the whole file was read, so a failed read appends nothing.
    const TSteps more = ReadSequenceList(Path(fileName));
    steps_.insert(steps_.end(), more.begin(), more.end());
  } catch (const protocol::EKestraError& e) {
    TSequencePrompts::ShowError(this, QStringLiteral("Błąd"), QString::fromUtf8(e.what()));
    return false;
  }
  // The appended file becomes the list's file, and the combined list is marked unsaved.
  fileName_ = fileName;
  saved_ = false;
  Fill();
  return true;
}

bool TSequetionForm::SaveList(const QString& fileName) {
  try {
    WriteSequenceList(Path(fileName), steps_);
  } catch (const protocol::EKestraError& e) {
    TSequencePrompts::ShowError(this, QStringLiteral("Błąd"), QString::fromUtf8(e.what()));
    return false;
  }
  // The file name and saved state change only after a successful write.
  fileName_ = fileName;
  saved_ = true;
  return true;
}

void TSequetionForm::AllowEditChanged(bool on) {
  // Editing needs a list file, because file steps are stored relative to it. Without one, the box
  // unchecks itself.
  if (on && fileName_.isEmpty()) {
    TSequencePrompts::ShowError(this, QStringLiteral("Błąd"), QStringLiteral("Brak pliku"));
    allowEdit_->setChecked(false);
    return;
  }
  for (const char* name : {"AddBT", "ChangeBT", "InsertBT"}) {
    Button(name)->setEnabled(on);
  }
}

std::optional<TStrObject> TSequetionForm::NewStep() {
  // A message step takes the memo text and never repeats. An operation-file step takes the Repeat
  // checkbox. Both file kinds are stored relative to the list file, and a cancelled file choice
  // gives nullopt.
  switch (typeCB_->currentIndex()) {
    case 0:
      return TStrObject{message_->toPlainText().toStdString(), skMessage, false};
    case 1: {
      const QString name =
          TSequencePrompts::ChooseFile(this, QStringLiteral("Lista operacji sterujących"),
                                       kOperationFilter, QStringLiteral("opr"), false);
      if (name.isEmpty()) {
        return std::nullopt;
      }
      return TStrObject{RelativeToList(Path(fileName_), Path(name)), skOperationFile,
                        repeat_->isChecked()};
    }
    default: {
      const QString name = TSequencePrompts::ChooseFile(
          this, QStringLiteral("Pliki generatora"), kGeneratorFilter, QStringLiteral("pgr"), false);
      if (name.isEmpty()) {
        return std::nullopt;
      }
      return TStrObject{RelativeToList(Path(fileName_), Path(name)), skGeneratorFile, false};
    }
  }
}

void TSequetionForm::AddStep(bool insert) {
  std::optional<TStrObject> step = NewStep();
  if (!step) {
    return;
  }
  // Insert goes at the current row, clamped to the size (row 0 when none is current); Add always
  // appends.
  const int row = insert ? std::min<int>(CurrentRow(), static_cast<int>(steps_.size()))
                         : static_cast<int>(steps_.size());
  steps_.insert(steps_.begin() + row, *step);
  Fill();
  // The Repeat checkbox applies to one added step only and is cleared after it.
  repeat_->setChecked(false);
  saved_ = false;
}

void TSequetionForm::ChangeStep() {
  // Unlike CurrentRow, no current row means no change here.
  const int row = grid_->currentRow();
  if (row < 0 || row >= static_cast<int>(steps_.size())) {
    return;
  }
  TStrObject& step = steps_[row];
  // The kind is kept: a message takes the memo text, and a file step picks a new file of the same
  // kind. A cancelled choice changes nothing.
  if (step.Kind == skMessage) {
    step.Data = message_->toPlainText().toStdString();
  } else {
    const bool generator = step.Kind == skGeneratorFile;
    const QString name = TSequencePrompts::ChooseFile(
        this,
        generator ? QStringLiteral("Pliki generatora")
                  : QStringLiteral("Lista operacji sterujących"),
        generator ? kGeneratorFilter : kOperationFilter,
        generator ? QStringLiteral("pgr") : QStringLiteral("opr"), false);
    if (name.isEmpty()) {
      return;
    }
    step.Data = RelativeToList(Path(fileName_), Path(name));
  }
  saved_ = false;
  Fill();
}

// Reached through the Delete key while the grid has focus.
void TSequetionForm::DeleteStep() {
  const int row = grid_->currentRow();
  if (row >= 0 && row < static_cast<int>(steps_.size())) {
    steps_.erase(steps_.begin() + row);
    saved_ = false;
    Fill();
  }
}

void TSequetionForm::RowClicked() {
  if (!allowEdit_->isChecked()) {
    return;
  }
  const int row = grid_->currentRow();
  const bool exists = row >= 0 && row < static_cast<int>(steps_.size());
  Tool("SeqDetailsBt")->setEnabled(exists);
  Button("ChangeBT")->setEnabled(exists);
  // A message step's text is loaded into the memo so that ChangeStep can edit it.
  if (exists && steps_[row].Kind == skMessage) {
    message_->setPlainText(QString::fromStdString(steps_[row].Data));
  }
}

void TSequetionForm::ShowDetails() {
  const int row = grid_->currentRow();
  if (row < 0 || row >= static_cast<int>(steps_.size())) {
    return;
  }
  const TStrObject& step = steps_[row];
  if (step.Kind == skMessage) {
    message_->setPlainText(QString::fromStdString(step.Data));
  } else if (step.Kind == skOperationFile) {
    // The step's relative path is resolved from the list file, and the same path is written back
    // after the dialog.
    const std::filesystem::path path = ResolveFromList(Path(fileName_), step.Data);
    const TOperationsRead read = ReadOperationFile(path);
    // An incomplete read is refused rather than shown, since saving it would write back only the
    // operations before the damage.
    if (!read.complete) {
      TSequencePrompts::ShowError(this, QStringLiteral("Błąd"),
                                  QString::fromUtf8(kReadOperationsFailed));
      return;
    }
    TSequencesForm form(this);
    form.SetOperations(read.operations);
    form.ShowButtons(true, true);
    // Only an accepted dialog writes its operations back, atomically, to the same file.
    if (form.exec() == QDialog::Accepted) {
      try {
        WriteOperationFile(path, form.Operations());
      } catch (const protocol::EKestraError& e) {
        TSequencePrompts::ShowError(this, QStringLiteral("Błąd"), QString::fromUtf8(e.what()));
      }
    }
  } else {
    TSequencePrompts::ShowError(this, QStringLiteral("Plik generatora"), kGeneratorNotAvailable);
  }
}

bool TSequetionForm::WaitForMessage(const QString& text) {
  msgDlg_->Label1()->setText(text);
  msgDlg_->show();
  // processEvents keeps the box's OK button and the Stop button working while this waits. The 50
  // ms sleep keeps the loop from spinning. OK hides the box, and Stop both hides it and sets
  // stop_.
  while (msgDlg_->isVisible() && !stop_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(50);
  }
  msgDlg_->hide();
  // The result is false only when Stop or closing the window ended the wait, and that ends the
  // run.
  return !stop_;
}

bool TSequetionForm::PlayOperationFile(const TStrObject& step) {
  const TOperationsRead read = ReadOperationFile(ResolveFromList(Path(fileName_), step.Data));
  // A file that cannot be read whole is not played at all.
  if (!read.complete) {
    TSequencePrompts::ShowError(this, QStringLiteral("Błąd"),
                                QString::fromUtf8(kReadOperationsFailed));
    return false;
  }
  TSequencePlayer player(kx_);
  bool cancelled = false;
  do {
    TPlayHooks hooks;
    // This hook only processes events and returns at once, so a wait never stops playback. With
    // delays off, each wait is a single call.
    hooks.wait = [](std::chrono::microseconds) {
      QCoreApplication::processEvents();
      return true;
    };
    // Runs after every operation that sent packets. No error moves on. On an error, Yes resends
    // the same operation and No skips to the next. Cancel, or any other answer, stops the file and
    // marks it cancelled.
    hooks.afterOperation = [&](const TSequence&, std::size_t) {
      const std::optional<std::string> error = player.PrinterError();
      if (!error) {
        return TAfterOperation::Next;
      }
      const int answer =
          TSequencePrompts::Ask(this, QStringLiteral("Pytanie"),
                                QString::fromStdString(*error) + QStringLiteral("\r\n") + kAgain,
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      if (answer == QMessageBox::Yes) {
        return TAfterOperation::Again;
      }
      if (answer == QMessageBox::No) {
        return TAfterOperation::Next;
      }
      cancelled = true;
      return TAfterOperation::Stop;
    };
    // Each operation is checked, so the recorded intervals are not kept.
    player.Play(read.operations, {1, false}, hooks);
  } while (!cancelled && step.Repeat &&
           TSequencePrompts::Ask(this, QStringLiteral("Pytanie"), kAgain,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes);
  // Only a cancel returns false, and that ends the whole run in Play.
  return !cancelled;
}

void TSequetionForm::Play() {
  // processEvents inside a run can deliver another Play click, and playing_ turns that click away.
  if (playing_) {
    return;
  }
  playing_ = true;
  Tool("PlayBT")->setEnabled(false);
  Tool("StopBT")->setEnabled(true);
  stop_ = false;
  const int savedMode = kx_.ErrorHandlingMode();
  try {
    kx_.ClearInput();
    // Mode 2 holds for the run only; every way out of the try reaches the restore below.
    kx_.SetErrorHandlingMode(2);
    // The run starts at the current row, or row 0 when there is none. stop_ is checked before each
    // step.
    for (int r = CurrentRow(); r < static_cast<int>(steps_.size()) && !stop_; ++r) {
      grid_->setCurrentCell(r, 0);
      // The step is copied, so it stays valid even if the list changes while events are processed
      // during playback.
      const TStrObject step = steps_[r];
      bool go_on = true;
      if (step.Kind == skMessage) {
        go_on = WaitForMessage(QString::fromStdString(step.Data));
      } else if (step.Kind == skOperationFile) {
        go_on = PlayOperationFile(step);
      } else if (step.Kind == skGeneratorFile) {
        // A generator step only shows the notice, and the run goes on with the next step.
        TSequencePrompts::ShowError(this, QStringLiteral("Plik generatora"),
                                    kGeneratorNotAvailable);
      }
      if (!go_on) {
        break;
      }
    }
  } catch (const std::exception& e) {
    // Any std::exception, including one from the controller during sending, ends the run and is
    // shown.
    TSequencePrompts::ShowError(this, QStringLiteral("Błąd"), QString::fromUtf8(e.what()));
  }
  // The person's own choice of error handling comes back after the run.
  kx_.SetErrorHandlingMode(savedMode);
  playing_ = false;
  Tool("PlayBT")->setEnabled(true);
  Tool("StopBT")->setEnabled(false);
}

void TSequetionForm::Stop() {
  Tool("StopBT")->setEnabled(false);
  stop_ = true;
  msgDlg_->hide();
  // Play is enabled again only when no run is still unwinding.
  Tool("PlayBT")->setEnabled(!playing_);
}

void TSequetionForm::closeEvent(QCloseEvent* event) {
  // Stopping first lets a running Play or a message wait end before the save question.
  stop_ = true;
  msgDlg_->hide();
  AskToSave();
  QWidget::closeEvent(event);
}

void TSequetionForm::keyPressEvent(QKeyEvent* event) {
  // Delete removes a step only while the grid has focus; other keys get the default handling.
  if (event->key() == Qt::Key_Delete && grid_->hasFocus()) {
    DeleteStep();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace kestra::sequences
