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
    <message>
        <source>there is not enough memory</source>
        <translation>er is niet genoeg geheugen</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>de beeldbewerking meldde fout %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>De bewerking kon niet worden uitgevoerd: %1. De foto blijft zoals hij was.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>De foto is te groot om te bewerken (%1 x %2 pixels).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Het bestand is leeg.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Het bestand is beschadigd en kan niet worden geopend.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Het bestand kan niet worden gelezen: de afbeelding heeft een vorm die het programma niet kent.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>De foto is beschadigd: een deel kan ontbreken of grijs zijn. U kunt hem toch bewerken.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>De RAW-gegevens van de camera konden niet worden gedecodeerd: in plaats daarvan wordt het voorbeeld van de camera (%1 x %2) getoond.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Kan %1 niet schrijven: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>er is niet genoeg geheugen</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>een WebP-bestand bevat afbeeldingen van hoogstens %1 x %1 pixels</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>de metagegevens van de foto konden niet worden geschreven</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>de metagegevens van de foto konden niet worden geschreven: %1</translation>
    </message>
</context>
</TS>
