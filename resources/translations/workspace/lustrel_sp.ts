<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Ajuste</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Retrato</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Reducción de ruido</translation>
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
        <translation>Efecto</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Guardar como</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Foto de carné</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>A/D</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>px</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>No se puede abrir %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Error desconocido</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>No hay ninguna imagen que guardar.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Si no guarda los cambios, se perderán.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Guardar</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Cancelar</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>No guardar</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>La imagen es demasiado grande para editarla (%1 x %2 píxeles).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>No se puede escribir %1: %2</translation>
    </message>
</context>
</TS>
