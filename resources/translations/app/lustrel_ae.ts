<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>MainWindow</name>
    <message>
        <source>IDS_FILE</source>
        <translation>ملف</translation>
    </message>
    <message>
        <source>IDS_OPEN</source>
        <translation>فتح</translation>
    </message>
    <message>
        <source>IDS_SAVEAS</source>
        <translation>حفظ باسم...</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>إنهاء</translation>
    </message>
    <message>
        <source>IDS_VIEW</source>
        <translation>عرض</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation>الحجم الفعلي</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation>ملاءمة</translation>
    </message>
    <message>
        <source>IDS_MENU_ZOOMIN</source>
        <translation>تكبير</translation>
    </message>
    <message>
        <source>IDS_MENU_ZOOMOUT</source>
        <translation>تصغير</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>قبل / بعد</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation>تعليمات</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation>التعليمات عبر الإنترنت</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation>الأسئلة الشائعة</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation>الاتصال بخدمة العملاء</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation>حول</translation>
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
    <name>IQWizardFrame</name>
    <message>
        <source>IDS_IMPORT</source>
        <translation>استيراد</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation>أو</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation>اسحب صورك إلى هنا</translation>
    </message>
</context>
<context>
    <name>IQGuideDialog</name>
    <message>
        <source>IDS_AC_DONTSHOWAGAIN</source>
        <translation>عدم الإظهار مرة أخرى</translation>
    </message>
    <message>
        <source>IDS_AC_CLOSE</source>
        <translation>إغلاق</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation>فتح ملف</translation>
    </message>
    <message>
        <source>Save File</source>
        <translation>حفظ الملف</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation>اختيار مجلد</translation>
    </message>
    <message>
        <source>IDS_SAVE_FILE</source>
        <translation>حفظ الملف</translation>
    </message>
</context>
</TS>
