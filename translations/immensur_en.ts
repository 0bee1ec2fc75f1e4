<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>AboutMensurDialog</name>
    <message>
        <source>50 мкм</source>
        <translation>50 µm</translation>
    </message>
</context>
<context>
    <name>AppSettings</name>
    <message>
        <source>на месте файла настроек не обычный файл</source>
        <translation>the settings file&apos;s place holds something other than a regular file</translation>
    </message>
    <message>
        <source>файл настроек не в формате INI</source>
        <translation>the settings file is not in INI format</translation>
    </message>
    <message>
        <source>не удалось сохранить копию нечитаемого файла настроек</source>
        <translation>could not keep a copy of the unreadable settings file</translation>
    </message>
    <message>
        <source>не удалось составить файл настроек</source>
        <translation>could not compose the settings file</translation>
    </message>
    <message>
        <source>не удалось создать папку &quot;Config&quot;</source>
        <translation>could not create the folder &quot;Config&quot;</translation>
    </message>
</context>
<context>
    <name>Artwork</name>
    <message>
        <source>Съемка и измерения</source>
        <translation>Capture and measurement</translation>
    </message>
    <message>
        <source>KORVANE   версия 1.0</source>
        <translation>KORVANE   version 1.0</translation>
    </message>
</context>
<context>
    <name>BandedWriter</name>
    <message>
        <source>Ошибка записи</source>
        <translation>Write error</translation>
    </message>
    <message>
        <source>Изображение слишком велико для формата BMP (более 4 ГБ)</source>
        <translation>The picture is too large for the BMP format (more than 4 GB)</translation>
    </message>
    <message>
        <source>Изображение слишком велико для формата JPEG (больше %1 пикселей по стороне)</source>
        <translation>The picture is too large for the JPEG format (more than %1 pixels on a side)</translation>
    </message>
    <message>
        <source>Ошибка кодирования JPEG: %1</source>
        <translation>JPEG encoding error: %1</translation>
    </message>
    <message>
        <source>Недостаточно памяти для кодирования PNG</source>
        <translation>Not enough memory to encode the PNG</translation>
    </message>
    <message>
        <source>Ошибка кодирования PNG: %1</source>
        <translation>PNG encoding error: %1</translation>
    </message>
    <message>
        <source>Не удалось начать файл TIFF</source>
        <translation>Could not start the TIFF file</translation>
    </message>
    <message>
        <source>Ошибка кодирования TIFF</source>
        <translation>TIFF encoding error</translation>
    </message>
    <message>
        <source>Ошибка записи каталога TIFF</source>
        <translation>Error writing the TIFF directory</translation>
    </message>
    <message>
        <source>Ошибка кодирования TIFF: %1</source>
        <translation>TIFF encoding error: %1</translation>
    </message>
    <message>
        <source>Нет изображения</source>
        <translation>No picture</translation>
    </message>
    <message>
        <source>Неизвестный формат файла</source>
        <translation>Unknown file format</translation>
    </message>
    <message>
        <source>Недостаточно памяти для изображения</source>
        <translation>Not enough memory for the picture</translation>
    </message>
    <message>
        <source>Изображение записано не полностью</source>
        <translation>The picture was not written completely</translation>
    </message>
    <message>
        <source>Неизвестный формат файла: «%1»</source>
        <translation>Unknown file format: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Сохранение отменено</source>
        <translation>Saving cancelled</translation>
    </message>
</context>
<context>
    <name>DecodeMemory</name>
    <message>
        <source>ГБ</source>
        <translation>GB</translation>
    </message>
    <message>
        <source>МБ</source>
        <translation>MB</translation>
    </message>
    <message>
        <source>КБ</source>
        <translation>KB</translation>
    </message>
</context>
<context>
    <name>ImageLib</name>
    <message>
        <source>файл пуст</source>
        <translation>the file is empty</translation>
    </message>
    <message>
        <source>неизвестный или повреждённый формат</source>
        <translation>unknown or damaged format</translation>
    </message>
    <message>
        <source>файл не найден</source>
        <translation>file not found</translation>
    </message>
    <message>
        <source>Нет изображения</source>
        <translation>No picture</translation>
    </message>
    <message>
        <source>Изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff);;Точечные рисунки BMP (*.bmp);;Изображения JPEG (*.jpg *.jpeg);;Изображения PNG (*.png);;Изображения TIFF (*.tif *.tiff);;Все файлы (*)</source>
        <translation>Pictures (*.bmp *.jpg *.jpeg *.png *.tif *.tiff);;BMP bitmaps (*.bmp);;JPEG pictures (*.jpg *.jpeg);;PNG pictures (*.png);;TIFF pictures (*.tif *.tiff);;All files (*)</translation>
    </message>
    <message>
        <source>Точечные рисунки BMP (*.bmp)</source>
        <translation>BMP bitmaps (*.bmp)</translation>
    </message>
    <message>
        <source>Изображения JPEG (*.jpg *.jpeg)</source>
        <translation>JPEG pictures (*.jpg *.jpeg)</translation>
    </message>
    <message>
        <source>Изображения PNG (*.png)</source>
        <translation>PNG pictures (*.png)</translation>
    </message>
    <message>
        <source>Изображения TIFF (*.tif *.tiff)</source>
        <translation>TIFF pictures (*.tif *.tiff)</translation>
    </message>
