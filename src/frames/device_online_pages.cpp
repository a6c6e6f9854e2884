// Copyright (c) 2026 Kestra workbench developers.
// The online-service pages: transaction identifier, e-receipts and
// e-documents, the maker's online API and its certificate, payment terminal.
#include <fmt/format.h>

#include "controller/command_builders_device.h"
#include "controller/decimal_separator.h"
#include "frames/device_answers.h"
#include "frames/device_page_tools.h"
#include "protocol/code_page.h"
#include "protocol/online_codecs.h"
#include "protocol/text.h"

namespace kestra::frames::device {

// The process-wide AES key of page 202: read() fills it and send() encrypts the certificate
// password with it, so a read must come before a send. It stays empty until a read succeeds.
ByteString& OnlineApiKey() {
  static ByteString key;
  return key;
}

namespace {

using controller::TCommand;
using controller::TDocumentOptions;

// The named value with blanks trimmed, as a std::string.
std::string Trimmed(const TValues& v, const std::string& name) {
  return std::string(protocol::TrimBlanks(Value(v, name)));
}

// --- Transaction identifier (160), last e-receipt (189) ----------------------------------

TPageSpec TransactionId() {
  TPageSpec p = DeclarePage(160, "TS160IdentyfikatorTransakcji", "TTransactionIdFrame",
                            "Dodanie identyfikatora transakcji do paragonu");
  p.inputs = {Edit("TransactionId", "Identyfikator transakcji"),
              Combo("SendProtocol", "Protokół wysyłania e-paragonu na serwer",
                    {"Nie zmieniaj", "HTTPS", "MQTT"}),
              Combo("NoAckMode", "Tryb działania w przypadku braku potwierdzenia z serwera",
                    {"Nie zmieniaj", "Wydrukuj paragon", "Nie drukuj paragonu"})};
  // An empty identifier is rejected before any command is built; the two combo indices are passed
  // through unchanged.
  return SendOne(p, [](const TValues& v, const TDocumentOptions&) {
    const std::string id = Trimmed(v, "TransactionId");
    if (id.empty()) {
      throw protocol::EKestraError("Podaj identyfikator transakcji.");
    }
    return controller::TransactionIdWithOptions(id, Number(v, "SendProtocol"),
                                                Number(v, "NoAckMode"));
  });
}

// A single query whose answer DecodeEReceiptState turns into the status memo.
TPageSpec EReceiptState() {
  TPageSpec p = DeclarePage(189, "TS189StatusOstatniegoEParagonu", "TEReceiptStateFrame",
                            "Status ostatniego e-paragonu");
  p.kind = TPageKind::Query;
  p.inputs = {Memo("State", "Status")};
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::EReceiptStateQuery().body};
  };
  p.parse = [](const ByteString& body, int) -> TValues {
    return {{"State", JoinLines(DecodeEReceiptState(body))}};
  };
  return p;
}

// --- E-documents (196) ----------------------------------------------------------------------

constexpr int kMaxEDocumentExchanges = 20000;
// The limit on the JWS and picture text together; a larger e-document ends the read with a
// message.
constexpr std::size_t kMaxEDocumentText = 64u << 20;
// The number of bad answers in a row that ends the read; one good answer resets the count.
constexpr int kMaxBadAnswers = 10;

// Checks and collects the request fields. The maximum size must be 1 to 32 and is sent as text.
// The number must be non-empty and must not hold "/" or CR. The two combo values are clamped to
// their item ranges (0 to 1 and 0 to 4).
controller::TEDocumentSelection Selection(const TValues& v) {
  controller::TEDocumentSelection s;
  const int kb = Number(v, "MaxDataSize", -1);
  if (kb < 1 || kb > 32) {
    throw protocol::EKestraError(
        "Maksymalny rozmiar danych w jednym pakiecie musi być liczbą od 1 do 32.");
  }
  s.maxKb = std::to_string(kb);
  s.numberKind = std::clamp(Number(v, "NumberType"), 0, 1);
  s.number = Trimmed(v, "Number");
  if (s.number.empty() || s.number.find_first_of("/\r") != std::string::npos) {
    throw protocol::EKestraError("Podaj numer e-dokumentu.");
  }
  s.contents = std::clamp(Number(v, "Contents"), 0, 4);
  return s;
}

