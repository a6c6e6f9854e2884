// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the printer parameter page and its catalogue.
#include "frames/parameters_widgets.h"

#include <QApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QWheelEvent>

#include <algorithm>

#include "frames/answer_checks.h"
#include "frames/page_declaration.h"
#include "frames/tick_cell_delegate.h"

namespace kestra::frames {

namespace {

// Reads the std::string bytes as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

// The header's mark: an empty or a ticked box.
const QString kUnmarkedHeader = QStringLiteral("\u2610");
const QString kMarkedHeader = QStringLiteral("\u2611");

// Built on the first call and shared by every delegate afterwards: one catalogue parameter per
// grid row, in the order DefaultParameterRows gives.
const std::vector<const TParameter*>& GridParameters() {
  static const std::vector<const TParameter*> rows = [] {
    std::vector<const TParameter*> out;
    for (const TParameterRow& row : DefaultParameterRows())
      out.push_back(row.parameter);
    return out;
  }();
  return rows;
}

// Column 1: the mark cell holds "1" or "0" (what the page's values carry)
// and shows a check box.
using TMarkDelegate = TTickCellDelegate;

// Column 2: the editor of each parameter kind. A change goes into the cell at
// once; a value that differs from the one shown marks the row.
class TValueDelegate : public QStyledItemDelegate {
 public:
  TValueDelegate(std::function<std::vector<std::string>()> networks, QObject* parent)
      : QStyledItemDelegate(parent), networks_(std::move(networks)) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    // GridParameters is indexed by grid row, so the grid's rows must follow DefaultParameterRows
    // order, as FillDefaults lays them out.
    const TParameter& p = *GridParameters().at(static_cast<std::size_t>(index.row()));
    // createEditor is const, but Commit must emit commitData, so the editors' signal handlers
    // reach it through this non-const pointer.
    auto* self = const_cast<TValueDelegate*>(this);
    switch (p.kind) {
      case TParameterKind::ComboBox: {
        auto* c = new QComboBox(parent);
        for (const auto& item : ParameterItems(p))
          c->addItem(Q(item));
        // Lets the list show every item without a scroll bar; std::max keeps the limit at one or
        // more even for an empty item list.
        c->setMaxVisibleItems(std::max(1, c->count()));
        // activated fires only on a choice made by the person, not on setCurrentIndex from
        // setEditorData, so a shown value is never committed back as a change.
        connect(c, &QComboBox::activated, self, [self, c] { self->Commit(c); });
        return c;
      }
      case TParameterKind::CheckedComboBox: {
        auto* c = new TCheckedComboBox(ParameterItems(p), parent);
        // OnChange runs on every tick or untick, so each one reaches the cell at once.
        c->OnChange = [self, c] { self->Commit(c); };
        return c;
      }
      case TParameterKind::WlanSsidComboBox: {
        auto* c = new QComboBox(parent);
        // Editable with NoInsert: any typed SSID is accepted as text, but typing never adds it to
        // the list of known networks.
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // The list is asked for each time an editor opens, so it names the networks the grid holds
        // at that moment.
        for (const auto& name : networks_())
          c->addItem(Q(name));
        c->setMaxVisibleItems(std::max(8, c->count()));
        connect(c, &QComboBox::editTextChanged, self, [self, c] { self->Commit(c); });
        return c;
      }
      case TParameterKind::Edit:
        break;
    }
    auto* e = new QLineEdit(parent);
    if (const std::string hint = ParameterHint(p); !hint.empty())
      e->setToolTip(Q(hint));
    // textEdited, unlike textChanged, is not raised by setText, so only typing commits.
    connect(e, &QLineEdit::textEdited, self, [self, e] { self->Commit(e); });
    return e;
  }

  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // What the cell shows is no change of the person's.
    const QScopedValueRollback quiet(settingEditor_, true);
    const QString text = index.data().toString();
    if (auto* k = dynamic_cast<TCheckedComboBox*>(editor)) {
      // Only a differing mask is set, so reopening the editor with the same value leaves the ticks
      // untouched.
      if (Q(k->Mask()) != text)
        k->SetMask(text.toStdString());
    } else if (auto* c = qobject_cast<QComboBox*>(editor)) {
      if (c->isEditable()) {
        if (c->currentText() != text)
          c->setEditText(text);
      } else {
        // findText gives -1 for a text not among the items, which leaves the combo with no current
        // item.
        c->setCurrentIndex(c->findText(text));
      }
    } else if (auto* e = qobject_cast<QLineEdit*>(editor)) {
      if (e->text() != text)
        e->setText(text);
    }
  }

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    QString text;
    if (auto* k = dynamic_cast<TCheckedComboBox*>(editor))
      text = Q(k->Mask());
    else if (auto* c = qobject_cast<QComboBox*>(editor))
      text = c->currentText();
    else if (auto* e = qobject_cast<QLineEdit*>(editor))
      text = e->text();
    // An unchanged value returns here, so opening and leaving an editor does not mark its row.
    if (text == index.data().toString())
      return;
    model->setData(index, text);
    // Column 1 set to "1" marks the changed row to be sent with the rest of the marked rows.
    model->setData(index.siblingAtColumn(1), QStringLiteral("1"));
  }

 private:
  void Commit(QWidget* editor) {
    // Skipped while setEditorData fills the editor, so only the person's changes are committed.
    if (!settingEditor_)
      emit commitData(editor);
  }
  std::function<std::vector<std::string>()> networks_;
  mutable bool settingEditor_ = false;
};

}  // namespace

