// Copyright (c) 2026 Kestra workbench developers.
// The emulated HALVERN printer: its state and the answers it gives, no I/O.
#include "emulator/printer_model.h"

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

namespace kestra::emulator {

using detail::Money;
using detail::Param;
using detail::PaymentFormName;
using detail::TFields;
using detail::ToInt;
using detail::VatOf;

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
         mnemonic == "#v" || mnemonic == "$v" || mnemonic == "$i" || mnemonic == "^u";
}

// The commands that end the open receipt (closings and cancellations).
bool EndsTransaction(const std::string& mnemonic) {
  return mnemonic == "$e" || mnemonic == "$x" || mnemonic == "$y" || mnemonic == "@te" ||
         mnemonic == "@tc";
}

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// Field reader over the text part of a command: CR-ended texts and "/"-ended
// amounts, taken in order. A missing field is nothing.

ByteString Packet(const std::string& body, bool checksum) {
  return protocol::BuildPacket(body, checksum ? protocol::kSendNormal : protocol::kAddFrame);
}

std::string PercentText(int hundredths) {
  return FormatScaled(hundredths, 2, ',');
}

// The payment of the Macedonian closings' second cash amount.
const char* const kSecondCash = "Gotówka w innej walucie";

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

TPrinterModel::TPrinterModel(std::function<std::time_t()> now) : now_(std::move(now)) {
  if (!now_)
    now_ = [] { return std::time(nullptr); };
  // A printer fresh from the service: the usual Polish rates and a header.
  const int defaults[] = {2300, 800, 500, 0};
  for (int i = 0; i < 4; ++i)
    state_.rates[i] = {TTaxRate::Kind::Percent, defaults[i]};
  state_.rates[4] = {TTaxRate::Kind::Exempt, 0};
  state_.header = {Utf8ToCp1250("KESTRA EMULATOR SP. Z O.O."),
                   Utf8ToCp1250("ul. Drukarska 1, 00-950 Warszawa")};
}

bool TPrinterModel::XmlProtocol() const {
  auto it = state_.config.find(5);
  return it != state_.config.end() && it->second == "2";
}

std::time_t TPrinterModel::PrinterTime() const {
  return now_() + state_.clockOffset;
}

std::string TPrinterModel::FromPrinter(const std::string& text) const {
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

std::string TPrinterModel::PaymentName(int form, const std::string& text) const {
  std::string name = PaymentFormName(form);
  if (!text.empty())
    name += " " + FromPrinter(text);
  return name;
}

std::string TPrinterModel::DateText(bool withSeconds) const {
  std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[96];
  if (withSeconds)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min);
  return buf;
}

unsigned char TPrinterModel::EnqByte() const {
  protocol::EnqStatus s;
  s.fiscalMode = state_.fiscal;
  s.lastCommandOk = state_.lastCommandOk;
  s.transactionOpen = tx_.open;
  s.lastTransactionOk = state_.lastTransactionOk;
  return protocol::EncodeEnq(s);
}

unsigned char TPrinterModel::DleByte() const {
  protocol::DleStatus s;
  s.online = !mechanismError_;
  s.paperOut = paperOut_;
  s.deviceError = mechanismError_;
  return protocol::EncodeDle(s);
}

void TPrinterModel::ResetInput() {
  inFrame_ = false;
  sawEsc_ = false;
  frame_.clear();
  xml_.clear();
}

std::vector<TAnswer> TPrinterModel::Feed(std::string_view bytes) {
  std::vector<TAnswer> out;
  for (char b : bytes)
    HandleByte(b, out);
  RefreshDisplay();
  return out;
}

void TPrinterModel::HandleByte(char b, std::vector<TAnswer>& out) {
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

void TPrinterModel::HandleFrame(const ByteString& frame, std::vector<TAnswer>& out) {
  ByteString body = frame.substr(2, frame.size() - 4);
  bool checksumOk = false;
  if (body.size() >= 2 && IsHex(body[body.size() - 2]) && IsHex(body.back())) {
    std::string given = Upper(body.substr(body.size() - 2));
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

std::size_t TPrinterModel::TransactionEntries() const {
  return tx_.lines.size() + tx_.extraLines.size() + tx_.additionalLines.size() +
         tx_.deposits.size() + tx_.declaredPayments.size();
}

void TPrinterModel::ReportFault(const std::string& what) {
  const std::string line = "kestra-emu: błąd wewnętrzny emulatora, " + what;
  if (faultReport_)
    faultReport_(line);
  else
    std::cerr << line << std::endl;
}

void TPrinterModel::Finish(const TCommand* c, TResult r, bool statusQuery,
                           std::vector<TAnswer>& out) {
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
    out.push_back({TAnswer::Kind::Packet, Packet(std::to_string(r.error) + "#Z" + command, false)});
  }
}

// Every command the printer knows, by its mnemonic. Where one mnemonic begins
// another ("$h" and "$hk") the longer one is meant.
const TPrinterModel::TCommandEntry TPrinterModel::kCommands[] = {
    {"#n", [](TPrinterModel& p, const TCommand& c) { return p.LastError(c); }},
    {"#e", [](TPrinterModel& p, const TCommand& c) { return p.ErrorMode(c); }},
    {"$c", [](TPrinterModel& p, const TCommand& c) { return p.SetClock(c); }},
    {"#c", [](TPrinterModel& p, const TCommand& c) { return p.ReadClock(c); }},
    {"$p", [](TPrinterModel& p, const TCommand& c) { return p.SetRates(c); }},
    {"#s", [](TPrinterModel& p, const TCommand& c) { return p.CashStatus(c, false); }},
    {"#u", [](TPrinterModel& p, const TCommand& c) { return p.CashStatus(c, true); }},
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
    {"^d", [](TPrinterModel& p, const TCommand& c) { return p.ItemDiscount(c); }},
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
    {"^x", [](TPrinterModel& p, const TCommand& c) { return p.TunnelCommand(c); }},
    {"^e", [](TPrinterModel& p, const TCommand& c) { return p.Notifications(c); }},
    {"!d", [](TPrinterModel& p, const TCommand& c) { return p.DisplayLines(c); }},
};

const TPrinterModel::TCommandEntry* TPrinterModel::FindCommand(std::string_view body,
                                                               std::size_t pos) {
  const TCommandEntry* found = nullptr;
  std::size_t foundLength = 0;
  for (const auto& entry : kCommands) {
    std::size_t length = std::char_traits<char>::length(entry.mnemonic);
    if (length > foundLength && body.compare(pos, length, entry.mnemonic) == 0) {
      found = &entry;
      foundLength = length;
    }
  }
  return found;
}

TPrinterModel::TResult TPrinterModel::Execute(const TCommand& c) {
  for (const auto& entry : kCommands)
    if (c.mnemonic == entry.mnemonic)
      return entry.run(*this, c);
  return {err::kUnknownCommand, {}};
}

// ---------------------------------------------------------------- queries

TPrinterModel::TResult TPrinterModel::LastError(const TCommand&) {
  return {0, Packet("1#E" + std::to_string(state_.lastError), false)};
}

TPrinterModel::TResult TPrinterModel::ErrorMode(const TCommand& c) {
  if (c.params.size() != 1)
    return {err::kParameterCount, {}};
  int mode = Param(c.params, 0);
  if (mode < 0 || mode > 4)
    return {err::kParameter, {}};
  state_.errorMode = mode;
  return {};
}

TPrinterModel::TResult TPrinterModel::SetClock(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (c.params.size() != 6)
    return {err::kParameterCount, {}};
  int v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = Param(c.params, i);
    if (v[i] < 0)
      return {err::kParameter, {}};
  }
  if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[0] > 99)
    return {err::kDate, {}};
  if (v[3] > 23 || v[4] > 59 || v[5] > 59)
    return {err::kClock, {}};
  std::tm tm{};
  tm.tm_year = 100 + v[0];
  tm.tm_mon = v[1] - 1;
  tm.tm_mday = v[2];
  tm.tm_hour = v[3];
  tm.tm_min = v[4];
  tm.tm_sec = v[5];
  tm.tm_isdst = -1;
  std::tm check = tm;
  std::time_t t = std::mktime(&check);
  if (t == static_cast<std::time_t>(-1) || check.tm_mday != v[2])
    return {err::kDate, {}};
  state_.clockOffset = static_cast<std::int64_t>(t) - static_cast<std::int64_t>(now_());
  return {};
}

