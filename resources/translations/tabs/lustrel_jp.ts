<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>明るさ</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>色温度</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>色合い</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>元に戻す</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>カラーフィルター</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>カラーの不透明度</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>周辺減光</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>魚眼</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>元に戻す</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>輝度</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>クロミナンス</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>シャープネス</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>元に戻す</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>美肌</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>美白</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>顔が認識されませんでした。</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>効果なし</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>ウォーム</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>クール</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>グレースケール</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>古い写真</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>セピア</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>メタル</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>輪郭</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>フィルムプロファイル</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>フィルムカラーモード</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>コントラスト</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>彩度</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>特殊</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>フィルム粒子</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>強度</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>サイズ</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>元に戻す</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>オリジナル</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>カラーポジフィルム</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>カラーネガフィルム</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>モノクロフィルム</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>クロスプロセスフィルム</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>高コントラスト</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>やや高コントラスト</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>やや低コントラスト</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>低コントラスト</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>高彩度</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>やや高彩度</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>やや低彩度</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>低彩度</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>モノクロ</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>調色 - 硫酸鉄</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>調色 - 金</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>調色 - セレン</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>調色 - セピアテラ</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>調色 - セピアゴールド</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>調色 - セピア</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>粒子なし</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>現在のカラープロファイル</translation>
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
        <translation>汎用 Fuji Astia 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>汎用 Kodak Ektachrome 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>汎用 Kodak Ektachrome 64</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>汎用 Fuji Provia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>汎用 Fuji Velvia 100</translation>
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
