// Copyright (c) 2026 Kestra workbench developers.
// The sequence list ("lpr") of the sequence window, and the test script export ("tdf").
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sequences/sequence.h"

namespace kestra::sequences {

// The kinds of step a sequence list holds.
enum TStepKind : int { skMessage = 1, skOperationFile = 2, skGeneratorFile = 3 };

// One step (TStrObject): a message, or a file path relative to the list's folder.
struct TStrObject {
  std::string Data;  // UTF-8
  int Kind = skMessage;
  bool Repeat = false;
  bool operator==(const TStrObject&) const = default;
};
using TSteps = std::vector<TStrObject>;

// The XML text of a list, and a list from XML text (nothing when the text is
// not XML or its root is not "Items"). Unknown elements are ignored; an
// "Item" without an "id" above 0 is skipped.
std::string StepsToXml(const TSteps& steps);
std::optional<TSteps> StepsFromXml(std::string_view xml);

inline constexpr std::size_t kMaxListFileBytes = 64u << 20;
inline constexpr const char* kReadListFailed = "Odczyt listy sekwencji nie powiódł się...";
inline constexpr const char* kWriteListFailed = "Zapis listy sekwencji nie powiódł się...";

// ESequenceFileError (kReadListFailed / kWriteListFailed) on failure; the
// write is atomic.
TSteps ReadSequenceList(const std::filesystem::path& path);
void WriteSequenceList(const std::filesystem::path& path, const TSteps& steps);

// A step's file as the list stores it: relative to the list's folder when it
// lies below it or beside it, else as given. And back: a relative path is
// taken from the list's folder.
std::string RelativeToList(const std::filesystem::path& listFile,
                           const std::filesystem::path& file);
std::filesystem::path ResolveFromList(const std::filesystem::path& listFile,
                                      const std::string& stored);

// One row of the recorded-operations grid, for the test script.
struct TScriptRow {
  std::string name;      // UTF-8
  std::string notation;  // the sequence as the grid shows it
};
// Four lines per row: the name, what the PC sends, the check. CR LF lines,
// Windows-1250.
std::string TestScript(const std::vector<TScriptRow>& rows);

}  // namespace kestra::sequences
