<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CMyPrintDlg</name>
    <message>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>Print size</source>
        <translation>Druckgröße</translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>CAP</source>
        <translation>UF</translation>
    </message>
    <message>
        <source>NUM</source>
        <translation>NUM</translation>
    </message>
    <message>
        <source>SCRL</source>
        <translation>RF</translation>
    </message>
    <message>
        <source>&amp;Open...	Ctrl+O</source>
        <translation>Ö&amp;ffnen...	Ctrl+O</translation>
    </message>
    <message>
        <source>&amp;Find...	Ctrl+F</source>
        <translation>&amp;Suchen...	Ctrl+F</translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation>&amp;Beenden	Ctrl+Q</translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation>&amp;Symbolleiste</translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation>Status&amp;leiste</translation>
    </message>
    <message>
        <source>Options...</source>
        <translation>Optionen...</translation>
    </message>
    <message>
        <source>&amp;About Pelmora...</source>
        <translation>Ü&amp;ber Pelmora...</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>&amp;Save As...</source>
        <translation>Speichern &amp;unter...</translation>
    </message>
    <message>
        <source>Page setup</source>
        <translation>Seite einrichten</translation>
    </message>
    <message>
        <source>Print...	Ctrl+P</source>
        <translation>Drucken...	Ctrl+P</translation>
    </message>
    <message>
        <source>Send to &amp;PACS...</source>
        <translation>An &amp;PACS senden...</translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation>&amp;Kopieren	Ctrl+C</translation>
    </message>
    <message>
        <source>Copy &amp;Text	Ctrl+Shift+C</source>
        <translation>&amp;Text kopieren	Ctrl+Shift+C</translation>
    </message>
    <message>
        <source>&amp;Select Text	Ctrl+Shift+T</source>
        <translation>Text &amp;auswählen	Ctrl+Shift+T</translation>
    </message>
    <message>
        <source>&amp;Find in Report...	Ctrl+Shift+F</source>
        <translation>Im Bericht &amp;suchen...	Ctrl+Shift+F</translation>
    </message>
    <message>
        <source>Find &amp;Next	F3</source>
        <translation>&amp;Weitersuchen	F3</translation>
    </message>
    <message>
        <source>Find &amp;Previous	Shift+F3</source>
        <translation>&amp;Rückwärts suchen	Shift+F3</translation>
    </message>
    <message>
        <source>&amp;Zoom (100%)	Ctrl+0</source>
        <translation>&amp;Zoom (100%)	Ctrl+0</translation>
    </message>
    <message>
        <source>&amp;Fit to window</source>
        <translation>An &amp;Fenster anpassen</translation>
    </message>
    <message>
        <source>Fit to &amp;width</source>
        <translation>An &amp;Breite anpassen</translation>
    </message>
    <message>
        <source>Fit to &amp;height</source>
        <translation>An &amp;Höhe anpassen</translation>
    </message>
    <message>
        <source>Zoom &amp;In	Ctrl++</source>
        <translation>Ver&amp;größern	Ctrl++</translation>
    </message>
    <message>
        <source>Zoom &amp;Out	Ctrl+-</source>
        <translation>Ver&amp;kleinern	Ctrl+-</translation>
    </message>
    <message>
        <source>Ne&amp;xt Report	Ctrl+PgDown</source>
        <translation>&amp;Nächster Bericht	Ctrl+PgDown</translation>
    </message>
    <message>
        <source>P&amp;revious Report	Ctrl+PgUp</source>
        <translation>&amp;Vorheriger Bericht	Ctrl+PgUp</translation>
    </message>
    <message>
        <source>&amp;New Window</source>
        <translation>&amp;Neues Fenster</translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation>Ü&amp;berlappend</translation>
    </message>
    <message>
        <source>&amp;Tile</source>
        <translation>&amp;Nebeneinander</translation>
    </message>
    <message>
        <source>&amp;Arrange Icons</source>
        <translation>&amp;Symbole anordnen</translation>
    </message>
    <message>
        <source>C&amp;lose Window	Ctrl+W</source>
        <translation>Fenster s&amp;chließen	Ctrl+W</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Zoom 100%</source>
        <translation>Zoom 100%</translation>
    </message>
    <message>
        <source>Fit to window</source>
        <translation>An Fenster anpassen</translation>
    </message>
    <message>
        <source>Fit to width</source>
        <translation>An Breite anpassen</translation>
    </message>
    <message>
        <source>Fit to height</source>
        <translation>An Höhe anpassen</translation>
    </message>
