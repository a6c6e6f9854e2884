// Copyright (c) 2026 Kestra workbench developers.
// Routines the pages share: input checks, NIP, grid layout, grid and INI files.
#include "frames/frame_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextEdit>

#include <algorithm>

#include "frames/frame_base.h"

namespace kestra::frames {

namespace {

// Changes only the Base colour of the palette, the background behind edit text.
void SetBase(QWidget* w, const QColor& colour) {
  QPalette p = w->palette();
  p.setColor(QPalette::Base, colour);
  w->setPalette(p);
}

// Takes the style's standard Base colour, not the widget's current palette. This undoes an earlier
// error colouring.
QColor WindowColour(const QWidget* w) {
  return w->style()->standardPalette().color(QPalette::Base);
}

QString Section(const QWidget* root) {
  return root->objectName();
}

// A grid column whose cells are picked from a list.
class TItemListDelegate : public QStyledItemDelegate {
 public:
  // Keeps its own copy of the item list, so the caller's vector may go away afterwards.
  TItemListDelegate(const std::vector<std::string>& items, QObject* parent)
      : QStyledItemDelegate(parent) {
    for (const auto& item : items) {
      items_ << QString::fromStdString(item);
    }
  }
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                        const QModelIndex&) const override {
    auto* combo = new QComboBox(parent);
    combo->addItems(items_);
    return combo;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* combo = static_cast<QComboBox*>(editor);
    // Text not in the list gives indexOf -1, which max turns into 0. Such a cell opens on the
    // first item.
    combo->setCurrentIndex(std::max<qsizetype>(0, items_.indexOf(index.data().toString())));
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    // The cell stores the chosen text, not its index.
    model->setData(index, static_cast<QComboBox*>(editor)->currentText());
  }

 private:
  QStringList items_;
};

}  // namespace

// A cell with no item reads as an empty string, so callers need not tell missing from blank.
QString CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

// Reuses an existing item so its flags and font survive. Creates an item only where none exists.
void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
  if (QTableWidgetItem* item = grid->item(row, column)) {
    item->setText(text);
  } else {
    grid->setItem(row, column, new QTableWidgetItem(text));
  }
}

void SetColumnItems(QTableWidget* grid, int column, const std::vector<std::string>& items) {
  // The delegate is parented to the grid, which deletes it with the grid.
  grid->setItemDelegateForColumn(column, new TItemListDelegate(items, grid));
}

void SetControlState(QWidget* control, bool enabled, bool visible, bool focus) {
  control->setVisible(visible);
  control->setEnabled(enabled);
  // Labels, check boxes and radio buttons keep their palette. Other controls are recoloured.
  const bool plain = qobject_cast<QLabel*>(control) || qobject_cast<QCheckBox*>(control) ||
                     qobject_cast<QRadioButton*>(control);
  if (!plain) {
    // A disabled control that has a parent takes the parent's Window colour and blends into the
    // page. An enabled or parentless control gets the style's standard Base.
    SetBase(control, enabled || !control->parentWidget()
                         ? WindowColour(control)
                         : control->parentWidget()->palette().color(QPalette::Window));
  }
  // Focus is taken only for a visible, enabled control in the active window, so a background
  // window never takes focus.
  if (focus && visible && enabled && control->window()->isActiveWindow()) {
    control->setFocus();
  }
}