// Reads one e-document in pieces. The first request is First; after a good piece it is Next, and
// after a bad answer Repeat, so the device sends that piece again. The loop ends at status "1", at
// a status with a message, on unparsable data, on oversize, or after 20000 exchanges.
TValues ReadEDocument(TPageRunner& runner, controller::TKX400& kx, const TValues& v) {
  const controller::TEDocumentSelection s = Selection(v);
  // "ReadTimeout" applies for the whole read; without a number it keeps the current answer
  // timeout.
  TAnswerTimeoutScope timeout(kx, Number(v, "ReadTimeout", kx.AnswerTimeout()));
  std::string jws, picture, message;
  bool complete = false;
  auto request = controller::TEDocumentRequest::First;
  int bad = 0;
  for (int exchange = 0; exchange < kMaxEDocumentExchanges && !complete && message.empty();
       ++exchange) {
    const ByteString answer = Exchange(runner, controller::EDocumentQuery(request, s));
    const bool framed = IsFramed(answer);
    // A bad answer is either unframed or framed with a wrong checksum.
    if (!framed || !VerifyChecksum(StripFrame(answer))) {
      if (++bad >= kMaxBadAnswers) {
        // After ten bad answers in a row, the last one decides the error raised: a frame error if
        // it was unframed, else a checksum error. It is shown shortened by ShortAnswerText.
        const std::string shown = ShortAnswerText(framed ? StripFrame(answer) : answer);
        if (!framed) {
          throw protocol::EInvalidPacketFrame("Odebrany pakiet " + shown +
                                              " ma nieprawidłową ramkę.");
        }
        throw protocol::EInvalidPacketCRC("Odebrany pakiet " + shown +
                                          " ma nieprawidłową sumę kontrolną.");
      }
      request = controller::TEDocumentRequest::Repeat;
      continue;
    }
    bad = 0;
    ByteString body = StripFrame(answer);
    // Drops the two checksum characters that VerifyChecksum has just accepted.
    body.resize(body.size() - 2);
    const auto piece = ParseEDocumentPiece(body);
    if (!piece) {
      message = "Odebrano niepoprawne dane";
      break;
    }
    // Statuses "0", "1" and "3" give no message and let the loop go on; any other status ends it
    // with its text.
    message = EDocumentStatusText(piece->status);
    if (!message.empty()) {
      break;
    }
    // A status "3" piece adds no data, but the loop still goes on with Next.
    if (piece->status != "3") {
      (piece->contentKind == "1" ? picture : jws) += piece->data;
      if (jws.size() + picture.size() > kMaxEDocumentText) {
        message = "E-dokument jest za duży.";
        break;
      }
    }
    // Only status "1" marks the e-document as complete.
    complete = piece->status == "1";
    request = controller::TEDocumentRequest::Next;
  }
  if (!complete && message.empty()) {
    message = "Urządzenie nie przysłało całego e-dokumentu.";
  }
  // Partial texts are never shown: when the read did not complete, both are cleared.
  if (message == "Odebrano niepoprawne dane" || !complete) {
    jws.clear();
    picture.clear();
  }
  TValues out = {
      {"Jws", jws}, {"Jpk", ""}, {"Metadata", ""}, {"Visualization", ""}, {"Message", message}};
  // An incomplete read returns only the message, with every other output empty.
  if (!complete) {
    return out;
  }
  std::vector<std::string> problems;
  // A JWS that fails to decode becomes a message line, not an exception, so the picture is still
  // checked.
  if (!jws.empty()) {
    try {
      const TJwsContents c = DecodeJws(jws);
      out["Jpk"] = c.payload;
      out["Metadata"] = c.metadata;
    } catch (const EJwsError& e) {
      problems.emplace_back(e.what());
    }
  }
  if (!picture.empty()) {
    // The picture must decode from base64 and start with the eight-byte PNG signature. The output
    // keeps the base64 text, not the decoded bytes.
    const auto png = protocol::Base64Decode(picture);
    if (!png) {
      problems.emplace_back("Wizualizacja nie jest poprawnym tekstem base64.");
    } else if (png->compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
      problems.emplace_back("Wizualizacja nie jest obrazem PNG.");
    } else {
      out["Visualization"] = picture;
    }
  }
  // With no problems the message reports success; otherwise it holds one line for each problem.
  out["Message"] = problems.empty() ? "Odczytano e-dokument." : JoinLines(problems);
  return out;
}

