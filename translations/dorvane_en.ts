<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>Dorvane::App</name>
    <message>
        <source>Программа настройки уровнемера: идентификация, адрес, сообщение, параметры и градуировка прибора по HART.</source>
        <translation>Level gauge service tool: identity, address, message, parameters and calibration of the gauge over HART.</translation>
    </message>
    <message>
        <source>Открыть этот последовательный порт (путь к устройству) вместо сохранённого; выбор не сохраняется.</source>
        <translation>Open this serial port (device path) instead of the saved one; the choice is not saved.</translation>
    </message>
    <message>
        <source>Язык окон: ru (русский) или en (английский). Без него: язык системы (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), английский для английского, иначе русский.</source>
        <translation>Language of the windows: ru (Russian) or en (English). Without it: the system language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), English for English, Russian otherwise.</translation>
    </message>
    <message>
        <source>Неизвестный язык «%1»: --lang ru или --lang en.</source>
        <translation>Unknown language &quot;%1&quot;: --lang ru or --lang en.</translation>
    </message>
    <message>
        <source>Справка: dorvane --help</source>
        <translation>Help: dorvane --help</translation>
    </message>
    <message>
        <source>%1=%2 (используется %3)</source>
        <translation>%1=%2 (%3 used)</translation>
    </message>
    <message>
        <source>Файл настроек %1: не подходят и не используются значения %2</source>
        <translation>Settings file %1: values that make no sense, not used: %2</translation>
    </message>
    <message>
        <source>Файл изменений не записывается: %1</source>
        <translation>Record of changes not written: %1</translation>
    </message>
    <message>
        <source>Обход окон не начат: каталог %1 прежнего обхода не удалось очистить.</source>
        <translation>The tour did not start: the folder %1 of an earlier tour could not be emptied.</translation>
    </message>
    <message>
        <source>Обход окон не начат: не удалось создать каталог %1.</source>
        <translation>The tour did not start: the folder %1 could not be made.</translation>
    </message>