</context>
<context>
    <name>RegularFile</name>
    <message>
        <source>это именованный канал, а не файл</source>
        <translation>it is a named pipe, not a file</translation>
    </message>
    <message>
        <source>это папка, а не файл</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>это устройство, а не файл</source>
        <translation>it is a device, not a file</translation>
    </message>
    <message>
        <source>это сокет, а не файл</source>
        <translation>it is a socket, not a file</translation>
    </message>
    <message>
        <source>это не обычный файл</source>
        <translation>it is not a regular file</translation>
    </message>
</context>
<context>
    <name>SafeWrite</name>
    <message>
        <source>на диске нет свободного места</source>
        <translation>there is no free space on the disk</translation>
    </message>
    <message>
        <source>файл превышает допустимый размер</source>
        <translation>the file exceeds the allowed size</translation>
    </message>
    <message>
        <source>превышена дисковая квота</source>
        <translation>the disk quota is exceeded</translation>
    </message>
    <message>
        <source>нет прав доступа</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>операция не разрешена</source>
        <translation>operation not permitted</translation>
    </message>
    <message>
        <source>файловая система доступна только для чтения</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>ошибка ввода-вывода</source>
        <translation>input/output error</translation>
    </message>
    <message>
        <source>нет такого файла или папки</source>
        <translation>no such file or folder</translation>
    </message>
    <message>
        <source>часть пути не является папкой</source>
        <translation>a part of the path is not a folder</translation>
    </message>
    <message>
        <source>это папка</source>
        <translation>it is a folder</translation>
    </message>
    <message>
        <source>слишком длинное имя файла</source>
        <translation>the file name is too long</translation>
    </message>
    <message>
        <source>открыто слишком много файлов</source>
        <translation>too many open files</translation>
    </message>
    <message>
        <source>файл не удалось записать</source>
        <translation>the file could not be written</translation>
    </message>
</context>
<context>
    <name>Serviceunit</name>
    <message>
        <source>Не удалось прочитать файл</source>
        <translation>Could not read the file</translation>
    </message>
</context>
<context>
    <name>TAboutDlg</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Программа защищена законом
об авторском праве.
Копирование запрещено.</source>
        <translation>This program is protected
by copyright law.
Copying is prohibited.</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>TAboutMensur</name>
    <message>
        <source>Язык окон программы со следующего запуска</source>
        <translation>The program&apos;s window language, from the next start</translation>
    </message>
    <message>
        <source>Язык окон</source>
        <translation>Window language</translation>
    </message>
    <message>
        <source>Выбор языка не сохранен: %1</source>
        <translation>The language choice was not saved: %1</translation>
    </message>
    <message>
        <source>Язык окон сменится при следующем запуске программы.</source>
        <translation>The window language will change at the next start of the program.</translation>
    </message>
</context>
<context>
    <name>TLoadImageForm</name>
    <message>
        <source>Загрузка изображений</source>
        <translation>Loading pictures</translation>
    </message>
</context>
<context>
    <name>VersionInfoBox</name>
    <message>
        <source>Информация</source>
        <translation>Information</translation>
    </message>
</context>
<context>
    <name>VersionResource</name>
    <message>
        <source>Программа для съемки и измерений</source>
        <translation>Program for taking pictures and measuring</translation>
    </message>
    <message>
        <source>© KORVANE, 2024. Все права защищены.</source>
        <translation>© KORVANE, 2024. All rights reserved.</translation>
    </message>
    <message>
        <source>Vizorta Mensur — товарный знак KORVANE</source>
        <translation>Vizorta Mensur is a trademark of KORVANE</translation>
    </message>
</context>
<context>
    <name>versioninfocomponent</name>
    <message>
        <source>Не удалось прочитать файл &quot;%1&quot;: %2</source>
        <translation>Could not read the file &quot;%1&quot;: %2</translation>
    </message>
</context>
</TS>
