// Copyright (c) 2026 Kestra workbench developers.
// Tests of the invoice file: key rules of each control kind and the section layout.
#include "documents/invoice_file.h"

#include "documents/document_file_test_util.h"

namespace kestra::documents {
namespace {

class InvoiceFileTest : public testing::ScratchDirTest {};

// rows × columns of empty strings; row 0 is treated as the header by the grid reads and writes
// below.
TGridCells Grid(int rows, int columns) {
  return TGridCells(static_cast<std::size_t>(rows),
                    std::vector<std::string>(static_cast<std::size_t>(columns)));
}

// One value of each kind and the exact lines it writes.
TEST(InvoiceControlKindTest, EachKindWritesItsKeys) {
  TControlValue edit;
  // The typographic quotes and Polish letters are written as code-page bytes.
  edit.text = "Firma „Ąę” sp. z o.o.";
  TControlValue check;
  check.checked = true;
  TControlValue list;
  list.position = 2;
  TControlValue date;
  date.text = "05.03.2026 14:07:09";
  TControlValue memo;
  // The empty middle line is still written as its own key; C_Lines gives the count.
  memo.lines = {"ul. Długa 1", "", "00-001 Warszawa"};
  TControlValue grid;
  grid.cells = Grid(4, 3);
  // Column 0 holds fixed labels that are never stored, and row 0 is the header, also not stored.
  grid.fixedColumns = 1;
  grid.cells[0] = {"head", "Kwota", "Nazwa"};
  grid.cells[1] = {"Gotówką", "10.00", ""};
  grid.cells[2] = {"Kartą", "", "Visa"};
  // The last row with a stored cell is row 2, so C_Rows=2. Cell keys name the column first, then
  // the row: C_Cell_2_2 is column 2 of row 2.
  grid.cells[3] = {"Czekiem", "", ""};  // only the fixed label: not a stored row
  TControlValue checks;
  checks.checks = {true, false, true};
  TControlValue rich;
  rich.lines = {"Informacja"};

  struct Case {
    TControlKind kind;
    const TControlValue* value;
    std::string lines;
  };
  const Case cases[] = {
      {TControlKind::Edit, &edit, "C=Firma \x84\xA5\xEA\x94 sp. z o.o.\r\n"},
      {TControlKind::CheckBox, &check, "C=1\r\n"},
      {TControlKind::List, &list, "C=2\r\n"},
      {TControlKind::DateTime, &date, "C=05.03.2026 14:07:09\r\n"},
      {TControlKind::Memo, &memo,
       "C_Lines=3\r\nC_Line_0=ul. D\xB3uga 1\r\nC_Line_1=\r\nC_Line_2=00-001 Warszawa\r\n"},
      {TControlKind::Grid, &grid,
       "C_Rows=2\r\nC_Cell_1_1=10.00\r\nC_Cell_2_1=\r\nC_Cell_1_2=\r\nC_Cell_2_2=Visa\r\n"},
      {TControlKind::CheckList, &checks, "C_Checked_0=1\r\nC_Checked_1=0\r\nC_Checked_2=1\r\n"},
      {TControlKind::RichText, &rich, "C_Lines=1\r\nC_Line_0=Informacja\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    TIniDocument ini;
    WriteControlValue(ini, "S", "C", c.kind, *c.value);
    EXPECT_EQ(ini.ToBytes(), "[S]\r\n" + c.lines);
    // Read back over a current value that differs in every field.
    TControlValue current;
    current.text = "current";
    current.checked = !c.value->checked;
    current.position = 9;
    current.lines = {"old", "old"};
    current.cells = Grid(4, 3);
    for (auto& row : current.cells)
      row.assign(3, "old");
    // The header row and the fixed labels belong to the window, not the file; they are copied from
    // grid so the comparison covers only stored cells.
    current.cells[0] = grid.cells[0];
    current.fixedColumns = 1;
    for (std::size_t r = 0; r < 4; ++r)
      current.cells[r][0] = grid.cells[r][0];
    current.checks = {false, true, false};
    std::vector<std::string> warnings;
    TControlReader reader(ini, warnings);
    const TControlValue read = reader.Read("S", "C", c.kind, current);
    switch (c.kind) {
      case TControlKind::Edit:
      case TControlKind::DateTime:
        EXPECT_EQ(read.text, c.value->text);
        break;
      case TControlKind::CheckBox:
        EXPECT_EQ(read.checked, c.value->checked);
        break;
      case TControlKind::List:
        EXPECT_EQ(read.position, c.value->position);
        break;
      case TControlKind::Memo:
      case TControlKind::RichText:
        EXPECT_EQ(read.lines, c.value->lines);
        break;
      case TControlKind::Grid:
        // Row 3 comes back as {"Czekiem", "", ""}: cells below C_Rows are emptied while fixed
        // labels stay.
        EXPECT_EQ(read.cells, grid.cells);
        break;
      case TControlKind::CheckList:
        EXPECT_EQ(read.checks, c.value->checks);
        break;
      case TControlKind::Section:
        break;
    }
    EXPECT_TRUE(warnings.empty());
  }
}

TEST(InvoiceControlKindTest, MissingKeysKeepOrEmptyTheControlByKind) {
  TIniDocument ini;  // nothing stored at all
  TControlValue current;
  current.text = "typed";
  current.checked = true;
  current.position = 2;
  current.lines = {"a", "b"};
  current.cells = Grid(3, 2);
  current.fixedColumns = 0;
  current.cells[0] = {"H1", "H2"};
  current.cells[1] = {"x", "y"};
  current.cells[2] = {"", "z"};
  current.checks = {true, false};
  std::vector<std::string> warnings;
  TControlReader reader(ini, warnings);
  // Without stored keys, edits, dates, check boxes, lists and check lists keep what the window
  // holds.
  EXPECT_EQ(reader.Read("S", "C", TControlKind::Edit, current).text, "typed");
  EXPECT_EQ(reader.Read("S", "C", TControlKind::DateTime, current).text, "typed");
  EXPECT_TRUE(reader.Read("S", "C", TControlKind::CheckBox, current).checked);
  EXPECT_EQ(reader.Read("S", "C", TControlKind::List, current).position, 2);
  // Memo and rich text are emptied instead, as the grid is below.
  EXPECT_TRUE(reader.Read("S", "C", TControlKind::Memo, current).lines.empty());
  EXPECT_TRUE(reader.Read("S", "C", TControlKind::RichText, current).lines.empty());
  EXPECT_EQ(reader.Read("S", "C", TControlKind::CheckList, current).checks, current.checks);
  // No "_Rows": the whole grid is emptied, the header row stays.
  const TGridCells emptied = reader.Read("S", "C", TControlKind::Grid, current).cells;
  // With no fixed columns, every cell outside the header row is cleared, including "z".
  EXPECT_EQ(emptied, (TGridCells{{"H1", "H2"}, {"", ""}, {"", ""}}));
  EXPECT_TRUE(warnings.empty());
}

TEST(InvoiceControlKindTest, BadStoredValuesAreReported) {
  TIniDocument ini;
  // Five keys hold bad values: a negative position, a date that does not exist, a huge line count,
  // more rows than the grid and a check box value other than a number. Only Grid_Cell_0_2 is
  // valid.
  ini.LoadFromBytes(
      "[S]\r\nList=-3\r\nDate=31.02.2026\r\nMemo_Lines=999999999\r\nGrid_Rows=50\r\n"
      "Grid_Cell_0_2=kept\r\nCheck=yes\r\n");
  std::vector<std::string> warnings;
  TControlReader reader(ini, warnings);
  EXPECT_EQ(reader.List("S", "List", 1), 1);
  EXPECT_EQ(reader.DateTime("S", "Date", "01.01.2026"), "01.01.2026");
  // The count is cut to kMaxMemoLines instead of allocating 999999999 lines.
  EXPECT_EQ(reader.Memo("S", "Memo").size(),
            static_cast<std::size_t>(TControlReader::kMaxMemoLines));
  const TGridCells cells = reader.Grid("S", "Grid", Grid(3, 1), 0);
  // Rows are cut to the three the grid has, but cells inside it are still read.
  EXPECT_EQ(cells[2][0], "kept");
  EXPECT_TRUE(reader.CheckBox("S", "Check", true));
  // Five bad keys, five warnings.
  EXPECT_EQ(warnings.size(), 5u);
}

TEST(InvoiceDateTimeTest, FormatsAndParses) {
  // Day, month and time parts are padded to two digits, giving the stored layout.
  EXPECT_EQ(FormatInvoiceDateTime({2026, 3, 5, 4, 7, 9}), "05.03.2026 04:07:09");
  struct Case {
    const char* text;
    std::optional<TDateTimeValue> value;
  };
  // Unpadded parts, a missing seconds field and the year-first form are accepted. 29 February
  // passes in 2024 but not in 2026. A two-digit year, hour 24, trailing text and an empty string
  // are all rejected.
  const Case cases[] = {
      {"05.03.2026 04:07:09", TDateTimeValue{2026, 3, 5, 4, 7, 9}},
      {"5.3.2026", TDateTimeValue{2026, 3, 5, 0, 0, 0}},
      {"29.02.2024 23:59", TDateTimeValue{2024, 2, 29, 23, 59, 0}},
      {"2026-12-14 15:30:00", TDateTimeValue{2026, 12, 14, 15, 30, 0}},
      {"29.02.2026", std::nullopt},
      {"14.13.2026", std::nullopt},
      {"14.12.26", std::nullopt},
      {"14.12.2026 24:00:00", std::nullopt},
      {"14.12.2026 garbage", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseInvoiceDateTime(c.text), c.value) << c.text;
}

// A value for every control of the layout, different from an empty one.
TInvoiceValues FullInvoice() {
  TInvoiceValues values;
  // n counts keys across the whole layout, making each value distinct and varying booleans, list
  // positions and dates.
  int n = 0;
  for (const auto& section : InvoiceFileLayout()) {
    for (const auto& key : section.keys) {
      ++n;
      TControlValue v;
      switch (key.kind) {
        case TControlKind::Edit:
          v.text = std::string(key.name) + " ż" + std::to_string(n);
          break;
        case TControlKind::CheckBox:
          v.checked = n % 2 == 0;
          break;
        case TControlKind::List:
          v.position = n % 4;
          break;
        case TControlKind::DateTime:
          // 1 + n % 12 stays within 1 to 12 and n % 60 within 0 to 59, so each formatted date
          // parses back.
          v.text = FormatInvoiceDateTime({2026, 1 + n % 12, 10, 8, 0, n % 60});
          break;
        case TControlKind::Memo:
        case TControlKind::RichText:
          v.lines = {key.name, "druga linia"};
          break;
        case TControlKind::Grid:
          v.cells = Grid(300, 5);
          // PaymentFormsGrid has a fixed label column, so its stored item moves to column 1.
          v.fixedColumns = std::string(key.name) == "PaymentFormsGrid" ? 1 : 0;
          v.cells[1][v.fixedColumns] = "pozycja";
          // Row 12 is the last filled row, so every grid writes _Rows=12.
          v.cells[12][4] = "10%";
          break;
        case TControlKind::CheckList:
          v.checks = std::vector<bool>(19, false);
          v.checks[6] = true;
          break;
        case TControlKind::Section:
          // Section entries carry no value and get no map entry.
          continue;
      }
      values[{section.name, key.name}] = v;
    }
  }
  return values;
}

// Stands in for an empty window. Grids keep their size and fixed columns but hold no text, and
// every check is set, so the read must clear the unchecked ones from the file.
TInvoiceValues CurrentWindow(const TInvoiceValues& full) {
  TInvoiceValues current;
  for (const auto& [key, value] : full) {
    TControlValue v;
    v.cells = Grid(static_cast<int>(value.cells.size()), value.cells.empty() ? 0 : 5);
    v.fixedColumns = value.fixedColumns;
    v.checks = std::vector<bool>(value.checks.size(), true);
    current[key] = v;
  }
  return current;
}

TEST_F(InvoiceFileTest, WholeInvoiceRoundTripsInLayoutOrder) {
  const TInvoiceValues full = FullInvoice();
  const auto path = Path("f.fv");
  WriteInvoiceFile(path, full);
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  EXPECT_EQ(ini.Sections(),
            (std::vector<std::string>{"InvoiceItems", "InvoiceData", "InvoiceOptionsFrame",
                                      "AdditionalInfoFrame"}));
  // 12 is the last filled row that FullInvoice set, and cell 4_12 is column 4 of row 12.
  EXPECT_EQ(ini.ReadString("InvoiceItems", "InvoiceItemsGrid_Rows", ""), "12");
  EXPECT_EQ(ini.ReadString("InvoiceItems", "InvoiceItemsGrid_Cell_4_12", ""), "10%");
  // Column 0 of PaymentFormsGrid is fixed, so none of its cells are stored.
  EXPECT_FALSE(ini.KeyExists("InvoiceItems", "PaymentFormsGrid_Cell_0_1"));
  EXPECT_EQ(ini.ReadString("InvoiceOptionsFrame", "PrintingOptions_Checked_6", ""), "1");
  EXPECT_EQ(ini.ReadString("AdditionalInfoFrame", "RTF_Line_1", ""), "druga linia");
  // Keys of a section in the order of the layout.
  const auto data = ini.SectionValues("InvoiceData");
  // The first and fourth keys of InvoiceData show the layout order; at least four keys must exist
  // before indexing.
  ASSERT_GE(data.size(), 4u);
  EXPECT_EQ(data[0].first, "AdditionalLines_Lines");
  EXPECT_EQ(data[3].first, "InvoiceType");

  const TInvoiceFileRead read = ReadInvoiceFile(path, CurrentWindow(full));
  EXPECT_TRUE(read.warnings.empty());
  // The read must rebuild every value exactly, with no warnings.
  EXPECT_EQ(read.values, full);
}

TEST_F(InvoiceFileTest, EmptyGridWritesNoRowsKeyAndItsSectionsAreErased) {
  const auto path = Path("e.fv");
  // The old file holds grid rows and a section the layout does not know.
  WriteRaw(path,
           "[InvoiceItems]\r\nInvoiceItemsGrid_Rows=3\r\nInvoiceItemsGrid_Cell_0_3=stary\r\n"
           "[Custom]\r\nmine=1\r\n");
  TInvoiceValues values;
  TControlValue grid;
  grid.cells = Grid(300, 5);
  values[{"InvoiceItems", "InvoiceItemsGrid"}] = grid;
  WriteInvoiceFile(path, values);
  TIniDocument ini;
  ASSERT_TRUE(ini.LoadFromFile(path));
  // An all-empty grid writes no _Rows key, and the grid's old cells are erased.
  EXPECT_FALSE(ini.KeyExists("InvoiceItems", "InvoiceItemsGrid_Rows"));
  EXPECT_FALSE(ini.KeyExists("InvoiceItems", "InvoiceItemsGrid_Cell_0_3"));
  // Sections outside the layout are kept as they were.
  EXPECT_EQ(ini.ReadString("Custom", "mine", ""), "1");
  // Reading it back empties a grid full of text.
  TInvoiceValues current;
  TControlValue full;
  full.cells = TGridCells(300, std::vector<std::string>(5, "tekst"));
  current[{"InvoiceItems", "InvoiceItemsGrid"}] = full;
  const auto read = ReadInvoiceFile(path, current);
  const TGridCells& cells = read.values.at({"InvoiceItems", "InvoiceItemsGrid"}).cells;
  EXPECT_EQ(cells[0], std::vector<std::string>(5, "tekst"));  // the header row is the window's
  for (std::size_t r = 1; r < cells.size(); ++r) {
    // Every row below the header is cleared, as if the file held no rows.
    EXPECT_EQ(cells[r], std::vector<std::string>(5, "")) << r;
  }
}

}  // namespace
}  // namespace kestra::documents