TPrinterModel::TResult TPrinterModel::ReadClock(const TCommand&) {
  std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "1#C%d;%d;%d;%d;%d;%d", tm.tm_year % 100, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return {0, Packet(buf, true)};
}

TPrinterModel::TResult TPrinterModel::SetRates(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  TFields f(c.rest);
  // The optional names trailer (CR-ended texts) comes before the rates.
  std::string rest = f.Rest();
  while (!rest.empty()) {
    auto cr = rest.find('\r');
    auto slash = rest.find('/');
    if (cr == std::string::npos || (slash != std::string::npos && slash < cr))
      break;
    rest.erase(0, cr + 1);
  }
  TFields rates(rest);
  std::vector<TTaxRate> parsed;
  while (auto field = rates.Value()) {
    TTaxRate r;
    auto value = ParseAmount(*field);
    if (!value)
      return {err::kRateSymbol, {}};
    if (*value == 10000 || *value == 9899) {
      r.kind = TTaxRate::Kind::Exempt;
    } else if (*value == 10100 || *value == 9999) {
      r.kind = TTaxRate::Kind::Unused;
    } else if (*value < 10000) {
      r.kind = TTaxRate::Kind::Percent;
      r.hundredths = static_cast<int>(*value);
    } else {
      return {err::kParameter, {}};
    }
    parsed.push_back(r);
  }
  if (parsed.empty() || parsed.size() > kRateCount)
    return {err::kRateCount, {}};
  // The declared count: "n$p", "n;1$p" (with a date), or "1$p" / "$p" for the
  // four basic rates.
  std::optional<int> declared;
  if (c.params.size() == 2)
    declared = Param(c.params, 0);
  if (c.params.size() == 1 && Param(c.params, 0) != 1)
    declared = Param(c.params, 0);
  if (c.params.size() == 1 && Param(c.params, 0) == 1 && parsed.size() != 4 && rates.Rest().empty())
    declared = 1;  // "1$p" with one rate and no date
  if (!declared && parsed.size() != 4)
    return {err::kRateCount, {}};
  if (declared && *declared != static_cast<int>(parsed.size()))
    return {err::kRateCount, {}};
  for (auto total : state_.dailyTotals)
    if (total != 0)
      return {err::kSalesMustBeZero, {}};
  for (int i = 0; i < kRateCount; ++i)
    state_.rates[i] = i < static_cast<int>(parsed.size()) ? parsed[i] : TTaxRate{};
  if (CanPrint() == 0) {
    TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    PrintHeader(b, "ZMIANA STAWEK PTU", kStyleDoubleWidth);
    for (int i = 0; i < kRateCount; ++i) {
      const TTaxRate& r = state_.rates[i];
      std::string text = r.kind == TTaxRate::Kind::Percent  ? PercentText(r.hundredths) + " %"
                         : r.kind == TTaxRate::Kind::Exempt ? "SP.ZW.PTU"
                                                            : "nieaktywna";
      b.Columns(std::string("PTU ") + RateLetter(i), text);
    }
    Print(b.Take());
  }
  return {};
}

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
  return {0, Packet(body, checksum)};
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
  return {0, Packet(body, true)};
}

TPrinterModel::TResult TPrinterModel::Version(const TCommand&) {
  return {0, Packet("1#R" + state_.modelName + "/" + state_.softwareVersion, false)};
}

