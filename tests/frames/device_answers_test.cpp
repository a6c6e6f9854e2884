// Copyright (c) 2026 Kestra workbench developers.
// The answers of the status, information and device control pages decoded into
// their lines, without a window or a printer: one row per request kind and
// variant, damaged answers included; the JWS of an e-document; the server
// certificate's encryption checked against the openssl command line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frames/answer_checks.h"
#include "frames/device_answers.h"
#include "protocol/errors.h"
#include "protocol/online_codecs.h"
#include "protocol/packet.h"
#include "protocol/text.h"

namespace kestra::frames {
namespace {

using protocol::BuildPacket;
using protocol::kAddFrame;
using protocol::kSendNormal;

// Exact whole-line match, not a substring search. "Ilość faktur: 2" does not match "Ilość faktur:
// 20", so a value with an extra trailing digit still fails.
bool Has(const TLines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Joins the decoded lines into one text. Failure messages then show everything the decoder
// produced, and whole outputs can be compared as one string.
std::string Dump(const TLines& lines) {
  return JoinLines(lines);
}

// --- Cash desk information ---------------------------------------------------------

// A status layout answer: error 0, fiscal, no receipt, last sale fine, RAM
// resets 3, last record 26-1-31, rates A 23.00, B exempt, C unused, 12
// receipts, three totalizers, Z 1.50 (not with the first parameter 2), cash
// 99.00, then `tail`.
ByteString StatusAnswer(const std::string& first, const std::string& exempt,
                        const std::string& unused, const std::string& tail) {
  // With the first parameter "2" the "1.50/" field is left out, so 99.00 moves into that slot and
  // `tail` starts one field earlier. For example, StatusAnswer("2", "23.00", "8.00", "7.00/EMU 1")
  // ends "...0.00/99.00/7.00/EMU 1", so 7.00 is read as the fees.
  return first + "#X0;1;0;1;0;3;26;1;31/23.00/" + exempt + "/" + unused + "/12/10.00/5.00/0.00/" +
         (first == "2" ? "" : "1.50/") + "99.00/" + tail;
}

// One row of the table. `item` picks the request kind and variant passed to
// DecodeCashDeskInformation. Every `present` line must appear exactly, and no `absent` line may
// appear.
struct CashCase {
  const char* name;
  int item;
  ByteString answer;
  std::vector<std::string> present;
  std::vector<std::string> absent;
};

class CashDeskTest : public ::testing::TestWithParam<CashCase> {};

// Each expected line is checked on its own, so one failing row reports every missing or unwanted
// line together with the full decoded text.
TEST_P(CashDeskTest, DecodesItsLines) {
  const CashCase& c = GetParam();
  // Only the lines are checked here; the lastStatusError flag has its own test below.
  const TLines lines = DecodeCashDeskInformation(c.item, c.answer).lines;
  for (const auto& l : c.present) {
    EXPECT_TRUE(Has(lines, l)) << c.name << ": no \"" << l << "\" in\n" << Dump(lines);
  }
  for (const auto& l : c.absent) {
    EXPECT_FALSE(Has(lines, l)) << c.name << ": \"" << l << "\" in\n" << Dump(lines);
  }
}

// Items 0 and 1 decode the same packet differently. With seven rates and an exempt rate, the field
// after the totalizers is read as cash and 99.00 becomes the fees, so no Z line appears. Item 6
// uses kSendNormal, so its checksum is verified. Item 9 also accepts a body that has no frame. A
// truncated answer still yields its labels, with empty values.
const CashCase kCashCases[] = {
    {"#u with an exempt rate still shows Z",
     0,
     BuildPacket(StatusAnswer("1", "98.99", "99.99", "EMU 1"), kAddFrame),
     {"Ostatni błąd: <brak>", "Drukarka jest zafiskalizowana: TAK",
      "Paragon lub faktura jest otwarta: NIE", "Ilość zerowań RAM: 3",
      "Data ostatniego zapisu do pamięci fiskalnej: 26-1-31", "PTU A: 23.00%", "PTU B: ZW",
      "PTU C: Stawka nieużywana", "Ilość paragonów: 12", "Totalizer A: 10.00", "Totalizer C: 0.00",
      "Totalizer Z: 1.50", "Gotówka w kasie: 99.00", "Numer unikatowy: EMU 1"},
     {}},
    {"#u seven rates: an exempt rate hides Z",
     1,
     BuildPacket(StatusAnswer("1", "98.99", "99.99", "EMU 1"), kAddFrame),
     {"PTU B: ZW", "Gotówka w kasie: 1.50", "Suma opłat: 99.00", "Numer unikatowy: EMU 1"},
     {"Totalizer Z: 1.50"}},
    {"#s markers are 100 and 101",
     2,
     BuildPacket(StatusAnswer("1", "100.00", "101.00", "EMU 1"), kAddFrame),
     {"PTU B: ZW", "PTU C: Stawka nieużywana", "Gotówka w kasie: 1.50"},
     {"Totalizer Z: 1.50"}},
    {"#s with the first parameter 2 has no Z",
     4,
     BuildPacket(StatusAnswer("2", "23.00", "8.00", "7.00/EMU 1"), kAddFrame),
     {"PTU B: 23.00%", "PTU C: 8.00%", "Gotówka w kasie: 99.00", "Suma opłat: 7.00",
      "Numer unikatowy: EMU 1"},
     {"Totalizer Z: 1.50", "Totalizer Z: 99.00"}},
    {"22#s checked with its checksum, fees before the number",
     6,
     BuildPacket(StatusAnswer("2", "100.00", "101.00", "3.00/EMU 1"), kSendNormal),
     {"Suma opłat: 3.00", "Numer unikatowy: EMU 1"},
     {}},
    {"24#s additional information",
     5,
     BuildPacket("24#X26;1;1;12;1818;0;1.00/2.00/0.00/0.00/0.00/0.00/0.00/", kSendNormal),
     {"Data fiskalizacji: 26-1-1", "Liczba zapisanych rekordów dobowych: 12",
      "Liczba wolnych rekordów w pamięci fiskalnej: 1818", "Liczba towarów zablokowanych: 0",
      "Aktualna wartość paragonu w stawce B: 2.00", "Aktualna wartość paragonu w stawce G: 0.00"},
     {}},
    {"50#s first form",
     8,
     BuildPacket("50#X17/1/2/", kSendNormal),
     {"Ilość dokumentów: 17", "Zerowe totalizery drukarki: TAK", "Ilość faktur: 2"},
     {}},
    {"50#s second form, decoded as received",
     9,
     BuildPacket("50#X17/2/", kSendNormal),
     {"Liczba dokumentów pomniejszona o liczbę faktur: 17", "Ilość faktur: 2"},
     {}},
    {"50#s second form without a frame at all", 9, "50#X5/0/", {"Ilość faktur: 0"}, {}},
    {"51#s counters",
     10,
     BuildPacket("51#X0/20/4/11/1/3/0/0/0/0/0/0/0/0/0/0/11/1/0/0/0/", kSendNormal),
     {"Zerowe totalizery drukarki: NIE", "Ilość dokumentów: 20",
      "Ilość paragonów lub numer ostatniego paragonu: 11",
      "Nr JPK ostatniego dokumentu niefiskalnego lub ilość dokumentów niefiskalnych w pamięci "
      "chronionej: 0"},
     {}},
    {"missing fields read as empty",
     3,
     BuildPacket("2#X0;1", kSendNormal),
     {"Ostatni błąd: <brak>", "Paragon lub faktura jest otwarta: NIE",
      "Ilość paragonów: ", "Numer unikatowy: "},
     {}},
};

// Each row becomes its own test case under the Device prefix. The row's name shows up in failure
// messages through the stream output.
INSTANTIATE_TEST_SUITE_P(Device, CashDeskTest, ::testing::ValuesIn(kCashCases));

TEST(CashDeskInformation, LastErrorSetsTheControllerFlag) {
  // Error field 0 gives a flag that is present and false.
  const auto ok = DecodeCashDeskInformation(
      0, BuildPacket(StatusAnswer("1", "98.99", "99.99", "X"), kAddFrame));
  ASSERT_TRUE(ok.lastStatusError);
  EXPECT_FALSE(*ok.lastStatusError);
  // A numeric error code sets the flag, and the first line carries the text from ErrorText for
  // that code.
  const auto known = DecodeCashDeskInformation(1, BuildPacket("1#X5;1;0;1;0;3;26;1;1/", kAddFrame));
  ASSERT_TRUE(known.lastStatusError);
  EXPECT_TRUE(*known.lastStatusError);
  EXPECT_EQ(known.lines.front(), "Ostatni błąd: " + ErrorText(5));
  // A non-numeric error field is shown quoted as an unknown error and still counts as an error.
  const auto text =
      DecodeCashDeskInformation(1, BuildPacket("1#Xabc;1;0;1;0;3;26;1;1/", kAddFrame));
  EXPECT_EQ(text.lines.front(), "Ostatni błąd: nieznany błąd \"abc\"");
  EXPECT_TRUE(*text.lastStatusError);
  // The counters carry no error field.
  EXPECT_FALSE(DecodeCashDeskInformation(8, BuildPacket("50#X1/0/0/")).lastStatusError);
}

TEST(CashDeskInformation, ChecksOfTheKindsRefuseDamagedAnswers) {
  // Frame only: an unframed answer is refused, a missing checksum is not asked for.
  EXPECT_THROW(DecodeCashDeskInformation(0, "1#X0;1;0;1;0;3;26;1;1/"),
               protocol::EInvalidPacketFrame);
  // Frame and checksum.
  ByteString bad = BuildPacket("23#X0;1;0;1;0;3;26;1;1/", kSendNormal);
  // Changes the third byte from the end to '1' if it is '0', and to '0' otherwise. The byte
  // therefore always changes, and the checksum no longer matches the body.
  bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
  // Item 3 checks both the frame and the checksum, so the altered packet is refused with the
  // checksum error, not the frame error.
  EXPECT_THROW(DecodeCashDeskInformation(3, bad), protocol::EInvalidPacketCRC);
  // An unframed "24#X" fails the frame check before any field is read.
  EXPECT_THROW(DecodeCashDeskInformation(5, "24#X"), protocol::EInvalidPacketFrame);
}

// --- Device information -------------------------------------------------------------

struct InfoCase {
  const char* name;
  // Selects the information kind passed to DecodeDeviceInformation.
  int item;
  ByteString body;                 // after the checks, checksum still there
  std::vector<std::string> lines;  // the whole decoded text, in order
};

class DeviceInformationTest : public ::testing::TestWithParam<InfoCase> {};

TEST_P(DeviceInformationTest, DecodesItsLines) {
  const InfoCase& c = GetParam();
  // Compares the whole joined text, so extra lines, missing lines and the order of lines all
  // count.
  EXPECT_EQ(Dump(DecodeDeviceInformation(c.item, c.body)), Dump(c.lines)) << c.name;
}

// Each body has already passed the frame checks, so a trailing "AB" is checksum text and must
// never become a field. Display type 5 lists two kinds, 1000 lists none known, and a non-number
// leaves only the heading. An answer with the wrong mnemonic for its kind gives no lines at all.
const InfoCase kInfoCases[] = {
    {"displays 5", 7, "21$I5\rAB", {"Typ wyświetlacza:", "  Wbudowany", "  Sieciowy"}},
    {"displays unknown", 7, "21$I1000\rAB", {"Typ wyświetlacza:", "  Brak informacji"}},
    {"displays not a number", 7, "21$Ixx\rAB", {"Typ wyświetlacza:"}},
    {"general, software register",
     0,
     "0$IEMU\r1.0\r2.0\rSYS\r3\r1\r64\r2\r2097152\rAB",
     {"Nazwa urządzenia: EMU", "Wersja programu: 1.0", "Wersja modułu drukującego: 2.0",
      "Nazwa systemu: SYS", "Wersja systemu: 3", "Liczba wyświetlaczy: 1",
      "Maksymalna liczba znaków w linii bufora wydruku: 64", "Rodzaj urządzenia: kasa softwareowa",
      "Rozmiar pamięci fiskalnej w bajtach: 2097152"}},
    {"general, other code: no line",
     0,
     "0$Ia\rb\rc\rd\re\rf\rg\r7\rh\rAB",
     {"Nazwa urządzenia: a", "Wersja programu: b", "Wersja modułu drukującego: c",
      "Nazwa systemu: d", "Wersja systemu: e", "Liczba wyświetlaczy: f",
      "Maksymalna liczba znaków w linii bufora wydruku: g",
      "Rozmiar pamięci fiskalnej w bajtach: h"}},
    {"drawer", 9, "4$I0\rAB", {"Stan szuflady: otwarta"}},
    {"drawer not handled", 9, "4$I5\rAB", {"Stan szuflady: nie obsługiwane"}},
    {"printing",
     8,
     "3$I1.0\r64\r72\r1\r2\r0\rAB",
     {"Wersja modułu drukującego: 1.0", "Maksymalna liczba znaków w linii: 64",
      "Szerokość wydruku w [mm]: 72", "Czcionka: powiększona",
      "Obcinacz papieru: częściowe obcięcie", "Ilość papieru: poniżej poziomu krytycznego"}},
    {"protected memory",
     11,
     "210#X1;PM-1\r17;1;100;200;AB",
     {"Numer pamięci chronionej: 1", "Etykieta pamięci chronionej: PM-1", "Ostatni JPKID: 17",
      "Pierwszy raport dobowy w pamięci chronionej: 1", "Ilość wolnego miejsca w pamięci: 100",
      "Pojemność pamięci: 200"}},
    {"maker options",
     14,
     "51$IU1\rF1\r5/MAC\rCPD\rAB",
     {"Numer unikatowy: U1", "Numer fabryczny: F1",
      "Opcje producenta:", "    Obsługa funkcji aptecznych: Tak",
      "    Obsługa funkcji bileterki: Nie", "    1830 raportów dobowych: Tak",
      "    Obsługa szerokości głowicy 3\": Nie", "Adres MAC: MAC", "Adres serwera CPD: CPD"}},
    {"fiscalization",
     15,
     "11$I2\r2026-01-01\r123\rE1\rPM\r6\r1\r9\rAB",
     {"Status: Tryb \"tylko odczyt\"", "Data fiskalizacji: 2026-01-01", "Numer NIP: 123",
      "Numer ewidencyjny: E1", "Identyfikator pamięci chronionej: PM", "Typ urządzenia: Wolnocłowe",
      "Typ numeracji paragonów: Dobowy", "Typ własności: Nieznany"}},
    {"features",
     16,
     "52$I16\r0\r0\r0\r0\r0\r0\rFFFF\rAB",
     {"Czas w pamięci chronionej w trybie mieszanym:", "  starsze zapisy z dokładnością do 1s",
      "  zapisy po aktualizacji z dokładnością do 1ms", "Obsługa HalvernApi",
      "Obsługa eParagonów"}},
    {"battery",
     5,
     "20$I0\r12000\r7400\r3100\r9\r1\r80\rAB",
     {"Tryb zasilania: praca na akumulatorze", "Napięcie zasilacza [mV]: 12000",
      "Napięcie akumulatora [mV]: 7400", "Napięcie baterii do podtrzymania RAM/zegara [mV]: 3100",
      "Stan akumulatora: akumulator uszkodzony",
      "Status baterii podtrzymującej RAM / zegar: kwalifikuje się do naładowania",
      "Poziom naładowania akumulatora [%]: 80"}},
    {"wrong mnemonic leaves the output empty", 12, "5$I7\rAB", {}},
    {"missing fields read as empty", 12, "6$I", {"Ilość towarów w bazie: "}},
};

// Instantiates one test per information row.
INSTANTIATE_TEST_SUITE_P(Device, DeviceInformationTest, ::testing::ValuesIn(kInfoCases));

TEST(DeviceInformation, AFeatureFieldThatIsNoHexNumberIsAConversionError) {
  try {
    // The second field, "zz", is not hexadecimal, so decoding the feature flags fails with a
    // conversion error instead of producing lines.
    DecodeDeviceInformation(16, "52$I10\rzz\r");
    // Reached only when no exception was thrown at all.
    FAIL() << "no error";
  } catch (const protocol::EConvertError& e) {
    // The message quotes the offending field text in parentheses.
    EXPECT_EQ(std::string(e.what()), "Invalid hex string (zz)");
  }
}

// --- Small readouts ---------------------------------------------------------------------

TEST(SmallReadouts, DecodeTheirFields) {
  // With true, the "#V" answer gives three slash-separated fields ended by ESC. With false, the
  // "#R" answer gives two.
  EXPECT_EQ(Dump(DecodeVersion(true, "1#V1.0/2.0/TERMICZNY\x1b")),
            "Wersja modułu fiskalnego: 1.0\nWersja modułu aplikacyjnego: 2.0\n"
            "Typ mechanizmu drukującego: TERMICZNY");
  EXPECT_EQ(Dump(DecodeVersion(false, "1#REMU/1.00\x1b")),
            "Typ drukarki: EMU\nWersja oprogramowania: 1.00");
  // The version-two mnemonic does not match the false form, so nothing is decoded.
  EXPECT_TRUE(DecodeVersion(false, "1#V1/2/3\x1b").empty());
  // The first field chooses blocked or not blocked, and the second field is the rate shown after
  // it.
  EXPECT_EQ(DecodeSalePossibility("1$G0/23.00/AB"),
            "Towar nie jest zablokowany. Stawka PTU = 23.00");
  EXPECT_EQ(DecodeSalePossibility("1$G1/ZW/AB"), "Towar jest zablokowany. Stawka PTU = ZW");
  // A first field other than 0 or 1, or an answer without "$G", gives the no-answer text.
  EXPECT_EQ(DecodeSalePossibility("1$G7/AB"), "Brak odpowiedzi");
  EXPECT_EQ(DecodeSalePossibility("1#X"), "Brak odpowiedzi");
  // Returns the text between the marker and the next '/'. It is empty when the field is empty or
  // when the marker is missing.
  EXPECT_EQ(FieldAfter("@dc12/AB", "@dc"), "12");
  EXPECT_EQ(FieldAfter("@p/AB", "@p"), "");
  EXPECT_EQ(FieldAfter("#X", "@p"), "");
  // The "?e" answer carries a flag field, then the printout number. The flags are turned into four
  // yes/no lines in a fixed order.
  EXPECT_EQ(Dump(DecodeEReceiptState("?e5/17/AB")),
            "Numer wydruku: 17\ne-paragon został wysłany: Tak\n"
            "Paragon został wydrukowany: Nie\ne-paragon dodano do późniejszego wysłania: Tak\n"
            "Wymagane jest pobranie nowego numeru KID MF: Nie");
  EXPECT_EQ(SelfTestResult("\x1bP#T0\x1b\\"), "Błąd");
  EXPECT_EQ(SelfTestResult("\x1bP#T1\x1b\\"), "OK");
  EXPECT_EQ(SelfTestResult("\x1bP#T\x1b\\"), "Test nie został wykonany");
  EXPECT_EQ(SelfTestResult("\x1bP1#X\x1b\\"), "Test nie został wykonany");
}

TEST(SmallReadouts, LastDailyReportRatesAndVersions) {
  // The unique number and the report time are separated by CR. The zero fields added below fill
  // every count before the rates.
  std::string fields = "101#XU1\r2026-01-01 23:59\r3/";
  for (int i = 0; i < 11 + 10 + 8; ++i)
    fields += "0/";
  const std::string tail =
      "0/0/11/20/0/0/0.00/23.00/98.99/99.99/8.00/5.00/0.00/99.99/PLN\r"
      "2026-01-01 08:00\r2026-01-01 20:00\r";
  // In the tail, 98.99 and 99.99 are the exempt and unused markers, as in the status answers.
  // 23.00 lands on rate A only if the decoder skips exactly the fields built above.
  const TLines first = DecodeLastDailyReport(false, fields + tail);
  EXPECT_TRUE(Has(first, "Numer unikatowy: U1")) << Dump(first);
  EXPECT_TRUE(Has(first, "PTU A: 23.00%")) << Dump(first);
  EXPECT_TRUE(Has(first, "PTU B: ZW"));
  EXPECT_TRUE(Has(first, "PTU C: nieużywana"));
  EXPECT_TRUE(Has(first, "Waluta: PLN"));
  EXPECT_TRUE(Has(first, "Data i czas ostatniej sprzedaży: 2026-01-01 20:00"));
  // The first version has no pharmacy-invoice fee line.
  EXPECT_FALSE(Has(first, "Suma opłat dla faktur aptecznych: 0"));
  // The second version has eight more fields, the pharmacy invoices' fees.
  std::string second = fields;
  // Eight more zero fields shift the tail by eight places. "PTU B: ZW" still appearing below shows
  // that version two reads those eight extra fields before the rates.
  for (int i = 0; i < 8; ++i)
    second += "0/";
  const TLines two = DecodeLastDailyReport(true, second + tail);
  EXPECT_TRUE(Has(two, "Suma opłat dla faktur aptecznych: 0"));
  EXPECT_TRUE(Has(two, "PTU B: ZW")) << Dump(two);
  // A "102#Y" answer does not have the expected mnemonic and decodes to no lines.
  EXPECT_TRUE(DecodeLastDailyReport(false, "102#Y").empty());
}

// --- Last receipt ------------------------------------------------------------------------

TEST(LastReceipt, PiecesGoToTheirTabs) {
  using Tab = TLastReceiptPiece::Tab;
  // The number before "?l" is the piece kind; it decides the tab and the field labels. Codes the
  // decoder knows are shown with their names, and unknown codes are shown as received.
  const struct {
    const char* name;
    ByteString body;
    Tab tab;
    std::vector<std::string> lines;
  } cases[] = {
      {"payment form",
       "3?l1/1/12.50/Visa\r",
       Tab::PaymentForms,
       {"--- Numer pozycji: 1 ---", "Rodzaj formy płatności: 1 - Karta", "Kwota: 12.50",
        "Nazwa: Visa"}},
      {"deposit",
       "2?l1/B1\r2\r0.50/1.00/",
       Tab::Deposits,
       {"--- Numer pozycji: 1 ---", "Kod opakowania zwrotnego: B1", "Ilość: 2", "Cena: 0.50",
        "Wartość brutto: 1.00"}},
      {"pharmacy item skips a field",
       "9?l1/Apap\r\r1\rA/3.00/3.00/1.00/R1\r0/0/0.00/\r0/3.00/x/-3/",
       Tab::Lines,
       {"--- Numer pozycji: 1 ---", "Nazwa: Apap", "Kod towaru: ", "Ilość: 1", "PTU: A",
        "Cena: 3.00", "Brutto: 3.00", "Opłata: 1.00", "Recepta: R1", "Rodzaj rabatu: 0 - brak",
        "Numer opisu rabatu: 0", "Rabat: 0.00", "Nazwa rabatu: ", "Sumaryczny rabat procentowy: 0",
        "Wartość po sumarycznych rabatach: 3.00",
        "Szczegółowy typ pozycji: STORNO pozycji aptecznej"}},
      {"cashback", "8?l5.00\r", Tab::Transaction, {"Kwota cashback: 5.00"}},
      {"unknown value kept as received",
       "3?l1/42/1.00/X\r",
       Tab::PaymentForms,
       {"--- Numer pozycji: 1 ---", "Rodzaj formy płatności: 42", "Kwota: 1.00", "Nazwa: X"}},
      {"unknown kind ignored", "77?l1/2/", Tab::None, {}},
      {"kind that is no number ignored", "1;0?l1/2/", Tab::None, {}},
  };
  for (const auto& c : cases) {
    // Each body is wrapped with kSendNormal, so the decoder's frame and checksum checks pass.
    const auto piece = DecodeLastReceipt(BuildPacket(c.body, kSendNormal));
    // Even unknown or non-numeric kinds return a piece, with Tab::None and no lines. An empty
    // result is left for answers that hold no data.
    ASSERT_TRUE(piece) << c.name;
    EXPECT_EQ(piece->tab, c.tab) << c.name;
    EXPECT_EQ(Dump(piece->lines), Dump(c.lines)) << c.name;
  }
}

TEST(LastReceipt, SummaryVersionsAddTheirFields) {
  // A kind-0 summary. Its first field, 2, is the receipt state, and the CR-ended fields are texts
  // that are left empty here.
  std::string v0 =
      "0?l2/0/5/2026-01-01 10:00\r17/\r\r/1/0/1/4.50/0/0.00/\r4.50/0/0.00/0.00/"
      "4.50/4.50/";
  for (int i = 0; i < 9; ++i)
    v0 += "0.00/";
  v0 += "\r\r\r\r\r\r\r1.00/0.00/0.00/";
  const auto summary = DecodeLastReceipt(BuildPacket(v0, kSendNormal));
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->tab, TLastReceiptPiece::Tab::Summary);
  EXPECT_TRUE(Has(summary->lines, "Stan paragonu: 2 - zamknięty")) << Dump(summary->lines);
  EXPECT_TRUE(Has(summary->lines, "Razem: 4.50"));
  EXPECT_TRUE(Has(summary->lines, "Reszta w walucie obcej: 0.00"));
  EXPECT_FALSE(Has(summary->lines, "Mobilne: 0.00"));
  // An exact count of 40, so a field gained or lost in the version-0 layout changes the total.
  EXPECT_EQ(summary->lines.size(), 40u);
  // Version 3 (kind 10) adds the fee, mobile payments and vouchers, their names and the NIP.
  const auto pharmacy = DecodeLastReceipt(BuildPacket("10?l", kSendNormal));
  ASSERT_TRUE(pharmacy);
  // 46 lines: 40 from version 0 plus six.
  EXPECT_EQ(pharmacy->lines.size(), 40u + 1 + 2 + 2 + 1);
}

TEST(LastReceipt, NoDataAndDamagedAnswers) {
  // Fewer than 4 characters once the frame and the checksum are gone: the loop ends.
  EXPECT_FALSE(DecodeLastReceipt(BuildPacket("?l", kSendNormal)));
  EXPECT_FALSE(DecodeLastReceipt(BuildPacket("", kSendNormal)));
  // Exactly 4 characters is enough to produce a piece.
  EXPECT_TRUE(DecodeLastReceipt(BuildPacket("1?l1", kSendNormal)));
  // An unframed answer is refused before any length check.
  EXPECT_THROW(DecodeLastReceipt("1?l1/2/3/"), protocol::EInvalidPacketFrame);
}

// --- Events -------------------------------------------------------------------------------

TEST(Events, RecordKinds) {
  // The second argument is the record number printed in the text. The second answer field is the
  // record type, looked up in the event-name table.
  EXPECT_EQ(DecodeEvent("40#X7/1/2026-01-01/", 1), "Rekord nr 1. Raport dobowy");
  EXPECT_EQ(DecodeEvent("40#X7/22/2026-01-01/", 3), "Rekord nr 3. Tablica stawek ulg");
  // An unlisted type and a non-numeric type both give the unknown-record text.
  EXPECT_EQ(DecodeEvent("40#X7/99/x/", 2), "Rekord nr 2. Nieznany typ rekordu");
  EXPECT_EQ(DecodeEvent("40#X7/abc/x/", 2), "Rekord nr 2. Nieznany typ rekordu");
  // No fields after "40#X", or the wrong mnemonic "41#X", gives no result at all rather than a
  // line.
  EXPECT_FALSE(DecodeEvent("40#X", 1));
  EXPECT_FALSE(DecodeEvent("41#X1/1/", 1));
  // The name table has exactly 22 record kinds.
  EXPECT_EQ(EventKindNames().size(), 22u);
}

// --- E-documents -------------------------------------------------------------------------

TEST(EDocument, PieceFieldsAndStatuses) {
  // The data field is everything up to CR, so the '/' inside base64 does not split it. The "xx"
  // after CR is left out.
  const auto p = ParseEDocumentPiece("!e0/1/1/100/0/8/ab/cd+=\rxx");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->status, "0");
  EXPECT_EQ(p->contentKind, "1");
  EXPECT_EQ(p->data, "ab/cd+=");  // base64 may hold "/": the data run up to CR
  // The upper-case mnemonic "!E" is not accepted.
  EXPECT_FALSE(ParseEDocumentPiece("!E0/"));
  // Statuses 0, 1 and 3 give no message text. Every other known status gives its own message, and
  // unknown or empty statuses read as invalid data.
  const struct {
    const char* status;
    const char* text;
  } statuses[] = {{"0", ""},
                  {"1", ""},
                  {"3", ""},
                  {"2", "Brak danych"},
                  {"4", "Niepoprawne parametry"},
                  {"8", "Poprzednie generowanie danych nie zostało jeszcze zakończone"},
                  {"9", "Wystąpił błąd"},
                  {"5", "Odebrano niepoprawne dane"},
                  {"", "Odebrano niepoprawne dane"}};
  for (const auto& s : statuses) {
    EXPECT_EQ(EDocumentStatusText(s.status), s.text) << s.status;
  }
}

TEST(EDocument, DecodesAKnownToken) {
  // The widely published HS256 sample token (no metadata).
  const TJwsContents plain = DecodeJws(
      "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwia"
      "WF0IjoxNTE2MjM5MDIyfQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c");
  EXPECT_EQ(plain.header, "{\"alg\":\"HS256\",\"typ\":\"JWT\"}");
  // No metadata in the header gives an empty string, not an error.
  EXPECT_EQ(plain.metadata, "");
  EXPECT_EQ(plain.payload,
            "{\n  \"iat\": 1516239022,\n  \"name\": \"John Doe\",\n  \"sub\": \"1234567890\"\n}");
  // Made with Python's zlib: metadata asking for DEFLATE, a raw deflated payload.
  const TJwsContents packed = DecodeJws(
      "eyJhbGciOiJFUzI1NiIsImpwa21ldGFkYXRhIjoiZXlKcWNHdHBaQ0k2Tnl3aVkyOXRjSEpsYzNOcGIyNGlPaUpF"
      "UlVaTVFWUkZJbjA9In0.q1bKyyxQslIyNDJW0lHKyczLTFWyilZyzshJTVI4uqeyJC9TKbYWAA.c2ln");
  // The metadata is shown as JSON text. Its DEFLATE setting makes the payload be inflated before
  // formatting, and non-ASCII text survives the round trip.
  EXPECT_EQ(packed.metadata, "{\"jpkid\":7,\"compression\":\"DEFLATE\"}");
  EXPECT_EQ(packed.payload, "{\n  \"linie\": [\n    \"Chleb żytni\"\n  ],\n  \"nip\": \"123\"\n}");
}

TEST(EDocument, BrokenTokensGiveTheirMessages) {
  const struct {
    const char* name;
    std::string token;
    const char* message;
  } cases[] = {
      {"two parts", "eyJhIjoxfQ.eyJhIjoxfQ", "nie ma postaci JWS"},
      {"four parts", "a.b.c.d", "nie ma postaci JWS"},
      {"header not base64url", "e+J.eyJhIjoxfQ.x", "Nagłówek"},
      {"payload not base64url", "eyJhIjoxfQ.!!.x", "Treść e-dokumentu nie jest"},
      {"payload not JSON", "eyJhIjoxfQ.bm90IGpzb24.x", "JSON"},
      {"metadata not base64", "eyJqcGttZXRhZGF0YSI6IiEhISJ9.eyJhIjoxfQ.x", "Metadane"},
      // DEFLATE asked for, the payload is plain JSON.
      {"payload does not inflate",
       "eyJqcGttZXRhZGF0YSI6ImV5SmpiMjF3Y21WemMybHZiaUk2SWtSRlJreEJWRVVpZlE9PSJ9.eyJhIjoxfQ.x",
       "rozpakować"},
  };
  // Each broken token must throw EJwsError. Only a distinctive part of the message is checked, so
  // the rest of the wording can change.
  for (const auto& c : cases) {
    try {
      DecodeJws(c.token);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EJwsError& e) {
      // Uses a substring search, so surrounding text in the message does not matter.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
}

TEST(EDocument, LongAnswersAreShortenedInMessages) {
  // A short answer is returned unchanged.
  EXPECT_EQ(ShortAnswerText("!e0/"), "!e0/");
  const ByteString longAnswer =
      std::string(100, 'a') + std::string(1000, 'b') + std::string(100, 'c');
  // 1200 bytes: the first and last 100 are kept, and the 1000 in between are counted. Counts are
  // written with a space as the thousands separator.
  EXPECT_EQ(ShortAnswerText(longAnswer), std::string(100, 'a') + " < 1 000 not logged bytes > " +
                                             std::string(100, 'c') + " (1 200 bytes)");
}

// --- The server certificate -----------------------------------------------------------------

std::string RunCommand(const std::string& command) {
  std::string out;
  // The unique_ptr's deleter is pclose, so the pipe is closed on every return path.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) {
    return out;
  }
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  // fread returns 0 at EOF or on error, which ends the loop.
  while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) {
    out.append(buffer.data(), n);
  }
  return out;
}

class CertificateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the folder name keeps parallel test processes from sharing files.
    dir_ = std::filesystem::temp_directory_path() / ("kestra_cert_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    pfx_ = (dir_ / "server.pfx").string();
    std::ofstream out(pfx_, std::ios::binary);
    // 12001 bytes: two whole blocks of 5700 and a tail that is no multiple of 3.
    for (int i = 0; i < 12001; ++i) {
      // A fixed, repeatable byte pattern, so the openssl base64 of the file is the same on every
      // run.
      out.put(static_cast<char>((i * 37 + 11) & 0xFF));
    }
  }
  // Removes the folder with the certificate file and the password file written by the openssl
  // test.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path dir_;
  std::string pfx_;
  // 32 characters give the 32-byte key AES-256 uses.
  const ByteString key_ = ByteString("0123456789abcdef0123456789ABCDEF");
};

