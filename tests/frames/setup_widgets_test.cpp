// Copyright (c) 2026 Kestra workbench developers.
// The setting-up pages and the serviceman QR code window driven through their widgets: the
// fiscalization page's tabs, tax office list and remembered serviceman, the rules between
// controls, and the QR code saved as a bitmap and printed to a PDF that a reader decodes.
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

#include "controller/kx400_settings.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/qr_code_form.h"
#include "frames/rtf_editor.h"
#include "frames/setup_pages.h"

namespace kestra::frames {
namespace {

class TSetupWidgetsTest : public testing::TPrinterFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    qputenv("KESTRA_SETTINGS_DIR", dir_.path().toUtf8());
    TPrinterFixture::SetUp();
  }
  std::unique_ptr<TBasicFrame> Open(int number) {
    const TPageSpec* spec = FindPage(number);
    EXPECT_NE(spec, nullptr) << number;
    std::unique_ptr<TBasicFrame> page(CreatePage(*spec));
    page->SetController(kx_.get());
    return page;
  }
  template <class W>
  static W* Get(QWidget* page, const char* name) {
    auto* w = page->findChild<W*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  static bool Shown(QWidget* page, const char* name) {
    return !Get<QWidget>(page, name)->isHidden();
  }

  QTemporaryDir dir_;
};

TServicemanData Serviceman() {
  TServicemanData d;
  d.printerType = RtfPrinterTypes().at(1).name;
  d.address = "Serwis Kasa\nŁódź, ul. Piotrkowska 1";
  d.firstName = "Jan Maria";
  d.surname = "Nowak";
  d.identifier = "AB-12";
  d.identifierDate = {2021, 3, 5};
  d.taxPayerId = "526-000-12-46";
  return d;
}

// --- The QR code window ----------------------------------------------------------------

TEST_F(TSetupWidgetsTest, GeneratingPassesTheTextThroughTheChangeRule) {
  TQRCodeForm form;
  form.SetData(Serviceman());
  form.GenerateClick();
  auto* json = Get<QLineEdit>(&form, "QRCodeJSON");
  EXPECT_TRUE(json->text().isEmpty());
  ASSERT_FALSE(form.CodeImage().isNull());
  EXPECT_EQ(form.CodeImage().format(), QImage::Format_Mono);
  EXPECT_EQ(form.CodeImage().width() % 3, 0);
  // The two-word first name came back from the text split at its first blank.
  EXPECT_EQ(form.Data().firstName, "Jan");
  EXPECT_EQ(form.Data().surname, "Maria Nowak");
  EXPECT_EQ(form.Data().address, Serviceman().address);
  EXPECT_EQ(form.Data().printerType, Serviceman().printerType);
}

TEST_F(TSetupWidgetsTest, AScannedTextFillsTheFieldsAndAForeignOneChangesNothing) {
  TQRCodeForm form;
  form.SetData(Serviceman());
  auto* json = Get<QLineEdit>(&form, "QRCodeJSON");
  TServicemanData other = Serviceman();
  other.firstName = "Anna";
  other.surname = "Kowalska";
  other.identifierDate = {2019, 12, 31};
  // A reader types the text character by character; the rule acts at "}}".
  for (QChar c : QString::fromStdString(BuildServicemanQrText(other))) {
    json->insert(QString(c));
  }
  EXPECT_TRUE(json->text().isEmpty());
  EXPECT_EQ(form.Data().firstName, "Anna");
  EXPECT_EQ(form.Data().surname, "Kowalska");
  EXPECT_EQ(form.Data().identifierDate, (TQrDate{2019, 12, 31}));
  EXPECT_TRUE(form.Notice().isEmpty());

  const TServicemanData before = form.Data();
  json->setText("{\"order\":{\"id\":7}}");
  EXPECT_EQ(form.Data(), before);
  EXPECT_FALSE(form.Notice().isEmpty());
  EXPECT_TRUE(json->text().isEmpty());
  EXPECT_FALSE(form.CodeImage().isNull());
}

TEST_F(TSetupWidgetsTest, TheCodeIsSavedAsABitmap) {
  TQRCodeForm form;
  EXPECT_FALSE(form.SaveBitmap(dir_.filePath("none.bmp")));
  form.SetData(Serviceman());
  form.GenerateClick();
  const QString file = dir_.filePath("kod.bmp");
  ASSERT_TRUE(form.SaveBitmap(file));
  QImage saved(file);
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), form.CodeImage().size());
}

