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
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

#include "controller/kx400_settings.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"
#include "frames/qr_code_form.h"
#include "frames/rtf_editor.h"
#include "frames/setup_pages.h"
#include "protocol/charset.h"
#include "protocol/code_page.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

// Fixture for the page and QR window tests. Each test gets its own temporary directory as the
// settings location, so what one test saves is not read by the next.
class TSetupWidgetsTest : public testing::TPrinterFixture {
 protected:
  // The environment variable is set before the base fixture's SetUp, so anything created there
  // already finds the temporary settings directory.
  void SetUp() override {
    // A fatal failure in SetUp stops the test body from running, so no test goes on to write
    // settings outside the temporary directory.
    ASSERT_TRUE(dir_.isValid());
    qputenv("KESTRA_SETTINGS_DIR", dir_.path().toUtf8());
    TPrinterFixture::SetUp();
  }
  // Builds the page with the given number from its spec and binds it to the fixture's controller.
  // The caller owns the returned page.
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
  // Uses isHidden rather than isVisible. Most pages here are never shown, and isVisible would be
  // false for every child of a hidden page. isHidden reports only whether the widget itself was
  // hidden.
  static bool Shown(QWidget* page, const char* name) {
    return !Get<QWidget>(page, name)->isHidden();
  }

  // Removed together with its contents when the fixture is destroyed at the end of each test.
  QTemporaryDir dir_;
};

// The serviceman record shared by the QR tests. It has a printer type taken from the editor's
// list, a two-line address with Polish letters, and a two-word first name that the QR round trip
// splits differently.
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
  // Going by the checks below, generating builds the image and also sends the text back through
  // the JSON field's change rule. That rule empties the field and re-reads the data.
  form.GenerateClick();
  auto* json = Get<QLineEdit>(&form, "QRCodeJSON");
  EXPECT_TRUE(json->text().isEmpty());
  ASSERT_FALSE(form.CodeImage().isNull());
  EXPECT_EQ(form.CodeImage().format(), QImage::Format_Mono);
  EXPECT_EQ(form.CodeImage().width() % 3, 0);
  // The two-word first name came back from the text split at its first blank.
  EXPECT_EQ(form.Data().firstName, "Jan");
  EXPECT_EQ(form.Data().surname, "Maria Nowak");
  // The address and printer type come back unchanged; only the split of the name differs.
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
    // Inserting one character at a time fires the field's change on every step. The partial text
    // must not be taken before the closing braces arrive.
    json->insert(QString(c));
  }
  EXPECT_TRUE(json->text().isEmpty());
  EXPECT_EQ(form.Data().firstName, "Anna");
  EXPECT_EQ(form.Data().surname, "Kowalska");
  EXPECT_EQ(form.Data().identifierDate, (TQrDate{2019, 12, 31}));
  EXPECT_TRUE(form.Notice().isEmpty());

  // A snapshot to show that well-formed JSON without serviceman fields leaves the data exactly as
  // it was.
  const TServicemanData before = form.Data();
  // setText delivers the whole foreign text at once. The test expects a notice, an emptied field
  // and the earlier code image to remain.
  json->setText("{\"order\":{\"id\":7}}");
  EXPECT_EQ(form.Data(), before);
  EXPECT_FALSE(form.Notice().isEmpty());
  EXPECT_TRUE(json->text().isEmpty());
  EXPECT_FALSE(form.CodeImage().isNull());
}

TEST_F(TSetupWidgetsTest, TheCodeIsSavedAsABitmap) {
  TQRCodeForm form;
  // With no data set there is no image yet, so saving is expected to fail.
  EXPECT_FALSE(form.SaveBitmap(dir_.filePath("none.bmp")));
  form.SetData(Serviceman());
  form.GenerateClick();
  const QString file = dir_.filePath("kod.bmp");
  ASSERT_TRUE(form.SaveBitmap(file));
  QImage saved(file);
  ASSERT_FALSE(saved.isNull());
  // Reading the file back checks that it decodes as an image with the same dimensions as the code.
  EXPECT_EQ(saved.size(), form.CodeImage().size());
}

