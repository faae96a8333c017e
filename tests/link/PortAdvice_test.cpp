// Who holds a serial port and what to do about it, read from a made-up /proc.

#include "link/PortAdvice.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace dorvane::link;

namespace
{
namespace fs = std::filesystem;

// Builds a throwaway proc tree in a temporary folder named after this process's id, with a fake
// device file and a by-id link to it, and removes the folder when the test ends.
class FakeProc : public ::testing::Test
{
protected:
    FakeProc()
        : dir(fs::temp_directory_path() / ("dorvane-proc-" + std::to_string(getpid()))),
          root(dir / "proc"), device((dir / "ttyUSB9").string())
    {
        // Clears anything left behind by an earlier run that had the same process id.
        fs::remove_all(dir);
        fs::create_directories(root);
        fs::create_directories(dir / "by-id");
        std::ofstream(device).put('\n'); // stands in for the device node
        // The relative target is resolved from the by-id folder, so it leads to dir/ttyUSB9.
        fs::create_symlink("../ttyUSB9", dir / "by-id" / "usb-FTDI_FT232R_A1B2C3-if00-port0");
        // A non-numeric entry linking to pid 100; the expected holder lists name 100 only once, so
        // this entry must not be read as a second process.
        fs::create_symlink("100", root / "self"); // not a process folder
    }
    // Runs once for each test, so every test starts from an empty tree.
    ~FakeProc() override { fs::remove_all(dir); }

    // A process with its command name and the files its descriptors lead to.
    void Process(int pid, const std::string& name, const std::vector<std::string>& files)
    {
        // Mirrors a real proc entry, with a comm file holding the name and an fd folder of links.
        const fs::path folder = root / std::to_string(pid);
        fs::create_directories(folder / "fd");
        std::ofstream(folder / "comm") << name << '\n';
        int fd = 0;
        // Descriptor 0 always leads to /dev/null, so a process given no files still has one
        // descriptor, and that descriptor never leads to the device.
        fs::create_symlink("/dev/null", folder / "fd" / std::to_string(fd++));
        for (const std::string& file : files)
            fs::create_symlink(file, folder / "fd" / std::to_string(fd++));
    }

    // Points the advice at the fake proc root instead of the system's.
    PortAdvice Advise(const PortError& error, const std::string& path)
    {
        return AdviseOnPortError(error, path, root.string());
    }

    const fs::path dir;
    const fs::path root;
    const std::string device;
};

} // namespace

TEST_F(FakeProc, HoldersAreFoundThroughTheirDescriptors)
{
    // This process names the device by its plain path.
    Process(100, "brltty", {device});
    // This process holds a different device, so it is not expected among the holders.
    Process(200, "ModemManager", {"/dev/ttyUSB0"});
    // A path with a dot-dot part that still leads to the device; matching it shows paths are
    // compared after they are resolved.
    Process(300, "minicom", {(dir / "by-id" / "../ttyUSB9").string()});
    Process(400, "bash", {"/dev/pts/1"});
    const std::string byId = (dir / "by-id" / "usb-FTDI_FT232R_A1B2C3-if00-port0").string();

    // Holders come in ascending pid order with the name read from comm.
    const std::vector<PortHolder> want = {{100, "brltty"}, {300, "minicom"}};
    EXPECT_EQ(ProcessesHoldingDevice(device, root.string()), want);
    EXPECT_EQ(ProcessesHoldingDevice(byId, root.string()), want) << "its by-id name is followed";
    EXPECT_EQ(ProcessesNamed("ModemManager", root.string()), std::vector<int>{200});
    EXPECT_TRUE(ProcessesNamed("gpsd", root.string()).empty());
    // A proc root that does not exist yields no holders rather than an error.
    EXPECT_TRUE(ProcessesHoldingDevice(device, (dir / "no-proc").string()).empty());
}

