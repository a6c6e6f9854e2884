// Copyright (c) 2026 Kestra workbench developers.
// TOperationsDlg: the tree of printer operations and the page of each one.
#include "workspace/operations_dlg.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIconEngine>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "controller/decimal_separator.h"
#include "controller/kx400.h"
#include "controller/kx400_settings.h"
#include "frames/headers_frames.h"
#include "frames/page_declaration.h"
#include "frames/parameters_widgets.h"
#include "frames/raw_pages.h"
#include "frames/sales_receipt_frames.h"
#include "protocol/notation.h"
#include "sequences/operation_file.h"
#include "sequences/player.h"
#include "sequences/sequence_forms.h"
#include "sequences/snapshot.h"

namespace kestra::workspace {

namespace {

// A style's standard picture, fetched when first painted: the style decodes
// its pictures from files, which start-up need not wait for.
class TStandardIconEngine : public QIconEngine {
 public:
  // Stores only which standard picture to use; nothing is asked of the style until the icon is
  // first painted, sized or measured.
  explicit TStandardIconEngine(QStyle::StandardPixmap which) : which_(which) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  // A clone carries only the picture kind, so it fetches and caches its own icon on first use
  // instead of sharing this one's.
  QIconEngine* clone() const override { return new TStandardIconEngine(which_); }

 private:
  // Asks the style once and keeps the result; if the style gives a null icon, icon_ stays null and
  // the style is asked again on the next paint.
  const QIcon& Icon() {
    if (icon_.isNull()) {
      icon_ = QApplication::style()->standardIcon(which_);
    }
    return icon_;
  }
  QStyle::StandardPixmap which_;
  QIcon icon_;
};

// One line of the operation tree: depth 0 starts a top-level group, depth n hangs under the latest
// entry of depth n-1, and text may begin with a "[number]" naming the page.
struct TTreeEntry {
  int depth;
  const char* text;
};

// Filled from the included table in display order; PrepareTree reads it once to build the tree.
const TTreeEntry kTree[] = {
#include "workspace/operation_tree.inc"
};

// Item data role holding the page number; ItemNumber puts -1 there for entries without a valid
// "[number]", such as groups.
constexpr int kNumberRole = Qt::UserRole;

// Turns packet bytes into the notation text used both for display and for the "same as last
// packet" comparison in BindDisplays.
QString FromBytes(const std::string& bytes) {
  return frames::NotationText(bytes);
}

// The number between "[" and "]"; -1 when it is not a number.
int ItemNumber(const QString& text, QString* caption) {
  // Worked cases: "[12]Raport" gives caption "Raport" and 12; "Grupa" gives caption "Grupa" and
  // -1; "[x]A" gives caption "A" and -1 because toInt fails. Text after "]" becomes the caption
  // even when no "[" precedes it.
  const int open = text.indexOf(QLatin1Char('['));
  const int close = text.indexOf(QLatin1Char(']'));
  *caption = close >= 0 ? text.mid(close + 1) : text;
  if (open < 0 || close < open) {
    return -1;
  }
  bool ok = false;
  const int n = text.mid(open + 1, close - open - 1).toInt(&ok);
  return ok ? n : -1;
}

// Pre-order walk, parent before its children, so the vector follows the tree's top-to-bottom
// order, which the wrap-around search relies on.
void Flatten(QTreeWidgetItem* item, std::vector<QTreeWidgetItem*>& out) {
  out.push_back(item);
  for (int i = 0; i < item->childCount(); ++i) {
    Flatten(item->child(i), out);
  }
}

// Returns a snapshot of pointers, taken at the moment of the call.
std::vector<QTreeWidgetItem*> AllItems(QTreeWidget* tree) {
  std::vector<QTreeWidgetItem*> out;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) {
    Flatten(tree->topLevelItem(i), out);
  }
  return out;
}

}  // namespace

// Order matters: CreateControls makes tree_ and the panels, CreatePages fills specs_, PrepareTree
// needs both, and SetRecorderButtons touches tree_. Selecting the first top-level item fires
// currentItemChanged, so TreeChange shows its page or its caption on the placeholder.
TOperationsDlg::TOperationsDlg(kestra::controller::TKX400& kx, QWidget* parent)
    : QDialog(parent), kx_(kx) {
  setObjectName(QStringLiteral("OperationsDlg"));
  setWindowTitle(QStringLiteral("Operacje sterujące drukarki fiskalnej"));
  CreateControls();
  CreatePages();
  PrepareTree();
  if (parent) {
    setFont(parent->font());
  }
  BindDisplays();
  // Capture measures the intervals between recorded packets from this timer's elapsed
  // milliseconds.
  tick_.start();
  SetRecorderButtons(true);
  if (tree_->topLevelItemCount() > 0) {
    tree_->setCurrentItem(tree_->topLevelItem(0));
  }
  resize(1000, 620);
}

// Only pages actually made (those in pages_) save their inputs; pages never opened have nothing to
// save.
TOperationsDlg::~TOperationsDlg() {
  for (auto& [number, page] : pages_) {
    page->SaveSettings();
  }
  // The controller outlives the dialog: it must not write into deleted pages.
  kx_.SentPacketDisplay = nullptr;
  kx_.ReceivedPacketDisplay = nullptr;
  kx_.TimeDisplay = nullptr;
  kx_.TimeDisplayVisible = nullptr;
}

