// Copyright (c) 2026 Kestra workbench developers.
// The pages that read the printer: cash desk and device information, version,
// last receipt and daily report, events, network, displays, counters, status.
#include <fmt/format.h>

#include <chrono>
#include <regex>

#include "controller/command_builders_device.h"
#include "frames/device_answers.h"
#include "frames/device_page_tools.h"
#include "protocol/code_page.h"
#include "protocol/text.h"

namespace kestra::frames::device {

namespace {

using controller::TCommand;
using controller::TDocumentOptions;

// Copies a C array of item captions into a vector. Callers pass `std::begin` and `std::end` of an
// item table.
std::vector<std::string> Items(const char* const* begin, const char* const* end) {
  return {begin, end};
}

// A query page that sends one command and shows what `decode` makes of the
// checked answer.
TPageSpec QueryOne(TPageSpec spec,
                   std::function<TCommand(const TValues&, const TDocumentOptions&)> command) {
  // Only the command body becomes the query packet, and its flags are dropped. That is why pages
  // needing the flags give their own `read`, built on `Exchange`.
  spec.kind = TPageKind::Query;
  spec.query = [command](const TValues& v, const TDocumentOptions& o) -> TPackets {
    return {command(v, o).body};
  };
  return spec;
}

// --- Cash desk information (21) -------------------------------------------------

TPageSpec CashDeskInformation() {
  TPageSpec p =
      DeclarePage(21, "TS021InformacjeKasowe", "TCashDeskInformationsFrame", "Informacje kasowe");
  p.inputs = {Combo("RequestType", "Rodzaj informacji",
                    Items(std::begin(kCashDeskRequestItems), std::end(kCashDeskRequestItems)), "1"),
              Memo("Informations", "Odesłane informacje")};
  // A missing or non-numeric selection becomes item 0 through `Number`'s fallback.
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions& o) {
    return controller::CashDeskInformationQuery(o, Number(v, "RequestType"));
  });
  // Sends the query again with the controller's live options. The same item index goes to the
  // decoder, which needs it to know the answer's layout.
  p.read = [](TPageRunner& runner, controller::TKX400& kx, const TValues& v) -> TValues {
    const int item = Number(v, "RequestType");
    const auto decoded = DecodeCashDeskInformation(
        item, Exchange(runner, controller::CashDeskInformationQuery(kx.Options(), item)));
    // The controller's last-status flag is updated only when the decoder reported a value.
    // Otherwise it keeps its old state.
    if (decoded.lastStatusError) {
      kx.SetLastStatusHadError(*decoded.lastStatusError);
    }
    return {{"Informations", JoinLines(decoded.lines)}};
  };
  return p;
}

// --- Version (41) ------------------------------------------------------------------

TPageSpec Version() {
  TPageSpec p = DeclarePage(41, "TS041TypIWersja", "TReadVersionFrame", "Typ i wersja");
  p.inputs = {Combo("ProtocolVersion", "Protokół",
                    {"Odeślij informacje o wersji używając protokołu HALVERN",
                     "Odeślij informacje o wersji używając protokołu HALVERN ZGODNY"},
                    "1"),
              Memo("Informations", "Odesłane informacje")};
  // The combo index picks the protocol: index 0 means true, and any other index (including the
  // default "1") means false.
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) {
    return controller::VersionQuery(Number(v, "ProtocolVersion") == 0);
  });
  p.read = [](TPageRunner& runner, controller::TKX400&, const TValues& v) -> TValues {
    const bool halvern = Number(v, "ProtocolVersion") == 0;
    const ByteString answer = Exchange(runner, controller::VersionQuery(halvern));
    // "#V" comes with a checksum, "#R" without one; the last field ends at ESC.
    ByteString body;
    // `CheckedAnswer` validates the frame and returns its body. `resize` then drops the body's
    // last two bytes, so only fields reach the decoder.
    if (halvern) {
      body = CheckedAnswer(answer);
      body.resize(body.size() - 2);
    } else {
      // For the unchecked form, a framed answer is stripped without any checksum test.
      // `CheckedAnswer` is used here only on an unframed answer.
      if (!IsFramed(answer)) {
        CheckedAnswer(answer);  // raises the frame error
      }
      body = StripFrame(answer);
    }
    // Appending ESC lets the decoder end the last field the same way as the others.
    return {{"Informations", JoinLines(DecodeVersion(halvern, body + "\x1b"))}};
  };
  return p;
}

