// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the answers the controller and the operation pages take apart:
// every declared page's answer parser, the decoders of answers the pages take
// apart themselves (e-documents, headers, parameters, events), the
// controller's decoders (clock, versions, tunnel, info, stored graphics) and
// scanned QR texts. (The page files have their own fuzzers, fuzz_file_*.) A
// page may refuse its input with its own error; anything else (a crash,
// another exception, a hang) is a find.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/command_builders_graphics.h"
#include "controller/status_readout.h"

#include "frames/device_answers.h"
#include "frames/headers_model.h"
#include "frames/page_definition.h"
#include "frames/parameters_builders.h"
#include "frames/qr_code_data.h"
#include "frames/reports_builders.h"
#include "protocol/errors.h"

using namespace kestra;
using namespace kestra::frames;

namespace {

template <class F>
void Refusable(F f) {
  try {
    f();
  } catch (const protocol::EKestraError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  for (const TPageSpec& spec : PageCatalogue()) {
    if (spec.parse) {
      Refusable([&] { spec.parse(input, static_cast<int>(size % 5)); });
    }
  }
  Refusable([&] { DecodeJws(input); });
  Refusable([&] { ParseEDocumentPiece(input); });
  Refusable([&] { DecodeLastReceipt(input); });
  Refusable([&] { DecodeEvent(input, static_cast<int>(size)); });
  for (int item = 0; item < 17; ++item) {
    Refusable([&] { DecodeDeviceInformation(item, input); });
    Refusable([&] { DecodeCashDeskInformation(item, input); });
  }
  Refusable([&] { ParsePrintoutHeader(input, protocol::CharacterSet::Mazovia); });
  TParameterRows rows = DefaultParameterRows();
  Refusable([&] { ApplyParametersAnswer(rows, input, protocol::CharacterSet::Mazovia); });
  TServicemanData serviceman;
  ParseServicemanQrText(input, serviceman);
  Refusable([&] { controller::DecodePrinterClock(input); });
  Refusable([&] { controller::DecodeVersion(input); });
  Refusable([&] { controller::DecodeExtendedVersion(input); });
  Refusable([&] { controller::DecodeTunnelAnswer(input); });
  Refusable([&] { controller::DecodeInfo(input); });
  Refusable([&] {
    if (const auto graphic = controller::ParseGraphicAnswer(input)) {
      // A piece is a part of the answer.
      if (graphic->piece.size() > input.size())
        std::abort();
    }
  });
  Refusable([&] { controller::ParseProgrammedGraphics(input); });
  return 0;
}
