// Copyright (c) 2026 Kestra workbench developers.
// The report pages in the window: the non-fiscal printout page's list, marks and files, the
// rules between controls, and a refusal of the printer shown by the page.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <memory>
#include <sstream>

#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/reports_builders.h"
#include "frames/reports_widgets.h"

namespace kestra::frames {
namespace {

using testing::TPrinterFixture;

// Each test gets its own temporary directory, and the printout file chooser is replaced so that
// every save or open dialog returns chosen_ at once, with no window shown.
class ReportWidgets : public TPrinterFixture {
 protected:
  // The base SetUp runs first so the controller and the prompt collectors exist before any page is
  // built. The directory must be valid before a test writes files into it.
  void SetUp() override {
    TPrinterFixture::SetUp();
    ASSERT_TRUE(dir_.isValid());
    // The lambda captures this and reads chosen_ only when the dialog is asked for, so a test sets
    // chosen_ just before clicking a save or open button.
    TPrintoutFileChoice::Choose = [this](QWidget*, bool, const std::string&, const std::string&,
                                         const std::string&) { return chosen_; };
  }
  // Builds the page registered under number and wires it to the fixture's controller. It is
  // resized and shown so the grid's cells have real on-screen rectangles for Click to hit. The
  // caller owns the page through the returned pointer.
  std::unique_ptr<TBasicFrame> Page(int number) {
    std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(number)));
    page->SetController(kx_.get());
    page->resize(1200, 900);
    page->show();
    return page;
  }
  // Looks up a widget by object name. A missing one is recorded as a non-fatal failure that names
  // it, and the test goes on.
  template <class W>
  static W* Child(TBasicFrame& page, const char* name) {
    W* w = page.findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  // The cell is scrolled into view first, because the rectangle of a cell outside the viewport
  // would not lie under the click. The click goes to the viewport at the cell's centre, where the
  // table's own mouse handling receives it.
  void Click(QTableWidget* grid, int row, int column) {
    grid->scrollToItem(grid->item(row, column));
    const QRect rect = grid->visualItemRect(grid->item(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, rect.center());
  }
  // Reads the whole file from the temporary directory in binary mode, so CRLF line ends and raw
  // bytes reach the searches unchanged.
  std::string File(const QString& name) {
    std::ifstream in(dir_.filePath(name).toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // QTemporaryDir removes itself and its files when the fixture is destroyed.
  QTemporaryDir dir_;
  std::string chosen_;
};

TEST_F(ReportWidgets, PrintoutPageChoosesMarksSavesLoadsAndSends) {
  auto page = Page(72);
  auto* printouts = Child<QComboBox>(*page, "NonFiscalReportTypeCB");
  auto* headers = Child<QComboBox>(*page, "NonFiscalReportHeaderIndexCB");
  auto* printoutId = Child<QLineEdit>(*page, "NonFiscalReportTypeIDED");
  auto* headerId = Child<QLineEdit>(*page, "NonFiscalReportHeaderIDED");
  auto* grid = Child<QTableWidget>(*page, kLinesGrid);
  // The type list is filled when the page is built; its starting selection shows id 200 with two
  // header variants.
  ASSERT_EQ(printouts->count(), 67);
  EXPECT_EQ(printoutId->text(), "200");
  EXPECT_EQ(headers->count(), 2);

  // Choosing a type refills the header list and resets the header id to 0. Type index 2 has id 4
  // and six headers, and header index 3 then shows id 3.
  printouts->setCurrentIndex(2);
  EXPECT_EQ(printoutId->text(), "4");
  EXPECT_EQ(headers->count(), 6);
  EXPECT_EQ(headers->itemText(5), "ONLINE KASJERA");
  EXPECT_EQ(headerId->text(), "0");
  headers->setCurrentIndex(3);
  EXPECT_EQ(headerId->text(), "3");
  printouts->setCurrentIndex(46);  // 100: no header variants
  EXPECT_EQ(headers->count(), 0);
  EXPECT_EQ(headerId->text(), "0");
  // Index 66 is the type saved and loaded back below; the load must restore it from index 0.
  printouts->setCurrentIndex(66);

  // A mark toggles on a click, only in a row that has a line number.
  grid->setItem(0, 0, new QTableWidgetItem("1"));
  grid->setItem(0, 1, new QTableWidgetItem("Pogrubiony tekst"));
  // Row 0 was given a line number and row 1 was not, so only the first click may toggle a mark.
  Click(grid, 0, kFirstMarkColumn + mkBold);
  Click(grid, 1, kFirstMarkColumn + mkBold);
  EXPECT_EQ(grid->item(0, kFirstMarkColumn + mkBold)->text().toStdString(), kMarkOn);
  EXPECT_EQ(grid->item(1, kFirstMarkColumn + mkBold)->text().toStdString(), kMarkOff);
  // Mark cells are not editable, so a click toggles the mark instead of opening an editor.
  EXPECT_FALSE(grid->item(0, kFirstMarkColumn)->flags() & Qt::ItemIsEditable);
  // Two clicks on the same mark bring it back to off.
  Click(grid, 0, kFirstMarkColumn + mkLarge);
  Click(grid, 0, kFirstMarkColumn + mkLarge);
  EXPECT_EQ(grid->item(0, kFirstMarkColumn + mkLarge)->text().toStdString(), kMarkOff);

  // Saved, changed, loaded back.
  chosen_ = dir_.filePath("a.dwn").toStdString();
  Child<QPushButton>(*page, "SavePrintoutButton")->click();
  // The search runs on the raw bytes, CRLF included, so it checks the file's exact line format as
  // well as its content.
  EXPECT_NE(File("a.dwn").find("Cells_09_01=\xFE\r\n"), std::string::npos);
  // The text edit and the switch to index 0 make the load visible: OpenPrintoutButton must undo
  // both.
  grid->item(0, 1)->setText("zmieniony");
  printouts->setCurrentIndex(0);
  Child<QPushButton>(*page, "OpenPrintoutButton")->click();
  EXPECT_EQ(printouts->currentIndex(), 66);
  EXPECT_EQ(printoutId->text(), "200");
  EXPECT_EQ(grid->item(0, 1)->text(), "Pogrubiony tekst");
  EXPECT_EQ(grid->item(0, kFirstMarkColumn + mkBold)->text().toStdString(), kMarkOn);
  // A file that loads without trouble produces no message.
  EXPECT_TRUE(framePrompts_.messages.empty());

  // XML export.
  chosen_ = dir_.filePath("a.xml").toStdString();
  Child<QPushButton>(*page, "SavePrintoutXmlButton")->click();
  EXPECT_NE(File("a.xml").find("<LINE no=\"1\">"), std::string::npos) << File("a.xml");

  // Sent to the printer: the line comes out bold-wide as the marks say.
  Child<QPushButton>(*page, "ButtonSend")->click();
  // The streamed message, and so front(), is evaluated only when the assertion fails, that is when
  // errors is not empty.
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // The printer prints on its own thread; nothing asked it for a status.
  EXPECT_TRUE(testing::WaitFor([this] {
    const auto roll = emu_->Roll();
    return !roll.empty() && roll.back().PlainText().find("Pogrubiony tekst") != std::string::npos;
  }));

  // A damaged file: what could be read is loaded, the rest is named.
  {
    // The temporary stream is flushed and closed at the end of the full expression, before the
    // open below. It holds a good item index, a line with no '=', a good cell and a cell key out
    // of the grid's range.
    std::ofstream(dir_.filePath("bad.dwn").toStdString(), std::ios::binary)
        << "[NonFiscalReportTypeCB]\r\nItemIndex=2\r\nnonsense\r\n"
           "[NonFiscalReportLineArgumentsSG]\r\nCells_01_02=druga\r\nCells_99_99=x\r\n";
  }
  chosen_ = dir_.filePath("bad.dwn").toStdString();
  Child<QPushButton>(*page, "OpenPrintoutButton")->click();
  // ItemIndex=2 gives id 4, as in the direct check above. The good cell is loaded even though bad
  // lines come before and after it.
  EXPECT_EQ(printoutId->text(), "4");
  EXPECT_EQ(grid->item(1, 1)->text(), "druga");
  // A single message names both problems. The line without '=' is the file's third line, hence
  // "linia 3".
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  EXPECT_NE(framePrompts_.messages[0].find("Cells_99_99"), std::string::npos)
      << framePrompts_.messages[0];
  EXPECT_NE(framePrompts_.messages[0].find("linia 3"), std::string::npos)
      << framePrompts_.messages[0];
}

TEST_F(ReportWidgets, ControlsFollowTheChoicesTheyDependOn) {
  // On page 18 the report date is editable only once confirmation mode is ticked.
  auto daily = Page(18);
  auto* date = Child<QDateTimeEdit>(*daily, "ReportDate");
  EXPECT_FALSE(date->isEnabled());
  Child<QCheckBox>(*daily, "ConfirmationMode")->click();
  EXPECT_TRUE(date->isEnabled());

  auto periodic = Page(17);
  const QDateTime from = Child<QDateTimeEdit>(*periodic, "FromDate")->dateTime();
  const QDateTime to = Child<QDateTimeEdit>(*periodic, "ToDate")->dateTime();
  // The default range spans about a year; the tolerance of one day lets a leap day fall inside it.
  EXPECT_NEAR(from.daysTo(to), 365, 1);
  EXPECT_FALSE(Child<QLineEdit>(*periodic, "FromNumber")->isEnabled());
  Child<QComboBox>(*periodic, "Range")->setCurrentIndex(1);
  EXPECT_TRUE(Child<QLineEdit>(*periodic, "FromNumber")->isEnabled());
  // Version 1 disables Range and also the number fields, although Range still shows index 1, so
  // the version rule overrides the range rule.
  Child<QComboBox>(*periodic, "Version")->setCurrentIndex(1);
  EXPECT_FALSE(Child<QComboBox>(*periodic, "Range")->isEnabled());
  EXPECT_FALSE(Child<QLineEdit>(*periodic, "FromNumber")->isEnabled());

  auto events = Page(119);
  // On page 119, choosing range index 2 forces report kind 2 and disables the event pickers.
  Child<QComboBox>(*events, "RangeBy")->setCurrentIndex(2);
  EXPECT_EQ(Child<QComboBox>(*events, "ReportKind")->currentIndex(), 2);
  EXPECT_FALSE(Child<QComboBox>(*events, "SoftwareEvent")->isEnabled());
  EXPECT_FALSE(Child<QCheckBox>(*events, "Event0")->isEnabled());

  auto cash = Page(12);
  EXPECT_FALSE(Child<QLineEdit>(*cash, "Amount2")->isEnabled());
  EXPECT_FALSE(Child<QLineEdit>(*cash, "ReceiptNumber")->isEnabled());
  Child<QComboBox>(*cash, "Version")->setCurrentIndex(1);
  EXPECT_TRUE(Child<QLineEdit>(*cash, "Amount2")->isEnabled());
  EXPECT_FALSE(Child<QComboBox>(*cash, "Form")->isEnabled());

  auto login = Page(33);
  EXPECT_FALSE(Child<QLineEdit>(*login, "Password")->isEnabled());
  Child<QCheckBox>(*login, "WithPassword")->click();
  EXPECT_TRUE(Child<QLineEdit>(*login, "Password")->isEnabled());
}

TEST_F(ReportWidgets, CashOutBeyondTheDrawerShowsThePrintersErrorText) {
  // With the error-code handling the printer answers every command with its
  // verdict, and the controller shows a refusal with the printer's text.
  kx_->SetErrorHandlingMode(4);
  // Only the printer's refusal text and its code 1140 are checked, read from prompts_ rather than
  // framePrompts_ because the controller shows the refusal, not the page.
  auto page = Page(13);
  Child<QLineEdit>(*page, "Amount1")->setText("100");
  Child<QPushButton>(*page, "ButtonSend")->click();
  std::string shown;
  // The prompts are joined with newlines so that a failure prints every one of them.
  for (const auto& s : prompts_.Shown()) {
    shown += s + "\n";
  }
  EXPECT_NE(shown.find("Za mało gotówki w kasie"), std::string::npos) << shown;
  EXPECT_NE(shown.find("1140"), std::string::npos) << shown;
}

TEST_F(ReportWidgets, ServiceInspectionPagesRememberTheirInputs) {
  // Settings are redirected into the temporary directory, so the test reads back only what it
  // wrote. The old value is put back at the end.
  const QByteArray saved = qgetenv("KESTRA_SETTINGS_DIR");
  qputenv("KESTRA_SETTINGS_DIR", dir_.path().toUtf8());
  {
    auto page = Page(121);
    Child<QLineEdit>(*page, "ServiceName")->setText("Serwis Północ");
    Child<QComboBox>(*page, "Result")->setCurrentIndex(2);
    page->SaveSettings();
  }
  auto again = Page(121);
  EXPECT_EQ(Child<QLineEdit>(*again, "ServiceName")->text(), "");
  again->LoadSettings();
  EXPECT_EQ(Child<QLineEdit>(*again, "ServiceName")->text(), "Serwis Północ");
  EXPECT_EQ(Child<QComboBox>(*again, "Result")->currentIndex(), 2);
  // Page 120 keeps its own section.
  auto confirmation = Page(120);
  confirmation->LoadSettings();
  EXPECT_EQ(Child<QLineEdit>(*confirmation, "ServicemanId")->text(), "");
  qputenv("KESTRA_SETTINGS_DIR", saved);
}

}  // namespace
}  // namespace kestra::frames
