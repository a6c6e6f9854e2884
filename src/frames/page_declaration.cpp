// Copyright (c) 2026 Kestra workbench developers.
// The generic pages that render a page declaration.
#include "frames/page_declaration.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>

#include <QPushButton>

#include "controller/kx400.h"
#include "frames/console_page.h"
#include "frames/declared_frame.h"
#include "frames/raw_pages.h"

namespace kestra::frames {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) {
  return QString::fromStdString(s);
}

}  // namespace

// Makes one control per declared input, in declaration order, and records name/widget pairs in
// controls_. That order decides which controls a dependent list watches, and which one Control
// finds first.
TDeclaredPage::TDeclaredPage(const TPageSpec& spec, QWidget* body) : spec_(spec) {
  form_ = new QFormLayout(body);
  // Edits and grids take the page's width on every style.
  form_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  for (const TInputSpec& in : spec_.inputs) {
    QWidget* w = nullptr;
    // Each kind maps to its own Qt widget class; Values and SetValues later tell the kinds apart
    // by qobject_cast on that class.
    switch (in.kind) {
      case TInputKind::Edit:
      case TInputKind::Output: {
        auto* e = new QLineEdit(body);
        // Outputs reuse a line edit that is only read-only, so Values still reports their text.
        e->setReadOnly(in.kind == TInputKind::Output);
        if (in.secret) {
          e->setEchoMode(QLineEdit::Password);
        }
        w = e;
        break;
      }
      case TInputKind::Combo: {
        auto* c = new QComboBox(body);
        for (const auto& item : in.items) {
          c->addItem(Q(item));
        }
        w = c;
        break;
      }
      case TInputKind::DateTime: {
        auto* d = new QDateTimeEdit(body);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        d->setCalendarPopup(true);
        w = d;
        break;
      }
      case TInputKind::Check:
        // A check box shows its caption in the box itself, so below it takes a row without a
        // label.
        w = new QCheckBox(Q(in.caption), body);
        break;
      case TInputKind::Memo:
      case TInputKind::Text: {
        auto* m = new QPlainTextEdit(body);
        m->setReadOnly(in.kind == TInputKind::Memo);
        w = m;
        break;
      }
      case TInputKind::CheckList: {
        auto* l = new QListWidget(body);
        for (const auto& item : in.items) {
          auto* it = new QListWidgetItem(Q(item), l);
          it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
          it->setCheckState(Qt::Unchecked);
        }
        w = l;
        break;
      }
      case TInputKind::Grid: {
        // The table's row count comes from the declaration; Values and SetGridCell only use cells
        // inside these bounds.
        auto* g = new QTableWidget(in.rows, static_cast<int>(in.columns.size()), body);
        QStringList headers;
        for (const auto& c : in.columns) {
          headers << Q(c);
        }
        g->setHorizontalHeaderLabels(headers);
        g->horizontalHeader()->setStretchLastSection(true);
        g->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        w = g;
        break;
      }
    }
    w->setObjectName(Q(in.name));
    if (in.kind == TInputKind::Check) {
      form_->addRow(w);
    } else if (in.kind == TInputKind::Grid) {
      // A grid takes the whole width, its caption above it.
      form_->addRow(new QLabel(Q(in.caption), body));
      form_->addRow(w);
    } else {
      form_->addRow(Q(in.caption), w);
    }
    controls_.emplace_back(in.name, w);
  }
  // Lists whose items follow the lists and check boxes above them.
  for (const TInputSpec& in : spec_.inputs) {
    auto* list = qobject_cast<QComboBox*>(Control(in.name));
    if (!in.itemsOf || !list) {
      continue;
    }
    // Watches only the combos and check boxes declared before the dependent list; the break stops
    // at the list's own entry. The list is the connection's context, so the connection ends with
    // the list. Any change refills every dependent list, not only this one.
    for (const auto& [name, w] : controls_) {
      if (name == in.name) {
        break;
      }
      if (auto* c = qobject_cast<QComboBox*>(w)) {
        QObject::connect(c, &QComboBox::currentIndexChanged, list, [this] { RefillLists(); });
      } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
        QObject::connect(k, &QCheckBox::toggled, list, [this] { RefillLists(); });
      }
    }
  }
  // Runs after the wiring, so start values set on earlier combos and check boxes also refill the
  // lists that depend on them.
  ResetInputs();
}

