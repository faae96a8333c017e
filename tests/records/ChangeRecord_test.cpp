// The record of changes: every kind of write (parameters, message, polling address,
// calibration) and every way it ends (confirmed, refused by the gauge's response code, not
// confirmed because the gauge keeps its old values) leaves one whole JSON line in
// changes.jsonl with the gauge, the field, the old and the new value and the outcome; a file
// that cannot be written is said once, and another process's lock does not keep a line out.

#include "records/ChangeRecord.h"
#include "core/Profile.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "base/TextFormat.h"
#include "sim/SimulatedGauge.h"
#include "support/LinkUnderTest.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dorvane::base;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;
using namespace dorvane::sim;
using namespace dorvane::test;

namespace
{
using namespace std::chrono_literals;

// Every line of the file, each parsed; a line that is no JSON object fails the test.
std::vector<QJsonObject> Lines(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, such as one never written, reads as no lines, so a count check
    // then fails on zero.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QJsonObject> lines;
    const QByteArray all = file.readAll();
    // Bytes with no closing newline mean the last line was cut off partway.
    EXPECT_TRUE(all.isEmpty() || all.endsWith('\n')) << "the last line is whole";
    // After the final newline, split leaves one empty piece, and the check below skips it; blank
    // lines would be skipped the same way.
    for (const QByteArray& line : all.split('\n'))
    {
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
        EXPECT_TRUE(doc.isObject())
            << line.toStdString() << ": " << error.errorString().toStdString();
        // A line that fails to parse still adds an empty object, so line counts include it
        // alongside the failure.
        lines.push_back(doc.object());
    }
    return lines;
}

// The changes of a line as (part, field, old, new) texts; a null old value reads as "null".
std::vector<std::array<std::string, 4>> Changes(const QJsonObject& line)
{
    std::vector<std::array<std::string, 4>> out;
    for (const QJsonValue& v : line.value("changes").toArray())
    {
        const QJsonObject c = v.toObject();
        // A JSON null would read as an empty text through toString, so it becomes "null" to stay
        // apart from a written empty value.
        out.push_back(
            {c.value("part").toString().toStdString(), c.value("field").toString().toStdString(),
             c.value("oldValue").isNull() ? "null" : c.value("oldValue").toString().toStdString(),
             c.value("newValue").toString().toStdString()});
    }
    return out;
}

// A confirmed message write with one change; each test changes only the members it checks.
JobReport SomeReport()
{
    JobReport report;
    report.id = 1;
    report.kind = JobKind::WriteMessage;
    report.outcome = JobOutcome::Confirmed;
    report.deviceId = "e0 e1 01 92 05";
    report.tag = "T1";
    report.changes = {{"message", "message", "OLD", "NEW"}};
    return report;
}

// Each test gets its own temporary folder, removed with the fixture, so no file is carried from
// one test to the next.
class ChangeRecordTest : public ::testing::Test
{
protected:
    QString Folder() const { return dir.path(); }
    // The changes file has its fixed name inside that folder.
    QString File() const { return dir.filePath(kChangesFileName); }
    QTemporaryDir dir;
};
} // namespace

TEST(ChangeRecordLine, KeysInReadingOrderAndNullForAValueNotRead)
{
    JobReport report = SomeReport();
    report.kind = JobKind::SaveCalibration;
    report.outcome = JobOutcome::Refused;
    report.reason = WriteReason::Refused;
    // The refusal's fourth value does not show in the expected line; only command, index and
    // response code are written.
    report.refusals = {{HartCommand::WriteCalibrationPoint, 2, 7, 1}};
    // An empty old value is written as a JSON null, and the point's part name is written as given.
    report.changes = {{"calibration", "K0", "", "-4000.5"}, {"point 2", "weight", "100", "200"}};
    // An offset of 10800 seconds is three hours, so the time is written with "+03:00", not
    // converted to UTC.
    const QDateTime at(QDate(2026, 3, 5), QTime(14, 3, 11), Qt::OffsetFromUTC, 10800);
    // The whole text is compared, so key order, the Russian reason and the closing newline are all
    // fixed by this test.
    EXPECT_EQ(ChangeRecord::Line(report, "dorvane-cli", at),
              "{\"time\":\"2026-03-05T14:03:11+03:00\",\"program\":\"dorvane-cli\","
              "\"deviceId\":\"e0 e1 01 92 05\",\"tag\":\"T1\",\"write\":\"save-calibration\","
              "\"outcome\":\"refused\",\"reason\":\"прибор отклонил запись\","
              "\"refusedWrites\":[{\"command\":154,\"index\":2,\"responseCode\":7}],"
              "\"changes\":[{\"part\":\"calibration\",\"field\":\"K0\",\"oldValue\":null,"
              "\"newValue\":\"-4000.5\"},{\"part\":\"point 2\",\"field\":\"weight\","
              "\"oldValue\":\"100\",\"newValue\":\"200\"}]}\n");
}

