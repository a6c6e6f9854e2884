// Copyright (c) 2026 Kestra workbench developers.
// The page snapshot: the state of a sheet's inputs, to edit a recorded operation in its page.
#include "sequences/snapshot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>

#include <map>
#include <optional>

namespace kestra::sequences {

namespace {

// --- Writing --------------------------------------------------------------------

QString Line(const QString& property, const QString& value) {
  // Property lines are indented by two spaces and end in CR LF; TStateReader parses this layout
  // back.
  return QStringLiteral("  %1 = %2\r\n").arg(property, value);
}

QString Bool(bool on) {
  return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Each line is quoted on its own indented line inside parentheses. An empty QStringList gives
// "()".
QString Strings(const QStringList& lines) {
  QString out = QStringLiteral("(");
  for (const QString& l : lines) {
    out += QStringLiteral("\r\n    ") + QuoteText(l);
  }
  return out + QStringLiteral(")");
}

// Values lines have no indent and no quoting; ValueOf reads them back by key.
QString ValueLine(const QString& key, const QString& value) {
  return key + QStringLiteral(" = ") + value + QStringLiteral("\r\n");
}

// Decides which widgets are recorded whole. Walk never descends into a widget this accepts.
bool IsRecordedKind(const QWidget* w) {
  // A masked edit holds a secret (a certificate's password): it never goes
  // into an operation file.
  if (auto* e = qobject_cast<const QLineEdit*>(w); e && e->echoMode() != QLineEdit::Normal) {
    return false;
  }
  // QAbstractSpinBox also admits QSpinBox, QDoubleSpinBox and QDateTimeEdit, each of which has its
  // own branch in Capture.
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QListWidget*>(w) || qobject_cast<const QLabel*>(w) ||
         qobject_cast<const QTableWidget*>(w);
}

bool Findable(const QWidget* w) {
  const QString name = w->objectName();
  // Restoring finds widgets by name, so unnamed widgets are left out, and so are names starting
  // with "qt_".
  return !name.isEmpty() && !name.startsWith(QStringLiteral("qt_"));
}

// Builds two texts. Snapshot is an "object name: class" block of property lines closed by "end".
// Values holds plain key = value lines, used only for combo boxes and grids.
TSequenceControl Capture(QWidget* w) {
  QString text = QStringLiteral("object %1: %2\r\n")
                     .arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
  QString values;
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    text += Line(QStringLiteral("Text"), QuoteText(e->text()));
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (c->isEditable()) {
      text += Line(QStringLiteral("Text"), QuoteText(c->currentText()));
    }
    // A combo's index and Style go to Values, not to Snapshot. Style is 0 when the combo is
    // editable and 2 otherwise; Restore reads only ItemIndex.
    values = ValueLine(QStringLiteral("ItemIndex"), QString::number(c->currentIndex())) +
             ValueLine(QStringLiteral("Style"), QString::number(c->isEditable() ? 0 : 2));
  } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
    text += Line(QStringLiteral("DateTime"),
                 QuoteText(d->dateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))));
  } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
    text += Line(QStringLiteral("Value"), QString::number(s->value()));
  } else if (auto* f = qobject_cast<QDoubleSpinBox*>(w)) {
    // Seventeen significant digits let the double round-trip exactly; the number is quoted as
    // text.
    text += Line(QStringLiteral("Value"), QuoteText(QString::number(f->value(), 'g', 17)));
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (b->isCheckable()) {
      text += Line(QStringLiteral("Checked"), Bool(b->isChecked()));
    }
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    // Splitting on '\n' turns an empty editor into one empty item, which is written as ''.
    text +=
        Line(QStringLiteral("Lines.Strings"), Strings(p->toPlainText().split(QLatin1Char('\n'))));
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    text +=
        Line(QStringLiteral("Lines.Strings"), Strings(t->toPlainText().split(QLatin1Char('\n'))));
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    text += Line(QStringLiteral("ItemIndex"), QString::number(l->currentRow()));
    QStringList checked;
    for (int i = 0; i < l->count(); ++i) {
      // Only checkable items contribute, each as '1' or '0' in list order. Restore hands the flags
      // back to the checkable items in the same order.
      if (l->item(i)->flags() & Qt::ItemIsUserCheckable) {
        checked << (l->item(i)->checkState() == Qt::Checked ? QStringLiteral("'1'")
                                                            : QStringLiteral("'0'"));
      }
    }
    if (!checked.isEmpty()) {
      text += Line(QStringLiteral("Checked.Strings"),
                   QStringLiteral("(") + checked.join(QLatin1Char(' ')) + QStringLiteral(")"));
    }
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    text += Line(QStringLiteral("Caption"), QuoteText(label->text()));
  } else if (auto* g = qobject_cast<QTableWidget*>(w)) {
    // A grid goes only into Values: its size, then every cell column by column. A 2×1 grid gives
    // "Cells[0, 0]" and then "Cells[1, 0]". A missing item is written as an empty value.
    values = ValueLine(QStringLiteral("ColCount"), QString::number(g->columnCount())) +
             ValueLine(QStringLiteral("RowCount"), QString::number(g->rowCount()));
    for (int c = 0; c < g->columnCount(); ++c) {
      for (int r = 0; r < g->rowCount(); ++r) {
        const QTableWidgetItem* item = g->item(r, c);
        values += ValueLine(QStringLiteral("Cells[%1, %2]").arg(c).arg(r),
                            item ? item->text() : QString());
      }
    }
  }
  text += QStringLiteral("end");
  return {w->objectName().toStdString(), text.toStdString(), values.toStdString()};
}

