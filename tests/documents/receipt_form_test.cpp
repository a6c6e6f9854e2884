// Copyright (c) 2026 Kestra workbench developers.
// The receipt editor driven through its widgets against the in-process printer emulator.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "controller/controller_errors.h"
#include "controller/decimal_separator.h"
#include "documents/editor_fixture.h"
#include "documents/receipt_form.h"

namespace kestra::documents {
namespace {

using emulator::TDocumentKind;

// Five rows that exercise every line form: a plain line, a percentage discount, a deposit line
// "#+1", a whole-number price and an amount discount. Their values add up to 25.19 (7.00 + 2.69 +
// 1.00 + 12.00 + 2.50), and several tests below depend on that total.
const std::vector<TReceiptRow> kShopping = {
    {"Chleb", "2", "A", "3.50", ""},     //  7.00 A
    {"Mleko", "1", "B", "2.99", "10%"},  //  2.69 B
    {"#+1", "2", "A", "0.50", ""},       //  deposit 1.00
    {"Ser", "1", "A", "12", ""},         // 12.00 A
    {"Woda", "3", "A", "1.00", "0.50"},  //  2.50 A
};

// Runs each test against a fresh editor, controller and printer emulator from TEditorFixture. The
// helpers below write to and read from the grids directly, so the tests go through the widgets and
// not through TReceiptDocument.
class TReceiptFormTest : public testing::TEditorFixture<TReceiptForm> {
 protected:
  void SetUp() override {
    TEditorFixture::SetUp();
    // Status checks after the commands: the send waits for the printer.
    kx_->SetErrorHandlingMode(2);
    // Clears the packets recorded so far, so that WasSent and the checks on sent_ see only what
    // the test itself sends.
    sent_.clear();
  }

  // Writes the rows from the top of the lines grid, one new item per cell. Rows below rows.size()
  // keep whatever they held before, so refilling a grid with fewer rows leaves the old lower rows
  // in place.
  static void Fill(TReceiptForm& form, const std::vector<TReceiptRow>& rows) {
    QTableWidget* grid = form.ReceiptLinesSG();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      for (int c = 0; c < kReceiptColumns; ++c) {
        grid->setItem(r, c, new QTableWidgetItem(QString::fromStdString(rows[r][c])));
      }
    }
  }

  // A cell that was never set has no item; it reads as an empty string, the same as a cell cleared
  // by the form.
  static QString Cell(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
  }

  static void SetCell(QTableWidget* grid, int row, int column, const QString& text) {
    grid->setItem(row, column, new QTableWidgetItem(text));
  }

  // Keeps only the receipts from the emulator's paper roll, in print order, so that back() is the
  // most recent receipt and other document kinds on the roll are skipped.
  std::vector<emulator::TPrintedDocument> Receipts() {
    std::vector<emulator::TPrintedDocument> receipts;
    for (const auto& doc : emu_->Roll()) {
      if (doc.kind == TDocumentKind::Receipt) {
        receipts.push_back(doc);
      }
    }
    return receipts;
  }

