// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "report" and "cash".
#include "controller/cli_reports.h"

#include <QDate>

#include <algorithm>
#include <iostream>

#include "controller/kx400.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "frames/reports_builders.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::cli {

namespace {

using frames::TValues;

// EReportOption derives from EKestraError, so both Run and RunWithoutPrinter catch it and exit
// with 2.
KESTRA_DECLARE_ERROR(EReportOption, protocol::EKestraError);

constexpr int kExitLinkFailure = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitPrinterError = 3;

// "YYYY-MM-DD" as a date-time value of a page; empty stays empty.
std::string DayValue(const std::string& day, const char* option) {
  // The format is strict: "2025-02-30" or "2025-2-3" throws. "2025-03-01" becomes "2025-03-01
  // 00:00:00".
  const QDate d = QDate::fromString(QString::fromStdString(day), "yyyy-MM-dd");
  if (!d.isValid()) {
    throw EReportOption(std::string("Opcja ") + option + " przyjmuje datę RRRR-MM-DD: \"" + day +
                        "\".");
  }
  return day + " 00:00:00";
}

std::string Today(int daysBack = 0) {
  // Midnight of the local date `daysBack` days ago. Today(365) gives the periodic report's default
  // start.
  return QDate::currentDate().addDays(-daysBack).toString("yyyy-MM-dd").toStdString() + " 00:00:00";
}

// A list item given by its text or its position from 0.
std::string Item(const std::vector<std::string>& items, const std::string& typed,
                 const char* option) {
  // Text matches are tried first, case-insensitively, and return the item's index. For items
  // {"Gotówka", "Karta"}, "karta" gives "1", "1" gives "1" and "2" throws.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (protocol::SameTextNoCase(items[i], typed)) {
      return std::to_string(i);
    }
  }
  // Up to three digits keep std::stoul in range. The number must lie below the item count.
  if (!typed.empty() && typed.size() < 4 &&
      typed.find_first_not_of("0123456789") == std::string::npos &&
      std::stoul(typed) < items.size()) {
    return typed;
  }
  // The error lists every item with its number, one per line.
  std::string list;
  for (std::size_t i = 0; i < items.size(); ++i) {
    list += "\n  " + std::to_string(i) + " " + items[i];
  }
  throw EReportOption(std::string("Opcja ") + option +
                      " przyjmuje pozycję listy albo jej numer:" + list);
}

std::string Shown(const std::string& bytes) {
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

}  // namespace

TReportsCommand::TReportsCommand(CLI::App& app) {
  report_ = app.add_subcommand("report", "Print a report: daily, shift or periodic");
  report_->require_subcommand(1);
  // One dryRun_ serves both "report" and "cash". The cash options below bind the same fields for
  // "in" and "out", since only one of them can be parsed.
  report_->add_flag("--dry-run", dryRun_, "Print the command bodies without a printer");

  daily_ = report_->add_subcommand("daily", "The daily report (page 18)");
  daily_->add_option(
      "--date", date_,
      "Confirm the report with the printer's date YYYY-MM-DD (\"Tryb potwierdzenia\")");

  shift_ = report_->add_subcommand("shift", "The shift report (page 16)");
  shift_->add_flag("--non-zeroing", nonZeroing_, "\"Niezerujacy\" instead of \"Zerujacy\"");
  shift_->add_option("--shift", shift_id_, "\"Zmiana\" (default 01)");
  shift_->add_option("--cashier", cashier_, "\"Kasjer\" (default 003)");

  periodic_ = report_->add_subcommand("periodic", "A periodic report (page 17)");
  periodic_->add_option("--version", version_, "\"Wersja protokołu\": PosNet (default) or HALVERN");
  periodic_->add_option("--kind", kind_,
                        "\"Rodzaj raportu\": the item's text or number (0 \"Pełny (fiskalny)\")");
  periodic_->add_option("--from", from_, "From date YYYY-MM-DD (default a year ago)");
  periodic_->add_option("--to", to_, "To date YYYY-MM-DD (default today)");
  auto* fromNumber =
      periodic_->add_option("--from-number", fromNumber_, "From daily report number");
  auto* toNumber = periodic_->add_option("--to-number", toNumber_, "To daily report number");
  // The two numbers need each other, so a numbered range has either both ends or neither.
  fromNumber->needs(toNumber);
  toNumber->needs(fromNumber);

  cash_ = app.add_subcommand("cash", "Cash in or out of the drawer (pages 12 and 13)");
  cash_->require_subcommand(1);
  cash_->add_flag("--dry-run", dryRun_, "Print the command body without a printer");
  cashIn_ = cash_->add_subcommand("in", "Cash in (\"Wpłata do kasy\")");
  cashOut_ = cash_->add_subcommand("out", "Cash out (\"Wypłata z kasy\")");
  // "--dry-run" and the link options may follow the subcommand's own options.
  for (CLI::App* sub : {report_, cash_, daily_, shift_, periodic_, cashIn_, cashOut_}) {
    sub->fallthrough();
  }
  for (CLI::App* sub : {cashIn_, cashOut_}) {
    sub->add_option("amount", amount_, "The amount, e.g. 440 or 12.50")->required();
    sub->add_option("--form", form_, "Payment form: its text or number (0 \"Gotówka\")");
    sub->add_flag("--signature", signature_, "Print a place for a signature");
    sub->add_option("--receipt-number", receiptNumber_, "\"Numer pokwitowania\"");
    sub->add_option("--person", person_, "The payer's or payee's name");
    sub->add_option("--currency", currency_, "Currency of the currency form (default EUR)");
    sub->add_flag("--macedonian", macedonian_, "The Macedonian form of the command");
    sub->add_option("--amount2", amount2_, "Macedonian: the second amount");
    sub->add_option("--currency2", currency2_, "Macedonian: the second currency");
  }
}

