<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturação</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Brilho</translation>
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
        <translation>Filtro de cor</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Opacidade da cor</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vinheta</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Olho de peixe</translation>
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
        <translation>Luminância</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Crominância</translation>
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
        <translation>Suavizar pele</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Clarear pele</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restaurar</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Nenhum rosto reconhecido.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Sem efeito</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Quente</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Frio</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Tons de cinza</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Foto antiga</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Sépia</translation>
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
        <translation>Perfil de filme</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Modo de cor do filme</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contraste</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturação</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Especial</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Granulação do filme</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensidade</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Tamanho</translation>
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
        <translation>Filme positivo colorido</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Filme negativo colorido</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Filme preto e branco</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Filme com processamento cruzado</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Contraste alto</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Contraste médio-alto</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Contraste médio-baixo</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Contraste baixo</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Saturação alta</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Saturação média-alta</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Saturação média-baixa</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Saturação baixa</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Preto e branco</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Viragem - Sulfato férrico</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Viragem - Ouro</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Viragem - Selênio</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Viragem - Sépia terra</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Viragem - Sépia dourado</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Viragem - Sépia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Sem granulação</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Perfil de cor atual</translation>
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
