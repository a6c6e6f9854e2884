// Copyright (c) 2026 Kestra workbench developers.
// The periodic report readout without a window: the chunked exchange with
// its statuses, the wait while the printer prepares the report, and the
// result decoded (picture, rendered record stream or JSON). The window and
// kestra-cli run the same code; the window adds its progress bar, its event
// loop for the pauses and Esc.
#pragma once

#include <functional>
#include <string>

#include "controller/command_builders_ecopy.h"
#include "controller/kx400.h"
#include "frames/page_definition.h"
#include "frames/page_runner.h"

namespace kestra::frames::ecopy {

// The page's number and the names of its values.
inline constexpr int kPeriodicReportPage = 208;

// What the run reports and asks as it goes.
struct TReportReadHooks {
  std::function<void(int maximum, int position)> progress;
  // Whether the person stopped the readout (Esc).
  std::function<bool()> cancelled;
  // A pause between requests; by default the thread sleeps.
  std::function<void(int milliseconds)> wait;
};

// The request the page's inputs describe (phase aside). Raises EKestraError
// with a Polish message for an input the printer cannot be sent.
controller::TPeriodicReportRequest PeriodicReportRequest(const TValues& values);

// The selector of the report type: the event kind, the record type bits or 0.
int ReportSelector(const TValues& values);

// The data formats a report type offers: the JSON form only for reports 0 to 5.
std::vector<std::string> DataFormatsOf(const TValues& values);

// The whole readout; the values "Message", "Json" and "Picture" (the PNG in base64).
// `SaveAs`, when given, receives the result (JSON text, or the picture as
// PDF, PNG, JPEG or BMP by its extension).
TValues ReadPeriodicReport(TPageRunner& runner, controller::TKX400& kx, const TValues& values,
                           const TReportReadHooks& hooks = {});

// Saves a result as ReadPeriodicReport does with `SaveAs`: JSON text as it is,
// a picture (PNG bytes) exported by the file's extension. Raises on failure.
void SaveReportResult(const std::string& fileName, const std::string& json, const ByteString& png);

}  // namespace kestra::frames::ecopy
