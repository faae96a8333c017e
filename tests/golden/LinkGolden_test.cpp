// The link's words pinned byte for byte: the event-log lines of one scripted session (connect,
// writes confirmed, refused and not kept, a calibration saved, a garbled and a stray reply, an
// address change, the port lost) and of ports that do not open, and the text of every status,
// port error, write reason, piece of port advice and notice, in Russian and in English. The
// files beside this one hold them; a change of wording shows up here.

#include "core/Language.h"
#include "core/LinkTexts.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "link/LinkStatus.h"
#include "link/PortAdvice.h"
#include "link/SerialTransport.h"
#include "support/ScriptedLine.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;

namespace
{
namespace fs = std::filesystem;

fs::path GoldenFile(const std::string& name)
{
    return fs::path(DORVANE_GOLDEN_DIR) / name;
}

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One line per entry; a line break inside an entry is written as \n.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
    {
        for (const char c : line)
            out += c == '\n' ? std::string("\\n") : std::string(1, c);
        out += '\n';
    }
    return out;
}

// Compares with the golden file; what was made instead is left in the build folder to diff.
void ExpectGolden(const std::string& name, const std::vector<std::string>& lines)
{
    const std::string made = Joined(lines);
    const std::string golden = ReadAll(GoldenFile(name));
    if (made != golden)
    {
        std::ofstream(fs::current_path() / (name + ".made"), std::ios::binary) << made;
        ADD_FAILURE() << name << " differs; what was made is in "
                      << (fs::current_path() / (name + ".made")).string();
    }
}

