/*
 * Turns link statuses, write reasons, port errors, advice sentences, firmware notices and link
 * events into text in two forms. The ...Text functions give screen text in the installed language,
 * while the ...Russian functions and LinkLogLine give the log's Russian lines. Both forms of one
 * message come from a single Phrase, which is a Russian format marked with QT_TRANSLATE_NOOP plus
 * its particulars, already turned into text. Shown translates the format before filling it;
 * Russian fills the source format unchanged. Event lines for the log are built directly with
 * FormatText and never translated, and JobEndedLine borrows WriteReasonRussian for its reasons.
 */
#include "core/LinkTexts.h"

#include "core/Tr.h"
#include "link/FrameCodec.h"
#include "link/LineTransport.h"
#include "base/TextFormat.h"

#include <QCoreApplication>
#include <QStringList>

#include <system_error>

namespace dorvane::core
{

namespace
{

// A text with its particulars: a format whose %s and %d take them in order.
struct Phrase
{
    // Null means no text: Shown and Russian then return an empty string, as they do for
    // WriteReason::None or PortErrorKind::None.
    const char* format = nullptr;
    // Already text, numbers included, so a %d slot takes the digits as given, with no width or
    // sign handling of its own.
    QStringList particulars;
};

// Replaces each %s or %d, left to right, with the next particular. Any other %, or a placeholder
// after the particulars have run out, is copied as it stands. For example, "Port %s: %s" with
// {"/dev/ttyUSB0"} gives "Port /dev/ttyUSB0: %s". Inserted particulars are never scanned again, so
// a "%s" inside a program or device name stays literal.
QString Filled(const QString& format, const QStringList& particulars)
{
    QString text;
    // Index of the next particular to insert; it only grows.
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i)
    {
        if (format[i] == QLatin1Char('%') && i + 1 < format.size() &&
            (format[i + 1] == QLatin1Char('s') || format[i + 1] == QLatin1Char('d')) &&
            next < particulars.size())
        {
            text += particulars[next++];
            // Skips the letter after % so that it is not copied as well.
            ++i;
        }
        else
            text += format[i];
    }
    return text;
}

// In the program's language: the translation's words when it knows the format.
QString Shown(const Phrase& phrase)
{
    if (phrase.format == nullptr)
        return {};
    // Only the format is translated, before the particulars go in, so a translation has to keep
    // the placeholders in their original order.
    return Filled(Tr::tr(phrase.format), phrase.particulars);
}

std::string Russian(const Phrase& phrase)
{
    if (phrase.format == nullptr)
        return {};
    // The source format is used untranslated, so these lines read the same whatever language is
    // installed.
    return Filled(QString::fromUtf8(phrase.format), phrase.particulars).toStdString();
}

QString Number(long long value)
{
    return QString::number(value);
}

QString Utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The system's words for an error number (the C library's, in English), with the number.
QString ErrnoText(int error)
{
    // The generic_category message for the number, followed by the number itself. For error 13
    // that is the message and then " (errno 13)".
    return Utf8(std::generic_category().message(error) + " (errno " + std::to_string(error) +
                ")");
}

Phrase StatusPhrase(link::LinkStatus status)
{
    using S = link::LinkStatus;
    // Each listed status has a fixed text with no particulars. A value outside them falls out of
    // the switch to the unknown-status format, which is filled with its numeric code from
    // LinkStatusCode.
    switch (status)
    {
    case S::Init:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Инициализация"), {}};
    case S::Connecting:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Подключение"), {}};
    case S::Identifying:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Идентификация"), {}};
    case S::WritingParameters:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Запись параметров"), {}};
    case S::LoadingParameters:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Загрузка параметров"), {}};
    case S::ReadingCalibration:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Чтение градуировки"), {}};
    case S::ReadingPoints:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Чтение градуировочных точек"), {}};
    case S::WritingCalibration:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Запись градуировки"), {}};
    case S::WritingPoints:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Запись градуировочных точек"), {}};
    case S::Idle:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Ожидание"), {}};
    case S::DropReads:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Отмена чтения"), {}};
    case S::Sending:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Отправка команды"), {}};
    case S::Reading:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Чтение команды"), {}};
    case S::NoResponse:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Устройство не отвечает"), {}};
    case S::PortError:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Ошибка подключения порта"), {}};
    case S::OldFirmware:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Версия прошивки старая"), {}};
    case S::ThreadError:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Ошибка создания треда"), {}};
    }
    // A number no status has (made by a caller from a number).
    return {QT_TRANSLATE_NOOP("Dorvane::Core", "Неизвестный статус %d"),
            {Number(link::LinkStatusCode(status))}};
}

