<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>التشبع</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>التباين</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>السطوع</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>درجة حرارة اللون</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>الصبغة</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>استعادة</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>مرشح الألوان</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>عتامة اللون</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>التظليل الطرفي</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>عين السمكة</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>استعادة</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>اللمعان</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>الكروما</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>الحدة</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>استعادة</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>تنعيم البشرة</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>تفتيح البشرة</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>استعادة</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>لم يتم التعرف على أي وجه.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>بدون تأثير</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>دافئ</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>بارد</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>تدرج رمادي</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>صورة قديمة</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>سيبيا</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>معدني</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>الحواف</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>ملف الفيلم</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>وضع ألوان الفيلم</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>التباين</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>التشبع</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>خاص</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>حبيبات الفيلم</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>الشدة</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>الحجم</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>استعادة</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>الأصل</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>فيلم ملون موجب</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>فيلم ملون سالب</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>فيلم أبيض وأسود</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>فيلم بمعالجة متقاطعة</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>تباين عالٍ</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>تباين متوسط إلى عالٍ</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>تباين متوسط إلى منخفض</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>تباين منخفض</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>تشبع عالٍ</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>تشبع متوسط إلى عالٍ</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>تشبع متوسط إلى منخفض</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>تشبع منخفض</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>أبيض وأسود</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>تلوين - كبريتات الحديد</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>تلوين - ذهبي</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>تلوين - سيلينيوم</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>تلوين - سيبيا ترابية</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>تلوين - سيبيا ذهبية</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>تلوين - سيبيا</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>بدون حبيبات</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>ملف الألوان الحالي</translation>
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
        <translation>Fuji Astia 100VS (عام)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Kodak Ektachrome 100VS (عام)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Kodak Ektachrome 64 (عام)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Fuji Provia 100F (عام)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Fuji Velvia 100 (عام)</translation>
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
