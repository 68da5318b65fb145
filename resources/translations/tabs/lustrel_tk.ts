<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Doygunluk</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Parlaklık</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Sıcaklık</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Renk tonu</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Geri yükle</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Renk filtresi</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Renk opaklığı</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vinyet</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Balık gözü</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Geri yükle</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Işıklılık</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Renklilik</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Keskinlik</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Geri yükle</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Cilt yumuşatma</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Cilt aydınlatma</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Geri yükle</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Yüz tanınmadı.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Efekt yok</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Sıcak</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Soğuk</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Gri tonlama</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Eski fotoğraf</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Sepya</translation>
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
        <translation>Film profili</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Film renk modu</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Doygunluk</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Özel</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Film greni</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Yoğunluk</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Boyut</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Geri yükle</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Orijinal</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Renkli pozitif film</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Renkli negatif film</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Siyah beyaz film</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Çapraz işlenmiş film</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Yüksek kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Orta-yüksek kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Orta-düşük kontrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Düşük kontrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Yüksek doygunluk</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Orta-yüksek doygunluk</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Orta-düşük doygunluk</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Düşük doygunluk</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Siyah beyaz</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Tonlama - Demir sülfat</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Tonlama - Altın</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Tonlama - Selenyum</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Tonlama - Toprak sepya</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Tonlama - Altın sepya</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Tonlama - Sepya</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Gren yok</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Geçerli renk profili</translation>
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
        <translation>Genel Fuji Astia 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Genel Kodak Ektachrome 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Genel Kodak Ektachrome 64</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Genel Fuji Provia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Genel Fuji Velvia 100</translation>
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
