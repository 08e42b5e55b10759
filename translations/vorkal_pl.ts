<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>Cli</name>
    <message>
        <source>ports [--json]</source>
        <translation>ports [--json]</translation>
    </message>
    <message>
        <source>List the serial ports as the window&apos;s port list shows them, with the device
and the USB adapter (maker, product, serial number) behind each.
</source>
        <translation>Wypisz porty szeregowe tak, jak pokazuje je lista portów okna, z urządzeniem
i adapterem USB (producent, produkt, numer seryjny) stojącym za każdym z nich.
</translation>
    </message>
    <message>
        <source>info [--json]</source>
        <translation>info [--json]</translation>
    </message>
    <message>
        <source>Connect and print the display&apos;s firmware version, variant, whether it keeps its
log in memory of its own, and the speed. With --json the version stands alone
and the variant mark of the version line (&quot;+&quot;, &quot;*&quot; or none) has a field of
its own, &quot;variantMark&quot;.
</source>
        <translation>Połącz się i wypisz wersję oprogramowania wyświetlacza, jego wariant, to, czy
trzyma log w osobnej pamięci, oraz prędkość. Z --json wersja stoi osobno, a znak
wariantu z linii wersji (&quot;+&quot;, &quot;*&quot; lub brak) ma własne pole &quot;variantMark&quot;.
</translation>
    </message>
    <message>
        <source>receive FILE.set</source>
        <translation>receive PLIK.set</translation>
    </message>
    <message>
        <source>Read the display&apos;s configuration into a settings file.
</source>
        <translation>Odczytaj konfigurację wyświetlacza do pliku ustawień.
</translation>
    </message>
    <message>
        <source>send FILE.set [--no-backup]</source>
        <translation>send PLIK.set [--no-backup]</translation>
    </message>
    <message>
        <source>Write a settings file to the display. What the display held is read and kept
as a backup first (in backups/ of the program&apos;s data folder); when that read or
the backup fails, nothing is sent. --no-backup skips the backup.
</source>
        <translation>Zapisz plik ustawień do wyświetlacza. Najpierw to, co wyświetlacz zawierał,
jest odczytywane i zachowywane jako kopia zapasowa (w backups/ folderu danych
programu); gdy ten odczyt lub kopia się nie uda, nic nie jest wysyłane.
--no-backup pomija kopię zapasową.
</translation>
    </message>
    <message>
        <source>defaults --yes [--no-backup]</source>
        <translation>defaults --yes [--no-backup]</translation>
    </message>
    <message>
        <source>Load the factory settings into the display (after a backup, as for send) and
reset it. It restarts at the speed of the factory settings.
</source>
        <translation>Wczytaj do wyświetlacza ustawienia fabryczne (po kopii zapasowej, jak przy send)
i zrestartuj go. Uruchamia się ponownie z prędkością ustawień fabrycznych.
</translation>
    </message>
    <message>
        <source>set-baud BAUD</source>
        <translation>set-baud PRĘDKOŚĆ</translation>
    </message>
    <message>
        <source>Change the display&apos;s speed to BAUD (57600, 38400, 19200, 9600 or 4800) and
check that it answers at the new speed.
Without --speed the new speed is also stored as the PC&apos;s speed, as the window&apos;s
speed list does: the window and every later vorkal-cli call without --speed use
it. A loop over several displays at the old speed therefore gives --speed to
each call, which leaves the stored speed alone.
</source>
        <translation>Zmień prędkość wyświetlacza na PRĘDKOŚĆ (57600, 38400, 19200, 9600 lub 4800)
i sprawdź, czy odpowiada przy nowej prędkości.
Bez --speed nowa prędkość zostaje też zapamiętana jako prędkość PC, tak jak robi
to lista prędkości okna: użyją jej okno i każde następne wywołanie vorkal-cli bez
--speed. Pętla po kilku wyświetlaczach ze starą prędkością podaje więc --speed
w każdym wywołaniu, co zostawia zapamiętaną prędkość bez zmian.
</translation>
    </message>
    <message>
        <source>log download OUT [--extruded]</source>
        <translation>log download WYJŚCIE [--extruded]</translation>
    </message>
    <message>
        <source>Download the flight log and save it; the extension picks the format: .txt
(text), .kml (KML track; --extruded draws it down to the ground) or .gpx.
</source>
        <translation>Pobierz log lotów i zapisz go; rozszerzenie wybiera format: .txt (tekst),
.kml (ślad KML; --extruded rysuje go aż do ziemi) lub .gpx.
</translation>
    </message>
    <message>
        <source>log clear --yes</source>
        <translation>log clear --yes</translation>
    </message>
    <message>
        <source>Erase every flight recorded in the display.
</source>
        <translation>Skasuj wszystkie loty zapisane w wyświetlaczu.
</translation>
    </message>
    <message>
        <source>flash FIRMWARE.hex --yes</source>
        <translation>flash OPROGRAMOWANIE.hex --yes</translation>
    </message>
    <message>
        <source>Update the display&apos;s firmware from an Intel HEX file through its boot loader:
the file is read and checked before the port is opened, then the display is
identified and the image programmed and verified. A display that no longer
answers because it waits in its boot loader (after a failed update) is
updated all the same. Once the display is identified, the update cannot be
stopped: Ctrl+C then only says so, and the update runs to its end.
</source>
        <translation>Zaktualizuj oprogramowanie wyświetlacza z pliku Intel HEX przez jego program
ładujący: plik jest wczytywany i sprawdzany przed otwarciem portu, potem
wyświetlacz jest identyfikowany, a obraz programowany i weryfikowany.
Wyświetlacz, który nie odpowiada, bo czeka w programie ładującym (po nieudanej
aktualizacji), też zostanie zaktualizowany. Od identyfikacji wyświetlacza
aktualizacji nie można przerwać: Ctrl+C tylko o tym informuje, a aktualizacja
trwa do końca.
</translation>
    </message>
    <message>
        <source>Options:
  --port COMn      the port (default: the one the window opened last)
  --device PATH    the port by its device, e.g. /dev/ttyUSB0
  --speed BAUD     the PC&apos;s speed (default: the window&apos;s stored speed, else 57600)
  --quiet          no progress on standard error
  --wait           wait for the port to appear (an adapter plugged in) first
  --each           flash, send and receive: wait for a display on the port (without
                   --port or --device: on any port that appears), do the command,
                   wait for it to be unplugged, and so on for every display until
                   Ctrl+C; receive numbers its files (FILE-1.set, FILE-2.set, ...).
                   Ends with a count of the displays done and failed, and exit
                   code 0 only when none failed.
  --lang pl        Polish texts (default English)
  --log FILE       a trace for a report: every line in and out with its time,
                   each state change and each error (FILE.1 keeps the part before)
  --help           help, also after a command