</context>
<context>
    <name>Dorvane::Calib</name>
    <message>
        <source>Код тензодатчика</source>
        <translation>Strain code</translation>
    </message>
    <message>
        <source>Код температуры</source>
        <translation>Temp. code</translation>
    </message>
    <message>
        <source>Темп.</source>
        <translation>Temp</translation>
    </message>
    <message>
        <source>Удалить точку</source>
        <translation>Remove point</translation>
    </message>
    <message>
        <source>Сбросить градуировку</source>
        <translation>Reset calibration</translation>
    </message>
    <message>
        <source>В буфер обмена</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message>
        <source>Сохранить градуировку</source>
        <translation>Save calibration</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Сертификат…</source>
        <translation>Certificate…</translation>
    </message>
    <message>
        <source> Градуировка</source>
        <translation> Calibration</translation>
    </message>
    <message>
        <source>К0</source>
        <translation>K0</translation>
    </message>
    <message>
        <source>К1</source>
        <translation>K1</translation>
    </message>
    <message>
        <source>К2</source>
        <translation>K2</translation>
    </message>
    <message>
        <source>К3</source>
        <translation>K3</translation>
    </message>
    <message>
        <source>К4</source>
        <translation>K4</translation>
    </message>
    <message>
        <source>1234 г</source>
        <translation>1234 g</translation>
    </message>
    <message>
        <source>1234 мм</source>
        <translation>1234 mm</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Вес [грамм]</source>
        <translation>Weight [g]</translation>
    </message>
    <message>
        <source>Вес (код)</source>
        <translation>Weight (code)</translation>
    </message>
    <message>
        <source>Темпер. (код)</source>
        <translation>Temp. (code)</translation>
    </message>
    <message>
        <source>Вес (по град.)</source>
        <translation>Weight (by cal.)</translation>
    </message>
    <message>
        <source>Расхождение</source>
        <translation>Discrepancy</translation>
    </message>
    <message>
        <source>Запись в CSV</source>
        <translation>Record to CSV</translation>
    </message>
    <message>
        <source>В блоке градуировки указано точек: %1; в приборе их не больше %2, показаны %2</source>
        <translation>The calibration block counts %1 points; the gauge holds at most %2, %2 shown</translation>
    </message>
    <message>
        <source>Вес «%1» не является конечным числом: точка не добавлена. Исправьте вес в настройках программы.</source>
        <translation>Weight &quot;%1&quot; is not a finite number: point not added. Correct the weight in the program settings.</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Сохранить сертификат</source>
        <translation>Save certificate</translation>
    </message>
    <message>
        <source>Сертификат-%1.pdf</source>
        <translation>Certificate-%1.pdf</translation>
    </message>
    <message>
        <source>Запись показаний в CSV</source>
        <translation>Record readings to CSV</translation>
    </message>
    <message>
        <source>Показания-%1.csv</source>
        <translation>Readings-%1.csv</translation>
    </message>
    <message>
        <source>Градуировка не сохранена в прибор. Закрыть?</source>
        <translation>The calibration is not saved to the gauge. Close?</translation>
    </message>
    <message>
        <source>В приборе помещается не более 40 точек. Чтобы добавить точку, удалите одну из списка.</source>
        <translation>The gauge holds at most 40 points. To add a point, remove one from the list.</translation>
    </message>
    <message>
        <source>Ожидание стабильных показаний для %s г: повесьте груз (повторное нажатие отменяет)</source>
        <translation>Waiting for steady readings for %s g: hang the weight (press again to cancel)</translation>
    </message>
    <message>
        <source>Градуировка прибора не прочитана при этом подключении: список пуст</source>
        <translation>The gauge calibration was not read in this connection: the list is empty</translation>
    </message>
    <message>
        <source>Коэффициенты в приборе не соответствуют точкам (сохранение прервано?): сохраните снова</source>
        <translation>The coefficients in the gauge do not match its points (save interrupted?): save again</translation>
    </message>
    <message>
        <source>Прибор не отвечает: показания не обновляются</source>
        <translation>The gauge does not answer: readings are not updated</translation>
    </message>
    <message>
        <source>Сертификат сохранён: %1</source>
        <translation>Certificate saved: %1</translation>
    </message>
    <message>
        <source>Сертификат не сохранён (%1): %2</source>
        <translation>Certificate not saved (%1): %2</translation>
    </message>
    <message>
        <source>Запись показаний в CSV не начата (%1): %2</source>
        <translation>Recording readings to CSV not started (%1): %2</translation>
    </message>
    <message>
        <source>Запись показаний в CSV остановлена: файл %1 не записывается (%2). Записанные строки сохранены.</source>
        <translation>Recording readings to CSV stopped: file %1 cannot be written (%2). The lines written are kept.</translation>
    </message>
    <message>
        <source>Градуировка не сохранена: среди весов или коэффициентов есть значение, не являющееся конечным числом. В прибор ничего не записано.</source>
        <translation>Calibration not saved: a weight or coefficient is not a finite number. Nothing was written to the gauge.</translation>
    </message>
    <message>
        <source>%.2f г</source>
        <translation>%.2f g</translation>
    </message>
    <message>
        <source>%.2f мм</source>
        <translation>%.2f mm</translation>
    </message>
    <message>
        <source>Сертификат калибровки</source>
        <translation>Calibration certificate</translation>
    </message>
    <message>
        <source>Техник (фамилия, инициалы):</source>
        <translation>Technician (surname, initials):</translation>
    </message>
    <message>
        <source>Место работ:</source>
        <translation>Place of work:</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Проверка</source>
        <translation>Check</translation>
    </message>
    <message>
        <source>Гири и допуск…</source>
        <translation>Weights, tolerance…</translation>
    </message>
    <message>
        <source>Груз [г]</source>
        <translation>Reference [g]</translation>
    </message>
    <message>
        <source>Показание [г]</source>
        <translation>Indicated [g]</translation>
    </message>
    <message>
        <source>Погрешность [г]</source>
        <translation>Error [g]</translation>
    </message>
    <message>
        <source>U (k=2) [г]</source>
        <translation>U (k=2) [g]</translation>
    </message>
    <message>
        <source>Итог</source>
        <translation>Result</translation>
    </message>
    <message>
        <source>Проверка сейчас невозможна: в приборе прежние коэффициенты, а точки изменены и не сохранены. Проверяют до изменения точек (как найдено) или после подтверждённого сохранения (как оставлено).</source>
        <translation>No check now: the gauge holds its old coefficients while the points were changed and not saved. Checks are made before the points change (as found) or after a confirmed save (as left).</translation>
    </message>
    <message>
        <source>Проверка невозможна: градуировка прибора не прочитана при этом подключении.</source>
        <translation>No check: the gauge's calibration was not read in this connection.</translation>
    </message>
    <message>
        <source>Проверка до работ (как найдено).</source>
        <translation>Check before the work (as found).</translation>
    </message>
    <message>
        <source>Проверка после работ (как оставлено).</source>
        <translation>Check after the work (as left).</translation>
    </message>
    <message>
        <source>Допуск: ± %1 г</source>
        <translation>Tolerance: ± %1 g</translation>
    </message>
    <message>
        <source>Допуск: ± %1 г (%2 % от наибольшего груза)</source>
        <translation>Tolerance: ± %1 g (%2 % of the largest reference)</translation>
    </message>
    <message>
        <source>Допуск: %1 % от наибольшего груза</source>
        <translation>Tolerance: %1 % of the largest reference</translation>
    </message>
    <message>
        <source>Срок свидетельства гири %1 истёк (действительно до %2): точка с ней не прослеживается, сертификат это отметит.</source>
        <translation>The certificate of weight %1 has expired (valid until %2): a point made with it is not traceable, and the certificate will say so.</translation>
    </message>
    <message>
        <source>Заказчик:</source>
        <translation>Customer:</translation>
    </message>
    <message>
        <source>Исполнитель (организация, адрес):</source>
        <translation>Calibrated by (organisation, address):</translation>
    </message>
    <message>
        <source>Утверждает (необязательно):</source>
        <translation>Approved by (optional):</translation>
    </message>
    <message>
        <source>Температура воздуха, °C (необязательно):</source>
        <translation>Ambient temperature, °C (optional):</translation>
    </message>
    <message>
        <source>Влажность воздуха, % (необязательно):</source>
        <translation>Relative humidity, % (optional):</translation>
    </message>
    <message>
        <source>Указываются в сертификате. Имена предлагаются в следующий раз снова.</source>
        <translation>Shown in the certificate. The names are offered again next time.</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Continue</translation>
    </message>
    <message>
        <source>Имена для сертификата не сохранены в файле настроек %1: в следующий раз их придётся ввести снова.</source>
        <translation>The names for the certificate were not saved in settings file %1: they will have to be typed again next time.</translation>
    </message>
    <message>
        <source>Гири и допуск</source>
        <translation>Weights and tolerance</translation>
    </message>
    <message>
        <source>Обозначение</source>
        <translation>Id</translation>
    </message>
    <message>
        <source>Номинал, г</source>
        <translation>Nominal, g</translation>
    </message>
    <message>
        <source>Класс</source>
        <translation>Class</translation>
    </message>
    <message>
        <source>Свидетельство</source>
        <translation>Certificate</translation>
    </message>
    <message>
        <source>Действительно до</source>
        <translation>Valid until</translation>
    </message>
    <message>
        <source>Добавить гирю</source>
        <translation>Add weight</translation>
    </message>
    <message>
        <source>Удалить гирю</source>
        <translation>Remove weight</translation>
    </message>
    <message>
        <source>Груз, г</source>
        <translation>Button, g</translation>
    </message>
    <message>
        <source>Гири (через +)</source>
        <translation>Weights (joined by +)</translation>
    </message>
    <message>
        <source>% от наибольшего груза</source>
        <translation>% of the largest reference</translation>
    </message>
    <message>
        <source>г</source>
        <translation>g</translation>
    </message>
    <message>
        <source>С защитной полосой: годен, если |погрешность| не больше допуска минус U</source>
        <translation>With a guard band: passes when |error| is at most the tolerance minus U</translation>
    </message>
    <message>
        <source>не указывать</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Допуск: ±</source>
        <translation>Tolerance: ±</translation>
    </message>
    <message>
        <source>Интервал между калибровками, месяцев:</source>
        <translation>Calibration interval, months:</translation>
    </message>
    <message>
        <source>Гири (дата: ГГГГ-ММ-ДД; классы E2, F1, F2, M1, M2, M3):</source>
        <translation>Weights (date: YYYY-MM-DD; classes E2, F1, F2, M1, M2, M3):</translation>
    </message>
    <message>
        <source>Какие гири у кнопок груза:</source>
        <translation>Weights behind each weight button:</translation>
    </message>
    <message>
        <source>Строка %1: у гири нет обозначения.</source>
        <translation>Row %1: the weight has no id.</translation>
    </message>
    <message>
        <source>Гиря «%1»: в обозначении не может быть знака «+».</source>
        <translation>Weight “%1”: an id cannot contain “+”.</translation>
    </message>
    <message>
        <source>Гиря «%1» указана дважды.</source>
        <translation>Weight “%1” is listed twice.</translation>
    </message>
    <message>
        <source>Гиря «%1»: номинал «%2» не число граммов больше 0.</source>
        <translation>Weight “%1”: nominal “%2” is not a number of grams above 0.</translation>
    </message>
    <message>
        <source>Гиря «%1»: неизвестный класс «%2» (известны E2, F1, F2, M1, M2, M3).</source>
        <translation>Weight “%1”: unknown class “%2” (known: E2, F1, F2, M1, M2, M3).</translation>
    </message>
    <message>
        <source>Гиря «%1»: для класса %2 и номинала %3 г допустимая погрешность не установлена.</source>
        <translation>Weight “%1”: class %2 has no maximum permissible error for %3 g.</translation>
    </message>
    <message>
        <source>Гиря «%1»: не указано, до какого дня действительно свидетельство.</source>
        <translation>Weight “%1”: the last day its certificate is valid is not given.</translation>
    </message>
    <message>
        <source>Гиря «%1»: «%2» не дата (нужно ГГГГ-ММ-ДД, например 2027-03-31).</source>
        <translation>Weight “%1”: “%2” is not a date (YYYY-MM-DD, e.g. 2027-03-31).</translation>
    </message>
    <message>
        <source>Груз %1 г: гири «%2» нет в списке гирь.</source>
        <translation>Button %1 g: weight “%2” is not in the list of weights.</translation>
    </message>
    <message>
        <source>Груз %1 г: гири %2 вместе весят %3 г, а не %1 г.</source>
        <translation>Button %1 g: weights %2 add up to %3 g, not %1 g.</translation>
    </message>
    <message>
        <source>Груз %1 г: гиря «%2» названа дважды.</source>
        <translation>Button %1 g: weight “%2” is named twice.</translation>
    </message>
    <message>
        <source>Список гирь не сохранён в %1: %2</source>
        <translation>The list of weights was not saved in %1: %2</translation>
    </message>
    <message>
        <source>Список гирь сохранён, а допуск и интервал не сохранены в файле настроек %1.</source>
        <translation>The list of weights was saved, but the tolerance and interval were not saved in settings file %1.</translation>
    </message>
    <message>
        <source>Список гирь %1 не прочитан (%2): начат пустой список. Сохранение заменит файл.</source>
        <translation>The list of weights %1 was not read (%2): starting an empty list. Saving replaces the file.</translation>
    </message>
