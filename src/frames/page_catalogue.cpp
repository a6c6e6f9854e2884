// Copyright (c) 2026 Kestra workbench developers.
// The declarations of the built operation pages.
#include <algorithm>
#include <sstream>

#include "controller/kx400.h"
#include "frames/page_definition.h"
#include "frames/page_families.h"
#include "frames/sales_pages.h"
#include "frames/status_page.h"

namespace kestra::frames {

namespace {

// Copies the controller's label array into the combo's items, so a combo index is also the index
// into that array; build and prepare pass this index on as the item number.
std::vector<std::string> ErrorHandlingItems() {
  return {std::begin(controller::kErrorHandlingModeLabels),
          std::end(controller::kErrorHandlingModeLabels)};
}

// Builds every page spec once. The pages here come first, then each family's Append function adds
// its own, and the closing sort puts them all in ascending number order whatever order they were
// appended in.
std::vector<TPageSpec> Declarations() {
  std::vector<TPageSpec> pages;

  TPageSpec setClock = DeclarePage(1, "TS001UstawienieDatyIGodziny", "TSetDateAndTimeFrame",
                                   "Ustawienie daty i czasu");
  setClock.inputs = {{TInputKind::DateTime, "DateAndTime", "Data i czas", "", {}}};
  // v.at throws std::out_of_range when "DateAndTime" is missing, so the values must come from
  // StartValues or the page's own Values. A text that does not parse stops the build with
  // EKestraError, so no clock command is sent.
  setClock.build = [](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    const auto t = ParseDateTimeValue(v.at("DateAndTime"));
    if (!t) {
      throw protocol::EKestraError("Nieprawidłowa data lub czas.");
    }
    return {SetClockCommand(*t, o)};
  };
  pages.push_back(setClock);

  TPageSpec errorList = DeclarePage(15, "TS015WykazBledow", "TErrorListFrame", "Wykaz błędów");
  errorList.kind = TPageKind::Custom;
  pages.push_back(errorList);

  TPageSpec errorHandling =
      DeclarePage(22, "TS022ObslugaBledow", "TErrorHandlingFrame", "Obsługa błędów");
  errorHandling.inputs = {
      {TInputKind::Combo, "ErrorHandlingType", "Typ obsługi", "0", ErrorHandlingItems()}};
  errorHandling.build = [](const TValues& v, const controller::TDocumentOptions&) -> TPackets {
    // std::atoi gives 0 for an empty or non-numeric text, so such a value builds the command for
    // item 0.
    return {ErrorHandlingCommand(std::atoi(v.at("ErrorHandlingType").c_str()))};
  };
  errorHandling.prepare = [](controller::TKX400& kx, const TValues& v) {
    const int item = std::atoi(v.at("ErrorHandlingType").c_str());
    // The page's items map onto the controller's flags in their own way (item
    // 5 reads error codes, unlike the controller's DLE-first mode 5).
    controller::TKX400::TErrorHandlingFlags flags;
    // Worked: item 1 sets statusCheck and fullInformation; item 2 sets statusCheck and clears
    // fullInformation; item 4 sets only errorCode. Item 0 leaves both statusCheck and errorCode
    // off. Any item other than 1 or 2 leaves fullInformation at the flags' default.
    flags.statusCheck = item == 1 || item == 2;
    flags.errorCode = item >= 3;
    if (item == 1) {
      flags.fullInformation = true;
    } else if (item == 2) {
      flags.fullInformation = false;
    }
    kx.SetErrorHandlingFlags(flags);
  };
  pages.push_back(errorHandling);

  TPageSpec clock = DeclarePage(23, "TS023Zegar", "TReadDateAndTimeFrame", "Zegar drukarki");
  clock.kind = TPageKind::Query;
  clock.inputs = {{TInputKind::Output, "DateAndTime", "Data i czas", "", {}}};
  // Only the options shape the clock query; the page's values are not read.
  clock.query = [](const TValues&, const controller::TDocumentOptions& o) -> TPackets {
    return {controller::ClockQuery(o).body};
  };
  clock.parse = [](const ByteString& body, int) -> TValues {
    const auto t = ParseClockAnswer(body);
    // An answer without a valid time empties the output, so an earlier time does not stay shown.
    return {{"DateAndTime", t ? DateTimeValue(*t) : std::string()}};
  };
  pages.push_back(clock);

  // The window shows each query in a group of its own; its captions say
  // which query a value belongs to here.
  TPageSpec status = DeclarePage(44, "TS044Status", "TDLEAndENQStatusFrame", "Status");
  status.kind = TPageKind::Query;
  // Each of the two queries gets five inputs named from its prefix, e.g. "DLE", "DLEStatus",
  // "DLETime", "DLEInfo" and "DLEMessage". Its check box starts ticked.
  for (const char* query : {"DLE", "ENQ"}) {
    const std::string q = query;
    status.inputs.push_back({TInputKind::Check, q, q, "1", {}});
    status.inputs.push_back({TInputKind::Output, q + "Status", "Odebrany status " + q, "", {}});
    status.inputs.push_back(
        {TInputKind::Output, q + "Time", "Czas odpowiedzi " + q + " [ms]", "", {}});
    status.inputs.push_back({TInputKind::Memo, q + "Info", "Stan " + q, "", {}});
    status.inputs.push_back({TInputKind::Memo, q + "Message", "Komunikat " + q, "", {}});
  }
  // The bytes asked for, as a dry run lists them; they go out without a frame.
  status.query = [](const TValues& v, const controller::TDocumentOptions&) -> TPackets {
    TPackets bytes;
    // Only ticked queries add a byte, so with both boxes unticked the list is empty.
    if (v.at("DLE") == "1") {
      bytes.push_back("\x10");
    }
    if (v.at("ENQ") == "1") {
      bytes.push_back("\x05");
    }
    return bytes;
  };
  status.read = [](TPageRunner& runner, controller::TKX400&, const TValues& v) {
    // The direct read gets the same two ticks as the query list and reads on the main channel.
    return ReadStatusBytes(runner, v.at("DLE") == "1", v.at("ENQ") == "1",
                           controller::TChannel::Main);
  };
  pages.push_back(status);

  TPageSpec lastError = DeclarePage(45, "TS045OstatniBlad", "TReadLastErrorFrame", "Ostatni błąd");
  lastError.kind = TPageKind::Query;
  // With FrameOnly the parser below gets the framed answer, not a body with its checksum.
  lastError.check = TAnswerCheck::FrameOnly;
  lastError.inputs = {{TInputKind::Output, "ErrorCode", "Odesłany kod błędu:", "", {}},
                      {TInputKind::Output, "Description", "Opis:", "", {}}};
  lastError.query = [](const TValues&, const controller::TDocumentOptions& o) -> TPackets {
    // Of the options, only ignoredParameter goes into the last-error query.
    return {controller::LastErrorQuery(o.ignoredParameter).body};
  };
  lastError.parse = [](const ByteString& answer, int protocolVersion) -> TValues {
    const TLastError e = ParseLastErrorAnswer(answer, protocolVersion);
    return {{"ErrorCode", e.code}, {"Description", e.description}};
  };
  pages.push_back(lastError);

  TPageSpec sent =
      DeclarePage(47, "TS047SekwencjaWyslana", "TSentSequenceFrame", "Sekwencja wysłana");
  sent.kind = TPageKind::Custom;
  pages.push_back(sent);

  TPageSpec read =
      DeclarePage(57, "TS057SekwencjaOdebrana", "TReadSequenceFrame", "Sekwencja odebrana");
  read.kind = TPageKind::Custom;
  pages.push_back(read);

  // Link test pages: built, but kept out of the tree.
  const struct {
    int number;
    const char* sheet;
    const char* className;
    const char* title;
  } hidden[] = {
      {60, "TS060PomiaryCzasu", "TTimeMeasurementFrame", "Pomiary czasu"},
      {61, "TS061WyslaniePlikuTekstowego", "TSendTextFileFrame", "Wysłanie pliku tekstowego"},
      {89, "TS089Konsola", "TConsoleFrame", "Konsola"},
      {91, "TS091TestyDLEENQ", "TDLEAndENQTestFrame", "Testy DLE / ENQ"},
  };
  // pmDisabled keeps these pages out of IsVisiblePage. As Custom pages they get a frame only
  // through their own class in the page widget table.
  for (const auto& h : hidden) {
    TPageSpec spec = DeclarePage(h.number, h.sheet, h.className, h.title, pmDisabled);
    spec.kind = TPageKind::Custom;
    pages.push_back(spec);
  }
  AppendReceiptPages(pages);
  AppendClosingPages(pages);
  AppendSetupPages(pages);
  AppendParameterPages(pages);
  AppendHeaderPages(pages);
  AppendReportPages(pages);
  AppendDevicePages(pages);
  AppendSpecialPages(pages);
  AppendGraphicPages(pages);
  AppendMediaPages(pages);
  AppendFiscalMemoryPages(pages);
  AppendEcopyPages(pages);
  // std::sort is not stable: if two declarations shared a number, their order, and so the one
  // FindPage returns, would be unspecified.
  std::sort(pages.begin(), pages.end(),
            [](const TPageSpec& a, const TPageSpec& b) { return a.number < b.number; });
  return pages;
}

}  // namespace

// The function-local static builds the catalogue on the first call and never changes it
// afterwards, so the pointers that FindPage returns stay valid.
const std::vector<TPageSpec>& PageCatalogue() {
  static const std::vector<TPageSpec> pages = Declarations();
  return pages;
}

// A linear search that returns the first spec with this number, or nullptr.
const TPageSpec* FindPage(int number) {
  for (const TPageSpec& spec : PageCatalogue()) {
    if (spec.number == number) {
      return &spec;
    }
  }
  return nullptr;
}

// Every declaration starts as a Send page; callers switch kind to Query or Custom themselves.
TPageSpec DeclarePage(int number, const char* sheetName, const char* className, const char* title,
                      TPageMarks marks) {
  TPageSpec spec;
  spec.number = number;
  spec.sheetName = sheetName;
  spec.className = className;
  spec.title = title;
  spec.marks = marks;
  spec.kind = TPageKind::Send;
  return spec;
}

// Returns the first input with this name, or nullptr when none has it.
const TInputSpec* TPageSpec::Input(const std::string& name) const {
  for (const TInputSpec& in : inputs) {
    if (in.name == name) {
      return &in;
    }
  }
  return nullptr;
}

TValues TPageSpec::StartValues(const std::string& now) const {
  TValues start;
  for (const TInputSpec& in : inputs) {
    // Worked: page 1's DateAndTime is a DateTime input with an empty value, so it starts at `now`.
    // Page 23's DateAndTime is an Output, so it starts empty.
    start[in.name] = in.kind == TInputKind::DateTime && in.value.empty() ? now : in.value;
  }
  return start;
}

bool IsInOperationTree(int number) {
  struct TTreeEntry {
    int depth;
    const char* text;
  };
  // The tree the operations dialog shows; its items name their page as "[number]caption".
  static const TTreeEntry kTree[] = {
#include "workspace/operation_tree.inc"
  };
  // The closing bracket belongs to the prefix, so page 1's "[1]" does not match an item "[15]…".
  // The tree table is static, so it is built once.
  const std::string key = "[" + std::to_string(number) + "]";
  return std::any_of(std::begin(kTree), std::end(kTree), [&key](const TTreeEntry& e) {
    return std::string_view(e.text).substr(0, key.size()) == key;
  });
}

bool IsVisiblePage(const TPageSpec& spec) {
  // Only pmDisabled, pmSdf3 and pmTaxi hide a page; a page marked only pmTicket still shows when
  // the tree has an item for it.
  return (spec.marks & (pmDisabled | pmSdf3 | pmTaxi)) == 0 && IsInOperationTree(spec.number);
}

// Lines follow the catalogue, so they come in ascending page number.
std::string PageListing() {
  std::ostringstream out;
  for (const TPageSpec& spec : PageCatalogue()) {
    out << spec.number << '\t' << spec.title << '\t' << (IsVisiblePage(spec) ? "visible" : "hidden")
        << '\n';
  }
  return out.str();
}

}  // namespace kestra::frames
