// Copyright (c) 2026 Kestra workbench developers.
// The pharmacy receipt editor driven through its widgets against the in-process printer emulator.
#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "documents/editor_fixture.h"
#include "documents/pharm_receipt_form.h"

namespace kestra::documents {
namespace {

// Drives the pharmacy receipt editor through its widgets against the printer emulator. kDrugs is
// the shared three-row receipt, and Fill copies rows into the grid cell by cell. The tests cover a
// save, reload and send in two error-handling modes, refusal of a bad VAT rate before anything is
// sent, a printer error that leaves a transaction open until the cancel action, and loading a
// damaged file. For kDrugs the total is 10.00 − 5.00 + 7.99 = 12.99, and the payments are 3.00 −
// 1.50 = 1.50.
const std::vector<TPharmacyRow> kDrugs = {
    {"Apap", "2", "A", "5.00", "3.00", "Rp 1"},   // 10.00 A, paid 3.00
    {"Witamina C", "1", "B", "7.99", "0", ""},    //  7.99 B
    {"Apap", "-1", "A", "5.00", "1.50", "Rp 1"},  // void: −5.00 A, −1.50 paid
};

class TPharmReceiptFormTest : public testing::TEditorFixture<TPharmReceiptForm> {
 protected:
  // Grid cells beyond the given rows are left as the form had them. Each row must hold
  // kPharmacyColumns cells.
  static void Fill(TPharmReceiptForm& form, const std::vector<TPharmacyRow>& rows) {
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      for (int c = 0; c < kPharmacyColumns; ++c) {
        form.ReceiptLinesSG()->setItem(r, c,
                                       new QTableWidgetItem(QString::fromStdString(rows[r][c])));
      }
    }
  }
};

TEST_F(TPharmReceiptFormTest, ComposedSavedReloadedAndPrintedAsComposed) {
  auto form = NewForm();
  EXPECT_EQ(form->windowTitle(), "Nowy paragon apteczny");
  Fill(*form, kDrugs);
  form->FooterStringsME()->setPlainText("Jeden\nDwa\nTrzy\nCztery");
  // The calculate button is found by its object name. Clicking it fills the total and puts the
  // payments sum, 1.50, into the cash field.
  form->findChild<QPushButton*>("CalculateBt")->click();
  EXPECT_EQ(form->TotalLB()->text(), "12.99 zł");
  EXPECT_EQ(form->CashED()->text(), "1.50");
  // Cash is overwritten after calculating, so the reload must show 20.00 and not a recalculated
  // 1.50.
  form->CashED()->setText("20.00");
  form->CopiesEd()->setText("2");

  saveAnswer_ = dir_.filePath("apteka");
  const QString name = form->ChooseFileName(false);
  // The .apt extension is added to the chosen name.
  EXPECT_EQ(name, dir_.filePath("apteka.apt"));
  ASSERT_TRUE(form->SaveToFile(name));
  EXPECT_FALSE(form->IsModified());

  auto loaded = NewForm();
  ASSERT_TRUE(loaded->LoadFromFile(name));
  EXPECT_TRUE(framePrompts_.messages.empty());
  // Comparing Document() of both forms checks every stored field at once.
  EXPECT_EQ(loaded->Document(), form->Document());
  EXPECT_EQ(loaded->TotalLB()->text(), "12.99 zł");
  EXPECT_EQ(loaded->CashED()->text(), "20.00");

  // Sent once with the answers checked after each command and once collected
  // into one batch (no status checks): both print the same receipt.
  for (const int mode : {2, 0}) {
    SCOPED_TRACE(mode);
    // The mode is set on kx_ before each send, and both passes use the same reloaded form.
    kx_->SetErrorHandlingMode(mode);
    const std::size_t before = Printed().size();
    loaded->SendDocument();
    ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
    // Two copies were set, so each send adds two printouts. WaitFor polls until both have
    // appeared.
    ASSERT_TRUE(testing::WaitFor([&] { return Printed().size() == before + 2; }));
    const auto printed = Printed();
    for (std::size_t i = before; i < printed.size(); ++i) {
      const std::string& text = printed[i];
      EXPECT_NE(text.find("SUMA PLN                   12,99"), std::string::npos) << text;
      EXPECT_NE(text.find("Recepta: Rp 1"), std::string::npos) << text;
      EXPECT_NE(text.find("Witamina C"), std::string::npos) << text;
      EXPECT_NE(text.find("Trzy"), std::string::npos) << text;
      // Only the first three footer lines are printed.
      EXPECT_EQ(text.find("Cztery"), std::string::npos) << text;
    }
    EXPECT_FALSE(TransactionOpen());
  }
}

TEST_F(TPharmReceiptFormTest, BadInputIsRefusedBeforeAnythingGoesOut) {
  auto form = NewForm();
  Fill(*form, kDrugs);
  form->ReceiptLinesSG()->item(1, 2)->setText("a");
  form->SendDocument();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_NE(framePrompts_.errors[0].find("Linia 2: stawka PTU"), std::string::npos);
  EXPECT_NE(framePrompts_.errors[0].find("Paragon nie został wysłany."), std::string::npos);
  EXPECT_TRUE(sent_.empty());
}

TEST_F(TPharmReceiptFormTest, RefusedLineLeavesATransactionThatCanBeCancelled) {
  kx_->SetErrorHandlingMode(2);
  auto form = NewForm();
  Fill(*form, kDrugs);
  // The hook sees each outgoing packet. When the Witamina line goes out, the emulator is told to
  // fail its next command with 1022.
  onSent_ = [this](const std::string& packet) {
    if (packet.find("$aWitamina") != std::string::npos) {
      emu_->ForceErrorOnNextCommand(1022);
    }
  };
  form->SendDocument();
  // Clearing the hook at once keeps later commands, such as the cancel, unaffected.
  onSent_ = nullptr;
  // The printer error produces exactly this one question, and the transaction is left open.
  EXPECT_EQ(questions_,
            std::vector<std::string>{"Drukarka zgłosiła błąd! Czy zakończyć generację?"});
  EXPECT_TRUE(TransactionOpen());
  // Triggering the cancel action must close the transaction, which is checked by polling.
  form->CancelReceiptAction()->trigger();
  EXPECT_TRUE(testing::WaitFor([&] { return !TransactionOpen(); }));
}

TEST_F(TPharmReceiptFormTest, DamagedFileLoadsWhatItCan) {
  const QString path = dir_.filePath("zly.apt");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Bytes before the first section are ignored. Row 1 can be read, while CopyCount holds a word
  // instead of a number.
  f.write(
      "\x01\x02 nie plik\r\n[Receipt lines]\r\n10=Apap\r\n11=1\r\n12=A\r\n13=2.50\r\n"
      "[Ending]\r\nCopyCount=dwie\r\n");
  f.close();
  auto form = NewForm();
  ASSERT_TRUE(form->LoadFromFile(path));
  EXPECT_EQ(form->ReceiptLinesSG()->item(0, 0)->text(), "Apap");
  // The total is computed on load: 1 × 2.50.
  EXPECT_EQ(form->TotalLB()->text(), "2.50 zł");
  // A missing file leaves the window as it was.
  EXPECT_FALSE(form->LoadFromFile(dir_.filePath("brak.apt")));
  EXPECT_EQ(form->windowTitle(), "zly.apt");
}

}  // namespace
}  // namespace kestra::documents
