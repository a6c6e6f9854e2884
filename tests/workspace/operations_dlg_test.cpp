// Copyright (c) 2026 Kestra workbench developers.
// The operations dialog: its tree, search, selection and pages against the emulator.
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

#include "controller/command_builders_parameters.h"
#include "controller/decimal_separator.h"
#include "frames/frame_base.h"
#include "frames/frames_fixture.h"
#include "frames/headers_frames.h"
#include "frames/headers_pages.h"
#include "frames/page_builders.h"
#include "frames/parameters_widgets.h"
#include "frames/raw_pages.h"
#include "frames/sales_receipt_frames.h"
#include "protocol/notation.h"
#include "protocol/packet.h"
#include "sequences/snapshot.h"
#include "workspace/operations_dlg.h"

namespace kestra::workspace {
namespace {

// Each test gets a fresh dialog built on the base fixture's `kx_` and shown, so sheets that act
// when shown can run. Tests drive the dialog and check the base fixture's `emu_` state and the
// `framePrompts_` messages and errors.
class TOperationsDlgTest : public testing::TPrinterFixture {
 protected:
  void SetUp() override {
    TPrinterFixture::SetUp();
    // Built after the base SetUp because the dialog is given `*kx_`, which the base fixture
    // provides.
    dlg_ = std::make_unique<TOperationsDlg>(*kx_);
    dlg_->show();
  }
  void TearDown() override {
    // The dialog is destroyed before the base TearDown, so it goes while what the base gave it
    // still exists.
    dlg_.reset();
    TPrinterFixture::TearDown();
  }
  // Item texts in tree order, indented by depth.
  std::vector<std::string> Items() const {
    std::vector<std::string> out;
    // A std::function is used so the lambda can call itself. The walk is depth first, parent
    // before children, two spaces per level. For example, "Paragon" under "Początek transakcji"
    // under "Transakcje" comes out with four leading spaces.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      out.push_back(std::string(depth * 2, ' ') + item->text(0).toStdString());
      for (int i = 0; i < item->childCount(); ++i) {
        walk(item->child(i), depth + 1);
      }
    };
    // Top-level items are the groups, each walked from depth 0.
    for (int i = 0; i < dlg_->Tree()->topLevelItemCount(); ++i) {
      walk(dlg_->Tree()->topLevelItem(i), 0);
    }
    return out;
  }
  std::unique_ptr<TOperationsDlg> dlg_;
};

// The whole tree is compared as one list, so adding, removing, renaming or moving any operation
// fails this test. Trailing spaces in some names are part of the item text.
TEST_F(TOperationsDlgTest, TreeHoldsTheBuiltOperationsInOrder) {
  const std::vector<std::string> expected = {
      "Programowanie",
      "  Ustawienie zegara",
      "  Zmiana stawek PTU",
      "  Przygotowanie zmiany stawek PTU",
      "  Programowanie nagłówka",
      "  Programowanie nagłówka (urządzenia online)",
      "  NIP/Fiskalizacja",
      "  Koniec trybu fiskalnego",
      "  Kurs waluty",
      "  Metoda liczenia rabatu / ulgi",
      "  Parametry pracy drukarki",
      "  Kontrast, podświetlanie",
      "  Zmiana waluty",
      "  Tryb wydruku przeliczenia",
      "  Programowanie grafiki",
      "  Indeksy zaprogramowanych grafik",
      "  Programowanie animacji",
      "Transakcje",
      "  Początek transakcji",
      "    Paragon",
      "    Faktura",
      "  Pozycja paragonu",
      "    Standardowa",
      "    Apteczna",
      "    Biletowa",
      "  Kaucja pobrana / zwrócona",
      "  Obsługa form płatności",
      "  Obsługa form płatności z autoryzacją ",
      "  Zaliczka",
      "  Anulowanie transakcji",
      "  Akceptacja transakcji",
      "    Bez form płatności",
      "    Z formami płatności (1)",
      "    Z formami płatności (2)",
      "  Linie dodatkowe na paragonie",
      "  Rabat / narzut w trakcie transakcji",
      "  Rabat / narzut do towarów w danej stawce PTU",
      "  Rabat / narzut od podsumy",
      "  Opcje faktury",
      "  Identyfikator nabywcy",
      "  Wydruk drukowany po paragonie",
      // 31, 32 and 77 are built but hidden.
      "Kasa",
      "  Wpłata do kasy",
      "  Wypłata z kasy",
      "  Stan kasy",
      "Kasjerzy",
      "  Zalogowanie",
      "  Wylogowanie",
      "  Status",
      "  Zmiana hasła",
      "  Dodanie kasjera do listy",
      "  Usunięcie kasjera z listy",
      "  Wyzerowanie listy kasjerów",
      "  Odczyt kasjerów",
      "Baza danych",
      "  Odczyt bazy towarowej",
      "  Kontrola bazy towarowej",
      "  Zmiany konfiguracji kasy",
      "Raporty",
      "  Raport dobowy",
      "  Raport zmiany",
      "    Bez form płatności",
      "    Z formami płatności (1)",
      "    Z formami płatności (2)",
      "  Raporty okresowe",
      "  Wydruki niefiskalne",
      "  Raport zdarzeń",
      "  Potwierdzenie wykonania przeglądu serwisowego",
      "  Raport z przeglądów serwisowych",
      "  Wydruki z kopii elektronicznej",
      "  Zwrot kaucji",
      "  Odczyt wygenerowanego raportu fiskalnego",
      "Kontrola",
      "  Status",
      "  Rozszerzony status",
      "  Informacje kasowe",
      "  Zegar",
      "  Typ i wersja",
      "  Możliwość sprzedaży",
      "  Kurs waluty",
      "  Dane ostatniego paragonu",
      "  Dane ostatniego raportu dobowego",
      "  Stan autoryzacji",
      "  Testy",
      "  Odczyt pamięci fiskalnej",
      "  Informacje o ilości papieru",
      "  Testowy wydruk niefiskalny",
      "  Odczyt JPK",
      "  Odczyt zdarzeń",
      "  Informacje o urządzeniu",
      "  Podłaczone wyświetlacze",
      "  Ilość otwarć szuflady",
      // 177 "Identyfikator urządzenia" is built but hidden.
      "  Odczyt danych interfejsów sieciowych",
      "  Odczyt informacji o interfejsie sieciowym",
      "  Odczyt serwerów DNS",
      "  Odczyt stanu procesów",
      "Błędy",
      "  Obsługa błędów",
      "  Ostatni błąd",
      "  Wykaz błędów",
      "Sekwencje",
      "  Sekwencja wysłana",
      "  Sekwencja odebrana",
      "Sterowanie",
      "  Wyświetlacz",
      "  Wyświetlacz graficzny",
      "  Szuflada",
      "  Wysuw papieru",
      "  Obcinacz i wysuw papieru",
      "  Dźwięk",
      "  Menu",
      "  Restart drukarki",
      "e-dokumenty",
      "  Identyfikator transakcji",
      "  Status ostatniego e-paragonu",
      "  Odczyt e-dokumentu",
      "  Odczyt informacji z bazy e-dokumentów",
      "  Usuwanie odrzuconych e-dokumentów z bazy",
      "  Ustawienia e-paragonu",
      "  Ustawienia dla HUB'a e-paragonowego MF",
      "  Parametry generowania wizualizacji e-dokumentu",
      "HalvernAPI i ECR-EFT",
      "  Programowanie certyfikatu HalvernAPI",
      "  Programowanie i odczyt ustawień HalvernAPI",
      "  Programowanie i odczyt ustawień ECR-EFT",
      "  Płatność elektroniczna na terminalu EFT",
      // The pharmacy group is hidden as a whole; the ticket printer's pages are shown.
      "Bileterka",
      "  Ulgi",
      "  Grupy ulg",
      "  Pozycja paragonu biletowego",
      "  Dodatkowe informacje do paragonu biletowego",
      "  Zamknięcie pozycji biletowej",
      "  Raporty biletowe",
      "  Odczyt indeksów ulg",
      "  Odczyt danych ulgi",
      "  Odczyt danych grup ulg",
      "  Odczyt wartości ulg dla danego raportu dobowego",
      "  Odczyt wartości ulg z zakresu raportów dobowych",
      "  Odczyt numeru kontrolnego zaprogramowanych ulg ",
      "Dodatkowe",
      "  Transmisja zalogowana przez urządzenie",
      "  Powiadomienia",
      "  Kopia elektroniczna",
      "  Nagłówek graficzny",
      // Page 145 a second time.
      "Online",
      "  Programowanie nagłówka wydruku",
      "  Programowanie certyfikatów",
      "  Programowanie i odczyt adresów serwerów",
      "  Odczyt kluczy publicznych z TPM",
      "  Wydruki z pamięci chronionej",
      "  Wydruk danych dokumentu z pamięci chronionej",
  };

  EXPECT_EQ(Items(), expected);
  EXPECT_EQ(dlg_->windowTitle(), "Operacje sterujące drukarki fiskalnej");
  // Sheet 1 is looked up two ways: SheetByNumber gives the sheet widget and PageBySheetNumber
  // gives the page frame made for it.
  EXPECT_EQ(dlg_->SheetByNumber(1)->objectName(), "TS001UstawienieDatyIGodziny");
  EXPECT_EQ(dlg_->PageBySheetNumber(1)->objectName(), "SetDateAndTimeFrame");
  // Sheet 125 has no page, so the lookup gives nullptr instead of making one.
  EXPECT_EQ(dlg_->PageBySheetNumber(125), nullptr);  // the empty sheet
  // Idle recorder with nothing recorded: record or load; nothing to play,
  // show or save, nothing to stop.
  EXPECT_TRUE(dlg_->Button("RecordBT")->isEnabled());
  // With nothing recorded, only recording and loading are possible.
  EXPECT_TRUE(dlg_->Button("LoadOperationsBT")->isEnabled());
  for (const char* name :
       {"PlayBT", "RepeatBT", "StopBT", "ShowOperationsBT", "SaveOperationsBT"}) {
    EXPECT_FALSE(dlg_->Button(name)->isEnabled()) << name;
  }
  // Building and showing the dialog must leave no decimal separator override set.
  EXPECT_FALSE(controller::DecimalSeparator::Override());
}

// Search matches anywhere in an item's text, ignoring case. Each click steps forward from the
// current selection and wraps past the end. The first item, the "Programowanie" group, starts
// selected.
TEST_F(TOperationsDlgTest, SearchFindsAndWraps) {
  EXPECT_EQ(dlg_->SelectedOperationName(), "Programowanie");
  // "Sekwencje" (the group) does not contain "sekwencja", so the first hit below "Programowanie"
  // is the item on sheet 47.
  dlg_->Search()->setText("sekwencja");
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->SelectedOperationName(), "Sekwencja wysłana");
  EXPECT_EQ(dlg_->ActiveSheetNumber(), 47);
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->SelectedOperationName(), "Sekwencja odebrana");
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->SelectedOperationName(), "Sekwencja wysłana");
  // Searching on from "Sekwencja wysłana", the hits come in tree order. The last hit in the loop
  // matches only inside "zaprogramowanych", which shows matches are not limited to the start of
  // the text.
  dlg_->Search()->setText("PROGRAM");
  for (const char* below :
       {"Programowanie certyfikatu HalvernAPI", "Programowanie i odczyt ustawień HalvernAPI",
        "Programowanie i odczyt ustawień ECR-EFT",
        "Odczyt numeru kontrolnego zaprogramowanych ulg "}) {
    dlg_->SearchButton()->click();
    EXPECT_EQ(dlg_->SelectedOperationName(), below);
  }
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->SelectedOperationName(), "Programowanie nagłówka wydruku");  // "Online"
  // Only the tax rate pages near the top hold "stawek": the search wraps to them.
  dlg_->Search()->setText("STAWEK");
  // From the "Online" item nothing below holds "stawek", so the search wraps. "Zmiana stawek PTU"
  // is found before "Przygotowanie zmiany stawek PTU" because it is higher in the tree.
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->SelectedOperationName(), "Zmiana stawek PTU");  // wrapped to the top
  dlg_->Search()->setText("nic takiego");
  // Text with no match leaves the selection where it was.
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->SelectedOperationName(), "Zmiana stawek PTU");
  dlg_->Search()->clear();
  // An empty search text also leaves the selection unchanged.
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->SelectedOperationName(), "Zmiana stawek PTU");
}

