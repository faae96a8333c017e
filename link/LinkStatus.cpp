#include "link/LinkStatus.h"

#include <cstdio>

namespace
{
// The unknown-status text is kept exactly as the program has always shown it.
constexpr const char* kUnknownStatusFormat = "Неизветсный статус %d";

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
    case StatusLoadingParameters:
        return "Загрузка параметров";
    case StatusReadingCalibration:
        return "Чтение градуировки";
    case StatusReadingPoints:
        return "Чтение градуировочных точек";
    case StatusIdle:
        return "Ожидание";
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
