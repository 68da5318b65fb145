<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>تم إصدار الإصدار %1 من %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>هل تريد تنزيل التحديث الآن؟</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>هل تريد تنزيل التحديث الآن؟ هذا تحديث إلزامي، والخروج الآن سيؤدي إلى إغلاق التطبيق.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>لا توجد تحديثات متاحة حاليًا</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>تهانينا! أنت تستخدم أحدث إصدار من %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>لا يحتوي هذا الإصدار على مفتاح للتحقق من التحديثات.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>عنوان التحديث لا يستخدم HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>تعذر التحقق من وجود تحديثات</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>معلومات التحديث أكبر من المسموح به.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>لم يستجب خادم التحديث في الوقت المحدد.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>تعذر الوصول إلى خادم التحديث.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>معلومات التحديث غير موقعة بشكل صحيح.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>تعذرت قراءة معلومات التحديث.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>لا تحتوي معلومات التحديث على أوقات إصدار وانتهاء صلاحية صالحة.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>انتهت صلاحية معلومات التحديث.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>معلومات التحديث أقدم من معلومات تم استلامها من قبل.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>تحدد معلومات التحديث إصدارًا غير صالح.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>عنوان الصفحة ليس عنوانًا آمنًا (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>تعذر تشغيل أي مستعرض ويب.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>تعذر فتح صفحة التحديث.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>المحدِّث</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>جارٍ تنزيل التحديثات</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>الوقت المتبقي: 0 دقيقة</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>فتح</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>إيقاف</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>الوقت المتبقي</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>غير معروف</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 بايت</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 كيلوبايت</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 ميغابايت</translation>
    </message>
    <message>
        <source>of</source>
        <translation>من</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>حوالي %1 ساعات</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>حوالي ساعة واحدة</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 دقائق</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>دقيقة واحدة</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 ثوانٍ</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>ثانية واحدة</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>جارٍ تنزيل التحديثات</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>الوقت المتبقي</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>غير معروف</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>خطأ</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>تعذر تشغيل الحزمة التي تم تنزيلها!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>تعذر العثور على التحديث الذي تم تنزيله!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>إغلاق</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>اكتمل التنزيل!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>سيتم فتح برنامج التثبيت بشكل منفصل</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>انقر على &quot;موافق&quot; لبدء تثبيت التحديث</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>لتثبيت التحديث، قد تحتاج إلى إنهاء التطبيق.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>لتثبيت التحديث، قد تحتاج إلى إنهاء التطبيق. هذا تحديث إلزامي، والخروج الآن سيؤدي إلى إغلاق التطبيق</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>انقر على زر &quot;فتح&quot; لتطبيق التحديث</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>هل أنت متأكد من أنك تريد إلغاء التنزيل؟</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>هل أنت متأكد من أنك تريد إلغاء التنزيل؟ هذا تحديث إلزامي، والخروج الآن سيؤدي إلى إغلاق التطبيق</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>لا تحدد معلومات التحديث حجمًا ومجموع تحقق صالحين لهذا التنزيل.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>لا تحدد معلومات التحديث عنوانًا للتنزيل.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>عنوان التنزيل لا يستخدم HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>تعذر تجهيز مجلد التنزيل.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>يتم تنزيل هذا التحديث بالفعل في نافذة أخرى من البرنامج.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>أرسل الخادم أكثر من الحجم المتوقع.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>أعلن الخادم عن حجم مختلف عن الحجم المتوقع.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>لم يكتمل التنزيل في الوقت المحدد.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>فشل التنزيل.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>تعذرت كتابة التنزيل على القرص.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>الملف الذي تم تنزيله ليس الملف الذي تصفه معلومات التحديث.</translation>
    </message>
</context>
</TS>