</context>
<context>
    <name>Prompt</name>
    <message>
        <source>Open an existing document
Open</source>
        <translation>Ein vorhandenes Dokument öffnen
Öffnen</translation>
    </message>
    <message>
        <source>Save the active document as an image file
Save</source>
        <translation>Das aktive Dokument als Bilddatei speichern
Speichern</translation>
    </message>
    <message>
        <source>Copy the selection and put it on the Clipboard
Copy</source>
        <translation>Die Auswahl kopieren und in die Zwischenablage legen
Kopieren</translation>
    </message>
    <message>
        <source>Copy the selected text, or all the text of the page, to the Clipboard
Copy Text</source>
        <translation>Den ausgewählten Text oder den ganzen Text der Seite in die Zwischenablage kopieren
Text kopieren</translation>
    </message>
    <message>
        <source>Drag over the page to select its text instead of moving the page
Select Text</source>
        <translation>Über die Seite ziehen, um ihren Text auszuwählen, statt die Seite zu verschieben
Text auswählen</translation>
    </message>
    <message>
        <source>Find words on the page of the active report
Find in Report</source>
        <translation>Wörter auf der Seite des aktiven Berichts suchen
Im Bericht suchen</translation>
    </message>
    <message>
        <source>Show the next match on the page
Find Next</source>
        <translation>Den nächsten Treffer auf der Seite zeigen
Weitersuchen</translation>
    </message>
    <message>
        <source>Show the previous match on the page
Find Previous</source>
        <translation>Den vorherigen Treffer auf der Seite zeigen
Rückwärts suchen</translation>
    </message>
    <message>
        <source>Print the active document
Print</source>
        <translation>Das aktive Dokument drucken
Drucken</translation>
    </message>
    <message>
        <source>Send the active report, or the selected search results, to a PACS
Send to PACS</source>
        <translation>Den aktiven Bericht oder die ausgewählten Suchergebnisse an ein PACS senden
An PACS senden</translation>
    </message>
    <message>
        <source>Search the archive
Search</source>
        <translation>Das Archiv durchsuchen
Suchen</translation>
    </message>
    <message>
        <source>Show the program&apos;s version and support contacts
About</source>
        <translation>Version des Programms und Ansprechpartner zeigen
Über</translation>
    </message>
    <message>
        <source>Do not scale the image</source>
        <translation>Das Bild nicht skalieren</translation>
    </message>
    <message>
        <source>Make the image fit in window</source>
        <translation>Das Bild an das Fenster anpassen</translation>
    </message>
    <message>
        <source>Set default options for this application
Change the options</source>
        <translation>Die Voreinstellungen dieses Programms festlegen
Optionen ändern</translation>
    </message>
    <message>
        <source>Setup the page parameters
Page setup</source>
        <translation>Die Seitenparameter einrichten
Seite einrichten</translation>
    </message>
    <message>
        <source>Close the active document
Close</source>
        <translation>Das aktive Dokument schließen
Schließen</translation>
    </message>
    <message>
        <source>Open this document</source>
        <translation>Dieses Dokument öffnen</translation>
    </message>
    <message>
        <source>Quit the application
Exit</source>
        <translation>Das Programm beenden
Beenden</translation>
    </message>
    <message>
        <source>Open another window on the active document
New Window</source>
        <translation>Ein weiteres Fenster für das aktive Dokument öffnen
