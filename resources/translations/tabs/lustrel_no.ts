<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nb">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Metning</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Lysstyrke</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Temperatur</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Fargetone</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Tilbakestill</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Fargefilter</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Fargedekning</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignettering</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Fiskeøye</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Tilbakestill</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Luminans</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Krominans</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Skarphet</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Tilbakestill</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Myk hud</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Lysere hud</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Tilbakestill</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Ingen ansikter gjenkjent.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Ingen effekt</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Varm</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Kjølig</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Gråtoner</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Gammelt bilde</translation>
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
        <translation>Filmfargemodus</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Metning</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Spesial</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Filmkorn</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensitet</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Størrelse</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Tilbakestill</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Fargepositivfilm</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Fargenegativfilm</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Svart-hvitt-film</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Kryssfremkalt film</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Høy kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Middels høy kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Middels lav kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Lav kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Høy metning</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Middels høy metning</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Middels lav metning</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Lav metning</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Svart-hvitt</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Toning - Jernsulfat</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Toning - Gull</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Toning - Selen</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Toning - Sepia terra</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Toning - Sepia gull</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Toning - Sepia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Ingen korn</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Gjeldende fargeprofil</translation>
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
        <translation>Generisk Fuji Astia 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Generisk Kodak Ektachrome 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Generisk Kodak Ektachrome 64</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Generisk Fuji Provia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Generisk Fuji Velvia 100</translation>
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
