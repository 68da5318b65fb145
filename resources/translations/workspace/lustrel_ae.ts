<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>ضبط</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>بورتريه</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>إزالة التشويش</translation>
    </message>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>لومو</translation>
    </message>
    <message>
        <source>IDS_ANALOG_FILM</source>
        <translation>Tavrune</translation>
    </message>
    <message>
        <source>IDS_EFFECT</source>
        <translation>تأثير</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>حفظ باسم</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>صورة الهوية</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>قبل/بعد</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>بكسل</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>تعذر فتح %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>خطأ غير معروف</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>لا توجد صورة لحفظها.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>ستفقد التغييرات إذا لم تقم بحفظها.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>حفظ</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>إلغاء</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>عدم الحفظ</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>الصورة كبيرة جدًا بحيث لا يمكن تحريرها (%1 × %2 بكسل).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>تعذرت كتابة %1: %2</translation>
    </message>
</context>
</TS>