// What the advice says for each holder, for a holder nobody can see, and for errors that are
// no business of another program's (the words are pinned with the program's texts).
TEST_F(FakeProc, AdviceNamesTheHolderAndItsRemedy)
{
    using K = AdviceKind;
    using Sentences = std::vector<AdviceSentence>;
    // Sentences about the device carry its path, with an optional pid or holder list.
    const auto say = [this](AdviceKind kind, int pid = 0, std::vector<PortHolder> holders = {})
    { return AdviceSentence{kind, device, pid, {}, std::move(holders)}; };
    // Remedy sentences name no device, pid or group.
    const AdviceSentence brlttyRemedy{K::BrlttyRemedy, {}, 0, {}, {}};
    const AdviceSentence modemManagerRemedy{K::ModemManagerRemedy, {}, 0, {}, {}};
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, std::string>> processes; // holding the device
        std::vector<std::pair<int, std::string>> running;   // running, not seen holding it
        PortError error;
        bool held;
        Sentences text;    // empty: no advice
        Sentences summary; // the short form: who, and what to type
    };
    // A busy port error whose path is the device itself.
    const PortError busy{PortErrorKind::Busy, device, 0};
    // The device could not be opened because it no longer exists.
    const PortError missing{PortErrorKind::Open, device, ENOENT};
    const Sentences dialout = {{K::NotInGroup, {}, 0, "dialout", {}}};
    const std::vector<Case> cases = {
        {"brltty holds it", {{100, "brltty"}}, {}, busy, true,
         {say(K::BrlttyHolds, 100), brlttyRemedy}, {say(K::BrlttyHoldsShort, 100)}},
        {"ModemManager holds it", {{200, "ModemManager"}}, {}, busy, true,
         {say(K::ModemManagerHolds, 200), modemManagerRemedy},
         {say(K::ModemManagerHoldsShort, 200)}},
        {"another program holds it", {{300, "minicom"}}, {},
         {PortErrorKind::Open, "/x", EBUSY}, true,
         {say(K::OneOtherHolds, 0, {{300, "minicom"}})},
         {say(K::OneOtherHolds, 0, {{300, "minicom"}})}},
        {"two programs hold it", {{300, "minicom"}, {301, "cu"}}, {}, busy, true,
         {say(K::OthersHold, 0, {{300, "minicom"}, {301, "cu"}})},
         {say(K::OthersHold, 0, {{300, "minicom"}, {301, "cu"}})}},
        {"nobody seen, ModemManager runs", {}, {{200, "ModemManager"}}, busy, true,
         {say(K::Busy), say(K::ModemManagerRuns, 200), modemManagerRemedy},
         {say(K::ModemManagerRunsShort, 200)}},
        {"nobody seen, nothing known runs", {}, {{400, "bash"}}, busy, true,
         {say(K::Busy), say(K::FindOut)}, {say(K::FindOutShort)}},
        {"the adapter is gone while brltty runs", {}, {{100, "brltty"}}, missing, false,
         {say(K::GoneWithBrltty, 100), brlttyRemedy}, {say(K::GoneWithBrlttyShort, 100)}},
        {"the adapter is gone, no brltty", {}, {{200, "ModemManager"}}, missing, false, {}, {}},
        // A file of root's group: the serial group is named, and brltty is no business of it.
        {"no permission", {{100, "brltty"}}, {}, {PortErrorKind::Open, "/x", EACCES}, false,
         dialout, dialout},
        {"operation not permitted", {}, {}, {PortErrorKind::Open, "/x", EPERM}, false, dialout,
         dialout},
        {"another error", {}, {}, {PortErrorKind::LineSettings, "/x", EIO}, false, {}, {}},
    };
    // Each case starts from an emptied proc root, so no process carries over from the case before.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directories(root);
        std::vector<PortHolder> holders;
        for (const auto& [pid, name] : c.processes)
        {
            // Each holding process has its descriptor 1 leading to the device.
            Process(pid, name, {device});
            holders.push_back({pid, name});
        }
        // Running processes get only the /dev/null descriptor, so they are seen by name but not as
        // holders.
        for (const auto& [pid, name] : c.running)
            Process(pid, name, {});

        // The device path comes from the fixture, not from the error, which is why cases with the
        // error path /x still find the holders.
        const PortAdvice advice = Advise(c.error, device);
        EXPECT_EQ(advice.heldByOther, c.held);
        // Holders are reported only when the port is taken to be held by another program; in the
        // EACCES case brltty holds the device, but the list stays empty.
        EXPECT_EQ(advice.holders, c.held ? holders : std::vector<PortHolder>{});
        EXPECT_EQ(advice.text, c.text);
        EXPECT_EQ(advice.summary, c.summary);
    }

    // A device no USB adapter gives is never blamed on brltty.
    EXPECT_TRUE(Advise({PortErrorKind::Open, "/dev/ttyS0", ENOENT}, "/dev/ttyS0").text.empty());
}

