// The record of a gauge: written and read back bit for bit, every kind of file that is no
// record refused with its reason, the parts a backup needs, the comparison of two images and
// what a restore would refuse to write.

#include "records/GaugeRecord.h"
#include "records/GaugeRestore.h"
#include "records/RecordCompare.h"
#include "records/RecordJson.h"
#include "records/RecordRead.h"
#include "link/Encodings.h"
#include "core/Profile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include <sys/stat.h>

using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;

namespace
{
// memcpy moves the bits unchanged, including NaN payloads and signed zeros.
float FromBits(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::uint32_t BitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Packed text holds four characters in every three bytes; the text is padded with blanks to that
// length, so 6 bytes take 8 characters, as the tag does.
void SetText(std::uint8_t* bytes, int byteCount, std::string text)
{
    text.resize(static_cast<std::size_t>(byteCount / 3 * 4), ' ');
    PackAscii(text.data(), byteCount, bytes);
}

// A gauge as the simulated one holds it at start, in round numbers.
GaugeRecord SampleRecord()
{
    // Three points are counted, so only points 0 to 2 are part of what a record holds.
    GaugeRecord r;
    DeviceImage& image = r.image;
    image.identity = {0xE0, 0xE1, 5, 5, 1, 15, 8, 0, {0x01, 0x92, 0x05}, {5, 0, 0}};
    SetText(image.message, kMessageBytes, "SIMULATED GAUGE");
    SetText(image.tag, kTagBytes, "LT-101");
    SetText(image.descriptor, kDescriptorBytes, "DISPLACER LEVEL");
    image.date = {5, 11, 123};
    image.finalAssemblyNumber[0] = 0x40;
    image.finalAssemblyNumber[1] = 0xE2;
    image.finalAssemblyNumber[2] = 0x01;
    image.params = {60, 4000, 1000, 1000, 1.2f, 3996.6072f, 1172.5667f};
    image.calibration = {3,     1,    60,    12,     3,     124,   0.00021533623f, 0,
                         -4054, 0.5f, 1e-7f, -2e-6f, 0.05f, -1.2f, 0.13f,          -7.9e-5f};
    for (int i = 0; i < 3; ++i)
        image.points[i] = {8000.0f + 2000.0f * i, 1400, 1000.0f * i, 0};
    // The origin is compared whole after a read-back, so every member of it must survive the text.
    r.origin = {"0.5.0.1", "2026-12-17T10:04:31+03:00", "/dev/ttyUSB0", 2};
    return r;
}

// Every float of an image that a record holds, by its bits.
std::vector<std::uint32_t> FloatBits(const DeviceImage& image)
{
    // Comparing bits, not values, catches a lost negative zero or NaN payload, which comparing
    // with == would miss.
    const DeviceParams& p = image.params;
    const CalibrationBlock& b = image.calibration;
    std::vector<std::uint32_t> bits;
    for (float v :
         {p.displacerDiameter, p.displacerMass, p.displacerLength, p.liquidDensity, p.gasDensity,
          p.level0Weight, p.level100Weight, b.maxDiscrepancy, b.blockReserved, b.K0, b.K1, b.K2,
          b.K3, b.K4, b.auxValue0, b.auxValue1, b.auxValue2})
        bits.push_back(BitsOf(v));
    // Only the counted points are gathered; stored points beyond pointCount are not compared.
    for (int i = 0; i < b.pointCount; ++i)
        for (float v : {image.points[i].strainCode, image.points[i].tempCode,
                        image.points[i].weight, image.points[i].pointReserved})
            bits.push_back(BitsOf(v));
    return bits;
}

// Writes the record to its text and reads it back, failing with the English problem if the text is
// refused.
std::optional<GaugeRecord> ReadBack(const GaugeRecord& record)
{
    RecordProblem problem;
    std::optional<GaugeRecord> back = RecordFromJson(RecordText(record), problem);
    EXPECT_TRUE(back) << problem.en;
    return back;
}

// Every part and every one of the points marked read.
ImageParts AllRead()
{
    ImageParts read;
    read.identity = read.message = read.tagDescriptorDate = read.finalAssemblyNumber = true;
    read.params = read.calibration = true;
    read.points.fill(true);
    return read;
}
} // namespace

TEST(GaugeRecord, ReadsBackEveryFieldBitForBit)
{
    GaugeRecord record = SampleRecord();
    DeviceImage& image = record.image;
    // Values whose text is easily cut short or lost: a negative zero, the extremes, the
    // smallest subnormal, infinities, a NaN with a payload, decimals with no exact float.
    image.params = {0.1f, -0.0f, FLT_MAX, -FLT_MAX, FLT_MIN, FromBits(1), 3996.6072f};
    // All kPointCapacity points are counted, so every point goes through the text.
    image.calibration.pointCount = kPointCapacity;
    image.calibration.blockReserved = FromBits(0xFFFFFFFF);
    image.calibration.auxValue2 = std::numeric_limits<float>::infinity();
    for (int i = 0; i < kPointCapacity; ++i)
        image.points[i] = {8000.123f + i, 1400.7f, 99.99f * static_cast<float>(i),
                           i == 39 ? -std::numeric_limits<float>::infinity()
                                   : FromBits(0x7FC00001)};
    SetText(image.message, kMessageBytes, "  A@[\\]^_ !\"#$%&'()*+,-./:;<=>?");
    image.date = {255, 0, 255};
    image.finalAssemblyNumber[0] = image.finalAssemblyNumber[1] = image.finalAssemblyNumber[2] =
        0xFF;

    const std::optional<GaugeRecord> back = ReadBack(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(FloatBits(back->image), FloatBits(image));
    EXPECT_EQ(back->image.identity, image.identity);
    EXPECT_EQ(0, std::memcmp(back->image.message, image.message, kMessageBytes));
    EXPECT_EQ(0, std::memcmp(back->image.tag, image.tag, kTagBytes));
    EXPECT_EQ(0, std::memcmp(back->image.descriptor, image.descriptor, kDescriptorBytes));
    EXPECT_EQ(back->image.date, image.date);
    // Three bytes of 0xFF read as 0xFFFFFF, the largest 24-bit number.
    EXPECT_EQ(FinalAssemblyNumberValue(back->image), 0xFFFFFFu);
    EXPECT_EQ(back->origin, record.origin);
    EXPECT_TRUE(CompareImages(image, back->image).empty());
    // What no JSON number carries is written as the bits.
    const QJsonObject json = RecordJson(record);
    // Negative zero and a NaN pattern are written as their eight hex digits in lower case, since a
    // JSON number cannot hold them.
    EXPECT_EQ(json["params"]["displacerMass"].toString(), "0x80000000");
    EXPECT_EQ(json["calibration"]["blockReserved"].toString(), "0xffffffff");
    // 0.1f is written as the shortest decimal that reads back to the same float, so it reads as
    // exactly 0.1.
    EXPECT_EQ(json["params"]["displacerDiameter"].toDouble(), 0.1); // the shortest text
}

// A copy saved in practice says so and reads back as one; the mark is whole or refused.
TEST(GaugeRecord, PracticeCopySaysSoAndReadsBack)
{
    Profile practice;
    practice.kind = ProfileKind::Practice;
    InstallProfile(practice);
    GaugeRecord record = SampleRecord();
    // OriginNow marks the origin simulated from the profile installed when it is called.
    record.origin = OriginNow("/dev/pts/7", 0);
    InstallProfile({});
    EXPECT_TRUE(record.origin.simulated);
    // Under the default profile an origin is not simulated.
    EXPECT_FALSE(OriginNow("/dev/ttyUSB0", 0).simulated);

    const QJsonObject json = RecordJson(record);
    EXPECT_EQ(json["simulated"], QJsonValue(true));
    EXPECT_EQ(json["mode"], QJsonValue("ИМИТАЦИЯ"));
    const std::optional<GaugeRecord> back = ReadBack(record);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->origin, record.origin);
    // A record not made in practice has no simulated member at all.
    EXPECT_FALSE(RecordJson(SampleRecord()).contains("simulated"));

    struct Case
    {
        const char* what;
        std::function<void(QJsonObject&)> edit;
        const char* reason; // part of the English text
    };
    // A practice record must hold simulated as the boolean true together with mode as a text; each
    // case breaks one side.
    const Case cases[] = {
        {"simulated false", [](QJsonObject& j) { j["simulated"] = false; },
         "\"simulated\" must be true"},
        {"simulated as text", [](QJsonObject& j) { j["simulated"] = "true"; },
         "\"simulated\" must be true"},
        {"no mode", [](QJsonObject& j) { j.remove("mode"); }, "\"mode\" must be a text"},
        {"mode without simulated", [](QJsonObject& j) { j.remove("simulated"); },
         "\"simulated\" must be true"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        QJsonObject edited = json;
        c.edit(edited);
        RecordProblem problem;
        EXPECT_FALSE(RecordFromJson(QJsonDocument(edited).toJson(), problem));
        EXPECT_NE(problem.en.find(c.reason), std::string::npos) << problem.en;
    }
}

TEST(GaugeRecord, RandomFloatsReadBackBitForBit)
{
    // A fixed seed makes every run use the same 300 sets of bit patterns.
    std::mt19937 random(20261217);
    GaugeRecord record = SampleRecord();
    record.image.calibration.pointCount = kPointCapacity;
    for (int round = 0; round < 300; ++round)
    {
        DeviceImage& image = record.image;
        // Random bit patterns reach NaNs, infinities and subnormals as well as ordinary values.
        for (float* v : {&image.params.displacerDiameter, &image.params.gasDensity,
                         &image.calibration.K0, &image.calibration.K2})
            *v = FromBits(random());
        for (DevicePoint& p : image.points)
            p = {FromBits(random()), FromBits(random()), FromBits(random()), FromBits(random())};
        const std::optional<GaugeRecord> back = ReadBack(record);
        ASSERT_TRUE(back);
        // ASSERT stops at the first round that fails, and the message names it.
        ASSERT_EQ(FloatBits(back->image), FloatBits(image)) << "round " << round;
    }
}

TEST(GaugeRecord, RefusesWhatIsNoRecordSayingWhy)
{
    const QJsonObject good = RecordJson(SampleRecord());
    struct Case
    {
        const char* what;
        std::function<QByteArray()> text;
        const char* reason; // part of the English text
    };
    // Builds, from the good record, a function that applies one edit and returns the resulting
    // text.
    const auto edited = [good](std::function<void(QJsonObject&)> edit)
    {
        return [good, edit]
        {
            QJsonObject json = good;
            edit(json);
            return QJsonDocument(json).toJson();
        };
    };
    // A QJsonObject member cannot be edited in place, so the inner object is copied, changed and
    // stored back.
    const auto inner = [](QJsonObject& json, const char* part, const char* key, QJsonValue value)
    {
        QJsonObject object = json[part].toObject();
        object[key] = value;
        json[part] = object;
    };
    const Case cases[] = {
        {"not JSON", [] { return QByteArray("{\"format\": "); }, "not JSON"},
        {"a list", [] { return QByteArray("[1, 2]"); }, "not a gauge record"},
        {"no format", edited([](QJsonObject& j) { j.remove("format"); }), "not a gauge record"},
        {"version 2", edited([](QJsonObject& j) { j["formatVersion"] = 2; }),
         "format version 2 is not one this program reads (it reads 1)"},
        {"version as text", edited([](QJsonObject& j) { j["formatVersion"] = "1"; }),
         "format version \"1\" is not one"},
        {"a dump with unread parts",
         edited([](QJsonObject& j) { j["unread"] = QJsonArray{"params"}; }),
         "not read from the gauge (unread: params)"},
        {"a field missing",
         edited(
             [](QJsonObject& j)
             {
                 QJsonObject params = j["params"].toObject();
                 params.remove("gasDensity");
                 j["params"] = params;
             }),
         "the field \"params.gasDensity\" is missing"},
        {"a field unknown", edited([](QJsonObject& j) { j["comment"] = "x"; }),
         "unknown field \"comment\""},
        {"a byte over 255",
         edited([&inner](QJsonObject& j) { inner(j, "identity", "deviceType", 256); }),
         "\"identity.deviceType\" must be a whole number from 0 to 255"},
        {"a byte with a fraction",
         edited([&inner](QJsonObject& j) { inner(j, "calibration", "header1", 1.5); }),
         "\"calibration.header1\" must be a whole number"},
        {"a device id of two bytes",
         edited(
             [&inner](QJsonObject& j) {
                 inner(j, "identity", "deviceId", QJsonArray{1, 2});
             }),
         "\"identity.deviceId\" must be a list of 3 bytes"},
        {"a float beyond single precision",
         edited([&inner](QJsonObject& j) { inner(j, "params", "displacerMass", 1e39); }),
         "\"params.displacerMass\" must be a number within single precision"},
        {"a float as a word",
         edited([&inner](QJsonObject& j) { inner(j, "params", "displacerMass", "NaN"); }),
         "\"params.displacerMass\" must be a number"},
        {"bits of seven digits",
         edited([&inner](QJsonObject& j) { inner(j, "params", "displacerMass", "0x7fc0000"); }),
         "\"params.displacerMass\" must be a number"},
        {"41 points",
         edited([&inner](QJsonObject& j) { inner(j, "calibration", "pointCount", 41); }),
         "the calibration counts 41 points; a gauge holds at most 40"},
        {"fewer points than counted",
         edited(
             [](QJsonObject& j)
             {
                 QJsonArray points = j["points"].toArray();
                 // Removing one of the three points leaves fewer than pointCount.
                 points.removeLast();
                 j["points"] = points;
             }),
         "\"points\" holds 2 points, but the calibration counts 3"},
        {"more than 40 points",
         edited(
             [](QJsonObject& j)
             {
                 QJsonArray points;
                 // 41 copies of the first point go over the 40 a gauge holds, whatever pointCount
                 // says.
                 for (int i = 0; i < 41; ++i)
                     points.append(j["points"].toArray()[0]);
                 j["points"] = points;
             }),
         "\"points\" holds 41 points; a gauge holds at most 40"},
        {"a message of 33 characters",
         edited([](QJsonObject& j) { j["message"] = QString(33, QLatin1Char('A')); }),
         "\"message\" must be a text of at most 32 characters"},
        {"a tag in lower case", edited([](QJsonObject& j) { j["tag"] = "lt-101"; }),
         "\"tag\" must be a text of at most 8 characters"},
        {"a descriptor in Cyrillic",
         edited([](QJsonObject& j) { j["descriptor"] = QStringLiteral("УРОВЕНЬ"); }),
         "\"descriptor\" must be a text"},
        {"a date with no year", edited([](QJsonObject& j) { j["date"] = "5.11"; }),
         "\"date\" must be a date as day.month.year"},
        {"a date past 2155", edited([](QJsonObject& j) { j["date"] = "5.11.2156"; }),
         "\"date\" must be a date"},
        {"an assembly number over 24 bits",
         edited([](QJsonObject& j) { j["finalAssemblyNumber"] = 16777216; }),
         "\"finalAssemblyNumber\" must be a whole number from 0 to 16777215"},
        {"a polling address over 63", edited([](QJsonObject& j) { j["pollingAddress"] = 64; }),
         "\"pollingAddress\" must be a whole number from 0 to 63"},
    };
    for (const Case& c : cases)
    {
        RecordProblem problem;
        EXPECT_FALSE(RecordFromJson(c.text(), problem)) << c.what;
        EXPECT_NE(problem.en.find(c.reason), std::string::npos) << c.what << ": " << problem.en;
        // Every refusal also carries a Russian text.
        EXPECT_FALSE(problem.ru.empty()) << c.what;
    }
}

TEST(GaugeRecord, FileIsARegularFileOfAtMostOneMebibyte)
{
    QTemporaryDir folder;
    // Never set, so no read here is cut short.
    const std::atomic<bool> interrupted{false};
    const QByteArray text = RecordText(SampleRecord());
    const auto write = [&folder](const char* name, const QByteArray& content)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return folder.filePath(name).toStdString();
    };
    // Padded with blanks to exactly the limit it is read; one byte more, it is not.
    const std::string exact =
        write("exact.json",
              text + QByteArray(static_cast<qsizetype>(kRecordFileLimit) - text.size(), ' '));
    const std::string over =
        write("over.json",
              text + QByteArray(static_cast<qsizetype>(kRecordFileLimit) - text.size() + 1, ' '));
    const std::string pipe = folder.filePath("pipe.json").toStdString();
    ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));

    GaugeRecord record;
    RecordProblem problem;
    EXPECT_EQ(ReadRecordFile(exact, interrupted, record, problem), RecordFileResult::Read)
        << problem.en;
    const struct
    {
        std::string path;
        const char* en;
        const char* ru;
    } refused[] = {
        {over, "is larger than 1 MiB", "он больше 1 МиБ"},
        {pipe, "it is a named pipe, not a regular file", "это именованный канал"},
        {folder.path().toStdString(), "it is a folder", "это папка"},
        {folder.filePath("none.json").toStdString(), "No such file", "файл не найден"},
        {write("text.json", "gauge"), "text.json: not JSON", "это не текст JSON"},
    };
    for (const auto& c : refused)
    {
        EXPECT_EQ(ReadRecordFile(c.path, interrupted, record, problem), RecordFileResult::Failed)
            << c.path;
        EXPECT_NE(problem.en.find(c.en), std::string::npos) << problem.en;
        EXPECT_NE(problem.ru.find(c.ru), std::string::npos) << problem.ru;
        // Every refusal names the path it was given.
        EXPECT_NE(problem.en.find(c.path), std::string::npos) << problem.en;
    }
}