Neues Fenster</translation>
    </message>
    <message>
        <source>Arrange the windows so that they overlap
Cascade Windows</source>
        <translation>Die Fenster überlappend anordnen
Überlappend</translation>
    </message>
    <message>
        <source>Arrange the windows side by side without overlapping
Tile Windows</source>
        <translation>Die Fenster nebeneinander anordnen, ohne dass sie sich überlappen
Nebeneinander</translation>
    </message>
    <message>
        <source>Enlarge the page by one zoom step
Zoom In</source>
        <translation>Die Seite um eine Zoomstufe vergrößern
Vergrößern</translation>
    </message>
    <message>
        <source>Reduce the page by one zoom step
Zoom Out</source>
        <translation>Die Seite um eine Zoomstufe verkleinern
Verkleinern</translation>
    </message>
    <message>
        <source>Close the active window
Close Window</source>
        <translation>Das aktive Fenster schließen
Fenster schließen</translation>
    </message>
    <message>
        <source>Open the next report of this report&apos;s folder
Next Report</source>
        <translation>Den nächsten Bericht im Ordner dieses Berichts öffnen
Nächster Bericht</translation>
    </message>
    <message>
        <source>Open the previous report of this report&apos;s folder
Previous Report</source>
        <translation>Den vorherigen Bericht im Ordner dieses Berichts öffnen
Vorheriger Bericht</translation>
    </message>
    <message>
        <source>Arrange the minimised windows along the bottom
Arrange Icons</source>
        <translation>Die minimierten Fenster am unteren Rand anordnen
Symbole anordnen</translation>
    </message>
    <message>
        <source>Show or hide the toolbar
Toggle Toolbar</source>
        <translation>Die Symbolleiste ein- oder ausblenden
Symbolleiste</translation>
    </message>
    <message>
        <source>Show or hide the status bar
Toggle Status Bar</source>
        <translation>Die Statusleiste ein- oder ausblenden
Statusleiste</translation>
    </message>
</context>
<context>
    <name>about_box</name>
    <message>
        <source>Version </source>
        <translation>Version </translation>
    </message>
    <message>
        <source>Unavailable</source>
        <translation>Nicht verfügbar</translation>
    </message>
    <message>
        <source>About Pelmora</source>
        <translation>Über Pelmora</translation>
    </message>
    <message>
        <source>Pelmora shows, prints and exports the exam reports of the vascular diagnostic instrument.
For help with the program or with your reports, please contact the support team of the department that installed it.</source>
        <translation>Pelmora zeigt, druckt und exportiert die Untersuchungsberichte des Gefäßdiagnostikgeräts.
Hilfe zum Programm oder zu Ihren Berichten erhalten Sie beim Support-Team der Abteilung, die es installiert hat.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>find_bar</name>
    <message>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <source>Previous match (Shift+F3)</source>
        <translation>Vorheriger Treffer (Shift+F3)</translation>
    </message>
    <message>
        <source>Next match (F3)</source>
        <translation>Nächster Treffer (F3)</translation>
    </message>
    <message>
        <source>Close the find bar (Escape)</source>
        <translation>Suchleiste schließen (Escape)</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>find_command</name>
    <message>
        <source>Search results</source>
        <translation>Suchergebnisse</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>
Exit status:
  0  the viewer ran (or handed its reports to the one already running); printed
  1  none of the reports named could be opened, or printing failed
  2  usage error
</source>
        <translation>
Exit-Status:
  0  der Viewer lief (oder gab seine Berichte an den schon laufenden ab); gedruckt
  1  keiner der angegebenen Berichte konnte geöffnet werden, oder das Drucken schlug fehl
  2  Fehler in der Befehlszeile
</translation>
    </message>
    <message>
        <source>Shows, prints and exports exam report files.
Reports given while a viewer of the same user runs open in that viewer.</source>
        <translation>Zeigt, druckt und exportiert Untersuchungsberichte.
