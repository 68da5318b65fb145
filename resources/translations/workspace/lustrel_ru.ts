<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>IDS_ADJUSTMENT</source>
        <translation>Коррекция</translation>
    </message>
    <message>
        <source>IDS_SKIN_SMOOTHING</source>
        <translation>Портрет</translation>
    </message>
    <message>
        <source>IDS_DENOISE</source>
        <translation>Шумоподавление</translation>
    </message>
    <message>
        <source>IDS_COLOR_FILTER</source>
        <translation>Ломо</translation>
    </message>
    <message>
        <source>IDS_ANALOG_FILM</source>
        <translation>Tavrune</translation>
    </message>
    <message>
        <source>IDS_EFFECT</source>
        <translation>Эффект</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Сохранить как</translation>
    </message>
    <message>
        <source>ID Photo</source>
        <translation>Фото на документы</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation>До/После</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation>пикс.</translation>
    </message>
    <message>
        <source>IDS_OPEN_FAILED</source>
        <translation>Не удаётся открыть %1: %2</translation>
    </message>
    <message>
        <source>IDS_UNKNOWN_ERROR</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>IDS_NOTHING_TO_SAVE</source>
        <translation>Нет изображения для сохранения.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation>Если не сохранить изменения, они будут потеряны.</translation>
    </message>
    <message>
        <source>IDS_SAVE</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>IDS_DONT_SAVE</source>
        <translation>Не сохранять</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>недостаточно памяти</translation>
    </message>
    <message>
        <source>the engine reported error %1</source>
        <translation>модуль обработки сообщил об ошибке %1</translation>
    </message>
    <message>
        <source>The edit could not be made: %1. The photo stays as it was.</source>
        <translation>Не удалось выполнить изменение: %1. Фотография осталась без изменений.</translation>
    </message>
</context>
<context>
    <name>IQImageReadThread</name>
    <message>
        <source>IDS_IMAGE_TOO_LARGE</source>
        <translation>Изображение слишком велико для редактирования (%1 x %2 пикселей).</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Файл пуст.</translation>
    </message>
    <message>
        <source>The file is damaged and cannot be opened.</source>
        <translation>Файл повреждён и не может быть открыт.</translation>
    </message>
    <message>
        <source>The file cannot be read: its picture is in a form the program does not know.</source>
        <translation>Не удаётся прочитать файл: изображение в нём записано в форме, неизвестной программе.</translation>
    </message>
    <message>
        <source>The photo is damaged: part of it may be missing or grey. It can still be edited.</source>
        <translation>Фотография повреждена: часть её может отсутствовать или быть серой. Её всё равно можно редактировать.</translation>
    </message>
    <message>
        <source>The camera's raw data could not be decoded: the camera's preview (%1 x %2) is shown instead.</source>
        <translation>Не удалось декодировать RAW-данные камеры: вместо них показано изображение предпросмотра камеры (%1 x %2).</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Не удаётся записать %1: %2</translation>
    </message>
    <message>
        <source>there is not enough memory</source>
        <translation>недостаточно памяти</translation>
    </message>
    <message>
        <source>a WebP file holds pictures of at most %1 x %1 pixels</source>
        <translation>файл WebP вмещает изображения не больше %1 x %1 пикселей</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written</source>
        <translation>не удалось записать метаданные фотографии</translation>
    </message>
    <message>
        <source>the photo's metadata could not be written: %1</source>
        <translation>не удалось записать метаданные фотографии: %1</translation>
    </message>
</context>
</TS>