// --- Sale possibility (25), exchange rate (40) -------------------------------------

TPageSpec SalePossibility() {
  TPageSpec p = DeclarePage(25, "TS025MozliwoscSprzedazy", "TSalePossibilityFrame",
                            "Zapytanie o możliwość sprzedaży towaru");
  p.inputs = {Edit("Name", "Nazwa", "Towar"), Edit("Rate", "PTU", "A"),
              Output("Result", "Rezultat")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions& o) {
    // The name is converted from the page's UTF-8 to Windows-1250 before it goes into the command.
    // The rate text is passed as typed.
    return controller::SalePossibilityQuery(o, protocol::Utf8ToWindows1250(Value(v, "Name")),
                                            Value(v, "Rate"));
  });
  // The second argument is not used by this parser.
  p.parse = [](const ByteString& body, int) -> TValues {
    return {{"Result", DecodeSalePossibility(body)}};
  };
  return p;
}

TPageSpec ExchangeRate() {
  TPageSpec p = DeclarePage(40, "TS040KursWaluty", "TReadExchangeRateFrame", "Odczyt kursu waluty");
  p.inputs = {Edit("Currency", "Waluta", "EUR"), Output("Rate", "Kurs")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions& o) {
    return controller::ExchangeRateQuery(o, protocol::Utf8ToWindows1250(Value(v, "Currency")));
  });
  p.parse = [](const ByteString& body, int) -> TValues {
    // Whatever follows "#M" in the body is shown as the rate.
    return {{"Rate", FieldAfter(body, "#M")}};
  };
  return p;
}

// --- Last receipt (76) ----------------------------------------------------------------

constexpr int kMaxReceiptPieces = 1000;

