// Copyright (c) 2026 Kestra workbench developers.
// The emulated HALVERN printer: its state and the answers it gives, no I/O.
#include "emulator/printer_model.h"
#include <fmt/format.h>

#include "emulator/model_helpers.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "emulator/amounts.h"
#include "emulator/error_codes.h"
#include "emulator/printer_limits.h"
#include "protocol/charset.h"
#include "protocol/packet.h"
#include "protocol/status.h"
#include "protocol/text.h"

namespace kestra::emulator {

namespace ctl = protocol::ctl;

namespace {

// A frame or XML packet longer than this is line noise, not a command.
constexpr std::size_t kMaxPacket = 4 * 1024 * 1024;

// Commands a workbench frames without a checksum (send flags 2).
bool SentWithoutChecksum(const std::string& mnemonic) {
  return mnemonic == "#s" || mnemonic == "#u" || mnemonic == "#c" || mnemonic == "#v" ||
         mnemonic == "$d";
}

// Read-only queries leave the last error and the ENQ bits as they are, so the
// status check "ENQ, then #n" reads the error of the command before it.
bool IsStatusQuery(const std::string& mnemonic) {
  return mnemonic == "#n" || mnemonic == "#s" || mnemonic == "#u" || mnemonic == "#c" ||
         mnemonic == "#v" || mnemonic == "$v" || mnemonic == "$i" || mnemonic == "^u" ||
         mnemonic == "?l" || mnemonic == "?D" || mnemonic == "?e" || mnemonic == "#A";
}

// The commands that end the open receipt (closings and cancellations).
bool EndsTransaction(const std::string& mnemonic) {
  return mnemonic == "$e" || mnemonic == "$x" || mnemonic == "$y" || mnemonic == "@te" ||
         mnemonic == "@tc";
}

}  // namespace

bool ConfigValueFits(int number, const std::string& value) {
  if (number < 0 || number > limits::kMaxConfigNumber || value.size() > limits::kMaxConfigValue)
    return false;
  return number != 5 || value == "0" || value == "1" || value == "2";
}

char RateLetter(int index) {
  return static_cast<char>('A' + index);
}

std::string RateAnswerText(const TTaxRate& rate, bool markersU) {
  switch (rate.kind) {
    case TTaxRate::Kind::Exempt:
      return markersU ? "98.99" : "100.00";
    case TTaxRate::Kind::Unused:
      return markersU ? "99.99" : "101.00";
    case TTaxRate::Kind::Percent:
      break;
  }
  return FormatScaled(rate.hundredths, 2, '.');
}

TModelCore::TModelCore(std::function<std::time_t()> now) : now_(std::move(now)) {
  if (!now_)
    now_ = [] { return std::time(nullptr); };
  // A printer fresh from the service: the usual Polish rates and a header.
  const int defaults[] = {2300, 800, 500, 0};
  for (int i = 0; i < 4; ++i)
    state_.rates[i] = {TTaxRate::Kind::Percent, defaults[i]};
  state_.rates[4] = {TTaxRate::Kind::Exempt, 0};
  state_.header = {Utf8ToCp1250("\x1b|KESTRA EMULATOR SP. Z O.O."),
                   Utf8ToCp1250("\x1b|ul. Drukarska 1, 00-950 Warszawa")};
}

bool TModelCore::XmlProtocol() const {
  auto it = state_.config.find(5);
  return it != state_.config.end() && it->second == "2";
}

std::time_t TModelCore::PrinterTime() const {
  return now_() + state_.clockOffset;
}

std::string TModelCore::FromPrinter(const std::string& text) const {
  // Texts arrive in the printer's code page; the print head draws Windows-1250 glyphs.
  static const protocol::CharsetColumn kColumns[] = {
      protocol::CharsetColumn::Windows1250, protocol::CharsetColumn::Iso88592,
      protocol::CharsetColumn::Mazovia, protocol::CharsetColumn::Cp852};
  int set = state_.characterSet;
  if (set <= 0 || set > 3)
    return Cp1250ToUtf8(text);
  return Cp1250ToUtf8(
      protocol::ConvertCharset(text, kColumns[set], protocol::CharsetColumn::Windows1250));
}

std::string TModelCore::PaymentName(TPaymentForm form, const std::string& text) const {
  std::string name = PaymentFormName(form);
  if (!text.empty())
    name += " " + FromPrinter(text);
  return name;
}

std::string TModelCore::DateText(bool withSeconds) const {
  std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  std::string text = fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", tm.tm_year + 1900, tm.tm_mon + 1,
                                 tm.tm_mday, tm.tm_hour, tm.tm_min);
  if (withSeconds)
    text += fmt::format(":{:02}", tm.tm_sec);
  return text;
}