TEST(GaugeRecord, BackupNeedsEveryPartRead)
{
    const DeviceImage image = SampleRecord().image; // three points
    ImageParts read = AllRead();
    read.points.fill(false);
    read.points[0] = read.points[1] = read.points[2] = true;
    // Points beyond pointCount need not be read for a backup.
    EXPECT_TRUE(RecordPartsUnread(read, image).empty());

    struct Case
    {
        std::function<void(ImageParts&, DeviceImage&)> spoil;
        std::vector<std::string> unread;
    };
    // Each case spoils one thing; tag, descriptor and date are reported as three names, and an
    // unread calibration also makes the points unread.
    const Case cases[] = {
        {[](ImageParts& r, DeviceImage&) { r.identity = false; }, {"identity"}},
        {[](ImageParts& r, DeviceImage&) { r.tagDescriptorDate = false; },
         {"tag", "descriptor", "date"}},
        {[](ImageParts& r, DeviceImage&) { r.finalAssemblyNumber = false; },
         {"finalAssemblyNumber"}},
        {[](ImageParts& r, DeviceImage&) { r.calibration = false; }, {"calibration", "points"}},
        {[](ImageParts& r, DeviceImage&) { r.points[2] = false; }, {"points"}},
        {[](ImageParts& r, DeviceImage& i)
         {
             r.points.fill(true);
             // A count beyond what the program reads leaves points unread even with every point
             // marked read.
             i.calibration.pointCount = 41; // more than the program reads
         },
         {"points"}},
        {[](ImageParts& r, DeviceImage&) { r.params = r.message = false; }, {"message", "params"}},
    };
    for (const Case& c : cases)
    {
        ImageParts r = read;
        DeviceImage i = image;
        c.spoil(r, i);
        EXPECT_EQ(RecordPartsUnread(r, i), c.unread);
    }
}

