// Copyright (c) 2026 Kestra workbench developers.
// Run by hand: (1) how long device detection takes to find a device on the
// last of 4 ports x 5 speeds, against the floor of its negative probes at
// 200 ms each; (2) the round trip of one command through kestra-hub against
// the same command on the pseudo-terminal directly.
//   detect_bench [rounds [hub]]  (rounds of the round-trip comparison, default
//                                 500; "hub": the round trips only)
#include <pty.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "emulator/emulator_server.h"
#include "hub/hub_client.h"
#include "hub/hub_server.h"
#include "link/communication.h"
#include "link/fiscal_printer_detector.h"
#include "link/mpx_comm_device.h"
#include "link/printer_link.h"
#include "protocol/packet.h"

using namespace kestra;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Answers every question No and shows nothing.
class TQuietView : public link::IDetectionView {
 public:
  void ShowProgress(const std::string&, int) override {}
  void SetProgressText(const std::string&) override {}
  void SetProgressPosition(int) override { ++probes; }
  void CloseProgress() override {}
  void Inform(const std::string&) override {}
  bool Ask(const std::string&) override { return false; }
  int probes = 0;
};

struct TSilentPty {
  int master = -1, slave = -1;
  std::string path;
  TSilentPty() {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0)
      path = ::ttyname(slave);
  }
  ~TSilentPty() {
    ::close(master);
    ::close(slave);
  }
};

void DetectionTime(emulator::TLineProtocol protocol, const char* name) {
  const std::vector<std::string> speeds = {"9600", "19200", "38400", "57600", "115200"};
  TSilentPty silent[3];
  emulator::TEmulatorOptions o;
  o.pty = true;
  o.lineProtocol = protocol;
  o.lineSpeed = 115200;
  emulator::TEmulatorServer server(o);
  server.Start();
  TQuietView view;
  link::TCommunication channel;
  link::TFiscalPrinterDetector detector(&channel, view);
  detector.ports = {silent[0].path, silent[1].path, silent[2].path, server.PtyPath()};
  detector.speeds = speeds;
  const auto start = Clock::now();
  const bool found = detector.Detect();
  const double took = Seconds(Clock::now() - start);
  // Every probe but the last one was negative, each waiting one time-out.
  const int negatives = view.probes - 1;
  const double floor = negatives * link::TFiscalPrinterDetector::kProbeTimeoutMs / 1000.0;
  std::printf("%-14s found=%d  probes=%3d  time %6.3f s  floor %6.3f s  ratio %.3f\n", name,
              found ? 1 : 0, view.probes, took, floor, took / floor);
  server.Stop();
}

// `rounds` round trips of "#s" over `link`, in µs, appended to `us`.
void RoundTrips(link::IPrinterLink& link, int rounds, std::vector<double>& us,
                std::vector<double>* writes = nullptr) {
  const std::string command = protocol::BuildPacket("#s");
  for (int i = 0; i < rounds + 5; ++i) {
    const auto start = Clock::now();
    link.Write(command, 1000, nullptr);
    if (writes && i >= 5)
      writes->push_back(Seconds(Clock::now() - start) * 1e6);
    const auto r = link.Read("\x1b\\", 4096, 1000, nullptr);
    const double t = Seconds(Clock::now() - start) * 1e6;
    if (!r.Ok())
      std::fprintf(stderr, "round trip %d failed\n", i);
    if (i >= 5)  // warmed up
      us.push_back(t);
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v)
    sum += x;
  return sum / static_cast<double>(v.size());
}

// The pseudo-terminal is taken exclusively, by the serial device or by the
// hub (only while a link is on its channel), so the two are measured in
// turns of `rounds` / 10 round trips: a load that changes on a shared
// machine weighs on both alike.
void HubCost(int rounds) {
  emulator::TEmulatorOptions o;
  o.pty = true;
  emulator::TEmulatorServer server(o);
  server.Start();
  const auto folder =
      std::filesystem::temp_directory_path() / ("kestra-hub-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  const auto socket = folder / "hub.sock";
  hub::THubServer hubServer({{1, "PRNChannel1", server.PtyPath(), 115200}}, socket);
  hubServer.Listen();
  std::thread hubThread([&] { hubServer.Run(); });
  std::vector<double> direct, viaHub, directWrites, hubWrites;
  const int turn = std::max(10, rounds / 10);
  for (int done = 0; done < rounds; done += turn) {
    {
      link::TMPXCommDevice dev;
      dev.SetPortName(server.PtyPath());
      dev.SetDCBFlags({link::dcbBinary});
      dev.SetBaudRate(link::TMPXCommBaudRate::cbr115200);
      dev.UseRdTimeouts = dev.UseWrTimeouts = true;
      dev.SetActive(true);
      link::TSerialLink serial(dev);
      RoundTrips(serial, turn, direct, &directWrites);
      dev.SetActive(false);
    }
    hub::THubClient client(socket);
    auto hubLink = client.Connect(1, "PRNChannel1", true, "bench");
    if (!hubLink) {
      std::fprintf(stderr, "hub: %s\n", client.LastError().c_str());
      break;
    }
    link::THubLink hubbed(hubLink);
    RoundTrips(hubbed, turn, viaHub, &hubWrites);
    hubbed.Close();
    client.Disconnect(hubLink);
  }
  hubServer.Stop();
  hubThread.join();
  std::filesystem::remove_all(folder);
  server.Stop();
  if (direct.empty() || viaHub.empty())
    return;
  std::printf(
      "round trip of #s (%zu + %zu rounds): direct pty median %.1f us mean %.1f us; through the "
      "hub median %.1f us mean %.1f us; ratio (median) %.2f, (mean) %.2f\n",
      direct.size(), viaHub.size(), Median(direct), Mean(direct), Median(viaHub), Mean(viaHub),
      Median(viaHub) / Median(direct), Mean(viaHub) / Mean(direct));
  std::printf("  of which the write: direct median %.1f us, through the hub median %.1f us\n",
              Median(directWrites), Median(hubWrites));
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the channel's I/O thread is a QThread
  const int rounds = argc > 1 ? std::max(10, std::atoi(argv[1])) : 500;
  if (argc <= 2 || std::string(argv[2]) != "hub") {
    std::printf("Device detection, device on the 4th of 4 ports at the 5th of 5 speeds:\n");
    DetectionTime(emulator::TLineProtocol::Halvern, "printer");
    DetectionTime(emulator::TLineProtocol::CashRegister, "cash register");
    DetectionTime(emulator::TLineProtocol::Xml, "XML");
  }
  HubCost(rounds);
  return 0;
}