// A record started in practice or the tour says so on each line, after the members scripts
// read, which stay as they are; one started in the real profile does not.
TEST_F(ChangeRecordTest, PracticeLinesSaySoAndKeepEveryOtherMember)
{
    // Keys that must come, in this order, before the practice marks.
    const QStringList before = {"time", "program", "deviceId", "tag", "write", "outcome"};
    for (const ProfileKind kind : {ProfileKind::Real, ProfileKind::Practice, ProfileKind::Tour})
    {
        SCOPED_TRACE(static_cast<int>(kind));
        // Each profile kind starts from an empty file, so exactly one line is expected.
        QFile::remove(File());
        Profile profile;
        profile.kind = kind;
        InstallProfile(profile);
        {
            // The record lives in its own scope and is gone before the file is read.
            ChangeRecord record("dorvane");
            record.Start(Folder().toStdString());
            // Putting the default profile back before Add shows that the mark follows the profile
            // in force at Start, not at the time of writing.
            InstallProfile({}); // what counts is the profile the record started in
            record.Add(SomeReport());
        }
        const std::vector<QJsonObject> lines = Lines(File());
        ASSERT_EQ(lines.size(), 1u);
        const bool simulated = kind != ProfileKind::Real;
        QStringList keys = before;
        if (simulated)
            keys << "simulated" << "mode";
        keys << "changes";
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        // Each key is searched from where the previous one was found, so a key out of order, or
        // missing (indexOf gives -1), fails the check below.
        qsizetype at = 0;
        for (const QString& key : keys)
        {
            const qsizetype found = text.indexOf("\"" + key.toUtf8() + "\":", at);
            // found greater than at - 1 means found is at least at; on the first key at is 0, so
            // only -1, not found, fails.
            EXPECT_GT(found, at - 1) << key.toStdString() << " in its place: " << text.toStdString();
            at = found;
        }
        EXPECT_EQ(lines[0].value("simulated").toBool(), simulated);
        // For the real profile the mode member is absent, and a missing member reads as an empty
        // text.
        EXPECT_EQ(lines[0].value("mode").toString(), simulated ? "ИМИТАЦИЯ" : "");
        EXPECT_EQ(lines[0].value("outcome").toString(), "confirmed");
        EXPECT_EQ(Changes(lines[0]).size(), 1u);
    }
}