// PadPassword fills with zero bytes up to the next multiple of 16. It always adds at least one
// byte: 0 becomes 16 and 16 becomes 32.
TEST_F(CertificateTest, PasswordPaddingTable) {
  const struct {
    std::size_t length;
    std::size_t padded;
  } cases[] = {{0, 16}, {1, 16}, {15, 16}, {16, 32}, {17, 32}, {32, 48}};
  for (const auto& c : cases) {
    const ByteString padded = protocol::PadPassword(ByteString(c.length, 'p'));
    EXPECT_EQ(padded.size(), c.padded) << c.length;
    EXPECT_EQ(padded.substr(0, c.length), ByteString(c.length, 'p'));
    // Every byte after the original password must be zero.
    EXPECT_EQ(padded.find_first_not_of('\0', c.length), ByteString::npos) << c.length;
  }
  // PadIv pads a short vector with zero bytes to 16, and cuts a longer one to its first 16 bytes.
  EXPECT_EQ(protocol::PadIv("abc"), ByteString("abc") + ByteString(13, '\0'));
  EXPECT_EQ(protocol::PadIv("0123456789ABCDEFGH"), "0123456789ABCDEF");
}

TEST_F(CertificateTest, MatchesTheOpensslCommandLine) {
  // The passwords cover empty, short, exactly one block, and multi-byte UTF-8.
  for (const std::string password : {"", "tajne", "0123456789abcdef", "hasło z ogonkami!"}) {
    const ByteString iv = "wektor";
    const TCertificateCommand c = CertificateCommand(pfx_, password, iv, key_);
    // The same encryption, done by the openssl program on the padded password.
    const auto plain = dir_ / "password.bin";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // openssl reads it.
    std::ofstream(plain, std::ios::binary) << protocol::PadPassword(password);
    // -nopad because the password is already a multiple of 16 bytes. -K and -iv take hex, hence
    // BytesToHex.
    const std::string expected =
        RunCommand("openssl enc -aes-256-cbc -nopad -K " + protocol::BytesToHex(key_) + " -iv " +
                   protocol::BytesToHex(protocol::PadIv(iv)) + " -in " + plain.string() +
                   " | openssl base64 -A");
    // -A puts the base64 on one line, as the command body carries it.
    const std::string pfx64 = RunCommand("openssl base64 -A -in " + pfx_);
    // If the openssl program is missing, both outputs are empty. This check stops the test with a
    // clear message instead of a confusing mismatch.
    ASSERT_FALSE(expected.empty()) << "openssl did not run";
    // The body is the marker, the certificate file in base64, CR, the encrypted padded password in
    // base64, CR, and the padded vector in base64, CR.
    EXPECT_EQ(c.body, "@NASCP" + pfx64 + "\r" + expected + "\r" +
                          protocol::Base64Encode(protocol::PadIv(iv)) + "\r")
        << "password \"" << password << "\"";
  }
}

