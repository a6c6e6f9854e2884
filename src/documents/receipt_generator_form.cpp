// Copyright (c) 2026 Kestra workbench developers.
// The receipt generator window: the item table, the settings pages, the ".pgr" file and the run.
#include "documents/receipt_generator_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

#include "controller/command_builders.h"
#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "documents/receipt_file.h"
#include "frames/frame_base.h"
#include "protocol/text.h"

namespace kestra::documents {

namespace {

// The grid has no header row of its own, so the window always uses one less than this: a new or
// emptied table shows 250 numbered item rows.
constexpr int kNewTableRows = 251;  // header and 250 items
// Joined with the working directory at construction, so the default results file lands beside
// wherever the program was started.
constexpr const char* kDefaultResultsName = "Wygenerowane paragony.pgr";

// Every text going into a widget passes through here: settings and table cells are kept as UTF-8
// std::string and shown as QString.
QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// The settings keep the edits' raw text; turning it into numbers and checking it is left to
// MakeGeneratorConfig at send time.
std::string Text(const QLineEdit* e) {
  return e->text().toStdString();
}

}  // namespace

// One save hook shared by every generator window; the editor base is given its address, not a copy
// of it.
TDocumentEditor::TSaveFileHook TReceiptGeneratorForm::ChooseSaveFile =
    SaveFileDialog("Zapisz generator", kGeneratorFileExtension, "Pliki generatora (*.pgr)");

// getOpenFileName returns an empty string when the dialog is cancelled, which the import action
// checks before calling ImportReceipt.
std::function<QString(QWidget*)> TReceiptGeneratorForm::ChooseReceiptFile = [](QWidget* window) {
  return QFileDialog::getOpenFileName(
      window, QStringLiteral("Importuj paragon"), QString(),
      QStringLiteral("Pliki paragonów (*.par);;Wszystkie pliki (*.*)"));
};

// seeds_ is seeded once per window from std::random_device; each run then draws its own seed from
// it, so two runs of the same settings give different receipts.
TReceiptGeneratorForm::TReceiptGeneratorForm(controller::TKX400& kx, QWidget* parent)
    : TDocumentEditorOf(kx, {kNewGeneratorName, kGeneratorFileExtension, &ChooseSaveFile}, parent),
      seeds_(std::random_device{}()) {
  setObjectName(QStringLiteral("ReceiptGeneratorForm"));

  // Column 0 holds the row number; columns 1 to 3 hold name, VAT letter and price, which map to
  // indices 0 to 2 of TGeneratorItem in SetTable and Document.
  grid_ = new QTableWidget(kNewTableRows - 1, 4, this);
  grid_->setObjectName(QStringLiteral("BaseGridSG"));
  grid_->setHorizontalHeaderLabels({QStringLiteral("Lp."), QStringLiteral("Nazwa towaru"),
                                    QStringLiteral("PTU"), QStringLiteral("Cena")});
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // Needed so that eventFilter sees the grid's key presses and can add a row on Enter.
  grid_->installEventFilter(this);

  tabs_ = new QTabWidget(this);
  // --- "Paragony " -------------------------------------------------------------------
  auto* receiptsPage = new QWidget(tabs_);
  auto* rf = new QFormLayout(receiptsPage);
  // The combo's index is stored as sectionOption (0 all rows, 1 range, 2 random pool), so the
  // order of these entries must not change.
  section_ =
      NamedCombo(receiptsPage, "SectionCO",
                 {"Uwzględniaj wszystkie towary z tabeli", "Uwzględniaj tylko towary z zakresu",
                  "Losuj towary z tabeli - ilość losowanych"});
  secBeg_ = NamedEdit(receiptsPage, "SecBegEd", "1");
  secEnd_ = NamedEdit(receiptsPage, "SecEndEd", "1");
  items_ = NamedEdit(receiptsPage, "ItemsEd", "10");
  billLines_ =
      NamedCombo(receiptsPage, "BillLinesCO", {"Stała ilość linii", "Losowa ilość linii - do"});
  lines_ = NamedEdit(receiptsPage, "LinesEd", "1");
  quantities_ = NamedCombo(receiptsPage, "QuantitiesCO",
                           {"Stełe ilości towarów", "Losowe ilości towarów - do"});
  quantity_ = NamedEdit(receiptsPage, "QuantityEd", "1");
  receipts_ = NamedEdit(receiptsPage, "ReceiptsEd", "1");
  // Caps the typed receipt count at five digits, 99999 at most.
  receipts_->setMaxLength(5);
  frequency_ = NamedCombo(receiptsPage, "FrequencyCO",
                          {"Drukuj paragony bez przerwy", "Drukuj paragony w odstępach - co"});
  frequencyEd_ = NamedEdit(receiptsPage, "FrequencyEd", "3");
  progressLabel_ = new QLabel(receiptsPage);
  progressLabel_->setObjectName(QStringLiteral("ProgressLb"));
  progressBar_ = new QProgressBar(receiptsPage);
  progressBar_->setObjectName(QStringLiteral("ProgressPb"));
  progressBar_->setRange(0, 100);
  progressBar_->setValue(0);
  rateLabel_ = new QLabel(receiptsPage);
  rateLabel_->setObjectName(QStringLiteral("RateLb"));
  stopButton_ = new QPushButton(QStringLiteral("Zatrzymaj"), receiptsPage);
  stopButton_->setObjectName(QStringLiteral("StopBt"));
  stopButton_->setEnabled(false);
  rf->addRow(section_);
  rf->addRow(QStringLiteral("Od"), secBeg_);
  rf->addRow(QStringLiteral("Do"), secEnd_);
  rf->addRow(QStringLiteral("Ilość losowanych"), items_);
  // The combo stands as the row's label and the edit beside it takes the number it asks for.
  rf->addRow(billLines_, lines_);
  rf->addRow(quantities_, quantity_);
  rf->addRow(QStringLiteral("Ilość paragonów"), receipts_);
  rf->addRow(frequency_, frequencyEd_);
  rf->addRow(progressLabel_);
  rf->addRow(progressBar_);
  rf->addRow(rateLabel_);
  rf->addRow(stopButton_);
  tabs_->addTab(receiptsPage, QStringLiteral("Paragony "));

  // --- "Kontrola " -------------------------------------------------------------------
  auto* controlPage = new QWidget(tabs_);
  auto* cf = new QFormLayout(controlPage);
  dailyReport_ = NamedCombo(controlPage, "DailyReportCO",
                            {"Nie drukuj", "Drukuj co", "Drukuj losowo, nie rzadziej niż co"});
  receiptCount_ = NamedEdit(controlPage, "ReceiptCountEd", "3");
  enq_ = NamedCheck(controlPage, "ENQStatusCB", "Status ENQ po każdym rozkazie");
  dle_ = NamedCheck(controlPage, "DLEStatusCB", "Status DLE po każdym rozkazie");
  cashInfo_ = NamedCheck(controlPage, "CashInfoCB", "Pełne informacje kasowe");
  protocol_ = NamedCombo(controlPage, "FstRqProtocolCO",
                         {"protokołem HALVERN", "protokołem HALVERN (7 stawek)",
                          "protokołem HALVERN zgodny (wersje 1, 2, 3)",
                          "protokołem HALVERN zgodny (7 stawek - wersja 4)"});
  // The last protocol entry is the one selected for a new generator.
  protocol_->setCurrentIndex(3);
  checkCalculation_ = NamedCheck(controlPage, "CheckCalculationCB", "Kontroluj obliczenia");
  cf->addRow(dailyReport_, receiptCount_);
  cf->addRow(enq_);
  cf->addRow(dle_);
  cf->addRow(cashInfo_);
  cf->addRow(QStringLiteral("Odczyt informacji"), protocol_);
  cf->addRow(checkCalculation_);
  tabs_->addTab(controlPage, QStringLiteral("Kontrola "));

  // --- "Zaawansowane " ---------------------------------------------------------------
  auto* advancedPage = new QWidget(tabs_);
  auto* af = new QFormLayout(advancedPage);
  randomNames_ = NamedCombo(advancedPage, "RandomNamesCO", {"Pobierane z tabeli", "Losowe"});
  minLength_ = NamedEdit(advancedPage, "RandomNameMinLengthEd", "3");
  maxLength_ = NamedEdit(advancedPage, "RandomNameMaxLengthEd", "40");
  characters_ = NamedEdit(advancedPage, "RandomNameCharactersED", kDefaultNameCharacters);
  saveToFile_ = NamedCheck(advancedPage, "SaveToFileCB", "Zapisuj wygenerowane paragony do pliku");
  fileName_ = NamedEdit(advancedPage, "FilenameEd", "");
  fileName_->setText(QDir::current().absoluteFilePath(QString::fromUtf8(kDefaultResultsName)));
  pharmacy_ = NamedCheck(advancedPage, "PharmacyChb", "Wersja apteczna");
  af->addRow(QStringLiteral("Nazwy towarów"), randomNames_);
  af->addRow(QStringLiteral("Długość nazwy od"), minLength_);
  af->addRow(QStringLiteral("do"), maxLength_);
  af->addRow(QStringLiteral("Znaki nazw"), characters_);
  af->addRow(saveToFile_);
  af->addRow(QStringLiteral("Plik"), fileName_);
  af->addRow(pharmacy_);
  tabs_->addTab(advancedPage, QStringLiteral("Zaawansowane "));

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(grid_, 3);
  layout->addWidget(tabs_, 2);

  // A change in any of these combos re-runs the enable rules, so the edits that belong to the
  // chosen options are the only editable ones.
  for (QComboBox* c : {section_, billLines_, quantities_, frequency_, dailyReport_, randomNames_}) {
    connect(c, &QComboBox::currentIndexChanged, this, [this] { ApplyEnableRules(); });
  }
  connect(saveToFile_, &QCheckBox::toggled, this, [this] { ApplyEnableRules(); });
  // Stop only raises a flag; the run reads it through the stop and pause hooks.
  connect(stopButton_, &QPushButton::clicked, this, [this] { Stop(); });

  // The table's pop-up menu.
  auto* import = new QAction(QStringLiteral("&Importuj paragon..."), this);
  import->setObjectName(QStringLiteral("ImportReceiptAction"));
  connect(import, &QAction::triggered, this, [this] {
    const QString file = ChooseReceiptFile(this);
    if (!file.isEmpty()) {
      ImportReceipt(file);
    }
  });
  auto* names = new QAction(QStringLiteral("Sprawdzenie &nazw"), this);
  names->setObjectName(QStringLiteral("CheckNamesAction"));
  connect(names, &QAction::triggered, this, [this] { CheckNames(); });
  auto* cancel = new QAction(QStringLiteral("Anuluj paragon"), this);
  cancel->setObjectName(QStringLiteral("CancelReceiptAction"));
  connect(cancel, &QAction::triggered, this, [this] { CancelOpenTransaction(); });
  // With ActionsContextMenu the grid's right-click menu is exactly these three actions.
  grid_->addActions({import, names, cancel});
  grid_->setContextMenuPolicy(Qt::ActionsContextMenu);

  // An empty item list gives the 250 blank numbered rows; MarkSaved comes last so that building
  // the window does not count as an unsaved change.
  SetTable({});
  ApplyEnableRules();
  MarkSaved();
}

// Edits are only disabled, never cleared: Document still reads and saves their text whatever
// option is chosen.
void TReceiptGeneratorForm::ApplyEnableRules() {
  const int section = section_->currentIndex();
  secBeg_->setEnabled(section == 1);
  secEnd_->setEnabled(section == 1);
  items_->setEnabled(section == 2);
  receiptCount_->setEnabled(dailyReport_->currentIndex() != 0);
  frequencyEd_->setEnabled(frequency_->currentIndex() == 1);
  const bool random = randomNames_->currentIndex() == 1;
  minLength_->setEnabled(random);
  maxLength_->setEnabled(random);
  characters_->setEnabled(random);
  fileName_->setEnabled(saveToFile_->isChecked());
}

// rows is at least 1, but an empty list is given the full 250 rows instead; three items give
// exactly three rows numbered 1 to 3. Number cells have only ItemIsEnabled, so they cannot be
// edited or selected.
void TReceiptGeneratorForm::SetTable(const std::vector<TGeneratorItem>& items) {
  const int rows = std::max<int>(static_cast<int>(items.size()), 1);
  // clearContents deletes the old cell items before the new ones are set.
  grid_->clearContents();
  grid_->setRowCount(items.empty() ? kNewTableRows - 1 : rows);
  for (int r = 0; r < grid_->rowCount(); ++r) {
    auto* number = new QTableWidgetItem(QString::number(r + 1));
    number->setFlags(Qt::ItemIsEnabled);
    grid_->setItem(r, 0, number);
    if (r < static_cast<int>(items.size())) {
      for (int c = 0; c < 3; ++c) {
        grid_->setItem(r, c + 1, new QTableWidgetItem(Q(items[r][c])));
      }
    }
  }
}

// Reads every setting from the widgets; currentIndex is -1 for a combo with no current item, so
// std::max keeps each stored option at 0 or above.
TGeneratorDocument TReceiptGeneratorForm::Document() const {
  TGeneratorDocument d;
  TGeneratorSettings& s = d.settings;
  s.sectionOption = std::max(0, section_->currentIndex());
  s.items = Text(items_);
  s.sectionBegin = Text(secBeg_);
  s.sectionEnd = Text(secEnd_);
  s.linesOption = std::max(0, billLines_->currentIndex());
  s.lines = Text(lines_);
  s.quantitiesOption = std::max(0, quantities_->currentIndex());
  s.quantity = Text(quantity_);
  s.copies = Text(receipts_);
  s.frequencyOption = std::max(0, frequency_->currentIndex());
  s.frequency = Text(frequencyEd_);
  s.dailyReportOption = std::max(0, dailyReport_->currentIndex());
  s.receiptCount = Text(receiptCount_);
  s.randomNames = std::max(0, randomNames_->currentIndex());
  s.randomNameMinLength = Text(minLength_);
  s.randomNameMaxLength = Text(maxLength_);
  s.randomNameCharacters = Text(characters_);
  s.saveResults = saveToFile_->isChecked();
  s.resultsFileName = Text(fileName_);
  s.checkCalculations = checkCalculation_->isChecked();
  s.protocol = std::max(0, protocol_->currentIndex());
  s.enqStatus = enq_->isChecked();
  s.dleStatus = dle_->isChecked();
  s.cashInfo = cashInfo_->isChecked();
  // Cells never edited have no item, so a null cell reads as an empty string.
  for (int r = 0; r < grid_->rowCount(); ++r) {
    TGeneratorItem item;
    for (int c = 0; c < 3; ++c) {
      const QTableWidgetItem* cell = grid_->item(r, c + 1);
      item[c] = cell ? cell->text().toStdString() : std::string();
    }
    // The table's items end at the first row without a name; the file keeps only those.
    if (item[0].empty()) {
      // A table whose first row has no name still yields one empty item, so the document always
      // holds at least one. With names in rows 1 to 3 and row 4 empty, three items are kept and
      // anything filled in below row 4 is dropped.
      if (d.items.empty()) {
        d.items.push_back(item);
      }
      break;
    }
    d.items.push_back(item);
  }
  return d;
}

// Neither the name characters nor the table are set here: ReadDocument and ImportReceipt each
// handle those themselves.
void TReceiptGeneratorForm::ApplyDocument(const TGeneratorDocument& d) {
  const TGeneratorSettings& s = d.settings;
  section_->setCurrentIndex(s.sectionOption);
  items_->setText(Q(s.items));
  secBeg_->setText(Q(s.sectionBegin));
  secEnd_->setText(Q(s.sectionEnd));
  billLines_->setCurrentIndex(s.linesOption);
  lines_->setText(Q(s.lines));
  quantities_->setCurrentIndex(s.quantitiesOption);
  quantity_->setText(Q(s.quantity));
  receipts_->setText(Q(s.copies));
  frequency_->setCurrentIndex(s.frequencyOption);
  frequencyEd_->setText(Q(s.frequency));
  dailyReport_->setCurrentIndex(s.dailyReportOption);
  receiptCount_->setText(Q(s.receiptCount));
  randomNames_->setCurrentIndex(s.randomNames);
  minLength_->setText(Q(s.randomNameMinLength));
  maxLength_->setText(Q(s.randomNameMaxLength));
  saveToFile_->setChecked(s.saveResults);
  fileName_->setText(Q(s.resultsFileName));
  checkCalculation_->setChecked(s.checkCalculations);
  protocol_->setCurrentIndex(s.protocol);
  enq_->setChecked(s.enqStatus);
  dle_->setChecked(s.dleStatus);
  cashInfo_->setChecked(s.cashInfo);
  ApplyEnableRules();
}

// --- Files ---------------------------------------------------------------------------------

std::optional<std::vector<std::string>> TReceiptGeneratorForm::ReadDocument(
    const QString& fileName) {
  // A missing file gives nullopt; a found one is applied in full and its read warnings are handed
  // back.
  const TGeneratorFileRead read = ReadGeneratorFile(fileName.toStdString());
  if (!read.fileFound) {
    return std::nullopt;
  }
  ApplyDocument(read.document);
  // A file without the name characters leaves the edit empty; per the configuration's rule, empty
  // characters then mean "a" … "y".
  characters_->setText(Q(read.document.settings.randomNameCharacters.value_or("")));
  SetTable(read.document.items);
  return read.warnings;
}

// Refused while a run or another transfer is sending, since the table is being read then.
bool TReceiptGeneratorForm::ImportReceipt(const QString& fileName) {
  if (Sending()) {
    return false;
  }
  TIniDocument ini;
  if (!ini.LoadFromFile(fileName.toStdString())) {
    ShowError("Nie można otworzyć pliku " + fileName.toStdString() + ".");
    return false;
  }
  // A receipt file holds none of the generator's keys: the settings return to
  // their defaults, the name characters stay as they are.
  std::vector<std::string> warnings;
  TGeneratorDocument d;
  // d.items starts empty here, so the table is filled only from the receipt's lines below.
  d.settings = ReadGeneratorSettings(ini, warnings);
  const QString characters = characters_->text();
  ApplyDocument(d);
  characters_->setText(characters);
  // The receipt is read against the connected printer's version.
  const TReceiptFileRead receipt = ReadReceiptFile(fileName.toStdString(), kx_.PrinterVersion());
  for (const TReceiptRow& row : receipt.document.lines) {
    // Import stops at the first line without a name or after 255 items; of each receipt row,
    // columns 0, 2 and 3 become name, VAT letter and price.
    if (row[0].empty() || d.items.size() >= 255) {
      break;
    }
    d.items.push_back({row[0], row[2], row[3]});
  }
  // A receipt with no usable line gives the 250 blank rows, as SetTable does for an empty list.
  SetTable(d.items);
  return true;
}

// What is written is the table cut at its first nameless row, as built by Document.
void TReceiptGeneratorForm::WriteDocument(const QString& fileName) {
  WriteGeneratorFile(fileName.toStdString(), Document());
}

// --- Table tools ---------------------------------------------------------------------------

bool TReceiptGeneratorForm::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses on the grid are handled here; everything else goes to the editor base.
  if (watched == grid_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int last = grid_->rowCount() - 1;
    // Enter in the price of the last row makes a new row and goes to its name.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid_->currentRow() == last &&
        grid_->currentColumn() == 3) {
      // The new row gets its number cell at once, matching the non-editable numbers that SetTable
      // makes.
      grid_->setRowCount(last + 2);
      auto* number = new QTableWidgetItem(QString::number(last + 2));
      number->setFlags(Qt::ItemIsEnabled);
      grid_->setItem(last + 1, 0, number);
      grid_->setCurrentCell(last + 1, 1);
      // Returning true consumes the key, so the grid does not also act on the Enter.
      return true;
    }
  }
  return TDocumentEditorOf::eventFilter(watched, event);
}

