// Copyright (c) 2026 Kestra workbench developers.
// The periodic report readout and the electronic copy pages as the window shows them, driven
// through their widgets against the emulator: the picture and the JSON shown, Esc, the export
// with its remembered settings, and the controls that follow the chosen range.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ecopy/rendering_library.h"
#include "frames/ecopy_report_frame.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"

namespace kestra::frames {
namespace {

namespace fs = std::filesystem;
using testing::TPrinterFixture;

// Fixture for pages driven through their widgets. It builds on the printer fixture, points the
// rendering library at the build's folder, gives the process a fresh configuration directory, and
// keeps the two static save-dialog hooks so that each test may replace them.
class TEcopyWidgetsTest : public TPrinterFixture {
 protected:
  void SetUp() override {
    TPrinterFixture::SetUp();
    // The folder comes from a build-time macro. TearDown resets it with an empty value, so later
    // fixtures start without it.
    kestra::ecopy::SetRenderingLibraryFolder(KESTRA_RENDERING_LIBRARY_DIR);
    ASSERT_TRUE(config_.isValid());
    // XDG_CONFIG_HOME is overwritten with the temporary directory. The export folder and file type
    // the frames remember are then written there, and every test starts with nothing remembered
    // rather than the user's own settings.
    setenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit().constData(), 1);
    // The hooks are saved here and put back in TearDown because the tests install lambdas that
    // capture locals by reference. Left in place, a later caller would reach variables that no
    // longer exist.
    savedJson_ = TEcopyDialogs::SaveJson;
    savedPrintout_ = TEcopyDialogs::SavePrintout;
  }
  void TearDown() override {
    // Restored before the base TearDown, reversing the order of SetUp.
    TEcopyDialogs::SaveJson = savedJson_;
    TEcopyDialogs::SavePrintout = savedPrintout_;
    kestra::ecopy::SetRenderingLibraryFolder({});
    TPrinterFixture::TearDown();
  }
  // Looks the declaration up by page number, builds the page and hands it the fixture's
  // controller; the caller owns the page. The number must name a declared page, since FindPage's
  // result is dereferenced without a check.
  std::unique_ptr<TBasicFrame> Page(int number) {
    std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(number)));
    page->SetController(kx_.get());
    return page;
  }
  // One day of sales closed by its daily report: daily record 1.
  void OneDay() {
    kx_->SendCommand("0;0$h");
    kx_->SendCommand("1$lChleb\r1\rA/3.50/3.50/");
    kx_->SendCommand("1;0$e00A\r5/3.50/");
    kx_->SendCommand("#r");
    // Polls the emulator's model until it holds exactly one daily record. This ASSERT sits inside
    // a void helper, so a timeout only leaves OneDay; the calling test goes on.
    ASSERT_TRUE(testing::WaitFor([this] {
      return emu_->WithModel(
          [](emulator::TPrinterModel& m) { return m.State().dailyRecords.size() == 1; });
    }));
  }
  // The combo is found by object name and must exist. Setting the index emits the change signals
  // the page reacts to, and those are what show and hide rows in these tests.
  static void Choose(TBasicFrame& page, const char* combo, int index) {
    page.findChild<QComboBox*>(combo)->setCurrentIndex(index);
  }
  // Works only for pages built as TDeclaredPage. The named control's row is looked up in the
  // page's form layout and its visibility is reported, so a hidden row reads false even though the
  // control exists.
  static bool RowShown(TBasicFrame& page, const char* name) {
    auto* declared = dynamic_cast<TDeclaredPage*>(&page);
    return declared->Form()->isRowVisible(declared->Control(name));
  }

  // Removed with its contents when the fixture is destroyed.
  QTemporaryDir config_;
  // The saved hooks take their type from the hooks themselves.
  decltype(TEcopyDialogs::SaveJson) savedJson_;
  decltype(TEcopyDialogs::SavePrintout) savedPrintout_;
};