Berichte, die angegeben werden, während ein Viewer desselben Benutzers läuft, öffnen sich in diesem Viewer.</translation>
    </message>
    <message>
        <source>Show this help.</source>
        <translation>Diese Hilfe zeigen.</translation>
    </message>
    <message>
        <source>Show the version.</source>
        <translation>Die Version zeigen.</translation>
    </message>
    <message>
        <source>Report files to open.</source>
        <translation>Zu öffnende Berichtsdateien.</translation>
    </message>
    <message>
        <source>Print the report to the default printer and end.</source>
        <translation>Den Bericht auf dem Standarddrucker drucken und beenden.</translation>
    </message>
    <message>
        <source>Print the report into the PDF file FILE and end.</source>
        <translation>Den Bericht in die PDF-Datei FILE drucken und beenden.</translation>
    </message>
    <message>
        <source>--print and --print-to take exactly one report, and not both</source>
        <translation>--print und --print-to nehmen genau einen Bericht, und nicht beide zusammen</translation>
    </message>
</context>
<context>
    <name>main_frame</name>
    <message>
        <source>Recent File</source>
        <translation>Zuletzt geöffnete Datei</translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation>Symbolleiste</translation>
    </message>
    <message>
        <source>ID: %1</source>
        <translation>ID: %1</translation>
    </message>
    <message>
        <source>Exam date: %1</source>
        <translation>Untersuchungsdatum: %1</translation>
    </message>
</context>
<context>
    <name>options_dialog</name>
    <message>
        <source>Options</source>
        <translation>Optionen</translation>
    </message>
    <message>
        <source>Zoom 100%</source>
        <translation>Zoom 100%</translation>
    </message>
    <message>
        <source>Fit to window</source>
        <translation>An Fenster anpassen</translation>
    </message>
    <message>
        <source>Fit to width</source>
        <translation>An Breite anpassen</translation>
    </message>
    <message>
        <source>Fit to height</source>
        <translation>An Höhe anpassen</translation>
    </message>
    <message>
        <source>Black&amp;White</source>
        <translation>Schwarzweiß</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Farbe</translation>
    </message>
    <message>
        <source>Single</source>
        <translation>Einzeln</translation>
    </message>
    <message>
        <source>Multiple</source>
        <translation>Mehrere</translation>
    </message>
    <message>
        <source>Path to &amp;archive (where Patient Data is located):</source>
        <translation>Pfad zum &amp;Archiv (wo die Patientendaten liegen):</translation>
    </message>
    <message>
        <source>Default path for &amp;saving:</source>
        <translation>Standardpfad zum &amp;Speichern:</translation>
    </message>
    <message>
        <source>Default zoom mode for newly opened documents:</source>
        <translation>Standard-Zoommodus für neu geöffnete Dokumente:</translation>
    </message>
    <message>
        <source>Number of colors to display and save bitmaps:</source>
        <translation>Anzahl der Farben zum Anzeigen und Speichern von Bitmaps:</translation>
    </message>
    <message>
        <source>Number of Documents allowed open:</source>
        <translation>Anzahl der Dokumente, die offen sein dürfen:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
</context>
<context>
    <name>pacs_settings</name>
    <message>
        <source>The %1 AE title %2.</source>
        <translation>Der %1 AE-Titel %2.</translation>
    </message>
    <message>
        <source>The PACS&apos;s host is empty.</source>
        <translation>Der Host des PACS ist leer.</translation>
    </message>
    <message>
        <source>The port must be from 1 to 65535.</source>
        <translation>Der Port muss zwischen 1 und 65535 liegen.</translation>
    </message>
    <message>
        <source>The kind must be image or pdf.</source>
        <translation>Die Art muss image oder pdf sein.</translation>
    </message>
    <message>
        <source>The verification must be find, commit or none.</source>
        <translation>Die Prüfung muss find, commit oder none sein.</translation>
    </message>
    <message>
        <source>Storage Commitment needs the port where the PACS sends its answers (1 to 65535).</source>
        <translation>Storage Commitment braucht den Port, an den das PACS seine Antworten sendet (1 bis 65535).</translation>
    </message>
