// Copyright (c) 2026 Kestra workbench developers.
// The emulated HALVERN printer: its state and the answers it gives, no I/O.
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

#include "emulator/paper_roll.h"
#include "emulator/receipt_rules.h"
#include "protocol/bytes.h"

namespace kestra::emulator {

using protocol::ByteString;

// One tax rate slot (A..G): a percentage in hundredths, exempt, or unused.
struct TTaxRate {
  enum class Kind { Percent, Exempt, Unused };
  Kind kind = Kind::Unused;
  int hundredths = 0;  // 2300 = 23.00 %
};

// The printer's lasting state: what a state file keeps between runs.
struct TPrinterState {
  // Seconds added to the computer's clock to get the printer's clock.
  std::int64_t clockOffset = 0;
  std::array<TTaxRate, kRateCount> rates{};
  std::vector<std::string> header;  // Windows-1250 lines
  bool fiscal = true;
  std::string nip = "123-456-32-18";
  std::string uniqueNumber = "EMU 00000001";
  std::string modelName = "HALVERN EMU";
  std::string softwareVersion = "1.00";
  int printoutNumber = 0;  // every printed document
  int receiptNumber = 0;   // fiscal receipts, never reset
  int dailyReceipts = 0;   // since the last daily report
  int dailyCancelled = 0;
  std::array<std::int64_t, kRateCount> dailyTotals{};  // grosze per rate
  std::int64_t cash = 0;                               // grosze in the drawer
  int dailyReports = 0;                                // records in the fiscal memory
  std::string lastRecordDate = "26;1;1";               // YY;MM;DD of the last fiscal record
  int ramResets = 1;
  std::map<int, std::string> config{{5, "0"}};  // configuration values; 5 selects the protocol
  // Code page of the texts in commands: 0 Windows-1250, 1 ISO 8859-2,
  // 2 Mazovia (the workbench's default), 3 CP852.
  int characterSet = 2;
  int errorMode = 0;  // the n of the last "n#e"
  int lastError = 0;
  bool lastCommandOk = true;
  bool lastTransactionOk = true;
  int drawerOpenings = 0;
  int beeps = 0;

  // The setting-up pages: clock, tax rates, currency, fiscalization, display, printing, network and
  // online-service settings (model_setup.cpp).
  bool training = false;  // fiscalized in RAM only: the training mode
  bool readOnly = false;  // the fiscal mode ended: nothing fiscal is done any more
  int rateChanges = 0;    // rate changes written to the fiscal memory
  // Rates prepared to be programmed by the printer itself at `preparedAt` ("YY;MM;DD;HH;NN").
  bool ratesPrepared = false;
  std::string preparedAt;
  std::array<TTaxRate, 6> preparedRates{};
  // The other settings of the setting-up commands by name ("cutter", "server.1", ...).
  std::map<std::string, std::string> settings;

  // The printer parameter page and its catalogue (model_parameters.cpp).

  // The printout header pages (model_headers.cpp).
  // The structured header of the on-line printers ("#a"/"!a", read with "^h"):
  // per line its alignment (0 left, 1 centre, 2 right), attribute bits (1
  // bold, 2 double height, 4 double width, 8 inverse, 16/32 quadruple height
  // and width) and fields of kinds 1..8, texts in Windows-1250. Which of the
  // two headers is printed: the one programmed last.
  struct THeaderField {
    int kind = 8;
    std::string text;
  };
  struct THeaderLine {
    int alignment = 1;
    int attributes = 0;
    std::vector<THeaderField> fields;
  };
  std::vector<THeaderLine> structuredHeader = {
      {1, 0, {{1, "KESTRA EMULATOR SP. Z O.O."}}},
      {1, 0, {{7, "ul. Drukarska"}, {4, "1"}}},
      {1, 0, {{2, "00-950"}, {3, "Warszawa"}}},
  };
  bool structuredHeaderTenLines = false;
  bool structuredHeaderPrinted = false;

