/*
 * Lists the link's fixed Russian texts under QT_TRANSLATE_NOOP so the translation tools collect
 * them in the LinkTexts context. LinkText translates one such text at run time by looking it up in
 * that context exactly as it stands. Nothing here reads the array; its entries only mark the
 * strings.
 */
#include "app/qt/LinkTexts.h"

#include <QCoreApplication>

namespace
{

// The link's fixed texts, for the translation (link/LinkStatus.cpp, link/HartLink.cpp): each
// is looked up as it stands.
[[maybe_unused]] constexpr const char* kLinkTexts[] = {
    // The statuses.
    QT_TRANSLATE_NOOP("LinkTexts", "Инициализация"),
    QT_TRANSLATE_NOOP("LinkTexts", "Подключение"),
    QT_TRANSLATE_NOOP("LinkTexts", "Идентификация"),
    QT_TRANSLATE_NOOP("LinkTexts", "Запись параметров"),
    QT_TRANSLATE_NOOP("LinkTexts", "Загрузка параметров"),
    QT_TRANSLATE_NOOP("LinkTexts", "Чтение градуировки"),
    QT_TRANSLATE_NOOP("LinkTexts", "Чтение градуировочных точек"),
    QT_TRANSLATE_NOOP("LinkTexts", "Запись градуировки"),
    QT_TRANSLATE_NOOP("LinkTexts", "Запись градуировочных точек"),
    QT_TRANSLATE_NOOP("LinkTexts", "Ожидание"),
    QT_TRANSLATE_NOOP("LinkTexts", "Отмена чтения"),
    QT_TRANSLATE_NOOP("LinkTexts", "Отправка команды"),
    QT_TRANSLATE_NOOP("LinkTexts", "Чтение команды"),
    QT_TRANSLATE_NOOP("LinkTexts", "Устройство не отвечает"),
    QT_TRANSLATE_NOOP("LinkTexts", "Ошибка подключения порта"),
    QT_TRANSLATE_NOOP("LinkTexts", "Версия прошивки старая"),
    QT_TRANSLATE_NOOP("LinkTexts", "Ошибка создания треда"),
    // Why a write was not confirmed.
    QT_TRANSLATE_NOOP("LinkTexts", "прервано новым подключением"),
    QT_TRANSLATE_NOOP("LinkTexts", "нет связи с прибором"),
    QT_TRANSLATE_NOOP("LinkTexts", "прибор не опознан"),
    QT_TRANSLATE_NOOP("LinkTexts", "прибор не ответил на проверку перед записью"),
    QT_TRANSLATE_NOOP("LinkTexts", "отвечает другой прибор"),
    QT_TRANSLATE_NOOP("LinkTexts", "прибор отклонил запись"),
    QT_TRANSLATE_NOOP("LinkTexts", "после записи в приборе другие значения"),
    QT_TRANSLATE_NOOP("LinkTexts", "прибор не ответил по новому адресу"),
    QT_TRANSLATE_NOOP("LinkTexts", "по новому адресу отвечает другой прибор"),
};

} // namespace

QString LinkText(const std::string& text)
{
    // An empty text comes back empty without a lookup.
    if (text.empty())
        return {};
    // A text with no translation comes back unchanged, because Qt's translate returns the source
    // text when it finds no match.
    return QCoreApplication::translate("LinkTexts", text.c_str());
}