// Whether pdftoppm and zbarimg are there to read a printed code back.
bool HaveReaders() {
  // findExecutable searches PATH. When either tool is absent, the PDF test is skipped rather than
  // failed.
  return !QStandardPaths::findExecutable("pdftoppm").isEmpty() &&
         !QStandardPaths::findExecutable("zbarimg").isEmpty();
}

// Returns the program's standard output as UTF-8. A program that cannot start, or that does not
// finish within 60 s, is killed and yields an empty string. The caller's checks then fail instead
// of hanging.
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
  // The expected text is built from the form's data after generation, that is, with the name as
  // re-split, which is the data the code was made from.
  const std::string expected = BuildServicemanQrText(form.Data());
  const QString pdf = dir_.filePath("kod.pdf");
  {
    // The printer lives in its own scope, so it is destroyed and the PDF is complete before
    // pdftoppm reads it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(form.PrintCode(printer, 30));
    // 30 mm wide at the printer's resolution, at the top-left corner.
    EXPECT_GT(printer.resolution(), 0);
  }
  // Renders the page at 200 dpi into kod.png. -singlefile drops the page-number suffix from the
  // output name.
  RunProgram("pdftoppm", {"-r", "200", "-png", "-singlefile", pdf, dir_.filePath("kod")});
  ASSERT_TRUE(QFile::exists(dir_.filePath("kod.png")));
  const QString decoded =
      RunProgram("zbarimg", {"--raw", "-q", dir_.filePath("kod.png")}).trimmed();
  EXPECT_EQ(decoded.toStdString(), expected);
  // Nothing is printed without a code or with a size that is none.
  TQRCodeForm empty;
  // A fresh printer for the two failure cases. Neither call is expected to print anything.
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
  // Each row gives, for one protocol version index, which inputs must be shown and whether tabs 1
  // and 2 are visible.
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
    // PricePrecision is checked against the crn column because the two are expected to appear and
    // disappear together.
    EXPECT_EQ(Shown(page.get(), "PricePrecision"), c.crn) << c.version;
    EXPECT_EQ(Shown(page.get(), "Category"), c.category) << c.version;
    EXPECT_EQ(Shown(page.get(), "FileNumber"), c.fileNumber) << c.version;
    // Tab visibility is separate from widget hiding, so it is checked through the tab widget
    // itself.
    EXPECT_EQ(tabs->isTabVisible(1), c.onlineTabs) << c.version;
    EXPECT_EQ(tabs->isTabVisible(2), c.onlineTabs) << c.version;
  }
}

TEST_F(TSetupWidgetsTest, TaxOfficesComeFromTheBuiltInListFilteredByFiltruj) {
  // The built-in list must hold at least 400 offices, and the unfiltered page must list every one
  // of them.
  EXPECT_GE(BuiltInTaxOfficeCount(), 400u);
  auto page = Open(4);
  EXPECT_EQ(FiscalizationTaxOfficeCaptions(page.get()).size(), BuiltInTaxOfficeCount());
  // The filter is typed in lower case with a Polish letter, while the check below looks for
  // upper-case "KRAK", so matching is expected to ignore case.
  Get<QLineEdit>(page.get(), "TaxOfficeFilter")->setText("kraków");
  Get<QPushButton>(page.get(), "ButtonFilter")->click();
  const auto shown = FiscalizationTaxOfficeCaptions(page.get());
  ASSERT_FALSE(shown.empty());
  for (const auto& caption : shown) {
    EXPECT_NE(caption.find("KRAK"), std::string::npos) << caption;
  }
  auto* list = Get<QComboBox>(page.get(), "TaxOffice");
  // Choosing an entry fills the code field. The code must be 4 characters long and appear in
  // parentheses in that entry's caption.
  list->setCurrentIndex(0);
  const std::string code = Get<QLineEdit>(page.get(), "TaxOfficeCode")->text().toStdString();
  EXPECT_EQ(code.size(), 4u);
  EXPECT_NE(shown[0].find("(" + code + ")"), std::string::npos);
}

