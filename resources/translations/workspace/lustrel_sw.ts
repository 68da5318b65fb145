<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Justering</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Porträtt</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Brusreducering</translation>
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
        <translation>Spara som</translation>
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
        <translation>Det går inte att öppna %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Okänt fel</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Det finns ingen bild att spara.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Dina ändringar går förlorade om du inte sparar dem.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Spara</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Avbryt</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Spara inte</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>det finns inte tillräckligt med minne</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>bildbehandlingen rapporterade fel %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Redigeringen kunde inte göras: %1. Fotot förblir som det var.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Bilden är för stor för att redigeras (%1 x %2 pixlar).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Filen är tom.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Filen är skadad och kan inte öppnas.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Filen kan inte läsas: bilden har en form som programmet inte känner till.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>Fotot är skadat: en del av det kan saknas eller vara grått. Det kan ändå redigeras.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Kamerans rådata kunde inte avkodas: kamerans förhandsvisning (%1 x %2) visas i stället.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Det går inte att skriva %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>det finns inte tillräckligt med minne</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>en WebP-fil rymmer bilder på högst %1 x %1 pixlar</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>fotots metadata kunde inte skrivas</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>fotots metadata kunde inte skrivas: %1</translation>
    </message>
</context>
</TS>