void TDeclaredPage::RefillLists() {
  for (const TInputSpec& in : spec_.inputs) {
    auto* list = qobject_cast<QComboBox*>(Control(in.name));
    if (!in.itemsOf || !list) {
      continue;
    }
    // findText returns -1 when the chosen text is gone, and max turns that into the first item.
    // E.g. chosen "B" with new items {"A","C"} selects "A".
    const QString chosen = list->currentText();
    QStringList items;
    // itemsOf sees the whole page's current values, including this list's old index.
    for (const auto& item : in.itemsOf(Values())) {
      items << Q(item);
    }
    list->clear();
    list->addItems(items);
    list->setCurrentIndex(std::max(0, list->findText(chosen)));
  }
}

void TDeclaredPage::ResetInputs() {
  // The current local time becomes `now` for date-time inputs declared with an empty value.
  SetValues(spec_.StartValues(DateTimeValue(FromQt(QDateTime::currentDateTime()))));
}

// A linear search with the first match winning; it returns nullptr for names without a control,
// such as grid cell keys.
QWidget* TDeclaredPage::Control(const std::string& name) const {
  for (const auto& [n, w] : controls_) {
    if (n == name) {
      return w;
    }
  }
  return nullptr;
}

TValues TDeclaredPage::Values() const {
  TValues values;
  for (const auto& [name, w] : controls_) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      values[name] = e->text().toStdString();
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      values[name] = std::to_string(c->currentIndex());
    } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
      values[name] = DateTimeValue(FromQt(d->dateTime()));
    } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
      values[name].assign(1, k->isChecked() ? '1' : '0');
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      values[name] = m->toPlainText().toStdString();
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
      // One character per item in list order, e.g. three items with only the second ticked give
      // "010".
      std::string ticks;
      for (int i = 0; i < l->count(); ++i) {
        ticks += l->item(i)->checkState() == Qt::Checked ? '1' : '0';
      }
      values[name] = ticks;
    } else if (auto* g = qobject_cast<QTableWidget*>(w)) {
      for (int r = 0; r < g->rowCount(); ++r) {
        for (int c = 0; c < g->columnCount(); ++c) {
          const QTableWidgetItem* item = g->item(r, c);
          // A cell that was never edited has no item and reads as an empty text. Rows are keyed
          // from 1, so cell (0, 2) of grid "X" goes under "X.1.2".
          values[GridKey(name, r + 1, c)] = item ? item->text().toStdString() : std::string();
        }
      }
    }
  }
  return values;
}

void TDeclaredPage::SetValues(const TValues& values) {
  for (const auto& [name, value] : values) {
    QWidget* w = Control(name);
    if (!w) {
      // A key without a control is taken as a grid cell key; SetGridCell drops anything that is
      // not one.
      SetGridCell(name, value);
      continue;
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->setText(Q(value));
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
      // An empty value selects no item (index -1); a non-numeric one selects index 0.
      c->setCurrentIndex(value.empty() ? -1 : std::atoi(value.c_str()));
    } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
      // A text that does not parse leaves the control's time as it was.
      if (const auto t = ParseDateTimeValue(value)) {
        d->setDateTime(ToQt(*t));
      }
    } else if (auto* k = qobject_cast<QCheckBox*>(w)) {
      k->setChecked(value == "1");
    } else if (auto* m = qobject_cast<QPlainTextEdit*>(w)) {
      m->setPlainText(Q(value));
    } else if (auto* l = qobject_cast<QListWidget*>(w)) {
      for (int i = 0; i < l->count(); ++i) {
        // A value shorter than the list leaves the rest unticked, e.g. "1" on three items ticks
        // only the first.
        const bool ticked = static_cast<std::size_t>(i) < value.size() && value[i] == '1';
        l->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
      }
    } else if (auto* g = qobject_cast<QTableWidget*>(w)) {
      // The grid's own name empties it; its cells follow under their keys,
      // which sort after it.
      g->clearContents();
    }
  }
}

