// Copyright (c) 2026 Kestra workbench developers.
// kestra-cli --trace as a process against its in-process emulator: one line
// per packet or status byte on stderr, time of day to the microsecond,
// direction, notation and decoding; the normal output stays on stdout.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include "support/program_run.h"

namespace kestra::monitor {
namespace {

struct TTraceCase {
  QStringList args;
  QStringList lines;  // each trace line must match, in order
  int code = 0;
};

class TraceTest : public ::testing::TestWithParam<TTraceCase> {};

TEST_P(TraceTest, EachPacketIsOneDecodedLine) {
  QStringList args = {"--emulator", "--trace"};
  args << GetParam().args;
  const testing::TRun run = testing::Cli(args);
  ASSERT_EQ(run.code, GetParam().code) << run.err;
  QStringList lines = QString::fromStdString(run.err).split('\n', Qt::SkipEmptyParts);
  // Only the trace: lines that start with the time of day.
  const QRegularExpression time("^\\d\\d:\\d\\d:\\d\\d\\.\\d{6} ");
  lines = lines.filter(time);
  ASSERT_EQ(lines.size(), GetParam().lines.size()) << run.err;
  for (int i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(lines[i].contains(QRegularExpression(GetParam().lines[i])))
        << lines[i].toStdString() << "\n  !~ " << GetParam().lines[i].toStdString();
  }
  EXPECT_EQ(run.out.find("Status kasy"), std::string::npos) << "the trace went to stdout";
}

INSTANTIATE_TEST_SUITE_P(
    Cli, TraceTest,
    ::testing::Values(
        TTraceCase{{"enq"},
                   {"-> <ENQ>  ENQ Pytanie o status ENQ$",
                    "<- \\(\\d+\\.\\d{3} ms\\) .* ENQ Status ENQ: .*=tak"}},
        TTraceCase{{"send", "#n", "--read"},
                   {"-> <ESC>P#nB2<ESC>\\\\  #n Ostatni błąd \\[suma kontrolna B2 poprawna\\]$",
                    "<- \\(\\d+\\.\\d{3} ms\\) <ESC>P1#E0.*#E Ostatni błąd \\(odpowiedź\\): "
                    ".*kod błędu=0 \\[bez błędu"}},
        // The printer refuses an unknown command; the check that follows shows why.
        TTraceCase{
            {"send", "1$Qx"},
            {"-> <ESC>P1\\$QxC3<ESC>\\\\  nieznana komenda: <ESC>P1\\$Qx", "-> <ENQ>  ENQ",
             "<- .* ENQ Status ENQ: .*\\[ostatni rozkaz nie został wykonany poprawnie\\]",
             "-> <ESC>P#nB2<ESC>\\\\  #n Ostatni błąd",
             "<- .* #E Ostatni błąd \\(odpowiedź\\): .*\\[błąd 1022: Nierozpoznany rozkaz\\]"},
            3}));

}  // namespace
}  // namespace kestra::monitor