  // The report, cash, cashier and article database pages (model_reports.cpp).
  // One daily report as the fiscal memory keeps it: a periodic report sums these.
  struct TDailyRecord {
    int number = 0;
    std::string date;  // YYYY-MM-DD
    std::array<std::int64_t, kRateCount> totals{};
    std::array<TTaxRate, kRateCount> rates{};
    int receipts = 0;
    int cancelled = 0;
  };
  std::vector<TDailyRecord> dailyRecords;  // the latest kDailyRecordsKept
  std::int64_t recordedSales = 0;          // every daily record's sales together
  // The event log: what the printer did, numbered; the latest kEventsKept.
  struct TEvent {
    int number = 0;
    std::string time;            // YYYY-MM-DD HH:MM:SS
    std::string text;            // UTF-8
    int fiscalBit = -1;          // the bit of the fiscal memory selection, -1 none
    int softwareKind = 0;        // the software events' item, 0 only under "all"
    bool configuration = false;  // listed among the configuration changes
  };
  std::vector<TEvent> events;
  int eventNumber = 0;
  // Cashiers: the list (printer code page), who is logged in, the shift's start.
  struct TCashier {
    std::string name;
    std::string password;
  };
  std::vector<TCashier> cashiers;
  std::string cashier;  // empty: nobody logged in
  std::string cashDesk;
  std::int64_t shiftSalesStart = 0;  // recordedSales + the day's sales at the shift's start
  int shiftReceiptsStart = 0;
  std::int64_t shiftCashIn = 0;
  std::int64_t shiftCashOut = 0;
  int shiftNumber = 1;
  std::string nextInspection;  // YYYY-MM-DD, empty until confirmed
  std::string serviceman;

  // The specialised families' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3, tunnelling and the
  // second port (model_special.cpp).
  // Concessions of the ticket printer; `sold` and `granted` (grosze) count the day's tickets
  // until a daily report takes them into `reportConcessions`.
  struct TConcession {
    int index = 0;
    int group = 0;
    std::int64_t value = 0;  // hundredths of a percent, or grosze when `amount`
    bool amount = false;
    std::string name;  // printer code page
    int sold = 0;
    std::int64_t granted = 0;
  };
  std::vector<TConcession> concessions;
  std::map<int, std::string> concessionGroups;
  struct TReportConcession {
    int tickets = 0;
    std::int64_t granted = 0;
  };
  std::map<int, std::map<int, TReportConcession>> reportConcessions;  // report -> index -> sums
  int concessionsDay = 0;  // the daily report the day's counts will belong to
  // Pharmacy: remembered drug evaluations and descriptions, by name (printer code page).
  struct TDrugEvaluation {
    std::string form, package, ptu;
    std::int64_t fee = 0, quantity = 0, price = 0, vat = 0;
  };
  std::map<std::string, TDrugEvaluation> drugEvaluations;
  std::map<std::string, std::vector<std::string>> drugDescriptions;
  // The article database ("$kP", checked by "?a"), by code or EAN.
  struct TArticle {
    std::string name, ptu;
    std::int64_t price = 0;
  };
  std::map<std::string, TArticle> articles;
  // Discount rules by EAN: validity (YYYY-MM-DD), price, promotion and its limit.
  struct TDiscountRule {
    std::string from, to, promotion;
    std::int64_t price = 0, limit = 0;
  };
  std::map<std::string, TDiscountRule> discountRules;
  // The other settings of these families by name ("serial2.density", "fwupd.state", ...).
  std::map<std::string, std::string> specialSettings;

  // The printer graphic pages: program, delete, show, hide, read back and checksum graphics, the
  // graphic header and the list of programmed numbers (model_graphics.cpp).
  // The type whose limits apply (a name of the graphic pages' device list).
  std::string graphicType = "KORAL [80 mm]";
  // The programmed graphics by number, as their graphic text; the hidden ones are not printed.
  std::map<int, std::string> graphics;
  std::set<int> hiddenGraphics;
  // The graphic header: the bitmap file's bytes and its alignment (0 centre, 1 left, 2 right).
  std::string graphicHeader;
  int graphicHeaderAlignment = 0;

  // The customer display pages: animations, adverts, play lists and the graphic display
  // (model_media.cpp).
  // Stored animations: the name as sent (printer code page) and the file's bytes.
  struct TAnimation {
    std::string name;
    std::string data;
  };
  std::vector<TAnimation> animations;
  std::string activeAnimation;  // empty: no animation is shown
  // Advert pictures by object number, as the "@AO" picture text came.
  std::map<int, std::string> advertPictures;
  // Advert processes in the order they came: type, then the thirteen numbers of "@AP".
  struct TAdvertProcess {
    int type = 0;
    std::array<std::int64_t, 13> values{};
  };
  std::vector<TAdvertProcess> advertProcesses;
  // Play list entries by index: active, then the sixteen numbers of "@ALI" after the index;
  // the settings of "@AL" the same way.
  struct TPlayListEntry {
    bool active = false;
    std::array<std::int64_t, 16> values{};
  };
  std::map<int, TPlayListEntry> playList;
  std::optional<TPlayListEntry> playListSettings;

