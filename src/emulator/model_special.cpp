// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the pharmacy and ticket printers, and the
// dispatch of every family printer's command.
#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "emulator/model_helpers.h"
#include "emulator/printer_model.h"
#include "protocol/text.h"

#include "emulator/model_special_helpers.h"

namespace kestra::emulator {

using namespace detail::special;

// Serves the commands of the family printers. Special routes each command to the handler of the
// family that owns its mnemonic and refuses it when SetFamily chose another family; SpecialStatus
// adds the ticket and sdf3 status codes. Ticket concessions and their per-day counts live in
// state_, and SyncConcessionDay must run before they are read or changed, so that counts of a day
// closed by a daily report move into reportConcessions. Three members carry a sequence across
// commands: concessionRange_ for report ranges, drugList_ for drug lists sent row by row, and
// ticketItemLine_ for the ticket line that "@I" and "@L" 0 refer to. PrintSpecialNote prints the
// notes, and every caller checks CanPrint before it.
std::optional<TSpecialCommands::TFamily> TSpecialCommands::FamilyOfName(std::string_view name) {
  static const std::pair<const char*, TFamily> kNames[] = {
      {"none", TFamily::None}, {"pharmacy", TFamily::Pharmacy}, {"ticket", TFamily::Ticket},
      {"vrad", TFamily::Vrad}, {"kosowo", TFamily::Kosowo},     {"sdf3", TFamily::Sdf3},
  };
  // Names match in any letter case, so "Pharmacy" and "PHARMACY" both give TFamily::Pharmacy. Any
  // other name gives nullopt.
  for (const auto& [n, f] : kNames)
    if (protocol::SameTextNoCase(name, n))
      return f;
  return std::nullopt;
}

void TSpecialCommands::SetFamily(TFamily family) {
  family_ = family;
}

void TSpecialCommands::PrintSpecialNote(const std::string& title,
                                        const std::vector<std::string>& lines) {
  // Unlike PrintSetupNote, this does not check CanPrint itself. The document is numbered one past
  // state_.printoutNumber and has a rule before the unique number.
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, title, kStyleDoubleWidth);
  for (const auto& l : lines)
    b.Left(l);
  b.Rule();
  b.Center(state_.uniqueNumber);
  Print(b.Take());
}

// ---------------------------------------------------------------- dispatch

