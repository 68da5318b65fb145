<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Réglages</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Portrait</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Réduction du bruit</translation>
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
        <translation>Effet</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Enregistrer sous</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Photo d’identité</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>Av/Ap</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>px</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>Impossible d’ouvrir %1 : %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Il n’y a aucune image à enregistrer.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Vos modifications seront perdues si vous ne les enregistrez pas.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Enregistrer</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Ne pas enregistrer</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>L’image est trop grande pour être modifiée (%1 x %2 pixels).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Impossible d’écrire %1 : %2</translation>
    </message>
</context>
</TS>
