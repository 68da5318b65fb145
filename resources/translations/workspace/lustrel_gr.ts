<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="el">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Ρύθμιση</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Πορτρέτο</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Μείωση θορύβου</translation>
    </message>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Lomo</translation>
    </message>
    <message>
        <source>IDS_ANALOG_FILM</source>
        <translation>Tavrune</translation>
    </message>
    <message>
        <source>IDS_EFFECT</source>
        <translation>Εφέ</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Αποθήκευση ως</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Φωτογραφία ταυτότητας</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>Π/Μ</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>px</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>Δεν είναι δυνατό το άνοιγμα του %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Άγνωστο σφάλμα</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Δεν υπάρχει εικόνα για αποθήκευση.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Οι αλλαγές σας θα χαθούν αν δεν τις αποθηκεύσετε.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Αποθήκευση</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Άκυρο</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Χωρίς αποθήκευση</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>δεν υπάρχει αρκετή μνήμη</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>η μηχανή επεξεργασίας ανέφερε το σφάλμα %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Δεν ήταν δυνατή η επεξεργασία: %1. Η φωτογραφία παραμένει ως είχε.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Η εικόνα είναι πολύ μεγάλη για επεξεργασία (%1 x %2 pixel).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Το αρχείο είναι κενό.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Το αρχείο είναι κατεστραμμένο και δεν μπορεί να ανοίξει.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Δεν είναι δυνατή η ανάγνωση του αρχείου: η εικόνα του είναι σε μορφή που το πρόγραμμα δεν γνωρίζει.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>Η φωτογραφία είναι κατεστραμμένη: μέρος της μπορεί να λείπει ή να είναι γκρι. Μπορείτε ωστόσο να την επεξεργαστείτε.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Δεν ήταν δυνατή η αποκωδικοποίηση των ακατέργαστων δεδομένων της κάμερας: στη θέση τους εμφανίζεται η προεπισκόπηση της κάμερας (%1 x %2).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Δεν είναι δυνατή η εγγραφή του %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>δεν υπάρχει αρκετή μνήμη</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>ένα αρχείο WebP χωράει εικόνες έως %1 x %1 pixel</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>δεν ήταν δυνατή η εγγραφή των μεταδεδομένων της φωτογραφίας</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>δεν ήταν δυνατή η εγγραφή των μεταδεδομένων της φωτογραφίας: %1</translation>
    </message>
</context>
</TS>
