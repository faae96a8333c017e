#pragma once

// The record of one gauge: everything the program reads from it (identity, message, tag,
// descriptor, date, final assembly number, the seven parameters, the calibration block and
// its points) with the program, the time, the port and the polling address it was read
// with, as one JSON object. dorvane-cli dump prints it; a backup file holds it; restore and
// compare read it back. Floats are written so that they read back bit for bit.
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
// A float is a JSON number, except a value no JSON number carries (an infinity, a NaN, a
// negative zero): that is the text "0x" and the eight hexadecimal digits of its 32 bits.

#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "link/ParamFields.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace dorvane::records
{

inline constexpr const char* kRecordFormat = "dorvane-gauge-record";
inline constexpr int kRecordFormatVersion = 1;
inline constexpr std::size_t kRecordFileLimit = 1024 * 1024;

// Where and when a record was read.
struct RecordOrigin
{
    std::string programVersion;
    std::string savedAt; // local time, ISO 8601 with its offset from UTC
    std::string port;
    std::uint32_t pollingAddress = 0;

    bool operator==(const RecordOrigin&) const = default;
};

struct GaugeRecord
{
    // The live readings are no part of a record; points from pointCount on stay zero.
    link::DeviceImage image;
    RecordOrigin origin;
};

// This program, the time now, and the port and address given.
RecordOrigin OriginNow(const std::string& port, std::uint32_t pollingAddress);

// --- writing ---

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

// The parts of a record that were not read from the gauge in this connection, by their names
// in the record: "identity", "message", "tag", "descriptor", "date", "finalAssemblyNumber",
// "params", "calibration", "points". The points are unread with the block, which says how
// many there are, and when it counts more than the 40 the program reads.
std::vector<std::string> RecordPartsUnread(const link::ImageParts& read,
                                           const link::DeviceImage& image);

// --- reading ---

// Why a text or file is no record this program can use, in the client's English and the
// windows' Russian.
struct RecordProblem
{
    std::string en;
    std::string ru;
};

// Every field must be there with a value it can hold (bytes 0 to 255, floats within single
// precision, at most 40 points, texts of the gauge's characters and lengths); no other field
// may be. A dump that lists parts under "unread" is refused: it does not hold the whole gauge.
std::optional<GaugeRecord> RecordFromJson(const QByteArray& text, RecordProblem& problem);

enum class RecordFileResult
{
    Read,
    Failed,      // see problem
    Interrupted, // interrupted became true while it was read
};

// A regular file of at most kRecordFileLimit bytes (a named pipe or a device is refused at
// once), read and checked by RecordFromJson.
RecordFileResult ReadRecordFile(const std::string& path, const std::atomic<bool>& interrupted,
                                GaugeRecord& record, RecordProblem& problem);

// Copies the fields present in json into params. Every key must be one of the seven
// parameter names and every value a finite number; else false with the reason in error and
// params unchanged.
bool ParamsFromJson(const QJsonObject& json, link::DeviceParams& params, std::string& error);
// The parameter names json does not give, in the order of the output.
std::vector<std::string> ParamsMissingFrom(const QJsonObject& json);

// --- comparing ---

enum class RecordPart
{
    Identity,
    Message,
    TagDescriptorDate,
    FinalAssemblyNumber,
    Params,
    Calibration,
    Points,
};

// One field whose values differ: "identity.deviceId", "message", "params.displacerMass",
// "calibration.K0", "points[3].weight"; or, when the second side's part was not read, the
// part's name alone ("params", "calibration", "points", "tagDescriptorDate", ...).
struct RecordDifference
{
    RecordPart part;
    std::string field;
    std::string first;  // the value as text; "" for a point the side does not hold
    std::string second; // "" also when secondUnread
    bool secondUnread = false;

    bool operator==(const RecordDifference&) const = default;
};

// Every field of first and second that differs, in the record's order. Floats are compared
// bit for bit. Parts not marked in secondRead give one difference each, marked unread.
std::vector<RecordDifference> CompareImages(const link::DeviceImage& first,
                                            const link::DeviceImage& second,
                                            const link::ImageParts& secondRead);
// Both sides whole (two records).
std::vector<RecordDifference> CompareImages(const link::DeviceImage& first,
                                            const link::DeviceImage& second);

// Whether a restore can write the part (parameters, message, calibration block and points);
// the identity, tag, descriptor, date and final assembly number it cannot.
bool RestoreWritesPart(RecordPart part);

// Every part of a record marked read (for CompareImages against another record).
link::ImageParts WholeRecordParts(const link::DeviceImage& image);

// "01 92 05"
std::string GaugeIdText(const link::DeviceIdentity& identity);

// The floats of each part under the record's names, in the record's order: what a record
// holds of the parameters, the calibration block and a point.
template <class Part> using RecordFloat = link::FloatField<Part>;
std::span<const RecordFloat<link::DeviceParams>> ParamFloats();
std::span<const RecordFloat<link::CalibrationBlock>> BlockFloats();
std::span<const RecordFloat<link::DevicePoint>> PointFloats();

} // namespace dorvane::records
