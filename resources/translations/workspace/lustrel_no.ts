<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nb">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Justering</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Portrett</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Støyreduksjon</translation>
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
        <translation>Lagre som</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Passfoto</translation>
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
        <translation>Kan ikke åpne %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Ukjent feil</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Det finnes ikke noe bilde å lagre.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Endringene dine går tapt hvis du ikke lagrer dem.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Lagre</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Ikke lagre</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>det er ikke nok minne</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>bildebehandlingen rapporterte feil %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Endringen kunne ikke utføres: %1. Bildet forblir som det var.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Bildet er for stort til å redigeres (%1 x %2 piksler).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Filen er tom.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Filen er skadet og kan ikke åpnes.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Filen kan ikke leses: bildet er i en form programmet ikke kjenner.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>Bildet er skadet: deler av det kan mangle eller være grå. Det kan likevel redigeres.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Kameraets rådata kunne ikke dekodes: kameraets forhåndsvisning (%1 x %2) vises i stedet.</translation>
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
        <translation>det er ikke nok minne</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>en WebP-fil kan høyst romme bilder på %1 x %1 piksler</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>bildets metadata kunne ikke skrives</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>bildets metadata kunne ikke skrives: %1</translation>
    </message>
</context>
</TS>
