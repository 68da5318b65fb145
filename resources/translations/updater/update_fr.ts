<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>La version %1 de %2 est disponible !</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Voulez-vous télécharger la mise à jour maintenant ?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Voulez-vous télécharger la mise à jour maintenant ? Cette mise à jour est obligatoire : quitter maintenant fermera l'application.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Aucune mise à jour n'est disponible pour le moment</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Félicitations ! Vous utilisez la dernière version de %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Cette version ne dispose d'aucune clé pour vérifier les mises à jour.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>L'adresse de mise à jour n'utilise pas HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Impossible de rechercher des mises à jour</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Les informations de mise à jour dépassent la taille autorisée.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Le serveur de mise à jour n'a pas répondu à temps.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Le serveur de mise à jour est injoignable.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Les informations de mise à jour ne sont pas correctement signées.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Les informations de mise à jour n'ont pas pu être lues.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Les informations de mise à jour n'ont pas de dates d'émission et d'expiration valides.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Les informations de mise à jour ont expiré.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Les informations de mise à jour sont plus anciennes que celles déjà reçues.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Les informations de mise à jour indiquent une version non valide.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>L'adresse de la page n'est pas sécurisée (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Aucun navigateur web n'a pu être lancé.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>La page de mise à jour n'a pas pu être ouverte.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Mise à jour</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Téléchargement des mises à jour</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Temps restant : 0 minute</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 octets</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 Ko</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 Mo</translation>
    </message>
    <message>
        <source>of</source>
        <translation>sur</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>environ %1 heures</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>environ une heure</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 minutes</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 secondes</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 seconde</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Téléchargement des mises à jour</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Temps restant</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Inconnu</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Impossible d'exécuter le paquet téléchargé !</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Impossible de trouver la mise à jour téléchargée !</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Téléchargement terminé !</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Le programme d'installation s'ouvrira séparément</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Cliquez sur « OK » pour commencer l'installation de la mise à jour</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Pour installer la mise à jour, vous devrez peut-être quitter l'application.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Pour installer la mise à jour, vous devrez peut-être quitter l'application. Cette mise à jour est obligatoire : quitter maintenant fermera l'application</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Cliquez sur le bouton « Ouvrir » pour appliquer la mise à jour</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Voulez-vous vraiment annuler le téléchargement ?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Voulez-vous vraiment annuler le téléchargement ? Cette mise à jour est obligatoire : quitter maintenant fermera l'application</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Les informations de mise à jour n'indiquent pas de taille et de somme de contrôle valides pour ce téléchargement.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Les informations de mise à jour ne donnent aucune adresse de téléchargement.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>L'adresse de téléchargement n'utilise pas HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Le dossier de téléchargement n'a pas pu être préparé.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Cette mise à jour est déjà en cours de téléchargement dans une autre fenêtre du programme.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Le serveur a envoyé plus de données que prévu.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Le serveur a annoncé une taille différente de celle attendue.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Le téléchargement ne s'est pas terminé à temps.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Le téléchargement a échoué.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Le téléchargement n'a pas pu être écrit sur le disque.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Le fichier téléchargé n'est pas celui que décrivent les informations de mise à jour.</translation>
    </message>
</context>
</TS>