std::chrono::year_month_day TModelCore::PrinterDate() const {
  std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  return std::chrono::year{tm.tm_year + 1900} / (tm.tm_mon + 1) / tm.tm_mday;
}

unsigned char TModelCore::EnqByte() const {
  protocol::EnqStatus s;
  s.fiscalMode = state_.fiscal;
  s.lastCommandOk = state_.lastCommandOk;
  s.transactionOpen = tx_.open;
  s.lastTransactionOk = state_.lastTransactionOk;
  return protocol::EncodeEnq(s);
}

unsigned char TModelCore::DleByte() const {
  protocol::DleStatus s;
  s.online = !mechanismError_;
  s.paperOut = paperOut_;
  s.deviceError = mechanismError_;
  return protocol::EncodeDle(s);
}

void TModelCore::ResetInput() {
  inFrame_ = false;
  sawEsc_ = false;
  frame_.clear();
  xml_.clear();
}

std::vector<TAnswer> TModelCore::Feed(std::string_view bytes) {
  std::vector<TAnswer> out;
  for (char b : bytes)
    HandleByte(b, out);
  RefreshDisplay();
  return out;
}

void TModelCore::HandleByte(char b, std::vector<TAnswer>& out) {
  // Status bytes are answered at any moment, also in the middle of a packet.
  if (b == ctl::ENQ) {
    out.push_back({TAnswer::Kind::StatusByte, ByteString(1, static_cast<char>(EnqByte()))});
    return;
  }
  if (b == ctl::DLE) {
    out.push_back({TAnswer::Kind::StatusByte, ByteString(1, static_cast<char>(DleByte()))});
    return;
  }
  if (XmlProtocol()) {
    static const std::string kStart = "<pakiet";
    static const std::string kEnd = protocol::kXmlPacketEnd;
    if (xml_.empty() && b != '<')
      return;  // bytes outside an XML packet
    xml_ += b;
    if (xml_.size() <= kStart.size()) {
      if (kStart.compare(0, xml_.size(), xml_) != 0)
        xml_.clear();
      return;
    }
    if (xml_.size() >= kEnd.size() &&
        xml_.compare(xml_.size() - kEnd.size(), kEnd.size(), kEnd) == 0) {
      ByteString packet;
      packet.swap(xml_);
      HandleXml(packet, out);
      RefreshDisplay();
    } else if (xml_.size() > kMaxPacket) {
      xml_.clear();
    }
    return;
  }
  if (!inFrame_) {
    if (b == ctl::ESC) {
      sawEsc_ = true;
      return;
    }
    if (sawEsc_ && b == 'P') {
      sawEsc_ = false;
      inFrame_ = true;
      frame_ = protocol::kFrameStart;
      return;
    }
    sawEsc_ = false;
    if (b == ctl::BEL) {
      state_.beeps = std::min(state_.beeps + 1, limits::kMaxCounter);
    } else if (b == 0x1A) {  // SUB: extended status
      TResult r = ExtendedStatus();
      out.push_back({TAnswer::Kind::Packet, r.answer});
    }
    return;  // any other byte outside a frame is line noise
  }
  frame_ += b;
  std::size_t n = frame_.size();
  if (n >= 4 && frame_[n - 2] == ctl::ESC && frame_[n - 1] == '\\') {
    ByteString frame;
    frame.swap(frame_);
    inFrame_ = false;
    HandleFrame(frame, out);
    // Per command, so that a watcher sees each message even when the next
    // command in the same read replaces it.
    RefreshDisplay();
  } else if (n >= 4 && frame_[n - 2] == ctl::ESC && frame_[n - 1] == 'P') {
    // A new frame before the old one ended: the old one was broken on the line.
    state_.lastError = err::kTransmission;
    state_.lastCommandOk = false;
    frame_ = protocol::kFrameStart;
  } else if (n > kMaxPacket) {
    state_.lastError = err::kTransmission;
    state_.lastCommandOk = false;
    frame_.clear();
    inFrame_ = false;
  }
}

