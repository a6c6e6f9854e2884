// Copyright (c) 2026 Kestra workbench developers.
// The declaration of an operation page: its number, title, inputs, command
// builder, answer parser and answer check. Plain code: the operations dialog
// renders a declaration, the page runner and kestra-cli run it without a window.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "controller/command_builders.h"
#include "frames/answer_checks.h"
#include "frames/page_builders.h"

namespace kestra::controller {
class TKX400;
}

namespace kestra::frames {

class TPageRunner;

// Page marks: which pages the operations dialog leaves out of its tree.
enum TPageMark : unsigned {
  pmDisabled = 1u << 0,
  pmTicket = 1u << 1,
  pmSdf3 = 1u << 2,
  pmTaxi = 1u << 3,
};
using TPageMarks = unsigned;

// Memo is a read-only text; Text an editable memo (lines joined by "\n");
// Grid a table whose header row shows `columns` above `rows` data rows;
// CheckList a list of `items` each ticked or not, its value one "1"/"0" per item.
enum class TInputKind { Edit, Combo, DateTime, Check, Output, Memo, Text, Grid, CheckList };

// One control of a declared page; `name` is its object name (the INI key).
struct TInputSpec {
  TInputSpec() = default;
  TInputSpec(TInputKind kind, std::string name, std::string caption, std::string value = {},
             std::vector<std::string> items = {})
      : kind(kind),
        name(std::move(name)),
        caption(std::move(caption)),
        value(std::move(value)),
        items(std::move(items)) {}
  // A grid of `rows` data rows under the header texts `columns`.
  static TInputSpec Grid(std::string name, std::string caption, std::vector<std::string> columns,
                         int rows) {
    TInputSpec in(TInputKind::Grid, std::move(name), std::move(caption));
    in.columns = std::move(columns);
    in.rows = rows;
    return in;
  }
  // An output shows what the printer answered; the person does not type it.
  bool IsOutput() const { return kind == TInputKind::Output || kind == TInputKind::Memo; }

  TInputKind kind = TInputKind::Edit;
  std::string name;
  std::string caption;
  std::string value;  // start text, item index, "1"/"0"; DateTime: empty means now
  std::vector<std::string> items;
  std::vector<std::string> columns;  // Grid: header texts
  int rows = 0;                      // Grid: data rows
  // Combo: a list whose items depend on the inputs declared before it (page
  // 7's receipt types on its protocol); `items` are those of the start values.
  // A new list keeps the chosen item when it still has it, else takes the first.
  std::function<std::vector<std::string>(const TValues& values)> itemsOf;
  // The items the list offers with `values`.
  std::vector<std::string> ItemsFor(const TValues& values) const {
    return itemsOf ? itemsOf(values) : items;
  }
};

// Custom pages do their own work in their window (files, editors, raw
// sequences): no declared builder runs them.
enum class TPageKind { Send, Query, SendOrRead, Custom };
enum class TAnswerCheck { FrameAndChecksum, FrameOnly };

// The environment a builder sees: the page's values and the controller's options.
using TBuildFunction =
    std::function<TPackets(const TValues& values, const controller::TDocumentOptions& options)>;
// Fills output values from one checked answer (body with its checksum, or
// the framed answer for FrameOnly pages).
using TParseFunction = std::function<TValues(const ByteString& answer, int protocolVersion)>;

// The declaration of one operation page.
struct TPageSpec {
  int number = 0;
  std::string sheetName;  // "TS001UstawienieDatyIGodziny"
  std::string className;  // "TSetDateAndTimeFrame"
  std::string title;
  TPageMarks marks = 0;
  TPageKind kind = TPageKind::Send;
  std::vector<TInputSpec> inputs;
  TBuildFunction build;  // Send, and the programming list of SendOrRead
  TBuildFunction query;  // Query and SendOrRead
  TParseFunction parse;
  TAnswerCheck check = TAnswerCheck::FrameAndChecksum;
  bool checkStatus = false;  // between packets (Send) or after them (SendOrRead)
  // Runs before the page's commands are sent (page 22 switches the
  // controller's error handling first, so its own answer is read the new way).
  std::function<void(controller::TKX400& kx, const TValues& values)> prepare;
  // Query pages whose "Odbierz" is not a framed query and its answer (page 44
  // asks for the DLE and ENQ status bytes): the runner hands itself to this
  // after dropping stale input, and its output values are the page's results.
  std::function<TValues(TPageRunner& runner, const TValues& values)> readDirect;

  // "SetDateAndTimeFrame": the page's object name.
  std::string ObjectName() const { return className.empty() ? className : className.substr(1); }
  const TInputSpec* Input(const std::string& name) const;
  // Every input at its declared start value; a date-time left empty takes `now`.
  TValues StartValues(const std::string& now) const;
};

// A send page's declaration with its names filled in; the caller adds the rest.
TPageSpec DeclarePage(int number, const char* sheetName, const char* className, const char* title,
                      TPageMarks marks = 0);

// Every declared page, in number order.
const std::vector<TPageSpec>& PageCatalogue();
const TPageSpec* FindPage(int number);

// Whether the operations tree offers the page: it has an item there and no
// mark keeps it out.
bool IsInOperationTree(int number);
bool IsVisiblePage(const TPageSpec& spec);
// "<number>\t<title>\tvisible|hidden", one line per declared page.
std::string PageListing();

}  // namespace kestra::frames
