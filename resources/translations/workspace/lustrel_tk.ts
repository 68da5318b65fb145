<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Ayarlama</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Portre</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Gürültü giderme</translation>
    </message>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Lomo</translation>
    </message>
    <message>
        <source>IDS_ANALOG_FILM</source>
        <translation>Tavrune</translation>
    </message>
    <message>
        <source>IDS_EFFECT</source>
        <translation>Efekt</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Farklı kaydet</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Vesikalık fotoğraf</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>Ö/S</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>piksel</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>%1 açılamıyor: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Bilinmeyen hata</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Kaydedilecek bir resim yok.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Değişikliklerinizi kaydetmezseniz kaybolacak.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Kaydet</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>İptal</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Kaydetme</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Resim düzenlenemeyecek kadar büyük (%1 x %2 piksel).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 yazılamıyor: %2</translation>
    </message>
</context>
</TS>
