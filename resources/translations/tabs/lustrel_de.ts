<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Helligkeit</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Farbton</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Farbfilter</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Farbdeckkraft</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignettierung</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Fischauge</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Luminanz</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Chrominanz</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Schärfe</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Haut glätten</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Haut aufhellen</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Kein Gesicht erkannt.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Kein Effekt</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Kühl</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Graustufen</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Altes Foto</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Sepia</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Metall</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>Kontur</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>Filmprofil</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Filmfarbmodus</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Sättigung</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Spezial</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Filmkorn</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensität</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Farbpositivfilm</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Farbnegativfilm</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Schwarzweißfilm</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Crossentwickelter Film</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Hoher Kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Mittelhoher Kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Mittelniedriger Kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Niedriger Kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Hohe Sättigung</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Mittelhohe Sättigung</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Mittelniedrige Sättigung</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Niedrige Sättigung</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Schwarzweiß</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Tonung - Eisensulfat</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Tonung - Gold</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Tonung - Selen</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Tonung - Sepia Terra</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Tonung - Sepia Gold</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Tonung - Sepia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Kein Korn</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Aktuelles Farbprofil</translation>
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
        <translation>Fuji Astia 100VS (generisch)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Kodak Ektachrome 100VS (generisch)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Kodak Ektachrome 64 (generisch)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Fuji Provia 100F (generisch)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Fuji Velvia 100 (generisch)</translation>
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
