// Copyright (c) 2026 Kestra workbench developers.
// The setting-up pages: clock, tax rates, currency, fiscalization, display, printing, network and
// online-service settings.
#include <ctime>

#include "controller/command_builders_parameters.h"
#include "controller/kx400.h"
#include "frames/header_check.h"
#include "frames/page_families.h"
#include "frames/page_inputs.h"
#include "frames/setup_builders.h"

namespace kestra::frames {

namespace {

using controller::TDocumentOptions;
using inputs::Check;
using inputs::Combo;
using inputs::Date;
using inputs::Edit;
using inputs::Output;
using inputs::Text;

// Reads the wall clock as local time. localtime_r fills a tm owned by the caller, and tm counts
// years from 1900 and months from 0, so tm_mon 0 comes back as month 1 and tm_year is shifted by
// 1900.
TDateTime Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// Each Append function adds its pages to the shared vector in a fixed order. A TPageSpec is filled
// field by field and copied in with push_back, so later edits to p never reach a page already
// appended.
void AppendRatePages(std::vector<TPageSpec>& pages) {
  // Tax-rate programming. Rates A to E come prefilled and F and G come empty. TaxRatesRules, the
  // widget entry for number 2, later shows only as many of the seven rate edits as TaxRatesSent
  // reports for the chosen values.
  TPageSpec p = DeclarePage(2, "TS002ZmianaStawekPTU", "TSetPTUFrame", "Zmiana stawek PTU");
  p.inputs = {Combo("ProtocolVersion", "Wersja protokołu", TaxRatesVersionItems(), "1"),
              Combo("CommandType", "Odmiana rozkazu", TaxRatesCommandTypeItems()),
              Combo("RateCount", "Ilość stawek", TaxRatesCountItems()),
              Combo("Precision", "Precyzja", TaxRatesPrecisionItems(), "1"),
              Edit("RateA", "A", "23"),
              Edit("RateB", "B", "8"),
              Edit("RateC", "C", "5"),
              Edit("RateD", "D", "0"),
              Edit("RateE", "E", "ZW"),
              Edit("RateF", "F"),
              Edit("RateG", "G"),
              Combo("ConfirmationMode", "Tryb potwierdzenia", TaxRatesConfirmationItems()),
              Date("Date", "Data")};
  // build turns the page's values and the document options into the packets to send. The currency
  // print-mode page's lambda shows the same two parameters.
  p.build = SetTaxRatesPackets;
  pages.push_back(p);

  // Reassigning p through DeclarePage starts from a fresh spec. The build, kind, query, parse and
  // check settings of the page before do not carry over, so a page that needs any of them must set
  // them again.
  p = DeclarePage(111, "TS111PrzygotowanieZmianyStawekPTU", "TPreparePTUChangeFrame",
                  "Przygotowanie zmiany stawek PTU");
  // A send-or-read page sets query and parse besides build, and each such page in this file does
  // so.
  p.kind = TPageKind::SendOrRead;
  // This version list is given inline instead of through an item function. Its first entry groups
  // versions 1, 2 and 3 into one choice.
  p.inputs = {Combo("ProtocolVersion", "Wersja protokołu", {"1, 2, 3", "4"}, "1"),
              Combo("Action", "Akcja", PreparedRatesActionItems()),
              Date("DateAndTime", "Stawki PTU oraz data i czas ich automatycznego zaprogramowania"),
              Edit("RateA", "A", "23"),
              Edit("RateB", "B", "8"),
              Edit("RateC", "C", "5"),
              Edit("RateD", "D", "0"),
              Edit("RateE", "E", "ZW"),
              Edit("RateF", "F"),
              Output("Prepared", "Stan")};
  p.build = PreparedRatesPackets;
  p.query = PreparedRatesQuery;
  // The parse slot passes a second int argument. The Parse functions take only the body, so each
  // parse lambda in this file drops it.
  p.parse = [](const ByteString& body, int) { return ParsePreparedRates(body); };
  p.checkStatus = true;
  pages.push_back(p);
}

// Before the fiscalization goes out: the on-line versions need a sound header in the
// printer; the ZARVIC printers would print a monthly report at the first fiscal
// daily report unless their parameters 116 and 117 are switched off first.
void PrepareFiscalization(controller::TKX400& kx, const TValues& v) {
  // The version comes from the page's ProtocolVersion value. When the value is absent it falls
  // back to fvOnlineFirst, and text that is not a number becomes 0 through atoi.
  const auto it = v.find("ProtocolVersion");
  const int version = it == v.end() ? fvOnlineFirst : std::atoi(it->second.c_str());
  // Online versions stop here. A header failure becomes an ESetupInputError with the failure text
  // quoted in its message. When the header passes, the function returns without touching any
  // parameters.
  if (IsOnlineFiscalVersion(version)) {
    if (const auto failure = CheckPrinterHeader(kx)) {
      throw ESetupInputError(
          "Przed fiskalizacją należy zaprogramować prawidłowy nagłówek.\r\nSprawdzenia nagłówka "
          "zakończyło się błędem:\r\n\"" +
          *failure + "\".");
    }
    return;
  }
  // The printer's info lines for argument 1 are joined with newlines into one text, so the name
  // search below matches in any line.
  std::string info;
  for (const auto& line : kx.ReadInfo(1)) {
    info += line + "\n";
  }
  // Only when the info text holds that name are parameters 116 and 117 each written as "0". Each
  // goes in a command of its own, 116 first.
  if (info.find("ZARVIC") != std::string::npos) {
    kx.Send(controller::ParametersProgram({{116, "0"}}));
    kx.Send(controller::ParametersProgram({{117, "0"}}));
  }
}

// Fiscalization and end of fiscal mode. TFiscalizationFrame regroups the fiscalization page's
// inputs onto tabs, and its VersionRules hides the fields a chosen version does not use.
void AppendFiscalPages(std::vector<TPageSpec>& pages) {
  TPageSpec p = DeclarePage(4, "TS004ProgramowanieNIPFiskalizacja", "TFiscalizationFrame",
                            "Programowanie NIP / Fiskalizacja");
  // Date inputs take their defaults as year-month-day hours:minutes:seconds text. Category
  // defaults to "-1".
  p.inputs = {Combo("ProtocolVersion", "Wersja protokołu", FiscalVersionItems(), "3"),
              Combo("Mode", " Opcje ", FiscalModeItems()),
              Edit("NIP1", "NIP", "123-456-78-90"),
              Edit("NIP2", "NIP (drugi)", "123-456-78-90"),
              Edit("CRN", "Numer firmowy", "123456789"),
              Combo("PricePrecision", "Precyzja cen", PricePrecisionItems(), "2"),
              Combo("Category", "Kategoria kasy", CashRegisterCategoryItems(), "-1"),
              Combo("Numbering", "Numeracja paragonów", ReceiptNumberingItems()),
              Combo("UseMode", "Sposób użytkowania kasy", CashRegisterUseItems()),
              Combo("Ownership", "Typ własności kasy", CashRegisterOwnershipItems()),
              Edit("FileNumber", "Numer ewidencyjny"),
              Edit("TaxOfficeCode", "Kod urzędu skarbowego"),
              Text("TaxOfficeAddress", "Adres urzędu skarbowego"),
              Text("ServicePointAddress", "Nazwa i adres firmy serwisującej"),
              Edit("ServicemanName", "Imię serwisanta"),
              Edit("ServicemanSurname", "Nazwisko serwisanta"),
              Edit("ServicemanIdentifierNumber", "Nr i data identyfikatora"),
              Date("ServicemanIdentifierDate", "Data identyfikatora", "2020-01-01 00:00:00"),
              Edit("ServicePointTaxPayerID", "NIP serwisu"),
              Check("ApplyIdentifierPatch", "Poprawka identyfikatora")};
  p.build = FiscalizationPackets;
  // prepare gets the controller as well as the values. It can therefore read from and write to the
  // printer and stop the page by throwing. Here it checks the header or clears the two parameters.
  p.prepare = PrepareFiscalization;
  p.checkStatus = true;
  pages.push_back(p);

  // To has no default. TEndFiscalModeFrame enables ReportType, From and To only for a Mode entry
  // past the first, and asks for confirmation before anything is sent.
  p = DeclarePage(37, "TS037ZakonczenieTrybuFiskalnego", "TEndFiscalModeFrame",
                  "Zakończenie trybu fiskalnego");
  p.inputs = {Combo("Mode", "Tryb", EndFiscalModeItems()),
              Combo("ReportType", "Rodzaj raportu rozliczeniowego", SettlementReportItems()),
              Date("From", "Od", "2000-01-01 00:00:00"), Date("To", "Do")};
  p.build = EndFiscalModePackets;
  pages.push_back(p);
}

// Currency pages. Default currency names and rates are given as text and handed to the packet
// builders as they are.
void AppendCurrencyPages(std::vector<TPageSpec>& pages) {
  TPageSpec p = DeclarePage(39, "TS039ProgramowanieKursuWaluty", "TExchangeRateFrame",
                            "Programowanie kursu waluty");
  p.inputs = {Edit("Currency", "Waluta", "EUR"), Edit("Rate", "Kurs", "4.3000")};
  p.build = ExchangeRatePackets;
  pages.push_back(p);

  p = DeclarePage(93, "TS093ProgramowanieZmianyWaluty", "TCurrencyChangeFrame",
                  "Programowanie zmiany waluty");
  p.inputs = {Date("DateAndTime", "Data i czas"), Edit("Name", "Nazwa", "EUR"),
              Edit("Rate", "Kurs", "4.3000")};
  p.build = CurrencyChangePackets;
  pages.push_back(p);

  p = DeclarePage(94, "TS094TrybWydrukuPrzeliczenia", "TCurrencyExchangeRatePrintModeFrame",
                  "Tryb wydruku przeliczenia");
  p.inputs = {Combo("Mode", "Tryb", ConversionPrintModeItems()), Edit("Currency", "Waluta", "EUR"),
              Edit("Rate", "Kurs", "4,4504")};
  // The lambda calls Now when packets are built, so each send carries the clock at that moment
  // rather than at declaration. It passes that time as a third argument, which the plain build
  // signature lacks.
  p.build = [](const TValues& v, const TDocumentOptions& o) {
    return ConversionPrintModePackets(v, o, Now());
  };
  pages.push_back(p);

  p = DeclarePage(197, "TS197MetodaLiczeniaRabatuUlgi", "TConcessionCalculationMethodFrame",
                  "Metoda liczenia rabatu / ulgi");
  // ConcessionRules, registered for number 197, enables Send or Read according to the Task choice
  // and clears Method when reading.
  p.kind = TPageKind::SendOrRead;
  p.inputs = {Combo("Task", "Akcja", ConcessionTaskItems()),
              Combo("Method", "Metoda", ConcessionMethodItems())};
  p.build = ConcessionMethodPackets;
  p.query = ConcessionMethodQuery;
  p.parse = [](const ByteString& body, int) { return ParseConcessionMethod(body); };
  pages.push_back(p);
}

void AppendDevicePagesOfSetup(std::vector<TPageSpec>& pages) {
  // start is the display device the Device list opens on. startValue gives a range's start when
  // the range is enabled and 0 when it is disabled, so the edits start out as ContrastRules later
  // sets them for that same device.
  const TDisplayDevice& start = DisplayDevices()[kDisplayDeviceStart];
  auto startValue = [](const TSliderRange& r) { return std::to_string(r.Enabled() ? r.start : 0); };
  TPageSpec p =
      DeclarePage(88, "TS088ProgramowanieKontrastuIPodswietlenia", "TContrastAndBacklightFrame",
                  "Programowanie kontrastu i podświetlenia");
  // The Device default is the index kDisplayDeviceStart written as text, matching the device read
  // above for the edit defaults.
  p.inputs = {
      Combo("Device", "Urządzenie", DisplayDeviceItems(), std::to_string(kDisplayDeviceStart)),
      Check("AutoUpdate", "Aktualizuj automatycznie"),
      Edit("ServiceContrast", "Kontrast", startValue(start.serviceContrast)),
      Edit("ServiceBacklight", "Podświetlenie", startValue(start.serviceBacklight)),
      Edit("CustomerContrast", "Kontrast wyświetlacza klienta", startValue(start.customerContrast)),
      Edit("KeyboardBacklight", "Podświetlenie klawiatury", startValue(start.keyboardBacklight))};
  p.build = ContrastAndBacklightPackets;
  pages.push_back(p);

  p = DeclarePage(201, "TS201SterowanieObcinaczemIWysuwemPapieru",
                  "TCutterModeAndPaperFeedModeFrame", "Sterowanie obcinaczem i wysuwem papieru");
  p.inputs = {Combo("CutterMode", "Tryb pracy obcinacza", CutterModeItems()),
              Combo("PaperFeed", "Wysuw papieru po zakończeniu wydruku", PaperFeedItems())};
  p.build = CutterAndPaperFeedPackets;
  pages.push_back(p);

  p = DeclarePage(19, "TS019OpcjeDrukowaniaDokumentowNiefiskalnych",
                  "TNonFiscalPrintoutsOptionsFrame", "Opcje drukowania dokumentów niefiskalnych",
                  pmDisabled);
  p.inputs = {Check("PrintHeader", "Opcje: drukuj nagłówek", "1"),
              Check("PrintNumber", "Drukuj numer wydruku", "1"),
              Check("PrintDate", "Drukuj datę i czas", "1"), Check("CutPaper", "Obcinaj papier")};
  p.build = NonFiscalOptionsPackets;
  pages.push_back(p);
}

// Server addresses, certificates and network settings. TServerAddressFrame keeps Kind and Address
// in the settings file between runs.
void AppendOnlinePages(std::vector<TPageSpec>& pages) {
  TPageSpec p = DeclarePage(140, "TS140ProgramowanieIOdczytAdresowSerwerow", "TServerAddressFrame",
                            "Programowanie i odczyt adresów serwerów");
  p.kind = TPageKind::SendOrRead;
  p.inputs = {Combo("Kind", "Typ serwera", ServerKindItems()),
              Edit("Address", "Adres serwera", "https://")};
  p.build = ServerAddressPackets;
  p.query = ServerAddressQuery;
  p.parse = [](const ByteString& body, int) { return ParseServerAddress(body); };
  pages.push_back(p);

  p = DeclarePage(141, "TS141ProgramowanieCertyfikatow", "TSetCertificatesFrame",
                  "Programowanie certyfikatów");
  // SendDateTime starts ticked. CertificatesRules enables DateAndTime only while it stays ticked
  // and adds a button that clears the certificate text.
  p.inputs = {Check("SendDateTime", "Wyślij datę i czas", "1"), Date("DateAndTime", "Data i czas"),
              Text("Certificate", "Certyfikat")};
  p.build = CertificatesPackets;
  pages.push_back(p);

  p = DeclarePage(157, "TS157ProgramowanieCertyfikatuOdczytanegoZPliku", "TCertificatesFrame",
                  "Programowanie certyfikatu odczytanego z pliku", pmDisabled);
  p.kind = TPageKind::SendOrRead;
  p.inputs = {Edit("FileName", "Plik certyfikatu"),
              Combo("Kind", "Rodzaj certyfikatu", CertificateKindItems()), Text("Data", "Dane")};
  p.build = CertificateFilePackets;
  p.query = CertificateFileQuery;
  p.parse = [](const ByteString& body, int) { return ParseCertificateFile(body); };
  pages.push_back(p);

  p = DeclarePage(85, "TS085ProgramowanieUstawienSieciowych", "TNetworkSettingsFrame",
                  "Programowanie ustawień sieciowych", pmDisabled);
  // Addresses and ports are given as text. Like the tax-rate preparation and fiscalization pages,
  // this page also sets checkStatus.
  p.inputs = {Edit("Address", "Adres IP drukarki", "192.168.0.100"),
              Edit("Mask", "Maska podsieci drukarki", "255.255.255.0"),
              Edit("Gateway", "Brama domyślna drukarki", "192.168.0.1"),
              Combo("ServiceType", "Typ usługi", NetworkServiceItems()),
              Edit("ListenPort", "Numer portu, na którym nasłuchuje drukarka", "6666"),
              Edit("RemoteAddress", "Adres IP, z którym łączy się drukarka", "192.168.0.2"),
              Edit("RemotePort", "Port, z którym łączy się drukarka", "6666"),
              Combo("Protocol", "Protokół komunikacyjny", NetworkProtocolItems()),
              Check("ServiceActive", "Usługa jest aktywna", "1")};
  p.build = NetworkSettingsPackets;
  p.checkStatus = true;
  pages.push_back(p);
}

// Producer-level settings. The USB, auto power-off and activity-monitor settings pages can also
// read; the other pages here only send.
void AppendProducerPages(std::vector<TPageSpec>& pages) {
  TPageSpec p = DeclarePage(5, "TS005NumerUnikatowyIProtokolKomunikacyjny", "TProducerDataFrame",
                            "Numer unikatowy i protokół komunikacyjny", pmDisabled);
  p.inputs = {
      Combo("ProtocolVersion", "Wersja protokołu", ProducerProtocolItems()),
      Edit("UniqueNumber", "Numer unikatowy"),
      Edit("FactoryNumber", "Numer fabryczny"),
      Edit("ProducerOptions", "Opcje producenta"),
      Edit("DeviceNumber", "Numer urządzenia"),
      Edit("MACAddress", "Adres MAC"),
      Check("ProgramUniqueNumber", "Programowanie numeru unikatowego"),
      Check("PharmacyVersion", "Wersja apteczna"),
      Check("ProgramProtocolVersion", "Programowanie wersji protokolu komunikacyjnego", "1")};
  p.build = ProducerDataPackets;
  pages.push_back(p);

  p = DeclarePage(87, "TS087ProgramowanieNumeruSeryjnego", "TSerialNumberFrame",
                  "Programowanie numeru seryjnego", pmDisabled);
  p.inputs = {Edit("SerialNumber", "Numer seryjny")};
  p.build = SerialNumberPackets;
  pages.push_back(p);

  p = DeclarePage(106, "TS106UstawienieAktualnegoJezyka", "TSetLanguageFrame",
                  "Ustawienie aktualnego języka", pmDisabled);
  p.inputs = {Combo("Language", "Język", LanguageItems())};
  p.build = LanguagePackets;
  pages.push_back(p);

  p = DeclarePage(156, "TS156UstawieniaUSB", "TUSBSettingsFrame", "Ustawienia USB", pmDisabled);
  p.kind = TPageKind::SendOrRead;
  p.inputs = {Combo("Type", "Typ", UsbTypeItems()), Edit("VID", "VID", "0483"),
              Edit("PID", "PID", "5740"), Edit("Interface", "Interfejs", "0"),
              Edit("Protocol", "Protokół", "0")};
  p.build = UsbSettingsPackets;
  p.query = UsbSettingsQuery;
  p.parse = [](const ByteString& body, int) { return ParseUsbSettings(body); };
  pages.push_back(p);

  p = DeclarePage(158, "TS158ProgramowanieNumeruMAC", "TMACFrame", "Programowanie numeru MAC",
                  pmDisabled);
  // MAC starts as a colon-separated value. With IncrementAfterProgramming ticked, TMACFrame
  // replaces it after each send with NextMac's result.
  p.inputs = {Edit("MAC", "MAC", "00:1B:2C:00:00:01"),
              Check("IncrementAfterProgramming", "Zwiększ po zaprogramowaniu", "1")};
  p.build = MacPackets;
  pages.push_back(p);

  p = DeclarePage(162, "TS162AutowylaczaniePrzyPracyBezZasilacza", "TAutoPowerOffFrame",
                  "Autowyłączanie przy pracy bez zasilacza", pmDisabled);
  p.kind = TPageKind::SendOrRead;
  p.inputs = {
      Edit("Seconds", "Automatycznie wyłącz urządzenie przy pracy na akumulatorze po [s]", "300")};
  p.build = AutoPowerOffPackets;
  p.query = AutoPowerOffQuery;
  p.parse = [](const ByteString& body, int) { return ParseAutoPowerOff(body); };
  pages.push_back(p);

  p = DeclarePage(206, "TS206UstawieniaMonitoraAktywnosci", "TESCPOSPrinterSettingsFrame",
                  "Ustawienia monitora aktywności", pmDisabled);
  p.kind = TPageKind::SendOrRead;
  p.inputs = {
      Edit("DocumentTypes", "Typy wysyłanych dokumentów", "0"),
      Edit("AckTimeout", "Czas [ms] oczekiwania na potwierdzenie odebrania pakietu znakiem ACK",
           "500"),
      Edit("Retransmissions",
           "Ilość retransmisji po braku potwierdzenia odebrania pakietu znakiem ACK", "3"),
      Edit("AckPause", "Przerwa [ms] po upłynięciu czasu oczekiwania na potwierdzenie ACK", "1000"),
      Edit("PacketPause", "Przerwa [µs] pomiędzy wysyłaniem kolejnych pakietów z danymi", "0")};
  p.build = ActivityMonitorPackets;
  p.query = ActivityMonitorQuery;
  p.parse = [](const ByteString& body, int) { return ParseActivityMonitor(body); };
  pages.push_back(p);

  p = DeclarePage(207, "TS207WymuszenieWyslaniaDanychDoMonitoraAktywnosci",
                  "TForceESCPOSPrintoutFrame", "Wymuszenie wysłania danych do monitora aktywności",
                  pmDisabled);
  p.inputs = {Check("CurrentOnly", "Tylko bieżący dokument")};
  // The packet depends only on the tick. A value of exactly "1" sends "0!f"; anything else, a
  // missing value included, sends "!f". The options are not used.
  p.build = [](const TValues& v, const TDocumentOptions&) -> TPackets {
    const auto it = v.find("CurrentOnly");
    return {it != v.end() && it->second == "1" ? "0!f" : "!f"};
  };
  pages.push_back(p);

  p = DeclarePage(209, "TS209UstawienieDanychDoWyswietleniaKoduQR", "TQRCodeTextFrame",
                  "Ustawienie danych do wyświetlenia kodu QR", pmDisabled);
  p.inputs = {Edit("Text", "Tekst do zakodowania w kodzie QR")};
  p.build = QrCodeTextPackets;
  pages.push_back(p);

  p = DeclarePage(210, "TS210WyswietlenieZegaraTrzechLiniiTekstuIKoduQR", "TDisplayQRCodeFrame",
                  "Wyświetlenie zegara, trzech linii tekstu i kodu QR", pmDisabled);
  p.inputs = {Edit("Line1", "Tekst do wyświetlenia w linii 1"),
              Edit("Line2", "Tekst do wyświetlenia w linii 2"),
              Edit("Line3", "Tekst do wyświetlenia w linii 3"), Edit("QRCodeData", "Dane kodu QR")};
  p.build = DisplayQrCodePackets;
  pages.push_back(p);
}

}  // namespace

// Pages are appended group by group in this order, which fixes their order in the vector. The
// widget table pairs extra behaviour with pages by number, not by position.
void AppendSetupPages(std::vector<TPageSpec>& pages) {
  AppendRatePages(pages);
  AppendFiscalPages(pages);
  AppendCurrencyPages(pages);
  AppendDevicePagesOfSetup(pages);
  AppendOnlinePages(pages);
  AppendProducerPages(pages);
}

}  // namespace kestra::frames
