// Copyright (c) 2026 Kestra workbench developers.
#include "hub/hub_client.h"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>

#include "hub/hub_settings.h"
#include "hub/hub_wire.h"

namespace kestra::hub {

namespace {

// How long the hub may take to answer a connect or a write; it answers at
// once unless it is stuck, and a stuck hub must not hang the workbench.
constexpr int kAnswerMs = 5000;
// Received data not yet taken by the reader. Beyond it the oldest goes.
constexpr std::size_t kMaxInput = 4 * 1024 * 1024;
// Size of each recv into the reader thread's stack buffer.
constexpr std::size_t kChunk = 16 * 1024;

// Sends all of `bytes` within the deadline; false when the socket fails.
bool SendAll(int fd, const std::string& bytes) {
  // Sends with MSG_DONTWAIT so a full socket buffer never blocks the caller, and with MSG_NOSIGNAL
  // so a closed peer yields an error instead of SIGPIPE. One deadline bounds the whole call, not
  // each partial send.
  std::size_t done = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  while (done < bytes.size()) {
    const ssize_t n =
        ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    // Only errors other than EAGAIN and EINTR fail at once. A would-block result falls through to
    // wait for writability.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      return false;
    }
    // The time left is recomputed on every pass, so repeated partial sends cannot run past the
    // deadline. A poll timeout or poll error counts as failure.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLOUT, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// One link: its socket, the reader thread, and what arrived.
class THubClientLink : public link::IVantorCommHubLink {
 public:
  // Takes ownership of `fd`, on which the hub has already accepted the link. The reader starts in
  // the constructor body, after every member it touches has been initialised, and picks up any
  // frames that follow the accept answer.
  THubClientLink(int fd, std::string name, std::string channelName, int channel)
      : fd_(fd), name_(std::move(name)), channelName_(std::move(channelName)), channel_(channel) {
    reader_ = std::thread([this] { ReadLoop(); });
  }
  // Closing joins the reader before the object goes, so the `this` captured by the thread never
  // outlives it.
  ~THubClientLink() override { Close(); }

  std::string Name() const override { return name_; }
  std::string ChannelName() const override { return channelName_; }
  int ChannelNumber() const { return channel_; }

  // Drops only unread input; queued answers and the last refusal stay.
  void Reset() override {
    std::lock_guard lock(mutex_);
    input_.clear();
  }

  // writeMutex_ keeps whole writes from two callers from interleaving, so each answer matches its
  // own frame. A payload longer than kMaxPayload goes out as several frames; the first refused or
  // unanswered one stops the rest and returns false, with the earlier chunks already sent. An
  // empty write sends nothing and only reports whether the link is still up.
  bool WriteString(const std::string& bytes) override {
    std::lock_guard writing(writeMutex_);
    if (bytes.empty()) {
      return !Closed();
    }
    for (std::size_t at = 0; at < bytes.size(); at += kMaxPayload) {
      if (!WriteFrame(bytes.substr(at, kMaxPayload))) {
        return false;
      }
    }
    return true;
  }

  // Never waits: returns false when nothing is buffered.
  bool ReadByte(unsigned char& byte) override {
    std::lock_guard lock(mutex_);
    if (input_.empty()) {
      return false;
    }
    byte = static_cast<unsigned char>(input_.front());
    input_.pop_front();
    return true;
  }

  // Moves everything buffered into `data` and empties the buffer; true only when something was
  // there.
  bool ReadAll(std::string& data) override {
    std::lock_guard lock(mutex_);
    data.assign(input_.begin(), input_.end());
    input_.clear();
    return !data.empty();
  }

  // The callback runs on the reader thread, outside mutex_, after each data frame and once more
  // when the link ends.
  void SetDataArrived(std::function<void()> notify) override {
    std::lock_guard lock(mutex_);
    notify_ = std::move(notify);
  }

  // Why the hub refused the last write.
  std::string LastRefusal() const {
    // Set by every refused frame, including one that arrives while no write waits.
    std::lock_guard lock(mutex_);
    return refusal_;
  }

  // call_once makes repeated Close calls from the destructor, Disconnect and channel detach do the
  // work only once. shutdown makes the reader's blocked recv return, so join can finish, and the
  // fd is closed only after the reader is gone. Close can run on the reader thread itself, from a
  // notify callback; joining there would wait on itself, so the thread is detached instead.
  void Close() {
    std::call_once(closed_, [this] {
      ::shutdown(fd_, SHUT_RDWR);
      if (reader_.joinable()) {
        if (reader_.get_id() == std::this_thread::get_id()) {
          reader_.detach();
        } else {
          reader_.join();
        }
      }
      ::close(fd_);
    });
  }

 private:
  // True once the reader has seen the stream end or a framing error.
  bool Closed() const {
    std::lock_guard lock(mutex_);
    return ended_;
  }

  // Records the number of answers before sending and waits until the reader adds one more.
  // awaited_ tells Take that a write is pending. The lock is released during SendAll so the reader
  // can keep taking frames meanwhile. Example: with answers_ empty, expected is 0; one kWritten
  // frame makes the size 1 and ends the wait.
  bool WriteFrame(const std::string& chunk) {
    std::unique_lock lock(mutex_);
    if (ended_) {
      return false;
    }
    const std::size_t expected = answers_.size();
    ++awaited_;
    lock.unlock();
    if (!SendAll(fd_, EncodeFrame(kWrite, chunk))) {
      lock.lock();
      --awaited_;
      return false;
    }
    lock.lock();
    const bool answered = answerArrived_.wait_for(lock, std::chrono::milliseconds(kAnswerMs), [&] {
      return ended_ || answers_.size() > expected;
    });
    --awaited_;
    if (!answered) {
      // A hub silent for that long is stuck; a late answer would be taken
      // for the next write's, so the link ends here.
      ::shutdown(fd_, SHUT_RDWR);
      return false;
    }
    // The wait can also end because the link ended, with no answer queued.
    if (answers_.empty()) {
      return false;
    }
    // Takes the oldest answer; writeMutex_ keeps at most one frame of this link awaiting its
    // answer.
    const bool ok = answers_.front();
    answers_.pop_front();
    return ok;
  }

  // Blocks in recv until data, end of stream, or the shutdown from Close or from a timed-out
  // write. A framing error from Feed ends the link like a closed socket. ended_ is then set under
  // the lock, so waiting writers and Closed see it. Every waiter is woken, and notify runs once so
  // a data consumer can notice the end.
  void ReadLoop() {
    TFrameReader frames;
    char buffer[kChunk];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0 || !frames.Feed(buffer, static_cast<std::size_t>(n))) {
        break;
      }
      while (auto frame = frames.Next()) {
        Take(*frame);
      }
    }
    std::function<void()> notify;
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      notify = notify_;
    }
    answerArrived_.notify_all();
    if (notify) {
      notify();
    }
  }

