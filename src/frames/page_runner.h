// Copyright (c) 2026 Kestra workbench developers.
// What a page does when its buttons are pressed, without a window: build the
// declared commands, send them, ask the queries, check the answers and the
// printer's status, and decode the answers into output values. The widget
// pages run through it, and so does kestra-cli, so the two cannot drift.
#pragma once

#include <cstddef>
#include <functional>

#include "controller/kx400.h"
#include "frames/page_definition.h"
#include "protocol/errors.h"

namespace kestra::frames {

// The printer refused a command: the status check found the last command
// failed; the message is "Urządzenie zgłosiło błąd: ..." with the printer's
// own description and code.
KESTRA_DECLARE_ERROR(EPrinterRefused, protocol::EKestraError);
// A status query the printer left without an answer.
KESTRA_DECLARE_ERROR(EPageNoAnswer, protocol::EKestraError);

// A status byte asked for with DLE or ENQ, and how long the answer took.
struct TStatusByteReading {
  unsigned char status = 0;
  long long milliseconds = 0;
};

// What a run reports as it goes.
struct TRunObserver {
  // A command body as handed to the controller (ENQ and "#n" of the status
  // check included).
  std::function<void(const ByteString& body)> sent;
  std::function<void(const ByteString& answer)> received;
  // Before each programming packet, and (maximum, 0) at the end.
  std::function<void(int maximum, int position)> progress;
  // Between packets when no status check runs: the sent-packet display is
  // cleared there.
  std::function<void()> betweenPackets;
};

// How an answer is read: up to `terminator`, at most `maxLength` bytes
// (protocol versions 1 and 2 read up to EOT or ETX instead).
struct TAnswerReading {
  ByteString terminator = "\x1b\\";
  std::size_t maxLength = 0x40000;
};

class TPageRunner {
 public:
  explicit TPageRunner(controller::TKX400& kx, TRunObserver observer = {});

  // --- A declaration ---------------------------------------------------------
  // The bodies "Wyślij" sends (Send, and the programming list of SendOrRead).
  static TPackets SendPackets(const TPageSpec& spec, const TValues& values,
                              const controller::TDocumentOptions& options);
  // The queries "Odbierz" sends (Query and SendOrRead).
  static TPackets QueryPackets(const TPageSpec& spec, const TValues& values,
                               const controller::TDocumentOptions& options);
  // The page's checks of one answer, then its parser: the output values.
  static TValues ParseAnswer(const TPageSpec& spec, const ByteString& answer, int protocolVersion);

  // "Wyślij": the declared page's commands, with the page's status checks.
  void Send(const TPageSpec& spec, const TValues& values);
  // "Odbierz": every query sent and its answer decoded; the output values of
  // all answers together.
  TValues Read(const TPageSpec& spec, const TValues& values);

  // --- The steps every page shares -----------------------------------------
  // Send pages: each packet on the main port, the status checked between
  // packets when asked.
  void SendAll(const TPackets& packets, unsigned flags, bool checkStatusBetween);
  // SendOrRead pages: "#n" first (a stale error of an earlier command is not
  // blamed on these), then the packets, the status checked after each (after
  // the first only when there are four or more); `checked` runs after each
  // check that passed.
  void SendProgramming(const TPackets& packets, unsigned flags, bool checkStatusAfter,
                       const std::function<void()>& checked = {});
  // Before queries: stale input is dropped unless the controller reads the
  // status itself (modes 1, 2 and 5).
  void PrepareQueries();
  void SendQuery(const ByteString& body, unsigned flags, controller::TChannel channel);
  ByteString ReadAnswer(controller::TChannel channel, const TAnswerReading& reading = {});
  // ENQ; when the last command failed, "#n" and EPrinterRefused.
  void CheckPrinterStatus();
  // `control` (DLE or ENQ) sent without a frame and the one byte that comes
  // back, timed; no byte raises EPageNoAnswer.
  TStatusByteReading QueryStatusByte(char control, controller::TChannel channel);

 private:
  void Sent(const ByteString& body) const;
  controller::TKX400& kx_;
  TRunObserver observer_;
};

}  // namespace kestra::frames
