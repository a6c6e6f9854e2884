// Copyright (c) 2026 Kestra workbench developers.
// The emulated printer's core: its state, the line, the receipts and what every family of
// commands may use.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "emulator/model_core_state.h"
#include "emulator/model_device_state.h"
#include "emulator/model_ecopy_state.h"
#include "emulator/model_fiscal_state.h"
#include "emulator/model_graphics_state.h"
#include "emulator/model_headers_state.h"
#include "emulator/model_media_state.h"
#include "emulator/model_reports_state.h"
#include "emulator/model_setup_state.h"
#include "emulator/model_special_state.h"
#include "emulator/paper_roll.h"
#include "emulator/receipt_rules.h"
#include "protocol/bytes.h"

namespace kestra::emulator {

using protocol::ByteString;

class TPrinterModel;

// The printer's lasting state: what a state file keeps between runs, each family's part a
// struct of its own (persisted by its own functions of the state file).
struct TPrinterState : TCoreState,
                       TSetupState,
                       THeadersState,
                       TReportsState,
                       TSpecialState,
                       TGraphicsState,
                       TMediaState,
                       TFiscalMemoryState,
                       TEcopyState,
                       TDeviceState {};

// One sale line of an open receipt.
struct TSaleLine {
  std::string name;             // as received (printer character set)
  std::int64_t quantity = 0;    // thousandths
  std::string unit;             // the unit typed after the quantity ("kg"), printer character set
  int rate = 0;                 // 0..6 = A..G
  std::int64_t price = 0;       // grosze
  std::int64_t gross = 0;       // grosze, price x quantity
  std::int64_t adjustment = 0;  // line discount (<0) or markup (>0), grosze
  std::string adjustmentText;   // "rabat 10%" etc. (UTF-8)
  bool storno = false;
  bool depositLine = false;  // a "P" line: returnable packaging, not taxed
  TDepositKind depositKind = TDepositKind::Taken;
  // Pharmacy lines ("$a", "^a"): the prescription, the patient's payment
  // (grosze, the rest is reimbursed) and the optional texts of "^a".
  bool pharmacy = false;
  std::string prescription;
  std::int64_t payment = 0;
  std::string secondName;
  std::string reimbursement;
};

// A deposit (returnable packaging) taken or returned in a receipt.
struct TDeposit {
  TDepositKind kind = TDepositKind::Taken;
  std::int64_t value = 0;
  std::string number;
  std::string quantity;
};

// A payment of a receipt (cash or another form).
struct TPayment {
  TPaymentForm form = TPaymentForm::Cash;
  std::string name;  // UTF-8
  std::int64_t amount = 0;
};

// The open receipt, if any.
struct TTransaction {
  // What was opened: a receipt ("$h", "$hk"), a pharmacy receipt ("$s"), an
  // invoice ("$h" with the invoice parameters) or a taxi receipt ("@th").
  enum class Kind { Receipt, Pharmacy, Invoice, Taxi };
  bool open = false;
  Kind kind = Kind::Receipt;
  std::string invoiceNumber;  // as received (printer character set)
  // Opened in the Macedonian form "n;0;<return>$h": the amount to pay is
  // rounded to half units, as the Macedonian receipt editor reckons it.
  bool macedonian = false;
  std::int64_t cashback = 0;  // paid out of the drawer with the card payments at the close
  std::vector<std::string> extraLines;
  std::vector<TSaleLine> lines;
  std::vector<std::string> additionalLines;  // "^t": printed under the sale lines
  std::vector<TDeposit> deposits;
  std::vector<TPayment> declaredPayments;
  TDiscountKind discountKind = TDiscountKind::None;
  std::int64_t discountValue = 0;  // hundredths of a percent or grosze
  std::string discountName;
};

// The transmission tunnel ("^x") and the notification flags ("^e"): the
// channels' waiting input and written output, and the console display.
struct TTunnelState {
  std::map<int, ByteString> input;   // device side -> workbench, waiting for a read
  std::map<int, ByteString> output;  // everything the workbench wrote, by channel
  bool consoleMode = false;
  ByteString display;             // bytes shown on the console display (printer code page)
  std::uint32_t mask = 0x1E0000;  // notifications enabled: the console's bits 17-20
  std::uint32_t events = 0;       // one-shot flags (bits 19, 20) not yet polled
};

// One answer the printer sends, with what it answers (for logs and faults).
struct TAnswer {
  enum class Kind { StatusByte, Packet, Xml };
  Kind kind = Kind::Packet;
  ByteString bytes;
};

// The printer every family of commands builds on: the line and the dispatch, the receipts and
// the other sales documents, the queries and programming, cash and reports, the display, the
// tunnel and the XML protocol; and what a family offers the others (declared here, defined by
// the family that owns it).
class TModelCore {
 public:
  // `now` gives the computer's clock (seconds since the epoch); tests pass a
  // fixed one.
  explicit TModelCore(std::function<std::time_t()> now = nullptr);
  virtual ~TModelCore() = default;

