// Copyright (c) 2026 Kestra workbench developers.
// The invoice editor driven through its widgets against the in-process printer emulator.
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>
#include <string>
#include <vector>

#include "documents/editor_fixture.h"
#include "documents/invoice_form.h"
#include "frames/rtf_editor.h"
#include "frames/sales_receipt_frames.h"

namespace kestra::documents {
namespace {

// Drives the invoice editor through its widgets against the in-process printer emulator. The
// fixture builds every form at one size and fills one sample invoice. The tests check the defaults
// of a new form, a save, reload and send round trip, refusal of bad input before any command goes
// out, and tolerant loading of a damaged file. SetUp sets error handling mode 2 on kx_ before any
// form exists. Results are read back through the fixture's sent_, framePrompts_, Printed() and
// emu_.
class TInvoiceFormTest : public testing::TEditorFixture<TInvoiceForm> {
 protected:
  void SetUp() override {
    TEditorFixture::SetUp();
    kx_->SetErrorHandlingMode(2);
  }
  // Every test form comes from here, so the saved form and the reloaded form are built alike.
  std::unique_ptr<TInvoiceForm> NewForm() { return TEditorFixture::NewForm(1000, 800); }

  // An invoice with two items, a deposit row, the buyer and one printing option.
  static void Compose(TInvoiceForm& f) {
    // Each row has five cells: name, quantity, VAT rate, price and a fifth column. The "#+1" row
    // is the deposit, and Toner's 10% in the fifth column takes 120 down to 108.00, as the checked
    // total shows.
    const std::vector<std::vector<const char*>> rows = {{"Papier A4", "2", "A", "24.99", ""},
                                                        {"#+1", "1", "A", "0.50", ""},
                                                        {"Toner", "1", "A", "120", "10%"}};
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      for (int c = 0; c < 5; ++c) {
        // The grid owns each new item. Cells are set one by one, so every row must hold five
        // entries.
        f.InvoiceItemsGrid()->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
      }
    }
    f.InvoiceType()->setCurrentIndex(1);
    f.Number()->setText("FV 12/2026");
    f.AdditionalLines()->setPlainText("ul. Długa 1\n00-001 Warszawa");
    f.Buyer()->setText("Biuro Żuraw sp. z o.o.");
    f.NIP()->setText("123-456-32-18");
    f.PaymentType()->setText("przelew");
    f.UsePaymentDate()->setChecked(true);
    // The printout shows this date as 31-12-2026, day first.
    f.PaymentDate()->setDateTime(QDateTime(QDate(2026, 12, 31), QTime(0, 0)));
    f.Description()->setCurrentIndex(1);
    // Both controls are looked up by name in the options frame. qobject_cast yields null if a
    // control has another type, so the names and types here must match that frame.
    qobject_cast<QListWidget*>(f.OptionsFrame()->Control("PrintingOptions"))
        ->item(0)
        ->setCheckState(Qt::Checked);
    qobject_cast<QLineEdit*>(f.OptionsFrame()->Control("Paid"))->setText("0");
    // This single footer line is checked again after reload through PlainLines.
    f.AdditionalInfo()->SetLines({{"Dziękujemy za zakupy", false, 0}});
  }
};

TEST_F(TInvoiceFormTest, ThreePagesWithTheirDefaults) {
  auto f = NewForm();
  EXPECT_EQ(f->windowTitle(), "Nowa faktura");
  ASSERT_EQ(f->Pages()->count(), 3);
  EXPECT_EQ(f->Pages()->tabText(0), "Pozycje faktury");
  EXPECT_EQ(f->Pages()->tabText(1), "Dane faktury");
  EXPECT_EQ(f->Pages()->tabText(2), "Opcje faktury");
  EXPECT_EQ(f->InvoiceType()->currentText(), "Faktura VAT (offline)");
  EXPECT_EQ(f->FormType()->currentText(), "0. Wydruk na SLIPIE - długi");
  EXPECT_EQ(f->AdditionalCopyCount()->text(), "1");
  EXPECT_EQ(f->PaymentFormsGrid()->rowCount(), 6);
  EXPECT_EQ(f->Items()->SendTransactionID()->text(), "KID (e-dokument)");
  EXPECT_EQ(qobject_cast<QComboBox*>(f->OptionsFrame()->Control("IdentifierType"))->currentText(),
            "NIP");
  // A fresh form that holds only its defaults counts as unmodified.
  EXPECT_FALSE(f->IsModified());
}

TEST_F(TInvoiceFormTest, ComposedSavedReloadedAndPrintedAsComposed) {
  auto form = NewForm();
  Compose(*form);
  // The total label is only updated by Recalculate. 2 × 24.99 gives 49.98, and 120 less 10% gives
  // 108.00.
  form->Recalculate();
  // 49.98 + 108.00 sold, and the deposit of 0.50 to pay, as in the receipt editor.
  EXPECT_EQ(form->Items()->TotalLB()->text(), "158.48 zł");

  // The fixture's save dialog answers with this name, and ChooseFileName adds the .fv extension
  // because the name has none.
  saveAnswer_ = dir_.filePath("faktura");
  const QString name = form->ChooseFileName(false);
  EXPECT_EQ(name, dir_.filePath("faktura.fv"));
  ASSERT_TRUE(form->SaveToFile(name));
  // A successful save clears the modified flag.
  EXPECT_FALSE(form->IsModified());

  auto loaded = NewForm();
  ASSERT_TRUE(loaded->LoadFromFile(name));
  EXPECT_TRUE(framePrompts_.messages.empty()) << framePrompts_.messages.front();
  // Comparing the Values() of both forms checks the round trip as a whole rather than field by
  // field.
  EXPECT_EQ(loaded->Values(), form->Values());
  EXPECT_EQ(loaded->Items()->TotalLB()->text(), "158.48 zł");
  EXPECT_EQ(loaded->AdditionalInfo()->PlainLines(),
            std::vector<std::string>{"Dziękujemy za zakupy"});

  // Counting printouts from here isolates the ones this send produces.
  const std::size_t before = Printed().size();
  loaded->SendDocument();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // WasSent matches whole command bodies. The header carries the number typed in Compose, and no
  // body containing "$z" may go out.
  EXPECT_TRUE(WasSent("0;2;1;1;0;0;1;0;0;1;0$hFV 12/2026"));
  EXPECT_FALSE(WasSent("$z"));
  const auto printed = Printed();
  ASSERT_EQ(printed.size(), before + 1);
  const std::string& text = printed.back();
  // 157,98 is the sold sum 49.98 + 108.00 without the 0.50 deposit, printed with a decimal comma.
  for (const char* part : {"Faktura nr FV 12/2026", "Biuro Żuraw sp. z o.o.", "ul. Długa 1",
                           "NIP nabywcy: 123-456-32-18", "Termin płatności: 31-12-2026", "ORYGINAŁ",
                           "Papier A4", "Toner", "157,98"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
  // WithModel reads the emulator's state. The transaction must be closed once the invoice has
  // printed.
  EXPECT_FALSE(emu_->WithModel([](emulator::TPrinterModel& m) { return m.Transaction().open; }));
}

TEST_F(TInvoiceFormTest, BadInputIsRefusedBeforeAnythingGoesOut) {
  struct Case {
    const char* what;
    void (*spoil)(TInvoiceForm&);
    const char* message;
  } cases[] = {
      {"number", [](TInvoiceForm& f) { f.Number()->setText("  "); }, "numer faktury"},
      {"nip", [](TInvoiceForm& f) { f.NIP()->setText("123-45"); }, "NIP nabywcy"},
      {"copies", [](TInvoiceForm& f) { f.AdditionalCopyCount()->setText("x"); },
       "dodatkowych kopii"},
      {"quantity", [](TInvoiceForm& f) { f.InvoiceItemsGrid()->item(2, 1)->setText("dużo"); },
       "Ilość w linii 3"},
  };
  // Each case spoils one field of an otherwise sendable invoice on a new form, after clearing the
  // errors and sent packets left by the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    framePrompts_.errors.clear();
    sent_.clear();
    auto form = NewForm();
    Compose(*form);
    c.spoil(*form);
    form->SendDocument();
    // Exactly one error names the bad field and says the invoice was not sent, and sent_ stays
    // empty, so validation finishes before any command.
    ASSERT_EQ(framePrompts_.errors.size(), 1u);
    EXPECT_NE(framePrompts_.errors[0].find(c.message), std::string::npos)
        << framePrompts_.errors[0];
    EXPECT_NE(framePrompts_.errors[0].find("Faktura nie została wysłana."), std::string::npos);
    EXPECT_TRUE(sent_.empty());
  }
}

TEST_F(TInvoiceFormTest, DamagedFileLoadsWhatItCan) {
  const QString path = dir_.filePath("zla.fv");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file has garbage before the first section, an InvoiceType outside the combo's items, two
  // declared additional lines of which only one is present, and a single grid cell.
  f.write(
      "\x01 śmieci\r\n[InvoiceData]\r\nNumber=FV 9\r\nInvoiceType=17\r\n"
      "AdditionalLines_Lines=2\r\nAdditionalLines_Line_0=Adres\r\n"
      "[InvoiceItems]\r\nInvoiceItemsGrid_Rows=1\r\nInvoiceItemsGrid_Cell_0_1=Kreda\r\n");
  f.close();
  auto form = NewForm();
  ASSERT_TRUE(form->LoadFromFile(path));
  EXPECT_EQ(form->Number()->text(), "FV 9");
  // The out-of-range type falls back to the first item.
  EXPECT_EQ(form->InvoiceType()->currentIndex(), 0);
  // The missing second line still produces a line: "Adres" followed by an empty one.
  EXPECT_EQ(form->AdditionalLines()->toPlainText(), "Adres\n");
  // The key Cell_0_1 lands in row 0, column 0 of the grid.
  EXPECT_EQ(form->InvoiceItemsGrid()->item(0, 0)->text(), "Kreda");
  // A missing file makes LoadFromFile return false, and the window keeps the damaged file's name
  // as its title.
  EXPECT_FALSE(form->LoadFromFile(dir_.filePath("brak.fv")));
  EXPECT_EQ(form->windowTitle(), "zla.fv");
}

}  // namespace
}  // namespace kestra::documents
