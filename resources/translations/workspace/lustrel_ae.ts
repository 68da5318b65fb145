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
    <message>
        <source>there is not enough memory</source>
        <translation>لا توجد ذاكرة كافية</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>أبلغ محرك المعالجة عن الخطأ %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>تعذر إجراء التعديل: %1. تبقى الصورة كما كانت.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>الصورة كبيرة جدًا بحيث لا يمكن تحريرها (%1 × %2 بكسل).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>الملف فارغ.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>الملف تالف ولا يمكن فتحه.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>تعذرت قراءة الملف: صورته بتنسيق لا يعرفه البرنامج.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>الصورة تالفة: قد يكون جزء منها مفقودًا أو رماديًا. لا يزال بالإمكان تحريرها.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>تعذر فك ترميز البيانات الخام للكاميرا: تُعرض معاينة الكاميرا (%1 × %2) بدلًا منها.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>تعذرت كتابة %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>لا توجد ذاكرة كافية</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>يحمل ملف WebP صورًا لا تتجاوز %1 x %1 بكسل</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>تعذرت كتابة البيانات الوصفية للصورة</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>تعذرت كتابة البيانات الوصفية للصورة: %1</translation>
    </message>
</context>
</TS>