TEST(GaugeRecord, ComparisonListsEachDifferingFieldWithBothValues)
{
    const DeviceImage a = SampleRecord().image;
    EXPECT_TRUE(CompareImages(a, a).empty());

    DeviceImage b = a;
    b.identity.deviceId[2] = 0xA7;
    SetText(b.tag, kTagBytes, "LT-203");
    b.params.displacerMass = 4100;
    b.calibration.K0 = -0.0f;
    b.calibration.pointCount = 4;
    b.points[1].weight = 1000.5f;
    b.points[3] = {9000, 1800, 3000, 0};
    // Rows follow the image's order, with pointCount before K0; negative zero shows as its bits,
    // and points past the first side's count have an empty old value.
    const std::vector<RecordDifference> expected = {
        {RecordPart::Identity, "identity.deviceId", "01 92 05", "01 92 a7"},
        {RecordPart::TagDescriptorDate, "tag", "LT-101  ", "LT-203  "},
        {RecordPart::Params, "params.displacerMass", "4000", "4100"},
        {RecordPart::Calibration, "calibration.pointCount", "3", "4"},
        {RecordPart::Calibration, "calibration.K0", "-4054", "0x80000000"},
        {RecordPart::Points, "points[1].weight", "1000", "1000.5"},
        {RecordPart::Points, "points[3].strainCode", "", "9000"},
        {RecordPart::Points, "points[3].tempCode", "", "1800"},
        {RecordPart::Points, "points[3].weight", "", "3000"},
        {RecordPart::Points, "points[3].pointReserved", "", "0"},
    };
    EXPECT_EQ(CompareImages(a, b), expected);

    // Parts of the second side that were not read are one row each, marked, never equal.
    ImageParts read = AllRead();
    read.params = false;
    read.points[1] = false;
    const std::vector<RecordDifference> unread = {
        {RecordPart::Params, "params", "", "", true},
        {RecordPart::Points, "points", "", "", true},
    };
    EXPECT_EQ(CompareImages(a, a, read), unread);
    read = AllRead();
    // An unread calibration also marks the points, since their count comes from the calibration.
    read.calibration = false;
    const std::vector<RecordDifference> noBlock = {
        {RecordPart::Calibration, "calibration", "", "", true},
        {RecordPart::Points, "points", "", "", true},
    };
    EXPECT_EQ(CompareImages(a, a, read), noBlock);
}

