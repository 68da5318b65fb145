<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Adjustment</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>De-noise</translation>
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
        <translation>Save As</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>ID Photo</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>B/A</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>Pix</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>There is no picture to save.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Your changes will be lost if you don’t save them.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Don't Save</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>there is not enough memory</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>the engine reported error %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>The edit could not be made: %1. The photo stays as it was.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>The picture is too large to edit (%1 x %2 pixels).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>The file is empty.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>The file is damaged and cannot be opened.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>The file cannot be read: its picture is in a form the program does not know.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>The photo is damaged: part of it may be missing or grey. It can still be edited.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>there is not enough memory</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>a WebP file holds pictures of at most %1 x %1 pixels</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>the photo's metadata could not be written</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>the photo's metadata could not be written: %1</translation>
    </message>
</context>
</TS>