TModelCore::TResult TSpecialCommands::Special(const TCommand& c) {
  // FamilyOf gives the family that owns the mnemonic. A command owned by a family other than
  // family_ gets that owner's refusal code; TFamily::None commands go on.
  const TFamily owner = FamilyOf(c.mnemonic);
  if (owner != TFamily::None && owner != family_)
    return {RefusalOf(owner), {}};
  const std::string& m = c.mnemonic;
  // Pharmacy and the other families route by owner, while ticket lines and second-port commands
  // route by mnemonic. Whatever is left goes to OnlineReadout.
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

std::optional<TModelCore::TResult> TSpecialCommands::SpecialStatus(const TCommand& c) {
  // A missing first parameter reads as -1 and falls in neither range, so nullopt lets the caller
  // handle the command.
  const int code = c.params.empty() ? -1 : Param(c.params, 0);
  if (code >= 110 && code <= 117) {
    // Ticket queries 110 to 117 need the ticket family. Code 211 answers only on sdf3 and is an
    // unknown command otherwise.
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

TModelCore::TResult TSpecialCommands::TunnelWithSecondPort(const TCommand& c) {
  TResult r = TunnelCommand(c);
  // The family printers come with a loopback plug on the second port: what is written there
  // comes back to be read, so the tunnel tests have a partner.
  if (r.error == 0 && family_ != TFamily::None && c.params.size() == 3 && c.params[0] == "3" &&
      ToInt(c.params[1]) == kSecondPortChannel) {
    TFields f(c.rest);
    // The body's first value is skipped. The rest, up to the first CR or "/", is read as hex and
    // queued as input on the same channel.
    f.Value();
    std::string hex = f.Rest();
    hex = hex.substr(0, hex.find_first_of("\r/"));
    QueueTunnelInput(kSecondPortChannel, protocol::HexToBytes(hex));
  }
  return r;
}

// ---------------------------------------------------------------- tickets

void TSpecialCommands::SyncConcessionDay() {
  // The day in progress is the one after the last daily report: with 4 reports made, it is 5.
  const int current = state_.dailyReports + 1;
  // The first call just takes the current day.
  if (state_.concessionsDay == 0)
    state_.concessionsDay = current;
  // Nothing moves while the stored day is still current; the stored day can only fall behind,
  // after a daily report.
  if (state_.concessionsDay >= current)
    return;
  // operator[] creates the entry, so a day without sales still gets an empty one. Concessions with
  // sales copy their sold and granted counts, and every counter restarts at zero. With
  // concessionsDay 4 and current 5, the counts go under 4 and the day becomes 5. If several
  // reports have passed, all counts go under the earlier day.
  auto& sums = state_.reportConcessions[state_.concessionsDay];
  for (auto& c : state_.concessions) {
    if (c.sold > 0)
      sums[c.index] = {c.sold, c.granted};
    c.sold = 0;
    c.granted = 0;
  }
  // Entries are erased from the front until at most kMaxReportsKept remain.
  while (state_.reportConcessions.size() > kMaxReportsKept)
    state_.reportConcessions.erase(state_.reportConcessions.begin());
  state_.concessionsDay = current;
}

TModelCore::TResult TSpecialCommands::TicketQuery(int code, const TCommand& c) {
  // Synced first, so that report numbers and live counters refer to the same day.
  SyncConcessionDay();
  auto& concessions = state_.concessions;
  // The day in progress answers from the live counters, earlier days from reportConcessions, and
  // an unknown day with no rows. The answer is "113#X<report>;<rows>;" followed by
  // "index/tickets/granted/" for each concession.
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
      // The count, then each index "/"-ended, in stored order, which "@R" keeps ascending.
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
      // The index is the second parameter; with any other count the lookup uses -1.
      const int index = c.params.size() == 2 ? Param(c.params, 1) : -1;
      const auto it = std::find_if(concessions.begin(), concessions.end(),
                                   [index](const auto& k) { return k.index == index; });
      if (it == concessions.end())
        return {kUnknownConcession, {}};
      // Index, group, value text, tickets sold and amount granted, each "/"-ended, then the name
      // ended by CR.
      return {0, AnswerPacket(fmt::format("112#X{}/{}/{}/{}/{}/", it->index, it->group,
                                          ValueText(*it), it->sold, FormatAmount(it->granted)) +
                                  it->name + "\r",
                              true)};
    }
    case 113: {
      const int report = c.params.size() == 2 ? Param(c.params, 1) : -1;
      // Reports run from 1 to the day in progress.
      if (report < 1 || report > state_.concessionsDay)
        return {kReportRange, {}};
      return reportAnswer(report);
    }
    case 114: {
      const int from = c.params.size() == 3 ? Param(c.params, 1) : -1;
      const int to = c.params.size() == 3 ? Param(c.params, 2) : -1;
      // The range is kept as a stack of report numbers, pushed from the highest down so that
      // back() is the lowest. For example, 2 to 9 on day 4 pushes 4, 3, 2 and this answer gives 2;
      // each 115 then gives 3, then 4, then the empty "113#X0;0;".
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
      // 116 drops a range that was not read to its end.
      concessionRange_.clear();
      return {0, AnswerPacket("113#X0;0;", true)};
    default: {
      // The control number: what a cash register compares to know its concessions are current.
      std::uint32_t sum = 0;
      // Each concession's "index/group/value/name\r" text feeds a running base-31 hash of its
      // bytes, wrapping at 32 bits, and the answer keeps the last five decimal digits.
      // SpecialStatus passes only 110 to 117, so only 117 lands here.
      for (const auto& k : concessions) {
        for (char ch : fmt::format("{}/{}/{}/{}\r", k.index, k.group, ValueText(k), k.name))
          sum = sum * 31 + static_cast<unsigned char>(ch);
      }
      return {0, AnswerPacket(fmt::format("117#X{}/", sum % 100000), true)};
    }
  }
}

TModelCore::TResult TSpecialCommands::TicketLine(const TCommand& c) {
  // Synced first, so that ticket sales count toward the day in progress.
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
    // Rows are read until the body is used up. A group row is a value and a name line; a
    // concession row is index, group, value and name.
    while (!f.Rest().empty()) {
      if (kind == 2) {
        const auto group = f.Value();
        const auto name = f.Line();
        const auto n = IntOf(group);
        // Names may run to 40 characters. A group number sent again replaces its name.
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
      // Index 0 is refused because a ticket line uses 0 to mean no concession.
      if (!i || *i == 0 || !g || !value || !name || name->size() > 40)
        return {kConcessionError, {}};
      // A trailing "$" marks a fixed amount. Without it the value is a percentage in hundredths
      // and may not exceed 10000, which is 100%: "50" takes half the price, while "2.50$" takes
      // 2.50.
      const bool amount = !value->empty() && value->back() == '$';
      if (amount)
        value->pop_back();
      const auto v = ParseAmount(*value);
      if (!v || (!amount && *v > 10000))
        return {kConcessionError, {}};
      auto it = std::find_if(concessions.begin(), concessions.end(),
                             [&](const auto& k) { return k.index == *i; });
      // A new index is inserted at its sorted place, so the list stays in ascending index order,
      // and kMaxConcessions caps its size. An existing index is overwritten in place.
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
  // A ticket item is open while the receipt is open and ticketItemLine_ still names one of its
  // lines; otherwise the marker is reset.
  const bool itemOpen = tx_.open && ticketItemLine_ != 0 && ticketItemLine_ <= tx_.lines.size();
  if (!itemOpen)
    ticketItemLine_ = 0;
  if (m == "@I") {
    // "@I" adds up to ten extra lines to the open ticket item. The state is checked before the
    // count.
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
  // "@L" 0 closes the ticket item so that another ticket line can be sold.
  if (m == "@L" && c.params.size() == 1 && c.params[0] == "0") {
    if (!itemOpen)
      return {err::kNotAllowedInState, {}};
    ticketItemLine_ = 0;
    return {};
  }
  // A ticket line needs an open receipt that is not a pharmacy one, has no declared payments and
  // has no ticket item still open.
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  if (tx_.kind == TTransaction::Kind::Pharmacy || !tx_.declaredPayments.empty())
    return {err::kNotAllowedInState, {}};
  if (itemOpen)
    return {kTicketOpen, {}};
  // "@L" takes two parameters, "@L3" six and "@L4" seven. Type and kind are only range-checked.
  const std::size_t wanted = m == "@L" ? 2 : m == "@L3" ? 6 : 7;
  if (c.params.size() != wanted)
    return {err::kParameterCount, {}};
  const int type = Param(c.params, 0), kind = Param(c.params, 1);
  if (type < 1 || type > 10 || kind < 0 || kind > 2)
    return {err::kParameter, {}};
  // Plain "@L" has no discount, charge or storno. Discount types run from 0 to 4, and "@L4" must
  // give a concession type of 0 to 2.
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
  // Quantity is in thousandths, as the divisions by 1000 below assume.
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
  // The gross sent may differ from price times quantity by one unit. Price 1250 and quantity 3000
  // give 3750, so 3749 to 3751 pass.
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
  // After the rate come: a discount for "@L3" and "@L4"; a concession index for "@L" and "@L3"; a
  // charge for "@L3"; and for "@L4" a charge, rounding, value, concession name and group name.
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
    // Rounding must be 0 to 7. It stays 0 for the other mnemonics.
    if (rounding < 0 || rounding > 7 || !value)
      return {err::kParameter, {}};
    // Concession type 0 means no concession, 1 a percentage and 2 an amount.
    concessionAmount = concessionType == 2;
    concession = concessionType != 0;
    concessionValue = *value;
  }
  if (!discount || !charge)
    return {err::kParameter, {}};
  std::vector<std::string> details;
  // Two validity days, each a dotted date, then six detail lines. Empty detail lines are left off,
  // and the sixth is printed without a label.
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
  // "@L" and "@L3" name a programmed concession by index, with 0 meaning none. The programmed
  // value, kind and name then replace those of the line.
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
  // Reductions apply in order: first the concession, then the discount or markup on what remains,
  // then the charge. For example, with gross 1000 a 50% concession (5000) takes 500, and Rounded
  // applies the "@L4" rounding to what is left.
  if (concession) {
    if (!concessionAmount && concessionValue > 10000)
      return {kConcessionError, {}};
    // An amount concession is the per-unit value times the quantity in thousandths, never more
    // than what is due. A percentage is rounded by MulDivRound.
    const std::int64_t off = concessionAmount
                                 ? std::min(concessionValue * line.quantity / 1000, due)
                                 : MulDivRound(due, concessionValue, 10000);
    due = Rounded(due - off, rounding);
    adjustments.push_back(
        FromPrinter(concessionName.empty() ? "ulga" : "ulga " + concessionName) +
        (concessionAmount ? "" : " " + detail::PercentText(concessionValue) + "%"));
  }
  if (discountType != 0 && *discount > 0) {
    // Types 2 and 4 are percentages, types 3 and 4 are markups, and type 1 is a discount by
    // amount. A percentage discount of 100% or more, or any discount that would take the whole
    // remaining price, is refused; markups have no cap.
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
  // adjustment is the net change, negative when reductions outweigh charges. granted is its
  // opposite and counts toward the concession only when positive.
  line.adjustment = due - line.gross;
  for (const auto& a : adjustments)
    line.adjustmentText += (line.adjustmentText.empty() ? "" : ", ") + a;
  const std::int64_t granted = line.gross - due;
  // The lambda gives AddSaleLine its test for matching a line against the one to undo: same name,
  // same rate and the same final value, gross plus adjustment.
  TResult r = AddSaleLine(std::move(line), storno, [](const TSaleLine& l, const TSaleLine& undo) {
    return l.name == undo.name && l.rate == undo.rate &&
           l.gross + l.adjustment == undo.gross + undo.adjustment;
  });
  if (r.error != 0)
    return r;
  // Details are added only after the line is accepted. ticketItemLine_ then takes the new line
  // count, so the item stays open for "@I" until "@L" 0.
  for (auto& d : details)
    tx_.additionalLines.push_back(std::move(d));
  ticketItemLine_ = tx_.lines.size();
  // A sale counts whole units and at least one ticket: quantity 2500 counts 2, and 500 counts 1.
  if (programmed != nullptr && !storno) {
    auto& k = *programmed;
    k.sold += static_cast<int>(std::max<std::int64_t>(1, tx_.lines.back().quantity / 1000));
    k.granted += std::max<std::int64_t>(0, granted);
  }
  return {};
}

TModelCore::TResult TSpecialCommands::TicketReport(const TCommand& c) {
  // Ticket family only. The range is two dates, taken from parameters 0 and 3 and compared as
  // text.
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
  // A closed day counts when its daily record's date is in range. Its sums are found by the
  // record's number.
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
  // Today's live counters are added when today's date, written YYYY-MM-DD, falls in the range.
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
  // Lines come in ascending concession index, the order of the std::map sums.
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

TModelCore::TResult TSpecialCommands::Pharmacy(const TCommand& c) {
  const std::string& m = c.mnemonic;
  TFields f(c.rest);
  const int function = Param(c.params, 0);
  // "@W" keeps drug evaluations by name: function 3 with one parameter clears them all, 2 with one
  // parameter deletes one, and 1 with two parameters stores one.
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
    // A new name is refused once kMaxDrugEvaluations are stored. Replacing an existing one is
    // allowed at any count.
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
    // For "@D", function 2 deletes by name. For function 1, the description lines come before the
    // drug's name.
    if (function == 2 && c.params.size() == 1) {
      const auto name = f.Line();
      if (!name)
        return {err::kItemName, {}};
      return state_.drugDescriptions.erase(*name) == 1 ? TResult{} : TResult{kNoDescription, {}};
    }
    const int n = Param(c.params, 1);
    std::vector<std::string> lines;
    // The number of lines, 1 to kMaxDescriptionLines, is the second parameter.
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
    // "#y" stores its two parameters as sent: the first 0 or 1, the second 0 to 2.
    if (c.params.size() != 2 || function < 0 || function > 1 || Param(c.params, 1) < 0 ||
        Param(c.params, 1) > 2)
      return {err::kParameter, {}};
    state_.specialSettings["serial2.nonfiscal"] = c.params[0];
    state_.specialSettings["serial2.density"] = c.params[1];
    return {};
  }
  // The commands above only change stored data, so they work even when the printer cannot print.
  // From here on, every command needs a working printer, even an "@r" row that only stores its
  // drug.
  if (int e = CanPrint())
    return {e, {}};
  if (m == "@k") {
    // "@k" needs 15 parameters. The first and the twelfth may be at most 1, and the last must be
    // 1. Dates start at 1 and 6, with hours and minutes at 4, 5 and 9, 10, and receipt numbers are
    // at 12 and 13.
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
    // The day's sales are the sum of every daily total.
    for (auto t : state_.dailyTotals)
      sales += t;
    // The first parameter chooses between 7 and 5 tax rates on the printout, and the twelfth
    // between net and gross amounts.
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
    // "*k" takes the acceptance and collection dates from parameters 0 and 3, the receipt number
    // from 6, and a copy count of 0 to 9 from 7. A count of 2 prints the order three times.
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
    // Rows must come in order: row 1 starts a new list, and every later row needs exactly row-1
    // drugs already stored, so rows 1 then 3 is refused at 3. Each drug must have an evaluation
    // stored by "@W".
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
      // Parameters 1 and 2 add the refund line (limit minus paid to limit) and the limit line.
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
  // The row count, 1 to 50, is the first parameter of "@P" and the second of "@l". The body
  // carries that many drug names after the head lines: three for "@P", two for "@l".
  const int rows = Param(c.params, compounded ? 1 : 0);
  if (c.params.size() != (compounded ? 2u : 1u) || rows < 1 || rows > 50)
    return {err::kParameter, {}};
  std::vector<std::string> texts;
  if (!f.Lines(rows + (compounded ? 2 : 3), texts))
    return {err::kParameterCount, {}};
  std::vector<std::string> lines;
  const std::size_t head = compounded ? 2 : 3;
  std::vector<std::optional<std::int64_t>> amounts;
  // Five amount fields follow. For "@l" the third is a tax symbol instead, so amounts holds four
  // entries and amounts[3] is the body's fifth field.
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
  // Each drug then has a quantity and a price; "@P" rows also carry a third value, which must be
  // present.
  for (std::size_t i = head; i < texts.size(); ++i) {
    const auto qty = f.Value();
    const auto price = f.Amount();
    if (!compounded && !f.Value())
      return {err::kParameterCount, {}};
    if (!qty || !price)
      return {err::kParameterCount, {}};
    lines.push_back(FromPrinter(texts[i]) + " " + *qty + " x " + detail::Money(*price));
  }
  // "@l" prints the drug's name first and the prescription after the ingredients. "@P" prints the
  // prescription, then the patient only when given.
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

// This family's rows of the command table.
const TModelCore::TCommandEntry TSpecialCommands::kRows[] = {
    {"@W", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@k", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"*k", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@D", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@r", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@P", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@l", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"#y", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@R", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@L", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@L3", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@L4", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@I", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@sd", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?r", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?dg", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?a", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$kP", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$kG", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$kD", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$kW", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$kR", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$kI", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$kC", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$DRep", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"$DLOG", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?gsKey", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?si", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?vu", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?Cpdc", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?EPa", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?EFTa", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@SPRN", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@RUN", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"^m", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"^s", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"^r", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"^w", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@GKEY", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"@LOG", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"#LOG", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"#XD", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?FWUPD", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"#FWUPD", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
    {"?PROC", [](TPrinterModel& p, const TCommand& c) { return p.Special(c); }},
};
// Every row hands the command to Special, which picks the handler. The span takes its length from
// kRows.
const std::span<const TModelCore::TCommandEntry> TSpecialCommands::kCommands{kRows};

}  // namespace kestra::emulator
