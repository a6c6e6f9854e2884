// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the pharmacy, ticket, VRAD,
// Kosowo and SDF-3 printers, the tunnel and the second port.
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "protocol/text.h"

namespace kestra::emulator {

using detail::AnswerPacket;
using detail::Param;
using detail::TFields;
using detail::ToInt;

namespace {

// The refusals of these families, as the printers number them.
constexpr int kNoEvaluation = 54;
constexpr int kNoDescription = 55;
constexpr int kEvaluationsFull = 57;
constexpr int kTicketOpen = 501;
constexpr int kUnknownConcession = 502;
constexpr int kDiscountForbidden = 503;
constexpr int kReportRange = 1024;
constexpr int kNoReportData = 1025;
constexpr int kPharmacyLocked = 1517;
constexpr int kTicketsLocked = 1518;
constexpr int kConcessionError = 1514;

constexpr std::size_t kMaxReportsKept = 1830;
constexpr std::size_t kMaxDescriptionLines = 20;
constexpr std::size_t kMaxTextLines = 50;
constexpr std::size_t kMaxLogLines = 50;

TPrinterModel::TFamily FamilyOf(const std::string& mnemonic) {
  using F = TPrinterModel::TFamily;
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
int RefusalOf(TPrinterModel::TFamily owner) {
  switch (owner) {
    case TPrinterModel::TFamily::Pharmacy:
      return kPharmacyLocked;
    case TPrinterModel::TFamily::Ticket:
      return kTicketsLocked;
    default:
      return err::kUnknownCommand;
  }
}

// The number or quantity of a field that may be missing (no conditional over optionals: the
// compiler cannot see through those).
std::optional<int> IntOf(const std::optional<std::string>& field) {
  if (!field)
    return std::nullopt;
  return ToInt(*field);
}
std::optional<std::int64_t> QuantityOf(const std::optional<std::string>& field) {
  if (!field)
    return std::nullopt;
  return ParseQuantity(*field);
}

bool Digits(const std::string& s, std::size_t maxLength = 18) {
  return !s.empty() && s.size() <= maxLength &&
         s.find_first_not_of("0123456789") == std::string::npos;
}

// "YY;MM;DD" of three parameters from `at` as YYYY-MM-DD; empty when not a date.
std::string DayOf(const std::vector<std::string>& p, std::size_t at) {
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
bool DottedDay(const std::string& text) {
  if (text.size() != 10 || text[2] != '.' || text[5] != '.')
    return false;
  const auto d = ToInt(text.substr(0, 2)), m = ToInt(text.substr(3, 2)), y = ToInt(text.substr(6));
  return d && m && y &&
         std::chrono::year_month_day{std::chrono::year(*y), std::chrono::month(*m),
                                     std::chrono::day(*d)}
             .ok();
}

std::string ValueText(const TPrinterState::TConcession& c) {
  return FormatAmount(c.value) + (c.amount ? "$" : "");
}

// Rounds grosze as the ticket line's rounding item says (1..5 to the nearest 5, 10, 20, 50,
// 100; 6 and 7 down to 5 and 10).
std::int64_t Rounded(std::int64_t grosze, int rounding) {
  static const int kSteps[] = {1, 5, 10, 20, 50, 100, 5, 10};
  const int step = kSteps[std::clamp(rounding, 0, 7)];
  if (rounding >= 6)
    return grosze / step * step;
  return (grosze + step / 2) / step * step;
}

std::string Hex(std::uint64_t seed, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    out += fmt::format("{:02X}", static_cast<unsigned>(seed >> 56));
  }
  return out;
}

}  // namespace

std::optional<TPrinterModel::TFamily> TPrinterModel::FamilyOfName(std::string_view name) {
  static const std::pair<const char*, TFamily> kNames[] = {
      {"none", TFamily::None}, {"pharmacy", TFamily::Pharmacy}, {"ticket", TFamily::Ticket},
      {"vrad", TFamily::Vrad}, {"kosowo", TFamily::Kosowo},     {"sdf3", TFamily::Sdf3},
  };
  for (const auto& [n, f] : kNames)
    if (protocol::SameTextNoCase(name, n))
      return f;
  return std::nullopt;
}

void TPrinterModel::SetFamily(TFamily family) {
  family_ = family;
}

void TPrinterModel::PrintSpecialNote(const std::string& title,
                                     const std::vector<std::string>& lines) {
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, title, kStyleDoubleWidth);
  for (const auto& l : lines)
    b.Left(l);
  b.Rule();
  b.Center(state_.uniqueNumber);
  Print(b.Take());
}

// ---------------------------------------------------------------- dispatch

TPrinterModel::TResult TPrinterModel::Special(const TCommand& c) {
  const TFamily owner = FamilyOf(c.mnemonic);
  if (owner != TFamily::None && owner != family_)
    return {RefusalOf(owner), {}};
  const std::string& m = c.mnemonic;
  if (owner == TFamily::Pharmacy)
    return Pharmacy(c);
  if (m == "@L" || m == "@L3" || m == "@L4" || m == "@I" || m == "@R")
    return TicketLine(c);
  if (owner == TFamily::Vrad)
    return DiscountRules(c);
  if (owner == TFamily::Kosowo)
    return ArticleDatabase(c);
  if (owner == TFamily::Sdf3)
    return ServiceGroup(c);
  if (m == "^m" || m == "^s" || m == "^r" || m == "^w")
    return SecondPort(c);
  return OnlineReadout(c);
}

std::optional<TPrinterModel::TResult> TPrinterModel::SpecialStatus(const TCommand& c) {
  const int code = c.params.empty() ? -1 : Param(c.params, 0);
  if (code >= 110 && code <= 117) {
    if (family_ != TFamily::Ticket)
      return TResult{kTicketsLocked, {}};
    return TicketQuery(code, c);
  }
  if (code == 211) {
    if (family_ != TFamily::Sdf3)
      return TResult{err::kUnknownCommand, {}};
    return TResult{0, AnswerPacket("211#X1/" + ToPrinter("Kasa własna podatnika") + "\r", true)};
  }
  return std::nullopt;
}

TPrinterModel::TResult TPrinterModel::TunnelWithSecondPort(const TCommand& c) {
  TResult r = TunnelCommand(c);
  // The family printers come with a loopback plug on the second port: what is written there
  // comes back to be read, so the tunnel tests have a partner.
  if (r.error == 0 && family_ != TFamily::None && c.params.size() == 3 && c.params[0] == "3" &&
      ToInt(c.params[1]) == kSecondPortChannel) {
    TFields f(c.rest);
    f.Value();
    std::string hex = f.Rest();
    hex = hex.substr(0, hex.find_first_of("\r/"));
    QueueTunnelInput(kSecondPortChannel, protocol::HexToBytes(hex));
  }
  return r;
}

// ---------------------------------------------------------------- tickets

void TPrinterModel::SyncConcessionDay() {
  const int current = state_.dailyReports + 1;
  if (state_.concessionsDay == 0)
    state_.concessionsDay = current;
  if (state_.concessionsDay >= current)
    return;
  auto& sums = state_.reportConcessions[state_.concessionsDay];
  for (auto& c : state_.concessions) {
    if (c.sold > 0)
      sums[c.index] = {c.sold, c.granted};
    c.sold = 0;
    c.granted = 0;
  }
  while (state_.reportConcessions.size() > kMaxReportsKept)
    state_.reportConcessions.erase(state_.reportConcessions.begin());
  state_.concessionsDay = current;
}

TPrinterModel::TResult TPrinterModel::TicketQuery(int code, const TCommand& c) {
  SyncConcessionDay();
  auto& concessions = state_.concessions;
  const auto reportAnswer = [this](int report) {
    std::string body = fmt::format("113#X{};", report);
    std::vector<std::pair<int, TPrinterState::TReportConcession>> rows;
    if (report == state_.concessionsDay) {
      for (const auto& k : state_.concessions)
        if (k.sold > 0)
          rows.push_back({k.index, {k.sold, k.granted}});
    } else if (auto it = state_.reportConcessions.find(report);
               it != state_.reportConcessions.end()) {
      rows.assign(it->second.begin(), it->second.end());
    }
    body += std::to_string(rows.size()) + ";";
    for (const auto& [index, s] : rows)
      body += fmt::format("{}/{}/{}/", index, s.tickets, FormatAmount(s.granted));
    return TResult{0, AnswerPacket(body, true)};
  };
  switch (code) {
    case 110: {
      std::string body = fmt::format("110#X{};", concessions.size());
      for (const auto& k : concessions)
        body += std::to_string(k.index) + "/";
      return {0, AnswerPacket(body, true)};
    }
    case 111: {
      std::string body = fmt::format("111#X{};", state_.concessionGroups.size());
      for (const auto& [group, name] : state_.concessionGroups)
        body += std::to_string(group) + "/" + name + "\r";
      return {0, AnswerPacket(body, true)};
    }
    case 112: {
      const int index = c.params.size() == 2 ? Param(c.params, 1) : -1;
      const auto it = std::find_if(concessions.begin(), concessions.end(),
                                   [index](const auto& k) { return k.index == index; });
      if (it == concessions.end())
        return {kUnknownConcession, {}};
      return {0, AnswerPacket(fmt::format("112#X{}/{}/{}/{}/{}/", it->index, it->group,
                                          ValueText(*it), it->sold, FormatAmount(it->granted)) +
                                  it->name + "\r",
                              true)};
    }
    case 113: {
      const int report = c.params.size() == 2 ? Param(c.params, 1) : -1;
      if (report < 1 || report > state_.concessionsDay)
        return {kReportRange, {}};
      return reportAnswer(report);
    }
    case 114: {
      const int from = c.params.size() == 3 ? Param(c.params, 1) : -1;
      const int to = c.params.size() == 3 ? Param(c.params, 2) : -1;
      if (from < 1 || to < from || from > state_.concessionsDay)
        return {kReportRange, {}};
      concessionRange_.clear();
      for (int r = std::min(to, state_.concessionsDay); r >= from; --r)
        concessionRange_.push_back(r);
      [[fallthrough]];
    }
    case 115: {
      if (concessionRange_.empty())
        return {0, AnswerPacket("113#X0;0;", true)};
      const int report = concessionRange_.back();
      concessionRange_.pop_back();
      return reportAnswer(report);
    }
    case 116:
      concessionRange_.clear();
      return {0, AnswerPacket("113#X0;0;", true)};
    default: {
      // The control number: what a cash register compares to know its concessions are current.
      std::uint32_t sum = 0;
      for (const auto& k : concessions) {
        for (char ch : fmt::format("{}/{}/{}/{}\r", k.index, k.group, ValueText(k), k.name))
          sum = sum * 31 + static_cast<unsigned char>(ch);
      }
      return {0, AnswerPacket(fmt::format("117#X{}/", sum % 100000), true)};
    }
  }
}

TPrinterModel::TResult TPrinterModel::TicketLine(const TCommand& c) {
  SyncConcessionDay();
  const std::string& m = c.mnemonic;
  TFields f(c.rest);
  if (m == "@R") {
    // "1@R" concessions, "2@R" groups: rows until the body ends.
    const int kind = Param(c.params, 0);
    if (c.params.size() != 1 || (kind != 1 && kind != 2))
      return {err::kParameter, {}};
    auto concessions = state_.concessions;
    auto groups = state_.concessionGroups;
    while (!f.Rest().empty()) {
      if (kind == 2) {
        const auto group = f.Value();
        const auto name = f.Line();
        const auto n = IntOf(group);
        if (!n || !name || name->size() > 40)
          return {kConcessionError, {}};
        groups[*n] = *name;
        continue;
      }
      const auto index = f.Value();
      const auto group = f.Value();
      auto value = f.Value();
      const auto name = f.Line();
      const auto i = IntOf(index);
      const auto g = IntOf(group);
      if (!i || *i == 0 || !g || !value || !name || name->size() > 40)
        return {kConcessionError, {}};
      const bool amount = !value->empty() && value->back() == '$';
      if (amount)
        value->pop_back();
      const auto v = ParseAmount(*value);
      if (!v || (!amount && *v > 10000))
        return {kConcessionError, {}};
      auto it = std::find_if(concessions.begin(), concessions.end(),
                             [&](const auto& k) { return k.index == *i; });
      if (it == concessions.end()) {
        if (concessions.size() >= kMaxConcessions)
          return {kConcessionError, {}};
        it = concessions.insert(std::upper_bound(concessions.begin(), concessions.end(), *i,
                                                 [](int x, const auto& k) { return x < k.index; }),
                                TPrinterState::TConcession{});
      }
      it->index = *i;
      it->group = *g;
      it->value = *v;
      it->amount = amount;
      it->name = *name;
    }
    // A command is taken as a whole or not at all.
    state_.concessions = std::move(concessions);
    state_.concessionGroups = std::move(groups);
    return {};
  }
  const bool itemOpen = tx_.open && ticketItemLine_ != 0 && ticketItemLine_ <= tx_.lines.size();
  if (!itemOpen)
    ticketItemLine_ = 0;
  if (m == "@I") {
    const int n = Param(c.params, 0);
    std::vector<std::string> lines;
    if (!itemOpen)
      return {err::kNotAllowedInState, {}};
    if (n < 0 || static_cast<std::size_t>(n) > 10 || !f.Lines(n, lines, true))
      return {err::kParameter, {}};
    for (const auto& l : lines)
      tx_.additionalLines.push_back(l);
    return {};
  }
  if (m == "@L" && c.params.size() == 1 && c.params[0] == "0") {
    if (!itemOpen)
      return {err::kNotAllowedInState, {}};
    ticketItemLine_ = 0;
    return {};
  }
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  if (tx_.kind == TTransaction::Kind::Pharmacy || !tx_.declaredPayments.empty())
    return {err::kNotAllowedInState, {}};
  if (itemOpen)
    return {kTicketOpen, {}};
  const std::size_t wanted = m == "@L" ? 2 : m == "@L3" ? 6 : 7;
  if (c.params.size() != wanted)
    return {err::kParameterCount, {}};
  const int type = Param(c.params, 0), kind = Param(c.params, 1);
  if (type < 1 || type > 10 || kind < 0 || kind > 2)
    return {err::kParameter, {}};
  const int discountType = m == "@L" ? 0 : Param(c.params, 2);
  const bool charged = m != "@L" && Param(c.params, 3) == 1;
  const bool storno = m != "@L" && Param(c.params, 5) == 1;
  const int concessionType = m == "@L4" ? Param(c.params, 6) : -1;
  if (discountType < 0 || discountType > 4 || concessionType > 2 ||
      (m == "@L4" && concessionType < 0))
    return {err::kParameter, {}};
  TSaleLine line;
  const auto name = f.Line();
  if (!name || name->empty() || name->size() > 80)
    return {err::kItemName, {}};
  line.name = *name;
  const auto qty = f.Value();
  const auto quantity = QuantityOf(qty);
  if (!quantity || *quantity <= 0)
    return {err::kItemQuantity, {}};
  line.quantity = *quantity;
  const auto price = f.Amount();
  const auto gross = f.Amount();
  const auto ptu = f.Value();
  if (!price || *price <= 0)
    return {err::kItemPrice, {}};
  const auto rate = ptu ? detail::RateOfSymbol(*ptu) : std::nullopt;
  if (!rate || state_.rates[*rate].kind == TTaxRate::Kind::Unused)
    return {err::kItemRate, {}};
  line.rate = *rate;
  line.price = *price;
  const std::int64_t exact = MulDivRound(*price, line.quantity, 1000);
  if (!gross || *gross < exact - 1 || *gross > exact + 1)
    return {err::kItemValue, {}};
  line.gross = *gross;
  std::optional<std::int64_t> discount = 0, charge = 0;
  bool concession = false;
  std::int64_t concessionValue = 0;
  std::string concessionIndex, concessionName;
  bool concessionAmount = false;
  int rounding = 0;
  if (m != "@L")
    discount = f.Amount();
  if (m != "@L4")
    concessionIndex = f.Value().value_or("?");
  if (m == "@L3")
    charge = f.Amount();
  if (m == "@L4") {
    charge = f.Amount();
    rounding = ToInt(f.Value().value_or("?")).value_or(-1);
    const auto value = f.Amount();
    concessionName = f.Line().value_or("");
    f.Line();  // the concession group's name
    if (rounding < 0 || rounding > 7 || !value)
      return {err::kParameter, {}};
    concessionAmount = concessionType == 2;
    concession = concessionType != 0;
    concessionValue = *value;
  }
  if (!discount || !charge)
    return {err::kParameter, {}};
  std::vector<std::string> details;
  for (const char* label : {"Ważny od ", "Ważny do "}) {
    const auto day = f.Line();
    if (!day || !DottedDay(*day))
      return {err::kDate, {}};
    details.push_back(ToPrinter(label) + *day);
  }
  static const char* const kLabels[] = {
      "Pasażer: ", "Od: ", "Kurs wyjazdu: ", "Do: ", "Kurs powrotu: ", ""};
  for (const char* label : kLabels) {
    const auto text = f.Line();
    if (!text)
      return {err::kParameterCount, {}};
    if (!text->empty())
      details.push_back(ToPrinter(label) + *text);
  }
  // The concession: a programmed one by its index, or the one the "@L4" line carries itself.
  TPrinterState::TConcession* programmed = nullptr;
  if (m != "@L4") {
    const auto index = ToInt(concessionIndex);
    if (!index)
      return {err::kParameter, {}};
    if (*index != 0) {
      const auto it = std::find_if(state_.concessions.begin(), state_.concessions.end(),
                                   [&](const auto& k) { return k.index == *index; });
      if (it == state_.concessions.end())
        return {kUnknownConcession, {}};
      programmed = &*it;
      concession = true;
      concessionValue = it->value;
      concessionAmount = it->amount;
      concessionName = it->name;
    }
  }
  std::int64_t due = line.gross;
  std::vector<std::string> adjustments;
  if (concession) {
    if (!concessionAmount && concessionValue > 10000)
      return {kConcessionError, {}};
    const std::int64_t off = concessionAmount
                                 ? std::min(concessionValue * line.quantity / 1000, due)
                                 : MulDivRound(due, concessionValue, 10000);
    due = Rounded(due - off, rounding);
    adjustments.push_back(
        FromPrinter(concessionName.empty() ? "ulga" : "ulga " + concessionName) +
        (concessionAmount ? "" : " " + detail::PercentText(concessionValue) + "%"));
  }
  if (discountType != 0 && *discount > 0) {
    const bool percent = discountType == 2 || discountType == 4;
    const bool markup = discountType >= 3;
    if (percent && *discount >= 10000 && !markup)
      return {err::kDiscount, {}};
    const std::int64_t amount = percent ? MulDivRound(due, *discount, 10000) : *discount;
    if (!markup && amount >= due)
      return {kDiscountForbidden, {}};
    due += markup ? amount : -amount;
    adjustments.push_back(std::string(markup ? "dopłata" : "rabat") +
                          (percent ? " " + detail::PercentText(*discount) + "%" : ""));
  }
  if (charged && *charge > 0) {
    due += *charge;
    adjustments.emplace_back("opłata");
  }
  line.adjustment = due - line.gross;
  for (const auto& a : adjustments)
    line.adjustmentText += (line.adjustmentText.empty() ? "" : ", ") + a;
  const std::int64_t granted = line.gross - due;
  TResult r = AddSaleLine(std::move(line), storno, [](const TSaleLine& l, const TSaleLine& undo) {
    return l.name == undo.name && l.rate == undo.rate &&
           l.gross + l.adjustment == undo.gross + undo.adjustment;
  });
  if (r.error != 0)
    return r;
  for (auto& d : details)
    tx_.additionalLines.push_back(std::move(d));
  ticketItemLine_ = tx_.lines.size();
  if (programmed != nullptr && !storno) {
    auto& k = *programmed;
    k.sold += static_cast<int>(std::max<std::int64_t>(1, tx_.lines.back().quantity / 1000));
    k.granted += std::max<std::int64_t>(0, granted);
  }
  return {};
}

TPrinterModel::TResult TPrinterModel::TicketReport(const TCommand& c) {
  if (family_ != TFamily::Ticket)
    return {kTicketsLocked, {}};
  SyncConcessionDay();
  const std::string from = DayOf(c.params, 0), to = DayOf(c.params, 3);
  if (from.empty() || to.empty() || to < from)
    return {err::kDate, {}};
  TFields f(c.rest);
  const auto cashier = f.Line(), cashDesk = f.Line();
  if (!cashier || !cashDesk)
    return {err::kParameterCount, {}};
  if (int e = CanPrint())
    return {e, {}};
  std::map<int, TPrinterState::TReportConcession> sums;
  for (const auto& record : state_.dailyRecords) {
    if (record.date < from || record.date > to)
      continue;
    if (auto it = state_.reportConcessions.find(record.number);
        it != state_.reportConcessions.end())
      for (const auto& [index, s] : it->second) {
        sums[index].tickets += s.tickets;
        sums[index].granted += s.granted;
      }
  }
  const auto today = PrinterDate();
  const std::string todayText =
      fmt::format("{:04}-{:02}-{:02}", static_cast<int>(today.year()),
                  static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
  if (todayText >= from && todayText <= to)
    for (const auto& k : state_.concessions)
      if (k.sold > 0) {
        sums[k.index].tickets += k.sold;
        sums[k.index].granted += k.granted;
      }
  std::vector<std::string> lines = {"Od " + from + " do " + to};
  if (!cashier->empty())
    lines.push_back("Kasjer: " + FromPrinter(*cashier));
  if (!cashDesk->empty())
    lines.push_back("Kasa: " + FromPrinter(*cashDesk));
  int tickets = 0;
  std::int64_t granted = 0;
  for (const auto& [index, s] : sums) {
    lines.push_back(
        fmt::format("Ulga {}: biletów {}, ulgi {}", index, s.tickets, detail::Money(s.granted)));
    tickets += s.tickets;
    granted += s.granted;
  }
  lines.push_back(fmt::format("Razem biletów ulgowych: {}", tickets));
  lines.push_back("Razem ulgi: " + detail::Money(granted));
  PrintSpecialNote("RAPORT BILETOWY", lines);
  return {};
}

// ---------------------------------------------------------------- pharmacy

TPrinterModel::TResult TPrinterModel::Pharmacy(const TCommand& c) {
  const std::string& m = c.mnemonic;
  TFields f(c.rest);
  const int function = Param(c.params, 0);
  if (m == "@W") {
    auto& list = state_.drugEvaluations;
    if (function == 3 && c.params.size() == 1) {
      list.clear();
      return {};
    }
    const auto name = f.Line();
    if (!name || name->empty() || name->size() > 40)
      return {err::kItemName, {}};
    if (function == 2 && c.params.size() == 1) {
      return list.erase(*name) == 1 ? TResult{} : TResult{kNoEvaluation, {}};
    }
    if (function != 1 || c.params.size() != 2)
      return {err::kParameter, {}};
    TPrinterState::TDrugEvaluation e;
    const auto form = f.Line(), package = f.Line();
    const auto fee = f.Amount();
    const auto qty = f.Value();
    const auto price = f.Amount();
    const auto ptu = f.Value();
    const auto vat = f.Amount();
    const auto quantity = QuantityOf(qty);
    if (!form || !package || !fee || !price || !vat)
      return {err::kParameterCount, {}};
    if (!quantity || *quantity <= 0)
      return {err::kItemQuantity, {}};
    if (!ptu || !detail::RateOfSymbol(*ptu))
      return {err::kRateSymbol, {}};
    if (!list.count(*name) && list.size() >= kMaxDrugEvaluations)
      return {kEvaluationsFull, {}};
    e.form = *form;
    e.package = *package;
    e.ptu = *ptu;
    e.fee = *fee;
    e.quantity = *quantity;
    e.price = *price;
    e.vat = *vat;
    list[*name] = e;
    return {};
  }
  if (m == "@D") {
    if (function == 2 && c.params.size() == 1) {
      const auto name = f.Line();
      if (!name)
        return {err::kItemName, {}};
      return state_.drugDescriptions.erase(*name) == 1 ? TResult{} : TResult{kNoDescription, {}};
    }
    const int n = Param(c.params, 1);
    std::vector<std::string> lines;
    if (function != 1 || c.params.size() != 2 || n < 1 ||
        static_cast<std::size_t>(n) > kMaxDescriptionLines || !f.Lines(n, lines))
      return {err::kParameter, {}};
    const auto name = f.Line();
    if (!name || name->empty() || name->size() > 40)
      return {err::kItemName, {}};
    state_.drugDescriptions[*name] = lines;
    return {};
  }
  if (m == "#y") {
    if (c.params.size() != 2 || function < 0 || function > 1 || Param(c.params, 1) < 0 ||
        Param(c.params, 1) > 2)
      return {err::kParameter, {}};
    state_.specialSettings["serial2.nonfiscal"] = c.params[0];
    state_.specialSettings["serial2.density"] = c.params[1];
    return {};
  }
  if (int e = CanPrint())
    return {e, {}};
  if (m == "@k") {
    if (c.params.size() != 15 || Param(c.params, 14) != 1 || Param(c.params, 0) > 1 ||
        Param(c.params, 11) > 1)
      return {err::kParameter, {}};
    const std::string from = DayOf(c.params, 1), to = DayOf(c.params, 6);
    const int first = Param(c.params, 12), last = Param(c.params, 13);
    if (from.empty() || to.empty() || to < from || first < 0 || last < first)
      return {kReportRange, {}};
    const auto cashDesk = f.Line(), cashier = f.Line();
    const auto cash = f.Amount();
    if (!cashDesk || !cashier || !cash)
      return {err::kParameterCount, {}};
    std::int64_t sales = 0;
    for (auto t : state_.dailyTotals)
      sales += t;
    PrintSpecialNote(
        "RAPORT KASOWY APTEKI",
        {fmt::format("Od {} {:02}:{:02}", from, Param(c.params, 4), Param(c.params, 5)),
         fmt::format("Do {} {:02}:{:02}", to, Param(c.params, 9), Param(c.params, 10)),
         "Kasa: " + FromPrinter(*cashDesk), "Kasjer: " + FromPrinter(*cashier),
         fmt::format("Paragony nr {} - {}", first, last),
         std::string("Kwoty: ") + (Param(c.params, 11) == 1 ? "netto" : "brutto"),
         fmt::format("Stawek PTU: {}", Param(c.params, 0) == 1 ? 7 : 5),
         "Stan gotówki początkowy: " + detail::Money(*cash),
         "Sprzedaż dnia: " + detail::Money(sales),
         fmt::format("Wycen w pamięci: {}", state_.drugEvaluations.size())});
    return {};
  }
  if (m == "*k") {
    const std::string accepted = DayOf(c.params, 0), collection = DayOf(c.params, 3);
    if (c.params.size() != 8 || accepted.empty() || collection.empty() || collection < accepted)
      return {err::kDate, {}};
    const int copies = Param(c.params, 7);
    if (copies < 0 || copies > 9 || Param(c.params, 6) < 0)
      return {err::kParameter, {}};
    std::vector<std::string> texts;
    if (!f.Lines(4, texts))
      return {err::kParameterCount, {}};
    const std::vector<std::string> lines = {"Zamówienie nr " + FromPrinter(texts[0]),
                                            "Przyjęcie: " + accepted,
                                            "Odbiór: " + collection,
                                            "Paragon nr " + c.params[6],
                                            "Obsługa: " + FromPrinter(texts[1]),
                                            "Pacjent: " + FromPrinter(texts[2]),
                                            "Lekarz: " + FromPrinter(texts[3])};
    for (int i = 0; i <= copies; ++i)
      PrintSpecialNote(i == 0 ? "ZAMÓWIENIE NA LEK" : "ZAMÓWIENIE NA LEK - KOPIA", lines);
    return {};
  }
  if (m == "@r") {
    // One drug a command; the list is printed with its last one.
    const int row = Param(c.params, 3), rows = Param(c.params, 4);
    if (c.params.size() != 5 || row < 1 || rows < row || rows > 50)
      return {err::kParameter, {}};
    std::vector<std::string> texts;
    if (!f.Lines(3, texts))
      return {err::kParameterCount, {}};
    const auto it = state_.drugEvaluations.find(texts[0]);
    if (it == state_.drugEvaluations.end())
      return {kNoEvaluation, {}};
    const auto qty = f.Value();
    const auto price = f.Amount();
    const auto ptu = f.Value();
    const auto toLimit = f.Amount(), paidToLimit = f.Amount(), value = f.Amount();
    if (!qty || !price || !ptu || !toLimit || !paidToLimit || !value)
      return {err::kParameterCount, {}};
    if (row == 1)
      drugList_.clear();
    else if (drugList_.size() != static_cast<std::size_t>(row - 1))
      return {err::kNotAllowedInState, {}};
    drugList_.push_back(FromPrinter(texts[0]) + " " + *qty + " x " + detail::Money(*price));
    if (row == rows) {
      std::vector<std::string> lines = drugList_;
      lines.push_back("Recepta: " + FromPrinter(texts[1]) + " " + FromPrinter(texts[2]));
      if (Param(c.params, 1) == 1)
        lines.push_back("Refundacja: " + detail::Money(*toLimit - *paidToLimit));
      if (Param(c.params, 2) == 1)
        lines.push_back("Do limitu: " + detail::Money(*toLimit));
      lines.push_back("Wartość: " + detail::Money(*value));
      drugList_.clear();
      PrintSpecialNote("WYCENA LISTY LEKÓW", lines);
    }
    return {};
  }
  // "@P" and "@l": the drugs' names first, then the amounts.
  const bool compounded = m == "@l";
  const int rows = Param(c.params, compounded ? 1 : 0);
  if (c.params.size() != (compounded ? 2u : 1u) || rows < 1 || rows > 50)
    return {err::kParameter, {}};
  std::vector<std::string> texts;
  if (!f.Lines(rows + (compounded ? 2 : 3), texts))
    return {err::kParameterCount, {}};
  std::vector<std::string> lines;
  const std::size_t head = compounded ? 2 : 3;
  std::vector<std::optional<std::int64_t>> amounts;
  for (int i = 0; i < 5; ++i) {
    if (compounded && i == 2) {
      const auto ptu = f.Value();
      if (!ptu || !detail::RateOfSymbol(*ptu))
        return {err::kRateSymbol, {}};
      continue;
    }
    amounts.push_back(f.Amount());
  }
  if (std::any_of(amounts.begin(), amounts.end(), [](const auto& a) { return !a; }))
    return {err::kParameterCount, {}};
  for (std::size_t i = head; i < texts.size(); ++i) {
    const auto qty = f.Value();
    const auto price = f.Amount();
    if (!compounded && !f.Value())
      return {err::kParameterCount, {}};
    if (!qty || !price)
      return {err::kParameterCount, {}};
    lines.push_back(FromPrinter(texts[i]) + " " + *qty + " x " + detail::Money(*price));
  }
  if (compounded) {
    lines.insert(lines.begin(), "Lek: " + FromPrinter(texts[0]));
    lines.push_back("Recepta: " + FromPrinter(texts[1]));
    lines.push_back("Wartość: " + detail::Money(*amounts[1]));
    lines.push_back("Kwota PTU: " + detail::Money(*amounts[3]));
  } else {
    lines.push_back("Recepta: " + FromPrinter(texts[0]) + " " + FromPrinter(texts[1]));
    if (!texts[2].empty())
      lines.push_back("Pacjent: " + FromPrinter(texts[2]));
    lines.push_back("Wartość: " + detail::Money(*amounts[0]));
    lines.push_back("Refundacja: " + detail::Money(*amounts[4]));
    lines.push_back("Opłata: " + detail::Money(*amounts[3]));
  }
  PrintSpecialNote(compounded ? "WYCENA LEKU RECEPTUROWEGO" : "WYCENA RECEPTY", lines);
  return {};
}

// ---------------------------------------------------------------- VRAD

TPrinterModel::TResult TPrinterModel::DiscountRules(const TCommand& c) {
  const std::string& m = c.mnemonic;
  TFields f(c.rest);
  if (m == "@sd") {
    if (!tx_.open)
      return {err::kReceiptNotStarted, {}};
    const int item = Param(c.params, 0);
    const auto grosze = IntOf(c.params.size() == 2 ? std::optional(c.params[1]) : std::nullopt);
    const auto text = f.Line();
    if (item < 1 || static_cast<std::size_t>(item) > tx_.lines.size() || !grosze || !text)
      return {err::kParameter, {}};
    TSaleLine& line = tx_.lines[item - 1];
    if (line.storno || line.depositLine || *grosze >= line.gross + line.adjustment)
      return {kDiscountForbidden, {}};
    line.adjustment -= *grosze;
    line.adjustmentText = text->empty() ? "rabat" : FromPrinter(*text);
    return {};
  }
  const auto ean = f.Line();
  if (!ean || !Digits(*ean, 14))
    return {err::kParameter, {}};
  if (m == "?a") {
    const auto it = state_.articles.find(*ean);
    return {0, AnswerPacket(it == state_.articles.end() ? std::string("$a0/0/")
                                                        : fmt::format("$a1/{}/", it->second.price),
                            true)};
  }
  const auto status = [this](const TPrinterState::TDiscountRule& r) {
    const auto today = PrinterDate();
    const std::string day =
        fmt::format("{:04}-{:02}-{:02}", static_cast<int>(today.year()),
                    static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    return r.limit <= 0 ? 3 : (day < r.from || day > r.to) ? 2 : 1;
  };
  if (m == "?dg") {
    const auto it = state_.discountRules.find(*ean);
    if (it == state_.discountRules.end())
      return {0, AnswerPacket("$dg0//////", true)};
    const auto& r = it->second;
    return {0, AnswerPacket(fmt::format("$dg{}/{}/{}/{}/", status(r), r.from, r.to, r.price) +
                                r.promotion + fmt::format("/{}/", r.limit),
                            true)};
  }
  // "?r": a rule given to the printer, answered with its status.
  const std::string from = DayOf(c.params, 0), to = DayOf(c.params, 3);
  const auto promotion = f.Line();
  const auto price = f.Value(), limit = f.Value();
  if (c.params.size() != 6 || from.empty() || to.empty() || to < from)
    return {err::kDate, {}};
  if (!promotion || promotion->empty() || promotion->find('/') != std::string::npos || !price ||
      !Digits(*price, 9) || !limit || !Digits(*limit, 9))
    return {err::kParameter, {}};
  TPrinterState::TDiscountRule r{from, to, *promotion, std::stoll(*price), std::stoll(*limit)};
  if (!state_.discountRules.count(*ean) && state_.discountRules.size() >= kMaxArticles)
    return {err::kArticleDatabaseFull, {}};
  state_.discountRules[*ean] = r;
  return {0, AnswerPacket(fmt::format("$r{}/", status(r)), true)};
}

// ---------------------------------------------------------------- Kosowo

TPrinterModel::TResult TPrinterModel::ArticleDatabase(const TCommand& c) {
  const std::string& m = c.mnemonic;
  TFields f(c.rest);
  auto& articles = state_.articles;
  const auto range = [&c]() -> std::optional<std::pair<std::int64_t, std::int64_t>> {
    if (c.params.size() != 2 || !Digits(c.params[0]) || !Digits(c.params[1]))
      return std::nullopt;
    const auto from = std::stoll(c.params[0]), to = std::stoll(c.params[1]);
    if (to < from)
      return std::nullopt;
    return std::pair{from, to};
  };
  const auto inRange = [](const std::string& code, std::int64_t from, std::int64_t to) {
    const auto n = std::stoll(code);
    return n >= from && n <= to;
  };
  if (m == "$kP") {
    const auto name = f.Line();
    const auto price = f.Amount();
    const auto ptu = f.Value();
    if (c.params.size() != 1 || !Digits(c.params[0]))
      return {err::kParameter, {}};
    if (!name || name->empty() || name->size() > 40)
      return {err::kItemName, {}};
    if (!price || *price < 0)
      return {err::kItemPrice, {}};
    if (!ptu || !detail::RateOfSymbol(*ptu))
      return {err::kRateSymbol, {}};
    const std::string code = std::to_string(std::stoll(c.params[0]));
    if (!articles.count(code) && articles.size() >= kMaxArticles)
      return {err::kArticleDatabaseFull, {}};
    articles[code] = {*name, *ptu, *price};
    return {};
  }
  if (m == "$kG") {
    // "0;<from>;<to>" starts a reading, "1" goes on; "$kG" alone: nothing more.
    if (Param(c.params, 0) == 0 && c.params.size() == 3 && Digits(c.params[1]) &&
        Digits(c.params[2])) {
      articleCursor2_ = c.params[1];
      articleRangeEnd_ = c.params[2];
      articleCursor2_ = std::to_string(std::stoll(articleCursor2_) - 1);
    } else if (!(Param(c.params, 0) == 1 && c.params.size() == 1) || articleRangeEnd_.empty()) {
      return {err::kParameter, {}};
    }
    const std::int64_t after = std::stoll(articleCursor2_), end = std::stoll(articleRangeEnd_);
    const TPrinterState::TArticle* found = nullptr;
    std::int64_t foundCode = 0;
    for (const auto& [code, a] : articles) {
      const auto n = std::stoll(code);
      if (n > after && n <= end && (!found || n < foundCode)) {
        found = &a;
        foundCode = n;
      }
    }
    if (!found)
      return {0, AnswerPacket("$kG", true)};
    articleCursor2_ = std::to_string(foundCode);
    return {0, AnswerPacket(fmt::format("$kG{}/", foundCode) + found->name + "\r" +
                                FormatAmount(found->price) + "/" + found->ptu + "/",
                            true)};
  }
  if (m == "$kD" || m == "$kR") {
    const auto r = range();
    if (!r)
      return {err::kParameter, {}};
    if (m == "$kD") {
      std::erase_if(articles, [&](const auto& a) { return inRange(a.first, r->first, r->second); });
      return {};
    }
    if (int e = CanPrint())
      return {e, {}};
    std::vector<std::string> lines;
    for (const auto& [code, a] : articles)
      if (inRange(code, r->first, r->second))
        lines.push_back(code + " " + FromPrinter(a.name) + " " + detail::Money(a.price) + " " +
                        a.ptu);
    if (lines.empty())
      return {kNoReportData, {}};
    lines.push_back(fmt::format("Towarów: {}", lines.size()));
    PrintSpecialNote("RAPORT BAZY TOWAROWEJ", lines);
    return {};
  }
  if (m == "$kI")
    return {0, AnswerPacket(fmt::format("$kI{}/{}/{}/", articles.size(), kMaxArticles,
                                        kMaxArticles - articles.size()),
                            true)};
  if (int e = CanPrint())
    return {e, {}};
  if (m == "$kW") {
    const int n = Param(c.params, 0);
    std::vector<std::string> lines;
    if (c.params.size() != 2 || n < 1 || static_cast<std::size_t>(n) > kMaxTextLines ||
        !Digits(c.params[1], 9) || !f.Lines(n, lines))
      return {err::kParameter, {}};
    for (auto& l : lines)
      l = FromPrinter(l);
    PrintSpecialNote("WYDRUK NIEFISKALNY", lines);
    return {};
  }
  // "$kC": a copy of the last receipt on the roll.
  const auto last = std::find_if(roll_.rbegin(), roll_.rend(), [](const TPrintedDocument& d) {
    return d.kind == TDocumentKind::Receipt;
  });
  if (last == roll_.rend())
    return {err::kNotAllowedInState, {}};
  TPrintedDocument copy = *last;
  copy.kind = TDocumentKind::NonFiscal;
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  b.Center("KOPIA PARAGONU", kStyleDoubleWidth);
  b.Rule();
  TPrintedDocument doc = b.Take();
  doc.lines.insert(doc.lines.end(), copy.lines.begin(), copy.lines.end());
  Print(std::move(doc));
  return {};
}

// ---------------------------------------------------------------- SDF-3

TPrinterModel::TResult TPrinterModel::ServiceGroup(const TCommand& c) {
  const std::string& m = c.mnemonic;
  auto& settings = state_.specialSettings;
  const int p = Param(c.params, 0);
  if (m == "$DRep" || m == "$DLOG") {
    const bool report = m == "$DRep";
    if (c.params.size() != 1 || p < (report ? 1 : 0) || p > (report ? 5 : 2))
      return {err::kParameter, {}};
    const std::string key = fmt::format("forced.{}{}", report ? "rep" : "log", p);
    settings[key] = std::to_string(ToInt(settings[key]).value_or(0) + 1);
    LogEvent(fmt::format("Wymuszenie zadania {}{}", p, m));
    return {};
  }
  if (m == "?gsKey") {
    if (p != 0 || c.params.size() != 1)
      return {err::kParameter, {}};
    const auto today = std::chrono::sys_days(PrinterDate());
    const auto day = [](std::chrono::sys_days d) {
      const std::chrono::year_month_day y{d};
      return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(y.year()),
                         static_cast<unsigned>(y.month()), static_cast<unsigned>(y.day()));
    };
    return {0, AnswerPacket("$gsKey" +
                                ToPrinter("Klucz 1: od " + day(today - std::chrono::days(30)) +
                                          " do " + day(today + std::chrono::days(335))) +
                                "\r" +
                                ToPrinter("Klucz 2: od " + day(today + std::chrono::days(335)) +
                                          " do " + day(today + std::chrono::days(700))) +
                                "\r",
                            true)};
  }
  if (m == "?si") {
    if (p < 0 || p > 1)
      return {err::kParameter, {}};
    if (p == 0)
      settings["si.shown"] = std::to_string(ToInt(settings["si.shown"]).value_or(0) + 1);
    return {0, AnswerPacket("$si" + ToPrinter("Wersja: " + state_.softwareVersion) + "\r" +
                                "CRC: " + Hex(state_.softwareVersion.size() * 977u, 4) + "\r",
                            true)};
  }
  if (m == "?vu")
    return {0, AnswerPacket("$vu" + ToPrinter("Aktualizator 1.2.0") + "\r", true)};
  if (m == "?Cpdc")
    return {0, AnswerPacket("$Cpdc" + ToPrinter("Połączenie: OK") + "\r" +
                                ToPrinter("Ostatnia wymiana: " + DateText(false)) + "\r",
                            true)};
  if (m == "?EPa") {
    if (p < 1 || p > 3 || c.params.size() != 1)
      return {err::kParameter, {}};
    const std::string key = p == 1 ? "epa.sent" : "epa.tasks";
    if (p != 3)
      settings[key] = std::to_string(ToInt(settings[key]).value_or(0) + 1);
    return {
        0, AnswerPacket("$EPa" + ToPrinter("Wymuszonych wysyłek: " + settings["epa.sent"]) + "\r" +
                            ToPrinter("Wymuszonych pobrań zadań: " + settings["epa.tasks"]) + "\r" +
                            ToPrinter("Oczekujących e-paragonów: 0") + "\r",
                        true)};
  }
  if (m == "?EFTa")
    return {0, AnswerPacket("$EFTa" + ToPrinter("Terminal: gotowy") + "\r" +
                                ToPrinter("Ostatnia operacja: brak") + "\r",
                            true)};
  if (m == "@SPRN") {
    const auto name = TFields(c.rest).Line();
    if (!name || name->empty() || name->size() > 64 ||
        name->find_first_of("/\\") != std::string::npos)
      return {err::kParameter, {}};
    settings["printout.storage"] = *name;
    return {};
  }
  // "@RUN252/": the chain of daily reports checked and its result printed.
  if (TFields(c.rest).Value() != std::optional<std::string>("252"))
    return {err::kParameter, {}};
  if (int e = CanPrint())
    return {e, {}};
  bool continuous = true;
  for (std::size_t i = 1; i < state_.dailyRecords.size(); ++i)
    continuous =
        continuous && state_.dailyRecords[i].number == state_.dailyRecords[i - 1].number + 1;
  PrintSpecialNote("WERYFIKACJA ŁAŃCUCHA",
                   {fmt::format("Raportów dobowych: {}", state_.dailyReports),
                    continuous ? "Łańcuch raportów ciągły" : "Łańcuch raportów PRZERWANY"});
  return {};
}

// ---------------------------------------------------------------- second port

TPrinterModel::TResult TPrinterModel::SecondPort(const TCommand& c) {
  const std::string& m = c.mnemonic;
  auto& settings = state_.specialSettings;
  TFields f(c.rest);
  if (m == "^m") {
    const int port = Param(c.params, 0);
    const auto set = f.Value(), reset = f.Value();
    const auto s = IntOf(set);
    const auto r = IntOf(reset);
    if (c.params.size() != 1 || (port != kSecondPortChannel && port != kConsoleChannel) || !s ||
        !r || *s > 3 || *r > 3)
      return {err::kParameter, {}};
    const std::string key = fmt::format("modem.{}", port);
    int lines = ToInt(settings[key]).value_or(0);
    lines = (lines | *s) & ~*r & 3;
    settings[key] = std::to_string(lines);
    // A loopback plug: RTS comes back as CTS, DTR as DSR and DCD.
    const int state = lines | ((lines & 2) << 1) | ((lines & 1) << 3) | ((lines & 1) << 4);
    return {0, AnswerPacket(fmt::format("^m{}/", state), true)};
  }
  if (m == "^w") {
    std::vector<std::string> empty;
    if (c.params.size() != 1 || Param(c.params, 0) < 0 || !f.Lines(5, empty))
      return {err::kParameter, {}};
    const auto printout = f.Value(), first = f.Value(), count = f.Value();
    const auto data = f.Line();
    if (!printout || !first || !count || !data || !ToInt(*printout) || !ToInt(*first) ||
        !ToInt(*count))
      return {err::kParameter, {}};
    settings["printout.transmitted"] = *printout;
    return {};
  }
  // "^s" and "^r": the second-port application answers with its status.
  const std::string data = f.Line().value_or("");
  const auto amount = f.Amount();
  if (!amount)
    return {err::kParameter, {}};
  const int function = Param(c.params, 0), type = Param(c.params, 1);
  if (m == "^s") {
    if (c.params.size() != 3 || function < 0 || function > 2 || type < 0 || type > 2)
      return {err::kParameter, {}};
    std::string& state = settings["pc2.state"];
    if (function == 1) {
      if (*amount <= 0)
        return {err::kAmount, {}};
      state = fmt::format("1/{}/{}", type, FormatAmount(*amount));
    } else if (function == 2) {
      state.clear();
    }
    std::string body = "^s" + (state.empty() ? std::string("0/0/0.00") : state) + "/";
    if (Param(c.params, 2) == 1)
      body += data + "/";
    return {0, AnswerPacket(body, true)};
  }
  if (c.params.size() != 5 || function < 0 || function > 1)
    return {err::kParameter, {}};
  std::string& status = settings["app.status"];
  if (function == 1)
    status = c.params[3];
  return {0, AnswerPacket(fmt::format("^r{}/{}/{}/", status.empty() ? "0" : status, c.params[2],
                                      FormatAmount(*amount)),
                          true)};
}

// ---------------------------------------------------------------- online readouts

TPrinterModel::TResult TPrinterModel::OnlineReadout(const TCommand& c) {
  const std::string& m = c.mnemonic;
  auto& settings = state_.specialSettings;
  if (m == "@GKEY") {
    std::uint64_t seed = 1469598103934665603ull;
    for (char ch : state_.uniqueNumber)
      seed = (seed ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return {0,
            AnswerPacket("@GKEYEK:" + Hex(seed, 32) + "\rSRK:" + Hex(seed + 1, 32) + "\r", true)};
  }
  if (m == "@LOG") {
    if (c.params.size() != 12)
      return {err::kParameterCount, {}};
    const std::string from = DayOf(c.params, 2), to = DayOf(c.params, 7);
    if (from.empty() || to.empty() || to < from)
      return {err::kDate, {}};
    std::string body = "@LOG";
    std::size_t n = 0;
    for (auto it = state_.events.rbegin(); it != state_.events.rend() && n < kMaxLogLines; ++it) {
      const std::string day = it->time.substr(0, 10);
      if (day >= from && day <= to) {
        body += ToPrinter(it->time + " " + it->text) + "\r";
        ++n;
      }
    }
    return {0, AnswerPacket(body, true)};
  }
  if (m == "#LOG")
    return {0, AnswerPacket("#LOG" + ToPrinter(settings["fwupd.log"].empty()
                                                   ? std::string("Brak aktualizacji")
                                                   : settings["fwupd.log"]),
                            true)};
  if (m == "#XD") {
    TFields f(c.rest);
    std::vector<std::string> t;
    if (!f.Lines(3, t) || t[0].empty() || t[1].empty() || t[2].empty() || t[0].size() > 13)
      return {err::kParameter, {}};
    // The initial data are set once, before the first daily report.
    if (state_.dailyReports != 0)
      return {err::kNotAllowedInState, {}};
    state_.uniqueNumber = t[0];
    settings["serial"] = t[1];
    settings["mac"] = t[2];
    return {};
  }
  std::string& state = settings["fwupd.state"];
  if (m == "#FWUPD") {
    const int command = Param(c.params, 0);
    static const char* const kStates[] = {"Dostępna aktualizacja 1.01", "Pobrano aktualizację 1.01",
                                          "Zainstalowano aktualizację 1.01",
                                          "Anulowano aktualizację"};
    if (c.params.size() != 1 || command < 0 || command > 3)
      return {err::kParameter, {}};
    if ((command == 1 && state != kStates[0]) || (command == 2 && state != kStates[1]))
      return {err::kNotAllowedInState, {}};
    state = kStates[command];
    settings["fwupd.log"] += DateText(false) + " " + state + "\r";
    if (settings["fwupd.log"].size() > 4096)
      settings["fwupd.log"].erase(0, settings["fwupd.log"].find('\r', 2048) + 1);
    return {};
  }
  if (m == "?FWUPD")
    return {0, AnswerPacket("$FWUPD" + ToPrinter(state.empty() ? "Brak aktualizacji" : state) +
                                "\r" + ToPrinter("Wersja: " + state_.softwareVersion) + "\r",
                            true)};
  // "?PROC": what went to the repository.
  return {0, AnswerPacket(fmt::format("$PROC") +
                              ToPrinter(fmt::format("Wysłane raporty: {}", state_.dailyReports)) +
                              "\r" + ToPrinter("Oczekujące: 0") + "\r",
                          true)};
}

// ---------------------------------------------------------------- state file

std::string TPrinterModel::SpecialStateJson(const TPrinterState& s) {
  using json = nlohmann::json;
  // Texts are printer code page bytes: kept as byte values.
  const auto bytes = [](const std::string& text) {
    json a = json::array();
    for (unsigned char ch : text)
      a.push_back(ch);
    return a;
  };
  json j;
  json concessions = json::array();
  for (const auto& k : s.concessions)
    concessions.push_back({{"index", k.index},
                           {"group", k.group},
                           {"value", k.value},
                           {"amount", k.amount},
                           {"name", bytes(k.name)},
                           {"sold", k.sold},
                           {"granted", k.granted}});
  j["concessions"] = concessions;
  json groups = json::array();
  for (const auto& [g, name] : s.concessionGroups)
    groups.push_back({{"group", g}, {"name", bytes(name)}});
  j["groups"] = groups;
  json reports = json::array();
  for (const auto& [report, sums] : s.reportConcessions)
    for (const auto& [index, sum] : sums)
      reports.push_back({{"report", report},
                         {"index", index},
                         {"tickets", sum.tickets},
                         {"granted", sum.granted}});
  j["reportConcessions"] = reports;
  j["concessionsDay"] = s.concessionsDay;
  json evaluations = json::array();
  for (const auto& [name, e] : s.drugEvaluations)
    evaluations.push_back({{"name", bytes(name)},
                           {"form", bytes(e.form)},
                           {"package", bytes(e.package)},
                           {"ptu", bytes(e.ptu)},
                           {"fee", e.fee},
                           {"quantity", e.quantity},
                           {"price", e.price},
                           {"vat", e.vat}});
  j["drugEvaluations"] = evaluations;
  json descriptions = json::array();
  for (const auto& [name, lines] : s.drugDescriptions) {
    json l = json::array();
    for (const auto& line : lines)
      l.push_back(bytes(line));
    descriptions.push_back({{"name", bytes(name)}, {"lines", l}});
  }
  j["drugDescriptions"] = descriptions;
  json articles = json::array();
  for (const auto& [code, a] : s.articles)
    articles.push_back(
        {{"code", code}, {"name", bytes(a.name)}, {"ptu", bytes(a.ptu)}, {"price", a.price}});
  j["articles"] = articles;
  json rules = json::array();
  for (const auto& [ean, r] : s.discountRules)
    rules.push_back({{"ean", ean},
                     {"from", r.from},
                     {"to", r.to},
                     {"promotion", bytes(r.promotion)},
                     {"price", r.price},
                     {"limit", r.limit}});
  j["discountRules"] = rules;
  json settings = json::object();
  for (const auto& [k, v] : s.specialSettings)
    settings[k] = bytes(v);
  j["settings"] = settings;
  return j.dump();
}

void TPrinterModel::LoadSpecialStateJson(const std::string& text, TPrinterState& s) {
  using json = nlohmann::json;
  const json j = json::parse(text);
  const auto bad = [](const std::string& what) -> void {
    throw std::runtime_error("special: nieprawidłowe pole " + what);
  };
  if (!j.is_object())
    bad("(oczekiwano obiektu)");
  const auto array = [&](const char* key) -> const json& {
    static const json kEmpty = json::array();
    if (!j.contains(key))
      return kEmpty;
    if (!j.at(key).is_array() || j.at(key).size() > 100000)
      bad(key);
    return j.at(key);
  };
  const auto integer = [&](const json& o, const char* key, std::int64_t low,
                           std::int64_t high) -> std::int64_t {
    if (!o.is_object() || !o.contains(key) || !o.at(key).is_number_integer())
      bad(key);
    const auto n = o.at(key).get<std::int64_t>();
    if (n < low || n > high)
      bad(key);
    return n;
  };
  const auto bytes = [&](const json& o, const char* key, std::size_t limit = 256) {
    if (!o.is_object() || !o.contains(key) || !o.at(key).is_array() || o.at(key).size() > limit)
      bad(key);
    std::string out;
    for (const auto& b : o.at(key)) {
      if (!b.is_number_integer() || b.get<int>() < 0 || b.get<int>() > 255)
        bad(key);
      out += static_cast<char>(b.get<int>());
    }
    return out;
  };
  const auto word = [&](const json& o, const char* key) {
    if (!o.is_object() || !o.contains(key) || !o.at(key).is_string() ||
        o.at(key).get<std::string>().size() > 64)
      bad(key);
    return o.at(key).get<std::string>();
  };
  constexpr std::int64_t kMaxMoney = 999'999'999'99;
  TPrinterState out = s;
  out.concessions.clear();
  for (const auto& k : array("concessions"))
    out.concessions.push_back(
        {static_cast<int>(integer(k, "index", 1, 999999)),
         static_cast<int>(integer(k, "group", 0, 999999)), integer(k, "value", 0, kMaxMoney),
         k.contains("amount") && k.at("amount").is_boolean() && k.at("amount").get<bool>(),
         bytes(k, "name"), static_cast<int>(integer(k, "sold", 0, 1 << 30)),
         integer(k, "granted", 0, kMaxMoney)});
  if (out.concessions.size() > kMaxConcessions)
    bad("concessions");
  out.concessionGroups.clear();
  for (const auto& g : array("groups"))
    out.concessionGroups[static_cast<int>(integer(g, "group", 0, 999999))] = bytes(g, "name");
  out.reportConcessions.clear();
  for (const auto& r : array("reportConcessions"))
    out.reportConcessions[static_cast<int>(integer(r, "report", 1, 1 << 30))]
                         [static_cast<int>(integer(r, "index", 1, 999999))] = {
        static_cast<int>(integer(r, "tickets", 0, 1 << 30)), integer(r, "granted", 0, kMaxMoney)};
  out.concessionsDay =
      j.contains("concessionsDay") ? static_cast<int>(integer(j, "concessionsDay", 0, 1 << 30)) : 0;
  out.drugEvaluations.clear();
  for (const auto& e : array("drugEvaluations"))
    out.drugEvaluations[bytes(e, "name")] = {bytes(e, "form"),
                                             bytes(e, "package"),
                                             bytes(e, "ptu"),
                                             integer(e, "fee", 0, kMaxMoney),
                                             integer(e, "quantity", 0, kMaxMoney),
                                             integer(e, "price", 0, kMaxMoney),
                                             integer(e, "vat", 0, kMaxMoney)};
  out.drugDescriptions.clear();
  for (const auto& d : array("drugDescriptions")) {
    std::vector<std::string> lines;
    if (!d.contains("lines") || !d.at("lines").is_array() ||
        d.at("lines").size() > kMaxDescriptionLines)
      bad("lines");
    for (const auto& l : d.at("lines"))
      lines.push_back(bytes(json{{"l", l}}, "l"));
    out.drugDescriptions[bytes(d, "name")] = lines;
  }
  out.articles.clear();
  for (const auto& a : array("articles"))
    out.articles[word(a, "code")] = {bytes(a, "name"), bytes(a, "ptu"),
                                     integer(a, "price", 0, kMaxMoney)};
  out.discountRules.clear();
  for (const auto& r : array("discountRules"))
    out.discountRules[word(r, "ean")] = {word(r, "from"), word(r, "to"), bytes(r, "promotion"),
                                         integer(r, "price", 0, kMaxMoney),
                                         integer(r, "limit", 0, kMaxMoney)};
  out.specialSettings.clear();
  if (j.contains("settings")) {
    if (!j.at("settings").is_object() || j.at("settings").size() > 1000)
      bad("settings");
    for (const auto& [k, v] : j.at("settings").items())
      out.specialSettings[k] = bytes(json{{"v", v}}, "v", 8192);
  }
  s = std::move(out);
}

}  // namespace kestra::emulator