// --- TCheckedComboBox --------------------------------------------------------

TCheckedComboBox::TCheckedComboBox(const std::vector<std::string>& items, QWidget* parent)
    : QComboBox(parent) {
  auto* model = new QStandardItemModel(this);
  for (const auto& text : items) {
    auto* item = new QStandardItem(Q(text));
    // Items are checkable but not selectable; the shown text comes from ShowMask, not from a
    // current item.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setData(Qt::Unchecked, Qt::CheckStateRole);
    model->appendRow(item);
  }
  setModel(model);
  // The line shows the mask, not an item.
  setEditable(true);
  // Read-only keeps the mask from being typed over; it changes only through the ticks.
  lineEdit()->setReadOnly(true);
  connect(model, &QStandardItemModel::itemChanged, this, [this] {
    // The line is refreshed before OnChange runs, so OnChange already sees the new mask.
    ShowMask();
    if (OnChange)
      OnChange();
  });
  // A click ticks or unticks an item and leaves the list open.
  connect(view(), &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
    // The press also starts the popup's own close; keepOpen_ makes the next hidePopup call return
    // early once.
    keepOpen_ = true;
    SetTicked(index.row(), !Ticked(index.row()));
  });
  ShowMask();
}

std::string TCheckedComboBox::Mask() const {
  std::vector<bool> ticked;
  for (int i = 0; i < count(); ++i)
    ticked.push_back(Ticked(i));
  // CheckedMask turns the per-item tick list into the line's text.
  return CheckedMask(ticked);
}

void TCheckedComboBox::SetMask(const std::string& mask) {
  const auto ticked = TickedItems(mask, static_cast<std::size_t>(count()));
  auto* m = static_cast<QStandardItemModel*>(model());
  // Model signals are blocked while the ticks are set, so itemChanged and OnChange do not fire for
  // a mask set from code; the line is refreshed by hand below.
  const QSignalBlocker quiet(m);
  for (int i = 0; i < count(); ++i)
    m->item(i)->setCheckState(ticked[static_cast<std::size_t>(i)] ? Qt::Checked : Qt::Unchecked);
  ShowMask();
}

