// Copyright (c) 2026 Kestra workbench developers.
// The parameter page without its window: the catalogue's data, the bodies the
// page sends, the answers it reads, check-box masks and "cfg" files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "frames/parameters_builders.h"
#include "protocol/packet.h"

namespace kestra::frames {
namespace {

// Reads in binary mode so that CR LF pairs and single-byte characters reach the checks unchanged.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream writes and is flushed and closed at the end of the statement, before any
// reader opens the file.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Maps a parameter number to its place in the rows; at() throws if the number has no row, so a
// wrong number fails loudly.
TParameterRow& Row(TParameterRows& rows, int number) {
  return rows.at(static_cast<std::size_t>(ParameterRowIndex(number)));
}

// ------------------------------------------------------------ the catalogue

TEST(ParameterCatalogue, ShapeOfTheTable) {
  // 362 catalogue entries; less the six unnamed ones checked below, that gives the 356 default
  // rows counted at the end.
  const auto all = ParameterCatalogue();
  ASSERT_EQ(all.size(), 362u);
  std::map<std::string, int> kinds;
  std::set<int> unnamed;
  int last = -1;
  // Numbers must rise strictly, and FindParameter must return a pointer to the very same entry,
  // not a copy.
  for (const TParameter& p : all) {
    EXPECT_GT(p.number, last);
    last = p.number;
    EXPECT_EQ(FindParameter(p.number), &p);
    ++kinds[ParameterKindName(p.kind)];
    if (!p.Named())
      unnamed.insert(p.number);
  }
  EXPECT_EQ(last, kLastParameterNumber);
  // The four kind counts add up to the 362 entries.
  EXPECT_EQ(
      kinds,
      (std::map<std::string, int>{
          {"TComboBox", 221}, {"TEdit", 128}, {"TWLANSSIDComboBox", 10}, {"TCheckedComboBox", 3}}));
  EXPECT_EQ(unnamed, (std::set<int>{78, 79, 83, 86, 89, 90}));
  // Gaps in the numbering, and -1, are not in the catalogue.
  for (int absent : {109, 110, 148, 149, 208, 209, 212, 369, -1})
    EXPECT_EQ(FindParameter(absent), nullptr) << absent;
  EXPECT_EQ(DefaultParameterRows().size(), 356u);
}

// Item lists are compared only when a case gives them, and the shown default only when it is not
// null, as for 337.
TEST(ParameterCatalogue, TellingEntries) {
  const struct {
    int number;
    const char* kind;
    const char* name;
    std::vector<std::string> items;  // lists only
    const char* hint;                // edits only
    const char* defaultValue;
    const char* shown;
  } cases[] = {
      {0,
       "TEdit",
       "Autowyłączanie",
       {},
       "Czas od 0 s do 999 s, po jakim bezczynne urządzenie automatycznie wyłączy się",
       "999",
       "999"},
      {2,
       "TComboBox",
       "Kontrast wydruku",
       {"0 (minimalny)", "1", "2", "3", "4", "5", "6", "7", "8", "9 (maksymalny)"},
       "",
       "9",
       "9 (maksymalny)"},
      {4,
       "TComboBox",
       "Kontrola komunikacji",
       {"0 – XONXOFF+RTSCTS", "1 – RTSCTS", "2 – Brak"},
       "",
       "0",
       "0 – XONXOFF+RTSCTS"},
      {5,
       "TComboBox",
       "Protokół komunikacyjny",
       {"0 – HALVERN zgodny", "1 – HALVERN", "2 – XML", "3 – ELZAB STX"},
       "",
       "0",
       "0 – HALVERN zgodny"},
      {13,
       "TComboBox",
       "Prędkość PC1",
       {"0 – 1200", "1 – 2400", "2 – 4800", "3 – 9600", "4 – 19200", "5 - 38400", "6 – 57600",
        "7 – 115200"},
       "",
       "3",
       "3 – 9600"},
      {64, "TComboBox", "Szerokość wydruku", {"0 – 57 mm", "1 – 80 mm"}, "", "1", "1 – 80 mm"},
      {66,
       "TComboBox",
       "Tryb pracy obcinacza",
       {"0 – Wyłączony", "1 – Pełne obcięcie", "2 – Częściowe obcięcie"},
       "",
       "2",
       "2 – Częściowe obcięcie"},
      {141,
       "TCheckedComboBox",
       "Opcje wydruku nagłówka graficznego",
       {"1 - na paragonie", "2 - na fakturze", "4 - na pozostałych"},
       "",
       "7",
       "7"},
      {151, "TWLANSSIDComboBox", "SSID WLAN", {}, "", "", ""},
      {222,
       "TCheckedComboBox",
       "Wybudzanie z USB",
       {"1 - z portu 1 włączone", "2 - z portu 2 włączone", "4 - z portu 3 włączone",
        "8 - z portu 4 włączone"},
       "",
       "0",
       "0"},
      {337,
       "TComboBox",
       "Zarządzanie opcją 335: \"Zezwalaj na sieć 2G w modemie\"",
       {},
       "",
       "0",
       nullptr},
      {368,
       "TComboBox",
       "Przełączenie prędkości USB",
       {"0 - 12 Mb/s", "1 - 480 Mb/s"},
       "",
       "0",
       "0 - 12 Mb/s"},
  };
  for (const auto& c : cases) {
    const TParameter* p = FindParameter(c.number);
    ASSERT_NE(p, nullptr) << c.number;
    EXPECT_STREQ(ParameterKindName(p->kind), c.kind) << c.number;
    EXPECT_STREQ(p->name, c.name) << c.number;
    if (!c.items.empty()) {
      EXPECT_EQ(ParameterItems(*p), c.items) << c.number;
    }
    EXPECT_EQ(ParameterHint(*p), c.hint) << c.number;
    EXPECT_STREQ(p->defaultValue, c.defaultValue) << c.number;
    // For a plain list, the shown default is the item at the default index ("9" shows "9
    // (maksymalny)"); for a check-box list it is the mask itself ("7").
    if (c.shown) {
      EXPECT_EQ(DefaultShownValue(*p), c.shown) << c.number;
    }
  }
  // Parameter 321 is a check-box list of eight items, so its masks run from 0 to 255; the default
  // 126 lies inside that range.
  EXPECT_EQ(ParameterItems(*FindParameter(321)).size(), 8u);
  EXPECT_EQ(ParameterItems(*FindParameter(321)).back(), "128 - stała");
  EXPECT_STREQ(FindParameter(321)->defaultValue, "126");
  EXPECT_NE(ParameterHint(*FindParameter(199)).find("9999"), std::string::npos);
}

// Every list item starts with the value it stands for, and every default is
// a value the printer itself would take: a mistyped row of the table shows.
TEST(ParameterCatalogue, ListsAndDefaultsFollowThePattern) {
  // The value of item i is i for a plain list and 1 << i for the other kinds, so the third item of
  // a check-box list must start with "4".
  for (const TParameter& p : ParameterCatalogue()) {
    const auto items = ParameterItems(p);
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string value =
          p.kind == TParameterKind::ComboBox ? std::to_string(i) : std::to_string(1ULL << i);
      // An item either is exactly the value or starts with the value and a space. Only that prefix
      // is checked, so "5 - 38400" with a hyphen passes among items that use an en dash.
      EXPECT_TRUE(items[i] == value || items[i].rfind(value + " ", 0) == 0)
          << p.number << ": " << items[i];
    }
    if (p.IsList()) {
      EXPECT_FALSE(items.empty()) << p.number;
    }
    // Each default must pass the same check the printer's values are held to.
    EXPECT_TRUE(ParameterValueAllowed(p, p.defaultValue)) << p.number;
  }
}

// A list index must lie in 0 to count-1 and be plain digits: no sign, no letters, not empty. A
// mask may not exceed the sum of its bits (141 with three items tops out at 7). Edits keep their
// own bounds, 151 takes free text and 67 takes an empty value.
TEST(ParameterCatalogue, ValuesAPrinterTakes) {
  const struct {
    int number;
    const char* wire;
    bool allowed;
  } cases[] = {
      {64, "0", true},   {64, "1", true},     {64, "2", false},
      {64, "-1", false}, {64, "", false},     {64, "1a", false},
      {2, "9", true},    {2, "12", false},    {141, "7", true},
      {141, "8", false}, {321, "255", true},  {321, "256", false},
      {0, "0", true},    {0, "999", true},    {0, "1000", false},
      {0, "-1", false},  {29, "-99", true},   {29, "-100", false},
      {199, "0", false}, {199, "9999", true}, {151, "Każda sieć", true},
      {67, "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParameterValueAllowed(*FindParameter(c.number), c.wire), c.allowed)
        << c.number << "=" << c.wire;
}

// ------------------------------------------------------------ page 74's bodies

TEST(ParametersPage, Bodies) {
  const TPageSpec* page = FindPage(74);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->kind, TPageKind::SendOrRead);
  EXPECT_EQ(page->className, "TPrinterSettingsFrame");
  // Default-constructed options, so text is encoded as in the last case below.
  const controller::TDocumentOptions options;  // Mazovia
  // Grid keys use ParameterRowIndex + 1 as the row, matching "row 65 is parameter 64" in the CLI
  // tests.
  const int row64 = ParameterRowIndex(64) + 1;
  const int row151 = ParameterRowIndex(151) + 1;
  const int row141 = ParameterRowIndex(141) + 1;
  const int row2 = ParameterRowIndex(2) + 1;
  const struct {
    const char* what;
    std::map<std::string, std::string> set;
    // The leading count before "^c" matches the number of marked rows here: 1, or 2 in the last
    // case.
    TPackets sent;
  } cases[] = {
      {"parameter 64 marked with 80 mm",
       {{GridKey(kParametersGrid, row64, 1), "1"},
        {GridKey(kParametersGrid, row64, 2), "1 – 80 mm"}},
       {"1^c64\r1\r"}},
      {"a marked row keeps its default value",
       {{GridKey(kParametersGrid, row64, 1), "1"}},
       {"1^c64\r1\r"}},
      {"a text that is no item sends the default index",
       {{GridKey(kParametersGrid, row2, 1), "1"},
        {GridKey(kParametersGrid, row2, 2), "12 - < poza zakresem >"}},
       {"1^c2\r9\r"}},
      {"unmarked rows stay home, marked go in grid order",
       {{GridKey(kParametersGrid, row151, 1), "1"},
        {GridKey(kParametersGrid, row151, 2), "Sieć łąka"},
        {GridKey(kParametersGrid, row141, 1), "1"},
        {GridKey(kParametersGrid, row141, 2), "5"},
        {GridKey(kParametersGrid, row64, 2), "0 – 57 mm"}},
       // Mazovia: "ć" 0x8D, "ł" 0x92, "ą" 0x86.
       {"2^c141\r5\r151\rSie\x8D \x92\x86ka\r"}},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh start values with a fixed time, so marks set by one case never
    // carry into the next.
    TValues values = page->StartValues("2026-01-01 00:00:00");
    for (const auto& [k, v] : c.set)
      values[k] = v;
    EXPECT_EQ(TPageRunner::SendPackets(*page, values, options), c.sent) << c.what;
  }
  // With nothing marked, SendPackets throws instead of returning an empty list; the message is the
  // one the CLI prints.
  TValues values = page->StartValues("2026-01-01 00:00:00");
  try {
    TPageRunner::SendPackets(*page, values, options);
    ADD_FAILURE() << "nothing marked, something sent";
  } catch (const ENothingToSend& e) {
    EXPECT_STREQ(e.what(), "Nie zaznaczono żadnych parametrów do wysłania.");
  }
  // Queries: all, and the range with the page's defaults or as typed.
  EXPECT_EQ(TPageRunner::QueryPackets(*page, values, options), TPackets{"^c"});
  values["CommandVersion"] = "1";
  EXPECT_EQ(TPageRunner::QueryPackets(*page, values, options), TPackets{"0;1^c0/368/"});
  values["FromParameter"] = "x";
  values["ToParameter"] = "64";
  EXPECT_EQ(TPageRunner::QueryPackets(*page, values, options), TPackets{"0;1^cx/64/"});
}

// A mask is the sum of 1 << i over ticked items: {true, false, true} is 1 + 4 = 5, and 126 is 2 +
// 4 + 8 + 16 + 32 + 64.
TEST(ParametersPage, CheckBoxMasks) {
  EXPECT_EQ(CheckedMask({true, false, true}), "5");
  EXPECT_EQ(CheckedMask({false, false, false}), "0");
  EXPECT_EQ(CheckedMask({false, true, true, true, true, true, true, false}), "126");
  EXPECT_EQ(TickedItems("5", 3), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(TickedItems("126", 8),
            (std::vector<bool>{false, true, true, true, true, true, true, false}));
  // Empty or non-numeric text ticks nothing; bits above the list's length are dropped, so "15"
  // with two items ticks both.
  EXPECT_EQ(TickedItems("", 3), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(TickedItems("abc", 3), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(TickedItems("15", 2), (std::vector<bool>{true, true}));  // bits beyond the list
}

// ------------------------------------------------------------ answers

TEST(ParametersPage, AnswersFillTheRows) {
  // An answer is "^c" followed by number and value pairs ended by CR or CR LF; a trailing piece
  // with no line end ("A5", "XX") is ignored. "05" does not update parameter 5, and unnamed 78 and
  // missing 109 are skipped.
  const struct {
    const char* what;
    ByteString answer;
    std::map<int, std::string> shown;
    std::vector<int> outOfRange;
  } cases[] = {
      {"CR", "^c64\r0\r0\r120\rA5", {{64, "0 – 57 mm"}, {0, "120"}}, {}},
      {"CR LF", "^c64\r\n0\r\n0\r\n120\r\nA5", {{64, "0 – 57 mm"}, {0, "120"}}, {}},
      {"out of range", "^c2\r12\rXX", {{2, "12 - < poza zakresem >"}}, {2}},
      {"several out of range",
       "^c2\r12\r64\r5\r66\r1\rXX",
       {{2, "12 - < poza zakresem >"}, {64, "5 - < poza zakresem >"}, {66, "1 – Pełne obcięcie"}},
       {2, 64}},
      {"numbers the grid lacks are skipped",
       "^c109\r1\r78\r1\r05\r1\r151\rDom\rXX",
       {{151, "Dom"}},
       {}},
      {"framed, the prefix before ^c and the frame end",
       "\x1bP1^c141\r5\r0C\x1b\\",
       {{141, "5"}},
       {}},
      {"Mazovia text", "^c151\rSie\x8D\rXX", {{151, "Sieć"}}, {}},
      {"no ^c at all", "#c64\r0\r", {}, {}},
  };
  for (const auto& c : cases) {
    // Row 64 is marked beforehand to prove that answers change only shown values and never marks.
    TParameterRows rows = DefaultParameterRows();
    Row(rows, 64).marked = true;
    const TParameterRows before = rows;
    const auto result = ApplyParametersAnswer(rows, c.answer, protocol::CharacterSet::Mazovia);
    // Out-of-range numbers come back in answer order; such a value is shown as "N - < poza
    // zakresem >".
    EXPECT_EQ(result.outOfRange, c.outOfRange) << c.what;
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int number = rows[r].parameter->number;
      const auto it = c.shown.find(number);
      EXPECT_EQ(rows[r].shown, it != c.shown.end() ? it->second : before[r].shown)
          << c.what << ", " << number;
      EXPECT_EQ(rows[r].marked, before[r].marked) << c.what;
    }
  }
  // No warning text for an empty list; one number takes the singular sentence, several take the
  // plural one.
  EXPECT_EQ(OutOfRangeWarning({}), "");
  EXPECT_EQ(OutOfRangeWarning({2}), "Parametr 2 ma wartość poza zakresem.");
  EXPECT_EQ(OutOfRangeWarning({2, 64}), "Parametry 2, 64 mają wartości poza zakresem.");
  // The declaration's parser fills the value cells of the rows named.
  const TValues parsed =
      TPageRunner::ParseAnswer(*FindPage(74), protocol::BuildPacket("^c2\r12\r"), 0);
  EXPECT_EQ(
      parsed,
      (TValues{{GridKey(kParametersGrid, ParameterRowIndex(2) + 1, 2), "12 - < poza zakresem >"}}));
}

// ------------------------------------------------------------ cfg files

class TParametersFile : public ::testing::Test {
 protected:
  // A fresh temporary directory for each test.
  QTemporaryDir dir;
  std::string Path(const char* name) { return dir.filePath(name).toStdString(); }
};

TEST_F(TParametersFile, RoundTripRestoresMarksAndValues) {
  TParameterRows rows = DefaultParameterRows();
  // Rows are set whole as {parameter, marked, shown}.
  Row(rows, 64) = {FindParameter(64), true, "0 – 57 mm"};
  Row(rows, 151) = {FindParameter(151), true, "Sieć łąka"};
  Row(rows, 141).shown = "5";
  const std::string path = Path("zestaw.cfg");
  SaveParametersFile(path, rows);
  const std::string text = ReadFile(path);
  // The file uses CR LF and one [NUMBER] section with CHECKED and VALUE for each row; the en dash
  // is written as the single byte 0x96, not as UTF-8.
  EXPECT_NE(text.find("[64]\r\nCHECKED=true\r\nVALUE=0 \x96 57 mm\r\n"), std::string::npos);
  EXPECT_NE(text.find("[0]\r\nCHECKED=false\r\nVALUE=999\r\n"), std::string::npos);
  // No file with a ".tmp" suffix is left beside the saved one.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  // Loading into fresh default rows restores every mark and value: 356 loaded, nothing missing or
  // skipped, and an empty report.
  TParameterRows loaded = DefaultParameterRows();
  const auto load = LoadParametersFile(path, loaded);
  EXPECT_EQ(load.loaded, 356);
  EXPECT_TRUE(load.missing.empty());
  EXPECT_TRUE(load.skipped.empty());
  EXPECT_EQ(ParametersLoadReport(load), "");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    EXPECT_EQ(loaded[r].marked, rows[r].marked) << rows[r].parameter->number;
    EXPECT_EQ(loaded[r].shown, rows[r].shown) << rows[r].parameter->number;
  }
}

// Row 0 is set first to show that a row the file lacks keeps what it had.
TEST_F(TParametersFile, DamagedFileLoadsWhatItCanAndSaysWhatItSkipped) {
  const std::string path = Path("uszkodzony.cfg");
  WriteFile(path,
            "[64]\nCHECKED=true\nVALUE=0 – 57 mm\n"  // UTF-8 and LF: still read
            "[2]\nCHECKED=moze\nVALUE=7\n"           // bad mark, good value
            "[66]\nVALUE=5 – Nie ma\n"               // no such item; no mark key
            "[109]\nVALUE=1\n"                       // no such parameter
            "śmieci bez sekcji\n"
            "[151\nVALUE=bez nawiasu\n");
  TParameterRows rows = DefaultParameterRows();
  Row(rows, 0) = {FindParameter(0), true, "120"};
  const auto load = LoadParametersFile(path, rows);
  EXPECT_EQ(Row(rows, 64).marked, true);
  EXPECT_EQ(Row(rows, 64).shown, "0 – 57 mm");
  EXPECT_EQ(Row(rows, 2).marked, false);
  EXPECT_EQ(Row(rows, 2).shown, "7");
  EXPECT_EQ(Row(rows, 66).shown, "2 – Częściowe obcięcie");
  // A row the file lacks keeps what it had.
  EXPECT_EQ(Row(rows, 0).marked, true);
  EXPECT_EQ(Row(rows, 0).shown, "120");
  EXPECT_EQ(Row(rows, 151).shown, "");
  // Only 64 and 2 count as loaded. 66 is present but its value is refused, so 356 less its three
  // present sections leaves 353 missing; neither 109 nor the unclosed "[151" counts as a section.
  EXPECT_EQ(load.loaded, 2);
  EXPECT_EQ(load.missing.size(), 353u);
  EXPECT_EQ(load.skipped.size(), 4u);
  const std::string report = ParametersLoadReport(load);
  EXPECT_NE(report.find("Wczytano parametry: 2."), std::string::npos) << report;
  EXPECT_NE(report.find("Plik nie zawiera parametrów (bez zmian): 0, 1, 3,"), std::string::npos)
      << report;
  EXPECT_NE(report.find("(razem 353)"), std::string::npos) << report;
  EXPECT_NE(report.find("[2] CHECKED=moze"), std::string::npos) << report;
  EXPECT_NE(report.find("[66] VALUE=5 – Nie ma: nie ma takiej pozycji listy"), std::string::npos)
      << report;
  EXPECT_NE(report.find("[109]"), std::string::npos) << report;
}

// The text from "[64]" up to "[65]" is cut out, leaving a file without section 64 and nothing else
// changed.
TEST_F(TParametersFile, MissingSectionLeavesItsRowUnchanged) {
  TParameterRows rows = DefaultParameterRows();
  Row(rows, 64) = {FindParameter(64), true, "0 – 57 mm"};
  const std::string path = Path("bez64.cfg");
  SaveParametersFile(path, rows);
  std::string text = ReadFile(path);
  const auto at = text.find("[64]");
  text.erase(at, text.find("[65]") - at);
  WriteFile(path, text);
  TParameterRows target = DefaultParameterRows();
  Row(target, 64).shown = "1 – 80 mm";
  const auto load = LoadParametersFile(path, target);
  EXPECT_EQ(load.missing, std::vector<int>{64});
  EXPECT_EQ(Row(target, 64).marked, false);
  EXPECT_EQ(Row(target, 64).shown, "1 – 80 mm");
  // Report lines are joined with CR LF; the loaded count comes first, then the missing numbers.
  EXPECT_EQ(ParametersLoadReport(load),
            "Wczytano parametry: 355.\r\nPlik nie zawiera parametrów (bez zmian): 64.");
}

// Both failures throw EParametersFile, and its message starts with a fixed sentence for saving or
// for reading.
TEST_F(TParametersFile, FilesThatCannotBeUsedSayWhy) {
  TParameterRows rows = DefaultParameterRows();
  const std::string nowhere = Path("brak/katalogu/zestaw.cfg");
  try {
    SaveParametersFile(nowhere, rows);
    ADD_FAILURE() << "saved into a folder that does not exist";
  } catch (const EParametersFile& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Zapis parametrów pracy drukarki nie powiódł się...", 0),
              0u);
  }
  try {
    LoadParametersFile(Path("nie-ma.cfg"), rows);
    ADD_FAILURE() << "loaded a file that does not exist";
  } catch (const EParametersFile& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Odczyt parametrów pracy drukarki nie powiódł się...", 0),
              0u);
  }
  // An existing file is replaced whole.
  const std::string path = Path("stary.cfg");
  // A file far longer than any save, so leftover bytes would show if saving overwrote it only in
  // part.
  WriteFile(path, std::string(100000, 'x'));
  SaveParametersFile(path, rows);
  EXPECT_EQ(ReadFile(path).rfind("[0]\r\n", 0), 0u);
  EXPECT_EQ(ReadFile(path).find("xxxx"), std::string::npos);
}

}  // namespace
}  // namespace kestra::frames