// Left pane of the splitter holds the speed buttons, the search row and the tree; the right pane
// holds the stacked pages and a hidden time panel; the status bar sits below with a permanent
// panel for the error-handling type.
void TOperationsDlg::CreateControls() {
  auto* layout = new QVBoxLayout(this);
  auto* splitter = new QSplitter(this);
  layout->addWidget(splitter, 1);
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));
  statusBar_->setSizeGripEnabled(false);
  errorTypePanel_ = new QLabel(statusBar_);
  errorTypePanel_->setObjectName(QStringLiteral("ErrorTypePanel"));
  statusBar_->addPermanentWidget(errorTypePanel_);
  layout->addWidget(statusBar_);

  auto* left = new QWidget(splitter);
  left->setObjectName(QStringLiteral("TSTreeTabSheet"));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QHBoxLayout;
  // Button() finds these by object name, so the names here are the ones every later lookup must
  // use.
  const struct {
    const char* name;
    const char* hint;
    QStyle::StandardPixmap icon;
  } speedButtons[] = {
      {"ConfigureCOMSbt", "Opcje programu...", QStyle::SP_FileDialogDetailedView},
      {"RecordBT", "Rozpocznij rejestrowanie operacji", QStyle::SP_DialogYesButton},
      {"PlayBT", "Odtwarzaj zarejestrowane operacje", QStyle::SP_MediaPlay},
      {"RepeatBT", "Powtarzaj odtwarzanie zarejestrowanych operacji", QStyle::SP_BrowserReload},
      {"StopBT", "Zakończ rejestrację lub odtwarzanie", QStyle::SP_MediaStop},
      {"ShowOperationsBT", "Pokaż zarejestrowane operacje...", QStyle::SP_FileDialogListView},
      {"LoadOperationsBT", "Odczytaj zarejestrowane operacje z pliku...",
       QStyle::SP_DialogOpenButton},
      {"SaveOperationsBT", "Zapisz zarejestrowane operacje do pliku...",
       QStyle::SP_DialogSaveButton},
  };
  for (const auto& b : speedButtons) {
    auto* button = new QToolButton(left);
    button->setObjectName(QString::fromLatin1(b.name));
    button->setToolTip(QString::fromUtf8(b.hint));
    // Each button gets a lazily fetched icon, so building the dialog does not wait on the style's
    // picture decoding.
    button->setIcon(QIcon(new TStandardIconEngine(b.icon)));
    button->setAutoRaise(true);
    // All start disabled; SetRecorderButtons and SetConfigureHandler decide which become usable.
    button->setEnabled(false);
    buttons->addWidget(button);
  }
  // These lookups must follow the loop: Button() searches the dialog's children by name, and the
  // buttons exist only once the loop has run.
  connect(Button("RecordBT"), &QToolButton::clicked, this, &TOperationsDlg::RecordBTClick);
  connect(Button("StopBT"), &QToolButton::clicked, this, &TOperationsDlg::StopBTClick);
  connect(Button("PlayBT"), &QToolButton::clicked, this, [this] { PlayBTClick(false); });
  connect(Button("RepeatBT"), &QToolButton::clicked, this, [this] { PlayBTClick(true); });
  connect(Button("ShowOperationsBT"), &QToolButton::clicked, this,
          [this] { ShowOperationsBTClick(); });
  connect(Button("LoadOperationsBT"), &QToolButton::clicked, this,
          &TOperationsDlg::LoadOperationsBTClick);
  connect(Button("SaveOperationsBT"), &QToolButton::clicked, this,
          &TOperationsDlg::SaveOperationsBTClick);
  buttons->addStretch(1);
  configureButton_ = Button("ConfigureCOMSbt");
  // The handler may be empty; the button also stays disabled until SetConfigureHandler gives a
  // non-empty one.
  connect(configureButton_, &QToolButton::clicked, this, [this] {
    if (configure_) {
      configure_();
    }
  });
  leftLayout->addLayout(buttons);

  auto* searchRow = new QHBoxLayout;
  search_ = new QLineEdit(left);
  search_->setObjectName(QStringLiteral("Search"));
  searchButton_ = new QToolButton(left);
  searchButton_->setObjectName(QStringLiteral("SearchButton"));
  searchButton_->setText(QStringLiteral("Szukaj"));
  searchButton_->setToolTip(QStringLiteral("Szukaj"));
  connect(searchButton_, &QToolButton::clicked, this, &TOperationsDlg::SearchButtonClick);
  // Enter in the box runs the same search, so pressing it again steps to the next match.
  connect(search_, &QLineEdit::returnPressed, this, &TOperationsDlg::SearchButtonClick);
  searchRow->addWidget(search_, 1);
  searchRow->addWidget(searchButton_);
  leftLayout->addLayout(searchRow);

  tree_ = new QTreeWidget(left);
  tree_->setObjectName(QStringLiteral("Tree"));
  tree_->setHeaderHidden(true);
  tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  leftLayout->addWidget(tree_, 1);
  // Any change of current item, by mouse, SelectOperation or the search, goes through TreeChange
  // to show the page.
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TreeChange(current); });

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  pageControl_ = new QStackedWidget(right);
  pageControl_->setObjectName(QStringLiteral("PageControl"));
  // Placeholder page shown for groups and for entries without a sheet; label0_ then shows the
  // entry's caption in a bold, 1.5 times larger font.
  noSheet_ = new QWidget(pageControl_);
  auto* noSheetLayout = new QVBoxLayout(noSheet_);
  label0_ = new QLabel(noSheet_);
  label0_->setObjectName(QStringLiteral("Label0"));
  QFont big = label0_->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.5);
  label0_->setFont(big);
  label0_->setAlignment(Qt::AlignCenter);
  noSheetLayout->addWidget(label0_);
  pageControl_->addWidget(noSheet_);
  rightLayout->addWidget(pageControl_, 1);
  // Hidden until a playback ends; TreeChange hides it again and resets the text.
  timePanel_ = new QLabel(QStringLiteral("Czas wykonania: ..."), right);
  timePanel_->setObjectName(QStringLiteral("TimePanel"));
  timePanel_->setFrameShape(QFrame::StyledPanel);
  timePanel_->hide();
  rightLayout->addWidget(timePanel_);
  splitter->setStretchFactor(0, 0);
  splitter->setStretchFactor(1, 1);
  // Only the right pane grows when the dialog is resized, because of the stretch factors above.
  splitter->setSizes({280, 620});
}

