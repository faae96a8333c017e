#pragma once

// A gauge record as one JSON object, and the JSON of its parts that the client prints on its
// own. Floats are written so that they read back bit for bit. Reading a record back, with
// every field checked: RecordRead.h.
//
// {
//     "format": "dorvane-gauge-record", "formatVersion": 1,
//     "programVersion": "0.5.0.1", "savedAt": "2026-12-17T10:04:31+03:00",
//     "port": "/dev/ttyUSB0", "pollingAddress": 0,
//     "identity": {"manufacturerId": 224, ..., "deviceId": [1, 146, 5], ...},
//     "message": "SIMULATED GAUGE                 ", "tag": "LT-101  ",
//     "descriptor": "DISPLACER LEVEL ", "date": "5.11.2023", "finalAssemblyNumber": 123456,
//     "params": {"displacerDiameter": 60, ...},
//     "calibration": {"pointCount": 8, ..., "K0": -4054, ...},
//     "points": [{"strainCode": 8000, "tempCode": 1400, "weight": 0, "pointReserved": 0}, ...]
// }
//
// A copy saved in practice on the simulated gauge also has "simulated": true and
// "mode": "ИМИТАЦИЯ".
//
// A float is a JSON number, except a value no JSON number carries (an infinity, a NaN, a
// negative zero): that is the text "0x" and the eight hexadecimal digits of its 32 bits.

#include "records/GaugeRecord.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <string>
#include <vector>

namespace dorvane::records
{

inline constexpr const char* kRecordFormat = "dorvane-gauge-record";
inline constexpr int kRecordFormatVersion = 1;

// A float as a record holds it (see above).
QJsonValue FloatJson(float value);
QJsonObject IdentificationJson(const link::DeviceImage& image); // identity and the texts
QJsonObject ParamsJson(const link::DeviceParams& params);
QJsonObject CalibrationJson(const link::CalibrationBlock& block);
// The points the calibration block counts (at most the 40 an image holds).
QJsonArray PointsJson(const link::DeviceImage& image);
QJsonObject RecordJson(const GaugeRecord& record);
// RecordJson as indented UTF-8 text.
QByteArray RecordText(const GaugeRecord& record);

// Copies the fields present in json into params. Every key must be one of the seven
// parameter names and every value a finite number; else false with the reason in error and
// params unchanged.
bool ParamsFromJson(const QJsonObject& json, link::DeviceParams& params, std::string& error);
// The parameter names json does not give, in the order of the output.
std::vector<std::string> ParamsMissingFrom(const QJsonObject& json);

} // namespace dorvane::records