// The query only previews the First request; read() runs the whole exchange.
TPageSpec EDocument() {
  TPageSpec p = DeclarePage(196, "TS196OdczytEDokumentu", "TEDocumentFrame", "Odczyt e-dokumentu");
  p.kind = TPageKind::Query;
  p.inputs = {Edit("MaxDataSize",
                   "Maksymalny rozmiar danych odsyłanych w jednym pakiecie [kb] (od 1 do 32)", "4"),
              Combo("NumberType", "Rodzaj numeru", {"JPK ID", "Wydruk nr"}, "1"),
              Edit("Number", "Numer", "1"),
              Combo("Contents", "Zawartość",
                    {"JWS", "Wizualizacja", "Wizualizacja bez grafik", "JWS + Wizualizacja",
                     "JWS + Wizualizacja bez grafik"},
                    "3"),
              Edit("ReadTimeout", "Timeout odczytu [ms]'", "5000"),
              Output("Message", "Wynik"),
              Memo("Jws", "JWS"),
              Memo("Jpk", "JPK"),
              Memo("Metadata", "Metadane"),
              Memo("Visualization", "Wizualizacja")};
  // Selection runs here too, so a bad input is reported at preview time as well.
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {controller::EDocumentQuery(controller::TEDocumentRequest::First, Selection(v)).body};
  };
  p.read = ReadEDocument;
  return p;
}

// --- E-document database (194, 195) ------------------------------------------------------------

TPageSpec EDocumentDatabase() {
  // Lists the count and JPK IDs of e-documents in the chosen state.
  TPageSpec p = DeclarePage(194, "TS194BazaEDokumentow", "TEReceiptDatabaseFrame",
                            "Odczyt informacji z bazy e-dokumentów");
  p.kind = TPageKind::Query;
  p.inputs = {Combo("DocumentStatus", "Status e-dokumentu",
                    {"Oczekujące na wysłanie", "Wysłane", "Odrzucone"}),
              Memo("Data", "Odczytane dane")};
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    return {controller::EDocumentDatabaseQuery(std::clamp(Number(v, "DocumentStatus"), 0, 2)).body};
  };
  p.parse = [](const ByteString& body, int) -> TValues {
    const auto at = body.find("?EDB");
    if (at == ByteString::npos) {
      return {{"Data", ""}};
    }
    // Skips "?EDB" and the last two characters. The first field is the count and each further
    // non-empty field is an ID. For example, "2/11/12/" gives the count 2 and the IDs 11 and 12.
    protocol::FieldTokenizer t(body.substr(at + 4, body.size() - at - 6));
    TLines lines = {"Liczba e-dokumentów: " + t.Take('/')};
    while (!t.Empty()) {
      const std::string id = t.Take('/');
      if (!id.empty()) {
        lines.push_back("JPK ID: " + id);
      }
    }
    return {{"Data", JoinLines(lines)}};
  };
  return p;
}

