<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Regolazione</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Ritratto</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Riduzione rumore</translation>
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
        <translation>Effetto</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Salva con nome</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Foto tessera</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>P/D</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>px</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>Impossibile aprire %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Errore sconosciuto</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Non c’è nessuna immagine da salvare.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Se non salvi, le modifiche andranno perse.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Salva</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Annulla</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Non salvare</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>la memoria non è sufficiente</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>il motore ha segnalato l’errore %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Impossibile eseguire la modifica: %1. La foto resta com’era.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>L’immagine è troppo grande per essere modificata (%1 x %2 pixel).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Il file è vuoto.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Il file è danneggiato e non può essere aperto.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Impossibile leggere il file: la sua immagine è in una forma che il programma non conosce.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>La foto è danneggiata: una parte potrebbe mancare o essere grigia. Può comunque essere modificata.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Impossibile decodificare i dati RAW della fotocamera: al loro posto viene mostrata l’anteprima della fotocamera (%1 x %2).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Impossibile scrivere %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>la memoria non è sufficiente</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>un file WebP contiene immagini di al massimo %1 x %1 pixel</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>impossibile scrivere i metadati della foto</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>impossibile scrivere i metadati della foto: %1</translation>
    </message>
</context>
</TS>