TEST_F(TEcopyWidgetsTest, RecordStreamIsShownAndExportedWithRememberedSettings) {
  OneDay();
  auto page = Page(208);
  auto* frame = dynamic_cast<TReadPeriodicalReportFrame*>(page.get());
  ASSERT_NE(frame, nullptr);
  // Range index 1 reads by number, as the row checks below confirm: the number rows are shown and
  // the date rows are not. DataFormat index 1 gives the picture checked after the read.
  Choose(*page, "ReportType", 0);
  Choose(*page, "RangeType", 1);
  Choose(*page, "DataFormat", 1);
  // The upper bound lies past the single record the day produced.
  page->findChild<QLineEdit*>("ToNumber")->setText("5");
  EXPECT_FALSE(RowShown(*page, "FromDate"));
  EXPECT_TRUE(RowShown(*page, "FromNumber"));
  // The checks that follow assume the click returns only once the read has finished.
  page->findChild<QPushButton*>("ButtonRead")->click();
  // The streamed message is built only when the assertion fails, so front() is reached only when
  // the list holds an error.
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_FALSE(frame->Picture().isNull())
      << page->findChild<QLineEdit*>("Message")->text().toStdString();
  // A rendered printout taller than 200 pixels is a rough sign that content came back.
  EXPECT_GT(frame->Picture().height(), 200);
  // After a finished read the bar stands at 100, Read can be pressed again and Stop is off.
  EXPECT_EQ(frame->ProgressBar()->value(), 100);
  EXPECT_TRUE(page->findChild<QPushButton*>("ButtonRead")->isEnabled());
  EXPECT_FALSE(frame->ButtonStop()->isEnabled());

  // "Zapisz do pliku...": the export dialog is asked, the file written by its type.
  QTemporaryDir out;
  // Holds the last request the stubbed dialog received, so the next export's proposal can be
  // checked.
  rendering::TSaveDialogRequest asked;
  // The answer names a path without an extension and filter index 1. The frame adds the extension
  // from the index, so index 1 gives raport.pdf.
  TEcopyDialogs::SavePrintout = [&](QWidget*, const rendering::TSaveDialogRequest& r) {
    asked = r;
    return std::optional<rendering::TSaveDialogAnswer>(
        rendering::TSaveDialogAnswer{out.filePath("raport").toStdString(), 1});
  };
  frame->SaveToFile();
  EXPECT_TRUE(fs::exists(out.filePath("raport.pdf").toStdString()));
  // rfind at position 0 is a starts-with test on the proposed file name.
  EXPECT_EQ(asked.proposedName.rfind("Printout ", 0), 0u);
  // The folder and the type are remembered for the next export.
  TEcopyDialogs::SavePrintout = [&](QWidget*, const rendering::TSaveDialogRequest& r) {
    asked = r;
    return std::optional<rendering::TSaveDialogAnswer>(
        rendering::TSaveDialogAnswer{out.filePath("obraz").toStdString(), 2});
  };
  // On the second export the request proposes the folder and filter index of the first one, and
  // index 2 writes a PNG.
  frame->SaveToFile();
  EXPECT_EQ(asked.initialDir, out.path().toStdString());
  EXPECT_EQ(asked.filterIndex, 1);
  EXPECT_TRUE(fs::exists(out.filePath("obraz.png").toStdString()));
  // Cancelled: nothing written, the settings as they were.
  TEcopyDialogs::SavePrintout = [&](QWidget*, const rendering::TSaveDialogRequest& r) {
    asked = r;
    // An empty optional stands for a cancelled dialog.
    return std::optional<rendering::TSaveDialogAnswer>();
  };
  frame->SaveToFile();
  // After the PNG export the remembered index is 2. Two cancels in a row leave it at 2, so a
  // cancel stores nothing.
  EXPECT_EQ(asked.filterIndex, 2);
  frame->SaveToFile();
  EXPECT_EQ(asked.filterIndex, 2);
}

