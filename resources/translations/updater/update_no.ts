<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nb">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>Versjon %1 av %2 er sluppet!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Vil du laste ned oppdateringen nå?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Vil du laste ned oppdateringen nå? Dette er en obligatorisk oppdatering; avslutter du nå, lukkes programmet.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Ingen oppdateringer er tilgjengelige for øyeblikket</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Gratulerer! Du bruker den nyeste versjonen av %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Denne versjonen har ingen nøkkel for å bekrefte oppdateringer.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Oppdateringsadressen bruker ikke HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Kunne ikke se etter oppdateringer</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Oppdateringsinformasjonen er større enn tillatt.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Oppdateringsserveren svarte ikke i tide.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Fikk ikke kontakt med oppdateringsserveren.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Oppdateringsinformasjonen er ikke riktig signert.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Oppdateringsinformasjonen kunne ikke leses.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Oppdateringsinformasjonen har ingen gyldige utstedelses- og utløpstider.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Oppdateringsinformasjonen er utløpt.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Oppdateringsinformasjonen er eldre enn informasjon som allerede er mottatt.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Oppdateringsinformasjonen oppgir en ugyldig versjon.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Sidens adresse er ikke sikker (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Ingen nettleser kunne startes.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Oppdateringssiden kunne ikke åpnes.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Oppdatering</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Laster ned oppdateringer</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Gjenstående tid: 0 minutter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Åpne</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Gjenstående tid</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>ukjent</translation>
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
        <translation>av</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>omtrent %1 timer</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>omtrent én time</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutter</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minutt</translation>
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
        <translation>Laster ned oppdateringer</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Gjenstående tid</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Ukjent</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Feil</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Kan ikke kjøre den nedlastede pakken!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Finner ikke den nedlastede oppdateringen!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Lukk</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Nedlastingen er fullført!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Installasjonsprogrammet åpnes separat</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Klikk på «OK» for å begynne å installere oppdateringen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>For å installere oppdateringen må du kanskje avslutte programmet.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>For å installere oppdateringen må du kanskje avslutte programmet. Dette er en obligatorisk oppdatering; avslutter du nå, lukkes programmet</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Klikk på «Åpne»-knappen for å ta i bruk oppdateringen</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Er du sikker på at du vil avbryte nedlastingen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Er du sikker på at du vil avbryte nedlastingen? Dette er en obligatorisk oppdatering; avslutter du nå, lukkes programmet</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Oppdateringsinformasjonen oppgir ingen gyldig størrelse og kontrollsum for denne nedlastingen.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Oppdateringsinformasjonen oppgir ingen nedlastingsadresse.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>Nedlastingsadressen bruker ikke HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Nedlastingsmappen kunne ikke klargjøres.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Denne oppdateringen lastes allerede ned i et annet vindu i programmet.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Serveren sendte mer data enn forventet.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Serveren oppga en annen størrelse enn forventet.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Nedlastingen ble ikke fullført i tide.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Nedlastingen mislyktes.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Nedlastingen kunne ikke skrives til disken.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Den nedlastede filen er ikke den som oppdateringsinformasjonen beskriver.</translation>
    </message>
</context>
</TS>
