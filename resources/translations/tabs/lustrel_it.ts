<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturazione</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contrasto</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Luminosità</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Temperatura</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Tinta</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Ripristina</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Filtro colore</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Opacità colore</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignettatura</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Fisheye</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Ripristina</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Luminanza</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Crominanza</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Nitidezza</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Ripristina</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Ammorbidisci pelle</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Schiarisci pelle</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Ripristina</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Nessun volto riconosciuto.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Nessun effetto</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Caldo</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Freddo</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Scala di grigi</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Foto d'epoca</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Seppia</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Metallo</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>Contorno</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>Profilo pellicola</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Modalità colore pellicola</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contrasto</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturazione</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Speciale</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Grana pellicola</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensità</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Dimensione</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Ripristina</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Originale</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Pellicola positiva a colori</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Pellicola negativa a colori</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Pellicola in bianco e nero</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Pellicola a sviluppo incrociato</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Contrasto alto</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Contrasto medio-alto</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Contrasto medio-basso</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Contrasto basso</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Saturazione alta</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Saturazione medio-alta</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Saturazione medio-bassa</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Saturazione bassa</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Bianco e nero</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Viraggio - Solfato ferrico</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Viraggio - Oro</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Viraggio - Selenio</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Viraggio - Seppia terra</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Viraggio - Seppia oro</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Viraggio - Seppia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Nessuna grana</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Profilo colore attuale</translation>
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
        <translation>Fuji Astia 100VS generico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Kodak Ektachrome 100VS generico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Kodak Ektachrome 64 generico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Fuji Provia 100F generico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Fuji Velvia 100 generico</translation>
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