void TModelCore::HandleFrame(const ByteString& frame, std::vector<TAnswer>& out) {
  ByteString body = frame.substr(2, frame.size() - 4);
  bool checksumOk = false;
  if (body.size() >= 2 && protocol::AnyCaseHexDigit(body[body.size() - 2]) >= 0 &&
      protocol::AnyCaseHexDigit(body.back()) >= 0) {
    std::string given = protocol::AsciiUpper(body.substr(body.size() - 2));
    if (protocol::PacketChecksum(body.substr(0, body.size() - 2)) == given) {
      body.resize(body.size() - 2);
      checksumOk = true;
    }
  }
  TCommand c;
  c.body = body;
  std::size_t pos = 0;
  std::string param;
  bool any = false;
  while (pos < body.size() &&
         ((body[pos] >= '0' && body[pos] <= '9') || body[pos] == ';' || body[pos] == '.')) {
    any = true;
    if (body[pos] == ';') {
      c.params.push_back(param);
      param.clear();
    } else {
      param += body[pos];
    }
    ++pos;
  }
  if (any)
    c.params.push_back(param);
  const TCommandEntry* entry = FindCommand(body, pos);
  if (entry)
    c.mnemonic = entry->mnemonic;
  c.rest = body.substr(std::min(body.size(), pos + c.mnemonic.size()));
  LogTransmission(body);
  if (!checksumOk && !SentWithoutChecksum(c.mnemonic)) {
    // A body whose checksum does not match was damaged on the line.
    Finish(&c, {err::kTransmission, {}}, false, out);
    return;
  }
  if (c.mnemonic.empty()) {
    Finish(&c, {err::kUnknownCommand, {}}, false, out);
    return;
  }
  bool query = IsStatusQuery(c.mnemonic);
  if (forcedError_ != 0 && !query) {
    int code = forcedError_;
    forcedError_ = 0;
    Finish(&c, {code, {}}, false, out);
    return;
  }
  // A receipt has room for kMaxReceiptEntries lines, texts, deposits and
  // payments; beyond them only its closing or cancellation is taken.
  if (tx_.open && !query && !EndsTransaction(c.mnemonic) &&
      TransactionEntries() >= limits::kMaxReceiptEntries) {
    Finish(&c, {err::kPrintBufferOverflow, {}}, false, out);
    return;
  }
  TResult r;
  try {
    r = Execute(c);
  } catch (const std::exception& e) {
    // Handlers refuse through their error numbers; an exception is a fault of
    // the emulator itself, reported loudly and with a number of its own.
    ReportFault("rozkaz " + c.mnemonic + ": " + e.what());
    r = {err::kEmulatorFault, {}};
  } catch (...) {
    ReportFault("rozkaz " + c.mnemonic + ": nieznany wyjątek");
    r = {err::kEmulatorFault, {}};
  }
  Finish(&c, std::move(r), query, out);
  // The protocol switch takes effect after its answer.
}

std::size_t TModelCore::TransactionEntries() const {
  return tx_.lines.size() + tx_.extraLines.size() + tx_.additionalLines.size() +
         tx_.deposits.size() + tx_.declaredPayments.size();
}

void TModelCore::ReportFault(const std::string& what) {
  const std::string line = "kestra-emu: błąd wewnętrzny emulatora, " + what;
  if (faultReport_)
    faultReport_(line);
  else
    std::cerr << line << std::endl;
}

