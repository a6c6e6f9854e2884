// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli's "pages" and "page N".
#include "controller/cli_pages.h"

#include <QDateTime>

#include <algorithm>
#include <iostream>

#include "controller/kx400.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"
#include "protocol/notation.h"
#include "protocol/text.h"

namespace kestra::cli {

namespace {

using frames::TInputKind;
using frames::TInputSpec;
using frames::TPageKind;
using frames::TPageSpec;
using frames::TValues;

// A page input the person got wrong: the page's own message, exit 2.
KESTRA_DECLARE_ERROR(EPageInput, protocol::EKestraError);

std::string Shown(const std::string& bytes) {
  // Bodies and answers as printable notation with the short table.
  return protocol::ToNotation(bytes, protocol::NotationTable::Short);
}

std::string Now() {
  // Local time in the page's date form, used for start values that take the current time.
  return QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// The caption as the window shows it, without the trailing colon some carry.
std::string ShownCaption(const TInputSpec& in) {
  // Blanks trimmed, then one trailing colon dropped: " Kwota: " gives "Kwota".
  std::string caption(protocol::TrimBlanks(in.caption));
  if (!caption.empty() && caption.back() == ':') {
    caption.pop_back();
  }
  return caption;
}

// Matches the internal name, the exact caption or the caption as shown; an empty caption never
// matches, and the first input in page order wins.
const TInputSpec* FindInput(const TPageSpec& spec, const std::string& key) {
  for (const TInputSpec& in : spec.inputs) {
    if (in.name == key || (!in.caption.empty() && (in.caption == key || ShownCaption(in) == key))) {
      return &in;
    }
  }
  return nullptr;
}

// One to six decimal digits, so std::stoul cannot overflow; "", "-1" and "1234567" are not counts.
bool IsCount(const std::string& text) {
  return !text.empty() && text.size() <= 6 &&
         text.find_first_not_of("0123456789") == std::string::npos;
}

std::string Joined(const std::vector<std::string>& items) {
  // Items in Polish quotes joined by commas: {"A", "B"} gives „A”, „B”.
  std::string out;
  for (const auto& item : items) {
    out += (out.empty() ? "„" : ", „") + item + "”";
  }
  return out;
}

// The value an input takes from the command line, in the page's own form.
// A check list takes its ticks as "1"/"0" per item, or the ticked items by
// text or index separated by commas; an empty text ticks none.
std::string CheckListValue(const TInputSpec& in, const std::string& caption,
                           const std::string& typed) {
  // A string of exactly one 0/1 per item is taken as it is: with three items, "101" ticks the
  // first and third.
  if (typed.size() == in.items.size() && typed.find_first_not_of("01") == std::string::npos) {
    return typed;
  }
  std::string ticks(in.items.size(), '0');
  std::size_t from = 0;
  // Comma-separated items; a trailing comma leaves an empty item, which matches nothing and is
  // refused.
  while (!typed.empty() && from <= typed.size()) {
    // The item runs to the next comma, or to the end when there is none.
    const std::size_t comma = std::min(typed.find(',', from), typed.size());
    const std::string item(protocol::TrimBlanks(typed.substr(from, comma - from)));
    // Text is tried before the index, so an item whose text is a number is ticked by its text.
    const auto it = std::find(in.items.begin(), in.items.end(), item);
    if (it != in.items.end()) {
      ticks[static_cast<std::size_t>(it - in.items.begin())] = '1';
    } else if (IsCount(item) && std::stoul(item) < in.items.size()) {
      ticks[std::stoul(item)] = '1';
    } else {
      throw EPageInput("Pole „" + caption + "” przyjmuje pozycje listy (tekst albo numer od 0) " +
                       "rozdzielone przecinkami albo " + std::to_string(in.items.size()) +
                       " znaków 0/1: " + Joined(in.items) + ".");
    }
    // Past the comma; after the last item `from` is size + 1, which ends the loop.
    from = comma + 1;
  }
  return ticks;
}

// `values`: the page's values so far (a list's items may depend on them).
std::string InputValue(const TInputSpec& in, const std::string& typed, const TValues& values) {
  // Messages name the input by its shown caption, or by its name when it has none.
  const std::string caption = ShownCaption(in).empty() ? in.name : ShownCaption(in);
  switch (in.kind) {
    case TInputKind::Combo: {
      // The list may depend on the values set so far; the value stored is the position as text, so
      // the third item gives "2".
      const std::vector<std::string> items = in.ItemsFor(values);
      const auto it = std::find(items.begin(), items.end(), typed);
      if (it != items.end()) {
        return std::to_string(it - items.begin());
      }
      // A typed number below the item count is taken as a position; text matches are tried first.
      if (IsCount(typed) && std::stoul(typed) < items.size()) {
        return typed;
      }
      throw EPageInput("Pole „" + caption +
                       "” przyjmuje pozycję listy albo jej numer od 0: " + Joined(items) + ".");
    }
    case TInputKind::CheckList:
      return CheckListValue(in, caption, typed);
    case TInputKind::Check: {
      // ASCII case is ignored: "tak", "True" and "1" give "1"; "nie", "false" and "0" give "0".
      const std::string t = protocol::AsciiUpper(typed);
      if (t == "1" || t == "TAK" || t == "TRUE") {
        return "1";
      }
      if (t == "0" || t == "NIE" || t == "FALSE") {
        return "0";
      }
      throw EPageInput("Pole „" + caption + "” przyjmuje 1/tak albo 0/nie.");
    }
    case TInputKind::DateTime:
      // Only checked: a valid date and time is kept exactly as typed.
      if (!frames::ParseDateTimeValue(typed)) {
        throw EPageInput("Pole „" + caption + "” przyjmuje datę i czas RRRR-MM-DD GG:MM:SS.");
      }
      return typed;
    case TInputKind::Output:
    case TInputKind::Memo:
      throw EPageInput("Pole „" + caption + "” pokazuje odpowiedź drukarki; nie ustawia się go.");
    case TInputKind::Grid:
      // A grid as a whole cannot be set; the message shows the cell form with the grid's name.
      throw EPageInput("Komórki tabeli „" + caption + "” ustawia się jako " + in.name +
                       ".WIERSZ.KOLUMNA=WARTOŚĆ.");
    case TInputKind::Edit:
    // Free text is passed on unchanged.
    case TInputKind::Text:
      break;
  }
  return typed;
}

// "NAME.ROW.COLUMN" of a grid: the key the page's values use; nothing when the
// text does not name a cell.
std::optional<std::string> GridCell(const TPageSpec& spec, const std::string& key) {
  // Split at the last two dots, so a name may hold dots: "Stawki.2.1" gives grid "Stawki", row 2,
  // column 1.
  const auto columnDot = key.rfind('.');
  // A dot in front is refused here so that columnDot - 1 below stays in range.
  if (columnDot == std::string::npos || columnDot == 0) {
    return std::nullopt;
  }
  const auto rowDot = key.rfind('.', columnDot - 1);
  if (rowDot == std::string::npos) {
    return std::nullopt;
  }
  const TInputSpec* grid = FindInput(spec, key.substr(0, rowDot));
  const std::string row = key.substr(rowDot + 1, columnDot - rowDot - 1);
  const std::string column = key.substr(columnDot + 1);
  // Not a grid cell: nothing, so the caller reports an unknown input.
  if (!grid || grid->kind != TInputKind::Grid || !IsCount(row) || !IsCount(column)) {
    return std::nullopt;
  }
  const int r = std::stoi(row);
  const int c = std::stoi(column);
  // Rows count from 1 up to rows, columns from 0; a cell out of range is an error that gives both
  // ranges.
  if (r < 1 || r > grid->rows || c >= static_cast<int>(grid->columns.size())) {
    throw EPageInput("Tabela „" + ShownCaption(*grid) + "” ma wiersze 1–" +
                     std::to_string(grid->rows) + " i kolumny 0–" +
                     std::to_string(grid->columns.size() - 1) + ".");
  }
  return frames::GridKey(grid->name, r, c);
}

TValues PageValues(const TPageSpec& spec, const std::vector<std::string>& sets) {
  // Starts from the page's own start values, as a fresh window shows them.
  TValues values = spec.StartValues(Now());
  // Lists whose items depend on other inputs are read after those, as the
  // window refills them when the inputs above change.
  std::vector<std::pair<const TInputSpec*, std::string>> dependent;
  for (const std::string& set : sets) {
    // Split at the first "=", so the value may itself contain "=": "Opis=a=b" sets "a=b".
    const auto eq = set.find('=');
    if (eq == std::string::npos || eq == 0) {
      throw EPageInput("Podaj pole jako NAZWA=WARTOŚĆ: „" + set + "”.");
    }
    const std::string key = set.substr(0, eq);
    const std::string typed = set.substr(eq + 1);
    if (const TInputSpec* in = FindInput(spec, key)) {
      // Lists that depend on other inputs are set only after every other input, so their order on
      // the command line does not matter.
      if (in->itemsOf) {
        dependent.emplace_back(in, typed);
      } else {
        values[in->name] = InputValue(*in, typed, values);
      }
    } else if (const auto cell = GridCell(spec, key)) {
      // Cell values are stored as typed; nothing here checks them.
      values[*cell] = typed;
    } else {
      throw EPageInput("Strona " + std::to_string(spec.number) + " nie ma pola „" + key + "”.");
    }
  }
  // A list left at its start item takes the first item of its new list when
  // that one is shorter, as the window does.
  for (const TInputSpec& in : spec.inputs) {
    // A dependent list's stored position (negative taken as 0) past the end of its new list
    // becomes "0": start position 3 with a new two-item list gives the first item.
    if (in.itemsOf && static_cast<std::size_t>(std::max(0, std::atoi(values[in.name].c_str()))) >=
                          in.ItemsFor(values).size()) {
      values[in.name] = "0";
    }
  }
  for (const auto& [in, typed] : dependent) {
    // Now matched against the final values of the inputs they depend on.
    values[in->name] = InputValue(*in, typed, values);
  }
  return values;
}

// What the page does: programs the printer, queries it, or both in that order.
enum class TWork { Send, Read, SendAndRead };

}  // namespace

TPagesCommand::TPagesCommand(CLI::App& app) {
  pages_ =
      app.add_subcommand("pages", "List the declared operation pages as KestraPL --list-pages");
  page_ = app.add_subcommand("page", "Run declared operation page N without a window");
  page_->add_option("number", number_, "Page number (see: pages)")->required();
  page_->add_option("--set", sets_,
                    "INPUT=VALUE: an input by its caption or name; a list item by text or index; "
                    "grid cells as NAME.ROW.COLUMN=VALUE");
  auto* send = page_->add_flag("--send", send_, "Press \"Wyślij\"");
  auto* read = page_->add_flag("--read", read_, "Press \"Odbierz\"");
  auto* both = page_->add_flag("--send-and-read", sendAndRead_, "\"Wyślij\", then \"Odbierz\"");
  // At most one of the three flags can be given.
  send->excludes(read)->excludes(both);
  read->excludes(both);
  page_->add_flag("--dry-run", dryRun_, "Print the command bodies without a printer");
}

bool TPagesCommand::WantsPrinter() const {
  // "pages" alone never needs the printer; "page" needs it unless it is a dry run.
  return page_->parsed() && !dryRun_;
}

namespace {

struct TPlan {
  // Points at the page's declaration found by FindPage; it is not owned.
  const TPageSpec* spec = nullptr;
  TValues values;
  TWork work = TWork::Send;
};

TPlan Plan(int number, const std::vector<std::string>& sets, bool send, bool read,
           bool sendAndRead) {
  TPlan plan;
  plan.spec = frames::FindPage(number);
  if (!plan.spec) {
    throw EPageInput("Nie ma strony " + std::to_string(number) +
                     "; listę podaje: kestra-cli pages.");
  }
  const TPageSpec& spec = *plan.spec;
  const std::string page = "Strona " + std::to_string(number) + " „" + spec.title + "”";
  // Custom pages have no declared commands to build, so they cannot run here.
  if (spec.kind == TPageKind::Custom) {
    throw EPageInput(page +
                     " nie wysyła ani nie odczytuje danych z deklaracji (pliki, edytory, własne "
                     "okna): użyj jej w programie KestraPL.");
  }
  // A query page cannot send and a send page cannot read; every other kind can do both.
  const bool canSend = spec.kind != TPageKind::Query;
  const bool canRead = spec.kind != TPageKind::Send;
  // A flag wins; without one a page that can send sends, else it reads: a query page with no flag
  // reads.
  plan.work = sendAndRead ? TWork::SendAndRead
              : send      ? TWork::Send
              : read      ? TWork::Read
              : canSend   ? TWork::Send
                          : TWork::Read;
  // A flag the page cannot honour is refused: --read on a send page says it only sends.
  if ((plan.work != TWork::Read && !canSend) || (plan.work != TWork::Send && !canRead)) {
    throw EPageInput(page + (canSend ? " tylko wysyła (--send)." : " tylko odczytuje (--read)."));
  }
  // Values come last, so an unknown page or a wrong flag is reported before a wrong input.
  plan.values = PageValues(spec, sets);
  return plan;
}

void PrintSent(const frames::TPackets& packets) {
  for (const auto& body : packets) {
    std::cout << "-> " << Shown(body) << '\n';
  }
}

// The decoded results in the order the page shows them.
void PrintResults(const TPageSpec& spec, const TValues& results) {
  // In the page's input order; results with no matching input are not printed.
  for (const TInputSpec& in : spec.inputs) {
    const auto it = results.find(in.name);
    if (it != results.end()) {
      std::cout << (ShownCaption(in).empty() ? in.name : ShownCaption(in)) << " = " << it->second
                << '\n';
    }
  }
}

}  // namespace

std::optional<int> TPagesCommand::RunWithoutPrinter() {
  if (pages_->parsed()) {
    // The listing needs neither a printer nor a page number.
    std::cout << frames::PageListing();
    return 0;
  }
  if (!page_->parsed()) {
    return std::nullopt;
  }
  try {
    const TPlan plan = Plan(number_, sets_, send_, read_, sendAndRead_);
    // The bodies are built here, with or without a printer: a value the page
    // refuses stops the run before anything is sent.
    const controller::TDocumentOptions options;
    // The bodies are built with default document options; Run builds them again with the
    // printer's.
    const frames::TPackets sent = plan.work != TWork::Read ? frames::TPageRunner::SendPackets(
                                                                 *plan.spec, plan.values, options)
                                                           : frames::TPackets();
    const frames::TPackets queries =
        plan.work != TWork::Send
            ? frames::TPageRunner::QueryPackets(*plan.spec, plan.values, options)
            : frames::TPackets();
    // Without --dry-run the bodies are dropped and nothing is returned, so the caller connects.
    if (dryRun_) {
      PrintSent(sent);
      PrintSent(queries);
      return 0;
    }
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    // Any error in planning or building is bad input, exit 2.
    return 2;
  }
  return std::nullopt;
}

int TPagesCommand::Run(controller::TKX400& kx) {
  TPlan plan;
  try {
    // Planned again, as RunWithoutPrinter keeps nothing; the bodies are built for their checks
    // only and then dropped.
    plan = Plan(number_, sets_, send_, read_, sendAndRead_);
    // Only what the run does is checked: a read needs no values to program.
    if (plan.work != TWork::Read) {
      frames::TPageRunner::SendPackets(*plan.spec, plan.values, kx.Options());
    }
    if (plan.work != TWork::Send) {
      frames::TPageRunner::QueryPackets(*plan.spec, plan.values, kx.Options());
    }
  } catch (const protocol::EKestraError& e) {
    std::cerr << e.what() << '\n';
    return 2;
  }
  frames::TRunObserver observer;
  // Every body and answer is echoed in short notation as it passes, also when the run later fails.
  observer.sent = [](const protocol::ByteString& body) {
    std::cout << "-> " << Shown(body) << '\n';
  };
  observer.received = [](const protocol::ByteString& answer) {
    std::cout << "<- " << Shown(answer) << '\n';
  };
  frames::TPageRunner runner(kx, observer);
  try {
    TValues results;
    if (plan.work != TWork::Read) {
      // The status check after sending turns a refusal into EPrinterRefused, so a refused send
      // ends with exit 3 before any query.
      runner.Send(*plan.spec, plan.values);
      // The printer's verdict on what it was sent.
      runner.CheckPrinterStatus();
    }
    if (plan.work != TWork::Send) {
      try {
        results = runner.Read(*plan.spec, plan.values);
      } catch (const controller::EKX400CommError&) {
        // No answer: a refused query says why; otherwise the link failed.
        runner.CheckPrinterStatus();
        // The status check returned, so the printer refused nothing: the original link error goes
        // on, exit 1.
        throw;
      }
    }
    // Results are printed only when the whole run succeeded; a send alone has none.
    PrintResults(*plan.spec, results);
  } catch (const frames::EPrinterRefused& e) {
    // One line: the window's message box breaks it after the colon.
    std::string text = e.what();
    // ":\r\n\r\n" is five characters; "Błąd:\r\n\r\nPowód" becomes "Błąd: Powód".
    const auto gap = text.find(":\r\n\r\n");
    if (gap != std::string::npos) {
      text.replace(gap, 5, ": ");
    }
    std::cerr << text << '\n';
    return 3;
  } catch (const protocol::EKestraError& e) {
    // Link failures and other Kestra errors, including a failed status query, are exit 1.
    std::cerr << e.what() << '\n';
    return 1;
  }
  return 0;
}

}  // namespace kestra::cli
