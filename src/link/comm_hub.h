// Copyright (c) 2026 Kestra workbench developers.
// What the workbench calls on the communication hub: the hub, its channels
// and the link a client holds on one channel. The hub itself is an outside
// component; a provider installed at start-up hands it out.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kestra::link {

// A client's connection to one hub channel.
class IVantorCommHubLink {
 public:
  virtual ~IVantorCommHubLink() = default;
  virtual std::string Name() const = 0;
  virtual std::string ChannelName() const = 0;
  // Discards pending data of the link.
  virtual void Reset() = 0;
  // Sends the bytes on the channel; false when the hub refused them.
  virtual bool WriteString(const std::string& bytes) = 0;
  // One received byte; false when none is waiting.
  virtual bool ReadByte(unsigned char& byte) = 0;
  // All data waiting; false when there was none.
  virtual bool ReadAll(std::string& data) = 0;
  // Called by the hub from any thread whenever data arrives for this link, so
  // that readers sleep instead of polling.
  virtual void SetDataArrived(std::function<void()> notify) = 0;
};

// One numbered channel of the hub.
class IVantorCommHubChannel {
 public:
  virtual ~IVantorCommHubChannel() = default;
  virtual int Number() const = 0;
  virtual void DetachMaster(IVantorCommHubLink& link) = 0;
  virtual void DetachSlave(IVantorCommHubLink& link) = 0;
};

// The hub server.
class IVantorCommHub {
 public:
  virtual ~IVantorCommHub() = default;
  // A link on channel `channelId`; null when the hub refuses.
  virtual std::shared_ptr<IVantorCommHubLink> Connect(int channelId, const std::string& channelName,
                                                      bool master, const std::string& linkName) = 0;
  virtual void Disconnect(const std::shared_ptr<IVantorCommHubLink>& link) = 0;
  virtual int ChannelCount() const = 0;
  virtual IVantorCommHubChannel* Channel(int index) = 0;
};

// Obtains the hub (the running one, else a new one); null when there is none.
using THubProvider = std::function<std::shared_ptr<IVantorCommHub>()>;
void SetHubProvider(THubProvider provider);
std::shared_ptr<IVantorCommHub> ObtainHub();

}  // namespace kestra::link