// The reply is collected from several query kinds and many pieces. Each piece's lines are grouped
// into the tab the decoder assigns, and each tab becomes one memo.
TPageSpec LastReceipt() {
  TPageSpec p = DeclarePage(76, "TS076DaneOstatniegoParagonu", "TLastReceiptFrame",
                            "Dane ostatniego paragonu");
  p.inputs = {Combo("SummaryVersion", "Wersja podsumowania",
                    {"Podsumowanie standardowe", "Podsumowanie z płatnościami mobilnymi",
                     "Podsumowanie z płatnościami mobilnymi i NIPem nabywcy",
                     "Podsumowanie apteczne z płatnościami mobilnymi i NIPem nabywcy"}),
              Combo("LineVersion", "Wersja pozycji paragonu",
                    {"Pozycje bez podsum do rabatów", "Pozycje oraz podsumy do rabatów",
                     "Pozycje oraz podsumy do rabatów - wersja apteczna"}),
              Memo("Summary", "Podsumowanie"),
              Memo("Lines", "Pozycje"),
              Memo("Deposits", "Kaucje"),
              Memo("PaymentForms", "Formy płatności"),
              Memo("EFTTransactionId", "Transakcja płatnicza")};
  // Combo indexes map to query kinds. `clamp` keeps any index inside each table; for example,
  // SummaryVersion "2" gives kind 6, "9" clamps to 3 and gives 10, and a missing value gives 0.
  static const int kSummaryKinds[] = {0, 4, 6, 10};
  static const int kLineKinds[] = {1, 5, 9};
  auto summaryKind = [](const TValues& v) {
    return kSummaryKinds[std::clamp(Number(v, "SummaryVersion"), 0, 3)];
  };
  auto lineKind = [](const TValues& v) {
    return kLineKinds[std::clamp(Number(v, "LineVersion"), 0, 2)];
  };
  p.kind = TPageKind::Query;
  // The preview shows only the first request, the summary piece at index 0, even though the read
  // sends many more.
  p.query = [summaryKind](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {controller::LastReceiptQuery(summaryKind(v), 0).body};
  };
  p.read = [summaryKind, lineKind](TPageRunner& runner, controller::TKX400& kx,
                                   const TValues& v) -> TValues {
    // Lines are kept per tab in arrival order. A later piece for the same tab is appended after
    // the earlier ones.
    std::map<TLastReceiptPiece::Tab, TLines> tabs;
    auto add = [&tabs](const std::optional<TLastReceiptPiece>& piece) {
      // Absent pieces and pieces whose tab is `None` add nothing.
      if (piece && piece->tab != TLastReceiptPiece::Tab::None) {
        auto& lines = tabs[piece->tab];
        lines.insert(lines.end(), piece->lines.begin(), piece->lines.end());
      }
    };
    // The summary is read once. Any exception from this read or the loops below ends the whole
    // read.
    add(DecodeLastReceipt(Exchange(runner, controller::LastReceiptQuery(summaryKind(v), 0))));
    // For the chosen line kind, then kinds 2 and 3, pieces are requested at rising indexes until
    // the decoder returns nothing. Each kind is capped at kMaxReceiptPieces requests so the loop
    // always ends.
    for (int kind : {lineKind(v), 2, 3}) {
      for (int i = 0; i < kMaxReceiptPieces; ++i) {
        const auto piece =
            DecodeLastReceipt(Exchange(runner, controller::LastReceiptQuery(kind, i)));
        if (!piece) {
          break;
        }
        add(piece);
      }
    }
    {
      // The answer time-out is 1000 ms only for the two reads in this block. The scope restores
      // the previous value when the block ends, including when an exception leaves it.
      TAnswerTimeoutScope timeout(kx, 1000);
      // Taking the reference first creates the Transaction tab. A reference into `std::map` stays
      // valid while `add` inserts other tabs.
      auto& last = tabs[TLastReceiptPiece::Tab::Transaction];
      for (const auto& [kind, failure] :
           {std::pair<int, const char*>{7, "Błąd odczytu danych transakcji EFT"},
            std::pair<int, const char*>{8, "Błąd odczytu kwoty cashback"}}) {
        // A `std::exception` from either read is caught here and its fixed text is added to the
        // Transaction tab. The second kind is still tried after the first fails.
        try {
          add(DecodeLastReceipt(Exchange(runner, controller::LastReceiptQuery(kind, 0))));
        } catch (const std::exception&) {
          last.push_back(failure);
        }
      }
    }
    // `tabs[...]` creates an empty entry for any tab no piece filled, so that output becomes an
    // empty string.
    return {{"Summary", JoinLines(tabs[TLastReceiptPiece::Tab::Summary])},
            {"Lines", JoinLines(tabs[TLastReceiptPiece::Tab::Lines])},
            {"Deposits", JoinLines(tabs[TLastReceiptPiece::Tab::Deposits])},
            {"PaymentForms", JoinLines(tabs[TLastReceiptPiece::Tab::PaymentForms])},
            {"EFTTransactionId", JoinLines(tabs[TLastReceiptPiece::Tab::Transaction])}};
  };
  return p;
}

// --- Last daily report (190) -------------------------------------------------------------

TPageSpec LastDailyReport() {
  TPageSpec p = DeclarePage(190, "TS190DaneOstatniegoRaportuDobowego", "TReadLastDailyReportFrame",
                            "Dane ostatniego raportu dobowego");
  p.inputs = {Combo("CommandVersion", "Wersja rozkazu",
                    {"Odeślij informacje używając pierwszej wersji rozkazu (101#s)",
                     "Odeślij informacje używając drugiej wersji rozkazu (102#s)"}),
              Memo("Info", "Odeslane informacje")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) {
    // Index 1 selects the second command version, and every other index selects the first.
    return controller::LastDailyReportQuery(Number(v, "CommandVersion") == 1);
  });
  p.read = [](TPageRunner& runner, controller::TKX400&, const TValues& v) -> TValues {
    const bool second = Number(v, "CommandVersion") == 1;
    // `CheckedAnswer` raises on a bad frame, so the decoder only ever sees a validated body.
    const ByteString body =
        CheckedAnswer(Exchange(runner, controller::LastDailyReportQuery(second)));
    return {{"Info", JoinLines(DecodeLastDailyReport(second, body))}};
  };
  return p;
}

