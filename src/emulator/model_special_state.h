// Copyright (c) 2026 Kestra workbench developers.
// The printer state of the family printers' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3,
// tunnelling and the second port (model_special*.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestra::emulator {

struct TSpecialState {
  // Concessions of the ticket printer; `sold` and `granted` (grosze) count the day's tickets
  // until a daily report takes them into `reportConcessions`.
  struct TConcession {
    int index = 0;
    int group = 0;
    std::int64_t value = 0;  // hundredths of a percent, or grosze when `amount`
    bool amount = false;
    std::string name;  // printer code page
    int sold = 0;
    std::int64_t granted = 0;
  };
  std::vector<TConcession> concessions;
  std::map<int, std::string> concessionGroups;
  struct TReportConcession {
    int tickets = 0;
    std::int64_t granted = 0;
  };
  std::map<int, std::map<int, TReportConcession>> reportConcessions;  // report -> index -> sums
  int concessionsDay = 0;  // the daily report the day's counts will belong to
  // Pharmacy: remembered drug evaluations and descriptions, by name (printer code page).
  struct TDrugEvaluation {
    std::string form, package, ptu;
    std::int64_t fee = 0, quantity = 0, price = 0, vat = 0;
  };
  std::map<std::string, TDrugEvaluation> drugEvaluations;
  std::map<std::string, std::vector<std::string>> drugDescriptions;
  // The article database ("$kP", checked by "?a"), by code or EAN.
  struct TArticle {
    std::string name, ptu;
    std::int64_t price = 0;
  };
  std::map<std::string, TArticle> articles;
  // Discount rules by EAN: validity (YYYY-MM-DD), price, promotion and its limit.
  struct TDiscountRule {
    std::string from, to, promotion;
    std::int64_t price = 0, limit = 0;
  };
  std::map<std::string, TDiscountRule> discountRules;
  // The other settings of these families by name ("serial2.density", "fwupd.state", ...).
  std::map<std::string, std::string> specialSettings;
};

}  // namespace kestra::emulator
