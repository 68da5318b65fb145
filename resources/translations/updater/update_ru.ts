<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation>Вышла версия %1 программы %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation>Загрузить обновление сейчас?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation>Загрузить обновление сейчас? Это обязательное обновление: при отказе приложение будет закрыто.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation>Обновлений пока нет</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation>Поздравляем! У вас последняя версия %1</translation>
    </message>
    <message>
        <source>This build has no key to verify updates with.</source>
        <translation>В этой сборке нет ключа для проверки обновлений.</translation>
    </message>
    <message>
        <source>The update address does not use HTTPS.</source>
        <translation>Адрес обновлений не использует HTTPS.</translation>
    </message>
    <message>
        <source>Could not check for updates</source>
        <translation>Не удалось проверить наличие обновлений</translation>
    </message>
    <message>
        <source>The update information is larger than allowed.</source>
        <translation>Сведения об обновлении больше допустимого размера.</translation>
    </message>
    <message>
        <source>The update server did not answer in time.</source>
        <translation>Сервер обновлений не ответил вовремя.</translation>
    </message>
    <message>
        <source>The update server could not be reached.</source>
        <translation>Не удалось связаться с сервером обновлений.</translation>
    </message>
    <message>
        <source>The update information is not correctly signed.</source>
        <translation>Сведения об обновлении подписаны неправильно.</translation>
    </message>
    <message>
        <source>The update information could not be read.</source>
        <translation>Не удалось прочитать сведения об обновлении.</translation>
    </message>
    <message>
        <source>The update information has no valid issue and expiry times.</source>
        <translation>В сведениях об обновлении нет допустимых времени выпуска и срока действия.</translation>
    </message>
    <message>
        <source>The update information has expired.</source>
        <translation>Срок действия сведений об обновлении истёк.</translation>
    </message>
    <message>
        <source>The update information is older than information already received.</source>
        <translation>Сведения об обновлении старше уже полученных.</translation>
    </message>
    <message>
        <source>The update information names an invalid version.</source>
        <translation>В сведениях об обновлении указана недопустимая версия.</translation>
    </message>
    <message>
        <source>Its address is not a secure (https) one.</source>
        <translation>Адрес страницы не является защищённым (https).</translation>
    </message>
    <message>
        <source>No web browser could be started.</source>
        <translation>Не удалось запустить веб-браузер.</translation>
    </message>
    <message>
        <source>The update page could not be opened.</source>
        <translation>Не удалось открыть страницу обновления.</translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation>Обновление</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation>Загрузка обновлений</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation>Осталось времени: 0 минут</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>Открыть</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Остановить</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation>Осталось времени</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation>неизвестно</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 байт</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 КБ</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 МБ</translation>
    </message>
    <message>
        <source>of</source>
        <translation>из</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation>около %1 ч</translation>
    </message>
    <message>
        <source>about one hour</source>
        <translation>около часа</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation>%1 мин</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation>1 минута</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation>%1 с</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation>1 секунда</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation>Загрузка обновлений</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation>Осталось времени</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестно</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Ошибка</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation>Не удаётся запустить загруженный пакет!</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation>Не удаётся найти загруженное обновление!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Закрыть</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation>Загрузка завершена!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation>Программа установки откроется отдельно</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation>Нажмите «OK», чтобы начать установку обновления</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation>Для установки обновления может потребоваться закрыть приложение.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation>Для установки обновления может потребоваться закрыть приложение. Это обязательное обновление: при отказе приложение будет закрыто</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation>Нажмите кнопку «Открыть», чтобы применить обновление</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation>Отменить загрузку?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation>Отменить загрузку? Это обязательное обновление: при отказе приложение будет закрыто</translation>
    </message>
    <message>
        <source>The update information gives no valid size and checksum for this download.</source>
        <translation>В сведениях об обновлении не указаны допустимые размер и контрольная сумма для этой загрузки.</translation>
    </message>
    <message>
        <source>The update information gives no download address.</source>
        <translation>В сведениях об обновлении не указан адрес загрузки.</translation>
    </message>
    <message>
        <source>The download address does not use HTTPS.</source>
        <translation>Адрес загрузки не использует HTTPS.</translation>
    </message>
    <message>
        <source>The download folder could not be prepared.</source>
        <translation>Не удалось подготовить папку для загрузки.</translation>
    </message>
    <message>
        <source>This update is already being downloaded by another window of the program.</source>
        <translation>Это обновление уже загружается в другом окне программы.</translation>
    </message>
    <message>
        <source>The server sent more than the expected size.</source>
        <translation>Сервер передал больше данных, чем ожидалось.</translation>
    </message>
    <message>
        <source>The server announced a size other than the expected one.</source>
        <translation>Сервер сообщил размер, отличный от ожидаемого.</translation>
    </message>
    <message>
        <source>The download did not finish in time.</source>
        <translation>Загрузка не завершилась вовремя.</translation>
    </message>
    <message>
        <source>The download failed.</source>
        <translation>Загрузка не удалась.</translation>
    </message>
    <message>
        <source>The download could not be written to disk.</source>
        <translation>Не удалось записать загрузку на диск.</translation>
    </message>
    <message>
        <source>The downloaded file is not the one the update information describes.</source>
        <translation>Загруженный файл не соответствует описанию в сведениях об обновлении.</translation>
    </message>
</context>
</TS>