  // Returns the printed line that begins at "SUMA PLN", up to the next newline. It is empty when
  // the receipt has no such line. If no newline follows, find gives npos and substr takes the rest
  // of the text.
  static std::string SumLine(const emulator::TPrintedDocument& doc) {
    const std::string text = doc.PlainText();
    const auto at = text.find("SUMA PLN");
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  }
};

// --- The window as it opens -------------------------------------------------------------

TEST_F(TReceiptFormTest, NewEditorFollowsThePrinterVersion) {
  // One case per printer version. Version 1 adds a "Waluta" column, a foreign-currency cash row
  // and return receipt types, and it has one closing kind fewer.
  struct Case {
    int version;
    QStringList paymentHeaders;
    QStringList paymentLabels;
    QStringList types;
    QStringList closings;
  } cases[] = {
      {0,
       {"Płatność:", "Kwota zł", "Nazwa"},
       {"Gotówką", "Kartą", "Czekiem", "Bonem", "W innej formie", "Kredytem"},
       {"Sprzedaż On-Line", "Sprzedaż Off-Line"},
       {"Akceptacja bez form płatności", "Akceptacja z formami płatności (1)",
        "Akceptacja z formami płatności (2)"}},
      {1,
       {"Płatność:", "Kwota zł", "Nazwa", "Waluta"},
       {"Gotówką", "Kartą", "Czekiem", "Bonem", "Gotówką w innej walucie"},
       {"Sprzedaż On-Line", "Sprzedaż Off-Line", "Zwrot On-Line", "Zwrot Off-Line"},
       {"Akceptacja bez form płatności", "Akceptacja z formami płatności (1)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    kx_->SetPrinterVersion(c.version);
    auto form = NewForm();
    EXPECT_EQ(form->objectName(), "ReceiptForm");
    EXPECT_EQ(form->windowTitle(), "Nowy paragon");
    EXPECT_EQ(form->DocumentName(), "Nowy paragon");
    EXPECT_EQ(form->PrinterVersion(), c.version);
    // The window font follows the version: only version 1 uses a family whose name ends in "
    // Russian".
    EXPECT_EQ(form->font().family().endsWith(" Russian"), c.version == 1);

    QTableWidget* lines = form->ReceiptLinesSG();
    // The lines grid has a fixed 299 rows; the insert test relies on 298 being the last row.
    EXPECT_EQ(lines->rowCount(), 299);
    QStringList headers;
    for (int i = 0; i < lines->columnCount(); ++i) {
      headers << lines->horizontalHeaderItem(i)->text();
    }
    EXPECT_EQ(headers, (QStringList{"Nazwa Towaru", "Ilość", "PTU", "Cena", "Rabat"}));

    QTableWidget* pay = form->PaymentFormSG();
    QStringList payHeaders, labels;
    for (int i = 0; i < pay->columnCount(); ++i) {
      payHeaders << pay->horizontalHeaderItem(i)->text();
    }
    for (int r = 0; r < pay->rowCount(); ++r) {
      labels << Cell(pay, r, 0);
      // The payment labels in column 0 are read-only, so only the amount, name and currency cells
      // can be edited.
      EXPECT_FALSE(pay->item(r, 0)->flags() & Qt::ItemIsEditable);
    }
    EXPECT_EQ(payHeaders, c.paymentHeaders);
    EXPECT_EQ(labels, c.paymentLabels);

    QStringList types, closings;
    for (int i = 0; i < form->ReceiptTypeCO()->count(); ++i) {
      types << form->ReceiptTypeCO()->itemText(i);
    }
    for (int i = 0; i < form->ReceiptCloseCO()->count(); ++i) {
      closings << form->ReceiptCloseCO()->itemText(i);
    }
    EXPECT_EQ(types, c.types);
    EXPECT_EQ(closings, c.closings);
    EXPECT_EQ(form->ReceiptTypeCO()->currentIndex(), 0);
    EXPECT_EQ(form->ReceiptCloseCO()->currentIndex(), 0);

    EXPECT_EQ(form->TotalDiscountED()->text(), "0");
    EXPECT_TRUE(form->TotalDiscountED()->isEnabled());
    EXPECT_TRUE(form->FooterStringsME()->toPlainText().isEmpty());
    EXPECT_FALSE(form->PrintCustomerIdentifier()->isChecked());
    // The buyer NIP and the transaction ID start out filled but switched off by their check boxes.
    EXPECT_EQ(form->CustomerIdentifier()->text(), "123-456-78-90");
    EXPECT_FALSE(form->SendTransactionID()->isChecked());
    EXPECT_EQ(form->TransactionID()->text(), "882231900000038");
    EXPECT_EQ(form->ParUnitCodeEd()->text(), "00A");
    EXPECT_EQ(form->CopiesEd()->text(), "1");
    EXPECT_TRUE(form->ShortEndCB()->isChecked());
    EXPECT_EQ(form->EndTypeCO()->currentText(), "Zakończenie normalne");
    EXPECT_EQ(form->EndTypeCO()->count(), 3);
    EXPECT_EQ(form->CancelReceiptAction()->text(), "Anuluj paragon");
  }
}

TEST_F(TReceiptFormTest, ColumnsFitTheirTextAndTheNameColumnTakesTheRest) {
  auto form = NewForm();
  form->show();
  QTableWidget* lines = form->ReceiptLinesSG();
  // All widths are measured in the grid's own font, padded with a space on each side, just as the
  // expected samples are.
  const QFontMetrics m(lines->font());
  // Wide enough for what is usually typed, not only for the header: a price
  // of 1299.99 shows whole.
  EXPECT_GE(lines->columnWidth(1), m.horizontalAdvance(" Ilość "));
  EXPECT_GE(lines->columnWidth(1), m.horizontalAdvance(" 1000.000 "));
  EXPECT_GE(lines->columnWidth(2), m.horizontalAdvance(" PTU "));
  EXPECT_GE(lines->columnWidth(3), m.horizontalAdvance(" 1299.99 "));
  EXPECT_GE(lines->columnWidth(4), m.horizontalAdvance(" 10.5% "));
  // Something longer widens its column as it is typed.
  const int priceWidth = lines->columnWidth(3);
  SetCell(lines, 0, 3, "1234567890.99");
  EXPECT_GE(lines->columnWidth(3), m.horizontalAdvance(" 1234567890.99 "));
  EXPECT_GT(lines->columnWidth(3), priceWidth);
  // Every payment row in sight, however small the window.
  QTableWidget* payments = form->PaymentFormSG();
  form->resize(500, 300);
  QCoreApplication::processEvents();
  // The viewport must show every payment row at the default row height, even when the window is
  // shrunk to 500×300.
  EXPECT_GE(payments->viewport()->height(),
            payments->rowCount() * payments->verticalHeader()->defaultSectionSize());
  form->resize(900, 700);
  QCoreApplication::processEvents();
  int others = 0;
  for (int c = 1; c < 5; ++c) {
    others += lines->columnWidth(c);
  }
  // The name column takes exactly whatever viewport width the four fixed columns leave over.
  EXPECT_EQ(lines->columnWidth(0), lines->viewport()->width() - others);
  const int before = lines->columnWidth(0);
  form->resize(1200, 700);
  QCoreApplication::processEvents();
  EXPECT_GT(lines->columnWidth(0), before);
  // Narrower again: the name column gives the width back, down to its header.
  form->resize(700, 500);
  QCoreApplication::processEvents();
  // The name column gives width back when the window narrows, yet it keeps at least the width of
  // its header.
  EXPECT_LT(lines->columnWidth(0), before);
  EXPECT_GE(lines->columnWidth(0), m.horizontalAdvance(" Nazwa Towaru "));
}

// --- Editing --------------------------------------------------------------------------------

TEST_F(TReceiptFormTest, InsertAndDeleteMoveTheRowsBelow) {
  auto form = NewForm();
  QTableWidget* grid = form->ReceiptLinesSG();
  // Three lines at the top plus a line in the last row, so the test can see what insert does with
  // the row that gets pushed off the end.
  Fill(*form, {{"A", "1", "A", "1", ""}, {"B", "2", "A", "2", ""}, {"C", "3", "A", "3", ""}});
  SetCell(grid, 298, 0, "Ostatni");
  grid->setCurrentCell(1, 0);
  // Inserting at the current row (1) moves rows 1 and below down by one and leaves an empty row 1.
  form->findChild<QPushButton*>("InsertLineBt")->click();
  EXPECT_EQ(Cell(grid, 0, 0), "A");
  EXPECT_EQ(Cell(grid, 1, 0), "");
  EXPECT_EQ(Cell(grid, 1, 1), "");
  EXPECT_EQ(Cell(grid, 2, 0), "B");
  EXPECT_EQ(Cell(grid, 2, 1), "2");
  EXPECT_EQ(Cell(grid, 3, 0), "C");
  EXPECT_EQ(Cell(grid, 298, 0), "");  // the last row's content is lost

  // Delete removes the current row, which is still 1 (the empty row), and pulls the rows below up,
  // so B, C and an empty row follow.
  form->findChild<QPushButton*>("DeleteLineBt")->click();
  EXPECT_EQ(Cell(grid, 1, 0), "B");
  EXPECT_EQ(Cell(grid, 2, 0), "C");
  EXPECT_EQ(Cell(grid, 3, 0), "");
  grid->setCurrentCell(0, 0);
  // Deleting row 0 drops A, and B moves up with all of its cells, for example its price of 2 in
  // column 3.
  form->findChild<QPushButton*>("DeleteLineBt")->click();
  EXPECT_EQ(Cell(grid, 0, 0), "B");
  EXPECT_EQ(Cell(grid, 0, 3), "2");
}

TEST_F(TReceiptFormTest, ShiftAltCtrlClickFillsTheCharacterTestOnlyIntoAnEmptyGrid) {
  auto form = NewForm();
  form->show();
  QTableWidget* grid = form->ReceiptLinesSG();
  QWidget* viewport = grid->viewport();
  const QPoint inside(20, 10);
  // Shift and Ctrl alone do nothing; the check is made on row 0 of the empty grid.
  QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, inside);
  EXPECT_EQ(Cell(grid, 0, 0), "");  // all three keys are needed

  QTest::mouseClick(viewport, Qt::LeftButton,
                    Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, inside);
  EXPECT_TRUE(Cell(grid, 0, 0).startsWith(" !\"#$%"));
  // The character test spreads codes 32 to 255 (224 characters) over 20 per row: 11 full rows take
  // 220, and row 11 holds the last 4.
  EXPECT_EQ(Cell(grid, 0, 0).size(), 20);
  EXPECT_EQ(Cell(grid, 11, 0).size(), 4);
  EXPECT_EQ(Cell(grid, 11, 0).back(), QChar(0x02D9));  // byte 255 of Windows-1250
  EXPECT_EQ(Cell(grid, 12, 0), "");
  // Each test row gets quantity 1, VAT A and price 1 so that it can be sent as it stands.
  for (int r = 0; r < 12; ++r) {
    EXPECT_EQ(Cell(grid, r, 1), "1");
    EXPECT_EQ(Cell(grid, r, 2), "A");
    EXPECT_EQ(Cell(grid, r, 3), "1");
  }

  auto second = NewForm();
  second->show();
  SetCell(second->ReceiptLinesSG(), 0, 0, "Chleb");
  QTest::mouseClick(second->ReceiptLinesSG()->viewport(), Qt::LeftButton,
                    Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier, inside);
  // A grid that already has a line is left alone, so nothing is written below it.
  EXPECT_EQ(Cell(second->ReceiptLinesSG(), 1, 0), "");
}

TEST_F(TReceiptFormTest, BuyerNipIsCheckedAsItIsTyped) {
  auto form = NewForm();
  QLineEdit* nip = form->CustomerIdentifier();
  const QColor normal = nip->palette().color(QPalette::Base);
  nip->setText("123-456-32-1");
  // The NIP check digit comes from weights 6,5,7,2,3,4,5,6,7 over the first nine digits:
  // 1·6+2·5+3·7+4·2+5·3+6·4+3·5+2·6+1·7 = 118, and 118 mod 11 = 8.
  QTest::keyClick(nip, Qt::Key_8);  // 1234563218: a valid check digit
  EXPECT_TRUE(framePrompts_.questions.empty());
  EXPECT_EQ(nip->palette().color(QPalette::Base), normal);

  nip->setText("123-456-32-1");
  QTest::keyClick(nip, Qt::Key_9);  // wrong check digit: the user is asked, and says no
  // The wrong digit brings up exactly one question. Declining it leaves the field with a changed
  // background colour in place of the normal one.
  ASSERT_EQ(framePrompts_.questions.size(), 1u);
  EXPECT_NE(framePrompts_.questions[0].find("Cyfra kontrolna NIP"), std::string::npos)
      << framePrompts_.questions[0];
  EXPECT_NE(nip->palette().color(QPalette::Base), normal);
}

TEST_F(TReceiptFormTest, PodliczShowsTheTotalAndPutsItIntoCash) {
  auto form = NewForm();
  Fill(*form, kShopping);
  QTableWidget* pay = form->PaymentFormSG();
  SetCell(pay, 1, 1, "5");
  SetCell(pay, 1, 2, "Visa");
  // Podlicz puts the whole total into the cash row (row 0) and clears whatever the other payment
  // rows held, here a card amount and name.
  form->findChild<QPushButton*>("CalculateBt")->click();
  EXPECT_EQ(form->TotalLB()->text(), "25.19 zł");
  EXPECT_EQ(Cell(pay, 0, 1), "25.19");
  EXPECT_EQ(Cell(pay, 1, 1), "");
  EXPECT_EQ(Cell(pay, 1, 2), "");

  // The total discount is applied per VAT group, while the 1.00 deposit stays as it is: 19.35 +
  // 2.42 + 1.00 = 22.77.
  form->TotalDiscountED()->setText("10");  // per VAT group: 21.50 -> 19.35, 2.69 -> 2.42
  form->findChild<QPushButton*>("CalculateBt")->click();
  EXPECT_EQ(form->TotalLB()->text(), "22.77 zł");
}

// --- Files and sending ---------------------------------------------------------------------

TEST_F(TReceiptFormTest, ReceiptIsSavedReloadedIdenticallyAndPrintedInTwoCopies) {
  auto form = NewForm();
  Fill(*form, kShopping);
  form->FooterStringsME()->setPlainText("Dziękujemy\nZapraszamy ponownie");
  // Calculate first, then overwrite the cash amount, so that the saved payments differ from the
  // computed total and the reload can show which one wins.
  form->findChild<QPushButton*>("CalculateBt")->click();
  QTableWidget* pay = form->PaymentFormSG();
  SetCell(pay, 0, 1, "30.00");
  SetCell(pay, 1, 1, "5.00");
  SetCell(pay, 1, 2, "Visa");
  // The card payment travels in the closing with payment forms.
  form->ReceiptCloseCO()->setCurrentIndex(1);
  form->CopiesEd()->setText("2");

  // The save dialog answers with a name without an extension, and ChooseFileName adds ".par" to
  // it.
  saveAnswer_ = dir_.filePath("zakupy");
  const QString name = form->ChooseFileName(false);
  // initialNames_ records the name the dialog was opened with; only one entry means the dialog
  // opened only once.
  ASSERT_EQ(initialNames_, std::vector<QString>{"Nowy paragon"});
  EXPECT_EQ(name, dir_.filePath("zakupy.par"));
  EXPECT_EQ(form->windowTitle(), "zakupy.par");
  ASSERT_TRUE(form->SaveToFile(name));
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // A named document is saved again without a dialog.
  EXPECT_EQ(form->ChooseFileName(false), name);
  EXPECT_EQ(initialNames_.size(), 1u);

  auto loaded = NewForm();
  ASSERT_TRUE(loaded->LoadFromFile(name));
  EXPECT_TRUE(framePrompts_.messages.empty()) << framePrompts_.messages.front();
  // The document read back must equal the saved one field by field, footer, payments and copies
  // included.
  EXPECT_EQ(loaded->Document(), form->Document());
  EXPECT_EQ(loaded->DocumentName(), name);
  EXPECT_EQ(loaded->windowTitle(), "zakupy.par");
  // The total was recalculated on the way; the file's payments won.
  EXPECT_EQ(loaded->TotalLB()->text(), "25.19 zł");
  EXPECT_EQ(Cell(loaded->PaymentFormSG(), 0, 1), "30.00");

  const int before = emu_->State().receiptNumber;
  loaded->SendDocument();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_TRUE(questions_.empty());
  // Two copies mean two fiscal receipts, so the emulator's receipt counter goes up by two.
  EXPECT_EQ(emu_->State().receiptNumber, before + 2);
  const auto receipts = Receipts();
  ASSERT_GE(receipts.size(), 2u);
  const auto& first = receipts[receipts.size() - 2];
  const auto& second = receipts.back();
  // The printer's sum leaves out the deposit: 25.19 − 1.00 = 24,19, printed with a comma. Both
  // copies must show the same sum line.
  EXPECT_NE(SumLine(first).find("24,19"), std::string::npos) << first.PlainText();
  EXPECT_EQ(SumLine(first), SumLine(second));
  for (const auto* doc : {&first, &second}) {
    const std::string text = doc->PlainText();
    EXPECT_NE(text.find("Kaucja pobrana nr 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Zapraszamy ponownie"), std::string::npos) << text;
    // 30.00 cash plus 5.00 card against a 24.19 sale leaves change, so both copies print a
    // "Reszta" line.
    EXPECT_NE(text.find("Reszta"), std::string::npos) << text;
  }
  // After a complete send no transaction is left open on the printer.
  EXPECT_FALSE(TransactionOpen());
}

TEST_F(TReceiptFormTest, CommaDesktopTypesCommasAndThePrinterGetsDots) {
  // The locale separator is global; it is saved here and put back right after the send, before any
  // ASSERT can end the test early.
  const char saved = controller::DecimalSeparator::LocaleSeparator();
  controller::DecimalSeparator::SetLocaleSeparator(',');
  auto form = NewForm();
  Fill(*form, {{"Chleb", "2", "A", "3,50", ""}, {"Mleko", "1,5", "B", "2,00", "10%"}});
  form->findChild<QPushButton*>("CalculateBt")->click();
  // 2 × 3,50 = 7,00, and 1,5 × 2,00 = 3,00 less 10% = 2,70, so the total is 9,70, shown with the
  // desktop's comma.
  EXPECT_EQ(form->TotalLB()->text(), "9,70 zł");
  EXPECT_EQ(Cell(form->PaymentFormSG(), 0, 1), "9,70");
  form->SendDocument();
  controller::DecimalSeparator::SetLocaleSeparator(saved);
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // The line command carries dots whatever the desktop uses: price 2.00, value 3.00 before the
  // discount, then a discount of 10.
  EXPECT_TRUE(WasSent("Mleko<CR>1.5<CR>B/2.00/3.00/10/"));
  // The send must not leave a decimal-separator override behind.
  EXPECT_FALSE(controller::DecimalSeparator::Override());
  ASSERT_FALSE(Receipts().empty());
  EXPECT_NE(SumLine(Receipts().back()).find("9,70"), std::string::npos)
      << Receipts().back().PlainText();
}

TEST_F(TReceiptFormTest, PaymentFormsClosingPrintsCardAndChange) {
  auto form = NewForm();
  Fill(*form, {{"Ser", "1", "A", "10", ""}});
  // Closing index 1 is the closing with payment forms, which is needed for the card row to reach
  // the printer.
  form->ReceiptCloseCO()->setCurrentIndex(1);
  form->findChild<QPushButton*>("CalculateBt")->click();
  QTableWidget* pay = form->PaymentFormSG();
  // 7 cash + 5 card against 10.00 leaves 2,00 change.
  SetCell(pay, 0, 1, "7");
  SetCell(pay, 1, 1, "5");
  SetCell(pay, 1, 2, "Visa");
  form->SendDocument();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  ASSERT_FALSE(Receipts().empty());
  const std::string text = Receipts().back().PlainText();
  EXPECT_NE(text.find("Visa"), std::string::npos) << text;
  EXPECT_NE(text.find("Reszta"), std::string::npos) << text;
  EXPECT_NE(text.find("2,00"), std::string::npos) << text;
}

TEST_F(TReceiptFormTest, RefusedLineAsksAndAnulujParagonLeavesNothingOpen) {
  struct Case {
    bool breakTransfer;
    bool laterLineSent;
  } cases[] = {{true, false}, {false, true}};
  // Timing is switched on so the test can check that an interrupted send reports no time.
  kx_->Options().measurePrintTime = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.breakTransfer);
    questions_.clear();
    sent_.clear();
    framePrompts_.errors.clear();
    framePrompts_.messages.clear();
    breakAnswer_ = c.breakTransfer;
    auto form = NewForm();
    Fill(*form, kShopping);
    form->findChild<QPushButton*>("CalculateBt")->click();
    const int before = emu_->State().receiptNumber;
    // Hooks the packet that carries the Mleko line, so the emulator fails the next command with
    // error 1022.
    onSent_ = [this](const std::string& packet) {
      if (packet.find("$lMleko") != std::string::npos) {
        emu_->ForceErrorOnNextCommand(1022);
      }
    };
    form->SendDocument();
    onSent_ = nullptr;
    EXPECT_EQ(questions_,
              std::vector<std::string>{"Drukarka zgłosiła błąd! Czy przerwać transmisję?"});
    EXPECT_EQ(WasSent("$lSer"), c.laterLineSent);
    if (!c.breakTransfer) {
      // Going on leaves the printer's sum short of the window's: the closing is refused.
      EXPECT_FALSE(framePrompts_.errors.empty());
    }
    // An ended send shows no time.
    for (const std::string& m : framePrompts_.messages) {
      EXPECT_EQ(m.find("Czas:"), std::string::npos) << m;
    }
    // Either way the receipt stays open on the printer and the form is no longer sending, so
    // Anuluj paragon has to close it.
    EXPECT_TRUE(TransactionOpen());
    EXPECT_FALSE(form->Sending());

    form->CancelReceiptAction()->trigger();
    EXPECT_TRUE(testing::WaitFor([&] { return !TransactionOpen(); }));
    // A cancelled receipt is not counted, so the receipt number is the same as before the send.
    EXPECT_EQ(emu_->State().receiptNumber, before);
  }
}