// Selecting a group item shows no sheet: ActiveSheetNumber becomes -1 and Label0 shows the group's
// name. Sheet 125, which has no page, cannot be selected.
TEST_F(TOperationsDlgTest, GroupShowsNoSheet) {
  ASSERT_TRUE(dlg_->SelectOperation(23));
  EXPECT_EQ(dlg_->ActiveSheetNumber(), 23);
  dlg_->Search()->setText("Błędy");
  dlg_->SearchButton()->click();
  EXPECT_EQ(dlg_->ActiveSheetNumber(), -1);
  EXPECT_EQ(dlg_->Label0()->text(), "Błędy");
  EXPECT_FALSE(dlg_->SelectOperation(125));
}

TEST_F(TOperationsDlgTest, ClockPageSetsPrinterClockAndShowsThePacket) {
  ASSERT_TRUE(dlg_->SelectOperation(1));
  auto* page = dlg_->PageBySheetNumber(1);
  auto* edit = page->findChild<QDateTimeEdit*>("DateAndTime");
  // The year 2027 ends up as "27" in the packet below. The order is year, month, day, hour,
  // minute, second, each two digits.
  const QDateTime wanted(QDate(2027, 5, 6), QTime(7, 8, 9));
  edit->setDateTime(wanted);
  page->findChild<QPushButton*>("ButtonSend")->click();
  // The streamed message is evaluated only when the assertion fails, so front() is read only from
  // a non-empty list.
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  // The offset is taken after the send, so it can differ slightly from what the dialog sent. The
  // 10 s tolerance and the wait absorb that gap.
  const double offset = static_cast<double>(QDateTime::currentDateTime().secsTo(wanted));
  EXPECT_TRUE(testing::WaitFor([&] { return emu_->State().clockOffset > offset - 10; }));
  EXPECT_NEAR(static_cast<double>(emu_->State().clockOffset), offset, 10.0);
  // The page for sheet 47 shows what was last sent, in Short notation. The expected text is built
  // with the same BuildPacket and ToNotation calls, so the test checks the page uses them rather
  // than fixing the exact characters.
  auto* sent = dynamic_cast<frames::TSentSequenceFrame*>(dlg_->PageBySheetNumber(47));
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->Sequence()->toPlainText().toStdString(),
            protocol::ToNotation(protocol::BuildPacket("27;05;06;07;08;09$c"),
                                 protocol::NotationTable::Short));

  // The answer to a query shows in "Sekwencja odebrana".
  ASSERT_TRUE(dlg_->SelectOperation(23));
  // Read on sheet 23 queries the printer's clock. The answer shows in the page of sheet 57.
  dlg_->PageBySheetNumber(23)->findChild<QPushButton*>("ButtonRead")->click();
  auto* received = dynamic_cast<frames::TReadSequenceFrame*>(dlg_->PageBySheetNumber(57));
  // The reply writes fields without leading zeros ("5" for May). Seconds are left out of the check
  // because the clock keeps running.
  EXPECT_TRUE(received->Sequence()->toPlainText().startsWith("<ESC>P1#C27;5;6;7;8;"))
      << received->Sequence()->toPlainText().toStdString();
}