TEST_F(TSetupWidgetsTest, TheServicemanIsRememberedInTheSettingsFile) {
  // Each TRtfLine holds text, bold and alignment. Alignment indexes the buttons in TypeLines: 0 is
  // left, 1 is centre, 2 is right.
  const std::vector<TRtfLine> address = {{"Serwis", true, 1}, {"Kraków", false, 2}};
  const std::string type = RtfPrinterTypes().at(6).name;
  {
    // The first page is destroyed at the end of this scope, before the settings file is opened
    // directly.
    auto page = Open(4);
    Get<QLineEdit>(page.get(), "ServicemanName")->setText("Jan");
    Get<QLineEdit>(page.get(), "ServicemanIdentifierNumber")->setText("AB-12");
    auto* editor = Get<TRTFEditorFrame>(page.get(), "ServicePointAddressEditor");
    editor->SetPrinterType(type);
    editor->SetLines(address);
    page->SaveSettings();
  }
  {
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.beginGroup("FiscalizationFrame");
    EXPECT_EQ(ini.value("ServicemanName").toString(), "Jan");
    EXPECT_EQ(ini.value("ServicemanRTFPrinterType").toString().toStdString(), type);
    // The editor's lines are stored as a single string, with each line's codes before its text and
    // the lines joined by LF.
    EXPECT_EQ(ini.value("ServicemanRTFText").toString().toStdString(),
              "\x1B+\x1B|Serwis\n\x1B>Kraków");
  }
  auto page = Open(4);
  // A freshly opened page must restore both line edits and the formatted editor from the file.
  page->LoadSettings();
  EXPECT_EQ(Get<QLineEdit>(page.get(), "ServicemanName")->text(), "Jan");
  EXPECT_EQ(Get<QLineEdit>(page.get(), "ServicemanIdentifierNumber")->text(), "AB-12");
  // The formatting survives, and the box is laid out for the remembered printer.
  auto* editor = Get<TRTFEditorFrame>(page.get(), "ServicePointAddressEditor");
  EXPECT_EQ(editor->Lines(), address);
  EXPECT_EQ(editor->PrinterTypeBox()->currentText().toStdString(), type);

  // A file of the earlier version kept the address and its type under other keys.
  {
    // The QSettings object goes out of scope here, and its destructor writes the changes before
    // the next page loads them.
    QSettings ini(controller::SettingsFileName(), QSettings::IniFormat);
    ini.beginGroup("FiscalizationFrame");
    // The current keys are replaced by the older ones. The plain address must then load as
    // unformatted, left-aligned lines, and the older PrinterType key must select entry 3.
    ini.remove("ServicemanRTFText");
    ini.remove("ServicemanRTFPrinterType");
    ini.setValue("ServicePointAddress", "Stary serwis\nGdańsk");
    ini.setValue("PrinterType", QString::fromStdString(RtfPrinterTypes().at(3).name));
  }
  auto old = Open(4);
  old->LoadSettings();
  auto* oldEditor = Get<TRTFEditorFrame>(old.get(), "ServicePointAddressEditor");
  EXPECT_EQ(oldEditor->Lines(),
            (std::vector<TRtfLine>{{"Stary serwis", false, 0}, {"Gdańsk", false, 0}}));
  EXPECT_EQ(oldEditor->PrinterTypeBox()->currentIndex(), 3);
}

TEST_F(TSetupWidgetsTest, FiscalizationFromThePageMakesTheEmulatorFiscal) {
  // The emulator starts non-fiscal, so the send below is what has to make it fiscal.
  emu_->WithModel([](emulator::TPrinterModel& m) { m.MutableState().fiscal = false; });
  auto page = Open(4);
  // Version index 3 is one where Category is shown, according to the version table in the earlier
  // test.
  Get<QComboBox>(page.get(), "ProtocolVersion")->setCurrentIndex(3);
  Get<QComboBox>(page.get(), "Category")->setCurrentIndex(1);
  Get<QComboBox>(page.get(), "TaxOffice")->setCurrentIndex(0);
  Get<QLineEdit>(page.get(), "ServicemanIdentifierNumber")->setText("AB-12");
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  // The streamed message is evaluated only when the check fails, so front() is reached only when
  // the list is not empty.
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // The fiscal state is awaited rather than checked at once.
  ASSERT_TRUE(testing::WaitFor([&] { return emu_->State().fiscal; }));
  EXPECT_TRUE(emu_->State().training);
  // Category index 1 is expected to reach the emulator as the setting "1".
  EXPECT_EQ(emu_->State().settings.at("fiscal.category"), "1");
}