// Searches all descendants by object name; every name passed in must come from the speed-button
// table, since callers use the result directly.
QToolButton* TOperationsDlg::Button(const char* objectName) const {
  return findChild<QToolButton*>(QString::fromLatin1(objectName));
}

void TOperationsDlg::CreatePages() {
  // Sheets and pages are made when first needed (shown, looked up by the
  // recorder or a test), which keeps start-up quick however long the
  // catalogue grows. A page once made lives as long as the dialog, so its
  // inputs persist until the program ends.
  for (const frames::TPageSpec& spec : frames::PageCatalogue()) {
    // Index by page number; a later catalogue entry with the same number replaces the earlier
    // pointer.
    specs_[spec.number] = &spec;
  }
}

// One sheet per page number, made on first request and cached in sheets_; numbers absent from
// specs_ (such as -1 or 0) give null. The tag property stores the number for ActiveSheetNumber.
QScrollArea* TOperationsDlg::MakeSheet(int number) const {
  const auto it = sheets_.find(number);
  if (it != sheets_.end()) {
    return it->second;
  }
  const auto spec = specs_.find(number);
  if (spec == specs_.end()) {
    return nullptr;
  }
  auto* sheet = new QScrollArea(pageControl_);
  sheet->setObjectName(QString::fromStdString(spec->second->sheetName));
  sheet->setProperty("tag", number);
  // The page fills the visible area and scroll bars appear only when it needs more room.
  sheet->setWidgetResizable(true);
  sheet->setFrameShape(QFrame::NoFrame);
  pageControl_->addWidget(sheet);
  sheets_[number] = sheet;
  return sheet;
}

// pages_ gets the new page before LinkPages runs, so the nested MakePage calls it triggers see
// this page as made and do not build it twice.
frames::TBasicFrame* TOperationsDlg::MakePage(int number) const {
  const auto spec = specs_.find(number);
  if (spec == specs_.end()) {
    return nullptr;
  }
  // Amounts typed into the pages' start values go out with "." whatever the
  // desktop's separator; the guard also restores it when creation fails.
  controller::ScopedDecimalPoint decimalPoint;
  QScrollArea* sheet = MakeSheet(number);
  frames::TBasicFrame* page = frames::CreatePage(*spec->second, sheet);
  if (!page) {
    return nullptr;
  }
  sheet->setWidget(page);
  pages_[number] = page;
  // The host's binding order: controller, port, layout, remembered inputs.
  page->SetController(&kx_);
  page->PortSelector = 0;
  // A resize event with the page's current size as both old and new size is delivered before
  // LoadSettings, following the binding order above.
  QResizeEvent resize(page->size(), page->size());
  QApplication::sendEvent(page, &resize);
  page->LoadSettings();
  // Later pages are translated here; SetPageTranslator covers the pages made before it.
  if (translate_) {
    translate_(page);
  }
  // ModeChange runs after LoadSettings, so it works from the remembered inputs.
  if (auto* timing = dynamic_cast<frames::TTimeMeasurementFrame*>(page)) {
    timing->ModeChange();
  }
  // Pages 47 and 57 show the last sent and received packet; made late, they get the text
  // BindDisplays kept since start.
  if (number == 47 || number == 57) {
    ShowLastPackets();
  }
  // "Wyślij" runs here, so the status bar can tell how it ended.
  if (auto* sender = dynamic_cast<frames::TSendFrame*>(page)) {
    QPushButton* send = sender->ButtonSend();
    // Removes every connection from the button's clicked signal to the page, so only the dialog's
    // handler runs; that handler uses the page as context and goes away with it.
    disconnect(send, &QPushButton::clicked, page, nullptr);
    connect(send, &QPushButton::clicked, page,
            [this, page, number] { SendFromPage(page, number); });
  }
  LinkPages(number);
  return page;
}

// Refreshes the error-handling panel on each showing, as the mode may have changed while the
// dialog was hidden.
void TOperationsDlg::showEvent(QShowEvent* event) {
  ShowErrorHandlingType();
  QDialog::showEvent(event);
}

void TOperationsDlg::ShowErrorHandlingType() const {
  // Clamped to 0..5 before indexing the label table, so an out-of-range mode such as 9 is shown
  // with the label for 5.
  const int type = std::clamp(kx_.ErrorHandlingMode(), 0, 5);
  errorTypePanel_->setText(QStringLiteral("Obsługa błędów: %1 – %2")
                               .arg(type)
                               .arg(QString::fromUtf8(controller::kErrorHandlingModeLabels[type])));
}