// Unlike Document, this looks at every row with a name, including rows below the first empty one.
void TReceiptGeneratorForm::CheckNames() {
  std::vector<std::string> names;
  for (int r = 0; r < grid_->rowCount(); ++r) {
    const QTableWidgetItem* cell = grid_->item(r, 1);
    if (cell && !cell->text().isEmpty()) {
      names.push_back(cell->text().toStdString());
    }
  }
  // Names are compared without case through QString::toLower, so "Chleb" and "chleb" count as a
  // repeat.
  const auto lower = [](const std::string& s) { return QString::fromStdString(s).toLower(); };
  // Sorting puts equal names next to each other, so one pass over neighbours finds any repeat;
  // only the first one in sorted order is reported.
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (lower(names[i]) == lower(names[i - 1])) {
      ShowMessage("Nazwa \"" + names[i] + "\" powtarza się.");
      return;
    }
  }
  ShowMessage("Żadna z nazw nie powtarza się.");
}

// --- The run -------------------------------------------------------------------------------

void TReceiptGeneratorForm::Stop() {
  // Outside a run the button does nothing; inside one it is disabled at once so the stop is
  // requested only once.
  if (Sending()) {
    stop_ = true;
    stopButton_->setEnabled(false);
  }
}

// The percentage uses integer division and rounds down: 2 of 3 receipts shows 66; a total of 0
// shows 0.
void TReceiptGeneratorForm::ShowProgress(const TGeneratorProgress& p) {
  progressLabel_->setText(Q(p.Caption()));
  progressBar_->setValue(p.total > 0 ? static_cast<int>(p.receipts * 100LL / p.total) : 0);
  const double seconds = static_cast<double>(p.elapsed.count()) / 1000.0;
  rateLabel_->setText(QStringLiteral("Linii: %1, czas: %2 s, paragonów na minutę: %3")
                          .arg(p.lines)
                          .arg(seconds, 0, 'f', 1)
                          .arg(p.ReceiptsPerMinute(), 0, 'f', 0));
}

