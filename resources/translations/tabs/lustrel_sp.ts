<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturación</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Brillo</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Temperatura</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Matiz</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restaurar</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Filtro de color</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Opacidad del color</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Viñeteado</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Ojo de pez</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restaurar</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Luminancia</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Crominancia</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Nitidez</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restaurar</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Suavizar piel</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Aclarar piel</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>No se ha reconocido ninguna cara.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Sin efecto</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Cálido</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Frío</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Escala de grises</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Foto antigua</translation>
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
        <translation>Contorno</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>Perfil de película</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Modo de color de película</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturación</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Especial</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Grano de película</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensidad</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Tamaño</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Película positiva en color</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Película negativa en color</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Película en blanco y negro</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Película con proceso cruzado</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Contraste alto</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Contraste medio-alto</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Contraste medio-bajo</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Contraste bajo</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Saturación alta</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Saturación media-alta</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Saturación media-baja</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Saturación baja</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Blanco y negro</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Virado - Sulfato férrico</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Virado - Oro</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Virado - Selenio</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Virado - Sepia tierra</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Virado - Sepia oro</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Virado - Sepia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Sin grano</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Perfil de color actual</translation>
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
        <translation>Fuji Astia 100VS genérico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Kodak Ektachrome 100VS genérico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Kodak Ektachrome 64 genérico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Fuji Provia 100F genérico</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Fuji Velvia 100 genérico</translation>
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
