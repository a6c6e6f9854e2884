-- Copyright (c) 2026 Kestra workbench developers.
-- Wireshark dissector for the HALVERN fiscal printer protocol: frames
-- ESC P ... ESC \ with their checksums and mnemonics, status bytes, XML
-- packets. Serial captures of the Kestra traffic monitor use the user link
-- type 147 (DLT_USER0) with one direction byte (0 to the printer, 1 from
-- it) before the data; TCP traffic is dissected on the printer's port
-- (preference "halvern.tcp_port", 6001 by default). Installation: docs/monitor.md.

local halvern = Proto("halvern", "HALVERN fiscal printer protocol")

local directions = {[0] = "do drukarki", [1] = "z drukarki"}
local f = halvern.fields
f.direction = ProtoField.uint8("halvern.direction", "Kierunek", base.DEC, directions)
f.kind = ProtoField.string("halvern.kind", "Rodzaj")
f.mnemonic = ProtoField.string("halvern.mnemonic", "Mnemonik")
f.name = ProtoField.string("halvern.name", "Nazwa")
f.params = ProtoField.string("halvern.params", "Parametry")
f.field = ProtoField.string("halvern.field", "Pole")
f.checksum = ProtoField.string("halvern.checksum", "Suma kontrolna")
f.checksum_status = ProtoField.string("halvern.checksum.status", "Stan sumy kontrolnej")
f.status = ProtoField.uint8("halvern.status", "Bajt statusu", base.HEX)
f.xml = ProtoField.string("halvern.xml", "Pakiet XML")
f.damaged = ProtoField.bytes("halvern.damaged", "Uszkodzone dane")

local e_checksum = ProtoExpert.new("halvern.checksum.bad.expert", "Błędna suma kontrolna",
                                   expert.group.CHECKSUM, expert.severity.ERROR)
local e_damaged = ProtoExpert.new("halvern.damaged.expert", "Dane poza pełną ramką",
                                  expert.group.MALFORMED, expert.severity.WARN)
halvern.experts = {e_checksum, e_damaged}

halvern.prefs.tcp_port = Pref.uint("Port TCP drukarki", 6001, "Port, na którym drukarka słucha")