// The settings are checked before the port is touched, so a bad setting sends nothing to the
// printer.
void TReceiptGeneratorForm::SendDocument() {
  if (Sending()) {
    return;
  }
  auto made = MakeGeneratorConfig(Document(), pharmacy_->isChecked(),
                                  controller::DecimalSeparator::LocaleSeparator());
  if (const auto* problem = std::get_if<std::string>(&made)) {
    ShowError(*problem + "\r\nGeneracja nie została rozpoczęta.");
    return;
  }
  if (!frames::RunGuarded(this, [this] { kx_.RequirePort(); })) {
    return;
  }
  // config and run are both locals and the run keeps a reference to config, so both must outlive
  // Run, which returns only when the run ends.
  const TGeneratorConfig config = std::get<TGeneratorConfig>(std::move(made));
  SetBusy(true);
  stop_ = false;
  stopButton_->setEnabled(true);
  // The table is locked for the run and its stop button enabled; both are restored after Run
  // returns.
  grid_->setEnabled(false);
  TGeneratorHooks hooks;
  hooks.progress = [this](const TGeneratorProgress& p) {
    ShowProgress(p);
    if (OnProgress) {
      OnProgress(p);
    }
  };
  hooks.show = [this](const std::string& text) { ShowMessage(text); };
  // true from the question ends the run, matching the askEnd hook.
  hooks.askEnd = [this](const std::string& text) { return AskBreakTransfer(window(), text); };
  // The run happens on the window's thread, so processing events between commands is what keeps
  // painting and the stop button working.
  hooks.between = [] { QCoreApplication::processEvents(); };
  // The pause polls stop_ about every 10 ms, so a stop ends it early; 3 seconds waits at most 3000
  // ms.
  hooks.pause = [this](int seconds) {
    QElapsedTimer timer;
    timer.start();
    while (!stop_ && timer.elapsed() < seconds * 1000LL) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
      QThread::msleep(10);
    }
  };
  hooks.stopRequested = [this] { return stop_; };
  // A fresh seed is drawn for each run.
  TGeneratorRun run(kx_, config, seeds_(), hooks);
  // The outcome is kept on the window after the run ends.
  outcome_ = run.Run();
  SetBusy(false);
  stopButton_->setEnabled(false);
  grid_->setEnabled(true);
  emit statusMessage(outcome_.stopped ? QStringLiteral("Generator: zatrzymano.")
                                      : QStringLiteral("Generator: zakończono."));
}