// Gives a bare format with no particulars. None, and any value outside the listed enumerators,
// give null and therefore an empty text.
const char* ReasonFormat(link::WriteReason reason)
{
    using R = link::WriteReason;
    switch (reason)
    {
    case R::None:
        return nullptr;
    case R::NewConnection:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "прервано новым подключением");
    case R::NoLink:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "нет связи с прибором");
    case R::OldFirmware:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "прошивка прибора слишком старая для записи");
    case R::NotIdentified:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "прибор не опознан");
    case R::CheckFailed:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "прибор не ответил на проверку перед записью");
    case R::OtherGauge:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "отвечает другой прибор");
    case R::Refused:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "прибор отклонил запись");
    case R::Differs:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "после записи в приборе другие значения");
    case R::NoAnswerAtNewAddress:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "прибор не ответил по новому адресу");
    case R::OtherAtNewAddress:
        return QT_TRANSLATE_NOOP("Dorvane::Core", "по новому адресу отвечает другой прибор");
    }
    return nullptr;
}

// The path and the errno text are made for every kind, but only formats with %s slots use them. In
// every format the first %s takes the path and a second one the errno text.
Phrase PortErrorPhrase(const link::PortError& e)
{
    using K = link::PortErrorKind;
    const QString path = Utf8(e.path);
    const QString why = ErrnoText(e.error);
    switch (e.kind)
    {
    // No error gives a phrase with a null format, so the resulting text is empty.
    case K::None:
        return {};
    case K::NoDevice:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "порт не выбран"), {}};
    case K::NoPath:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт не выбран"), {}};
    case K::NotOpen:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт не открыт"), {}};
    case K::WakeEvent:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s: не удалось создать событие пробуждения: %s"),
                {path, why}};
    case K::Busy:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: занят другой программой"), {path}};
    case K::Open:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся открыть: %s"), {path, why}};
    case K::Exclusive:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s: не удаётся получить монопольный доступ: %s"),
                {path, why}};
    case K::Lock:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся заблокировать: %s"),
                {path, why}};
    case K::NotSerial:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не является последовательным портом: %s"),
                {path, why}};
    case K::Baud:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: скорость 1200 бод не поддерживается"),
                {path}};
    case K::LineSettings:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся задать параметры линии: %s"),
                {path, why}};
    case K::LineSettingsRefused:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s: не принимает параметры линии 1200 бод, 8 бит, "
                                  "нечётность, 1 стоп-бит"),
                {path}};
    case K::Dtr:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся установить DTR: %s"),
                {path, why}};
    case K::Rts:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся сбросить RTS: %s"),
                {path, why}};
    case K::WriteTimeout:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s: кадр не передан целиком за отведённое время"),
                {path}};
    case K::Write:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: ошибка передачи: %s"), {path, why}};
    case K::Wait:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: ошибка ожидания: %s"), {path, why}};
    case K::Disconnected:
        // With error 0 the wording without the errno text is chosen, so no "(errno 0)" reaches the
        // user or the log.
        if (e.error == 0)
            return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: устройство отключено"), {path}};
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: устройство отключено: %s"),
                {path, why}};
    }
    return {};
}