TPrinterModel::TResult TPrinterModel::VersionHalvern(const TCommand& c) {
  if (Param(c.params, 0) != 1)
    return {err::kParameter, {}};
  return {0, Packet("1#V" + state_.softwareVersion + "/" + state_.softwareVersion +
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
  return {0, Packet(body, true)};
}

TPrinterModel::TResult TPrinterModel::Configuration(const TCommand& c) {
  TFields f(c.rest);
  if (f.Rest().empty()) {
    // A read: pairs of lines, number then value.
    std::string body = "^c";
    for (const auto& [number, value] : state_.config)
      body += std::to_string(number) + "\r" + value + "\r";
    return {0, Packet(body, true)};
  }
  std::vector<std::pair<int, std::string>> pairs;
  while (auto number = f.Line()) {
    auto value = f.Line();
    auto n = ToInt(*number);
    if (!value || !n)
      return {err::kParameter, {}};
    pairs.emplace_back(*n, *value);
  }
  for (const auto& [n, v] : pairs) {
    if (!ConfigValueFits(n, v))
      return {err::kParameter, {}};
  }
  if (tx_.open) {
    for (const auto& [n, v] : pairs)
      if (n == 5)
        return {err::kInTransaction, {}};
  }
  for (const auto& [n, v] : pairs)
    state_.config[n] = v;
  if (XmlProtocol())
    ResetInput();
  return {};
}

TPrinterModel::TResult TPrinterModel::Header(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  std::string text = c.rest;
  auto end = text.find('\xFF');
  if (end == std::string::npos)
    return {err::kHeader, {}};
  text.resize(end);
  std::vector<std::string> lines;
  std::string line;
  char previous = 0;
  for (char ch : text) {
    if (ch == '\n' && previous == '\r') {
      previous = ch;
      continue;  // CR LF ends one line
    }
    previous = ch;
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += ch;
    }
  }
  if (!line.empty())
    lines.push_back(line);
  while (!lines.empty() && lines.back().empty())
    lines.pop_back();
  if (lines.empty() || lines.size() > 10)
    return {err::kHeader, {}};
  for (const auto& l : lines)
    if (static_cast<int>(l.size()) > kRollColumns)
      return {err::kHeader, {}};
  for (auto& l : lines)
    l = Utf8ToCp1250(FromPrinter(l));
  state_.header = lines;
  return {};
}

TPrinterModel::TResult TPrinterModel::ReadHeader(const TCommand&) {
  // The header goes back in Mazovia, lines ended by CR, as the header page reads it.
  std::string text;
  for (const auto& l : state_.header)
    text += l + "\r";
  text = protocol::ConvertCharset(text, protocol::CharsetColumn::Windows1250,
                                  protocol::CharsetColumn::Mazovia);
  return {0, Packet("#U" + text, false)};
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
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", word);
  std::string body = "@s" + std::to_string(state_.lastError) + ";" +
                     std::to_string(state_.printoutNumber) + ";" +
                     std::to_string(state_.receiptNumber) + ";" + hex + ";";
  return {0, Packet(body, true)};
}

// ---------------------------------------------------------------- receipts

int TPrinterModel::CanPrint() const {
  if (mechanismError_)
    return err::kNoMechanism;
  if (paperOut_)
    return err::kPaperOut;
  // The printout counter has room for the document and for a cancellation after it.
  if (state_.printoutNumber >= limits::kMaxCounter - 1)
    return err::kTotalizerOverflow;
  return 0;
}

TPrinterModel::TResult TPrinterModel::BeginReceipt(const TCommand& c) {
  if (tx_.open)
    return {err::kAlreadyStarted, {}};
  if (nonFiscal_)
    return {err::kNotAllowedInState, {}};
  if (int e = CanPrint())
    return {e, {}};
  bool anyRate = std::any_of(state_.rates.begin(), state_.rates.end(),
                             [](const TTaxRate& r) { return r.kind != TTaxRate::Kind::Unused; });
  if (!anyRate)
    return {err::kRatesNotSet, {}};
  if (c.params.empty())
    return {err::kParameterCount, {}};
  int k = c.params.size() >= 2 ? Param(c.params, 1) : 0;
  if (k < 0 || k > 10)
    return {err::kLineCount, {}};
  // Three parameters are the Macedonian opening: lines;0;<return>.
  const bool macedonian = c.params.size() == 3;
  if (macedonian && (k != 0 || Param(c.params, 2) < 0 || Param(c.params, 2) > 1))
    return {err::kParameter, {}};
  TFields f(c.rest);
  TTransaction tx;
  if (!f.Lines(k, tx.extraLines))
    return {err::kReceiptText, {}};
  tx.open = true;
  tx.macedonian = macedonian;
  tx_ = std::move(tx);
  return {};
}

TPrinterModel::TResult TPrinterModel::ReceiptLine(const TCommand& c, bool depositRates) {
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  if (!tx_.declaredPayments.empty())
    return {err::kPaymentsSent, {}};
  if (c.params.empty())
    return {err::kParameterCount, {}};
  int lineNumber = Param(c.params, 0);
  int kind = c.params.size() >= 2 ? Param(c.params, 1) : 0;
  if (lineNumber < 0 || kind < 0 || kind > 4)
    return {err::kParameter, {}};
  TFields f(c.rest);
  auto name = f.Line();
  if (!name || name->empty() || name->size() > 80)
    return {err::kItemName, {}};
  // The quantity may carry its unit ("2 kg"): the number counts, the unit is printed.
  auto qtyText = f.Line();
  auto quantity = qtyText ? detail::ParseQuantityWithUnit(*qtyText) : std::nullopt;
  if (!quantity || quantity->thousandths <= 0)
    return {err::kItemQuantity, {}};
  auto rateText = f.Value();
  if (!rateText)
    return {err::kItemRate, {}};
  TSaleLine line;
  line.name = *name;
  line.quantity = quantity->thousandths;
  line.unit = quantity->unit;
  if (depositRates && !rateText->empty() && (*rateText)[0] == 'P') {
    line.depositLine = true;
    line.depositKind = lineNumber;
    if (lineNumber != 6 && lineNumber != 7 && lineNumber != 10 && lineNumber != 11)
      return {err::kDepositValue, {}};
  } else {
    auto rate = detail::RateOfSymbol(*rateText);
    if (!rate)
      return {err::kRateSymbol, {}};
    line.rate = *rate;
    if (state_.rates[line.rate].kind == TTaxRate::Kind::Unused)
      return {err::kItemRate, {}};
  }
  auto price = f.Amount();
  if (!price || *price <= 0)
    return {err::kItemPrice, {}};
  auto gross = f.Amount();
  if (!gross)
    return {err::kItemValue, {}};
  line.price = *price;
  line.gross = *gross;
  // The receipt editor prices to four places and sends the price rounded to
  // two, with the value worked out from the full price: the value may differ
  // from quantity x price by half a grosz a unit, and no more.
  const std::int64_t exact = MulDivRound(*price, line.quantity, 1000);
  const std::int64_t slack = (line.quantity + 1000) / 2000;
  if (*gross < exact - slack || *gross > exact + slack)
    return {err::kItemValue, {}};
  if (kind != 0) {
    auto value = f.Amount();
    if (!value)
      return {err::kDiscount, {}};
    bool markup = kind >= 3;
    bool percent = kind == 2 || kind == 4;
    std::int64_t amount = percent ? MulDivRound(*gross, *value, 10000) : *value;
    if (percent && *value >= 10000 && !markup)
      return {err::kDiscount, {}};
    if (!markup && amount >= *gross)
      return {err::kDiscount, {}};
    line.adjustment = markup ? amount : -amount;
    line.adjustmentText = std::string(markup ? "narzut" : "rabat") +
                          (percent ? " " + PercentText(static_cast<int>(*value)) + "%" : "");
  }
  // A cancellation (storno) undoes an earlier line with the same name, rate and value.
  const bool storno = lineNumber == 0 && !line.depositLine;
  return AddSaleLine(std::move(line), storno, [](const TSaleLine& l, const TSaleLine& undo) {
    return !l.depositLine && l.name == undo.name && l.rate == undo.rate &&
           l.gross + l.adjustment >= undo.gross + undo.adjustment;
  });
}

TPrinterModel::TResult TPrinterModel::AddSaleLine(
    TSaleLine line, bool storno,
    const std::function<bool(const TSaleLine& earlier, const TSaleLine& undo)>& undoes) {
  if (storno) {
    if (std::none_of(tx_.lines.begin(), tx_.lines.end(),
                     [&](const TSaleLine& l) { return !l.storno && undoes(l, line); }))
      return {err::kStorno, {}};
    line.storno = true;
  }
  tx_.lines.push_back(std::move(line));
  return {};
}

TPrinterModel::TResult TPrinterModel::DepositOrDrawer(const TCommand& c) {
  int kind = Param(c.params, 0);
  if (kind == 6 || kind == 7 || kind == 10 || kind == 11) {
    if (!tx_.open)
      return {err::kReceiptNotStarted, {}};
    TFields f(c.rest);
    auto value = f.Amount();
    if (!value || *value <= 0)
      return {err::kDepositValue, {}};
    TDeposit d;
    d.kind = kind;
    d.value = *value;
    d.number = f.Line().value_or("");
    d.quantity = f.Line().value_or("");
    tx_.deposits.push_back(d);
    return {};
  }
  return DisplayCommand(c);
}

TPrinterModel::TResult TPrinterModel::PaymentForm(const TCommand& c) {
  if (!tx_.open)
    return {err::kReceiptNotStarted, {}};
  if (c.params.size() < 2)
    return {err::kParameterCount, {}};
  int action = Param(c.params, 0);
  int form = Param(c.params, 1);
  if ((action != 1 && action != 2) || form < 0 || form > 10)
    return {err::kParameter, {}};
  TFields f(c.rest);
  std::optional<std::int64_t> amount;
  std::string name;
  if (c.params.size() > 2) {  // currency form: rate / name CR currency amount CR amount /
    f.Value();
    name = f.Line().value_or("");
    f.Line();
    amount = f.Amount();
  } else {
    amount = f.Amount();
    name = f.Line().value_or("");
  }
  if (!amount || *amount <= 0)
    return {err::kPaymentValue, {}};
  std::string shown = PaymentName(form, name);
  if (action == 1) {
    tx_.declaredPayments.push_back({form, shown, *amount});
    return {};
  }
  auto it = std::find_if(tx_.declaredPayments.begin(), tx_.declaredPayments.end(),
                         [&](const TPayment& p) { return p.form == form && p.amount == *amount; });
  if (it == tx_.declaredPayments.end())
    return {err::kPaymentValue, {}};
  tx_.declaredPayments.erase(it);
  return {};
}

TPrinterModel::TResult TPrinterModel::DiscountOrFiscalize(const TCommand& c) {
  TFields f(c.rest);
  if (tx_.open) {
    int kind = Param(c.params, 0);
    if (kind < 0 || kind > 4)
      return {err::kParameter, {}};
    auto name = f.Line();
    auto value = f.Amount();
    if (!name || !value)
      return {err::kDiscount, {}};
    tx_.discountKind = kind;
    tx_.discountValue = *value;
    tx_.discountName = *name;
    return {};
  }
  // Outside a receipt "$n" writes the NIP: mode 1 makes the printer fiscal.
  int mode = Param(c.params, 0);
  auto nip = f.Value();
  // The printer keeps a NIP of at most kMaxNip printable characters.
  if (!nip || nip->empty() || nip->size() > limits::kMaxNip ||
      std::any_of(nip->begin(), nip->end(),
                  [](char ch) { return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F; }))
    return {err::kParameter, {}};
  state_.nip = *nip;
  if (mode == 1)
    state_.fiscal = true;
  return {};
}

std::array<std::int64_t, kRateCount> TPrinterModel::SubtotalByRate() const {
  std::array<std::int64_t, kRateCount> sums{};
  for (const auto& l : tx_.lines) {
    if (l.depositLine)
      continue;
    std::int64_t v = l.gross + l.adjustment;
    sums[l.rate] += l.storno ? -v : v;
  }
  return sums;
}

TPrinterModel::TResult TPrinterModel::EndOrCancel(const TCommand& c) {
  int first = Param(c.params, 0);
  if (first == 0) {
    // "0$e", "0;M$e" or "0;M;1$e": M the end mode, the 1 announces the system
    // number. Then the optional cash desk and cashier names, then the system
    // number, each CR-ended.
    const std::size_t n = c.params.size();
    if (n > 3)
      return {err::kParameterCount, {}};
    TCancel cancel;
    cancel.endMode = n >= 2 ? Param(c.params, 1) : 0;
    const bool withSystemNumber = n == 3;
    if (cancel.endMode < 0 || cancel.endMode > 2 || (withSystemNumber && Param(c.params, 2) != 1))
      return {err::kParameter, {}};
    TFields f(c.rest);
    std::vector<std::string> fields;
    while (auto line = f.Line())
      fields.push_back(*line);
    const std::size_t base = withSystemNumber ? 1 : 0;
    if (!f.Rest().empty() || (fields.size() != base && fields.size() != base + 2))
      return {err::kReceiptText, {}};
    if (fields.size() == base + 2) {
      cancel.cashRegister = fields[0];
      cancel.cashier = fields[1];
    }
    if (withSystemNumber)
      cancel.systemNumber = fields.back();
    if (!tx_.open)
      return {};  // nothing open: a cancel is harmless
    return {CancelReceipt(cancel), {}};
  }
  if (first != 1)
    return {err::kParameter, {}};
  if (!tx_.open)
    return {err::kEndNotStarted, {}};
  TFields f(c.rest);
  TClose close;
  std::size_t n = c.params.size();
  int k = 0;
  bool withDiscountField = false;
  if (n == 1 || n == 2 || n == 4) {
    // "1$e", "1;R$e" or "1;R;k;E$e": R is a percentage discount.
    auto r = n == 1 ? std::optional<std::int64_t>(0) : detail::ClosingPercent(c.params[1]);
    if (!r)
      return {err::kDiscount, {}};
    k = n == 4 ? Param(c.params, 2) : 0;
    close.discountKind = *r > 0 ? 1 : 0;
    close.discountValue = *r;
  } else if (n == 5 || n == 6) {
    // "1;0;k;E;G;S$e" (and the Macedonian "1;0;k;E;G;$e"): amounts P/T/R/.
    k = Param(c.params, 2);
    close.discountKind = Param(c.params, 4);
    withDiscountField = true;
  } else {
    return {err::kParameterCount, {}};
  }
  if (k < 0 || k > 10 || close.discountKind < 0 || close.discountKind > 4)
    return {err::kParameter, {}};
  std::int64_t paid = 0;
  if (int e = detail::TakeCashierAndFooter(f, k, close.cashier, close.footer))
    return {e, {}};
  if (int e = detail::TakeCashAndTotal(f, paid, close.total))
    return {e, {}};
  if (withDiscountField) {
    auto value = f.Amount();
    if (close.discountKind != 0 && !value)
      return {err::kDiscount, {}};
    close.discountValue = value.value_or(0);
  }
  if (paid > 0)
    close.payments.push_back({0, PaymentFormName(0), paid});
  // The Macedonian form ends with the cash paid in the other currency (W),
  // reckoned in the receipt's own units.
  if (auto secondCash = f.Amount(); secondCash && *secondCash > 0)
    close.payments.push_back({0, kSecondCash, *secondCash});
  return {CloseReceipt(std::move(close)), {}};
}

TPrinterModel::TResult TPrinterModel::EndWithForms1(const TCommand& c) {
  if (!tx_.open)
    return {err::kEndNotStarted, {}};
  if (c.params.size() != 11)
    return {err::kParameterCount, {}};
  int k = Param(c.params, 0);
  int discountKind = Param(c.params, 3);
  if (k < 0 || k > 10 || discountKind < 0 || discountKind > 4)
    return {err::kParameter, {}};
  bool used[7];
  for (int i = 0; i < 7; ++i)
    used[i] = Param(c.params, 4 + i) == 1;
  TFields f(c.rest);
  TClose close;
  close.discountKind = discountKind;
  if (int e = detail::TakeCashierAndFooter(f, k, close.cashier, close.footer, true))
    return {e, {}};
  std::string names[3];
  for (auto& name : names) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    name = FromPrinter(*line);
  }
  std::int64_t amounts[9];
  for (auto& a : amounts) {
    auto v = f.Amount();
    if (!v)
      return {err::kPaymentValue, {}};
    a = *v;
  }
  close.total = amounts[0];
  close.discountValue = amounts[1];
  static const int kForms[4] = {0, 1, 2, 3};
  for (int i = 0; i < 4; ++i) {
    if (!used[i] || amounts[2 + i] == 0)
      continue;
    std::string name = PaymentFormName(kForms[i]);
    if (i > 0 && !names[i - 1].empty())
      name += " " + names[i - 1];
    close.payments.push_back({kForms[i], name, amounts[2 + i]});
  }
  // The Macedonian version adds the cash paid in the other currency after the
  // nine amounts (then the currencies of the forms, CR-ended).
  if (auto secondCash = f.Amount(); secondCash && *secondCash > 0)
    close.payments.push_back({0, kSecondCash, *secondCash});
  // The closing's deposit amounts describe the receipt's deposits. Those
  // already registered by "$d" commands or "P" lines are the same deposits,
  // so the amounts must agree with them; without any, the closing registers
  // its amounts.
  const std::size_t depositsBefore = tx_.deposits.size();
  for (int i = 0; i < 2; ++i) {
    if (!used[4 + i])
      continue;
    const bool taken = i == 0;
    const std::int64_t amount = amounts[6 + i];
    if (auto registered = RegisteredDeposits(taken)) {
      if (*registered != amount) {
        tx_.deposits.resize(depositsBefore);
        return {err::kDepositValue, {}};
      }
    } else if (amount > 0) {
      tx_.deposits.push_back({taken ? 6 : 10, amount, "", ""});
    }
  }
  if (used[6])
    close.change = amounts[8];
  int e = CloseReceipt(std::move(close));
  if (e != 0)
    tx_.deposits.resize(depositsBefore);  // a refused closing registers nothing
  return {e, {}};
}

