// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the family printers' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3,
// tunnelling and the second port.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

#include "frames/frame_base.h"
#include "frames/frame_tools.h"
#include "frames/page_declaration.h"
#include "frames/rtf_editor.h"
#include "frames/special_answers.h"
#include "frames/special_pages.h"
#include "frames/special_widgets.h"
#include "frames/tick_cell_delegate.h"

namespace kestra::frames {

namespace {

// Gives the declared page as a widget, so new holders and buttons can be parented to it. The
// dynamic_cast gives null when the page object is not a QWidget.
QWidget* PageWidget(TDeclaredPage& page) {
  return dynamic_cast<QWidget*>(&page);
}

// The object name lets the button be found by name later. It is appended after the row's stretch,
// so buttons line up on the right in the order they are added.
QPushButton* AddButton(QWidget* parent, QHBoxLayout* row, const QString& text, const char* name) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  row->addWidget(b);
  return b;
}

// The holder becomes a whole-width row at the current end of the form, with zero margins so it
// aligns with the other rows. The stretch goes in first, so every button added after it is pushed
// to the right.
QHBoxLayout* ButtonRow(TDeclaredPage& page) {
  auto* holder = new QWidget(PageWidget(page));
  auto* row = new QHBoxLayout(holder);
  row->setContentsMargins(0, 0, 0, 0);
  page.Form()->addRow(holder);
  row->addStretch();
  return row;
}

// "Opis (*.x)|*.x|Wszystkie pliki (*.*)|*.*" as the file dialog wants it.
QString DialogFilter(const char* filter) {
  const QStringList parts = QString::fromUtf8(filter).split(QLatin1Char('|'));
  QStringList out;
  // Stepping by two keeps only the descriptions, since Qt's dialog reads the patterns from the
  // parentheses. For example, "Opis (*.x)|*.x|Wszystkie pliki (*.*)|*.*" splits into four parts,
  // keeps parts 0 and 2, and gives "Opis (*.x);;Wszystkie pliki (*.*)".
  for (int i = 0; i < parts.size(); i += 2) {
    out << parts[i];
  }
  return out.join(QStringLiteral(";;"));
}

// The "Kwotowa" column: a box, ticked when the cell holds "1", toggled by a click.
class TMarkColumn : public TTickCellDelegate {
 public:
  using TTickCellDelegate::TTickCellDelegate;
  // Without an editor, a double-click opens no text field. The cell changes only through the
  // cellClicked handler that ConcessionsPage connects for this column.
  QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override {
    return nullptr;  // never edited as text
  }
};

}  // namespace

namespace special {

bool LoadSpecialGridFile(QTableWidget* grid, const QString& fileName, std::string* skippedMessage) {
  QFile file(fileName);
  // Both a file that cannot be opened and one larger than kMaxGridFileBytes give false before
  // anything is cleared, so the grid keeps its old contents.
  if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kMaxGridFileBytes)) {
    return false;
  }
  const QByteArray bytes = file.readAll();
  // The parser is given the grid's column count. The loop below then reads that many cells from
  // every parsed row, so it relies on the parsed rows being at least that wide.
  const TGridFile loaded = ParseGridFile(
      std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), grid->columnCount());
  // Clearing comes first, so rows past the end of the file are left empty rather than keeping old
  // text.
  ClearGrid(grid);
  // The row count only grows. A 10-row grid loading a 3-row file keeps 10 rows, and the last 7 are
  // empty after the clear.
  if (static_cast<int>(loaded.grid.size()) > grid->rowCount()) {
    grid->setRowCount(static_cast<int>(loaded.grid.size()));
  }
  for (int r = 0; r < static_cast<int>(loaded.grid.size()); ++r) {
    for (int c = 0; c < grid->columnCount(); ++c) {
      SetCell(grid, r, c, QString::fromStdString(loaded.grid[r][c]));
    }
  }
  // The message is optional: a null pointer skips it.
  if (skippedMessage) {
    *skippedMessage = SkippedLinesMessage(loaded.skipped);
  }
  return true;
}