Progress goes to standard error: a bar with percent, bytes and time left on a
terminal, plain percent lines otherwise. Results go to standard output.
Ctrl+C cancels the running transfer as the window&apos;s Cancel does and closes the port;
a firmware update that has identified the display and a load of the factory
settings are never stopped.

Exit codes:
  0    done
  2    usage error
  3    port error (cannot open, no permission, held by another program, gone)
  4    display error (no answer, time-out, refused block, firmware the boot
       loader refuses or that fails verification)
  5    file error (cannot read or write, not a settings file for this display,
       not the display&apos;s firmware)
  130  cancelled with Ctrl+C
</source>
        <translation>Opcje:
  --port COMn      port (domyślnie ten, który okno otworzyło ostatnio)
  --device ŚCIEŻKA port wskazany urządzeniem, np. /dev/ttyUSB0
  --speed PRĘDKOŚĆ prędkość PC (domyślnie zapamiętana przez okno, inaczej 57600)
  --quiet          bez postępu na standardowym wyjściu błędów
  --wait           najpierw poczekaj, aż port się pojawi (podłączenie adaptera)
  --each           flash, send i receive: czekaj na wyświetlacz na porcie (bez
                   --port i --device: na dowolnym porcie, który się pojawi), wykonaj
                   polecenie, poczekaj na jego odłączenie i tak dalej dla każdego
                   wyświetlacza aż do Ctrl+C; receive numeruje pliki (PLIK-1.set,
                   PLIK-2.set, ...). Kończy liczbą wyświetlaczy wykonanych
                   i nieudanych, z kodem wyjścia 0 tylko wtedy, gdy wszystkie się
                   powiodły.
  --lang pl        teksty po polsku (domyślnie po angielsku)
  --log PLIK       ślad do zgłoszenia błędu: każdy wiersz wysłany i odebrany z czasem,
                   każda zmiana stanu i każdy błąd (PLIK.1 zachowuje część wcześniejszą)
  --help           pomoc, także po poleceniu

Postęp trafia na standardowe wyjście błędów: na terminalu pasek z procentem,
bajtami i pozostałym czasem, w innym razie same wiersze z procentem. Wyniki
trafiają na standardowe wyjście.
Ctrl+C przerywa trwające przesyłanie tak jak przycisk Anuluj okna i zamyka port;
aktualizacji oprogramowania, która zidentyfikowała wyświetlacz, ani wczytywania
ustawień fabrycznych nie można przerwać.

Kody wyjścia:
  0    wykonano
  2    błąd użycia
  3    błąd portu (nie można otworzyć, brak uprawnień, zajęty przez inny program,
       zniknął)
  4    błąd wyświetlacza (brak odpowiedzi, przekroczony czas, odrzucony blok,
       oprogramowanie odrzucone przez program ładujący lub niezgodne przy
       weryfikacji)
  5    błąd pliku (nie można odczytać ani zapisać, nie jest plikiem ustawień dla
       tego wyświetlacza, nie jest oprogramowaniem wyświetlacza)
  130  przerwano przez Ctrl+C
</translation>
    </message>
    <message>
        <source>usage: vorkal-cli %1 [options]

%2
%3</source>
        <translation>użycie: vorkal-cli %1 [opcje]

%2
%3</translation>
    </message>
    <message>
        <source>usage: vorkal-cli COMMAND [ARGUMENTS] [options]
The Vorkal display&apos;s commands without a window.

Commands:
</source>
        <translation>użycie: vorkal-cli POLECENIE [ARGUMENTY] [opcje]
Polecenia wyświetlacza Vorkal bez okna.

Polecenia:
</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 wymaga wartości</translation>
    </message>
    <message>
        <source>--port takes COM1 .. COM255, not %1</source>
        <translation>--port przyjmuje COM1 .. COM255, a nie %1</translation>
    </message>
    <message>
        <source>--speed is 57600, 38400, 19200, 9600 or 4800, not %1</source>
        <translation>--speed to 57600, 38400, 19200, 9600 lub 4800, a nie %1</translation>
    </message>
    <message>
        <source>--lang is en or pl, not %1</source>
        <translation>--lang to en lub pl, a nie %1</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>nieznana opcja %1</translation>
    </message>
    <message>
        <source>--port and --device name the port twice: give one</source>
        <translation>--port i --device podają port dwukrotnie: podaj jedno z nich</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>nie podano polecenia</translation>
    </message>
    <message>
        <source>unknown command %1</source>
        <translation>nieznane polecenie %1</translation>
    </message>
    <message>
        <source>--each works with flash, send and receive</source>
        <translation>--each działa z flash, send i receive</translation>
    </message>
    <message>
        <source>--wait works with the display commands, not with ports</source>
        <translation>--wait działa z poleceniami wyświetlacza, nie z ports</translation>
    </message>
    <message>
        <source>usage: vorkal-cli %1</source>
        <translation>użycie: vorkal-cli %1</translation>
    </message>
    <message>
        <source>Reading the display for a backup...</source>
        <translation>Odczyt wyświetlacza do kopii zapasowej...</translation>
    </message>
    <message>
        <source>The read of the display for a backup was cancelled; nothing was sent.</source>
        <translation>Odczyt wyświetlacza do kopii zapasowej przerwano; nic nie wysłano.</translation>
    </message>
    <message>
        <source>The display could not be read for a backup:<byte value="xd"/>
