#include "link/LinkStatus.h"

#include <cstdio>

namespace
{
constexpr const char* kUnknownStatusFormat = "Неизвестный статус %d";

// The code's own text, or nullptr for codes without one.
const char* LinkStatusOwnText(std::int32_t code)
{
    switch (code)
    {
    case StatusInit:
        return "Инициализация";
    case StatusConnecting:
        return "Подключение";
    case StatusIdentifying:
        return "Идентификация";
    case StatusWritingParameters:
        return "Запись параметров";
    case StatusLoadingParameters:
        return "Загрузка параметров";
    case StatusReadingCalibration:
        return "Чтение градуировки";
    case StatusReadingPoints:
        return "Чтение градуировочных точек";
    case StatusWritingCalibration:
        return "Запись градуировки";
    case StatusWritingPoints:
        return "Запись градуировочных точек";
    case StatusIdle:
        return "Ожидание";
    case StatusDropReads:
        return "Отмена чтения";
    case StatusSending:
        return "Отправка команды";
    case StatusReading:
        return "Чтение команды";
    case StatusNoResponse:
        return "Устройство не отвечает";
    case StatusPortError:
        return "Ошибка подключения порта";
    case StatusOldFirmware:
        return "Версия прошивки старая";
    case StatusThreadError:
        return "Ошибка создания треда";
    default:
        return nullptr;
    }
}
} // namespace

std::string LinkStatusText(std::int32_t code)
{
    if (const char* own = LinkStatusOwnText(code))
        return own;
    char text[64];
    std::snprintf(text, sizeof text, kUnknownStatusFormat, static_cast<int>(code));
    return text;
}
