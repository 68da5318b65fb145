<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Aanpassing</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Portret</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Ruisonderdrukking</translation>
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
        <translation>Effect</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Opslaan als</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Pasfoto</translation>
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
        <translation>Kan %1 niet openen: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Onbekende fout</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Er is geen foto om op te slaan.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Uw wijzigingen gaan verloren als u ze niet opslaat.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Opslaan</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Annuleren</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Niet opslaan</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>De foto is te groot om te bewerken (%1 x %2 pixels).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Kan %1 niet schrijven: %2</translation>
    </message>
</context>
</TS>
