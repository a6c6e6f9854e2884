// Copyright (c) 2026 Kestra workbench developers.
// The emulated family printers on the model alone: what they keep across a state file, a damaged
// state refused whole, the family names of kestra-emu, and kestra-emu refusing an unknown one.
#include <gtest/gtest.h>

#include <cstdlib>

#include "emulator/printer_model.h"
#include "protocol/packet.h"
#include "support/program_run.h"

namespace kestra::emulator {
namespace {

using protocol::BuildPacket;
using protocol::kSendNormal;
using TFamily = TPrinterModel::TFamily;

std::string Send(TPrinterModel& model, const std::string& body) {
  std::string out;
  for (const auto& a : model.Feed(BuildPacket(body, kSendNormal))) {
    out += a.bytes;
  }
  return out;
}

TEST(SpecialModel, FamilyNames) {
  struct TCase {
    const char* name;
    std::optional<TFamily> family;
  } cases[] = {{"pharmacy", TFamily::Pharmacy}, {"TICKET", TFamily::Ticket},
               {"vrad", TFamily::Vrad},         {"kosowo", TFamily::Kosowo},
               {"sdf3", TFamily::Sdf3},         {"none", TFamily::None},
               {"taxi", std::nullopt},          {"", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(TPrinterModel::FamilyOfName(c.name), c.family) << c.name;
  }
}

TEST(SpecialModel, StateFileKeepsWhatTheFamiliesProgrammed) {
  TPrinterModel ticket;
  ticket.SetFamily(TFamily::Ticket);
  Send(ticket, "1@R3/1/37/Student\r7/2/2.50$/Senior\r");
  Send(ticket, "2@R1/Ustawowe\r");
  TPrinterModel pharmacy;
  pharmacy.SetFamily(TFamily::Pharmacy);
  Send(pharmacy, "1;0@WApap\rtabl.\r20 szt.\r0.00/1/12.50/A/0.93/");
  Send(pharmacy, "1;1@DOpis\rApap\r");

  TPrinterModel again;
  again.LoadStateJson(ticket.SaveStateJson());
  ASSERT_EQ(again.State().concessions.size(), 2u);
  EXPECT_EQ(again.State().concessions[1].name, "Senior");
  EXPECT_TRUE(again.State().concessions[1].amount);
  EXPECT_EQ(again.State().concessions[1].value, 250);
  EXPECT_EQ(again.State().concessionGroups.at(1), "Ustawowe");
  again.LoadStateJson(pharmacy.SaveStateJson());
  EXPECT_EQ(again.State().drugEvaluations.at("Apap").price, 1250);
  EXPECT_EQ(again.State().drugDescriptions.at("Apap"), std::vector<std::string>{"Opis"});
}

TEST(SpecialModel, DamagedStateIsRefusedWhole) {
  TPrinterModel model;
  model.SetFamily(TFamily::Ticket);
  Send(model, "1@R3/1/37/Student\r");
  const std::string good = model.SaveStateJson();
  for (const char* bad :
       {R"("concessions":[{"index":-1)", R"("settings":{"a":[999]})", R"("articles":[{"code":5)"}) {
    std::string damaged = good;
    const std::string key = std::string(bad).substr(0, std::string(bad).find(':') + 1);
    const auto at = damaged.find(key);
    ASSERT_NE(at, std::string::npos) << key;
    // The key's value replaced by the damaged one, the rest of the file kept.
    damaged.replace(at, key.size(), std::string(bad) + "}],\"ignored" + key);
    TPrinterModel other;
    other.SetFamily(TFamily::Ticket);
    EXPECT_THROW(other.LoadStateJson(damaged), std::runtime_error) << bad;
    EXPECT_TRUE(other.State().concessions.empty()) << bad;
  }
}

// A half-taken programming command changes nothing: the printer takes it whole or not at all.
TEST(SpecialModel, ConcessionProgrammingIsAllOrNothing) {
  TPrinterModel model;
  model.SetFamily(TFamily::Ticket);
  Send(model, "1@R3/1/37/Student\r");
  Send(model, "1@R4/1/10/Dobra\rx/1/5/Zla\r");
  ASSERT_EQ(model.State().concessions.size(), 1u);
  EXPECT_EQ(model.State().lastError, 1514);
  Send(model, "1@R5/1/150/Za duza\r");  // more than 100 %
  EXPECT_EQ(model.State().concessions.size(), 1u);
}

TEST(SpecialModel, KestraEmuRefusesAnUnknownFamily) {
  const testing::TRun run =
      testing::RunProgram("src/emulator/kestra-emu", {"--family", "taxi", "--tcp", "127.0.0.1:0"});
  EXPECT_NE(run.code, 0);
  EXPECT_NE(run.err.find("Nieznana rodzina drukarki: taxi."), std::string::npos) << run.err;
}

}  // namespace
}  // namespace kestra::emulator