// Device, PID and group are formatted up front. Each kind picks which of them its format takes,
// and each particulars list follows the order of its format's %s and %d slots, not the order of
// the fields.
Phrase AdvicePhrase(const link::AdviceSentence& s)
{
    using K = link::AdviceKind;
    const QString device = Utf8(s.device);
    const QString pid = Number(s.pid);
    const QString group = Utf8(s.group);
    switch (s.kind)
    {
    case K::BrlttyHolds:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s держит служба брайлевского дисплея brltty (PID %d): "
                                  "она приняла USB-адаптер за брайлевский дисплей."),
                {device, pid}};
    case K::ModemManagerHolds:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s держит служба ModemManager (PID %d): она проверяет "
                                  "USB-адаптеры, принимая их за модемы."),
                {device, pid}};
    case K::OneOtherHolds:
    {
        // An empty holders list reads as a default PortHolder, whose name and pid then fill the
        // sentence.
        const link::PortHolder holder = s.holders.empty() ? link::PortHolder{} : s.holders[0];
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s держит программа «%s» (PID %d): закройте её."),
                {device, Utf8(holder.name), Number(holder.pid)}};
    }
    case K::OthersHold:
    {
        // Each holder becomes «name» (PID n), and the holders are joined by commas into one
        // particular. This list is built with QString::arg rather than Filled, so it fills the
        // format's second %s whole.
        QStringList list;
        for (const link::PortHolder& holder : s.holders)
            list << QStringLiteral("«%1» (PID %2)").arg(Utf8(holder.name)).arg(holder.pid);
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s держат программы %s: закройте их."),
                {device, list.join(QStringLiteral(", "))}};
    }
    case K::Busy:
        return {QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s занят другой программой."), {device}};
    // Here the PID comes before the device, matching the format's order of %d then %s.
    case K::BrlttyRuns:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Запущена служба брайлевского дисплея brltty (PID %d): "
                                  "возможно, порт держит она (проверить: «sudo fuser -v %s»)."),
                {pid, device}};
    case K::ModemManagerRuns:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Запущена служба ModemManager (PID %d): возможно, порт держит "
                                  "она (проверить: «sudo fuser -v %s»)."),
                {pid, device}};
    // The device fills the placeholders of both suggested commands.
    case K::FindOut:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Узнать какой: «sudo fuser -v %s» или «sudo lsof %s»; закройте "
                                  "её (терминал, вторую копию этой программы)."),
                {device, device}};
    case K::GoneWithBrltty:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Устройство %s не найдено, а служба брайлевского дисплея brltty "
                                  "запущена (PID %d): она могла забрать USB-адаптер себе "
                                  "(проверить: «journalctl -k | grep -i brltty»)."),
                {device, pid}};
    case K::BrlttyRemedy:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Если брайлевский дисплей не нужен, удалите службу: «sudo apt "
                                  "remove brltty». Иначе отключите её правило udev: «sudo ln -s "
                                  "/dev/null /etc/udev/rules.d/85-brltty.rules» и «sudo systemctl "
                                  "mask brltty-udev.service» (где такая служба есть). Затем "
                                  "переподключите модем."),
                {}};
    case K::ModemManagerRemedy:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Остановите её: «sudo systemctl stop ModemManager» (насовсем: "
                                  "«sudo systemctl disable --now ModemManager») или запретите ей "
                                  "этот адаптер правилом udev с ENV{ID_MM_DEVICE_IGNORE}=\"1\" и "
                                  "переподключите модем."),
                {}};
    case K::BrlttyHoldsShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s держит служба brltty (PID %d). Если брайлевский "
                                  "дисплей не нужен: «sudo apt remove brltty», затем "
                                  "переподключите модем."),
                {device, pid}};
    case K::ModemManagerHoldsShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s держит служба ModemManager (PID %d). Остановите её: "
                                  "«sudo systemctl stop ModemManager»."),
                {device, pid}};
    case K::BrlttyRunsShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s занят; возможно, его держит служба brltty (PID %d): "
                                  "«sudo apt remove brltty», затем переподключите модем."),
                {device, pid}};
    case K::ModemManagerRunsShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s занят; возможно, его держит служба ModemManager (PID "
                                  "%d): «sudo systemctl stop ModemManager»."),
                {device, pid}};
    case K::FindOutShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Порт %s занят другой программой: закройте её. Узнать какой: "
                                  "«sudo fuser -v %s»."),
                {device, device}};
    case K::GoneWithBrlttyShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Устройство %s не найдено; его могла забрать служба brltty (PID "
                                  "%d): «sudo apt remove brltty», затем переподключите модем."),
                {device, pid}};
    // The group name fills both the sentence and the usermod command.
    case K::NotInGroup:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Нет доступа к порту: пользователь не входит в группу %s. "
                                  "Выполните «sudo usermod -aG %s $USER» и войдите в систему "
                                  "заново."),
                {group, group}};
    case K::LogInAgain:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Нет доступа к порту: пользователь записан в группу %s, но этот "
                                  "сеанс её ещё не получил. Войдите в систему заново."),
                {group}};
    case K::GroupMayNot:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Нет доступа к порту %s: права устройства не дают открыть его "
                                  "ни группе %s, ни этому пользователю (проверить: «ls -l %s»)."),
                {device, group, device}};
    case K::InGroupStillDenied:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Нет доступа к порту %s, хотя у пользователя есть группа %s: "
                                  "доступ запрещает что-то ещё (проверить: «ls -l %s» и «getfacl "
                                  "%s»)."),
                {device, group, device, device}};
    case K::GroupMayNotShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Нет доступа к порту %s: права устройства не дают открыть его "
                                  "ни группе %s, ни этому пользователю."),
                {device, group}};
    case K::InGroupStillDeniedShort:
        return {QT_TRANSLATE_NOOP("Dorvane::Core",
                                  "Нет доступа к порту %s, хотя у пользователя есть группа %s."),
                {device, group}};
    }
    return {};
}

