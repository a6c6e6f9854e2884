// Copyright (c) 2026 Kestra workbench developers.
#include "controller/command_builders_device.h"

#include <fmt/format.h>

namespace kestra::controller {

namespace {

constexpr char CR = '\r';
using protocol::kAddFrame;
using protocol::kSendNormal;

}  // namespace

// Kinds 0 to 7 go out with kAddFrame, and kinds 0, 1, 2 and 4 carry the ignored parameter. Kinds 8
// and 9 send "50#s" with kSendNormal. Any other kind, negative ones included, sends "51#s".
TCommand CashDeskInformationQuery(const TDocumentOptions& o, int kind) {
  switch (kind) {
    case 0:
    case 1:
      return {o.ignoredParameter + "#u", kAddFrame};
    case 2:
    case 4:
      return {o.ignoredParameter + "#s", kAddFrame};
    case 3:
      return {"23#s", kAddFrame};
    case 5:
      return {"24#s", kAddFrame};
    case 6:
      return {"22#s", kAddFrame};
    case 7:
      return {"99#s", kAddFrame};
    case 8:
    case 9:
      return {"50#s", kSendNormal};
    default:
      return {"51#s", kSendNormal};
  }
}

TCommand SalePossibilityQuery(const TDocumentOptions& o, const std::string& name,
                              const std::string& rate) {
  // No parameters. The name is converted and CR-ended, and the rate is passed as given with "/".
  return {"$g" + o.Convert(name) + CR + rate + "/"};
}

TCommand ExchangeRateQuery(const TDocumentOptions& o, const std::string& currency) {
  return {"#m" + o.Convert(currency) + CR};
}

TCommand LastReceiptQuery(int kind, int index) {
  // Kind 1 and index 4 give "1;4?l".
  return {fmt::format("{};{}?l", kind, index)};
}

TCommand LastDailyReportQuery(bool secondVersion) {
  return {secondVersion ? "102#s" : "101#s"};
}

TCommand EftAuthorizationQuery() {
  return {"#A"};
}

TCommand PrintedPaperQuery(bool reset) {
  return {reset ? "@p2/" : "@p1/"};
}

TCommand EventsByDates(const std::string& from, const std::string& to) {
  // Both bounds are passed unconverted, each ended with "/".
  return {"10$o" + from + "/" + to + "/"};
}

TCommand EventsByNumbers(int from, int to) {
  return {fmt::format("11$o{}/{}/", from, to)};
}

TCommand NextEvent() {
  return {"12$o"};
}

// Maps a settings item to its query. Item 2 gives "10$i" and item 16 gives "52$i". Item 11 is
// answered before the table, so that table slot is never returned. Items below 0 or above 16 fall
// back to "0$i".
std::string DeviceInformationMnemonicQuery(int item) {
  static const char* const kQueries[] = {"0$i", "1$i",  "10$i", "7$i",  "8$i", "20$i",
                                         "2$i", "21$i", "3$i",  "4$i",  "5$i", "",
                                         "6$i", "50$i", "51$i", "11$i", "52$i"};
  if (item == 11) {
    return "210#s";
  }
  if (item < 0 || item >= static_cast<int>(std::size(kQueries))) {
    return kQueries[0];
  }
  return kQueries[item];
}

TCommand DeviceInformationQuery(int item) {
  return {DeviceInformationMnemonicQuery(item)};
}

TCommand ConnectedDisplaysQuery(int kind) {
  // Kind 1 selects "1?D"; every other kind selects "0?D".
  return {kind == 1 ? "1?D" : "0?D"};
}

TCommand DrawerCounter(bool reset) {
  return {reset ? "@dc2/" : "@dc1/"};
}

TCommand DeviceIdQuery(bool shortId) {
  return {shortId ? "?ShortID" : "?DevID"};
}

TCommand NetworkInterfacesQuery(bool first) {
  return {first ? "0?if" : "1?if"};
}

TCommand NetworkInterfaceStateQuery(int interfaceNumber) {
  return {fmt::format("{}?ifi", interfaceNumber)};
}

TCommand DnsQuery() {
  return {"?dns"};
}

TCommand ProcessStateQuery(const std::string& processId) {
  return {"@PROC" + processId + "/"};
}

TCommand SelfTest(int testNumber) {
  return {fmt::format("{}$t", testNumber)};
}

TCommand TransmissionLogQuery(const std::string& from, bool pc2, bool writesOnly,
                              bool withoutIntervals) {
  // Three 0/1 parameters, then "?m" and the start value: pc2 alone with start "5" gives
  // "1;0;0?m5/".
  return {fmt::format("{};{};{}?m{}/", pc2 ? 1 : 0, writesOnly ? 1 : 0, withoutIntervals ? 1 : 0,
                      from)};
}

TCommand DisplayFirstLine(const TDocumentOptions& o, int line, const std::string& text,
                          bool formFeed) {
  // The optional form-feed byte sits between the mnemonic and the converted text, which gets no
  // CR. The command goes out with kAddFrame.
  return {fmt::format("{}$d", line) + (formFeed ? "\x0C" : "") + o.Convert(text), kAddFrame};
}

TCommand DisplayNextLines(const TDocumentOptions& o, int line,
                          const std::vector<std::string>& texts) {
  ByteString body = fmt::format("{}!d", line);
  for (const auto& t : texts) {
    // Each following text is converted and CR-ended.
    body += o.Convert(t) + CR;
  }
  return {body};
}

TCommand PaperFeed(int lines, bool cut) {
  // Cutting adds a second parameter: 3 lines with a cut give "3;1#l".
  return {cut ? fmt::format("{};1#l", lines) : fmt::format("{}#l", lines)};
}

TCommand EnterMenu() {
  return {"$m"};
}

TCommand RestartPrinter() {
  return {"@SRP"};
}

TCommand NotificationsProgram(long long mask, bool blockAfterReceipt, bool blockAfterPrintout) {
  // Bit 1 blocks after a receipt and bit 2 after a printout, so both give 3. Mask 5 with both
  // gives "1^e5/3/\r".
  const int blocking = (blockAfterReceipt ? 1 : 0) | (blockAfterPrintout ? 2 : 0);
  return {fmt::format("1^e{}/{}/", mask, blocking) + CR};
}

TCommand TransactionIdWithOptions(const std::string& identifier, int protocolItem, int modeItem) {
  // The list items count from 1, and item 0 or less means "not chosen". Protocol 2 and mode 1
  // become "1;0;3@e" followed by the raw identifier and CR.
  if (protocolItem <= 0) {
    return TransactionIdentifier(identifier);
  }
  if (modeItem <= 0) {
    return {fmt::format("{};2@e", protocolItem - 1) + identifier + CR};
  }
  return {fmt::format("{};{};3@e", protocolItem - 1, modeItem - 1) + identifier + CR};
}

TCommand EReceiptStateQuery() {
  return {"?e"};
}

TCommand EDocumentQuery(TEDocumentRequest request, const TEDocumentSelection& s) {
  // The three selection values are each "/"-ended. Only the first request puts maxKb in front of
  // the mnemonic. Repeat, and any value outside the enum, send "!e2/".
  const std::string fields = fmt::format("{}/{}/{}/", s.numberKind, s.number, s.contents);
  switch (request) {
    case TEDocumentRequest::First:
      return {s.maxKb + "!e0/" + fields};
    case TEDocumentRequest::Next:
      return {"!e1/" + fields};
    case TEDocumentRequest::Repeat:
      break;
  }
  return {"!e2/" + fields};
}

TCommand EDocumentDatabaseQuery(int status) {
  return {fmt::format("{}?EDB", status)};
}

TCommand RemoveRejectedEDocument(const std::string& jpkId) {
  return {"!EDB" + jpkId + "/"};
}

TCommand OnlineApiKeyQuery() {
  return {"?NAAK"};
}

TCommand OnlineApiCertificate(const std::string& pfxBase64, const std::string& passwordBase64,
                              const std::string& ivBase64) {
  return {"@NASCP" + pfxBase64 + CR + passwordBase64 + CR + ivBase64 + CR};
}

TCommand SettingsProgram(const TDocumentOptions& o, const std::string& parameters,
                         const std::string& mnemonic, const std::vector<TSettingValue>& values) {
  // The parameters are placed as given, so the caller supplies any ";" between them. Text values
  // are converted and CR-ended, and the others are raw and "/"-ended.
  ByteString body = parameters + mnemonic;
  for (const auto& v : values) {
    body += v.text ? o.Convert(v.value) + CR : v.value + "/";
  }
  return {body};
}

TCommand SettingsQuery(const std::string& parameters, const std::string& mnemonic) {
  return {parameters + mnemonic};
}

TCommand EftPaymentStart(const TEftPayment& p) {
  // Every value is sent as given, each ended with "/", after "^q0/".
  return {"^q0/" + p.receipt + "/" + p.gross + "/" + p.net + "/" + p.vat + "/" + p.cashback + "/" +
          p.cashbackLimit + "/" + p.currency + "/"};
}

TCommand EftPaymentContinue() {
  return {"^q1/"};
}

TCommand EftPaymentCancel() {
  // Unlike the start and continue bodies, cancelling puts its 2 before the mnemonic.
  return {"2^q"};
}

TCommand EftPaymentStateQuery(int kind) {
  // Kind 2 selects "2?q"; every other kind selects "1?q".
  return {fmt::format("{}?q", kind == 2 ? 2 : 1)};
}

}  // namespace kestra::controller