%1</source>
        <translation>Nie udało się odczytać wyświetlacza do kopii zapasowej:<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>Nothing was sent; --no-backup writes without a backup.</source>
        <translation>Nic nie wysłano; --no-backup zapisuje bez kopii zapasowej.</translation>
    </message>
    <message>
        <source>The backup of the display could not be written to %1, so nothing was sent.</source>
        <translation>Nie udało się zapisać kopii zapasowej wyświetlacza w %1, więc nic nie wysłano.</translation>
    </message>
    <message>
        <source>backup: </source>
        <translation>kopia zapasowa: </translation>
    </message>
    <message>
        <source>Cannot read the file %1:
%2</source>
        <translation>Nie można odczytać pliku %1:
%2</translation>
    </message>
    <message>
        <source>The file %1 is not a settings file: it has %2 bytes.
Settings files have 512, 8704 or 33792 bytes.</source>
        <translation>Plik %1 nie jest plikiem ustawień: ma %2 bajtów.
Pliki ustawień mają 512, 8704 lub 33792 bajty.</translation>
    </message>
    <message>
        <source>The file is shorter than its size.</source>
        <translation>Plik jest krótszy niż jego rozmiar.</translation>
    </message>
    <message>
        <source>The file %1 holds no screen layout.</source>
        <translation>Plik %1 nie zawiera żadnego układu ekranu.</translation>
    </message>
    <message>
        <source>vorkal-cli send %1 puts back what the display held.</source>
        <translation>vorkal-cli send %1 przywraca to, co wyświetlacz zawierał.</translation>
    </message>
    <message>
        <source>The display is waiting in its boot loader; its firmware is incomplete.
Run the same vorkal-cli flash command again: it finds the display in its boot loader.</source>
        <translation>Wyświetlacz czeka w programie ładującym; jego oprogramowanie jest niekompletne.
Uruchom ponownie to samo polecenie vorkal-cli flash: znajdzie wyświetlacz w programie ładującym.</translation>
    </message>
    <message>
        <source>The display may be waiting in its boot loader; its old firmware is intact.
Switch the display off and on again to start it, or run vorkal-cli flash again.</source>
        <translation>Wyświetlacz może czekać w programie ładującym; dotychczasowe oprogramowanie jest nienaruszone.
Wyłącz i włącz zasilanie wyświetlacza, aby je uruchomić, albo ponów vorkal-cli flash.</translation>
    </message>
    <message>
        <source>It is a folder.</source>
        <translation>To jest folder.</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>Plik: %1</translation>
    </message>
    <message>
        <source>Cannot write the file %1:
%2</source>
        <translation>Nie można zapisać pliku %1:
%2</translation>
    </message>
    <message>
        <source>Firmware version: </source>
        <translation>Oprogramowanie: </translation>
    </message>
    <message>
        <source>Display: </source>
        <translation>Wyświetlacz: </translation>
    </message>
    <message>
        <source>Separate log memory: </source>
        <translation>Osobna pamięć logów: </translation>
    </message>
    <message>
        <source>yes</source>
        <translation>tak</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nie</translation>
    </message>
    <message>
        <source>Speed: </source>
        <translation>Prędkość: </translation>
    </message>
    <message>
        <source>%1 baud</source>
        <translation>%1 bodów</translation>
    </message>
    <message>
        <source>The file %1 is for a %2 display; this display is %3.</source>
        <translation>Plik %1 jest dla wyświetlacza %2; ten wyświetlacz to %3.</translation>
    </message>
    <message>
        <source>Loading the factory settings cannot be stopped halfway; it ends by itself in a few seconds.</source>
        <translation>Wczytywania ustawień fabrycznych nie można przerwać w połowie; zakończy się samo za kilka sekund.</translation>
    </message>
    <message>
        <source>speed: %1</source>
        <translation>prędkość: %1</translation>
    </message>
    <message>
        <source>set-baud takes 57600, 38400, 19200, 9600 or 4800, not %1</source>
        <translation>set-baud przyjmuje 57600, 38400, 19200, 9600 lub 4800, a nie %1</translation>
    </message>
    <message>
        <source>log download writes .txt, .kml or .gpx, not %1</source>
        <translation>log download zapisuje .txt, .kml lub .gpx, a nie %1</translation>
    </message>
    <message>
        <source>The firmware update is under way and cannot be stopped now: stopped halfway, it would leave the display without working firmware.
vorkal-cli ends by itself when the update has ended.</source>
        <translation>Trwa aktualizacja oprogramowania i nie można jej teraz przerwać: przerwana w połowie zostawiłaby wyświetlacz bez działającego oprogramowania.
