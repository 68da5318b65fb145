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
    <message>
        <source>there is not enough memory</source>
        <translation>der er ikke nok hukommelse</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>billedbehandlingen rapporterede fejl %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Redigeringen kunne ikke udføres: %1. Fotoet forbliver, som det var.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Billedet er for stort til at redigere (%1 x %2 pixel).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Filen er tom.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Filen er beskadiget og kan ikke åbnes.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Filen kan ikke læses: billedet er i en form, som programmet ikke kender.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>Fotoet er beskadiget: en del af det kan mangle eller være gråt. Det kan stadig redigeres.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Kameraets rådata kunne ikke afkodes: kameraets forhåndsvisning (%1 x %2) vises i stedet.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Kan ikke skrive %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>der er ikke nok hukommelse</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>en WebP-fil kan højst rumme billeder på %1 x %1 pixel</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>fotoets metadata kunne ikke skrives</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>fotoets metadata kunne ikke skrives: %1</translation>
    </message>
</context>
</TS>
