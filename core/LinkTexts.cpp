#include "core/LinkTexts.h"

#include "core/Language.h"
#include "core/Tr.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <utility>
#include <vector>

namespace dorvane::core
{

namespace
{

// The link's fixed texts, for the translation (link/LinkStatus.cpp, link/HartLink.cpp): each
// is looked up as it stands.
[[maybe_unused]] constexpr const char* kLinkTexts[] = {
    // The statuses.
    QT_TRANSLATE_NOOP("Dorvane::Core", "Инициализация"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Подключение"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Идентификация"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Запись параметров"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Загрузка параметров"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Чтение градуировки"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Чтение градуировочных точек"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Запись градуировки"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Запись градуировочных точек"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Ожидание"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Отмена чтения"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Отправка команды"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Чтение команды"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Устройство не отвечает"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Ошибка подключения порта"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Версия прошивки старая"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Ошибка создания треда"),
    // Why a write was not confirmed.
    QT_TRANSLATE_NOOP("Dorvane::Core", "прервано новым подключением"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "нет связи с прибором"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "прошивка прибора слишком старая для записи"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "прибор не опознан"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "прибор не ответил на проверку перед записью"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "отвечает другой прибор"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "прибор отклонил запись"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "после записи в приборе другие значения"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "прибор не ответил по новому адресу"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "по новому адресу отвечает другой прибор"),
};

// The lower layers' messages with particulars, as printf formats (%s, %d) exactly as they are
// made; a message is read as one or more of them, a blank between two.
constexpr const char* kLinkMessages[] = {
    QT_TRANSLATE_NOOP("Dorvane::Core", "Неизвестный статус %d"),
    // Why the port did not open or was lost (link/SerialTransport.cpp, link/HartLink.cpp).
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт не выбран"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "порт не выбран"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт не открыт"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удалось создать событие пробуждения: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: занят другой программой"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся открыть: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся получить монопольный доступ: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся заблокировать: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не является последовательным портом: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: скорость 1200 бод не поддерживается"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся задать параметры линии: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s: не принимает параметры линии 1200 бод, 8 бит, нечётность, 1 "
                      "стоп-бит"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся установить DTR: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: не удаётся сбросить RTS: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: кадр не передан целиком за отведённое время"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: ошибка передачи: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: ошибка ожидания: %s"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: устройство отключено"),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s: устройство отключено: %s"),
    // Who holds the port and what to do (link/PortAdvice.cpp, its full advice).
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s держит служба брайлевского дисплея brltty (PID %d): она приняла "
                      "USB-адаптер за брайлевский дисплей."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s держит служба ModemManager (PID %d): она проверяет USB-адаптеры, "
                      "принимая их за модемы."),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s держит программа «%s» (PID %d): закройте её."),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s держат программы %s: закройте их."),
    QT_TRANSLATE_NOOP("Dorvane::Core", "Порт %s занят другой программой."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Запущена служба брайлевского дисплея brltty (PID %d): возможно, порт "
                      "держит она (проверить: «sudo fuser -v %s»)."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Запущена служба ModemManager (PID %d): возможно, порт держит она "
                      "(проверить: «sudo fuser -v %s»)."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Узнать какой: «sudo fuser -v %s» или «sudo lsof %s»; закройте её "
                      "(терминал, вторую копию этой программы)."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Устройство %s не найдено, а служба брайлевского дисплея brltty запущена "
                      "(PID %d): она могла забрать USB-адаптер себе (проверить: «journalctl -k "
                      "| grep -i brltty»)."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Если брайлевский дисплей не нужен, удалите службу: «sudo apt remove "
                      "brltty». Иначе отключите её правило udev: «sudo ln -s /dev/null "
                      "/etc/udev/rules.d/85-brltty.rules» и «sudo systemctl mask "
                      "brltty-udev.service» (где такая служба есть). Затем переподключите "
                      "модем."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Остановите её: «sudo systemctl stop ModemManager» (насовсем: «sudo "
                      "systemctl disable --now ModemManager») или запретите ей этот адаптер "
                      "правилом udev с ENV{ID_MM_DEVICE_IGNORE}=\"1\" и переподключите модем."),
    // A port refused for permission (link/PortAdvice.cpp).
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Нет доступа к порту: пользователь не входит в группу %s. Выполните «sudo "
                      "usermod -aG %s $USER» и войдите в систему заново."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Нет доступа к порту: пользователь записан в группу %s, но этот сеанс её ещё "
                      "не получил. Войдите в систему заново."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Нет доступа к порту %s: права устройства не дают открыть его ни группе %s, "
                      "ни этому пользователю (проверить: «ls -l %s»)."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Нет доступа к порту %s, хотя у пользователя есть группа %s: доступ "
                      "запрещает что-то ещё (проверить: «ls -l %s» и «getfacl %s»)."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Нет доступа к порту %s: права устройства не дают открыть его ни группе %s, "
                      "ни этому пользователю."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Нет доступа к порту %s, хотя у пользователя есть группа %s."),
    // The same advice cut short for the main window's strip (link/PortAdvice.cpp).
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s держит служба brltty (PID %d). Если брайлевский дисплей не нужен: "
                      "«sudo apt remove brltty», затем переподключите модем."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s держит служба ModemManager (PID %d). Остановите её: «sudo "
                      "systemctl stop ModemManager»."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s занят; возможно, его держит служба brltty (PID %d): «sudo apt "
                      "remove brltty», затем переподключите модем."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s занят; возможно, его держит служба ModemManager (PID %d): «sudo "
                      "systemctl stop ModemManager»."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Порт %s занят другой программой: закройте её. Узнать какой: «sudo fuser -v "
                      "%s»."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Устройство %s не найдено; его могла забрать служба brltty (PID %d): «sudo "
                      "apt remove brltty», затем переподключите модем."),
    // The firmware notice (link/HartLink.cpp) and the event log's folder (core/EventLog.h).
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Версия прошивки %d.%d не поддерживается.\n\nНеобходимо прошить уровнемер "
                      "версией %d.%d или боле новой."),
    QT_TRANSLATE_NOOP("Dorvane::Core",
                      "Ошибка создания каталога %s\nНе получается создать каталог для файла "
                      "журнала"),
};

