// Copyright (c) 2026 Kestra workbench developers.
// Recorded operations against the printer through the controller.
#include "sequences/player.h"

#include <fmt/format.h>

#include "controller/command_builders.h"
#include "controller/kx400.h"
#include "protocol/printer_errors.h"
#include "protocol/status.h"

namespace kestra::sequences {

TPlayEnd TSequencePlayer::Play(const TSequences& operations, const TPlayOptions& options,
                               TPlayHooks hooks) {
  hooks.send = [this](const ByteString& packet) { kx_.SendRaw(packet); };
  return PlayOperations(operations, options, hooks);
}

void TSequencePlayer::FinishWithEnq() {
  kx_.SendCommand(ByteString(1, protocol::ctl::ENQ), 0);
  kx_.ReceiveAnswer({}, 1);
}

std::optional<std::string> TSequencePlayer::PrinterError() {
  // An answer already in is dropped; one still on its way arrives before the
  // status byte, begins with ESC (never a status byte) and is read past.
  kx_.ClearInput();
  unsigned char status = kx_.QueryStatusByte(protocol::ctl::ENQ);
  for (int skipped = 0; status == protocol::ctl::ESC && skipped < 8; ++skipped) {
    kx_.ReadSilently(1 << 16, kx_.AnswerTimeout(), "\\");
    const ByteString next = kx_.ReceiveAnswer({}, 1);
    status = next.empty() ? 0 : static_cast<unsigned char>(next[0]);
  }
  if (!protocol::IsValidEnq(status)) {
    return std::string(protocol::messages::kNoEnqAnswer);
  }
  if (protocol::DecodeEnq(status).lastCommandOk) {
    return std::nullopt;
  }
  kx_.Send(controller::LastErrorQuery(kx_.Options()));
  const auto code = protocol::ParseLastErrorAnswer(kx_.ReceiveAnswer("\\", 1024));
  return fmt::format("Urządzenie zgłosiło błąd: {} ({})", protocol::ErrorText(code.value_or(0)),
                     code.value_or(0));
}

TSequencePlayer::TReadTimeout::TReadTimeout(controller::TKX400& kx)
    : kx_(kx), saved_(kx.AnswerTimeout()) {
  if (kx_.UseTCP()) {
    kx_.SetAnswerTimeout(5000);
  }
}

TSequencePlayer::TReadTimeout::~TReadTimeout() {
  kx_.SetAnswerTimeout(saved_);
}

}  // namespace kestra::sequences