TEST_F(TReceiptFormTest, SuccessfulSendShowsThePrintTime) {
  kx_->Options().measurePrintTime = true;
  auto form = NewForm();
  Fill(*form, {{"Ser", "1", "A", "10", ""}});
  form->SendDocument();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  // The time has two decimals and is the only message shown after a send without errors.
  EXPECT_TRUE(QRegularExpression("^Czas: \\d+\\.\\d\\d s$")
                  .match(QString::fromStdString(framePrompts_.messages[0]))
                  .hasMatch())
      << framePrompts_.messages[0];
}

TEST_F(TReceiptFormTest, LinkFailureEndsTheSendAtOnceWithoutAQuestion) {
  auto form = NewForm();
  Fill(*form, kShopping);
  // The emulator drops the link partway through an answer. The send must end with one link error,
  // and no question is asked.
  emu_->InjectFault(emulator::TFault::CloseMidAnswer);
  form->SendDocument();
  // Whether the closed link shows on the read or on the next write, it is
  // one link message and the end of the send.
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_TRUE(framePrompts_.errors[0] == controller::messages::kTcpClosed ||
              framePrompts_.errors[0] == controller::messages::kTcpWriteFailed)
      << framePrompts_.errors[0];
  EXPECT_TRUE(questions_.empty());
  // The start command went out, but no line after Chleb did.
  EXPECT_TRUE(WasSent("$h"));
  EXPECT_FALSE(WasSent("$lMleko"));
  EXPECT_FALSE(form->Sending());
}