TEST(GaugeRestore, RefusesValuesNoGaugeTakesAndTellsGaugesApart)
{
    GaugeRecord record = SampleRecord();
    // The second argument says whether the calibration and points are to be written; a NaN point
    // weight is refused only when it is true.
    EXPECT_FALSE(RestoreProblem(record, true));
    record.image.points[2].weight = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(RestoreProblem(record, false)) << "the points are written with the calibration";
    const std::optional<RecordProblem> point = RestoreProblem(record, true);
    ASSERT_TRUE(point);
    EXPECT_NE(point->en.find("\"points[2].weight\" is not a finite number"), std::string::npos);
    // A non-finite parameter is refused even when the calibration is not written.
    record.image.params.gasDensity = std::numeric_limits<float>::infinity();
    const std::optional<RecordProblem> param = RestoreProblem(record, false);
    ASSERT_TRUE(param);
    EXPECT_NE(param->en.find("\"params.gasDensity\""), std::string::npos);

    const DeviceImage a = SampleRecord().image;
    DeviceImage b = a;
    // SameGauge ignores the software revision and the tag but not the device id.
    b.identity.softwareRev = 16; // the same gauge with new firmware
    SetText(b.tag, kTagBytes, "LT-203");
    EXPECT_TRUE(SameGauge(a.identity, b.identity));
    b.identity.deviceId[2] = 0xA7;
    EXPECT_FALSE(SameGauge(a.identity, b.identity));
    // The name is the tag without its padding, then the device id in brackets; passing false gives
    // the id alone.
    EXPECT_EQ(GaugeNameText(b), "LT-203 (01 92 a7)");
    EXPECT_EQ(GaugeNameText(b, false), "01 92 a7");
}