vorkal-cli zakończy działanie samo po zakończeniu aktualizacji.</translation>
    </message>
    <message>
        <source>There is nothing to click here: vorkal-cli goes on by itself once the display answers.</source>
        <translation>Tu nie trzeba niczego klikać: vorkal-cli działa dalej samo, gdy wyświetlacz odpowie.</translation>
    </message>
    <message>
        <source>This step cannot be stopped now; it ends by itself.</source>
        <translation>Tego kroku nie można teraz przerwać; zakończy się sam.</translation>
    </message>
    <message>
        <source>%1 is not a serial port of this computer.</source>
        <translation>%1 nie jest portem szeregowym tego komputera.</translation>
    </message>
    <message>
        <source>vorkal-cli ports lists the ports.</source>
        <translation>vorkal-cli ports wypisuje dostępne porty.</translation>
    </message>
    <message>
        <source>No port given: use --port COMn or --device PATH.</source>
        <translation>Nie podano portu: użyj --port COMn lub --device ŚCIEŻKA.</translation>
    </message>
    <message>
        <source>Can&apos;t open port COM%1</source>
        <translation>Nie można otworzyć portu COM%1</translation>
    </message>
    <message>
        <source>No display answered on COM%1 at %2 baud: looking for one waiting in its boot loader.</source>
        <translation>Żaden wyświetlacz nie odpowiedział na COM%1 przy %2 bodów: szukam wyświetlacza czekającego w programie ładującym.</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Odłączony</translation>
    </message>
    <message>
        <source>No display answered on COM%1 at %2 baud: check the cable, the power and the speed.</source>
        <translation>Żaden wyświetlacz nie odpowiedział na COM%1 przy %2 bodów: sprawdź kabel, zasilanie i prędkość.</translation>
    </message>
    <message>
        <source>The port COM%1 closed: the display was unplugged or switched off.</source>
        <translation>Port COM%1 został zamknięty: wyświetlacz odłączono lub wyłączono.</translation>
    </message>
    <message>
        <source>defaults overwrites every screen layout of the display.</source>
        <translation>defaults nadpisuje wszystkie układy ekranu wyświetlacza.</translation>
    </message>
    <message>
        <source>log clear erases every flight recorded in the display.</source>
        <translation>log clear kasuje wszystkie loty zapisane w wyświetlaczu.</translation>
    </message>
    <message>
        <source>flash overwrites the display&apos;s firmware.</source>
        <translation>flash nadpisuje oprogramowanie wyświetlacza.</translation>
    </message>
    <message>
        <source>Add --yes to go ahead.</source>
        <translation>Dodaj --yes, aby kontynuować.</translation>
    </message>
    <message>
        <source>(vorkal-cli --help lists the commands)</source>
        <translation>(vorkal-cli --help wypisuje polecenia)</translation>
    </message>
    <message>
        <source>vorkal-cli: cannot write the trace %1: %2</source>
        <translation>vorkal-cli: nie można zapisać śladu %1: %2</translation>
    </message>
    <message>
        <source>a new port</source>
        <translation>nowym porcie</translation>
    </message>
    <message>
        <source>Waiting for a display on %1 (Ctrl+C ends)...</source>
        <translation>Czekam na wyświetlacz na %1 (Ctrl+C kończy)...</translation>
    </message>
    <message>
        <source>Display %1 on COM%2: done</source>
        <translation>Wyświetlacz %1 na COM%2: wykonano</translation>
    </message>
    <message>
        <source>Display %1 on COM%2: failed (exit code %3)</source>
        <translation>Wyświetlacz %1 na COM%2: nie powiodło się (kod wyjścia %3)</translation>
    </message>
    <message>
        <source>Unplug the display to go on with the next one.</source>
        <translation>Odłącz wyświetlacz, aby przejść do następnego.</translation>
    </message>
    <message>
        <source>Done: %1, failed: %2</source>
        <translation>Wykonano: %1, nie powiodło się: %2</translation>
    </message>
    <message>
        <source>  %1/%2 bytes</source>
        <translation>  %1/%2 bajtów</translation>
    </message>
    <message>
        <source>  %1:%2 left</source>
        <translation>  pozostało %1:%2</translation>
    </message>
</context>
<context>
    <name>CloseGuard</name>
    <message>
        <source>A transfer with the display is running.</source>
        <translation>Trwa przesyłanie danych z wyświetlaczem.</translation>
    </message>
    <message>
        <source>Changes that were neither sent to the display nor exported will be lost.</source>
        <translation>Zmiany, które nie zostały wysłane do wyświetlacza ani wyeksportowane, zostaną utracone.</translation>
    </message>
    <message>
        <source>Stop it and close the window?</source>
        <translation>Przerwać je i zamknąć okno?</translation>
    </message>
    <message>
        <source>The firmware update is programming the display and cannot be stopped now.<byte value="xd"/>
The window can be closed once the update has ended.</source>
        <translation>Trwa programowanie wyświetlacza; aktualizacji nie można teraz przerwać.<byte value="xd"/>
Okno można zamknąć po zakończeniu aktualizacji.</translation>
    </message>
    <message>
        <source>Confirm...</source>
        <translation>Potwierdź...</translation>
    </message>
</context>
<context>
    <name>Device</name>
    <message>
        <source>Error</source>
        <translation>Błąd</translation>
    </message>
    <message>
        <source>Return to Defaults Succes !</source>
        <translation>Wrócono do ustawień fabrycznych !</translation>
    </message>
    <message>
        <source>Return to Defaults Failed !</source>
        <translation>Błąd przywracania !</translation>
    </message>
    <message>
        <source>Failed to change BaudRate<byte value="xd"/>
Returned to </source>
        <translation>Zmiana prędkośći nieudana<byte value="xd"/>
Wrócono do </translation>
    </message>
    <message>
        <source>Canceled</source>
        <translation>Przerwano</translation>
    </message>
    <message>
        <source>EEPROM Error !!!</source>
        <translation>Błąd pamięci EEPROM !!!</translation>
    </message>
    <message>
        <source>Header Error !!!</source>
        <translation>Błąd nagłówka !!!</translation>
    </message>
    <message>
        <source>CRC error !!!</source>
        <translation>Błąd CRC !!!</translation>
    </message>
    <message>
        <source>Write error !!!</source>
        <translation>Błąd zapisu !!!</translation>
    </message>
    <message>
        <source>Write error.</source>
        <translation>Błąd zapisu.</translation>
    </message>
    <message>
        <source>Sending record %1 Failed !!!</source>
        <comment>configuration</comment>
        <translation>Wysyłanie rekordu %1 Nieudane !!!</translation>
    </message>
    <message>
        <source>Sending record %1 Failed !!!</source>
        <comment>log</comment>
        <translation>Wysłanie rekordu %1 Nieudane !!!</translation>
    </message>
    <message>
        <source>Check that the display is switched on, that the speed (BAUD) matches the display&apos;s and that the cable is plugged in.</source>
        <translation>Sprawdź, czy wyświetlacz jest włączony, czy prędkość (BAUD) zgadza się z prędkością wyświetlacza i czy kabel jest podłączony.</translation>
    </message>
    <message>
        <source>The log in the display may now be cleared only in part: Clear Log In display again.</source>
        <translation>Log w wyświetlaczu może być teraz skasowany tylko częściowo: skasuj logi ponownie.</translation>
    </message>
    <message>
        <source>The display may now hold part of its old and part of the new settings, and no backup was made: Send the settings again.</source>
        <translation>Wyświetlacz może mieć teraz część starych i część nowych ustawień, a kopii zapasowej nie zrobiono: wyślij ustawienia ponownie.</translation>
    </message>
    <message>
        <source>The display may now hold part of its old and part of the new settings. What it held before is in the backup %1: Import that file and Send it to restore it.</source>
        <translation>Wyświetlacz może mieć teraz część starych i część nowych ustawień. Poprzednie są w kopii zapasowej %1: zaimportuj ten plik (Importuj) i wyślij go (Wyślij), aby je przywrócić.</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Cannot write the file %1:
%2</source>
        <translation>Nie można zapisać pliku %1:
%2</translation>
    </message>
    <message>
        <source>Cannot read the file %1:
%2</source>
        <translation>Nie można odczytać pliku %1:
%2</translation>
    </message>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation>Plik %1 już istnieje.
Czy zastąpić go?</translation>
    </message>
</context>
<context>
    <name>ElementControls</name>
    <message>
        <source>Length</source>
        <translation>Długość</translation>
    </message>
    <message>
        <source>Width</source>
        <translation>Grubość</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Vertical</source>
        <translation>Pionowa</translation>
    </message>
    <message>
        <source>Negative</source>
        <translation>Negatyw</translation>
    </message>
</context>
<context>
    <name>Elements</name>
    <message>
        <source>RSSI Bar</source>
        <translation>Pasek RSSI</translation>
    </message>
    <message>
        <source>RSSI</source>
        <translation>RSSI</translation>
    </message>
    <message>
        <source>Battery Voltage</source>
        <translation>Bateria Modelu</translation>
    </message>
    <message>
        <source>Transmitter Batt</source>
        <translation>Bateria Nadajnika</translation>
    </message>
    <message>
        <source>Signal Quality</source>
        <translation>Jakość Sygnału</translation>
    </message>
    <message>
        <source>Themperature</source>
        <translation>Temperatura</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Szerokość Geogr.</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Długość Geograf.</translation>
    </message>
    <message>
        <source>GPS Time</source>
        <translation>Czas z GPS</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Wysokość</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Prędkość</translation>
    </message>
    <message>
        <source>Course</source>
        <translation>Kurs</translation>
    </message>
    <message>
        <source>Sattelites</source>
        <translation>Ilość Satelit</translation>
    </message>
    <message>
        <source>Varometer</source>
        <translation>Wariometr</translation>
    </message>
    <message>
        <source>Dist from Base</source>
        <translation>Odległość od Bazy</translation>
    </message>
    <message>
        <source>AT Azimuth</source>
        <translation>Azymut AT</translation>
    </message>
    <message>
        <source>AT Elevation</source>
        <translation>Elewacja AT</translation>
    </message>
    <message>
        <source>MWC/DJI FlyMode</source>
        <translation>TrybLotu Mwc/Dji</translation>
    </message>
    <message>
        <source>MultiWii Debug</source>
        <translation>MultiWii Debug</translation>
    </message>
    <message>
        <source>Course from Home</source>
        <translation>Kierunek od Bazy</translation>
    </message>
    <message>
        <source>Motor Current</source>
        <translation>Prąd Silnika</translation>
    </message>
    <message>
        <source>GPS HDOP</source>
        <translation>GPS HDOP</translation>
    </message>
    <message>
        <source>Telemetry RSSI</source>
        <translation>RSSI telemetrii</translation>
    </message>
    <message>
        <source>Line </source>
        <translation>Linia </translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Mała</translation>
    </message>
    <message>
        <source>Big</source>
        <translation>Duża</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Średnia</translation>
    </message>
</context>
<context>
    <name>Firmware</name>
    <message>
        <source>Loaded file is not right firmware<byte value="xd"/>
for Vorkal display !</source>
        <translation>Wczytany plik nie jest prawidłowym<byte value="xd"/>
oprogramowaniem do wyświetlacza Vorkal !</translation>
    </message>
    <message>
        <source>Confirm firmware update</source>
        <translation>Potwierdź aktualizację</translation>
    </message>
    <message>
        <source>Update successfull !</source>
        <translation>Aktualizacja zakończona sukcesem !</translation>
    </message>
    <message>
        <source>Waiting for connect...</source>
        <translation>Oczekiwanie na połączenie...</translation>
    </message>
    <message>
        <source>No communication !</source>
        <translation>Brak komunikacji z modułem !</translation>
    </message>
    <message>
        <source>1. Turn off display power<byte value="xd"/>
2. Click OK<byte value="xd"/>
3. Reconnect display power<byte value="xd"/>
4. Wait for end of update</source>
        <translation>1. Wyłącz zasilanie wyświetlacza<byte value="xd"/>
2. Kliknij przycisk OK<byte value="xd"/>
3. Ponownie podłącz zasilanie wyświetlacza<byte value="xd"/>
4. Poczekaj na zakończenie aktualizacji oprogramowania</translation>
    </message>
    <message>
        <source>Error during programming !</source>
        <translation>Błąd podczas programowania !</translation>
    </message>
    <message>
        <source>Not recognized processor !</source>
        <translation>Nierozpoznany procesor !</translation>
    </message>
    <message>
        <source>Incompatible firmare !</source>
        <translation>Niekompatybilne firmware !</translation>
    </message>
    <message>
        <source>Programming...</source>
        <translation>Programowanie...</translation>
    </message>
    <message>
        <source>Veryfing...</source>
        <translation>Weryfikacja...</translation>
    </message>
    <message>
        <source>Veryfication error !</source>
        <translation>Błąd weryfikacji !</translation>
    </message>
    <message>
        <source>The file&apos;s first %1 bytes hold no &quot;Vorkal&quot; mark, which every firmware for this display carries: choose the .hex firmware file made for the Vorkal display.</source>
        <translation>W pierwszych %1 bajtach pliku nie ma znacznika &quot;Vorkal&quot;, który ma każde oprogramowanie tego wyświetlacza: wybierz plik .hex z oprogramowaniem do wyświetlacza Vorkal.</translation>
    </message>
    <message>
        <source>The image holds %1 bytes; this display&apos;s boot loader takes %2 to %3 bytes: the file is firmware for the smaller processor.</source>
        <translation>Obraz ma %1 bajtów, a program ładujący tego wyświetlacza przyjmuje od %2 do %3 bajtów: to oprogramowanie jest dla mniejszego procesora.</translation>
    </message>
    <message>
        <source>The image holds %1 bytes; this display&apos;s boot loader takes at most %2 bytes.</source>
        <translation>Obraz ma %1 bajtów, a program ładujący tego wyświetlacza przyjmuje najwyżej %2 bajtów.</translation>
    </message>
    <message>
        <source>The file holds data in the boot loader&apos;s area, first at address %1.<byte value="xd"/>