// An exchange that gets no answer must produce one error and leave the dialog open and its tree
// enabled.
TEST_F(TOperationsDlgTest, FailedActionLeavesTheDialogUsable) {
  ASSERT_TRUE(dlg_->SelectOperation(23));
  emu_->InjectFault(emulator::TFault::NoAnswer);
  auto* read = dlg_->PageBySheetNumber(23)->findChild<QPushButton*>("ButtonRead");
  read->click();
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_TRUE(dlg_->isVisible());
  EXPECT_TRUE(dlg_->Tree()->isEnabled());
  // The second read adds no error, so the injected fault is expected to hit only the first
  // exchange.
  read->click();
  EXPECT_EQ(framePrompts_.errors.size(), 1u) << framePrompts_.errors.back();
}

// Pages are made on first use. A translator set later is applied at once to pages that already
// exist, and then to each new page as it is made.
TEST_F(TOperationsDlgTest, PagesAreMadeOnFirstUseTranslatedAndKeepTheirInputs) {
  auto pageNamed = [this](const char* name) {
    return dlg_->findChild<frames::TBasicFrame*>(QString::fromLatin1(name));
  };
  // No page exists before it is needed; one made before the translator is
  // set is translated then.
  EXPECT_EQ(pageNamed("SentSequenceFrame"), nullptr);
  EXPECT_EQ(pageNamed("ReadDateAndTimeFrame"), nullptr);
  // Asking for sheet 47's page makes it, so exactly one page exists when the translator is set.
  ASSERT_NE(dlg_->PageBySheetNumber(47), nullptr);
  std::vector<QString> translated;
  dlg_->SetPageTranslator([&](QWidget* page) { translated.push_back(page->objectName()); });
  EXPECT_EQ(translated, (std::vector<QString>{"SentSequenceFrame"}));

  // Selecting sheet 23 makes its page, passes it through the translator and puts it under the page
  // control's current widget.
  ASSERT_TRUE(dlg_->SelectOperation(23));
  EXPECT_EQ(translated.back(), "ReadDateAndTimeFrame");
  ASSERT_NE(pageNamed("ReadDateAndTimeFrame"), nullptr);
  EXPECT_EQ(dlg_->PageControl()->currentWidget()->findChild<frames::TBasicFrame*>(),
            pageNamed("ReadDateAndTimeFrame"));

  // A value typed on sheet 1 survives switching to sheet 23 and back. The page is kept, not
  // remade, which the single translation of "SetDateAndTimeFrame" confirms.
  ASSERT_TRUE(dlg_->SelectOperation(1));
  auto* edit = dlg_->PageBySheetNumber(1)->findChild<QDateTimeEdit*>("DateAndTime");
  const QDateTime typed(QDate(2030, 1, 2), QTime(3, 4, 5));
  edit->setDateTime(typed);
  ASSERT_TRUE(dlg_->SelectOperation(23));
  ASSERT_TRUE(dlg_->SelectOperation(1));
  EXPECT_EQ(dlg_->PageBySheetNumber(1)->findChild<QDateTimeEdit*>("DateAndTime")->dateTime(),
            typed);
  EXPECT_EQ(std::count(translated.begin(), translated.end(), "SetDateAndTimeFrame"), 1);
  // Hidden pages are out of the tree but are made when asked for.
  EXPECT_FALSE(dlg_->SelectOperation(60));
  ASSERT_NE(dlg_->PageBySheetNumber(60), nullptr);
  EXPECT_EQ(dlg_->PageBySheetNumber(60)->objectName(), "TimeMeasurementFrame");
  EXPECT_FALSE(controller::DecimalSeparator::Override());
}

