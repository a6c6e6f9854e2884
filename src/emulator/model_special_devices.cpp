// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the VRAD, Kosowo and SDF-3 printers, the
// second port and the online readouts, and the family printers' part of the state file.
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

// ---------------------------------------------------------------- VRAD

TModelCore::TResult TSpecialCommands::DiscountRules(const TCommand& c) {
  const std::string& m = c.mnemonic;
  TFields f(c.rest);
  // "@sd" discounts one line of the open receipt; the line's adjustment is lowered and its
  // adjustment text replaced, and the receipt's totals are not touched here.
  if (m == "@sd") {
    if (!tx_.open)
      return {err::kReceiptNotStarted, {}};
    const int item = Param(c.params, 0);
    // The amount is read only when there are exactly two parameters; with one or three it stays
    // empty and the command fails with kParameter.
    const auto grosze = IntOf(c.params.size() == 2 ? std::optional(c.params[1]) : std::nullopt);
    const auto text = f.Line();
    // The item number is 1-based: with three sale lines, only 1, 2 and 3 pass, and 0 or 4 is a
    // parameter error.
    if (item < 1 || static_cast<std::size_t>(item) > tx_.lines.size() || !grosze || !text)
      return {err::kParameter, {}};
    TSaleLine& line = tx_.lines[item - 1];
    // A discount must leave the line above zero. With gross 1000 and adjustment -200, a discount
    // of 800 is refused but 799 is accepted and leaves 1 grosz; voided and deposit lines take no
    // discount at all.
    if (line.storno || line.depositLine || *grosze >= line.gross + line.adjustment)
      return {kDiscountForbidden, {}};
    // Discounts accumulate: a second "@sd" on the same line subtracts from the already lowered
    // adjustment, and only the last text is kept.
    line.adjustment -= *grosze;
    line.adjustmentText = text->empty() ? "rabat" : FromPrinter(*text);
    return {};
  }
  // The three remaining commands all begin with an EAN of 1 to 14 digits, which also serves as the
  // key in both maps.
  const auto ean = f.Line();
  if (!ean || !Digits(*ean, 14))
    return {err::kParameter, {}};
  // "?a" looks the EAN up exactly as sent. "$kP" stores codes without leading zeros, so "00123"
  // does not find the article kept as "123".
  if (m == "?a") {
    const auto it = state_.articles.find(*ean);
    return {0, AnswerPacket(it == state_.articles.end() ? std::string("$a0/0/")
                                                        : fmt::format("$a1/{}/", it->second.price),
                            true)};
  }
  // The rule status is 3 when the limit is zero or below, 2 when today lies outside from..to, and
  // 1 otherwise. The dates are zero-padded YYYY-MM-DD text, so string comparison follows calendar
  // order.
  const auto status = [this](const TPrinterState::TDiscountRule& r) {
    const auto today = PrinterDate();
    const std::string day =
        fmt::format("{:04}-{:02}-{:02}", static_cast<int>(today.year()),
                    static_cast<unsigned>(today.month()), static_cast<unsigned>(today.day()));
    return r.limit <= 0 ? 3 : (day < r.from || day > r.to) ? 2 : 1;
  };
  if (m == "?dg") {
    // An unknown EAN still succeeds, with an all-empty "$dg0//////" answer rather than an error.
    const auto it = state_.discountRules.find(*ean);
    if (it == state_.discountRules.end())
      return {0, AnswerPacket("$dg0//////", true)};
    const auto& r = it->second;
    // The promotion sits between slashes in this answer, which is why "?r" refuses promotions
    // containing '/'.
    return {0, AnswerPacket(fmt::format("$dg{}/{}/{}/{}/", status(r), r.from, r.to, r.price) +
                                r.promotion + fmt::format("/{}/", r.limit),
                            true)};
  }
  // "?r": a rule given to the printer, answered with its status.
  const std::string from = DayOf(c.params, 0), to = DayOf(c.params, 3);
  const auto promotion = f.Line();
  const auto price = f.Value(), limit = f.Value();
  // The two dates take parameters 0..2 and 3..5, so exactly six are required; a rule whose end
  // equals its start is a valid one-day rule.
  if (c.params.size() != 6 || from.empty() || to.empty() || to < from)
    return {err::kDate, {}};
  // Price and limit are at most nine digits, so the std::stoll below cannot overflow.
  if (!promotion || promotion->empty() || promotion->find('/') != std::string::npos || !price ||
      !Digits(*price, 9) || !limit || !Digits(*limit, 9))
    return {err::kParameter, {}};
  TPrinterState::TDiscountRule r{from, to, *promotion, std::stoll(*price), std::stoll(*limit)};
  // An existing EAN may always be replaced; a new one is accepted only while fewer than
  // kMaxArticles rules are stored.
  if (!state_.discountRules.count(*ean) && state_.discountRules.size() >= kMaxArticles)
    return {err::kArticleDatabaseFull, {}};
  state_.discountRules[*ean] = r;
  // The answer reports the status of the rule just stored, computed against the printer's current
  // date.
  return {0, AnswerPacket(fmt::format("$r{}/", status(r)), true)};
}

