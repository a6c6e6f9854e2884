// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's commands of the periodic report readout and the electronic copy and
// protected memory pages: their handlers, the rows they add to the command table and what they keep
// while the printer runs (model_ecopy.cpp).
#pragma once

#include <span>

#include "emulator/model_core.h"

namespace kestra::emulator {

class TEcopyCommands : protected virtual TModelCore {
 public:
  static constexpr std::size_t kProtectedMemoryKept = 500;
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string EcopyStateJson(const TEcopyState& s);
  static void LoadEcopyStateJson(const std::string& json, TEcopyState& s);

 protected:
  // Keeps a printed document in the electronic copy and protected memory.
  void KeepInProtectedMemory(const TPrintedDocument& doc) override;
  // Bit 17 of the extended status while a periodic report is being prepared.
  std::uint32_t PeriodicReportStatusBits() override;
  TResult PeriodicReportData(const TCommand& c);
  TResult ElectronicCopyRead(const TCommand& c);
  TResult ProtectedMemoryRead(const TCommand& c);
  TResult ElectronicCopyPrintouts(const TCommand& c);
  TResult ProtectedMemoryPrintouts(const TCommand& c, bool lastOnly);
  TResult ProtectedMemoryReport(const TCommand& c);
  // The periodic report of "!r" as a document, nothing when no record is in range.
  std::optional<TPrintedDocument> PeriodicReportDocument(int type, int selector, bool byNumbers,
                                                         const std::string& from,
                                                         const std::string& to, std::string* json);
  // Prints stored documents again, each as a non-fiscal copy.
  TResult PrintCopies(const std::vector<const TPrinterState::TStoredDocument*>& docs);
  struct TPeriodicRead {
    bool active = false;
    std::string text;  // base64
    int format = 0;
    std::size_t chunk = 4096;
    std::size_t sent = 0;
    std::size_t lastPosition = 0;
    int preparing = 0;  // extended status answers still showing bit 17
  } periodic_;
  // A readout cut into pieces: the current one and the ones to come.
  struct TPieceRead {
    bool active = false;
    std::vector<ByteString> pieces;
    std::size_t next = 0;
  };
  TPieceRead ecopyRead_;
  TPieceRead jpkRead_;

 protected:
  // The rows this family adds to the command table.
  static const TCommandEntry kRows[];
  static const std::span<const TCommandEntry> kCommands;
};

}  // namespace kestra::emulator