// The editor's lines typed as a person does: the text, then bold and the alignment from the
// editor's tool buttons.
void TypeLines(TRTFEditorFrame* editor, const std::vector<TRtfLine>& lines) {
  QTextEdit* box = editor->Editor();
  // Focus followed by Ctrl+End puts the cursor at the very end of whatever the editor already
  // holds, so the typed lines are appended.
  box->setFocus();
  QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
  static const char* const kAlign[] = {"ButtonAlignLeft", "ButtonAlignCenter", "ButtonAlignRight"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      // Return is pressed between lines, not after the last one, so no empty trailing line is
      // created.
      QTest::keyClick(box, Qt::Key_Return);
    }
    // Key by key with its text: Polish letters have no key code of their own.
    for (QChar c : QString::fromStdString(lines[i].text)) {
      // The key event carries only the character as text, and the text edit inserts that text.
      QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    // Bold is toggled only when the button's state differs from the wanted one, because clicking
    // an already checked button would turn bold off.
    if (editor->BoldButton()->isChecked() != lines[i].bold) {
      editor->BoldButton()->click();
    }
    // The alignment indexes kAlign directly, so it must be 0, 1 or 2.
    editor->findChild<QToolButton*>(kAlign[lines[i].alignment])->click();
  }
}

// A text field of a command as the printer got it, back in UTF-8.
std::string FromPrinter(const ByteString& bytes, protocol::CharacterSet set) {
  using protocol::CharsetColumn;
  // Maps the command's character set to its conversion column. Any other set falls through to
  // Windows1250.
  const CharsetColumn column = set == protocol::CharacterSet::Mazovia    ? CharsetColumn::Mazovia
                               : set == protocol::CharacterSet::Iso88592 ? CharsetColumn::Iso88592
                               : set == protocol::CharacterSet::Cp852    ? CharsetColumn::Cp852
                                                                      : CharsetColumn::Windows1250;
  // Every set is first converted into Windows-1250 and only then decoded to UTF-8, so a single
  // decoder serves them all.
  return protocol::Windows1250ToUtf8(
      protocol::ConvertCharset(bytes, column, CharsetColumn::Windows1250));
}

TEST_F(TSetupWidgetsTest, AddressesTypedInTheEditorsGoOutEscapeCodedAndReadBackTheSame) {
  emu_->WithModel([](emulator::TPrinterModel& m) { m.MutableState().fiscal = false; });
  auto page = Open(4);
  // The page is shown so that its editors can take keyboard focus for the typed keys.
  page->show();
  Get<QComboBox>(page.get(), "ProtocolVersion")->setCurrentIndex(3);
  Get<QComboBox>(page.get(), "Category")->setCurrentIndex(0);
  Get<QComboBox>(page.get(), "TaxOffice")->setCurrentIndex(0);
  Get<QLineEdit>(page.get(), "ServicemanName")->setText("Jan");
  Get<QLineEdit>(page.get(), "ServicemanIdentifierNumber")->setText("AB-12");
  const std::vector<TRtfLine> office = {{"Urząd Skarbowy Kraków-Podgórze", true, 1},
                                        {"ul. Wielicka 72", false, 2}};
  const std::vector<TRtfLine> service = {{"Serwis Kas Łódź", true, 1},
                                         {"ul. Piotrkowska 1", false, 0},
                                         {"tel. 42 000 00 00", false, 1}};
  auto* tabs = Get<QTabWidget>(page.get(), "Tabs");
  // Each address editor sits on its own tab, and the tab is switched to before typing.
  tabs->setCurrentIndex(1);
  TypeLines(Get<TRTFEditorFrame>(page.get(), "TaxOfficeAddressEditor"), office);
  tabs->setCurrentIndex(2);
  TypeLines(Get<TRTFEditorFrame>(page.get(), "ServicePointAddressEditor"), service);

  Get<QPushButton>(page.get(), "ButtonSend")->click();
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  ASSERT_TRUE(testing::WaitFor([&] { return emu_->State().fiscal; }));
  EXPECT_TRUE(emu_->State().training);

  // The fields after "@f": NIP, office code, office address, service point address, ...
  const ByteString body = protocol::StripFrame(kx_->LastCommand());
  // The fields after "@f" each end with CR. The loop below collects them.
  const std::size_t at = body.find("@f");
  ASSERT_NE(at, ByteString::npos) << body;
  std::vector<ByteString> fields;
  std::size_t from = at + 2;
  // Each field runs from just after the previous CR up to the next one. Text after the last CR is
  // not collected.
  for (std::size_t cr; (cr = body.find('\r', from)) != ByteString::npos; from = cr + 1) {
    fields.push_back(body.substr(from, cr - from));
  }
  ASSERT_GE(fields.size(), 8u);
  // Bold and centred, then a right-aligned line: the printer's codes, lines joined by LF.
  EXPECT_EQ(fields[2].substr(0, 4), "\x1B+\x1B|");
  EXPECT_NE(fields[2].find("\n\x1B>ul. Wielicka 72"), ByteString::npos);
  // Lines inside a field are joined by LF, so a CR would split the field. None may appear.
  EXPECT_EQ(fields[2].find('\r'), ByteString::npos);
  // The left-aligned second service line carries no code before its text.
  EXPECT_NE(fields[3].find("\nul. Piotrkowska 1\n\x1B|tel."), ByteString::npos);

  const protocol::CharacterSet set = kx_->Options().characterSet;
  // The fields hold references, which is fine because both fields and typed lines outlive the
  // loop.
  struct TCase {
    const ByteString& sent;
    const std::vector<TRtfLine>& typed;
  } cases[] = {{fields[2], office}, {fields[3], service}};
  for (const auto& c : cases) {
    TRTFEditorFrame readBack;
    // Each sent field is decoded from the printer's character set into a fresh editor. Its lines
    // must equal what was typed, which proves the escape codes survive the round trip.
    readBack.SetRTFText(FromPrinter(c.sent, set));
    EXPECT_EQ(readBack.Lines(), c.typed) << c.sent;
  }
}