bool CheckEditChars(QLineEdit* edit, bool emptyAllowed, const QString& allowedChars,
                    bool forceUpper, bool showMessage, const QColor& errorColour) {
  const QString text = edit->text();
  // Upper-casing takes priority. The text is replaced and false is returned without checking
  // characters on this pass.
  if (forceUpper && text != text.toUpper()) {
    edit->setText(text.toUpper());
    edit->setCursorPosition(edit->text().size());
    return false;
  }
  if (!allowedChars.isEmpty()) {
    // Scans from the end and removes only the last disallowed character per call. With allowed
    // "0123456789", "12a4b" becomes "12a4" and returns false.
    for (int i = text.size() - 1; i >= 0; --i) {
      if (!allowedChars.contains(text[i])) {
        SetBase(edit, errorColour);
        if (showMessage) {
          TFramePrompts::ShowError(
              edit->window(),
              "Pole to może zawierać jedynie następujące znaki: " + allowedChars.toStdString());
        }
        QString cut = text;
        cut.remove(i, 1);
        edit->setText(cut);
        edit->setCursorPosition(cut.size());
        return false;
      }
    }
  }
  // This is reached only when every character passed. An empty text fails only when emptyAllowed
  // is false.
  if (text.isEmpty() && !emptyAllowed) {
    SetBase(edit, errorColour);
    return false;
  }
  // A passing edit regains the standard Base colour, clearing any earlier error colour.
  SetBase(edit, WindowColour(edit));
  return true;
}

std::optional<int> NipCheckDigit(const std::string& nip) {
  // Only the first 9 characters are weighted, and any extra characters are ignored. For
  // "111111111" the weights sum to 45, and 45 % 11 % 10 gives 1.
  static const int weights[9] = {6, 5, 7, 2, 3, 4, 5, 6, 7};
  if (nip.size() < 9) {
    return std::nullopt;
  }
  int sum = 0;
  for (int i = 0; i < 9; ++i) {
    // A non-digit in the first nine gives no check digit. IsValidNip then treats the number as
    // having a wrong check digit.
    if (nip[i] < '0' || nip[i] > '9') {
      return std::nullopt;
    }
    sum += (nip[i] - '0') * weights[i];
  }
  return sum % 11 % 10;
}

bool IsValidNip(const std::string& nip, bool ask, QWidget* window) {
  // A length other than 10 is rejected before any question is asked.
  if (nip.size() != 10) {
    return false;
  }
  const char* caption = "Nieprawidłowy NIP";
  // The zero-digit rules are enforced only when `ask` is set. A "No" rejects; a "Yes" continues to
  // the check-digit test.
  if (ask && nip[0] == '0' &&
      !TFramePrompts::AskYesNo(window,
                               "Pierwsza cyfra NIP nie może być zerowa.\r\nCzy pomimo to chcesz "
                               "wprowadzić taki NIP?",
                               caption)) {
    return false;
  }
  if (ask && nip[1] == '0' && nip[2] == '0' &&
      !TFramePrompts::AskYesNo(window,
                               "Druga i trzecia cyfra NIP nie mogą jednocześnie być zerowe.\r\n"
                               "Czy pomimo to chcesz wprowadzić taki NIP?",
                               caption)) {
    return false;
  }
  const auto digit = NipCheckDigit(nip);
  // Compares the tenth character with the computed digit. "1111111111" matches, since the digit is
  // 1.
  if (digit && nip[9] == static_cast<char>('0' + *digit)) {
    return true;
  }
  // On a mismatch the user may still accept when `ask` is set. Without `ask` the result is false.
  return ask && TFramePrompts::AskYesNo(window,
                                        "Cyfra kontrolna NIP " + nip +
                                            " nie jest prawidłowa.\r\nCzy pomimo to chcesz "
                                            "wprowadzić taki NIP?",
                                        caption);
}

bool CheckNipEdit(QLineEdit* edit, const QColor& errorColour, bool showMessage) {
  // Hyphens pass the character check and are stripped below, so "123-456-32-18" is checked as ten
  // digits.
  if (!CheckEditChars(edit, true, QStringLiteral("01234567890-"), false, showMessage,
                      errorColour)) {
    return false;
  }
  QString digits = edit->text();
  digits.remove(QLatin1Char('-'));
  // An empty edit passes the character check but fails here, since it is not 10 digits, and gets
  // the error colour.
  const bool ok = digits.size() == 10 && IsValidNip(digits.toStdString(), true, edit->window());
  SetBase(edit, ok ? WindowColour(edit) : errorColour);
  return ok;
}

