// Copyright (c) 2026 Kestra workbench developers.
// The command bodies of the periodic report readout and the electronic copy and protected memory
// pages.
#include "controller/command_builders_ecopy.h"

#include <fmt/format.h>

namespace kestra::controller {

TCommand PeriodicReportQuery(const TPeriodicReportRequest& r, TReportPhase phase) {
  // The phase goes out as its enum number. For example, Next with type 8, selector 0, "4" kB,
  // format 0, range 1, from "10" and to "20" gives "8;0;4!r1/0/1/10\r20\r".
  return {fmt::format("{};{};{}!r{}/{}/{}/{}\r{}\r", r.reportType, r.selector, r.maxKb,
                      static_cast<int>(phase), r.dataFormat, r.rangeType, r.from, r.to)};
}

TCommand ElectronicCopyQuery(bool bigPackets, int action, bool byDates, const std::string& from,
                             const std::string& to) {
  // byDates sends range code 1, otherwise 2. The trailing "1/" is always sent.
  return {fmt::format("{}@EP{}/{}/\r{}\r{}\r1/", bigPackets ? 1 : 0, action, byDates ? 1 : 2, from,
                      to)};
}

TCommand ProtectedMemoryByJpkQuery(bool first, const std::string& fromJpkId, bool withIdz,
                                   unsigned mask) {
  // The first request sends 0 and any later one sends 1. The mask goes out as a decimal number.
  return {fmt::format("{}@PMI{}/{}/0/{}/", first ? 0 : 1, fromJpkId, withIdz ? 1 : 0, mask)};
}

TCommand ElectronicCopyPrintouts(int range, int documents, int source, const std::string& from,
                                 const std::string& to) {
  // The document index is mapped to the printer's code: 0 becomes 99, 4 becomes 13, and any other
  // index, such as 2, is sent unchanged.
  const int code = documents == 0 ? 99 : documents == 4 ? 13 : documents;
  return {fmt::format("@ER{}/{}/{}/\r{}\r{}\r", range + 1, code, source, from, to)};
}

TCommand ProtectedMemoryLastDocument(int printingMode, int printoutType) {
  // The printout type is remapped: 1 becomes 2 and 2 becomes 1, 0 stays 0, and any other value,
  // negative ones included, becomes 3.
  const int kind = printoutType == 0 ? 0 : printoutType == 1 ? 2 : printoutType == 2 ? 1 : 3;
  return {fmt::format("{}@PML{}/", printingMode, kind)};
}

TCommand ProtectedMemoryPrintouts(int printingMode, int range, int printoutType,
                                  const std::string& from, const std::string& to) {
  // Range 3 sends a different mnemonic, so it returns before the range codes are chosen.
  if (range == 3) {
    return ProtectedMemoryLastDocument(printingMode, printoutType);
  }
  const char* code = range == 0 ? "2/" : range == 1 ? "0/" : "1/";
  // Range 0 ignores from and to and sends "0" CR "0" CR. Ranges 1, 2 and any other value except 3
  // fall through to code "0/" (range 1) or "1/" and carry from and to.
  if (range == 0) {
    return {fmt::format("{}@PR{}{}/0\r0\r", printingMode, code, printoutType)};
  }
  return {fmt::format("{}@PR{}{}/{}\r{}\r", printingMode, code, printoutType, from, to)};
}

TCommand ProtectedMemoryDocumentReport(int range, unsigned mask, const std::string& from,
                                       const std::string& to) {
  // The range is sent one higher, so index 0 goes out as 1.
  return {fmt::format("@PMR{}/{}/{}\r{}\r", range + 1, mask, from, to)};
}

}  // namespace kestra::controller
