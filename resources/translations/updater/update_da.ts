<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>Version %1 af %2 er udgivet!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Vil du hente opdateringen nu?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Vil du hente opdateringen nu? Dette er en obligatorisk opdatering; hvis du afslutter nu, lukkes programmet.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Der er ingen tilgængelige opdateringer i øjeblikket</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Tillykke! Du bruger den nyeste version af %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Denne version har ingen nøgle til at bekræfte opdateringer med.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Opdateringsadressen bruger ikke HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Der kunne ikke søges efter opdateringer</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Opdateringsoplysningerne er større end tilladt.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Opdateringsserveren svarede ikke i tide.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Opdateringsserveren kunne ikke kontaktes.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Opdateringsoplysningerne er ikke signeret korrekt.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Opdateringsoplysningerne kunne ikke læses.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Opdateringsoplysningerne har ingen gyldige udstedelses- og udløbstidspunkter.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Opdateringsoplysningerne er udløbet.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Opdateringsoplysningerne er ældre end oplysninger, der allerede er modtaget.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Opdateringsoplysningerne angiver en ugyldig version.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Sidens adresse er ikke sikker (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Der kunne ikke startes en webbrowser.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Opdateringssiden kunne ikke åbnes.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Opdatering</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Henter opdateringer</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Resterende tid: 0 minutter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Åbn</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Resterende tid</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>ukendt</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 byte</translation>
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
        <translation>af</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>ca. %1 timer</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>ca. en time</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutter</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minut</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 sekunder</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 sekund</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Henter opdateringer</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Resterende tid</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Ukendt</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fejl</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Den hentede pakke kan ikke køres!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Den hentede opdatering blev ikke fundet!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Luk</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Overførslen er fuldført!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Installationsprogrammet åbnes separat</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Klik på &quot;OK&quot; for at begynde at installere opdateringen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>For at installere opdateringen skal du muligvis afslutte programmet.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>For at installere opdateringen skal du muligvis afslutte programmet. Dette er en obligatorisk opdatering; hvis du afslutter nu, lukkes programmet</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Klik på knappen &quot;Åbn&quot; for at anvende opdateringen</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Er du sikker på, at du vil annullere overførslen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Er du sikker på, at du vil annullere overførslen? Dette er en obligatorisk opdatering; hvis du afslutter nu, lukkes programmet</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Opdateringsoplysningerne angiver ingen gyldig størrelse og kontrolsum for denne overførsel.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Opdateringsoplysningerne angiver ingen downloadadresse.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>Overførselsadressen bruger ikke HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Overførselsmappen kunne ikke klargøres.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Denne opdatering overføres allerede i et andet vindue i programmet.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Serveren sendte flere data end forventet.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Serveren angav en anden størrelse end den forventede.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Overførslen blev ikke færdig i tide.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Overførslen mislykkedes.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Overførslen kunne ikke skrives til disken.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Den hentede fil er ikke den, som opdateringsoplysningerne beskriver.</translation>
    </message>
</context>
</TS>