// --- Payment terminal authorization (63) -----------------------------------------------------

std::string AuthorizationText(const std::string& code) {
  // Only codes "0" to "4" have texts. Any other code, including an empty one, gets the
  // unknown-state text.
  static const std::map<std::string, std::string> kStates = {
      {"0", "Brak autoryzacji"},
      {"1", "Autoryzacja w toku"},
      {"2", "Autoryzacja zakończona powodzeniem"},
      {"3", "Autoryzacja odrzucona"},
      {"4", "Autoryzacja anulowana"}};
  const auto it = kStates.find(code);
  return it == kStates.end() ? "Nieznany stan autoryzacji" : it->second;
}

TPageSpec EftAuthorization() {
  TPageSpec p = DeclarePage(63, "TS063StanAutoryzacji", "TEFTAuthorizationStatusFrame",
                            "Informacja o autoryzacji na terminalu EFT");
  p.inputs = {Memo("OtherInformation", "Pozostałe odczytane informacje"),
              Output("StateCode", "Kod stanu autoryzacji"), Output("ErrorCode", "Kod błędu"),
              Output("StateDescription", "Opis stanu autoryzacji:")};
  p = QueryOne(p, [](const TValues&, const TDocumentOptions&) {
    return controller::EftAuthorizationQuery();
  });
  p.parse = [](const ByteString& body, int) -> TValues {
    // Without "#A`, every output gets an empty value.
    const auto at = body.find("#A");
    if (at == ByteString::npos) {
      return {
          {"StateCode", ""}, {"ErrorCode", ""}, {"StateDescription", ""}, {"OtherInformation", ""}};
    }
    // Skips the two-character mnemonic and leaves the body's final two bytes out of the fields.
    protocol::FieldTokenizer t(body.substr(at + 2, body.size() - at - 4));
    // The first two '/'-separated fields are the state code and the error code. Whatever remains
    // is labelled line by line with the three captions.
    const std::string state = t.Take('/');
    const std::string error = t.Take('/');
    return {{"StateCode", state},
            {"ErrorCode", error},
            {"StateDescription", AuthorizationText(state)},
            {"OtherInformation",
             JoinLines(LabelledFields(
                 t.Rest(), "", {"Identyfikator terminala: ", "Kwota: ", "Kod autoryzacji: "}))}};
  };
  return p;
}

// --- Printed paper (112), drawer openings (64) ---------------------------------------------

TPageSpec PrintedPaper() {
  TPageSpec p = DeclarePage(112, "TS112IloscPapieru", "TPrintedPaperQuantityFrame",
                            "Informacje o ilości zadrukowanego papieru");
  // SendOrRead gives the page two requests: `query` carries false, while `build` and `send` carry
  // true.
  p.kind = TPageKind::SendOrRead;
  p.inputs = {Output("PaperQuantity", "Ilość zadrukowanego papieru [mm]")};
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::PrintedPaperQuery(false).body};
  };
  p.build = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::PrintedPaperQuery(true).body};
  };
  p.parse = [](const ByteString& body, int) -> TValues {
    return {{"PaperQuantity", FieldAfter(body, "@p")}};
  };
  // "Wyślij" resets the counter and shows what the printer answers.
  p.send = [](TPageRunner& runner, controller::TKX400&, const TValues&) -> TValues {
    // Unlike `SendOne`, this sends and reads on the main channel itself, so it can show the "@p"
    // field of the checked answer.
    return {
        {"PaperQuantity",
         FieldAfter(CheckedAnswer(Exchange(runner, controller::PrintedPaperQuery(true))), "@p")}};
  };
  return p;
}