-- The workbench's table of commands and answers: mnemonic, Polish name, an
-- answer rather than a command, sent or answered without a checksum at times.
-- BEGIN COMMAND TABLE
local commands = {
  {"$h", "Początek transakcji", false, false},
  {"$hk", "Początek paragonu (Kenia)", false, false},
  {"$s", "Początek paragonu aptecznego", false, false},
  {"$l", "Pozycja paragonu", false, false},
  {"^l", "Pozycja paragonu z kodem", false, false},
  {"@L1", "Pozycja paragonu (rozszerzona)", false, false},
  {"@L2", "Pozycja paragonu z kodem (rozszerzona)", false, false},
  {"$a", "Pozycja paragonu aptecznego", false, false},
  {"^a", "Pozycja apteczna z opisem", false, false},
  {"$d", "Kaucja, szuflada lub wyświetlacz", false, true},
  {"$e", "Zakończenie lub anulowanie transakcji", false, false},
  {"$x", "Zakończenie transakcji z formami płatności", false, false},
  {"$y", "Zakończenie transakcji z płatnościami", false, false},
  {"$b", "Forma płatności", false, false},
  {"$z", "Identyfikator nabywcy", false, false},
  {"@z", "Zaliczka", false, false},
  {"#w", "Zwrot kaucji", false, false},
  {"#z", "Zwrot towaru", false, false},
  {"$L", "Rabat / narzut do towarów w danej stawce PTU", false, false},
  {"$Y", "Rabat / narzut od podsumy", false, false},
  {"$n", "Rabat / narzut w trakcie transakcji lub fiskalizacja", false, false},
  {"^d", "Rabat na pozycję lub testowe wydruki niefiskalne", false, false},
  {"^t", "Linie dodatkowe", false, false},
  {"@e", "Identyfikator transakcji", false, false},
  {"@c", "Opcje faktury", false, false},
  {"@ws", "Wydruk drukowany po paragonie", false, false},
  {"#h", "Transakcja uznania", false, false},
  {"#g", "Pokwitowanie sprzedaży", false, false},
  {"$j", "Weryfikacja faktury", false, false},
  {"$g", "Zapytanie o możliwość sprzedaży towaru", false, false},
  {"@th", "Rozpoczęcie paragonu taxi", false, false},
  {"@tl", "Pozycja paragonu taxi", false, false},
  {"@te", "Zakończenie paragonu taxi", false, false},
  {"@tc", "Anulowanie paragonu taxi", false, false},
  {">f", "Paragon jednopozycyjny", false, false},
  {"&c", "Programowanie kursu waluty", false, false},
  {"$w", "Wydruk niefiskalny lub kod kresowy", false, false},
  {"#a", "Opcje drukowania dokumentów niefiskalnych", false, false},
  {"#l", "Wysuw papieru", false, false},
  {"!p", "Sterowanie obcinaczem i wysuwem papieru", false, false},
  {"!qr", "Dane kodu QR do wyświetlenia", false, false},
  {"#r", "Raport dobowy", false, false},
  {"$kX", "Raport dobowy niezerujący", false, false},
  {"#o", "Raporty okresowe", false, false},
  {"@y", "Raport miesięczny", false, false},
  {"@b", "Raport rozliczeniowy", false, false},
  {"@d", "Raport deskryptorów", false, false},
  {"#j", "Odczyt deskryptorów raportu", false, false},
  {"#k", "Raport zmiany", false, false},
  {"#f", "Raport zmiany z formami płatności (1)", false, false},
  {"#m", "Raport zmiany (2) lub kurs waluty", false, false},
  {"#i", "Wpłata do kasy", false, false},
  {"#d", "Wypłata z kasy", false, false},
  {"#t", "Stan kasy", false, false},
  {"#p", "Obsługa kasjerów", false, false},
  {"#q", "Wylogowanie kasjera", false, false},
  {"#b", "Kontrola bazy towarowej", false, false},
  {"$o", "Zdarzenia", false, false},
  {"@rc", "Zmiany konfiguracji", false, false},
  {"?rc", "Zmiany konfiguracji kasy", false, false},
  {"@a", "Zakończenie trybu fiskalnego", false, false},
  {"$c", "Ustawienie daty i czasu", false, false},
  {"$p", "Zmiana stawek PTU", false, false},
  {"$P", "Przygotowanie zmiany stawek PTU", false, false},
  {"^c", "Parametry konfiguracji", false, false},
  {"$f", "Programowanie nagłówka", false, false},
  {"^u", "Odczyt nagłówka", false, false},
  {"!a", "Nagłówek strukturalny", false, false},
  {"^h", "Odczyt nagłówka strukturalnego", false, false},
  {"@f", "Fiskalizacja", false, false},
  {"$r", "Metoda liczenia rabatu / ulgi", false, false},
  {"$u", "Programowanie numeru MAC", false, false},
  {"$kL", "Ustawienie aktualnego języka", false, false},
  {"^n", "Ustawienia sieciowe", false, false},
  {"^U", "Programowanie ustawień sieciowych", false, false},
  {"^p", "Numer unikatowy", false, false},
  {"^v", "Numer unikatowy i protokół komunikacyjny", false, false},
  {"^z", "Programowanie kontrastu i podświetlenia", false, false},
  {"^o", "Autowyłączanie przy pracy bez zasilacza", false, false},
  {"^b", "Zmiana waluty lub tryb wydruku przeliczenia", false, false},
  {"@SERW", "Adresy serwerów", false, false},
  {"?SERW", "Odczyt adresu serwera", false, false},
  {"@CERT", "Plik certyfikatu", false, false},
  {"?CERT", "Odczyt pliku certyfikatu", false, false},
  {"@SCER", "Certyfikaty", false, false},
  {"@SCERX", "Programowanie certyfikatów", false, false},
  {"@usb", "Ustawienia USB", false, false},
  {"?usb", "Odczyt ustawień USB", false, false},
  {"!f", "Wymuszenie wysłania danych do monitora aktywności", false, false},
  {"@sep", "Ustawienia monitora aktywności", false, false},
  {"?sep", "Odczyt monitora aktywności", false, false},
  {"@db", "Kasowanie bazy towarowej w kasie wirtualnej", false, false},
  {"?db", "Odczyt bazy towarowej z kasy wirtualnej", false, false},
  {"#s", "Status kasy", false, true},
  {"#u", "Informacje kasowe", false, true},
  {"#c", "Zegar drukarki", false, true},
  {"#v", "Typ i wersja", false, true},
  {"$v", "Odczyt wersji HALVERN", false, false},
  {"$i", "Informacje o urządzeniu", false, false},
  {"#n", "Ostatni błąd", false, false},
  {"#e", "Obsługa błędów", false, false},
  {"$t", "Test drukarki", false, false},
  {"$m", "Wejście do menu", false, false},
  {"@SRP", "Restart drukarki", false, false},
  {"@PROC", "Odczyt stanu procesów", false, false},
  {"@p", "Ilość zadrukowanego papieru", false, false},
  {"@dc", "Ilość otwarć szuflady", false, false},
  {"@s", "Stan urządzenia", false, false},
  {"?D", "Podłączone wyświetlacze", false, false},
  {"?DevID", "Identyfikator urządzenia", false, false},
  {"?ShortID", "Krótki identyfikator urządzenia", false, false},
  {"?l", "Dane ostatniego paragonu", false, false},
  {"?m", "Transmisja zalogowana przez urządzenie", false, false},
  {"?if", "Interfejsy sieciowe", false, false},
  {"?ifi", "Stan interfejsu sieciowego", false, false},
  {"?dns", "Serwery DNS", false, false},
  {"!d", "Wyświetlacz: zegar, tekst i kod QR", false, false},
  {"^e", "Powiadomienia", false, false},
  {"^x", "Test tunelowania", false, false},
  {"?e", "Status ostatniego e-paragonu", false, false},
  {"!e", "Odczyt e-dokumentu", false, false},
  {"?EDB", "Baza e-dokumentów", false, false},
  {"!EDB", "Usunięcie odrzuconego e-dokumentu", false, false},
  {"@EPAR", "Ustawienia e-paragonu", false, false},
  {"?EPAR", "Odczyt ustawień usług online", false, false},
  {"@EMF", "Ustawienia HUB-a e-paragonowego MF", false, false},
  {"?EMF", "Odczyt ustawień e-mail", false, false},
  {"@EPNG", "Parametry wizualizacji e-dokumentu", false, false},
  {"?EPNG", "Odczyt ustawień obrazu e-dokumentu", false, false},
  {"@NA", "Ustawienia HalvernAPI", false, false},
  {"?NA", "Odczyt ustawień aplikacji sieciowej", false, false},
  {"@EFT", "Ustawienia ECR-EFT", false, false},
  {"?EFT", "Odczyt ustawień terminala płatniczego", false, false},
  {"?NAAK", "Odczyt klucza API", false, false},
  {"@NASCP", "Certyfikat API", false, false},
  {"^q", "Płatność elektroniczna na terminalu EFT", false, false},
  {"?q", "Stan płatności terminalem", false, false},
  {"#A", "Informacja o autoryzacji na terminalu EFT", false, false},
  {"@AP", "Reklama: program", false, false},
  {"@AO", "Reklama: grafika", false, false},
  {"@ALI", "Lista odtwarzania: pozycja", false, false},
  {"@AL", "Lista odtwarzania", false, false},
  {"@AC", "Reklama: sterowanie", false, false},
  {"^f", "Grafika", false, false},
  {"^F", "Grafika o numerze od 256", false, false},
  {"?f", "Indeksy zaprogramowanych grafik", false, false},
  {"@A", "Animacja: przesłanie pliku", false, false},
  {"!r", "Odczyt raportu okresowego", false, false},
  {"@EP", "Kopia elektroniczna", false, false},
  {"@ER", "Wydruki z kopii elektronicznej", false, false},
  {"@PMI", "Odczyt JPK", false, false},
  {"@PMR", "Wydruk danych dokumentu z pamięci chronionej", false, false},
  {"@PR", "Wydruki z pamięci chronionej", false, false},
  {"@W", "Kasowanie zapamiętanej listy wycen leków", false, false},
  {"@k", "Raport kasowy w formacie dla aptek", false, false},
  {"*k", "Zamówienie na lek recepturowy", false, false},
  {"#y", "Obsługa dodatkowego portu szeregowego", false, false},
  {"@L", "Pozycja paragonu biletowego", false, false},
  {"@I", "Dodatkowe informacje do paragonu biletowego", false, false},
  {"$kP", "Baza danych towarów: zapis", false, false},
  {"$kG", "Baza danych towarów: odczyt", false, false},
  {"$kD", "Usuwanie towarów", false, false},
  {"$kR", "Drukowanie raportu bazy towarowej", false, false},
  {"$kI", "Odczyt parametrów bazy towarowej", false, false},
  {"$kC", "Wydruk kopii paragonu", false, false},
  {"$DRep", "Wymuszenie zadania: raport", false, false},
  {"$DLOG", "Wymuszenie zadania: logi", false, false},
  {"?gsKey", "Odczyt dat kluczy współdzielonych", false, false},
  {"?si", "Wersja i suma kontrolna", false, false},
  {"?vu", "Wersja aktualizatora oprogramowania", false, false},
  {"?Cpdc", "Status komunikacji z repozytorium", false, false},
  {"?EPa", "e-paragon (wymuszenie zadań i odczyt statusu)", false, false},
  {"@SPRN", "Zapis danych wydruku", false, false},
  {"@RUN", "Weryfikacja ciągłości łańcucha raportów dobowych", false, false},
  {"@GKEY", "Odczyt kluczy publicznych TPM", false, false},
  {"@LOG", "Odczyt logów procesów", false, false},
  {"#LOG", "Odczyt logów aktualizacji", false, false},
  {"?FWUPD", "Odczyt informacji o stanie aktualizacji", false, false},
  {"#FWUPD", "Sterowanie procesem aktualizacji", false, false},
  {"?PROC", "Pobranie informacji o wysyłkach do repozytorium", false, false},
  {"^m", "Sterowanie liniami modemowymi", false, false},
  {"^s", "Sterowanie aplikacją PC2 z PC i odbiór statusu", false, false},
  {"^r", "Sterowanie statusem aplikacji", false, false},
  {"^w", "Transmisja danych wydruku", false, false},
  {"#E", "Ostatni błąd (odpowiedź)", true, true},
  {"#Z", "Kod błędu komendy (odpowiedź)", true, true},
  {"#X", "Stan kasy (odpowiedź)", true, true},
  {"#C", "Zegar (odpowiedź)", true, true},
  {"#R", "Wersja (odpowiedź)", true, true},
  {"#V", "Wersja HALVERN (odpowiedź)", true, true},
  {"$I", "Informacje o urządzeniu (odpowiedź)", true, true},
  {"#T", "Test (odpowiedź)", true, true},
  {"#U", "Nagłówek (odpowiedź)", true, true},
  {"#M", "Kurs waluty (odpowiedź)", true, true},
  {"#P", "Kasjerzy (odpowiedź)", true, true},
  {"#J", "Deskryptory raportu (odpowiedź)", true, true},
  {"$G", "Możliwość sprzedaży (odpowiedź)", true, true},
  {"$R", "Sposób naliczania ulgi (odpowiedź)", true, true},
  {"$J", "Weryfikacja faktury (odpowiedź)", true, true},
  {"^O", "Automatyczne wyłączanie (odpowiedź)", true, true},
  {"$gsKey", "Daty kluczy współdzielonych (odpowiedź)", true, true},
  {"$si", "Wersja i suma kontrolna (odpowiedź)", true, true},
  {"$vu", "Wersja aktualizatora (odpowiedź)", true, true},
  {"$Cpdc", "Status komunikacji z repozytorium (odpowiedź)", true, true},
  {"$EPa", "e-paragon (odpowiedź)", true, true},
}
-- END COMMAND TABLE