void TModelCore::Finish(const TCommand* c, TResult r, bool statusQuery, std::vector<TAnswer>& out) {
  if (!statusQuery || r.error != 0) {
    state_.lastError = r.error;
    state_.lastCommandOk = r.error == 0;
    ++stateRevision_;
  }
  // In the modes that show messages the printer puts a refusal's message on
  // its display; the next command it carries out takes the message away.
  if (r.error != 0 && ErrorsOnDisplay())
    ShowError(r.error);
  else if (r.error == 0 && !statusQuery)
    errorRows_.clear();
  bool errorCodeMode = state_.errorMode >= 2;  // "2#e", "3#e" and "4#e"
  if (r.error == 0 && !r.answer.empty()) {
    out.push_back({TAnswer::Kind::Packet, r.answer});
  } else if (errorCodeMode) {
    // In the error-code modes every command without a data answer is followed
    // by ESC P <number> #Z <command> ESC \.
    std::string command = c ? c->mnemonic : std::string();
    out.push_back(
        {TAnswer::Kind::Packet, AnswerPacket(std::to_string(r.error) + "#Z" + command, false)});
  }
}

// The core's commands by their mnemonics, and the mnemonics two families share (the families'
// own rows are in their files). Where one mnemonic begins another ("$h" and "$hk") the longer one
// is meant.
const TModelCore::TCommandEntry TPrinterModel::kRows[] = {
    {"#n", [](TPrinterModel& p, const TCommand& c) { return p.LastError(c); }},
    {"#e", [](TPrinterModel& p, const TCommand& c) { return p.ErrorMode(c); }},
    {"$c", [](TPrinterModel& p, const TCommand& c) { return p.SetClock(c); }},
    {"#c", [](TPrinterModel& p, const TCommand& c) { return p.ReadClock(c); }},
    {"$p", [](TPrinterModel& p, const TCommand& c) { return p.SetRates(c); }},
    // The concession and ownership queries of the family printers (model_special.cpp) first.
    {"#s",
     [](TPrinterModel& p, const TCommand& c) {
       auto special = p.SpecialStatus(c);
       return special ? *special : p.StatusOrReport(c, false);
     }},
    {"#u", [](TPrinterModel& p, const TCommand& c) { return p.StatusOrReport(c, true); }},
    {"#v", [](TPrinterModel& p, const TCommand& c) { return p.Version(c); }},
    {"$v", [](TPrinterModel& p, const TCommand& c) { return p.VersionHalvern(c); }},
    {"$i", [](TPrinterModel& p, const TCommand& c) { return p.Info(c); }},
    {"^c", [](TPrinterModel& p, const TCommand& c) { return p.Configuration(c); }},
    {"$f", [](TPrinterModel& p, const TCommand& c) { return p.Header(c); }},
    {"^u", [](TPrinterModel& p, const TCommand& c) { return p.ReadHeader(c); }},
    // The parameter count tells an invoice and a receipt with a customer id
    // from the plain receipt.
    {"$h",
     [](TPrinterModel& p, const TCommand& c) {
       return c.params.size() == 11  ? p.BeginInvoice(c)
              : c.params.size() == 5 ? p.BeginReceiptCustomer(c)
                                     : p.BeginReceipt(c);
     }},
    {"$hk", [](TPrinterModel& p, const TCommand& c) { return p.BeginReceiptKenya(c); }},
    {"$s", [](TPrinterModel& p, const TCommand& c) { return p.BeginPharmacy(c); }},
    {"$a", [](TPrinterModel& p, const TCommand& c) { return p.PharmacyLine(c); }},
    {"^a", [](TPrinterModel& p, const TCommand& c) { return p.PharmacyLine(c); }},
    {"$l", [](TPrinterModel& p, const TCommand& c) { return p.SaleLine(c); }},
    {"@L1", [](TPrinterModel& p, const TCommand& c) { return p.SaleLine(c); }},
    {"^l", [](TPrinterModel& p, const TCommand& c) { return p.SaleLineCoded(c); }},
    {"@L2", [](TPrinterModel& p, const TCommand& c) { return p.SaleLineCoded(c); }},
    {"$z", [](TPrinterModel& p, const TCommand& c) { return p.BuyerIdentifier(c); }},
    {"@c", [](TPrinterModel& p, const TCommand& c) { return p.InvoiceOptions(c); }},
    {"@e", [](TPrinterModel& p, const TCommand& c) { return p.InvoiceKid(c); }},
    {"$Y", [](TPrinterModel& p, const TCommand& c) { return p.SubtotalDiscount(c); }},
    {"@z", [](TPrinterModel& p, const TCommand& c) { return p.Advance(c); }},
    {"$L", [](TPrinterModel& p, const TCommand& c) { return p.RateGroupDiscount(c); }},
    {">f", [](TPrinterModel& p, const TCommand& c) { return p.SingleLineReceipt(c); }},
    {"@ws", [](TPrinterModel& p, const TCommand& c) { return p.PrintoutAfterReceipt(c); }},
    {"^t", [](TPrinterModel& p, const TCommand& c) { return p.AdditionalLines(c); }},
    // "^d" without parameters is the test print of every non-fiscal printout.
    {"^d", [](TPrinterModel& p,
              const TCommand&
                  c) { return c.params.empty() ? p.TestAllPrintouts(c) : p.ItemDiscount(c); }},
    {"$j", [](TPrinterModel& p, const TCommand& c) { return p.VerifyInvoice(c); }},
    {"@th", [](TPrinterModel& p, const TCommand& c) { return p.Taxi(c); }},
    {"@tl", [](TPrinterModel& p, const TCommand& c) { return p.Taxi(c); }},
    {"@te", [](TPrinterModel& p, const TCommand& c) { return p.Taxi(c); }},
    {"@tc", [](TPrinterModel& p, const TCommand& c) { return p.Taxi(c); }},
    {"#g", [](TPrinterModel& p, const TCommand& c) { return p.EftSlip(c, false); }},
    {"#h", [](TPrinterModel& p, const TCommand& c) { return p.EftSlip(c, true); }},
    {"#w", [](TPrinterModel& p, const TCommand& c) { return p.CashReturn(c, true); }},
    {"#z", [](TPrinterModel& p, const TCommand& c) { return p.CashReturn(c, false); }},
    {"$d", [](TPrinterModel& p, const TCommand& c) { return p.DepositOrDrawer(c); }},
    {"$e", [](TPrinterModel& p, const TCommand& c) { return p.EndSales(c); }},
    {"$x", [](TPrinterModel& p, const TCommand& c) { return p.EndWithForms(c, 1); }},
    {"$y", [](TPrinterModel& p, const TCommand& c) { return p.EndWithForms(c, 2); }},
    {"$b", [](TPrinterModel& p, const TCommand& c) { return p.Payment(c); }},
    {"$n", [](TPrinterModel& p, const TCommand& c) { return p.DiscountOrFiscalize(c); }},
    {"#i", [](TPrinterModel& p, const TCommand& c) { return p.CashInOut(c, true); }},
    {"#d", [](TPrinterModel& p, const TCommand& c) { return p.CashInOut(c, false); }},
    {"#r", [](TPrinterModel& p, const TCommand& c) { return p.DailyReport(c); }},
    {"#b", [](TPrinterModel& p, const TCommand& c) { return p.DatabaseCheck(c); }},
    {"$w", [](TPrinterModel& p, const TCommand& c) { return p.NonFiscal(c); }},
    {"^x", [](TPrinterModel& p, const TCommand& c) { return p.TunnelWithSecondPort(c); }},
    {"^e", [](TPrinterModel& p, const TCommand& c) { return p.Notifications(c); }},
    {"!d", [](TPrinterModel& p, const TCommand& c) { return p.DisplayLines(c); }},

    // The report, cash, cashier and article database pages (model_reports.cpp).
    // The shift report carries its parameters; the exchange rate query has none.
    {"#m",
     [](TPrinterModel& p, const TCommand& c) {
       return c.params.empty() ? p.ExchangeRateQuery(c) : p.ShiftFormsReport(c, true);
     }},
    // Report code 50 is the ticket printer's report (model_special.cpp).
    {"#o",
     [](TPrinterModel& p, const TCommand& c) {
       return c.params.size() == 7 && c.params[6] == "50" ? p.TicketReport(c)
                                                          : p.PeriodicReport(c);
     }},
    // 10, 11 and 12 read the event records; the other codes print reports.
    {"$o",
     [](TPrinterModel& p, const TCommand& c) {
       const std::string code = c.params.empty() ? std::string() : c.params.front();
       return code == "10" || code == "11" || code == "12" ? p.Events(c)
                                                           : p.EventsOrInspection(c);
     }},

    // The status, information and device control pages (model_device.cpp).
    // "@dc" alone clears the discount rules of the VRAD printer (model_special.cpp).
    {"@dc",
     [](TPrinterModel& p, const TCommand& c) {
       if (p.family_ == TFamily::Vrad && c.params.empty() && c.rest.empty()) {
         p.state_.discountRules.clear();
         return TResult{};
       }
       return p.DrawerCounter(c);
     }},
};