// Whether pdftoppm and zbarimg are there to read a printed code back.
bool HaveReaders() {
  return !QStandardPaths::findExecutable("pdftoppm").isEmpty() &&
         !QStandardPaths::findExecutable("zbarimg").isEmpty();
}

QString RunProgram(const QString& program, const QStringList& arguments) {
  QProcess p;
  p.start(program, arguments);
  if (!p.waitForFinished(60000)) {
    p.kill();
    return {};
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(TSetupWidgetsTest, TheCodePrintedToAPdfDecodesToTheText) {
  if (!HaveReaders()) {
    GTEST_SKIP() << "pdftoppm or zbarimg missing";
  }
  TQRCodeForm form;
  form.SetData(Serviceman());
  form.GenerateClick();
  const std::string expected = BuildServicemanQrText(form.Data());
  const QString pdf = dir_.filePath("kod.pdf");
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(form.PrintCode(printer, 30));
    // 30 mm wide at the printer's resolution, at the top-left corner.
    EXPECT_GT(printer.resolution(), 0);
  }
  RunProgram("pdftoppm", {"-r", "200", "-png", "-singlefile", pdf, dir_.filePath("kod")});
  ASSERT_TRUE(QFile::exists(dir_.filePath("kod.png")));
  const QString decoded =
      RunProgram("zbarimg", {"--raw", "-q", dir_.filePath("kod.png")}).trimmed();
  EXPECT_EQ(decoded.toStdString(), expected);
  // Nothing is printed without a code or with a size that is none.
  TQRCodeForm empty;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(dir_.filePath("empty.pdf"));
  EXPECT_FALSE(empty.PrintCode(printer, 30));
  EXPECT_FALSE(form.PrintCode(printer, 0));
}

// --- The fiscalization page ------------------------------------------------------------

TEST_F(TSetupWidgetsTest, FiscalizationTabsAndInputsFollowTheVersion) {
  auto page = Open(4);
  auto* tabs = Get<QTabWidget>(page.get(), "Tabs");
  auto* version = Get<QComboBox>(page.get(), "ProtocolVersion");
  struct TCase {
    int version;
    bool nip2, crn, category, fileNumber, onlineTabs;
  } cases[] = {
      {0, false, false, false, false, false}, {1, true, false, false, false, false},
      {2, false, true, false, false, false},  {3, false, false, true, false, true},
      {4, false, false, true, true, true},
  };
  for (const auto& c : cases) {
    version->setCurrentIndex(c.version);
    EXPECT_EQ(Shown(page.get(), "NIP2"), c.nip2) << c.version;
    EXPECT_EQ(Shown(page.get(), "CRN"), c.crn) << c.version;
    EXPECT_EQ(Shown(page.get(), "PricePrecision"), c.crn) << c.version;
    EXPECT_EQ(Shown(page.get(), "Category"), c.category) << c.version;
    EXPECT_EQ(Shown(page.get(), "FileNumber"), c.fileNumber) << c.version;
    EXPECT_EQ(tabs->isTabVisible(1), c.onlineTabs) << c.version;
    EXPECT_EQ(tabs->isTabVisible(2), c.onlineTabs) << c.version;
  }
}

TEST_F(TSetupWidgetsTest, TaxOfficesComeFromTheBuiltInListFilteredByFiltruj) {
  EXPECT_GE(BuiltInTaxOfficeCount(), 400u);
  auto page = Open(4);
  EXPECT_EQ(FiscalizationTaxOfficeCaptions(page.get()).size(), BuiltInTaxOfficeCount());
  Get<QLineEdit>(page.get(), "TaxOfficeFilter")->setText("kraków");
  Get<QPushButton>(page.get(), "ButtonFilter")->click();
  const auto shown = FiscalizationTaxOfficeCaptions(page.get());
  ASSERT_FALSE(shown.empty());
  for (const auto& caption : shown) {
    EXPECT_NE(caption.find("KRAK"), std::string::npos) << caption;
  }
  auto* list = Get<QComboBox>(page.get(), "TaxOffice");
  list->setCurrentIndex(0);
  const std::string code = Get<QLineEdit>(page.get(), "TaxOfficeCode")->text().toStdString();
  EXPECT_EQ(code.size(), 4u);
  EXPECT_NE(shown[0].find("(" + code + ")"), std::string::npos);
}

TEST_F(TSetupWidgetsTest, TheServicemanIsRememberedInTheSettingsFile) {
  {
    auto page = Open(4);
    Get<QLineEdit>(page.get(), "ServicemanName")->setText("Jan");
    Get<QLineEdit>(page.get(), "ServicemanIdentifierNumber")->setText("AB-12");
    Get<QPlainTextEdit>(page.get(), "ServicePointAddress")->setPlainText("Serwis\nKraków");
    page->SaveSettings();
  }
  QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
  EXPECT_EQ(ini.value("FiscalizationFrame/ServicemanName").toString(), "Jan");
  auto page = Open(4);
  page->LoadSettings();
  EXPECT_EQ(Get<QLineEdit>(page.get(), "ServicemanName")->text(), "Jan");
  EXPECT_EQ(Get<QLineEdit>(page.get(), "ServicemanIdentifierNumber")->text(), "AB-12");
  EXPECT_EQ(Get<QPlainTextEdit>(page.get(), "ServicePointAddress")->toPlainText(),
            "Serwis\nKraków");
}

TEST_F(TSetupWidgetsTest, FiscalizationFromThePageMakesTheEmulatorFiscal) {
  emu_->WithModel([](emulator::TPrinterModel& m) { m.MutableState().fiscal = false; });
  auto page = Open(4);
  Get<QComboBox>(page.get(), "ProtocolVersion")->setCurrentIndex(3);
  Get<QComboBox>(page.get(), "Category")->setCurrentIndex(1);
  Get<QComboBox>(page.get(), "TaxOffice")->setCurrentIndex(0);
  Get<QLineEdit>(page.get(), "ServicemanIdentifierNumber")->setText("AB-12");
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  ASSERT_TRUE(testing::WaitFor([&] { return emu_->State().fiscal; }));
  EXPECT_TRUE(emu_->State().training);
  EXPECT_EQ(emu_->State().settings.at("fiscal.category"), "1");
}

// --- Other pages -------------------------------------------------------------------------

TEST_F(TSetupWidgetsTest, EndOfFiscalModeAsksFirst) {
  auto page = Open(37);
  EXPECT_FALSE(Get<QWidget>(page.get(), "ReportType")->isEnabled());
  Get<QComboBox>(page.get(), "Mode")->setCurrentIndex(1);
  EXPECT_TRUE(Get<QWidget>(page.get(), "ReportType")->isEnabled());
  Get<QComboBox>(page.get(), "Mode")->setCurrentIndex(0);
  framePrompts_.answer = false;
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  ASSERT_EQ(framePrompts_.questions.size(), 1u);
  EXPECT_NE(framePrompts_.questions[0].find("NIEODWRACALNE"), std::string::npos);
  // Answered No: nothing went out.
  ASSERT_TRUE(kx_->SendCommand("#n"));
  EXPECT_FALSE(emu_->State().readOnly);
  framePrompts_.answer = true;
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  EXPECT_TRUE(testing::WaitFor([&] { return emu_->State().readOnly; }));
}

TEST_F(TSetupWidgetsTest, RateFieldsFollowTheVariant) {
  auto page = Open(2);
  auto* variant = Get<QComboBox>(page.get(), "CommandType");
  EXPECT_TRUE(Shown(page.get(), "RateD"));
  EXPECT_FALSE(Shown(page.get(), "RateE"));
  EXPECT_FALSE(Shown(page.get(), "Precision"));
  variant->setCurrentIndex(1);
  EXPECT_TRUE(Shown(page.get(), "RateF"));
  EXPECT_FALSE(Shown(page.get(), "RateG"));
  Get<QComboBox>(page.get(), "ProtocolVersion")->setCurrentIndex(2);
  variant->setCurrentIndex(2);
  EXPECT_TRUE(Shown(page.get(), "RateG"));
  EXPECT_FALSE(Get<QWidget>(page.get(), "RateCount")->isEnabled());
  EXPECT_FALSE(Get<QWidget>(page.get(), "Date")->isEnabled());
  Get<QComboBox>(page.get(), "ConfirmationMode")->setCurrentIndex(1);
  EXPECT_TRUE(Get<QWidget>(page.get(), "Date")->isEnabled());
}

TEST_F(TSetupWidgetsTest, DisplaySlidersFollowTheDevice) {
  auto page = Open(88);
  auto* device = Get<QComboBox>(page.get(), "Device");
  auto* contrast = Get<QSlider>(page.get(), "ServiceContrastSlider");
  auto* contrastEdit = Get<QLineEdit>(page.get(), "ServiceContrast");
  // Item 10 at the start: no service contrast, one display.
  EXPECT_EQ(device->currentIndex(), 10);
  EXPECT_FALSE(contrast->isEnabled());
  EXPECT_EQ(contrast->maximum(), 100);
  EXPECT_EQ(contrast->singleStep(), 5);
  EXPECT_FALSE(Shown(page.get(), "CustomerContrast"));
  EXPECT_EQ(Get<QLabel>(page.get(), "DisplayCaption")->text(), " Wyświetlacz ");
  device->setCurrentIndex(6);  // RUSKA ONLINE
  EXPECT_TRUE(contrast->isEnabled());
  EXPECT_EQ(contrast->minimum(), 60);
  EXPECT_EQ(contrast->maximum(), 90);
  EXPECT_EQ(contrast->singleStep(), 2);  // 30 / 20, rounded
  EXPECT_EQ(contrastEdit->text(), "73");
  EXPECT_TRUE(Shown(page.get(), "CustomerContrast"));
  EXPECT_EQ(Get<QLabel>(page.get(), "DisplayCaption")->text(), " Wyświetlacz obsługi ");
  // The edit and the slider mirror each other; a value out of range is not taken.
  contrast->setValue(80);
  EXPECT_EQ(contrastEdit->text(), "80");
  contrastEdit->setText("85");
  emit contrastEdit->textEdited("85");
  EXPECT_EQ(contrast->value(), 85);
  contrastEdit->setText("120");
  emit contrastEdit->textEdited("120");
  EXPECT_EQ(contrast->value(), 85);
}

TEST_F(TSetupWidgetsTest, MacNumberMovesOnAfterProgramming) {
  auto page = Open(158);
  Get<QLineEdit>(page.get(), "MAC")->setText("00:1B:2C:00:00:FF");
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(Get<QLineEdit>(page.get(), "MAC")->text(), "00:1B:2C:00:01:00");
  ASSERT_TRUE(testing::WaitFor([&] { return emu_->State().settings.count("mac") == 1; }));
  EXPECT_EQ(emu_->State().settings.at("mac"), "001B2C0000FF");
}

TEST_F(TSetupWidgetsTest, ServerAddressIsRememberedAndReadBack) {
  {
    auto page = Open(140);
    Get<QComboBox>(page.get(), "Kind")->setCurrentIndex(1);
    Get<QLineEdit>(page.get(), "Address")->setText("https://upd.example");
    Get<QPushButton>(page.get(), "ButtonSend")->click();
    EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
    page->SaveSettings();
  }
  auto page = Open(140);
  page->LoadSettings();
  EXPECT_EQ(Get<QComboBox>(page.get(), "Kind")->currentIndex(), 1);
  Get<QLineEdit>(page.get(), "Address")->clear();
  Get<QPushButton>(page.get(), "ButtonRead")->click();
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(Get<QLineEdit>(page.get(), "Address")->text(), "https://upd.example");
}

}  // namespace
}  // namespace kestra::frames