  // kData appends to input_ and, past kMaxInput, erases the oldest bytes; e.g. with 4 MiB held, 10
  // new bytes push out the first 10. kWritten always adds a true answer. kRefused adds false only
  // while more writes wait than answers are queued, so an unawaited refusal cannot become the
  // answer to a later write. The callback is copied under the lock and called outside it, so it
  // may call ReadAll.
  void Take(const TFrame& frame) {
    std::function<void()> notify;
    {
      std::lock_guard lock(mutex_);
      switch (frame.type) {
        case kData:
          input_.insert(input_.end(), frame.payload.begin(), frame.payload.end());
          if (input_.size() > kMaxInput) {
            input_.erase(input_.begin(),
                         input_.begin() + static_cast<std::ptrdiff_t>(input_.size() - kMaxInput));
          }
          notify = notify_;
          break;
        case kWritten:
          answers_.push_back(true);
          break;
        case kRefused:
          refusal_ = frame.payload;
          if (awaited_ > answers_.size()) {
            answers_.push_back(false);
          }
          break;
        default:
          break;
      }
    }
    answerArrived_.notify_all();
    if (notify) {
      notify();
    }
  }

  const int fd_;
  const std::string name_;
  const std::string channelName_;
  const int channel_;
  // Guards input_, answers_, awaited_, refusal_, ended_ and notify_, and pairs with
  // answerArrived_.
  mutable std::mutex mutex_;
  // Held across a whole WriteString, including every wait for an answer.
  std::mutex writeMutex_;
  std::condition_variable answerArrived_;
  std::deque<char> input_;
  std::deque<bool> answers_;
  std::size_t awaited_ = 0;
  std::string refusal_;
  bool ended_ = false;
  std::function<void()> notify_;
  std::once_flag closed_;
  std::thread reader_;
};

// Only records a channel number this client has linked on. Detaching either role closes the given
// link when it is this client's kind and ignores other kinds.
class THubClient::TChannel : public link::IVantorCommHubChannel {
 public:
  explicit TChannel(int number) : number_(number) {}
  int Number() const override { return number_; }
  // Leaving the channel ends the link's session with the hub.
  void DetachMaster(link::IVantorCommHubLink& link) override { Detach(link); }
  void DetachSlave(link::IVantorCommHubLink& link) override { Detach(link); }