TEST_F(TEcopyWidgetsTest, JsonIsShownCopiedAndSaved) {
  OneDay();
  auto page = Page(208);
  auto* frame = dynamic_cast<TReadPeriodicalReportFrame*>(page.get());
  // Here DataFormat index 2 is JSON, which shows the Json row instead of a picture.
  Choose(*page, "ReportType", 1);
  Choose(*page, "DataFormat", 2);
  Choose(*page, "RangeType", 1);
  EXPECT_TRUE(RowShown(*page, "Json"));
  page->findChild<QPushButton*>("ButtonRead")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  const QString text = frame->Json()->toPlainText();
  // Finding the daily reports' key is enough to know the report came back as JSON.
  EXPECT_TRUE(text.contains("\"raporty_dobowe\"")) << text.toStdString();
  frame->CopyToClipboard();
  // The clipboard receives exactly the text shown.
  EXPECT_EQ(QApplication::clipboard()->text(), text);
  QTemporaryDir out;
  const std::string file = out.filePath("r.json").toStdString();
  // The JSON hook returns only a path; there is no file type to choose.
  TEcopyDialogs::SaveJson = [&](QWidget*) { return std::optional<std::string>(file); };
  frame->SaveToFile();
  std::ifstream in(file);
  // Reads the whole file through stream-buffer iterators; the empty braces are the end iterator.
  const std::string saved((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(QString::fromStdString(saved), text);
  // The reports of events and of fiscal memory records offer no JSON.
  Choose(*page, "ReportType", 6);
  EXPECT_EQ(page->findChild<QComboBox*>("DataFormat")->count(), 2);
  EXPECT_TRUE(RowShown(*page, "EventType"));
  EXPECT_FALSE(RowShown(*page, "RecordTypes"));
}

TEST_F(TEcopyWidgetsTest, StopEndsTheWaitAndThePageStaysUsable) {
  OneDay();
  auto page = Page(208);
  auto* frame = dynamic_cast<TReadPeriodicalReportFrame*>(page.get());
  Choose(*page, "RangeType", 1);
  // Pressed while the printer prepares the report.
  QTimer::singleShot(200, frame, [frame] {
    EXPECT_TRUE(frame->Running());
    frame->ButtonStop()->click();
  });
  page->findChild<QPushButton*>("ButtonRead")->click();
  // Stopping is reported as exactly one error prompt carrying the interrupted message.
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors.front(), "Odczyt raportu przerwany.");
  EXPECT_TRUE(page->findChild<QPushButton*>("ButtonRead")->isEnabled());
  // No partial picture is kept after a stop.
  EXPECT_TRUE(frame->Picture().isNull());
}

TEST_F(TEcopyWidgetsTest, ControlsFollowTheChosenRange) {
  auto copy = Page(108);
  // Page 108 offers the date range and the number range as two checkboxes.
  auto* dates = copy->findChild<QCheckBox*>("UseDates");
  auto* numbers = copy->findChild<QCheckBox*>("UseNumbers");
  // Checking numbers clears dates and enables only the number field, so each box excludes the
  // other.
  numbers->setChecked(true);
  EXPECT_FALSE(dates->isChecked());
  EXPECT_FALSE(copy->findChild<QDateTimeEdit*>("Date1")->isEnabled());
  EXPECT_TRUE(copy->findChild<QLineEdit*>("Number1")->isEnabled());

  auto printouts = Page(150);
  // On page 150, range index 2 reads by number and index 3 needs neither number nor date rows.
  Choose(*printouts, "RangeType", 2);
  EXPECT_TRUE(RowShown(*printouts, "FromNumber"));
  EXPECT_FALSE(RowShown(*printouts, "FromDate"));
  Choose(*printouts, "RangeType", 3);
  EXPECT_FALSE(RowShown(*printouts, "FromNumber"));
  EXPECT_FALSE(RowShown(*printouts, "FromDate"));
  // Events offer only the first two ranges.
  Choose(*printouts, "PrintoutType", 4);
  EXPECT_EQ(printouts->findChild<QComboBox*>("RangeType")->count(), 2);

  auto report = Page(155);
  // The document types are checkable list items that SelectNone and SelectAll set all at once.
  auto* list = report->findChild<QListWidget*>("DocumentType");
  report->findChild<QPushButton*>("SelectNone")->click();
  // On an empty list these loops check nothing.
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
  }
  report->findChild<QPushButton*>("SelectAll")->click();
  for (int i = 0; i < list->count(); ++i) {
    EXPECT_EQ(list->item(i)->checkState(), Qt::Checked);
  }
  // On page 155, range index 2 shows only the JPK number row.
  Choose(*report, "RangeType", 2);
  EXPECT_TRUE(RowShown(*report, "FromJPK"));
  EXPECT_FALSE(RowShown(*report, "FromNumber"));
  EXPECT_FALSE(RowShown(*report, "FromDateAndTime"));
}

}  // namespace
}  // namespace kestra::frames
