// Copyright (c) 2026 Kestra workbench developers.
// The XML document of the project files, on pugixml.
#include "documents/xml_document.h"

#include <pugixml.hpp>

#include <charconv>
#include <climits>
#include <sstream>

#include "documents/ini_document.h"

namespace kestra::documents {

// Holds the root element's name and the pugixml tree; Reset rebuilds a document with a version
// "1.0" declaration and an empty root of that name, so Root() finds an element after construction
// and after every failed load.
struct TXML::Impl {
  std::string rootName;
  pugi::xml_document doc;

  void Reset() {
    doc.reset();
    auto declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    doc.append_child(rootName.c_str());
  }
  // document_element is the first element child, which is the root appended by Reset or the root
  // of a loaded file.
  pugi::xml_node Root() const { return doc.document_element(); }
};

TXML::TXML(std::string_view rootName) : impl_(std::make_unique<Impl>()) {
  impl_->rootName = std::string(rootName);
  impl_->Reset();
}

TXML::~TXML() = default;

std::string TXML::RootName() const {
  return impl_->rootName;
}

void TXML::SetAttribute(std::string_view name, std::string_view value) {
  const std::string key(name);
  pugi::xml_node root = impl_->Root();
  pugi::xml_attribute attribute = root.attribute(key.c_str());
  // An existing attribute is overwritten in place, so setting the same name twice leaves one
  // attribute, in its first position.
  if (!attribute)
    attribute = root.append_attribute(key.c_str());
  attribute.set_value(std::string(value).c_str());
}

void TXML::SetAttribute(std::string_view name, long long value) {
  SetAttribute(name, std::to_string(value));
}

std::string TXML::GetAttribute(std::string_view name, std::string_view defaultValue) const {
  const pugi::xml_attribute attribute = impl_->Root().attribute(std::string(name).c_str());
  return attribute ? std::string(attribute.value()) : std::string(defaultValue);
}

long long TXML::GetAttribute(std::string_view name, long long defaultValue) const {
  const pugi::xml_attribute attribute = impl_->Root().attribute(std::string(name).c_str());
  if (!attribute)
    return defaultValue;
  // Blanks and one leading "+" are stripped because from_chars accepts neither; "  +42 " reads as
  // 42, while "", "4x" and values beyond long long (result_out_of_range) give the default.
  std::string_view text = attribute.value();
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    return defaultValue;
  return value;
}

int TXML::GetAttribute(std::string_view name, int defaultValue) const {
  const long long value = GetAttribute(name, static_cast<long long>(defaultValue));
  // Values outside int give the default instead of being truncated: "3000000000" returns
  // defaultValue.
  return value < INT_MIN || value > INT_MAX ? defaultValue : static_cast<int>(value);
}

bool TXML::LoadFromFile(const std::filesystem::path& path) {
  try {
    bool truncated = false;
    const auto bytes = ReadDocumentBytes(path, kMaxFileBytes, &truncated);
    // A file cut off at kMaxFileBytes is refused rather than parsed in part.
    if (!bytes || truncated) {
      impl_->Reset();
      return false;
    }
    // Parsing into a separate document leaves the current tree untouched until the parse and the
    // root name check both pass.
    pugi::xml_document loaded;
    const pugi::xml_parse_result parsed = loaded.load_buffer(bytes->data(), bytes->size());
    if (!parsed || !loaded.document_element() ||
        impl_->rootName != loaded.document_element().name()) {
      impl_->Reset();
      return false;
    }
    impl_->doc.reset(loaded);
    return true;
  } catch (...) {
    impl_->Reset();
    return false;
  }
}

std::string TXML::ToText() const {
  std::ostringstream out;
  // The declaration is written here, whatever the loaded file had.
  impl_->Root().print(out, "  ", pugi::format_default);
  std::string text = "<?xml version=\"1.0\"?>\n";
  text += out.str();
  return text;
}

bool TXML::SaveToFile(const std::filesystem::path& path) const {
  try {
    std::error_code ec;
    if (path.has_parent_path()) {
      // An existing folder is not an error; a folder that cannot be created stops the save before
      // anything is written.
      std::filesystem::create_directories(path.parent_path(), ec);
      if (ec)
        return false;
    }
    SaveBytesAtomically(path, ToText());
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace kestra::documents