 private:
  static void Detach(link::IVantorCommHubLink& link) {
    if (auto* own = dynamic_cast<THubClientLink*>(&link)) {
      own->Close();
    }
  }
  int number_;
};

// Touches no socket; each Connect opens its own.
THubClient::THubClient(std::filesystem::path socket, std::function<void(const std::string&)> report)
    : socket_(std::move(socket)), report_(std::move(report)) {}

THubClient::~THubClient() = default;

// Stores the message under the lock, then reports it outside the lock.
void THubClient::Fail(const std::string& message) {
  {
    std::lock_guard lock(mutex_);
    lastError_ = message;
  }
  if (report_) {
    report_(message);
  }
}

std::string THubClient::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

// Each link gets its own connection: one kConnect frame, then exactly one answer frame within
// kAnswerMs. On any failure the socket is closed, lastError_ is set, report_ is called, and
// nullptr is returned.
std::shared_ptr<link::IVantorCommHubLink> THubClient::Connect(int channelId,
                                                              const std::string& channelName,
                                                              bool master,
                                                              const std::string& linkName) {
  const std::string path = socket_.string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The path must fit sun_path together with its terminating zero, so a path of exactly sizeof
  // sun_path bytes is refused.
  if (path.size() >= sizeof address.sun_path || fd < 0) {
    if (fd >= 0) {
      ::close(fd);
    }
    Fail("Nieprawidłowa ścieżka gniazda kestra-hub: " + path);
    return nullptr;
  }
  // Copies the terminating zero as well.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(
        fmt::format("Serwer komunikacyjny kestra-hub jest nieosiągalny (gniazdo {}: {}). "
                    "Uruchom program kestra-hub.",
                    path, std::strerror(error)));
    return nullptr;
  }
  // The hub answers the connect with one frame: accepted or refused.
  TFrameReader frames;
  std::optional<TFrame> answer;
  const bool sent =
      SendAll(fd, EncodeFrame(kConnect, EncodeConnect({master, channelId, channelName, linkName})));
  // One deadline covers the whole wait, however slowly the answer's bytes arrive.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  while (sent && !answer) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    pollfd p{fd, POLLIN, 0};
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) {
      break;
    }
    // One byte at a time: what follows the answer belongs to the link's reader.
    char byte = 0;
    if (::recv(fd, &byte, 1, 0) != 1 || !frames.Feed(&byte, 1)) {
      break;
    }
    answer = frames.Next();
  }
  // A refusal's payload is the hub's own reason and is passed on unchanged. Silence, a closed
  // socket or a malformed frame give a generic message naming the channel.
  if (!answer || answer->type != kAccepted) {
    ::close(fd);
    Fail(answer && answer->type == kRefused
             ? answer->payload
             : fmt::format("Serwer kestra-hub nie odpowiedział na podłączenie kanału {}.",
                           channelId));
    return nullptr;
  }
  {
    // Success clears the previous error. Each channel number is recorded once, however many links
    // use it, and entries are only ever added, so pointers from Channel() stay valid for the
    // client's life.
    std::lock_guard lock(mutex_);
    lastError_.clear();
    if (std::none_of(channels_.begin(), channels_.end(),
                     [&](const auto& ch) { return ch->Number() == channelId; })) {
      channels_.push_back(std::make_unique<TChannel>(channelId));
    }
  }
  // The accept payload is the channel's name as the hub knows it and becomes ChannelName. Name
  // stays the caller's linkName.
  return std::make_shared<THubClientLink>(fd, linkName, answer->payload, channelId);
}

void THubClient::Disconnect(const std::shared_ptr<link::IVantorCommHubLink>& link) {
  // Closes only links made by this client. The object itself lives until its last shared_ptr goes.
  if (auto* own = dynamic_cast<THubClientLink*>(link.get())) {
    own->Close();
  }
}

int THubClient::ChannelCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(channels_.size());
}

link::IVantorCommHubChannel* THubClient::Channel(int index) {
  std::lock_guard lock(mutex_);
  // `index` is a position in channels_, from 0 to ChannelCount() - 1, not a channel number.
  if (index < 0 || static_cast<std::size_t>(index) >= channels_.size()) {
    return nullptr;
  }
  return channels_[static_cast<std::size_t>(index)].get();
}

void InstallHubClient(std::function<void(const std::string&)> report) {
  // One client serves every provider call, so channels_ and lastError_ are shared by all callers.
  auto client = std::make_shared<THubClient>(HubSocketPath(), std::move(report));
  link::SetHubProvider([client] { return client; });
}

}  // namespace kestra::hub
