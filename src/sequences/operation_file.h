// Copyright (c) 2026 Kestra workbench developers.
// The operation file ("opr"): recorded operations as length-prefixed strings.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "protocol/errors.h"
#include "sequences/sequence.h"

namespace kestra::sequences {

// The messages the recorder shows when a file cannot be read or written.
inline constexpr const char* kReadOperationsFailed = "Odczyt listy operacji nie powiódł się...";
inline constexpr const char* kWriteOperationsFailed = "Zapis listy operacji nie powiódł się...";

// An operation or sequence list file that cannot be read or written.
KESTRA_DECLARE_ERROR(ESequenceFileError, protocol::EKestraError);

// What a read gives: every operation read before the first damaged one, and
// whether the whole file was read.
struct TOperationsRead {
  TSequences operations;
  bool complete = false;
};

// The file's bytes: records one after another, no header, no count. Texts are
// Windows-1250 on disk and UTF-8 in memory; the packet bytes go in the
// control-character notation.
std::string OperationsToBytes(const TSequences& operations);
TOperationsRead OperationsFromBytes(std::string_view bytes);

// Files larger than this are refused without being read: a recording of a
// long day is a few megabytes, so this only stops a foreign file.
inline constexpr std::size_t kMaxOperationFileBytes = 256u << 20;

// Reads a file; an unreadable or oversized file reads as incomplete and empty.
TOperationsRead ReadOperationFile(const std::filesystem::path& path);
// Writes atomically (the old file survives a failure); ESequenceFileError
// with kWriteOperationsFailed when it cannot be written.
void WriteOperationFile(const std::filesystem::path& path, const TSequences& operations);

}  // namespace kestra::sequences