// Making the receipt opening page on sheet 7 also makes the lines pages on sheets 8 and 139 and
// links them to it.
TEST_F(TOperationsDlgTest, OpeningPagesTellTheLinesPagesWhatIsOpen) {
  // Making the receipt opening page makes and links its partners.
  ASSERT_TRUE(dlg_->SelectOperation(7));
  auto* lines = dynamic_cast<frames::TLinesPage*>(dlg_->PageBySheetNumber(8));
  auto* pharmacy = dynamic_cast<frames::TLinesPage*>(dlg_->PageBySheetNumber(139));
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(pharmacy, nullptr);
  // Before anything is sent, no document is open.
  EXPECT_EQ(lines->OpenDocument(), frames::TOpenDocument::None);
  // Sending from sheet 7 tells both lines pages that a receipt is open.
  dlg_->PageBySheetNumber(7)->findChild<QPushButton*>("ButtonSend")->click();
  ASSERT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(lines->OpenDocument(), frames::TOpenDocument::Receipt);
  EXPECT_EQ(pharmacy->OpenDocument(), frames::TOpenDocument::Receipt);
  // The emulator's model must also show an open transaction, so it is polled until it does.
  EXPECT_TRUE(testing::WaitFor([this] {
    return emu_->WithModel([](emulator::TPrinterModel& m) { return m.Transaction().open; });
  }));
}