// Revisions count in tenths: softwareRev 23 and minimumRev 30 give "2.3" and "3.0" through integer
// division and remainder by 10.
Phrase FirmwarePhrase(const link::OldFirmwareNotice& notice)
{
    return {QT_TRANSLATE_NOOP("Dorvane::Core",
                              "Версия прошивки %d.%d не поддерживается.\n\nНеобходимо прошить "
                              "уровнемер версией %d.%d или боле новой."),
            {Number(notice.softwareRev / 10), Number(notice.softwareRev % 10),
             Number(notice.minimumRev / 10), Number(notice.minimumRev % 10)}};
}

// --- the log's own lines (Russian in every language, never translated) ---

std::string Dump(const link::LinkEvent& event)
{
    // The event's whole frame as FrameCodec's hex dump; the size is narrowed to int for that call.
    return link::FrameCodec::HexDump(event.frame.data(), static_cast<int>(event.frame.size()));
}

// Joins with a comma and a space in the given order: {"a","b"} gives "a, b", and an empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return out;
}

// "блок, точки 1, 2": what of a save differs.
std::string SaveDifferenceText(const std::vector<std::string>& differing)
{
    // Only "block" and names starting with "point " count; anything else is ignored, and point
    // numbers keep their order after "точки". For example, {"block","point 1","point 2"} gives
    // "блок, точки 1, 2", {"point 5"} gives "точки 5", and no matches give an empty string.
    std::string what;
    std::string points;
    for (const std::string& d : differing)
    {
        if (d == "block")
            what = "блок";
        else if (d.rfind("point ", 0) == 0)
            points += (points.empty() ? " " : ", ") + d.substr(6);
    }
    if (!points.empty())
        what += (what.empty() ? "точки" : ", точки") + points;
    return what;
}

// The Russian log line for the end of a write job. A confirmed job gets a fixed sentence; any
// other outcome gets a line built from the Russian write reason and, for parameters and
// calibration, from the items that differ.
std::string JobEndedLine(const link::LinkEvent& e)
{
    using base::FormatText;
    const bool confirmed = e.outcome == link::JobOutcome::Confirmed;
    const std::string reason = WriteReasonRussian(e.reason);
    switch (e.job)
    {
    case link::JobKind::WriteParams:
    {
        if (confirmed)
            return "Параметры записаны в прибор и проверены чтением";
        const std::string what = Joined(e.differing);
        // Differing parameter names follow the reason in parentheses, so names {"a","b"} add " (a,
        // b)". With no differing names only the reason is shown.
        return FormatText("Параметры не подтверждены прибором: %s",
                          (reason + (what.empty() ? "" : " (" + what + ")")).c_str());
    }
    case link::JobKind::WriteMessage:
        return confirmed ? "Сообщение записано в прибор и проверено чтением"
                         : FormatText("Сообщение не подтверждено прибором: %s", reason.c_str());
    case link::JobKind::ChangeAddress:
        return confirmed
                   ? FormatText("Адрес опроса %d записан в прибор: прибор отвечает по новому адресу",
                                e.address)
                   : FormatText("Адрес опроса %d не подтвержден: %s", e.address, reason.c_str());
    case link::JobKind::SaveCalibration:
        if (confirmed)
            return "Градуировка записана в прибор и проверена чтением";
        // Differing items, or a refusal, give the not-confirmed wording. When a refusal comes with
        // nothing differing, the reason stands after "отличаются". Every other failure is logged
        // as not written.
        if (!e.differing.empty() || e.outcome == link::JobOutcome::Refused)
            return FormatText("Градуировка не подтверждена прибором: отличаются %s",
                              e.differing.empty() ? reason.c_str()
                                                  : SaveDifferenceText(e.differing).c_str());
        return FormatText("Градуировка не записана: %s", reason.c_str());
    }
    // Reached only for a job value outside the listed kinds.
    return {};
}

