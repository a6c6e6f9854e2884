// Copyright (c) 2026 Kestra workbench developers.
// What the specialised families' page files share: input shorthands, value readers and the
// declarations of each file.
#pragma once

#include <string>
#include <vector>

#include "controller/command_builders_special.h"
#include "frames/device_page_tools.h"
#include "frames/page_definition.h"
#include "protocol/charset.h"

namespace kestra::frames::special {

using device::Check;
using device::Combo;
using device::Edit;
using device::Memo;
using device::Number;
using device::Output;
using device::Ticked;
using device::Value;

inline TInputSpec Date(const std::string& name, const std::string& caption,
                       const std::string& value = {}) {
  return {TInputKind::DateTime, name, caption, value};
}
inline TInputSpec Text(const std::string& name, const std::string& caption) {
  return {TInputKind::Text, name, caption};
}

// A typed UTF-8 text as the builders take it (Windows-1250).
std::string Cp1250(const TValues& v, const std::string& name);
// A text of an answer (the printer's character set) as UTF-8; the pages that only parse
// assume the printer's default set, Mazovia.
std::string PrinterText(const std::string& bytes,
                        protocol::CharacterSet set = protocol::CharacterSet::Mazovia);
// A date-time input as the commands carry it; the page stops on one that is not a date.
controller::TSpecialDate DateOf(const TValues& v, const std::string& name);
// A number input that must be a number of at least `low`; the page stops with `message`.
int RequiredNumber(const TValues& v, const std::string& name, int low, const std::string& message);

// The grids of the family: their names and columns.
inline const std::vector<std::string> kConcessionColumns = {"Indeks", "Grupa", "Wartość", "Kwotowa",
                                                            "Nazwa"};
inline const std::vector<std::string> kGroupColumns = {"Grupa", "Nazwa"};
inline const std::vector<std::string> kArticleColumns = {"Kod", "Nazwa", "Cena", "PTU"};
inline const std::vector<std::string> kDrugColumns = {"Nazwa", "Ilość", "Cena", "PTU"};
inline const std::vector<std::string> kComponentColumns = {"Nazwa", "Ilość", "Cena"};
inline constexpr int kConcessionRows = 200;
inline constexpr int kArticleRows = 1000;
inline constexpr int kDrugRows = 20;

// The grid files of the family's pages (extension, filter, titles, failures).
struct TGridFileKind {
  int page = 0;
  const char* grid = "";
  const char* extension = "";
  const char* filter = "";
  const char* saveTitle = "";
  const char* loadTitle = "";
  const char* saveFailure = "";
  const char* loadFailure = "";
};
const std::vector<TGridFileKind>& GridFileKinds();

// Reading concessions: the indexes ("110#s"), then each concession ("112;<i>#s") into the rows.
TValues ReadConcessions(TPageRunner& runner, protocol::CharacterSet set);

// Page 130: the ticket line of the page's values.
controller::TTicketLine TicketLineOf(const TValues& v);

void AppendTicketPages(std::vector<TPageSpec>& pages);
void AppendPharmacyPages(std::vector<TPageSpec>& pages);
void AppendServicePages(std::vector<TPageSpec>& pages);  // VRAD, Kosowo, SDF-3
void AppendTunnelPages(std::vector<TPageSpec>& pages);   // tunnelling and the online readouts

}  // namespace kestra::frames::special
