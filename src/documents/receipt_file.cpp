// Copyright (c) 2026 Kestra workbench developers.
// The receipt file (".par"): reading with the editor's defaults and writing key by key.
#include "documents/receipt_file.h"

#include <string_view>

#include "documents/ini_document_grid.h"

namespace kestra::documents {
namespace {

// Section names of the ".par" file.
constexpr const char* kType = "Type";
constexpr const char* kExtraLines = "Extra lines";
constexpr const char* kMetadata = "Metadata";
constexpr const char* kBillLines = "Bill lines";
constexpr const char* kEnding = "Ending";

// Payment grid rows 2 … 6: the key of the name, of the amount and of the
// Macedonian currency.
struct PaymentKeys {
  const char* name;
  const char* amount;
  const char* currency;
};
// Indexed by payment row. Row 0 (cash) has neither a name key nor a currency key, which is why the
// currency loops start at row 1.
constexpr PaymentKeys kPaymentKeys[kPaymentRows] = {
    {nullptr, "Cash", nullptr},
    {"CardName", "Card", "CardCurrency"},
    {"ChequeName", "Cheque", "ChequeCurrency"},
    {"VoucherName", "Voucher", "VoucherCurrency"},
    {"OtherName", "Other", "OtherCurrency"},
    {"CreditName", "Credit", "CreditCurrency"},
};

}  // namespace

// No separator: row 10, column 4 gives "104". Keys stay unique only while column numbers have a
// single digit.
std::string GridCellKey(int row, int column) {
  return std::to_string(row) + std::to_string(column);
}

TReceiptFileRead ReadReceipt(const TIniDocument& ini, int currentPrinterVersion) {
  TReceiptFileRead result;
  TReceiptDocument& doc = result.document;
  TIniReader in(ini, result.warnings);

  // The version first: it decides which keys the rest of the file has.
  doc.online = in.Bool(kType, "ONLINE", true);
  doc.isReturn = in.Bool(kType, "RETURN", false);
  // Any value outside 0 … 1 falls back to the controller's version; an absent key does the same
  // without a warning.
  doc.printerVersion = in.Choice(kType, "PRINTERVERSION", currentPrinterVersion, 0, 1);
  const bool macedonian = doc.printerVersion == kPrinterVersionMacedonian;

  for (auto& [key, value] : ini.SectionValues(kExtraLines))
    doc.footerLines.push_back(value);

  // An absent key leaves the optional empty, and the editor then keeps what its window already
  // shows.
  doc.printCustomerIdentifier = in.OptionalBool(kMetadata, "PrintCustomerIdentifier");
  doc.customerIdentifier = ini.Find(kMetadata, "CustomerIdentifier");
  doc.sendTransactionId = in.OptionalBool(kMetadata, "SendTransactionID");
  doc.transactionId = ini.Find(kMetadata, "TransactionID");

  doc.lines =
      ReadGridSection<kReceiptColumns>(ini, kBillLines, kReceiptLineRows, 0, result.warnings);

  doc.bonus = ini.ReadString(kEnding, "Bonus", "0");
  // Only rows that have a name key read a name; every row reads its amount, with "0" when absent.
  for (int row = 0; row < kPaymentRows; ++row) {
    const PaymentKeys& keys = kPaymentKeys[row];
    if (keys.name)
      doc.payments[row].name = ini.ReadString(kEnding, keys.name, "");
    doc.payments[row].amount = ini.ReadString(kEnding, keys.amount, "0");
  }
  doc.cashier = ini.ReadString(kEnding, "Cashier", "00A");
  doc.copyCount = in.Count(kEnding, "CopyCount", "1");
  doc.shortEnd = in.Bool(kEnding, "ShortEnd", true);
  // Both choices accept only 0 … 2. ReadDocument checks them again against its own lists, which
  // can be shorter.
  doc.endType = in.Choice(kEnding, "EndType", 0, 0, 2);
  doc.closeEx2 = in.Choice(kEnding, "CloseEx2", 0, 0, 2);
  // "Cash2" is read after the payment loop so that, when present, it overrides the amount "Other"
  // gave row kSecondCashRow.
  if (macedonian) {
    // "Cash2" holds the same amount as "Other"; a file without it keeps what
    // "Other" gave rather than losing the amount.
    if (auto cash2 = ini.Find(kEnding, "Cash2"))
      doc.payments[kSecondCashRow].amount = *cash2;
    // Row 0 (cash) keeps an empty currency.
    for (int row = 1; row < kPaymentRows; ++row) {
      doc.payments[row].currency = ini.ReadString(kEnding, kPaymentKeys[row].currency, "");
    }
  }
  return result;
}

TReceiptFileRead ReadReceiptFile(const std::filesystem::path& path, int currentPrinterVersion) {
  TIniDocument ini;
  // ReadReceipt runs even when no file is found, so the result then holds only defaults and
  // fileFound tells the two cases apart.
  const bool found = ini.LoadFromFile(path);
  TReceiptFileRead result = ReadReceipt(ini, currentPrinterVersion);
  result.fileFound = found;
  AddLoadWarnings(ini, path, found, result.warnings);
  return result;
}

void WriteReceipt(TIniDocument& ini, const TReceiptDocument& receipt) {
  const bool macedonian = receipt.printerVersion == kPrinterVersionMacedonian;
  ini.WriteBool(kType, "ONLINE", receipt.online);
  ini.WriteBool(kType, "RETURN", receipt.isReturn);
  ini.WriteInteger(kType, "PRINTERVERSION", receipt.printerVersion);

  // Erasing first means removed footer lines or grid rows leave no stale keys behind.
  ini.EraseSection(kExtraLines);
  for (std::size_t i = 0; i < receipt.footerLines.size(); ++i) {
    ini.WriteString(kExtraLines, std::to_string(i), receipt.footerLines[i]);
  }

  // Absent optionals are written as false or an empty string, so a later read sees them as
  // present.
  ini.WriteBool(kMetadata, "PrintCustomerIdentifier",
                receipt.printCustomerIdentifier.value_or(false));
  ini.WriteString(kMetadata, "CustomerIdentifier", receipt.customerIdentifier.value_or(""));
  ini.WriteBool(kMetadata, "SendTransactionID", receipt.sendTransactionId.value_or(false));
  ini.WriteString(kMetadata, "TransactionID", receipt.transactionId.value_or(""));

  WriteGridSection<kReceiptColumns>(ini, kBillLines, receipt.lines, kReceiptLineRows, 0);

  // The Polish version writes the "Other" amount as well; in the Macedonian version the same cell
  // is written again below as "Cash2".
  for (int row = 0; row < kPaymentRows; ++row) {
    const PaymentKeys& keys = kPaymentKeys[row];
    if (keys.name)
      ini.WriteString(kEnding, keys.name, receipt.payments[row].name);
    ini.WriteString(kEnding, keys.amount, receipt.payments[row].amount);
  }
  ini.WriteString(kEnding, "Bonus", receipt.bonus);
  ini.WriteString(kEnding, "Cashier", receipt.cashier);
  ini.WriteString(kEnding, "CopyCount", receipt.copyCount);
  ini.WriteBool(kEnding, "ShortEnd", receipt.shortEnd);
  ini.WriteInteger(kEnding, "EndType", receipt.endType);
  ini.WriteInteger(kEnding, "CloseEx2", receipt.closeEx2);
  // In the Polish version, "Cash2" and the currency keys are not written. Any such keys already in
  // the file stay untouched, because WriteReceiptFile loads the old file first.
  if (macedonian) {
    ini.WriteString(kEnding, "Cash2", receipt.payments[kSecondCashRow].amount);
    for (int row = 1; row < kPaymentRows; ++row) {
      ini.WriteString(kEnding, kPaymentKeys[row].currency, receipt.payments[row].currency);
    }
  }
}

void WriteReceiptFile(const std::filesystem::path& path, const TReceiptDocument& receipt) {
  TIniDocument ini;
  // A missing file is not an error here; it starts an empty document.
  ini.LoadFromFile(path);
  WriteReceipt(ini, receipt);
  ini.SaveToFile(path);
}

}  // namespace kestra::documents