// "Wyczyść", "Zapisz do pliku..." and "Odczytaj z pliku..." under a grid page's grid.
void AddGridFileButtons(TDeclaredPage& page, const TGridFileKind& kind) {
  // The grid is found by the name held in the kind. If that control is missing or is not a table,
  // the page gets no buttons.
  auto* grid = qobject_cast<QTableWidget*>(page.Control(kind.grid));
  if (!grid) {
    return;
  }
  QWidget* window = PageWidget(page);
  QHBoxLayout* row = ButtonRow(page);
  // The grid is the context object of each connection, so the handlers go away together with the
  // grid.
  QObject::connect(AddButton(window, row, QStringLiteral("Wyczyść"), "ButtonClear"),
                   &QPushButton::clicked, grid, [grid] { ClearGrid(grid); });
  // The filter and extension are worked out once here and copied into both handlers. The kind is
  // copied as well, so its texts are read when a button is clicked.
  const QString filter = DialogFilter(kind.filter);
  const QString ext = QString::fromUtf8(kind.extension);
  QObject::connect(AddButton(window, row, QStringLiteral("Zapisz do pliku..."), "ButtonSaveGrid"),
                   &QPushButton::clicked, grid, [grid, filter, ext, kind] {
                     SaveGridWithDialog(grid, ext, filter, QString::fromUtf8(kind.saveTitle),
                                        kind.saveFailure);
                   });
  QObject::connect(AddButton(window, row, QStringLiteral("Odczytaj z pliku..."), "ButtonLoadGrid"),
                   &QPushButton::clicked, grid, [grid, filter, ext, kind] {
                     // The dialog accepts only one file that already exists. An extension typed
                     // without a suffix gets `ext` added.
                     QFileDialog dialog(grid->window(), QString::fromUtf8(kind.loadTitle),
                                        QString(), filter);
                     dialog.setAcceptMode(QFileDialog::AcceptOpen);
                     dialog.setDefaultSuffix(ext);
                     dialog.setFileMode(QFileDialog::ExistingFile);
                     // A cancelled dialog, or one with no selection, returns without touching the
                     // grid.
                     if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
                       return;
                     }
                     std::string skipped;
                     // A read failure shows the kind's error text. A successful load that skipped
                     // lines shows the skipped-lines message. A clean load shows nothing.
                     if (!LoadSpecialGridFile(grid, dialog.selectedFiles().front(), &skipped)) {
                       TFramePrompts::ShowError(grid->window(), kind.loadFailure);
                     } else if (!skipped.empty()) {
                       TFramePrompts::ShowMessage(grid->window(), skipped);
                     }
                   });
}

}  // namespace special