// The JPK ID must be plain decimal digits before the removal command is built.
TPageSpec RemoveRejected() {
  TPageSpec p = DeclarePage(195, "TS195UsuwanieOdrzuconych", "TRemoveRejectedEReceiptsFrame",
                            "Usuwanie odrzuconych e-dokumentów z bazy");
  p.inputs = {Edit("JpkId", "JPK ID")};
  return SendOne(p, [](const TValues& v, const TDocumentOptions&) {
    const std::string id = Trimmed(v, "JpkId");
    if (id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
      throw protocol::EKestraError("JPK ID musi być liczbą.");
    }
    return controller::RemoveRejectedEDocument(id);
  });
}

// --- Settings pages (159, 192, 193, 198, 199) ---------------------------------------------------

// One setting: its control and whether it goes as a CR-ended text (else a
// "/"-ended number).
struct TSetting {
  // The control shown for the setting; its name is also the key in TValues and in the group name
  // lists.
  TInputSpec input;
  bool text = false;
};
// A group of settings programmed by "<params><program>" and read by
// "<params><query>"; the answer is "<params><program>" and the values.
struct TSettingsGroup {
  // Put before the program or query mnemonic; parse also uses it to tell which group an answer
  // belongs to.
  std::string params;
  // Setting names in the order their fields go on the wire, both when programming and when
  // reading.
  std::vector<std::string> names;
};
struct TSettingsLayout {
  std::string program;  // "@EPAR"
  std::string query;    // "?EPAR"
  std::vector<TSetting> settings;
  std::vector<TSettingsGroup> groups;
  // When set, the combo that chooses the one group sent or read.
  std::string selector;
};

// Linear search by input name; nullptr when absent. build and parse use the result without a
// check, so every group name must be declared in settings.
const TSetting* FindSetting(const TSettingsLayout& l, const std::string& name) {
  for (const auto& s : l.settings) {
    if (s.input.name == name) {
      return &s;
    }
  }
  return nullptr;
}

// Without a selector, every group in declaration order. With one, only the group whose index is
// the clamped selector value; for example, Action 1 on page 198 picks group "1".
std::vector<const TSettingsGroup*> ChosenGroups(const TSettingsLayout& l, const TValues& v) {
  std::vector<const TSettingsGroup*> out;
  if (l.selector.empty()) {
    for (const auto& g : l.groups) {
      out.push_back(&g);
    }
  } else {
    out.push_back(&l.groups[static_cast<std::size_t>(
        std::clamp(Number(v, l.selector), 0, static_cast<int>(l.groups.size()) - 1))]);
  }
  return out;
}

