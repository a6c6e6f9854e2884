// Copyright (c) 2026 Kestra workbench developers.
// The status, information and device control pages as the window shows them,
// driven through their widgets against the emulator: the e-document's picture,
// the masked certificate password that no settings file keeps, the buttons
// of the drawer counter, and a failure that leaves a page usable.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

#include "frames/device_page_tools.h"
#include "frames/frames_fixture.h"
#include "frames/page_declaration.h"

namespace kestra::frames {
namespace {

using testing::TPrinterFixture;

using testing::Page;

// Drives device pages the way the window shows them. Each test builds a page with Page from a
// number and the fixture's controller kx_, finds its widgets by object name, fills fields or picks
// combo indices, clicks buttons and checks what the widgets then hold. The controller talks to the
// emulator emu_, whose model the tests read or fault. framePrompts_.errors collects each error
// message a page raises, so its size counts failures. Where a failure is forced, the test then
// checks that the next action on the same page still works.
class TDeviceWidgetsTest : public TPrinterFixture {};

TEST_F(TDeviceWidgetsTest, EDocumentPictureIsShown) {
  // A receipt to read back as an e-document.
  kx_->SendCommand("0;0$h");
  kx_->SendCommand("1$lChleb\r1\rA/3.50/3.50/");
  kx_->SendCommand("1;0$e00A\r5/3.50/");
  auto printed = [this] {
    // Reads the emulator's printout counter through WithModel on each call, so the wait below sees
    // it change.
    return emu_->WithModel([](emulator::TPrinterModel& m) { return m.State().printoutNumber; });
  };
  // The test polls until the counter leaves zero, and only then takes the number the page must
  // read back.
  ASSERT_TRUE(testing::WaitFor([&] { return printed() > 0; }));
  const int printout = printed();
  auto page = Page(196, kx_.get());
  page->findChild<QLineEdit*>("Number")->setText(QString::number(printout));
  page->findChild<QPushButton*>("ButtonRead")->click();
  // The streamed front() is evaluated only when the expectation fails, which means the list is
  // non-empty, so it never reads an empty vector.
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  auto* picture = page->findChild<QLabel*>("VisualizationPicture");
  ASSERT_NE(picture, nullptr);
  EXPECT_FALSE(picture->pixmap().isNull());
  // A height above 100 pixels rules out an empty or tiny pixmap.
  EXPECT_GT(picture->pixmap().height(), 100);
  // The JPK text must carry the item name sent with the receipt, tying the document read to the
  // printout made above.
  EXPECT_TRUE(page->findChild<QPlainTextEdit*>("Jpk")->toPlainText().contains("Chleb"));
  EXPECT_EQ(page->findChild<QLineEdit*>("Message")->text(),
            QStringLiteral("Odczytano e-dokument."));
}

TEST_F(TDeviceWidgetsTest, CertificatePasswordIsMaskedAndNeverSaved) {
  auto page = Page(202, kx_.get());
  auto* password = page->findChild<QLineEdit*>("PfxPassword");
  ASSERT_NE(password, nullptr);
  // Password echo mode hides the typed text on screen while text() still returns it, which the
  // later checks rely on.
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  password->setText(QStringLiteral("Tajne-Haslo-42"));
  page->findChild<QLineEdit*>("PfxFile")->setText(QStringLiteral("/nie/ma/takiego.pfx"));
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("KX400Dg.Ini"));
  {
    // The settings object lives in its own scope so that its destructor writes the ini to disk
    // before the file is opened and searched below.
    QSettings ini(file, QSettings::IniFormat);
    page->SaveToIni(ini);
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray saved = f.readAll();
  // The certificate path must be saved, while neither the password value nor its key name may
  // appear anywhere in the file.
  EXPECT_TRUE(saved.contains("takiego.pfx")) << saved.toStdString();
  EXPECT_FALSE(saved.contains("Tajne")) << saved.toStdString();
  EXPECT_FALSE(saved.contains("PfxPassword")) << saved.toStdString();

  // A missing file is its own message; the page stays usable and the password in place.
  device::OnlineApiKey() = std::string(32, 'k');
  // With a 32-character key in place, the single error expected is the missing certificate file.
  page->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors[0], "Nie znaleziono pliku \"/nie/ma/takiego.pfx\".");
  // The failed send must leave the typed password in its field.
  EXPECT_EQ(password->text(), QStringLiteral("Tajne-Haslo-42"));
  // Read after the failed Send adds no error, and the key state shown mentions 32, the length of
  // the key set above.
  page->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_TRUE(page->findChild<QLineEdit*>("KeyState")->text().contains("32"));
}

TEST_F(TDeviceWidgetsTest, DrawerCounterShowsTheButtonsOfItsAction) {
  auto page = Page(64, kx_.get());
  // The page is shown because isVisible is false for any widget whose window is hidden, which
  // would make the visibility checks meaningless.
  page->show();
  auto* action = page->findChild<QComboBox*>("ActionType");
  auto* read = page->findChild<QPushButton*>("ButtonRead");
  auto* send = page->findChild<QPushButton*>("ButtonSend");
  EXPECT_TRUE(read->isVisible());
  EXPECT_FALSE(send->isVisible());
  // Index 1 swaps the buttons: Read hides and Send appears.
  action->setCurrentIndex(1);
  EXPECT_FALSE(read->isVisible());
  EXPECT_TRUE(send->isVisible());
  // Back on index 0, Read is the live action again, and the read after the next command expects a
  // counter value of 1.
  action->setCurrentIndex(0);
  kx_->SendCommand("1$d ", protocol::kAddFrame);
  read->click();
  EXPECT_EQ(page->findChild<QPlainTextEdit*>("Informations")->toPlainText(),
            QStringLiteral("Wartość licznika: 1"));
}

TEST_F(TDeviceWidgetsTest, SelfTestsAndDeviceInformationThroughTheirWidgets) {
  auto tests = Page(99, kx_.get());
  auto* run = tests->findChild<QPushButton*>("ButtonRead");
  // The run button is the page's ButtonRead, carrying this page's own label.
  EXPECT_EQ(run->text(), QStringLiteral("Testuj"));
  // Only one test box is ticked, so the results hold a single line.
  tests->findChild<QCheckBox*>("Test20")->setChecked(true);
  run->click();
  EXPECT_EQ(tests->findChild<QPlainTextEdit*>("Results")->toPlainText(),
            QStringLiteral("RAM fiskalnego (szybki) - OK"));
  auto info = Page(126, kx_.get());
  info->findChild<QComboBox*>("InformationType")->setCurrentIndex(7);
  info->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_EQ(info->findChild<QPlainTextEdit*>("Informations")->toPlainText(),
            QStringLiteral("Typ wyświetlacza:\n  Wbudowany"));
  // The printer gone: a message, and the page still answers the next time.
  emu_->InjectFault(emulator::TFault::NoAnswer, 1);
  info->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_FALSE(framePrompts_.errors.empty());
  // The click after the fault uses the same page and must give the same text as before.
  info->findChild<QPushButton*>("ButtonRead")->click();
  EXPECT_EQ(info->findChild<QPlainTextEdit*>("Informations")->toPlainText(),
            QStringLiteral("Typ wyświetlacza:\n  Wbudowany"));
}

}  // namespace
}  // namespace kestra::frames
