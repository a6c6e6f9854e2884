// Copyright (c) 2026 Kestra workbench developers.
// The "Status" page's readout: the DLE and ENQ status bytes, their answer
// times and what their bits say. The window and kestra-cli show the same values.
#pragma once

#include <string>
#include <vector>

#include "frames/page_runner.h"

namespace kestra::frames {

// The meanings of the bits a status answer reports, top item first.
const std::vector<std::string>& DleMeanings();
const std::vector<std::string>& EnqMeanings();

// The values of one status byte answering DLE (`dle`) or ENQ, named as below.
TValues DescribeStatusByte(bool dle, const TStatusByteReading& reading);

// Asks DLE and then ENQ, as chosen, on `channel`. For each query "Q" asked
// the values are "QStatus" ("0x74"), "QTime" (milliseconds), "QInfo" (the
// meanings of the set bits, one a line) and "QMessage" (empty, or the
// message for a byte that is no answer to that query). A query left without
// an answer raises EPageNoAnswer; the bytes asked for before it stay unshown.
TValues ReadStatusBytes(TPageRunner& runner, bool dle, bool enq, controller::TChannel channel);

}  // namespace kestra::frames