void Walk(QWidget* parent, TSequenceControls& out) {
  for (QObject* child : parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Separate windows are skipped, so their inputs are never recorded with the sheet.
    if (!w || w->isWindow()) {
      continue;
    }
    if (IsRecordedKind(w)) {
      if (Findable(w)) {
        out.push_back(Capture(w));
      }
      continue;
    }
    Walk(w, out);
  }
}

// --- Reading --------------------------------------------------------------------

// The value of `key` in a Values text; empty when missing.
QString ValueOf(const QString& values, const QString& key) {
  // Finds the first "key = " without regard to case; the +3 skips " = ". For example, key RowCount
  // in "RowCount = 4\r\n" yields "4". Without a CR LF after it, the value runs to the end of the
  // text.
  const int at = values.indexOf(key + QStringLiteral(" = "), 0, Qt::CaseInsensitive);
  if (at < 0) {
    return {};
  }
  const int from = at + key.size() + 3;
  const int end = values.indexOf(QStringLiteral("\r\n"), from);
  return values.mid(from, end < 0 ? -1 : end - from);
}

std::optional<int> IntOf(const QString& text) {
  bool ok = false;
  // Surrounding spaces are trimmed. Anything that is not a whole integer gives nothing.
  const int v = text.trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}

// Parses a Snapshot text: an "object" header line, "name = value" lines, and nested object or
// inherited blocks each closed by "end".
class TStateReader {
 public:
  explicit TStateReader(const QString& text) : text_(text) {}

  // Property name -> value as written (strings unquoted, lists as their items).
  struct TValue {
    QString scalar;
    QStringList items;
    bool list = false;
  };
  std::map<QString, TValue> Read() {
    std::map<QString, TValue> out;
    SkipBlanks();
    if (!Word(QStringLiteral("object"))) {
      Fail();
    }
    SkipToLineEnd();
    // depth counts the open blocks. Properties of nested blocks are still parsed but dropped, and
    // Read returns at the "end" matching the header.
    int depth = 1;
    while (depth > 0) {
      SkipBlanks();
      if (AtEnd()) {
        Fail();
      }
      if (Word(QStringLiteral("end"))) {
        --depth;
        continue;
      }
      if (Word(QStringLiteral("object")) || Word(QStringLiteral("inherited"))) {
        SkipToLineEnd();
        ++depth;
        continue;
      }
      const QString name = Name();
      SkipSpaces();
      if (!Take(QLatin1Char('='))) {
        Fail();
      }
      SkipSpaces();
      TValue value = Value();
      // Only top-level properties are kept; a repeated name keeps its last value.
      if (depth == 1) {
        out[name] = std::move(value);
      }
    }
    return out;
  }

