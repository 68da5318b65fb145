<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>Version %1 av %2 har släppts!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Vill du hämta uppdateringen nu?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Vill du hämta uppdateringen nu? Det här är en obligatorisk uppdatering; om du avslutar nu stängs programmet.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Inga uppdateringar är tillgängliga för tillfället</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Grattis! Du använder den senaste versionen av %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Den här versionen har ingen nyckel att verifiera uppdateringar med.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Uppdateringsadressen använder inte HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Det gick inte att söka efter uppdateringar</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Uppdateringsinformationen är större än tillåtet.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Uppdateringsservern svarade inte i tid.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Det gick inte att nå uppdateringsservern.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Uppdateringsinformationen är inte korrekt signerad.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Det gick inte att läsa uppdateringsinformationen.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Uppdateringsinformationen saknar giltiga utfärdande- och utgångstider.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Uppdateringsinformationen har gått ut.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Uppdateringsinformationen är äldre än information som redan tagits emot.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Uppdateringsinformationen anger en ogiltig version.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Sidans adress är inte säker (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Ingen webbläsare kunde startas.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Det gick inte att öppna uppdateringssidan.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Uppdatering</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Hämtar uppdateringar</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Återstående tid: 0 minuter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Öppna</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stoppa</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Återstående tid</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>okänd</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 byte</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 kB</translation>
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
        <translation>cirka %1 timmar</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>cirka en timme</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minuter</translation>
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
        <translation>Hämtar uppdateringar</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Återstående tid</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Okänd</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fel</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Det går inte att köra det hämtade paketet!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Det går inte att hitta den hämtade uppdateringen!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Stäng</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Hämtningen är klar!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Installationsprogrammet öppnas separat</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Klicka på ”OK” för att börja installera uppdateringen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>För att installera uppdateringen kan du behöva avsluta programmet.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>För att installera uppdateringen kan du behöva avsluta programmet. Det här är en obligatorisk uppdatering; om du avslutar nu stängs programmet</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Klicka på knappen ”Öppna” för att tillämpa uppdateringen</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Vill du verkligen avbryta hämtningen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Vill du verkligen avbryta hämtningen? Det här är en obligatorisk uppdatering; om du avslutar nu stängs programmet</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Uppdateringsinformationen anger ingen giltig storlek och kontrollsumma för den här hämtningen.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Uppdateringsinformationen anger ingen nedladdningsadress.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>Hämtningsadressen använder inte HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Det gick inte att förbereda hämtningsmappen.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Den här uppdateringen hämtas redan i ett annat fönster i programmet.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Servern skickade mer data än förväntat.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Servern angav en annan storlek än den förväntade.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Hämtningen blev inte klar i tid.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Hämtningen misslyckades.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Det gick inte att skriva hämtningen till disken.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Den hämtade filen är inte den som uppdateringsinformationen beskriver.</translation>
    </message>
</context>
</TS>
