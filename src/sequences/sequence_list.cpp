// Copyright (c) 2026 Kestra workbench developers.
// The sequence list ("lpr") and the test script export ("tdf").
#include "sequences/sequence_list.h"

#include <pugixml.hpp>

#include <charconv>
#include <sstream>

#include "documents/ini_document.h"
#include "protocol/code_page.h"
#include "protocol/text.h"
#include "sequences/operation_file.h"

namespace kestra::sequences {

// Writes an XML declaration and an "Items" root holding one "Item" per step, in list order. Each
// Item carries id (the kind number), data, and repeat as "True" or "False". StepsFromXml reads
// this same shape back.
std::string StepsToXml(const TSteps& steps) {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node items = doc.append_child("Items");
  for (const TStrObject& step : steps) {
    pugi::xml_node item = items.append_child("Item");
    item.append_child("id").text().set(step.Kind);
    item.append_child("data").text().set(step.Data.c_str());
    item.append_child("repeat").text().set(step.Repeat ? "True" : "False");
  }
  std::ostringstream out;
  // Saves as UTF-8 with two-space indentation into a string stream, so the caller gets the whole
  // document as one string.
  doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
  return out.str();
}

std::optional<TSteps> StepsFromXml(std::string_view xml) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto)) {
    return std::nullopt;
  }
  const pugi::xml_node items = doc.document_element();
  if (std::string_view(items.name()) != "Items") {
    return std::nullopt;
  }
  TSteps steps;
  for (const pugi::xml_node item : items.children("Item")) {
    const pugi::xml_node id = item.child("id");
    const std::string_view idText = protocol::TrimBlanks(id.text().get());
    int kind = 0;
    const auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), kind);
    // The id must be all digits once trimmed, and above 0. For example, " 2 " gives kind 2. "2x"
    // stops from_chars early, so end falls short and the item is skipped. "0" and a missing id are
    // skipped too.
    if (!id || ec != std::errc() || end != idText.data() + idText.size() || kind <= 0) {
      continue;
    }
    // as_bool: "True", "true", "1", "yes"; missing or empty is false.
    steps.push_back({item.child("data").text().get(), kind, item.child("repeat").text().as_bool()});
  }
  return steps;
}

TSteps ReadSequenceList(const std::filesystem::path& path) {
  bool truncated = false;
  const auto bytes = documents::ReadDocumentBytes(path, kMaxListFileBytes, &truncated);
  std::optional<TSteps> steps;
  // A file that reached kMaxListFileBytes and was reported truncated is never parsed in part; it
  // counts as unreadable.
  if (bytes && !truncated) {
    steps = StepsFromXml(*bytes);
  }
  // Unreadable bytes, truncation, text that is not XML and a wrong root all end in the same
  // ESequenceFileError.
  if (!steps) {
    throw ESequenceFileError(kReadListFailed);
  }
  return *steps;
}

void WriteSequenceList(const std::filesystem::path& path, const TSteps& steps) {
  try {
    documents::SaveBytesAtomically(path, StepsToXml(steps));
  } catch (const protocol::EKestraError&) {
    throw ESequenceFileError(kWriteListFailed);
  }
}

std::string RelativeToList(const std::filesystem::path& listFile,
                           const std::filesystem::path& file) {
  const std::filesystem::path folder = listFile.parent_path();
  // With no folder to be relative to, or a path that is already relative, the file is stored as
  // given with forward slashes.
  if (folder.empty() || file.is_relative()) {
    return file.generic_string();
  }
  // With the list at /a/l.lpr, /a/b/x.dat is stored as "b/x.dat" and /c/y.dat as "../c/y.dat". An
  // empty result, meaning no relative form exists, keeps the full path.
  const std::filesystem::path relative = file.lexically_relative(folder);
  return relative.empty() ? file.generic_string() : relative.generic_string();
}

std::filesystem::path ResolveFromList(const std::filesystem::path& listFile,
                                      const std::string& stored) {
  std::string text = stored;
  // Lists written on Windows separate folders with backslashes.
  for (char& c : text) {
    if (c == '\\') {
      c = '/';
    }
  }
  const std::filesystem::path path(text);
  // A relative entry is joined to the list's folder and normalized, so "../c/y.dat" beside
  // /a/l.lpr resolves to /c/y.dat.
  return path.is_absolute() ? path : (listFile.parent_path() / path).lexically_normal();
}

std::string TestScript(const std::vector<TScriptRow>& rows) {
  std::string out;
  for (const TScriptRow& row : rows) {
    out += "// " + row.name + "\r\n";
    out += "PC -> " + row.notation + "\r\n";
    out += "// Kontrola\r\n";
    out += "PC <- CheckPrinter\r\n";
  }
  // The script is built in UTF-8 and converted to Windows-1250 once, at the end.
  return protocol::Utf8ToWindows1250(out);
}

}  // namespace kestra::sequences