The boot loader cannot program it; nothing was sent to the display.</source>
        <translation>Plik zawiera dane w obszarze programu ładującego, pierwsze pod adresem %1.<byte value="xd"/>
Program ładujący nie może ich zapisać; do wyświetlacza nic nie wysłano.</translation>
    </message>
    <message>
        <source>Current firmware version : %1     <byte value="xd"/>
New firmware version      : %2<byte value="xd"/>
<byte value="xd"/>
Update firmware ?</source>
        <translation>Aktualne oprogramowanie : %1     <byte value="xd"/>
Nowe oprogramowanie      : %2<byte value="xd"/>
<byte value="xd"/>
Rozpocząć aktualizację ?</translation>
    </message>
    <message>
        <source>The display is waiting in its boot loader; its firmware is incomplete.<byte value="xd"/>
Switch the display off and on again, press Open<byte value="xd"/>
and run the firmware update once more.</source>
        <translation>Wyświetlacz czeka w programie ładującym; jego oprogramowanie jest niekompletne.<byte value="xd"/>
Wyłącz i włącz zasilanie wyświetlacza, kliknij &quot;Otwórz&quot;<byte value="xd"/>
i ponów aktualizację oprogramowania.</translation>
    </message>
    <message>
        <source>The display may be waiting in its boot loader; its old firmware is intact.<byte value="xd"/>
Switch the display off and on again, then press Open.</source>
        <translation>Wyświetlacz może czekać w programie ładującym;<byte value="xd"/>
dotychczasowe oprogramowanie jest nienaruszone.<byte value="xd"/>
Wyłącz i włącz zasilanie wyświetlacza, a następnie kliknij &quot;Otwórz&quot;.</translation>
    </message>
    <message>
        <source>Error reading file<byte value="xd"/>
</source>
        <translation>Błąd odczytu pliku<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>The file is not in HEX format</source>
        <translation>Plik nie jest w formacie HEX</translation>
    </message>
    <message>
        <source>Wrong record type</source>
        <translation>Zły typ rekordu</translation>
    </message>
    <message>
        <source>Checksum error</source>
        <translation>Błąd sumy kontrolnej</translation>
    </message>
    <message>
        <source>Data beyond the program memory (address %1 or above)</source>
        <translation>Dane poza pamięcią programu (adres %1 lub wyższy)</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; nie jest prawidłową liczbą całkowitą</translation>
    </message>
    <message>
        <source>Line %1: the extended address is %2, but only 0000 is supported</source>
        <translation>Wiersz %1: adres rozszerzony to %2, a obsługiwany jest tylko 0000</translation>
    </message>
</context>
<context>
    <name>Flights</name>
    <message>
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Czas lotu</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Trasa</translation>
    </message>
    <message>
        <source>Farthest</source>
        <translation>Najdalej</translation>
    </message>
    <message>
        <source>Highest</source>
        <translation>Najwyżej</translation>
    </message>
    <message>
        <source>Lowest</source>
        <translation>Najniżej</translation>
    </message>
    <message>
        <source>Top speed</source>
        <translation>Maks. prędk.</translation>
    </message>
    <message>
        <source>Lowest RSSI</source>
        <translation>Min. RSSI</translation>
    </message>
</context>
<context>
    <name>LogTable</name>
    <message>
        <source>No.</source>
        <translation>Lp.</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Czas</translation>
    </message>
    <message>
        <source>Latitude</source>
        <translation>Szer. geogr.</translation>
    </message>
    <message>
        <source>Longitude</source>
        <translation>Dług. geogr.</translation>
    </message>
    <message>
        <source>Course</source>
        <translation>Kurs</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Wysok.</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Predk.</translation>
    </message>
    <message>
        <source>Distance</source>
        <translation>Odległ.</translation>
    </message>
    <message>
        <source>RSSI</source>
        <translation>RSSI</translation>
    </message>
</context>
<context>
    <name>PortDetails</name>
    <message>
        <source>pseudo-terminal (virtual display or another program)</source>
        <translation>pseudoterminal (wirtualny wyświetlacz lub inny program)</translation>
    </message>
    <message>
        <source>USB adapter</source>
        <translation>adapter USB</translation>
    </message>
    <message>
        <source>serial </source>
        <translation>nr seryjny </translation>
    </message>
    <message>
        <source>latency %1 ms</source>
        <translation>opóźnienie %1 ms</translation>
    </message>
    <message>
        <source>, USB adapter</source>
        <translation>, adapter USB</translation>
    </message>
</context>
<context>
    <name>PortDiagnosis</name>
    <message>
        <source>%1 is a link to %2, which no longer exists: the device was unplugged, or the program that made the link has ended.</source>
        <translation>%1 to dowiązanie do %2, które już nie istnieje: urządzenie odłączono albo program, który je utworzył, zakończył pracę.</translation>
    </message>
    <message>
        <source>There is no serial device at %1 (%2): the adapter is unplugged, or this computer has no such port.</source>
        <translation>Pod %1 (%2) nie ma urządzenia szeregowego: adapter jest odłączony albo komputer nie ma takiego portu.</translation>
    </message>
    <message>
        <source>No device is named %1: there is no link %1 in %2.</source>
        <translation>Żadne urządzenie nie nazywa się %1: brak dowiązania %1 w %2.</translation>
    </message>
    <message>
        <source>The device %1 does not answer: it was unplugged.</source>
        <translation>Urządzenie %1 nie odpowiada: zostało odłączone.</translation>
    </message>
    <message>
        <source>The device %1 does not answer: it was unplugged. COM%2 is a link to %3.</source>
        <translation>Urządzenie %1 nie odpowiada: zostało odłączone. COM%2 to dowiązanie do %3.</translation>
    </message>
    <message>
        <source>Permission denied for %1.</source>
        <translation>Brak uprawnień do %1.</translation>
    </message>
    <message>
        <source>Permission denied for %1 (owner %2, group %3, mode %4): the device does not let a group of users read and write it; its udev rule must be changed.</source>
        <translation>Brak uprawnień do %1 (właściciel %2, grupa %3, tryb %4): urządzenie nie pozwala żadnej grupie użytkowników na odczyt i zapis; trzeba zmienić jego regułę udev.</translation>
    </message>
    <message>
        <source>Permission denied for %1: you are in group %2, but this session started before you joined it.<byte value="xd"/>
