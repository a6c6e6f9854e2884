// Copyright (c) 2026 Kestra workbench developers.
// TFiscalPrinterDetector: finds the serial port and speed of a printer or a
// cash register in three passes (printer protocol, cash-register protocol,
// XML protocol) and offers to switch a device set to the wrong protocol.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "link/fiscal_printer_data_reader.h"
#include "protocol/bytes.h"
#include "protocol/errors.h"

namespace kestra::link {

// The user answered Yes to the cancel question.
KESTRA_DECLARE_ERROR(EOperationCancelledByUser, protocol::EKestraError);

namespace messages {
inline constexpr const char* kCancelQuestion = "Czy rzeczywiście przerwać realizowaną operację?";
inline constexpr const char* kOperationCancelled = "Operacja została przerwana przez użytkownika.";
// The texts the detector shows, with the port and the speed filled in.
std::string DetectPass1Text(const std::string& port, const std::string& speed);
std::string DetectPass2Text(const std::string& port, const std::string& speed);
std::string DetectPass3Text(const std::string& port, const std::string& speed);
std::string PrinterFound(const std::string& port, const std::string& speed);
std::string TangoFound(const std::string& port);
std::string XmlFound(const std::string& port);
extern const char* const kNothingFound;
inline constexpr const char* kDetectStartText = "Poszukiwanie urządzenia - protokół HALVERN...";
}  // namespace messages

// What the detector needs of whoever shows it: a progress display, messages
// and Yes/No questions. The window shows them in widgets, kestra-cli on the
// terminal. Every call comes from the thread running Detect.
class IDetectionView {
 public:
  virtual ~IDetectionView() = default;
  // The progress display appears with a main text and a bar of `steps` steps.
  virtual void ShowProgress(const std::string& text, int steps) = 0;
  virtual void SetProgressText(const std::string& text) = 0;
  // Moves the bar (1-based). When the user asked to stop since the last
  // call, this is where the cancel question is asked: Yes raises
  // EOperationCancelledByUser.
  virtual void SetProgressPosition(int position) = 0;
  virtual void CloseProgress() = 0;
  virtual void Inform(const std::string& text) = 0;
  // True for Yes.
  virtual bool Ask(const std::string& question) = 0;
};

// Cash-register exchange bytes.
namespace cash {
inline constexpr char EOT = 0x04;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;
// The configuration read and write requests (payloads of cash-register frames).
protocol::ByteString ReadRequestPayload();
protocol::ByteString WriteRequestPayload();
}  // namespace cash

// What a probe answer means; plain functions so bad answers can be tried
// without a line.
// A DLE answer: bits 6-4 set and bit 7 clear (bit 3 is not tested).
bool IsDleProbeAnswer(const protocol::ByteString& answer);
// The cash-register configuration frame (STX ... ETX/ETB + 4 checksum
// digits) with a correct checksum.
bool IsCashRegisterAnswer(const protocol::ByteString& answer);
// An XML answer: a "<pakiet" element closed by "</pakiet>" at its end.
bool IsXmlProbeAnswer(const protocol::ByteString& answer);
// The configuration frame with the first port protocol pair holding "01"
// (positions 11, 13, 15, 17, 19, the STX being 1) changed to "0A" and a new
// checksum; nothing when no pair holds "01" or the answer is no valid frame.
std::optional<protocol::ByteString> SwitchTangoToPc2(const protocol::ByteString& answer);

class TFiscalPrinterDetector : public TFiscalPrinterDataReader {
 public:
  TFiscalPrinterDetector(TCommunication* channel, IDetectionView& view)
      : TFiscalPrinterDataReader(channel), view_(view) {}

  std::vector<std::string> ports;
  std::vector<std::string> speeds;

  // True when a device was found; FoundPort and FoundSpeed then tell where.
  // Raises EOperationCancelledByUser when the user stopped it, and any link
  // failure other than a port that cannot be opened.
  bool Detect();
  const std::string& FoundPort() const { return foundPort_; }
  const std::string& FoundSpeed() const { return foundSpeed_; }

  // Every read of a probe waits at most this long after the last byte.
  static constexpr int kProbeTimeoutMs = 200;
  // A switch that did not take would otherwise be offered for ever; after
  // this many the device found is taken as it is.
  static constexpr int kMaxSwitches = 5;
  // The detection's config string for one pair.
  static std::string ProbeConfig(const std::string& port, const std::string& speed);

 private:
  enum class Pass { Printer, CashRegister, Xml };
  bool DetectFrom(int depth);
  // Runs `probe` on every pair; true with the pair set when one answered.
  template <class Probe>
  bool RunPass(Pass pass, Probe probe);
  bool OpenPair(const std::string& port, const std::string& speed);
  bool ProbeDle();
  bool ProbeCashRegister(protocol::ByteString& answer);
  bool ProbeXml();
  void WriteCashRegisterConfig(const protocol::ByteString& frame);
  void SelectHalvernByXml();
  // Bounded reads: a device that talks without end cannot hold the probe.
  bool ReadBytes(protocol::ByteString& out, std::size_t count);
  bool ReadTo(protocol::ByteString& out, const std::vector<std::string>& terminators,
              std::size_t limit);
  bool Expect(char byte);

  IDetectionView& view_;
  std::string foundPort_, foundSpeed_;
};

}  // namespace kestra::link
