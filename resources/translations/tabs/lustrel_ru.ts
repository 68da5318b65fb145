<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Насыщенность</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Контраст</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Яркость</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Температура</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Оттенок</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Восстановить</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Цветной фильтр</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Непрозрачность цвета</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Виньетирование</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Рыбий глаз</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Восстановить</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Светимость</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Цветность</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Резкость</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Восстановить</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Смягчение кожи</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Осветление кожи</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Восстановить</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Лицо не распознано.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Без эффекта</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Тёплый</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Холодный</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Оттенки серого</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Старое фото</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Сепия</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Металл</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>Контур</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>Профиль плёнки</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Цветовой режим плёнки</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Контраст</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Насыщенность</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Особый</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Зерно плёнки</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Интенсивность</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Размер</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Восстановить</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Оригинал</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Цветная обращаемая плёнка</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Цветная негативная плёнка</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Чёрно-белая плёнка</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Плёнка с кросс-процессом</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Высокий контраст</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Контраст выше среднего</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Контраст ниже среднего</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Низкий контраст</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Высокая насыщенность</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Насыщенность выше среднего</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Насыщенность ниже среднего</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Низкая насыщенность</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Чёрно-белое</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Тонирование - сульфат железа</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Тонирование - золото</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Тонирование - селен</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Тонирование - сепия терра</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Тонирование - золотая сепия</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Тонирование - сепия</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Без зерна</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Текущий цветовой профиль</translation>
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
        <translation>Fuji Astia 100VS (обобщённый)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Kodak Ektachrome 100VS (обобщённый)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Kodak Ektachrome 64 (обобщённый)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Fuji Provia 100F (обобщённый)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Fuji Velvia 100 (обобщённый)</translation>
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
