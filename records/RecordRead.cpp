/*
 * Reads a gauge record back from JSON text with every field checked, and returns the record or the
 * first problem found, given in English and in Russian. RecordFromJson first refuses text that is
 * not JSON, lacks the format mark, has another format version or lists unread parts. Then one
 * FieldReader walks the top-level keys and each part in record order inside a single && chain, so
 * the first failing check stops the rest and its problem is the one reported. The final assembly
 * number and the three packed texts are stored into the image only after every check passes.
 * ReadRecordFile loads the file under a size limit and an interrupt flag, parses it, and puts the
 * path in front of any problem.
 */
#include "records/RecordRead.h"

#include "base/InputFile.h"
#include "base/TextFormat.h"
#include "link/Encodings.h"
#include "link/FrameLimits.h"
#include "records/RecordFields.h"
#include "records/RecordJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dorvane::records
{

namespace
{
// The final assembly number fills three bytes, so it must fit 24 bits.
constexpr std::int64_t kMaxFinalAssemblyNumber = 0xFFFFFF;

// Reads a record's fields one by one; the first problem is kept and ends the reading.
class FieldReader
{
public:
    // Only the first failure is kept. failed stops later Fail calls from overwriting it.
    RecordProblem problem;
    bool failed = false;

    // Returns false so that a check can end with return Fail(...).
    bool Fail(std::string en, std::string ru)
    {
        if (!failed)
            problem = {std::move(en), std::move(ru)};
        failed = true;
        return false;
    }

    // The object holds each of names and nothing else.
    bool Keys(const QJsonObject& object, const std::string& prefix,
              const std::vector<std::string>& names)
    {
        // Missing names are reported before unknown ones. An object lacking "tag" and holding
        // "extra" reports the missing "tag". prefix makes nested names read as
        // "identity.deviceId".
        for (const std::string& name : names)
            if (!object.contains(QString::fromStdString(name)))
                return Fail("the field \"" + prefix + name + "\" is missing",
                            "нет поля \"" + prefix + name + "\"");
        for (auto it = object.begin(); it != object.end(); ++it)
        {
            const std::string key = it.key().toStdString();
            if (std::find(names.begin(), names.end(), key) == names.end())
                return Fail("unknown field \"" + prefix + key + "\"",
                            "неизвестное поле \"" + prefix + key + "\"");
        }
        return true;
    }

    bool Object(const QJsonValue& value, const std::string& name, QJsonObject& out)
    {
        if (!value.isObject())
            return Fail("\"" + name + "\" must be a JSON object",
                        "\"" + name + "\": нужен объект JSON");
        out = value.toObject();
        return true;
    }

    bool Integer(const QJsonValue& value, const std::string& name, std::int64_t low,
                 std::int64_t high, std::int64_t& out)
    {
        // The NaN default and the negated comparisons make any non-number fail the range test.
        const double number = value.toDouble(std::nan(""));
        // The range test runs before the cast so the cast only sees values between low and high.
        // The floor test rejects fractions such as 2.5.
        if (!value.isDouble() || !(number >= static_cast<double>(low)) ||
            !(number <= static_cast<double>(high)) || number != std::floor(number))
            return Fail(
                base::FormatText("\"%s\" must be a whole number from %lld to %lld", name.c_str(),
                                 static_cast<long long>(low), static_cast<long long>(high)),
                base::FormatText("\"%s\": нужно целое число от %lld до %lld", name.c_str(),
                                 static_cast<long long>(low), static_cast<long long>(high)));
        // The value is whole and within low..high here, so the cast keeps it exactly.
        out = static_cast<std::int64_t>(number);
        return true;
    }

    bool Byte(const QJsonValue& value, const std::string& name, std::uint8_t& out)
    {
        std::int64_t number = 0;
        if (!Integer(value, name, 0, 255, number))
            return false;
        out = static_cast<std::uint8_t>(number);
        return true;
    }

    bool Bytes(const QJsonValue& value, const std::string& name, std::uint8_t* out, int count)
    {
        // toArray gives an empty array for a non-array, so isArray is tested as well as the
        // length.
        const QJsonArray array = value.toArray();
        if (!value.isArray() || array.size() != count)
            return Fail(base::FormatText("\"%s\" must be a list of %d bytes", name.c_str(), count),
                        base::FormatText("\"%s\": нужен список из %d байтов", name.c_str(), count));
        // Elements are named "identity.deviceId[1]" and so on, and each must be a byte from 0 to
        // 255.
        for (int i = 0; i < count; ++i)
            if (!Byte(array[i], base::FormatText("%s[%d]", name.c_str(), i), out[i]))
                return false;
        return true;
    }

    // A number within single precision, or "0x" and the eight hexadecimal digits of the bits.
    bool Float(const QJsonValue& value, const std::string& name, float& out)
    {
        if (value.isString())
        {
            const std::string text = value.toString().toStdString();
            std::uint32_t bits = 0;
            const char* end = text.data() + text.size();
            // Exactly ten characters, "0x" and eight hexadecimal digits. from_chars must consume
            // all eight, so a sign or any other character fails, and eight digits always fit 32
            // bits.
            if (text.size() == 10 && text.compare(0, 2, "0x") == 0 &&
                std::from_chars(text.data() + 2, end, bits, 16).ptr == end)
            {
                // The bits are copied as they stand, so a NaN keeps its exact payload.
                std::memcpy(&out, &bits, sizeof out);
                return true;
            }
        }
        // A string that is not valid bit text reaches this point and fails the isDouble test.
        const double number = value.toDouble(std::nan(""));
        const float single = static_cast<float>(number);
        // Both the double and its float must be finite. The float is stored rounded to single
        // precision.
        if (!value.isDouble() || !std::isfinite(number) || !std::isfinite(single))
            return Fail("\"" + name +
                            "\" must be a number within single precision (or \"0x\" and the "
                            "eight hexadecimal digits of its bits)",
                        "\"" + name + "\": нужно число в пределах одинарной точности");
        out = single;
        return true;
    }

    // A text of the gauge's packed characters (0x20 to 0x5F: capitals, digits, blanks, signs).
    bool PackedText(const QJsonValue& value, const std::string& name, int maxChars,
                    std::string& out)
    {
        const QString text = value.toString();
        // The length is counted in QString characters, and every character must be one
        // PackedAsciiCarries accepts.
        bool fits = value.isString() && text.size() <= maxChars;
        for (const QChar c : text)
            fits = fits && link::PackedAsciiCarries(c.unicode());
        if (!fits)
            return Fail(
                base::FormatText("\"%s\" must be a text of at most %d characters the gauge "
                                 "holds (capitals, digits, blanks and ASCII signs)",
                                 name.c_str(), maxChars),
                base::FormatText("\"%s\": нужен текст не длиннее %d символов, которые хранит "
                                 "прибор (заглавные латинские буквы, цифры, пробелы и знаки "
                                 "ASCII)",
                                 name.c_str(), maxChars));
        out = text.toStdString();
        // The text is padded with blanks to maxChars, the full width the gauge packs.
        out.resize(static_cast<std::size_t>(maxChars), ' ');
        return true;
    }

    // A member that may be absent: a saved record's mark of practice.
    bool Simulated(const QJsonObject& json, bool& out)
    {
        out = false;
        const QJsonValue simulated = json.value("simulated");
        const QJsonValue mode = json.value("mode");
        // Both keys absent means an ordinary record. Otherwise simulated must be true and mode
        // must be a string, and mode alone fails too. The text of mode is not checked.
        if (simulated.isUndefined() && mode.isUndefined())
            return true;
        if (!simulated.isBool() || !simulated.toBool())
            return Fail("\"simulated\" must be true", "\"simulated\": нужно true");
        if (!mode.isString())
            return Fail("\"mode\" must be a text", "\"mode\": нужен текст");
        out = true;
        return true;
    }

    // Any string is accepted. These fields are kept as read.
    bool String(const QJsonValue& value, const std::string& name, std::string& out)
    {
        if (!value.isString())
            return Fail("\"" + name + "\" must be a text", "\"" + name + "\": нужен текст");
        out = value.toString().toStdString();
        return true;
    }

    // "5.11.2023" as DateText writes it: day and month 0 to 255, year 1900 to 2155.
    bool Date(const QJsonValue& value, const std::string& name, link::HartDate& out)
    {
        // A non-string gives an empty text here, but good starts false for it anyway.
        const std::string text = value.toString().toStdString();
        unsigned parts[3] = {0, 0, 0};
        const char* p = text.data();
        const char* end = text.data() + text.size();
        bool good = value.isString();
        // Three unsigned numbers are read. The first two must each be followed by a dot, and the
        // third must end the text. For example, "5.11.2023" gives 5, 11, 2023, and "5.11.2023x" or
        // "5..2023" fail.
        for (int i = 0; i < 3 && good; ++i)
        {
            const auto parsed = std::from_chars(p, end, parts[i]);
            good = parsed.ec == std::errc() && parsed.ptr != p &&
                   (i < 2 ? parsed.ptr != end && *parsed.ptr == '.' : parsed.ptr == end);
            // Steps over the dot. After the third number or a failure, the loop stops before p is
            // used again.
            p = parsed.ptr + 1;
        }
        if (!good || parts[0] > 255 || parts[1] > 255 || parts[2] < 1900 || parts[2] > 2155)
            return Fail("\"" + name + "\" must be a date as day.month.year (year 1900 to 2155)",
                        "\"" + name + "\": нужна дата вида день.месяц.год (год от 1900 до 2155)");
        // The year is stored as an offset from 1900, so 2023 becomes 123. The 1900 to 2155 range
        // keeps that offset within one byte.
        out = {static_cast<std::uint8_t>(parts[0]), static_cast<std::uint8_t>(parts[1]),
               static_cast<std::uint8_t>(parts[2] - 1900)};
        return true;
    }
};

// The identity must hold exactly its single bytes plus the two three-byte arrays. The values are
// read in table order after the keys check out.
bool ReadIdentity(FieldReader& r, const QJsonValue& value, link::DeviceIdentity& id)
{
    QJsonObject json;
    std::vector<std::string> names;
    for (const auto& f : kIdentityBytes)
        names.emplace_back(f.name);
    names.emplace_back("deviceId");
    names.emplace_back("identityTail");
    if (!r.Object(value, "identity", json) || !r.Keys(json, "identity.", names))
        return false;
    for (const auto& f : kIdentityBytes)
        if (!r.Byte(json.value(f.name), std::string("identity.") + f.name, id.*f.member))
            return false;
    return r.Bytes(json.value("deviceId"), "identity.deviceId", id.deviceId, 3) &&
           r.Bytes(json.value("identityTail"), "identity.identityTail", id.identityTail, 3);
}

// All parameters are required here, unlike ParamsFromJson, and each is a float or bit text.
bool ReadParams(FieldReader& r, const QJsonValue& value, link::DeviceParams& params)
{
    QJsonObject json;
    std::vector<std::string> names;
    for (const auto& f : link::kParamFields)
        names.emplace_back(f.name);
    if (!r.Object(value, "params", json) || !r.Keys(json, "params.", names))
        return false;
    for (const auto& f : link::kParamFields)
        if (!r.Float(json.value(f.name), std::string("params.") + f.name, params.*f.member))
            return false;
    return true;
}

// All the block's byte and float names are required. pointCount is read first with its own
// capacity message, then the other bytes and the floats.
bool ReadCalibration(FieldReader& r, const QJsonValue& value, link::CalibrationBlock& block)
{
    QJsonObject json;
    std::vector<std::string> names;
    for (const auto& f : link::kBlockBytes)
        names.emplace_back(f.name);
    for (const auto& f : link::kBlockFloats)
        names.emplace_back(f.name);
    if (!r.Object(value, "calibration", json) || !r.Keys(json, "calibration.", names))
        return false;
    std::int64_t count = 0;
    if (!r.Integer(json.value("pointCount"), "calibration.pointCount", 0, 255, count))
        return false;
    // pointCount passed the byte range, but an image holds at most kPointCapacity points, so a
    // count such as 50 is refused here.
    if (count > link::kPointCapacity)
        return r.Fail(
            base::FormatText("the calibration counts %lld points; a gauge holds at most %d",
                             static_cast<long long>(count), link::kPointCapacity),
            base::FormatText("число точек градуировки %lld больше %d, которые хранит прибор",
                             static_cast<long long>(count), link::kPointCapacity));
    // Stored before ReadPoints runs, which checks the points array length against it.
    block.pointCount = static_cast<std::uint8_t>(count);
    // Starting after pointCount keeps it from being read a second time as a plain byte.
    for (const auto& f : kBlockBytesAfterCount)
        if (!r.Byte(json.value(f.name), std::string("calibration.") + f.name, block.*f.member))
            return false;
    for (const auto& f : link::kBlockFloats)
        if (!r.Float(json.value(f.name), std::string("calibration.") + f.name, block.*f.member))
            return false;
    return true;
}

bool ReadPoints(FieldReader& r, const QJsonValue& value, link::DeviceImage& image)
{
    if (!value.isArray())
        return r.Fail("\"points\" must be a list", "\"points\": нужен список");
    const QJsonArray points = value.toArray();
    const long long held = points.size();
    // The capacity is checked before the count match so that an oversized list gets the capacity
    // message.
    if (held > link::kPointCapacity)
        return r.Fail(base::FormatText("\"points\" holds %lld points; a gauge holds at most %d",
                                       held, link::kPointCapacity),
                      base::FormatText("в \"points\" %lld точек, а прибор хранит не более %d", held,
                                       link::kPointCapacity));
    if (held != image.calibration.pointCount)
        return r.Fail(
            base::FormatText("\"points\" holds %lld points, but the calibration counts %d", held,
                             image.calibration.pointCount),
            base::FormatText("в \"points\" %lld точек, а в градуировке их %d", held,
                             image.calibration.pointCount));
    std::vector<std::string> names;
    for (const auto& f : link::kPointFloats)
        names.emplace_back(f.name);
    // Each point must be an object with exactly the point field names. It is named "points[3]" and
    // so on in problems.
    for (int i = 0; i < static_cast<int>(held); ++i)
    {
        const std::string prefix = base::FormatText("points[%d]", i);
        QJsonObject json;
        if (!r.Object(points[i], prefix, json) || !r.Keys(json, prefix + ".", names))
            return false;
        for (const auto& f : link::kPointFloats)
            if (!r.Float(json.value(f.name), prefix + "." + f.name, image.points[i].*f.member))
                return false;
    }
    return true;
}

// The top-level keys a record must hold. simulated and mode are handled apart by
// FieldReader::Simulated.
const char* const kRecordKeys[] = {
    "format", "formatVersion",  "programVersion", "savedAt",
    "port",   "pollingAddress", "identity",       "message",
    "tag",    "descriptor",     "date",           "finalAssemblyNumber",
    "params", "calibration",    "points",
};
} // namespace

std::optional<GaugeRecord> RecordFromJson(const QByteArray& text, RecordProblem& problem)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // On a parse failure, parseError gives the reason and the byte offset. Only the English text
    // carries the reason.
    if (doc.isNull())
    {
        problem = {base::FormatText("not JSON: %s at byte %d",
                                    parseError.errorString().toStdString().c_str(),
                                    static_cast<int>(parseError.offset)),
                   base::FormatText("это не текст JSON (ошибка у байта %d)",
                                    static_cast<int>(parseError.offset))};
        return std::nullopt;
    }
    // doc.object() is empty for an array document, so the isObject test is what refuses it.
    const QJsonObject json = doc.object();
    if (!doc.isObject() || json.value("format").toString() != QLatin1String(kRecordFormat))
    {
        problem = {std::string("not a gauge record (it has no \"format\": \"") + kRecordFormat +
                       "\")",
                   std::string("это не резервная копия прибора (нет \"format\": \"") +
                       kRecordFormat + "\")"};
        return std::nullopt;
    }
    const QJsonValue version = json.value("formatVersion");
    if (version.toDouble(-1) != kRecordFormatVersion)
    {
        // A number is shown with %g. Any other value is shown as compact JSON by wrapping it in an
        // array and cutting off the brackets, so the string "1" shows with its quotes.
        const std::string shown = version.isDouble() ? base::FormatText("%g", version.toDouble())
                                                     : QJsonDocument(QJsonArray{version})
                                                           .toJson(QJsonDocument::Compact)
                                                           .mid(1)
                                                           .chopped(1)
                                                           .toStdString();
        problem = {
            base::FormatText("format version %s is not one this program reads (it reads %d)",
                             shown.c_str(), kRecordFormatVersion),
            base::FormatText("версия формата %s не поддерживается (программа читает версию %d)",
                             shown.c_str(), kRecordFormatVersion)};
        return std::nullopt;
    }
    // A record listing unread parts is refused, naming them. A non-array "unread" gives an empty
    // list of names.
    if (json.contains("unread"))
    {
        std::string names;
        for (const QJsonValue& name : json.value("unread").toArray())
            names += (names.empty() ? "" : ", ") + name.toString().toStdString();
        problem = {"it lists parts that were not read from the gauge (unread: " + names +
                       "); it does not hold the whole gauge",
                   "в нём есть части, не прочитанные из прибора (unread: " + names + ")"};
        return std::nullopt;
    }

    FieldReader r;
    GaugeRecord record;
    link::DeviceImage& image = record.image;
    RecordOrigin& origin = record.origin;
    std::vector<std::string> names;
    for (const char* key : kRecordKeys)
        names.emplace_back(key);
    // A copy saved in practice says so; the rest of it is read as any other.
    QJsonObject fields = json;
    // The copy without these two keys is what Keys checks against kRecordKeys. json itself keeps
    // them for Simulated.
    fields.remove("simulated");
    fields.remove("mode");
    // number is used twice: pollingAddress is stored through the comma expression before
    // finalAssemblyNumber overwrites number further down the chain.
    std::int64_t number = 0;
    std::string message, tag, descriptor;
    // The order of the chain matters. ReadPoints depends on pointCount, which ReadCalibration
    // stores, and any false result skips every check after it.
    const bool good =
        r.Simulated(json, origin.simulated) && r.Keys(fields, "", names) &&
        r.String(json.value("programVersion"), "programVersion", origin.programVersion) &&
        r.String(json.value("savedAt"), "savedAt", origin.savedAt) &&
        r.String(json.value("port"), "port", origin.port) &&
        r.Integer(json.value("pollingAddress"), "pollingAddress", 0, link::kMaxPollingAddress,
                  number) &&
        ((origin.pollingAddress = static_cast<std::uint32_t>(number)), true) &&
        ReadIdentity(r, json.value("identity"), image.identity) &&
        r.PackedText(json.value("message"), "message", link::kMessageChars, message) &&
        r.PackedText(json.value("tag"), "tag", link::kTagChars, tag) &&
        r.PackedText(json.value("descriptor"), "descriptor", link::kDescriptorChars, descriptor) &&
        r.Date(json.value("date"), "date", image.date) &&
        r.Integer(json.value("finalAssemblyNumber"), "finalAssemblyNumber", 0,
                  kMaxFinalAssemblyNumber, number) &&
        ReadParams(r, json.value("params"), image.params) &&
        ReadCalibration(r, json.value("calibration"), image.calibration) &&
        ReadPoints(r, json.value("points"), image);
    if (!good)
    {
        problem = r.problem;
        return std::nullopt;
    }
    // number now holds the final assembly number. It is stored low byte first, so 123456
    // (0x01E240) gives the bytes 0x40, 0xE2 and 0x01.
    const auto assembly = static_cast<std::uint32_t>(number);
    image.finalAssemblyNumber[0] = static_cast<std::uint8_t>(assembly);
    image.finalAssemblyNumber[1] = static_cast<std::uint8_t>(assembly >> 8);
    image.finalAssemblyNumber[2] = static_cast<std::uint8_t>(assembly >> 16);
    // The texts were padded to their character counts by PackedText, so each one fills its packed
    // field.
    link::PackAscii(message.data(), link::kMessageBytes, image.message);
    link::PackAscii(tag.data(), link::kTagBytes, image.tag);
    link::PackAscii(descriptor.data(), link::kDescriptorBytes, image.descriptor);
    return record;
}

RecordFileResult ReadRecordFile(const std::string& path, const std::atomic<bool>& interrupted,
                                GaugeRecord& record, RecordProblem& problem)
{
    std::string content;
    base::InputFileProblem fileProblem;
    // The file is read under kRecordFileLimit and can be stopped through interrupted.
    switch (base::ReadInputFile(path, kRecordFileLimit, interrupted, content, fileProblem))
    {
    case base::InputFileResult::Read:
        break;
    case base::InputFileResult::Interrupted:
        // An interrupted read returns without setting problem or record.
        return RecordFileResult::Interrupted;
    case base::InputFileResult::Failed:
        problem = {fileProblem.en, fileProblem.ru};
        return RecordFileResult::Failed;
    }
    std::optional<GaugeRecord> read =
        RecordFromJson(QByteArray(content.data(), static_cast<qsizetype>(content.size())), problem);
    if (!read)
    {
        // problem was filled by RecordFromJson and is rewritten here with the path in front.
        problem = {path + ": " + problem.en, "файл " + path + " не прочитан: " + problem.ru};
        return RecordFileResult::Failed;
    }
    // record is assigned only when the whole record has been read.
    record = std::move(*read);
    return RecordFileResult::Read;
}

} // namespace dorvane::records