</context>
<context>
    <name>Dorvane::Core</name>
    <message>
        <source>Инициализация</source>
        <translation>Starting</translation>
    </message>
    <message>
        <source>Подключение</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>Идентификация</source>
        <translation>Identity</translation>
    </message>
    <message>
        <source>Запись параметров</source>
        <translation>Writing parameters</translation>
    </message>
    <message>
        <source>Загрузка параметров</source>
        <translation>Loading parameters</translation>
    </message>
    <message>
        <source>Чтение градуировки</source>
        <translation>Reading calibration</translation>
    </message>
    <message>
        <source>Чтение градуировочных точек</source>
        <translation>Reading calibration points</translation>
    </message>
    <message>
        <source>Запись градуировки</source>
        <translation>Writing calibration</translation>
    </message>
    <message>
        <source>Запись градуировочных точек</source>
        <translation>Writing calibration points</translation>
    </message>
    <message>
        <source>Ожидание</source>
        <translation>Idle</translation>
    </message>
    <message>
        <source>Отмена чтения</source>
        <translation>Cancelling reads</translation>
    </message>
    <message>
        <source>Отправка команды</source>
        <translation>Sending command</translation>
    </message>
    <message>
        <source>Чтение команды</source>
        <translation>Reading reply</translation>
    </message>
    <message>
        <source>Устройство не отвечает</source>
        <translation>Gauge does not answer</translation>
    </message>
    <message>
        <source>Ошибка подключения порта</source>
        <translation>Port connection error</translation>
    </message>
    <message>
        <source>Версия прошивки старая</source>
        <translation>Firmware version too old</translation>
    </message>
    <message>
        <source>Ошибка создания треда</source>
        <translation>Thread creation error</translation>
    </message>
    <message>
        <source>прервано новым подключением</source>
        <translation>interrupted by a new connection</translation>
    </message>
    <message>
        <source>нет связи с прибором</source>
        <translation>no link to the gauge</translation>
    </message>
    <message>
        <source>прошивка прибора слишком старая для записи</source>
        <translation>the gauge&apos;s firmware is too old to be written</translation>
    </message>
    <message>
        <source>прибор не опознан</source>
        <translation>gauge not identified</translation>
    </message>
    <message>
        <source>прибор не ответил на проверку перед записью</source>
        <translation>the gauge did not answer the check before the write</translation>
    </message>
    <message>
        <source>отвечает другой прибор</source>
        <translation>another gauge answers</translation>
    </message>
    <message>
        <source>прибор отклонил запись</source>
        <translation>the gauge refused the write</translation>
    </message>
    <message>
        <source>после записи в приборе другие значения</source>
        <translation>the gauge holds other values after the write</translation>
    </message>
    <message>
        <source>прибор не ответил по новому адресу</source>
        <translation>the gauge did not answer at the new address</translation>
    </message>
    <message>
        <source>по новому адресу отвечает другой прибор</source>
        <translation>another gauge answers at the new address</translation>
    </message>
    <message>
        <source>Неизвестный статус %d</source>
        <translation>Unknown status %d</translation>
    </message>
    <message>
        <source>Порт не выбран</source>
        <translation>No port chosen</translation>
    </message>
    <message>
        <source>порт не выбран</source>
        <translation>no port chosen</translation>
    </message>
    <message>
        <source>Порт не открыт</source>
        <translation>The port is not open</translation>
    </message>
    <message>
        <source>Порт %s: не удалось создать событие пробуждения: %s</source>
        <translation>Port %s: the wake-up event could not be made: %s</translation>
    </message>
    <message>
        <source>Порт %s: занят другой программой</source>
        <translation>Port %s: in use by another program</translation>
    </message>
    <message>
        <source>Порт %s: не удаётся открыть: %s</source>
        <translation>Port %s: cannot be opened: %s</translation>
    </message>
    <message>
        <source>Порт %s: не удаётся получить монопольный доступ: %s</source>
        <translation>Port %s: exclusive access cannot be had: %s</translation>
    </message>
    <message>
        <source>Порт %s: не удаётся заблокировать: %s</source>
        <translation>Port %s: cannot be locked: %s</translation>
    </message>
    <message>
        <source>Порт %s: не является последовательным портом: %s</source>
        <translation>Port %s: not a serial port: %s</translation>
    </message>
    <message>
        <source>Порт %s: скорость 1200 бод не поддерживается</source>
        <translation>Port %s: 1200 baud is not supported</translation>
    </message>
    <message>
        <source>Порт %s: не удаётся задать параметры линии: %s</source>
        <translation>Port %s: the line settings cannot be set: %s</translation>
    </message>
    <message>
        <source>Порт %s: не принимает параметры линии 1200 бод, 8 бит, нечётность, 1 стоп-бит</source>
        <translation>Port %s: does not take the line settings 1200 baud, 8 bits, odd parity, 1 stop bit</translation>
    </message>
    <message>
        <source>Порт %s: не удаётся установить DTR: %s</source>
        <translation>Port %s: DTR cannot be set: %s</translation>
    </message>
    <message>
        <source>Порт %s: не удаётся сбросить RTS: %s</source>
        <translation>Port %s: RTS cannot be cleared: %s</translation>
    </message>
    <message>
        <source>Порт %s: кадр не передан целиком за отведённое время</source>
        <translation>Port %s: the frame was not sent in full in the time allowed</translation>
    </message>
    <message>
        <source>Порт %s: ошибка передачи: %s</source>
        <translation>Port %s: send error: %s</translation>
    </message>
    <message>
        <source>Порт %s: ошибка ожидания: %s</source>
        <translation>Port %s: wait error: %s</translation>
    </message>
    <message>
        <source>Порт %s: устройство отключено</source>
        <translation>Port %s: the device is disconnected</translation>
    </message>
    <message>
        <source>Порт %s: устройство отключено: %s</source>
        <translation>Port %s: the device is disconnected: %s</translation>
    </message>
    <message>
        <source>Нет доступа к порту: пользователь не входит в группу %s. Выполните «sudo usermod -aG %s $USER» и войдите в систему заново.</source>
        <translation>No access to the port: the user is not in group %s. Run &quot;sudo usermod -aG %s $USER&quot; and log in again.</translation>
    </message>
    <message>
        <source>Нет доступа к порту: пользователь записан в группу %s, но этот сеанс её ещё не получил. Войдите в систему заново.</source>
        <translation>No access to the port: the user is listed in group %s, but this session does not have it yet. Log in again.</translation>
    </message>
    <message>
        <source>Нет доступа к порту %s: права устройства не дают открыть его ни группе %s, ни этому пользователю (проверить: «ls -l %s»).</source>
        <translation>No access to port %s: the device&apos;s permissions let neither group %s nor this user open it (to check: &quot;ls -l %s&quot;).</translation>
    </message>
    <message>
        <source>Нет доступа к порту %s, хотя у пользователя есть группа %s: доступ запрещает что-то ещё (проверить: «ls -l %s» и «getfacl %s»).</source>
        <translation>No access to port %s although the user has group %s: something else forbids it (to check: &quot;ls -l %s&quot; and &quot;getfacl %s&quot;).</translation>
    </message>
    <message>
        <source>Нет доступа к порту %s: права устройства не дают открыть его ни группе %s, ни этому пользователю.</source>
        <translation>No access to port %s: the device&apos;s permissions let neither group %s nor this user open it.</translation>
    </message>
    <message>
        <source>Нет доступа к порту %s, хотя у пользователя есть группа %s.</source>
        <translation>No access to port %s although the user has group %s.</translation>
    </message>
    <message>
        <source>Порт %s держит служба брайлевского дисплея brltty (PID %d): она приняла USB-адаптер за брайлевский дисплей.</source>
        <translation>Port %s is held by the braille display service brltty (PID %d): it took the USB adapter for a braille display.</translation>
    </message>
    <message>
        <source>Порт %s держит служба ModemManager (PID %d): она проверяет USB-адаптеры, принимая их за модемы.</source>
        <translation>Port %s is held by the ModemManager service (PID %d): it probes USB adapters, taking them for modems.</translation>
    </message>
    <message>
        <source>Порт %s держит программа «%s» (PID %d): закройте её.</source>
        <translation>Port %s is held by the program &quot;%s&quot; (PID %d): close it.</translation>
    </message>
    <message>
        <source>Порт %s держат программы %s: закройте их.</source>
        <translation>Port %s is held by the programs %s: close them.</translation>
    </message>
    <message>
        <source>Порт %s занят другой программой.</source>
        <translation>Port %s is in use by another program.</translation>
    </message>
    <message>
        <source>Запущена служба брайлевского дисплея brltty (PID %d): возможно, порт держит она (проверить: «sudo fuser -v %s»).</source>
        <translation>The braille display service brltty is running (PID %d): it may be the one holding the port (to check: &quot;sudo fuser -v %s&quot;).</translation>
    </message>
    <message>
        <source>Запущена служба ModemManager (PID %d): возможно, порт держит она (проверить: «sudo fuser -v %s»).</source>
        <translation>The ModemManager service is running (PID %d): it may be the one holding the port (to check: &quot;sudo fuser -v %s&quot;).</translation>
    </message>
    <message>
        <source>Узнать какой: «sudo fuser -v %s» или «sudo lsof %s»; закройте её (терминал, вторую копию этой программы).</source>
        <translation>To find out which: &quot;sudo fuser -v %s&quot; or &quot;sudo lsof %s&quot;; close it (a terminal, a second copy of this program).</translation>
    </message>
    <message>
        <source>Устройство %s не найдено, а служба брайлевского дисплея brltty запущена (PID %d): она могла забрать USB-адаптер себе (проверить: «journalctl -k | grep -i brltty»).</source>
        <translation>Device %s is not found, and the braille display service brltty is running (PID %d): it may have taken the USB adapter for itself (to check: &quot;journalctl -k | grep -i brltty&quot;).</translation>
    </message>
    <message>
        <source>Если брайлевский дисплей не нужен, удалите службу: «sudo apt remove brltty». Иначе отключите её правило udev: «sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules» и «sudo systemctl mask brltty-udev.service» (где такая служба есть). Затем переподключите модем.</source>
        <translation>If no braille display is needed, remove the service: &quot;sudo apt remove brltty&quot;. Otherwise turn off its udev rule: &quot;sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules&quot; and &quot;sudo systemctl mask brltty-udev.service&quot; (where there is such a service). Then plug the modem in again.</translation>
    </message>
    <message>
        <source>Остановите её: «sudo systemctl stop ModemManager» (насовсем: «sudo systemctl disable --now ModemManager») или запретите ей этот адаптер правилом udev с ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot; и переподключите модем.</source>
        <translation>Stop it: &quot;sudo systemctl stop ModemManager&quot; (for good: &quot;sudo systemctl disable --now ModemManager&quot;) or forbid it this adapter with a udev rule with ENV{ID_MM_DEVICE_IGNORE}=&quot;1&quot; and plug the modem in again.</translation>
    </message>
    <message>
        <source>Версия прошивки %d.%d не поддерживается.