// Each kind of write, each way of ending, on the simulated gauge through the link's hook.
TEST_F(ChangeRecordTest, EveryWriteOfTheLinkLeavesItsLine)
{
    // The order of these values is the index into outcomes below, so the two lists must stay in
    // step.
    enum class Ending
    {
        Confirmed,
        Refused,      // the gauge answers the write with response code 7
        NotConfirmed, // the gauge answers "done" but keeps what it held
    };
    struct Case
    {
        const char* write;
        std::uint8_t command; // the write the fault is put on
        Ending ending;
        // Starts the write on a connected link, given a copy of the image read at connect, and
        // returns the job number to wait on.
        std::function<std::uint64_t(HartLink&, const DeviceImage&)> start;
        std::array<std::string, 4> change; // one of the changes of the line
    };
    DeviceParams params = InitialGaugeStore().image.params;
    // The expected old text uses nine significant digits, so it matches the float exactly as the
    // line is checked.
    const std::string oldMass = FormatText("%.9g", double(params.displacerMass));
    params.displacerMass = 3210.25f;
    // The parameters are captured by value with only displacerMass changed, so that is the field
    // whose change is looked for.
    const auto writeParams = [params](HartLink& link, const DeviceImage&)
    { return link.WriteParams(params); };
    const auto writeMessage = [](HartLink& link, const DeviceImage&)
    { return link.WriteMessage("RECORDED"); };
    const auto setAddress = [](HartLink& link, const DeviceImage&)
    { return link.ChangeAddress(5); };
    const auto saveCalibration = [](HartLink& link, const DeviceImage& image)
    {
        CalibrationBlock block = image.calibration;
        block.K0 += 1.5f;
        return link.SaveCalibration(
            block, std::vector<DevicePoint>(image.points, image.points + block.pointCount));
    };
    const CalibrationBlock& block = InitialGaugeStore().image.calibration;
    const std::array<std::string, 4> paramsChange = {"params", "displacerMass", oldMass, "3210.25"};
    const std::string oldMessage = MessageText(InitialGaugeStore().image);
    const std::array<std::string, 4> messageChange = {
        "message", "message", oldMessage, "RECORDED" + std::string(kMessageChars - 8, ' ')};
    // The simulated gauge starts at polling address 0; the write moves it to 5.
    const std::array<std::string, 4> addressChange = {"address", "pollingAddress", "0", "5"};
    const std::array<std::string, 4> calibrationChange = {
        "calibration", "K0", FormatText("%.9g", double(block.K0)),
        FormatText("%.9g", double(block.K0 + 1.5f))};
    const Case cases[] = {
        {"write-params", HartCommand::WriteDeviceParams, Ending::Confirmed, writeParams,
         paramsChange},
        {"write-params", HartCommand::WriteDeviceParams, Ending::Refused, writeParams,
         paramsChange},
        {"write-params", HartCommand::WriteDeviceParams, Ending::NotConfirmed, writeParams,
         paramsChange},
        {"write-message", HartCommand::WriteMessage, Ending::Confirmed, writeMessage,
         messageChange},
        {"write-message", HartCommand::WriteMessage, Ending::Refused, writeMessage, messageChange},
        {"write-message", HartCommand::WriteMessage, Ending::NotConfirmed, writeMessage,
         messageChange},
        {"set-address", HartCommand::WritePollingAddress, Ending::Confirmed, setAddress,
         addressChange},
        {"set-address", HartCommand::WritePollingAddress, Ending::Refused, setAddress,
         addressChange},
        {"set-address", HartCommand::WritePollingAddress, Ending::NotConfirmed, setAddress,
         addressChange},
        {"save-calibration", HartCommand::WriteCalibrationBlock, Ending::Confirmed, saveCalibration,
         calibrationChange},
        {"save-calibration", HartCommand::WriteCalibrationBlock, Ending::Refused, saveCalibration,
         calibrationChange},
        {"save-calibration", HartCommand::WriteCalibrationBlock, Ending::NotConfirmed,
         saveCalibration, calibrationChange},
    };
    const char* const outcomes[] = {"confirmed", "refused", "not confirmed"};

    // One record serves all twelve cases, so lines pile up in one file and expected counts them.
    ChangeRecord record("dorvane-cli");
    record.Start(Folder().toStdString());
    std::size_t expected = 0;
    for (const Case& c : cases)
    {
        const char* outcome = outcomes[static_cast<int>(c.ending)];
        SCOPED_TRACE(std::string(c.write) + ", " + outcome);
        // Each case gets a new rig and gauge, so a fault set for one case does not reach the next.
        LinkOnSimulatedGauge rig;
        SimulatedGauge& gauge = rig.gauge;
        // The tag is set to seven characters; the line holds it padded, as checked below.
        ASSERT_TRUE(rig.StartGauge([](GaugeStore& store)
                                   { SetPackedText(store.image.tag, kTagBytes, "TANK-07"); }))
            << gauge.LastError();
        HartLink::Hooks hooks;
        // The link calls this hook when a job ends, which is the only path by which a line reaches
        // the record here.
        hooks.jobFinished = [&record](const JobReport& report) { record.Add(report); };
        HartLink& link = rig.MakeLink(hooks);
        link.SetTimingForTests(300, 5);
        ASSERT_TRUE(rig.ConnectAndRead());
        // Refused answers the case's write with response code 7; NotConfirmed makes the gauge
        // report success but keep its values, both bound to the case's command.
        if (c.ending == Ending::Refused)
            gauge.SetResponseCode(7, kUntilOff, {c.command, 1});
        else if (c.ending == Ending::NotConfirmed)
            gauge.SetFault(GaugeFault::KeepsOldValues, true, {c.command, 1});
        const std::uint64_t job = c.start(link, link.ImageCopy());
        // The line is looked at only once the job has finished, whatever its outcome.
        ASSERT_TRUE(WaitUntil([&] { return link.Report(job)->Finished(); }));
        // The link and gauge are stopped before the file is read, so no later job can add a line.
        link.Shutdown();
        gauge.Stop();

        const std::vector<QJsonObject> lines = Lines(File());
        // Every job, whatever its ending, adds exactly one line.
        ASSERT_EQ(lines.size(), ++expected) << "one line a job";
        const QJsonObject& line = lines.back();
        EXPECT_EQ(line.value("write").toString(), c.write);
        EXPECT_EQ(line.value("outcome").toString(), outcome);
        EXPECT_EQ(line.value("program").toString(), "dorvane-cli");
        EXPECT_EQ(line.value("deviceId").toString(), "e0 e1 01 92 05");
        // The seven-character tag comes back padded with one blank to eight characters.
        EXPECT_EQ(line.value("tag").toString(), "TANK-07 ");
        EXPECT_TRUE(QDateTime::fromString(line.value("time").toString(), Qt::ISODate).isValid());
        const auto changes = Changes(line);
        // A write can record several changes, so the expected one is searched for, not compared by
        // position.
        EXPECT_NE(std::find(changes.begin(), changes.end(), c.change), changes.end())
            << "the change of " << c.change[1];
        const QJsonArray refused = line.value("refusedWrites").toArray();
        if (c.ending == Ending::Refused)
        {
            ASSERT_FALSE(refused.isEmpty());
            EXPECT_EQ(refused[0].toObject().value("command").toInt(), c.command);
            EXPECT_EQ(refused[0].toObject().value("responseCode").toInt(), 7);
        }
        else
        {
            EXPECT_TRUE(refused.isEmpty());
        }
        // Only a confirmed write has an empty reason; both failures give one.
        EXPECT_EQ(line.value("reason").toString().isEmpty(), c.ending == Ending::Confirmed);
    }
}