// Sending is judged by whether sentPackets_ moved, which SentPacketDisplay increments per packet.
// Example: a page that throws before sending makes RunGuarded return false and shows the failure
// text; one that returns without sending leaves the count unchanged and shows "nic nie wysłano".
void TOperationsDlg::SendFromPage(frames::TBasicFrame* page, int number) const {
  const unsigned long long before = sentPackets_;
  bool ok = frames::RunGuarded(page, [page] { page->Execute(); });
  // In the status-reading types the outcome is asked for after the page's
  // commands (ENQ, and "#n" when the last one failed); the error-code types
  // have had their answer with each command.
  if (ok && sentPackets_ != before && kx_.StatusCheckMode()) {
    ok = frames::RunGuarded(page, [this] { kx_.CheckStatus(); });
  }
  const auto spec = specs_.find(number);
  // The status text names the operation by its catalogue title, or by its number when the
  // catalogue lacks it.
  const QString name =
      spec == specs_.end() ? QString::number(number) : QString::fromStdString(spec->second->title);
  QString text;
  if (!ok) {
    text = QStringLiteral("%1: polecenie nie zostało wykonane (przyczyna w komunikacie).");
  } else if (sentPackets_ == before) {
    text = QStringLiteral("%1: nic nie wysłano.");
  } else if (kx_.StatusCheckMode() || kx_.ErrorCodeMode()) {
    text = QStringLiteral("%1: wysłano, drukarka potwierdziła.");
  } else {
    // The first error-handling type asks nothing: a refusal shows only on
    // the printer's own display.
    text = QStringLiteral(
        "%1: wysłano, bez sprawdzenia statusu (odmowę drukarka pokazuje tylko na wyświetlaczu).");
  }
  statusBar_->showMessage(text.arg(name));
  ShowErrorHandlingType();  // a page ("Obsługa błędów") may have switched it
}

namespace {
// One flag for the whole program, shared by every dialog; it is read only when PrepareTree runs,
// so changing it affects dialogs built afterwards.
bool showHiddenPagesOption = false;
}  // namespace

void TOperationsDlg::SetShowHiddenPagesOption(bool on) {
  showHiddenPagesOption = on;
}

bool TOperationsDlg::ShowsHiddenPages() {
  // Either the program flag or the settings key turns hidden pages on; the settings file is read
  // anew on each call.
  return showHiddenPagesOption ||
         QSettings(kestra::controller::SettingsFileName(), QSettings::IniFormat)
             .value(kShowHiddenPagesKey, false)
             .toBool();
}

// Example of the parent stack: (0,A),(1,[3]x),(2,[4]y),(1,[5]z) puts A at top, x under A, y under
// x, and z under A, since depth 1 looks at parents[0]. A depth deeper than the stack allows falls
// back to a top-level item.
void TOperationsDlg::PrepareTree() {
  const bool showHidden = ShowsHiddenPages();
  std::vector<QTreeWidgetItem*> parents;
  for (const TTreeEntry& entry : kTree) {
    QString caption;
    const int number = ItemNumber(QString::fromUtf8(entry.text), &caption);
    auto* item = entry.depth == 0 || parents.size() < static_cast<std::size_t>(entry.depth)
                     ? new QTreeWidgetItem(tree_)
                     : new QTreeWidgetItem(parents[entry.depth - 1]);
    item->setText(0, caption);
    item->setData(0, kNumberRole, number);
    // Dropping deeper entries keeps parents[d-1] pointing at the latest entry of depth d-1 for the
    // next line.
    parents.resize(entry.depth);
    parents.push_back(item);
  }
  // Operations whose page is not built, or whose page is marked out of the
  // tree, go; then the top-level groups left empty.
  for (QTreeWidgetItem* item : AllItems(tree_)) {
    const int number = item->data(0, kNumberRole).toInt();
    if (number < 0) {
      continue;
    }
    // An entry is removed when its page is not in the catalogue, or, unless hidden pages are
    // shown, when any of the three marks is set on it.
    const auto spec = specs_.find(number);
    if (spec == specs_.end() ||
        (!showHidden &&
         (spec->second->marks & (frames::pmDisabled | frames::pmSdf3 | frames::pmTaxi)))) {
      delete item;
    }
  }
  // Walks backwards because takeTopLevelItem shifts the later indices down.
  for (int i = tree_->topLevelItemCount() - 1; i >= 0; --i) {
    // Only top-level items are checked, and only by their child count.
    if (tree_->topLevelItem(i)->childCount() == 0) {
      delete tree_->takeTopLevelItem(i);
    }
  }
  tree_->expandAll();
}

// The lambdas capture this; the destructor clears them so the controller stops calling into the
// dialog.
void TOperationsDlg::BindDisplays() {
  // The sequence pages are made on first use like the others; until then the
  // displays keep the last packet each way, and the page shows it when made.
  kx_.SentPacketDisplay = [this](const std::string& text) {
    // Counted for every packet, changed or not and recording or not, so SendFromPage can tell
    // whether its page sent anything.
    ++sentPackets_;
    const QString shown = FromBytes(text);
    // Showing the same text again is no change, so a command sent twice in
    // a row is recorded once; pages clear the display between packets.
    const bool changed = !lastSent_ || *lastSent_ != shown;
    lastSent_ = shown;
    // A secret's packet shows only a placeholder: it cannot be played back,
    // and the secret itself must not land in an operation file.
    if (recording_ && changed && !text.empty() && !kx_.SendingSecret()) {
      // Capture stores the packet with the page's current inputs and the time since the previous
      // capture.
      Capture(text);
    }
    if (pages_.count(47) != 0) {
      ShowLastPackets();
    }
  };
  kx_.ReceivedPacketDisplay = [this](const std::string& text) {
    lastReceived_ = FromBytes(text);
    if (pages_.count(57) != 0) {
      ShowLastPackets();
    }
  };
  kx_.TimeDisplay = [this](const std::string& text) {
    timePanel_->setText(QString::fromStdString(text));
  };
  // Reports the panel's current visibility: hidden after each tree change, shown after a playback.
  kx_.TimeDisplayVisible = [this] { return timePanel_->isVisible(); };
}

