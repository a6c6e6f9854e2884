// Copyright (c) 2026 Kestra workbench developers.
// "Lista odtwarzania".
#include "frames/media_playlist_form.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "controller/kx400.h"
#include "frames/frame_base.h"
#include "frames/media_commercial_plan.h"
#include "frames/page_runner.h"

namespace kestra::frames {

namespace {

const char* const kDays[] = {"Pn", "Wt", "Śr", "Cz", "Pt", "So", "Nd"};

// Each field is copied one to one; the year stays the full four-digit year from QDate, with no
// offset.
controller::TPlayTime PlayTime(const QDateTime& t) {
  return {t.date().year(), t.date().month(),  t.date().day(),
          t.time().hour(), t.time().minute(), t.time().second()};
}

// The reverse of PlayTime: a field outside Qt's ranges gives an invalid QDate or QTime, and so an
// invalid QDateTime.
QDateTime FromPlayTime(const controller::TPlayTime& t) {
  return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Starts at the moment of creation, in the same "yyyy-MM-dd HH:mm:ss" form that ShowEntries writes
// into the table, so the editors and the list read alike.
QDateTimeEdit* DateTimeEdit(QWidget* parent, const char* name) {
  auto* edit = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
  edit->setObjectName(name);
  edit->setDisplayFormat("yyyy-MM-dd HH:mm:ss");
  edit->setCalendarPopup(true);
  return edit;
}

// Bit d of the mask picks kDays[d], joined by spaces: mask 5 (bits 0 and 2) gives "Pn Śr", mask 0
// gives an empty text, and bits above 6 are ignored.
QString DayText(unsigned mask) {
  QStringList days;
  for (int d = 0; d < 7; ++d)
    if (mask & (1u << d))
      days << QString::fromUtf8(kDays[d]);
  return days.join(' ');
}

}  // namespace

// A new entry starts active, with clip 0, from now until a year later, no days ticked and one
// repeat.
TPlayListEntryDialog::TPlayListEntryDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("PlayListEntryDialog");
  setWindowTitle("Pozycja listy");
  auto* form = new QFormLayout(this);
  active_ = new QCheckBox("Aktywna", this);
  active_->setObjectName("Active");
  active_->setChecked(true);
  form->addRow(active_);
  clip_ = new QSpinBox(this);
  clip_->setObjectName("ClipNo");
  clip_->setRange(0, 9999);
  form->addRow("Numer klipu:", clip_);
  start_ = DateTimeEdit(this, "Start");
  form->addRow("Od:", start_);
  end_ = DateTimeEdit(this, "End");
  // Both editors start from their own reading of the current time, so the end is moved a year
  // ahead to give a range that is not empty.
  end_->setDateTime(end_->dateTime().addYears(1));
  form->addRow("Do:", end_);
  auto* days = new QHBoxLayout;
  for (int d = 0; d < 7; ++d) {
    auto* day = new QCheckBox(QString::fromUtf8(kDays[d]), this);
    // The object names run Day1 to Day7, one-based, while the mask bits they stand for run 0 to 6.
    day->setObjectName(QString("Day%1").arg(d + 1));
    days_.push_back(day);
    days->addWidget(day);
  }
  form->addRow("Dni:", days);
  repeats_ = new QSpinBox(this);
  repeats_->setObjectName("Repeats");
  repeats_->setRange(0, 9999);
  repeats_->setValue(1);
  form->addRow("Powtórzenia:", repeats_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  form->addRow(buttons);
}

void TPlayListEntryDialog::SetEntry(const controller::TPlayListEntry& e) {
  active_->setChecked(e.active);
  clip_->setValue(e.clip);
  start_->setDateTime(FromPlayTime(e.start));
  end_->setDateTime(FromPlayTime(e.end));
  for (int d = 0; d < 7; ++d)
    days_[static_cast<std::size_t>(d)]->setChecked(e.dayMask & (1u << d));
  repeats_->setValue(e.repeats);
}

controller::TPlayListEntry TPlayListEntryDialog::Entry() const {
  controller::TPlayListEntry e;
  e.active = active_->isChecked();
  e.clip = clip_->value();
  e.start = PlayTime(start_->dateTime());
  e.end = PlayTime(end_->dateTime());
  // The seven flags go to PlayListDayMask in box order, which is the order SetEntry reads back bit
  // by bit.
  std::vector<bool> days;
  for (const auto* day : days_)
    days.push_back(day->isChecked());
  e.dayMask = controller::PlayListDayMask(days);
  e.repeats = repeats_->value();
  return e;
}

// Qt::Window makes the form a window of its own; kx may be null, and Controller only fails when an
// action needs the printer.
TPlayListForm::TPlayListForm(controller::TKX400* kx, QWidget* parent)
    : QWidget(parent, Qt::Window), kx_(kx) {
  setObjectName("PlayListForm");
  setWindowTitle("Lista odtwarzania");
  // By default the dialog runs modally and only OK adds the entry; tests put their own function
  // here.
  RunEntryDialog = [](TPlayListEntryDialog& dialog) { return dialog.exec() == QDialog::Accepted; };
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  active_ = new QCheckBox("Aktywna", this);
  active_->setObjectName("Active");
  form->addRow(active_);
  // These are plain text fields; Settings turns them into numbers with AdvertFieldNumber when the
  // list is sent.
  wait_ = new QLineEdit("0", this);
  wait_->setObjectName("WaitTime");
  form->addRow("Czas oczekiwania po zakmnięciu paragonu", wait_);
  from_ = DateTimeEdit(this, "AvailableFrom");
  form->addRow("Dostępny od:", from_);
  to_ = DateTimeEdit(this, "AvailableTo");
  to_->setDateTime(to_->dateTime().addYears(1));
  form->addRow("Dostępny do:", to_);
  playCount_ = new QLineEdit("1", this);
  playCount_->setObjectName("PlayCount");
  form->addRow("Ilość odtworzeń:", playCount_);
  refresh_ = new QLineEdit("50", this);
  refresh_->setObjectName("RefreshPeriod");
  form->addRow("Okres odświerzania ekranu:", refresh_);

  // Six columns, in the order of the cells array in ShowEntries.
  table_ = new QTableWidget(0, 6, this);
  table_->setObjectName("Entries");
  table_->setHorizontalHeaderLabels({"Aktywna", "Klip", "Od", "Do", "Dni", "Powtórzenia"});
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells cannot be edited in place: entries_ is the data, and the table is rebuilt from it after
  // each change.
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->horizontalHeader()->setStretchLastSection(true);
  layout->addWidget(table_);

  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  // The label is read as UTF-8 because the texts carry Polish letters.
  auto button = [this, buttons](const char* name, const char* text, auto action) {
    auto* b = new QPushButton(QString::fromUtf8(text), this);
    b->setObjectName(name);
    connect(b, &QPushButton::clicked, this, action);
    buttons->addWidget(b);
  };
  button("ButtonNew", "Nowy", [this] { ClearEntries(); });
  button("ButtonAdd", "Dodaj", [this] {
    TPlayListEntryDialog dialog(this);
    if (RunEntryDialog(dialog))
      AddEntry(dialog.Entry());
  });
  button("ButtonRemove", "Usuń", [this] { RemoveCurrent(); });
  // Only the two actions that talk to the printer go through RunGuarded; the list-only buttons
  // change memory alone.
  button("ButtonSend", "Wyślij", [this] { RunGuarded(this, [this] { Send(); }); });
  button("ButtonRemoveFromPrinter", "Usuń pozycje z kasy",
         [this] { RunGuarded(this, [this] { RemoveFromPrinter(); }); });
}

controller::TKX400& TPlayListForm::Controller() {
  // Reached when the form was built without a controller.
  if (!kx_)
    throw protocol::ECommunicationObjectNotAssigned("Obiekt komunikacyjny nie został przypisany.");
  return *kx_;
}

void TPlayListForm::AddEntry(const controller::TPlayListEntry& entry) {
  entries_.push_back(entry);
  ShowEntries();
  // The new entry is always the last row, and it becomes the selected one.
  table_->selectRow(static_cast<int>(entries_.size()) - 1);
}

void TPlayListForm::RemoveCurrent() {
  const int row = table_->currentRow();
  // With no current row (-1) nothing happens; table rows and entries_ share the same indexes
  // because ShowEntries rebuilds every row.
  if (row < 0 || row >= static_cast<int>(entries_.size()))
    return;
  entries_.erase(entries_.begin() + row);
  ShowEntries();
}

void TPlayListForm::ClearEntries() {
  entries_.clear();
  ShowEntries();
}

void TPlayListForm::ShowEntries() {
  // Setting the row count first drops rows left over after a removal; setItem then replaces each
  // cell's old item with a new one.
  table_->setRowCount(static_cast<int>(entries_.size()));
  for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
    const auto& e = entries_[static_cast<std::size_t>(row)];
    const QString cells[] = {e.active ? "Tak" : "Nie",
                             QString::number(e.clip),
                             FromPlayTime(e.start).toString("yyyy-MM-dd HH:mm:ss"),
                             FromPlayTime(e.end).toString("yyyy-MM-dd HH:mm:ss"),
                             DayText(e.dayMask),
                             QString::number(e.repeats)};
    for (int column = 0; column < 6; ++column)
      table_->setItem(row, column, new QTableWidgetItem(cells[column]));
  }
}

controller::TPlayListSettings TPlayListForm::Settings() const {
  controller::TPlayListSettings s;
  s.active = active_->isChecked();
  s.waitAfterReceipt = AdvertFieldNumber(wait_->text().toStdString());
  s.from = PlayTime(from_->dateTime());
  s.to = PlayTime(to_->dateTime());
  s.playCount = AdvertFieldNumber(playCount_->text().toStdString());
  s.refreshPeriod = AdvertFieldNumber(refresh_->text().toStdString());
  return s;
}

void TPlayListForm::Send() {
  controller::TKX400& kx = Controller();
  kx.RequirePort();
  kx.ClearInput();
  TPageRunner runner(kx);
  // The plan gives entries their zero-based list positions and puts the settings last, after every
  // entry.
  std::vector<controller::TCommand> plan;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    plan.push_back(controller::PlayListEntry(static_cast<int>(i), entries_[i]));
  plan.push_back(controller::PlayListSettings(Settings()));
  for (const auto& command : plan) {
    // When Send fails outside a dry run, the rest of the plan is dropped; in a dry run every
    // command is still listed.
    if (!kx.Send(command) && !kx.DryRun())
      return;  // Esc broke the transfer
    // A refused command shows up here, before the next one is sent.
    runner.CheckPrinterStatus();
  }
}

void TPlayListForm::RemoveFromPrinter() {
  controller::TKX400& kx = Controller();
  kx.RequirePort();
  // Send's result is not checked here; the printer's status is asked after the single command all
  // the same.
  kx.Send(controller::RemovePlayListEntries());
  TPageRunner(kx).CheckPrinterStatus();
}

}  // namespace kestra::frames