</context>
<context>
    <name>page_export</name>
    <message>
        <source>Holvard (*.kxr)</source>
        <translation>Holvard (*.kxr)</translation>
    </message>
    <message>
        <source>Windows bitmap (*.bmp)</source>
        <translation>Windows-Bitmap (*.bmp)</translation>
    </message>
    <message>
        <source>PDF document (*.pdf)</source>
        <translation>PDF-Dokument (*.pdf)</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>PNG-Bild (*.png)</translation>
    </message>
    <message>
        <source>All Files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>There was an error writing the file
%1</source>
        <translation>Beim Schreiben der Datei ist ein Fehler aufgetreten
%1</translation>
    </message>
    <message>
        <source>Could not read file
%1
%2</source>
        <translation>Die Datei konnte nicht gelesen werden
%1
%2</translation>
    </message>
    <message>
        <source>Could not write file</source>
        <translation>Die Datei konnte nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>pelmora_app</name>
    <message>
        <source>warning: %1: %2</source>
        <translation>Warnung: %1: %2</translation>
    </message>
    <message>
        <source>Patient Data files (*.kxr)</source>
        <translation>Patientendaten-Dateien (*.kxr)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Skipped, could not be loaded: %1</source>
        <translation>Übersprungen, konnte nicht geladen werden: %1</translation>
    </message>
</context>
<context>
    <name>pelmora_doc</name>
    <message>
        <source>Only one document can be viewed at a time.</source>
        <translation>Es kann nur ein Dokument gleichzeitig angezeigt werden.</translation>
    </message>
    <message>
        <source>There was an error loading this document:
%1
%2</source>
        <translation>Beim Laden dieses Dokuments ist ein Fehler aufgetreten:
%1
%2</translation>
    </message>
</context>
<context>
    <name>pelmora_view</name>
    <message>
        <source>&amp;Copy  (Ctrl+C)</source>
        <translation>&amp;Kopieren  (Ctrl+C)</translation>
    </message>
    <message>
        <source>Copy &amp;Text  (Ctrl+Shift+C)</source>
        <translation>&amp;Text kopieren  (Ctrl+Shift+C)</translation>
    </message>
</context>
<context>
    <name>printing</name>
    <message>
        <source>%1 too wide</source>
        <translation>%1 zu breit</translation>
    </message>
    <message>
        <source>%1 too tall</source>
        <translation>%1 zu hoch</translation>
    </message>
    <message>
        <source>The page does not fit on %1 paper with these margins: %2; the part outside is not printed.</source>
        <translation>Die Seite passt mit diesen Rändern nicht auf Papier %1: %2; der Teil außerhalb wird nicht gedruckt.</translation>
    </message>
    <message>
        <source> and </source>
        <translation> und </translation>
    </message>
    <message>
        <source>Could not start print job.</source>
        <translation>Der Druckauftrag konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The page could not be printed.</source>
        <translation>Die Seite konnte nicht gedruckt werden.</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>printing::PrintProgress</name>
    <message>
        <source>Printing</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <source>on the</source>
        <translation>auf dem</translation>
    </message>
    <message>
        <source>PDF file</source>
        <translation>PDF-Datei</translation>
    </message>
    <message>
        <source>to %1</source>
        <translation>nach %1</translation>
    </message>
    <message>
        <source>on %1</source>
        <translation>an %1</translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation>Seite %1</translation>
    </message>
</context>
<context>
    <name>printing::PrintSizeGroup</name>
    <message>
        <source>Print size</source>
        <translation>Druckgröße</translation>
    </message>
    <message>
        <source>&amp;Width:</source>
        <translation>&amp;Breite:</translation>
    </message>
    <message>
        <source>&amp;Height:</source>
        <translation>&amp;Höhe:</translation>
    </message>
    <message>
        <source>Preserve &amp;the proportions</source>
        <translation>&amp;Seitenverhältnis beibehalten</translation>
    </message>
    <message>
        <source>&amp;Fit to paper</source>
        <translation>An &amp;Papier anpassen</translation>
    </message>