// Fills in the page's build, query, parse and read from the layout. The layout is moved into a
// shared_ptr, so all four lambdas share one copy that outlives this call.
TPageSpec SettingsPage(TPageSpec p, TSettingsLayout layout) {
  p.kind = TPageKind::SendOrRead;
  p.checkStatus = true;
  for (const auto& s : layout.settings) {
    p.inputs.push_back(s.input);
  }
  p.inputs.push_back(Memo("ReadInformation", "Odczytane informacje"));
  auto shared = std::make_shared<TSettingsLayout>(std::move(layout));
  // Builds one program packet for each chosen group, from the current control values.
  p.build = [shared](const TValues& v, const TDocumentOptions& o) -> TPackets {
    TPackets out;
    for (const auto* g : ChosenGroups(*shared, v)) {
      std::vector<controller::TSettingValue> values;
      for (const auto& name : g->names) {
        const TSetting* s = FindSetting(*shared, name);
        // A text value must not hold a CR after conversion, and a number value must not hold "/",
        // because each ends its field. Either case raises an error with the field's caption.
        std::string value = Value(v, name);
        if (s->text) {
          value = protocol::Utf8ToWindows1250(value);
          if (value.find('\r') != std::string::npos) {
            throw protocol::EKestraError("Pole \"" + s->input.caption +
                                         "\" nie może zawierać końca linii.");
          }
        } else if (value.find('/') != std::string::npos) {
          throw protocol::EKestraError("Pole \"" + s->input.caption +
                                       "\" nie może zawierać \"/\".");
        }
        values.push_back({value, s->text});
      }
      out.push_back(controller::SettingsProgram(o, g->params, shared->program, values).body);
    }
    return out;
  };
  // One query packet for each chosen group, in the same order as build.
  p.query = [shared](const TValues& v, const TDocumentOptions&) -> TPackets {
    TPackets out;
    for (const auto* g : ChosenGroups(*shared, v)) {
      out.push_back(controller::SettingsQuery(g->params, shared->query).body);
    }
    return out;
  };
  p.parse = [shared](const ByteString& body, int) -> TValues {
    // Everything before the program mnemonic is taken as the group's params. An answer without the
    // mnemonic gives an empty memo.
    const auto at = body.find(shared->program);
    if (at == ByteString::npos) {
      return {{"ReadInformation", ""}};
    }
    const std::string params = body.substr(0, at);
    const TSettingsGroup* group = nullptr;
    // If several groups matched the params, the last one would win; the layouts here use distinct
    // params.
    for (const auto& g : shared->groups) {
      if (g.params == params) {
        group = &g;
      }
    }
    if (!group) {
      return {{"ReadInformation", "Nieznana grupa ustawień \"" + params + "\""}};
    }
    // The checksum of the checked body is no field.
    protocol::FieldTokenizer t(
        body.substr(at + shared->program.size(), body.size() - at - shared->program.size() - 2));
    TValues out;
    TLines lines;
    for (const auto& name : group->names) {
      const TSetting* s = FindSetting(*shared, name);
      // Each field is cut at its own end mark, CR for text and "/" for numbers, in the group's
      // name order.
      std::string value = t.Take(s->text ? '\r' : '/');
      if (s->text) {
        value = protocol::Windows1250ToUtf8(value);
      }
      std::string shown = value;
      if (s->input.kind == TInputKind::Combo) {
        // A combo value is shown as its item text when it is a valid index, and as the raw value
        // otherwise. A check shows "Tak" only for "1".
        const int i = Number(TValues{{"item", value}}, "item", -1);
        if (i >= 0 && i < static_cast<int>(s->input.items.size())) {
          shown = s->input.items[static_cast<std::size_t>(i)];
        }
      } else if (s->input.kind == TInputKind::Check) {
        shown = value == "1" ? "Tak" : "Nie";
      }
      // The raw value is returned under the control name, so the control can be set from the
      // answer.
      out[name] = value;
      lines.push_back(s->input.caption + ": " + shown);
    }
    out["ReadInformation"] = JoinLines(lines);
    return out;
  };
  // Several groups are read one after the other; their lines add up.
  p.read = [shared, parse = p.parse](TPageRunner& runner, controller::TKX400& kx,
                                     const TValues& v) -> TValues {
    TValues out;
    TLines lines;
    for (const auto* g : ChosenGroups(*shared, v)) {
      TValues one = parse(
          CheckedAnswer(Exchange(runner, controller::SettingsQuery(g->params, shared->query))),
          kx.ProtocolVersion());
      if (!one["ReadInformation"].empty()) {
        lines.push_back(one["ReadInformation"]);
      }
      // Removed so the per-group text does not enter out; the joined text is set after the loop.
      one.erase("ReadInformation");
      out.merge(one);
    }
    out["ReadInformation"] = JoinLines(lines);
    return out;
  };
  return p;
}

// These helpers only choose the control kind and the text flag, which decides between CR and "/"
// as the field end.
TSetting NumberSetting(const std::string& name, const std::string& caption,
                       const std::string& value) {
  return {Edit(name, caption, value), false};
}
TSetting TextSetting(const std::string& name, const std::string& caption,
                     const std::string& value = {}) {
  return {Edit(name, caption, value), true};
}
TSetting ComboSetting(const std::string& name, const std::string& caption,
                      const std::vector<std::string>& items, const std::string& value = "0") {
  return {Combo(name, caption, items, value), false};
}
TSetting CheckSetting(const std::string& name, const std::string& caption,
                      const std::string& value = "0") {
  return {Check(name, caption, value), false};
}

