<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Mætning</translation>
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
        <translation>Farvetone</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Gendan</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Farvefilter</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Farvedækning</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignettering</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Fiskeøje</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Gendan</translation>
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
        <translation>Skarphed</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Gendan</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Blødgør hud</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Lysere hud</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Gendan</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Intet ansigt genkendt.</translation>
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
        <translation>Kølig</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Gråtoner</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Gammelt foto</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Sepia</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Metal</translation>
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
        <translation>Filmfarvetilstand</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Mætning</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Special</translation>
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
        <translation>Gendan</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Farvepositivfilm</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Farvenegativfilm</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Sort-hvid-film</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Krydsfremkaldt film</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Høj kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Mellemhøj kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Mellemlav kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Lav kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Høj mætning</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Mellemhøj mætning</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Mellemlav mætning</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Lav mætning</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Sort-hvid</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Toning - Jernsulfat</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Toning - Guld</translation>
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
        <translation>Toning - Sepia guld</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Toning - Sepia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Intet korn</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Aktuel farveprofil</translation>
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