TEST_F(TReceiptFormTest, EscStopsTheSendBetweenCommands) {
  auto form = NewForm();
  Fill(*form, kShopping);
  // Escape is pressed while the Chleb packet is on its way, so the form sees it between commands.
  onSent_ = [&](const std::string& packet) {
    if (packet.find("$lChleb") != std::string::npos) {
      QTest::keyClick(form.get(), Qt::Key_Escape);
    }
  };
  form->SendDocument();
  onSent_ = nullptr;
  // The send ends with exactly one user-break error, and the controller's Esc flag is reset
  // afterwards.
  EXPECT_EQ(framePrompts_.errors, std::vector<std::string>{controller::messages::kUserBreak});
  EXPECT_FALSE(WasSent("$lMleko"));
  EXPECT_FALSE(kx_->EscPressed());
  // The receipt started by the stopped send is still open, and the cancel action closes it.
  form->CancelReceiptAction()->trigger();
  EXPECT_TRUE(testing::WaitFor([&] { return !TransactionOpen(); }));
}

TEST_F(TReceiptFormTest, InputThatCannotBeSentIsRefusedBeforeAnythingGoesOut) {
  struct Case {
    const char* what;
    void (*spoil)(TReceiptForm&);
    // A part of the expected error text that names the field at fault.
    const char* message;
  } cases[] = {
      {"copies", [](TReceiptForm& f) { f.CopiesEd()->setText("x"); }, "Ilość kopii"},
      {"copies empty", [](TReceiptForm& f) { f.CopiesEd()->setText(""); }, "Ilość kopii"},
      {"cashier", [](TReceiptForm& f) { f.ParUnitCodeEd()->setText("0A"); }, "Kod kasjera"},
      {"quantity", [](TReceiptForm& f) { f.ReceiptLinesSG()->item(1, 1)->setText("sporo"); },
       "Ilość w linii 2"},
      {"nip",
       [](TReceiptForm& f) {
         // The NIP is checked only when it is to be printed, so the check box is switched on
         // together with the too short number.
         f.PrintCustomerIdentifier()->setChecked(true);
         f.CustomerIdentifier()->setText("12-34");
       },
       "NIP nabywcy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    framePrompts_.errors.clear();
    sent_.clear();
    auto form = NewForm();
    Fill(*form, kShopping);
    c.spoil(*form);
    form->SendDocument();
    ASSERT_EQ(framePrompts_.errors.size(), 1u);
    EXPECT_NE(framePrompts_.errors[0].find(c.message), std::string::npos)
        << framePrompts_.errors[0];
    EXPECT_NE(framePrompts_.errors[0].find("Paragon nie został wysłany."), std::string::npos);
    // Each rejection happens before the first packet, so nothing is recorded as sent.
    EXPECT_TRUE(sent_.empty());
  }
}

TEST_F(TReceiptFormTest, DatabaseCheckSendsTheItemsUpToAnEmptyVat) {
  auto form = NewForm();
  Fill(*form,
       {{"Chleb", "1", "A", "1", ""}, {"Mleko", "1", "B", "1", ""}, {"Ser", "1", "", "1", ""}});
  form->CheckDatabase();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  std::vector<std::string> checks;
  for (const std::string& p : sent_) {
    if (p.find("#b") != std::string::npos) {
      checks.push_back(p);
    }
  }
  // The check starts with P0, sends one P1 packet per line up to the line without VAT, and ends
  // with P2.
  const std::vector<std::string> expected = {"P0#b", "P1#bChleb<CR>A/", "P1#bMleko<CR>B/", "P2#b"};
  ASSERT_EQ(checks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NE(checks[i].find(expected[i]), std::string::npos) << checks[i];
  }
}

TEST_F(TReceiptFormTest, FileNamesAndFailures) {
  auto form = NewForm();
  Fill(*form, {{"Chleb", "1", "A", "1", ""}});

  // A cancelled first save keeps "Nowy paragon", which is never written.
  saveAnswer_.clear();
  EXPECT_EQ(form->ChooseFileName(true), "Nowy paragon");
  // The default name is never written as a file: saving under it fails without an error message
  // and leaves the folder empty.
  EXPECT_FALSE(form->SaveToFile(form->DocumentName()));
  EXPECT_TRUE(framePrompts_.errors.empty());
  EXPECT_TRUE(QDir(dir_.path()).entryList(QDir::Files).isEmpty());

  // A folder that does not exist: reported, nothing written.
  EXPECT_FALSE(form->SaveToFile(dir_.filePath("brak/paragon.par")));
  EXPECT_EQ(framePrompts_.errors.size(), 1u);

  // A file that does not exist: reported, the window keeps its lines.
  EXPECT_FALSE(form->LoadFromFile(dir_.filePath("nie-ma.par")));
  EXPECT_EQ(framePrompts_.errors.size(), 2u);
  EXPECT_EQ(Cell(form->ReceiptLinesSG(), 0, 0), "Chleb");
  EXPECT_EQ(form->DocumentName(), "Nowy paragon");
}

// What decides whether closing the window asks to save.
TEST_F(TReceiptFormTest, ChangedUntilSavedOrLoaded) {
  auto form = NewForm();
  EXPECT_FALSE(form->IsModified());
  Fill(*form, {{"Chleb", "1", "A", "1", ""}});
  EXPECT_TRUE(form->IsModified());
  // Saved under its own name: no longer changed; a copy elsewhere does not count.
  saveAnswer_ = dir_.filePath("chleb");
  // Choosing a name does not count as saving: the form is still modified.
  const QString name = form->ChooseFileName(false);
  EXPECT_EQ(name, dir_.filePath("chleb.par"));
  EXPECT_TRUE(form->IsModified());
  // A copy saved under another name leaves the document modified; only saving under its own name
  // clears the state.
  ASSERT_TRUE(form->SaveToFile(dir_.filePath("kopia.par")));
  EXPECT_TRUE(form->IsModified());
  ASSERT_TRUE(form->SaveToFile(name));
  EXPECT_FALSE(form->IsModified());
  form->CopiesEd()->setText("2");
  EXPECT_TRUE(form->IsModified());
  // Loaded: as in the file, unchanged.
  auto other = NewForm();
  ASSERT_TRUE(other->LoadFromFile(name));
  EXPECT_FALSE(other->IsModified());
  // Putting copies back to the saved 1 clears the state again, so "modified" is a comparison with
  // the last saved content and not a flag set by any edit.
  form->CopiesEd()->setText("1");
  EXPECT_FALSE(form->IsModified());
}

TEST_F(TReceiptFormTest, LoadingAnotherVersionsFileAdaptsTheWindow) {
  // A version-1 document: an off-line return with a card payment in EUR and an amount in the fifth
  // payment row, which version 0 does not have.
  TReceiptDocument mk;
  mk.online = false;
  mk.isReturn = true;
  mk.printerVersion = 1;
  mk.lines = {{"Hleb", "1", "A", "10.30", ""}};
  mk.payments[1] = {"Visa", "3", "EUR"};
  mk.payments[4].amount = "2";
  mk.closeEx2 = 1;
  const QString file = dir_.filePath("mk.par");
  WriteReceiptFile(file.toStdString(), mk);

  auto form = NewForm();
  ASSERT_TRUE(form->LoadFromFile(file));
  // Loading the file also switches the controller's printer version, not only the form's.
  EXPECT_EQ(kx_->PrinterVersion(), 1);
  EXPECT_EQ(form->PrinterVersion(), 1);
  // The currency column is back, as in a new version-1 window.
  EXPECT_EQ(form->PaymentFormSG()->columnCount(), 4);
  EXPECT_EQ(form->ReceiptTypeCO()->currentText(), "Zwrot Off-Line");
  EXPECT_EQ(form->ReceiptCloseCO()->currentIndex(), 1);
  EXPECT_EQ(Cell(form->PaymentFormSG(), 1, 3), "EUR");
  EXPECT_EQ(Cell(form->PaymentFormSG(), 4, 1), "2");
  EXPECT_EQ(form->TotalLB()->text(), "10.50 zł");  // half-unit rounding
  const TReceiptDocument back = form->Document();
  // Lines and payments must come back unchanged from the window.
  EXPECT_EQ(back.lines[0], mk.lines[0]);
  EXPECT_EQ(back.payments[1], mk.payments[1]);

  // A Polish file that says "return": the Polish list has no returns.
  TReceiptDocument pl;
  pl.isReturn = true;
  pl.online = false;
  pl.printerVersion = 0;
  // Index 2 is the third closing, which exists only in the version-0 list.
  pl.closeEx2 = 2;
  const QString plFile = dir_.filePath("pl.par");
  WriteReceiptFile(plFile.toStdString(), pl);
  framePrompts_.messages.clear();
  ASSERT_TRUE(form->LoadFromFile(plFile));
  EXPECT_EQ(form->PrinterVersion(), 0);
  // The Polish list has no return types, so the off-line sale is chosen, and one message mentions
  // the return.
  EXPECT_EQ(form->ReceiptTypeCO()->currentText(), "Sprzedaż Off-Line");
  EXPECT_EQ(form->ReceiptCloseCO()->currentIndex(), 2);
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  EXPECT_NE(framePrompts_.messages[0].find("zwrotem"), std::string::npos);
}

TEST_F(TReceiptFormTest, CyrillicThatTheFileCannotHoldIsReportedOnSave) {
  kx_->SetPrinterVersion(1);
  auto form = NewForm();
  // Four Cyrillic letters in the name plus a Cyrillic VAT letter: 5 characters that the file
  // cannot hold.
  Fill(*form, {{"\u0425\u043B\u0435\u0431", "1", "\u0410", "10", ""}});
  const QString file = dir_.filePath("cyr.par");
  ASSERT_TRUE(form->SaveToFile(file));
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  EXPECT_NE(framePrompts_.messages[0].find("5 znak"), std::string::npos)
      << framePrompts_.messages[0];
  // The report does not change the grid; the Cyrillic name stays as it was typed.
  EXPECT_EQ(Cell(form->ReceiptLinesSG(), 0, 0), "\u0425\u043B\u0435\u0431");

  framePrompts_.messages.clear();
  // Replaces row 0 with plain Latin text, which then saves without a message.
  Fill(*form, {{"Chleb", "1", "A", "10", ""}});
  ASSERT_TRUE(form->SaveToFile(file));
  EXPECT_TRUE(framePrompts_.messages.empty());
}

}  // namespace
}  // namespace kestra::documents
