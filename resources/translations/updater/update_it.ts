<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>È stata rilasciata la versione %1 di %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Vuoi scaricare l'aggiornamento adesso?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Vuoi scaricare l'aggiornamento adesso? Questo aggiornamento è obbligatorio: uscendo ora l'applicazione verrà chiusa.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Al momento non sono disponibili aggiornamenti</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Congratulazioni! Stai usando l'ultima versione di %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Questa versione non ha una chiave per verificare gli aggiornamenti.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>L'indirizzo degli aggiornamenti non usa HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Impossibile cercare aggiornamenti</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Le informazioni sull'aggiornamento superano la dimensione consentita.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Il server degli aggiornamenti non ha risposto in tempo.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Impossibile raggiungere il server degli aggiornamenti.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Le informazioni sull'aggiornamento non sono firmate correttamente.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Impossibile leggere le informazioni sull'aggiornamento.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Le informazioni sull'aggiornamento non hanno date di emissione e di scadenza valide.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Le informazioni sull'aggiornamento sono scadute.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Le informazioni sull'aggiornamento sono più vecchie di quelle già ricevute.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Le informazioni sull'aggiornamento indicano una versione non valida.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>L'indirizzo della pagina non è sicuro (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Impossibile avviare un browser web.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Impossibile aprire la pagina dell'aggiornamento.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Aggiornamento</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Download degli aggiornamenti</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Tempo rimanente: 0 minuti</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Apri</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Interrompi</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Tempo rimanente</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>sconosciuto</translation>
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
        <translation>di</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>circa %1 ore</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>circa un'ora</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minuti</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minuto</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 secondi</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 secondo</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Download degli aggiornamenti</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Tempo rimanente</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Sconosciuto</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Impossibile eseguire il pacchetto scaricato!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Impossibile trovare l'aggiornamento scaricato!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Download completato!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Il programma di installazione si aprirà separatamente</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Fai clic su &quot;OK&quot; per iniziare l'installazione dell'aggiornamento</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Per installare l'aggiornamento potrebbe essere necessario chiudere l'applicazione.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Per installare l'aggiornamento potrebbe essere necessario chiudere l'applicazione. Questo aggiornamento è obbligatorio: uscendo ora l'applicazione verrà chiusa</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Fai clic sul pulsante &quot;Apri&quot; per applicare l'aggiornamento</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Vuoi davvero annullare il download?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Vuoi davvero annullare il download? Questo aggiornamento è obbligatorio: uscendo ora l'applicazione verrà chiusa</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Le informazioni sull'aggiornamento non indicano una dimensione e un checksum validi per questo download.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Le informazioni di aggiornamento non indicano alcun indirizzo di download.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>L'indirizzo di download non usa HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Impossibile preparare la cartella di download.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Questo aggiornamento è già in download in un'altra finestra del programma.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Il server ha inviato più dati del previsto.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Il server ha annunciato una dimensione diversa da quella prevista.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Il download non è terminato in tempo.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Il download non è riuscito.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Impossibile scrivere il download su disco.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Il file scaricato non è quello descritto dalle informazioni sull'aggiornamento.</translation>
    </message>
</context>
</TS>