// A folder, a named pipe: refused at once (never waited on), said once for all the jobs.
TEST_F(ChangeRecordTest, AFileThatCannotBeWrittenIsSaidOnce)
{
    // The changes path is a folder, a named pipe, or lies in a folder that does not exist and that
    // the record does not create.
    for (const char* kind : {"folder", "pipe", "no folder"})
    {
        SCOPED_TRACE(kind);
        // A fresh place per kind, so one kind's folder or pipe does not meet the next.
        QTemporaryDir place;
        const std::string folder = place.filePath("Dorvane").toStdString();
        const std::string file = folder + "/" + kChangesFileName;
        if (std::string(kind) != "no folder")
            std::filesystem::create_directories(folder);
        if (std::string(kind) == "folder")
            std::filesystem::create_directories(file);
        if (std::string(kind) == "pipe")
        {
            // The pipe has no reader, so a blocking open for writing would hang; the test ending
            // at all shows the record does not wait on it.
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        }
        ChangeRecord record("dorvane");
        std::vector<std::string> said;
        // Every notice is gathered as its user text, so their count can be checked.
        record.SetWriteFailureNotice(
            [&said](const LogWriteFailure& failure, const std::string& path)
            { said.push_back(ChangesNotWrittenText(failure, path)); });
        record.Start(folder);
        record.Add(SomeReport());
        // The second Add fails the same way but must not give a second notice.
        record.Add(SomeReport());
        ASSERT_EQ(said.size(), 1u);
        // rfind with position 0 tests for this prefix only.
        EXPECT_EQ(said[0].rfind("Файл изменений не записывается: ", 0), 0u) << said[0];
        // The notice names the full path of the changes file.
        EXPECT_NE(said[0].find(file), std::string::npos) << said[0];
    }
}

// Another process keeps the lock: the line still goes in (after the bounded wait), whole.
// Two records appending side by side, as both programs may, leave only whole lines.
TEST_F(ChangeRecordTest, LinesGoInWholeWithTheLockKeptOrShared)
{
    // The lock is a separate file beside the changes file, named with kLogLockSuffix.
    const std::string lockPath = File().toStdString() + kLogLockSuffix;
    {
        const int held = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(held, 0);
        // flock locks on separate open files conflict even within one process, so this exclusive
        // lock blocks the record's own.
        ASSERT_EQ(flock(held, LOCK_EX), 0); // its own open file: the record's flock must wait
        ChangeRecord record("dorvane");
        bool said = false;
        record.SetWriteFailureNotice([&said](const LogWriteFailure&, const std::string&)
                                     { said = true; });
        record.Start(Folder().toStdString());
        record.Add(SomeReport());
        // Both Adds run while the lock is held; each must still write its line after the bounded
        // wait rather than drop it.
        record.Add(SomeReport());
        close(held);
        // Waiting past the lock is not a failure, so no notice is given.
        EXPECT_FALSE(said);
        EXPECT_EQ(Lines(File()).size(), 2u);
    }

    // Two records for two program names append to the same file in one folder.
    ChangeRecord a("dorvane");
    ChangeRecord b("dorvane-cli");
    a.Start(Folder().toStdString());
    b.Start(Folder().toStdString());
    JobReport big = SomeReport();
    for (int i = 0; i < 120; ++i)
        big.changes.push_back({"point " + std::to_string(i / 3), "weight", "1", "2"});
    std::thread other(
        [&b, &big]
        {
            for (int i = 0; i < 50; ++i)
                b.Add(big);
        });
    for (int i = 0; i < 50; ++i)
        a.Add(big);
    other.join();
    // Two lines from the held-lock part and 50 from each thread make 102.
    EXPECT_EQ(Lines(File()).size(), 102u);
}
