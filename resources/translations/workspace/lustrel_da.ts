<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Justering</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Portræt</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Støjreduktion</translation>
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
        <translation>Gem som</translation>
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
        <translation>F/E</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>px</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>Kan ikke åbne %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Ukendt fejl</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Der er intet billede at gemme.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Dine ændringer går tabt, hvis du ikke gemmer dem.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Gem</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Annuller</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Gem ikke</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Billedet er for stort til at redigere (%1 x %2 pixel).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Kan ikke skrive %1: %2</translation>
    </message>
</context>
</TS>