  std::vector<TAnswer> Feed(std::string_view bytes);
  // Forgets a partly received packet (a new connection starts clean).
  void ResetInput();
  // The bytes of a partly received packet held until its end comes.
  std::size_t PendingInputBytes() const { return frame_.size() + xml_.size(); }

  // Device conditions set by fault injection.
  void SetPaperOut(bool on) { paperOut_ = on; }
  void SetMechanismError(bool on) { mechanismError_ = on; }
  bool PaperOut() const { return paperOut_; }
  bool MechanismError() const { return mechanismError_; }
  // The next command (other than a status query) fails with this error number.
  void ForceErrorOnNextCommand(int code) { forcedError_ = code; }

  // The tunnel channels (printer_model_console.cpp): 99 the console, 98 the
  // second serial port. Bytes arriving from the device side wait for a "^x"
  // read and raise the channel's notification flag (bit 17 or 18).
  static constexpr int kConsoleChannel = 99;
  static constexpr int kSecondPortChannel = 98;
  void QueueTunnelInput(int channel, const ByteString& bytes);
  // Keys typed on the console keyboard: UTF-8, sent in the printer's code page.
  void TypeOnConsole(const std::string& utf8);
  // The console asks the workbench to open (bit 19) or close (bit 20) its console mode.
  void RequestConsoleMode(bool open);
  const TTunnelState& Tunnel() const { return tunnel_; }
  // What the console display shows since the console mode was opened (UTF-8),
  // and the same laid out as display rows of 20 characters (the last `rows`).
  std::string ConsoleText() const;
  std::vector<std::string> ConsoleScreen(std::size_t rows = 4) const;

  // The operator display, 2 rows of 20 characters (UTF-8): the console while
  // the console mode is on, a refused command's message in the error-handling
  // modes that show messages ("0#e", "2#e"), else the text of "$d" and "!d".
  static constexpr std::size_t kDisplayRows = 2;
  static constexpr std::size_t kDisplayColumns = 20;
  const std::vector<std::string>& DisplayRows() const { return displayRows_; }
  // Grows with every command carried out (anything that may change the
  // lasting state); the server saves the state file when it has moved.
  std::uint64_t StateRevision() const { return stateRevision_; }
  void MarkChanged() { ++stateRevision_; }
  // Grows whenever what the display shows changes.
  std::uint64_t DisplayRevision() const { return displayRevision_; }
  // Every display state since the last call, oldest first, so that a watcher
  // sees a message even when the next command of the same read replaced it
  // at once. Only the latest kMaxDisplayChanges are kept.
  std::vector<std::vector<std::string>> TakeDisplayChanges() {
    return std::exchange(displayChanges_, {});
  }
  static constexpr std::size_t kMaxDisplayChanges = 64;
  // Works out the display again after changes made outside Feed (Feed does it itself).
  void RefreshDisplay();

  const TPrinterState& State() const { return state_; }
  TPrinterState& MutableState() { return state_; }
  const TTransaction& Transaction() const { return tx_; }
  bool XmlProtocol() const;

  // The paper roll: the printed documents, in order; the latest kRollKept
  // at least (older ones are dropped in batches).
  static constexpr std::size_t kRollKept = 256;
  const std::vector<TPrintedDocument>& Roll() const { return roll_; }
  // Where a fault of the emulator itself (an unexpected exception in a
  // handler) is reported, one line each; standard error when none is set.
  void OnFault(std::function<void(const std::string& line)> hook) {
    faultReport_ = std::move(hook);
  }
  // Called after every printed document (the roll file writer hooks in here).
  void OnPrinted(std::function<void(const TPrintedDocument&)> hook) { printed_ = std::move(hook); }

  // The printer's clock now (seconds since the epoch, local broken-down by the caller).
  std::time_t PrinterTime() const;
  // The printer's date now (local).
  std::chrono::year_month_day PrinterDate() const;

