<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>Version %1 von %2 ist erschienen!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Möchten Sie das Update jetzt herunterladen?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Möchten Sie das Update jetzt herunterladen? Dies ist ein Pflicht-Update; wenn Sie jetzt abbrechen, wird die Anwendung beendet.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Zurzeit sind keine Updates verfügbar</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Glückwunsch! Sie verwenden die neueste Version von %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Diese Version hat keinen Schlüssel, um Updates zu prüfen.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Die Update-Adresse verwendet kein HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Es konnte nicht nach Updates gesucht werden</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Die Update-Informationen sind größer als erlaubt.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Der Update-Server hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Der Update-Server konnte nicht erreicht werden.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Die Update-Informationen sind nicht korrekt signiert.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Die Update-Informationen konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Die Update-Informationen enthalten keine gültigen Ausstellungs- und Ablaufzeiten.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Die Update-Informationen sind abgelaufen.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Die Update-Informationen sind älter als bereits erhaltene Informationen.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Die Update-Informationen nennen eine ungültige Version.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Die Adresse der Seite ist nicht sicher (kein https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Es konnte kein Webbrowser gestartet werden.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Die Update-Seite konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Updater</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Updates werden heruntergeladen</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Verbleibende Zeit: 0 Minuten</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Verbleibende Zeit</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Byte</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>of</source>
        <translation>von</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>etwa %1 Stunden</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>etwa eine Stunde</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 Minuten</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 Minute</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 Sekunden</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 Sekunde</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Updates werden heruntergeladen</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Verbleibende Zeit</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Unbekannt</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Das heruntergeladene Paket kann nicht ausgeführt werden!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Das heruntergeladene Update wurde nicht gefunden!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Download abgeschlossen!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Das Installationsprogramm wird separat geöffnet</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Klicken Sie auf „OK“, um mit der Installation des Updates zu beginnen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Um das Update zu installieren, müssen Sie die Anwendung möglicherweise beenden.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Um das Update zu installieren, müssen Sie die Anwendung möglicherweise beenden. Dies ist ein Pflicht-Update; wenn Sie jetzt abbrechen, wird die Anwendung beendet</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Klicken Sie auf „Öffnen“, um das Update anzuwenden</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Möchten Sie den Download wirklich abbrechen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Möchten Sie den Download wirklich abbrechen? Dies ist ein Pflicht-Update; wenn Sie jetzt abbrechen, wird die Anwendung beendet</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Die Update-Informationen nennen keine gültige Größe und Prüfsumme für diesen Download.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Die Update-Informationen nennen keine Download-Adresse.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>Die Download-Adresse verwendet kein HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Der Download-Ordner konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Dieses Update wird bereits in einem anderen Fenster des Programms heruntergeladen.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Der Server hat mehr Daten als erwartet gesendet.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Der Server hat eine andere als die erwartete Größe angekündigt.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Der Download wurde nicht rechtzeitig abgeschlossen.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Der Download ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Der Download konnte nicht auf den Datenträger geschrieben werden.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Die heruntergeladene Datei ist nicht die in den Update-Informationen beschriebene.</translation>
    </message>
</context>
</TS>