// Does nothing for a page not yet made or for a direction with no packet yet; a made page gets the
// kept text.
void TOperationsDlg::ShowLastPackets() const {
  auto made = [this](int number) {
    const auto it = pages_.find(number);
    return it == pages_.end() ? nullptr : it->second;
  };
  if (auto* sent = dynamic_cast<frames::TSentSequenceFrame*>(made(47)); sent && lastSent_) {
    sent->ShowText(*lastSent_);
  }
  if (auto* received = dynamic_cast<frames::TReadSequenceFrame*>(made(57));
      received && lastReceived_) {
    // The received page's text editor is overwritten with the latest answer each time.
    received->Sequence()->setPlainText(*lastReceived_);
  }
}

// Example: making page 7 first makes 95, which makes 8, which makes 139; in the innermost call all
// four exist, so the link is made there, and the outer calls find it already done.
void TOperationsDlg::LinkPages(int number) const {
  // The receipt and invoice opening pages tell the two receipt lines pages
  // what is open: whichever of the four is made first makes the others.
  static constexpr int kReceiptGroup[] = {7, 95, 8, 139};
  if (std::find(std::begin(kReceiptGroup), std::end(kReceiptGroup), number) ==
      std::end(kReceiptGroup)) {
    return;
  }
  for (int other : kReceiptGroup) {
    // If one of the four cannot be made, nothing is linked; the next MakePage of a group member
    // tries again.
    if (pages_.count(other) == 0 && !MakePage(other)) {
      return;
    }
  }
  // The flag keeps the link to one call, though the nested calls each reach this point.
  if (!receiptPagesLinked_) {
    receiptPagesLinked_ = true;
    frames::LinkReceiptPages(pages_.at(7), pages_.at(95), pages_.at(8), pages_.at(139));
  }
}

// Makes the page on first use; null for numbers without a catalogue entry or whose creation
// failed.
frames::TBasicFrame* TOperationsDlg::PageBySheetNumber(int number) const {
  const auto it = pages_.find(number);
  return it != pages_.end() ? it->second : MakePage(number);
}

QWidget* TOperationsDlg::SheetByNumber(int number) const {
  return MakeSheet(number);
}

// -1 when the placeholder or nothing is current; otherwise the number MakeSheet stored in the
// sheet's tag.
int TOperationsDlg::ActiveSheetNumber() const {
  QWidget* current = pageControl_->currentWidget();
  return current == noSheet_ || !current ? -1 : current->property("tag").toInt();
}

// Takes the first match in display order; setting it current fires TreeChange, which shows the
// page. False when no tree entry carries the number.
bool TOperationsDlg::SelectOperation(int number) {
  for (QTreeWidgetItem* item : AllItems(tree_)) {
    if (item->data(0, kNumberRole).toInt() == number) {
      tree_->setCurrentItem(item);
      return true;
    }
  }
  return false;
}

// The caption without its "[n]" prefix, which ItemNumber stripped; empty when nothing is selected.
QString TOperationsDlg::SelectedOperationName() const {
  return tree_->currentItem() ? tree_->currentItem()->text(0) : QString();
}

// Applies at once to every page already made; MakePage applies it to later ones. An empty function
// stops translating new pages but undoes nothing.
void TOperationsDlg::SetPageTranslator(std::function<void(QWidget*)> translate) {
  translate_ = std::move(translate);
  if (translate_) {
    for (auto& [number, page] : pages_) {
      translate_(page);
    }
  }
}

// The options button is usable only while a non-empty handler is set.
void TOperationsDlg::SetConfigureHandler(std::function<void()> handler) {
  configure_ = std::move(handler);
  configureButton_->setEnabled(static_cast<bool>(configure_));
}

// Does nothing while a playback runs; SetRecorderButtons also disables the tree then.
void TOperationsDlg::TreeChange(QTreeWidgetItem* item) {
  if (playing_ || !item) {
    return;
  }
  const int number = item->data(0, kNumberRole).toInt();
  // Groups (-1) and numbers without a catalogue entry show their caption on the placeholder
  // instead of a sheet.
  QWidget* sheet = number < 0 ? nullptr : SheetByNumber(number);
  if (!sheet) {
    label0_->setText(item->text(0));
    pageControl_->setCurrentWidget(noSheet_);
  } else {
    // The page is made before its sheet is shown, so a first visit never shows an empty sheet.
    frames::TBasicFrame* page = PageBySheetNumber(number);
    pageControl_->setCurrentWidget(sheet);
    // The header page's inputs may have been set while its sheet was away (a recorded
    // operation edited or played); it shows them again from its values.
    if (auto* header = dynamic_cast<frames::TPrintoutHeaderFrame*>(page)) {
      frames::RunGuarded(header, [header] { header->RefreshView(); });
    }
    // Parameters are programmed over what the printer holds: the page reads them first.
    if (auto* settings = dynamic_cast<frames::TPrinterSettingsFrame*>(page);
        settings && !settings->HasReadParameters()) {
      ReadPrinterSettings(*settings);
    }
  }
  ShowErrorHandlingType();
  // No design-time item asks for the execution time.
  timePanel_->setVisible(false);
  timePanel_->setText(QStringLiteral("Czas wykonania: ..."));
  // Focus moves to the page area, away from the tree.
  pageControl_->setFocus();
}