// What a modal QR window showed while it was open.
struct TQrWindowSeen {
  // -2 means "not recorded". It is kept distinct from the -1 a combo box reports when no item is
  // current.
  int typeIndex = -2;
  int characters = 0;
  std::vector<TRtfLine> address;
};
// Runs `act` on the QR window once it is open, then closes it with `button`.
void WhileQrWindowIsOpen(const std::function<void(TQRCodeForm&)>& act, const char* button) {
  // A zero-delay timer fires only when an event loop runs, which here is the modal window's own
  // loop. The helper must therefore be armed just before the call or click that opens the window.
  // act is captured by copy; button is a literal and outlives the timer.
  QTimer::singleShot(0, [act, button] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Only a visible form among the top-level widgets is taken.
      if (auto* form = qobject_cast<TQRCodeForm*>(w); form && form->isVisible()) {
        act(*form);
        form->findChild<QPushButton*>(button)->click();
        return;
      }
    }
    // Reached when no visible QR form exists at the moment the timer fires.
    ADD_FAILURE() << "the QR window did not open";
  });
}

TEST_F(TSetupWidgetsTest, TheQrWindowOffersTheEditorsPrinterTypesAndSelectsTheGivenOne) {
  QStringList expected;
  for (const auto& t : RtfPrinterTypes()) {
    expected << QString::fromStdString(t.name);
  }
  // Collects a combo box's item texts in their order.
  auto items = [](QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i) {
      out << box->itemText(i);
    }
    return out;
  };
  TQRCodeForm form;
  TRTFEditorFrame editor;
  // The QR window's editor and a standalone editor must both offer exactly the printer type list,
  // in the same order.
  EXPECT_EQ(items(form.AddressEditor()->PrinterTypeBox()), expected);
  EXPECT_EQ(items(editor.PrinterTypeBox()), expected);

  struct TCase {
    std::string given;
    int index;
    int characters;
  } cases[] = {
      {RtfPrinterTypes().at(3).name, 3, 40},
      {RtfPrinterTypes().at(9).name, 9, 44},
      {RtfPrinterTypes().at(1).name, 1, 22},
      // Not an entry: no entry is chosen, the text is kept as typed.
      {"30 znaków", -1, 30},
  };
  for (const auto& c : cases) {
    TServicemanData data = Serviceman();
    data.printerType = c.given;
    // The address marks its first line bold. Whether bold survives depends on the printer type, as
    // computed below.
    data.address = "\x1B+\x1B|Serwis\n\x1B>Kraków";
    TQrWindowSeen seen;
    WhileQrWindowIsOpen(
        [&seen](TQRCodeForm& f) {
          seen.typeIndex = f.AddressEditor()->PrinterTypeBox()->currentIndex();
          seen.characters = f.AddressEditor()->PrinterType().characters;
          seen.address = f.AddressEditor()->Lines();
        },
        "ButtonOK");
    ASSERT_TRUE(ShowQRCodeForm(nullptr, data)) << c.given;
    EXPECT_EQ(seen.typeIndex, c.index) << c.given;
    EXPECT_EQ(seen.characters, c.characters) << c.given;
    // The expected bold flag follows whether the given type allows bold. A type without bold
    // should show the first line plain.
    const bool bold = RtfBoldAvailable(RtfPrinterTypeOf(c.given));
    EXPECT_EQ(seen.address, (std::vector<TRtfLine>{{"Serwis", bold, 1}, {"Kraków", false, 2}}))
        << c.given;
    // After OK, the printer type is still the given text, even for a name that is not in the list.
    EXPECT_EQ(data.printerType, c.given);
  }

  // "Anuluj" gives nothing back.
  TServicemanData data = Serviceman();
  WhileQrWindowIsOpen(
      [](TQRCodeForm& f) {
        // These changes are made right before Cancel and must not reach the caller's data.
        f.AddressEditor()->PrinterTypeBox()->setCurrentIndex(0);
        f.AddressEditor()->SetRTFText("Inny");
      },
      "ButtonCancel");
  EXPECT_FALSE(ShowQRCodeForm(nullptr, data));
  EXPECT_EQ(data, Serviceman());
}