std::optional<std::int64_t> TPrinterModel::RegisteredDeposits(bool taken) const {
  const int plus = taken ? 6 : 10;
  const int minus = taken ? 7 : 11;
  bool any = false;
  std::int64_t net = 0;
  auto count = [&](int kind, std::int64_t value) {
    if (kind == plus || kind == minus) {
      any = true;
      net += kind == plus ? value : -value;
    }
  };
  for (const auto& d : tx_.deposits)
    count(d.kind, d.value);
  for (const auto& l : tx_.lines)
    if (l.depositLine)
      count(l.depositKind, l.gross);
  if (!any)
    return std::nullopt;
  return net;
}

TPrinterModel::TResult TPrinterModel::EndWithForms2(const TCommand& c) {
  if (!tx_.open)
    return {err::kEndNotStarted, {}};
  if (c.params.size() < 12)
    return {err::kParameterCount, {}};
  int k = Param(c.params, 0);
  int discountKind = Param(c.params, 4);
  int dt = Param(c.params, 5);
  int dr = Param(c.params, 6);
  bool hasSystemNumber = Param(c.params, 7) == 1;
  int p = Param(c.params, 8);
  bool changeUsed = Param(c.params, 9) == 1;
  bool cashUsed = Param(c.params, 10) == 1;
  if (k < 0 || k > 10 || discountKind < 0 || discountKind > 4 || dt < 0 || dt > 30 || dr < 0 ||
      dr > 30 || p < 0 || p > 32)
    return {err::kParameter, {}};
  if (c.params.size() != static_cast<std::size_t>(12 + p))
    return {err::kParameterCount, {}};
  std::vector<int> forms;
  for (int i = 0; i < p; ++i) {
    int form = Param(c.params, 11 + i);
    if (form < 0 || form > 10)
      return {err::kParameter, {}};
    forms.push_back(form);
  }
  bool descriptionFlag = Param(c.params, 11 + p) == 1;
  TFields f(c.rest);
  TClose close;
  close.discountKind = discountKind;
  auto desk = f.Line();
  auto cashier = f.Line();
  auto system = f.Line();
  if (!desk || !cashier || !system)
    return {err::kCashierText, {}};
  close.cashier = *cashier;
  if (hasSystemNumber)
    close.systemNumber = *system;
  if (!f.Lines(k, close.footer))
    return {err::kReceiptText, {}};
  std::vector<std::string> names;
  for (int i = 0; i < p; ++i) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    names.push_back(FromPrinter(*line));
  }
  std::vector<std::string> depositTexts;
  for (int i = 0; i < 2 * (dt + dr); ++i) {
    auto line = f.Line();
    if (!line)
      return {err::kDepositValue, {}};
    depositTexts.push_back(*line);
  }
  if (descriptionFlag) {
    auto line = f.Line();
    if (!line)
      return {err::kReceiptText, {}};
    close.discountName = *line;
  }
  auto total = f.Amount();
  auto displayed = f.Amount();
  auto discount = f.Amount();
  auto cash = f.Amount();
  if (!total || !displayed || !discount || !cash)
    return {err::kTotalOrDiscount, {}};
  close.total = *total;
  close.discountValue = *discount;
  if (cashUsed && *cash > 0)
    close.payments.push_back({0, PaymentFormName(0), *cash});
  for (int i = 0; i < p; ++i) {
    auto amount = f.Amount();
    if (!amount)
      return {err::kPaymentValue, {}};
    std::string name = PaymentFormName(forms[i]);
    if (!names[i].empty())
      name += " " + names[i];
    close.payments.push_back({forms[i], name, *amount});
  }
  auto change = f.Amount();
  if (!change)
    return {err::kPaymentValue, {}};
  if (changeUsed)
    close.change = *change;
  const std::size_t depositsBefore = tx_.deposits.size();
  for (int i = 0; i < dt + dr; ++i) {
    auto amount = f.Amount();
    if (!amount || *amount <= 0) {
      tx_.deposits.resize(depositsBefore);
      return {err::kDepositValue, {}};
    }
    bool taken = i < dt;
    int index = taken ? i : i - dt;
    int base = taken ? 0 : 2 * dt;
    int count = taken ? dt : dr;
    tx_.deposits.push_back(
        {taken ? 6 : 10, *amount, depositTexts[base + index], depositTexts[base + count + index]});
  }
  int e = CloseReceipt(std::move(close));
  if (e != 0)
    tx_.deposits.resize(depositsBefore);  // a refused closing registers nothing
  return {e, {}};
}

