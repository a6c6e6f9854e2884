// Copyright (c) 2026 Kestra workbench developers.
// File names built from what the printer sent (document numbers, JPK ids,
// labels): made safe so that nothing is written outside the chosen folder.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "protocol/errors.h"

namespace kestra::ecopy {

// A file that would land outside the chosen folder, or on a link.
KESTRA_DECLARE_ERROR(EUnsafeFileName, protocol::EKestraError);

// The longest name made (bytes of UTF-8), extension not counted.
inline constexpr std::size_t kMaxSafeNameLength = 100;

// `text` as one file name: path separators, control characters and the
// characters Windows refuses become "_", every run of dots longer than one
// becomes "_", dots and blanks at either end go, the length is cut to
// kMaxSafeNameLength (never inside a UTF-8 character). `fallback` when
// nothing is left.
std::string SafeFileName(std::string_view text, std::string_view fallback = "dokument");

// The file `<folder>/<SafeFileName(text)><extension>`, checked to lie
// directly in `folder` and not to be a symbolic link; EUnsafeFileName otherwise.
std::filesystem::path FileInFolder(const std::filesystem::path& folder, std::string_view text,
                                   std::string_view extension);

}  // namespace kestra::ecopy