TEST_F(TSetupWidgetsTest, TheFiscalizationPageTakesTheTypeAndAddressBackFromTheQrWindow) {
  auto page = Open(4);
  auto* editor = Get<TRTFEditorFrame>(page.get(), "ServicePointAddressEditor");
  // The page's editor is set to entry 3 before the window opens, and the window must show that
  // same entry.
  editor->SetPrinterType(RtfPrinterTypes().at(3).name);
  editor->SetRTFText("Serwis");
  Get<QLineEdit>(page.get(), "ServicemanName")->setText("Jan");
  std::string shownType;
  // Inside the window the type, address and surname are changed and accepted. The page must take
  // all three back.
  WhileQrWindowIsOpen(
      [&shownType](TQRCodeForm& f) {
        shownType = f.AddressEditor()->PrinterTypeBox()->currentText().toStdString();
        f.AddressEditor()->PrinterTypeBox()->setCurrentIndex(9);
        f.AddressEditor()->SetRTFText("\x1B+\x1B|Serwis Kas\nul. Polna 1");
        f.findChild<QLineEdit*>("ServicemanSurname")->setText("Kowalski");
      },
      "ButtonOK");
  // The click opens the window modally, and the timer armed above acts inside it.
  Get<QPushButton>(page.get(), "ButtonQRCode")->click();
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(shownType, RtfPrinterTypes().at(3).name);
  EXPECT_EQ(editor->PrinterTypeBox()->currentIndex(), 9);
  EXPECT_EQ(editor->PrinterType().characters, 44);
  EXPECT_EQ(editor->Lines(),
            (std::vector<TRtfLine>{{"Serwis Kas", true, 1}, {"ul. Polna 1", false, 0}}));
  // What the page sends is the editor's text.
  const TValues values = dynamic_cast<TDeclaredPage*>(page.get())->Values();
  EXPECT_EQ(values.at("ServicePointAddress"), "\x1B+\x1B|Serwis Kas\nul. Polna 1");
  EXPECT_EQ(values.at("ServicemanSurname"), "Kowalski");
}

// --- Other pages -------------------------------------------------------------------------

