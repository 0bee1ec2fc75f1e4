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
    <message>
        <source>Неверная глубина отсчётов: %1 бит</source>
        <translation>Wrong sample depth: %1 bits</translation>
    </message>
    <message>
        <source>Формат файла не хранит отсчёты глубже 8 бит</source>
        <translation>The file format does not hold samples deeper than 8 bits</translation>
    </message>
    <message>
        <source>Полоса не в 16-битном сером формате</source>
        <translation>The band is not in 16-bit grey</translation>
    </message>
</context>
<context>
    <name>CalRezData</name>
    <message>
        <source>Результат измерения</source>
        <translation>Measurement result</translation>
    </message>
    <message>
        <source>Учесть доверительный интервал</source>
        <translation>Apply the confidence interval</translation>
    </message>
    <message>
        <source>Расчет</source>
        <translation>Calculate</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Отменить</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CameraProfiles</name>
    <message>
        <source>Яркость</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Контраст</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Тон</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>Насыщенность</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Четкость</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>Гамма</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Баланс белого</source>
        <translation>White balance</translation>
    </message>
    <message>
        <source>Усиление</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Экспозиция</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>Фокус</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>камера не выбрана</source>
        <translation>no camera chosen</translation>
    </message>
    <message>
        <source>Камера не приняла сохранённые настройки: %1. Остальные применены.</source>
        <translation>The camera refused the saved settings: %1. The others are applied.</translation>
    </message>
</context>
<context>
    <name>CameraSettingsProfile</name>
    <message>
        <source>Сбросить всё</source>
        <translation>Reset all</translation>
    </message>
    <message>
        <source>Вернуть все настройки камеры к значениям драйвера и забыть сохранённые для неё</source>
        <translation>Return every camera setting to the driver&apos;s value and forget the ones saved for it</translation>
    </message>
    <message>
        <source>Не удалось запомнить настройки этой камеры: %1.
Они действуют, пока камера подключена.</source>
        <translation>Could not remember this camera&apos;s settings: %1.
They hold while the camera stays connected.</translation>
    </message>
    <message>
        <source>Вернуть все настройки камеры к значениям драйвера по умолчанию и забыть настройки, сохранённые для этой камеры?</source>
        <translation>Return every camera setting to the driver&apos;s default and forget the settings saved for this camera?</translation>
    </message>
    <message>
        <source>Камера не приняла значения по умолчанию: %1.</source>
        <translation>The camera refused the default values: %1.</translation>
    </message>
    <message>
        <source>Не удалось забыть настройки этой камеры: %1.</source>
        <translation>Could not forget this camera&apos;s settings: %1.</translation>
    </message>
</context>
<context>
    <name>CaptureAids</name>
    <message>
        <source>Разметка на видео</source>
        <translation>Overlay on the video</translation>
    </message>
    <message>
        <source>Стоп-кадр</source>
        <translation>Freeze frame</translation>
    </message>
    <message>
        <source>Остановить изображение (F8); видеопоток идёт, кнопка съёмки сохраняет остановленный кадр</source>
        <translation>Freeze the picture (F8); the stream goes on, and the capture button saves the frozen frame</translation>
    </message>
    <message>
        <source>Без разметки</source>
        <translation>No overlay</translation>
    </message>
    <message>
        <source>Отрезок</source>
        <translation>Segment</translation>
    </message>
    <message>
        <source>Перекрестие</source>
        <translation>Cross-hair</translation>
    </message>
    <message>
        <source>Сетка</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Разметка главного окна поверх видео, в единицах масштаба, который получит сохраняемый кадр</source>
        <translation>The main window&apos;s overlay over the video, in the units of the scale the saved frame will get</translation>
    </message>
    <message>
        <source>Без сжатия</source>
        <translation>Uncompressed</translation>
    </message>
    <message>
        <source>Кадры без сжатия (YUYV, GREY, RGB) для каждого размера, где устройство их даёт: без артефактов JPEG, но по USB 2 частота кадров больших размеров падает в несколько раз (1280 x 720 — около 10 кадров/с)</source>
        <translation>Uncompressed frames (YUYV, GREY, RGB) for each size the device offers them at: no JPEG artefacts, but over USB 2 the frame rate of large sizes drops several times (1280 x 720: about 10 frames/s)</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройку «Без сжатия»:
</source>
        <translation>Could not save the setting &quot;Uncompressed&quot;:
</translation>
    </message>
    <message>
        <source>Масштаб кадра не задан</source>
        <translation>The frame&apos;s scale is not set</translation>
    </message>
    <message>
        <source>Привязанный: </source>
        <translation>Bound: </translation>
    </message>
    <message>
        <source>Активный: </source>
        <translation>Active: </translation>
    </message>
</context>
<context>
    <name>CaptureSeries</name>
    <message>
        <source>видеокадр не получен</source>
        <translation>no video frame received</translation>
    </message>
    <message>
        <source>Серия остановлена на кадре %1 из %2: %3</source>
        <translation>The series stopped at frame %1 of %2: %3</translation>
    </message>
    <message>
        <source>Серия остановлена: не удалось сохранить видеокадр в файл
%1
%2</source>
        <translation>The series stopped: could not save the video frame to the file
%1
%2</translation>
    </message>
    <message>
        <source>Серия: сохранено %1 из %2%3</source>
        <translation>Series: %1 of %2 saved%3</translation>
    </message>
    <message>
        <source>, пропущено %1</source>
        <translation>, %1 skipped</translation>
    </message>
    <message>
        <source>Кадр %1 из %2</source>
        <translation>Frame %1 of %2</translation>
    </message>
    <message>
        <source>, следующий через </source>
        <translation>, the next in </translation>
    </message>