Необходимо прошить уровнемер версией %d.%d или боле новой.</source>
        <translation>Firmware version %d.%d is not supported.

The gauge must be flashed with version %d.%d or newer.</translation>
    </message>
    <message>
        <source>Ошибка создания каталога %s
Не получается создать каталог для файла журнала</source>
        <translation>Folder %s could not be created
The event log&apos;s folder cannot be created</translation>
    </message>
    <message>
        <source>Порт %s держит служба brltty (PID %d). Если брайлевский дисплей не нужен: «sudo apt remove brltty», затем переподключите модем.</source>
        <translation>Port %s is held by the brltty service (PID %d). If no braille display is needed: &quot;sudo apt remove brltty&quot;, then plug the modem in again.</translation>
    </message>
    <message>
        <source>Порт %s держит служба ModemManager (PID %d). Остановите её: «sudo systemctl stop ModemManager».</source>
        <translation>Port %s is held by the ModemManager service (PID %d). Stop it: &quot;sudo systemctl stop ModemManager&quot;.</translation>
    </message>
    <message>
        <source>Порт %s занят; возможно, его держит служба brltty (PID %d): «sudo apt remove brltty», затем переподключите модем.</source>
        <translation>Port %s is busy; the brltty service (PID %d) may hold it: &quot;sudo apt remove brltty&quot;, then plug the modem in again.</translation>
    </message>
    <message>
        <source>Порт %s занят; возможно, его держит служба ModemManager (PID %d): «sudo systemctl stop ModemManager».</source>
        <translation>Port %s is busy; the ModemManager service (PID %d) may hold it: &quot;sudo systemctl stop ModemManager&quot;.</translation>
    </message>
    <message>
        <source>Порт %s занят другой программой: закройте её. Узнать какой: «sudo fuser -v %s».</source>
        <translation>Port %s is in use by another program: close it. To find out which: &quot;sudo fuser -v %s&quot;.</translation>
    </message>
    <message>
        <source>Устройство %s не найдено; его могла забрать служба brltty (PID %d): «sudo apt remove brltty», затем переподключите модем.</source>
        <translation>Device %s is not found; the brltty service (PID %d) may have taken it: &quot;sudo apt remove brltty&quot;, then plug the modem in again.</translation>
    </message>