int TPrinterModel::CloseReceipt(TClose close) {
  if (int e = CanPrint())
    return e;
  auto byRate = SubtotalByRate();
  std::int64_t subtotal = 0;
  for (auto v : byRate)
    subtotal += v;
  for (auto v : byRate)
    if (v < 0)
      return err::kStorno;
  // The closing's total is the sum before the discount the closing itself
  // carries: the printer works that discount out and prints it. A discount
  // given earlier ("$n", "$Y") is already part of the total the closing names.
  const bool ownDiscount = close.discountKind != 0;
  // The transaction discount ("$n") applies when the closing gives none.
  if (close.discountKind == 0 && tx_.discountKind != 0) {
    close.discountKind = tx_.discountKind;
    close.discountValue = tx_.discountValue;
    if (close.discountName.empty())
      close.discountName = tx_.discountName;
  }
  // A percentage works on each rate's sales, rounded per rate (as the
  // receipt editor reckons it); an amount is spread over the rates below.
  std::array<std::int64_t, kRateCount> after = byRate;
  std::int64_t adjustment = 0;  // negative for a discount
  const bool percentDiscount = close.discountKind == 1 || close.discountKind == 2;
  if (percentDiscount) {
    for (int i = 0; i < kRateCount; ++i) {
      if (byRate[i] <= 0)
        continue;
      std::int64_t part = MulDivRound(byRate[i], close.discountValue, 10000);
      if (close.discountKind == 1)
        part = -part;
      after[i] += part;
      adjustment += part;
    }
  } else if (close.discountKind == 3) {
    adjustment = -close.discountValue;
  } else if (close.discountKind == 4) {
    adjustment = close.discountValue;
  }
  if (-adjustment >= subtotal && adjustment != 0)
    return err::kDiscount;
  std::int64_t total = subtotal + adjustment;
  // A Macedonian receipt names its totals rounded to half units, and the
  // buyer pays the rounded amount; the sales stay exact.
  std::int64_t named = ownDiscount ? subtotal : total;
  std::int64_t payable = total;
  if (tx_.macedonian) {
    named = RoundToHalfUnit(named);
    payable = RoundToHalfUnit(total);
  }
  if (close.total != named)
    return err::kTotalOrDiscount;
  std::int64_t depositsTaken = 0, depositsReturned = 0;
  for (const auto& d : tx_.deposits) {
    if (d.kind == 6)
      depositsTaken += d.value;
    if (d.kind == 7)
      depositsTaken -= d.value;
    if (d.kind == 10)
      depositsReturned += d.value;
    if (d.kind == 11)
      depositsReturned -= d.value;
  }
  for (const auto& l : tx_.lines) {
    if (!l.depositLine)
      continue;
    std::int64_t v = l.gross;
    if (l.depositKind == 6)
      depositsTaken += v;
    if (l.depositKind == 7)
      depositsTaken -= v;
    if (l.depositKind == 10)
      depositsReturned += v;
    if (l.depositKind == 11)
      depositsReturned -= v;
  }
  if (depositsTaken < 0 || depositsReturned < 0)
    return err::kDepositValue;
  if (total == 0 && depositsTaken == 0 && depositsReturned == 0)
    return err::kZeroSale;
  std::int64_t toPay = payable + depositsTaken - depositsReturned;
  std::vector<TPayment> payments = tx_.declaredPayments;
  for (auto& p : close.payments)
    payments.push_back(p);
  std::int64_t paid = 0, cashPaid = 0;
  for (const auto& p : payments) {
    paid += p.amount;
    if (p.form == 0)
      cashPaid += p.amount;
  }
  if (payments.empty() && toPay > 0) {
    // No payment given: the buyer paid the exact amount in cash.
    payments.push_back({0, PaymentFormName(0), toPay});
    paid = cashPaid = toPay;
  }
  if (toPay >= 0 && paid < toPay)
    return err::kPaymentAmount;
  std::int64_t change = toPay >= 0 ? paid - toPay : 0;
  if (close.change && *close.change != change)
    return err::kPaymentValue;
  if (change > cashPaid)
    return err::kPaymentValue;
  std::int64_t payout = toPay < 0 ? -toPay : 0;  // deposits returned beyond the sale
  if (state_.cash + cashPaid - change - payout < 0)
    return err::kNotEnoughCash;

  // Spread an amount discount over the rates in proportion, the last rate taking the rest.
  if (!percentDiscount && adjustment != 0 && subtotal > 0) {
    std::int64_t spread = 0;
    int last = -1;
    for (int i = 0; i < kRateCount; ++i)
      if (byRate[i] > 0)
        last = i;
    for (int i = 0; i < kRateCount; ++i) {
      if (byRate[i] <= 0)
        continue;
      std::int64_t part =
          i == last ? adjustment - spread : MulDivRound(adjustment, byRate[i], subtotal);
      spread += part;
      after[i] += part;
    }
  }

  const bool invoice = tx_.kind == TTransaction::Kind::Invoice;
  if (int e = SaleFits(after, cashPaid - change - payout))
    return e;
  CountSale(after, cashPaid - change - payout);

  TDocumentBuilder b = ReceiptPrintout();
  for (const auto& l : tx_.lines) {
    std::string name = FromPrinter(l.name);
    std::string amount =
        Money(l.gross) + (l.depositLine ? "  " : std::string(" ") + RateLetter(l.rate));
    std::string qty = FormatQuantity(l.quantity) +
                      (l.unit.empty() ? std::string() : " " + FromPrinter(l.unit)) + " x " +
                      Money(l.price);
    if (l.depositLine)
      name =
          (l.depositKind == 6 || l.depositKind == 7 ? "Opak. pobrane " : "Opak. zwrócone ") + name;
    if (l.storno) {
      b.Left("STORNO");
      amount = "-" + amount;
    }
    b.Columns(name, qty + "  " + amount);
    if (l.adjustment != 0) {
      b.Columns("  " + l.adjustmentText, Money(l.adjustment) + "  ");
      b.Columns("", Money(l.gross + l.adjustment) +
                        (l.storno ? "" : std::string(" ") + RateLetter(l.rate)));
    }
  }
  for (const auto& l : tx_.additionalLines)
    b.Left(FromPrinter(l));
  b.Rule();
  if (adjustment != 0) {
    b.Columns("Podsuma", Money(subtotal));
    std::string what = adjustment < 0 ? "Rabat" : "Narzut";
    if (close.discountKind == 1 || close.discountKind == 2)
      what += " " + PercentText(static_cast<int>(close.discountValue)) + "%";
    if (!close.discountName.empty())
      what += " " + FromPrinter(close.discountName);
    b.Columns(what, Money(adjustment));
  }
  PrintTaxSummary(b, after);
  b.Columns("SUMA PLN", Money(total), kStyleDoubleWidth);
  if (payable != total)
    b.Columns("Zaokrąglenie", Money(payable - total));
  if (depositsTaken != 0 || depositsReturned != 0) {
    for (const auto& d : tx_.deposits) {
      const char* what = d.kind == 6    ? "Kaucja pobrana"
                         : d.kind == 7  ? "Storno kaucji pobranej"
                         : d.kind == 10 ? "Kaucja zwrócona"
                                        : "Storno kaucji zwróconej";
      std::string text = what;
      if (!d.number.empty())
        text += " nr " + FromPrinter(d.number);
      bool minus = d.kind == 7 || d.kind == 10;
      b.Columns(text, (minus ? "-" : "") + Money(d.value));
    }
  }
  if (depositsTaken != 0 || depositsReturned != 0 || payable != total)
    b.Columns("Do zapłaty", Money(toPay));
  b.Rule();
  for (const auto& p : payments)
    b.Columns(p.name, Money(p.amount));
  if (change > 0)
    b.Columns("Reszta", Money(change));
  if (payout > 0)
    b.Columns("Wypłata kaucji", Money(payout));
  b.Rule();
  for (const auto& l : close.footer)
    b.Left(FromPrinter(l));
  if (!close.systemNumber.empty())
    b.Left("Nr sys.: " + FromPrinter(close.systemNumber));
  b.Columns(invoice ? "Faktura nr " + FromPrinter(tx_.invoiceNumber)
                    : "Paragon nr " + std::to_string(state_.receiptNumber),
            "Kasjer " + FromPrinter(close.cashier));
  FinishReceiptPrintout(b, total);
  return 0;
}