</context>
<context>
    <name>result_view</name>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Send to &amp;PACS...</source>
        <translation>An &amp;PACS senden...</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Id</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Sort</source>
        <translation>Sortierung</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
</context>
<context>
    <name>search_dialog</name>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Please specify here what to search </source>
        <translation>Bitte geben Sie hier an, wonach gesucht werden soll </translation>
    </message>
    <message>
        <source>&amp;Name:</source>
        <translation>&amp;Name:</translation>
    </message>
    <message>
        <source>&amp;ID:</source>
        <translation>&amp;ID:</translation>
    </message>
    <message>
        <source>&amp;Date:</source>
        <translation>&amp;Datum:</translation>
    </message>
    <message>
        <source>&amp;Text on the page:</source>
        <translation>&amp;Text auf der Seite:</translation>
    </message>
    <message>
        <source>Reports whose page holds every word given, in any case; empty: any text</source>
        <translation>Berichte, deren Seite jedes angegebene Wort enthält, in beliebiger Schreibweise; leer: jeder Text</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>A search string may contain &quot;*&quot; (match any number of chars) and &quot;?&quot; (match any single char).  </source>
        <translation>Ein Suchtext darf "*" (beliebig viele Zeichen) und "?" (ein beliebiges Zeichen) enthalten.  </translation>
    </message>
</context>
<context>
    <name>search_progress_dialog</name>
    <message>
        <source>Please wait while searching...</source>
        <translation>Bitte warten, es wird gesucht...</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>Files searched: %1    Matches found: %2</source>
        <translation>Durchsuchte Dateien: %1    Gefundene Treffer: %2</translation>
    </message>
    <message>
        <source>The archive folder does not exist:
%1</source>
        <translation>Der Archivordner existiert nicht:
%1</translation>
    </message>
    <message>
        <source>The archive folder is not a folder:
%1</source>
        <translation>Der Archivordner ist kein Ordner:
%1</translation>
    </message>
    <message>
        <source>The archive folder cannot be read (permission denied):
%1</source>
        <translation>Der Archivordner kann nicht gelesen werden (keine Berechtigung):
%1</translation>
    </message>
    <message>
        <source>

Choose the archive folder in View &gt; Options.</source>
        <translation>

Wählen Sie den Archivordner unter Ansicht &gt; Optionen.</translation>
    </message>
    <message>
        <source>%1

Files searched: %2
Matches found: %3

Folder searched: %4</source>
        <translation>%1

Durchsuchte Dateien: %2
Gefundene Treffer: %3

Durchsuchter Ordner: %4</translation>
    </message>
    <message>
        <source>Search stopped.</source>
        <translation>Suche angehalten.</translation>
    </message>
    <message>
        <source>Search done.</source>
        <translation>Suche beendet.</translation>
    </message>
</context>
<context>
    <name>send_command</name>
    <message>
        <source>Send to PACS</source>
        <translation>An PACS senden</translation>
    </message>
    <message>
        <source>%1 reports</source>
        <translation>%1 Berichte</translation>
    </message>
    <message>
        <source>%1

Nothing was sent.</source>
        <translation>%1

Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Reports cannot be made into DICOM objects of kind %1.</source>
        <translation>Aus Berichten können keine DICOM-Objekte der Art %1 gemacht werden.</translation>
    </message>