TPageSpec DrawerOpenings() {
  TPageSpec p =
      DeclarePage(64, "TS064IloscOtwarcSzuflady", "TDrawerOpenCountFrame", "Ilość otwarć szuflady");
  p.kind = TPageKind::SendOrRead;
  p.inputs = {Combo("ActionType", "Rodzaj informacji", {"Odczyt licznika", "Zerowanie licznika"}),
              Memo("Informations", "Informacje")};
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::DrawerCounter(false).body};
  };
  p.build = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::DrawerCounter(true).body};
  };
  p.parse = [](const ByteString& body, int) -> TValues {
    // Without "@dc" the memo is emptied. Otherwise the field is shown after a fixed caption.
    const auto at = body.find("@dc");
    if (at == ByteString::npos) {
      return {{"Informations", ""}};
    }
    return {{"Informations", "Wartość licznika: " + FieldAfter(body, "@dc")}};
  };
  return p;
}

// --- Events (124) ------------------------------------------------------------------------

constexpr int kMaxEventNumber = 10000;

// `regex_match` needs the whole text to be four digits, a hyphen, two digits, a hyphen and two
// digits. Only that shape is tested here.
bool IsDate(const std::string& text) {
  static const std::regex kDate(R"(\d{4}-\d{2}-\d{2})");
  return std::regex_match(text, kDate);
}

// RangeKind 0 means dates; any other index means record numbers. A missing RangeKind falls back to
// 0, which selects dates.
TCommand EventsRange(const TValues& v) {
  const std::string from(protocol::TrimBlanks(Value(v, "From")));
  const std::string to(protocol::TrimBlanks(Value(v, "To")));
  if (Number(v, "RangeKind") == 0) {
    if (!IsDate(from) || !IsDate(to)) {
      throw protocol::EKestraError("Podaj daty zakresu w postaci RRRR-MM-DD.");
    }
    return controller::EventsByDates(from, to);
  }
  // A fallback of -1 makes blank or non-numeric input fail the check below. For example, From "5"
  // and To "abc" give b = -1 and raise the error.
  const int a = Number(v, "From", -1);
  const int b = Number(v, "To", -1);
  if (a < 0 || b < 0 || a > kMaxEventNumber || b > kMaxEventNumber) {
    throw protocol::EKestraError("Numery rekordów muszą być liczbami od 0 do 10000.");
  }
  return controller::EventsByNumbers(a, b);
}

TPageSpec Events() {
  TPageSpec p = DeclarePage(124, "TS124OdczytZdarzen", "TEventsFrame", "Odczyt zdarzeń");
  p.inputs = {Combo("RangeKind", "Zakres", {"Według dat", "Według numerów rekordów"}, "1"),
              Edit("From", "Od", "0"), Edit("To", "Do", "100"),
              Memo("Events", "Odczytane zdarzenia")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) { return EventsRange(v); });
  // The first answer comes from the range command, and each following one from `NextEvent`. Lines
  // are numbered from 1 and reading stops when `DecodeEvent` returns nothing. The cap is
  // kMaxEventNumber + 1 lines, matching the inclusive 0..10000 record range.
  p.read = [](TPageRunner& runner, controller::TKX400&, const TValues& v) -> TValues {
    TLines lines;
    ByteString answer = Exchange(runner, EventsRange(v));
    for (int n = 1; n <= kMaxEventNumber + 1; ++n) {
      // `CheckedAnswer` raises on a bad answer. That ends the read and the lines gathered so far
      // are not returned.
      const auto line = DecodeEvent(CheckedAnswer(answer), n);
      if (!line) {
        break;
      }
      lines.push_back(*line);
      answer = Exchange(runner, controller::NextEvent());
    }
    return {{"Events", JoinLines(lines)}};
  };
  return p;
}

// --- Device information (126) --------------------------------------------------------------

TPageSpec DeviceInformation() {
  TPageSpec p = DeclarePage(126, "TS126InformacjeOUrzadzeniu", "TDeviceInformationsFrame",
                            "Informacje o urządzeniu");
  p.inputs = {Combo("InformationType", "Rodzaj informacji",
                    Items(std::begin(kDeviceInformationItems), std::end(kDeviceInformationItems))),
              Memo("Informations", "Informacje")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) {
    return controller::DeviceInformationQuery(Number(v, "InformationType"));
  });
  p.read = [](TPageRunner& runner, controller::TKX400&, const TValues& v) -> TValues {
    // The same index drives both the query and the decoder, which picks the answer layout from it.
    const int item = Number(v, "InformationType");
    const ByteString body =
        CheckedAnswer(Exchange(runner, controller::DeviceInformationQuery(item)));
    return {{"Informations", JoinLines(DecodeDeviceInformation(item, body))}};
  };
  return p;
}