</context>
<context>
    <name>Dorvane::Sim</name>
    <message>
        <source>Работать с имитатором прибора внутри программы (без модема); открывается окно &quot;Имитатор прибора&quot;. Настройки и записи ведутся отдельно от настоящих, в ~/.local/share/dorvane/practice, с пометкой ИМИТАЦИЯ.</source>
        <translation>Work with the gauge simulator inside the program (no modem); the &quot;Gauge simulator&quot; window opens. Settings and records are kept apart from the real ones, in ~/.local/share/dorvane/practice, each marked as practice.</translation>
    </message>
    <message>
        <source>Имитатор прибора не запустился: %1</source>
        <translation>The gauge simulator did not start: %1</translation>
    </message>
    <message>
        <source>Имитатор прибора</source>
        <translation>Gauge simulator</translation>
    </message>
    <message>
        <source>Прибор отвечает на %1</source>
        <translation>The gauge answers on %1</translation>
    </message>
    <message>
        <source>Условия на приборе</source>
        <translation>Conditions at the gauge</translation>
    </message>
    <message>
        <source> г</source>
        <translation> g</translation>
    </message>
    <message>
        <source>Вес на тензодатчике:</source>
        <translation>Weight on the load cell:</translation>
    </message>
    <message>
        <source>Температура:</source>
        <translation>Temperature:</translation>
    </message>
    <message>
        <source>Шум веса (СКО):</source>
        <translation>Weight noise (SD):</translation>
    </message>
    <message>
        <source>Версия ПО прибора:</source>
        <translation>Gauge firmware version:</translation>
    </message>
    <message>
        <source>Код тензодатчика (без шума):</source>
        <translation>Strain code (no noise):</translation>
    </message>
    <message>
        <source>Код температуры (без шума):</source>
        <translation>Temperature code (no noise):</translation>
    </message>
    <message>
        <source>Неисправности</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>Снять все неисправности</source>
        <translation>Clear all faults</translation>
    </message>
    <message>
        <source>Неверный контрольный байт ответа</source>
        <translation>Wrong reply check byte</translation>
    </message>
    <message>
        <source>Искажённый бит в ответе</source>
        <translation>Flipped bit in the reply</translation>
    </message>
    <message>
        <source>Ответ потерян (запрос выполнен)</source>
        <translation>Reply lost (request carried out)</translation>
    </message>
    <message>
        <source>Ответ оборван на середине</source>
        <translation>Reply cut in the middle</translation>
    </message>
    <message>
        <source>Прибор молчит</source>
        <translation>Gauge silent</translation>
    </message>
    <message>
        <source>Неверная КС блока градуировки</source>
        <translation>Wrong calibration block checksum</translation>
    </message>
    <message>
        <source>Номер точки 40 в ответе</source>
        <translation>Point number 40 in the reply</translation>
    </message>
    <message>
        <source>Мало преамбул в ответе (2)</source>
        <translation>Too few reply preambles (2)</translation>
    </message>
    <message>
        <source>Много преамбул в ответе (24)</source>
        <translation>Many reply preambles (24)</translation>
    </message>
    <message>
        <source>Пакетный кадр перед ответом</source>
        <translation>Burst frame before the reply</translation>
    </message>
    <message>
        <source>Ответ приходит дважды</source>
        <translation>Reply comes twice</translation>
    </message>
    <message>
        <source>Ответ запаздывает</source>
        <translation>Reply late</translation>
    </message>
    <message>
        <source>Запись принята, но не сохранена</source>
        <translation>Write accepted but not kept</translation>
    </message>
    <message>
        <source>Ответ с чужим адресом</source>
        <translation>Reply with another address</translation>
    </message>
</context>
<context>
    <name>Dorvane::Tour</name>
    <message>
        <source>На имитаторе прибора обойти окна программы, сохранить снимок каждого в каталоге DIR (PNG) и завершиться. Настройки и записи обхода ведутся в DIR/profile, с пометкой ИМИТАЦИЯ.</source>
        <translation>Walk through the program&apos;s windows on the gauge simulator, save a picture of each in folder DIR (PNG) and exit. Its settings and records are kept in DIR/profile, each marked as practice.</translation>
    </message>
</context>
<context>
    <name>Dorvane::Widgets</name>
    <message>
        <source>Введите число.</source>
        <translation>Enter a number.</translation>
    </message>
    <message>
        <source>Введите целое число.</source>
        <translation>Enter an integer.</translation>
    </message>
    <message>
        <source>Введите целое число от %1 до %2.</source>
        <translation>Enter an integer from %1 to %2.</translation>
    </message>
    <message>
        <source>Введите не более %1 знаков.</source>
        <translation>Enter no more than %1 characters.</translation>
    </message>
</context>
<context>
    <name>Dorvane::Windows</name>
    <message>
        <source>Загрузка параметров из прибора</source>
        <translation>Loading parameters from the gauge</translation>
    </message>
    <message>
        <source>Запись параметров в прибор</source>
        <translation>Writing parameters to the gauge</translation>
    </message>
    <message>
        <source><byte value="xd"/>
      Нажмите Esc или Cancel для выхода.</source>
        <translation><byte value="xd"/>
      Press Esc or Cancel to leave.</translation>
    </message>
    <message>
        <source>Программа настройки уровнемера</source>
        <translation>Level gauge service tool</translation>
    </message>
    <message>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>версия %1</source>
        <translation>version %1</translation>
    </message>
    <message>
        <source>Резервные копии (*.json);;Все файлы (*)</source>
        <translation>Backups (*.json);;All files (*)</translation>
    </message>
    <message>
        <source>Папка:</source>
        <translation>Look in:</translation>
    </message>
    <message>
        <source>Имя файла:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Тип файлов:</source>
        <translation>Files of type:</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Сохранить резервную копию</source>
        <translation>Save backup</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Файл %1 уже есть. Заменить его?</source>
        <translation>File %1 already exists. Replace it?</translation>
    </message>
    <message>
        <source>Открыть резервную копию</source>
        <translation>Open backup</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>порт %1, адрес %2</source>
        <translation>port %1, address %2</translation>
    </message>
    <message>
        <source>Резервная копия не сохранена: прибор не опознан. Подключите прибор.</source>
        <translation>Backup not saved: gauge not identified. Connect the gauge.</translation>
    </message>
    <message>
        <source>Резервная копия не сохранена: в этом подключении из прибора не прочитаны: %1. Копия без них не была бы копией всего прибора.</source>
        <translation>Backup not saved: not read from the gauge in this connection: %1. Without them the backup would not hold the whole gauge.</translation>
    </message>
    <message>
        <source>Резервная копия не сохранена: файл %1 не записан (%2).</source>
        <translation>Backup not saved: file %1 not written (%2).</translation>
    </message>
    <message>
        <source>Резервная копия прибора %1 сохранена:
%2</source>
        <translation>Backup of gauge %1 saved:
%2</translation>
    </message>
    <message>
        <source>Файл: %1
Копия прибора %2, %3, сохранена %4.
Прибор: %5, %6.</source>
        <translation>File: %1
Backup of gauge %2, %3, saved %4.
Gauge: %5, %6.</translation>
    </message>
    <message>
        <source>Сравнение невозможно: %1.</source>
        <translation>Cannot compare: %1.</translation>
    </message>
    <message>
        <source>Сравнение невозможно: прибор не опознан. Подключите прибор.</source>
        <translation>Cannot compare: gauge not identified. Connect the gauge.</translation>
    </message>
    <message>
        <source>Восстановление невозможно: %1. В прибор ничего не записано.</source>
        <translation>Cannot restore: %1. Nothing was written to the gauge.</translation>
    </message>
    <message>
        <source>файл %1: %2</source>
        <translation>file %1: %2</translation>
    </message>
    <message>
        <source>прибор не опознан, подключите прибор</source>
        <translation>gauge not identified, connect the gauge</translation>
    </message>
    <message>
        <source>Записать в прибор %1 параметры и сообщение из резервной копии, сохранённой %2?