// Success is judged by HasReadParameters, not by the absence of an exception. Example: a read
// throwing "timeout" shows the error text, a blank line, then "timeout"; a read that returns
// without setting the flag shows the error text alone.
void TOperationsDlg::ReadPrinterSettings(frames::TPrinterSettingsFrame& page) {
  frames::TFramePrompts::ShowMessage(
      this, "Przed zmianami program musi odczytać\r\nbieżące wartości parametrów pracy drukarki.");
  std::string reason;
  try {
    page.ExecuteRead();
  } catch (const std::exception& e) {
    reason = e.what();
  }
  if (!page.HasReadParameters()) {
    frames::TFramePrompts::ShowError(
        this,
        "Nie powiodło się odczytanie parametrów pracy drukarki.\r\nPrzed ustawianiem parametrów "
        "należy odczytać ich bieżące wartości." +
            (reason.empty() ? std::string() : "\r\n\r\n" + reason));
  }
}

// Case-insensitive substring search starting after the current item and wrapping. Example: items
// A,B,C with B current are checked in the order C, A, B; if B is the only match it stays selected.
void TOperationsDlg::SearchButtonClick() {
  const QString wanted = search_->text().toUpper();
  if (wanted.isEmpty()) {
    return;
  }
  const std::vector<QTreeWidgetItem*> items = AllItems(tree_);
  if (items.empty()) {
    return;
  }
  std::size_t start = 0;
  if (QTreeWidgetItem* current = tree_->currentItem()) {
    const auto at = std::find(items.begin(), items.end(), current);
    start = at == items.end() ? 0 : static_cast<std::size_t>(at - items.begin()) + 1;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    QTreeWidgetItem* item = items[(start + i) % items.size()];
    if (item->text(0).toUpper().contains(wanted)) {
      tree_->setCurrentItem(item);
      return;
    }
  }
}

// --- The recorder ------------------------------------------------------------

namespace {

// Shared by the load and save file choosers, both with the default suffix "opr".
const QString kOperationFilter =
    QStringLiteral("Pliki operacji sterujących(*.opr);;Wszystkie pliki (*.*)");

}  // namespace

// Example: recording starts at 1000 ms and a packet arrives at 3500 ms, so Interval is 2500 and
// lastTick_ becomes 3500. With the placeholder showing the number is -1, so PageNumber is 0 and
// Controls stays empty.
void TOperationsDlg::Capture(const std::string& shown) {
  const qint64 now = tick_.elapsed();
  sequences::TSequence s;
  s.SequenceName = SelectedOperationName().toStdString();
  s.Interval = static_cast<std::int32_t>(std::clamp<qint64>(now - lastTick_, 0, INT32_MAX));
  const int number = ActiveSheetNumber();
  s.PageNumber = number > 0 ? number : 0;
  if (number > 0) {
    s.Controls = sequences::CaptureSnapshot(SheetByNumber(number));
  }
  // The packet text is parsed with the short notation table before it is stored.
  s.Sequence = protocol::FromNotation(shown, protocol::NotationTable::Short);
  recorded_.push_back(std::move(s));
  lastTick_ = now;
}

// Replaces the list; the buttons are refreshed only when idle, so during recording or playback
// their states stay as set.
void TOperationsDlg::SetRecorded(const sequences::TSequences& operations) {
  recorded_ = operations;
  if (!recording_ && !playing_) {
    SetRecorderButtons(true);
  }
}

// Idle: Record and Load on, Play, Repeat, Show and Save on only with a non-empty list, Stop off.
// Busy: only Stop on; the tree stays usable while recording, so operations can be chosen, but not
// while playing.
void TOperationsDlg::SetRecorderButtons(bool idle) {
  const bool any = !recorded_.empty();
  for (const char* name : {"PlayBT", "RepeatBT", "ShowOperationsBT", "SaveOperationsBT"}) {
    Button(name)->setEnabled(idle && any);
  }
  Button("RecordBT")->setEnabled(idle);
  Button("LoadOperationsBT")->setEnabled(idle);
  Button("StopBT")->setEnabled(!idle);
  tree_->setEnabled(idle || recording_);
}

// With a list present, the mode form decides: cancelling keeps the list and does not start, mode 0
// clears it, any other mode appends to it.
void TOperationsDlg::RecordBTClick() {
  if (!recorded_.empty()) {
    sequences::TSeqRegModeForm mode(this);
    if (mode.exec() != QDialog::Accepted) {
      return;
    }
    if (mode.Mode() == 0) {
      recorded_.clear();
    }
  }
  recording_ = true;
  // The first recorded interval counts from this click, not from dialog start.
  lastTick_ = tick_.elapsed();
  SetRecorderButtons(false);
}

// Clearing playing_ also ends a playback: the player's wait hook returns it, so the player stops
// at its next wait.
void TOperationsDlg::StopBTClick() {
  recording_ = false;
  playing_ = false;
  SetRecorderButtons(true);
}

void TOperationsDlg::reject() {
  // Closing the window while a list plays stops the playback first.
  if (playing_) {
    StopBTClick();
  }
  QDialog::reject();
}

// Example: the prompt answer " 3 " gives 3 runs; "0", "abc" or a cancelled prompt return without
// playing. Playback runs here, synchronously; the wait hook sleeps at most 1 ms per call and
// processes events, so Stop and closing still respond.
void TOperationsDlg::PlayBTClick(bool repeat) {
  if (playing_ || recording_ || recorded_.empty()) {
    return;
  }
  int times = 1;
  if (repeat) {
    const auto text = sequences::TSequencePrompts::AskText(
        this, QStringLiteral("Ilość powtórzeń"),
        QStringLiteral("Ile razy wykonać zarejestrowane operacje?"), QStringLiteral("1"));
    bool ok = false;
    times = text ? text->trimmed().toInt(&ok) : 0;
    if (!ok || times < 1) {
      return;
    }
  }
  playing_ = true;
  SetRecorderButtons(false);
  // A copy: the list may not change under the player, whatever a page does.
  const sequences::TSequences list = recorded_;
  sequences::TSequencePlayer player(kx_);
  QElapsedTimer start;
  start.start();
  frames::RunGuarded(this, [&] {
    sequences::TSequencePlayer::TReadTimeout timeout(kx_);
    sequences::TPlayHooks hooks;
    hooks.wait = [this](std::chrono::microseconds left) {
      if (left.count() > 0) {
        QThread::usleep(static_cast<unsigned long>(std::min<long long>(left.count(), 1000)));
      }
      QCoreApplication::processEvents();
      return playing_;
    };
    // FinishWithEnq runs only when the list played to its end, not after a stop or an error.
    if (player.Play(list, {times, true}, hooks) == sequences::TPlayEnd::Finished) {
      player.FinishWithEnq();
    }
  });
  // Runs even when RunGuarded reported an error, so the buttons always return to idle; the time
  // shown includes all waiting.
  StopBTClick();
  timePanel_->setText(QStringLiteral("Czas wykonania: %1 ms").arg(start.elapsed()));
  timePanel_->show();
}