// A port refused for permission: what the group and the session allow decides the advice.
TEST(PermissionAdvice, NamesTheGroupOnlyWhereJoiningItHelps)
{
    using K = AdviceKind;
    // Advice for a refused port names this path only in the sentences that say the group may not
    // read and write it, or that the user is already in the group.
    const std::string device = "/dev/ttyUSB0";
    struct Case
    {
        const char* what;
        DeviceAccess access;
        AdviceKind kind;
        AdviceKind shortKind;
        const char* group;
        bool namesDevice;
    };
    // DeviceAccess is filled in order: known, group, whether the group may read and write, whether
    // this process has the group, and a fifth field. Only the fifth differs between the last two
    // dialout cases, where the advice changes from LogInAgain to InGroupStillDenied.
    const std::vector<Case> cases = {
        {"the device could not be looked at", {}, K::NotInGroup, K::NotInGroup, "dialout", false},
        {"root's group: nobody should join it", {true, "root", true, false, false}, K::NotInGroup,
         K::NotInGroup, "dialout", false},
        {"not in the device's group", {true, "uucp", true, false, false}, K::NotInGroup,
         K::NotInGroup, "uucp", false},
        {"added to the group since this session began", {true, "dialout", true, false, true},
         K::LogInAgain, K::LogInAgain, "dialout", false},
        {"the group may not read and write it", {true, "tty", false, false, false},
         K::GroupMayNot, K::GroupMayNotShort, "tty", true},
        {"in the group already, still refused", {true, "dialout", true, true, true},
         K::InGroupStillDenied, K::InGroupStillDeniedShort, "dialout", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PortAdvice advice = PermissionAdvice(c.access, device);
        const std::string named = c.namesDevice ? device : std::string();
        // Both the full text and the summary must be a single sentence; NotInGroup and LogInAgain
        // use the same kind for both.
        EXPECT_EQ(advice.text, (std::vector<AdviceSentence>{{c.kind, named, 0, c.group, {}}}));
        EXPECT_EQ(advice.summary,
                  (std::vector<AdviceSentence>{{c.shortKind, named, 0, c.group, {}}}));
        EXPECT_FALSE(advice.heldByOther);
    }
}

// What is read off a real file: its group, whether the group may read and write it, and that
// this process has the group it made the file with.
TEST(PermissionAdvice, ReadsTheDeviceAndTheProcess)
{
    // A regular file made by this process, so its group is one this process has, which is why
    // processInGroup is expected every time.
    const fs::path file =
        fs::temp_directory_path() / ("dorvane-access-" + std::to_string(getpid()));
    std::ofstream(file).put('\n');
    struct Case
    {
        fs::perms perms;
        bool groupMayReadWrite;
    };
    // The group may read and write the file only when it has both bits; read alone, or no bits at
    // all, counts as not.
    for (const Case& c :
         {Case{fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                   fs::perms::group_write,
               true},
          Case{fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, false},
          Case{fs::perms::none, false}})
    {
        fs::permissions(file, c.perms);
        const DeviceAccess access = DeviceAccessOf(file.string());
        // Even with no permission bits the file can still be examined, so access stays known.
        EXPECT_TRUE(access.known);
        EXPECT_FALSE(access.group.empty());
        EXPECT_EQ(access.groupMayReadWrite, c.groupMayReadWrite) << int(c.perms);
        EXPECT_TRUE(access.processInGroup);
    }
    fs::remove(file);
    // A path that does not exist and an empty path both come back marked as not known.
    EXPECT_FALSE(DeviceAccessOf(file.string()).known);
    EXPECT_FALSE(DeviceAccessOf("").known);
}
