// Copyright (c) 2026 Kestra workbench developers.
// The printer parameter page and its catalogue.
#include "frames/page_families.h"
#include "frames/parameters_builders.h"

namespace kestra::frames {

void AppendParameterPages(std::vector<TPageSpec>& pages) {
  TPageSpec p = DeclarePage(74, "TS074UstawianieParametrowPracyDrukarki", "TPrinterSettingsFrame",
                            "Ustawianie parametrów pracy drukarki");
  p.kind = TPageKind::SendOrRead;
  p.inputs = {
      {TInputKind::Combo,
       "CommandVersion",
       "Wersja",
       "0",
       {"Odczyt wszystkich parametrów", "Odczyt parametrów z zakresu"}},
      {TInputKind::Edit, "FromParameter", "Od", "0"},
      {TInputKind::Edit, "ToParameter", "Do", std::to_string(kLastParameterNumber)},
      // One row per named parameter, in catalogue order: column 1 the mark
      // ("1" sends the row), column 2 the value as shown.
      TInputSpec::Grid(kParametersGrid, "Parametry", {" Nazwa parametru", "", " Wartość"},
                       static_cast<int>(DefaultParameterRows().size())),
  };
  p.query = [](const TValues& v, const controller::TDocumentOptions&) {
    return ParametersQueryPackets(v);
  };
  p.build = [](const TValues& v, const controller::TDocumentOptions& o) {
    return ParametersProgramPackets(RowsFromValues(v), o);
  };
  p.parse = [](const ByteString& answer, int) {
    // The window decodes with the controller's character set, kestra-cli
    // with the default one.
    TParameterRows rows = DefaultParameterRows();
    TValues values;
    for (const int row :
         ApplyParametersAnswer(rows, answer, controller::TDocumentOptions().characterSet).rows)
      values[GridKey(kParametersGrid, row + 1, 2)] = rows[row].shown;
    return values;
  };
  pages.push_back(p);
}

}  // namespace kestra::frames