TColumnLayout ColumnLayout(int count, int pageWidth) {
  TColumnLayout layout;
  // Zero or negative counts give an empty layout with no lefts.
  if (count <= 0) {
    return layout;
  }
  // Four-pixel gaps sit before, between and after the columns. For 3 columns on 400 px: width
  // (400-12-4)/3 = 128, lefts 4, 136, 268.
  layout.width = (pageWidth - 4 * count - 4) / count;
  int left = 4;
  for (int i = 0; i < count; ++i) {
    layout.lefts.push_back(left);
    left += layout.width + 4;
  }
  return layout;
}

void FitColumns(QTableWidget* grid) {
  const QFontMetrics metrics(grid->font());
  int total = 0;
  std::vector<int> widths(grid->columnCount(), 0);
  for (int c = 0; c < grid->columnCount(); ++c) {
    for (int r = 0; r < grid->rowCount(); ++r) {
      // Each column takes its widest cell text plus 8 px of padding, from the grid's font.
      widths[c] = std::max(widths[c], metrics.horizontalAdvance(CellText(grid, r, c)) + 8);
    }
    total += widths[c];
  }
  const int client = grid->viewport()->width();
  // Spare viewport width is shared equally, truncated. With client 300 and widths 50 and 130,
  // extra is 60, giving 110 and 190. Wider content gets no extra.
  const int extra =
      total < client && grid->columnCount() > 0 ? (client - total) / grid->columnCount() : 0;
  for (int c = 0; c < grid->columnCount(); ++c) {
    grid->setColumnWidth(c, widths[c] + extra);
  }
}

int LastUsedRow(const QTableWidget* grid) {
  // Scans from the bottom. It returns 0 both for a grid whose only text is in row 0 and for a
  // wholly empty grid.
  for (int r = grid->rowCount() - 1; r >= 0; --r) {
    for (int c = 0; c < grid->columnCount(); ++c) {
      if (!CellText(grid, r, c).isEmpty()) {
        return r;
      }
    }
  }
  // An empty grid also lands here, so callers must check row 0 to tell the two cases apart.
  return 0;
}

void ClearGrid(QTableWidget* grid) {
  // Only the text is blanked. Items, row count and delegates stay.
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = 0; c < grid->columnCount(); ++c) {
      if (QTableWidgetItem* item = grid->item(r, c)) {
        item->setText(QString());
      }
    }
  }
}