int TPrinterModel::SaleFits(const std::array<std::int64_t, kRateCount>& byRate,
                            std::int64_t cashIn) const {
  std::int64_t sum = 0;
  for (auto v : byRate)
    sum += v;
  if (sum > limits::kMaxAmount)
    return err::kSaleAmountOverflow;
  for (int i = 0; i < kRateCount; ++i) {
    const std::int64_t total = state_.dailyTotals[i] + byRate[i];
    if (total > limits::kMaxTotal || total < -limits::kMaxTotal)
      return err::kTotalizerOverflow;
  }
  if (tx_.kind != TTransaction::Kind::Invoice &&
      (state_.receiptNumber >= limits::kMaxCounter || state_.dailyReceipts >= limits::kMaxCounter))
    return err::kTotalizerOverflow;
  if (state_.cash + cashIn > limits::kMaxTotal)
    return err::kCashOverflow;
  return 0;
}

void TPrinterModel::CountSale(const std::array<std::int64_t, kRateCount>& byRate,
                              std::int64_t cashIn) {
  // An invoice carries its own number; the receipt counter counts receipts.
  if (tx_.kind != TTransaction::Kind::Invoice) {
    ++state_.receiptNumber;
    ++state_.dailyReceipts;
  }
  for (int i = 0; i < kRateCount; ++i)
    state_.dailyTotals[i] += byRate[i];
  state_.cash += cashIn;
  state_.lastTransactionOk = true;
}

