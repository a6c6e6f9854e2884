// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes what the operation pages read from outside: every declared page's
// answer parser, the decoders of answers the pages take apart themselves
// (e-documents, headers, parameters, events), and the page files ("cfg",
// ".dwn", header lines, scanned QR texts). A page may refuse its input with
// its own error; anything else (a crash, another exception, a hang) is a find.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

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

// The input as a file, for the readers that take a path.
std::string AsFile(const std::string& bytes) {
  static const std::string path = "/tmp/kestra-frames-fuzz-" + std::to_string(::getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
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
  Refusable([&] { ParsePrintoutHeaderFileLine(input, protocol::CharacterSet::Windows1250); });
  TParameterRows rows = DefaultParameterRows();
  Refusable([&] { ApplyParametersAnswer(rows, input, protocol::CharacterSet::Mazovia); });
  TServicemanData serviceman;
  ParseServicemanQrText(input, serviceman);
  const std::string file = AsFile(input);
  Refusable([&] { LoadParametersFile(file, rows); });
  TValues printout;
  Refusable([&] { LoadPrintoutFile(file, printout); });
  return 0;
}