// The printer graphic pages: program, delete, show, hide, read back and checksum graphics, the
// graphic header and the list of programmed numbers (model_graphics.cpp).
const TModelCore::TCommandEntry TGraphicsCommands::kRows[] = {
    {"^f", [](TPrinterModel& p, const TCommand& c) { return p.Graphic(c, false); }},
    {"^F", [](TPrinterModel& p, const TCommand& c) { return p.Graphic(c, true); }},
    {"?f", [](TPrinterModel& p, const TCommand& c) { return p.ProgrammedGraphics(c); }},
};
const std::span<const TModelCore::TCommandEntry> TGraphicsCommands::kCommands{kRows};
// The customer display pages: animations, adverts, play lists and the graphic display
// (model_media.cpp).
const TModelCore::TCommandEntry TMediaCommands::kRows[] = {
    {"@A", [](TPrinterModel& p, const TCommand& c) { return p.Animation(c); }},
    {"@AO", [](TPrinterModel& p, const TCommand& c) { return p.AdvertPicture(c); }},
    {"@AP", [](TPrinterModel& p, const TCommand& c) { return p.AdvertProcess(c); }},
    {"@AC", [](TPrinterModel& p, const TCommand& c) { return p.AdvertClear(c); }},
    {"@AL", [](TPrinterModel& p, const TCommand& c) { return p.PlayListSettings(c); }},
    {"@ALI", [](TPrinterModel& p, const TCommand& c) { return p.PlayListEntry(c); }},
};
const std::span<const TModelCore::TCommandEntry> TMediaCommands::kCommands{kRows};

