// Copyright (c) 2026 Kestra workbench developers.
// The periodic report's data once all chunks came: base64 decoded, the
// picture recognised, the JSON parsed and laid out readably.
#pragma once

#include <optional>
#include <string>

#include "protocol/bytes.h"

namespace kestra::ecopy {

using protocol::ByteString;

// The forms a report comes in (the answer's format code).
enum class TReportFormat { Png = 0, RecordStream = 1, Json = 2 };

// The collected text padded with "=" to a multiple of 4 and decoded;
// nothing when it is not base64 (a text cut off mid-character included).
std::optional<ByteString> DecodeReportBase64(const std::string& text);

bool IsPngFile(const ByteString& bytes);

// JSON text laid out with indents, UTF-8 kept; nothing when it does not
// parse (`error` then says why, in Polish). Nesting deeper than kMaxJsonDepth
// is refused before parsing.
inline constexpr int kMaxJsonDepth = 512;
std::optional<std::string> PrettyJson(const std::string& text, std::string* error = nullptr);

}  // namespace kestra::ecopy
