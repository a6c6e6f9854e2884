// Copyright (c) 2026 Kestra workbench developers.
#include "frames/status_page.h"

#include <fmt/format.h>

#include "frames/page_builders.h"
#include "protocol/errors.h"

namespace kestra::frames {

const std::vector<std::string>& DleMeanings() {
  // Item i pairs with bits[i] in DescribeStatusByte. For DLE, "On-Line" is bit 2 and the last item
  // is bit 0.
  static const std::vector<std::string> meanings = {"On-Line", "Brak papieru",
                                                    "Błąd mechanizmu / sterownika"};
  return meanings;
}

const std::vector<std::string>& EnqMeanings() {
  static const std::vector<std::string> meanings = {
      "Urządzenie jest w trybie fiskalnym", "Ostatni rozkaz został wykonany poprawnie",
      "Urządzenie jest w trybie transakcji", "Ostatnia transakcja została sfinalizowana poprawnie"};
  return meanings;
}

TValues DescribeStatusByte(bool dle, const TStatusByteReading& reading) {
  const std::string name = dle ? "DLE" : "ENQ";
  const bool valid = dle ? IsValidDleAnswer(reading.status) : IsValidEnqAnswer(reading.status);
  const std::vector<std::string>& meanings = dle ? DleMeanings() : EnqMeanings();
  // The status bits of the meanings, top item first.
  const std::vector<int> bits = dle ? std::vector<int>{2, 1, 0} : std::vector<int>{3, 2, 1, 0};
  TValues out;
  // The status is written as two upper-case hex digits, for example "0x74".
  out[name + "Status"] = fmt::format("0x{:02X}", reading.status);
  out[name + "Time"] = std::to_string(reading.milliseconds);
  std::string info;
  // A byte that is no valid answer gets an empty Info and a message instead. For example, a valid
  // ENQ byte 0x0A sets bits 3 and 1, giving the fiscal-mode line, a newline, then the
  // transaction-mode line.
  for (std::size_t item = 0; valid && item < bits.size(); ++item) {
    if ((reading.status & (1u << bits[item])) != 0) {
      info += (info.empty() ? "" : "\n") + meanings[item];
    }
  }
  out[name + "Info"] = info;
  out[name + "Message"] = valid ? std::string()
                          : dle ? protocol::messages::kNoDleAnswer
                                : protocol::messages::kNoEnqAnswer;
  return out;
}

TValues ReadStatusBytes(TPageRunner& runner, bool dle, bool enq, controller::TChannel channel) {
  TValues out;
  if (dle) {
    // DLE is queried before ENQ, with the ASCII control codes 0x10 and 0x05. Their key prefixes
    // differ, so merging never collides.
    out.merge(DescribeStatusByte(true, runner.QueryStatusByte('\x10', channel)));
  }
  if (enq) {
    out.merge(DescribeStatusByte(false, runner.QueryStatusByte('\x05', channel)));
  }
  return out;
}

}  // namespace kestra::frames
