#include "link/LinkStatus.h"

#include <cstdio>
#include <ostream>

namespace dorvane::link
{

namespace
{
constexpr const char* kUnknownStatusFormat = "Неизвестный статус %d";

// The status's own text, or nullptr for a value without one.
const char* LinkStatusOwnText(LinkStatus status)
{
    switch (status)
    {
    case LinkStatus::Init:
        return "Инициализация";
    case LinkStatus::Connecting:
        return "Подключение";
    case LinkStatus::Identifying:
        return "Идентификация";
    case LinkStatus::WritingParameters:
        return "Запись параметров";
    case LinkStatus::LoadingParameters:
        return "Загрузка параметров";
    case LinkStatus::ReadingCalibration:
        return "Чтение градуировки";
    case LinkStatus::ReadingPoints:
        return "Чтение градуировочных точек";
    case LinkStatus::WritingCalibration:
        return "Запись градуировки";
    case LinkStatus::WritingPoints:
        return "Запись градуировочных точек";
    case LinkStatus::Idle:
        return "Ожидание";
    case LinkStatus::DropReads:
        return "Отмена чтения";
    case LinkStatus::Sending:
        return "Отправка команды";
    case LinkStatus::Reading:
        return "Чтение команды";
    case LinkStatus::NoResponse:
        return "Устройство не отвечает";
    case LinkStatus::PortError:
        return "Ошибка подключения порта";
    case LinkStatus::OldFirmware:
        return "Версия прошивки старая";
    case LinkStatus::ThreadError:
        return "Ошибка создания треда";
    default:
        return nullptr;
    }
}
} // namespace

std::string LinkStatusText(LinkStatus status)
{
    if (const char* own = LinkStatusOwnText(status))
        return own;
    char text[64];
    std::snprintf(text, sizeof text, kUnknownStatusFormat,
                  static_cast<int>(LinkStatusCode(status)));
    return text;
}

std::ostream& operator<<(std::ostream& out, LinkStatus status)
{
    return out << LinkStatusCode(status);
}

} // namespace dorvane::link