Файл: %3</source>
        <translation>Write the parameters and message from the backup saved %2 to gauge %1?

File: %3</translation>
    </message>
    <message>
        <source>Резервная копия снята с другого прибора.

В файле: %1
Подключён: %2

Записать параметры и сообщение из копии прибора %1 в подключённый прибор %2?

Файл: %3</source>
        <translation>The backup was taken from another gauge.

In the file: %1
Connected: %2

Write the parameters and message from the backup of gauge %1 to the connected gauge %2?

File: %3</translation>
    </message>
    <message>
        <source>Записать в прибор %1 также градуировку из файла (блок и точки: %2)? Градуировка, которую прибор хранит сейчас, будет заменена.</source>
        <translation>Also write the calibration from the file (block and points: %2) to gauge %1? The calibration the gauge holds now will be replaced.</translation>
    </message>
    <message>
        <source>Запись из файла ещё идёт. О записях, которые прибор не подтвердит, будет сообщено.</source>
        <translation>Writing from the file is still going on. Writes the gauge does not confirm will be reported.</translation>
    </message>
    <message>
        <source>Сравнение с файлом</source>
        <translation>Compare with file</translation>
    </message>
    <message>
        <source>Восстановление из файла</source>
        <translation>Restore from file</translation>
    </message>
    <message>
        <source>Основные параметры</source>
        <translation>Main parameters</translation>
    </message>
    <message>
        <source>Диаметр буйка [мм]</source>
        <translation>Displacer diameter [mm]</translation>
    </message>
    <message>
        <source>Масса буйка   [грамм]</source>
        <translation>Displacer mass [g]</translation>
    </message>
    <message>
        <source>Длина буйка  [мм]</source>
        <translation>Displacer length [mm]</translation>
    </message>
    <message>
        <source>Плотность жидкости [кг/м3]</source>
        <translation>Liquid density [kg/m3]</translation>
    </message>
    <message>
        <source>Плотность газа [кг/м3]</source>
        <translation>Gas density [kg/m3]</translation>
    </message>
    <message>
        <source>Уровень 0%   [грамм]</source>
        <translation>Level 0%   [g]</translation>
    </message>
    <message>
        <source>Уровень 100%   [грамм]</source>
        <translation>Level 100%   [g]</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Параметры из прибора не прочитаны.</source>
        <translation>Parameters not read from the gauge.</translation>
    </message>
    <message>
        <source>Основная информация</source>
        <translation>General information</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Идентификатор</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>Сообщение</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Descriptor</translation>
    </message>
    <message>
        <source>Метка</source>
        <translation>Tag</translation>
    </message>
    <message>
        <source>Дата выпуска</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Номер сборки</source>
        <translation>Assembly no.</translation>
    </message>
    <message>
        <source>Такой даты нет в календаре: прибор хранит её как есть</source>
        <translation>No such day in the calendar: shown as the gauge holds it</translation>
    </message>
    <message>
        <source>Резервная
копия…</source>
        <translation>Backup…</translation>
    </message>
    <message>
        <source>Сохранить копию…</source>
        <translation>Save backup…</translation>
    </message>
    <message>
        <source>Сравнить с файлом…</source>
        <translation>Compare with file…</translation>
    </message>
    <message>
        <source>Восстановить из файла…</source>
        <translation>Restore from file…</translation>
    </message>
    <message>
        <source>Параметры прибора</source>
        <translation>Gauge parameters</translation>
    </message>
    <message>
        <source>Новый адрес опроса</source>
        <translation>New polling address</translation>
    </message>
    <message>
        <source>Градуировка</source>
        <translation>Calibration</translation>
    </message>
    <message>
        <source>%1: прибор отклонил запись.</source>
        <translation>%1: the gauge refused the write.</translation>
    </message>
    <message>
        <source>%1 не подтверждены прибором: %2.</source>
        <translation>%1 not confirmed by the gauge: %2.</translation>
    </message>
    <message>
        <source>%1 не подтверждено прибором: %2.</source>
        <translation>%1 not confirmed by the gauge: %2.</translation>
    </message>
    <message>
        <source>%1 не подтвержден прибором: %2.</source>
        <translation>%1 not confirmed by the gauge: %2.</translation>
    </message>
    <message>
        <source>диаметр буйка</source>
        <translation>displacer diameter</translation>
    </message>
    <message>
        <source>масса буйка</source>
        <translation>displacer mass</translation>
    </message>
    <message>
        <source>длина буйка</source>
        <translation>displacer length</translation>
    </message>
    <message>
        <source>плотность жидкости</source>
        <translation>liquid density</translation>
    </message>
    <message>
        <source>плотность газа</source>
        <translation>gas density</translation>
    </message>
    <message>
        <source>вес при 0 %</source>
        <translation>weight at 0 %</translation>
    </message>
    <message>
        <source>вес при 100 %</source>
        <translation>weight at 100 %</translation>
    </message>
    <message>
        <source>сообщение</source>
        <translation>message</translation>
    </message>
    <message>
        <source> Отличаются: %1.</source>
        <translation> Differing: %1.</translation>
    </message>
    <message>
        <source> Страницы показывают то, что прибор хранит сейчас.</source>
        <translation> The pages show what the gauge holds now.</translation>
    </message>
    <message>
        <source>Прибор не выполнил запись (команда %1, код ответа %2).</source>
        <translation>The gauge did not carry out the write (command %1, response code %2).</translation>
    </message>
    <message>
        <source>Подключить</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>Основные</source>
        <translation>General</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Найти
прибор</source>
        <translation>Find
gauge</translation>
    </message>
    <message>
        <source>Открыть
журнал</source>
        <translation>Open
log</translation>
    </message>
    <message>
        <source>Настройки
программы</source>
        <translation>Program
settings</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Журнал не ведётся: его каталог не удалось создать.</source>
        <translation>No log is kept: its folder could not be created.</translation>
    </message>
    <message>
        <source>Не найдена программа для просмотра журнала.
Файл журнала: %1</source>
        <translation>No program found to view the log.
Log file: %1</translation>
    </message>
    <message>
        <source>Журнал событий не записывается: %1</source>
        <translation>Event log not written: %1</translation>
    </message>
    <message>
        <source>Программа настройки уровнемера  -  версия: %1</source>
        <translation>Level gauge service tool  -  version: %1</translation>
    </message>
    <message>
        <source>Линия искажает каждый ответ прибора: проверьте модем, кабель и скорость линии.
Запросы повторяются.</source>
        <translation>The line garbles every reply of the gauge: check the modem, the cable and the line speed.