std::string RewriteLine(const link::LinkEvent& e)
{
    using base::FormatText;
    switch (e.job)
    {
    case link::JobKind::WriteParams:
        return FormatText("Параметры в приборе отличаются от записанных (%s): запись %d из %d",
                          Joined(e.differing).c_str(), e.count, e.total);
    case link::JobKind::WriteMessage:
        return FormatText("Сообщение в приборе отличается от записанного: запись %d из %d",
                          e.count, e.total);
    case link::JobKind::ChangeAddress:
    // Address change and calibration save, like any unlisted job, get the calibration wording
    // below.
    case link::JobKind::SaveCalibration:
        break;
    }
    return FormatText("Градуировка в приборе отличается от записанной (%s): запись %d из %d",
                      SaveDifferenceText(e.differing).c_str(), e.count, e.total);
}

} // namespace

// Screen text in the installed language. LinkStatusRussian gives the same status for the log from
// the same phrase.
QString LinkStatusText(link::LinkStatus status)
{
    return Shown(StatusPhrase(status));
}

QString WriteReasonText(link::WriteReason reason)
{
    return Shown({ReasonFormat(reason), {}});
}

QString PortErrorText(const link::PortError& error)
{
    return Shown(PortErrorPhrase(error));
}

// Each sentence is translated on its own, then the sentences are joined by single spaces. Empty
// advice gives an empty string.
QString PortAdviceText(const std::vector<link::AdviceSentence>& advice)
{
    QStringList sentences;
    for (const link::AdviceSentence& sentence : advice)
        sentences << Shown(AdvicePhrase(sentence));
    return sentences.join(QLatin1Char(' '));
}

QString OldFirmwareText(const link::OldFirmwareNotice& notice)
{
    return Shown(FirmwarePhrase(notice));
}

// Puts the folder path into a two-line message; the line break is part of the format itself.
QString LogFolderErrorText(const std::string& folder)
{
    return Shown({QT_TRANSLATE_NOOP("Dorvane::Core", "Ошибка создания каталога %s\nНе получается "
                                                 "создать каталог для файла журнала"),
                  {Utf8(folder)}});
}

// The Russian forms share their phrases with the screen forms, so log and screen name the same
// particulars.
std::string LinkStatusRussian(link::LinkStatus status)
{
    return Russian(StatusPhrase(status));
}

std::string WriteReasonRussian(link::WriteReason reason)
{
    return Russian({ReasonFormat(reason), {}});
}

std::string PortErrorRussian(const link::PortError& error)
{
    return Russian(PortErrorPhrase(error));
}

// Joins like PortAdviceText but adds no leading space, so the first sentence starts the text.
std::string PortAdviceRussian(const std::vector<link::AdviceSentence>& advice)
{
    std::string text;
    for (const link::AdviceSentence& sentence : advice)
        text += (text.empty() ? "" : " ") + Russian(AdvicePhrase(sentence));
    return text;
}

std::string OldFirmwareRussian(const link::OldFirmwareNotice& notice)
{
    return Russian(FirmwarePhrase(notice));
}

// Only the first set flag in this order is named and the rest are dropped, so Parity and Frame
// together give only the parity text. Zero gives an empty string, and bits that none of the named
// flags cover give the catch-all text. Every non-empty text ends with a space.
std::string LineErrorRussian(unsigned errorBits)
{
    namespace E = link::LineError;
    if (errorBits == 0)
        return {};
    if (errorBits & E::InputOverflow)
        return "Переполнение входного буфера ";
    if (errorBits & E::Overrun)
        return "Переполнение буфера на один символ. Следующий байт будет потерян. ";
    if (errorBits & E::Parity)
        return "Аппаратная ошибка чётности. ";
    if (errorBits & E::Frame)
        return "Аппаратная ошибка кадра. ";
    if (errorBits & E::Break)
        return "Аппаратная ошибка обрыва. ";
    return "Какие-то другие ошибки. ";
}

