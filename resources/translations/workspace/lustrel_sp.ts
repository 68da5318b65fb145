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
    <message>
        <source>there is not enough memory</source>
        <translation>no hay suficiente memoria</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>el motor ha notificado el error %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>No se ha podido realizar la edición: %1. La foto se queda como estaba.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>La imagen es demasiado grande para editarla (%1 x %2 píxeles).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>El archivo está vacío.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>El archivo está dañado y no se puede abrir.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>No se puede leer el archivo: su imagen tiene una forma que el programa no conoce.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>La foto está dañada: puede que falte una parte o que aparezca en gris. Aun así se puede editar.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>No se han podido descodificar los datos RAW de la cámara: en su lugar se muestra la vista previa de la cámara (%1 x %2).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>No se puede escribir %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>no hay suficiente memoria</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>un archivo WebP admite imágenes de como máximo %1 x %1 píxeles</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>no se han podido escribir los metadatos de la foto</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>no se han podido escribir los metadatos de la foto: %1</translation>
    </message>
</context>
</TS>
