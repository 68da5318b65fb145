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
    <message>
        <source>there is not enough memory</source>
        <translation>yeterli bellek yok</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>görüntü işleme motoru %1 hatasını bildirdi</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Düzenleme yapılamadı: %1. Fotoğraf olduğu gibi kalıyor.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Resim düzenlenemeyecek kadar büyük (%1 x %2 piksel).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Dosya boş.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Dosya hasarlı ve açılamıyor.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Dosya okunamıyor: içindeki resim programın tanımadığı bir biçimde.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>Fotoğraf hasarlı: bir kısmı eksik veya gri olabilir. Yine de düzenlenebilir.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Fotoğraf makinesinin ham verileri çözülemedi: bunun yerine fotoğraf makinesinin önizlemesi (%1 x %2) gösteriliyor.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 yazılamıyor: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>yeterli bellek yok</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>bir WebP dosyası en fazla %1 x %1 piksellik resimler tutar</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>fotoğrafın meta verileri yazılamadı</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>fotoğrafın meta verileri yazılamadı: %1</translation>
    </message>
</context>
</TS>
