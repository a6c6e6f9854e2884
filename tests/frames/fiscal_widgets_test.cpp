// Copyright (c) 2026 Kestra workbench developers.
// Page 62 through its widgets against the emulator: the range kind shows its
// own input, "Odbierz" lists the records with their count, and a readout that
// fails keeps what it listed and leaves the page usable.
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

#include "controller/command_builders.h"
#include "frames/fiscal_records.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

namespace ctl = kestra::controller;

// Builds page fiscal::kPageNumber on the fixture's controller, with helpers that fill the emulator
// with closed days, start a readout from a record number and read the shown record count.
class TFiscalWidgetsTest : public testing::TPrinterFixture {
 protected:
  void SetUp() override {
    TPrinterFixture::SetUp();
    page_.reset(CreatePage(*FindPage(fiscal::kPageNumber)));
    page_->SetController(kx_.get());
    data_ = page_->findChild<QPlainTextEdit*>("Data");
    ASSERT_NE(data_, nullptr);
  }

  // Days of sales closed by their daily reports.
  void Days(int count) {
    ctl::TDocumentOptions o;
    emu_->WithModel([&](emulator::TPrinterModel& m) {
      for (int day = 0; day < count; ++day) {
        ctl::TCloseTransaction close;
        close.cashierCode = "01";
        close.cash = close.total = "4.00";
        // Each day sends, in order, the start of a transaction, one line of 4.00, a close paid
        // with 4.00 cash, and the daily report.
        for (const auto& body :
             {ctl::BeginTransaction(o, 1).body,
              ctl::SendReceiptLine(o, {1, "Chleb", "", "4.00", "4.00", "A", "1"}).body,
              ctl::CloseTransaction(o, close).body, ctl::DailyReport(o).body}) {
          // The packets are fed straight into the emulator's model, so the days are stored without
          // going through the controller or the page.
          m.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
        }
      }
      return 0;
    });
  }
  void ReadFromNumber(const QString& number) {
    // Index 1 is the record-number range kind: as the first test checks, it hides the date input
    // and shows and enables FromNumber.
    page_->findChild<QComboBox*>("RangeType")->setCurrentIndex(1);
    page_->findChild<QLineEdit*>("FromNumber")->setText(number);
    page_->findChild<QPushButton*>("ButtonRead")->click();
  }
  QString Count() const { return page_->findChild<QLabel*>("RecordsRead")->text(); }

  std::unique_ptr<TBasicFrame> page_;
  QPlainTextEdit* data_ = nullptr;
};

TEST_F(TFiscalWidgetsTest, TheRangeKindShowsItsOwnInput) {
  auto* range = page_->findChild<QComboBox*>("RangeType");
  auto* date = page_->findChild<QDateTimeEdit*>("FromDateAndTime");
  auto* number = page_->findChild<QLineEdit*>("FromNumber");
  ASSERT_EQ(range->currentIndex(), 0);
  EXPECT_FALSE(date->isHidden());
  EXPECT_TRUE(date->isEnabled());
  EXPECT_TRUE(number->isHidden());
  EXPECT_FALSE(number->isEnabled());
  range->setCurrentIndex(1);
  EXPECT_TRUE(date->isHidden());
  EXPECT_FALSE(date->isEnabled());
  EXPECT_FALSE(number->isHidden());
  EXPECT_TRUE(number->isEnabled());
}

TEST_F(TFiscalWidgetsTest, ReadListsTheRecordsAndTheirCount) {
  Days(3);
  ReadFromNumber("0");
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  const QString text = data_->toPlainText();
  EXPECT_EQ(text.count("Rodzaj rekordu: Dane raportu dobowego"), 3);
  EXPECT_TRUE(text.contains("Rodzaj rekordu: Koniec rekordów w pamięci fiskalnej"));
  // Three daily reports plus the end-of-memory record give a count of 4.
  EXPECT_EQ(Count(), "4");
  // A second readout starts a new listing.
  ReadFromNumber("3");
  // Starting at record 3 leaves two records, and the earlier listing of four is gone, so exactly
  // two record headers show.
  EXPECT_EQ(data_->toPlainText().count("--- Rekord nr "), 2);
  EXPECT_EQ(Count(), "2");
}

TEST_F(TFiscalWidgetsTest, AFailedReadoutKeepsWhatItListed) {
  Days(3);
  // A short answer timeout makes the silent printer fail the readout quickly.
  kx_->SetAnswerTimeout(300);
  // The printer falls silent once the first record is listed.
  QObject::connect(data_, &QPlainTextEdit::textChanged, data_, [this] {
    if (!data_->toPlainText().isEmpty()) {
      emu_->InjectFault(emulator::TFault::NoAnswer, -1);
    }
  });
  ReadFromNumber("0");
  // The fault stays in force until it is cleared here.
  emu_->ClearFaults();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(data_->toPlainText().count("--- Rekord nr "), 1);
  EXPECT_EQ(Count(), "1");
  EXPECT_TRUE(page_->findChild<QPushButton*>("ButtonRead")->isEnabled());
}

TEST_F(TFiscalWidgetsTest, AWrongStartIsRefusedBeforeTheListingIsCleared) {
  Days(1);
  ReadFromNumber("0");
  const QString before = data_->toPlainText();
  ASSERT_FALSE(before.isEmpty());
  // "12#s" is not a record number: the page reports one error that names the record number and
  // leaves the earlier listing as it was, so the check comes before the output is cleared.
  ReadFromNumber("12#s");
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_NE(framePrompts_.errors.front().find("Numer rekordu"), std::string::npos);
  EXPECT_EQ(data_->toPlainText(), before);
}

}  // namespace
}  // namespace kestra::frames