// --- Displays (66), device id (177) ----------------------------------------------------------

std::string Connected(const std::string& field) {
  // "1" and "0" get texts. Anything else, including an empty field when the answer ran short, is
  // shown as it came.
  if (field == "1") {
    return "Podłączony";
  }
  if (field == "0") {
    return "Niepodłączony";
  }
  return field;
}

TPageSpec ConnectedDisplays() {
  TPageSpec p = DeclarePage(66, "TS066PodlaczoneWyswietlacze", "TConnectedDisplaysFrame",
                            "Podłączone wyświetlacze");
  p.inputs = {Combo("DisplayKind", "Rodzaj wyświetlaczy, których dotyczą odczytywane informacje",
                    {"Wyświetlacze klienta", "Wyświetlacze operatora"}),
              Output("BuiltIn", "Wyświetlacz wbudowany"),
              Output("External", "Wyświetlacz zewnętrzny"),
              Output("EthernetMain", "Główny wyświetlacz Ethernet"),
              Output("EthernetExtra", "Dodatkowy wyświetlacz Ethernet")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) {
    return controller::ConnectedDisplaysQuery(Number(v, "DisplayKind"));
  });
  p.parse = [](const ByteString& body, int) -> TValues {
    // All four outputs start empty, so a missing "?D" or a short answer leaves blanks instead of
    // stale text.
    TValues out = {{"BuiltIn", ""}, {"External", ""}, {"EthernetMain", ""}, {"EthernetExtra", ""}};
    const auto at = body.find("?D");
    if (at == ByteString::npos) {
      return out;
    }
    // The '/'-separated fields after "?D" fill the outputs in this fixed order.
    protocol::FieldTokenizer t(body.substr(at + 2));
    for (const char* name : {"BuiltIn", "External", "EthernetMain", "EthernetExtra"}) {
      out[name] = Connected(t.Take('/'));
    }
    return out;
  };
  return p;
}

TPageSpec DeviceId() {
  TPageSpec p = DeclarePage(177, "TS177IdentyfikatorUrzadzenia", "TReadDeviceIdFrame",
                            "Odczyt identyfikatora urządzenia", pmDisabled);
  p.inputs = {Combo("IdKind", "Rodzaj identyfikatora", {"Identyfikator", "ShortID"}),
              Output("DeviceId", "Identyfikator urządzenia")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) {
    // Index 1 asks for the short identifier, and every other index asks for the full one.
    return controller::DeviceIdQuery(Number(v, "IdKind") == 1);
  });
  p.parse = [](const ByteString& body, int) -> TValues {
    // "?DevID" is looked for before "?ShortID". The value is read up to the carriage return.
    for (const char* mnemonic : {"?DevID", "?ShortID"}) {
      if (body.find(mnemonic) != ByteString::npos) {
        return {{"DeviceId", FieldAfter(body, mnemonic, '\r')}};
      }
    }
    return {{"DeviceId", ""}};
  };
  return p;
}

// --- Network (178, 204, 203), processes (211) ------------------------------------------------

const std::vector<std::string> kInterfaceLabels = {
    "Interfejs: ", "Adres MAC: ", "Adres IP: ", "Maska podsieci: ", "Brama: ", "DHCP: "};
// Bounds the number of requests the read below sends, even if the device never signals the end.
constexpr int kMaxInterfaces = 64;