  // The fiscal memory readout (model_fiscal.cpp).
  // One record of the fiscal memory: what the printer wrote there and when.
  struct TFiscalRecord {
    enum class Kind { DailyReport, Rates, RamReset, Service, CurrencySetting, CurrencyChange };
    Kind kind = Kind::DailyReport;
    int number = 0;    // from 1, in the order written
    std::string time;  // YYYY-MM-DD HH:MM:SS
    // The daily report's or the RAM reset's number; the service event's reason.
    int counter = 0;
    // A daily report: its day's counts, the printer's counters after it, and
    // the time the day's sales began (the report before it).
    int receipts = 0;
    int cancelled = 0;
    int printouts = 0;
    int lastReceipt = 0;
    int lastPrintout = 0;
    int ramResets = 0;
    std::array<std::int64_t, kRateCount> sales{};     // grosze per rate
    std::array<std::int64_t, kRateCount> taxSoFar{};  // every report's VAT up to this one
    std::int64_t salesSoFar = 0;
    std::string salesFrom;  // YYYY-MM-DD HH:MM:SS
    // A daily report's and a rate change's rates.
    std::array<TTaxRate, kRateCount> rates{};
    // A currency change: the new currency, when it takes effect
    // ("YY;MM;DD;HH;NN") and its rate in ten-thousandths.
    std::string currency;
    std::string when;
    std::int64_t exchangeRate = 0;
  };
  std::vector<TFiscalRecord> fiscalMemory;  // the latest kFiscalRecordsKept
  int fiscalRecordNumber = 0;               // the number of the last record written
  std::array<std::int64_t, kRateCount> fiscalTaxSoFar{};
  std::int64_t fiscalSalesSoFar = 0;
  bool currencyChangePending = false;  // the last currency setting has not yet taken effect

  // The periodic report readout and the electronic copy and protected memory pages
  // (model_ecopy.cpp).
  // A printed document as the electronic copy and the protected memory keep it:
  // its JPK id (the printout number here), when it was printed and its lines.
  struct TStoredDocument {
    int jpkId = 0;
    TDocumentKind kind = TDocumentKind::Receipt;
    std::string time;  // YYYY-MM-DD HH:MM:SS
    std::vector<TPrintLine> lines;
  };
  std::vector<TStoredDocument> protectedMemory;  // the latest kProtectedMemoryKept

  // The invoice and pharmacy receipt documents of the document editors and the generator
  // (model_documents.cpp).

  // The status, information and device control pages (model_device.cpp).
  std::int64_t paperMm = 0;         // printed since the last "@p2/"
  int paperCountedUpTo = 0;         // the printout number the paper count has reached
  std::int64_t drawerOpenedAt = 0;  // printer clock of the last "1$d"; 0: closed
  std::string onlineApiKey;         // the AES-256 key of "?NAAK" (base64), made at the first read
  int certificateSize = 0;          // bytes of the server certificate "@NASCP" installed; 0: none
  // The online-service settings as last programmed, by "<params><mnemonic>"
  // ("1@EPAR"): the fields as they came.
  std::map<std::string, std::string> onlineSettings;
  int restarts = 0;
};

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
  int form = 0;      // 0 cash, other payment form numbers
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

// The emulated printer. Feed it the bytes that arrive on the line, in pieces
// of any size; it returns the answers to send back, in order. Not thread-safe:
// the transport owns it and serialises calls.
class TPrinterModel {
 public:
  // `now` gives the computer's clock (seconds since the epoch); tests pass a
  // fixed one.
  explicit TPrinterModel(std::function<std::time_t()> now = nullptr);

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

  // State file: JSON text of TPrinterState. Load raises std::runtime_error
  // with a Polish message on a malformed text and leaves the state untouched.
  std::string SaveStateJson() const;
  void LoadStateJson(const std::string& json);