 protected:
  // The per-rate sales and VAT lines and "Suma PTU" of a fiscal printout.
  void PrintTaxSummary(TDocumentBuilder& b,
                       const std::array<std::int64_t, kRateCount>& byRate) const;
  struct TCommand {
    std::vector<std::string> params;
    std::string mnemonic;
    std::string rest;
    std::string body;
  };
  struct TResult {
    int error = 0;
    ByteString answer;  // a full packet, empty when the command answers nothing
  };

  void HandleByte(char b, std::vector<TAnswer>& out);
  void HandleFrame(const ByteString& frame, std::vector<TAnswer>& out);
  void HandleXml(const ByteString& packet, std::vector<TAnswer>& out);
  // A command the printer knows: its mnemonic and the handler that answers it.
  struct TCommandEntry {
    const char* mnemonic;
    TResult (*run)(TPrinterModel& model, const TCommand& c);
  };
  // The command whose mnemonic stands at `pos` of `body`, the longest that
  // fits; nullptr when none does. The command table is the final model's.
  virtual const TCommandEntry* FindCommand(std::string_view body, std::size_t pos) const = 0;
  virtual TResult Execute(const TCommand& c) = 0;
  void Finish(const TCommand* c, TResult r, bool statusQuery, std::vector<TAnswer>& out);

  // Lines, texts, deposits and payments of the open receipt.
  std::size_t TransactionEntries() const;
  void ReportFault(const std::string& what);

  unsigned char EnqByte() const;
  unsigned char DleByte() const;

  // Commands.
  TResult LastError(const TCommand& c);
  TResult ErrorMode(const TCommand& c);
  TResult SetClock(const TCommand& c);
  TResult ReadClock(const TCommand& c);
  TResult SetRates(const TCommand& c);
  TResult CashStatus(const TCommand& c, bool rateMarkersU);
  TResult CashCounters(const std::string& kind);
  TResult Version(const TCommand& c);
  TResult VersionHalvern(const TCommand& c);
  TResult Info(const TCommand& c);
  TResult Configuration(const TCommand& c);
  TResult Header(const TCommand& c);
  TResult ReadHeader(const TCommand& c);
  TResult BeginReceipt(const TCommand& c);
  // `depositRates`: a PTU beginning with "P" makes a deposit line (every
  // layout except the Kosovo one).
  TResult ReceiptLine(const TCommand& c, bool depositRates = true);
  // Adds a line to the open receipt. A storno needs an earlier line (no storno
  // itself) that `undoes` accepts for it; kStorno when there is none.
  TResult AddSaleLine(
      TSaleLine line, bool storno,
      const std::function<bool(const TSaleLine& earlier, const TSaleLine& undo)>& undoes);
  TResult DepositOrDrawer(const TCommand& c);
  TResult EndOrCancel(const TCommand& c);
  TResult EndWithForms1(const TCommand& c);
  TResult EndWithForms2(const TCommand& c);
  TResult PaymentForm(const TCommand& c);
  TResult DiscountOrFiscalize(const TCommand& c);
  TResult CashInOut(const TCommand& c, bool in);
  TResult DailyReport(const TCommand& c);
  TResult DatabaseCheck(const TCommand& c);
  TResult NonFiscal(const TCommand& c);
  TResult ExtendedStatus();
  // Transmission tunnel and notifications (printer_model_console.cpp).
  // The operator display (printer_display.cpp).
  TResult DisplayCommand(const TCommand& c);
  TResult DisplayLines(const TCommand& c);
  std::string DisplayRowText(const std::string& printerText) const;
  void ShowError(int code);
  bool ErrorsOnDisplay() const { return state_.errorMode == 0 || state_.errorMode == 2; }
  TResult TunnelCommand(const TCommand& c);
  TResult Notifications(const TCommand& c);
  std::uint32_t PendingNotifications() const;
  // Whether the open receipt takes a discount or a line of its own: 0 when it
  // does, else the error (none open, a pharmacy receipt, or with
  // `beforePayments` payments already declared).
  int OpenSaleError(bool beforePayments) const;
  // Sales commands beyond the plain receipt (sales_documents.cpp, sales_closings.cpp).
  TResult BeginInvoice(const TCommand& c);
  TResult InvoiceOptions(const TCommand& c);
  TResult BeginReceiptKenya(const TCommand& c);
  TResult BeginReceiptCustomer(const TCommand& c);
  TResult BeginPharmacy(const TCommand& c);
  // Opens a receipt of `kind` with the `k` lines of `c` and, for a customer
  // type 1..3, the customer id that follows them, printed with its label.
  TResult BeginWithCustomer(const TCommand& c, int k, TCustomerId customerId,
                            TTransaction::Kind kind);
  TResult PharmacyLine(const TCommand& c);
  TResult SaleLine(const TCommand& c);
  TResult SaleLineCoded(const TCommand& c);
  TResult BuyerIdentifier(const TCommand& c);
  TResult EndSales(const TCommand& c);
  TResult EndInvoice(const TCommand& c);
  TResult EndPharmacy(const TCommand& c);
  TResult Payment(const TCommand& c);
  TResult PaymentWithAuthorization(const TCommand& c);
  TResult EndWithForms(const TCommand& c, int variant);
  // Runs a closing command; when it printed a receipt, the card cashback
  // leaves the drawer and the printout defined by "@ws" follows the receipt.
  TResult AfterClose(const std::function<TResult()>& close);
  TResult InvoiceKid(const TCommand& c);
  TResult SubtotalDiscount(const TCommand& c);
  TResult Advance(const TCommand& c);
  TResult RateGroupDiscount(const TCommand& c);
  TResult SingleLineReceipt(const TCommand& c);
  TResult EftSlip(const TCommand& c, bool refund);
  TResult CashReturn(const TCommand& c, bool deposit);
  TResult PrintoutAfterReceipt(const TCommand& c);
  TResult AdditionalLines(const TCommand& c);
  TResult ItemDiscount(const TCommand& c);
  TResult VerifyInvoice(const TCommand& c);
  TResult Taxi(const TCommand& c);