</context>
<context>
    <name>send_dialog</name>
    <message>
        <source>Send to PACS</source>
        <translation>An PACS senden</translation>
    </message>
    <message>
        <source>Send %1 to the PACS:</source>
        <translation>%1 an das PACS senden:</translation>
    </message>
    <message>
        <source>Page image (Secondary Capture)</source>
        <translation>Seitenbild (Secondary Capture)</translation>
    </message>
    <message>
        <source>PDF document (Encapsulated PDF)</source>
        <translation>PDF-Dokument (Encapsulated PDF)</translation>
    </message>
    <message>
        <source>RGB (every viewer shows it)</source>
        <translation>RGB (jeder Viewer zeigt es)</translation>
    </message>
    <message>
        <source>Palette (40 colours, smaller)</source>
        <translation>Palette (40 Farben, kleiner)</translation>
    </message>
    <message>
        <source>&amp;Host:</source>
        <translation>&amp;Host:</translation>
    </message>
    <message>
        <source>&amp;Port:</source>
        <translation>&amp;Port:</translation>
    </message>
    <message>
        <source>&amp;Called AE title (the PACS):</source>
        <translation>&amp;Gerufener AE-Titel (das PACS):</translation>
    </message>
    <message>
        <source>C&amp;alling AE title (Pelmora):</source>
        <translation>R&amp;ufender AE-Titel (Pelmora):</translation>
    </message>
    <message>
        <source>&amp;Kind:</source>
        <translation>&amp;Art:</translation>
    </message>
    <message>
        <source>Co&amp;lours of the image:</source>
        <translation>Fa&amp;rben des Bildes:</translation>
    </message>
    <message>
        <source>Use &amp;TLS</source>
        <translation>&amp;TLS verwenden</translation>
    </message>
    <message>
        <source>PEM files (*.pem *.crt *.cer);;All files (*)</source>
        <translation>PEM-Dateien (*.pem *.crt *.cer);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>CA c&amp;ertificates:</source>
        <translation>CA-&amp;Zertifikate:</translation>
    </message>
    <message>
        <source>CA Certificates</source>
        <translation>CA-Zertifikate</translation>
    </message>
    <message>
        <source>&amp;Own certificate:</source>
        <translation>&amp;Eigenes Zertifikat:</translation>
    </message>
    <message>
        <source>Own Certificate</source>
        <translation>Eigenes Zertifikat</translation>
    </message>
    <message>
        <source>Own private ke&amp;y:</source>
        <translation>Eigener privater &amp;Schlüssel:</translation>
    </message>
    <message>
        <source>Own Private Key</source>
        <translation>Eigener privater Schlüssel</translation>
    </message>
    <message>
        <source>PEM files (*.pem *.key);;All files (*)</source>
        <translation>PEM-Dateien (*.pem *.key);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>the host, unless its certificate names another</source>
        <translation>der Host, sofern sein Zertifikat keinen anderen nennt</translation>
    </message>
    <message>
        <source>Certificate &amp;name:</source>
        <translation>Zertifikats&amp;name:</translation>
    </message>
    <message>
        <source>PEM file, needed with TLS</source>
        <translation>PEM-Datei, nötig mit TLS</translation>
    </message>
    <message>
        <source>PEM file, when the PACS asks for one</source>
        <translation>PEM-Datei, wenn das PACS eine verlangt</translation>
    </message>
    <message>
        <source>PEM file without a passphrase</source>
        <translation>PEM-Datei ohne Passphrase</translation>
    </message>
    <message>
        <source>Reports the PACS already holds are not sent again. Journal: %1</source>
        <translation>Berichte, die das PACS schon hat, werden nicht erneut gesendet. Journal: %1</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>Durchsuchen...</translation>
    </message>
    <message>
        <source>Ask the PACS for each batch (C-FIND)</source>
        <translation>Das PACS für jeden Stapel fragen (C-FIND)</translation>
    </message>
    <message>
        <source>Storage Commitment (the PACS answers on a port of ours)</source>
        <translation>Storage Commitment (das PACS antwortet an einen Port von Pelmora)</translation>
    </message>
    <message>
        <source>None: store only, counted as sent, not verified</source>
        <translation>Keine: nur speichern, gezählt als gesendet, nicht geprüft</translation>
    </message>
    <message>
        <source>&amp;Verification:</source>
        <translation>Prü&amp;fung:</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keiner</translation>
    </message>
    <message>
        <source>Co&amp;mmitment answers on port:</source>
        <translation>Co&amp;mmitment-Antworten an Port:</translation>
    </message>
    <message>
        <source>The PACS must know our AE title at this host and port.</source>
        <translation>Das PACS muss unseren AE-Titel mit diesem Host und Port kennen.</translation>
    </message>
