/*
 * Turns the JSON a dump printed into a DumpedGauge. DumpedGaugeFromJson first refuses a dump whose
 * unread list names the identity, calibration or points. ReadIdentity and ReadCalibration then
 * fill a local copy field by field through Whole, Byte and Single, which put the first failing
 * field's reason into error. The caller's gauge is assigned only when everything passed. Texts and
 * the assembly number listed as unread are skipped and keep their defaults.
 */
#include "cli/DumpCalibration.h"

#include "base/TextFormat.h"

#include <QJsonArray>

#include <cmath>
#include <initializer_list>

namespace dorvane::cli
{

namespace
{
// A whole number from lo to hi under key, or false with the reason.
bool Whole(const QJsonObject& json, const char* key, double lo, double hi, double& value,
           std::string& error)
{
    const QJsonValue v = json.value(QLatin1String(key));
    // The NaN default makes every range comparison fail for a missing or non-number value, besides
    // the isDouble test.
    value = v.toDouble(std::nan(""));
    // JSON numbers arrive as doubles, so the floor test refuses fractions: 2.5 fails, 2.0 passes.
    if (v.isDouble() && value >= lo && value <= hi && value == std::floor(value))
        return true;
    // error is written only on failure. For lo 0 and hi 255, %g prints "from 0 to 255".
    error = base::FormatText("\"%s\" needs a whole number from %g to %g", key, lo, hi);
    return false;
}

bool Byte(const QJsonObject& json, const char* key, std::uint8_t& value, std::string& error)
{
    double v = 0;
    if (!Whole(json, key, 0, 255, v, error))
        return false;
    // Whole has held v to 0..255 and whole, so the cast keeps its value.
    value = static_cast<std::uint8_t>(v);
    return true;
}

// A number the gauge keeps as a single.
bool Single(const QJsonObject& json, const char* key, float& value, std::string& error)
{
    const QJsonValue v = json.value(QLatin1String(key));
    const double d = v.toDouble(std::nan(""));
    // The bound lies just under float's largest value, so the cast cannot give infinity; 1e39 is
    // refused.
    if (v.isDouble() && std::isfinite(d) && std::fabs(d) <= 3.4e38)
    {
        value = static_cast<float>(d);
        return true;
    }
    error = base::FormatText("\"%s\" needs a finite number", key);
    return false;
}

bool Named(const QJsonArray& names, const char* name)
{
    // The test is an exact match against string elements. A missing unread entry reads as an empty
    // array, so then nothing counts as unread.
    return names.contains(QJsonValue(QLatin1String(name)));
}

bool ReadIdentity(const QJsonObject& json, const QJsonArray& unread,
                  certificate::CertificateIdentity& id, std::string& error)
{
    const QJsonObject identity = json.value("identity").toObject();
    const QJsonArray deviceId = identity.value("deviceId").toArray();
    if (!json.value("identity").isObject())
    {
        error = "no \"identity\" object";
        return false;
    }
    if (!Byte(identity, "manufacturerId", id.manufacturerId, error) ||
        !Byte(identity, "deviceType", id.deviceType, error) ||
        !Byte(identity, "softwareRev", id.softwareRev, error))
        return false;
    // Exactly three entries are required; any other length fails before a byte is stored.
    if (deviceId.size() != 3)
    {
        error = "\"deviceId\" needs three bytes";
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        // The -1 default puts a non-number below the range test.
        const double b = deviceId[i].toDouble(-1);
        if (!deviceId[i].isDouble() || b < 0 || b > 255 || b != std::floor(b))
        {
            error = "\"deviceId\" needs three bytes";
            return false;
        }
        id.deviceId[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(b);
    }
    // tag and descriptor share one rule: each must be a JSON string unless it is listed as unread.
    for (const auto& [key, text] : {std::pair{"tag", &id.tag}, {"descriptor", &id.descriptor}})
    {
        if (Named(unread, key))
            continue;
        if (!json.value(QLatin1String(key)).isString())
        {
            error = base::FormatText("\"%s\" needs a text", key);
            return false;
        }
        *text = json.value(QLatin1String(key)).toString().toStdString();
    }
    if (!Named(unread, "finalAssemblyNumber"))
    {
        double number = 0;
        // 16777215 is the largest three-byte value.
        if (!Whole(json, "finalAssemblyNumber", 0, 16777215, number, error))
            return false;
        id.finalAssemblyNumber = static_cast<std::uint32_t>(number);
    }
    return true;
}

bool ReadCalibration(const QJsonObject& json, certificate::CertificateCalibration& c,
                     std::string& error)
{
    // Both are checked before anything is read, and one message covers either being absent.
    if (!json.value("calibration").isObject() || !json.value("points").isArray())
    {
        error = "no \"calibration\" object or \"points\" list";
        return false;
    }
    const QJsonObject block = json.value("calibration").toObject();
    link::CalibrationBlock& b = c.block;
    if (!Byte(block, "pointCount", b.pointCount, error) ||
        !Byte(block, "calibDay", b.calibDay, error) ||
        !Byte(block, "calibMonth", b.calibMonth, error) ||
        !Byte(block, "calibYear", b.calibYear, error))
        return false;
    // The six singles are read in this order, and the first that is missing or not finite stops
    // the read.
    for (const auto& [key, value] : {std::pair{"maxDiscrepancy", &b.maxDiscrepancy},
                                     {"K0", &b.K0},
                                     {"K1", &b.K1},
                                     {"K2", &b.K2},
                                     {"K3", &b.K3},
                                     {"K4", &b.K4}})
        if (!Single(block, key, *value, error))
            return false;
    // Extra points past pointCount are allowed and ignored; only too few fail. For example,
    // pointCount 5 with four listed points is refused.
    const QJsonArray points = json.value("points").toArray();
    // The dump lists points up to the first one with both codes 0: a calibration holding such
    // a point before its last cannot be told whole from it.
    if (b.pointCount > link::kPointCapacity || points.size() < b.pointCount)
    {
        error = base::FormatText("the calibration counts %d points, the file lists %d",
                                 b.pointCount, static_cast<int>(points.size()));
        return false;
    }
    for (int i = 0; i < b.pointCount; ++i)
    {
        // A non-object entry becomes an empty object, so its strainCode fails with the point's
        // number in front.
        const QJsonObject p = points[i].toObject();
        link::DevicePoint point;
        if (!Single(p, "strainCode", point.strainCode, error) ||
            !Single(p, "tempCode", point.tempCode, error) ||
            !Single(p, "weight", point.weight, error))
        {
            // Points are numbered from 1 here, so a bad third entry reads "point 3: ...".
            error = base::FormatText("point %d: ", i + 1) + error;
            return false;
        }
        c.points.push_back(point);
    }
    // known is set only after every point has passed.
    c.known = true;
    return true;
}
} // namespace

bool DumpedGaugeFromJson(const QJsonObject& json, DumpedGauge& gauge, std::string& error)
{
    // A missing unread list reads as empty.
    const QJsonArray unread = json.value("unread").toArray();
    for (const char* part : {"identity", "calibration", "points"})
        if (Named(unread, part))
        {
            error = base::FormatText("the gauge's %s was not read when the file was made (see "
                                     "\"unread\")",
                                     part);
            return false;
        }
    // Everything is filled into a local object and moved out only on success, so gauge is
    // untouched on any failure.
    DumpedGauge out;
    if (!ReadIdentity(json, unread, out.identity, error) ||
        !ReadCalibration(json, out.calibration, error))
        return false;
    gauge = std::move(out);
    return true;
}

bool SameGauge(const certificate::CertificateIdentity& a, const certificate::CertificateIdentity& b)
{
    // Tag, descriptor, revision and assembly number are not compared, so a renamed gauge still
    // counts as the same one.
    return a.manufacturerId == b.manufacturerId && a.deviceType == b.deviceType &&
           a.deviceId == b.deviceId;
}

} // namespace dorvane::cli