 private:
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
  TResult Execute(const TCommand& c);
  // A command the printer knows: its mnemonic and the handler that answers it.
  struct TCommandEntry {
    const char* mnemonic;
    TResult (*run)(TPrinterModel& model, const TCommand& c);
  };
  static const TCommandEntry kCommands[];
  // The command whose mnemonic stands at `pos` of `body`, the longest that
  // fits; nullptr when none does.
  static const TCommandEntry* FindCommand(std::string_view body, std::size_t pos);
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
  // Sales commands beyond the plain receipt (printer_model_sales.cpp).
  TResult BeginInvoice(const TCommand& c);
  TResult InvoiceOptions(const TCommand& c);
  TResult BeginReceiptKenya(const TCommand& c);
  TResult BeginReceiptCustomer(const TCommand& c);
  TResult BeginPharmacy(const TCommand& c);
  // Opens a receipt of `kind` with the `k` lines of `c` and, for a customer
  // type 1..3, the customer id that follows them, printed with its label.
  TResult BeginWithCustomer(const TCommand& c, int k, int customerType, TTransaction::Kind kind);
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

  // The setting-up pages: clock, tax rates, currency, fiscalization, display, printing, network and
  // online-service settings (model_setup.cpp).
  TResult Fiscalize(const TCommand& c);
  TResult FiscalizeOnline(const TCommand& c);
  TResult EndFiscalMode(const TCommand& c);
  TResult PreparedRates(const TCommand& c);
  // Programs the prepared rates once their time has come (and the day's sales allow it).
  void ApplyDuePreparedRates();
  TResult ConcessionMethod(const TCommand& c);
  TResult ExchangeRate(const TCommand& c);
  TResult CurrencyChange(const TCommand& c);
  TResult DisplaySettings(const TCommand& c);
  TResult CutterAndFeed(const TCommand& c);
  TResult ServerAddress(const TCommand& c, bool read);
  TResult Certificates(const TCommand& c, bool withTime);
  TResult CertificateFile(const TCommand& c, bool read);
  TResult MacNumber(const TCommand& c);
  TResult UsbSettings(const TCommand& c, bool read);
  TResult NetworkAddresses(const TCommand& c);
  TResult NetworkService(const TCommand& c);
  TResult SerialNumber(const TCommand& c);
  TResult AutoPowerOff(const TCommand& c);
  TResult ActivityMonitor(const TCommand& c, bool read);
  TResult SettingsOnly(const TCommand& c, const char* key, std::size_t fields);
  TResult ProducerData(const TCommand& c);
  TResult Language(const TCommand& c);
  // Whether a printer whose fiscal mode ended still takes the command.
  static bool AllowedWhenReadOnly(const std::string& mnemonic);
  // A one-page printout of the setting-up commands: title and lines (UTF-8).
  void PrintSetupNote(const std::string& title, const std::vector<std::string>& lines);

  // The printer parameter page and its catalogue (model_parameters.cpp).

  // The printout header pages (model_headers.cpp).
  TResult StructuredHeader(const TCommand& c, bool tenLines);
  TResult ReadStructuredHeader(const TCommand& c);
  // The header lines of a printout, the one programmed last, with their
  // alignment and the attributes the roll can show.
  void PrintHeaderLines(TDocumentBuilder& b) const;

  // The report, cash, cashier and article database pages (model_reports.cpp).
 public:
  static constexpr std::size_t kDailyRecordsKept = 1830;
  static constexpr std::size_t kEventsKept = 1000;
  static constexpr std::size_t kMaxCashiers = 16;
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string ReportsStateJson(const TPrinterState& s);
  static void LoadReportsStateJson(const std::string& json, TPrinterState& s);

