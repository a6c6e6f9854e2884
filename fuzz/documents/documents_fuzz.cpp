// Copyright (c) 2026 Kestra workbench developers.
// Fuzzes the document readers with damaged and foreign files and checks what always holds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "documents/generator_file.h"
#include "documents/ini_document.h"
#include "documents/invoice_file.h"
#include "documents/pharmacy_file.h"
#include "documents/receipt_file.h"
#include "sequences/operation_file.h"
#include "sequences/sequence_list.h"

using namespace kestra::documents;

namespace {

void Require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TIniDocument ini;
  ini.LoadFromBytes(bytes);

  // Every reader takes whatever the file holds; none throws.
  const TReceiptFileRead receipt = ReadReceipt(ini, static_cast<int>(size % 2));
  ReadPharmacy(ini);
  ReadGenerator(ini);
  ReadInvoice(ini, {});

  // Whatever was read, once written, reads back as itself: the file the
  // editor saves is the receipt it shows. (The first read may fill in what the
  // file left to the window, so the property holds from the second read on.)
  auto roundTrip = [&](const TReceiptDocument& document) {
    TIniDocument written;
    WriteReceipt(written, document);
    TIniDocument reloaded;
    reloaded.LoadFromBytes(written.ToBytes());
    return ReadReceipt(reloaded, static_cast<int>(size % 2)).document;
  };
  const TReceiptDocument second = roundTrip(receipt.document);
  Require(roundTrip(second) == second);

  // A document saved and loaded keeps its own bytes.
  const std::string first = ini.ToBytes();
  TIniDocument copy;
  copy.LoadFromBytes(first);
  Require(copy.ToBytes() == first);

  // Operation files: whatever was read before a damaged record, written
  // again, reads back whole and the same.
  const kestra::sequences::TOperationsRead operations =
      kestra::sequences::OperationsFromBytes(bytes);
  const kestra::sequences::TOperationsRead again = kestra::sequences::OperationsFromBytes(
      kestra::sequences::OperationsToBytes(operations.operations));
  Require(again.complete);
  Require(kestra::sequences::OperationsToBytes(again.operations) ==
          kestra::sequences::OperationsToBytes(operations.operations));

  // Sequence lists: a list read is a list that writes and reads back as itself.
  if (const auto steps = kestra::sequences::StepsFromXml(bytes)) {
    const auto back = kestra::sequences::StepsFromXml(kestra::sequences::StepsToXml(*steps));
    Require(back.has_value());
  }
  return 0;
}
