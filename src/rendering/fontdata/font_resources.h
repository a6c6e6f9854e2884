// Copyright (c) 2026 Kestra workbench developers.
// The font bitmaps embedded into the library at build time (generated table).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kestra::rendering {

// One embedded file: its resource name ("FONT09X28_0") and its bytes.
struct TFontResource {
  std::string_view name;
  std::span<const uint8_t> bytes;
};

// Every embedded resource, in no particular order.
std::span<const TFontResource> FontResources();

}  // namespace kestra::rendering