TEST_F(CertificateTest, ThePlaceholderShowsLengthsOnly) {
  const TCertificateCommand c = CertificateCommand(pfx_, "tajne-haslo", "iv", key_);
  EXPECT_EQ(c.shownAs.find("tajne"), std::string::npos);
  EXPECT_EQ(c.shownAs.find(protocol::Base64Encode(ByteString(3, '\x0b'))), std::string::npos);
  // 12001 bytes in base64 take ceil(12001 / 3) * 4 = 4001 * 4 = 16004 characters. Only this length
  // is shown.
  EXPECT_NE(c.shownAs.find("16004 znaków"), std::string::npos) << c.shownAs;
}

TEST_F(CertificateTest, EachFailureHasItsOwnMessage) {
  const std::string missing = (dir_ / "brak.pfx").string();
  try {
    CertificateCommand(missing, "tajne-haslo", "iv", key_);
    FAIL();
  } catch (const EPFXFileNotFound& e) {
    EXPECT_EQ(std::string(e.what()), "Nie znaleziono pliku \"" + missing + "\".");
  }
  try {
    // An empty key is refused with its own exception, even though the file exists.
    CertificateCommand(pfx_, "tajne-haslo", "iv", "");
    FAIL();
  } catch (const EAES256KeyIsEmpty& e) {
    EXPECT_EQ(std::string(e.what()), "Nie powiódł się odczyt klucza AES z urządzenia.");
  }
  // A folder named as the file is no certificate file.
  EXPECT_THROW(CertificateCommand(dir_.string(), "x", "iv", key_), EPFXFileNotFound);
  {
    // The scope closes the stream, so the oversized file is fully written before the command reads
    // it.
    std::ofstream big(dir_ / "big.pfx", std::ios::binary);
    big << std::string(kMaxPfxSize + 1, 'x');
  }
  try {
    CertificateCommand((dir_ / "big.pfx").string(), "tajne-haslo", "iv", key_);
    FAIL();
  } catch (const protocol::EKestraError& e) {
    EXPECT_NE(std::string(e.what()).find("za duży"), std::string::npos);
    EXPECT_EQ(std::string(e.what()).find("tajne"), std::string::npos);
  }
}

