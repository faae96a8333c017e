#pragma once

namespace dorvane::calib::ui
{

// Control ids of the calibration dialog. Every control carries its id as its object name
// (QString::number(id)), so the main window and the tests find a control by these numbers.

namespace calib_ids
{
inline constexpr int kClose = 2;            // "Закрыть"
inline constexpr int kWeight = 1003;        // weight from the live codes
inline constexpr int kLevelMm = 1016;       // level height
inline constexpr int kLevelPercent = 1017;  // level in percent
inline constexpr int kCurrent = 1018;       // loop current
inline constexpr int kStrainCode = 1020;    // live strain-gauge code
inline constexpr int kTempCode = 1023;      // live temperature code
inline constexpr int kPointList = 1024;     // the point list
inline constexpr int kTemperature = 1025;   // live temperature
inline constexpr int kSave = 1027;          // "Сохранить градуировку"
inline constexpr int kReset = 1028;         // "Сбросить градуировку"
inline constexpr int kRemove = 1029;        // "Удалить точку"
inline constexpr int kClipboard = 1030;     // "В буфер обмена"
inline constexpr int kK0 = 1035;            // K0..K4 at 1035..1039
inline constexpr int kStrainPane = 1040;    // placeholder under the strain chart
inline constexpr int kTempPane = 1041;      // placeholder under the temperature chart
inline constexpr int kFirstWeightButton = 1042; // weight buttons 0..19 at 1042..1061
inline constexpr int kWeightButtonCount = 20;
inline constexpr int kStrainChart = 2034;
inline constexpr int kTempChart = 2035;
// Dynamic property holding a control's id.
inline constexpr const char* kControlIdProperty = "controlId";
// Not in the original template: the line under the list that says the gauge is full.
inline constexpr int kPointLimitNote = 2036;
// Not in the original template either: the certificate button and the CSV recording switch.
inline constexpr int kCertificate = 2037; // "Сертификат…"
inline constexpr int kRecordCsv = 2038;   // "Запись в CSV"
// The checks against reference weights: the mode switch and the register's dialog.
inline constexpr int kCheckMode = 2039; // "Проверка"
inline constexpr int kWeights = 2040;   // "Гири и допуск…"
} // namespace calib_ids

} // namespace dorvane::calib::ui