void TDeclaredPage::SetGridCell(const std::string& key, const std::string& value) {
  // "<grid>.<row>.<column>": the grid's name may itself hold dots.
  const size_t columnDot = key.rfind('.');
  // Worked: "a.b.3.1" gives the grid "a.b", row text "3" (index 2) and column 1. The check for 0
  // also keeps columnDot - 1 from wrapping in the next rfind.
  if (columnDot == std::string::npos || columnDot == 0) {
    return;
  }
  const size_t rowDot = key.rfind('.', columnDot - 1);
  if (rowDot == std::string::npos) {
    return;
  }
  auto* g = qobject_cast<QTableWidget*>(Control(key.substr(0, rowDot)));
  if (!g) {
    return;
  }
  bool rowOk = false;
  bool columnOk = false;
  const int row =
      QString::fromStdString(key.substr(rowDot + 1, columnDot - rowDot - 1)).toInt(&rowOk) - 1;
  const int column = QString::fromStdString(key.substr(columnDot + 1)).toInt(&columnOk);
  // Row "0" becomes -1 and is rejected. Cells past the declared rows or columns are dropped.
  if (!rowOk || !columnOk || row < 0 || row >= g->rowCount() || column < 0 ||
      column >= g->columnCount()) {
    return;
  }
  if (QTableWidgetItem* item = g->item(row, column)) {
    item->setText(Q(value));
  } else {
    // The table takes ownership of the new item.
    g->setItem(row, column, new QTableWidgetItem(Q(value)));
  }
}

namespace {

// The hand-written class is made from the parent alone and ignores the spec; no customize step is
// set.
template <class Page>
TPageWidgets Hand() {
  return {[](const TPageSpec&, QWidget* parent) -> TBasicFrame* { return new Page(parent); }, {}};
}

// A std::map keyed by page number: a family's Add function that assigns a number already set here
// replaces that entry.
TPageWidgetTable PageWidgetTable() {
  TPageWidgetTable table;
  // Page 1 offers the computer's time.
  table[1].customize = [](TDeclaredPage& page) {
    // The button has no parent yet; addRow puts it under the form's widget.
    auto* button = new QPushButton(QStringLiteral("Pobierz z komputera"));
    button->setObjectName(QStringLiteral("TakeComputerTime"));
    auto* edit = qobject_cast<QDateTimeEdit*>(page.Control("DateAndTime"));
    // The date edit is the connection's context, and each click sets it to the current local time.
    QObject::connect(button, &QPushButton::clicked, edit,
                     [edit] { edit->setDateTime(QDateTime::currentDateTime()); });
    page.Form()->addRow(button);
  };
  table[15] = Hand<TErrorListFrame>();
  table[44] = Hand<TDLEAndENQStatusFrame>();
  table[47] = Hand<TSentSequenceFrame>();
  table[57] = Hand<TReadSequenceFrame>();
  table[60] = Hand<TTimeMeasurementFrame>();
  table[61] = Hand<TSendTextFileFrame>();
  table[89] = Hand<TConsoleFrame>();
  table[91] = Hand<TDLEAndENQTestFrame>();
  AddReceiptPageWidgets(table);
  AddClosingPageWidgets(table);
  AddSetupPageWidgets(table);
  AddParameterPageWidgets(table);
  AddHeaderPageWidgets(table);
  AddReportPageWidgets(table);
  AddDevicePageWidgets(table);
  AddSpecialPageWidgets(table);
  AddGraphicPageWidgets(table);
  AddMediaPageWidgets(table);
  AddFiscalMemoryPageWidgets(table);
  AddEcopyPageWidgets(table);
  return table;
}

}  // namespace

const TPageWidgets* FindPageWidgets(int number) {
  // Built on the first call; the returned pointers stay valid because the table is never changed.
  static const TPageWidgetTable table = PageWidgetTable();
  const auto it = table.find(number);
  return it == table.end() ? nullptr : &it->second;
}

TBasicFrame* CreatePage(const TPageSpec& spec, QWidget* parent) {
  TBasicFrame* page = nullptr;
  const TPageWidgets* widgets = FindPageWidgets(spec.number);
  // A class from the widget table takes precedence over the declared kind. Without one, a Custom
  // page gets nullptr and nothing below runs for it.
  if (widgets && widgets->create) {
    page = widgets->create(spec, parent);
  } else {
    switch (spec.kind) {
      case TPageKind::Send:
        page = new TDeclaredSendFrame(spec, parent);
        break;
      case TPageKind::Query:
        page = new TDeclaredQueryFrame(spec, parent);
        break;
      case TPageKind::SendOrRead:
        page = new TDeclaredSendOrReadFrame(spec, parent);
        break;
      case TPageKind::Custom:
        return nullptr;
    }
  }
  // Adds the declaration's marks to any the frame already carries.
  page->PageMarks |= spec.marks;
  page->setObjectName(Q(spec.ObjectName()));
  if (widgets && widgets->customize) {
    // Only frames that are TDeclaredPage objects get the customize step; dynamic_cast gives null
    // for other hand-written frames, and customize is skipped for them.
    if (auto* declared = dynamic_cast<TDeclaredPage*>(page)) {
      widgets->customize(*declared);
    }
  }
  return page;
}

}  // namespace kestra::frames