</context>
<context>
    <name>send_progress</name>
    <message>
        <source>Send to PACS</source>
        <translation>An PACS senden</translation>
    </message>
    <message>
        <source>Sending 1 report to %1</source>
        <translation>1 Bericht wird an %1 gesendet</translation>
    </message>
    <message>
        <source>Sending %1 reports to %2</source>
        <translation>%1 Berichte werden an %2 gesendet</translation>
    </message>
    <message>
        <source>About %1 left</source>
        <translation>Noch etwa %1</translation>
    </message>
    <message>
        <source>Trying the PACS again (%1)</source>
        <translation>Neuer Versuch beim PACS (%1)</translation>
    </message>
    <message>
        <source>The PACS cannot be reached (%1). Trying again in %2</source>
        <translation>Das PACS ist nicht erreichbar (%1). Neuer Versuch in %2</translation>
    </message>
    <message>
        <source>%1 of %2 done: %3 sent and verified, %4 already verified, %5 failed</source>
        <translation>%1 von %2 erledigt: %3 gesendet und geprüft, %4 bereits geprüft, %5 fehlgeschlagen</translation>
    </message>
    <message>
        <source>Stopping when the reports in progress are finished...</source>
        <translation>Wird angehalten, sobald die laufenden Berichte fertig sind...</translation>
    </message>
</context>
<context>
    <name>send_summary</name>
    <message>
        <source>Found %1, already verified %2, sent and verified %3</source>
        <translation>Gefunden %1, bereits geprüft %2, gesendet und geprüft %3</translation>
    </message>
    <message>
        <source>, sent, not verified %1</source>
        <translation>, gesendet, nicht geprüft %1</translation>
    </message>
    <message>
        <source> (%1 changed since they were sent)</source>
        <translation> (%1 seit dem Senden geändert)</translation>
    </message>
    <message>
        <source>, failed %1</source>
        <translation>, fehlgeschlagen %1</translation>
    </message>
    <message>
        <source>, not reports %1</source>
        <translation>, keine Berichte %1</translation>
    </message>
    <message>
        <source>, not sent %1</source>
        <translation>, nicht gesendet %1</translation>
    </message>
    <message>
        <source>%1: warning: %2</source>
        <translation>%1: Warnung: %2</translation>
    </message>
    <message>
        <source>%1: changed since it was sent: sent as a new object; the old one stays in the PACS</source>
        <translation>%1: seit dem Senden geändert: als neues Objekt gesendet; das alte bleibt im PACS</translation>
    </message>
    <message>
        <source>%1: made with other options than before; the object made as %2 stays in the PACS</source>
        <translation>%1: mit anderen Optionen als zuvor erstellt; das als %2 erstellte Objekt bleibt im PACS</translation>
    </message>
    <message>
        <source>%1: not a report: %2</source>
        <translation>%1: kein Bericht: %2</translation>
    </message>
    <message>
        <source>
and %1 more</source>
        <translation>
und %1 weitere</translation>
    </message>
    <message>
        <source>

Stopped: %1</source>
        <translation>

Angehalten: %1</translation>
    </message>
    <message>
        <source>

Cancelled: Send to PACS again finishes the job; what is verified is not sent twice.</source>
        <translation>

Abgebrochen: Erneutes Senden an das PACS beendet den Auftrag; was geprüft ist, wird nicht zweimal gesendet.</translation>
    </message>
    <message>
        <source>

Journal: %1</source>
        <translation>

Journal: %1</translation>
    </message>
</context>
</TS>