 protected:
  // A UTF-8 text in the printer's code page, as if it came in a command.
  std::string ToPrinter(const std::string& utf8) const;

  // Closing a receipt, shared by "$e", "$x" and "$y".
  struct TClose {
    std::string cashier;
    std::vector<std::string> footer;
    TDiscountKind discountKind = TDiscountKind::None;
    std::int64_t discountValue = 0;
    std::string discountName;
    std::int64_t total = 0;
    std::vector<TPayment> payments;      // as given by the command (declared ones are added)
    std::optional<std::int64_t> change;  // the change the command states, if any
    std::string systemNumber;
  };
  int CloseReceipt(TClose close);
  // What a cancellation carries: how the printout ends (0 and 1 feed the
  // paper, 2 prints the header of the next receipt), the optional cash desk
  // and cashier names and the system number.
  struct TCancel {
    int endMode = 0;
    std::string cashRegister;
    std::string cashier;
    std::string systemNumber;
  };
  int CancelReceipt(const TCancel& cancel);
  // A printed receipt counted: its sales by rate in the day's totals, `cashIn`
  // in the drawer.
  void CountSale(const std::array<std::int64_t, kRateCount>& byRate, std::int64_t cashIn);
  // 0 when the totalizers, the receipt counter and the drawer can take that
  // sale, else the overflow error the printer reports.
  int SaleFits(const std::array<std::int64_t, kRateCount>& byRate, std::int64_t cashIn) const;
  // A receipt printout begun (the header, the lines of the opening, a rule)
  // and finished (the code, the unique number; the receipt is then over).
  TDocumentBuilder ReceiptPrintout();
  void FinishReceiptPrintout(TDocumentBuilder& b, std::int64_t total);
  // The deposits of the open receipt ("$d" commands and "P" lines), taken
  // and returned, each net of its cancellations.
  std::array<std::int64_t, 2> NetDeposits() const;
  // Prints the receipt `close` ends with the sums worked out for it.
  void PrintReceipt(const TClose& close, const rules::TClosingSums& sums,
                    const std::vector<TPayment>& payments);
  // The net deposits of one direction already registered in the open receipt
  // ("$d" commands and "P" lines): taken (kinds 6 and 7) or returned (10 and
  // 11); nullopt when none of that direction was registered.
  std::optional<std::int64_t> RegisteredDeposits(bool taken) const;
  int CanPrint() const;
  void Print(TPrintedDocument doc);
  void PrintHeader(TDocumentBuilder& b, const std::string& title, std::uint32_t titleStyle);
  std::array<std::int64_t, kRateCount> SubtotalByRate() const;
  std::string DateText(bool withSeconds) const;
  std::string ReceiptTitle() const;
  // A text of a command (printer code page) as UTF-8 for the printout.
  std::string FromPrinter(const std::string& text) const;
  // A payment form's printed name, followed by the command's text for it (if any).
  std::string PaymentName(TPaymentForm form, const std::string& text) const;

