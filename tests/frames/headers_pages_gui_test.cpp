// Copyright (c) 2026 Kestra workbench developers.
// The header pages driven through their widgets against the emulator: the
// structured header edited, sent, read back, made by the wizard and kept in
// a file; the rich text editor's lines through the printer's escape codes and
// onto the next receipt.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <memory>
#include <string>

#include "frames/frames_fixture.h"
#include "frames/headers_frames.h"
#include "frames/headers_pages.h"
#include "frames/page_runner.h"
#include "frames/rtf_editor.h"
#include "frames/sell_one_receipt.h"

namespace kestra::frames {
namespace {

using testing::TPrinterFixture;

// Builds pages on the emulator-backed controller and reads what the emulator holds after each
// action.
class HeaderPagesGui : public TPrinterFixture {
 protected:
  // The page comes back as its concrete type so its own accessors can be called.
  template <class T>
  std::unique_ptr<T> Page(int number) {
    std::unique_ptr<TBasicFrame> page(CreatePage(*FindPage(number)));
    auto* typed = dynamic_cast<T*>(page.get());
    EXPECT_NE(typed, nullptr);
    // Ownership moves from the base pointer to the typed one; release keeps the page from being
    // deleted twice.
    page.release();
    std::unique_ptr<T> out(typed);
    out->SetController(kx_.get());
    return out;
  }
  // Types a field into the line in edit mode through the field table.
  static void TypeField(TPrintoutHeaderFrame& page, int row, int kind, const QString& text) {
    // In the field table, column 0 holds the kind drop-down and column 1 the text.
    auto* kindBox = qobject_cast<QComboBox*>(page.FieldTable()->cellWidget(row, 0));
    kindBox->setCurrentIndex(kind);
    page.FieldTable()->item(row, 1)->setText(text);
  }
  // The emulator works on its own thread: a status query answered means it
  // has carried out everything sent before it.
  void Settle() { TPageRunner(*kx_).CheckPrinterStatus(); }
  // Sells one receipt through the pages and gives back the printout's text.
  std::string SellOne() { return kestra::testing::SellOneThroughPages(*kx_, *emu_); }
};

TEST_F(HeaderPagesGui, StructuredHeaderTypedSentAndReadBack) {
  auto page = Page<TPrintoutHeaderFrame>(kStructuredHeaderPage);
  page->ClearHeader();
  page->EditButton(0)->click();
  TypeField(*page, 0, hfTaxPayerName, "Kwiaciarnia \"Róża\"");
  // Box 2 is bold, the same value EditorAttributes gives for bold.
  page->AttributeBox(2)->setChecked(true);  // bold
  // Bold with double width is refused and double width goes off.
  page->AttributeBox(8)->setChecked(true);
  // Box 8 is double width, which may not go with bold: the page says so and unticks it.
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  EXPECT_EQ(framePrompts_.messages[0], kBoldDoubleWidthRefused);
  EXPECT_FALSE(page->AttributeBox(8)->isChecked());
  page->EditButton(2)->click();
  EXPECT_EQ(page->EditedLine(), 2);
  EXPECT_FALSE(page->AttributeBox(2)->isChecked());  // the toolbar shows line 3
  // Seven characters are cut to six, as AddField does.
  TypeField(*page, 0, hfPostalCode, "80-1234");      // cut to six characters
  TypeField(*page, 1, hfCity, "Gdańsk");
  page->AlignmentBox()->setCurrentIndex(haRight);
  EXPECT_EQ(page->FieldTable()->item(0, 1)->text(), "80-123");
  EXPECT_EQ(page->Preview(2)->text().trimmed(), "80-123 Gdańsk");
  // Right alignment pads to the 64-character line: 64 - 13 = 51 spaces before the 13-character
  // "80-123 Gdańsk".
  EXPECT_TRUE(page->Preview(2)->text().startsWith(QString(64 - 13, ' ')));

  page->ButtonSend()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors[0];
  // Waits until the emulator's thread has handled the send before its state is read.
  Settle();
  const auto state = emu_->State();
  ASSERT_EQ(state.structuredHeader.size(), 3u);
  EXPECT_EQ(state.structuredHeader[0].attributes, haBold);
  EXPECT_EQ(state.structuredHeader[2].alignment, haRight);

  // The page is emptied so that the read alone must bring the header back.
  page->ClearHeader();
  EXPECT_TRUE(page->Preview(0)->text().trimmed().isEmpty());
  page->ButtonRead()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors[0];
  EXPECT_EQ(page->Preview(0)->text().trimmed(), "Kwiaciarnia \"Róża\"");
  EXPECT_EQ(page->Header().lines[0].attributes, haBold);
  EXPECT_EQ(page->Header().lines[2].PrintedText(), "80-123 Gdańsk");

  // A header the printer would refuse never leaves the page.
  page->EditButton(0)->click();
  // Kind 0 with an empty text takes the name away, so the header fails its check on the page.
  TypeField(*page, 0, 0, "");
  page->ButtonSend()->click();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(framePrompts_.errors[0], "Brak nazwy podatnika");
  // The emulator still holds the name stored by the first send, given as its raw bytes.
  EXPECT_EQ(emu_->State().structuredHeader[0].fields[0].text,
            "Kwiaciarnia \"R\xF3\xBF"
            "a\"");
}

// The example's eight lines, switched to ten lines, with the tenth filled and sent.
TEST_F(HeaderPagesGui, TenLinesModeShowsAndSendsTheLastTwoLines) {
  auto page = Page<TPrintoutHeaderFrame>(kStructuredHeaderPage);
  page->LoadExample();
  // In eight-line mode the ninth and tenth previews are hidden.
  EXPECT_FALSE(page->Preview(9)->isVisibleTo(page.get()));
  // Index 1 of PossibleLinesCount chooses ten lines.
  qobject_cast<QComboBox*>(page->Control("PossibleLinesCount"))->setCurrentIndex(1);
  EXPECT_TRUE(page->Preview(9)->isVisibleTo(page.get()));
  page->EditButton(9)->click();
  TypeField(*page, 0, hfAdditional, "Zapraszamy");
  page->ButtonSend()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors[0];
  Settle();
  const auto state = emu_->State();
  EXPECT_TRUE(state.structuredHeaderTenLines);
  ASSERT_EQ(state.structuredHeader.size(), 10u);
  // Line index 9 reaches the emulator with the text typed.
  EXPECT_EQ(state.structuredHeader[9].fields[0].text, "Zapraszamy");
}

// The wizard dialog is filled from a queued callback, its result is checked and sent, and its
// values must persist in the settings file.
TEST_F(HeaderPagesGui, WizardFillsTheHeaderAndRemembersItsValues) {
  QTemporaryDir dir;
  // The settings file is moved into a temporary folder so the test touches no real one; it is
  // cleared at the end.
  THeaderWizardDlg::SettingsFile = dir.filePath("KestraPL.ini");
  auto page = Page<TPrintoutHeaderFrame>(kStructuredHeaderPage);
  bool filled = false;
  // The click below opens the modal wizard and blocks, so the filling runs from the event loop
  // once the dialog is shown.
  QTimer::singleShot(0, [&] {
    auto* dlg = qobject_cast<THeaderWizardDlg*>(QApplication::activeModalWidget());
    ASSERT_NE(dlg, nullptr);
    dlg->Edit("TaxPayerName")->setText("Sklep \"Pod Dębem\"");
    dlg->Edit("Street")->setText("ul. Leśna");
    dlg->Edit("Building")->setText("5");
    dlg->Edit("Flat")->setText("2");
    dlg->Edit("PostalCode")->setText("30-001");
    dlg->Edit("City")->setText("Kraków");
    filled = true;
    dlg->findChild<QPushButton*>("ButtonOK")->click();
  });
  page->WizardButton()->click();
  // False here means the callback never found the dialog.
  ASSERT_TRUE(filled);
  const auto& h = page->Header();
  EXPECT_EQ(h.lines[0].PrintedText(), "Sklep \"Pod Dębem\"");
  // The wizard joins building and flat with " / ".
  EXPECT_EQ(h.lines[1].PrintedText(), "ul. Leśna 5 / 2");
  EXPECT_EQ(h.lines[2].PrintedText(), "30-001 Kraków");
  EXPECT_EQ(h.lines[1].alignment, haCentre);
  // std::nullopt means the wizard's header passes every check.
  EXPECT_EQ(PrintoutHeaderProblem(h), std::nullopt);
  // What the wizard made goes to the printer as it is shown.
  page->ButtonSend()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors[0];
  Settle();
  const auto sent = emu_->State().structuredHeader;
  ASSERT_EQ(sent.size(), 3u);
  ASSERT_EQ(sent[1].fields.size(), 4u);
  // The separator reaches the printer as an additional field holding "/".
  EXPECT_EQ(sent[1].fields[2].kind, hfAdditional);
  EXPECT_EQ(sent[1].fields[2].text, "/");
  EXPECT_EQ(sent[1].fields[3].kind, hfFlat);
  // The settings keep the quote as a closing quote, and give it back straight.
  QSettings s(THeaderWizardDlg::SettingsFile, QSettings::IniFormat);
  EXPECT_EQ(s.value("PrintoutHeaderWizard/TaxPayerName").toString(),
            QString::fromUtf8("Sklep \u201DPod Dębem\u201D"));
  // A new dialog reads the stored values, turning the quotes back to straight ones.
  THeaderWizardDlg again;
  EXPECT_EQ(again.Values().taxPayerName, "Sklep \"Pod Dębem\"");
  EXPECT_EQ(again.Values().city, "Kraków");
  // Cancel changes nothing.
  QTimer::singleShot(0, [] {
    auto* dlg = qobject_cast<THeaderWizardDlg*>(QApplication::activeModalWidget());
    if (dlg) {
      dlg->Edit("TaxPayerName")->setText("Inna");
      dlg->findChild<QPushButton*>("ButtonCancel")->click();
    }
  });
  page->WizardButton()->click();
  // After Cancel the header keeps the wizard's earlier result.
  EXPECT_EQ(page->Header().lines[0].PrintedText(), "Sklep \"Pod Dębem\"");
  // Cleared so later tests use the default settings file.
  THeaderWizardDlg::SettingsFile.clear();
}

// Saves the example header to a file, reads it back into an emptied page, and then loads a damaged
// file.
TEST_F(HeaderPagesGui, HeaderFileRoundTripAndDamagedFile) {
  QTemporaryDir dir;
  auto page = Page<TPrintoutHeaderFrame>(kStructuredHeaderPage);
  page->LoadExample();
  const TPrintoutHeader example = page->Header();
  const QString name = dir.filePath("naglowek.txt");
  ASSERT_TRUE(page->SaveHeaderToFile(name));
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The example has eight lines, but the file announces five with counts 2, 1, 1, 3 and 2: the
  // empty lines at the end are not written.
  EXPECT_TRUE(f.readAll().startsWith("<ESC>P5;2;1;1;3;2#a"));
  page->ClearHeader();
  ASSERT_TRUE(page->LoadHeaderFromFile(name));
  EXPECT_EQ(page->Header(), example);
  // A damaged file changes nothing and says why.
  const QString bad = dir.filePath("zly.txt");
  QFile b(bad);
  ASSERT_TRUE(b.open(QIODevice::WriteOnly));
  // Five lines are announced but only one field count follows, so parsing must fail.
  b.write("<ESC>P5;2#a1/0/1/X<CR><ESC>\\\r\n");
  b.close();
  // Loading fails and reports one error, leaving the header as it was.
  EXPECT_FALSE(page->LoadHeaderFromFile(bad));
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(page->Header(), example);
  // An empty header is not written.
  page->ClearHeader();
  // Saving an empty header fails and creates no file.
  EXPECT_FALSE(page->SaveHeaderToFile(dir.filePath("pusty.txt")));
  EXPECT_FALSE(QFile::exists(dir.filePath("pusty.txt")));
}

// A header saved to the settings file loads into another page, and a corrupted cell makes the load
// start empty.
TEST_F(HeaderPagesGui, SettingsFileKeepsTheHeaderAndADamagedOneStartsEmpty) {
  QTemporaryDir dir;
  QSettings file(dir.filePath("KX400Dg.Ini"), QSettings::IniFormat);
  auto page = Page<TPrintoutHeaderFrame>(kStructuredHeaderPage);
  page->LoadExample();
  // A line is left in edit mode, so the saved state includes the toolbar of a line without bold.
  page->EditButton(4)->click();  // a line without bold in edit mode
  page->SaveToIni(file);
  auto other = Page<TPrintoutHeaderFrame>(kStructuredHeaderPage);
  other->EditButton(0)->click();
  // The other page has a line in edit mode, so loading must replace what that line shows.
  other->LoadFromIni(file);
  EXPECT_EQ(other->Header(), page->Header());
  EXPECT_EQ(other->Preview(0)->text().trimmed(), page->Preview(0)->text().trimmed());
  // A kind that cannot be one: the page starts empty instead of half-loaded.
  file.beginGroup("PrintoutHeaderFrame");
  const QStringList keys = file.childKeys().filter("Lines_Cell_2_0");
  ASSERT_EQ(keys.size(), 1) << file.childKeys().join(",").toStdString();
  file.setValue(keys[0], "99");
  file.endGroup();
  other->LoadFromIni(file);
  // The whole header is dropped rather than partly loaded, and no error is shown.
  EXPECT_EQ(other->Header(), TPrintoutHeader{});
  EXPECT_TRUE(framePrompts_.errors.empty());
}

TEST_F(HeaderPagesGui, TextHeaderPageKeepsItsTextAndPrinterTypeInTheSettingsFile) {
  QTemporaryDir dir;
  QSettings file(dir.filePath("KX400Dg.Ini"), QSettings::IniFormat);
  auto page = Page<TTextHeaderFrame>(kTextHeaderPage);
  // The printer type is saved together with the text and restored with it.
  page->Editor()->SetPrinterType("40 znaków (DP 614)");
  page->Editor()->SetRTFText("\x1b+\x1b|A\n\x1b>B");
  page->SaveToIni(file);
  auto other = Page<TTextHeaderFrame>(kTextHeaderPage);
  other->Editor()->SetRTFText("stary");
  other->LoadFromIni(file);
  EXPECT_EQ(other->Editor()->GetRTFText(), "\x1b+\x1b|A\n\x1b>B");
  EXPECT_EQ(other->Editor()->PrinterType().characters, 40);
  // The page's values carry the text under "HeaderText", in escape-code form.
  EXPECT_EQ(other->Values().at("HeaderText"), "\x1b+\x1b|A\n\x1b>B");
}

// The emulator's mechanism matches no type, so detection shows kUnknownMechanism as a message.
TEST_F(HeaderPagesGui, DetectorSaysWhenTheMechanismIsUnknown) {
  auto page = Page<TPrintoutHeaderFrame>(kStructuredHeaderPage);
  page->Detector()->ButtonDetect()->click();
  ASSERT_EQ(framePrompts_.messages.size(), 1u);
  EXPECT_EQ(framePrompts_.messages[0], kUnknownMechanism);
}

// The editor turns the escape-coded text into lines and back, follows edits made in its box and
// toolbar, and keeps lines in ".vhd" files.
TEST_F(HeaderPagesGui, RichTextEditorLinesThroughEscapeCodes) {
  TRTFEditorFrame editor;
  editor.SetRTFText("\x1b+\x1b|A\n\x1b>B");
  EXPECT_EQ(editor.GetRTFText(), "\x1b+\x1b|A\n\x1b>B");
  ASSERT_EQ(editor.Lines().size(), 2u);
  EXPECT_TRUE(editor.Lines()[0].bold);
  // Typed in the box: a line, made bold and centred with the toolbar.
  editor.SetRTFText("");
  // Text is typed through the cursor, so the editor must read its lines out of its own box.
  QTextCursor c = editor.Editor()->textCursor();
  c.insertText("PIEKARNIA");
  c.insertBlock();
  c.insertText("ul. Polna 1");
  editor.Editor()->setTextCursor(c);
  // The cursor stands on the second line, so only that line is aligned right.
  editor.findChild<QToolButton*>("ButtonAlignRight")->click();
  c.movePosition(QTextCursor::Start);
  editor.Editor()->setTextCursor(c);
  // Back on the first line: bold then centre.
  editor.BoldButton()->click();
  editor.findChild<QToolButton*>("ButtonAlignCenter")->click();
  EXPECT_EQ(editor.GetRTFText(), "\x1b+\x1b|PIEKARNIA\n\x1b>ul. Polna 1");
  EXPECT_EQ(editor.PlainLines(), (std::vector<std::string>{"PIEKARNIA", "ul. Polna 1"}));
  // The box is as wide as the printer's line; a type without bold has no bold.
  const int wide = editor.BoxWidth();
  // FTP634 has fewer characters and no bold, so the box gets narrower and bold leaves the first
  // line.
  editor.SetPrinterType("33 znaki (FTP634 - OSTRAL)");
  EXPECT_LT(editor.BoxWidth(), wide);
  EXPECT_FALSE(editor.BoldButton()->isEnabled());
  EXPECT_EQ(editor.GetRTFText(), "\x1b|PIEKARNIA\n\x1b>ul. Polna 1");
  // ".vhd" files keep lines, bold and alignment.
  QTemporaryDir dir;
  // A 64-character type allows bold again, so the ".vhd" round trip can carry it.
  editor.SetPrinterType("64 znaki (ZARVICE, ZARVIC ONLINE, ZARVIC II ONLINE, KORAL, VELTA)");
  editor.SetRTFText("\x1b+\x1b|A\n\x1b>B\nC");
  ASSERT_TRUE(editor.SaveToFile(dir.filePath("n.vhd")));
  editor.SetRTFText("");
  ASSERT_TRUE(editor.LoadFromFile(dir.filePath("n.vhd")));
  EXPECT_EQ(editor.GetRTFText(), "\x1b+\x1b|A\n\x1b>B\nC");
}

// Types and aligns two lines in the editor, sends them, sells a receipt, and then reads the header
// back.
TEST_F(HeaderPagesGui, TextHeaderTypedInTheEditorPrintsOnTheNextReceipt) {
  auto page = Page<TTextHeaderFrame>(kTextHeaderPage);
  TRTFEditorFrame& editor = *page->Editor();
  QTextCursor c = editor.Editor()->textCursor();
  c.insertText("APTEKA ŚW. ŁUKASZA");
  editor.Editor()->setTextCursor(c);
  // Only the first line exists yet, so centring applies to it.
  editor.findChild<QToolButton*>("ButtonAlignCenter")->click();
  c.insertBlock();
  c.insertText("Rynek 10");
  editor.Editor()->setTextCursor(c);
  editor.findChild<QToolButton*>("ButtonAlignRight")->click();
  page->ButtonSend()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors[0];
  Settle();
  // The header shows on this receipt's printout, so the alignment can be checked in its text.
  const std::string doc = SellOne();
  const std::string first = doc.substr(0, doc.find('\n'));
  // Centring on 64 characters puts (64 - 18) / 2 = 23 spaces before the 18-character name.
  EXPECT_EQ(first, std::string((64 - 18) / 2, ' ') + "APTEKA ŚW. ŁUKASZA") << doc;
  // Right alignment puts 64 - 8 = 56 spaces before "Rynek 10".
  EXPECT_NE(doc.find(std::string(64 - 8, ' ') + "Rynek 10\n"), std::string::npos) << doc;
  // Read back into an emptied editor.
  editor.SetRTFText("");
  page->ButtonRead()->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors[0];
  // No bold was set, so the read-back holds only the centre and right codes.
  EXPECT_EQ(editor.GetRTFText(), "\x1b|APTEKA ŚW. ŁUKASZA\n\x1b>Rynek 10");
}

}  // namespace
}  // namespace kestra::frames