void TCheckedComboBox::SetTicked(int item, bool ticked) {
  auto* m = static_cast<QStandardItemModel*>(model());
  // An item index outside the list is ignored.
  if (item >= 0 && item < count())
    m->item(item)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

bool TCheckedComboBox::Ticked(int item) const {
  const auto* m = static_cast<const QStandardItemModel*>(model());
  // An index outside the list counts as not ticked.
  return item >= 0 && item < count() && m->item(item)->checkState() == Qt::Checked;
}

void TCheckedComboBox::hidePopup() {
  // A close that follows a tick is skipped once; any other close hides the list as usual.
  if (keepOpen_) {
    keepOpen_ = false;
    return;
  }
  QComboBox::hidePopup();
}

void TCheckedComboBox::ShowMask() {
  lineEdit()->setText(Q(Mask()));
}

// --- Prompts -----------------------------------------------------------------

std::function<std::optional<std::string>(QWidget*, const std::string&, const std::string&,
                                         const std::string&)>
    TParameterPagePrompts::AskText = [](QWidget* window, const std::string& title,
                                        const std::string& prompt,
                                        const std::string& text) -> std::optional<std::string> {
  bool ok = false;
  const QString answer =
      QInputDialog::getText(window, Q(title), Q(prompt), QLineEdit::Normal, Q(text), &ok);
  // Cancel gives nullopt; an accepted empty text comes back as an empty string.
  if (!ok)
    return std::nullopt;
  return answer.toStdString();
};

std::function<std::string(QWidget*, bool)> TParameterPagePrompts::ChooseFile = [](QWidget* window,
                                                                                  bool save) {
  QFileDialog dialog(window,
                     save ? QStringLiteral("Do jakiego pliku zapisać parametry pracy drukarki?")
                          : QStringLiteral("Z jakiego pliku odczytać parametry pracy drukarki?"));
  dialog.setNameFilters(
      {QStringLiteral("Pliki parametrów drukarki (*.cfg)"), QStringLiteral("Wszystkie pliki (*)")});
  dialog.setDefaultSuffix(QStringLiteral("cfg"));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile lets a save name a new file; ExistingFile limits a load to files that exist. The
  // default suffix adds ".cfg" when none is typed.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return std::string();
  return dialog.selectedFiles().first().toStdString();
};

std::function<void(QWidget*, const std::string&, const std::string&)> TParameterPagePrompts::Warn =
    [](QWidget* window, const std::string& title, const std::string& text) {
      QMessageBox::warning(window, Q(title), Q(text));
    };

std::vector<std::string> WirelessNetworkNames(const TParameterRows& rows) {
  std::vector<std::string> names;
  for (const TParameterRow& row : rows) {
    const int n = row.parameter->number;
    // A row counts when it is the SSID kind or numbered 267 to 276; empty values are skipped and
    // each name is listed once, in grid order.
    const bool network = row.parameter->kind == TParameterKind::WlanSsidComboBox ||
                         (n >= 267 && n <= 276);  // the allowed hidden networks
    if (network && !row.shown.empty() &&
        std::find(names.begin(), names.end(), row.shown) == names.end())
      names.push_back(row.shown);
  }
  return names;
}

// --- TPrinterSettingsFrame ---------------------------------------------------

TPrinterSettingsFrame::TPrinterSettingsFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredSendOrReadFrame(spec, parent) {
  grid_ = qobject_cast<QTableWidget*>(Control(kParametersGrid));
  grid_->setHorizontalHeaderLabels(
      {QStringLiteral(" Nazwa parametru"), kUnmarkedHeader, QStringLiteral(" Wartość")});
  grid_->verticalHeader()->hide();
  // No edit triggers: the only editor is the persistent one OpenEditorAt opens when the value
  // column becomes current.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Focus leaving a closed editor must not walk the current cell on.
  grid_->setTabKeyNavigation(false);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Per-item scrolling together with the viewport wheel filter moves the grid by whole rows.
  grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  grid_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Fixed);
  grid_->setColumnWidth(0, 420);
  grid_->setColumnWidth(1, 28);
  grid_->setMinimumHeight(320);
  grid_->setItemDelegateForColumn(1, new TMarkDelegate(grid_));
  // The network list is read through Rows() each time an SSID editor opens, not once here.
  delegate_ = new TValueDelegate([this] { return WirelessNetworkNames(Rows()); }, grid_);
  grid_->setItemDelegateForColumn(2, delegate_);
  grid_->viewport()->installEventFilter(this);
  // The rows are filled before any of the signals below are connected, so filling runs none of
  // their handlers.
  FillDefaults();

  connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
    // Moving onto a value cell opens its editor; any other current cell closes it, so at most one
    // editor is open.
    if (column == 2 && row >= 0)
      OpenEditorAt(row);
    else
      CloseEditor();
  });
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int column) {
    if (column == 1)
      ToggleMark(row);
  });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
    if (section == 1)
      ToggleAllMarks();
    else if (section == 0)
      Search();
  });
  // Scrolling either way closes the open editor.
  connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { CloseEditor(); });
  connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { CloseEditor(); });

  if (auto* version = qobject_cast<QComboBox*>(Control("CommandVersion"))) {
    connect(version, &QComboBox::currentIndexChanged, this,
            [this](int index) { CommandVersionChanged(index); });
    // Called once by hand so the range edits start enabled or disabled to match the combo's
    // current index.
    CommandVersionChanged(version->currentIndex());
  }

  auto* buttons = new QHBoxLayout;
  const auto button = [this, buttons](const char* name, const QString& text,
                                      std::function<void()> action) {
    auto* b = new QPushButton(text, Body());
    b->setObjectName(QLatin1String(name));
    buttons->addWidget(b);
    // Every button action runs through RunGuarded.
    connect(b, &QPushButton::clicked, this,
            [this, action = std::move(action)] { RunGuarded(this, action); });
  };
  button("SearchParameter", QStringLiteral("Wyszukaj..."), [this] { Search(); });
  button("SearchNext", QStringLiteral("Następny"), [this] { SearchNext(); });
  button("Load", QStringLiteral("Odczytaj ustawienia z pliku..."), [this] {
    const std::string path = TParameterPagePrompts::ChooseFile(this, false);
    if (!path.empty())
      LoadFromFile(path);
  });
  button("Save", QStringLiteral("Zapisz ustawienia do pliku..."), [this] {
    const std::string path = TParameterPagePrompts::ChooseFile(this, true);
    if (!path.empty())
      SaveToFile(path);
  });
  buttons->addStretch();
  // The buttons go in as form row 3, ahead of the form's later rows.
  Form()->insertRow(3, buttons);
  auto* f3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
  // F3 works while focus is in the frame or any of its children.
  f3->setContext(Qt::WidgetWithChildrenShortcut);
  connect(f3, &QShortcut::activated, this, [this] { SearchNext(); });
}

