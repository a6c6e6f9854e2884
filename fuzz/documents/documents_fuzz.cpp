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
  return 0;
}