 private:
  [[noreturn]] void Fail() const {
    // The reported position is 1-based.
    throw ESnapshotError(
        QStringLiteral("Błędny zapis stanu kontrolki (znak %1).").arg(pos_ + 1).toStdString());
  }
  bool AtEnd() const { return pos_ >= text_.size(); }
  QChar Peek() const { return AtEnd() ? QChar() : text_[pos_]; }
  bool Take(QChar c) {
    if (Peek() == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  void SkipSpaces() {
    while (Peek() == QLatin1Char(' ') || Peek() == QLatin1Char('\t')) {
      ++pos_;
    }
  }
  void SkipBlanks() {
    while (!AtEnd() && Peek().isSpace()) {
      ++pos_;
    }
  }
  void SkipToLineEnd() {
    while (!AtEnd() && Peek() != QLatin1Char('\n')) {
      ++pos_;
    }
  }
  // Matches without regard to case, and only as a whole word: "end" does not match "endX" or
  // "end.Y", so such text is read as a property name.
  bool Word(const QString& word) {
    if (text_.mid(pos_, word.size()).compare(word, Qt::CaseInsensitive) != 0) {
      return false;
    }
    const int after = pos_ + static_cast<int>(word.size());
    if (after < text_.size() &&
        (text_[after].isLetterOrNumber() || text_[after] == QLatin1Char('_') ||
         text_[after] == QLatin1Char('.'))) {
      return false;
    }
    pos_ = after;
    return true;
  }
  QString Name() {
    const int from = pos_;
    while (!AtEnd() && (Peek().isLetterOrNumber() || Peek() == QLatin1Char('_') ||
                        Peek() == QLatin1Char('.'))) {
      ++pos_;
    }
    if (pos_ == from) {
      Fail();
    }
    return text_.mid(from, pos_ - from);
  }
  // A quoted text: 'a''b'#13#10'c'.
  QString Quoted() {
    QString out;
    for (;;) {
      if (Take(QLatin1Char('\''))) {
        for (;;) {
          if (AtEnd() || Peek() == QLatin1Char('\n')) {
            Fail();
          }
          const QChar c = text_[pos_++];
          if (c == QLatin1Char('\'')) {
            if (Take(QLatin1Char('\''))) {
              out += c;
              continue;
            }
            break;
          }
          out += c;
        }
      } else if (Take(QLatin1Char('#'))) {
        const int from = pos_;
        while (!AtEnd() && Peek().isDigit()) {
          ++pos_;
        }
        bool ok = false;
        const uint code = text_.mid(from, pos_ - from).toUInt(&ok);
        // A bare "#" fails because empty text does not convert; a code above 0x10FFFF is outside
        // Unicode and fails too.
        if (!ok || code > 0x10FFFF) {
          Fail();
        }
        const char32_t c = code;
        out += QString::fromUcs4(&c, 1);
      } else {
        return out;
      }
    }
  }
  // A value is either one scalar or a parenthesized list of scalars that may span lines. After it,
  // only spaces may come before the line end.
  TValue Value() {
    TValue v;
    if (Take(QLatin1Char('('))) {
      v.list = true;
      for (;;) {
        SkipBlanks();
        if (AtEnd()) {
          Fail();
        }
        if (Take(QLatin1Char(')'))) {
          break;
        }
        v.items << Scalar();
      }
    } else {
      v.scalar = Scalar();
    }
    SkipSpaces();
    if (!AtEnd() && Peek() != QLatin1Char('\r') && Peek() != QLatin1Char('\n')) {
      Fail();
    }
    return v;
  }
  // An unquoted scalar runs to whitespace or ')', as in True or 12.
  QString Scalar() {
    if (Peek() == QLatin1Char('\'') || Peek() == QLatin1Char('#')) {
      return Quoted();
    }
    const int from = pos_;
    while (!AtEnd() && !Peek().isSpace() && Peek() != QLatin1Char(')')) {
      ++pos_;
    }
    if (pos_ == from) {
      Fail();
    }
    return text_.mid(from, pos_ - from);
  }

  QString text_;
  int pos_ = 0;
};

// Depth-first search by object name, starting with the sheet itself; the first match wins. Unlike
// Walk, it also looks inside windows and inside recorded widgets.
QWidget* FindControl(QWidget* sheet, const QString& name) {
  if (sheet->objectName() == name) {
    return sheet;
  }
  for (QObject* child : sheet->children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) {
      if (QWidget* found = FindControl(w, name)) {
        return found;
      }
    }
  }
  return nullptr;
}

// Names of the standard receipt lines page's inputs in older recordings.
QString NewReceiptLineName(const QString& old) {
  static const std::map<QString, QString> kRenamed = {
      {QStringLiteral("TrsLnProtocolCO"), QStringLiteral("Protocol")},
      {QStringLiteral("TrsLnCurrLineED"), QStringLiteral("LineNumber")},
      {QStringLiteral("TrsLnLinesSG"), QStringLiteral("Lines")},
      {QStringLiteral("TrsLnClearLinesAfterSendCB"), QStringLiteral("ClearLinesAfterSend")},
  };
  const auto it = kRenamed.find(old);
  return it == kRenamed.end() ? QString() : it->second;
}

void Restore(QWidget* w, const std::map<QString, TStateReader::TValue>& state,
             const QString& values) {
  auto scalar = [&](const char* property) -> std::optional<QString> {
    const auto it = state.find(QString::fromLatin1(property));
    if (it == state.end() || it->second.list) {
      return std::nullopt;
    }
    return it->second.scalar;
  };
  auto list = [&](const char* property) -> std::optional<QStringList> {
    const auto it = state.find(QString::fromLatin1(property));
    if (it == state.end() || !it->second.list) {
      return std::nullopt;
    }
    return it->second.items;
  };
  // A grid is restored from Values alone. Any cell with no stored key reads as empty.
  if (auto* g = qobject_cast<QTableWidget*>(w)) {
    const auto cols = IntOf(ValueOf(values, QStringLiteral("ColCount")));
    const auto rows = IntOf(ValueOf(values, QStringLiteral("RowCount")));
    // A grid keeps its size when the stored one is missing or absurd.
    if (cols && *cols >= 0 && *cols <= 1000) {
      g->setColumnCount(*cols);
    }
    if (rows && *rows >= 0 && *rows <= 100000) {
      g->setRowCount(*rows);
    }
    for (int c = 0; c < g->columnCount(); ++c) {
      for (int r = 0; r < g->rowCount(); ++r) {
        const QString text = ValueOf(values, QStringLiteral("Cells[%1, %2]").arg(c).arg(r));
        // An existing item takes the stored text even when it is empty; an empty stored cell
        // creates no new item.
        if (QTableWidgetItem* item = g->item(r, c)) {
          item->setText(text);
        } else if (!text.isEmpty()) {
          g->setItem(r, c, new QTableWidgetItem(text));
        }
      }
    }
    return;
  }
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    if (const auto t = scalar("Text")) {
      e->setText(*t);
    }
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    if (const auto t = scalar("Text"); t && c->isEditable()) {
      c->setEditText(*t);
    }
    // A combo's ItemIndex comes from Values, while a list's ItemIndex (further down) comes from
    // Snapshot, because Capture writes them there.
    const auto index = IntOf(ValueOf(values, QStringLiteral("ItemIndex")));
    // An index of -1 clears the choice; an index outside the items is ignored.
    if (index && *index >= -1 && *index < c->count()) {
      // This must be checked before setCurrentIndex, because afterwards the indices are always
      // equal.
      const bool same = c->currentIndex() == *index;
      c->setCurrentIndex(*index);
      // The page's change handler runs even when the item was already chosen.
      if (same) {
        emit c->currentIndexChanged(*index);
      }
    }
  } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
    if (const auto t = scalar("DateTime")) {
      // Parses the ISO form with milliseconds that Capture writes. Text that does not parse leaves
      // the widget as it is.
      const QDateTime when = QDateTime::fromString(*t, Qt::ISODateWithMs);
      if (when.isValid()) {
        d->setDateTime(when);
      }
    }
  } else if (auto* s = qobject_cast<QSpinBox*>(w)) {
    if (const auto v = scalar("Value"); v && IntOf(*v)) {
      s->setValue(*IntOf(*v));
    }
  } else if (auto* f = qobject_cast<QDoubleSpinBox*>(w)) {
    bool ok = false;
    if (const auto v = scalar("Value"); v && (v->toDouble(&ok), ok)) {
      f->setValue(v->toDouble());
    }
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    if (const auto v = scalar("Checked"); v && b->isCheckable()) {
      // Any text other than True, in any case, unchecks the button.
      b->setChecked(v->compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0);
      // A radio button's click handler updates the inputs that depend on it.
      if (qobject_cast<QRadioButton*>(b) && b->isChecked()) {
        emit b->clicked(true);
      }
    }
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
    if (const auto lines = list("Lines.Strings")) {
      p->setPlainText(lines->join(QLatin1Char('\n')));
    }
  } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
    if (const auto lines = list("Lines.Strings")) {
      t->setPlainText(lines->join(QLatin1Char('\n')));
    }
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    if (const auto checked = list("Checked.Strings")) {
      int k = 0;
      // Stops when either the items or the stored flags run out. The reader has stripped the
      // quotes, so '1' arrives as 1.
      for (int i = 0; i < l->count() && k < checked->size(); ++i) {
        if (l->item(i)->flags() & Qt::ItemIsUserCheckable) {
          l->item(i)->setCheckState((*checked)[k++] == QStringLiteral("1") ? Qt::Checked
                                                                           : Qt::Unchecked);
        }
      }
    }
    // A negative index passes this check and goes to setCurrentRow; an index at or past count is
    // ignored.
    if (const auto v = scalar("ItemIndex"); v && IntOf(*v) && *IntOf(*v) < l->count()) {
      l->setCurrentRow(*IntOf(*v));
    }
  }
  // Labels show what the page computes; their stored caption is not put back.
}

}  // namespace

