// Copyright (c) 2026 Kestra workbench developers.
// Help topics shipped inside the program and the window that shows them.
#include "app/help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <map>

#include "app/translator.h"

namespace kestra::app {

namespace {

// Built once, on the first call. The keys are the context numbers that the pages' links use as
// fragments, such as "#30", and 10000 is the contents page.
const std::map<int, const char*>& Topics() {
  static const std::map<int, const char*> topics = {
      {kHelpContents,
       "<h2>Diagnostyka drukarek fiskalnych HALVERN</h2>"
       "<p>Program serwisowy do drukarek i kas fiskalnych HALVERN: połączenie z drukarką, "
       "operacje sterujące, raporty i podgląd każdego pakietu.</p>"
       "<h3>Spis treści</h3><ul>"
       "<li><a href=\"#10\">Okno główne</a></li>"
       "<li><a href=\"#20\">Porty i połączenie z drukarką</a></li>"
       "<li><a href=\"#30\">Raporty dobowe, gotówka i szuflada</a></li>"
       "<li><a href=\"#40\">Protokół drukarki</a></li>"
       "<li><a href=\"#50\">Ustawienia programu</a></li></ul>"
       "<p>Pomoc do elementu okna: przycisk <b>?</b> na pasku narzędzi, potem kliknięcie "
       "elementu.</p>"},
      {kHelpMainWindow,
       "<h2>Okno główne</h2><p>Pasek narzędzi zawiera grupy: ustawienia, porty, sterowanie "
       "drukarką, raporty, protokół i pomoc. Pasek stanu pokazuje opis elementu pod kursorem "
       "myszy i postęp transmisji.</p><p><a href=\"#10000\">Spis treści</a></p>"},
      {kHelpPorts,
       "<h2>Porty i połączenie z drukarką</h2><p><b>Otwórz port</b> otwiera wybrany port "
       "(szeregowy albo TCP/IP), <b>Wybierz port...</b> pokazuje listę portów szeregowych "
       "komputera, <b>Zamknij port</b> zamyka go, <b>Wyzeruj komunikację</b> odrzuca "
       "nieodczytane dane. Stan przycisków pokazuje, czy port jest otwarty; podpowiedź mówi "
       "który.</p><p>Transmisję przerywa klawisz Esc.</p><p><a href=\"#10000\">Spis "
       "treści</a></p>"},
      {kHelpReports,
       "<h2>Raporty dobowe, gotówka i szuflada</h2><p><b>Raport dobowy bez potwierdzania</b> "
       "odczytuje datę z zegara drukarki i drukuje raport z tą datą. <b>Raport dobowy z "
       "potwierdzeniem</b> wymaga potwierdzenia na klawiaturze drukarki. <b>Wyzerowanie stanu "
       "gotówki</b> odczytuje stan kasy i wypłaca całą kwotę. <b>Otwarcie szuflady</b> otwiera "
       "szufladę.</p><p><a href=\"#10000\">Spis treści</a></p>"},
      {kHelpProtocols,
       "<h2>Protokół drukarki</h2><p>Menu <i>Narzędzia / Ustaw protokół w drukarce</i> "
       "przełącza drukarkę na protokół HALVERN ZGODNY, HALVERN albo XML. Odpowiedzi nie są "
       "odczytywane.</p><p><a href=\"#10000\">Spis treści</a></p>"},
      {kHelpSettings,
       "<h2>Ustawienia programu</h2><p>Strony: Komunikacja (port drukarki i drugi port PC2), "
       "Paragon (rabaty, opakowania, pomiar czasu), Dane opcjonalne (nazwa kasy i kasjera), "
       "Protokoły (strona kodowa).</p><p><a href=\"#10000\">Spis treści</a></p>"},
  };
  return topics;
}

}  // namespace

// Unknown numbers give an empty string. The texts are decoded as UTF-8 because they hold Polish
// letters.
QString HelpTopic(int context) {
  const auto it = Topics().find(context);
  return it == Topics().end() ? QString() : QString::fromUtf8(it->second);
}

THelpForm::THelpForm(QWidget* parent) : QDialog(parent) {
  setObjectName("HelpForm");
  setWindowTitle("Pomoc");
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  browser_ = new QTextBrowser(this);
  browser_->setObjectName("HelpBrowser");
  // The browser does not follow links itself. The handler below turns each link's fragment into a
  // topic number.
  browser_->setOpenLinks(false);
  layout->addWidget(browser_);
  connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
    bool ok = false;
    // A link such as "#20" opens topic 20. A fragment that is not a number is ignored, so the
    // current page stays.
    const int topic = url.fragment().toInt(&ok);
    if (ok) {
      ShowTopic(topic);
    }
  });
  resize(560, 460);
  Translator().Translate(this);
}

// Falls back to the contents page when the number has no topic. It still returns false then, so
// the caller can tell.
bool THelpForm::ShowTopic(int context) {
  QString html = HelpTopic(context);
  const bool found = !html.isEmpty();
  if (!found) {
    context = kHelpContents;
    html = HelpTopic(context);
  }
  // Records the topic actually shown, so after a fallback CurrentTopic reports 10000 and not the
  // number asked for.
  current_ = context;
  browser_->setHtml(html);
  return found;
}

}  // namespace kestra::app
