<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="el">
<context>
    <name>IQAdjustingProcessingFrame</name>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Κορεσμός</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Αντίθεση</translation>
    </message>
    <message>
        <source>IDS_BRIGHTNESS</source>
        <translation>Φωτεινότητα</translation>
    </message>
    <message>
        <source>IDS_TEMPERATURE</source>
        <translation>Θερμοκρασία</translation>
    </message>
    <message>
        <source>IDS_TINT</source>
        <translation>Απόχρωση</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Επαναφορά</translation>
    </message>
</context>
<context>
    <name>IQColorFilterProcessFrame</name>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Χρωματικό φίλτρο</translation>
    </message>
    <message>
        <source>IDS_COLOR_OPACITY</source>
        <translation>Αδιαφάνεια χρώματος</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation>Βινιετάρισμα</translation>
    </message>
    <message>
        <source>IDS_FISHEYE</source>
        <translation>Μάτι ψαριού</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Επαναφορά</translation>
    </message>
</context>
<context>
    <name>IQDenoiseProcessFrame</name>
    <message>
        <source>IDS_LUMINANCE</source>
        <translation>Λαμπρότητα</translation>
    </message>
    <message>
        <source>IDS_CHROMINANCE</source>
        <translation>Χρωματικότητα</translation>
    </message>
    <message>
        <source>IDS_SHARPNESS</source>
        <translation>Ευκρίνεια</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Επαναφορά</translation>
    </message>
</context>
<context>
    <name>IQSkinProcessingFrame</name>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation>Λείανση δέρματος</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation>Λεύκανση δέρματος</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Επαναφορά</translation>
    </message>
    <message>
        <source>IDS_NO_FACE_DETECTED</source>
        <translation>Δεν αναγνωρίστηκε πρόσωπο.</translation>
    </message>
</context>
<context>
    <name>IQEffectProcessFrame</name>
    <message>
        <source>No Effect</source>
        <translation>Χωρίς εφέ</translation>
    </message>
    <message>
        <source>Warm</source>
        <translation>Θερμό</translation>
    </message>
    <message>
        <source>Cool</source>
        <translation>Ψυχρό</translation>
    </message>
    <message>
        <source>Greyscale</source>
        <translation>Κλίμακα του γκρι</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation>Παλιά φωτογραφία</translation>
    </message>
    <message>
        <source>Sepia</source>
        <translation>Σέπια</translation>
    </message>
    <message>
        <source>Metal</source>
        <translation>Μέταλλο</translation>
    </message>
    <message>
        <source>Contour</source>
        <translation>Περίγραμμα</translation>
    </message>
</context>
<context>
    <name>IQFilmProcessingFrame</name>
    <message>
        <source>IDS_COLOR_RENDITION_PROFILE</source>
        <translation>Προφίλ φιλμ</translation>
    </message>
    <message>
        <source>IDS_COLOR_MODES</source>
        <translation>Λειτουργία χρώματος φιλμ</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation>Αντίθεση</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation>Κορεσμός</translation>
    </message>
    <message>
        <source>IDS_SPECIAL</source>
        <translation>Ειδικό</translation>
    </message>
    <message>
        <source>IDS_FILMGRAIN</source>
        <translation>Κόκκος φιλμ</translation>
    </message>
    <message>
        <source>IDS_INTENSITY</source>
        <translation>Ένταση</translation>
    </message>
    <message>
        <source>IDS_SIZE</source>
        <translation>Μέγεθος</translation>
    </message>
    <message>
        <source>IDS_RESTORE</source>
        <translation>Επαναφορά</translation>
    </message>
    <message>
        <source>IDS_ORIGINAL</source>
        <translation>Πρωτότυπο</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM</source>
        <translation>Έγχρωμο θετικό φιλμ</translation>
    </message>
    <message>
        <source>IDS_COLOR_NEGETIVE_FILM</source>
        <translation>Έγχρωμο αρνητικό φιλμ</translation>
    </message>
    <message>
        <source>IDS_BLACK_AND_WHITE_FILM</source>
        <translation>Ασπρόμαυρο φιλμ</translation>
    </message>
    <message>
        <source>IDS_CROSS_PROCESSD_FILM</source>
        <translation>Φιλμ με διασταυρούμενη εμφάνιση</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_HIGH</source>
        <translation>Υψηλή αντίθεση</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_HIGH</source>
        <translation>Μεσαία προς υψηλή αντίθεση</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_MEDIUM_LOW</source>
        <translation>Μεσαία προς χαμηλή αντίθεση</translation>
    </message>
    <message>
        <source>IDS_CONTRAST_LOW</source>
        <translation>Χαμηλή αντίθεση</translation>
    </message>
    <message>
        <source>IDS_SATURATION_HIGH</source>
        <translation>Υψηλός κορεσμός</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_HIGH</source>
        <translation>Μεσαίος προς υψηλό κορεσμός</translation>
    </message>
    <message>
        <source>IDS_SATURATION_MEDIUM_LOW</source>
        <translation>Μεσαίος προς χαμηλό κορεσμός</translation>
    </message>
    <message>
        <source>IDS_SATURATION_LOW</source>
        <translation>Χαμηλός κορεσμός</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_1</source>
        <translation>Ασπρόμαυρο</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_2</source>
        <translation>Τονισμός - Θειικός σίδηρος</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_3</source>
        <translation>Τονισμός - Χρυσός</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_4</source>
        <translation>Τονισμός - Σελήνιο</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_5</source>
        <translation>Τονισμός - Γαιώδης σέπια</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_6</source>
        <translation>Τονισμός - Χρυσή σέπια</translation>
    </message>
    <message>
        <source>IDS_SPECIAL_7</source>
        <translation>Τονισμός - Σέπια</translation>
    </message>
    <message>
        <source>IDS_GRAIN_1</source>
        <translation>Χωρίς κόκκο</translation>
    </message>
    <message>
        <source>IDS_GRAIN_2</source>
        <translation>Τρέχον προφίλ χρώματος</translation>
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
        <translation>Fuji Astia 100VS (γενικό)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_9</source>
        <translation>Kodak Ektachrome 100VS (γενικό)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_10</source>
        <translation>Kodak Ektachrome 64 (γενικό)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_11</source>
        <translation>Fuji Provia 100F (γενικό)</translation>
    </message>
    <message>
        <source>IDS_COLOR_POSITIVE_FILM_12</source>
        <translation>Fuji Velvia 100 (γενικό)</translation>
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