// Sends the table's names and VAT letters to the printer's item check for the same rows the
// settings would choose.
void TReceiptGeneratorForm::CheckDatabase() {
  if (Sending()) {
    return;
  }
  const TGeneratorDocument d = Document();
  const int rows = static_cast<int>(d.items.size());
  int first = 1;
  int last = rows;
  bool ok = false;
  if (d.settings.sectionOption == 1) {
    // toInt gives 0 for text that is not a number, so an unreadable range start becomes row 1 and
    // an unreadable end makes last 0, which sends no item at all.
    first = std::max(1, QString::fromStdString(d.settings.sectionBegin).trimmed().toInt(&ok));
    last = std::min(rows, QString::fromStdString(d.settings.sectionEnd).trimmed().toInt(&ok));
  } else if (d.settings.sectionOption == 2) {
    // The random pool option checks the first N rows: with 5 rows and "10" in the edit, rows 1 to
    // 5.
    last = std::min(rows, QString::fromStdString(d.settings.items).trimmed().toInt(&ok));
  }
  frames::RunGuarded(this, [&] {
    kx_.RequirePort();
    // The batch is flushed on both paths, and the error is rethrown so RunGuarded still receives
    // it.
    kx_.BeginBatch();
    try {
      const controller::TDocumentOptions& o = kx_.Options();
      kx_.Send(controller::DatabaseCheckStart());
      for (int r = first; r <= last; ++r) {
        const TGeneratorItem& item = d.items[r - 1];
        // Checking ends at the first item missing a name or a VAT letter; prices are never sent
        // here.
        if (item[0].empty() || item[1].empty()) {
          break;
        }
        // Both texts go through ToCodePage before being put into the check command.
        kx_.Send(controller::DatabaseCheckItem(o, ToCodePage(item[0], false),
                                               ToCodePage(item[1], false)));
      }
      kx_.Send(controller::DatabaseCheckEnd(o));
    } catch (...) {
      kx_.FlushBatch();
      throw;
    }
    kx_.FlushBatch();
  });
}

}  // namespace kestra::documents