// The header page refreshes its preview from its values each time its sheet is shown, not when the
// values are set.
TEST_F(TOperationsDlgTest, TheHeaderPageShowsItsValuesWhenItsSheetIsShown) {
  ASSERT_TRUE(dlg_->SelectOperation(145));
  auto* page = dynamic_cast<frames::TPrintoutHeaderFrame*>(dlg_->PageBySheetNumber(145));
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(dlg_->SelectOperation(1));
  // While the sheet is away its values change, as a restored recording changes them.
  frames::TPrintoutHeader header;
  header.AddField(0, 1, "Sklep Pod Lipami");
  header.AddField(2, 3, "Kraków");
  // While sheet 145 is hidden, SetValues leaves the preview unchanged, so it is still empty.
  page->SetValues(frames::HeaderToValues(header, 0));
  EXPECT_EQ(page->Preview(0)->text().trimmed(), "");
  ASSERT_TRUE(dlg_->SelectOperation(145));
  EXPECT_EQ(page->Preview(0)->text().trimmed(), "Sklep Pod Lipami");
  EXPECT_EQ(page->Preview(2)->text().trimmed(), "Kraków");
  EXPECT_EQ(page->Header().lines[2].fields.size(), 1u);

  // Values that describe no header leave an empty one, and no message.
  ASSERT_TRUE(dlg_->SelectOperation(1));
  // A lone grid value for row 1, column 0 describes no header. Showing the sheet then gives an
  // empty header and no error.
  page->SetValues({{frames::GridKey(frames::kHeaderLinesGrid, 1, 0), "x"}});
  ASSERT_TRUE(dlg_->SelectOperation(145));
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  EXPECT_EQ(page->Preview(0)->text().trimmed(), "");
  EXPECT_TRUE(page->Header().lines[0].fields.empty());
}

