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
    <message>
        <source>there is not enough memory</source>
        <translation>la mémoire est insuffisante</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>le moteur a signalé l’erreur %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>La modification n’a pas pu être effectuée : %1. La photo reste inchangée.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>L’image est trop grande pour être modifiée (%1 x %2 pixels).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Le fichier est vide.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Le fichier est endommagé et ne peut pas être ouvert.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Le fichier ne peut pas être lu : son image est dans une forme que le programme ne connaît pas.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>La photo est endommagée : une partie peut manquer ou être grise. Elle peut tout de même être modifiée.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Les données brutes de l’appareil photo n’ont pas pu être décodées : l’aperçu de l’appareil (%1 x %2) est affiché à la place.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Impossible d’écrire %1 : %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>la mémoire est insuffisante</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>un fichier WebP contient des images d’au plus %1 x %1 pixels</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>les métadonnées de la photo n’ont pas pu être écrites</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>les métadonnées de la photo n’ont pas pu être écrites : %1</translation>
    </message>
</context>
</TS>
