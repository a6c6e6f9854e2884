// Copyright (c) 2026 Kestra workbench developers.
// The fiscal memory readout without a window or a printer: every record layout
// as a table of answers and the lines they make, the end records, the record
// counter, damaged answers, and the page's choices turned into commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frames/fiscal_records.h"
#include "protocol/errors.h"
#include "protocol/packet.h"

namespace kestra::frames::fiscal {
namespace {

using Lines = std::vector<std::string>;

// Frames a body the way a normal answer arrives, checksum included, for the decoder to take.
ByteString Answer(const std::string& body) {
  return protocol::BuildPacket(body, protocol::kSendNormal);
}

// Seven lines of `format` ("... %s: %s"), one per rate letter, values in order.
Lines PerRate(const std::string& format, const Lines& values) {
  Lines out;
  for (int i = 0; i < 7; ++i) {
    std::string line = format;
    // The first %s becomes the rate letter and the second the value. A list of any size other than
    // seven uses its first entry for all seven rates.
    line.replace(line.find("%s"), 2, std::string(1, "ABCDEFG"[i]));
    line.replace(line.find("%s"), 2, values.size() == 7 ? values[i] : values.front());
    out.push_back(line);
  }
  return out;
}

// Joins line groups in the order given.
Lines Concat(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& p : parts) {
    out.insert(out.end(), p.begin(), p.end());
  }
  return out;
}

// The three lines every stamped record starts with. The time matches kStamp, and counter is 0 for
// the first record a fresh decoder sees.
Lines Header(const std::string& title, int counter = 0) {
  return {"--- Rekord nr " + std::to_string(counter) + " ---", "Rodzaj rekordu: " + title,
          "Data i czas zapisu: 2026-12-01 21:05:09"};
}

// Stamp fields are separated by semicolons and printed as a date and time. The truncated case
// below shows missing fields left empty in that pattern, giving "2026-12- ::".
const std::string kStamp = "2026;12;01;21;05;09;";
// Seven slash-ended values, one per rate A to G, shown as kSevenValues.
const std::string kSevenSales = "1.00/2.00/3.00/4.00/5.00/6.00/7.00/";
const Lines kSevenValues = {"1.00", "2.00", "3.00", "4.00", "5.00", "6.00", "7.00"};

// One table row: the answer body, the lines it must give, and whether it ends the readout.
struct LayoutCase {
  const char* name;
  std::string body;
  Lines lines;
  bool ends = false;
  bool withoutChecksum = false;  // a cut answer: no checksum to land in its last field
};

class RecordLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Each case uses a fresh decoder, so every stamped record shows number 0.
TEST_P(RecordLayoutTest, AnswerMakesItsLines) {
  const LayoutCase& c = GetParam();
  TRecordDecoder decoder;
  // The cut case is framed with kAddFrame, which per the field comment adds no checksum, so
  // nothing lands after the partial last field.
  const auto record = decoder.Decode(
      c.withoutChecksum ? protocol::BuildPacket(c.body, protocol::kAddFrame) : Answer(c.body));
  EXPECT_EQ(record.lines, c.lines) << c.name;
  EXPECT_EQ(record.ends, c.ends) << c.name;
}

// Stamped bodies are the type, "#X", kStamp, then fields. Type 11 drops four of its fields. In
// type 20, the first mark after the type says whether the estimates field is present. Dates inside
// records are printed as sent, unpadded. The service reason shows text only for known values. Type
// 36 shows a reset-kind line only for kinds it knows. Types 25 and raw kind 0 end the readout. Raw
// type 40 records bring their own number instead of a stamp. Types 14 and 99 give no lines.
const LayoutCase kLayouts[] = {
    {"10 daily report", "10#X" + kStamp + "5;1;2;2.50/" + kSevenSales,
     Concat({Header("Dane raportu dobowego"),
             {"Ilość paragonów: 5", "Ilość anulowanych paragonów: 1",
              "Ilość zmian w bazie towarowej: 2", "Wartość anulowanych paragonów: 2.50"},
             PerRate("Wartość sprzedaży w stawce %s: %s", kSevenValues)})},
    {"11 rates: four fields not shown",
     "11#X" + kStamp + "4;2;0;9/23.00/8.00/5.00/0.00/100.00/101.00/101.00/",
     Concat({Header("Dane zmiany stawek VAT"),
             PerRate("Wartość stawki %s: %s",
                     {"23.00", "8.00", "5.00", "0.00", "100.00", "101.00", "101.00"})})},
    {"21 rates for invoices", "21#X" + kStamp + "1;1;1;1/23.00/0/0/0/0/0/0/",
     Concat({Header("Dane rekordu zmiany stawek VAT dla faktur VAT"),
             PerRate("Wartość stawki %s: %s", {"23.00", "0", "0", "0", "0", "0", "0"})})},
    {"12 RAM reset", "12#X" + kStamp + "1;3;",
     Concat(
         {Header("Dane zerowania pamięci RAM"), {"Przyczyna zerowania: 1", "Numer zerowania: 3"}})},
    {"22 RAM reset for invoices", "22#X" + kStamp + "7;4;",
     Concat({Header("Dane rekordu zerowania pamięci RAM dla urządzeń drukujących faktury VAT"),
             {"Przyczyna zerowania: 7", "Numer zerowania: 4"}})},
    {"13 sales after a reset: header only", "13#X" + kStamp,
     Header("Dane rozpoczęcia sprzedaży po zerowaniu pamięci RAM")},
    {"15 service, a known reason", "15#X" + kStamp + "2026/12/01/21/05/4;1;",
     Concat({Header("Dane interwencji serwisowej"),
             {"Data i czas: 2026-12-01 21:05", "Przyczyna: Zmiana czasu", "Atrybuty: 1"}})},
    {"15 service, reason 255", "15#X" + kStamp + "26/1/2/3/4/255;0;",
     Concat({Header("Dane interwencji serwisowej"),
             {"Data i czas: 26-1-2 3:4", "Przyczyna: Zerowanie", "Atrybuty: 0"}})},
    {"15 service, an unknown reason shown as sent", "15#X" + kStamp + "26/1/2/3/4/9;0;",
     Concat({Header("Dane interwencji serwisowej"),
             {"Data i czas: 26-1-2 3:4", "Przyczyna: 9", "Atrybuty: 0"}})},
    {"20 without the pharmacy mark has no estimates field",
     "20;0;0#X" + kStamp + "5;1;0;7;28.00/4.00/9;0;41;77;3.50/" + kSevenSales + kSevenSales + "2/",
     Concat({Header("Dane rekordu raportu dobowego z dodatkowymi danymi dla faktur VAT"),
             {"Ilość paragonów: 5", "Ilość anulowanych paragonów: 1",
              "Ilość zmian w bazie towarowej: 0", "Numer raportu dobowego: 7",
              "Wartość sprzedaży: 28.00", "Wartość podatku: 4.00", "Ilość wydruków: 9",
              "Flaga zerowania: 0", "Numer ostatniego paragonu: 41", "Numer ostatniego wydruku: 77",
              "Wartość anulowanych paragonów: 3.50"},
             PerRate("Wartość sprzedaży na paragony w stawce %s: %s", kSevenValues),
             PerRate("Wartość sprzedaży na faktury w stawce %s: %s", kSevenValues),
             {"Ilość faktur: 2"}})},
    {"20 with the pharmacy mark carries the estimates",
     "20;1;0#X" + kStamp + "5;1;0;7;28.00/4.00/9;0;41;77;6;3.50/" + kSevenSales + kSevenSales +
         "2/",
     Concat({Header("Dane rekordu raportu dobowego z dodatkowymi danymi dla faktur VAT"),
             {"Ilość paragonów: 5", "Ilość anulowanych paragonów: 1",
              "Ilość zmian w bazie towarowej: 0", "Numer raportu dobowego: 7",
              "Wartość sprzedaży: 28.00", "Wartość podatku: 4.00", "Ilość wydruków: 9",
              "Flaga zerowania: 0", "Numer ostatniego paragonu: 41", "Numer ostatniego wydruku: 77",
              "Ilość wycen: 6", "Wartość anulowanych paragonów: 3.50"},
             PerRate("Wartość sprzedaży na paragony w stawce %s: %s", kSevenValues),
             PerRate("Wartość sprzedaży na faktury w stawce %s: %s", kSevenValues),
             {"Ilość faktur: 2"}})},
    {"25 ends the readout after its header", "25#X" + kStamp,
     Header("Koniec rekordów w pamięci fiskalnej"), true},
    {"30 currency setting", "30#X" + kStamp + "1;2;3;EUR\r27/1/1/0/0/4.2611/",
     Concat({Header("Dane rekordu ustawienia zmiany waluty"),
             {"Nazwa waluty: EUR", "Data i czas: 27-1-1 0:0", "Kurs wymiany: 4.2611"}})},
    {"31 currency change", "31#X" + kStamp + "0;0;0;EUR\r27/1/1/0/0/1.0000/",
     Concat({Header("Dane rekordu zmiany waluty"),
             {"Nazwa waluty: EUR", "Data i czas: 27-1-1 0:0", "Kurs wymiany: 1.0000"}})},
    {"33 card closed", "33#X" + kStamp + "0;0;0;CARD-7/26/12/1/21/5/",
     Concat({Header("Dane rekordu zamknięcia karty kopii elektronicznej"),
             {"Numer karty: CARD-7", "Data i czas: 26-12-1 21:5"}})},
    {"35 card closed with label and digest",
     "35#X" + kStamp + "0;0;0;CARD-7/26/12/1/21/5/Etykieta\rABCDEF\r",
     Concat({Header("Dane rekordu zamknięcia karty kopii elektronicznej (HALVERN)"),
             {"Numer karty: CARD-7", "Data i czas: 26-12-1 21:5", "Etykieta karty: Etykieta",
              "Skrót kryptograficzny: ABCDEF"}})},
    {"38 card closed with its ranges",
     "38#X" + kStamp +
         "0;0;0;C/26/12/1/21/5/L\rD\r26/1/1/8/0/0/26/2/1/9/0/0/1/900/26/1/1/20/0/0/"
         "26/2/1/20/0/0/1/31/",
     Concat({Header("Dane rekordu zamknięcia karty kopii elektronicznej (HALVERN ZARVICe WW)"),
             {"Numer karty: C", "Data i czas: 26-12-1 21:5", "Etykieta karty: L",
              "Skrót kryptograficzny: D", "Data i czas pierwszego wydruku: 26-1-1 8:0:0",
              "Data i czas ostatniego wydruku: 26-2-1 9:0:0", "Numer pierwszego wydruku: 1",
              "Numer ostatniego wydruku: 900",
              "Data i czas pierwszego raportu dobowego: 26-1-1 20:0:0",
              "Data i czas ostatniego raportu dobowego: 26-2-1 20:0:0",
              "Numer pierwszego raportu dobowego: 1", "Numer ostatniego raportu dobowego: 31"}})},
    {"36 RAM reset, known kind, sales after it", "36#X" + kStamp + "1;2;135;1;",
     Concat({Header("Dane rekordu zerowania pamięci RAM (wersja rozszerzona)"),
             {"Przyczyna zerowania: 1", "Numer zerowania: 2",
              "Rodzaj zerowania: Zerowanie pamięci RAM", "Sprzedaż po zerowaniu: Tak"}})},
    {"36 RAM reset, unknown kind has no line", "36#X" + kStamp + "1;2;7;0;",
     Concat({Header("Dane rekordu zerowania pamięci RAM (wersja rozszerzona)"),
             {"Przyczyna zerowania: 1", "Numer zerowania: 2", "Sprzedaż po zerowaniu: Nie"}})},
    {"36 every reset kind", "36#X" + kStamp + "0;0;65535;0;",
     Concat({Header("Dane rekordu zerowania pamięci RAM (wersja rozszerzona)"),
             {"Przyczyna zerowania: 0", "Numer zerowania: 0",
              "Rodzaj zerowania: Zerowanie wszystkich danych", "Sprzedaż po zerowaniu: Nie"}})},
    {"40 raw daily report",
     "40#X12/1/3/0A0B0C\r",
     {"--- Rekord nr 12 ---", "Rodzaj rekordu: Odczyt pamięci fiskalnej",
      "Rodzaj rekordu: Raport dobowy", "Całkowity rozmiar danych: 3", "Dane: 0A0B0C"}},
    {"40 raw, the last kind",
     "40#X13/40/0/\r",
     {"--- Rekord nr 13 ---", "Rodzaj rekordu: Odczyt pamięci fiskalnej",
      "Rodzaj rekordu: Przegląd serwisowy", "Całkowity rozmiar danych: 0", "Dane: "}},
    {"40 raw, a kind without a text",
     "40#X14/5/1/00\r",
     {"--- Rekord nr 14 ---", "Rodzaj rekordu: Odczyt pamięci fiskalnej",
      "Rodzaj rekordu: Nieznany typ rekordu (Id = 5)", "Całkowity rozmiar danych: 1", "Dane: 00"}},
    {"40 raw kind 0 ends the readout",
     "40#X15/0/0/\r",
     {"--- Rekord nr 15 ---", "Rodzaj rekordu: Odczyt pamięci fiskalnej",
      "Rodzaj rekordu: Koniec odczytu", "Całkowity rozmiar danych: 0", "Dane: "},
     true},
    {"a type without a layout adds nothing", "99#X" + kStamp + "1;2;3;", {}},
    {"14 has no layout either", "14#X" + kStamp, {}},
    {"a truncated record shows what came",
     "12#X2026;12",
     {"--- Rekord nr 0 ---", "Rodzaj rekordu: Dane zerowania pamięci RAM",
      "Data i czas zapisu: 2026-12- ::", "Przyczyna zerowania: ", "Numer zerowania: "},
     false,
     true},
};

INSTANTIATE_TEST_SUITE_P(Layouts, RecordLayoutTest, ::testing::ValuesIn(kLayouts));

// --- The daily report records of the electronic copy: 32, 34, 37, 39 -------------------

// The fields of a universal daily report in order, each value "v<n>"; `pharmacyFields` and
// `dates`/`tickets` say which optional groups the type carries.
struct TUniversal {
  // The answer so far; UniversalBody sets the type, marks and stamp before fields are added.
  std::string body;
  // Numbers the fields in order, so a shown "v<n>" tells which field position it was read from.
  int next = 1;
  std::string V() { return "v" + std::to_string(next++); }
  // Appends count numbered fields, each followed by separator, the character the decoder splits
  // that group on.
  void Add(int count, char separator) {
    for (int i = 0; i < count; ++i) {
      body += V() + separator;
    }
  }
};

// Builds a universal daily-report answer with the marks right after the type and a unique value
// per field. For 34 the fields run: v1–v4 counts, v5–v6 sale and tax totals, v7–v10, v11
// estimates, v12 cancelled value, v13 fee, v14–v45 rates and sums, v46–v47, v48–v56, v57 currency,
// v58 cancelled estimates, v59 digest. Types 37 and 39 add v60–v71, and 39 also adds v72–v76.
std::string UniversalBody(int type, const std::string& marks) {
  TUniversal u;
  // Type 32 lacks three fields the others always carry, so from v11 on its numbering runs three
  // lower than 34's; its digest is v56, not v59.
  const bool universal = type != 32;
  u.body = std::to_string(type) + marks + "#X" + kStamp;
  u.Add(4, ';');
  u.Add(2, '/');
  u.Add(4, ';');
  if (universal)
    u.Add(1, ';');
  u.Add(1, '/');
  if (universal)
    u.Add(1, '/');
  // Seven receipt rates, seven receipt taxes and two sums, then the same for invoices: 32 values
  // in all.
  u.Add(7 + 7 + 2 + 7 + 7 + 2, '/');
  u.Add(2, ';');
  u.Add(2 + 7, '/');
  u.Add(1, '\r');
  if (universal)
    u.Add(1, ';');
  u.Add(1, '\r');
  // Twelve fields for the start and end of sales, six each, joined into one date line apiece.
  if (type == 37 || type == 39)
    u.Add(12, ';');
  // Five ticket fields, carried only by 39.
  if (type == 39)
    u.Add(5, '/');
  return u.body;
}

// True when the exact line occurs anywhere in lines.
bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// With the pharmacy mark, 34 shows every field in the order it was sent. The expected list is
// therefore built by numbering lines in that same order, and a field consumed out of place shows
// up as a wrong number.
TEST(UniversalDailyRecordTest, Type34WithThePharmacyMarkShowsEveryFieldInOrder) {
  TRecordDecoder decoder;
  const auto lines = decoder.Decode(Answer(UniversalBody(34, ";1;0"))).lines;
  int n = 1;
  // Mirrors TUniversal's counter, so both sides number fields alike.
  auto v = [&n] { return "v" + std::to_string(n++); };
  Lines expected = Header(
      "Dane uniwersalnego rekordu raportu dobowego (format dla kopii elektronicznej i faktur VAT)");
  for (const char* label :
       {"Ilość paragonów", "Ilość anulowanych paragonów", "Ilość zmian w bazie towarowej",
        "Numer raportu dobowego", "Sumaryczna wartość sprzedaży", "Sumaryczna wartość podatku",
        "Ilość wydruków", "Ilość zerowań pamięci RAM", "Numer ostatniego paragonu",
        "Numer ostatniego wydruku", "Ilość wycen", "Wartość anulowanych paragonów", "Opłata"}) {
    expected.push_back(std::string(label) + ": " + v());
  }
  // Consumes the next seven numbers, one line per rate.
  auto rates = [&](const char* format) {
    Lines values;
    for (int i = 0; i < 7; ++i)
      values.push_back(v());
    const Lines l = PerRate(format, values);
    expected.insert(expected.end(), l.begin(), l.end());
  };
  rates("Wartość sprzedaży na paragony w stawce %s: %s");
  rates("Wartość podatku ze sprzedaży na paragony narastająco w stawce %s: %s");
  // On receipts the tax sum comes before the sales sum, v28 then v29.
  expected.push_back("Sumaryczna wartość podatku ze sprzedaży na paragony narastająco: " + v());
  expected.push_back("Sumaryczna wartość sprzedaży na paragony narastająco: " + v());
  rates("Wartość sprzedaży na faktury w stawce %s: %s");
  rates("Wartość podatku ze sprzedaży na faktury narastająco w stawce %s: %s");
  for (const char* label : {"Sumaryczna wartość podatku ze sprzedaży na faktury narastająco",
                            "Sumaryczna wartość sprzedaży na faktury narastająco", "Ilość faktur",
                            "Numer ostatniej faktury", "Sumaryczna wartość sprzedaży na faktury",
                            "Sumaryczna wartość podatku ze sprzedaży na faktury"}) {
    expected.push_back(std::string(label) + ": " + v());
  }
  // The seven rate values, v50 to v56.
  rates("Wartość stawki %s: %s");
  expected.push_back("Nazwa waluty: " + v());
  expected.push_back("Ilość anulowanych wycen: " + v());
  expected.push_back("Skrót kryptograficzny: " + v());
  EXPECT_EQ(lines, expected);
}

// present lines must all appear, absent lines must not, and lineCount is the total number of
// lines.
struct UniversalCase {
  const char* name;
  int type;
  std::string marks;
  Lines present;
  Lines absent;
  std::size_t lineCount;
};

class UniversalVariantTest : public ::testing::TestWithParam<UniversalCase> {};

TEST_P(UniversalVariantTest, FieldsConsumedAndShownAsTheTypeSays) {
  const UniversalCase& c = GetParam();
  TRecordDecoder decoder;
  const auto lines = decoder.Decode(Answer(UniversalBody(c.type, c.marks))).lines;
  for (const auto& line : c.present) {
    EXPECT_TRUE(Has(lines, line)) << c.name << ": " << line;
  }
  for (const auto& line : c.absent) {
    EXPECT_FALSE(Has(lines, line)) << c.name << ": " << line;
  }
  // The count catches extra lines that neither list names.
  EXPECT_EQ(lines.size(), c.lineCount) << c.name;
}

// Each count is the header's three lines plus one line per shown field. With the pharmacy mark, 39
// has 3 instead of 1 after the ten counters and 2 instead of 1 before the dates, for the
// estimates, the fee and the cancelled estimates.
const UniversalCase kUniversal[] = {
    // 32 has no pharmacy fields: the value after the last receipt's printout number is the
    // cancelled receipts' value.
    {"32",
     32,
     "",
     {"Wartość anulowanych paragonów: v11", "Skrót kryptograficzny: v56"},
     {},
     3 + 10 + 1 + 7 + 7 + 2 + 7 + 7 + 2 + 4 + 7 + 1 + 1},
    // 34, 37, 39 always carry the pharmacy fields; without the mark they are hidden.
    {"34 without the pharmacy mark hides its fields",
     34,
     ";0;0",
     {"Wartość anulowanych paragonów: v12", "Wartość sprzedaży na paragony w stawce A: v14",
      "Nazwa waluty: v57", "Skrót kryptograficzny: v59"},
     {"Ilość wycen: v11", "Opłata: v13", "Ilość anulowanych wycen: v58"},
     3 + 10 + 1 + 7 + 7 + 2 + 7 + 7 + 2 + 4 + 7 + 1 + 1},
    {"37 adds the sales period",
     37,
     ";0;0",
     {"Data i czas rozpoczęcia sprzedaży: v60-v61-v62 v63:v64:v65",
      "Data i czas zakończenia sprzedaży: v66-v67-v68 v69:v70:v71"},
     {},
     3 + 10 + 1 + 7 + 7 + 2 + 7 + 7 + 2 + 4 + 7 + 1 + 1 + 2},
    {"39 with the ticket mark shows the tickets and its own labels",
     39,
     ";0;1",
     {"Wartość podatku ze sprzedaży narastająco w stawce A: v21",
      "Sumaryczna wartość podatku ze sprzedaży narastająco: v28",
      "Sumaryczna wartość sprzedaży narastająco: v29", "Ilość biletów normalnych: v72",
      "Sprzedaż niepodlegająca PTU: v76"},
     {"Sumaryczna wartość sprzedaży na paragony narastająco: v29"},
     3 + 10 + 1 + 7 + 7 + 2 + 7 + 7 + 2 + 4 + 7 + 1 + 1 + 2 + 5},
    {"39 without the ticket mark hides the tickets",
     39,
     ";1;0",
     {"Ilość wycen: v11", "Opłata: v13", "Ilość anulowanych wycen: v58"},
     {"Ilość biletów normalnych: v72"},
     3 + 10 + 3 + 7 + 7 + 2 + 7 + 7 + 2 + 4 + 7 + 1 + 2 + 2},
};

INSTANTIATE_TEST_SUITE_P(Variants, UniversalVariantTest, ::testing::ValuesIn(kUniversal));

// --- The counter, damaged answers -------------------------------------------------------

TEST(RecordCounterTest, CountsEveryAnswerAndTakesTheRawRecordsNumber) {
  TRecordDecoder decoder;
  EXPECT_EQ(decoder.Decode(Answer("13#X" + kStamp)).lines.front(), "--- Rekord nr 0 ---");
  EXPECT_TRUE(decoder.Decode(Answer("99#X")).lines.empty());  // counted, not shown
  EXPECT_EQ(decoder.Decode(Answer("13#X" + kStamp)).lines.front(), "--- Rekord nr 2 ---");
  EXPECT_EQ(decoder.Decode(Answer("40#X41/1/0/\r")).lines.front(), "--- Rekord nr 41 ---");
  EXPECT_EQ(decoder.Counter(), 42);
  // The end record shows the count and leaves it.
  EXPECT_EQ(decoder.Decode(Answer("25#X" + kStamp)).lines.front(), "--- Rekord nr 42 ---");
  EXPECT_EQ(decoder.Counter(), 42);
  // The largest number a raw record may bring does not wrap round.
  decoder.Decode(Answer("40#X2147483647/1/0/\r"));
  EXPECT_EQ(decoder.Counter(), 2147483647);
}

TEST(RecordDecoderTest, TextsComeFromThePrintersCharacterSet) {
  // "Ł" in Mazovia is 0x9C.
  TRecordDecoder decoder(protocol::CharacterSet::Mazovia);
  // The literal is split after the escape because a hex escape takes every hex digit that follows,
  // and "E" would otherwise join it.
  const auto lines = decoder
                         .Decode(Answer("30#X" + kStamp +
                                        "0;0;0;\x9C"
                                        "EU\r1/1/1/1/1/2/"))
                         .lines;
  EXPECT_TRUE(Has(lines, "Nazwa waluty: ŁEU"));
}

TEST(RecordDecoderTest, TheChecksumIsNotLookedAt) {
  TRecordDecoder decoder;
  // Framed by hand with two non-hex characters where the checksum sits; the decoder still reads
  // the record, and the end record sets ends.
  const auto record = decoder.Decode("\x1bP25#X" + kStamp + "ZZ\x1b\\");
  EXPECT_TRUE(record.ends);
}

struct BadCase {
  const char* name;
  ByteString answer;
  std::string message;
};

class DamagedAnswerTest : public ::testing::TestWithParam<BadCase> {};

TEST_P(DamagedAnswerTest, EndsWithAClearMessage) {
  const BadCase& c = GetParam();
  TRecordDecoder decoder;
  try {
    decoder.Decode(c.answer);
    FAIL() << c.name;
  } catch (const protocol::EKestraError& e) {
    // The message is compared in full, so any change of wording must be made in this table too.
    EXPECT_EQ(std::string(e.what()), c.message) << c.name;
  }
}

// Unframed and empty input fail on the frame and quote the input as received; the empty one leaves
// two spaces. With no "#X", the error answer is quoted whole, including the two characters the
// packet adds after the body. Raw numbers and kinds are checked on their own, and control bytes
// are quoted by name in angle brackets.
const BadCase kBad[] = {
    {"unframed", "25#X2026;", "Odebrany pakiet 25#X2026; ma nieprawidłową ramkę."},
    {"empty", "", "Odebrany pakiet  ma nieprawidłową ramkę."},
    {"a type that is not a number", Answer("1A#X" + kStamp),
     "Nieprawidłowy rodzaj rekordu pamięci fiskalnej w odpowiedzi drukarki: \"1A\"."},
    {"an error answer instead of a record", Answer("1#E5"),
     "Nieprawidłowy rodzaj rekordu pamięci fiskalnej w odpowiedzi drukarki: \"1#E59D\"."},
    {"a raw record number that is not a number", Answer("40#Xx/1/0/\r"),
     "Nieprawidłowy numer rekordu pamięci fiskalnej w odpowiedzi drukarki: \"x\"."},
    {"a raw kind that is not a number", Answer("40#X3/?/0/\r"),
     "Nieprawidłowy rodzaj rekordu pamięci fiskalnej w odpowiedzi drukarki: \"?\"."},
    {"control bytes are quoted in notation", Answer("\x01#X"),
     "Nieprawidłowy rodzaj rekordu pamięci fiskalnej w odpowiedzi drukarki: \"<SOH>\"."},
};

INSTANTIATE_TEST_SUITE_P(Damaged, DamagedAnswerTest, ::testing::ValuesIn(kBad));

// Only the length is checked: a 5000-character type must be quoted inside a message under 200
// characters.
TEST(RecordDecoderTest, AHugeBadTypeIsQuotedShort) {
  TRecordDecoder decoder;
  try {
    decoder.Decode(Answer(std::string(5000, 'x') + "#X"));
    FAIL();
  } catch (const EFiscalRecord& e) {
    EXPECT_LT(std::string(e.what()).size(), 200u);
  }
}

// --- The page's choices as commands ----------------------------------------------------

struct ChoiceCase {
  const char* name;
  TValues values;
  std::string start;
  std::string reading;
};

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

// Both commands come from the same parsed choice; only the start command's flags are checked.
TEST_P(ChoiceTest, StartAndReadingCommands) {
  const ChoiceCase& c = GetParam();
  const TReadoutChoice choice = ChoiceFromValues(c.values);
  EXPECT_EQ(StartCommand(choice).body, c.start) << c.name;
  EXPECT_EQ(ReadingCommand(choice).body, c.reading) << c.name;
  EXPECT_EQ(StartCommand(choice).flags, protocol::kSendNormal);
}

// Always uses the same instant, so the by-time start bodies below carry its fields as two-digit
// year, month, day, hour, minute and second.
TValues ByTime(int version, bool hex = false) {
  return {{"Version", std::to_string(version)},
          {"HexadecimalFormat", hex ? "1" : "0"},
          {"RangeType", "0"},
          {"FromDateAndTime", "2026-03-04 05:06:07"}};
}
// Passes the number text as given; spaces around it are allowed, as " 12 " shows.
TValues ByNumber(int version, const std::string& number, bool hex = false) {
  return {{"Version", std::to_string(version)},
          {"HexadecimalFormat", hex ? "1" : "0"},
          {"RangeType", "1"},
          {"FromNumber", number}};
}

// Version picks the start code for each range kind and the reading command. Hex changes only the
// reading command, except for version 6, which keeps its own. A by-number start ends with the
// trimmed number and "/".
const ChoiceCase kChoices[] = {
    {"basic by time", ByTime(0), "25;26;03;04;05;06;07#s", "27#s"},
    {"basic by number", ByNumber(0, "5"), "26#s5/", "27#s"},
    {"extended", ByTime(1), "52;26;03;04;05;06;07#s", "37#s"},
    {"extended by number", ByNumber(1, " 12 "), "62#s12/", "37#s"},
    {"e-copy 53", ByNumber(2, "0"), "63#s0/", "27#s"},
    {"e-copy 54", ByTime(3), "54;26;03;04;05;06;07#s", "27#s"},
    {"e-copy 55", ByNumber(4, "1"), "65#s1/", "27#s"},
    {"e-copy 56", ByTime(5), "56;26;03;04;05;06;07#s", "27#s"},
    {"Macedonian", ByNumber(6, "2"), "64#s2/", "28#s"},
    {"Macedonian reads its own way also in hex", ByTime(6, true), "54;26;03;04;05;06;07#s", "28#s"},
    {"hex", ByNumber(0, "3", true), "26#s3/", "40#s"},
    {"hex before extended", ByTime(1, true), "52;26;03;04;05;06;07#s", "40#s"},
};

INSTANTIATE_TEST_SUITE_P(Choices, ChoiceTest, ::testing::ValuesIn(kChoices));

// Refused here: an empty number, a negative one, one with a trailing slash, one with a command
// written into it, a ten-digit one, a day that does not exist, and text that is no date. The last
// two leave Version and HexadecimalFormat out.
TEST(ChoiceTest, RefusesANumberOrTimeThatIsNone) {
  for (const auto& values :
       {ByNumber(0, ""), ByNumber(0, "-1"), ByNumber(0, "1/"), ByNumber(0, "1#s2"),
        ByNumber(0, "1234567890"),
        TValues{{"RangeType", "0"}, {"FromDateAndTime", "2026-02-30 00:00:00"}},
        TValues{{"RangeType", "0"}, {"FromDateAndTime", "wczoraj"}}}) {
    EXPECT_THROW(ChoiceFromValues(values), protocol::EKestraError);
  }
}

}  // namespace
}  // namespace kestra::frames::fiscal