Logging out and in again is enough.</source>
        <translation>Brak uprawnień do %1: należysz do grupy %2, ale ta sesja zaczęła się, zanim do niej dołączyłeś.<byte value="xd"/>
Wystarczy wylogować się i zalogować ponownie.</translation>
    </message>
    <message>
        <source>Permission denied for %1: it belongs to group %2.<byte value="xd"/>
Add yourself once with<byte value="xd"/>
    sudo usermod -aG %2 $USER<byte value="xd"/>
then log out and log in again.</source>
        <translation>Brak uprawnień do %1: urządzenie należy do grupy %2.<byte value="xd"/>
Dodaj się raz poleceniem<byte value="xd"/>
    sudo usermod -aG %2 $USER<byte value="xd"/>
a potem wyloguj się i zaloguj ponownie.</translation>
    </message>
    <message>
        <source>%1 is in use by another program, one this user cannot see (for example a system service).</source>
        <translation>%1 jest używany przez inny program, niewidoczny dla tego użytkownika (na przykład usługę systemową).</translation>
    </message>
    <message>
        <source>%1 is in use by %2.<byte value="xd"/>
Close that program first.</source>
        <translation>%1 jest używany przez %2.<byte value="xd"/>
Najpierw zamknij ten program.</translation>
    </message>
    <message>
        <source>%1 is in use by %2.<byte value="xd"/>
Close those programs first.</source>
        <translation>%1 jest używany przez %2.<byte value="xd"/>
Najpierw zamknij te programy.</translation>
    </message>
    <message>
        <source>ModemManager is running: it opens a newly plugged USB serial device for several seconds to look for a modem. Wait a moment and click &quot;Retry&quot;.<byte value="xd"/>
To keep it off this adapter, put the line<byte value="xd"/>
    %1<byte value="xd"/>
into /etc/udev/rules.d/99-vorkal.rules and plug the adapter in again (without a modem: sudo systemctl disable --now ModemManager).</source>
        <translation>Działa ModemManager: przez kilka sekund otwiera każde świeżo podłączone urządzenie szeregowe USB, szukając modemu. Poczekaj chwilę i kliknij &quot;Retry&quot;.<byte value="xd"/>
Aby nie dotykał tego adaptera, wpisz wiersz<byte value="xd"/>
    %1<byte value="xd"/>
do /etc/udev/rules.d/99-vorkal.rules i podłącz adapter ponownie (bez modemu: sudo systemctl disable --now ModemManager).</translation>
    </message>
    <message>
        <source>%1 is no serial port: it is not a terminal device.</source>
        <translation>%1 nie jest portem szeregowym: to nie jest urządzenie terminalowe.</translation>
    </message>
    <message>
        <source>The system says: %1 (%2).</source>
        <translation>System zgłasza: %1 (%2).</translation>
    </message>
    <message>
        <source>There is no serial device at %1: the adapter is unplugged, or this computer has no such port.</source>
        <translation>Pod %1 nie ma urządzenia szeregowego: adapter jest odłączony albo komputer nie ma takiego portu.</translation>
    </message>
    <message>
        <source>%1 is in use by another program.<byte value="xd"/>
Close that program first.</source>
        <translation>%1 jest używany przez inny program.<byte value="xd"/>
Najpierw zamknij ten program.</translation>
    </message>
</context>
<context>
    <name>PortList</name>
    <message>
        <source>Select...</source>
        <translation>Wybierz...</translation>
    </message>
    <message>
        <source>COM%1, the port Open uses, is not present now.
Connect it, or choose another port.</source>
        <translation>COM%1, port używany przez Otwórz, nie jest teraz dostępny.
Podłącz go lub wybierz inny port.</translation>
    </message>
</context>
<context>
    <name>PutAwayNote</name>
    <message>
        <source>This display is a %1 one; the configuration shown was for %2 and has been put away.
Receive reads this display&apos;s configuration. With the port closed, Ctrl+Z brings the other one back.</source>
        <translation>Ten wyświetlacz ma %1; pokazana konfiguracja była dla %2 i została odłożona.
Pobierz odczyta konfigurację tego wyświetlacza. Po zamknięciu portu Ctrl+Z przywróci poprzednią.</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Confirm...</source>
        <translation>Potwierdź...</translation>
    </message>
    <message>
        <source>WARNING !!!<byte value="xd"/>
Return to defaults settings<byte value="xd"/>
clears all your custom screens and<byte value="xd"/>
load defaults three screens layouts !        <byte value="xd"/>
<byte value="xd"/>
Load default settings ?</source>
        <translation>UWAGA !!!<byte value="xd"/>
Przywrócenie ustawień fabrycznych skasuje         <byte value="xd"/>
wszystkie aktualne ustawienia ekranów !<byte value="xd"/>
<byte value="xd"/>
Załadować ustawienia fabryczne ?</translation>
    </message>
    <message>
        <source>The backup of the log could not be written to %1, so the log was not cleared.</source>
        <translation>Nie udało się zapisać kopii zapasowej logów w %1, więc logi nie zostały skasowane.</translation>
    </message>
    <message>
        <source>Reading the display for a backup...</source>
        <translation>Odczyt wyświetlacza do kopii zapasowej...</translation>
    </message>
    <message>
        <source>The display could not be read for a backup:<byte value="xd"/>
%1<byte value="xd"/>
<byte value="xd"/>
Overwrite it without a backup?</source>
        <translation>Nie udało się odczytać wyświetlacza do kopii zapasowej:<byte value="xd"/>
%1<byte value="xd"/>
<byte value="xd"/>
Nadpisać go bez kopii zapasowej?</translation>
    </message>
    <message>
        <source>The backup of the display could not be written to %1, so nothing was sent.</source>
        <translation>Nie udało się zapisać kopii zapasowej wyświetlacza w %1, więc nic nie wysłano.</translation>
    </message>
    <message>
        <source>  Can&apos;t open port COM%1<byte value="xd"/>