 private:
  void LogEvent(const std::string& text, int fiscalBit = -1, int softwareKind = 0,
                bool configuration = false);
  std::int64_t SalesSoFar() const;
  void StartShift();
  // The per-rate sales, VAT, total and counters of a report.
  void PrintSums(TDocumentBuilder& b, const std::array<std::int64_t, kRateCount>& totals,
                 const std::array<TTaxRate, kRateCount>& rates, int receipts, int cancelled,
                 std::uint32_t style) const;
  TResult CashStateReport(const TCommand& c);
  TResult ShiftReport(const TCommand& c);
  TResult ShiftFormsReport(const TCommand& c, bool second);
  TResult PeriodicReport(const TCommand& c);
  TResult MonthlyReport(const TCommand& c);
  TResult SettlementReport(const TCommand& c);
  // Prints daily records as a periodic report: their sums, and each of them when `listRecords`.
  TResult PrintPeriodic(const std::string& title, bool fiscal, bool listRecords,
                        const std::string& range,
                        std::vector<const TPrinterState::TDailyRecord*> records);
  TResult EventsOrInspection(const TCommand& c);
  TResult NonResettingDailyReport(const TCommand& c);
  TResult Descriptors(const TCommand& c, bool query);
  TResult Cashier(const TCommand& c);
  TResult CashierLogout(const TCommand& c);
  TResult ArticleQuery(const TCommand& c);
  TResult ArticleClear(const TCommand& c);
  TResult ConfigurationChanges(const TCommand& c);
  TResult TestAllPrintouts(const TCommand& c);
  std::size_t articleCursor_ = 0;
  std::size_t cashierCursor_ = 0;
  std::vector<TPrinterState::TEvent> changeList_;
  std::size_t changeCursor_ = 0;
  std::optional<TDocumentBuilder> barcode_;

  // The specialised families' pages: pharmacy, tickets, VRAD, Kosowo, SDF-3, tunnelling and the
  // second port (model_special.cpp).
 public:
  // Which printer family the model is: the commands of the other families are refused as that
  // printer refuses them. None is the plain printer.
  enum class TFamily { None, Pharmacy, Ticket, Vrad, Kosowo, Sdf3 };
  static std::optional<TFamily> FamilyOfName(std::string_view name);
  void SetFamily(TFamily family);
  TFamily Family() const { return family_; }
  static std::string SpecialStateJson(const TPrinterState& s);
  static void LoadSpecialStateJson(const std::string& json, TPrinterState& s);
  static constexpr std::size_t kMaxConcessions = 200;
  static constexpr std::size_t kMaxArticles = 10000;
  static constexpr std::size_t kMaxDrugEvaluations = 100;

 private:
  // Every command of these families, by mnemonic.
  TResult Special(const TCommand& c);
  // "#s" of the concession queries (110 - 117) and the ownership type (211); nothing for others.
  std::optional<TResult> SpecialStatus(const TCommand& c);
  // "^x" with the second port's loopback plug of the family printers.
  TResult TunnelWithSecondPort(const TCommand& c);
  TResult TicketLine(const TCommand& c);
  TResult TicketQuery(int code, const TCommand& c);
  TResult TicketReport(const TCommand& c);
  TResult Pharmacy(const TCommand& c);
  TResult DiscountRules(const TCommand& c);
  TResult ArticleDatabase(const TCommand& c);
  TResult ServiceGroup(const TCommand& c);
  TResult SecondPort(const TCommand& c);
  TResult OnlineReadout(const TCommand& c);
  // Moves the day's concession counts to the daily report made since.
  void SyncConcessionDay();
  // A non-fiscal printout of these families: title and lines (UTF-8).
  void PrintSpecialNote(const std::string& title, const std::vector<std::string>& lines);
  TFamily family_ = TFamily::None;
  std::size_t ticketItemLine_ = 0;    // the open ticket item's line + 1; 0: none open
  std::vector<int> concessionRange_;  // reports still to answer of "114#s"
  std::string articleCursor2_;        // the last code answered by "$kG"
  std::string articleRangeEnd_;
  std::vector<std::string> drugList_;  // the lines of the drug list being evaluated ("@r")

  // The printer graphic pages: program, delete, show, hide, read back and checksum graphics, the
  // graphic header and the list of programmed numbers (model_graphics.cpp).
 public:
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string GraphicsStateJson(const TPrinterState& s);
  static void LoadGraphicsStateJson(const std::string& json, TPrinterState& s);

 private:
  // "^f" and "^F" (the number after CR): program, delete, show, hide, checksum, read, and the
  // graphic header's "0^f" / "1^f".
  TResult Graphic(const TCommand& c, bool longForm);
  // "?f": the programmed numbers.
  TResult ProgrammedGraphics(const TCommand& c);
  // The shown graphics at the top of a receipt.
  void PrintGraphics(TDocumentBuilder& b) const;
  // A graphic or header arriving in pieces.
  struct TGraphicUpload {
    bool active = false;
    bool header = false;
    int number = 0;
    long long total = 0;
    std::string data;
  };
  TGraphicUpload graphicUpload_;

