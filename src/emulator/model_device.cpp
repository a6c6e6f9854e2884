// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's answers to the commands of the status, information and device control
// pages.
#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/model_helpers.h"
#include "emulator/printer_limits.h"
#include "emulator/printer_model.h"

namespace kestra::emulator {

using detail::AnswerPacket;
using detail::Param;

TPrinterModel::TResult TPrinterModel::CashStatus(const TCommand& c, bool markersU) {
  std::string first = c.params.empty() ? "1" : c.params.front();
  if (!markersU && (first == "24" || first == "50" || first == "51"))
    return CashCounters(first);
  // "22#s" and "23#s" answer in the checksummed form "2#X" (no Z totalizer).
  std::string answerParam = first == "22" || first == "23" ? "2" : (first.empty() ? "1" : first);
  std::string body = answerParam + "#X";
  body += std::to_string(state_.lastError) + ";";
  body += std::string(state_.fiscal ? "1" : "0") + ";";
  body += std::string(tx_.open ? "1" : "0") + ";";
  body += std::string(state_.lastTransactionOk ? "1" : "0") + ";";
  body += "0;";  // printer's own flags, not interpreted
  body += std::to_string(state_.ramResets) + ";";
  body += state_.lastRecordDate + "/";
  for (const auto& r : state_.rates)
    body += RateAnswerText(r, markersU) + "/";
  body += std::to_string(state_.dailyReceipts) + "/";
  for (auto total : state_.dailyTotals)
    body += FormatAmount(total) + "/";
  if (answerParam != "2")
    body += "0.00/";  // totalizer Z
  body += FormatAmount(state_.cash) + "/";
  body += state_.uniqueNumber;
  // The short forms carry their checksum inside the body.
  bool checksum = answerParam != "1";
  return {0, AnswerPacket(body, checksum)};
}

TPrinterModel::TResult TPrinterModel::CashCounters(const std::string& kind) {
  std::string body = kind + "#X";
  const std::string docs = std::to_string(state_.printoutNumber);
  const std::string receipts = std::to_string(state_.receiptNumber);
  bool zeroTotals = std::all_of(state_.dailyTotals.begin(), state_.dailyTotals.end(),
                                [](std::int64_t v) { return v == 0; });
  if (kind == "24") {
    // Fiscalization date; daily records, free records, blocked articles; the
    // open receipt's value per rate.
    body += "26;1;1;" + std::to_string(state_.dailyReports) + ";" +
            std::to_string(1830 - state_.dailyReports) + ";0;";
    auto current = SubtotalByRate();
    for (auto v : current)
      body += FormatAmount(tx_.open ? v : 0) + "/";
  } else if (kind == "50") {
    body += docs + "/" + (zeroTotals ? "1" : "0") + "/0/";
  } else {
    // Document counters, in the order the cash desk information page lists them.
    const std::string fields[] = {zeroTotals ? "1" : "0",
                                  docs,
                                  docs,
                                  receipts,
                                  std::to_string(state_.dailyCancelled),
                                  std::to_string(state_.dailyReceipts),
                                  std::to_string(state_.dailyCancelled),
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  "0",
                                  receipts,
                                  std::to_string(state_.dailyCancelled),
                                  "0",
                                  "0",
                                  "0"};
    for (const auto& f : fields)
      body += f + "/";
  }
  return {0, AnswerPacket(body, true)};
}

TPrinterModel::TResult TPrinterModel::Version(const TCommand&) {
  return {0, AnswerPacket("1#R" + state_.modelName + "/" + state_.softwareVersion, false)};
}

TPrinterModel::TResult TPrinterModel::VersionHalvern(const TCommand& c) {
  if (Param(c.params, 0) != 1)
    return {err::kParameter, {}};
  return {0, AnswerPacket("1#V" + state_.softwareVersion + "/" + state_.softwareVersion +
                              " EMU/TERMICZNY 80 mm",
                          true)};
}

TPrinterModel::TResult TPrinterModel::Info(const TCommand& c) {
  int kind = Param(c.params, 0);
  std::string body = std::to_string(kind) + "$I";
  auto line = [&body](const std::string& s) { body += s + "\r"; };
  switch (kind) {
    case 0:
      line(state_.modelName);
      line(state_.softwareVersion);
      line("1.0");
      line("KESTRA EMU");
      line("1.0");
      line("1");
      line(std::to_string(kRollColumns));
      line("1");
      line("2097152");
      break;
    case 1:
      line("2097152");
      line("32");
      line(state_.fiscal ? "1" : "0");
      line(state_.uniqueNumber);
      line(state_.nip);
      line("65536");
      line(std::to_string(state_.dailyReports));
      line("1830");
      line(std::to_string(state_.dailyReports));
      line("200");
      line(std::to_string(state_.ramResets));
      line("30");
      line("1");
      line("5");
      line("0");
      line("2026-01-01");
      line("");
      line("PLN");
      break;
    case 3:
      line("1.0");
      line(std::to_string(kRollColumns));
      line("72");
      line("0");
      line("1");
      line(paperOut_ ? "0" : "1");
      break;
    case 4:
      line("1");
      break;
    default:
      return {err::kParameter, {}};
  }
  return {0, AnswerPacket(body, true)};
}

TPrinterModel::TResult TPrinterModel::ExtendedStatus() {
  std::uint32_t word = 0;
  if (paperOut_)
    word |= 1u << 2;
  if (mechanismError_)
    word |= 1u << 1;
  if (!state_.lastCommandOk)
    word |= 1u << 15;
  if (tx_.open)
    word |= 1u << 23;
  if (nonFiscal_)
    word |= 1u << 20;
  return {0, AnswerPacket(fmt::format("@s{};{};{};{:08X};", state_.lastError, state_.printoutNumber,
                                      state_.receiptNumber, word),
                          true)};
}

}  // namespace kestra::emulator
