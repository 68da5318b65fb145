<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>色温</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>色调</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>还原</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>彩色滤镜</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>颜色不透明度</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>暗角</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>鱼眼</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>还原</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>明亮度</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>色度</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>锐度</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>还原</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>磨皮</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>美白</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>未识别到人脸。</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>无效果</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>暖色</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>冷色</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>灰度</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>老照片</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>棕褐色</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>金属</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>轮廓</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>胶片配置</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>胶片色彩模式</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>特殊效果</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>胶片颗粒</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>强度</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>原始</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>彩色正片</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>彩色负片</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>黑白胶片</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>交叉冲洗胶片</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>高对比度</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>中高对比度</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>中低对比度</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>低对比度</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>高饱和度</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>中高饱和度</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>中低饱和度</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>低饱和度</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>黑白</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>调色 - 硫酸铁</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>调色 - 金</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>调色 - 硒</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>调色 - 土棕褐色</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>调色 - 金棕褐色</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>调色 - 棕褐色</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>无颗粒</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>当前色彩配置</translation>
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
        <translation>通用 Fuji Astia 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>通用 Kodak Ektachrome 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>通用 Kodak Ektachrome 64</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>通用 Fuji Provia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>通用 Fuji Velvia 100</translation>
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