Requests are being repeated.</translation>
    </message>
    <message>
        <source>Градуировка сохранена не полностью</source>
        <translation>Calibration not saved completely</translation>
    </message>
    <message>
        <source>В прибор записаны не все данные. Выйти?</source>
        <translation>Not all data was written to the gauge. Exit?</translation>
    </message>
    <message>
        <source>Адрес %1</source>
        <translation>Address %1</translation>
    </message>
    <message>
        <source>Модем отключён</source>
        <translation>Modem disconnected</translation>
    </message>
    <message>
        <source>Порт %1 пропал (модем отключён?). Подключите модем: программа подключится сама.</source>
        <translation>Port %1 is gone (modem unplugged?). Plug in the modem: the program will reconnect by itself.</translation>
    </message>
    <message>
        <source>Порт не выбран: выберите порт модема в списке.</source>
        <translation>No port chosen: choose the modem port in the list.</translation>
    </message>
    <message>
        <source> Подробнее — в подсказке к этой строке.</source>
        <translation> More in this line&apos;s tooltip.</translation>
    </message>
    <message>
        <source>Нет такого устройства: модем не подключён или получил другое имя; проверьте кабель и список портов.</source>
        <translation>No such device: the modem is not plugged in or got another name; check the cable and the port list.</translation>
    </message>
    <message>
        <source>Порт не открывается: %1</source>
        <translation>Port does not open: %1</translation>
    </message>
    <message>
        <source>Код изготовителя</source>
        <translation>Manufacturer code</translation>
    </message>
    <message>
        <source>Тип прибора</source>
        <translation>Device type</translation>
    </message>
    <message>
        <source>Число преамбул запроса</source>
        <translation>Request preambles</translation>
    </message>
    <message>
        <source>Версия HART</source>
        <translation>HART revision</translation>
    </message>
    <message>
        <source>Версия прибора</source>
        <translation>Device revision</translation>
    </message>
    <message>
        <source>Версия прошивки</source>
        <translation>Firmware revision</translation>
    </message>
    <message>
        <source>Версия аппаратуры</source>
        <translation>Hardware revision</translation>
    </message>
    <message>
        <source>Флаги прибора</source>
        <translation>Device flags</translation>
    </message>
    <message>
        <source>Прочие байты идентификации</source>
        <translation>Other identity bytes</translation>
    </message>
    <message>
        <source>Идентификация</source>
        <translation>Identity</translation>
    </message>
    <message>
        <source>Метка, описание, дата выпуска</source>
        <translation>Tag, descriptor, date</translation>
    </message>
    <message>
        <source>Масса буйка [грамм]</source>
        <translation>Displacer mass [g]</translation>
    </message>
    <message>
        <source>Длина буйка [мм]</source>
        <translation>Displacer length [mm]</translation>
    </message>
    <message>
        <source>Уровень 0% [грамм]</source>
        <translation>Level 0% [g]</translation>
    </message>
    <message>
        <source>Уровень 100% [грамм]</source>
        <translation>Level 100% [g]</translation>
    </message>
    <message>
        <source>Градуировочный блок</source>
        <translation>Calibration block</translation>
    </message>
    <message>
        <source>Градуировка: число точек</source>
        <translation>Calibration: point count</translation>
    </message>
    <message>
        <source>Градуировка: заголовок 1</source>
        <translation>Calibration: header 1</translation>
    </message>
    <message>
        <source>Градуировка: заголовок 2</source>
        <translation>Calibration: header 2</translation>
    </message>
    <message>
        <source>Градуировка: день</source>
        <translation>Calibration: day</translation>
    </message>
    <message>
        <source>Градуировка: месяц</source>
        <translation>Calibration: month</translation>
    </message>
    <message>
        <source>Градуировка: год (от 1900)</source>
        <translation>Calibration: year (from 1900)</translation>
    </message>
    <message>
        <source>Градуировка: наибольшее расхождение</source>
        <translation>Calibration: largest discrepancy</translation>
    </message>
    <message>
        <source>Градуировка: резерв</source>
        <translation>Calibration: reserved</translation>
    </message>
    <message>
        <source>Градуировка: K0</source>
        <translation>Calibration: K0</translation>
    </message>
    <message>
        <source>Градуировка: K1</source>
        <translation>Calibration: K1</translation>
    </message>
    <message>
        <source>Градуировка: K2</source>
        <translation>Calibration: K2</translation>
    </message>
    <message>
        <source>Градуировка: K3</source>
        <translation>Calibration: K3</translation>
    </message>
    <message>
        <source>Градуировка: K4</source>
        <translation>Calibration: K4</translation>
    </message>
    <message>
        <source>Градуировка: доп. величина 0</source>
        <translation>Calibration: extra value 0</translation>
    </message>
    <message>
        <source>Градуировка: доп. величина 1</source>
        <translation>Calibration: extra value 1</translation>
    </message>
    <message>
        <source>Градуировка: доп. величина 2</source>
        <translation>Calibration: extra value 2</translation>
    </message>
    <message>
        <source>Градуировочные точки</source>
        <translation>Calibration points</translation>
    </message>
    <message>
        <source>вес (код)</source>
        <translation>weight (code)</translation>
    </message>
    <message>
        <source>темпер. (код)</source>
        <translation>temp. (code)</translation>
    </message>
    <message>
        <source>вес [грамм]</source>
        <translation>weight [g]</translation>
    </message>
    <message>
        <source>резерв</source>
        <translation>reserved</translation>
    </message>
    <message>
        <source>идентификация</source>
        <translation>identity</translation>
    </message>
    <message>
        <source>метка</source>
        <translation>tag</translation>
    </message>
    <message>
        <source>описание</source>
        <translation>descriptor</translation>
    </message>
    <message>
        <source>дата выпуска</source>
        <translation>date</translation>
    </message>
    <message>
        <source>номер сборки</source>
        <translation>assembly number</translation>
    </message>
    <message>
        <source>параметры</source>
        <translation>parameters</translation>
    </message>
    <message>
        <source>градуировочный блок</source>
        <translation>calibration block</translation>
    </message>
    <message>
        <source>градуировочные точки</source>
        <translation>calibration points</translation>
    </message>
    <message>
        <source>Точка %1: %2</source>
        <translation>Point %1: %2</translation>
    </message>
    <message>
        <source>не записано</source>
        <translation>not written</translation>
    </message>
    <message>
        <source>не завершено</source>
        <translation>not finished</translation>
    </message>
    <message>
        <source>подтверждено</source>
        <translation>confirmed</translation>
    </message>
    <message>
        <source>не подтверждено</source>
        <translation>not confirmed</translation>
    </message>
    <message>
        <source>отклонено</source>
        <translation>refused</translation>
    </message>
    <message>
        <source>Параметры записаны и подтверждены прибором.</source>
        <translation>Parameters written and confirmed by the gauge.</translation>
    </message>
    <message>
        <source>Параметры не подтверждены прибором: %1.</source>
        <translation>Parameters not confirmed by the gauge: %1.</translation>
    </message>
    <message>
        <source>Параметры не записаны.</source>
        <translation>Parameters not written.</translation>
    </message>
    <message>
        <source>Сообщение записано и подтверждено прибором.</source>
        <translation>Message written and confirmed by the gauge.</translation>
    </message>
    <message>
        <source>Сообщение не подтверждено прибором: %1.</source>
        <translation>Message not confirmed by the gauge: %1.</translation>
    </message>
    <message>
        <source>Сообщение не записано.</source>
        <translation>Message not written.</translation>
    </message>
    <message>
        <source>Градуировка записана и подтверждена прибором.</source>
        <translation>Calibration written and confirmed by the gauge.</translation>
    </message>
    <message>
        <source>Градуировка не подтверждена прибором: %1.</source>
        <translation>Calibration not confirmed by the gauge: %1.</translation>
    </message>
    <message>
        <source>Градуировка не записана: её запись не выбрана.</source>
        <translation>Calibration not written: its writing was not chosen.</translation>
    </message>
    <message>
        <source>%1: запись ещё не завершена.</source>
        <translation>%1: the write has not finished yet.</translation>
    </message>
    <message>
        <source>команда %1, код ответа %2</source>
        <translation>command %1, response code %2</translation>
    </message>
    <message>
        <source>%1: прибор отклонил запись%2.</source>
        <translation>%1: the gauge refused the write%2.</translation>
    </message>
    <message>
        <source>После записи прибор хранит то же, что и файл.</source>
        <translation>After the write the gauge holds the same as the file.</translation>
    </message>
    <message>
        <source>Отличий нет: прибор хранит то же, что и файл.</source>
        <translation>No differences: the gauge holds the same as the file.</translation>
    </message>
    <message>
        <source>Отличаются полей: %1.</source>
        <translation>Fields that differ: %1.</translation>
    </message>
    <message>
        <source>%1Не прочитаны из прибора и не сравнивались: %2.</source>
        <translation>%1Not read from the gauge and not compared: %2.</translation>
    </message>
    <message>
        <source> Метку, описание, дату выпуска, номер сборки и идентификацию прибора восстановление не записывает: у прибора нет команд для их записи.</source>
        <translation> A restore does not write the tag, descriptor, date, assembly number and identity: the gauge has no commands to write them.</translation>
    </message>
    <message>
        <source>Поле</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Прибор</source>
        <translation>Gauge</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>не прочитано</source>
        <translation>not read</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source> и </source>
        <translation> and </translation>
    </message>
    <message>
        <source>Поиск прибора</source>
        <translation>Find gauge</translation>
    </message>
    <message>
        <source>Порт: %1</source>
        <translation>Port: %1</translation>
    </message>
    <message>
        <source>Искать на всех адресах 0–63 (дольше)</source>
        <translation>Search all addresses 0–63 (slower)</translation>
    </message>
    <message>
        <source>Длинный адрес</source>
        <translation>Long address</translation>
    </message>
    <message>
        <source>Искать</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Выбрать</source>
        <translation>Choose</translation>
    </message>
    <message>
        <source>Адрес 1 из %1</source>
        <translation>Address 1 of %1</translation>
    </message>
    <message>
        <source>Адрес %1 из %2</source>
        <translation>Address %1 of %2</translation>
    </message>
    <message>
        <source>(не прочитан)</source>
        <translation>(not read)</translation>
    </message>
    <message>
        <source>(не прочитано)</source>
        <translation>(not read)</translation>
    </message>
    <message>
        <source>Поиск не начат: %1</source>
        <translation>Search not started: %1</translation>
    </message>
    <message>
        <source>Поиск прерван на адресе %1: %2</source>
        <translation>Search broken off at address %1: %2</translation>
    </message>
    <message>
        <source>Поиск остановлен: опрошено адресов %1 из %2.</source>
        <translation>Search stopped: %1 of %2 addresses asked.</translation>
    </message>
    <message>
        <source>Прибор не найден на адресах %1.</source>
        <translation>No gauge found at addresses %1.</translation>
    </message>
    <message>
        <source>Найдено приборов: %1 (адреса %2).</source>
        <translation>Gauges found: %1 (addresses %2).</translation>
    </message>
    <message>
        <source>Прибор %1 отвечает на адресах %2: это один прибор или приборы с одинаковым длинным адресом.</source>
        <translation>Gauge %1 answers at addresses %2: one gauge, or gauges with the same long address.</translation>
    </message>
    <message>
        <source>На адресе %1 ответ искажён или отклонён: прибор не опознан.</source>
        <translation>At address %1 the reply was garbled or refused: gauge not identified.</translation>
    </message>
    <message>
        <source>На адресах %1 ответы искажены или отклонены: приборы не опознаны.</source>
        <translation>At addresses %1 the replies were garbled or refused: gauges not identified.</translation>
    </message>
    <message>
        <source>Точность [сигма]</source>
        <translation>Accuracy [sigma]</translation>
    </message>
    <message>
        <source>Уровень 0   [грамм]</source>
        <translation>Level 0   [g]</translation>
    </message>
    <message>
        <source>Уровень 1   [грамм]</source>
        <translation>Level 1   [g]</translation>
    </message>
    <message>
        <source>Уровень 2   [грамм]</source>
        <translation>Level 2   [g]</translation>
    </message>
    <message>
        <source>Уровень 3   [грамм]</source>
        <translation>Level 3   [g]</translation>
    </message>
    <message>
        <source>Уровень 4   [грамм]</source>
        <translation>Level 4   [g]</translation>
    </message>
    <message>
        <source>Уровень 5   [грамм]</source>
        <translation>Level 5   [g]</translation>
    </message>
    <message>
        <source>Уровень 6   [грамм]</source>
        <translation>Level 6   [g]</translation>
    </message>
    <message>
        <source>Уровень 7   [грамм]</source>
        <translation>Level 7   [g]</translation>
    </message>
    <message>
        <source>Уровень 8   [грамм]</source>
        <translation>Level 8   [g]</translation>
    </message>
    <message>
        <source>Уровень 9   [грамм]</source>
        <translation>Level 9   [g]</translation>
    </message>
    <message>
        <source>Уровень 10   [грамм]</source>
        <translation>Level 10   [g]</translation>
    </message>
    <message>
        <source>Уровень 11   [грамм]</source>
        <translation>Level 11   [g]</translation>
    </message>
    <message>
        <source>Уровень 12   [грамм]</source>
        <translation>Level 12   [g]</translation>
    </message>
    <message>
        <source>Уровень 13   [грамм]</source>
        <translation>Level 13   [g]</translation>
    </message>
    <message>
        <source>Уровень 14   [грамм]</source>
        <translation>Level 14   [g]</translation>
    </message>
    <message>
        <source>Уровень 15   [грамм]</source>
        <translation>Level 15   [g]</translation>
    </message>
    <message>
        <source>Уровень 16   [грамм]</source>
        <translation>Level 16   [g]</translation>
    </message>
    <message>
        <source>Уровень 17   [грамм]</source>
        <translation>Level 17   [g]</translation>
    </message>
    <message>
        <source>Уровень 18   [грамм]</source>
        <translation>Level 18   [g]</translation>
    </message>
    <message>
        <source>Уровень 19   [грамм]</source>
        <translation>Level 19   [g]</translation>
    </message>
    <message>
        <source>Настройки не удалось записать в файл %1. Новые значения действуют только до выхода из программы.</source>
        <translation>The settings could not be written to file %1. The new values hold only until the program exits.</translation>
    </message>
    <message>
        <source>Изменение адреса</source>
        <translation>Change address</translation>
    </message>
    <message>
        <source>Задать новый адрес</source>
        <translation>Set new address</translation>
    </message>
    <message>
        <source>Идентификаторы устройства</source>
        <translation>Device identifiers</translation>
    </message>
    <message>
        <source>Изменить идентификаторы</source>
        <translation>Change identifiers</translation>
    </message>
</context>
</TS>