</context>
<context>
    <name>Cupture</name>
    <message>
        <source>Мастер съемки</source>
        <translation>Capture wizard</translation>
    </message>
    <message>
        <source>Настройка видеопотока WDM устройства</source>
        <translation>Video stream of the WDM device</translation>
    </message>
    <message>
        <source>Выбор устройства WDM</source>
        <translation>WDM device choice</translation>
    </message>
    <message>
        <source>Разрешение видеокадров</source>
        <translation>Video frame resolution</translation>
    </message>
    <message>
        <source>Источник видеосигнала</source>
        <translation>Video signal source</translation>
    </message>
    <message>
        <source>Стандарт ТВ сигнала</source>
        <translation>TV signal standard</translation>
    </message>
    <message>
        <source>Конфигурация драйвера</source>
        <translation>Driver configuration</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Просмотра,  %</source>
        <translation>Preview,  %</translation>
    </message>
    <message>
        <source>Сохранения, %</source>
        <translation>Saving, %</translation>
    </message>
    <message>
        <source>Обрезка края</source>
        <translation>Edge crop</translation>
    </message>
    <message>
        <source>Использовать</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>Ширина</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Параметры сохранения</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>Сохранить видеокадр на диске</source>
        <translation>Save the video frame to disk</translation>
    </message>
    <message>
        <source>Имя сохраняемого файла</source>
        <translation>Name of the file to save</translation>
    </message>
    <message>
        <source>Установить путь, имя и формат файла</source>
        <translation>Set the folder, name and format of the file</translation>
    </message>
    <message>
        <source>Автонумерация</source>
        <translation>Automatic numbering</translation>
    </message>
    <message>
        <source>Режим автонумерации файлов</source>
        <translation>Automatic numbering of files</translation>
    </message>
    <message>
        <source>Метка</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>Режим отображения метки на видео</source>
        <translation>Show a mark on the video</translation>
    </message>
    <message>
        <source>Цвет метки</source>
        <translation>Mark colour</translation>
    </message>
    <message>
        <source>Диаметр метки</source>
        <translation>Mark diameter</translation>
    </message>
    <message>
        <source>Масштаб снимков этого режима</source>
        <translation>Scale of this mode&apos;s pictures</translation>
    </message>
    <message>
        <source>Масштаб, который получают снимки этого режима</source>
        <translation>The scale that this mode&apos;s pictures get</translation>
    </message>
    <message>
        <source>Кадры не сохранялись</source>
        <translation>No frames saved</translation>
    </message>
    <message>
        <source>Настройка устройства</source>
        <translation>Device settings</translation>
    </message>
    <message>
        <source>Настройка видеопотока</source>
        <translation>Video stream settings</translation>
    </message>
    <message>
        <source>Настройка видеорежима</source>
        <translation>Video mode settings</translation>
    </message>
    <message>
        <source>Устройство отключено</source>
        <translation>The device is disconnected</translation>
    </message>
    <message>
        <source>Нет кадров от устройства</source>
        <translation>No frames from the device</translation>
    </message>
    <message>
        <source>Видеопоток остановлен</source>
        <translation>The video stream is stopped</translation>
    </message>
    <message>
        <source>Мастер съёмки [ </source>
        <translation>Capture wizard [ </translation>
    </message>
    <message>
        <source>Не удалось прочитать настройки окна захвата из файла «%1»: %2.
Действуют настройки по умолчанию.</source>
        <translation>Could not read the capture window&apos;s settings from the file &quot;%1&quot;: %2.
The default settings apply.</translation>
    </message>
    <message>
        <source>Нет видеоустройства</source>
        <translation>No video device</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки окна захвата в файл «%1»: %2.
При следующем открытии окна они не будут восстановлены.</source>
        <translation>Could not save the capture window&apos;s settings to the file &quot;%1&quot;: %2.
The next opening of the window will not restore them.</translation>
    </message>
    <message>
        <source>Активный масштаб</source>
        <translation>Active scale</translation>
    </message>
    <message>
        <source>Для этого режима масштаб не задан</source>
        <translation>No scale is set for this mode</translation>
    </message>
    <message>
        <source>Масштаба «%1» нет в каталоге: снимки получат активный</source>
        <translation>The scale &quot;%1&quot; is not in the list: the pictures will get the active one</translation>
    </message>
    <message>
        <source>Не удалось запомнить масштаб этого режима:
%1</source>
        <translation>Could not remember this mode&apos;s scale:
%1</translation>
    </message>
    <message>
        <source>Имя файла для съемки</source>
        <translation>File name for capture</translation>
    </message>
    <message>
        <source>Видеокадр не получен: видеопоток не идёт</source>
        <translation>No video frame: the stream is not running</translation>
    </message>
    <message>
        <source>Не удалось сохранить видеокадр в файл
%1
%2</source>
        <translation>Could not save the video frame to the file
%1
%2</translation>
    </message>
    <message>
        <source>Сохранён %1%2 · за это открытие: %3</source>
        <translation>Saved %1%2 · this opening: %3</translation>
    </message>
    <message>
        <source> (заменён)</source>
        <translation> (replaced)</translation>
    </message>
</context>
<context>
    <name>CuptureReplug</name>
    <message>
        <source>Устройство подключено снова</source>
        <translation>The device is connected again</translation>
    </message>
    <message>
        <source>Устройство подключено снова, но видеопоток не запущен</source>
        <translation>The device is connected again, but the stream is not started</translation>
    </message>
</context>
<context>
    <name>CuptureSeries</name>
    <message>
        <source>Серия:</source>
        <translation>Series:</translation>
    </message>
    <message>
        <source>Число кадров серии</source>
        <translation>Number of frames in the series</translation>
    </message>
    <message>
        <source> кадр.</source>
        <translation> fr.</translation>
    </message>
    <message>
        <source>через</source>
        <translation>every</translation>
    </message>
    <message>
        <source>Промежуток между кадрами, секунды (от 0,1 с до 24 ч)</source>
        <translation>Interval between frames, seconds (from 0.1 s to 24 h)</translation>
    </message>
    <message>
        <source> с</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Серия</source>
        <translation>Series</translation>
    </message>
    <message>
        <source>Снять серию кадров (при включённой автонумерации)</source>
        <translation>Take a series of frames (with automatic numbering on)</translation>
    </message>
    <message>
        <source>видеопоток не идёт</source>
        <translation>the stream is not running</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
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
    <name>DeepFrame</name>
    <message>
        <source>Камера даёт %1 бит на отсчёт, а файлы JPEG и BMP хранят 8: кадры сохраняются с глубиной 8 бит. Чтобы сохранить полную глубину, выберите в шаблоне имени PNG или TIFF.</source>
        <translation>The camera gives %1 bits per sample, and JPEG and BMP files hold 8: frames are saved at 8 bits. To keep the full depth, choose PNG or TIFF in the file name template.</translation>
    </message>
</context>
<context>
    <name>GenicamFeatureDialog</name>
    <message>
        <source>Свойства камеры</source>
        <translation>Camera properties</translation>
    </message>
    <message>
        <source>Свойства камеры — %1</source>
        <translation>Camera properties — %1</translation>
    </message>
    <message>
        <source>Свойство</source>
        <translation>Property</translation>
    </message>
    <message>
        <source>Значение</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Камера не открыта</source>
        <translation>The camera is not open</translation>
    </message>
    <message>
        <source>Выполнить</source>
        <translation>Execute</translation>
    </message>
    <message>
        <source>Камера не приняла значение: %1</source>
        <translation>The camera did not take the value: %1</translation>
    </message>
    <message>
        <source>Камера не отвечает: её свойства нельзя ни прочитать, ни изменить.</source>
        <translation>The camera does not answer: its properties can be neither read nor changed.</translation>
    </message>
</context>
<context>
    <name>GenicamFeatures</name>
    <message>
        <source>Нет свойства %1</source>
        <translation>No property %1</translation>
    </message>
    <message>
        <source>Свойство %1 не принимает значений</source>
        <translation>Property %1 takes no value</translation>
    </message>
    <message>
        <source>Нет команды %1</source>
        <translation>No command %1</translation>
    </message>
</context>
<context>
    <name>GenicamSource</name>
    <message>
        <source>камера не открыта</source>
        <translation>the camera is not open</translation>
    </message>
    <message>
        <source>Не удалось открыть камеру %1: %2</source>
        <translation>Could not open the camera %1: %2</translation>
    </message>
    <message>
        <source>%1 x %2, биннинг %3</source>
        <translation>%1 x %2, binning %3</translation>
    </message>
    <message>
        <source>%1 x %2, прореживание %3</source>
        <translation>%1 x %2, decimation %3</translation>
    </message>
    <message>
        <source>Камера не приняла размер кадра %1</source>
        <translation>The camera refused the frame size %1</translation>
    </message>
    <message>
        <source>Не удалось запустить видеопоток камеры: %1</source>
        <translation>Could not start the camera&apos;s video stream: %1</translation>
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
    <name>KalWin</name>
    <message>
        <source>Калибровка масштаба</source>
        <translation>Scale calibration</translation>
    </message>
    <message>
        <source>Всего измерений	%1</source>
        <translation>Measurements in all	%1</translation>
    </message>
    <message>
        <source>Значимых измерений	%1</source>
        <translation>Significant measurements	%1</translation>
    </message>
    <message>
        <source>Стандартная ошибка среднего: %1 пикс</source>
        <translation>Standard error of the mean: %1 px</translation>
    </message>
    <message>
        <source>&quot;%1&quot; не является правильным числом</source>
        <translation>&quot;%1&quot; is not a valid number</translation>
    </message>
    <message>
        <source>При уровне значимости %1&#xa0;% ни одно из %2 %3 не попадает в доверительный интервал среднего, и масштаб вычислить нельзя.

В поле «Учесть доверительный интервал» вводится уровень значимости: 5&#xa0;% для 95-процентного доверительного интервала.
Измерения сохранены: измерьте следующий отрезок и нажмите «Расчет» с другим уровнем.</source>
        <translation>At a significance level of %1&#xa0;% none of the %2 %3 falls within the confidence interval of the mean, and the scale cannot be calculated.

The field &quot;Apply the confidence interval&quot; takes the significance level: 5&#xa0;% for a 95 per cent confidence interval.
The measurements are kept: measure the next segment and press &quot;Calculate&quot; with another level.</translation>
    </message>
    <message>
        <source>измерения</source>
        <translation>measurements</translation>
    </message>
    <message>
        <source>измерений</source>
        <translation>measurements</translation>
    </message>
    <message>
        <source>Прервать калибровку? Измерено длин: %1</source>
        <translation>Stop the calibration? Lengths measured: %1</translation>
    </message>
</context>
<context>
    <name>KalkDlg</name>
    <message>
        <source>Вычисление масштаба</source>
        <translation>Scale calculation</translation>
    </message>
    <message>
        <source>Всего измерений</source>
        <translation>Measurements in all</translation>
    </message>
    <message>
        <source>Значимых измерений</source>
        <translation>Significant measurements</translation>
    </message>
    <message>
        <source>Экранный размер:</source>
        <translation>Screen size:</translation>
    </message>
    <message>
        <source>пикс</source>
        <translation>px</translation>
    </message>
    <message>
        <source>Стандартная ошибка среднего:</source>
        <translation>Standard error of the mean:</translation>
    </message>
    <message>
        <source>Физический размер:</source>
        <translation>Physical size:</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>KorvaneCameraControl</name>
    <message>
        <source>Настройки камеры</source>
        <translation>Camera settings</translation>
    </message>
    <message>
        <source>Экспозиция</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>Усиление</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Гамма</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Яркость</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Контраст</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Тон</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>Насыщенность</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Четкость</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>Баланс белого</source>
        <translation>White balance</translation>
    </message>
    <message>
        <source>Фокус</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>Отразить вертикально</source>
        <translation>Flip vertically</translation>
    </message>
    <message>
        <source>Отразить горизонтально</source>
        <translation>Flip horizontally</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>По умолчанию</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>Авто</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Не удалось прочитать настройки камеры из файла «%1»: %2.
Действуют настройки по умолчанию.</source>
        <translation>Could not read the camera settings from the file &quot;%1&quot;: %2.
The default settings apply.</translation>
    </message>
    <message>
        <source>Не удалось сохранить настройки камеры в файл «%1»: %2.
Отражение действует до закрытия программы.</source>
        <translation>Could not save the camera settings to the file &quot;%1&quot;: %2.
The flip holds until the program closes.</translation>
    </message>
</context>
<context>
    <name>KorvaneCameraSettings</name>
    <message>
        <source>не удалось создать папку «%1»</source>
        <translation>could not create the folder &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>MSTDLG</name>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Калибр</source>
        <translation>Calibrate</translation>
    </message>
    <message>
        <source>Шкала</source>
        <translation>Bar</translation>
    </message>
    <message>
        <source>пикс</source>
        <translation>px</translation>
    </message>
    <message>
        <source>Применить</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Открыть изображение</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>Все изображения (*.bmp *.jpg *.jpeg *.png *.tif *.tiff)</source>
        <translation>All pictures (*.bmp *.jpg *.jpeg *.png *.tif *.tiff)</translation>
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
    <message>
        <source>Файл масштабов не может сохранить в названии символы %1: они будут записаны как «?».
Применить масштаб с таким названием?</source>
        <translation>The scale file cannot keep the characters %1 in a name: they will be written as &quot;?&quot;.
Apply the scale with this name?</translation>
    </message>
</context>
<context>
    <name>MainWind</name>
    <message>
        <source>Открыть изображения с диска</source>
        <translation>Open pictures from disk</translation>
    </message>
    <message>
        <source>Закрыть изображение</source>
        <translation>Close picture</translation>
    </message>
    <message>
        <source>Закрыть все изображения</source>
        <translation>Close all pictures</translation>
    </message>
    <message>
        <source>Получить видеокадры с WDM устройства</source>
        <translation>Get video frames from a WDM device</translation>
    </message>
    <message>
        <source>Получить изображение с TWAIN устройства</source>
        <translation>Get a picture from a TWAIN device</translation>
    </message>
    <message>
        <source>Сохранить изображение с заданным именем</source>
        <translation>Save the picture under a given name</translation>
    </message>
    <message>
        <source>Печатать изображение</source>
        <translation>Print the picture</translation>
    </message>
    <message>
        <source>Сохранить с разметкой...</source>
        <translation>Save with marks...</translation>
    </message>
    <message>
        <source>Отобразить размерную шкалу</source>
        <translation>Show the scale bar</translation>
    </message>
    <message>
        <source>Отрезок</source>
        <translation>Segment</translation>
    </message>
    <message>
        <source>Перекрестие</source>
        <translation>Cross-hair</translation>
    </message>
    <message>
        <source>Сетка</source>
        <translation>Grid</translation>
    </message>
    <message>
        <source>Уменьшить изображение на экране</source>
        <translation>Zoom out</translation>
    </message>
    <message>
        <source>Установить исходный размер на экране</source>
        <translation>Actual size on the screen</translation>
    </message>
    <message>
        <source>Увеличить изображение на экране</source>
        <translation>Zoom in</translation>
    </message>
    <message>
        <source>Отменить режим измерений</source>
        <translation>Leave the measuring mode</translation>
    </message>
    <message>
        <source>Измерение длины</source>
        <translation>Measure a length</translation>
    </message>
    <message>
        <source>Измерение угла</source>
        <translation>Measure an angle</translation>
    </message>
    <message>
        <source>Измерение угла по направляющим</source>
        <translation>Measure the angle between guides</translation>
    </message>
    <message>
        <source>Измерение параметров окружности</source>
        <translation>Measure a circle</translation>
    </message>
    <message>
        <source>Измерение параметров выпуклого четырёхугольника</source>
        <translation>Measure a convex quadrilateral</translation>
    </message>
    <message>
        <source>Расстояние между центрами окружностей</source>
        <translation>Distance between the centres of circles</translation>
    </message>
    <message>
        <source>Журнал измерений</source>
        <translation>Measurement log</translation>
    </message>
    <message>
        <source>Показать или скрыть разметку измерений на изображении</source>
        <translation>Show or hide the measurement marks on the picture</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Выход из программы</source>
        <translation>Exit the program</translation>
    </message>
    <message>
        <source> Изображениe</source>
        <translation> Picture</translation>
    </message>
    <message>
        <source>Калибровка</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Изображение</source>
        <translation>Picture</translation>
    </message>
    <message>
        <source>Альбом</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>Каталог масштабов пуст: измерения будут в пикселях.

Чтобы измерять в единицах длины, создайте масштаб: нажмите кнопку «Калибровка» слева, затем «Добавить масштаб» и введите длину одного пикселя, или нажмите в нём «Калибр» и измерьте на снимке эталон известного размера.

Изображения открываются кнопкой «Открыть изображения с диска», снимаются с камеры или сканера.</source>
        <translation>The scale list is empty: measurements will be in pixels.

To measure in units of length, make a scale: press the &quot;Calibration&quot; button on the left, then &quot;Add scale&quot;, and enter the length of one pixel, or press &quot;Calibrate&quot; there and measure a reference of known size on a picture.

Pictures are opened with the &quot;Open pictures from disk&quot; button, or taken from a camera or scanner.</translation>
    </message>
    <message>
        <source>Сделать активным</source>
        <translation>Make active</translation>
    </message>
    <message>
        <source>Сделать масштаб снимка активным</source>
        <translation>Make the picture&apos;s scale the active one</translation>
    </message>
    <message>
        <source>Вы желаете завершить работу с программой?</source>
        <translation>Do you want to quit the program?</translation>
    </message>
    <message>
        <source>

Программа будет закрыта.</source>
        <translation>

The program will close.</translation>
    </message>
</context>
<context>
    <name>MainWindAnnot</name>
    <message>
        <source> с разметкой.</source>
        <translation> with marks.</translation>
    </message>
    <message>
        <source>Сохранить с разметкой</source>
        <translation>Save with marks</translation>
    </message>
    <message>
        <source>Файл
%1
открыт в списке изображений. Копию с разметкой сохраните под другим именем.</source>
        <translation>The file
%1
is open in the picture list. Save the copy with marks under another name.</translation>
    </message>
    <message>
        <source>Для копии изображения не хватает памяти.</source>
        <translation>Not enough memory for a copy of the picture.</translation>
    </message>
    <message>
        <source>Не удалось сохранить изображение в файл
%1

%2</source>
        <translation>Could not save the picture to the file
%1

%2</translation>
    </message>
</context>
<context>
    <name>MainWindDisplay</name>
    <message>
        <source>   Не удалось прочитать файл: %1 (%2)</source>
        <translation>   Could not read the file: %1 (%2)</translation>
    </message>
    <message>
        <source>   %1 (файл обрывается раньше конца: показана только прочитанная часть)</source>
        <translation>   %1 (the file ends early: only the part read is shown)</translation>
    </message>
    <message>
        <source>Разрешение</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>Ширина</source>
        <translation>Width</translation>
    </message>
    <message>
        <source>Высота</source>
        <translation>Height</translation>
    </message>
    <message>
        <source>Площадь</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Увеличение</source>
        <translation>Magnification</translation>
    </message>
    <message>
        <source>Масштаб на экране %1 %</source>
        <translation>Zoom on the screen %1 %</translation>
    </message>
    <message>
        <source>Шкала длиннее изображения: %1 пикс при ширине %2 пикс</source>
        <translation>The bar is longer than the picture: %1 px at a width of %2 px</translation>
    </message>
    <message>
        <source>Шаг сетки</source>
        <translation>Grid step</translation>
    </message>
    <message>
        <source>Шаг делений</source>
        <translation>Tick step</translation>
    </message>
</context>
<context>
    <name>MainWindDrop</name>
    <message>
        <source>Пропущено (не изображения): </source>
        <translation>Skipped (not pictures): </translation>
    </message>
    <message>
        <source>Эти файлы не удалось прочитать, они пропущены:

</source>
        <translation>These files could not be read and are skipped:

</translation>
    </message>
    <message>
        <source>
… и еще %1</source>
        <translation>
… and %1 more</translation>
    </message>
</context>
<context>
    <name>MainWindKeys</name>
    <message>
        <source>Вписать изображение в окно</source>
        <translation>Fit the picture to the window</translation>
    </message>
</context>
<context>
    <name>MainWindList</name>
    <message>
        <source>Открытие изображения</source>
        <translation>Open picture</translation>
    </message>
    <message>
        <source>Изображение «%1» займёт в памяти %2, а свободно сейчас %3.

Открыть его? Другим программам памяти может не хватить.</source>
        <translation>The picture &quot;%1&quot; will take %2 of memory, and %3 is free now.

Open it? Other programs may run short of memory.</translation>
    </message>
    <message>
        <source>Не хватит памяти (свободно %1), эти изображения не открыты:

%2</source>
        <translation>Not enough memory (%1 free); these pictures are not opened:

%2</translation>
    </message>
</context>
<context>
    <name>MainWindLog</name>
    <message>
        <source>Не удалось записать измерение в журнал
%1

%2

Измерение осталось в окне «Журнал измерений». Пока запись не восстановится, об этом больше не будет сообщений.</source>
        <translation>Could not write the measurement to the journal
%1

%2

The measurement stays in the &quot;Measurement log&quot; window. Until writing works again, there will be no more messages about it.</translation>
    </message>
</context>
<context>
    <name>MainWindPictureScale</name>
    <message>
        <source>Каталог масштабов полон (%1): масштаб снимка не добавлен, снимок сохраняет свой</source>
        <translation>The scale list is full (%1): the picture&apos;s scale is not added, the picture keeps its own</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Снимок: %1; активен: %2</source>
        <translation>Picture: %1; active: %2</translation>
    </message>
</context>
<context>
    <name>MainWindScale</name>
    <message>
        <source>Не удалось сохранить настройку «Масштаб следует за снимком»:
%1</source>
        <translation>Could not save the setting &quot;Scale follows the picture&quot;:
%1</translation>
    </message>
</context>
<context>
    <name>MainWindScan</name>
    <message>
        <source>Настройка TWAIN</source>
        <translation>TWAIN settings</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>Автонумерация</source>
        <translation>Automatic numbering</translation>
    </message>
    <message>
        <source>Сканирование</source>
        <translation>Scanning</translation>
    </message>
    <message>
        <source>Все номера от 0 до 65535 для файлов «%1» уже заняты. Выберите другое имя командой «Сохранить как...».</source>
        <translation>Every number from 0 to 65535 for the files &quot;%1&quot; is taken. Choose another name with &quot;Save as...&quot;.</translation>
    </message>
    <message>
        <source>В каталог добавлен масштаб «%1».</source>
        <translation>The scale &quot;%1&quot; was added to the list.</translation>
    </message>
    <message>
        <source>Каталог масштабов полон (%1): масштаб «%2» не добавлен, снимок сохраняет свой.</source>
        <translation>The scale list is full (%1): the scale &quot;%2&quot; is not added, the picture keeps its own.</translation>
    </message>
    <message>
        <source>Сохранить как</source>
        <translation>Save as</translation>
    </message>
</context>
<context>
    <name>MastFile</name>
    <message>
        <source>Файл масштабов «%1» был повреждён и исправлен при чтении: %2.
Масштабы сохранены.
</source>
        <translation>The scale file &quot;%1&quot; was damaged and was repaired when read: %2.
The scales are kept.
</translation>
    </message>
    <message>
        <source>Файл в прежнем виде сохранён как «%1».</source>
        <translation>The file as it was is kept as &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Сохранить копию файла в прежнем виде не удалось.</source>
        <translation>A copy of the file as it was could not be kept.</translation>
    </message>
    <message>
        <source>Файл масштабов «%1» не удалось прочитать</source>
        <translation>The scale file &quot;%1&quot; could not be read</translation>
    </message>
    <message>
        <source>.
Список масштабов начат заново.
</source>
        <translation>.
The list of scales starts anew.
</translation>
    </message>
    <message>
        <source>Прежний файл сохранён как «%1».</source>
        <translation>The old file is kept as &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Сохранить копию прежнего файла не удалось, поэтому он не будет перезаписан, и изменения масштабов не сохранятся.</source>
        <translation>A copy of the old file could not be kept, so it will not be overwritten, and changes to the scales will not be saved.</translation>
    </message>
    <message>
        <source>Файл масштабов «%1» изменён другой копией программы после того, как эта копия его прочитала.

Заменить его списком масштабов этой копии?</source>
        <translation>The scale file &quot;%1&quot; was changed by another copy of the program after this copy read it.

Replace it with this copy&apos;s list of scales?</translation>
    </message>
    <message>
        <source> Другая версия будет сохранена в файле «%1».</source>
        <translation> The other version will be kept in the file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>

Если ответить «Нет», файл останется как есть, а изменения масштабов в этой копии будут потеряны.</source>
        <translation>

If you answer &quot;No&quot;, the file stays as it is, and the changes to the scales in this copy will be lost.</translation>
    </message>
    <message>
        <source>

Если ответить «Нет», файл останется как есть; изменения масштабов в этой копии пока не сохранены, и при выходе из программы вопрос будет задан снова.</source>
        <translation>

If you answer &quot;No&quot;, the file stays as it is; the changes to the scales in this copy are not saved yet, and the question will be asked again when the program exits.</translation>
    </message>
    <message>
        <source>Не удалось записать файл масштабов «%1»:
%2</source>
        <translation>Could not write the scale file &quot;%1&quot;:
%2</translation>
    </message>
    <message>
        <source>файл короче заголовка</source>
        <translation>the file is shorter than its header</translation>
    </message>
    <message>
        <source>это не файл масштабов</source>
        <translation>it is not a scale file</translation>
    </message>
    <message>
        <source>неизвестная версия формата %1</source>
        <translation>unknown format version %1</translation>
    </message>
    <message>
        <source>в файле нет мест для масштабов</source>
        <translation>the file has no slots for scales</translation>
    </message>
    <message>
        <source>файл короче, чем указано в его заголовке</source>
        <translation>the file is shorter than its header says</translation>
    </message>
    <message>
        <source>масштабов больше, чем мест для них</source>
        <translation>more scales than slots for them</translation>
    </message>
    <message>
        <source>после последнего места для масштаба лишние байты (%1)</source>
        <translation>extra bytes after the last scale slot (%1)</translation>
    </message>
    <message>
        <source>номер выбранного масштаба %1 при %2 масштабах</source>
        <translation>selected scale number %1 with %2 scales</translation>
    </message>
    <message>
        <source>неизвестный вид наложения %1</source>
        <translation>unknown overlay kind %1</translation>
    </message>
    <message>
        <source>признак показа наложения %1</source>
        <translation>overlay shown flag %1</translation>
    </message>
    <message>
        <source>незаполненные свободные места (%1)</source>
        <translation>free slots not blank (%1)</translation>
    </message>
    <message>
        <source>это не файл</source>
        <translation>it is not a file</translation>
    </message>
    <message>
        <source>прежний файл не удалось прочитать, а его копию сохранить не удалось; чтобы его не потерять, он не перезаписывается</source>
        <translation>the old file could not be read and its copy could not be kept; so as not to lose it, it is not overwritten</translation>
    </message>
    <message>
        <source>файл изменён другой копией программы</source>
        <translation>the file was changed by another copy of the program</translation>
    </message>
    <message>
        <source>нет свободного имени для копии другой версии файла</source>
        <translation>no free name for a copy of the other version of the file</translation>
    </message>
    <message>
        <source>не удалось сохранить другую версию файла в «%1»: %2</source>
        <translation>could not keep the other version of the file in &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>MastRounding</name>
    <message>
        <source>масштаб 1&#xa0;:&#xa0;%1&#xa0;%2 с четырьмя знаками после запятой стал бы 1&#xa0;:&#xa0;%3&#xa0;%2</source>
        <translation>the scale 1&#xa0;:&#xa0;%1&#xa0;%2 with four decimal places would become 1&#xa0;:&#xa0;%3&#xa0;%2</translation>
    </message>
    <message>
        <source>шкала %1&#xa0;%2 с двумя знаками после запятой стала бы %3&#xa0;%2</source>
        <translation>the bar %1&#xa0;%2 with two decimal places would become %3&#xa0;%2</translation>
    </message>
    <message>
        <source>Значение не может быть сохранено: </source>
        <translation>The value cannot be saved: </translation>
    </message>
    <message>
        <source>, а </source>
        <translation>, and </translation>
    </message>
    <message>
        <source>

Перейти к единице «%1»? Масштаб будет 1&#xa0;:&#xa0;%2&#xa0;%1, шкала %3&#xa0;%1.</source>
        <translation>

Switch to the unit &quot;%1&quot;? The scale will be 1&#xa0;:&#xa0;%2&#xa0;%1, the bar %3&#xa0;%1.</translation>
    </message>
    <message>
        <source>

Меньшей единицы, в которой значение сохранилось бы, нет: введите значение с нужной точностью.</source>
        <translation>

There is no smaller unit that would keep the value: enter the value with the precision needed.</translation>
    </message>
</context>
<context>
    <name>MastUnits</name>
    <message>
        <source>пикс</source>
        <translation>px</translation>
    </message>
    <message>
        <source>А</source>
        <translation>Å</translation>
    </message>
    <message>
        <source>нм</source>
        <translation>nm</translation>
    </message>
    <message>
        <source>мкм</source>
        <translation>µm</translation>
    </message>
    <message>
        <source>мм</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>см</source>
        <translation>cm</translation>
    </message>
    <message>
        <source>дм</source>
        <translation>dm</translation>
    </message>
    <message>
        <source>м</source>
        <translation>m</translation>
    </message>
    <message>
        <source>км</source>
        <translation>km</translation>
    </message>
</context>
<context>
    <name>MastWidgets</name>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
</context>
<context>
    <name>MastabDialog</name>
    <message>
        <source>Список масштабов</source>
        <translation>Scale list</translation>
    </message>
    <message>
        <source>Добавить масштаб</source>
        <translation>Add scale</translation>
    </message>
    <message>
        <source>Редактировать масштаб</source>
        <translation>Edit scale</translation>
    </message>
    <message>
        <source>Удалить масштаб</source>
        <translation>Delete scale</translation>
    </message>
    <message>
        <source>Переместить вверх</source>
        <translation>Move up</translation>
    </message>
    <message>
        <source>Переместить вниз</source>
        <translation>Move down</translation>
    </message>
    <message>
        <source>Сортировать по возрастанию</source>
        <translation>Sort ascending</translation>
    </message>
    <message>
        <source>Сортировать по убыванию</source>
        <translation>Sort descending</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Диагональ экрана монитора</source>
        <translation>Monitor screen diagonal</translation>
    </message>
    <message>
        <source>мм</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>Цвет размерной шкалы</source>
        <translation>Scale bar colour</translation>
    </message>
    <message>
        <source>Масштаб следует за снимком</source>
        <translation>Scale follows the picture</translation>
    </message>
    <message>
        <source>Показанный снимок делает активным масштаб, с которым он снят или сохранён</source>
        <translation>The picture shown makes active the scale it was taken or saved with</translation>
    </message>
    <message>
        <source>&quot;%1&quot; не является правильным целым числом от 1 до 65535.
Диагональ экрана остаётся прежней: %2 мм.</source>
        <translation>&quot;%1&quot; is not a valid whole number from 1 to 65535.
The screen diagonal stays as it was: %2 mm.</translation>
    </message>
    <message>
        <source>Удаление масштаба</source>
        <translation>Delete scale</translation>
    </message>
    <message>
        <source>Удалить выбранный масштаб?</source>
        <translation>Delete the selected scale?</translation>
    </message>
</context>
<context>
    <name>MeasureSession</name>
    <message>
        <source>Длина: щёлкните начало отрезка</source>
        <translation>Length: click the start of the segment</translation>
    </message>
    <message>
        <source>Длина: щёлкните конец отрезка</source>
        <translation>Length: click the end of the segment</translation>
    </message>
    <message>
        <source>Угол: щёлкните точку на первой стороне</source>
        <translation>Angle: click a point on the first side</translation>
    </message>
    <message>
        <source>Угол: щёлкните вершину</source>
        <translation>Angle: click the vertex</translation>
    </message>
    <message>
        <source>Угол: щёлкните точку на второй стороне</source>
        <translation>Angle: click a point on the second side</translation>
    </message>
    <message>
        <source>начало первой линии</source>
        <translation>the start of the first line</translation>
    </message>
    <message>
        <source>конец первой линии</source>
        <translation>the end of the first line</translation>
    </message>
    <message>
        <source>начало второй линии</source>
        <translation>the start of the second line</translation>
    </message>
    <message>
        <source>конец второй линии</source>
        <translation>the end of the second line</translation>
    </message>
    <message>
        <source>Угол по направляющим: щёлкните %1</source>
        <translation>Angle between guides: click %1</translation>
    </message>
    <message>
        <source>Окружность: щёлкните точку %1 из 3 на окружности</source>
        <translation>Circle: click point %1 of 3 on the circle</translation>
    </message>
    <message>
        <source>Четырёхугольник: щёлкните вершину %1 из 4</source>
        <translation>Quadrilateral: click vertex %1 of 4</translation>
    </message>
    <message>
        <source>Две окружности: щёлкните точку %1 из 3 на первой окружности</source>
        <translation>Two circles: click point %1 of 3 on the first circle</translation>
    </message>
    <message>
        <source>Две окружности: щёлкните точку %1 из 3 на второй окружности</source>
        <translation>Two circles: click point %1 of 3 on the second circle</translation>
    </message>
</context>
<context>
    <name>MensurJournal</name>
    <message>
        <source>записано не полностью</source>
        <translation>not written completely</translation>
    </message>
</context>
<context>
    <name>MensurLog</name>
    <message>
        <source>Длина</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Угол</source>
        <translation>Angle</translation>
    </message>
    <message>
        <source>Угол по направляющим</source>
        <translation>Angle between guides</translation>
    </message>
    <message>
        <source>Окружность</source>
        <translation>Circle</translation>
    </message>
    <message>
        <source>Четырёхугольник</source>
        <translation>Quadrilateral</translation>
    </message>
    <message>
        <source>Между центрами</source>
        <translation>Between centres</translation>
    </message>
    <message>
        <source>Угол, град</source>
        <translation>Angle, deg</translation>
    </message>
    <message>
        <source>Радиус</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>Диаметр</source>
        <translation>Diameter</translation>
    </message>
    <message>
        <source>Площадь круга</source>
        <translation>Circle area</translation>
    </message>
    <message>
        <source>Длина окружности</source>
        <translation>Circumference</translation>
    </message>
    <message>
        <source>Координаты центра, пикс</source>
        <translation>Centre coordinates, px</translation>
    </message>
    <message>
        <source>Большая диагональ</source>
        <translation>Greater diagonal</translation>
    </message>
    <message>
        <source>Меньшая диагональ</source>
        <translation>Smaller diagonal</translation>
    </message>
    <message>
        <source>Средняя диагональ</source>
        <translation>Mean diagonal</translation>
    </message>
    <message>
        <source>Площадь</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Периметр</source>
        <translation>Perimeter</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Единица</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Количество</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>Среднее</source>
        <translation>Mean</translation>
    </message>
    <message>
        <source>Ст. отклонение</source>
        <translation>Std. deviation</translation>
    </message>
    <message>
        <source>Минимум</source>
        <translation>Minimum</translation>
    </message>
    <message>
        <source>Максимум</source>
        <translation>Maximum</translation>
    </message>
    <message>
        <source>без единицы</source>
        <translation>no unit</translation>
    </message>
    <message>
        <source>Дата и время</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Центр X, пикс</source>
        <translation>Centre X, px</translation>
    </message>
    <message>
        <source>Центр Y, пикс</source>
        <translation>Centre Y, px</translation>
    </message>
</context>
<context>
    <name>MensurLogWind</name>
    <message>
        <source>Журнал измерений</source>
        <translation>Measurement log</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Копировать выбранные строки (или все) для электронной таблицы (Ctrl+C)</source>
        <translation>Copy the selected rows (or all) for a spreadsheet (Ctrl+C)</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Удалить выбранные строки из окна (Delete)</source>
        <translation>Delete the selected rows from the window (Delete)</translation>
    </message>
    <message>
        <source>Сохранить...</source>
        <translation>Save...</translation>
    </message>
    <message>
        <source>Сохранить текущую вкладку в файл CSV</source>
        <translation>Save the current tab to a CSV file</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Удалить из окна все измерения</source>
        <translation>Remove every measurement from the window</translation>
    </message>
    <message>
        <source>Открыть журнал</source>
        <translation>Open journal</translation>
    </message>
    <message>
        <source>Показать в окне измерения из файла журнала (файл не изменится)</source>
        <translation>Show the measurements of the journal file in the window (the file does not change)</translation>
    </message>
    <message>
        <source>Отчёт...</source>
        <translation>Report...</translation>
    </message>
    <message>
        <source>Сохранить отчёт в PDF: изображения с разметкой и таблицы измерений</source>
        <translation>Save a PDF report: the pictures with their marks and the tables of measurements</translation>
    </message>
    <message>
        <source>Печать отчёта</source>
        <translation>Print report</translation>
    </message>
    <message>
        <source>Напечатать отчёт</source>
        <translation>Print the report</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Масштаб</source>
        <translation>Scale</translation>
    </message>
    <message>
        <source>Единица</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>Сохранить журнал</source>
        <translation>Save log</translation>
    </message>
    <message>
        <source>Файлы CSV (*.csv);;Все файлы (*)</source>
        <translation>CSV files (*.csv);;All files (*)</translation>
    </message>
    <message>
        <source>Не удалось сохранить журнал в файл
%1

%2</source>
        <translation>Could not save the log to the file
%1

%2</translation>
    </message>
    <message>
        <source>Удалить из окна все измерения всех инструментов?
Файл «Журнал.csv» не изменится.</source>
        <translation>Remove every measurement of every tool from the window?
The file &quot;Журнал.csv&quot; does not change.</translation>
    </message>
    <message>
        <source>Не удалось прочитать журнал
%1

%2</source>
        <translation>Could not read the journal
%1

%2</translation>
    </message>
    <message>
        <source>Отчёт: изображения и таблицы...</source>
        <translation>Report: pictures and tables...</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>отчёт не удалось составить</source>
        <translation>the report could not be composed</translation>
    </message>
    <message>
        <source>В окне нет измерений для отчёта.</source>
        <translation>The window has no measurements for a report.</translation>
    </message>
    <message>
        <source>Сохранить отчёт</source>
        <translation>Save report</translation>
    </message>
    <message>
        <source>Документы PDF (*.pdf);;Все файлы (*)</source>
        <translation>PDF documents (*.pdf);;All files (*)</translation>
    </message>
    <message>
        <source>Отчёт.pdf</source>
        <translation>Report.pdf</translation>
    </message>
    <message>
        <source>Не удалось сохранить отчёт в файл
%1

%2</source>
        <translation>Could not save the report to the file
%1

%2</translation>
    </message>
    <message>
        <source>Отчёт об измерениях</source>
        <translation>Measurement report</translation>
    </message>
    <message>
        <source>Принтер не выбран: в системе нет доступного принтера.
Сохраните отчёт в PDF кнопкой «Отчёт...».</source>
        <translation>No printer chosen: the system has no printer available.
Save the report as PDF with the &quot;Report...&quot; button.</translation>
    </message>
    <message>
        <source>Не удалось начать печать отчёта.</source>
        <translation>Could not start printing the report.</translation>
    </message>
    <message>
        <source>Ошибка печати отчёта.</source>
        <translation>Error printing the report.</translation>
    </message>
</context>
<context>
    <name>MensurReport</name>
    <message>
        <source>Страница %1 из %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>Масштаб: </source>
        <translation>Scale: </translation>
    </message>
    <message>
        <source>не задан</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>, длины в пикселях</source>
        <translation>, lengths in pixels</translation>
    </message>
    <message>
        <source> в пикселе</source>
        <translation> per pixel</translation>
    </message>
    <message>
        <source>; дата: </source>
        <translation>; date: </translation>
    </message>
    <message>
        <source>Без изображения</source>
        <translation>No picture</translation>
    </message>
    <message>
        <source>Отчёт об измерениях</source>
        <translation>Measurement report</translation>
    </message>
</context>
<context>
    <name>MensurRezWind</name>
    <message>
        <source>Результат измерения</source>
        <translation>Measurement result</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Параметр</source>
        <translation>Parameter</translation>
    </message>
    <message>
        <source>Результат</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Угол, град</source>
        <translation>Angle, deg</translation>
    </message>
    <message>
        <source>Координаты центра, пикс</source>
        <translation>Centre coordinates, px</translation>
    </message>
</context>
<context>
    <name>PRERPINTDLG</name>
    <message>
        <source>Печать изображения</source>
        <translation>Print picture</translation>
    </message>
    <message>
        <source>На всю ширину</source>
        <translation>Full width</translation>
    </message>
    <message>
        <source>Растянуть изображение на лист</source>
        <translation>Stretch the picture over the sheet</translation>
    </message>
    <message>
        <source>Название</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Печатать имя файла изображения</source>
        <translation>Print the picture&apos;s file name</translation>
    </message>
    <message>
        <source>Центр страницы</source>
        <translation>Page centre</translation>
    </message>
    <message>
        <source>Печатать изображение по центру листа</source>
        <translation>Print the picture in the centre of the sheet</translation>
    </message>
    <message>
        <source>Настройка</source>
        <translation>Setup</translation>
    </message>
    <message>
        <source>Настройка принтера</source>
        <translation>Printer setup</translation>
    </message>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Страница так, как она будет напечатана</source>
        <translation>The page as it will be printed</translation>
    </message>
    <message>
        <source>Печать</source>
        <translation>Print</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Изображение не помещается на странице: включите «На всю ширину»</source>
        <translation>The picture does not fit the page: turn on &quot;Full width&quot;</translation>
    </message>
    <message>
        <source>Просмотр печати</source>
        <translation>Print preview</translation>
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
    <name>SavePrint</name>
    <message>
        <source>Изображение на экране (%1 x %2 пикселей) слишком велико: для его копии не хватает памяти.
%3</source>
        <translation>The picture on the screen (%1 x %2 pixels) is too large: there is not enough memory for its copy.
%3</translation>
    </message>
    <message>
        <source>Это файл самого изображения</source>
        <translation>It is the picture&apos;s own file</translation>
    </message>
    <message>
        <source>Это файл другого изображения списка</source>
        <translation>It is the file of another picture in the list</translation>
    </message>
    <message>
        <source> (%1 x %2 пикселей)</source>
        <translation> (%1 x %2 pixels)</translation>
    </message>
    <message>
        <source>%1 «%2»%3.

При показанной шкале сохраняется изображение с экрана: %4 x %5 пикселей, и шкала станет частью изображения. Исходное изображение будет заменено.

Заменить файл?</source>
        <translation>%1 &quot;%2&quot;%3.

With the scale bar shown, the picture on the screen is saved: %4 x %5 pixels, and the bar becomes part of the picture. The original picture will be replaced.

Replace the file?</translation>
    </message>
    <message>
        <source>Сохранить изображение</source>
        <translation>Save picture</translation>
    </message>
    <message>
        <source>Изображение на экране (%1 x %2 пикселей, %3 мегапикселей) очень велико: файл займёт много места на диске, а его запись — много времени.
Сохранить его?</source>
        <translation>The picture on the screen (%1 x %2 pixels, %3 megapixels) is very large: the file will take much disk space, and writing it much time.
Save it?</translation>
    </message>
    <message>
        <source>Не удалось сохранить изображение в файл
%1

%2</source>
        <translation>Could not save the picture to the file
%1

%2</translation>
    </message>
    <message>
        <source>Уменьшите изображение на экране и повторите печать.</source>
        <translation>Zoom the picture out on the screen and print again.</translation>
    </message>
    <message>
        <source>Принтер не выбран: в системе нет доступного принтера.
Выберите принтер или печать в файл PDF кнопкой «Настройка» в окне «Печать изображения».</source>
        <translation>No printer chosen: the system has no printer available.
Choose a printer or printing to a PDF file with the &quot;Setup&quot; button in the &quot;Print picture&quot; window.</translation>
    </message>
    <message>
        <source>Не удалось начать печать: «%1» недоступен для записи или не отвечает.</source>
        <translation>Could not start printing: &quot;%1&quot; cannot be written to or does not answer.</translation>
    </message>
    <message>
        <source>Ошибка печати на «%1»: страница не напечатана.</source>
        <translation>Printing error on &quot;%1&quot;: the page was not printed.</translation>
    </message>
</context>
<context>
    <name>SaveProgress</name>
    <message>
        <source>Сохранение изображения</source>
        <translation>Saving picture</translation>
    </message>
    <message>
        <source>Сохранение изображения в файл
%1</source>
        <translation>Saving the picture to the file
%1</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Сохранение отменяется…</source>
        <translation>Cancelling the save…</translation>
    </message>
</context>
<context>
    <name>ScanConfig</name>
    <message>
        <source>имя устройства длиннее %1 байт</source>
        <translation>the device name is longer than %1 bytes</translation>
    </message>
</context>
<context>
    <name>ScanDeviceDialog</name>
    <message>
        <source>Просмотр</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Отсканировать всё стекло с низким разрешением</source>
        <translation>Scan the whole glass at a low resolution</translation>
    </message>
    <message>
        <source>Дополнительно</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>Показать параметры для опытных пользователей</source>
        <translation>Show the options for experienced users</translation>
    </message>
    <message>
        <source>Сканировать</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>недоступен (</source>
        <translation>unavailable (</translation>
    </message>
    <message>
        <source>таблица из %1 значений (только для чтения)</source>
        <translation>table of %1 values (read only)</translation>
    </message>
    <message>
        <source>Авто</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>Значение выбирает сканер</source>
        <translation>The scanner chooses the value</translation>
    </message>
    <message>
        <source>Размер изображения неизвестен</source>
        <translation>Picture size unknown</translation>
    </message>
    <message>
        <source>Ширина %1 точек, высота станет известна после сканирования</source>
        <translation>Width %1 dots; the height will be known after scanning</translation>
    </message>
    <message>
        <source>Размер: %1 x %2 точек, %3 МБ</source>
        <translation>Size: %1 x %2 dots, %3 MB</translation>
    </message>
</context>
<context>
    <name>ScanHelper</name>
    <message>
        <source>Не найдена программа для работы со сканером «%1».</source>
        <translation>The scanner program &quot;%1&quot; was not found.</translation>
    </message>
    <message>
        <source>нет файла %1</source>
        <translation>no file %1</translation>
    </message>
    <message>
        <source>Не удалось запустить программу для работы со сканером «%1»: %2</source>
        <translation>Could not start the scanner program &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>запуск</source>
        <translation>start-up</translation>
    </message>
    <message>
        <source>Драйвер сканера прислал непонятное сообщение; он остановлен.</source>
        <translation>The scanner driver sent a message it should not have; it is stopped.</translation>
    </message>
    <message>
        <source>завершение</source>
        <translation>shutdown</translation>
    </message>
    <message>
        <source>Драйвер сканера завершился аварийно: сигнал %1 (%2).</source>
        <translation>The scanner driver crashed: signal %1 (%2).</translation>
    </message>
    <message>
        <source>Драйвер сканера завершился аварийно: код выхода %1.</source>
        <translation>The scanner driver crashed: exit code %1.</translation>
    </message>
    <message>
        <source>Драйвер сканера завершился аварийно.</source>
        <translation>The scanner driver crashed.</translation>
    </message>
    <message>
        <source>Сканер не остановился за %1 с после отмены; драйвер сканера остановлен.</source>
        <translation>The scanner did not stop within %1 s of the cancel; the scanner driver is stopped.</translation>
    </message>
    <message>
        <source>Сканер не ответил за %1 с (%2); драйвер сканера остановлен.</source>
        <translation>The scanner did not answer within %1 s (%2); the scanner driver is stopped.</translation>
    </message>
    <message>
        <source>поиск сканеров</source>
        <translation>looking for scanners</translation>
    </message>
    <message>
        <source>открытие сканера</source>
        <translation>opening the scanner</translation>
    </message>
    <message>
        <source>чтение параметров</source>
        <translation>reading the options</translation>
    </message>
    <message>
        <source>настройка параметра</source>
        <translation>setting an option</translation>
    </message>
    <message>
        <source>начало сканирования</source>
        <translation>starting the scan</translation>
    </message>
    <message>
        <source>передача данных</source>
        <translation>data transfer</translation>
    </message>
    <message>
        <source>отмена сканирования</source>
        <translation>cancelling the scan</translation>
    </message>
</context>
<context>
    <name>ScanImage</name>
    <message>
        <source>Изображение %1 x %2 точек слишком велико.</source>
        <translation>The picture of %1 x %2 dots is too large.</translation>
    </message>
    <message>
        <source>Не хватает памяти для изображения %1 x %2 точек.</source>
        <translation>Not enough memory for a picture of %1 x %2 dots.</translation>
    </message>
    <message>
        <source>Сканер передал лишний кадр.</source>
        <translation>The scanner sent one frame too many.</translation>
    </message>
    <message>
        <source>Сканер сообщил о пустом изображении: строк %1, точек в строке %2, байт в строке %3.</source>
        <translation>The scanner announced an empty picture: %1 lines, %2 dots per line, %3 bytes per line.</translation>
    </message>
    <message>
        <source>Сканер передаёт %1 бит на отсчёт; поддерживаются 1, 8 и 16.</source>
        <translation>The scanner sends %1 bits per sample; 1, 8 and 16 are supported.</translation>
    </message>
    <message>
        <source>Сканер передаёт кадр неизвестного вида (%1).</source>
        <translation>The scanner sends a frame of an unknown kind (%1).</translation>
    </message>
    <message>
        <source>Сканер сообщил %1 байт в строке, а %2 точек по %3 бит требуют %4.</source>
        <translation>The scanner announced %1 bytes per line, but %2 dots of %3 bits need %4.</translation>
    </message>
    <message>
        <source>Сканер передал кадры, из которых не складывается цветное изображение.</source>
        <translation>The scanner sent frames that do not make up a colour picture.</translation>
    </message>
    <message>
        <source>Цветовые кадры сканера разного размера: %1 x %2 и %3 x %4.</source>
        <translation>The scanner&apos;s colour frames differ in size: %1 x %2 and %3 x %4.</translation>
    </message>
    <message>
        <source>Сканер передал данные вне кадра.</source>
        <translation>The scanner sent data outside a frame.</translation>
    </message>
    <message>
        <source>Сканер передал больше данных, чем объявил (%1 байт).</source>
        <translation>The scanner sent more data than it announced (%1 bytes).</translation>
    </message>
    <message>
        <source>Сканер передал больше строк, чем в первом цветовом кадре.</source>
        <translation>The scanner sent more lines than in the first colour frame.</translation>
    </message>
    <message>
        <source>Кадр сканера не начат.</source>
        <translation>The scanner&apos;s frame was not started.</translation>
    </message>
    <message>
        <source>Сканирование прервано: получено %1 байт из %2.</source>
        <translation>Scanning interrupted: %1 of %2 bytes received.</translation>
    </message>
    <message>
        <source>Сканер не передал ни одной строки.</source>
        <translation>The scanner sent no line at all.</translation>
    </message>
    <message>
        <source>Цветовые кадры сканера разной высоты: %1 и %2 строк.</source>
        <translation>The scanner&apos;s colour frames differ in height: %1 and %2 lines.</translation>
    </message>
</context>
<context>
    <name>ScanOptions</name>
    <message>
        <source>пикс.</source>
        <translation>px</translation>
    </message>
    <message>
        <source>бит</source>
        <translation>bit</translation>
    </message>
    <message>
        <source>мм</source>
        <translation>mm</translation>
    </message>
    <message>
        <source>мкс</source>
        <translation>µs</translation>
    </message>
    <message>
        <source>Параметр %1</source>
        <translation>Option %1</translation>
    </message>
    <message>
        <source>размер значения %1 байт</source>
        <translation>value size %1 bytes</translation>
    </message>
    <message>
        <source>строка длиной %1 байт</source>
        <translation>string of %1 bytes</translation>
    </message>
    <message>
        <source>неизвестный тип %1</source>
        <translation>unknown type %1</translation>
    </message>
    <message>
        <source>Сканер не принял значение параметра «%1» (код %2).</source>
        <translation>The scanner refused the value of the option &quot;%1&quot; (code %2).</translation>
    </message>
    <message>
        <source>Параметр «%1» нельзя изменить.</source>
        <translation>The option &quot;%1&quot; cannot be changed.</translation>
    </message>
</context>
<context>
    <name>ScanPreview</name>
    <message>
        <source>Выделите мышью область сканирования</source>
        <translation>Select the area to scan with the mouse</translation>
    </message>
</context>
<context>
    <name>ScanProgress</name>
    <message>
        <source>Сканирование…</source>
        <translation>Scanning…</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Отмена сканирования…</source>
        <translation>Cancelling the scan…</translation>
    </message>
</context>
<context>
    <name>ScanRun</name>
    <message>
        <source>В устройстве подачи сканера нет документов.</source>
        <translation>The scanner&apos;s document feeder is empty.</translation>
    </message>
    <message>
        <source>В сканере застряла бумага.</source>
        <translation>Paper is jammed in the scanner.</translation>
    </message>
    <message>
        <source>Крышка сканера открыта.</source>
        <translation>The scanner&apos;s cover is open.</translation>
    </message>
    <message>
        <source>Сканер занят. Повторите попытку позже.</source>
        <translation>The scanner is busy. Try again later.</translation>
    </message>
    <message>
        <source>код %1</source>
        <translation>code %1</translation>
    </message>
    <message>
        <source>Ошибка ввода-вывода при обмене данными со сканером.</source>
        <translation>Input/output error talking to the scanner.</translation>
    </message>
    <message>
        <source>Драйверу сканера не хватило памяти.</source>
        <translation>The scanner driver ran out of memory.</translation>
    </message>
    <message>
        <source>Нет доступа к сканеру.</source>
        <translation>Access to the scanner is denied.</translation>
    </message>
    <message>
        <source>Сканер не принял заданные параметры.</source>
        <translation>The scanner refused the options given.</translation>
    </message>
    <message>
        <source>Сканер не поддерживает эту операцию.</source>
        <translation>The scanner does not support this operation.</translation>
    </message>
    <message>
        <source>Сканер закончил передачу раньше времени.</source>
        <translation>The scanner ended the transfer early.</translation>
    </message>
    <message>
        <source>Сканер сообщил об ошибке.</source>
        <translation>The scanner reported an error.</translation>
    </message>
    <message>
        <source>Сканирование не удалось. %1
(состояние SANE: %2)</source>
        <translation>Scanning failed. %1
(SANE status: %2)</translation>
    </message>
    <message>
        <source>Сканер сообщил о недопустимом количестве данных (%1 байт).</source>
        <translation>The scanner announced an invalid amount of data (%1 bytes).</translation>
    </message>
    <message>
        <source>Сканер закончил, не передав всех цветовых кадров.</source>
        <translation>The scanner ended without sending every colour frame.</translation>
    </message>
</context>
<context>
    <name>ScanSource</name>
    <message>
        <source>Ожидание ответа сканера…</source>
        <translation>Waiting for the scanner to answer…</translation>
    </message>
    <message>
        <source>Сканеры</source>
        <translation>Scanners</translation>
    </message>
    <message>
        <source>Поиск сканеров…</source>
        <translation>Looking for scanners…</translation>
    </message>
    <message>
        <source>Настройка TWAIN</source>
        <translation>TWAIN settings</translation>
    </message>
    <message>
        <source>Сканер для получения изображений:</source>
        <translation>Scanner to get pictures from:</translation>
    </message>
    <message>
        <source>Обновить</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>Искать сканеры заново</source>
        <translation>Look for scanners again</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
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
    <name>TCalibrStatForm</name>
    <message>
        <source>Количество измерений</source>
        <translation>Number of measurements</translation>
    </message>
    <message>
        <source>Текущее значение</source>
        <translation>Current value</translation>
    </message>
    <message>
        <source>Среднее значение</source>
        <translation>Mean value</translation>
    </message>
    <message>
        <source>Отклонение</source>
        <translation>Deviation</translation>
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
    <name>TMainForm</name>
    <message>
        <source>Файл «%1» хранит %2 бит на отсчёт, а изображение сохраняется с глубиной 8 бит: полная глубина файла будет потеряна.

Заменить файл?</source>
        <translation>The file &quot;%1&quot; holds %2 bits per sample, and the picture is saved at 8 bits: the file&apos;s full depth will be lost.

Replace the file?</translation>
    </message>
</context>
<context>
    <name>TMensurRezForm</name>
    <message>
        <source>Длина</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Радиус</source>
        <translation>Radius</translation>
    </message>
    <message>
        <source>Диаметр</source>
        <translation>Diameter</translation>
    </message>
    <message>
        <source>Площадь круга</source>
        <translation>Circle area</translation>
    </message>
    <message>
        <source>Длина окружности</source>
        <translation>Circumference</translation>
    </message>
    <message>
        <source>Большая диагональ</source>
        <translation>Greater diagonal</translation>
    </message>
    <message>
        <source>Меньшая диагональ</source>
        <translation>Smaller diagonal</translation>
    </message>
    <message>
        <source>Средняя диагональ</source>
        <translation>Mean diagonal</translation>
    </message>
    <message>
        <source>Площадь</source>
        <translation>Area</translation>
    </message>
    <message>
        <source>Периметр</source>
        <translation>Perimeter</translation>
    </message>
</context>
<context>
    <name>Twainmodul</name>
    <message>
        <source>Сканирование</source>
        <translation>Scanning</translation>
    </message>
    <message>
        <source>Сканер не найден. Проверьте, что он подключён и включён.</source>
        <translation>No scanner found. Check that it is connected and switched on.</translation>
    </message>
    <message>
        <source>Не удалось прочитать выбор сканера из файла «%1»: %2.</source>
        <translation>Could not read the scanner choice from the file &quot;%1&quot;: %2.</translation>
    </message>
    <message>
        <source>Открытие сканера…</source>
        <translation>Opening the scanner…</translation>
    </message>
    <message>
        <source>Закрытие сканера…</source>
        <translation>Closing the scanner…</translation>
    </message>
    <message>
        <source>Сканер не сообщает разрешение: у снимка нет масштаба.</source>
        <translation>The scanner does not tell its resolution: the picture has no scale.</translation>
    </message>
    <message>
        <source>Разрешение сканера по горизонтали (%1 dpi) и по вертикали (%2 dpi) различается: один масштаб к снимку не подходит, и он его не получает.</source>
        <translation>The scanner&apos;s horizontal (%1 dpi) and vertical (%2 dpi) resolutions differ: no single scale fits the picture, so it gets none.</translation>
    </message>
    <message>
        <source>Сканер выдал снимок шириной %1 пикселей вместо %2 для %3 dpi: масштаб рассчитан по выданному снимку (%4 dpi).</source>
        <translation>The scanner gave a picture %1 pixels wide instead of %2 for %3 dpi: the scale is computed from the picture given (%4 dpi).</translation>
    </message>
    <message>
        <source>Сканер «%1» не открывается: %2.</source>
        <translation>The scanner &quot;%1&quot; does not open: %2.</translation>
    </message>
    <message>
        <source>Сканер: </source>
        <translation>Scanner: </translation>
    </message>
    <message>
        <source>Не удалось сохранить изображение в файл «%1»: %2</source>
        <translation>Could not save the picture to the file &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>Настройка TWAIN</source>
        <translation>TWAIN settings</translation>
    </message>
    <message>
        <source>Не удалось сохранить выбор сканера в файл «%1»: %2</source>
        <translation>Could not save the scanner choice to the file &quot;%1&quot;: %2</translation>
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
    <name>base::WindowTitleBar</name>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Развернуть</source>
        <translation>Maximize</translation>
    </message>
    <message>
        <source>Свернуть</source>
        <translation>Minimize</translation>
    </message>
</context>
<context>
    <name>VideoDialogs</name>
    <message>
        <source>Яркость</source>
        <translation>Brightness</translation>
    </message>
    <message>
        <source>Контраст</source>
        <translation>Contrast</translation>
    </message>
    <message>
        <source>Насыщенность</source>
        <translation>Saturation</translation>
    </message>
    <message>
        <source>Тон</source>
        <translation>Hue</translation>
    </message>
    <message>
        <source>Автобаланс белого</source>
        <translation>Auto white balance</translation>
    </message>
    <message>
        <source>Установить баланс белого</source>
        <translation>Set white balance</translation>
    </message>
    <message>
        <source>Баланс красного</source>
        <translation>Red balance</translation>
    </message>
    <message>
        <source>Баланс синего</source>
        <translation>Blue balance</translation>
    </message>
    <message>
        <source>Гамма</source>
        <translation>Gamma</translation>
    </message>
    <message>
        <source>Экспозиция</source>
        <translation>Exposure</translation>
    </message>
    <message>
        <source>Автоусиление</source>
        <translation>Auto gain</translation>
    </message>
    <message>
        <source>Усиление</source>
        <translation>Gain</translation>
    </message>
    <message>
        <source>Отражение по горизонтали</source>
        <translation>Horizontal flip</translation>
    </message>
    <message>
        <source>Отражение по вертикали</source>
        <translation>Vertical flip</translation>
    </message>
    <message>
        <source>Частота сети питания</source>
        <translation>Power line frequency</translation>
    </message>
    <message>
        <source>Автоподстройка тона</source>
        <translation>Auto hue</translation>
    </message>
    <message>
        <source>Цветовая температура баланса белого</source>
        <translation>White balance temperature</translation>
    </message>
    <message>
        <source>Четкость</source>
        <translation>Sharpness</translation>
    </message>
    <message>
        <source>Компенсация засветки</source>
        <translation>Backlight compensation</translation>
    </message>
    <message>
        <source>Автоусиление цветности</source>
        <translation>Chroma AGC</translation>
    </message>
    <message>
        <source>Подавление цвета</source>
        <translation>Colour killer</translation>
    </message>
    <message>
        <source>Цветовой эффект</source>
        <translation>Colour effect</translation>
    </message>
    <message>
        <source>Автояркость</source>
        <translation>Auto brightness</translation>
    </message>
    <message>
        <source>Поворот</source>
        <translation>Rotate</translation>
    </message>
    <message>
        <source>Цвет фона</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>Усиление цветности</source>
        <translation>Chroma gain</translation>
    </message>
    <message>
        <source>Автоэкспозиция</source>
        <translation>Auto exposure</translation>
    </message>
    <message>
        <source>Время экспозиции</source>
        <translation>Exposure time</translation>
    </message>
    <message>
        <source>Приоритет автоэкспозиции</source>
        <translation>Auto exposure priority</translation>
    </message>
    <message>
        <source>Панорама (шаг)</source>
        <translation>Pan (step)</translation>
    </message>
    <message>
        <source>Наклон (шаг)</source>
        <translation>Tilt (step)</translation>
    </message>
    <message>
        <source>Сброс панорамы</source>
        <translation>Pan reset</translation>
    </message>
    <message>
        <source>Сброс наклона</source>
        <translation>Tilt reset</translation>
    </message>
    <message>
        <source>Панорама</source>
        <translation>Pan</translation>
    </message>
    <message>
        <source>Наклон</source>
        <translation>Tilt</translation>
    </message>
    <message>
        <source>Фокус</source>
        <translation>Focus</translation>
    </message>
    <message>
        <source>Фокус (шаг)</source>
        <translation>Focus (step)</translation>
    </message>
    <message>
        <source>Автофокус</source>
        <translation>Autofocus</translation>
    </message>
    <message>
        <source>Увеличение</source>
        <translation>Magnification</translation>
    </message>
    <message>
        <source>Увеличение (шаг)</source>
        <translation>Zoom (step)</translation>
    </message>
    <message>
        <source>Плавное увеличение</source>
        <translation>Continuous zoom</translation>
    </message>
    <message>
        <source>Шторка</source>
        <translation>Privacy shutter</translation>
    </message>
    <message>
        <source>Диафрагма</source>
        <translation>Iris</translation>
    </message>
    <message>
        <source>Диафрагма (шаг)</source>
        <translation>Iris (step)</translation>
    </message>
    <message>
        <source>Настройка устройства</source>
        <translation>Device settings</translation>
    </message>
    <message>
        <source>Нет открытого видеоустройства</source>
        <translation>No video device open</translation>
    </message>
    <message>
        <source>Устройство не сообщает настроек</source>
        <translation>The device tells no settings</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>(не изменяется здесь)</source>
        <translation>(not changed here)</translation>
    </message>
    <message>
        <source>Устройство сообщает недопустимый диапазон значений</source>
        <translation>The device tells an invalid range of values</translation>
    </message>
    <message>
        <source>Сейчас не действует</source>
        <translation>Not in effect now</translation>
    </message>
    <message>
        <source>Настройка видеопотока</source>
        <translation>Video stream settings</translation>
    </message>
    <message>
        <source>Формат пикселей</source>
        <translation>Pixel format</translation>
    </message>
    <message>
        <source>Размер кадра</source>
        <translation>Frame size</translation>
    </message>
    <message>
        <source>Частота кадров</source>
        <translation>Frame rate</translation>
    </message>
    <message>
        <source>%1 кадр/с</source>
        <translation>%1 frames/s</translation>
    </message>
    <message>
        <source>Настройка видеорежима</source>
        <translation>Video mode settings</translation>
    </message>
    <message>
        <source>Вход</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Сигнал</source>
        <translation>Signal</translation>
    </message>
    <message>
        <source>Стандарт ТВ</source>
        <translation>TV standard</translation>
    </message>
    <message>
        <source>нет входов</source>
        <translation>no inputs</translation>
    </message>
    <message>
        <source>нет питания</source>
        <translation>no power</translation>
    </message>
    <message>
        <source>нет сигнала</source>
        <translation>no signal</translation>
    </message>
    <message>
        <source>нет цвета</source>
        <translation>no colour</translation>
    </message>
    <message>
        <source>нет синхронизации</source>
        <translation>no sync</translation>
    </message>
    <message>
        <source>сигнал есть</source>
        <translation>signal present</translation>
    </message>
</context>
<context>
    <name>VideoGrabber</name>
    <message>
        <source>Видеокадр не получен: от устройства нет кадров</source>
        <translation>No video frame: the device sends no frames</translation>
    </message>
    <message>
        <source>Видеопоток остановлен: </source>
        <translation>The video stream stopped: </translation>
    </message>
    <message>
        <source>Устройство занято</source>
        <translation>The device is busy</translation>
    </message>
    <message>
        <source>Устройство отключено</source>
        <translation>The device is disconnected</translation>
    </message>
    <message>
        <source>Нет доступа к устройству</source>
        <translation>Access to the device is denied</translation>
    </message>
    <message>
        <source>Устройство не принимает это значение</source>
        <translation>The device does not accept this value</translation>
    </message>
    <message>
        <source>Не хватает памяти для видеобуферов</source>
        <translation>Not enough memory for the video buffers</translation>
    </message>
    <message>
        <source>Ошибка ввода-вывода устройства</source>
        <translation>Device input/output error</translation>
    </message>
    <message>
        <source>Устройство не поддерживает эту настройку</source>
        <translation>The device does not support this setting</translation>
    </message>
    <message>
        <source>Не удалось открыть %1</source>
        <translation>Could not open %1</translation>
    </message>
    <message>
        <source>Не удалось установить размер кадра %1 x %2</source>
        <translation>Could not set the frame size %1 x %2</translation>
    </message>
    <message>
        <source>Не удалось установить частоту кадров</source>
        <translation>Could not set the frame rate</translation>
    </message>
    <message>
        <source>Не удалось выбрать вход «%1»</source>
        <translation>Could not choose the input &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Не удалось установить стандарт %1</source>
        <translation>Could not set the standard %1</translation>
    </message>
</context>
<context>
    <name>VideoStream</name>
    <message>
        <source>Формат видеокадров устройства не поддерживается</source>
        <translation>The device&apos;s video frame format is not supported</translation>
    </message>
    <message>
        <source>Не удалось запустить видеопоток</source>
        <translation>Could not start the video stream</translation>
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