  std::function<std::time_t()> now_;
  TPrinterState state_;
  TTransaction tx_;
  std::vector<TPrintedDocument> roll_;
  std::function<void(const TPrintedDocument&)> printed_;
  std::function<void(const std::string&)> faultReport_;
  bool paperOut_ = false;
  bool mechanismError_ = false;
  int forcedError_ = 0;
  // Non-fiscal printout being printed ("$w").
  std::optional<TDocumentBuilder> nonFiscal_;
  int nonFiscalId_ = 0;
  // The printout after every receipt ("@ws"): the lines in force and the
  // definition being received.
  std::vector<std::string> afterReceipt_;
  std::optional<std::map<int, std::string>> afterReceiptDraft_;
  // Article database check ("#b").
  bool databaseCheck_ = false;
  std::map<std::string, int> database_;
  // Transmission tunnel channels and notification flags.
  TTunnelState tunnel_;
  // The operator display: the rows the display commands wrote, the message
  // of a refused command shown over them, and what the display shows now.
  std::array<std::string, kDisplayRows> displayText_{};
  std::vector<std::string> errorRows_;
  std::vector<std::string> displayRows_ = std::vector<std::string>(kDisplayRows);
  std::uint64_t displayRevision_ = 0;
  std::vector<std::vector<std::string>> displayChanges_;
  std::uint64_t stateRevision_ = 0;

  // Receiver state.
  bool inFrame_ = false;
  bool sawEsc_ = false;
  ByteString frame_;
  ByteString xml_;
  // The barcode printout being built ("$w" with the barcode lines).
  std::optional<TDocumentBuilder> barcode_;

  // What the families offer each other and the core (each defined by its family).
  virtual TResult Fiscalize(const TCommand& c) = 0;
  virtual void ApplyDuePreparedRates() = 0;
  virtual void PrintHeaderLines(TDocumentBuilder& b) const = 0;
  virtual void LogEvent(const std::string& text, int fiscalBit = -1, int softwareKind = 0,
                        bool configuration = false) = 0;
  virtual void PrintSums(TDocumentBuilder& b, const std::array<std::int64_t, kRateCount>& totals,
                         const std::array<TTaxRate, kRateCount>& rates, int receipts, int cancelled,
                         std::uint32_t style) const = 0;
  virtual void PrintGraphics(TDocumentBuilder& b) const = 0;
  virtual void PrintGraphicHeader(TPrintedDocument& doc) const = 0;
  virtual void CustomerDisplayCommand(int kind, const TCommand& c) = 0;
  virtual TResult FiscalMemoryReadout(const TCommand& c) = 0;
  virtual void AppendDailyFiscalRecord(const TPrinterState::TDailyRecord& report) = 0;
  virtual void AppendRatesFiscalRecord() = 0;
  virtual void AppendServiceFiscalRecord(int reason) = 0;
  virtual void AppendCurrencyFiscalRecord(const std::string& when, const std::string& name,
                                          std::int64_t rate) = 0;
  virtual void KeepInProtectedMemory(const TPrintedDocument& doc) = 0;
  virtual std::uint32_t PeriodicReportStatusBits() = 0;
  virtual TResult Events(const TCommand& c) = 0;
  virtual void RememberLastReceipt(int receiptState, std::int64_t total) = 0;
  virtual void LogTransmission(const ByteString& body) = 0;
  virtual bool DrawerOpen() const = 0;
};

// A text word-wrapped onto `rows` rows of `columns` characters (UTF-8),
// what does not fit left out; always `rows` rows.
std::vector<std::string> WrapDisplayText(const std::string& utf8, std::size_t columns,
                                         std::size_t rows);

// Whether the printer keeps `value` as configuration value `number` (value 5
// selects the protocol: 0, 1 or 2).
bool ConfigValueFits(int number, const std::string& value);

// Rate letter and texts.
char RateLetter(int index);
// The rate as "23.00", or the exempt / unused marker of the "#s" ("100.00",
// "101.00") or "#u" ("98.99", "99.99") answers.
std::string RateAnswerText(const TTaxRate& rate, bool markersU);

}  // namespace kestra::emulator