TDocumentBuilder TPrinterModel::ReceiptPrintout() {
  TDocumentBuilder b(TDocumentKind::Receipt, state_.printoutNumber + 1);
  PrintHeader(b, ReceiptTitle(), kStyleDoubleWidth);
  for (const auto& l : tx_.extraLines)
    b.Left(FromPrinter(l));
  b.Rule();
  return b;
}

void TPrinterModel::FinishReceiptPrintout(TDocumentBuilder& b, std::int64_t total) {
  std::string qr = "KESTRA-EMU;" + state_.uniqueNumber + ";" +
                   std::to_string(state_.receiptNumber) + ";" + DateText(true).substr(0, 10) + ";" +
                   FormatAmount(total);
  std::replace(qr.begin(), qr.end(), ' ', '_');
  b.QRCode(qr, 4);
  b.Center(state_.uniqueNumber);
  tx_ = TTransaction{};
  Print(b.Take());
}

int TPrinterModel::CancelReceipt(const TCancel& cancel) {
  TDocumentBuilder b(TDocumentKind::CancelledReceipt, state_.printoutNumber + 1);
  PrintHeader(b, ReceiptTitle(), kStyleDoubleWidth);
  b.Rule();
  std::int64_t sum = 0;
  for (const auto& l : tx_.lines) {
    std::int64_t v = l.gross + l.adjustment;
    sum += l.storno ? -v : v;
    b.Columns(
        (l.storno ? "STORNO " : "") + FromPrinter(l.name),
        Money(l.storno ? -v : v) + (l.depositLine ? "  " : std::string(" ") + RateLetter(l.rate)));
  }
  b.Rule();
  b.Columns("ANULOWANO", Money(sum), kStyleDoubleWidth);
  b.Center(tx_.kind == TTransaction::Kind::Invoice ? "FAKTURA ANULOWANA" : "PARAGON ANULOWANY",
           kStyleDoubleWidth);
  if (!cancel.systemNumber.empty())
    b.Left("Nr sys.: " + FromPrinter(cancel.systemNumber));
  if (!cancel.cashRegister.empty() || !cancel.cashier.empty())
    b.Columns("Kasa " + FromPrinter(cancel.cashRegister), "Kasjer " + FromPrinter(cancel.cashier));
  b.Center(state_.uniqueNumber);
  if (cancel.endMode == 2) {
    // The end mode "print the header of a new receipt": the next receipt's
    // header follows at once, so the paper can be torn off above it.
    b.Rule();
    for (const auto& l : state_.header)
      b.Center(Cp1250ToUtf8(l));
    b.Center("NIP " + state_.nip);
  }
  ++state_.dailyCancelled;
  state_.lastTransactionOk = false;
  tx_ = TTransaction{};
  // A cancellation is printed whatever the paper says: the printer must leave the transaction.
  Print(b.Take());
  return 0;
}

std::string TPrinterModel::ReceiptTitle() const {
  if (tx_.kind == TTransaction::Kind::Invoice)
    return state_.fiscal ? "FAKTURA VAT" : "FAKTURA NIEFISKALNA";
  // A printer not yet made fiscal prints training receipts.
  return state_.fiscal ? "PARAGON FISKALNY" : "PARAGON NIEFISKALNY";
}

void TPrinterModel::PrintHeader(TDocumentBuilder& b, const std::string& title,
                                std::uint32_t titleStyle) {
  for (const auto& l : state_.header)
    b.Center(Cp1250ToUtf8(l));
  b.Center("NIP " + state_.nip);
  b.Columns(DateText(false), "wydr. " + std::to_string(state_.printoutNumber + 1));
  b.Center(title, titleStyle);
}

void TPrinterModel::Print(TPrintedDocument doc) {
  ++state_.printoutNumber;
  doc.number = state_.printoutNumber;
  // The roll in memory keeps the latest documents (the roll file keeps them
  // all): a printer that prints for days must not grow without end.
  if (roll_.size() >= 2 * kRollKept)
    roll_.erase(roll_.begin(), roll_.begin() + kRollKept);
  roll_.push_back(std::move(doc));
  if (printed_)
    printed_(roll_.back());
}

// ---------------------------------------------------------------- cash and reports

TPrinterModel::TResult TPrinterModel::CashInOut(const TCommand& c, bool in) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  TFields f(c.rest);
  auto amount = f.Amount();
  if (!amount || *amount <= 0)
    return {err::kAmount, {}};
  if (!in && *amount > state_.cash)
    return {err::kNotEnoughCash, {}};
  if (in && state_.cash + *amount > limits::kMaxTotal)
    return {err::kCashOverflow, {}};
  state_.cash += in ? *amount : -*amount;
  TDocumentBuilder b(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
  PrintHeader(b, "NIEFISKALNY", kStyleNonFiscal);
  b.Center(in ? "WPŁATA DO KASY" : "WYPŁATA Z KASY", kStyleDoubleWidth | kStyleNonFiscal);
  b.Columns(in ? "Wpłata" : "Wypłata", Money(*amount), kStyleNonFiscal);
  b.Columns("Stan kasy", Money(state_.cash), kStyleNonFiscal);
  b.Center("NIEFISKALNY", kStyleNonFiscal);
  Print(b.Take());
  return {};
}

TPrinterModel::TResult TPrinterModel::DailyReport(const TCommand& c) {
  if (tx_.open)
    return {err::kInTransaction, {}};
  if (int e = CanPrint())
    return {e, {}};
  std::time_t t = PrinterTime();
  std::tm tm{};
  localtime_r(&t, &tm);
  if (c.params.size() == 4 && Param(c.params, 0) == 1) {
    // The confirming date must be the printer's own date.
    if (Param(c.params, 1) != tm.tm_year % 100 || Param(c.params, 2) != tm.tm_mon + 1 ||
        Param(c.params, 3) != tm.tm_mday)
      return {err::kDate, {}};
  } else if (c.params.size() > 1) {
    return {err::kParameterCount, {}};
  }
  if (state_.dailyReports >= limits::kFiscalMemoryRecords)
    return {err::kFiscalMemoryFull, {}};
  ++state_.dailyReports;
  TDocumentBuilder b(TDocumentKind::DailyReport, state_.printoutNumber + 1);
  PrintHeader(b, "RAPORT DOBOWY", kStyleDoubleWidth);
  b.Columns("Raport nr", std::to_string(state_.dailyReports));
  b.Rule();
  std::int64_t total = 0, vatTotal = 0;
  for (int i = 0; i < kRateCount; ++i) {
    const TTaxRate& r = state_.rates[i];
    if (r.kind == TTaxRate::Kind::Unused)
      continue;
    std::string label = std::string("PTU ") + RateLetter(i);
    b.Columns(label,
              r.kind == TTaxRate::Kind::Exempt ? "SP.ZW.PTU" : PercentText(r.hundredths) + " %");
  }
  b.Rule();
  for (int i = 0; i < kRateCount; ++i) {
    const TTaxRate& r = state_.rates[i];
    if (r.kind == TTaxRate::Kind::Unused)
      continue;
    std::int64_t sale = state_.dailyTotals[i];
    total += sale;
    if (r.kind == TTaxRate::Kind::Exempt) {
      b.Columns(std::string("Sprzed. zwolniona ") + RateLetter(i), Money(sale));
      continue;
    }
    std::int64_t vat = VatOf(sale, r);
    vatTotal += vat;
    b.Columns(std::string("Sprzed. opodatk. ") + RateLetter(i), Money(sale));
    b.Columns(std::string("Kwota PTU ") + RateLetter(i), Money(vat));
  }
  b.Columns("Łączna kwota PTU", Money(vatTotal));
  b.Columns("Łączna należność", Money(total), kStyleDoubleWidth);
  b.Rule();
  b.Columns("Liczba paragonów", std::to_string(state_.dailyReceipts));
  b.Columns("Liczba paragonów anulowanych", std::to_string(state_.dailyCancelled));
  b.Columns("Gotówka w kasie", Money(state_.cash));
  b.Center(state_.uniqueNumber);
  char date[48];
  std::snprintf(date, sizeof date, "%d;%d;%d", tm.tm_year % 100, tm.tm_mon + 1, tm.tm_mday);
  state_.lastRecordDate = date;
  state_.dailyTotals = {};
  state_.dailyReceipts = 0;
  state_.dailyCancelled = 0;
  Print(b.Take());
  return {};
}

