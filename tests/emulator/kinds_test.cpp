// Copyright (c) 2026 Kestra workbench developers.
// The kinds the commands carry as numbers: the customer identifier of the openings and the
// payment forms of the closings, each number as the printer takes and prints it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/printer_model.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

TPrinterModel Fresh() {
  return TPrinterModel([] { return std::time_t{1800000000}; });
}

void Send(TPrinterModel& model, const std::string& body) {
  model.Feed(protocol::BuildPacket(body, protocol::kSendNormal));
}

TEST(KindsTest, CustomerIdentifierOfEveryOpening) {
  struct TCase {
    const char* body;
    int error;
    std::vector<std::string> extraLines;  // the opening's lines under the header
  };
  const TCase cases[] = {
      // The receipt with a customer id: kinds 1..3 print their label, 0 carries none.
      {"0;1;0;0;0$hLinia\r", 0, {"Linia"}},
      {"0;1;0;1;0$hLinia\r5260001246\r", 0, {"Linia", "NIP nabywcy: 5260001246"}},
      {"0;1;0;2;0$hLinia\r123456785\r", 0, {"Linia", "REGON nabywcy: 123456785"}},
      {"0;1;0;3;0$hLinia\r44051401359\r", 0, {"Linia", "PESEL nabywcy: 44051401359"}},
      {"0;1;0;4;0$hLinia\r1\r", 4, {}},
      {"0;1;0;1;0$hLinia\r\r", 15, {}},
      // The receipt of a kind: kind 0 names the buyer without a number's label.
      {"0;0;0;0;0;0$hkJan Nowak\r\r", 0, {"Nabywca: Jan Nowak"}},
      {"0;0;0;3;0;3$hk44051401359\r\r", 0, {"DEBIT NOTE", "PESEL nabywcy: 44051401359"}},
      {"0;0;0;4;0;0$hk1\r\r", 4, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.body);
    TPrinterModel model = Fresh();
    Send(model, c.body);
    EXPECT_EQ(model.State().lastError, c.error);
    EXPECT_EQ(model.Transaction().open, c.error == 0);
    if (c.error == 0) {
      EXPECT_EQ(model.Transaction().extraLines, c.extraLines);
    }
  }
}

TEST(KindsTest, PaymentFormsArePrintedByName) {
  struct TCase {
    int form;
    const char* printed;
  };
  const TCase cases[] = {{1, "Karta"}, {3, "Bon"}, {7, "Waluta"}, {10, "Voucher"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.form);
    TPrinterModel model = Fresh();
    Send(model, "0$h");
    Send(model, "1$lKawa\r1\rA/10.00/10.00/");
    Send(model, "0;" + std::to_string(c.form) + ";0;0;0$b10.00/\r\r0.00/0.00/");
    ASSERT_EQ(model.State().lastError, 0);
    ASSERT_EQ(model.Transaction().declaredPayments.size(), 1u);
    EXPECT_EQ(static_cast<int>(model.Transaction().declaredPayments[0].form), c.form);
    EXPECT_EQ(model.Transaction().declaredPayments[0].name, c.printed);
  }
}

}  // namespace
}  // namespace kestra::emulator
