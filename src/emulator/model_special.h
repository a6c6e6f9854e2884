// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the family printers' pages: pharmacy, tickets, VRAD,
// Kosowo, SDF-3, tunnelling and the second port: their handlers, the rows they add to the command
// table and what they keep while the printer runs (model_special.cpp, model_special_devices.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TSpecialCommands : protected virtual TModelCore {
 public:
  // Which printer family the model is: the commands of the other families are refused as that
  // printer refuses them. None is the plain printer.
  enum class TFamily { None, Pharmacy, Ticket, Vrad, Kosowo, Sdf3 };
  static std::optional<TFamily> FamilyOfName(std::string_view name);
  void SetFamily(TFamily family);
  TFamily Family() const { return family_; }
  static std::string SpecialStateJson(const TSpecialState& s);
  static void LoadSpecialStateJson(const std::string& json, TSpecialState& s);
  static constexpr std::size_t kMaxConcessions = 200;
  static constexpr std::size_t kMaxArticles = 10000;
  static constexpr std::size_t kMaxDrugEvaluations = 100;

 protected:
  // Every command of these families, by mnemonic.
  TResult Special(const TCommand& c);
  // "#s" of the concession queries (110 - 117) and the ownership type (211); nothing for others.
  std::optional<TResult> SpecialStatus(const TCommand& c);
  // "^x" with the second port's loopback plug of the family printers.
  TResult TunnelWithSecondPort(const TCommand& c);
  TResult TicketLine(const TCommand& c);
  TResult TicketQuery(int code, const TCommand& c);
  TResult TicketReport(const TCommand& c);
  TResult Pharmacy(const TCommand& c);
  TResult DiscountRules(const TCommand& c);
  TResult ArticleDatabase(const TCommand& c);
  TResult ServiceGroup(const TCommand& c);
  TResult SecondPort(const TCommand& c);
  TResult OnlineReadout(const TCommand& c);
  // Moves the day's concession counts to the daily report made since.
  void SyncConcessionDay();
  // A non-fiscal printout of these families: title and lines (UTF-8).
  void PrintSpecialNote(const std::string& title, const std::vector<std::string>& lines);
  TFamily family_ = TFamily::None;
  std::size_t ticketItemLine_ = 0;    // the open ticket item's line + 1; 0: none open
  std::vector<int> concessionRange_;  // reports still to answer of "114#s"
  std::string articleCursor2_;        // the last code answered by "$kG"
  std::string articleRangeEnd_;
  std::vector<std::string> drugList_;  // the lines of the drug list being evaluated ("@r")

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
