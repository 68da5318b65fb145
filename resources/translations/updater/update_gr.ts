<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="el">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>Κυκλοφόρησε η έκδοση %1 του %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Θέλετε να κατεβάσετε την ενημέρωση τώρα;</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Θέλετε να κατεβάσετε την ενημέρωση τώρα; Αυτή η ενημέρωση είναι υποχρεωτική: αν βγείτε τώρα, η εφαρμογή θα κλείσει.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Δεν υπάρχουν διαθέσιμες ενημερώσεις αυτή τη στιγμή</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Συγχαρητήρια! Χρησιμοποιείτε την πιο πρόσφατη έκδοση του %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Αυτή η έκδοση δεν διαθέτει κλειδί για την επαλήθευση των ενημερώσεων.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Η διεύθυνση ενημέρωσης δεν χρησιμοποιεί HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Δεν ήταν δυνατός ο έλεγχος για ενημερώσεις</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Οι πληροφορίες ενημέρωσης υπερβαίνουν το επιτρεπόμενο μέγεθος.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Ο διακομιστής ενημερώσεων δεν απάντησε εγκαίρως.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Δεν ήταν δυνατή η σύνδεση με τον διακομιστή ενημερώσεων.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Οι πληροφορίες ενημέρωσης δεν έχουν υπογραφεί σωστά.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Δεν ήταν δυνατή η ανάγνωση των πληροφοριών ενημέρωσης.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Οι πληροφορίες ενημέρωσης δεν έχουν έγκυρους χρόνους έκδοσης και λήξης.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Οι πληροφορίες ενημέρωσης έχουν λήξει.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Οι πληροφορίες ενημέρωσης είναι παλαιότερες από πληροφορίες που έχουν ήδη ληφθεί.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Οι πληροφορίες ενημέρωσης αναφέρουν μη έγκυρη έκδοση.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Η διεύθυνση της σελίδας δεν είναι ασφαλής (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Δεν ήταν δυνατή η εκκίνηση προγράμματος περιήγησης.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Δεν ήταν δυνατό το άνοιγμα της σελίδας ενημέρωσης.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Ενημέρωση</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Λήψη ενημερώσεων</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Υπολειπόμενος χρόνος: 0 λεπτά</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Άνοιγμα</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Διακοπή</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Υπολειπόμενος χρόνος</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>άγνωστος</translation>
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
        <translation>από</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>περίπου %1 ώρες</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>περίπου μία ώρα</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 λεπτά</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 λεπτό</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 δευτερόλεπτα</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 δευτερόλεπτο</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Λήψη ενημερώσεων</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Υπολειπόμενος χρόνος</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Άγνωστος</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Σφάλμα</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Δεν είναι δυνατή η εκτέλεση του πακέτου που λήφθηκε!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Δεν βρέθηκε η ενημέρωση που λήφθηκε!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Κλείσιμο</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Η λήψη ολοκληρώθηκε!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Το πρόγραμμα εγκατάστασης θα ανοίξει ξεχωριστά</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Κάντε κλικ στο «OK» για να ξεκινήσει η εγκατάσταση της ενημέρωσης</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Για να εγκαταστήσετε την ενημέρωση, ίσως χρειαστεί να κλείσετε την εφαρμογή.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Για να εγκαταστήσετε την ενημέρωση, ίσως χρειαστεί να κλείσετε την εφαρμογή. Αυτή η ενημέρωση είναι υποχρεωτική: αν βγείτε τώρα, η εφαρμογή θα κλείσει</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Κάντε κλικ στο κουμπί «Άνοιγμα» για να εφαρμόσετε την ενημέρωση</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Θέλετε σίγουρα να ακυρώσετε τη λήψη;</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Θέλετε σίγουρα να ακυρώσετε τη λήψη; Αυτή η ενημέρωση είναι υποχρεωτική: αν βγείτε τώρα, η εφαρμογή θα κλείσει</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Οι πληροφορίες ενημέρωσης δεν δίνουν έγκυρο μέγεθος και άθροισμα ελέγχου για αυτή τη λήψη.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Οι πληροφορίες ενημέρωσης δεν δίνουν διεύθυνση λήψης.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>Η διεύθυνση λήψης δεν χρησιμοποιεί HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Δεν ήταν δυνατή η προετοιμασία του φακέλου λήψης.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Αυτή η ενημέρωση γίνεται ήδη λήψη σε άλλο παράθυρο του προγράμματος.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Ο διακομιστής έστειλε περισσότερα δεδομένα από το αναμενόμενο μέγεθος.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Ο διακομιστής ανακοίνωσε μέγεθος διαφορετικό από το αναμενόμενο.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Η λήψη δεν ολοκληρώθηκε εγκαίρως.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Η λήψη απέτυχε.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Δεν ήταν δυνατή η εγγραφή της λήψης στον δίσκο.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Το αρχείο που λήφθηκε δεν είναι αυτό που περιγράφουν οι πληροφορίες ενημέρωσης.</translation>
    </message>
</context>
</TS>