// Printable ASCII goes inside quotes, with ' doubled. Every other code point becomes #n outside
// the quotes. For example, "it's" gives 'it''s', a tab between a and b gives 'a'#9'b', and empty
// text gives ''.
QString QuoteText(const QString& text) {
  QString out;
  bool open = false;
  // Working in UCS-4 gives a character outside the BMP one #n code rather than two surrogate
  // codes.
  for (const char32_t c : text.toUcs4()) {
    if (c >= 0x20 && c <= 0x7E) {
      if (!open) {
        out += QLatin1Char('\'');
        open = true;
      }
      if (c == U'\'') {
        out += QLatin1Char('\'');
      }
      out += QChar(static_cast<char16_t>(c));
    } else {
      if (open) {
        out += QLatin1Char('\'');
        open = false;
      }
      out += QLatin1Char('#') + QString::number(static_cast<uint>(c));
    }
  }
  if (open) {
    out += QLatin1Char('\'');
  }
  return out.isEmpty() ? QStringLiteral("''") : out;
}

TSequenceControls CaptureSnapshot(QWidget* sheet) {
  TSequenceControls out;
  // A null sheet gives an empty list.
  if (sheet) {
    Walk(sheet, out);
  }
  return out;
}

void RestoreSnapshot(QWidget* sheet, int sheetNumber, const TSequenceControls& controls) {
  if (!sheet) {
    return;
  }
  for (const TSequenceControl& entry : controls) {
    const QString name = QString::fromStdString(entry.Name);
    QWidget* w = FindControl(sheet, name);
    // A name that is no longer found falls back to its renamed form, but only for sheet number 8.
    if (!w && sheetNumber == 8) {
      const QString renamed = NewReceiptLineName(name);
      w = renamed.isEmpty() ? nullptr : FindControl(sheet, renamed);
    }
    if (!w) {
      continue;
    }
    // A grid's Snapshot is not parsed, because Restore takes grids from Values only. For any other
    // widget, a malformed Snapshot throws ESnapshotError out of this loop, and controls after it
    // are not restored.
    const auto state = qobject_cast<QTableWidget*>(w)
                           ? std::map<QString, TStateReader::TValue>{}
                           : TStateReader(QString::fromStdString(entry.Snapshot)).Read();
    Restore(w, state, QString::fromStdString(entry.Values));
  }
}

}  // namespace kestra::sequences
