// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes what the readout pages take from the printer: periodic report answers
// assembled into a report in any order, the report text decoded as base64, the
// JSON laid out, JPK answers, and file names made from printer data. A reader
// may refuse with its own error or message; a crash, another exception, a name
// that leaves its folder or a hang is a find.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ecopy/report_chunks.h"
#include "ecopy/report_data.h"
#include "ecopy/safe_names.h"
#include "frames/ecopy_pages.h"
#include "protocol/errors.h"

using namespace kestra;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // Answers separated by ESC: each one a chunk of the same report.
  ecopy::TReportAssembly assembly;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = input.find('\x1b', start);
    const std::string answer =
        input.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const ecopy::TReportChunk chunk = ecopy::ParseReportChunk(answer);
    if (assembly.Add(chunk)) {
      break;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  static_cast<void>(assembly.CheckComplete());
  if (const auto bytes = ecopy::DecodeReportBase64(assembly.Text())) {
    static_cast<void>(ecopy::IsPngFile(*bytes));
    static_cast<void>(ecopy::PrettyJson(*bytes));
  }
  static_cast<void>(ecopy::PrettyJson(input));
  try {
    static_cast<void>(frames::ecopy::JpkAnswerLines(frames::ecopy::ParseJpkAnswer(input)));
  } catch (const protocol::EKestraError&) {
  }
  const std::string name = ecopy::SafeFileName(input);
  if (name.empty() || name.size() > ecopy::kMaxSafeNameLength + 8 ||
      name.find('/') != std::string::npos || name.find("..") != std::string::npos ||
      name.front() == '.') {
    std::abort();
  }
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F || c == '\\') {
      std::abort();
    }
  }
  return 0;
}