bool TReportsCommand::WantsPrinter() const {
  // A dry run never asks for a printer. RunWithoutPrinter handles it instead.
  return (report_->parsed() || cash_->parsed()) && !dryRun_;
}

TReportsCommand::TJob TReportsCommand::MakeJob() const {
  TJob job;
  // Looks up the page declaration and starts from its values for today. Each branch then overrides
  // only the fields its options set.
  auto page = [&job](int number) {
    job.spec = frames::FindPage(number);
    job.values = job.spec->StartValues(Today());
  };
  if (daily_->parsed()) {
    page(18);
    if (!date_.empty()) {
      // Giving --date switches the daily report to confirmation mode with that date.
      job.values["ConfirmationMode"] = "1";
      job.values["ReportDate"] = DayValue(date_, "--date");
    }
    job.done = "Raport dobowy wykonany.";
  } else if (shift_->parsed()) {
    page(16);
    job.values["ReportKind"] = nonZeroing_ ? "1" : "0";
    job.values["Shift"] = shift_id_;
    job.values["Cashier"] = cashier_;
    job.done = "Raport zmiany wykonany.";
  } else if (periodic_->parsed()) {
    page(17);
    job.values["Version"] = Item(frames::kPeriodicVersionItems, version_, "--version");
    job.values["ReportKind"] = Item(frames::kPeriodicKindItems, kind_, "--kind");
    // Defaults cover 365 days back up to today.
    job.values["FromDate"] = from_.empty() ? Today(365) : DayValue(from_, "--from");
    job.values["ToDate"] = to_.empty() ? Today() : DayValue(to_, "--to");
    if (!fromNumber_.empty()) {
      // The number range is turned on only when the numbers were given. The needs() rules ensure
      // both are present.
      job.values["Range"] = "1";
      job.values["FromNumber"] = fromNumber_;
      job.values["ToNumber"] = toNumber_;
    }
    job.done = "Raport okresowy wykonany.";
  } else {
    // Reached only for cash. "in" selects page 12, and any other case selects page 13.
    const bool in = cashIn_->parsed();
    page(in ? 12 : 13);
    job.values["Version"] = macedonian_ ? "1" : "0";
    job.values["Form"] = Item(frames::kCashFormItems, form_, "--form");
    job.values["Amount1"] = amount_;
    job.values["Currency1"] = currency_;
    job.values["Amount2"] = amount2_;
    job.values["Currency2"] = currency2_;
    job.values["SignatureSpace"] = signature_ ? "1" : "0";
    // Each "Used" flag follows whether its text was given, so an empty receipt number or name
    // turns the field off.
    job.values["ReceiptNumberUsed"] = receiptNumber_.empty() ? "0" : "1";
    job.values["ReceiptNumber"] = receiptNumber_;
    job.values["PersonNameUsed"] = person_.empty() ? "0" : "1";
    job.values["PersonName"] = person_;
    job.done = in ? "Wpłata do kasy wykonana." : "Wypłata z kasy wykonana.";
  }
  return job;
}

std::optional<int> TReportsCommand::RunWithoutPrinter() {
  if (!report_->parsed() && !cash_->parsed()) {
    return std::nullopt;
  }
  try {
    const TJob job = MakeJob();
    // Builds the packets with default document options, both to validate the input before
    // connecting and to show a dry run. Dry-run bodies can therefore differ from what a printer
    // with other options would get.
    const frames::TPackets packets =
        frames::TPageRunner::SendPackets(*job.spec, job.values, controller::TDocumentOptions());
    // No packets means the page had nothing to send for these values, so exit 2.
    if (packets.empty()) {
      std::cerr << "Drukarka nie ma takiego raportu dla wybranego zakresu.\n";
      return kExitBadInput;
    }
    if (dryRun_) {
      for (const auto& body : packets) {
        std::cout << "-> " << Shown(body) << '\n';
      }
      return 0;
    }
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return kExitBadInput;
  }
  return std::nullopt;
}

int TReportsCommand::Run(controller::TKX400& kx) {
  TJob job;
  try {
    // The job is rebuilt, and the packets built again with the printer's options with their result
    // discarded. Input that fails only under those options thus exits with 2 before anything is
    // sent.
    job = MakeJob();
    frames::TPageRunner::SendPackets(*job.spec, job.values, kx.Options());
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return kExitBadInput;
  }
  frames::TRunObserver observer;
  observer.sent = [](const protocol::ByteString& body) {
    if (body.size() > 1) {  // the status check's ENQ is not news
      std::cout << "-> " << Shown(body) << '\n';
    }
  };
  frames::TPageRunner runner(kx, observer);
  try {
    // Sends the page, then checks status. A refusal exits with 3 and any other kestra error with
    // 1.
    runner.Send(*job.spec, job.values);
    runner.CheckPrinterStatus();
  } catch (const frames::EPrinterRefused& e) {
    std::string text = e.what();
    // Only the first ":\r\n\r\n" is joined to ": ", putting the heading and the printer's error on
    // one line.
    const auto gap = text.find(":\r\n\r\n");
    if (gap != std::string::npos) {
      text.replace(gap, 5, ": ");
    }
    std::cerr << text << '\n';
    return kExitPrinterError;
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return kExitLinkFailure;
  }
  std::cout << job.done << '\n';
  return 0;
}

}  // namespace kestra::cli