void TPrinterSettingsFrame::FillDefaults() {
  // The editor is closed before the rows are replaced, so it is not left over a row being rebuilt.
  CloseEditor();
  const TParameterRows rows = DefaultParameterRows();
  grid_->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const TParameterRow& row = rows[static_cast<std::size_t>(r)];
    const QString texts[] = {Q(ParameterTitle(*row.parameter)), QStringLiteral("0"), Q(row.shown)};
    for (int c = 0; c < 3; ++c) {
      auto* item = new QTableWidgetItem(texts[c]);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      // The mark's "1" or "0" is painted transparent; the mark delegate shows the check box in its
      // place.
      if (c == 1)
        item->setForeground(Qt::transparent);
      grid_->setItem(r, c, item);
    }
  }
  allMarked_ = false;
  grid_->horizontalHeaderItem(1)->setText(kUnmarkedHeader);
  outOfRange_.clear();
  // Marks, the header box, the out-of-range list and the read flag all return to the state of a
  // fresh page.
  hasRead_ = false;
}

TParameterRows TPrinterSettingsFrame::Rows() const {
  // Starts from the catalogue and overlays each row's mark and shown value from the grid; a row
  // without an item keeps its default.
  TParameterRows rows = DefaultParameterRows();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r);
    if (const auto* mark = grid_->item(row, 1))
      rows[r].marked = mark->text() == QLatin1String("1");
    if (const auto* value = grid_->item(row, 2))
      rows[r].shown = value->text().toStdString();
  }
  return rows;
}

