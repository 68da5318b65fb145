<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>Versie %1 van %2 is uitgebracht!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Wilt u de update nu downloaden?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Wilt u de update nu downloaden? Dit is een verplichte update; als u nu afsluit, wordt de toepassing gesloten.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Er zijn momenteel geen updates beschikbaar</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Gefeliciteerd! U gebruikt de nieuwste versie van %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Deze versie heeft geen sleutel om updates te controleren.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Het updateadres gebruikt geen HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Kan niet controleren op updates</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>De update-informatie is groter dan toegestaan.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>De updateserver heeft niet op tijd geantwoord.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>De updateserver is niet bereikbaar.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>De update-informatie is niet correct ondertekend.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>De update-informatie kon niet worden gelezen.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>De update-informatie heeft geen geldige uitgifte- en vervaltijden.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>De update-informatie is verlopen.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>De update-informatie is ouder dan eerder ontvangen informatie.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>De update-informatie noemt een ongeldige versie.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Het adres van de pagina is niet beveiligd (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Er kon geen webbrowser worden gestart.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>De updatepagina kon niet worden geopend.</translation>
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
        <translation>Updates downloaden</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Resterende tijd: 0 minuten</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Openen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppen</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Resterende tijd</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>onbekend</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bytes</translation>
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
        <translation>van</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>ongeveer %1 uur</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>ongeveer een uur</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minuten</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuut</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 seconden</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 seconde</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Updates downloaden</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Resterende tijd</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Onbekend</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fout</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Kan het gedownloade pakket niet uitvoeren!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Kan de gedownloade update niet vinden!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Sluiten</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Download voltooid!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Het installatieprogramma wordt apart geopend</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Klik op &quot;OK&quot; om de update te installeren</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Om de update te installeren, moet u de toepassing mogelijk afsluiten.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Om de update te installeren, moet u de toepassing mogelijk afsluiten. Dit is een verplichte update; als u nu afsluit, wordt de toepassing gesloten</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Klik op de knop &quot;Openen&quot; om de update toe te passen</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Weet u zeker dat u de download wilt annuleren?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Weet u zeker dat u de download wilt annuleren? Dit is een verplichte update; als u nu afsluit, wordt de toepassing gesloten</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>De update-informatie geeft geen geldige grootte en controlesom voor deze download.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>De update-informatie geeft geen downloadadres.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>Het downloadadres gebruikt geen HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>De downloadmap kon niet worden voorbereid.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Deze update wordt al gedownload in een ander venster van het programma.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>De server heeft meer gegevens verzonden dan verwacht.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>De server heeft een andere grootte aangekondigd dan verwacht.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>De download is niet op tijd voltooid.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>De download is mislukt.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>De download kon niet naar de schijf worden geschreven.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Het gedownloade bestand is niet het bestand dat de update-informatie beschrijft.</translation>
    </message>
</context>
</TS>
