// Copyright (c) 2026 Kestra workbench developers.
// The declarations of the built operation pages.
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QPushButton>

#include <algorithm>

#include "controller/kx400.h"
#include "frames/page_declaration.h"
#include "frames/console_page.h"
#include "frames/raw_pages.h"
#include "frames/sales_pages.h"

namespace kestra::frames {

namespace {

template <class Page>
std::function<TBasicFrame*(const TPageSpec&, QWidget*)> Hand() {
  return [](const TPageSpec&, QWidget* parent) -> TBasicFrame* { return new Page(parent); };
}

std::vector<std::string> ErrorHandlingItems() {
  return {std::begin(controller::kErrorHandlingModeLabels),
          std::end(controller::kErrorHandlingModeLabels)};
}

std::vector<TPageSpec> Declarations() {
  std::vector<TPageSpec> pages;

  TPageSpec setClock;
  setClock.number = 1;
  setClock.sheetName = "TS001UstawienieDatyIGodziny";
  setClock.className = "TSetDateAndTimeFrame";
  setClock.title = "Ustawienie daty i czasu";
  setClock.kind = TPageKind::Send;
  setClock.inputs = {{TInputKind::DateTime, "DateAndTime", "Data i czas", "", {}}};
  setClock.build = [](const TValues& v, const controller::TDocumentOptions& o) -> TPackets {
    const auto t = ParseDateTimeValue(v.at("DateAndTime"));
    if (!t) {
      throw protocol::EKestraError("Nieprawidłowa data lub czas.");
    }
    return {SetClockCommand(*t, o)};
  };
  setClock.customize = [](TDeclaredPage& page) {
    auto* button = new QPushButton(QStringLiteral("Pobierz z komputera"));
    button->setObjectName(QStringLiteral("TakeComputerTime"));
    auto* edit = qobject_cast<QDateTimeEdit*>(page.Control("DateAndTime"));
    QObject::connect(button, &QPushButton::clicked, edit,
                     [edit] { edit->setDateTime(QDateTime::currentDateTime()); });
    page.Form()->addRow(button);
  };
  pages.push_back(setClock);

  TPageSpec errorList;
  errorList.number = 15;
  errorList.sheetName = "TS015WykazBledow";
  errorList.className = "TErrorListFrame";
  errorList.title = "Wykaz błędów";
  errorList.kind = TPageKind::Custom;
  errorList.create = Hand<TErrorListFrame>();
  pages.push_back(errorList);

  TPageSpec errorHandling;
  errorHandling.number = 22;
  errorHandling.sheetName = "TS022ObslugaBledow";
  errorHandling.className = "TErrorHandlingFrame";
  errorHandling.title = "Obsługa błędów";
  errorHandling.kind = TPageKind::Send;
  errorHandling.inputs = {
      {TInputKind::Combo, "ErrorHandlingType", "Typ obsługi", "0", ErrorHandlingItems()}};
  errorHandling.build = [](const TValues& v, const controller::TDocumentOptions&) -> TPackets {
    return {ErrorHandlingCommand(std::atoi(v.at("ErrorHandlingType").c_str()))};
  };
  errorHandling.create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TErrorHandlingFrame(spec, parent);
  };
  pages.push_back(errorHandling);

  TPageSpec clock;
  clock.number = 23;
  clock.sheetName = "TS023Zegar";
  clock.className = "TReadDateAndTimeFrame";
  clock.title = "Zegar drukarki";
  clock.kind = TPageKind::Query;
  clock.inputs = {{TInputKind::Output, "DateAndTime", "Data i czas", "", {}}};
  clock.query = [](const TValues&, const controller::TDocumentOptions& o) -> TPackets {
    return {o.ignoredParameter + "#c"};
  };
  clock.parse = [](const ByteString& body, int) -> TValues {
    const auto t = ParseClockAnswer(body);
    return {{"DateAndTime", t ? DateTimeValue(*t) : std::string()}};
  };
  pages.push_back(clock);

  TPageSpec status;
  status.number = 44;
  status.sheetName = "TS044Status";
  status.className = "TDLEAndENQStatusFrame";
  status.title = "Status";
  status.kind = TPageKind::Custom;
  status.create = Hand<TDLEAndENQStatusFrame>();
  pages.push_back(status);

  TPageSpec lastError;
  lastError.number = 45;
  lastError.sheetName = "TS045OstatniBlad";
  lastError.className = "TReadLastErrorFrame";
  lastError.title = "Ostatni błąd";
  lastError.kind = TPageKind::Query;
  lastError.check = TAnswerCheck::FrameOnly;
  lastError.inputs = {{TInputKind::Output, "ErrorCode", "Odesłany kod błędu:", "", {}},
                      {TInputKind::Output, "Description", "Opis:", "", {}}};
  lastError.query = [](const TValues&, const controller::TDocumentOptions& o) -> TPackets {
    return {o.ignoredParameter + "#n"};
  };
  lastError.parse = [](const ByteString& answer, int protocolVersion) -> TValues {
    const TLastError e = ParseLastErrorAnswer(answer, protocolVersion);
    return {{"ErrorCode", e.code}, {"Description", e.description}};
  };
  pages.push_back(lastError);

  TPageSpec sent;
  sent.number = 47;
  sent.sheetName = "TS047SekwencjaWyslana";
  sent.className = "TSentSequenceFrame";
  sent.title = "Sekwencja wysłana";
  sent.kind = TPageKind::Custom;
  sent.create = Hand<TSentSequenceFrame>();
  pages.push_back(sent);

  TPageSpec read;
  read.number = 57;
  read.sheetName = "TS057SekwencjaOdebrana";
  read.className = "TReadSequenceFrame";
  read.title = "Sekwencja odebrana";
  read.kind = TPageKind::Custom;
  read.create = Hand<TReadSequenceFrame>();
  pages.push_back(read);

  // Link test pages: built, but kept out of the tree.
  const struct {
    int number;
    const char* sheet;
    const char* className;
    const char* title;
    std::function<TBasicFrame*(const TPageSpec&, QWidget*)> create;
  } hidden[] = {
      {60, "TS060PomiaryCzasu", "TTimeMeasurementFrame", "Pomiary czasu",
       Hand<TTimeMeasurementFrame>()},
      {61, "TS061WyslaniePlikuTekstowego", "TSendTextFileFrame", "Wysłanie pliku tekstowego",
       Hand<TSendTextFileFrame>()},
      {89, "TS089Konsola", "TConsoleFrame", "Konsola", Hand<TConsoleFrame>()},
      {91, "TS091TestyDLEENQ", "TDLEAndENQTestFrame", "Testy DLE / ENQ",
       Hand<TDLEAndENQTestFrame>()},
  };
  for (const auto& h : hidden) {
    TPageSpec spec;
    spec.number = h.number;
    spec.sheetName = h.sheet;
    spec.className = h.className;
    spec.title = h.title;
    spec.marks = pmDisabled;
    spec.kind = TPageKind::Custom;
    spec.create = h.create;
    pages.push_back(spec);
  }
  AppendReceiptPages(pages);
  AppendClosingPages(pages);
  std::sort(pages.begin(), pages.end(),
            [](const TPageSpec& a, const TPageSpec& b) { return a.number < b.number; });
  return pages;
}

}  // namespace

const std::vector<TPageSpec>& PageCatalogue() {
  static const std::vector<TPageSpec> pages = Declarations();
  return pages;
}

}  // namespace kestra::frames