// One Russian log line per link event. %2d pads command numbers to two characters, and a negative
// index means the command has no sub-index, so the shorter form is used.
std::string LinkLogLine(const link::LinkEvent& e)
{
    using base::FormatText;
    using K = link::LinkEventKind;
    const int command = e.command;
    switch (e.kind)
    {
    case K::Sent:
        // With a sub-index, command 155 with index 3 shows as "(155: 3)", because both numbers are
        // padded to width two.
        return e.index < 0 ? FormatText("Отправка (%2d) --> %s", command, Dump(e).c_str())
                           : FormatText("Отправка (%2d:%2d) --> %s", command,
                                        static_cast<int>(e.index), Dump(e).c_str());
    case K::Received:
        return FormatText("Получено (%2d) <-- %s [OK]", command, Dump(e).c_str());
    case K::Undecoded:
        return FormatText("Ошибка (%2d) <-- %s [OK]", command, Dump(e).c_str());
    case K::CheckByteFailed:
        return FormatText("Сбой КС  (%2d) <-- %s [сбой КС]", command, Dump(e).c_str());
    case K::Stray:
        return FormatText("Лишний ответ (%2d) <-- %s [не ожидался]", command, Dump(e).c_str());
    case K::OtherAddress:
        return FormatText("Ответ с чужим адресом (%2d) <-- %s [не принят]", command,
                          Dump(e).c_str());
    case K::GarbledRequest:
        // The gauge's code is shown as two hex digits, for example 0x0a.
        return FormatText("Прибор получил запрос с ошибкой (%2d) <-- %s [код 0x%02x]", command,
                          Dump(e).c_str(), e.code);
    case K::Refused:
        return e.index < 0 ? FormatText("Команда %d отклонена прибором: код %d", command, e.code)
                           : FormatText("Команда %d:%d отклонена прибором: код %d", command,
                                        static_cast<int>(e.index), e.code);
    case K::Warning:
        return FormatText("Команда %d выполнена с предупреждением прибора: код %d", command,
                          e.code);
    case K::GivenUp:
        // Here e.count is the number of failures in a row that led to skipping the command.
        return e.index < 0 ? FormatText("Команда %d пропущена: %d отказа подряд", command, e.count)
                           : FormatText("Команда %d:%d пропущена: %d отказа подряд", command,
                                        static_cast<int>(e.index), e.count);
    case K::OtherPoint:
        // Always about command 155: index is the point that was asked for, and count is the point
        // the gauge returned.
        return FormatText("Команда 155:%d: прибор ответил точкой %d", static_cast<int>(e.index),
                          e.count);
    case K::ReadAgain:
        return FormatText("Ответ (%d) проверяется повторным чтением", command);
    case K::ReadDisagrees:
        return FormatText("Ответ (%d) не совпал с предыдущим чтением", command);
    case K::ScanOtherAddress:
        return FormatText("Чужой ответ (%2d) <-- %s [не тот адрес]", command, Dump(e).c_str());
    case K::ScanCut:
        return FormatText("Ответ оборван (%2d) <-- %s [неполный]", command, Dump(e).c_str());
    case K::LineErrors:
        // The code field carries the line-error bits here, so zero bits give an empty string.
        return LineErrorRussian(static_cast<unsigned>(e.code));
    case K::PortOpenFailed:
        // Port failures reuse PortErrorRussian, so the log shows the same particulars as the
        // screen.
        return FormatText("Ошибка открытия порта: %s", PortErrorRussian(e.port).c_str());
    case K::PortLost:
        return FormatText("Связь с портом потеряна: %s", PortErrorRussian(e.port).c_str());
    case K::JobEnded:
        return JobEndedLine(e);
    case K::Rewrite:
        return RewriteLine(e);
    case K::SaveCutShort:
        return FormatText("Сохранение градуировки прервано: записано %d точек из %d", e.count,
                          e.total);
    case K::OtherGauge:
        // Both long addresses go through LongAddressText, the one found first and the expected one
        // second.
        return FormatText("По адресу опроса %d отвечает другой прибор (%s вместо %s): ничего не "
                          "записано, прибор читается заново",
                          e.address, link::LongAddressText(e.found).c_str(),
                          link::LongAddressText(e.expected).c_str());
    }
    // Only for an event kind outside the listed enumerators.
    return {};
}

} // namespace dorvane::core
