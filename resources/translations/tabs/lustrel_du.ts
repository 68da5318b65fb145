<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Verzadiging</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Helderheid</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Temperatuur</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Tint</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Herstellen</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Kleurfilter</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Kleurdekking</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignettering</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Visoog</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Herstellen</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Luminantie</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Chrominantie</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Scherpte</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Herstellen</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Huid verzachten</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Huid oplichten</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Herstellen</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Geen gezicht herkend.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Geen effect</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Koel</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Grijstinten</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Oude foto</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Sepia</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Metaal</translation>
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
        <translation>Filmprofiel</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Filmkleurmodus</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Verzadiging</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Speciaal</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Filmkorrel</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensiteit</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Grootte</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Herstellen</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Origineel</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Kleurenpositieffilm</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Kleurennegatieffilm</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Zwart-witfilm</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Gekruist ontwikkelde film</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Hoog contrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Middelhoog contrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Middellaag contrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Laag contrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Hoge verzadiging</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Middelhoge verzadiging</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Middellage verzadiging</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Lage verzadiging</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Zwart-wit</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Tonen - IJzersulfaat</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Tonen - Goud</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Tonen - Seleen</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Tonen - Sepia terra</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Tonen - Sepia goud</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Tonen - Sepia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Geen korrel</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Huidig kleurprofiel</translation>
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
        <translation>Generieke Fuji Astia 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Generieke Kodak Ektachrome 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Generieke Kodak Ektachrome 64</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Generieke Fuji Provia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Generieke Fuji Velvia 100</translation>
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