TEST_F(TOperationsDlgTest, PrinterSettingsAreReadWhenTheirSheetIsFirstShown) {
  // Parameter 64 is set to "0" directly through `kx_` before the sheet is first shown.
  kx_->Send(controller::ParametersProgram({{64, "0"}}));
  ASSERT_TRUE(dlg_->SelectOperation(74));
  // The first showing tells the user the current values must be read, then reads them.
  EXPECT_EQ(framePrompts_.messages,
            (std::vector<std::string>{"Przed zmianami program musi odczytać\r\nbieżące wartości "
                                      "parametrów pracy drukarki."}));
  EXPECT_TRUE(framePrompts_.errors.empty()) << framePrompts_.errors.front();
  auto* page = dynamic_cast<frames::TPrinterSettingsFrame*>(dlg_->PageBySheetNumber(74));
  ASSERT_NE(page, nullptr);
  // Column 2 of parameter 64's row shows the read value with its label.
  EXPECT_EQ(page->Grid()->item(page->RowOf(64), 2)->text(), "0 – 57 mm");
  // Once read, showing the sheet again asks nothing.
  ASSERT_TRUE(dlg_->SelectOperation(1));
  ASSERT_TRUE(dlg_->SelectOperation(74));
  // Once the read has succeeded, later showings neither ask nor read again.
  EXPECT_EQ(framePrompts_.messages.size(), 1u);
}

