#pragma once

#include <cstdint>
#include <string>

// The link's status codes, as the main window shows them.
enum LinkStatus : std::int32_t
{
    StatusInit = 0,
    StatusConnecting = 1,
    StatusIdentifying = 2,
    StatusWritingParameters = 3,
    StatusLoadingParameters = 4,
    StatusReadingCalibration = 5,
    StatusReadingPoints = 6,
    StatusWritingCalibration = 7,
    StatusWritingPoints = 8,
    StatusIdle = 10,
    StatusDropReads = 11,
    StatusSending = 12,
    StatusReading = 13,
    StatusNoResponse = 91,
    StatusPortError = 92,
    StatusOldFirmware = 93,
    StatusThreadError = 94,
};

// What the main window and the client show: the code's own text, else "Неизвестный статус %d".
std::string LinkStatusText(std::int32_t code);