TEST(OnlineApiKey, DecodesTheKeyOrSaysWhatIsWrong) {
  const ByteString key(32, '\x42');
  // The base64 key ends at CR, and the "AB" checksum after it is ignored.
  EXPECT_EQ(DecodeOnlineApiKey("@NAAK" + protocol::Base64Encode(key) + "\rAB"), key);
  // A wrong mnemonic, invalid base64, and a key that does not decode to 32 bytes each throw
  // EKestraError.
  EXPECT_THROW(DecodeOnlineApiKey("@NAXX"), protocol::EKestraError);
  EXPECT_THROW(DecodeOnlineApiKey("@NAAK!!!!\r"), protocol::EKestraError);
  EXPECT_THROW(DecodeOnlineApiKey("@NAAK" + protocol::Base64Encode(ByteString(16, 'k')) + "\r"),
               protocol::EKestraError);
}

TEST(Base64, StrictDecoding) {
  // Strict decoding. The length must be a multiple of 4, '=' may only appear at the end, and only
  // the standard alphabet is allowed. An empty input decodes to an empty string and is not a
  // failure.
  EXPECT_EQ(protocol::Base64Decode("YWI="), "ab");
  EXPECT_EQ(protocol::Base64Decode("YQ=="), "a");
  EXPECT_EQ(protocol::Base64Decode(""), "");
  EXPECT_FALSE(protocol::Base64Decode("YWI"));
  EXPECT_FALSE(protocol::Base64Decode("Y=Q="));
  EXPECT_FALSE(protocol::Base64Decode("YW!="));
  // The URL form takes '-' and '_' with no padding: three characters give two bytes. It refuses
  // '+' and '/'.
  EXPECT_EQ(protocol::Base64UrlDecode("-_8"), ByteString("\xfb\xff"));
  EXPECT_FALSE(protocol::Base64UrlDecode("+/8"));
}

TEST(LabelledFields, SplitsAtSlashAndCr) {
  // Fields after the marker are labelled in order. A field beyond the given labels gets "Pole N:
  // ". The "AB" after the last '/' is not a field.
  EXPECT_EQ(Dump(LabelledFields("$dns1.1.1.1/8.8.8.8/AB", "$dns", {"A: "})),
            "A: 1.1.1.1\nPole 2: 8.8.8.8");
  // A missing marker gives no lines.
  EXPECT_TRUE(LabelledFields("#X", "$dns", {"A: "}).empty());
}

}  // namespace
}  // namespace kestra::frames
