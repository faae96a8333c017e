#include "cli/ImageJson.h"

#include <algorithm>

#include <QJsonArray>

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <iterator>

namespace
{
// The float's shortest text read back as a double, so 12.3f prints as 12.3 and not as
// 12.300000190734863.
double Shortest(float value)
{
    if (!std::isfinite(value))
        return static_cast<double>(value);
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), value);
    double result = value;
    std::from_chars(text, written.ptr, result);
    return result;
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

struct ParamField
{
    const char* name;
    float DeviceParams::*member;
};

const ParamField kParamFields[] = {
    {"displacerDiameter", &DeviceParams::displacerDiameter},
    {"displacerMass", &DeviceParams::displacerMass},
    {"displacerLength", &DeviceParams::displacerLength},
    {"liquidDensity", &DeviceParams::liquidDensity},
    {"gasDensity", &DeviceParams::gasDensity},
    {"level0Weight", &DeviceParams::level0Weight},
    {"level100Weight", &DeviceParams::level100Weight},
};
} // namespace

QJsonObject IdentificationJson(const DeviceImage& image)
{
    const DeviceIdentity& id = image.identity;
    QJsonObject identity{
        {"manufacturerId", id.manufacturerId},
        {"deviceType", id.deviceType},
        {"requestPreambles", id.requestPreambles},
        {"universalRev", id.universalRev},
        {"deviceRev", id.deviceRev},
        {"softwareRev", id.softwareRev},
        {"hardwareRev", id.hardwareRev},
        {"deviceFlags", id.deviceFlags},
        {"deviceId", ByteArray(id.deviceId, 3)},
        {"identityTail", ByteArray(id.identityTail, 3)},
    };
    return QJsonObject{
        {"identity", identity},
        {"message", Text(MessageText(image))},
        {"tag", Text(TagText(image))},
        {"descriptor", Text(DescriptorText(image))},
        {"date", Text(DateText(image.date))},
        {"finalAssemblyNumber", static_cast<qint64>(FinalAssemblyNumberValue(image))},
    };
}

QJsonObject ParamsJson(const DeviceParams& params)
{
    QJsonObject json;
    for (const ParamField& f : kParamFields)
        json.insert(QString::fromLatin1(f.name), Shortest(params.*f.member));
    return json;
}

QJsonObject CalibrationJson(const CalibrationBlock& b)
{
    return QJsonObject{
        {"pointCount", b.pointCount},
        {"header1", b.header1},
        {"header2", b.header2},
        {"calibDay", b.calibDay},
        {"calibMonth", b.calibMonth},
        {"calibYear", b.calibYear},
        {"maxDiscrepancy", Shortest(b.maxDiscrepancy)},
        {"blockReserved", Shortest(b.blockReserved)},
        {"K0", Shortest(b.K0)},
        {"K1", Shortest(b.K1)},
        {"K2", Shortest(b.K2)},
        {"K3", Shortest(b.K3)},
        {"K4", Shortest(b.K4)},
        {"auxValue0", Shortest(b.auxValue0)},
        {"auxValue1", Shortest(b.auxValue1)},
        {"auxValue2", Shortest(b.auxValue2)},
    };
}

QJsonArray PointsJson(const DeviceImage& image)
{
    // Every point the block counts, a zero one among them included.
    QJsonArray points;
    const int count = std::min<int>(image.calibration.pointCount, kPointCapacity);
    for (int i = 0; i < count; ++i)
    {
        const DevicePoint& p = image.points[i];
        points.append(QJsonObject{
            {"strainCode", Shortest(p.strainCode)},
            {"tempCode", Shortest(p.tempCode)},
            {"weight", Shortest(p.weight)},
            {"pointReserved", Shortest(p.pointReserved)},
        });
    }
    return points;
}

QJsonObject FullImageJson(const DeviceImage& image)
{
    QJsonObject json = IdentificationJson(image);
    json.insert("params", ParamsJson(image.params));
    json.insert("calibration", CalibrationJson(image.calibration));
    json.insert("points", PointsJson(image));
    return json;
}

bool ParamsFromJson(const QJsonObject& json, DeviceParams& params, std::string& error)
{
    DeviceParams result = params;
    for (auto it = json.begin(); it != json.end(); ++it)
    {
        const ParamField* field = nullptr;
        for (const ParamField& f : kParamFields)
            if (it.key() == QLatin1String(f.name))
                field = &f;
        if (!field)
        {
            error = "unknown parameter \"" + it.key().toStdString() + "\"";
            return false;
        }
        const double value = it.value().toDouble(std::nan(""));
        if (!it.value().isDouble() || !std::isfinite(value) || std::fabs(value) > 3.4e38)
        {
            error = "parameter \"" + it.key().toStdString() + "\" needs a finite number";
            return false;
        }
        result.*field->member = static_cast<float>(value);
    }
    params = result;
    return true;
}

std::vector<std::string> ParamsMissingFrom(const QJsonObject& json)
{
    std::vector<std::string> missing;
    for (const ParamField& f : kParamFields)
        if (!json.contains(QLatin1String(f.name)))
            missing.emplace_back(f.name);
    return missing;
}

std::vector<std::string> UnreadParts(const ImageParts& read, const DeviceImage& image,
                                     const PrintedParts& printed)
{
    std::vector<std::string> unread;
    const auto check = [&unread](bool wasRead, std::initializer_list<const char*> names)
    {
        if (!wasRead)
            unread.insert(unread.end(), names.begin(), names.end());
    };
    if (printed.identification)
    {
        check(read.identity, {"identity"});
        check(read.message, {"message"});
        check(read.tagDescriptorDate, {"tag", "descriptor", "date"});
        check(read.finalAssemblyNumber, {"finalAssemblyNumber"});
    }
    else if (printed.message)
    {
        check(read.message, {"message"});
    }
    if (printed.params)
        check(read.params, {"params"});
    if (printed.calibration)
    {
        check(read.calibration, {"calibration"});
        check(read.calibration && read.PointsRead(image.calibration.pointCount), {"points"});
    }
    return unread;
}

QJsonArray RefusalsJson(const std::vector<WriteRefusal>& refusals)
{
    QJsonArray array;
    for (const WriteRefusal& r : refusals)
    {
        QJsonObject refusal{{"command", r.command}, {"responseCode", r.code}};
        if (r.index >= 0)
            refusal.insert("index", r.index);
        array.append(refusal);
    }
    return array;
}
