// Copyright (c) 2026 Kestra workbench developers.
// A small XML document whose values are attributes of its root element.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kestra::documents {

// An XML document (version "1.0") with one root element carrying the values as
// attributes. Loading and saving never raise: they answer false on failure.
class TXML {
 public:
  // Files larger than this are not loaded (no project file comes near it).
  static constexpr std::size_t kMaxFileBytes = 1024u * 1024u;

  explicit TXML(std::string_view rootName);
  ~TXML();
  TXML(const TXML&) = delete;
  TXML& operator=(const TXML&) = delete;

  std::string RootName() const;

  void SetAttribute(std::string_view name, std::string_view value);
  void SetAttribute(std::string_view name, long long value);
  void SetAttribute(std::string_view name, int value) {
    SetAttribute(name, static_cast<long long>(value));
  }
  // The attribute's text, or the default when the root has no such attribute.
  std::string GetAttribute(std::string_view name, std::string_view defaultValue) const;
  // The attribute as a decimal integer; the default when absent or not one.
  long long GetAttribute(std::string_view name, long long defaultValue) const;
  int GetAttribute(std::string_view name, int defaultValue) const;

  // Replaces the document with the file's. False when the file does not exist,
  // cannot be read or parsed, or its root element has another name; the
  // document is then empty (every attribute reads as its default).
  bool LoadFromFile(const std::filesystem::path& path);
  // Creates the folders of the path, then writes the file atomically. False on
  // any error; an old file is then left as it was.
  bool SaveToFile(const std::filesystem::path& path) const;
  // The text SaveToFile writes.
  std::string ToText() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kestra::documents