// With no answer, the message is still shown and one error follows. Its text must start with the
// given sentence.
TEST_F(TOperationsDlgTest, AFailedSettingsReadSaysTheValuesAreMissing) {
  emu_->InjectFault(emulator::TFault::NoAnswer);
  ASSERT_TRUE(dlg_->SelectOperation(74));
  EXPECT_EQ(framePrompts_.messages.size(), 1u);
  ASSERT_EQ(framePrompts_.errors.size(), 1u);
  EXPECT_EQ(
      framePrompts_.errors[0].rfind("Nie powiodło się odczytanie parametrów pracy drukarki.", 0),
      0u)
      << framePrompts_.errors[0];
  // The next time the sheet is shown the page tries again, and now reads them.
  ASSERT_TRUE(dlg_->SelectOperation(1));
  // A failed read is retried on the next showing: a second message appears, no new error, and the
  // page then has its parameters.
  ASSERT_TRUE(dlg_->SelectOperation(74));
  EXPECT_EQ(framePrompts_.messages.size(), 2u);
  EXPECT_EQ(framePrompts_.errors.size(), 1u) << framePrompts_.errors.back();
  auto* page = dynamic_cast<frames::TPrinterSettingsFrame*>(dlg_->PageBySheetNumber(74));
  EXPECT_TRUE(page->HasReadParameters());
}

TEST_F(TOperationsDlgTest, ARecordedFiscalizationKeepsBothFormattedAddresses) {
  ASSERT_TRUE(dlg_->SelectOperation(4));
  auto* page = dynamic_cast<frames::TDeclaredPage*>(dlg_->PageBySheetNumber(4));
  ASSERT_NE(page, nullptr);
  // Both addresses hold ESC control bytes and a newline. The test checks they come back byte for
  // byte after a capture and restore.
  const std::string office = "\x1B+\x1B|Urząd Skarbowy\n\x1B>ul. Długa 1";
  const std::string service = "\x1B|Serwis Kas\nul. Krótka 2";
  page->SetValues({{"TaxOfficeAddress", office}, {"ServicePointAddress", service}});
  // What editing a recorded operation does: the sheet's controls kept, then put back.
  const auto controls = sequences::CaptureSnapshot(dlg_->SheetByNumber(4));
  page->SetValues({{"TaxOfficeAddress", "inny"}, {"ServicePointAddress", ""}});
  sequences::RestoreSnapshot(dlg_->SheetByNumber(4), 4, controls);
  EXPECT_EQ(page->Values().at("TaxOfficeAddress"), office);
  EXPECT_EQ(page->Values().at("ServicePointAddress"), service);
}

TEST(DocTypesDlg, ChoiceAndCancel) {
  // The GUI application object must exist before any widget is made.
  testing::GuiApp();
  TDocTypesDlg dlg;
  dlg.show();
  EXPECT_EQ(dlg.windowTitle(), "Typy dokumentów");
  ASSERT_EQ(dlg.TypesLB()->count(), 3);
  // Row 2 gives result 3: the result is the row index plus one.
  dlg.TypesLB()->setCurrentRow(2);
  dlg.Choose();
  EXPECT_EQ(dlg.Result(), 3);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Showing the dialog again resets Result to 0 until a new choice is made.
  dlg.show();
  EXPECT_EQ(dlg.Result(), 0);
  // The cancel button is found by its text, which rejects the dialog and leaves Result at 0.
  for (QPushButton* b : dlg.findChildren<QPushButton*>()) {
    if (b->text() == "Anuluj") {
      b->click();
    }
  }
  EXPECT_EQ(dlg.Result(), 0);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);

  // A type without its editor cannot be chosen.
  dlg.SetAvailableTypes({1, 3});
  dlg.show();
  EXPECT_EQ(dlg.TypesLB()->currentRow(), 0);
  EXPECT_FALSE(dlg.TypesLB()->item(1)->flags() & Qt::ItemIsEnabled);
  dlg.TypesLB()->setCurrentRow(1);
  // Choosing a disabled row does nothing: Result stays 0 and the dialog stays open.
  dlg.Choose();
  EXPECT_EQ(dlg.Result(), 0);
  EXPECT_TRUE(dlg.isVisible());
  // An enabled row can still be chosen after that, giving type 3.
  dlg.TypesLB()->setCurrentRow(2);
  dlg.Choose();
  EXPECT_EQ(dlg.Result(), 3);
}

}  // namespace
}  // namespace kestra::workspace