// The form edits its own copy; recorded_ changes only on accept. Load calls this with okOnly true
// after reading, Save with false before choosing a file.
bool TOperationsDlg::ShowOperationsBTClick(bool okOnly) {
  sequences::TSequencesForm form(this);
  form.SetOperations(recorded_);
  form.ShowButtons(true, !okOnly);
  form.EditOperation = [this](sequences::TSequence& s) { return EditOperation(s); };
  form.PickOperation = [this] { return PickOperation(); };
  const bool accepted = form.exec() == QDialog::Accepted;
  if (accepted) {
    recorded_ = form.Operations();
  }
  SetRecorderButtons(true);
  return accepted;
}

void TOperationsDlg::LoadOperationsBTClick() {
  const QString name = sequences::TSequencePrompts::ChooseFile(
      this, QStringLiteral("Z jakiego pliku odczytać listę operacji sterujących?"),
      kOperationFilter, QStringLiteral("opr"), false);
  // An empty name means the chooser was cancelled.
  if (name.isEmpty()) {
    return;
  }
  sequences::TOperationsRead read = sequences::ReadOperationFile(name.toStdString());
  // A damaged file leaves the list as it was: half a list must not be played.
  if (!read.complete) {
    sequences::TSequencePrompts::ShowError(this, QStringLiteral("Błąd"),
                                           QString::fromUtf8(sequences::kReadOperationsFailed));
    SetRecorderButtons(true);
    return;
  }
  recorded_ = std::move(read.operations);
  // The loaded list is shown at once.
  ShowOperationsBTClick(true);
}

// Cancelling the list form cancels saving; only EKestraError from writing is reported, with the
// fixed failure text.
void TOperationsDlg::SaveOperationsBTClick() {
  if (!ShowOperationsBTClick(false)) {
    return;
  }
  const QString name = sequences::TSequencePrompts::ChooseFile(
      this, QStringLiteral("Do jakiego pliku zapisać listę operacji sterujących?"),
      kOperationFilter, QStringLiteral("opr"), true);
  if (!name.isEmpty()) {
    try {
      sequences::WriteOperationFile(name.toStdString(), recorded_);
    } catch (const protocol::EKestraError&) {
      sequences::TSequencePrompts::ShowError(this, QStringLiteral("Błąd"),
                                             QString::fromUtf8(sequences::kWriteOperationsFailed));
    }
  }
  SetRecorderButtons(true);
}

// PageNumber 0 (recorded on the placeholder) has no sheet, so such an operation cannot be edited.
// The stored inputs are restored onto the sheet, which is moved into a modal window; OK runs the
// page in dry-run mode, and on accept the command and inputs are taken again.
bool TOperationsDlg::EditOperation(sequences::TSequence& operation) {
  QScrollArea* sheet = MakeSheet(operation.PageNumber);
  frames::TBasicFrame* page = PageBySheetNumber(operation.PageNumber);
  if (!sheet || !page) {
    return false;
  }
  if (!frames::RunGuarded(this, [&] {
        sequences::RestoreSnapshot(sheet, operation.PageNumber, operation.Controls);
      })) {
    return false;
  }
  QDialog window(this);
  window.setObjectName(QStringLiteral("EditSequenceWindow"));
  window.setWindowTitle(QStringLiteral("Edycja sekwencji sterującej"));
  window.resize(pageControl_->size() - QSize(1, 1));
  auto* layout = new QVBoxLayout(&window);
  // The sheet leaves the stacked widget before the window's layout takes it.
  pageControl_->removeWidget(sheet);
  layout->addWidget(sheet, 1);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), &window);
  ok->setObjectName(QStringLiteral("OKBT"));
  auto* cancel = new QPushButton(QStringLiteral("Anuluj"), &window);
  cancel->setObjectName(QStringLiteral("CancelBT"));
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  // The page's own main button gives its work to OK, which builds the
  // command without sending it; a page that refuses its inputs keeps the
  // window open.
  QPushButton* main = page->findChild<QPushButton*>(QStringLiteral("ButtonSend"));
  if (!main) {
    main = page->findChild<QPushButton*>(QStringLiteral("ButtonRead"));
  }
  if (main) {
    main->hide();
  }
  connect(ok, &QPushButton::clicked, &window, [&] {
    if (frames::RunGuarded(&window, [page] { page->Execute(); })) {
      window.accept();
    }
  });
  connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
  // Dry run covers only the window's lifetime, so OK's Execute builds the command without sending,
  // and later sends go out normally.
  kx_.SetDryRun(true);
  const bool accepted = window.exec() == QDialog::Accepted;
  kx_.SetDryRun(false);
  if (main) {
    main->show();
  }
  if (accepted) {
    // The controller's last command, built by OK's Execute during the dry run, replaces the stored
    // packet.
    operation.Sequence = kx_.LastCommand();
    operation.Controls = sequences::CaptureSnapshot(sheet);
  }
  // The sheet always returns to the stacked widget; its index changes, but lookups go by sheets_
  // and the tag, not by index.
  layout->removeWidget(sheet);
  sheet->setParent(pageControl_);
  pageControl_->addWidget(sheet);
  // The moved sheet may have been the current one, so the page of the tree's current item is shown
  // again.
  TreeChange(tree_->currentItem());
  return accepted;
}

