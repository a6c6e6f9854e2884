// Copyright (c) 2026 Kestra workbench developers.
// Small helpers shared by the files of the family printers' commands.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"

namespace kestra::emulator::detail::special {

using detail::AnswerPacket;
using detail::Param;
using detail::TFields;
using detail::ToInt;

// The refusals of these families, as the printers number them.
inline constexpr int kEvaluationsNotEmpty = 52;
inline constexpr int kNoEvaluation = 54;
inline constexpr int kNoDescription = 55;
inline constexpr int kEvaluationsFull = 57;
inline constexpr int kTicketOpen = 501;
inline constexpr int kUnknownConcession = 502;
inline constexpr int kDiscountForbidden = 503;
inline constexpr int kReportRange = 1024;
inline constexpr int kNoReportData = 1025;
inline constexpr int kPharmacyLocked = 1517;
inline constexpr int kTicketsLocked = 1518;
inline constexpr int kConcessionError = 1514;

inline constexpr int kTicketReportCode = 50;
inline constexpr std::size_t kMaxReportsKept = 1830;
inline constexpr std::size_t kMaxDescriptionLines = 20;
inline constexpr std::size_t kMaxTextLines = 50;
inline constexpr std::size_t kMaxLogLines = 50;

inline TSpecialCommands::TFamily FamilyOf(const std::string& mnemonic) {
  using F = TSpecialCommands::TFamily;
  static const std::pair<const char*, F> kOwners[] = {
      {"@W", F::Pharmacy}, {"@k", F::Pharmacy}, {"*k", F::Pharmacy}, {"@D", F::Pharmacy},
      {"@r", F::Pharmacy}, {"@P", F::Pharmacy}, {"@l", F::Pharmacy}, {"#y", F::Pharmacy},
      {"@R", F::Ticket},   {"@L", F::Ticket},   {"@L3", F::Ticket},  {"@L4", F::Ticket},
      {"@I", F::Ticket},   {"@sd", F::Vrad},    {"?r", F::Vrad},     {"?dg", F::Vrad},
      {"?a", F::Vrad},     {"$kP", F::Kosowo},  {"$kG", F::Kosowo},  {"$kD", F::Kosowo},
      {"$kW", F::Kosowo},  {"$kR", F::Kosowo},  {"$kI", F::Kosowo},  {"$kC", F::Kosowo},
      {"$DRep", F::Sdf3},  {"$DLOG", F::Sdf3},  {"?gsKey", F::Sdf3}, {"?si", F::Sdf3},
      {"?vu", F::Sdf3},    {"?Cpdc", F::Sdf3},  {"?EPa", F::Sdf3},   {"?EFTa", F::Sdf3},
      {"@SPRN", F::Sdf3},  {"@RUN", F::Sdf3},
  };
  for (const auto& [m, f] : kOwners)
    if (mnemonic == m)
      return f;
  return F::None;  // every family has it
}

// A family's command on another printer: the pharmacy and ticket functions are "locked", the
// rest unknown.
inline int RefusalOf(TSpecialCommands::TFamily owner) {
  switch (owner) {
    case TSpecialCommands::TFamily::Pharmacy:
      return kPharmacyLocked;
    case TSpecialCommands::TFamily::Ticket:
      return kTicketsLocked;
    default:
      return err::kUnknownCommand;
  }
}

// The number or quantity of a field that may be missing (no conditional over optionals: the
// compiler cannot see through those).
inline std::optional<int> IntOf(const std::optional<std::string>& field) {
  if (!field)
    return std::nullopt;
  return ToInt(*field);
}
inline std::optional<std::int64_t> QuantityOf(const std::optional<std::string>& field) {
  if (!field)
    return std::nullopt;
  return ParseQuantity(*field);
}

inline bool Digits(const std::string& s, std::size_t maxLength = 18) {
  return !s.empty() && s.size() <= maxLength &&
         s.find_first_not_of("0123456789") == std::string::npos;
}

// "YY;MM;DD" of three parameters from `at` as YYYY-MM-DD; empty when not a date.
inline std::string DayOf(const std::vector<std::string>& p, std::size_t at) {
  if (p.size() < at + 3)
    return {};
  const int y = Param(p, at), m = Param(p, at + 1), d = Param(p, at + 2);
  const std::chrono::year_month_day day{std::chrono::year(2000 + y), std::chrono::month(m),
                                        std::chrono::day(d)};
  if (y < 0 || y > 99 || !day.ok())
    return {};
  return fmt::format("{:04}-{:02}-{:02}", 2000 + y, m, d);
}

// "DD.MM.YYYY" as the ticket lines carry dates.
inline bool DottedDay(const std::string& text) {
  if (text.size() != 10 || text[2] != '.' || text[5] != '.')
    return false;
  const auto d = ToInt(text.substr(0, 2)), m = ToInt(text.substr(3, 2)), y = ToInt(text.substr(6));
  return d && m && y &&
         std::chrono::year_month_day{std::chrono::year(*y), std::chrono::month(*m),
                                     std::chrono::day(*d)}
             .ok();
}

inline std::string ValueText(const TPrinterState::TConcession& c) {
  return FormatAmount(c.value) + (c.amount ? "$" : "");
}

// Rounds grosze as the ticket line's rounding item says (1..5 to the nearest 5, 10, 20, 50,
// 100; 6 and 7 down to 5 and 10).
inline std::int64_t Rounded(std::int64_t grosze, int rounding) {
  static const int kSteps[] = {1, 5, 10, 20, 50, 100, 5, 10};
  const int step = kSteps[std::clamp(rounding, 0, 7)];
  if (rounding >= 6)
    return grosze / step * step;
  return (grosze + step / 2) / step * step;
}

inline std::string Hex(std::uint64_t seed, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    out += fmt::format("{:02X}", static_cast<unsigned>(seed >> 56));
  }
  return out;
}

}  // namespace kestra::emulator::detail::special