// With no selector, build and query send one packet for each of the four groups, and their read
// results are joined.
TPageSpec EReceiptSettings() {
  TSettingsLayout l;
  l.program = "@EPAR";
  l.query = "?EPAR";
  l.settings = {
      ComboSetting("Encryption", "Szyfrowanie", {"Brak", "AES-256"}, "1"),
      ComboSetting("Format", "Format", {"JSON", "XML"}),
      ComboSetting("Protocol", "Protokół", {"HTTP", "HTTPS", "MQTT"}, "1"),
      ComboSetting("NoAck", "Gdy serwer nie potwierdził otrzymania e-paragonu",
                   {"Drukuj paragon", "Nie drukuj paragonu", "Zapisz do późniejszego wysłania"},
                   "2"),
      NumberSetting("DocumentTypes", "Wysyłane typy dokumentów", "1"),
      CheckSetting("FromServer", "Ustawienia pobrane z serwera"),
      TextSetting("ServerAddress", "Adres serwera", "https://e-paragon.example.pl"),
      TextSetting("Key", "Klucz"),
      NumberSetting("AckTimeout", "Czas [ms] oczekiwania na otrzymanie potwierdzenia z serwera",
                    "5000")};
  l.groups = {{"", {"Encryption", "Format", "Protocol", "NoAck", "DocumentTypes"}},
              {"1", {"ServerAddress", "Key"}},
              {"2", {"AckTimeout"}},
              {"3", {"FromServer"}}};
  return SettingsPage(
      DeclarePage(159, "TS159UstawieniaEParagonu", "TEReceiptFrame", "Ustawienia e-paragonu"), l);
}

TPageSpec MfHubSettings() {
  TSettingsLayout l;
  l.program = "@EMF";
  l.query = "?EMF";
  l.settings = {
      TextSetting("ServerAddress", "Adres serwera", "https://hub.example.pl"),
      NumberSetting("MaxSize", "Maksymalny rozmiar danych e-paragonu (w bajtach)", "65536"),
      NumberSetting("DocumentTypes", "Wysyłane typy dokumentów", "1")};
  l.groups = {{"", {"ServerAddress", "MaxSize", "DocumentTypes"}}};
  return SettingsPage(DeclarePage(192, "TS192HubEParagonowy", "TEReceiptMFHUBFrame",
                                  "Ustawienia dla HUB'a e-paragonowego MF"),
                      l);
}

TPageSpec VisualizationSettings() {
  TSettingsLayout l;
  l.program = "@EPNG";
  l.query = "?EPNG";
  l.settings = {ComboSetting("Strategy", "Strategia",
                             {"Domyślna", "Filtrowana", "Tylko Huffman", "RLE", "Stała"}),
                NumberSetting("CompressionLevel", "Poziom kompresji", "6"),
                ComboSetting("Filter", "Filtrowanie",
                             {"Brak", "Sub", "Up", "Average", "Paeth", "Wszystkie"})};
  l.groups = {{"", {"Strategy", "CompressionLevel", "Filter"}}};
  return SettingsPage(
      DeclarePage(193, "TS193ParametryWizualizacji", "TVisualizationParametersFrame",
                  "Parametry generowania wizualizacji e-dokumentu"),
      l);
}

// "Action" is the selector and belongs to no group, so it is never sent; it chooses group "0" or
// "1".
TPageSpec OnlineApiSettings() {
  TSettingsLayout l;
  l.program = "@NA";
  l.query = "?NA";
  l.selector = "Action";
  l.settings = {ComboSetting("Action", "Akcja", {"Ustawienia usługi", "Ustawienia serwera"}),
                ComboSetting("Service", "Usługa HalvernAPI", {"Wyłączona", "Włączona"}, "1"),
                ComboSetting("Protocol", "Protokół", {"HTTP", "HTTPS"}, "1"),
                CheckSetting("Monitor", "Monitor transmisji"),
                TextSetting("ServerId", "Identyfikator serwera", "kestra"),
                NumberSetting("ServerPort", "Port serwera", "8443"),
                TextSetting("MacFilter", "Filtr MAC")};
  l.groups = {{"0", {"Service", "Protocol", "Monitor"}},
              {"1", {"ServerId", "ServerPort", "MacFilter"}}};
  return SettingsPage(DeclarePage(198, "TS198UstawieniaHalvernAPI", "THalvernAPISettingsFrame",
                                  "Programowanie i odczyt ustawień HalvernAPI"),
                      l);
}

