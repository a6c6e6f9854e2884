// Copyright (c) 2026 Kestra workbench developers.
// The specialised families' pages as the window shows them: the hidden pages out of the
// operations tree unless the setting or "--all-pages" shows them, the ticket line's inputs by
// its command form, its additional information typed in the rich-text box, the "Kwotowa" mark,
// and a damaged concession file loaded as far as it goes.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>

#include <memory>

#include "controller/kx400_settings.h"
#include "frames/frame_tools.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/rtf_editor.h"
#include "frames/special_widgets.h"
#include "workspace/operations_dlg.h"

namespace kestra::frames {
namespace {

using testing::TPrinterFixture;

// Fixture giving each test its own settings folder and a page factory bound to the fixture's
// controller.
class TSpecialWidgetsTest : public TPrinterFixture {
 protected:
  // The settings folder is redirected through the environment before any test body runs, so the
  // ini file named by controller::SettingsFileName() lands in the temporary folder and goes away
  // with it. The previous value is kept so it can be put back.
  void SetUp() override {
    TPrinterFixture::SetUp();
    ASSERT_TRUE(dir_.isValid());
    saved_ = qgetenv("KESTRA_SETTINGS_DIR");
    qputenv("KESTRA_SETTINGS_DIR", dir_.path().toUtf8());
  }
  void TearDown() override {
    // The show-hidden-pages option is process-wide state that a test may switch on. It is reset
    // here so it cannot leak into later tests, and this happens before the environment is
    // restored.
    workspace::TOperationsDlg::SetShowHiddenPagesOption(false);
    qputenv("KESTRA_SETTINGS_DIR", saved_);
    TPrinterFixture::TearDown();
  }
  // Builds the page from its declaration, found by sheet number, and connects it to the fixture's
  // controller. FindPage's result is dereferenced, so the number must be declared; the caller owns
  // the returned page.
  std::unique_ptr<TBasicFrame> Page(int number) {
    std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(number)));
    page->SetController(kx_.get());
    return page;
  }
  QTemporaryDir dir_;
  QByteArray saved_;
};

TEST_F(TSpecialWidgetsTest, HiddenPagesAreShownOnlyWhenAsked) {
  // A page counts as offered only if the dialog both selects the operation and returns a page for
  // that sheet. Building a fresh dialog on every call lets each check see the setting as it stands
  // at that moment.
  const auto offered = [this](int number) {
    workspace::TOperationsDlg dlg(*kx_);
    const bool selected = dlg.SelectOperation(number);
    return selected && dlg.PageBySheetNumber(number) != nullptr;
  };
  // Off by default: the ticket pages are offered, the pharmacy, VRAD and SDF-3 ones are not.
  EXPECT_TRUE(offered(130));
  EXPECT_TRUE(offered(142));
  // The same five hidden sheet numbers are checked before and after the setting is switched on.
  for (int hidden : {49, 100, 147, 179, 75}) {
    EXPECT_FALSE(offered(hidden)) << hidden;
  }
  {
    // The QSettings object is scoped so that its destructor writes the value to the ini file
    // before the next dialog is built.
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.setValue(workspace::TOperationsDlg::kShowHiddenPagesKey, true);
  }
  for (int hidden : {49, 100, 147, 179, 75}) {
    EXPECT_TRUE(offered(hidden)) << hidden;
  }
  {
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.setValue(workspace::TOperationsDlg::kShowHiddenPagesKey, false);
  }
  // With the ini value back to false, sheet 49 is hidden again, which shows that the key, not the
  // earlier dialogs, decided it.
  EXPECT_FALSE(offered(49));
  // The static option overrides the ini value, which is still false here, and also uncovers sheet
  // 188, which the ini rounds did not check.
  workspace::TOperationsDlg::SetShowHiddenPagesOption(true);  // KestraPL --all-pages
  EXPECT_TRUE(offered(49));
  EXPECT_TRUE(offered(188));
}

