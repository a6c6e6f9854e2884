// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's status, information, device and online-service
// answers, on the model alone with a fixed clock.
#include <gtest/gtest.h>

#include <cstdlib>

#include "emulator/printer_model.h"
#include "protocol/online_codecs.h"
#include "protocol/packet.h"

namespace kestra::emulator {
namespace {

using protocol::BuildPacket;
using protocol::kSendNormal;

const bool kUtc = [] {
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

class DeviceModelTest : public ::testing::Test {
 public:
  std::time_t now = 1800000000;
  TPrinterModel model{[this] { return now; }};

  std::string Send(const std::string& body, protocol::SendFlags flags = kSendNormal) {
    std::string out;
    for (const auto& a : model.Feed(BuildPacket(body, flags))) {
      out += a.bytes;
    }
    return out;
  }
  // The answer body without frame and checksum.
  std::string Body(const std::string& body) {
    const std::string a = Send(body);
    return a.size() >= 6 ? a.substr(2, a.size() - 6) : a;
  }
  int LastError() {
    const std::string a = Send("#n");
    return std::atoi(a.substr(a.find('E') + 1).c_str());
  }
};

TEST_F(DeviceModelTest, DrawerOpensAndTheCashierShutsIt) {
  EXPECT_EQ(Body("4$i"), "4$I1\r");
  Send("1$d ", protocol::kAddFrame);
  EXPECT_EQ(Body("4$i"), "4$I0\r");
  EXPECT_EQ(Body("@dc1/"), "@dc1/");
  now += 10;
  EXPECT_EQ(Body("4$i"), "4$I1\r");
  Send("@dc2/");
  EXPECT_EQ(Body("@dc1/"), "@dc0/");
}

TEST_F(DeviceModelTest, StateFileKeepsTheDeviceState) {
  Send("1$d ", protocol::kAddFrame);
  Send("5#l");
  Body("?NAAK");
  Send("1@NAkestra\r9443/\r");
  const std::string json = model.SaveStateJson();
  TPrinterModel other{[this] { return now; }};
  other.LoadStateJson(json);
  EXPECT_EQ(other.State().drawerOpenedAt, model.State().drawerOpenedAt);
  EXPECT_EQ(other.State().paperMm, 20);
  EXPECT_EQ(other.State().onlineApiKey, model.State().onlineApiKey);
  EXPECT_EQ(other.State().onlineSettings.at("1@NA"), "kestra\r9443/\r");
  // A damaged key is refused and the state stays as it was.
  std::string bad = json;
  bad.replace(bad.find(model.State().onlineApiKey), 4, "!!!!");
  EXPECT_THROW(other.LoadStateJson(bad), std::runtime_error);
}

TEST_F(DeviceModelTest, CertificateNeedsTheKeyItGave) {
  EXPECT_EQ(Body("?NAAK").size(), 5u + 44u + 1u);  // a key made at the first read
  // A known key, so that the wrong one below decrypts to the same noise every run.
  model.MutableState().onlineApiKey = protocol::Base64Encode(std::string(32, 'K'));
  const std::string answer = Body("?NAAK");
  ASSERT_EQ(answer.rfind("@NAAK", 0), 0u);
  const auto key = protocol::Base64Decode(answer.substr(5, answer.size() - 6));
  ASSERT_TRUE(key);
  ASSERT_EQ(key->size(), 32u);
  EXPECT_EQ(Body("?NAAK"), answer);  // kept, not made again
  const std::string iv(16, 'i');
  auto command = [&](const std::string& k) {
    return "@NASCP" + protocol::Base64Encode("PFX") + "\r" +
           protocol::Base64Encode(
               protocol::Aes256CbcEncrypt(k, iv, protocol::PadPassword("haslo-haslo-1234"))) +
           "\r" + protocol::Base64Encode(iv) + "\r";
  };
  Send(command(*key));
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(model.State().certificateSize, 3);
  // Another key decrypts the password to noise without its NUL end.
  Send(command(std::string(32, 'x')));
  EXPECT_NE(LastError(), 0);
  Send("@NASCPUEZY\r\r");
  EXPECT_NE(LastError(), 0);
  // The device's own log keeps the length, not the content.
  const std::string log = Body("?m0/");
  EXPECT_NE(log.find("@NASCP<"), std::string::npos) << log;
  EXPECT_EQ(log.find(protocol::Base64Encode(iv)), std::string::npos);
}

TEST_F(DeviceModelTest, EDocumentPiecesAndRepeats) {
  EXPECT_EQ(Body("4!e0/1/1/0/").substr(0, 4), "!e2/");
  EXPECT_EQ(Body("44!e0/1/1/0/").substr(0, 4), "!e4/");  // more than 32 kB a piece
  EXPECT_EQ(Body("!e1/1/1/0/").substr(0, 4), "!e4/");    // no readout begun
}

TEST_F(DeviceModelTest, EventsByNumbersAndDates) {
  EXPECT_EQ(Body("11$o2/3/"), "40#X2/12/2026-01-01/");
  EXPECT_EQ(Body("12$o"), "40#X3/5/2026-01-01/");
  EXPECT_EQ(Body("12$o"), "40#X");
  EXPECT_EQ(Body("10$o2030-01-01/2030-12-31/"), "40#X");
  Send("13$o");
  EXPECT_NE(LastError(), 0);
}

TEST_F(DeviceModelTest, SettingsOfUnknownGroupsAreRefused) {
  Send("7@NAx\r");
  EXPECT_NE(LastError(), 0);
  EXPECT_EQ(Body("?EMF"), "@EMFhttps://hub.example.pl\r65536/1/");
  Send("@EMF");
  EXPECT_NE(LastError(), 0);  // nothing to program
}

TEST_F(DeviceModelTest, SelfTestsFailWithThePaperOut) {
  EXPECT_EQ(Send("4$t"), "\x1bP#T1\x1b\\");
  model.SetPaperOut(true);
  EXPECT_EQ(Send("4$t"), "\x1bP#T0\x1b\\");
  EXPECT_EQ(Send("1$t"), "\x1bP#T1\x1b\\");
}

}  // namespace
}  // namespace kestra::emulator