void TPrinterSettingsFrame::SetRows(const TParameterRows& rows) {
  // Stops at the shorter of the list and the grid; the name column is left alone.
  for (std::size_t r = 0; r < rows.size() && r < static_cast<std::size_t>(grid_->rowCount()); ++r) {
    const int row = static_cast<int>(r);
    grid_->item(row, 1)->setText(rows[r].marked ? QStringLiteral("1") : QStringLiteral("0"));
    grid_->item(row, 2)->setText(Q(rows[r].shown));
  }
}

void TPrinterSettingsFrame::ClearInputs() {
  TDeclaredSendOrReadFrame::ClearInputs();
  FillDefaults();
}

void TPrinterSettingsFrame::ProcessAnswer(const ByteString& answer) {
  // Cleared first, so an answer that fails in CheckedAnswer or ApplyParametersAnswer leaves no
  // numbers from an earlier read.
  outOfRange_.clear();
  CloseEditor();
  // The answer is applied over the current rows, so marks and values it does not cover stay as
  // they are.
  TParameterRows rows = Rows();
  const auto result = ApplyParametersAnswer(rows, CheckedAnswer(answer),
                                            RequireController().Options().characterSet);
  SetRows(rows);
  hasRead_ = true;
  outOfRange_ = result.outOfRange;
  if (!outOfRange_.empty())
    TParameterPagePrompts::Warn(this, "Ostrzeżenie", OutOfRangeWarning(outOfRange_));
}

QWidget* TPrinterSettingsFrame::OpenEditor() const {
  if (editorRow_ < 0)
    return nullptr;
  // openPersistentEditor sets the editor as the cell's index widget, so it is found there.
  return grid_->indexWidget(grid_->model()->index(editorRow_, 2));
}

void TPrinterSettingsFrame::OpenEditorAt(int row) {
  // Reopening the same row is skipped, which keeps the editor and its focus in place.
  if (row == editorRow_)
    return;
  CloseEditor();
  QTableWidgetItem* item = grid_->item(row, 2);
  if (!item)
    return;
  // editorRow_ is set before the editor opens, so OpenEditor can find it right after.
  editorRow_ = row;
  grid_->openPersistentEditor(item);
  if (QWidget* editor = OpenEditor())
    editor->setFocus();
}

void TPrinterSettingsFrame::CloseEditor() {
  if (editorRow_ < 0)
    return;
  // Every change is in the cell already; the editor's focus leaving it on
  // the way out has nothing left to commit.
  if (QWidget* editor = OpenEditor())
    editor->removeEventFilter(delegate_);
  if (QTableWidgetItem* item = grid_->item(editorRow_, 2))
    grid_->closePersistentEditor(item);
  // -1 means that no editor is open.
  editorRow_ = -1;
}