// Also selector-driven: Action 0 covers the TCP/IP fields and Action 1 the serial port fields.
TPageSpec EcrEftSettings() {
  TSettingsLayout l;
  l.program = "@EFT";
  l.query = "?EFT";
  l.selector = "Action";
  l.settings = {ComboSetting("Action", "Akcja", {"Połączenie TCP/IP", "Port szeregowy"}),
                NumberSetting("TcpPort", "Port TCP", "6000"),
                TextSetting("MacAddress", "Adres MAC"),
                ComboSetting("ConnectionMode", "Sposób łączenia po TCP/IP",
                             {"Drukarka jako klient", "Drukarka jako serwer"}),
                TextSetting("ServerAddress", "Adres serwera ECR-EFT", "192.168.1.50"),
                CheckSetting("Monitor", "Monitor transmisji"),
                ComboSetting("BaudRate", "Prędkość transmisji",
                             {"9600", "19200", "38400", "57600", "115200"}, "4"),
                ComboSetting("FlowControl", "Kontrola przepływu", {"Brak", "RTS/CTS", "XON/XOFF"})};
  l.groups = {{"0", {"TcpPort", "MacAddress", "ConnectionMode", "ServerAddress", "Monitor"}},
              {"1", {"BaudRate", "FlowControl"}}};
  return SettingsPage(DeclarePage(199, "TS199UstawieniaECREFT", "TECREFTSettingsFrame",
                                  "Programowanie i odczyt ustawień ECR-EFT"),
                      l);
}

// --- Payment on the terminal (200) ---------------------------------------------------------

TPageSpec EftPayment() {
  TPageSpec p = DeclarePage(200, "TS200PlatnoscEFT", "TEFTPaymentFrame",
                            "Płatność elektroniczna na terminalu EFT");
  p.kind = TPageKind::SendOrRead;
  p.checkStatus = true;
  p.inputs = {Combo("Action", "Akcja",
                    {"Rozpoczęcie płatności", "Kontynuacja płatności", "Anulowanie płatności",
                     "Odczyt stanu płatności", "Odczyt wyniku płatności"}),
              Memo("ReadInformation", "Odczytane informacje"),
              Edit("ReceiptNumber", "Numer paragonu", "1"),
              Edit("Gross", "Kwota brutto", "12.30"),
              Edit("Net", "Kwota netto", "10.00"),
              Edit("Vat", "Kwota VAT", "2.30"),
              Edit("Cashback", "Kwota cashback", "0"),
              Edit("CashbackLimit", "Limit cashback", "0"),
              Edit("Currency", "Kod waluty", "PLN")};
  // Actions 1 and 2 need no fields. Every other value builds a start-payment command from the
  // fields.
  p.build = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    switch (Number(v, "Action")) {
      case 1:
        return {controller::EftPaymentContinue().body};
      case 2:
        return {controller::EftPaymentCancel().body};
      default:
        break;
    }
    controller::TEftPayment pay;
    std::string* fields[] = {&pay.receipt,  &pay.gross,         &pay.net,     &pay.vat,
                             &pay.cashback, &pay.cashbackLimit, &pay.currency};
    const char* names[] = {"ReceiptNumber", "Gross",         "Net",     "Vat",
                           "Cashback",      "CashbackLimit", "Currency"};
    // fields and names run in parallel.
    for (std::size_t i = 0; i < std::size(names); ++i) {
      *fields[i] = Trimmed(v, names[i]);
      // Each field is rejected if it holds "/" or CR.
      if (fields[i]->find_first_of("/\r") != std::string::npos) {
        throw protocol::EKestraError("Pole \"" + std::string(names[i]) +
                                     "\" nie może zawierać \"/\".");
      }
      // The first six fields, from the receipt number to the cashback limit, go through
      // DecimalSeparator::Amount; the currency field does not.
      if (i < 6) {
        *fields[i] = controller::DecimalSeparator::Amount(*fields[i]);
      }
    }
    return {controller::EftPaymentStart(pay).body};
  };
  p.query = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    // Action 4 queries kind 2; every other action queries kind 1.
    return {controller::EftPaymentStateQuery(Number(v, "Action") == 4 ? 2 : 1).body};
  };
  // The last two characters are left out before the labelled fields after "$q" are taken.
  p.parse = [](const ByteString& body, int) -> TValues {
    return {{"ReadInformation", JoinLines(LabelledFields(
                                    body.substr(0, body.size() - 2), "$q",
                                    {"Stan płatności: ", "Kod błędu: ", "Kwota: ",
                                     "Kwota cashback: ", "Kod autoryzacji: ", "Numer karty: "}))}};
  };
  return p;
}