QCoreApplication& App()
{
    static int argc = 1;
    static char name[] = "LinkGolden_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The rows made in the program's Russian go to name.tsv, the same made in English to
// name_en.tsv.
void ExpectGoldenInBoth(const std::string& name,
                        const std::function<std::vector<std::string>()>& rows)
{
    App();
    RemoveTranslators();
    ExpectGolden(name + ".tsv", rows());
    ASSERT_TRUE(InstallTranslators(Language::English));
    ExpectGolden(name + "_en.tsv", rows());
    RemoveTranslators();
}

// The log lines as the event log gets them.
std::vector<std::string> LoggedLines(const LinkUnderTest& rig)
{
    std::vector<std::string> lines;
    for (const LinkEvent& event : rig.Events())
        lines.push_back(LinkLogLine(event));
    return lines;
}

class GoldenSession : public ::testing::Test, protected LinkOnScriptedLine
{
protected:
    // Answers until the job was told and the link rests, writes with `answerWrite`.
    void Serve(std::uint64_t job,
               const std::function<Bytes(const WrittenRequest&)>& answerWrite = {})
    {
        const auto done = [&]
        { return JobTold(job) && link->Status() == LinkStatus::Idle && link->PendingCount() == 0; };
        while (const std::optional<WrittenRequest> request = line.NextRequest(done))
        {
            const bool write = HartCommand::IsWriteCommand(request->command);
            line.Reply(write && answerWrite ? answerWrite(*request) : gauge.Answer(*request));
        }
        ASSERT_TRUE(JobTold(job));
    }
};

TEST_F(GoldenSession, LogLinesOfAWholeSession)
{
    gauge.store.image.calibration.pointCount = 2;
    ASSERT_TRUE(ConnectAndRead());

    DeviceParams params = link->ImageCopy().params;
    params.liquidDensity = 998.5f;
    Serve(link->WriteParams(params));

    DeviceImage calibration;
    FillCalibration(calibration, 2);
    Serve(link->SaveCalibration(calibration.calibration, {calibration.points[0],
                                                          calibration.points[1]}));

    // The gauge says it took the message each time but keeps the old one.
    Serve(link->WriteMessage("NOT KEPT"),
          [&](const WrittenRequest& r) { return gauge.AnswerWithoutStoring(r); });

    // The gauge refuses the parameters.
    params.liquidDensity = 1001.25f;
    Serve(link->WriteParams(params), [&](const WrittenRequest& r) { return gauge.Answer(r, 7); });

    // A live reading whose first reply the line garbles, the second followed by a stray copy.
    link->RequestLiveReadings();
    line.Garble(gauge.Answer(Next()));
    {
        const Bytes reply = gauge.Answer(Next());
        Bytes twice = reply;
        twice.insert(twice.end(), reply.begin(), reply.end());
        line.Reply(twice);
    }
    AnswerUntilIdle();

    // A save refused in its points.
    Serve(link->SaveCalibration(calibration.calibration, {calibration.points[0],
                                                          calibration.points[1]}),
          [&](const WrittenRequest& r)
          { return gauge.Answer(r, r.command == HartCommand::WriteCalibrationPoint ? 5 : 0); });

    // A save whose point writes a new connection cuts short.
    const std::uint64_t cut = link->SaveCalibration(calibration.calibration,
                                                    {calibration.points[0], calibration.points[1]});
    for (int i = 0; i < 3; ++i) // the check, the block, the start of the points
        line.Reply(gauge.Answer(Next()));
    Next(); // the first point, never answered
    link->Connect();
    AnswerUntilIdle();
    ASSERT_TRUE(WaitUntil([&] { return JobTold(cut); }));

    // The polling address changed; the gauge answers at the new one.
    Serve(link->ChangeAddress(3));

    // The port lost while a job checks the gauge.
    const std::uint64_t lost = link->WriteMessage("LOST");
    Next();
    line.HangUp();
    ASSERT_TRUE(WaitUntil([&] { return JobTold(lost) && !link->IsRunning(); }));

    ExpectGolden("session.log", LoggedLines(*this));
}

// Ports that do not open: none chosen, a device that is not there, one that is no serial port.
TEST(GoldenPorts, LogLinesOfPortsThatDoNotOpen)
{
    class Rig : public LinkUnderTest
    {
    public:
        void Open(const std::string& path)
        {
            MakeLinkOn({}, nullptr);
            link->SetPortNumber(0);
            link->SetDevicePath(path);
            link->Connect();
            link->WriteParams({});
            link->Shutdown();
        }
    };
    std::vector<std::string> lines;
    for (const char* path : {"", "/nonexistent/dorvane-tty", "/dev/null"})
    {
        Rig rig;
        rig.Open(path);
        const std::vector<std::string> logged = LoggedLines(rig);
        lines.insert(lines.end(), logged.begin(), logged.end());
    }
    ExpectGolden("ports.log", lines);
}

// Every status's text (and a number no status has), and the port errors a real port gives.
TEST(GoldenTexts, StatusesAndPortErrors)
{
    ExpectGoldenInBoth(
        "texts",
        []
        {
            std::vector<std::string> rows;
            for (const int code : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 91, 92, 93, 94, 57})
                rows.push_back("status\t" + std::to_string(code) + "\t" +
                               LinkStatusText(static_cast<LinkStatus>(code)).toStdString());
            SerialTransport port;
            for (const char* path : {"", "/nonexistent/dorvane-tty", "/dev/null"})
            {
                EXPECT_FALSE(port.OpenPort(path));
                rows.push_back(std::string("port-open\t") + path + "\t" +
                               PortErrorText(port.LastError()).toStdString());
            }
            std::uint8_t buffer[kFrameBufferSize];
            EXPECT_EQ(port.ReadAvailable(buffer), -1);
            rows.push_back("port-read\t\t" + PortErrorText(port.LastError()).toStdString());
            return rows;
        });
}