  // The customer display pages: animations, adverts, play lists and the graphic display
  // (model_media.cpp).
 public:
  static constexpr std::size_t kMaxAnimations = 16;
  static constexpr std::size_t kMaxAnimationBytes = 4 * 1024 * 1024;  // all of them together
  static constexpr std::size_t kMaxAdvertProcesses = 40 * 4 * 8;
  static constexpr int kMaxPlayListEntries = 100;
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string MediaStateJson(const TPrinterState& s);
  static void LoadMediaStateJson(const std::string& json, TPrinterState& s);
  // What the graphic customer display shows, in one line (UTF-8).
  std::string CustomerDisplayText() const;
  // Every customer display state since the last call, oldest first (the latest
  // kMaxDisplayChanges).
  std::vector<std::string> TakeCustomerDisplayChanges() {
    return std::exchange(customerDisplayChanges_, {});
  }

 private:
  TResult Animation(const TCommand& c);
  TResult AnimationUpload(const TCommand& c);
  TResult AdvertPicture(const TCommand& c);
  TResult AdvertProcess(const TCommand& c);
  TResult AdvertClear(const TCommand& c);
  TResult PlayListEntry(const TCommand& c);
  TResult PlayListSettings(const TCommand& c);
  // "4$d", "98$d", "99$d" and "200;<mask>$d" on the customer display.
  void CustomerDisplayCommand(int kind, const TCommand& c);
  void NoteCustomerDisplay();
  // An upload under way: its name, declared size and the bytes so far.
  struct TPendingUpload {
    std::string name;
    std::size_t size = 0;
    std::string data;
  };
  std::optional<TPendingUpload> upload_;
  // A picture text under way, by object number.
  std::map<int, std::string> pictureDraft_;
  enum class TCustomerMode { Cash, Text, Picture };
  TCustomerMode customerMode_ = TCustomerMode::Cash;
  std::array<std::string, 4> customerLines_{};  // UTF-8
  unsigned customerInverse_ = 0;
  std::string customerShown_;
  std::vector<std::string> customerDisplayChanges_;

  // The fiscal memory readout (model_fiscal.cpp).
 public:
  static constexpr std::size_t kFiscalRecordsKept = 8192;
  // The state of the fiscal memory as a JSON text, and back (std::runtime_error on a bad one).
  static std::string FiscalMemoryStateJson(const TPrinterState& s);
  static void LoadFiscalMemoryStateJson(const std::string& json, TPrinterState& s);
  // A RAM reset done at the printer's keyboard (service mode): the day's
  // totals and counters cleared and the reset written to the fiscal memory.
  // False (nothing done) while a receipt is open.
  bool ResetRam(int reason = 1);
  // Whether "<code>#s" belongs to the fiscal memory readout.
  static bool IsFiscalMemoryCode(const std::string& code);

 private:
  TResult FiscalMemoryReadout(const TCommand& c);
  // What the other commands write into the fiscal memory (nothing while the
  // printer is not fiscal, in training or read-only).
  void AppendDailyFiscalRecord(const TPrinterState::TDailyRecord& report);
  void AppendRatesFiscalRecord();
  void AppendServiceFiscalRecord(int reason);
  void AppendCurrencyFiscalRecord(const std::string& when, const std::string& name,
                                  std::int64_t rate);
  bool WritesFiscalMemory() const;
  TPrinterState::TFiscalRecord& NewFiscalRecord(TPrinterState::TFiscalRecord::Kind kind);
  // Writes the change of currency set before once its time has come.
  void ApplyDueCurrencyChange();
  // The readout in progress: the start code that chose the format and the
  // index of the next record in `fiscalMemory`.
  struct TFiscalReadout {
    bool active = false;
    int startCode = 0;
    std::size_t next = 0;
  } fiscalReadout_;

  // The periodic report readout and the electronic copy and protected memory pages
  // (model_ecopy.cpp).
 public:
  static constexpr std::size_t kProtectedMemoryKept = 500;
  // The state of these pages as a JSON text, and back (std::runtime_error on a bad one).
  static std::string EcopyStateJson(const TPrinterState& s);
  static void LoadEcopyStateJson(const std::string& json, TPrinterState& s);