namespace {

// INI text of a grid: one section per column, keys in row order.
QByteArray GridIni(const QTableWidget* grid) {
  QByteArray out;
  const int last = LastUsedRow(grid);
  // Distinguishes an empty grid from one using only row 0, because LastUsedRow returns 0 for both.
  const bool any = !(last == 0 && [&] {
    for (int c = 0; c < grid->columnCount(); ++c) {
      if (!CellText(grid, 0, c).isEmpty()) {
        return false;
      }
    }
    return true;
  }());
  for (int c = 0; c < grid->columnCount(); ++c) {
    out += "[Column_" + QByteArray::number(c) + "]\r\n";
    // An empty grid still writes each column header, but no Row keys.
    if (any) {
      for (int r = 0; r <= last && r < grid->rowCount(); ++r) {
        QString value = CellText(grid, r, c);
        // Line breaks in cells become spaces so each value stays on one INI line.
        value.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        out += "Row_" + QByteArray::number(r) + "=" + value.toUtf8() + "\r\n";
      }
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace

bool SaveGridToFile(const QTableWidget* grid, const QString& fileName) {
  // Sections of other columns in an existing file are kept: only the grid's
  // own columns are erased and written again.
  QByteArray kept;
  QFile old(fileName);
  // An unreadable or missing file simply leaves nothing to keep.
  if (old.open(QIODevice::ReadOnly)) {
    bool skip = false;
    const QList<QByteArray> lines = old.readAll().split('\n');
    for (QByteArray line : lines) {
      line = line.trimmed();
      if (line.startsWith('[')) {
        bool ok = false;
        // Strips "[Column_" and the closing bracket. A section names one of this grid's columns
        // only when its number parses and lies below columnCount.
        const int column =
            line.startsWith("[Column_") ? line.mid(8, line.size() - 9).toInt(&ok) : -1;
        skip = ok && column >= 0 && column < grid->columnCount();
      }
      // Lines of skipped sections and blank lines are dropped. Other sections are kept with CRLF
      // endings.
      if (!skip && !line.isEmpty()) {
        kept += line + "\r\n";
      }
    }
  }
  // QSaveFile writes to a temporary file, and commit replaces the target only if every write
  // succeeded.
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly)) {
    return false;
  }
  file.write(kept);
  file.write(GridIni(grid));
  return file.commit();
}

bool LoadGridFromFile(QTableWidget* grid, const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    return false;
  }
  // The grid is cleared only after the file opens, so a failed open leaves its contents untouched.
  ClearGrid(grid);
  int column = -1;
  int row = 0;
  for (QByteArray line : file.readAll().split('\n')) {
    if (line.endsWith('\r')) {
      line.chop(1);
    }
    if (line.startsWith('[')) {
      bool ok = false;
      // Any other section header sets column -1, so its lines are ignored.
      column = line.startsWith("[Column_") ? line.mid(8, line.indexOf(']') - 8).toInt(&ok) : -1;
      if (!ok) {
        column = -1;
      }
      // Each section restarts at row 0. Key names are not read; only the order of the values
      // counts.
      row = 0;
      continue;
    }
    const int eq = line.indexOf('=');
    // Lines without '=' and values for columns the grid lacks are skipped.
    if (column < 0 || column >= grid->columnCount() || eq < 0) {
      continue;
    }
    // Values go into rows 0, 1, ... in the order they stand in the file.
    if (row >= grid->rowCount()) {
      // The grid grows to fit, but rows beyond the file are never removed.
      grid->setRowCount(row + 1);
    }
    SetCell(grid, row++, column, QString::fromUtf8(line.mid(eq + 1)));
  }
  return true;
}

void SaveGridWithDialog(QTableWidget* grid, const QString& defaultExt, const QString& filter,
                        const QString& title, const std::string& failure) {
  QFileDialog dialog(grid->window(), title, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultExt);
  // A cancelled dialog is silent. The failure text appears only when writing the chosen file
  // fails.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() &&
      !SaveGridToFile(grid, dialog.selectedFiles().front())) {
    TFramePrompts::ShowError(grid->window(), failure);
  }
}

void LoadGridWithDialog(QTableWidget* grid, const QString& defaultExt, const QString& filter,
                        const QString& title, const std::string& failure) {
  QFileDialog dialog(grid->window(), title, QString(), filter);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setDefaultSuffix(defaultExt);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // As with saving, only a file that cannot be opened shows the failure text.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() &&
      !LoadGridFromFile(grid, dialog.selectedFiles().front())) {
    TFramePrompts::ShowError(grid->window(), failure);
  }
}