const std::span<const TModelCore::TCommandEntry> TPrinterModel::kTables[] = {
    kRows,
    TSetupCommands::kCommands,
    THeadersCommands::kCommands,
    TReportsCommands::kCommands,
    TSpecialCommands::kCommands,
    TGraphicsCommands::kCommands,
    TMediaCommands::kCommands,
    TFiscalMemoryCommands::kCommands,
    TEcopyCommands::kCommands,
    TDeviceCommands::kCommands,
};

const TModelCore::TCommandEntry* TPrinterModel::FindCommand(std::string_view body,
                                                            std::size_t pos) const {
  const TCommandEntry* found = nullptr;
  std::size_t foundLength = 0;
  for (const auto& table : kTables)
    for (const auto& entry : table) {
      std::size_t length = std::char_traits<char>::length(entry.mnemonic);
      if (length > foundLength && body.compare(pos, length, entry.mnemonic) == 0) {
        found = &entry;
        foundLength = length;
      }
    }
  return found;
}

TModelCore::TResult TPrinterModel::Execute(const TCommand& c) {
  if (state_.readOnly && !AllowedWhenReadOnly(c.mnemonic))
    return {err::kNotAllowedInState, {}};
  for (const auto& table : kTables)
    for (const auto& entry : table)
      if (c.mnemonic == entry.mnemonic)
        return entry.run(*this, c);
  return {err::kUnknownCommand, {}};
}

}  // namespace kestra::emulator
