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
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Das Bild ist zu groß zum Bearbeiten (%1 x %2 Pixel).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
</TS>
