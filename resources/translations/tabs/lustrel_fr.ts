<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Luminosité</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Température</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Teinte</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Rétablir</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Filtre de couleur</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Opacité de la couleur</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignettage</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Fisheye</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Rétablir</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Luminance</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Chrominance</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Netteté</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Rétablir</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Adoucir la peau</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Éclaircir la peau</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Aucun visage reconnu.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Aucun effet</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Chaud</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Froid</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Niveaux de gris</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Photo ancienne</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Sépia</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Métal</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>Contour</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>Profil de pellicule</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Mode couleur de la pellicule</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Spécial</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Grain de pellicule</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensité</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Taille</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Rétablir</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Film couleur positif</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Film couleur négatif</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Film noir et blanc</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Film en traitement croisé</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Contraste élevé</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Contraste moyennement élevé</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Contraste moyennement faible</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Contraste faible</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Saturation élevée</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Saturation moyennement élevée</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Saturation moyennement faible</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Saturation faible</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Noir et blanc</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Virage - Sulfate ferrique</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Virage - Or</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Virage - Sélénium</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Virage - Sépia terre</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Virage - Sépia or</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Virage - Sépia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Sans grain</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Profil couleur actuel</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_1</source>
        <translation>Kodak Ektachrome 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_2</source>
        <translation>Kodak Ektachrome 25</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_3</source>
        <translation>Kodak Ektachrome 64</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_4</source>
        <translation>Kodak Ektachrome 200</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_5</source>
        <translation>Fuji Astia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_6</source>
        <translation>Fuji Provia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_7</source>
        <translation>Fuji Velvia 50</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_8</source>
        <translation>Fuji Astia 100VS générique</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Kodak Ektachrome 100VS générique</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Kodak Ektachrome 64 générique</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Fuji Provia 100F générique</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Fuji Velvia 100 générique</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGATIVE_FILM_1</source>
        <translation>Kodak Portra 160NC</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGATIVE_FILM_2</source>
        <translation>Kodak Portra 160VC</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGATIVE_FILM_3</source>
        <translation>Fuji Superia Reala 100</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGATIVE_FILM_4</source>
        <translation>Fuji Superia X-tra 800</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGATIVE_FILM_5</source>
        <translation>Fuji Superia HG 1600</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_1</source>
        <translation>Kodak BW 400CN</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_2</source>
        <translation>Kodak Tri-X 400</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_3</source>
        <translation>Kodak T-Max 3200</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_4</source>
        <translation>Fuji Neopan Acros 100</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_5</source>
        <translation>Ilford Pan F Plus 50</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_6</source>
        <translation>Ilford XP2</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_7</source>
        <translation>Ilford Delta 400</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_8</source>
        <translation>Ilford HP5 Plus 400</translation>
    </message>
    <message>
        <source>IDS_COLOR_BW_FILM_9</source>
        <translation>Ilford HPS 800</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM_1</source>
        <translation>Kodak Elite 100</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM_2</source>
        <translation>Fuji Superia 200</translation>
    </message>
</context>
</TS>
