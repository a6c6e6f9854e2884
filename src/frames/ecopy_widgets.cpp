// Copyright (c) 2026 Kestra workbench developers.
// The widget additions of: the periodic report readout and the electronic copy and protected memory
// pages.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include "frames/ecopy_readout.h"
#include "frames/ecopy_report_frame.h"
#include "frames/page_declaration.h"
#include "protocol/online_codecs.h"
#include "rendering/image_writers.h"
#include "rendering/record_stream.h"

namespace kestra::frames {

namespace {

// Hides or shows the control's whole form row. A page without that control is left as it is.
void ShowRow(TDeclaredPage& page, const char* name, bool shown) {
  if (QWidget* w = page.Control(name)) {
    page.Form()->setRowVisible(w, shown);
  }
}

// Gives 0 when the control is missing or is not a combo box, so such a page behaves as if the
// first item were chosen.
int Index(TDeclaredPage& page, const char* name) {
  auto* c = qobject_cast<QComboBox*>(page.Control(name));
  return c ? c->currentIndex() : 0;
}

// "Wszystkie" and "Żadne" tick every item of a check list or none.
void AddSelectButtons(TDeclaredPage& page, const char* listName) {
  auto* list = qobject_cast<QListWidget*>(page.Control(listName));
  // Pages without a check list of that name get no buttons.
  if (!list) {
    return;
  }
  auto* row = new QWidget(list->parentWidget());
  auto* all = new QPushButton(QStringLiteral("Wszystkie"), row);
  all->setObjectName(QStringLiteral("SelectAll"));
  auto* none = new QPushButton(QStringLiteral("Żadne"), row);
  none->setObjectName(QStringLiteral("SelectNone"));
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(all);
  layout->addWidget(none);
  layout->addStretch();
  // The button row goes at the end of the form, not beside the list.
  page.Form()->addRow(QString(), row);
  auto tick = [list](Qt::CheckState state) {
    for (int i = 0; i < list->count(); ++i) {
      list->item(i)->setCheckState(state);
    }
  };
  // The list is the connection's context, so the buttons stop acting once the list is gone.
  QObject::connect(all, &QPushButton::clicked, list, [tick] { tick(Qt::Checked); });
  QObject::connect(none, &QPushButton::clicked, list, [tick] { tick(Qt::Unchecked); });
}

// Page 108: "Od daty" and "Od numeru" work as a pair of radio buttons, each enabling its editors.
void PairTheRanges(TDeclaredPage& page) {
  auto* dates = qobject_cast<QCheckBox*>(page.Control("UseDates"));
  auto* numbers = qobject_cast<QCheckBox*>(page.Control("UseNumbers"));
  if (!dates || !numbers) {
    return;
  }
  // Each box enables only its own pair of editors. The page is captured by reference, so it must
  // outlive both boxes.
  auto apply = [&page, dates, numbers] {
    for (const char* n : {"Date1", "Date2"}) {
      page.Control(n)->setEnabled(dates->isChecked());
    }
    for (const char* n : {"Number1", "Number2"}) {
      page.Control(n)->setEnabled(numbers->isChecked());
    }
  };
  // Checking one box unchecks the other. The other's handler then sets this box to the value it
  // already has, which emits nothing, so the pair does not loop. Example: ticking "UseDates"
  // enables Date1 and Date2 and disables Number1 and Number2.
  QObject::connect(dates, &QCheckBox::toggled, numbers, [numbers, apply](bool on) {
    numbers->setChecked(!on);
    apply();
  });
  QObject::connect(numbers, &QCheckBox::toggled, dates, [dates, apply](bool on) {
    dates->setChecked(!on);
    apply();
  });
  // Sets the editors once for the boxes' initial state.
  apply();
}

// Pages 150 and 155: only the editors of the chosen range are shown.
void ShowTheRangeEditors(TDeclaredPage& page, const char* combo,
                         std::vector<std::vector<const char*>> editorsByRange) {
  auto* range = qobject_cast<QComboBox*>(page.Control(combo));
  if (!range) {
    return;
  }
  // editorsByRange is copied into the handler so it outlives this call. Every editor named for any
  // range is hidden unless the chosen range lists it, and index -1 (no item chosen) hides them
  // all. Example: on page 150, index 1 shows FromDate and ToDate, while indexes 0 and 3 show none.
  auto apply = [&page, range, editorsByRange] {
    const int chosen = range->currentIndex();
    for (const auto& editors : editorsByRange) {
      for (const char* name : editors) {
        bool shown = false;
        if (chosen >= 0 && chosen < static_cast<int>(editorsByRange.size())) {
          for (const char* wanted : editorsByRange[chosen]) {
            shown = shown || std::string_view(wanted) == name;
          }
        }
        ShowRow(page, name, shown);
      }
    }
  };
  QObject::connect(range, &QComboBox::currentIndexChanged, range, apply);
  apply();
}

}  // namespace

// --- The periodic report readout ---------------------------------------------------------------

std::function<std::optional<std::string>(QWidget*)> TEcopyDialogs::SaveJson =
    [](QWidget* window) -> std::optional<std::string> {
  QFileDialog dialog(window, QStringLiteral("Do jakiego pliku zapisać dane JSON?"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets ".json". Cancelling or choosing nothing gives nullopt.
  dialog.setDefaultSuffix(QStringLiteral("json"));
  dialog.setNameFilters(
      {QStringLiteral("Pliki JSON (*.json)"), QStringLiteral("Wszystkie pliki (*.*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().front().toStdString();
};

std::function<std::optional<rendering::TSaveDialogAnswer>(QWidget*,
                                                          const rendering::TSaveDialogRequest&)>
    TEcopyDialogs::SavePrintout =
        [](QWidget* window,
           const rendering::TSaveDialogRequest& r) -> std::optional<rendering::TSaveDialogAnswer> {
  const QStringList filters = {QStringLiteral("Portable Document Format (*.pdf)"),
                               QStringLiteral("Portable Network Graphics File (*.png)"),
                               QStringLiteral("JPEG Image File (*.jpg)"),
                               QStringLiteral("Bitmaps (*.bmp)")};
  QFileDialog dialog(window);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  // The request's filter index is 1-based and is pulled into 1..4, so 0 selects the PDF filter and
  // 9 the bitmap one.
  const int index = std::clamp(r.filterIndex, 1, 4);
  dialog.selectNameFilter(filters[index - 1]);
  if (!r.initialDir.empty()) {
    dialog.setDirectory(QString::fromStdString(r.initialDir));
  }
  dialog.selectFile(QString::fromStdString(r.proposedName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  // The answer's filter index is 1-based too. A selected filter missing from the list gives 0.
  return rendering::TSaveDialogAnswer{
      dialog.selectedFiles().front().toStdString(),
      static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1};
};

TReadPeriodicalReportFrame::TReadPeriodicalReportFrame(const TPageSpec& spec, QWidget* parent)
    : TDeclaredQueryFrame(spec, parent) {
  // The progress bar and scroll area are appended below the declared controls. The picture appears
  // in the image label, so the declared "Picture" row stays hidden. json_ is the declared "Json"
  // editor and may be null.
  QWidget* body = Body();
  progress_ = new QProgressBar(body);
  progress_->setObjectName(QStringLiteral("ProgressBar"));
  progress_->setRange(0, 100);
  progress_->setValue(0);
  Form()->addRow(QString(), progress_);
  image_ = new QLabel(body);
  image_->setObjectName(QStringLiteral("Image"));
  image_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  scroll_ = new QScrollArea(body);
  scroll_->setObjectName(QStringLiteral("ScrollBox"));
  scroll_->setWidget(image_);
  scroll_->setWidgetResizable(true);
  scroll_->setMinimumHeight(240);
  Form()->addRow(QString(), scroll_);
  json_ = qobject_cast<QPlainTextEdit*>(Control("Json"));
  ShowRow(*this, "Picture", false);

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("PopupMenu"));
  QAction* copy = menu_->addAction(QStringLiteral("Skopiuj do schowka"));
  copy->setObjectName(QStringLiteral("CopyToClipboard"));
  QAction* save = menu_->addAction(QStringLiteral("Zapisz do pliku..."));
  save->setObjectName(QStringLiteral("SaveToFile"));
  QObject::connect(copy, &QAction::triggered, this,
                   [this] { RunGuarded(this, [this] { CopyToClipboard(); }); });
  QObject::connect(save, &QAction::triggered, this,
                   [this] { RunGuarded(this, [this] { SaveToFile(); }); });
  // A right-click on either widget opens the same menu, and a missing JSON editor is skipped.
  for (QWidget* w : {static_cast<QWidget*>(image_), static_cast<QWidget*>(json_)}) {
    if (!w) {
      continue;
    }
    w->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(w, &QWidget::customContextMenuRequested, this,
                     [this, w](const QPoint& at) { menu_->popup(w->mapToGlobal(at)); });
  }

  stop_ = new QPushButton(QStringLiteral("Przerwij"), this);
  stop_->setObjectName(QStringLiteral("ButtonStop"));
  // Enabled only while Execute runs.
  stop_->setEnabled(false);
  AddActionButton(stop_);
  QObject::connect(stop_, &QPushButton::clicked, this, [this] { Stop(); });
  auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // Esc acts only while the focus is inside this page.
  esc->setContext(Qt::WidgetWithChildrenShortcut);
  QObject::connect(esc, &QShortcut::activated, this, [this] { Stop(); });

  // A change in any of these combo boxes reruns ShowControls, so only the inputs the chosen type,
  // range and format use stay visible.
  for (const char* name : {"ReportType", "RangeType", "DataFormat", "EventType"}) {
    if (auto* c = qobject_cast<QComboBox*>(Control(name))) {
      QObject::connect(c, &QComboBox::currentIndexChanged, this, [this] { ShowControls(); });
    }
  }
  ShowControls();
}

void TReadPeriodicalReportFrame::ShowControls() {
  // The indexes match the numbers the readout reads: report type 6 uses EventType, 7 and 8 use
  // RecordTypes, RangeType 0 means dates, and DataFormat 2 means JSON.
  const int type = Index(*this, "ReportType");
  ShowRow(*this, "EventType", type == 6);
  ShowRow(*this, "RecordTypes", type == 7 || type == 8);
  const bool byDates = Index(*this, "RangeType") == 0;
  for (const char* n : {"FromDate", "ToDate"}) {
    ShowRow(*this, n, byDates);
  }
  for (const char* n : {"FromNumber", "ToNumber"}) {
    ShowRow(*this, n, !byDates);
  }
  const bool json = Index(*this, "DataFormat") == 2;
  ShowRow(*this, "Json", json);
  if (json_) {
    json_->setEnabled(json);
  }
  // The picture area and the JSON editor take turns, so the JSON format hides the picture.
  scroll_->setVisible(!json);
}

void TReadPeriodicalReportFrame::Execute() {
  controller::TKX400& kx = RequireController();
  kx.RequirePort();
  QPushButton* read = ButtonRead();
  read->setEnabled(false);
  stop_->setEnabled(true);
  running_ = true;
  stopped_ = false;
  // Clears the previous result first, so a failed run shows no earlier picture or text.
  picture_ = QImage();
  png_.clear();
  image_->setPixmap(QPixmap());
  SetValues({{"Message", ""}, {"Json", ""}, {"Picture", ""}});
  progress_->setRange(0, 100);
  progress_->setValue(0);
  // Its destructor re-enables reading and disables stopping on every way out of Execute, an
  // exception from the readout included.
  struct TRestore {
    TReadPeriodicalReportFrame* page;
    QPushButton* read;
    ~TRestore() {
      read->setEnabled(true);
      page->stop_->setEnabled(false);
      page->running_ = false;
    }
  } restore{this, read};
  ecopy::TReportReadHooks hooks;
  hooks.progress = [this](int maximum, int position) {
    progress_->setRange(0, maximum);
    progress_->setValue(position);
  };
  // Processing events here lets clicks on "Przerwij" and Esc reach Stop while the readout blocks
  // the thread. The run checks this before each chunk request and each status query.
  hooks.cancelled = [this] {
    QCoreApplication::processEvents();
    return stopped_;
  };
  // A local event loop that ends after ms, or as soon as stopped_ is set, checked every 20 ms.
  hooks.wait = [this](int ms) {
    // The window stays alive during the pause and Esc ends it early.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
      if (stopped_) {
        loop.quit();
      }
    });
    timer.start(ms);
    poll.start(20);
    loop.exec();
  };
  TPageRunner runner(kx, Observer(nullptr));
  // The readout's result replaces the page's values, and ShowResult reads the picture back from
  // them.
  SetValues(ecopy::ReadPeriodicReport(runner, kx, Values(), hooks));
  ShowResult();
}

void TReadPeriodicalReportFrame::ShowResult() {
  const TValues v = Values();
  // When "Picture" is empty or fails to decode, picture_ keeps the null image Execute set and the
  // label is cleared.
  const auto it = v.find("Picture");
  if (it != v.end() && !it->second.empty()) {
    if (auto png = protocol::Base64Decode(it->second)) {
      png_ = *png;
      picture_.loadFromData(reinterpret_cast<const uchar*>(png_.data()),
                            static_cast<int>(png_.size()), "PNG");
    }
  }
  image_->setPixmap(QPixmap::fromImage(picture_));
  image_->adjustSize();
}

void TReadPeriodicalReportFrame::CopyToClipboard() {
  // JSON is copied by selecting all, copying, then dropping the selection while keeping the
  // cursor. Otherwise the picture goes to the clipboard, even when there is none.
  if (json_ && json_->isVisibleTo(this) && Index(*this, "DataFormat") == 2) {
    json_->selectAll();
    json_->copy();
    QTextCursor c = json_->textCursor();
    c.clearSelection();
    json_->setTextCursor(c);
    return;
  }
  QApplication::clipboard()->setImage(picture_);
}

void TReadPeriodicalReportFrame::SaveToFile() {
  // The chosen format decides, not the shown result. With JSON chosen, an empty editor saves
  // nothing.
  if (Index(*this, "DataFormat") == 2) {
    const std::string text = json_ ? json_->toPlainText().toStdString() : std::string();
    if (text.empty()) {
      return;
    }
    const auto file = TEcopyDialogs::SaveJson(this);
    if (file) {
      rendering::WriteFileAtomically(
          *file, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    return;
  }
  // Without a picture read in this run, nothing is saved.
  if (png_.empty()) {
    return;
  }
  const auto canvas = rendering::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(png_.data()), png_.size()));
  // No file name is passed; the dialog callback goes through TEcopyDialogs so tests can replace
  // it.
  rendering::ExportPrintout(canvas, "", [this](const rendering::TSaveDialogRequest& r) {
    return TEcopyDialogs::SavePrintout(this, r);
  });
}

void AddEcopyPageWidgets(TPageWidgetTable& table) {
  // Page 208 gets its own frame. Pages 108, 123, 150 and 155 only have customize hooks set.
  table[ecopy::kPeriodicReportPage].create = [](const TPageSpec& spec,
                                                QWidget* parent) -> TBasicFrame* {
    return new TReadPeriodicalReportFrame(spec, parent);
  };
  table[108].customize = PairTheRanges;
  table[123].customize = [](TDeclaredPage& page) { AddSelectButtons(page, "Documents"); };
  table[150].customize = [](TDeclaredPage& page) {
    ShowTheRangeEditors(page, "RangeType",
                        {{}, {"FromDate", "ToDate"}, {"FromNumber", "ToNumber"}, {}});
  };
  table[155].customize = [](TDeclaredPage& page) {
    AddSelectButtons(page, "DocumentType");
    // Each of page 155's three ranges shows its own pair of editors, so every index shows two.
    ShowTheRangeEditors(
        page, "RangeType",
        {{"FromDateAndTime", "ToDateAndTime"}, {"FromNumber", "ToNumber"}, {"FromJPK", "ToJPK"}});
  };
}

}  // namespace kestra::frames