// Why a write was not confirmed, the firmware notice and the log folder's error: Russian and
// English side by side.
TEST(GoldenTexts, ReasonsAndNotices)
{
    App();
    const std::vector<std::pair<std::string, WriteReason>> reasons = {
        {"new-connection", WriteReason::NewConnection},
        {"no-link", WriteReason::NoLink},
        {"old-firmware", WriteReason::OldFirmware},
        {"not-identified", WriteReason::NotIdentified},
        {"check-failed", WriteReason::CheckFailed},
        {"other-gauge", WriteReason::OtherGauge},
        {"refused", WriteReason::Refused},
        {"differs", WriteReason::Differs},
        {"no-answer-at-new-address", WriteReason::NoAnswerAtNewAddress},
        {"other-at-new-address", WriteReason::OtherAtNewAddress}};
    const std::string folder = "/home/u/Documents";
    const auto texts = [&]
    {
        std::vector<std::string> out;
        for (const auto& [name, reason] : reasons)
            out.push_back(WriteReasonText(reason).toStdString());
        out.push_back(OldFirmwareText({13, 14}).toStdString());
        out.push_back(LogFolderErrorText(folder).toStdString());
        return out;
    };
    RemoveTranslators();
    const std::vector<std::string> russian = texts();
    ASSERT_TRUE(InstallTranslators(Language::English));
    const std::vector<std::string> english = texts();
    RemoveTranslators();
    std::vector<std::string> keys;
    for (const auto& [name, reason] : reasons)
    {
        keys.push_back("reason\t" + name);
        EXPECT_EQ(WriteReasonRussian(reason), russian[keys.size() - 1]) << name;
    }
    keys.push_back("firmware\t13");
    EXPECT_EQ(OldFirmwareRussian({13, 14}), russian[keys.size() - 1]);
    keys.push_back("log-folder\t" + folder);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < keys.size(); ++i)
        rows.push_back(keys[i] + "\t" + russian[i] + "\t" + english[i]);
    ExpectGolden("notices.tsv", rows);
}

// The advice on a port that does not open, in every form, with a made-up /proc. The temporary
// folder is written as $DIR.
TEST(GoldenTexts, PortAdvice)
{
    const fs::path dir =
        fs::temp_directory_path() / ("dorvane-golden-" + std::to_string(getpid()));
    const fs::path root = dir / "proc";
    const std::string device = (dir / "ttyUSB9").string();
    const auto process = [&](int pid, const std::string& name, bool holds)
    {
        const fs::path folder = root / std::to_string(pid);
        fs::create_directories(folder / "fd");
        std::ofstream(folder / "comm") << name << '\n';
        fs::create_symlink(holds ? device : "/dev/null", folder / "fd" / "3");
    };
    // Each piece of advice with what it was given, in every form.
    std::vector<std::pair<std::string, PortAdvice>> advices;
    const auto advise = [&](const std::string& what, const PortError& error)
    { advices.emplace_back(what, AdviseOnPortError(error, device, root.string())); };

    fs::remove_all(dir);
    fs::create_directories(root);
    const PortError busy{PortErrorKind::Busy, device, 0};
    advise("busy, nobody seen", busy);
    advise("gone, nothing runs", {PortErrorKind::Open, device, ENOENT});
    process(100, "brltty", false);
    advise("busy, brltty runs", busy);
    advise("gone, brltty runs", {PortErrorKind::Disconnected, device, 0});
    process(200, "ModemManager", false);
    advise("busy, both services run", busy);
    process(300, "minicom", true);
    advise("busy, one program holds it", busy);
    process(301, "cu", true);
    advise("busy, two programs hold it", busy);
    process(101, "brltty", true);
    process(201, "ModemManager", true);
    advise("busy, services and programs hold it", {PortErrorKind::Open, device, EBUSY});
    fs::remove_all(dir);
    const DeviceAccess accesses[] = {
        {}, {true, "uucp", true, false, false}, {true, "uucp", true, false, true},
        {true, "tty", false, false, false}, {true, "uucp", true, true, true}};
    int n = 0;
    for (const DeviceAccess& access : accesses)
        advices.emplace_back("permission " + std::to_string(++n),
                             PermissionAdvice(access, "/dev/ttyUSB9"));

    ExpectGoldenInBoth("advice",
                       [&]
                       {
                           std::vector<std::string> rows;
                           for (const auto& [what, advice] : advices)
                               for (const auto& [form, sentences] :
                                    {std::pair{"text", &advice.text},
                                     std::pair{"summary", &advice.summary}})
                               {
                                   std::string row = what + "\t" + form + "\t" +
                                                     PortAdviceText(*sentences).toStdString();
                                   for (std::size_t at = row.find(dir.string());
                                        at != std::string::npos; at = row.find(dir.string()))
                                       row.replace(at, dir.string().size(), "$DIR");
                                   rows.push_back(row);
                               }
                           return rows;
                       });
}

} // namespace
