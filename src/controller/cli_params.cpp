// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "params".
#include "controller/cli_params.h"

#include <iostream>

#include "controller/kx400.h"
#include "frames/answer_checks.h"
#include "frames/page_runner.h"
#include "frames/parameters_builders.h"
#include "protocol/code_page.h"
#include "protocol/notation.h"

namespace kestra::cli {

namespace {

using frames::TParameterRows;

// Exit codes that Run maps its exceptions onto: 2 for input the command refuses, 3 when the
// printer refused, 1 for any other kestra error.
constexpr int kExitLinkFailure = 1;
constexpr int kExitBadInput = 2;
constexpr int kExitPrinterError = 3;

// Input the person got wrong: exit 2 with the message.
KESTRA_DECLARE_ERROR(EParamsInput, protocol::EKestraError);

// Renders raw bytes through the short notation table so the bodies and answers written to stderr
// stay readable.
std::string Shown(const std::string& bytes) {
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

// Accepts one to six decimal digits only, so std::stoi on a checked text cannot overflow. For
// example "", "-1", "12a" and "1234567" are all refused. Used for get's range and set's parameter
// numbers.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.size() <= 6 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

// With --trace, every body sent and answer read goes to stderr.
frames::TRunObserver Echo(bool trace) {
  // Without --trace the observer is returned with neither callback set.
  frames::TRunObserver observer;
  if (!trace)
    return observer;
  observer.sent = [](const protocol::ByteString& body) {
    std::cerr << "-> " << Shown(body) << '\n';
  };
  observer.received = [](const protocol::ByteString& answer) {
    std::cerr << "<- " << Shown(answer) << '\n';
  };
  return observer;
}

// The rows as the printer has them: the defaults under the answer's values;
// the numbers the answer named.
std::vector<int> ReadRows(controller::TKX400& kx, bool trace, const protocol::ByteString& query,
                          TParameterRows& rows) {
  // Each read uses its own runner. The port is required and the queries prepared before the single
  // query is sent on the main channel.
  frames::TPageRunner runner(kx, Echo(trace));
  kx.RequirePort();
  runner.PrepareQueries();
  runner.SendQuery(query, protocol::kSendNormal, controller::TChannel::Main);
  protocol::ByteString answer;
  try {
    answer = runner.ReadAnswer(controller::TChannel::Main);
  } catch (const controller::EKX400CommError&) {
    // No answer: a refused query says why; otherwise the link failed.
    runner.CheckPrinterStatus();
    // When CheckPrinterStatus does not throw, the original communication error is rethrown, and
    // Run reports it with exit 1.
    throw;
  }
  // Fills `rows` in place from the checked answer, decoded with the printer's character set.
  // Values out of range produce only a stderr warning, not a failure.
  const auto result =
      frames::ApplyParametersAnswer(rows, frames::CheckedAnswer(answer), kx.Options().characterSet);
  if (!result.outOfRange.empty())
    std::cerr << frames::OutOfRangeWarning(result.outOfRange) << '\n';
  // The returned numbers are used by Get as indexes into `rows`.
  return result.rows;
}

// One programming command, its "#n" before and the status check after.
void Program(controller::TKX400& kx, bool trace,
             const std::vector<controller::TParameterValue>& values) {
  frames::TPageRunner runner(kx, Echo(trace));
  kx.RequirePort();
  // All values go in one programming command.
  runner.SendProgramming({controller::ParametersProgram(values).body}, protocol::kSendNormal, true);
  std::string numbers;
  // Joins the numbers with ", ". For example, values for 5 and 12 give "5, 12".
  for (const auto& [number, value] : values)
    numbers += (numbers.empty() ? "" : ", ") + std::to_string(number);
  // Above 20 values only the count is printed, so a whole loaded set does not flood the terminal.
  if (values.size() > 20)
    std::cout << "Zaprogramowano " << values.size() << " parametrów.\n";
  else
    std::cout << "Zaprogramowano parametry: " << numbers << ".\n";
}

}  // namespace

TParamsCommand::TParamsCommand(CLI::App& app) {
  // require_subcommand(1) demands exactly one of get, set, save and load. Run relies on this when
  // it falls through to Load.
  params_ = app.add_subcommand("params", "The printer's configuration parameters (page 74)");
  params_->require_subcommand(1);
  params_->add_flag("--trace", trace_, "Show every body sent and answer read on stderr");
  get_ = params_->add_subcommand("get",
                                 "Print \"number: name = value\" for every parameter, "
                                 "or those from FROM to TO");
  // The range may be absent, meaning the whole set, or two values. A single value passes parsing
  // and is refused by RunWithoutPrinter.
  get_->add_option("range", range_, "FROM TO")->expected(0, 2);
  set_ = params_->add_subcommand(
      "set", "Program parameters: N=VALUE, VALUE as sent (a list's item number, else the text)");
  set_->add_option("assignments", assignments_, "N=VALUE ...")->required();
  save_ = params_->add_subcommand("save", "Read every parameter and save the set to a cfg file");
  save_->add_option("file", file_, "FILE.cfg")->required();
  load_ = params_->add_subcommand(
      "load", "Program the parameters a cfg file marks (CHECKED=true) with its values");
  // save and load bind the same file_ field, which is safe because only one of them can be parsed.
  load_->add_option("file", file_, "FILE.cfg")->required();
}

bool TParamsCommand::WantsPrinter() const {
  return params_->parsed();
}

// Only get's range is checked before connecting. Set's assignments are checked in Set, once a
// printer is connected.
std::optional<int> TParamsCommand::RunWithoutPrinter() {
  if (!params_->parsed())
    return std::nullopt;
  if (get_->parsed()) {
    // "get 5" is refused for its single value, and "get 0 x" for the non-digit. "get 0 368"
    // passes, and so does "get" with no range.
    if (range_.size() == 1 ||
        (range_.size() == 2 && (!IsNumber(range_[0]) || !IsNumber(range_[1])))) {
      std::cerr << "Podaj zakres jako dwie liczby: OD DO (np. 0 368).\n";
      return kExitBadInput;
    }
  }
  return std::nullopt;
}

int TParamsCommand::Run(controller::TKX400& kx) {
  try {
    // Exactly one subcommand is parsed, so the final return reaches Load only when get, set and
    // save were not given.
    if (get_->parsed())
      return Get(kx);
    if (set_->parsed())
      return Set(kx);
    if (save_->parsed())
      return Save(kx);
    return Load(kx);
  } catch (const EParamsInput& e) {
    std::cerr << e.what() << '\n';
    return kExitBadInput;
  } catch (const frames::ENothingToSend& e) {
    std::cerr << e.what() << '\n';
    return kExitBadInput;
  } catch (const frames::EParametersFile& e) {
    std::string text = e.what();
    // The file error's "\r\n" pairs each become a space, so the message fits on one terminal line.
    for (auto pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n"))
      text.replace(pos, 2, " ");
    std::cerr << text << '\n';
    return kExitBadInput;
  } catch (const frames::EPrinterRefused& e) {
    std::string text = e.what();
    // Only the first ":\r\n\r\n" is replaced. This joins the heading and the printer's error text
    // on one line.
    const auto gap = text.find(":\r\n\r\n");
    if (gap != std::string::npos)
      text.replace(gap, 5, ": ");
    std::cerr << text << '\n';
    return kExitPrinterError;
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return kExitLinkFailure;
  }
}

int TParamsCommand::Get(controller::TKX400& kx) {
  // With no range the whole set is read. Otherwise the two digit strings checked by
  // RunWithoutPrinter are passed as typed.
  const protocol::ByteString query =
      range_.empty() ? controller::ParametersRead().body
                     : controller::ParametersReadRange(range_[0], range_[1]).body;
  TParameterRows rows = frames::DefaultParameterRows();
  // Only the rows the answer named are printed. The remaining defaults are left out.
  for (const int row : ReadRows(kx, trace_, query, rows))
    std::cout << frames::ParameterTitle(*rows[row].parameter) << " = " << rows[row].shown << '\n';
  return 0;
}

int TParamsCommand::Set(controller::TKX400& kx) {
  std::vector<controller::TParameterValue> values;
  for (const std::string& a : assignments_) {
    // For "12=abc" the number is "12" and the value "abc". Without '=', substr takes the whole
    // text, and IsNumber or the row lookup then refuses it. "=5" gives an empty number and is
    // refused. The || short-circuit keeps std::stoi away from unchecked text.
    const auto eq = a.find('=');
    const std::string number = a.substr(0, eq);
    if (eq == std::string::npos || !IsNumber(number) ||
        frames::ParameterRowIndex(std::stoi(number)) < 0) {
      throw EParamsInput(
          "Podaj parametr jako NUMER=WARTOŚĆ, numer z listy parametrów (kestra-cli params get): "
          "„" +
          a + "”.");
    }
    const std::string value = a.substr(eq + 1);
    std::size_t replaced = 0;
    // `replaced` counts characters that have no Windows-1250 form. A single replacement, CR or LF
    // refuses the whole command before anything is sent, because Program runs only after the loop.
    const std::string windows1250 = protocol::Utf8ToWindows1250(value, &replaced);
    if (replaced > 0 || value.find_first_of("\r\n") != std::string::npos) {
      throw EParamsInput("Wartości parametru " + number +
                         " nie można wysłać: znak spoza strony kodowej Windows-1250 lub koniec "
                         "linii.");
    }
    // As sent on the wire: a list's item number goes as typed, so a number
    // beyond the list reaches the printer, which judges it.
    values.emplace_back(std::stoi(number), kx.Options().Convert(windows1250));
  }
  Program(kx, trace_, values);
  return 0;
}

int TParamsCommand::Save(controller::TKX400& kx) {
  TParameterRows rows = frames::DefaultParameterRows();
  // Save always reads the whole set, whatever range was given to get.
  const auto read = ReadRows(kx, trace_, controller::ParametersRead().body, rows);
  // A whole set: every row marked, so loading it programs all of them.
  for (auto& row : rows)
    row.marked = true;
  frames::SaveParametersFile(file_, rows);
  // The count is only the rows the printer named. Rows it did not name are saved with their
  // defaults.
  std::cout << "Zapisano parametry do pliku " << file_ << " (odczytane z drukarki: " << read.size()
            << ").\n";
  return 0;
}

int TParamsCommand::Load(controller::TKX400& kx) {
  TParameterRows rows = frames::DefaultParameterRows();
  const auto load = frames::LoadParametersFile(file_, rows);
  const std::string report = frames::ParametersLoadReport(load);
  // The load report is shown with its "\r\n" turned into newlines, and programming continues
  // regardless.
  if (!report.empty()) {
    std::string text = report;
    for (auto pos = text.find("\r\n"); pos != std::string::npos; pos = text.find("\r\n"))
      text.replace(pos, 2, "\n");
    std::cerr << text << '\n';
  }
  // Only the rows the file marked are programmed. ENothingToSend is mapped by Run to exit 2.
  Program(kx, trace_, frames::MarkedParameterValues(rows, kx.Options()));
  return 0;
}

}  // namespace kestra::cli
