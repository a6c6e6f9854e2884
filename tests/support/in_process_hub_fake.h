// Copyright (c) 2026 Kestra workbench developers.
// A communication hub inside the test process, for the tests of the code that
// talks to a hub through its interface. kestra-hub itself is tested end to end
// (tests/hub); this one lets a test script what comes back and when, and see
// every write, without a service and a serial line.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/comm_hub.h"

namespace kestra::link::testing {

// One client link. What the code under test writes is recorded and handed to
// `respond`; its answer (and whatever `Arrive` puts on the line) reaches the
// reader with the hub's arrival notification: at once, or after `delay` from
// a thread of its own, as a hub on a real line would deliver it.
class TInProcessHubLinkFake : public IVantorCommHubLink {
 public:
  explicit TInProcessHubLinkFake(std::string name = "PRNLink1", std::string channel = "PRNChannel1")
      : name_(std::move(name)), channel_(std::move(channel)) {}
  ~TInProcessHubLinkFake() override {
    for (std::thread& t : deliveries_) {
      t.join();
    }
  }

  // Set before the link is used.
  std::function<std::string(const std::string& written)> respond;
  std::chrono::milliseconds delay{0};
  // A silent line takes writes and answers nothing.
  std::atomic<bool> silent{false};

  std::string Name() const override { return name_; }
  std::string ChannelName() const override { return channel_; }
  void Reset() override {
    std::lock_guard l(m_);
    waiting_.clear();
  }
  bool WriteString(const std::string& bytes) override {
    std::string answer;
    {
      std::lock_guard l(m_);
      writes_.push_back(bytes);
    }
    if (respond && !silent) {
      answer = respond(bytes);
    }
    if (answer.empty()) {
      return true;
    }
    if (delay.count() == 0) {
      Arrive(answer);
    } else {
      std::lock_guard l(m_);
      deliveries_.emplace_back([this, answer] {
        std::this_thread::sleep_for(delay);
        Arrive(answer);
      });
    }
    return true;
  }
  bool ReadByte(unsigned char& b) override {
    std::lock_guard l(m_);
    ++readCalls;
    if (waiting_.empty()) {
      return false;
    }
    b = static_cast<unsigned char>(waiting_[0]);
    waiting_.erase(0, 1);
    return true;
  }
  bool ReadAll(std::string& data) override {
    std::lock_guard l(m_);
    data.swap(waiting_);
    waiting_.clear();
    return !data.empty();
  }
  void SetDataArrived(std::function<void()> notify) override {
    std::lock_guard l(m_);
    notify_ = std::move(notify);
  }

  // Bytes coming from the device, announced as the hub announces them.
  void Arrive(const std::string& bytes) {
    std::function<void()> notify;
    {
      std::lock_guard l(m_);
      waiting_ += bytes;
      notify = notify_;
    }
    if (notify) {
      notify();
    }
  }
  // Every write so far, one element each, and all of them joined.
  std::vector<std::string> Writes() const {
    std::lock_guard l(m_);
    return writes_;
  }
  std::string Written() const {
    std::string all;
    for (const std::string& w : Writes()) {
      all += w;
    }
    return all;
  }
  std::atomic<int> readCalls{0};

 private:
  const std::string name_;
  const std::string channel_;
  mutable std::mutex m_;
  std::string waiting_;
  std::vector<std::string> writes_;
  std::function<void()> notify_;
  std::vector<std::thread> deliveries_;
};

// The hub: hands out one TInProcessHubLinkFake per connection, records how it
// was asked, and (with `onlyChannel` set) offers that one channel, refusing
// links on any other.
class TInProcessHubFake : public IVantorCommHub, public IVantorCommHubChannel {
 public:
  // Applied to each new link before it is handed out.
  std::function<void(TInProcessHubLinkFake& link)> prepare;
  std::optional<int> onlyChannel;

  std::shared_ptr<IVantorCommHubLink> Connect(int id, const std::string& name, bool master,
                                              const std::string& linkName) override {
    if (onlyChannel && id != *onlyChannel) {
      return nullptr;
    }
    channel = id;
    channelName = name;
    asMaster = master;
    link = std::make_shared<TInProcessHubLinkFake>(linkName, name);
    if (prepare) {
      prepare(*link);
    }
    return link;
  }
  void Disconnect(const std::shared_ptr<IVantorCommHubLink>&) override { ++disconnects; }
  int ChannelCount() const override { return onlyChannel ? 1 : 0; }
  IVantorCommHubChannel* Channel(int) override { return onlyChannel ? this : nullptr; }
  int Number() const override { return onlyChannel.value_or(0); }
  void DetachMaster(IVantorCommHubLink&) override { detached += "master"; }
  void DetachSlave(IVantorCommHubLink&) override { detached += "slave"; }

  int channel = 0;
  std::string channelName;
  bool asMaster = false;
  int disconnects = 0;
  std::string detached;
  std::shared_ptr<TInProcessHubLinkFake> link;
};

}  // namespace kestra::link::testing
