// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of the report, cash, cashier and article database pages: rules between
// their controls, and the non-fiscal printout page's marks, printout list and files.
#include "frames/reports_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QTableWidget>

#include "controller/kx400_settings.h"
#include "frames/declared_frame.h"
#include "frames/frame_base.h"
#include "frames/page_declaration.h"
#include "frames/page_widget_rules.h"
#include "frames/reports_builders.h"

namespace kestra::frames {

// Shows a modal file dialog. In save mode any name is allowed and `extension` is added when none
// is typed; in open mode the file must exist. Returns the first selected path, or an empty string
// on cancel.
std::function<std::string(QWidget*, bool, const std::string&, const std::string&,
                          const std::string&)>
    TPrintoutFileChoice::Choose = [](QWidget* window, bool save, const std::string& title,
                                     const std::string& filter, const std::string& extension) {
      QFileDialog dialog(window, QString::fromStdString(title), QString(),
                         QString::fromStdString(filter));
      dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
      dialog.setDefaultSuffix(QString::fromStdString(extension));
      if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::string();
      }
      return dialog.selectedFiles().front().toStdString();
    };

namespace {

// Runs `update` now and whenever the combo box `name` changes.
void OnCombo(TDeclaredPage& page, const char* name, const std::function<void(int)>& update) {
  // Without the combo box, nothing runs and nothing is connected.
  auto* combo = FindControl<QComboBox>(page, name);
  if (!combo) {
    return;
  }
  // The immediate call makes the controls match the current index before any change. The combo is
  // the connection's context, so the handler goes away with it.
  update(combo->currentIndex());
  QObject::connect(combo, &QComboBox::currentIndexChanged, combo, update);
}

void Enable(TDeclaredPage& page, std::initializer_list<const char*> names, bool on) {
  for (const char* name : names) {
    // Names with no control are skipped.
    if (QWidget* w = page.Control(name)) {
      w->setEnabled(on);
    }
  }
}

// --- Page 17: "Od" a year before "Do"; HALVERN offers the date range only ------------

void PeriodicRules(TDeclaredPage& page) {
  if (auto* from = FindControl<QDateTimeEdit>(page, "FromDate")) {
    // "FromDate" starts 365 days before the moment the page is set up.
    from->setDateTime(QDateTime::currentDateTime().addDays(-365));
  }
  // Version 1 disables Range and always uses dates. With Version 0 and Range 1 the number inputs
  // are on and the dates off; with any other Range the dates are on. `page` is captured by
  // reference and must outlive the combos.
  auto update = [&page](int) {
    const bool halvern = FindControl<QComboBox>(page, "Version")->currentIndex() == 1;
    const bool numbers = !halvern && FindControl<QComboBox>(page, "Range")->currentIndex() == 1;
    Enable(page, {"Range"}, !halvern);
    Enable(page, {"FromNumber", "ToNumber"}, numbers);
    Enable(page, {"FromDate", "ToDate"}, !numbers);
  };
  // Each OnCombo call also runs the update once at once, so it runs twice on setup.
  OnCombo(page, "Version", update);
  OnCombo(page, "Range", update);
}

// --- Page 119: the range's inputs, the kind's selection -------------------------------

void EventsRules(TDeclaredPage& page) {
  // RangeBy 0 enables the number inputs, any other index the times. ReportKind 2 disables every
  // Event<i> box, and SoftwareEvent is enabled only for kind 2 with RangeBy other than 2.
  auto update = [&page](int) {
    auto* range = FindControl<QComboBox>(page, "RangeBy");
    auto* kind = FindControl<QComboBox>(page, "ReportKind");
    const bool numbers = range->currentIndex() == 0;
    Enable(page, {"FromNumber", "ToNumber"}, numbers);
    Enable(page, {"FromTime", "ToTime"}, !numbers);
    const bool software = kind->currentIndex() == 2;
    for (std::size_t i = 0; i < kFiscalMemoryEventItems.size(); ++i) {
      if (QWidget* w = page.Control("Event" + std::to_string(i))) {
        w->setEnabled(!software);
      }
    }
    Enable(page, {"SoftwareEvent"}, software && range->currentIndex() != 2);
  };
  OnCombo(page, "ReportKind", update);
  OnCombo(page, "RangeBy", update);
  // Choosing "Czasu" also chooses the software events report, the one kind reported by time.
  if (auto* range = FindControl<QComboBox>(page, "RangeBy")) {
    // Connected after OnCombo's, so on RangeBy 2 the update first runs with the old kind. Setting
    // ReportKind to 2 then fires ReportKind's update again with the new kind.
    QObject::connect(range, &QComboBox::currentIndexChanged, range, [&page](int index) {
      if (index == 2) {
        FindControl<QComboBox>(page, "ReportKind")->setCurrentIndex(2);
      }
    });
  }
}

// --- Pages 12 and 13 ------------------------------------------------------------------------

void CashRules(TDeclaredPage& page) {
  EnableWith(page, "ReceiptNumberUsed", "ReceiptNumber");
  EnableWith(page, "PersonNameUsed", "PersonName");
  // Version 1 enables the second amount and currency and disables the form-related controls.
  // Currency1 is enabled only outside version 1 with Form at index 7.
  OnCombo(page, "Version", [&page](int version) {
    const bool macedonian = version == 1;
    Enable(page, {"Amount2", "Currency2"}, macedonian);
    Enable(page, {"Form", "SignatureSpace", "ReceiptNumberUsed", "PersonNameUsed"}, !macedonian);
    auto* form = FindControl<QComboBox>(page, "Form");
    Enable(page, {"Currency1"}, !macedonian && form && form->currentIndex() == 7);
  });
  // A change of Form re-checks Currency1 against the current Version.
  OnCombo(page, "Form", [&page](int form) {
    Enable(page, {"Currency1"},
           FindControl<QComboBox>(page, "Version")->currentIndex() == 0 && form == 7);
  });
}

// --- Page 72: marks, the printout list and the files --------------------------------------

QTableWidgetItem* MarkItem(bool on) {
  // The new item is owned by the table once it is passed to setItem. Being non-editable, it
  // changes only by clicks.
  auto* item = new QTableWidgetItem(QString::fromUtf8(on ? kMarkOn : kMarkOff));
  item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  item->setTextAlignment(Qt::AlignCenter);
  return item;
}

// Every mark cell shows its box; a mark cell cannot be typed into.
void FillMarks(QTableWidget* grid) {
  // Cells from kFirstMarkColumn onward are replaced with fresh mark items, ticked where MarkTicked
  // accepts the old text. Empty cells become unticked.
  for (int r = 0; r < grid->rowCount(); ++r) {
    for (int c = kFirstMarkColumn; c < grid->columnCount(); ++c) {
      const QTableWidgetItem* item = grid->item(r, c);
      grid->setItem(r, c, MarkItem(item && MarkTicked(item->text().toStdString())));
    }
  }
}

void FillHeaders(TDeclaredPage& page, int printout) {
  auto* headers = FindControl<QComboBox>(page, "NonFiscalReportHeaderIndexCB");
  // Signals are blocked while the list is rebuilt, so the headers handler does not rewrite the
  // header ID; the caller sets it. An out-of-range printout leaves the list empty.
  const QSignalBlocker quiet(headers);
  headers->clear();
  const auto& catalogue = PrintoutCatalogue();
  if (printout < 0 || printout >= static_cast<int>(catalogue.size())) {
    return;
  }
  for (const char* h : catalogue[printout].headers) {
    headers->addItem(QString::fromUtf8(h));
  }
  headers->setCurrentIndex(headers->count() > 0 ? 0 : -1);
}

void LoadPrintout(TDeclaredPage& page, QWidget* window) {
  // Cancelling the dialog does nothing.
  const std::string path = TPrintoutFileChoice::Choose(
      window, false, "Skąd odczytać dane?",
      "Pliki dodatkowych wydruków niefiskalnych (*.dwn);;Wszystkie pliki (*)", "dwn");
  if (path.empty()) {
    return;
  }
  RunGuarded(window, [&] {
    // The file is loaded into a copy of the page's values, so a thrown error leaves the page
    // unchanged.
    TValues values = page.Values();
    const std::vector<std::string> skipped = LoadPrintoutFile(path, values);
    // The printout first (it refills the header list), then the variant, then the texts.
    for (const char* first : {"NonFiscalReportTypeCB", "NonFiscalReportHeaderIndexCB"}) {
      const auto it = values.find(first);
      if (it != values.end()) {
        page.SetValues({*it});
        values.erase(it);
      }
    }
    page.SetValues(values);
    // Loaded cells may hold any text; FillMarks turns the mark columns back into mark boxes.
    FillMarks(FindControl<QTableWidget>(page, kLinesGrid));
    if (!skipped.empty()) {
      std::string text = "Plik " + path + " jest uszkodzony; pominięto:";
      for (const auto& s : skipped) {
        text += "\r\n- " + s;
      }
      // Messages are shown only when something was skipped, one per CRLF line.
      TFramePrompts::ShowMessage(window, text);
    }
  });
}

void PrintoutPage(TDeclaredPage& page) {
  auto* grid = FindControl<QTableWidget>(page, kLinesGrid);
  auto* printouts = FindControl<QComboBox>(page, "NonFiscalReportTypeCB");
  auto* headers = FindControl<QComboBox>(page, "NonFiscalReportHeaderIndexCB");
  auto* printoutId = FindControl<QLineEdit>(page, "NonFiscalReportTypeIDED");
  auto* headerId = FindControl<QLineEdit>(page, "NonFiscalReportHeaderIDED");
  // If any of the five controls is missing, the page gets no marks, handlers or buttons.
  if (!grid || !printouts || !headers || !printoutId || !headerId) {
    return;
  }
  FillMarks(grid);
  // A click toggles a mark only in the mark columns of a row whose number cell is not blank.
  QObject::connect(grid, &QTableWidget::cellClicked, grid, [grid](int row, int column) {
    const QTableWidgetItem* number = grid->item(row, 0);
    if (column < kFirstMarkColumn || !number || number->text().trimmed().isEmpty()) {
      return;
    }
    const QTableWidgetItem* item = grid->item(row, column);
    grid->setItem(row, column, MarkItem(!(item && MarkTicked(item->text().toStdString()))));
  });
  QObject::connect(printouts, &QComboBox::currentIndexChanged, printouts,
                   [&page, printoutId, headerId](int index) {
                     // An index of -1 comes from a cleared list and is ignored. Otherwise the
                     // page's controls get the same ID, header list and "0" that SelectPrintout
                     // writes into the values.
                     if (index < 0) {
                       return;
                     }
                     printoutId->setText(QString::number(PrintoutCatalogue()[index].number));
                     FillHeaders(page, index);
                     headerId->setText(QStringLiteral("0"));
                   });
  QObject::connect(headers, &QComboBox::currentIndexChanged, headers, [headerId](int index) {
    // The header ID follows the header position, with -1 shown as "0".
    headerId->setText(QString::number(std::max(index, 0)));
  });

  // The three buttons sit in one row added below the form.
  auto* row = new QHBoxLayout;
  auto button = [&row](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(QString::fromUtf8(name));
    row->addWidget(b);
    return b;
  };
  QPushButton* save = button("SavePrintoutButton", "Zapisz wydruk do pliku...");
  QPushButton* open = button("OpenPrintoutButton", "Otwórz plik z wydrukiem...");
  QPushButton* xml = button("SavePrintoutXmlButton", "Zapisz wydruk do pliku w formacie XML...");
  page.Form()->addRow(row);
  // Saves the page's current values to the chosen ".dwn" path; a cancelled dialog does nothing.
  QObject::connect(save, &QPushButton::clicked, save, [&page, save] {
    const std::string path = TPrintoutFileChoice::Choose(
        save->window(), true, "Gdzie zapisać dane?",
        "Pliki dodatkowych wydruków niefiskalnych (*.dwn);;Wszystkie pliki (*)", "dwn");
    if (!path.empty()) {
      RunGuarded(save->window(), [&] { SavePrintoutFile(path, page.Values()); });
    }
  });
  QObject::connect(open, &QPushButton::clicked, open,
                   [&page, open] { LoadPrintout(page, open->window()); });
  // Exports the page's current values as XML, with ".xml" added when no suffix is typed.
  QObject::connect(xml, &QPushButton::clicked, xml, [&page, xml] {
    const std::string path = TPrintoutFileChoice::Choose(xml->window(), true, "Gdzie zapisać dane?",
                                                         "Wydruk w formacie xml (*.xml)", "xml");
    if (!path.empty()) {
      RunGuarded(xml->window(), [&] { SavePrintoutXml(path, page.Values()); });
    }
  });
}

// The service inspection pages keep their inputs between runs, in their own
// section of the settings file.
class TRememberedSendFrame : public TDeclaredSendFrame {
 public:
  using TDeclaredSendFrame::TDeclaredSendFrame;
  void SaveSettings() override {
    // Both directions open the shared settings file in INI format; SaveToIni and LoadFromIni
    // decide what is stored in it.
    QSettings file(controller::SettingsFileName(), QSettings::IniFormat);
    SaveToIni(file);
  }
  void LoadSettings() override {
    QSettings file(controller::SettingsFileName(), QSettings::IniFormat);
    LoadFromIni(file);
  }
};

TBasicFrame* CreateRemembered(const TPageSpec& spec, QWidget* parent) {
  return new TRememberedSendFrame(spec, parent);
}

}  // namespace

void AddReportPageWidgets(TPageWidgetTable& table) {
  // Entries are keyed by page number. Pages 120 and 121 get the remembering frame; the others get
  // a customize function that is given the page.
  table[120].create = CreateRemembered;
  table[121].create = CreateRemembered;
  table[18].customize = [](TDeclaredPage& page) {
    EnableWith(page, "ConfirmationMode", "ReportDate");
  };
  table[17].customize = PeriodicRules;
  table[119].customize = EventsRules;
  table[12].customize = CashRules;
  table[13].customize = CashRules;
  table[33].customize = [](TDeclaredPage& page) { EnableWith(page, "WithPassword", "Password"); };
  table[72].customize = PrintoutPage;
}

}  // namespace kestra::frames