<byte value="xd"/>
Check COM/USB cable and click &quot;Retry&quot; or<byte value="xd"/>
Click &quot;Cancel&quot; for change port number</source>
        <translation>  Nie można otworzyć portu COM%1<byte value="xd"/>
<byte value="xd"/>
Sprawdź kabel COM/USB i kliknij &quot;Retry&quot; lub<byte value="xd"/>
Kliknij &quot;Cancel&quot; aby zmienić numer portu</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Otwórz</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>Połączony</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>Odłączony</translation>
    </message>
    <message>
        <source>Firmware version: </source>
        <translation>Oprogramowanie: </translation>
    </message>
    <message>
        <source>Logs View</source>
        <translation>Rejestracja</translation>
    </message>
    <message>
        <source>The configuration holds no screen layout.</source>
        <translation>Konfiguracja nie zawiera żadnego układu ekranu.</translation>
    </message>
    <message>
        <source>The configuration holds changes that were neither sent to the display nor exported.<byte value="xd"/>
<byte value="xd"/>
Drop these changes?</source>
        <translation>Konfiguracja zawiera zmiany, które nie zostały wysłane do wyświetlacza ani wyeksportowane.<byte value="xd"/>
<byte value="xd"/>
Porzucić te zmiany?</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Cofnij</translation>
    </message>
    <message>
        <source>Redo</source>
        <translation>Ponów</translation>
    </message>
    <message>
        <source>Copy layout to</source>
        <translation>Kopiuj układ do</translation>
    </message>
    <message>
        <source>Layout %1</source>
        <translation>Układ %1</translation>
    </message>
    <message>
        <source>Centre horizontally</source>
        <translation>Wyśrodkuj w poziomie</translation>
    </message>
    <message>
        <source>Screen View</source>
        <translation>Układ Ekranu</translation>
    </message>
    <message>
        <source>WARNING !!!<byte value="xd"/>
Clearing the log erases every flight<byte value="xd"/>
recorded in the display !<byte value="xd"/>
</source>
        <translation>UWAGA !!!<byte value="xd"/>
Kasowanie logów usuwa wszystkie loty<byte value="xd"/>
zapisane w wyświetlaczu !<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>The log was not downloaded since the display was connected, so no copy is kept.<byte value="xd"/>
</source>
        <translation>Logi nie zostały pobrane od podłączenia wyświetlacza, więc nie zostanie zachowana ich kopia.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source><byte value="xd"/>
Clear the log in the display ?</source>
        <translation><byte value="xd"/>
Skasować logi w wyświetlaczu ?</translation>
    </message>
    <message>
        <source>The file is shorter than its size.</source>
        <translation>Plik jest krótszy niż jego rozmiar.</translation>
    </message>
    <message>
        <source>The file %1 is not a settings file: it has %2 bytes.
Settings files have 512, 8704 or 33792 bytes.</source>
        <translation>Plik %1 nie jest plikiem ustawień: ma %2 bajtów.
Pliki ustawień mają 512, 8704 lub 33792 bajty.</translation>
    </message>
    <message>
        <source>The file %1 holds no screen layout.</source>
        <translation>Plik %1 nie zawiera żadnego układu ekranu.</translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation>Konfiguracja</translation>
    </message>
    <message>
        <source>Item parameters </source>
        <translation>Parametry elementu</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>Item </source>
        <translation>Element </translation>
    </message>
    <message>
        <source>Display </source>
        <translation>Wyświetlacz </translation>
    </message>
    <message>
        <source>Display BaudRate </source>
        <translation>Szybkość komunikacji </translation>
    </message>
    <message>
        <source>Font</source>
        <translation>Czcionka</translation>
    </message>
    <message>
        <source>Algin</source>
        <translation>Wyrównanie</translation>
    </message>
    <message>
        <source>Screen Layout</source>
        <translation>Układ Ekranu</translation>
    </message>
    <message>
        <source>To left</source>
        <translation>Do lewej</translation>
    </message>
    <message>
        <source>To right</source>
        <translation>Do prawej</translation>
    </message>
    <message>
        <source>Visible</source>
        <translation>Widoczny</translation>
    </message>
    <message>
        <source>Negativ</source>
        <translation>Negatyw</translation>
    </message>
    <message>
        <source>X position</source>
        <translation>Pozycja X</translation>
    </message>
    <message>
        <source>Y position</source>
        <translation>Pozycja Y</translation>
    </message>
    <message>
        <source>Length</source>
        <translation>Długość</translation>
    </message>
    <message>
        <source>Height</source>
        <translation>Rozmiar</translation>
    </message>
    <message>
        <source>Import</source>
        <translation>Importuj</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Eksportuj</translation>
    </message>
    <message>
        <source>Receive</source>
        <translation>Pobierz</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Wyślij</translation>
    </message>
    <message>
        <source>Logs Viev</source>
        <translation>Rejestracja</translation>
    </message>
    <message>
        <source>Load Defaults</source>
        <translation>Załaduj Domyślne</translation>
    </message>
    <message>
        <source>Set Baud</source>
        <translation>Ustaw Baud</translation>
    </message>
    <message>
        <source>Clear Log In display</source>
        <translation>Kasuj logi w wyśw.</translation>
    </message>
    <message>
        <source>Save To File</source>
        <translation>Zapisz do pliku</translation>
    </message>
    <message>
        <source>Firmware Update</source>
        <translation>Aktualizuj Oprogr.</translation>
    </message>
    <message>
        <source>Track</source>
        <translation>Trasa</translation>
    </message>
</context>
<context>
    <name>TForm2</name>
    <message>
        <source>Transmission in progress...</source>
        <translation>Trwa przesyłanie danych...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
</context>
<context>
    <name>TrackWindow</name>
    <message>
        <source>No positions in the log</source>
        <translation>Brak pozycji w logu</translation>
    </message>
    <message>
        <source>Flight track</source>
        <translation>Trasa lotu</translation>
    </message>
    <message>
        <source>Save as PNG...</source>
        <translation>Zapisz jako PNG...</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Flight</source>
        <translation>Lot</translation>
    </message>
    <message>
        <source>The picture could not be encoded as PNG.</source>
        <translation>Nie udało się zakodować obrazu PNG.</translation>
    </message>
</context>
</TS>