 private:
  // Keeps a printed document in the electronic copy and protected memory.
  void KeepInProtectedMemory(const TPrintedDocument& doc);
  // Bit 17 of the extended status while a periodic report is being prepared.
  std::uint32_t PeriodicReportStatusBits();
  TResult PeriodicReportData(const TCommand& c);
  TResult ElectronicCopyRead(const TCommand& c);
  TResult ProtectedMemoryRead(const TCommand& c);
  TResult ElectronicCopyPrintouts(const TCommand& c);
  TResult ProtectedMemoryPrintouts(const TCommand& c, bool lastOnly);
  TResult ProtectedMemoryReport(const TCommand& c);
  // The periodic report of "!r" as a document, nothing when no record is in range.
  std::optional<TPrintedDocument> PeriodicReportDocument(int type, int selector, bool byNumbers,
                                                         const std::string& from,
                                                         const std::string& to, std::string* json);
  // Prints stored documents again, each as a non-fiscal copy.
  TResult PrintCopies(const std::vector<const TPrinterState::TStoredDocument*>& docs);
  struct TPeriodicRead {
    bool active = false;
    std::string text;  // base64
    int format = 0;
    std::size_t chunk = 4096;
    std::size_t sent = 0;
    std::size_t lastPosition = 0;
    int preparing = 0;  // extended status answers still showing bit 17
  } periodic_;
  // A readout cut into pieces: the current one and the ones to come.
  struct TPieceRead {
    bool active = false;
    std::vector<ByteString> pieces;
    std::size_t next = 0;
  };
  TPieceRead ecopyRead_;
  TPieceRead jpkRead_;

  // The invoice and pharmacy receipt documents of the document editors and the generator
  // (model_documents.cpp).

  // The status, information and device control pages (model_device.cpp).
  TResult StatusOrReport(const TCommand& c, bool rateMarkersU);
  TResult LastDailyReport(const std::string& kind);
  TResult ProtectedMemoryState();
  TResult LastReceiptData(const TCommand& c);
  TResult Events(const TCommand& c);
  TResult SalePossibility(const TCommand& c);
  // "#m" without parameters: the exchange rate of a currency ("#m" with them is a report).
  TResult ExchangeRateQuery(const TCommand& c);
  TResult EftAuthorization(const TCommand& c);
  TResult PrintedPaper(const TCommand& c);
  TResult DrawerCounter(const TCommand& c);
  TResult ConnectedDisplays(const TCommand& c);
  TResult DeviceId(bool shortId);
  TResult NetworkInterfaces(const TCommand& c);
  TResult NetworkInterfaceState(const TCommand& c);
  TResult Dns(const TCommand& c);
  TResult ProcessState(const TCommand& c);
  TResult SelfTest(const TCommand& c);
  TResult PaperFeed(const TCommand& c);
  TResult EnterMenu(const TCommand& c);
  TResult Restart(const TCommand& c);
  TResult DeviceLog(const TCommand& c);
  TResult EReceiptState(const TCommand& c);
  TResult EDocument(const TCommand& c);
  TResult EDocumentDatabase(const TCommand& c);
  TResult RemoveRejectedEDocument(const TCommand& c);
  TResult OnlineSettings(const TCommand& c, bool program);
  TResult OnlineApiKey(const TCommand& c);
  TResult OnlineApiCertificate(const TCommand& c);
  TResult EftPayment(const TCommand& c);
  TResult EftPaymentState(const TCommand& c);
  bool DrawerOpen() const;
  std::int64_t PrintedPaperMm();
  // Kept when a receipt is printed or cancelled, for the last receipt's data ("?l").
  void RememberLastReceipt(int receiptState, std::int64_t total);
  // Every command body received, for the device's transmission log ("?m").
  void LogTransmission(const ByteString& body);
  struct TLastReceipt {
    bool any = false;
    int state = 0;  // 2 closed, 3 cancelled
    int number = 0;
    int printout = 0;
    std::string date;
    std::int64_t total = 0;
    TTransaction tx;
  } lastReceipt_;
  struct TEDocumentRead {
    bool active = false;
    std::string key;                                  // "<number kind>/<number>/<contents>"
    std::vector<std::pair<int, std::string>> pieces;  // content kind, data
    std::size_t next = 0;
    std::size_t total = 0;
    int waits = 0;  // "nothing yet" answers still to give
    ByteString last;
  } edocument_;
  std::pair<int, int> eventRange_{0, -1};  // next record, last record
  int networkCursor_ = 0;
  std::vector<std::string> transmissionLog_;
  int eftState_ = 0;
  std::string eftAmount_;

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
  std::string PaymentName(int form, const std::string& text) const;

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
