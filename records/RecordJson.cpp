/*
 * Builds the JSON of a gauge record: the identity bytes, the decoded texts and date, the final
 * assembly number, the origin, the parameters, the calibration block and the held points. Every
 * float goes through FloatJson, which writes a number that reads back to the same bits, or the bit
 * text when no number can. RecordJson gathers the parts under one object and RecordText prints it
 * indented. ParamsFromJson reads parameter values into a copy and commits them only when every key
 * and value passes. ParamsMissingFrom lists the names a given object leaves out.
 */
#include "records/RecordJson.h"

#include "core/Profile.h"
#include "link/Encodings.h"
#include "records/RecordFields.h"

#include <QJsonDocument>

#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace dorvane::records
{

namespace
{
bool SameBits(float a, float b)
{
    // The bits are compared, not the values, so 0 and -0 count as different.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The float's shortest text read back as a double, so 12.3f is written as 12.3 and not as
// 12.300000190734863; the exact double when the shortest text would not come back as the
// same float.
double NumberOf(float value)
{
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    // Starting from the exact value means that if from_chars reads nothing, the exact double is
    // what gets returned. For example, 12.3f gives the text "12.3", which reads back as the double
    // 12.3, which casts back to 12.3f, so 12.3 is written.
    double shortest = value;
    std::from_chars(text, written.ptr, shortest);
    // When the shortest text does not give back the same float bits, the exact widened double is
    // written instead.
    return SameBits(static_cast<float>(shortest), value) ? shortest : static_cast<double>(value);
}

QJsonArray ByteArray(const std::uint8_t* bytes, int count)
{
    QJsonArray array;
    for (int i = 0; i < count; ++i)
        array.append(bytes[i]);
    return array;
}

QString Text(const std::string& ascii)
{
    return QString::fromStdString(ascii);
}
} // namespace

QJsonValue FloatJson(float value)
{
    // A JSON number cannot hold an infinity or a NaN, and a negative zero would come back as 0, so
    // these values become the bit text.
    if (!NumberCarries(value))
        return QString::fromStdString(FloatBitsText(value));
    return NumberOf(value);
}

QJsonObject IdentificationJson(const link::DeviceImage& image)
{
    const link::DeviceIdentity& id = image.identity;
    QJsonObject identity;
    for (const auto& f : kIdentityBytes)
        identity.insert(QLatin1String(f.name), id.*f.member);
    identity.insert("deviceId", ByteArray(id.deviceId, 3));
    identity.insert("identityTail", ByteArray(id.identityTail, 3));
    // Holds only the identification. RecordJson adds the origin, the parameters, the calibration
    // and the points.
    return QJsonObject{
        {"identity", identity},
        {"message", Text(link::MessageText(image))},
        {"tag", Text(link::TagText(image))},
        {"descriptor", Text(link::DescriptorText(image))},
        {"date", Text(link::DateText(image.date))},
        {"finalAssemblyNumber", static_cast<qint64>(link::FinalAssemblyNumberValue(image))},
    };
}

QJsonObject ParamsJson(const link::DeviceParams& params)
{
    QJsonObject json;
    for (const auto& f : link::kParamFields)
        json.insert(QLatin1String(f.name), FloatJson(params.*f.member));
    return json;
}

QJsonObject CalibrationJson(const link::CalibrationBlock& block)
{
    QJsonObject json;
    for (const auto& f : link::kBlockBytes)
        json.insert(QLatin1String(f.name), block.*f.member);
    for (const auto& f : link::kBlockFloats)
        json.insert(QLatin1String(f.name), FloatJson(block.*f.member));
    return json;
}

QJsonArray PointsJson(const link::DeviceImage& image)
{
    QJsonArray points;
    // Only the held points are written, so the array length matches the block's pointCount
    // whenever that count is within the capacity. Reading a record requires exactly this match.
    for (int i = 0; i < PointsHeld(image); ++i)
    {
        QJsonObject point;
        for (const auto& f : link::kPointFloats)
            point.insert(QLatin1String(f.name), FloatJson(image.points[i].*f.member));
        points.append(point);
    }
    return points;
}

QJsonObject RecordJson(const GaugeRecord& record)
{
    QJsonObject json = IdentificationJson(record.image);
    json.insert("format", QLatin1String(kRecordFormat));
    json.insert("formatVersion", kRecordFormatVersion);
    json.insert("programVersion", Text(record.origin.programVersion));
    json.insert("savedAt", Text(record.origin.savedAt));
    json.insert("port", Text(record.origin.port));
    json.insert("pollingAddress", static_cast<qint64>(record.origin.pollingAddress));
    json.insert("params", ParamsJson(record.image.params));
    json.insert("calibration", CalibrationJson(record.image.calibration));
    json.insert("points", PointsJson(record.image));
    // simulated and mode are written together or not at all, which is how reading a record accepts
    // them.
    if (record.origin.simulated)
    {
        json.insert("simulated", true);
        json.insert("mode", QString::fromUtf8(core::kSimulatedProfileMark));
    }
    return json;
}

QByteArray RecordText(const GaugeRecord& record)
{
    return QJsonDocument(RecordJson(record)).toJson(QJsonDocument::Indented);
}

bool ParamsFromJson(const QJsonObject& json, link::DeviceParams& params, std::string& error)
{
    // Working on a copy leaves params untouched on failure. Fields absent from json keep their old
    // values.
    link::DeviceParams result = params;
    for (auto it = json.begin(); it != json.end(); ++it)
    {
        const RecordFloat<link::DeviceParams>* field = nullptr;
        for (const auto& f : link::kParamFields)
            if (it.key() == QLatin1String(f.name))
                field = &f;
        if (!field)
        {
            // An unknown key stops the reading at once. Keys already seen do not reach params.
            error = "unknown parameter \"" + it.key().toStdString() + "\"";
            return false;
        }
        // A non-number gives NaN here, but the isDouble test below is what rejects it.
        const double value = it.value().toDouble(std::nan(""));
        // The 3.4e38 bound keeps the cast to float within single range. For example, 1e39 is
        // rejected rather than stored.
        if (!it.value().isDouble() || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        {
            error = "parameter \"" + it.key().toStdString() + "\" needs a finite number";
            return false;
        }
        // The double is rounded to the nearest float, so a value such as 0.1 is stored as 0.1f.
        result.*field->member = static_cast<float>(value);
    }
    params = result;
    return true;
}

std::vector<std::string> ParamsMissingFrom(const QJsonObject& json)
{
    std::vector<std::string> missing;
    // The names are listed in kParamFields order, which is the order of the output.
    for (const auto& f : link::kParamFields)
        if (!json.contains(QLatin1String(f.name)))
            missing.emplace_back(f.name);
    return missing;
}

} // namespace dorvane::records