TPageSpec NetworkInterfaces() {
  TPageSpec p = DeclarePage(178, "TS178InterfejsySieciowe", "TReadNetworkInterfacesFrame",
                            "Odczyt danych interfejsów sieciowych");
  p.inputs = {Memo("Received", "Odebrane dane")};
  p = QueryOne(p, [](const TValues&, const TDocumentOptions&) {
    return controller::NetworkInterfacesQuery(true);
  });
  // The first request is built with true and every later one with false. Each answer adds one
  // interface's labelled fields.
  p.read = [](TPageRunner& runner, controller::TKX400&, const TValues&) -> TValues {
    TLines lines;
    bool first = true;
    for (int i = 0; i < kMaxInterfaces; ++i) {
      const ByteString body =
          CheckedAnswer(Exchange(runner, controller::NetworkInterfacesQuery(first)));
      first = false;
      const TLines fields = LabelledFields(body, "$if", kInterfaceLabels);
      // Reading stops when no fields came back, or when the first line is exactly the first label
      // with nothing after it.
      if (fields.empty() || fields.front() == kInterfaceLabels.front()) {
        break;  // no further interface
      }
      // A blank line separates consecutive interfaces. None is added before the first.
      if (!lines.empty()) {
        lines.push_back("");
      }
      lines.insert(lines.end(), fields.begin(), fields.end());
    }
    return {{"Received", JoinLines(lines)}};
  };
  return p;
}

TPageSpec NetworkInterfaceState() {
  TPageSpec p = DeclarePage(204, "TS204InformacjeOInterfejsie", "TReadNetworkInterfaceStateFrame",
                            "Odczyt informacji o interfejsie sieciowym");
  p.inputs = {Combo("Interface", "Interfejs sieciowy", {"Ethernet", "Wi-Fi", "Modem GSM"}),
              Memo("Informations", "Odesłane informacje")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) {
    // The clamped index 0, 1 or 2 is doubled to 0, 2 or 4. For example, Wi-Fi (index 1) sends 2,
    // and an index of 7 clamps to 2 and sends 4.
    return controller::NetworkInterfaceStateQuery(2 * std::clamp(Number(v, "Interface"), 0, 2));
  });
  p.parse = [](const ByteString& body, int) -> TValues {
    return {{"Informations",
             JoinLines(LabelledFields(body, "$ifi",
                                      {"Interfejs: ", "Stan: ", "Połączony: ", "Adres IP: ",
                                       "Siła sygnału [%]: ", "Nazwa sieci: "}))}};
  };
  return p;
}

TPageSpec Dns() {
  TPageSpec p = DeclarePage(203, "TS203SerweryDNS", "TReadDNSsFrame", "Odczyt serwerów DNS");
  p.inputs = {Memo("Informations", "Serwery DNS")};
  p = QueryOne(p, [](const TValues&, const TDocumentOptions&) { return controller::DnsQuery(); });
  p.parse = [](const ByteString& body, int) -> TValues {
    return {{"Informations",
             JoinLines(LabelledFields(body, "$dns", {"Serwer DNS 1: ", "Serwer DNS 2: "}))}};
  };
  return p;
}

TPageSpec Processes() {
  TPageSpec p =
      DeclarePage(211, "TS211StanProcesow", "TPrcoessStateFrame", "Odczyt stanu procesów");
  p.inputs = {Edit("ProcessId", "Identyfikator procesu", "0"),
              Memo("Informations", "Stan procesów")};
  p = QueryOne(p, [](const TValues& v, const TDocumentOptions&) {
    // The process identifier is trimmed and sent as text, without being converted to a number.
    return controller::ProcessStateQuery(std::string(protocol::TrimBlanks(Value(v, "ProcessId"))));
  });
  p.parse = [](const ByteString& body, int) -> TValues {
    const auto at = body.find("@PROC");
    TLines lines;
    if (at != ByteString::npos) {
      // Pairs of fields: process name and its state.
      const TLines fields = LabelledFields(body.substr(at), "@PROC", {});
      // Fields are taken two at a time as name and state. An odd last field is left out because
      // the loop needs both `i` and `i + 1`.
      for (std::size_t i = 0; i + 1 < fields.size(); i += 2) {
        // Keeps the text after the first ": " of a labelled field, so each output line reads
        // "name: state".
        const auto value = [](const std::string& f) { return f.substr(f.find(": ") + 2); };
        lines.push_back(value(fields[i]) + ": " + value(fields[i + 1]));
      }
    }
    return {{"Informations", JoinLines(lines)}};
  };
  return p;
}

// --- Extended status (122) ----------------------------------------------------------------