TEST_F(TSpecialWidgetsTest, TicketLineShowsTheInputsOfItsForm) {
  auto page = Page(130);
  page->show();
  // The row checks need the declared-page interface, so a page of another kind fails here instead
  // of crashing later.
  auto* declared = dynamic_cast<TDeclaredPage*>(page.get());
  ASSERT_NE(declared, nullptr);
  // Visibility is read from the page's form-layout row for the named control, not from the
  // widget's own visible flag.
  const auto shown = [declared](const char* name) {
    return declared->Form()->isRowVisible(declared->Control(name));
  };
  auto* form = page->findChild<QComboBox*>("CommandType");
  // Each case gives a CommandType index and the expected visibility of the rows. The discount flag
  // covers both the discount kind and the charge checkbox.
  struct TCase {
    int form;
    bool index, discount, concessionType, rounding, names, storno, refund;
  } cases[] = {
      {0, true, false, false, false, false, false, false},
      {1, true, true, false, false, false, true, true},
      {2, false, true, true, true, true, true, false},
  };
  for (const auto& c : cases) {
    // For example, form 1 shows the index, discount, storno and refund rows but hides concession
    // type, rounding and names.
    form->setCurrentIndex(c.form);
    EXPECT_EQ(shown("ConcessionIndex"), c.index) << c.form;
    EXPECT_EQ(shown("DiscountType"), c.discount) << c.form;
    EXPECT_EQ(shown("ChargeCheckBox"), c.discount) << c.form;
    EXPECT_EQ(shown("ConcessionType"), c.concessionType) << c.form;
    EXPECT_EQ(shown("Rounding"), c.rounding) << c.form;
    EXPECT_EQ(shown("ConcessionName"), c.names) << c.form;
    EXPECT_EQ(shown("StornoFlag"), c.storno) << c.form;
    EXPECT_EQ(shown("ConcessionRefund"), c.refund) << c.form;
  }
  // The values only with their kinds.
  form->setCurrentIndex(2);
  EXPECT_FALSE(shown("Discount"));
  // The Discount row stays hidden at the initial discount kind and appears once kind 2 is chosen.
  page->findChild<QComboBox*>("DiscountType")->setCurrentIndex(2);
  EXPECT_TRUE(shown("Discount"));
  EXPECT_FALSE(shown("Charge"));
  page->findChild<QCheckBox*>("ChargeCheckBox")->setChecked(true);
  EXPECT_TRUE(shown("Charge"));
  EXPECT_FALSE(shown("ConcessionValue"));
  // Choosing ConcessionType index 1 uncovers the ConcessionValue row.
  page->findChild<QComboBox*>("ConcessionType")->setCurrentIndex(1);
  EXPECT_TRUE(shown("ConcessionValue"));

  // What is typed in the rich-text box is what the page sends.
  auto* editor = page->findChild<TRTFEditorFrame*>("AdditionalInformationsEditor");
  ASSERT_NE(editor, nullptr);
  // The AdditionalInformations value reported by Values() is taken straight from the editor's
  // text.
  editor->SetRTFText("Bez przesiadek");
  EXPECT_EQ(declared->Values().at("AdditionalInformations"), "Bez przesiadek");
  // ResetInputs also empties the rich-text box.
  declared->ResetInputs();
  EXPECT_EQ(editor->GetRTFText(), "");
}

TEST_F(TSpecialWidgetsTest, AmountMarkTogglesOnClick) {
  auto page = Page(128);
  // The page is shown first so the grid is laid out and the cell's rectangle gives a real point to
  // click.
  page->show();
  auto* grid = page->findChild<QTableWidget*>("Concessions");
  ASSERT_NE(grid, nullptr);
  const QRect cell = grid->visualRect(grid->model()->index(0, 3));
  // The first click on column 3 of row 0 sets the mark to "1" and a second click clears it, so a
  // click toggles rather than sets.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(CellText(grid, 0, 3), "1");
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(CellText(grid, 0, 3), "");
}

TEST_F(TSpecialWidgetsTest, DamagedConcessionFileLoadsWhatItCan) {
  auto page = Page(128);
  auto* grid = page->findChild<QTableWidget*>("Concessions");
  const QString file = dir_.filePath("ulgi.ulgi");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "[Column_0]\r\nRow_0=3\r\nRow_1=7\r\n"
        "[Column_2]\r\nRow_0=37\r\nśmieci bez znaku\r\nRow_1=2.50\r\n"
        "[Column_9]\r\nRow_0=x\r\n"
        "[Column_4]\r\nRow_0=Student\r\n");
  }
  std::string skipped;
  // Loading reports success despite the skipped entries, and the report of what was skipped goes
  // into skipped.
  ASSERT_TRUE(special::LoadSpecialGridFile(grid, file, &skipped));
  EXPECT_EQ(CellText(grid, 0, 0), "3");
  EXPECT_EQ(CellText(grid, 1, 0), "7");
  EXPECT_EQ(CellText(grid, 0, 2), "37");
  EXPECT_EQ(CellText(grid, 1, 2), "2.50");
  EXPECT_EQ(CellText(grid, 0, 4), "Student");
  // The report carries the count of two, the line number and the column number.
  EXPECT_NE(skipped.find("Pominięte wpisy (2)"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("linia 6"), std::string::npos) << skipped;
  EXPECT_NE(skipped.find("kolumna 9"), std::string::npos) << skipped;
  // A file that does not exist makes the load return false.
  EXPECT_FALSE(special::LoadSpecialGridFile(grid, dir_.filePath("brak.ulgi"), &skipped));
}

}  // namespace
}  // namespace kestra::frames