// ---------------------------------------------------------------- Kosowo

TModelCore::TResult TSpecialCommands::ArticleDatabase(const TCommand& c) {
  const std::string& m = c.mnemonic;
  TFields f(c.rest);
  auto& articles = state_.articles;
  // Parses parameters 0 and 1 as an inclusive numeric code range. At most 18 digits keeps
  // std::stoll inside int64, and a reversed range yields nothing.
  const auto range = [&c]() -> std::optional<std::pair<std::int64_t, std::int64_t>> {
    if (c.params.size() != 2 || !Digits(c.params[0]) || !Digits(c.params[1]))
      return std::nullopt;
    const auto from = std::stoll(c.params[0]), to = std::stoll(c.params[1]);
    if (to < from)
      return std::nullopt;
    return std::pair{from, to};
  };
  // Compares a stored code numerically, so "123" lies within 100..200 although it sorts after
  // "1000" as text.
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
    // The name must be 1 to 40 bytes, the price non-negative, and the rate symbol one that
    // detail::RateOfSymbol recognises.
    if (!name || name->empty() || name->size() > 40)
      return {err::kItemName, {}};
    if (!price || *price < 0)
      return {err::kItemPrice, {}};
    if (!ptu || !detail::RateOfSymbol(*ptu))
      return {err::kRateSymbol, {}};
    // The code is normalised through a number: "000123" and "123" name the same article, and the
    // second "$kP" replaces the first.
    const std::string code = std::to_string(std::stoll(c.params[0]));
    // Replacing an existing code is allowed even when the database is full.
    if (!articles.count(code) && articles.size() >= kMaxArticles)
      return {err::kArticleDatabaseFull, {}};
    articles[code] = {*name, *ptu, *price};
    return {};
  }
  if (m == "$kG") {
    // "0;<from>;<to>" starts a reading, "1" goes on; "$kG" alone: nothing more.
    if (Param(c.params, 0) == 0 && c.params.size() == 3 && Digits(c.params[1]) &&
        Digits(c.params[2])) {
      // Starting a reading puts the cursor one below the range start, because the search below
      // needs a code strictly greater than the cursor. For example, "0;100;200" sets the cursor to
      // "99", so code 100 can be answered first.
      articleCursor2_ = c.params[1];
      articleRangeEnd_ = c.params[2];
      articleCursor2_ = std::to_string(std::stoll(articleCursor2_) - 1);
    } else if (!(Param(c.params, 0) == 1 && c.params.size() == 1) || articleRangeEnd_.empty()) {
      return {err::kParameter, {}};
    }
    const std::int64_t after = std::stoll(articleCursor2_), end = std::stoll(articleRangeEnd_);
    const TPrinterState::TArticle* found = nullptr;
    std::int64_t foundCode = 0;
    // The map is ordered as text ("10" before "9"), so every entry is scanned for the numerically
    // smallest code above the cursor and within the end.
    for (const auto& [code, a] : articles) {
      const auto n = std::stoll(code);
      if (n > after && n <= end && (!found || n < foundCode)) {
        found = &a;
        foundCode = n;
      }
    }
    // When nothing is left, the bare "$kG" is answered and the cursor stays put, so further "1"
    // requests keep getting the same empty answer.
    if (!found)
      return {0, AnswerPacket("$kG", true)};
    // The cursor moves to the code just answered, so the next "1" returns the next higher code in
    // the range.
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
      // Deletes every article whose code falls in the range; an empty range still succeeds.
      std::erase_if(articles, [&](const auto& a) { return inRange(a.first, r->first, r->second); });
      return {};
    }
    // Only the report prints, so only it checks the printer's readiness; the delete above works
    // regardless.
    if (int e = CanPrint())
      return {e, {}};
    std::vector<std::string> lines;
    for (const auto& [code, a] : articles)
      if (inRange(code, r->first, r->second))
        lines.push_back(code + " " + FromPrinter(a.name) + " " + detail::Money(a.price) + " " +
                        a.ptu);
    if (lines.empty())
      return {kNoReportData, {}};
    // The count is formatted before the push, so it equals the number of article lines: with three
    // matches the note shows "Towarów: 3".
    lines.push_back(fmt::format("Towarów: {}", lines.size()));
    PrintSpecialNote("RAPORT BAZY TOWAROWEJ", lines);
    return {};
  }
  // The "$kI" answer gives stored articles, capacity and free places, e.g.
  // "$kI3/{kMaxArticles}/{kMaxArticles-3}/".
  if (m == "$kI")
    return {0, AnswerPacket(fmt::format("$kI{}/{}/{}/", articles.size(), kMaxArticles,
                                        kMaxArticles - articles.size()),
                            true)};
  // Every command past this point prints, so both "$kW" and "$kC" are refused when CanPrint
  // reports an error.
  if (int e = CanPrint())
    return {e, {}};
  if (m == "$kW") {
    const int n = Param(c.params, 0);
    std::vector<std::string> lines;
    // Parameter 0 is the number of lines (1..kMaxTextLines), parameter 1 must be at most nine
    // digits, and exactly that many lines must follow in the data.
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
  // The copy's own kind is changed, but only its lines are used below; they follow a new
  // non-fiscal header numbered after the last printout.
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

TModelCore::TResult TSpecialCommands::ServiceGroup(const TCommand& c) {
  const std::string& m = c.mnemonic;
  auto& settings = state_.specialSettings;
  const int p = Param(c.params, 0);
  // "$DRep" takes 1..5 and "$DLOG" takes 0..2. Each forced task keeps its own counter, e.g.
  // "$DRep" with 3 increments "forced.rep3", starting from 0 when the setting is missing or not a
  // number.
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
    // The date is converted to sys_days so whole days can be added and subtracted. Key 1 runs from
    // 30 days before today to 335 days after, and key 2 from day 335 to day 700.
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
    // Only parameter 0 counts as a display; parameter 1 returns the same answer without counting.
    if (p == 0)
      settings["si.shown"] = std::to_string(ToInt(settings["si.shown"]).value_or(0) + 1);
    // The CRC is derived from the length of the version text: Hex expands length × 977 into four
    // pseudo-random bytes, i.e. eight hex digits.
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
    // Parameter 1 counts a forced send, 2 a forced task fetch, and 3 only reads. Indexing with
    // operator[] creates missing settings as empty text, so counters that never ran print as
    // empty.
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
    // The storage name is 1 to 64 bytes, with no slash or backslash.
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
  // The chain counts as continuous when each daily record's number is one more than the previous
  // one. With zero or one record the loop does not run and the chain is reported continuous.
  for (std::size_t i = 1; i < state_.dailyRecords.size(); ++i)
    continuous =
        continuous && state_.dailyRecords[i].number == state_.dailyRecords[i - 1].number + 1;
  PrintSpecialNote("WERYFIKACJA ŁAŃCUCHA",
                   {fmt::format("Raportów dobowych: {}", state_.dailyReports),
                    continuous ? "Łańcuch raportów ciągły" : "Łańcuch raportów PRZERWANY"});
  return {};
}

// ---------------------------------------------------------------- second port

TModelCore::TResult TSpecialCommands::SecondPort(const TCommand& c) {
  const std::string& m = c.mnemonic;
  auto& settings = state_.specialSettings;
  TFields f(c.rest);
  if (m == "^m") {
    const int port = Param(c.params, 0);
    const auto set = f.Value(), reset = f.Value();
    const auto s = IntOf(set);
    const auto r = IntOf(reset);
    // Only the second-port and console channels have modem lines. Set and reset are bit masks that
    // must not exceed 3.
    if (c.params.size() != 1 || (port != kSecondPortChannel && port != kConsoleChannel) || !s ||
        !r || *s > 3 || *r > 3)
      return {err::kParameter, {}};
    const std::string key = fmt::format("modem.{}", port);
    int lines = ToInt(settings[key]).value_or(0);
    // Set bits are applied before reset bits, so a reset wins over a set. For example, stored 1
    // with set 2 and reset 1 gives (1|2)&~1&3 = 2.
    lines = (lines | *s) & ~*r & 3;
    settings[key] = std::to_string(lines);
    // A loopback plug: RTS comes back as CTS, DTR as DSR and DCD.
    const int state = lines | ((lines & 2) << 1) | ((lines & 1) << 3) | ((lines & 1) << 4);
    return {0, AnswerPacket(fmt::format("^m{}/", state), true)};
  }
  if (m == "^w") {
    std::vector<std::string> empty;
    // The five leading lines must be present but are discarded; after them come the printout
    // number, the first line, the count and the data.
    if (c.params.size() != 1 || Param(c.params, 0) < 0 || !f.Lines(5, empty))
      return {err::kParameter, {}};
    const auto printout = f.Value(), first = f.Value(), count = f.Value();
    const auto data = f.Line();
    if (!printout || !first || !count || !data || !ToInt(*printout) || !ToInt(*first) ||
        !ToInt(*count))
      return {err::kParameter, {}};
    // Of the transmitted printout, only its number is kept, for later readouts.
    settings["printout.transmitted"] = *printout;
    return {};
  }
  // "^s" and "^r": the second-port application answers with its status.
  const std::string data = f.Line().value_or("");
  // The data is optional, but an amount must follow it in every "^s" and "^r" command.
  const auto amount = f.Amount();
  if (!amount)
    return {err::kParameter, {}};
  const int function = Param(c.params, 0), type = Param(c.params, 1);
  if (m == "^s") {
    if (c.params.size() != 3 || function < 0 || function > 2 || type < 0 || type > 2)
      return {err::kParameter, {}};
    std::string& state = settings["pc2.state"];
    // Function 0 only reads. Function 1 stores "1/type/amount" and needs an amount above zero;
    // function 2 clears the state, after which "0/0/0.00" is reported.
    if (function == 1) {
      if (*amount <= 0)
        return {err::kAmount, {}};
      state = fmt::format("1/{}/{}", type, FormatAmount(*amount));
    } else if (function == 2) {
      state.clear();
    }
    std::string body = "^s" + (state.empty() ? std::string("0/0/0.00") : state) + "/";
    // When parameter 2 is 1, the request's data is echoed after the state.
    if (Param(c.params, 2) == 1)
      body += data + "/";
    return {0, AnswerPacket(body, true)};
  }
  // "^r" needs five parameters. Function 1 stores parameter 3 as the application status, which
  // persists for later reads; parameter 2 and the amount are only echoed.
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

TModelCore::TResult TSpecialCommands::OnlineReadout(const TCommand& c) {
  const std::string& m = c.mnemonic;
  auto& settings = state_.specialSettings;
  if (m == "@GKEY") {
    // The key material comes from an xor-and-multiply hash over the bytes of the unique number, so
    // the same number always yields the same keys.
    std::uint64_t seed = 1469598103934665603ull;
    for (char ch : state_.uniqueNumber)
      seed = (seed ^ static_cast<unsigned char>(ch)) * 1099511628211ull;
    return {0,
            AnswerPacket("@GKEYEK:" + Hex(seed, 32) + "\rSRK:" + Hex(seed + 1, 32) + "\r", true)};
  }
  if (m == "@LOG") {
    if (c.params.size() != 12)
      return {err::kParameterCount, {}};
    // Of the twelve parameters, 2..4 hold the start date and 7..9 the end date, both inclusive.
    const std::string from = DayOf(c.params, 2), to = DayOf(c.params, 7);
    if (from.empty() || to.empty() || to < from)
      return {err::kDate, {}};
    std::string body = "@LOG";
    std::size_t n = 0;
    // Events are walked newest first, and at most kMaxLogLines matching ones are sent.
    for (auto it = state_.events.rbegin(); it != state_.events.rend() && n < kMaxLogLines; ++it) {
      // The first ten characters of an event time are its YYYY-MM-DD day, compared as text against
      // the range.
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
    // Three non-empty lines are needed: a unique number of at most 13 bytes, a serial number and a
    // MAC address.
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
  // The reference creates an empty "fwupd.state" when it is missing; empty means no update is
  // known.
  std::string& state = settings["fwupd.state"];
  if (m == "#FWUPD") {
    const int command = Param(c.params, 0);
    static const char* const kStates[] = {"Dostępna aktualizacja 1.01", "Pobrano aktualizację 1.01",
                                          "Zainstalowano aktualizację 1.01",
                                          "Anulowano aktualizację"};
    if (c.params.size() != 1 || command < 0 || command > 3)
      return {err::kParameter, {}};
    // Commands 0 (available) and 3 (cancelled) may come at any time. Command 1 needs the state set
    // by 0, and command 2 needs the state set by 1.
    if ((command == 1 && state != kStates[0]) || (command == 2 && state != kStates[1]))
      return {err::kNotAllowedInState, {}};
    state = kStates[command];
    settings["fwupd.log"] += DateText(false) + " " + state + "\r";
    // Once the log exceeds 4096 bytes, everything up to and including the first line end at or
    // after offset 2048 is dropped, so only whole entries remain.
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

std::string TSpecialCommands::SpecialStateJson(const TSpecialState& s) {
  using json = nlohmann::json;
  // Texts are printer code page bytes: kept as byte values.
  const auto bytes = [](const std::string& text) {
    // Converts each character through unsigned char, so every byte is stored as 0..255. nlohmann's
    // dump rejects strings that are not valid UTF-8.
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
  // The nested report map is flattened into one entry per report and concession index.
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
  // Each description line becomes its own byte array inside the drug's "lines".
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
  // Settings are keyed by their names, with every value stored as bytes.
  for (const auto& [k, v] : s.specialSettings)
    settings[k] = bytes(v);
  j["settings"] = settings;
  return j.dump();
}

void TSpecialCommands::LoadSpecialStateJson(const std::string& text, TSpecialState& s) {
  using json = nlohmann::json;
  // Malformed JSON makes nlohmann throw a parse error before any field is checked.
  const json j = json::parse(text);
  // Every invalid field throws std::runtime_error naming that field.
  const auto bad = [](const std::string& what) -> void {
    throw std::runtime_error("special: nieprawidłowe pole " + what);
  };
  if (!j.is_object())
    bad("(oczekiwano obiektu)");
  // A missing section loads as empty. A present one must be an array of at most 100000 elements;
  // the empty default is static because it is returned by reference.
  const auto array = [&](const char* key) -> const json& {
    static const json kEmpty = json::array();
    if (!j.contains(key))
      return kEmpty;
    if (!j.at(key).is_array() || j.at(key).size() > 100000)
      bad(key);
    return j.at(key);
  };
  // Requires an integer member within [low, high]; a missing member, a float or a string is
  // rejected.
  const auto integer = [&](const json& o, const char* key, std::int64_t low,
                           std::int64_t high) -> std::int64_t {
    if (!o.is_object() || !o.contains(key) || !o.at(key).is_number_integer())
      bad(key);
    const auto n = o.at(key).get<std::int64_t>();
    if (n < low || n > high)
      bad(key);
    return n;
  };
  // Text is read back as an array of integers 0..255, by default at most 256 of them.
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
  // Map keys and dates are plain strings of at most 64 characters.
  const auto word = [&](const json& o, const char* key) {
    if (!o.is_object() || !o.contains(key) || !o.at(key).is_string() ||
        o.at(key).get<std::string>().size() > 64)
      bad(key);
    return o.at(key).get<std::string>();
  };
  // The limit for money fields is 99,999,999,999 grosze.
  constexpr std::int64_t kMaxMoney = 999'999'999'99;
  // Loading works on a copy and assigns it only at the end, so any throw leaves the caller's state
  // unchanged.
  TSpecialState out = s;
  out.concessions.clear();
  for (const auto& k : array("concessions"))
    out.concessions.push_back(
        {static_cast<int>(integer(k, "index", 1, 999999)),
         static_cast<int>(integer(k, "group", 0, 999999)), integer(k, "value", 0, kMaxMoney),
         k.contains("amount") && k.at("amount").is_boolean() && k.at("amount").get<bool>(),
         bytes(k, "name"), static_cast<int>(integer(k, "sold", 0, 1 << 30)),
         integer(k, "granted", 0, kMaxMoney)});
  // The count is checked only after all entries are built, so a file with too many concessions is
  // rejected as a whole.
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
  // Sections left out of the file come back empty, because each map and list was cleared before
  // being refilled.
  s = std::move(out);
}

}  // namespace kestra::emulator
