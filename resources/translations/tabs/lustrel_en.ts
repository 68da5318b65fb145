<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Temperature</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Tint</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Color Filter</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Color Opacity</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Vignetting</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>FishEye</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Luminance</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Chrominance</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restore</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Skin Soften</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Skin Whiten</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>No face recognized.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>No Effect</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Warm</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Cool</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Greyscale</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Old Photo</translation>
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
        <translation>Contour</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>Film Profile</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Film Color Mode</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Special</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Film Grain</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Intensity</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Restore</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Original</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Color Positive Film</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Color Negative Film</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Black and White Film</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Cross Processed Film</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>High Contrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Medium High Contrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Medium Low Contrast</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Low Contrast</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>High Saturation</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Medium High Saturation</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Medium Low Saturation</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Low Saturation</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Black and White</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Toning - Ferric Sulfate</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Toning - Gold</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Toning - Selenium</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Toning - Sepia Terra</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Toning - Sepia Gold</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Toning - Sepia</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>No Grain</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Current Color Profile</translation>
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
        <translation>Generic Fuji Astia 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Generic Kodak Ektachrome 100VS</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Generic Kodak Ektachrome 64</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Generic Fuji Provia 100F</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Generic Fuji Velvia 100</translation>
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
