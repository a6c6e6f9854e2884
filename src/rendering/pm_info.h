// Copyright (c) 2026 Kestra workbench developers.
// Catalogue of protected-memory document kinds and the rules for their file names.
#pragma once

// A printer keeps documents of nine kinds in its protected memory; copied to
// disk they are files named by document number and time stamp with the kind's
// extension ("00001234_2026-12-14_13-05-07.123.PR"), plus companion files
// (".JWS", ".PRINTOUT", ".METADATA" appended to the document's name).
//
// Time stamps are day counts in the classic date-time form: whole days since
// 1899-12-30 plus the fraction of the day (EncodeDateTime / DecodeDateTime).

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::rendering {

// One kind of protected-memory document.
class TPMDocumentInfo {
 public:
  // `index` is the kind's position and type byte, at most 9 (a larger one is
  // a programming error and raises std::logic_error).
  TPMDocumentInfo(int index, std::string fileExt, std::string contentName, std::string name);

  int Index() const { return index_; }
  uint8_t Type() const { return static_cast<uint8_t>(index_); }
  // 0 for index 0, else 1 << (index - 1).
  uint32_t IntType() const { return index_ == 0 ? 0u : (1u << (index_ - 1)); }
  const std::string& FileExt() const { return fileExt_; }          // ".PR"
  const std::string& ContentName() const { return contentName_; }  // "paragon"
  const std::string& Name() const { return name_; }                // "Paragon"

 private:
  int index_;
  std::string fileExt_;
  std::string contentName_;
  std::string name_;
};

// What a document file name says about its document.
struct TPMDocFileName {
  uint64_t number = 0;   // 0 when characters 1..8 are not a number
  double timeStamp = 0;  // date + time; each part 0 when it does not parse
  uint8_t type = 0;      // by the upper-cased extension; 0 when unknown
};

// The catalogue of document kinds. Lookups return "not found" as a null
// pointer, 0 or an empty string. File extensions compare without regard to
// case (the files come from Windows folders); content names exactly.
class TPMInfo {
 public:
  TPMInfo();

  const std::vector<std::unique_ptr<TPMDocumentInfo>>& Items() const { return items_; }

  const TPMDocumentInfo* GetByFileExt(std::string_view ext) const;
  const TPMDocumentInfo* GetByContentName(std::string_view contentName) const;
  const TPMDocumentInfo* GetByIntType(uint32_t intType) const;
  const TPMDocumentInfo* GetByType(uint8_t type) const;

  uint32_t GetIntTypeByFileExt(std::string_view ext) const;
  uint32_t GetIntTypeByContentName(std::string_view contentName) const;
  std::string GetNameByFileExt(std::string_view ext) const;
  std::string GetNameByIntType(uint32_t intType) const;
  std::string GetFileExtByIntType(uint32_t intType) const;
  std::string GetFileExtByType(uint8_t type) const;
  std::string GetContentNameByType(uint8_t type) const;
  uint8_t IntTypeToType(uint32_t intType) const;
  uint32_t TypeToIntType(uint8_t type) const;

  static constexpr uint32_t GetIntMaskForAll() { return 0xFF; }
  static constexpr uint32_t GetIntMaskForSale() { return 0x1E; }
  // Bit t of the result is set for every type t whose mask bit is in `mask`.
  uint16_t IntMaskToTypes(uint32_t mask) const;

  // The type of a file by its extension (0 when unknown).
  uint8_t GetTypeByFileName(std::string_view fileName) const;
  // Number, time stamp and type of a document file. Only the last path
  // component is examined, so a full path may be passed.
  TPMDocFileName ParsePMDocFileName(std::string_view fileName) const;

  static std::string GetReceiptJWSFileName(std::string_view docFileName);
  static std::string GetPrintoutFileName(std::string_view docFileName);
  static std::string GetMetaDataFileName(std::string_view docFileName);
  // True unless the extension is ".JWS", ".PRINTOUT" or ".METADATA".
  static bool IsJPKFileName(std::string_view fileName);

  // For a document file, the file (full path) of the nearest lower document
  // number in the same folder whose type is 1..7; empty when there is none.
  std::filesystem::path GetPrevDocFileName(const std::filesystem::path& docFile) const;
  // True when the folder holds at least one file and every file in it has a
  // document extension of the catalogue or a companion extension.
  bool IsProtectedMemoryDirectory(const std::filesystem::path& dir) const;
  // True when the folder holds a file "PAR.TXT" and a sub-folder "DATA".
  static bool IsProtectedMemoryCard(const std::filesystem::path& dir);

 private:
  std::vector<std::unique_ptr<TPMDocumentInfo>> items_;
};

// The shared catalogue, created on first use (thread-safe) and read-only.
const TPMInfo& PMInfo();

// Day-count time stamps. EncodeDate/EncodeTime return false (and leave the
// result alone) for values out of range.
bool EncodeDate(int year, int month, int day, double& out);
bool EncodeTime(int hour, int minute, int second, int millisecond, double& out);
// The calendar and clock parts of a time stamp.
struct TDateTimeParts {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
// Splits a time stamp into its parts (rounded to the millisecond).
TDateTimeParts DecodeDateTime(double timeStamp);

}  // namespace kestra::rendering