TEST_F(TSetupWidgetsTest, EndOfFiscalModeAsksFirst) {
  auto page = Open(37);
  // ReportType is expected to be enabled only while Mode 1 is chosen.
  EXPECT_FALSE(Get<QWidget>(page.get(), "ReportType")->isEnabled());
  Get<QComboBox>(page.get(), "Mode")->setCurrentIndex(1);
  EXPECT_TRUE(Get<QWidget>(page.get(), "ReportType")->isEnabled());
  Get<QComboBox>(page.get(), "Mode")->setCurrentIndex(0);
  // The prompt stub answers No to the confirmation question.
  framePrompts_.answer = false;
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  ASSERT_EQ(framePrompts_.questions.size(), 1u);
  EXPECT_NE(framePrompts_.questions[0].find("NIEODWRACALNE"), std::string::npos);
  // Answered No: nothing went out.
  ASSERT_TRUE(kx_->SendCommand("#n"));
  EXPECT_FALSE(emu_->State().readOnly);
  framePrompts_.answer = true;
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  // With Yes, the command goes out and the emulator ends up read-only.
  EXPECT_TRUE(testing::WaitFor([&] { return emu_->State().readOnly; }));
}

TEST_F(TSetupWidgetsTest, RateFieldsFollowTheVariant) {
  auto page = Open(2);
  auto* variant = Get<QComboBox>(page.get(), "CommandType");
  // Variant 0 shows the rates up to RateD, and variant 1 up to RateF. RateG is checked with
  // protocol version 2 selected.
  EXPECT_TRUE(Shown(page.get(), "RateD"));
  EXPECT_FALSE(Shown(page.get(), "RateE"));
  EXPECT_FALSE(Shown(page.get(), "Precision"));
  variant->setCurrentIndex(1);
  EXPECT_TRUE(Shown(page.get(), "RateF"));
  EXPECT_FALSE(Shown(page.get(), "RateG"));
  Get<QComboBox>(page.get(), "ProtocolVersion")->setCurrentIndex(2);
  variant->setCurrentIndex(2);
  EXPECT_TRUE(Shown(page.get(), "RateG"));
  // In that state RateCount and Date stay disabled until ConfirmationMode 1 enables Date.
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
  // The range 60 to 90 spans 30. Divided into 20 steps that gives 1.5, which rounds to 2.
  EXPECT_EQ(contrast->singleStep(), 2);  // 30 / 20, rounded
  EXPECT_EQ(contrastEdit->text(), "73");
  EXPECT_TRUE(Shown(page.get(), "CustomerContrast"));
  EXPECT_EQ(Get<QLabel>(page.get(), "DisplayCaption")->text(), " Wyświetlacz obsługi ");
  // The edit and the slider mirror each other; a value out of range is not taken.
  contrast->setValue(80);
  EXPECT_EQ(contrastEdit->text(), "80");
  // setText alone does not emit textEdited, so the signal is emitted by hand to act like typing.
  contrastEdit->setText("85");
  emit contrastEdit->textEdited("85");
  EXPECT_EQ(contrast->value(), 85);
  contrastEdit->setText("120");
  emit contrastEdit->textEdited("120");
  // 120 is above the slider's maximum of 90, so the slider keeps 85.
  EXPECT_EQ(contrast->value(), 85);
}

TEST_F(TSetupWidgetsTest, MacNumberMovesOnAfterProgramming) {
  auto page = Open(158);
  Get<QLineEdit>(page.get(), "MAC")->setText("00:1B:2C:00:00:FF");
  Get<QPushButton>(page.get(), "ButtonSend")->click();
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // After a successful send the field advances by one with carry: the last byte FF becomes 00 and
  // the next byte goes from 00 to 01.
  EXPECT_EQ(Get<QLineEdit>(page.get(), "MAC")->text(), "00:1B:2C:00:01:00");
  ASSERT_TRUE(testing::WaitFor([&] { return emu_->State().settings.count("mac") == 1; }));
  // The emulator holds the value as it was sent, before the increment and without colons.
  EXPECT_EQ(emu_->State().settings.at("mac"), "001B2C0000FF");
}

TEST_F(TSetupWidgetsTest, ServerAddressIsRememberedAndReadBack) {
  {
    // The first page sends, saves and is destroyed within this scope. The second page must get the
    // kind back from settings.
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
  // The address is cleared so that only the read from the printer can fill it again.
  Get<QLineEdit>(page.get(), "Address")->clear();
  Get<QPushButton>(page.get(), "ButtonRead")->click();
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(Get<QLineEdit>(page.get(), "Address")->text(), "https://upd.example");
}

}  // namespace
}  // namespace kestra::frames