// One of kLinkMessages as a pattern: its particulars caught in order. A %s at the very end
// takes the rest of the text (an error text has blanks in it); elsewhere it takes as little as
// the words after it allow.
struct MessagePattern
{
    QRegularExpression expression;
    const char* format;
};

std::vector<MessagePattern> MessagePatterns()
{
    std::vector<MessagePattern> patterns;
    for (const char* format : kLinkMessages)
    {
        const QString text = QString::fromUtf8(format);
        QString pattern;
        qsizetype literal = 0;
        static const QRegularExpression kField(QStringLiteral("%[sd]"));
        for (auto it = kField.globalMatch(text); it.hasNext();)
        {
            const QRegularExpressionMatch field = it.next();
            pattern +=
                QRegularExpression::escape(text.mid(literal, field.capturedStart() - literal));
            const bool last = field.capturedEnd() == text.size();
            pattern += field.captured() == QLatin1String("%d") ? QStringLiteral("(-?\\d+)")
                       : last                                  ? QStringLiteral("(.*)")
                                                               : QStringLiteral("(.*?)");
            literal = field.capturedEnd();
        }
        pattern += QRegularExpression::escape(text.mid(literal)) + QStringLiteral("(?= |\\z)");
        patterns.push_back({QRegularExpression(pattern), format});
    }
    return patterns;
}

// The translation of a format with the particulars put in its %s and %d in order; a null
// string when the translation does not know the format.
QString Translated(const char* format, const QRegularExpressionMatch& match)
{
    const QString translation = Tr::tr(format);
    if (translation == QString::fromUtf8(format))
        return {};
    QString text;
    int next = 1;
    for (qsizetype i = 0; i < translation.size(); ++i)
    {
        if (translation[i] == QLatin1Char('%') && i + 1 < translation.size() &&
            (translation[i + 1] == QLatin1Char('s') || translation[i + 1] == QLatin1Char('d')))
        {
            text += match.captured(next++);
            ++i;
        }
        else
            text += translation[i];
    }
    return text;
}

// The translation of the sentences of own from at on; null when they cannot all be read. A
// particular may take in blanks, so a match may swallow sentences of its own: at each place
// the sentence that ends first is tried first, the others when the rest cannot be read after
// it.
QString TranslatedFrom(const QString& own, qsizetype at,
                       const std::vector<MessagePattern>& patterns)
{
    std::vector<std::pair<qsizetype, QString>> readings; // where each sentence ends, in English
    for (const MessagePattern& p : patterns)
    {
        const QRegularExpressionMatch match =
            p.expression.match(own, at, QRegularExpression::NormalMatch,
                               QRegularExpression::AnchorAtOffsetMatchOption);
        if (match.hasMatch())
            readings.emplace_back(match.capturedEnd(), Translated(p.format, match));
    }
    std::stable_sort(readings.begin(), readings.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [end, sentence] : readings)
    {
        if (sentence.isNull())
            continue;
        if (end == own.size())
            return sentence;
        // The blank between two sentences.
        if (const QString rest = TranslatedFrom(own, end + 1, patterns); !rest.isNull())
            return sentence + QStringLiteral(" ") + rest;
    }
    return {};
}

} // namespace

QString LinkText(const std::string& text)
{
    if (text.empty())
        return {};
    return Tr::tr(text.c_str());
}

QString LinkMessageText(const std::string& text)
{
    const QString own = QString::fromStdString(text);
    if (InstalledLanguage() != Language::English || text.empty())
        return own;
    if (const QString fixed = LinkText(text); fixed != own)
        return fixed;
    static const std::vector<MessagePattern> patterns = MessagePatterns();
    const QString english = TranslatedFrom(own, 0, patterns);
    return english.isNull() ? own : english;
}

} // namespace dorvane::core
