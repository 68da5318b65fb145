<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>%2 uygulamasının %1 sürümü yayımlandı!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Güncellemeyi şimdi indirmek ister misiniz?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Güncellemeyi şimdi indirmek ister misiniz? Bu zorunlu bir güncellemedir; şimdi çıkarsanız uygulama kapanacaktır.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Şu anda kullanılabilir güncelleme yok</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Tebrikler! %1 uygulamasının en son sürümünü kullanıyorsunuz</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>Bu sürümde güncellemeleri doğrulamak için bir anahtar yok.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Güncelleme adresi HTTPS kullanmıyor.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Güncellemeler denetlenemedi</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Güncelleme bilgileri izin verilenden büyük.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Güncelleme sunucusu zamanında yanıt vermedi.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Güncelleme sunucusuna ulaşılamadı.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Güncelleme bilgileri doğru şekilde imzalanmamış.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Güncelleme bilgileri okunamadı.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>Güncelleme bilgilerinde geçerli yayım ve sona erme zamanları yok.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Güncelleme bilgilerinin süresi dolmuş.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Güncelleme bilgileri, daha önce alınmış bilgilerden daha eski.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>Güncelleme bilgileri geçersiz bir sürüm belirtiyor.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Sayfanın adresi güvenli (https) değil.</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Hiçbir web tarayıcısı başlatılamadı.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Güncelleme sayfası açılamadı.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Güncelleyici</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Güncellemeler indiriliyor</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Kalan süre: 0 dakika</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Aç</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Durdur</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Kalan süre</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>bilinmiyor</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 bayt</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>of</source>
        <translation>/</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>yaklaşık %1 saat</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>yaklaşık bir saat</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 dakika</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 dakika</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 saniye</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 saniye</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Güncellemeler indiriliyor</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Kalan Süre</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Bilinmiyor</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Hata</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>İndirilen paket çalıştırılamıyor!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>İndirilen güncelleme bulunamıyor!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Kapat</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>İndirme tamamlandı!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Yükleyici ayrı olarak açılacak</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Güncellemeyi yüklemeye başlamak için &quot;Tamam&quot;a tıklayın</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Güncellemeyi yüklemek için uygulamadan çıkmanız gerekebilir.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Güncellemeyi yüklemek için uygulamadan çıkmanız gerekebilir. Bu zorunlu bir güncellemedir; şimdi çıkarsanız uygulama kapanacaktır</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Güncellemeyi uygulamak için &quot;Aç&quot; düğmesine tıklayın</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>İndirmeyi iptal etmek istediğinizden emin misiniz?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>İndirmeyi iptal etmek istediğinizden emin misiniz? Bu zorunlu bir güncellemedir; şimdi çıkarsanız uygulama kapanacaktır</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>Güncelleme bilgileri bu indirme için geçerli bir boyut ve sağlama toplamı vermiyor.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>Güncelleme bilgisi bir indirme adresi vermiyor.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>İndirme adresi HTTPS kullanmıyor.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>İndirme klasörü hazırlanamadı.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Bu güncelleme programın başka bir penceresinde zaten indiriliyor.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Sunucu beklenen boyuttan fazlasını gönderdi.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Sunucu beklenenden farklı bir boyut bildirdi.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>İndirme zamanında tamamlanmadı.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>İndirme başarısız oldu.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>İndirilen veriler diske yazılamadı.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>İndirilen dosya, güncelleme bilgilerinde tanımlanan dosya değil.</translation>
    </message>
</context>
</TS>
