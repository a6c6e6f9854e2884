// Copyright (c) 2026 Kestra workbench developers.
// The status, information and device control commands: every builder's exact
// body and send flags, one row per request kind and variant.
#include <gtest/gtest.h>

#include <functional>

#include "controller/command_builders_device.h"

namespace kestra::controller {
namespace {

using protocol::kAddFrame;
using protocol::kSendNormal;

// Sets the Mazovia character set, so text-bearing builders convert their input: the sale
// possibility row expects 0x86 where its name had 0xB9. `ignored` becomes ignoredParameter, which
// the table expects as a leading "7" for cash desk kinds 0 and 2 but not for kind 3.
TDocumentOptions Options(const std::string& ignored = {}) {
  TDocumentOptions o;
  o.characterSet = protocol::CharacterSet::Mazovia;
  o.ignoredParameter = ignored;
  return o;
}

// One table row: a label streamed on failure, a deferred builder call, the exact expected body,
// and the expected send flags.
struct DeviceCase {
  const char* name;
  std::function<TCommand()> build;
  ByteString body;
  // Defaults to kSendNormal, so only the rows that expect kAddFrame need to name their flags.
  protocol::SendFlags flags = kSendNormal;
};

class DeviceBuilderTest : public ::testing::TestWithParam<DeviceCase> {};

// The suite is instantiated without a name generator, so tests are named by index; streaming
// c.name is what tells a maintainer which row failed.
TEST_P(DeviceBuilderTest, BodyAndFlags) {
  const DeviceCase& c = GetParam();
  const TCommand command = c.build();
  EXPECT_EQ(command.body, c.body) << c.name;
  EXPECT_EQ(command.flags, c.flags) << c.name;
}

// Fixes numberKind at 1, which appears as the second slash field of every e-document body
// ("!e0/1/7/3/"). The table expects maxKb ("4") as a prefix only for the First request, not for
// Next or Repeat.
TEDocumentSelection Printout(const std::string& kb, const std::string& number, int contents) {
  TEDocumentSelection s;
  s.maxKb = kb;
  s.numberKind = 1;
  s.number = number;
  s.contents = contents;
  return s;
}

// Cash desk kinds 0 to 7 expect kAddFrame and kinds 8 to 10 kSendNormal; kinds 8 and 9 share the
// body "50#s". Device information kind 99 falls back to the same body as kind 0, "0$i". The
// transaction id rows show that the options are sent as a leading "a;b" or "a;b;c" list, and as
// nothing at all when the first option is 0. The two true notification flags appear as 3 in the
// expected body.
const DeviceCase kCases[] = {
    // Cash desk information: the query and the flags of every request kind.
    {"cash 0 #u", [] { return CashDeskInformationQuery(Options("7"), 0); }, "7#u", kAddFrame},
    {"cash 1 #u", [] { return CashDeskInformationQuery(Options(), 1); }, "#u", kAddFrame},
    {"cash 2 #s", [] { return CashDeskInformationQuery(Options("7"), 2); }, "7#s", kAddFrame},
    {"cash 3", [] { return CashDeskInformationQuery(Options("7"), 3); }, "23#s", kAddFrame},
    {"cash 4 #s", [] { return CashDeskInformationQuery(Options(), 4); }, "#s", kAddFrame},
    {"cash 5", [] { return CashDeskInformationQuery(Options(), 5); }, "24#s", kAddFrame},
    {"cash 6", [] { return CashDeskInformationQuery(Options(), 6); }, "22#s", kAddFrame},
    {"cash 7", [] { return CashDeskInformationQuery(Options(), 7); }, "99#s", kAddFrame},
    {"cash 8", [] { return CashDeskInformationQuery(Options(), 8); }, "50#s", kSendNormal},
    {"cash 9", [] { return CashDeskInformationQuery(Options(), 9); }, "50#s", kSendNormal},
    {"cash 10", [] { return CashDeskInformationQuery(Options(), 10); }, "51#s", kSendNormal},
    // Device information: "$i" kinds in the page's order, the protected memory as "210#s".
    {"info 0", [] { return DeviceInformationQuery(0); }, "0$i"},
    {"info 2", [] { return DeviceInformationQuery(2); }, "10$i"},
    {"info 5", [] { return DeviceInformationQuery(5); }, "20$i"},
    {"info 7", [] { return DeviceInformationQuery(7); }, "21$i"},
    {"info 11", [] { return DeviceInformationQuery(11); }, "210#s"},
    {"info 16", [] { return DeviceInformationQuery(16); }, "52$i"},
    {"info out of range", [] { return DeviceInformationQuery(99); }, "0$i"},
    // Readouts.
    {"sale possibility", [] { return SalePossibilityQuery(Options(), "M\xb9ka", "A"); },
     "$gM\x86ka\rA/"},
    {"exchange rate", [] { return ExchangeRateQuery(Options(), "EUR"); }, "#mEUR\r"},
    {"last receipt summary", [] { return LastReceiptQuery(10, 0); }, "10;0?l"},
    {"last receipt item", [] { return LastReceiptQuery(5, 12); }, "5;12?l"},
    {"daily report 1", [] { return LastDailyReportQuery(false); }, "101#s"},
    {"daily report 2", [] { return LastDailyReportQuery(true); }, "102#s"},
    {"paper read", [] { return PrintedPaperQuery(false); }, "@p1/"},
    {"paper reset", [] { return PrintedPaperQuery(true); }, "@p2/"},
    {"drawer read", [] { return DrawerCounter(false); }, "@dc1/"},
    {"drawer reset", [] { return DrawerCounter(true); }, "@dc2/"},
    {"events by dates", [] { return EventsByDates("2026-01-01", "2026-02-01"); },
     "10$o2026-01-01/2026-02-01/"},
    {"events by numbers", [] { return EventsByNumbers(0, 10000); }, "11$o0/10000/"},
    {"next event", [] { return NextEvent(); }, "12$o"},
    {"displays", [] { return ConnectedDisplaysQuery(1); }, "1?D"},
    {"device id", [] { return DeviceIdQuery(false); }, "?DevID"},
    {"short id", [] { return DeviceIdQuery(true); }, "?ShortID"},
    {"first interface", [] { return NetworkInterfacesQuery(true); }, "0?if"},
    {"next interface", [] { return NetworkInterfacesQuery(false); }, "1?if"},
    {"interface state", [] { return NetworkInterfaceStateQuery(4); }, "4?ifi"},
    {"self-test", [] { return SelfTest(20); }, "20$t"},
    {"device log", [] { return TransmissionLogQuery("5", true, false, true); }, "1;0;1?m5/"},
    // Device control.
    {"display first line", [] { return DisplayFirstLine(Options(), 0, "Cze\x9c\xe6", true); },
     "0$d\x0C"
     "Cze\x9e\x8d",
     kAddFrame},
    {"display next lines",
     [] {
       // Each given line is followed by a CR after the "2!d" prefix.
       return DisplayNextLines(Options(), 2, {"a", "b"});
     },
     "2!da\rb\r"},
    {"paper feed", [] { return PaperFeed(3, false); }, "3#l"},
    {"paper feed and cut", [] { return PaperFeed(3, true); }, "3;1#l"},
    {"notifications", [] { return NotificationsProgram(1966080, true, true); }, "1^e1966080/3/\r"},
    // Online services.
    {"transaction id", [] { return TransactionIdWithOptions("T-1", 0, 2); }, "@eT-1\r"},
    {"transaction id, protocol", [] { return TransactionIdWithOptions("T-1", 2, 0); },
     "1;2@eT-1\r"},
    {"transaction id, both", [] { return TransactionIdWithOptions("T-1", 1, 2); }, "0;1;3@eT-1\r"},
    {"e-document first",
     [] { return EDocumentQuery(TEDocumentRequest::First, Printout("4", "7", 3)); }, "4!e0/1/7/3/"},
    {"e-document next",
     [] { return EDocumentQuery(TEDocumentRequest::Next, Printout("4", "7", 3)); }, "!e1/1/7/3/"},
    {"e-document repeat",
     [] { return EDocumentQuery(TEDocumentRequest::Repeat, Printout("4", "7", 0)); }, "!e2/1/7/0/"},
    {"e-document database", [] { return EDocumentDatabaseQuery(2); }, "2?EDB"},
    {"remove rejected", [] { return RemoveRejectedEDocument("12"); }, "!EDB12/"},
    {"certificate", [] { return OnlineApiCertificate("UEZY", "cGFz", "aXY="); },
     "@NASCPUEZY\rcGFz\raXY=\r"},
    {"settings",
     [] {
       // In this row the field paired with true ends with a CR ("kestra\r") and the one paired
       // with false ends with a slash ("8443/").
       return SettingsProgram(Options(), "1", "@NA", {{"kestra", true}, {"8443", false}});
     },
     "1@NAkestra\r8443/"},
    {"settings read", [] { return SettingsQuery("1", "?EPAR"); }, "1?EPAR"},
    {"payment start",
     [] {
       // The fields go out in the given order, each ending with a slash, after the "^q0/" prefix
       // that the continue row replaces with "^q1/".
       return EftPaymentStart({"12", "12.30", "10.00", "2.30", "0", "100", "PLN"});
     },
     "^q0/12/12.30/10.00/2.30/0/100/PLN/"},
    {"payment continue", [] { return EftPaymentContinue(); }, "^q1/"},
    {"payment cancel", [] { return EftPaymentCancel(); }, "2^q"},
    {"payment state", [] { return EftPaymentStateQuery(2); }, "2?q"},
};

// Creates one BodyAndFlags test for each row of kCases.
INSTANTIATE_TEST_SUITE_P(Device, DeviceBuilderTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace kestra::controller