void TPrinterSettingsFrame::ToggleMark(int row) {
  if (QTableWidgetItem* mark = grid_->item(row, 1)) {
    // Flips the row's mark between "1" and "0"; the header box is not updated.
    mark->setText(mark->text() == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
  }
}

void TPrinterSettingsFrame::ToggleAllMarks() {
  // The header flips by its own flag, not by the current marks: the first click marks every row,
  // the next one clears every mark.
  allMarked_ = !allMarked_;
  grid_->horizontalHeaderItem(1)->setText(allMarked_ ? kMarkedHeader : kUnmarkedHeader);
  for (int r = 0; r < grid_->rowCount(); ++r)
    grid_->item(r, 1)->setText(allMarked_ ? QStringLiteral("1") : QStringLiteral("0"));
}

void TPrinterSettingsFrame::CommandVersionChanged(int index) {
  // Index 1 reads a range of parameters; only then are the bounds editable.
  const bool range = index == 1;
  for (const char* name : {"FromParameter", "ToParameter"}) {
    if (QWidget* w = Control(name))
      w->setEnabled(range);
  }
  if (range) {
    // Choosing the range resets the bounds to 0 and kLastParameterNumber; going back to index 0
    // only disables them and keeps their text.
    if (auto* from = qobject_cast<QLineEdit*>(Control("FromParameter")))
      from->setText(QStringLiteral("0"));
    if (auto* to = qobject_cast<QLineEdit*>(Control("ToParameter")))
      to->setText(QString::number(kLastParameterNumber));
  }
}

void TPrinterSettingsFrame::Search() {
  const auto text = TParameterPagePrompts::AskText(
      this, "Wyszukaj parametr", "Nazwa parametru ma zawierać tekst", lastSearch_.toStdString());
  if (!text)
    return;
  // Stored in upper case, and SearchNext compares upper-cased names, so the search ignores case.
  lastSearch_ = Q(*text).toUpper();
  SearchNext();
}

void TPrinterSettingsFrame::SearchNext() {
  // Nothing to look for before a first search, or after an accepted empty text.
  if (lastSearch_.isEmpty())
    return;
  const int rows = grid_->rowCount();
  const int current = grid_->currentRow();
  // From the row after the current one to the last, then from the first to
  // the one before it.
  for (int step = 1; step < rows + (current < 0 ? 1 : 0); ++step) {
    // With 5 rows and row 3 current, steps 1 to 4 give rows 4, 0, 1 and 2; the current row itself
    // is not checked. With no current row, steps 1 to 5 give rows 0 to 4.
    const int row = current < 0 ? step - 1 : (current + step) % rows;
    if (grid_->item(row, 0)->text().toUpper().contains(lastSearch_)) {
      // Making the value cell current also opens its editor through the currentCellChanged
      // handler.
      grid_->setCurrentCell(row, 2);
      grid_->scrollToItem(grid_->item(row, 2));
      return;
    }
  }
}

void TPrinterSettingsFrame::SaveToFile(const std::string& path) {
  SaveParametersFile(path, Rows());
}

void TPrinterSettingsFrame::LoadFromFile(const std::string& path) {
  CloseEditor();
  TParameterRows rows = Rows();
  // The file is read over the current rows, so parameters it does not name keep their grid values.
  const auto load = LoadParametersFile(path, rows);
  SetRows(rows);
  // The load report is shown only when it is not empty.
  if (const std::string report = ParametersLoadReport(load); !report.empty())
    TFramePrompts::ShowMessage(this, report);
}

bool TPrinterSettingsFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched == grid_->viewport() && event->type() == QEvent::Wheel) {
    // One line per wheel step.
    const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
    if (delta != 0) {
      QScrollBar* bar = grid_->verticalScrollBar();
      // One 120-unit step moves one row: +120 scrolls up one row, −240 scrolls down two, and
      // smaller steps still move one row.
      bar->setValue(bar->value() - (delta > 0 ? 1 : -1) * std::max(1, std::abs(delta) / 120));
    }
    // Every wheel event on the viewport is consumed, a zero vertical delta included, so the grid's
    // own wheel scrolling never runs.
    return true;
  }
  return TDeclaredSendOrReadFrame::eventFilter(watched, event);
}

void AddParameterPageWidgets(TPageWidgetTable& table) {
  // Page 74, the number the page is declared with, gets this frame.
  table[74].create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TPrinterSettingsFrame(spec, parent);
  };
}

}  // namespace kestra::frames