struct TStatusBit {
  // `bit` is the position in the 32-bit status word, and `text` is the caption of that bit's
  // checkbox.
  int bit;
  const char* text;
};
// The table's order sets the checkbox order on the page, not the bit order. Bits not listed are
// never shown.
constexpr TStatusBit kStatusBits[] = {{7, "Brak możliwości przetwarzania rozkazów"},
                                      {6, "Wykonywanie raportu dobowego"},
                                      {5, "Synchroniczna weryfikacja kopii elektronicznej"},
                                      {4, "Oczekiwanie na reakcję użytkownika"},
                                      {3, "Otwarte menu drukarki"},
                                      {2, "Brak papieru"},
                                      {1, "Błąd mechanizmu drukującego"},
                                      {15, "Ostatni rozkaz spowodował błąd"},
                                      {23, "Otwarty tryb transakcji"},
                                      {22, "Otwarty tryb dodatkowych linii na paragonie"},
                                      {20, "Otwarty wydruk niefiskalny"},
                                      {19, "Wysyłanie e-dokumentu"},
                                      {31, "Drukowanie"},
                                      {30, "Kończący się papier"},
                                      {0, "Otwarta pokrywa drukarki"},
                                      {17, "Generowanie raportu okresowego"}};

TPageSpec ExtendedStatus() {
  TPageSpec p =
      DeclarePage(122, "TS122RozszerzonyStatus", "TExtendedStatusFrame", "Rozszerzony status");
  p.inputs = {Output("LastPrintout", "Numer ostatniego wydruku"),
              Output("LastReceipt", "Numer ostatniego paragonu"),
              Output("LastError", "Kod ostatniego błędu"),
              Output("ResponseTime", "Czas odpowiedzi [ms]"), Check("Retry", "Ponawiaj")};
  // One checkbox per table entry, named "Status" followed by the bit, for example "Status15".
  for (const auto& b : kStatusBits) {
    p.inputs.push_back(Check(fmt::format("Status{}", b.bit), b.text));
  }
  p.kind = TPageKind::Query;
  // The preview is the single byte "\x1a". The read below sends the same byte with flags 0.
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets { return {"\x1a"}; };
  // One exchange; the window repeats it while "Ponawiaj" is ticked.
  p.read = [](TPageRunner& runner, controller::TKX400&, const TValues&) -> TValues {
    // The steady clock times both the send and the read, so the response time covers the whole
    // exchange.
    const auto start = std::chrono::steady_clock::now();
    runner.SendQuery("\x1a", 0, controller::TChannel::Main);
    const ByteString answer = runner.ReadAnswer(controller::TChannel::Main);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // ResponseTime is returned even when the answer has no "@s" and no other output is filled.
    TValues out = {{"ResponseTime", std::to_string(ms)}};
    const auto at = answer.find("@s");
    if (at == ByteString::npos) {
      return out;
    }
    // The ';'-separated fields after "@s" are, in order: the last error, the last printout, the
    // last receipt and the status word in hex.
    protocol::FieldTokenizer t(answer.substr(at + 2));
    out["LastError"] = t.Take(';');
    out["LastPrintout"] = t.Take(';');
    out["LastReceipt"] = t.Take(';');
    // The hex value is cut down to 32 bits and each listed bit is tested on its own. For example,
    // 0x8004 sets Status15 and Status2 to "1" and every other listed bit to "0".
    const auto word = static_cast<std::uint32_t>(protocol::HexToInt64(t.Take(';')));
    for (const auto& b : kStatusBits) {
      out[fmt::format("Status{}", b.bit)] = (word >> b.bit) & 1u ? "1" : "0";
    }
    return out;
  };
  return p;
}

}  // namespace

// The order of this list is the order in which the reading pages are appended to `pages`.
void AppendReadingPages(std::vector<TPageSpec>& pages) {
  for (auto make : {CashDeskInformation, Version, SalePossibility, ExchangeRate, LastReceipt,
                    LastDailyReport, EftAuthorization, PrintedPaper, DrawerOpenings, Events,
                    DeviceInformation, ConnectedDisplays, DeviceId, NetworkInterfaces,
                    NetworkInterfaceState, Dns, Processes, ExtendedStatus}) {
    pages.push_back(make());
  }
}

}  // namespace kestra::frames::device