void SaveControlsToIni(QWidget* root, QSettings& file) {
  // The whole section is erased first, so keys of controls that no longer exist do not linger.
  file.remove(Section(root));
  file.beginGroup(Section(root));
  // findChildren is recursive, so controls nested at any depth are saved. Unnamed widgets and
  // those with Qt's internal "qt_" names are skipped.
  for (QWidget* w : root->findChildren<QWidget*>()) {
    const QString n = w->objectName();
    if (n.isEmpty() || n.startsWith(QLatin1String("qt_"))) {
      continue;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // A masked edit holds a password: it never reaches the file.
      if (!qobject_cast<QComboBox*>(e->parentWidget()) &&
          !qobject_cast<QDateTimeEdit*>(e->parentWidget()) && e->echoMode() == QLineEdit::Normal) {
        file.setValue(n, e->text());
      }
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      file.setValue(n, c->isChecked());
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
      file.setValue(n, cb->currentIndex());
    } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
      file.setValue(n, d->dateTime());
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      const QStringList lines = m->toPlainText().split(QLatin1Char('\n'));
      // Splitting an empty text yields one empty line, so empty text is stored as 0 lines.
      const int count = m->toPlainText().isEmpty() ? 0 : static_cast<int>(lines.size());
      file.setValue(n + QStringLiteral("_Lines"), count);
      for (int i = 0; i < count; ++i) {
        file.setValue(n + QStringLiteral("_Line_") + QString::number(i), lines[i]);
      }
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
      for (int i = 0; i < l->count(); ++i) {
        // Only checkable items are stored, keyed by position, so reordering the list changes which
        // item a key matches.
        if (l->item(i)->flags() & Qt::ItemIsUserCheckable) {
          file.setValue(n + QStringLiteral("_Checked_") + QString::number(i),
                        l->item(i)->checkState() == Qt::Checked);
        }
      }
    } else if (auto* g = qobject_cast<QTableWidget*>(w)) {
      const int last = LastUsedRow(g);
      // The key stores the last used row index, not a count. A grid using rows 0 to 2 stores 2 and
      // writes three rows of cells.
      file.setValue(n + QStringLiteral("_Rows"), last);
      for (int r = 0; r <= last; ++r) {
        for (int c = 0; c < g->columnCount(); ++c) {
          file.setValue(n + QStringLiteral("_Cell_%1_%2").arg(c).arg(r), CellText(g, r, c));
        }
      }
    }
  }
  file.endGroup();
}

void LoadControlsFromIni(QWidget* root, QSettings& file) {
  file.beginGroup(Section(root));
  for (QWidget* w : root->findChildren<QWidget*>()) {
    const QString n = w->objectName();
    if (n.isEmpty() || n.startsWith(QLatin1String("qt_"))) {
      continue;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      // A missing key keeps the control's current value, here and for the other controls.
      if (file.contains(n)) {
        e->setText(file.value(n).toString());
      }
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
      if (file.contains(n)) {
        c->setChecked(file.value(n).toBool());
      }
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
      bool ok = false;
      const int index = file.value(n).toInt(&ok);
      // -1 is accepted as "no selection". Out-of-range or missing values leave the combo as it is.
      if (ok && index >= -1 && index < cb->count()) {
        cb->setCurrentIndex(index);
      }
    } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
      const QDateTime value = file.value(n).toDateTime();
      if (value.isValid()) {
        d->setDateTime(value);
      }
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      bool ok = false;
      // A missing _Lines key leaves the text unchanged. A present one rebuilds the text from
      // exactly that many line keys.
      const int count = file.value(n + QStringLiteral("_Lines")).toInt(&ok);
      if (ok) {
        QStringList lines;
        for (int i = 0; i < count; ++i) {
          lines << file.value(n + QStringLiteral("_Line_") + QString::number(i)).toString();
        }
        m->setPlainText(lines.join(QLatin1Char('\n')));
      }
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
      for (int i = 0; i < l->count(); ++i) {
        const QString key = n + QStringLiteral("_Checked_") + QString::number(i);
        if (file.contains(key)) {
          l->item(i)->setCheckState(file.value(key).toBool() ? Qt::Checked : Qt::Unchecked);
        }
      }
    } else if (auto* g = qobject_cast<QTableWidget*>(w)) {
      bool ok = false;
      const int last = file.value(n + QStringLiteral("_Rows")).toInt(&ok);
      // A missing or negative row marker leaves this grid untouched.
      if (!ok || last < 0) {
        continue;
      }
      if (g->rowCount() <= last) {
        g->setRowCount(last + 1);
      }
      for (int r = 0; r < g->rowCount(); ++r) {
        for (int c = 0; c < g->columnCount(); ++c) {
          const QString key = n + QStringLiteral("_Cell_%1_%2").arg(c).arg(r);
          // Rows past the stored last row are blanked. Stored rows take saved cells, and a missing
          // cell key keeps its current text.
          if (r > last) {
            SetCell(g, r, c, QString());
          } else if (file.contains(key)) {
            SetCell(g, r, c, file.value(key).toString());
          }
        }
      }
    }
  }
  file.endGroup();
}

}  // namespace kestra::frames
