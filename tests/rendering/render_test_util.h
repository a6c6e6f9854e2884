// Copyright (c) 2026 Kestra workbench developers.
// Helpers shared by the rasteriser, codes, export and library tests.
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rendering/canvas.h"
#include "rendering/record_stream.h"

namespace kestra::rendering::testing {

// One record with the given flags, Columns and body (padded with spaces).
inline std::vector<std::uint8_t> Record(std::uint32_t flags, std::uint8_t columns,
                                        const std::string& body, int bodyLength = 82) {
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(flags),
                                   static_cast<std::uint8_t>(flags >> 8),
                                   static_cast<std::uint8_t>(flags >> 16),
                                   static_cast<std::uint8_t>(flags >> 24),
                                   columns,
                                   0};
  std::string padded = body;
  padded.resize(static_cast<std::size_t>(bodyLength), ' ');
  out.insert(out.end(), padded.begin(), padded.end());
  return out;
}

inline std::vector<std::uint8_t> Concat(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts)
    out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The body of a QR record: announced length, module size and the first piece.
inline std::string QrBody(std::size_t total, int module, const std::string& first) {
  return fmt::format("QRT{:07}      {:03}", total, module) + first;
}

// The body of a barcode record.
inline std::string BarcodeBody(int height, int margin, const std::string& text) {
  return "\xBD" + fmt::format("EAN {:03} {:02} ", height, margin) + text;
}

// Output of a shell command (stdout), with its exit status.
struct TCommandResult {
  int status = -1;
  std::string output;
};
inline TCommandResult RunCommand(const std::string& command) {
  TCommandResult result;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe)
    return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), n);
  result.status = ::pclose(pipe);
  return result;
}

// A fresh temporary folder, removed with the fixture.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestra-render-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TTempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Number of black dots of the canvas in a rectangle.
inline int InkCount(const TPrintoutCanvas& canvas, int x, int y, int w, int h) {
  int count = 0;
  for (int yy = y; yy < y + h; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      count += canvas.Pixel(xx, yy);
  return count;
}

}  // namespace kestra::rendering::testing
