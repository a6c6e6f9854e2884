// Copyright (c) 2026 Kestra workbench developers.
// What a page does when its buttons are pressed, without a window.
#include "frames/page_runner.h"

#include <chrono>

namespace kestra::frames {

namespace {

// The status byte that CheckPrinterStatus sends without a frame.
constexpr char kEnq = '\x05';

}  // namespace

TPageRunner::TPageRunner(controller::TKX400& kx, TRunObserver observer)
    : kx_(kx), observer_(std::move(observer)) {}

TPackets TPageRunner::SendPackets(const TPageSpec& spec, const TValues& values,
                                  const controller::TDocumentOptions& options) {
  // A page without a build function sends nothing: the send loop is skipped, and only the closing
  // progress call runs, with maximum -1.
  return spec.build ? spec.build(values, options) : TPackets();
}

TPackets TPageRunner::QueryPackets(const TPageSpec& spec, const TValues& values,
                                   const controller::TDocumentOptions& options) {
  return spec.query ? spec.query(values, options) : TPackets();
}

TValues TPageRunner::ParseAnswer(const TPageSpec& spec, const ByteString& answer,
                                 int protocolVersion) {
  ByteString checked;
  // FrameOnly pages parse the raw answer and only require a frame. CheckedAnswer is called there
  // just to raise its error for an unframed answer, and its result is discarded.
  if (spec.check == TAnswerCheck::FrameOnly) {
    if (!IsFramed(answer)) {
      CheckedAnswer(answer);  // raises the frame error
    }
    checked = answer;
  } else {
    // Every other check mode parses what CheckedAnswer returns, not the raw answer.
    checked = CheckedAnswer(answer);
  }
  return spec.parse ? spec.parse(checked, protocolVersion) : TValues();
}

void TPageRunner::Send(const TPageSpec& spec, const TValues& values) {
  kx_.RequirePort();
  // prepare runs before Options() is read below, so any change it makes to the controller's
  // options reaches the packet builder.
  if (spec.prepare) {
    spec.prepare(kx_, values);
  }
  const TPackets packets = SendPackets(spec, values, kx_.Options());
  // SendOrRead pages clear a stale error first and then check the status by SendProgramming's
  // rule; every other kind checks between packets.
  if (spec.kind == TPageKind::SendOrRead) {
    SendProgramming(packets, protocol::kSendNormal, spec.checkStatus);
  } else {
    SendAll(packets, protocol::kSendNormal, spec.checkStatus);
  }
}

TValues TPageRunner::Read(const TPageSpec& spec, const TValues& values) {
  kx_.RequirePort();
  // This runs before readDirect too, so direct readers also start after stale input has been
  // handled.
  PrepareQueries();
  if (spec.readDirect) {
    return spec.readDirect(*this, values);
  }
  TValues out;
  // Each query is answered before the next one is sent. Values from a later answer overwrite
  // earlier ones of the same name.
  for (const ByteString& body : QueryPackets(spec, values, kx_.Options())) {
    SendQuery(body, protocol::kSendNormal, controller::TChannel::Main);
    for (auto& [name, value] :
         ParseAnswer(spec, ReadAnswer(controller::TChannel::Main), kx_.ProtocolVersion())) {
      out[name] = std::move(value);
    }
  }
  return out;
}

void TPageRunner::Sent(const ByteString& body) const {
  if (observer_.sent) {
    observer_.sent(body);
  }
}

void TPageRunner::SendAll(const TPackets& packets, unsigned flags, bool checkStatusBetween) {
  const int n = static_cast<int>(packets.size());
  for (int i = 0; i < n; ++i) {
    if (observer_.progress) {
      observer_.progress(n - 1, i);
    }
    Sent(packets[i]);
    kx_.SendCommand(packets[i], flags, controller::TChannel::Main);
    // Nothing follows the last packet, so n packets get n - 1 status checks or betweenPackets
    // calls.
    if (i < n - 1) {
      if (checkStatusBetween) {
        CheckPrinterStatus();
      } else if (observer_.betweenPackets) {
        observer_.betweenPackets();
      }
    }
  }
  if (observer_.progress) {
    observer_.progress(n - 1, 0);
  }
}

void TPageRunner::SendProgramming(const TPackets& packets, unsigned flags, bool checkStatusAfter,
                                  const std::function<void()>& checked) {
  const controller::TCommand clear = controller::LastErrorQuery();
  Sent(clear.body);
  kx_.Send(clear);
  // The answer to this error query is read up to a backslash and only handed to the observer;
  // nothing in it is inspected.
  const ByteString stale = kx_.ReceiveAnswer("\\", 1024);
  if (observer_.received) {
    observer_.received(stale);
  }
  const int n = static_cast<int>(packets.size());
  for (int i = 0; i < n; ++i) {
    if (observer_.progress) {
      observer_.progress(n - 1, i);
    }
    Sent(packets[i]);
    kx_.SendCommand(packets[i], flags, controller::TChannel::Main);
    if (checkStatusAfter) {
      // With 3 packets the status is checked after each one; with 5, only after the first.
      // `checked` runs only when CheckPrinterStatus returns, since a refusal throws.
      if (n < 4 || i == 0) {
        CheckPrinterStatus();
        if (checked) {
          checked();
        }
      }
    } else if (i < n - 1 && observer_.betweenPackets) {
      observer_.betweenPackets();
    }
  }
  if (observer_.progress) {
    observer_.progress(n - 1, 0);
  }
}

void TPageRunner::PrepareQueries() {
  const int mode = kx_.ErrorHandlingMode();
  if (mode != 1 && mode != 2 && mode != 5) {
    kx_.ClearInput();
  }
}

void TPageRunner::SendQuery(const ByteString& body, unsigned flags, controller::TChannel channel) {
  Sent(body);
  kx_.SendCommand(body, flags, channel);
}

ByteString TPageRunner::ReadAnswer(controller::TChannel channel, const TAnswerReading& reading) {
  kx_.RequirePort();
  ByteString answer;
  // Versions 1 and 2 ignore `reading` and always stop at their own terminator, with a 1024-byte
  // limit.
  switch (kx_.ProtocolVersion()) {
    case 1:
      answer = kx_.ReceiveAnswer("\x04", 1024, channel);
      break;
    case 2:
      answer = kx_.ReceiveAnswer("\x03", 1024, channel);
      break;
    default:
      answer = kx_.ReceiveAnswer(reading.terminator, reading.maxLength, channel);
      if (kx_.ProtocolVersion() == 3 && reading.terminator == "\x1b\\") {
        const auto start = answer.find("\x1bP");
        if (start != ByteString::npos) {
          answer.erase(0, start);
        }
      }
      break;
  }
  if (observer_.received) {
    observer_.received(answer);
  }
  return answer;
}

TStatusByteReading TPageRunner::QueryStatusByte(char control, controller::TChannel channel) {
  const ByteString query(1, control);
  // Timing starts before the send, so the milliseconds cover sending as well as the wait for the
  // byte.
  const auto start = std::chrono::steady_clock::now();
  Sent(query);
  kx_.SendCommand(query, 0, channel);
  const ByteString answer = kx_.ReceiveAnswer(ByteString(), 1, channel);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The observer sees the answer, empty or not, before the missing-byte error is raised.
  if (observer_.received) {
    observer_.received(answer);
  }
  if (answer.empty()) {
    throw EPageNoAnswer("Odczyt danych z urządzenia nie powiódł się.");
  }
  return {static_cast<unsigned char>(answer[0]),
          std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()};
}

void TPageRunner::CheckPrinterStatus() {
  const ByteString enq(1, kEnq);
  Sent(enq);
  kx_.SendCommand(enq, 0);
  ByteString status;
  try {
    // A communication error while reading the status byte ends the check as passed. The ENQ has
    // already been reported as sent.
    status = kx_.ReceiveAnswer(ByteString(), 1, controller::TChannel::Main, false);
  } catch (const controller::EKX400CommError&) {
    // A printer that does not answer the status byte is not asked further.
    return;
  }
  if (observer_.received) {
    observer_.received(status);
  }
  // An empty status, or one with bit 0x04 set, passes. Only a byte with that bit clear leads to
  // the error query and the throw.
  if (status.empty() || (static_cast<unsigned char>(status[0]) & 0x04) != 0) {
    return;
  }
  const controller::TCommand query = controller::LastErrorQuery();
  Sent(query.body);
  kx_.Send(query);
  // The error answer is read up to a backslash, at most 1024 bytes, and turned into the refusal
  // message for the current protocol version.
  const ByteString answer = kx_.ReceiveAnswer("\\", 1024);
  if (observer_.received) {
    observer_.received(answer);
  }
  throw EPrinterRefused(DeviceErrorMessage(answer, kx_.ProtocolVersion()));
}

}  // namespace kestra::frames