local SIGNS = "[%$#%^@%?!>&%*]"

-- The entry whose mnemonic stands at `pos` of `body` (longest first; for an
-- answer the answers win at equal length), as the workbench looks it up.
local function find_command(body, pos, answer)
  local found = nil
  for _, c in ipairs(commands) do
    local m = c[1]
    if (answer or not c[3]) and body:sub(pos, pos + #m - 1) == m then
      if found == nil or #m > #found[1] or (#m == #found[1] and answer and c[3]) then
        found = c
      end
    end
  end
  return found
end

local function checksum(body)
  local x = 0xFF
  for i = 1, #body do
    x = bit.bxor(x, body:byte(i))
  end
  return string.format("%02X", x)
end

local function is_hex(s)
  return s:match("^[0-9A-Fa-f][0-9A-Fa-f]$") ~= nil
end

local function split(text, ends)
  local out = {}
  local start = 1
  while start <= #text do
    local e = text:find(ends, start)
    if e == nil then
      out[#out + 1] = text:sub(start)
      break
    end
    out[#out + 1] = text:sub(start, e - 1)
    start = e + 1
  end
  return out
end

local function printable(s)
  return (s:gsub("[%z\1-\31]", function(c) return string.format("<#$%02X>", c:byte()) end))
end

-- One whole frame: the tree of its mnemonic, checksum and fields.
local function frame_item(range, tree, from_printer)
  local raw = range:raw()
  local inner = raw:sub(3, #raw - 2)
  local item = tree:add(halvern, range, "Ramka")
  local sign = inner:find(SIGNS)
  local entry = sign and find_command(inner, sign, from_printer) or nil
  local body = inner
  local optional = entry and entry[4] or (entry == nil and from_printer)
  local n = #inner
  local mlen = entry and #entry[1] or 1
  local tail = inner:sub(n - 1)
  if n >= 2 and is_hex(tail) and (sign == nil or n - 2 >= sign - 1 + mlen) then
    local computed = checksum(inner:sub(1, n - 2))
    if tail:upper() == computed then
      body = inner:sub(1, n - 2)
      item:add(f.checksum, range(2 + n - 2, 2), tail)
      item:add(f.checksum_status, "good")
    elseif not optional then
      body = inner:sub(1, n - 2)
      local c = item:add(f.checksum, range(2 + n - 2, 2), tail)
      c:append_text(" (powinno być " .. computed .. ")")
      item:add(f.checksum_status, "bad")
      c:add_proto_expert_info(e_checksum)
    else
      item:add(f.checksum_status, "none")
    end
  elseif not optional then
    item:add(f.checksum_status, "missing"):add_proto_expert_info(e_checksum)
  else
    item:add(f.checksum_status, "none")
  end
  item:add(f.kind, from_printer and "odpowiedź" or "komenda")
  if entry == nil then
    item:add(f.name, from_printer and "nieznana odpowiedź" or "nieznana komenda")
    item:append_text(": " .. printable(body))
    return "? " .. printable(body)
  end
  item:add(f.mnemonic, range(1 + sign, #entry[1]), entry[1])
  item:add(f.name, entry[2])
  item:append_text(": " .. entry[1] .. " " .. entry[2])
  if sign > 1 then
    item:add(f.params, range(2, sign - 1), body:sub(1, sign - 1))
  end
  local fields = split(body:sub(sign + #entry[1]), "[\r/]")
  for _, v in ipairs(fields) do
    item:add(f.field, printable(v))
  end
  return entry[1] .. " " .. entry[2]
end

local ENQ, DLE, BEL, ESC = 0x05, 0x10, 0x07, 0x1B

-- Splits `tvb` from `offset` into packets. Returns the offset where an
-- unfinished packet begins (TCP gives more), or nil when all was used.
local function dissect_data(tvb, pinfo, tree, offset, from_printer, can_wait)
  local data = tvb:raw(offset)
  local infos = {}
  local pos = 1
  local function add_damaged(a, b)
    tree:add(f.damaged, tvb(offset + a - 1, b - a + 1)):add_proto_expert_info(e_damaged)
    infos[#infos + 1] = "uszkodzone dane"
  end
  local waiting = nil
  while pos <= #data do
    local c = data:byte(pos)
    if c == ESC and pos == #data then
      if can_wait then waiting = pos break end
      add_damaged(pos, pos)
      pos = pos + 1
    elseif c == ESC and data:byte(pos + 1) == 0x50 then
      local e = data:find("\27\\", pos + 2, true)
      local nextp = data:find("\27P", pos + 2, true)
      if nextp ~= nil and (e == nil or nextp < e) then
        add_damaged(pos, nextp - 1)
        pos = nextp
      elseif e == nil then
        if can_wait then waiting = pos break end
        add_damaged(pos, #data)
        pos = #data + 1
      else
        infos[#infos + 1] = frame_item(tvb(offset + pos - 1, e + 2 - pos), tree, from_printer)
        pos = e + 2
      end
    elseif c == 0x3C and data:sub(pos, pos + 6) == ("<pakiet"):sub(1, math.min(7, #data - pos + 1)) then
      local e = data:find("</pakiet>", pos, true)
      if e == nil then
        if can_wait then waiting = pos break end
        add_damaged(pos, #data)
        pos = #data + 1
      else
        local stop = e + 8
        tree:add(f.xml, tvb(offset + pos - 1, stop - pos + 1))
        infos[#infos + 1] = "XML"
        pos = stop + 1
      end
    elseif not from_printer and (c == ENQ or c == DLE or c == BEL) then
      local name = c == ENQ and "ENQ" or (c == DLE and "DLE" or "BEL")
      local item = tree:add(halvern, tvb(offset + pos - 1, 1), "Pytanie o status " .. name)
      item:add(f.kind, "pytanie o status")
      item:add(f.mnemonic, name)
      infos[#infos + 1] = name
      pos = pos + 1
    elseif from_printer and #data == 1 and c >= 0x60 and c <= 0x77 then
      local name = c < 0x70 and "ENQ" or "DLE"
      local item = tree:add(halvern, tvb(offset + pos - 1, 1), "Status " .. name)
      item:add(f.kind, "bajt statusu")
      item:add(f.mnemonic, name)
      item:add(f.status, tvb(offset + pos - 1, 1))
      infos[#infos + 1] = string.format("status %s 0x%02X", name, c)
      pos = pos + 1
    else
      local stop = pos
      while stop < #data do
        local d = data:byte(stop + 1)
        if d == ESC or d == 0x3C then break end
        stop = stop + 1
      end
      add_damaged(pos, stop)
      pos = stop + 1
    end
  end
  if #infos > 0 then
    pinfo.cols.info = (from_printer and "<- " or "-> ") .. table.concat(infos, " | ")
  end
  if waiting ~= nil then
    return offset + waiting - 1
  end
  return nil
end

function halvern.dissector(tvb, pinfo, tree)
  if tvb:len() == 0 then return 0 end
  pinfo.cols.protocol = "HALVERN"
  local subtree = tree:add(halvern, tvb(), "HALVERN")
  if pinfo.port_type == 2 then  -- TCP
    local from_printer = pinfo.src_port == halvern.prefs.tcp_port
    local rest = dissect_data(tvb, pinfo, subtree, 0, from_printer, true)
    if rest ~= nil then
      pinfo.desegment_offset = rest
      pinfo.desegment_len = DESEGMENT_ONE_MORE_SEGMENT
    end
    return tvb:len()
  end
  local from_printer = tvb(0, 1):uint() == 1
  subtree:add(f.direction, tvb(0, 1))
  if tvb:len() > 1 then
    dissect_data(tvb, pinfo, subtree, 1, from_printer, false)
  end
  return tvb:len()
end

local encaps = wtap_encaps or wtap
DissectorTable.get("wtap_encap"):add(encaps and encaps.USER0 or 45, halvern)
local registered_port = nil
function halvern.init()
  local tcp = DissectorTable.get("tcp.port")
  if registered_port ~= nil then tcp:remove(registered_port, halvern) end
  registered_port = halvern.prefs.tcp_port
  tcp:add(registered_port, halvern)
end
