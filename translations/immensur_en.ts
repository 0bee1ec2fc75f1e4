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
        <translation>Could not start the camera's video stream: %1</translation>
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
    <name>ScanSource</name>
    <message>
        <source>Ожидание ответа сканера…</source>
        <translation>Waiting for the scanner to answer…</translation>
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
    <name>versioninfocomponent</name>
    <message>
        <source>Не удалось прочитать файл &quot;%1&quot;: %2</source>
        <translation>Could not read the file &quot;%1&quot;: %2</translation>
    </message>
</context>
</TS>
