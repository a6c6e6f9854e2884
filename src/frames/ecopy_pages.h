// Copyright (c) 2026 Kestra workbench developers.
// The electronic copy and protected memory pages' bodies and answers, for the
// pages, the window and the tests.
#pragma once

#include <string>
#include <vector>

#include "controller/kx400.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"

namespace kestra::frames::ecopy {

// Page 108's query.
ByteString ElectronicCopyBody(const TValues& values);
// Page 123's query: "0" in the first request of a run, "1" in every other.
ByteString JpkQueryBody(const TValues& values, bool first);
// Page 150's command ("@PR" or, for the last document, "@PML").
ByteString ProtectedMemoryPrintoutsBody(const TValues& values);

// One answer of the JPK readout (not frame-checked): after "@PMD" the
// "/"-ended status, type, size and position, then the CR-ended JPK_ID, IDZ
// and data. A number field that is not a number raises EConvertError.
struct TJpkAnswer {
  long long status = 0;
  long long type = 0;
  long long size = 0;
  long long position = 0;
  std::string jpkId;
  std::string idz;
  std::string data;
};
TJpkAnswer ParseJpkAnswer(const ByteString& answer);
// The lines an answer adds to "Odczytane dane".
std::vector<std::string> JpkAnswerLines(const TJpkAnswer& answer);
// The whole JPK readout; with "SaveFolder" each document's data is saved
// there as "JPK_<JPK_ID>_<type>.txt", the name made safe.
TValues ReadJpkDocuments(TPageRunner& runner, controller::TKX400& kx, const TValues& values);

}  // namespace kestra::frames::ecopy