// Offers a copy of the main tree, already filtered by PrepareTree; OK on a group (number -1) shows
// an error and keeps the window open. A picked operation gets its name, page and current inputs,
// with an empty command.
std::optional<sequences::TSequence> TOperationsDlg::PickOperation() {
  QDialog window(this);
  window.setObjectName(QStringLiteral("PickOperationWindow"));
  window.setWindowTitle(QStringLiteral("Wybór wstawianej operacji"));
  auto* layout = new QVBoxLayout(&window);
  auto* tree = new QTreeWidget(&window);
  tree->setObjectName(QStringLiteral("Tree"));
  tree->setHeaderHidden(true);
  for (int i = 0; i < tree_->topLevelItemCount(); ++i) {
    // A clone copies the item with its children and their data, including the page number under
    // kNumberRole.
    tree->addTopLevelItem(tree_->topLevelItem(i)->clone());
  }
  tree->expandAll();
  layout->addWidget(tree, 1);
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), &window);
  ok->setObjectName(QStringLiteral("OKBT"));
  auto* cancel = new QPushButton(QStringLiteral("Anuluj"), &window);
  cancel->setObjectName(QStringLiteral("CancelBT"));
  row->addStretch(1);
  row->addWidget(ok);
  row->addSpacing(4);
  row->addWidget(cancel);
  row->addStretch(1);
  layout->addLayout(row);
  int picked = 0;
  connect(ok, &QPushButton::clicked, &window, [&] {
    const QTreeWidgetItem* item = tree->currentItem();
    const int number = item ? item->data(0, kNumberRole).toInt() : 0;
    if (number < 1) {
      sequences::TSequencePrompts::ShowError(&window, QStringLiteral("Błąd"),
                                             QStringLiteral("To nie jest operacja sterująca!"));
      return;
    }
    picked = number;
    window.accept();
  });
  connect(cancel, &QPushButton::clicked, &window, &QDialog::reject);
  window.resize(320, 480);
  if (window.exec() != QDialog::Accepted || picked < 1) {
    return std::nullopt;
  }
  SelectOperation(picked);
  sequences::TSequence s;
  s.SequenceName = SelectedOperationName().toStdString();
  s.PageNumber = picked;
  // Makes the page if needed, so the sheet holds inputs for CaptureSnapshot.
  PageBySheetNumber(picked);
  s.Controls = sequences::CaptureSnapshot(SheetByNumber(picked));
  return s;
}

// --- TDocTypesDlg --------------------------------------------------------------

TDocTypesDlg::TDocTypesDlg(QWidget* parent) : QDialog(parent) {
  // Row r of the list is returned as r+1 in result_; 0 means nothing was chosen.
  setObjectName(QStringLiteral("DocTypesDlg"));
  setWindowTitle(QStringLiteral("Typy dokumentów"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Otwórz jako :"), this));
  typesLB_ = new QListWidget(this);
  typesLB_->setObjectName(QStringLiteral("TypesLB"));
  typesLB_->addItems(
      {QStringLiteral("Paragon"), QStringLiteral("Paragon apteczny"), QStringLiteral("Faktura")});
  typesLB_->setCurrentRow(0);
  layout->addWidget(typesLB_);
  auto* box = new QDialogButtonBox(this);
  box->addButton(QDialogButtonBox::Ok);
  box->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
  layout->addWidget(box);
  connect(box, &QDialogButtonBox::accepted, this, &TDocTypesDlg::Choose);
  // Cancelling sets result_ to 0 before closing.
  connect(box, &QDialogButtonBox::rejected, this, [this] {
    result_ = 0;
    reject();
  });
  // A double click chooses like OK, with the same check for disabled rows.
  connect(typesLB_, &QListWidget::itemDoubleClicked, this, &TDocTypesDlg::Choose);
}

// Types are numbered from 1. Example: {1,3} enables rows 0 and 2, disables row 1 and makes row 0
// current; an empty list disables all rows and leaves no current row.
void TDocTypesDlg::SetAvailableTypes(const std::vector<int>& types) {
  int first = -1;
  for (int row = 0; row < typesLB_->count(); ++row) {
    const bool available = std::find(types.begin(), types.end(), row + 1) != types.end();
    QListWidgetItem* item = typesLB_->item(row);
    item->setFlags(available ? item->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                             : item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    if (available && first < 0) {
      first = row;
    }
  }
  typesLB_->setCurrentRow(first);
}

// A disabled or missing current row is ignored; otherwise result_ becomes the row number plus one.
void TDocTypesDlg::Choose() {
  QListWidgetItem* item = typesLB_->currentItem();
  if (!item || !(item->flags() & Qt::ItemIsEnabled)) {
    return;  // nothing that can be opened is chosen: the dialog stays
  }
  result_ = typesLB_->currentRow() + 1;
  accept();
}

// Resets result_ on each showing, so a reused dialog never reports the previous choice.
void TDocTypesDlg::showEvent(QShowEvent* event) {
  result_ = 0;
  QDialog::showEvent(event);
}

}  // namespace kestra::workspace
