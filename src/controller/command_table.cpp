// Copyright (c) 2026 Kestra workbench developers.
// The table of printer commands and answers by mnemonic, kept beside the
// builders that write them.
#include "controller/command_table.h"

#include <iterator>

namespace kestra::controller {

namespace {

// Each entry gives a mnemonic, its Polish description, the "|"-joined names of its numeric
// parameters, the "|"-joined names of its texts and amounts, and then two optional flags.
// FindCommandAt reads the first flag as the answer mark: it is set on every entry under the
// answers heading. Every mnemonic must have at least two characters, because the lookup reads its
// second character directly. The order of entries matters only between equal mnemonics, since the
// lookup keeps the first one it meets.
constexpr TCommandDescription kTable[] = {
    // Receipts, invoices and their lines.
    {"$h", "Początek transakcji", "liczba linii|linie dodatkowe|pola dodatkowe",
     "linia 1|linia 2|linia 3"},
    {"$hk", "Początek paragonu (Kenia)", "liczba linii", "numer PIN|nabywca"},
    {"$s", "Początek paragonu aptecznego", "liczba linii|linie dodatkowe",
     "linia 1|linia 2|linia 3"},
    {"$l", "Pozycja paragonu", "numer linii|rodzaj rabatu", "nazwa|ilość|PTU|cena|brutto|rabat"},
    {"^l", "Pozycja paragonu z kodem", "numer linii|rodzaj rabatu",
     "nazwa|ilość|PTU|cena|brutto|rabat"},
    {"@L1", "Pozycja paragonu (rozszerzona)", "numer linii|rodzaj rabatu",
     "nazwa|ilość|PTU|cena|brutto"},
    {"@L2", "Pozycja paragonu z kodem (rozszerzona)", "numer linii|rodzaj rabatu",
     "nazwa|ilość|PTU|cena|brutto"},
    {"$a", "Pozycja paragonu aptecznego", "numer linii",
     "nazwa|ilość|recepta|PTU|cena|wartość|odpłatność"},
    {"^a", "Pozycja apteczna z opisem", "numer linii",
     "nazwa|opis|ilość|recepta|PTU|cena|wartość|odpłatność"},
    {"$d", "Kaucja, szuflada lub wyświetlacz", "rodzaj", "wartość|numer kaucji|ilość", false, true},
    {"$e", "Zakończenie lub anulowanie transakcji",
     "tryb|rabat|linie stopki|pozycja|znak rabatu|skrót", "kasjer|stopka|wpłata|total|rabat"},
    {"$x", "Zakończenie transakcji z formami płatności",
     "linie stopki|pozycja|skrót|znak rabatu|gotówka|karta|czek|bon|kaucje pobrane|kaucje "
     "zwrócone|reszta",
     "kasjer|stopka 1|stopka 2|stopka 3|stopka 4|stopka "
     "5|karta|czek|bon|total|rabat|gotówka|karta|czek|bon|kaucje pobrane|kaucje zwrócone|reszta"},
    {"$y", "Zakończenie transakcji z płatnościami",
     "linie stopki|pozycja|skrót|znak kwoty|znak rabatu|kaucje pobrane|kaucje zwrócone|numer "
     "systemowy|płatności|reszta|gotówka",
     "kasa|kasjer|numer systemowy"},
    {"$b", "Forma płatności", "operacja|forma", "kwota|nazwa|waluta|kwota w walucie|cashback"},
    {"$z", "Identyfikator nabywcy", "rodzaj", "identyfikator"},
    {"@z", "Zaliczka", "rodzaj", "opis|kwota"},
    {"#w", "Zwrot kaucji", "", "numer|ilość|kwota"},
    {"#z", "Zwrot towaru", "", "nazwa|ilość|kwota"},
    {"$L", "Rabat / narzut do towarów w danej stawce PTU", "rodzaj", "opis|PTU|wartość"},
    {"$Y", "Rabat / narzut od podsumy", "rodzaj", "opis|wartość"},
    {"$n", "Rabat / narzut w trakcie transakcji lub fiskalizacja", "rodzaj", "opis|wartość"},
    {"^d", "Rabat na pozycję lub testowe wydruki niefiskalne", "rodzaj", "nazwa|wartość"},
    {"^t", "Linie dodatkowe", "liczba linii", "linia 1|linia 2|linia 3"},
    {"@e", "Identyfikator transakcji", "opcje", "identyfikator"},
    {"@c", "Opcje faktury", "opcje", ""},
    {"@ws", "Wydruk drukowany po paragonie", "", ""},
    {"#h", "Transakcja uznania", "", ""},
    {"#g", "Pokwitowanie sprzedaży", "", ""},
    {"$j", "Weryfikacja faktury", "", ""},
    {"$g", "Zapytanie o możliwość sprzedaży towaru", "", "nazwa|PTU"},
    {"@th", "Rozpoczęcie paragonu taxi", "", ""},
    {"@tl", "Pozycja paragonu taxi", "", ""},
    {"@te", "Zakończenie paragonu taxi", "", ""},
    {"@tc", "Anulowanie paragonu taxi", "", ""},
    {">f", "Paragon jednopozycyjny", "forma płatności",
     "nazwa|PTU|ilość|cena|kwota|wpłata|opis płatności"},
    {"&c", "Programowanie kursu waluty", "", "waluta|kurs"},
    // Non-fiscal printouts.
    {"$w", "Wydruk niefiskalny lub kod kresowy", "numer wydruku|numer linii", "tekst"},
    {"#a", "Opcje drukowania dokumentów niefiskalnych", "", ""},
    {"#l", "Wysuw papieru", "linie", ""},
    {"!p", "Sterowanie obcinaczem i wysuwem papieru", "", ""},
    {"!qr", "Dane kodu QR do wyświetlenia", "", "tekst"},
    // Reports, cash and cashiers.
    {"#r", "Raport dobowy", "rok|miesiąc|dzień", "kasa|kasjer"},
    {"$kX", "Raport dobowy niezerujący", "", ""},
    {"#o", "Raporty okresowe", "rodzaj|rok od|miesiąc od|dzień od|rok do|miesiąc do|dzień do",
     "kasa|kasjer"},
    {"@y", "Raport miesięczny", "rodzaj|rok|miesiąc", ""},
    {"@b", "Raport rozliczeniowy", "", ""},
    {"@d", "Raport deskryptorów", "", ""},
    {"#j", "Odczyt deskryptorów raportu", "", ""},
    {"#k", "Raport zmiany", "", "kasjer|numer kasy"},
    {"#f", "Raport zmiany z formami płatności (1)", "", ""},
    {"#m", "Raport zmiany (2) lub kurs waluty", "", ""},
    {"#i", "Wpłata do kasy", "rodzaj", "kwota|kasa|kasjer"},
    {"#d", "Wypłata z kasy", "", "kwota|kasa|kasjer"},
    {"#t", "Stan kasy", "", "kasa|kasjer"},
    {"#p", "Obsługa kasjerów", "operacja", "kasjer|hasło"},
    {"#q", "Wylogowanie kasjera", "", "kasjer"},
    {"#b", "Kontrola bazy towarowej", "etap", "nazwa|stawka"},
    {"$o", "Zdarzenia", "rodzaj", ""},
    {"@rc", "Zmiany konfiguracji", "", ""},
    {"?rc", "Zmiany konfiguracji kasy", "", ""},
    {"@a", "Zakończenie trybu fiskalnego", "", ""},
    // Configuration and programming.
    {"$c", "Ustawienie daty i czasu", "rok|miesiąc|dzień|godzina|minuta|sekunda", "kasa|kasjer"},
    {"$p", "Zmiana stawek PTU", "liczba stawek", "A|B|C|D|E|F|G"},
    {"$P", "Przygotowanie zmiany stawek PTU", "", ""},
    {"^c", "Parametry konfiguracji", "operacja", "numer|wartość"},
    {"$f", "Programowanie nagłówka", "", "nagłówek"},
    {"^u", "Odczyt nagłówka", "", ""},
    {"!a", "Nagłówek strukturalny", "", ""},
    {"^h", "Odczyt nagłówka strukturalnego", "", ""},
    {"@f", "Fiskalizacja", "", ""},
    {"$r", "Metoda liczenia rabatu / ulgi", "", ""},
    {"$u", "Programowanie numeru MAC", "", ""},
    {"$kL", "Ustawienie aktualnego języka", "", ""},
    {"^n", "Ustawienia sieciowe", "", ""},
    {"^U", "Programowanie ustawień sieciowych", "", ""},
    {"^p", "Numer unikatowy", "", ""},
    {"^v", "Numer unikatowy i protokół komunikacyjny", "", ""},
    {"^z", "Programowanie kontrastu i podświetlenia", "", ""},
    {"^o", "Autowyłączanie przy pracy bez zasilacza", "", ""},
    {"^b", "Zmiana waluty lub tryb wydruku przeliczenia", "", ""},
    {"@SERW", "Adresy serwerów", "", ""},
    {"?SERW", "Odczyt adresu serwera", "", ""},
    {"@CERT", "Plik certyfikatu", "", ""},
    {"?CERT", "Odczyt pliku certyfikatu", "", ""},
    {"@SCER", "Certyfikaty", "", ""},
    {"@SCERX", "Programowanie certyfikatów", "", ""},
    {"@usb", "Ustawienia USB", "", ""},
    {"?usb", "Odczyt ustawień USB", "", ""},
    {"!f", "Wymuszenie wysłania danych do monitora aktywności", "tryb", ""},
    {"@sep", "Ustawienia monitora aktywności", "", ""},
    {"?sep", "Odczyt monitora aktywności", "", ""},
    {"@db", "Kasowanie bazy towarowej w kasie wirtualnej", "", ""},
    {"?db", "Odczyt bazy towarowej z kasy wirtualnej", "", ""},
    // Status, information and device control.
    {"#s", "Status kasy", "parametr", "", false, true},
    {"#u", "Informacje kasowe", "parametr", "", false, true},
    {"#c", "Zegar drukarki", "parametr", "", false, true},
    {"#v", "Typ i wersja", "", "", false, true},
    {"$v", "Odczyt wersji HALVERN", "rodzaj", ""},
    {"$i", "Informacje o urządzeniu", "numer", ""},
    {"#n", "Ostatni błąd", "", ""},
    {"#e", "Obsługa błędów", "tryb", ""},
    {"$t", "Test drukarki", "", ""},
    {"$m", "Wejście do menu", "", ""},
    {"@SRP", "Restart drukarki", "", ""},
    {"@PROC", "Odczyt stanu procesów", "", ""},
    {"@p", "Ilość zadrukowanego papieru", "operacja", ""},
    {"@dc", "Ilość otwarć szuflady", "operacja", ""},
    {"@s", "Stan urządzenia", "", ""},
    {"?D", "Podłączone wyświetlacze", "rodzaj", ""},
    {"?DevID", "Identyfikator urządzenia", "", ""},
    {"?ShortID", "Krótki identyfikator urządzenia", "", ""},
    {"?l", "Dane ostatniego paragonu", "", ""},
    {"?m", "Transmisja zalogowana przez urządzenie", "", ""},
    {"?if", "Interfejsy sieciowe", "", ""},
    {"?ifi", "Stan interfejsu sieciowego", "", ""},
    {"?dns", "Serwery DNS", "", ""},
    {"!d", "Wyświetlacz: zegar, tekst i kod QR", "", ""},
    {"^e", "Powiadomienia", "operacja", ""},
    {"^x", "Test tunelowania", "operacja|port|długość", ""},
    {"?e", "Status ostatniego e-paragonu", "", ""},
    {"!e", "Odczyt e-dokumentu", "rodzaj", ""},
    {"?EDB", "Baza e-dokumentów", "", ""},
    {"!EDB", "Usunięcie odrzuconego e-dokumentu", "", ""},
    {"@EPAR", "Ustawienia e-paragonu", "", ""},
    {"?EPAR", "Odczyt ustawień usług online", "", ""},
    {"@EMF", "Ustawienia HUB-a e-paragonowego MF", "", ""},
    {"?EMF", "Odczyt ustawień e-mail", "", ""},
    {"@EPNG", "Parametry wizualizacji e-dokumentu", "", ""},
    {"?EPNG", "Odczyt ustawień obrazu e-dokumentu", "", ""},
    {"@NA", "Ustawienia HalvernAPI", "", ""},
    {"?NA", "Odczyt ustawień aplikacji sieciowej", "", ""},
    {"@EFT", "Ustawienia ECR-EFT", "", ""},
    {"?EFT", "Odczyt ustawień terminala płatniczego", "", ""},
    {"?NAAK", "Odczyt klucza API", "", ""},
    {"@NASCP", "Certyfikat API", "", ""},
    {"^q", "Płatność elektroniczna na terminalu EFT", "operacja", ""},
    {"?q", "Stan płatności terminalem", "", ""},
    {"#A", "Informacja o autoryzacji na terminalu EFT", "", ""},
    // Customer display, graphics and play lists.
    {"@AP", "Reklama: program", "", ""},
    {"@AO", "Reklama: grafika", "", ""},
    {"@ALI", "Lista odtwarzania: pozycja", "", ""},
    {"@AL", "Lista odtwarzania", "", ""},
    {"@AC", "Reklama: sterowanie", "operacja", ""},
    {"^f", "Grafika", "", ""},
    {"^F", "Grafika o numerze od 256", "", ""},
    {"?f", "Indeksy zaprogramowanych grafik", "", ""},
    {"@A", "Animacja: przesłanie pliku", "blok|pakiet", "rozmiar|długość|nazwa"},
    // Readouts: the periodic report, the electronic copy and protected memory.
    {"!r", "Odczyt raportu okresowego", "", ""},
    {"@EP", "Kopia elektroniczna", "", ""},
    {"@ER", "Wydruki z kopii elektronicznej", "", ""},
    {"@PMI", "Odczyt JPK", "", ""},
    {"@PMR", "Wydruk danych dokumentu z pamięci chronionej", "", ""},
    {"@PR", "Wydruki z pamięci chronionej", "", ""},
    // Pharmacy, ticket, regional and service families.
    {"@W", "Kasowanie zapamiętanej listy wycen leków", "", ""},
    {"@k", "Raport kasowy w formacie dla aptek", "", ""},
    {"*k", "Zamówienie na lek recepturowy", "", ""},
    {"#y", "Obsługa dodatkowego portu szeregowego", "", ""},
    {"@L", "Pozycja paragonu biletowego", "", ""},
    {"@I", "Dodatkowe informacje do paragonu biletowego", "", ""},
    {"$kP", "Baza danych towarów: zapis", "", ""},
    {"$kG", "Baza danych towarów: odczyt", "", ""},
    {"$kD", "Usuwanie towarów", "", ""},
    {"$kR", "Drukowanie raportu bazy towarowej", "", ""},
    {"$kI", "Odczyt parametrów bazy towarowej", "", ""},
    {"$kC", "Wydruk kopii paragonu", "", ""},
    {"$DRep", "Wymuszenie zadania: raport", "zadanie", ""},
    {"$DLOG", "Wymuszenie zadania: logi", "zadanie", ""},
    {"?gsKey", "Odczyt dat kluczy współdzielonych", "", ""},
    {"?si", "Wersja i suma kontrolna", "", ""},
    {"?vu", "Wersja aktualizatora oprogramowania", "", ""},
    {"?Cpdc", "Status komunikacji z repozytorium", "", ""},
    {"?EPa", "e-paragon (wymuszenie zadań i odczyt statusu)", "zapytanie", ""},
    {"@SPRN", "Zapis danych wydruku", "", "nazwa pliku"},
    {"@RUN", "Weryfikacja ciągłości łańcucha raportów dobowych", "", ""},
    {"@GKEY", "Odczyt kluczy publicznych TPM", "", ""},
    {"@LOG", "Odczyt logów procesów", "", ""},
    {"#LOG", "Odczyt logów aktualizacji", "", ""},
    {"?FWUPD", "Odczyt informacji o stanie aktualizacji", "", ""},
    {"#FWUPD", "Sterowanie procesem aktualizacji", "", ""},
    {"?PROC", "Pobranie informacji o wysyłkach do repozytorium", "", ""},
    // The second port's tunnel.
    {"^m", "Sterowanie liniami modemowymi", "", ""},
    {"^s", "Sterowanie aplikacją PC2 z PC i odbiór statusu", "", ""},
    {"^r", "Sterowanie statusem aplikacji", "", ""},
    {"^w", "Transmisja danych wydruku", "", ""},

    // Answers of the printer.
    {"#E", "Ostatni błąd (odpowiedź)", "", "kod błędu", true, true},
    {"#Z", "Kod błędu komendy (odpowiedź)", "kod błędu", "komenda", true, true},
    {"#X", "Stan kasy (odpowiedź)", "", "", true, true},
    {"#C", "Zegar (odpowiedź)", "", "", true, true},
    {"#R", "Wersja (odpowiedź)", "", "", true, true},
    {"#V", "Wersja HALVERN (odpowiedź)", "", "", true, true},
    {"$I", "Informacje o urządzeniu (odpowiedź)", "", "", true, true},
    {"#T", "Test (odpowiedź)", "", "", true, true},
    {"#U", "Nagłówek (odpowiedź)", "", "", true, true},
    {"#M", "Kurs waluty (odpowiedź)", "", "", true, true},
    {"#P", "Kasjerzy (odpowiedź)", "", "", true, true},
    {"#J", "Deskryptory raportu (odpowiedź)", "", "", true, true},
    {"$G", "Możliwość sprzedaży (odpowiedź)", "", "", true, true},
    {"$R", "Sposób naliczania ulgi (odpowiedź)", "", "", true, true},
    {"$J", "Weryfikacja faktury (odpowiedź)", "", "", true, true},
    {"^O", "Automatyczne wyłączanie (odpowiedź)", "", "", true, true},
    {"$gsKey", "Daty kluczy współdzielonych (odpowiedź)", "", "", true, true},
    {"$si", "Wersja i suma kontrolna (odpowiedź)", "", "", true, true},
    {"$vu", "Wersja aktualizatora (odpowiedź)", "", "", true, true},
    {"$Cpdc", "Status komunikacji z repozytorium (odpowiedź)", "", "", true, true},
    {"$EPa", "e-paragon (odpowiedź)", "", "", true, true},
};

}  // namespace

// The span views the static array, so it stays valid for the whole program and needs no copy or
// ownership by the caller. It lists commands and answers alike, in table order.
std::span<const TCommandDescription> CommandTable() {
  // The constexpr array converts implicitly to a span whose length is the number of entries.
  return kTable;
}

// Finds the table entry whose mnemonic starts exactly at pos in a command or answer body and
// returns a pointer into kTable, or nullptr when nothing matches. With answer false, answer
// entries are never candidates. With answer true, commands and answers both compete. Matching is
// case-sensitive, so "#r" and "#R" stay distinct.
const TCommandDescription* FindCommandAt(std::string_view body, std::size_t pos, bool answer) {
  // This rejects a position at or past the end before substr is called. substr would throw for pos
  // greater than the size, and at pos equal to the size the empty rest could match nothing anyway.
  if (pos >= body.size()) {
    return nullptr;
  }
  // The view shares the body's characters, so the comparisons below copy nothing, and the result
  // does not depend on any text before pos.
  const std::string_view rest = body.substr(pos);
  // This holds the best match so far. It only ever moves to a longer mnemonic, or to an answer
  // entry of equal length.
  const TCommandDescription* found = nullptr;
  // The whole table is scanned without an early exit, because a longer mnemonic sharing the same
  // prefix may sit further down. For example, "@L" is listed after "@L1" and "@L2".
  for (const TCommandDescription& entry : kTable) {
    // While a command is being parsed, answer entries are skipped, so an answer mnemonic can never
    // be taken for a command.
    if (entry.answer && !answer) {
      // Only answer entries are skipped here; command entries stay candidates even when answer is
      // true.
      continue;
    }
    // The second character first: it tells most entries apart without a call.
    if (entry.mnemonic.size() > rest.size() || entry.mnemonic[1] != rest[1] ||
        !rest.starts_with(entry.mnemonic)) {
      // The length test comes first, and that order is what keeps rest[1] in range. Once the
      // mnemonic has at least two characters and is no longer than rest, rest also has at least
      // two. For example, the body "@L1;..." at pos passes "@L" and "@L1" but fails "@L2" on the
      // third character and "@I" on the second.
      continue;
    }
    // A longer mnemonic wins; at equal length an answer wins for an answer.
    if (!found || entry.mnemonic.size() > found->mnemonic.size() ||
        (entry.mnemonic.size() == found->mnemonic.size() && answer && entry.answer)) {
      // At equal length with answer false, or when both entries are commands, the earlier entry is
      // kept. Tracing "@L1;..." again: "@L1" is found first with length 3, then "@L" with length 2
      // is compared and does not replace it, so the extended receipt line wins over the ticket
      // line. The pointer stored here refers to the static array, never to a copy.
      found = &entry;
    }
  }
  // The result is nullptr when no mnemonic matches at pos. Otherwise it is a pointer into kTable,
  // valid for the program's lifetime and never to be freed by the caller.
  return found;
}

}  // namespace kestra::controller