TPrinterModel::TResult TPrinterModel::DatabaseCheck(const TCommand& c) {
  int action = Param(c.params, 0);
  TFields f(c.rest);
  switch (action) {
    case 0:
      if (tx_.open)
        return {err::kInTransaction, {}};
      databaseCheck_ = true;
      return {};
    case 1: {
      if (!databaseCheck_)
        return {err::kWrongMode, {}};
      auto name = f.Line();
      auto rate = f.Value();
      if (!name || name->empty())
        return {err::kItemName, {}};
      // The same rate symbols as in a sale line, the Macedonian editor's Cyrillic included.
      auto slot = rate ? detail::RateOfSymbol(*rate) : std::nullopt;
      if (!slot)
        return {err::kRateSymbol, {}};
      if (database_.size() >= limits::kMaxArticles && !database_.count(*name))
        return {err::kArticleDatabaseFull, {}};
      database_[*name] = *slot;
      return {};
    }
    case 2:
      if (!databaseCheck_)
        return {err::kWrongMode, {}};
      databaseCheck_ = false;
      return {};
    case 4:
      database_.clear();
      return {};
    default:
      return {err::kParameter, {}};
  }
}

TPrinterModel::TResult TPrinterModel::NonFiscal(const TCommand& c) {
  if (c.params.empty())
    return {err::kParameterCount, {}};
  int first = Param(c.params, 0);
  TFields f(c.rest);
  if (first == 0) {
    if (tx_.open)
      return {err::kInTransaction, {}};
    if (nonFiscal_)
      return {err::kAlreadyStarted, {}};
    if (int e = CanPrint())
      return {e, {}};
    nonFiscalId_ = Param(c.params, 1);
    nonFiscal_.emplace(TDocumentKind::NonFiscal, state_.printoutNumber + 1);
    PrintHeader(*nonFiscal_, "NIEFISKALNY", kStyleNonFiscal);
    if (nonFiscalId_ == 200)
      nonFiscal_->Center("WYDRUK NIEFISKALNY", kStyleNonFiscal);
    return {};
  }
  if (first == 1) {
    if (!nonFiscal_)
      return {err::kWrongMode, {}};
    bool system = Param(c.params, c.params.size() - 2) == 1;
    int n = Param(c.params, c.params.size() - 1);
    if (system)
      nonFiscal_->Left("Nr sys.: " + FromPrinter(f.Line().value_or("")), kStyleNonFiscal);
    for (int i = 0; i < n; ++i)
      nonFiscal_->Left(FromPrinter(f.Line().value_or("")), kStyleNonFiscal);
    nonFiscal_->Center("NIEFISKALNY", kStyleNonFiscal);
    TPrintedDocument doc = nonFiscal_->Take();
    nonFiscal_.reset();
    Print(std::move(doc));
    return {};
  }
  if (!nonFiscal_)
    return {err::kWrongMode, {}};
  if (Param(c.params, 0) != nonFiscalId_)
    return {err::kParameter, {}};
  std::string text;
  while (auto arg = f.Line()) {
    if (!text.empty())
      text += " ";
    text += FromPrinter(*arg);
  }
  std::uint32_t style = kStyleNonFiscal;
  // The format part: size; inverse; font; alignment; attributes.
  if (Param(c.params, 2, 0) == 1)
    style |= kStyleDoubleWidth;
  if (Param(c.params, 3, 0) == 1)
    style |= kStyleInverse;
  int align = Param(c.params, 5, 0);
  if (align == 1)
    nonFiscal_->Center(text, style);
  else if (align == 2)
    nonFiscal_->Columns("", text, style);
  else
    nonFiscal_->Left(text, style);
  return {};
}

// ---------------------------------------------------------------- XML protocol

void TPrinterModel::HandleXml(const ByteString& packet, std::vector<TAnswer>& out) {
  auto answer = [&out](const std::string& inner) {
    out.push_back({TAnswer::Kind::Xml, "<pakiet>" + inner + "</pakiet>"});
  };
  if (packet.find("<dle_pl") != std::string::npos) {
    std::string a = "<dle_pl online=\"";
    a += mechanismError_ ? "nie" : "tak";
    a += "\" brak_papieru=\"";
    a += paperOut_ ? "tak" : "nie";
    a += "\" blad_urzadzenia=\"";
    a += mechanismError_ ? "tak" : "nie";
    a += "\"/>";
    answer(a);
    return;
  }
  auto set = packet.find("<ustaw identyfikator=\"");
  if (packet.find("<konfiguracja") != std::string::npos && set != std::string::npos) {
    std::size_t idStart = set + std::string("<ustaw identyfikator=\"").size();
    std::size_t idEnd = packet.find('"', idStart);
    std::size_t valueStart = packet.find('>', idEnd);
    std::size_t valueEnd = packet.find("</ustaw>", valueStart);
    if (idEnd == std::string::npos || valueStart == std::string::npos ||
        valueEnd == std::string::npos) {
      answer("<blad kod=\"1005\"/>");
      return;
    }
    auto id = ToInt(packet.substr(idStart, idEnd - idStart));
    std::string value = packet.substr(valueStart + 1, valueEnd - valueStart - 1);
    if (!id || !ConfigValueFits(*id, value)) {
      answer("<blad kod=\"4\"/>");
      return;
    }
    state_.config[*id] = value;
    ++stateRevision_;
    answer("<konfiguracja wynik=\"ok\"/>");
    if (!XmlProtocol())
      ResetInput();
    return;
  }
  answer("<blad kod=\"1022\"/>");
}

void TPrinterModel::PrintTaxSummary(TDocumentBuilder& b,
                                    const std::array<std::int64_t, kRateCount>& byRate) const {
  std::int64_t vatTotal = 0;
  for (int i = 0; i < kRateCount; ++i) {
    if (byRate[i] == 0)
      continue;
    const TTaxRate& r = state_.rates[i];
    if (r.kind == TTaxRate::Kind::Exempt) {
      b.Columns(std::string("Sprzed. zwolniona ") + RateLetter(i), Money(byRate[i]));
      continue;
    }
    const std::int64_t vat = VatOf(byRate[i], r);
    vatTotal += vat;
    b.Columns(std::string("Sprzed. opodatk. ") + RateLetter(i), Money(byRate[i]));
    b.Columns(std::string("Kwota PTU ") + RateLetter(i) + " " + PercentText(r.hundredths) + " %",
              Money(vat));
  }
  b.Columns("Suma PTU", Money(vatTotal));
}

}  // namespace kestra::emulator