// --- The online API's certificate (202) -----------------------------------------------------

TPageSpec OnlineApiCertificate() {
  TPageSpec p = DeclarePage(202, "TS202CertyfikatHalvernAPI", "THalvernAPICertificateFrame",
                            "Programowanie certyfikatu serwera HalvernAPI");
  p.kind = TPageKind::SendOrRead;
  TInputSpec password = Edit("PfxPassword", "Hasło certyfikatu PFX");
  password.secret = true;
  p.inputs = {
      Edit("PfxFile", "Plik certyfikatu PFX"), password,
      Edit("Iv", "Wektor IV uzywany podczas szyfrowania hasła certyfikatu PFX", "0123456789ABCDEF"),
      Output("KeyState", "Klucz AES urządzenia")};
  p.query = [](const TValues&, const TDocumentOptions&) -> TPackets {
    return {controller::OnlineApiKeyQuery().body};
  };
  // The key is cleared first, so if the read or DecodeOnlineApiKey raises, no earlier key stays in
  // use.
  p.read = [](TPageRunner& runner, controller::TKX400&, const TValues&) -> TValues {
    OnlineApiKey().clear();
    const ByteString body = CheckedAnswer(Exchange(runner, controller::OnlineApiKeyQuery()));
    OnlineApiKey() = DecodeOnlineApiKey(body);
    // Only the key's length is shown, e.g. "odczytany (32 bajty)", never the key itself.
    return {{"KeyState", fmt::format("odczytany ({} bajty)", OnlineApiKey().size())}};
  };
  // The command carries the certificate and the password: every trace shows a
  // placeholder instead.
  p.send = [](TPageRunner& runner, controller::TKX400&, const TValues& v) -> TValues {
    // Uses the key from the last read. With an empty key CertificateCommand raises
    // EAES256KeyIsEmpty, so the key must be read first.
    const TCertificateCommand c = CertificateCommand(
        Value(v, "PfxFile"), protocol::Utf8ToWindows1250(Value(v, "PfxPassword")),
        protocol::Utf8ToWindows1250(Value(v, "Iv")), OnlineApiKey());
    runner.SendSecret(c.body, c.shownAs);
    return {};
  };
  return p;
}

}  // namespace

// Adds the online pages in this fixed order.
void AppendOnlinePages(std::vector<TPageSpec>& pages) {
  for (auto make : {TransactionId, EReceiptState, EDocument, EDocumentDatabase, RemoveRejected,
                    EReceiptSettings, MfHubSettings, VisualizationSettings, OnlineApiSettings,
                    EcrEftSettings, EftPayment, OnlineApiCertificate}) {
    pages.push_back(make());
  }
}

}  // namespace kestra::frames::device
