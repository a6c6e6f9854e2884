// Copyright (c) 2026 Kestra workbench developers.
// The declarations of the built operation pages.
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QPushButton>

#include <algorithm>

#include "controller/kx400.h"
#include "frames/console_page.h"
#include "frames/page_declaration.h"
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

  TPageSpec setClock = DeclarePage(1, "TS001UstawienieDatyIGodziny", "TSetDateAndTimeFrame",
                                   "Ustawienie daty i czasu");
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

  TPageSpec errorList = DeclarePage(15, "TS015WykazBledow", "TErrorListFrame", "Wykaz błędów");
  errorList.kind = TPageKind::Custom;
  errorList.create = Hand<TErrorListFrame>();
  pages.push_back(errorList);

  TPageSpec errorHandling =
      DeclarePage(22, "TS022ObslugaBledow", "TErrorHandlingFrame", "Obsługa błędów");
  errorHandling.inputs = {
      {TInputKind::Combo, "ErrorHandlingType", "Typ obsługi", "0", ErrorHandlingItems()}};
  errorHandling.build = [](const TValues& v, const controller::TDocumentOptions&) -> TPackets {
    return {ErrorHandlingCommand(std::atoi(v.at("ErrorHandlingType").c_str()))};
  };
  errorHandling.create = [](const TPageSpec& spec, QWidget* parent) -> TBasicFrame* {
    return new TErrorHandlingFrame(spec, parent);
  };
  pages.push_back(errorHandling);

  TPageSpec clock = DeclarePage(23, "TS023Zegar", "TReadDateAndTimeFrame", "Zegar drukarki");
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

  TPageSpec status = DeclarePage(44, "TS044Status", "TDLEAndENQStatusFrame", "Status");
  status.kind = TPageKind::Custom;
  status.create = Hand<TDLEAndENQStatusFrame>();
  pages.push_back(status);

  TPageSpec lastError = DeclarePage(45, "TS045OstatniBlad", "TReadLastErrorFrame", "Ostatni błąd");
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

  TPageSpec sent =
      DeclarePage(47, "TS047SekwencjaWyslana", "TSentSequenceFrame", "Sekwencja wysłana");
  sent.kind = TPageKind::Custom;
  sent.create = Hand<TSentSequenceFrame>();
  pages.push_back(sent);

  TPageSpec read =
      DeclarePage(57, "TS057SekwencjaOdebrana", "TReadSequenceFrame", "Sekwencja odebrana");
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
    TPageSpec spec = DeclarePage(h.number, h.sheet, h.className, h.title, pmDisabled);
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
