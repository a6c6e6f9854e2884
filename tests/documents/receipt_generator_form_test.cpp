// Copyright (c) 2026 Kestra workbench developers.
// The receipt generator window driven through its widgets against the in-process emulator.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "documents/editor_fixture.h"
#include "documents/receipt_file.h"
#include "documents/receipt_generator_form.h"

namespace kestra::documents {
namespace {

// Test fixture for the generator form. The tests also use the fixture's dir_ temporary directory,
// the saveAnswer_ reply, the framePrompts_ record of errors and messages, and TransactionOpen.
class TGeneratorFormTest : public testing::TEditorFixture<TReceiptGeneratorForm> {
 protected:
  // Wraps the fixture's factory at 1000 by 700 and gives every form the seed 17, so all forms made
  // in one test share that seed.
  std::unique_ptr<TReceiptGeneratorForm> NewForm() {
    auto form = TEditorFixture::NewForm(1000, 700);
    form->SetSeed(17);
    return form;
  }
  // Writes four items into rows 0 to 3, columns 1 to 3, in TGeneratorItem order: name, VAT letter,
  // price. Column 0 is left to the form; after a reload, row 3 of that column reads "4".
  static void FillTable(TReceiptGeneratorForm& f) {
    const std::vector<TGeneratorItem> items = {{"Chleb", "A", "3.49"},
                                               {"Mleko", "B", "2.99"},
                                               {"Masło", "A", "7.15"},
                                               {"Woda", "D", "1.2"}};
    // The cast lets the signed index be compared with the unsigned size.
    for (int r = 0; r < static_cast<int>(items.size()); ++r) {
      for (int c = 0; c < 3; ++c) {
        f.BaseGridSG()->setItem(r, c + 1,
                                new QTableWidgetItem(QString::fromStdString(items[r][c])));
      }
    }
  }
};

// Each case builds a fresh form, checks that the control starts disabled, makes one choice and
// checks that the control is now enabled. A fresh form per case keeps an earlier choice from
// enabling a later control.
TEST_F(TGeneratorFormTest, ChoicesEnableTheirControls) {
  auto f = NewForm();
  EXPECT_EQ(f->windowTitle(), "Nowy generator");
  // A new form offers 250 empty rows. The reload test shows a saved table coming back with only
  // its filled rows.
  EXPECT_EQ(f->BaseGridSG()->rowCount(), 250);
  EXPECT_EQ(f->FstRqProtocolCO()->currentText(), "protokołem HALVERN zgodny (7 stawek - wersja 4)");
  EXPECT_TRUE(f->FilenameEd()->text().endsWith("/Wygenerowane paragony.pgr"));
  struct Case {
    const char* what;
    void (*choose)(TReceiptGeneratorForm&);
    QWidget* (*control)(TReceiptGeneratorForm&);
  };
  const Case cases[] = {
      {"range", [](TReceiptGeneratorForm& g) { g.SectionCO()->setCurrentIndex(1); },
       [](TReceiptGeneratorForm& g) -> QWidget* { return g.SecBegEd(); }},
      {"pool", [](TReceiptGeneratorForm& g) { g.SectionCO()->setCurrentIndex(2); },
       [](TReceiptGeneratorForm& g) -> QWidget* { return g.ItemsEd(); }},
      {"daily report", [](TReceiptGeneratorForm& g) { g.DailyReportCO()->setCurrentIndex(2); },
       [](TReceiptGeneratorForm& g) -> QWidget* { return g.ReceiptCountEd(); }},
      {"pause", [](TReceiptGeneratorForm& g) { g.FrequencyCO()->setCurrentIndex(1); },
       [](TReceiptGeneratorForm& g) -> QWidget* { return g.FrequencyEd(); }},
      {"random names", [](TReceiptGeneratorForm& g) { g.RandomNamesCO()->setCurrentIndex(1); },
       [](TReceiptGeneratorForm& g) -> QWidget* { return g.RandomNameCharactersED(); }},
      {"results file", [](TReceiptGeneratorForm& g) { g.SaveToFileCB()->setChecked(true); },
       [](TReceiptGeneratorForm& g) -> QWidget* { return g.FilenameEd(); }},
  };
  for (const Case& c : cases) {
    auto g = NewForm();
    EXPECT_FALSE(c.control(*g)->isEnabled()) << c.what;
    c.choose(*g);
    EXPECT_TRUE(c.control(*g)->isEnabled()) << c.what;
  }
}

// Sets a range section, bill lines, random name characters and the calculation check, then saves.
// A second form loads the file and must show the same document.
TEST_F(TGeneratorFormTest, SavedAndReloadedIdentically) {
  auto f = NewForm();
  FillTable(*f);
  f->SectionCO()->setCurrentIndex(1);
  f->SecEndEd()->setText("3");
  f->BillLinesCO()->setCurrentIndex(1);
  f->LinesEd()->setText("4");
  f->RandomNameCharactersED()->setText("xyz");
  f->CheckCalculationCB()->setChecked(true);
  // saveAnswer_ is the reply the fixture gives to the file prompt. ChooseFileName adds the ".pgr"
  // extension to the bare "gen".
  saveAnswer_ = dir_.filePath("gen");
  const QString name = f->ChooseFileName(false);
  EXPECT_EQ(name, dir_.filePath("gen.pgr"));
  ASSERT_TRUE(f->SaveToFile(name));
  auto loaded = NewForm();
  ASSERT_TRUE(loaded->LoadFromFile(name));
  EXPECT_EQ(loaded->Document(), f->Document());
  // Only the four filled rows come back, not the 250 of a new form.
  EXPECT_EQ(loaded->BaseGridSG()->rowCount(), 4);
  EXPECT_EQ(loaded->BaseGridSG()->item(3, 0)->text(), "4");
  // The loaded section choice, index 1, must re-enable SecBegEd just as choosing it by hand does.
  EXPECT_TRUE(loaded->SecBegEd()->isEnabled());
  // A form just loaded from its file counts as unmodified.
  EXPECT_FALSE(loaded->IsModified());
}

// Runs 40 receipts with 5 lines each, the calculation check, a daily report option with the count
// at 15, and a results file. The test expects two daily reports from the 40 receipts.
TEST_F(TGeneratorFormTest, RunWithTheCheckAndTheResultsFile) {
  auto f = NewForm();
  FillTable(*f);
  f->BillLinesCO()->setCurrentIndex(1);
  f->LinesEd()->setText("5");
  f->QuantitiesCO()->setCurrentIndex(1);
  f->QuantityEd()->setText("3");
  f->ReceiptsEd()->setText("40");
  f->CheckCalculationCB()->setChecked(true);
  f->DailyReportCO()->setCurrentIndex(1);
  f->ReceiptCountEd()->setText("15");
  f->SaveToFileCB()->setChecked(true);
  f->FilenameEd()->setText(dir_.filePath("wyniki.pgr"));
  f->SendDocument();
  // gtest evaluates the streamed message only when the assertion fails, so front() is reached only
  // when the vector is not empty.
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_TRUE(framePrompts_.messages.empty()) << framePrompts_.messages.front();
  const TGeneratorOutcome& o = f->LastOutcome();
  EXPECT_EQ(o.progress.receipts, 40);
  EXPECT_TRUE(o.calculationErrors.empty());
  EXPECT_EQ(o.dailyReports, 2);
  EXPECT_EQ(f->ProgressLb()->text(), "Wydrukowano: 40 z 40");
  EXPECT_EQ(f->ProgressPb()->value(), 100);
  EXPECT_TRUE(f->RateLb()->text().startsWith(QStringLiteral("Linii: %1,").arg(o.progress.lines)));
  // The finished run must leave no transaction open on the emulator.
  EXPECT_FALSE(TransactionOpen());
  // The results file opens as a generator: one row per generated line.
  const TGeneratorFileRead results = ReadGeneratorFile(dir_.filePath("wyniki.pgr").toStdString());
  EXPECT_EQ(static_cast<long long>(results.document.items.size()), o.progress.lines);
  // The results file keeps the daily report choice made on the form, index 1.
  EXPECT_EQ(results.document.settings.dailyReportOption, 1);
}

TEST_F(TGeneratorFormTest, StopEndsTheRunAfterTheCurrentReceipt) {
  auto f = NewForm();
  FillTable(*f);
  f->ReceiptsEd()->setText("500");
  // The callback holds f by reference. It runs inside SendDocument and clicks stop once the third
  // receipt is reported, so the run of 500 must end at exactly 3.
  f->OnProgress = [&f](const TGeneratorProgress& p) {
    if (p.receipts == 3) {
      f->StopBt()->click();
    }
  };
  f->SendDocument();
  EXPECT_TRUE(f->LastOutcome().stopped);
  EXPECT_EQ(f->LastOutcome().progress.receipts, 3);
  EXPECT_FALSE(TransactionOpen());
  EXPECT_FALSE(f->Running());
}

// Writes a two-line receipt file, then imports it through the grid's first action after setting
// receipts to 77 and random name characters to "abc".
TEST_F(TGeneratorFormTest, ImportingAReceiptTakesItsLinesAndResetsTheSettings) {
  TReceiptDocument receipt;
  receipt.lines = {{"Chleb", "2", "A", "3.50", ""}, {"Ser", "1", "B", "12", "5%"}};
  const QString file = dir_.filePath("zakupy.par");
  WriteReceiptFile(file.toStdString(), receipt);
  auto f = NewForm();
  f->ReceiptsEd()->setText("77");
  f->RandomNameCharactersED()->setText("abc");
  // ChooseReceiptFile is static, so this replacement is shared by every form. It returns the
  // written file instead of asking the user.
  TReceiptGeneratorForm::ChooseReceiptFile = [&file](QWidget*) { return file; };
  f->BaseGridSG()->actions()[0]->trigger();
  // Importing sets the receipt count to 1 but leaves the random name characters as they were.
  EXPECT_EQ(f->ReceiptsEd()->text(), "1");
  EXPECT_EQ(f->RandomNameCharactersED()->text(), "abc");
  const TGeneratorDocument d = f->Document();
  // Each receipt line keeps only its name, VAT letter and price. Quantity and discount are
  // dropped.
  EXPECT_EQ(d.items, (std::vector<TGeneratorItem>{{"Chleb", "A", "3.50"}, {"Ser", "B", "12"}}));
}

TEST_F(TGeneratorFormTest, TablesThatCannotRunAndRepeatedNames) {
  auto f = NewForm();
  // Sending an empty table is refused with exactly one error.
  f->SendDocument();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_NE(framePrompts_.errors[0].find("nie zawiera towaru"), std::string::npos);
  FillTable(*f);
  f->CheckNames();
  // "MLEKO" in row 3 must count as a repeat of "Mleko" in row 1, so names are compared without
  // regard to case.
  f->BaseGridSG()->setItem(3, 1, new QTableWidgetItem("MLEKO"));
  f->CheckNames();
  // The first check finds no repeats. The second reports the name as written in the later row.
  EXPECT_EQ(framePrompts_.messages, (std::vector<std::string>{"Żadna z nazw nie powtarza się.",
                                                              "Nazwa \"MLEKO\" powtarza się."}));
}

}  // namespace
}  // namespace kestra::documents