namespace {

void ConcessionsPage(TDeclaredPage& page) {
  auto* grid = qobject_cast<QTableWidget*>(page.Control("Concessions"));
  if (!grid) {
    return;
  }
  // The grid parents the delegate. Column 3 therefore paints as a box and opens no text editor.
  grid->setItemDelegateForColumn(3, new TMarkColumn(grid));
  // A click on column 3 turns "1" into an empty cell. Anything else, including "0" or an empty
  // cell, becomes "1", the only value the box paints as ticked.
  QObject::connect(grid, &QTableWidget::cellClicked, grid, [grid](int row, int column) {
    if (column == 3) {
      SetCell(grid, row, 3,
              CellText(grid, row, 3) == QLatin1String("1") ? QString() : QStringLiteral("1"));
    }
  });
  // The concessions grid uses the first grid-file kind.
  special::AddGridFileButtons(page, special::GridFileKinds()[0]);
}

void RowVisible(TDeclaredPage& page, const char* name, bool visible) {
  // A name with no control does nothing. Otherwise the field is hidden or shown together with its
  // form label.
  if (QWidget* w = page.Control(name)) {
    page.Form()->setRowVisible(w, visible);
  }
}

// Page 130: the command form decides the inputs shown; the additional information is the
// rich-text box of the header editors.
void TicketLinePage(TDeclaredPage& page) {
  auto* command = qobject_cast<QComboBox*>(page.Control("CommandType"));
  auto* discount = qobject_cast<QComboBox*>(page.Control("DiscountType"));
  auto* charged = qobject_cast<QCheckBox*>(page.Control("ChargeCheckBox"));
  auto* concession = qobject_cast<QComboBox*>(page.Control("ConcessionType"));
  auto* info = qobject_cast<QPlainTextEdit*>(page.Control("AdditionalInformations"));
  // All five controls are needed. If any one is missing, the whole page is left as declared,
  // including the rich-text editor and the "ValidTo" date.
  if (!command || !discount || !charged || !concession || !info) {
    return;
  }
  QWidget* holder = PageWidget(page);
  // Command index 1 is treated as l3 and index 2 as l4. Any other index, such as 0, shows only
  // ConcessionIndex among these rows. With index 2, ConcessionIndex is hidden, and ConcessionValue
  // shows only when the concession type is not at index 0. The lambda holds the page by reference,
  // so the page must outlive `holder`, which ends the connections.
  const auto apply = [&page, command, discount, charged, concession] {
    const int form = command->currentIndex();
    const bool l3 = form == 1, l4 = form == 2;
    RowVisible(page, "DiscountType", l3 || l4);
    RowVisible(page, "Discount", (l3 || l4) && discount->currentIndex() != 0);
    RowVisible(page, "ChargeCheckBox", l3 || l4);
    RowVisible(page, "Charge", (l3 || l4) && charged->isChecked());
    RowVisible(page, "ConcessionIndex", !l4);
    RowVisible(page, "ConcessionRefund", l3);
    RowVisible(page, "ConcessionType", l4);
    RowVisible(page, "ConcessionValue", l4 && concession->currentIndex() != 0);
    RowVisible(page, "Rounding", l4);
    RowVisible(page, "ConcessionName", l4);
    RowVisible(page, "ConcessionGroupName", l4);
    RowVisible(page, "StornoFlag", l3 || l4);
  };
  // Every input that a rule reads re-runs the rules. The direct call below sets the rows for the
  // starting values before the person touches anything.
  QObject::connect(command, &QComboBox::currentIndexChanged, holder, apply);
  QObject::connect(discount, &QComboBox::currentIndexChanged, holder, apply);
  QObject::connect(concession, &QComboBox::currentIndexChanged, holder, apply);
  QObject::connect(charged, &QCheckBox::toggled, holder, apply);
  apply();

  // The editor is what the person sees; the declared text follows it both ways, so the
  // page's command, its settings and a cleared page all see the same text.
  RowVisible(page, "AdditionalInformations", false);
  // The editor is added as a new row at the end of the form and stands in for the hidden
  // plain-text field.
  auto* editor = new TRTFEditorFrame(holder);
  editor->setObjectName(QStringLiteral("AdditionalInformationsEditor"));
  page.Form()->addRow(QStringLiteral("Dodatkowe informacje"), editor);
  // The inequality checks stop the echo. An editor change sets the text box, whose textChanged
  // signal then finds the editor already holding that text and stops there.
  QObject::connect(editor, &TRTFEditorFrame::changed, info, [editor, info] {
    const QString text = QString::fromStdString(editor->GetRTFText());
    if (info->toPlainText() != text) {
      info->setPlainText(text);
    }
  });
  QObject::connect(info, &QPlainTextEdit::textChanged, editor, [editor, info] {
    const std::string text = info->toPlainText().toStdString();
    if (editor->GetRTFText() != text) {
      editor->SetRTFText(text);
    }
  });
  // "Ważny do" starts tomorrow whenever the page is made.
  if (auto* to = qobject_cast<QDateTimeEdit*>(page.Control("ValidTo"))) {
    // Midnight at the start of tomorrow's local date replaces any value the declaration gave.
    to->setDateTime(QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)));
  }
}

void PublicKeysPage(TDeclaredPage& page) {
  auto* keys = qobject_cast<QPlainTextEdit*>(page.Control("Keys"));
  if (!keys) {
    return;
  }
  QWidget* window = PageWidget(page);
  QHBoxLayout* row = ButtonRow(page);
  // Clear empties the keys box, and Copy puts its whole text on the system clipboard.
  QObject::connect(AddButton(window, row, QStringLiteral("Wyczyść"), "ButtonClear"),
                   &QPushButton::clicked, keys, [keys] { keys->clear(); });
  QObject::connect(AddButton(window, row, QStringLiteral("Skopiuj"), "ButtonCopy"),
                   &QPushButton::clicked, keys,
                   [keys] { QApplication::clipboard()->setText(keys->toPlainText()); });
}

}  // namespace

void AddSpecialPageWidgets(TPageWidgetTable& table) {
  // Pages are keyed by number: 128, 129 and 100 get grid-file kinds 0, 1 and 2, 130 gets the
  // ticket-line rules, and 142 gets the key buttons. Other entries are left as they are.
  table[128].customize = ConcessionsPage;
  table[129].customize = [](TDeclaredPage& page) {
    special::AddGridFileButtons(page, special::GridFileKinds()[1]);
  };
  table[100].customize = [](TDeclaredPage& page) {
    special::AddGridFileButtons(page, special::GridFileKinds()[2]);
  };
  table[130].customize = TicketLinePage;
  table[142].customize = PublicKeysPage;
}

}  // namespace kestra::frames
