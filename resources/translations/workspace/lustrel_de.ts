<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Anpassung</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Porträt</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Rauschreduzierung</translation>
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
        <translation>Effekt</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Speichern unter</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Passbild</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>V/N</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>px</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>%1 kann nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Es gibt kein Bild zum Speichern.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Ihre Änderungen gehen verloren, wenn Sie sie nicht speichern.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Nicht speichern</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>es ist nicht genügend Speicher vorhanden</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>die Bildverarbeitung meldete Fehler %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Die Bearbeitung konnte nicht ausgeführt werden: %1. Das Foto bleibt unverändert.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Das Bild ist zu groß zum Bearbeiten (%1 x %2 Pixel).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Die Datei ist leer.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Die Datei ist beschädigt und kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Die Datei kann nicht gelesen werden: Das Bild darin liegt in einer Form vor, die das Programm nicht kennt.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>Das Foto ist beschädigt: Teile davon können fehlen oder grau sein. Es kann trotzdem bearbeitet werden.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Die Rohdaten der Kamera konnten nicht dekodiert werden: Stattdessen wird die Vorschau der Kamera (%1 x %2) angezeigt.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>es ist nicht genügend Speicher vorhanden</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>eine WebP-Datei fasst Bilder von höchstens %1 x %1 Pixeln</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>die Metadaten des Fotos konnten nicht geschrieben werden</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>die Metadaten des Fotos konnten nicht geschrieben werden: %1</translation>
    </message>
</context>
</TS>
