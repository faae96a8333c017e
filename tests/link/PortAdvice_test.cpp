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

class FakeProc : public ::testing::Test
{
protected:
    FakeProc()
        : dir(fs::temp_directory_path() / ("dorvane-proc-" + std::to_string(getpid()))),
          root(dir / "proc"), device((dir / "ttyUSB9").string())
    {
        fs::remove_all(dir);
        fs::create_directories(root);
        fs::create_directories(dir / "by-id");
        std::ofstream(device).put('\n'); // stands in for the device node
        fs::create_symlink("../ttyUSB9", dir / "by-id" / "usb-FTDI_FT232R_A1B2C3-if00-port0");
        fs::create_symlink("100", root / "self"); // not a process folder
    }
    ~FakeProc() override { fs::remove_all(dir); }

    // A process with its command name and the files its descriptors lead to.
    void Process(int pid, const std::string& name, const std::vector<std::string>& files)
    {
        const fs::path folder = root / std::to_string(pid);
        fs::create_directories(folder / "fd");
        std::ofstream(folder / "comm") << name << '\n';
        int fd = 0;
        fs::create_symlink("/dev/null", folder / "fd" / std::to_string(fd++));
        for (const std::string& file : files)
            fs::create_symlink(file, folder / "fd" / std::to_string(fd++));
    }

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
    Process(100, "brltty", {device});
    Process(200, "ModemManager", {"/dev/ttyUSB0"});
    Process(300, "minicom", {(dir / "by-id" / "../ttyUSB9").string()});
    Process(400, "bash", {"/dev/pts/1"});
    const std::string byId = (dir / "by-id" / "usb-FTDI_FT232R_A1B2C3-if00-port0").string();

    const std::vector<PortHolder> want = {{100, "brltty"}, {300, "minicom"}};
    EXPECT_EQ(ProcessesHoldingDevice(device, root.string()), want);
    EXPECT_EQ(ProcessesHoldingDevice(byId, root.string()), want) << "its by-id name is followed";
    EXPECT_EQ(ProcessesNamed("ModemManager", root.string()), std::vector<int>{200});
    EXPECT_TRUE(ProcessesNamed("gpsd", root.string()).empty());
    EXPECT_TRUE(ProcessesHoldingDevice(device, (dir / "no-proc").string()).empty());
}

// What the advice says for each holder, for a holder nobody can see, and for errors that are
// no business of another program's.
TEST_F(FakeProc, AdviceNamesTheHolderAndItsRemedy)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, std::string>> processes; // holding the device
        std::vector<std::pair<int, std::string>> running;   // running, not seen holding it
        PortError error;
        bool held;
        std::vector<std::string> says;        // empty: no advice
        std::vector<std::string> summarySays; // what the short form keeps: who, and what to type
    };
    const PortError busy{PortErrorKind::Busy, device, 0};
    const PortError missing{PortErrorKind::Open, device, ENOENT};
    const std::vector<Case> cases = {
        {"brltty holds it",
         {{100, "brltty"}},
         {},
         busy,
         true,
         {"Порт " + device + " держит служба брайлевского дисплея brltty (PID 100)",
          "«sudo apt remove brltty»", "/etc/udev/rules.d/85-brltty.rules", "переподключите модем"},
         {"Порт " + device + " держит служба brltty (PID 100)", "«sudo apt remove brltty»",
          "переподключите модем"}},
        {"ModemManager holds it",
         {{200, "ModemManager"}},
         {},
         busy,
         true,
         {"Порт " + device + " держит служба ModemManager (PID 200)",
          "«sudo systemctl stop ModemManager»", "ENV{ID_MM_DEVICE_IGNORE}=\"1\""},
         {"Порт " + device + " держит служба ModemManager (PID 200)",
          "«sudo systemctl stop ModemManager»"}},
        {"another program holds it",
         {{300, "minicom"}},
         {},
         {PortErrorKind::Open, "/x", EBUSY},
         true,
         {"Порт " + device + " держит программа «minicom» (PID 300): закройте её."},
         {"Порт " + device + " держит программа «minicom» (PID 300): закройте её."}},
        {"two programs hold it",
         {{300, "minicom"}, {301, "cu"}},
         {},
         busy,
         true,
         {"держат программы «minicom» (PID 300), «cu» (PID 301): закройте их."},
         {"держат программы «minicom» (PID 300), «cu» (PID 301): закройте их."}},
        {"nobody seen, ModemManager runs",
         {},
         {{200, "ModemManager"}},
         busy,
         true,
         {"Порт " + device + " занят другой программой.",
          "Запущена служба ModemManager (PID 200): возможно, порт держит она",
          "«sudo fuser -v " + device + "»", "ID_MM_DEVICE_IGNORE"},
         {"возможно, его держит служба ModemManager (PID 200)",
          "«sudo systemctl stop ModemManager»"}},
        {"nobody seen, nothing known runs",
         {},
         {{400, "bash"}},
         busy,
         true,
         {"занят другой программой.", "«sudo lsof " + device + "»"},
         {"занят другой программой: закройте её", "«sudo fuser -v " + device + "»"}},
        {"the adapter is gone while brltty runs",
         {},
         {{100, "brltty"}},
         missing,
         false,
         {"Устройство " + device + " не найдено", "brltty запущена (PID 100)", "journalctl -k",
          "«sudo apt remove brltty»"},
         {"Устройство " + device + " не найдено", "служба brltty (PID 100)",
          "«sudo apt remove brltty»"}},
        {"the adapter is gone, no brltty",
         {},
         {{200, "ModemManager"}},
         missing,
         false,
         {},
         {}},
        // A file of root's group: the serial group is named, and brltty is no business of it.
        {"no permission",
         {{100, "brltty"}},
         {},
         {PortErrorKind::Open, "/x", EACCES},
         false,
         {"группу dialout", "«sudo usermod -aG dialout $USER»", "войдите в систему заново"},
         {"группу dialout", "«sudo usermod -aG dialout $USER»"}},
        {"operation not permitted",
         {},
         {},
         {PortErrorKind::Open, "/x", EPERM},
         false,
         {"«sudo usermod -aG dialout $USER»"},
         {"«sudo usermod -aG dialout $USER»"}},
        {"another error number",
         {},
         {},
         {PortErrorKind::LineSettings, "/x", EIO},
         false,
         {},
         {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(root);
        fs::create_directories(root);
        std::vector<PortHolder> holders;
        for (const auto& [pid, name] : c.processes)
        {
            Process(pid, name, {device});
            holders.push_back({pid, name});
        }
        for (const auto& [pid, name] : c.running)
            Process(pid, name, {});

        const PortAdvice advice = Advise(c.error, device);
        EXPECT_EQ(advice.heldByOther, c.held);
        EXPECT_EQ(advice.holders, c.held ? holders : std::vector<PortHolder>{});
        EXPECT_EQ(advice.text.empty(), c.says.empty()) << advice.text;
        for (const std::string& part : c.says)
            EXPECT_NE(advice.text.find(part), std::string::npos) << part << "\n" << advice.text;
        // The short form: there exactly when the advice is, and shorter unless it is one
        // sentence already.
        EXPECT_EQ(advice.summary.empty(), advice.text.empty()) << advice.summary;
        EXPECT_LE(advice.summary.size(), advice.text.size());
        for (const std::string& part : c.summarySays)
            EXPECT_NE(advice.summary.find(part), std::string::npos) << part << "\n"
                                                                    << advice.summary;
    }

    // A device no USB adapter gives is never blamed on brltty.
    EXPECT_EQ(Advise({PortErrorKind::Open, "/dev/ttyS0", ENOENT}, "/dev/ttyS0")
                  .text,
              "");
}

// A port refused for permission: what the group and the session allow decides the advice.
TEST(PermissionAdvice, NamesTheGroupOnlyWhereJoiningItHelps)
{
    const std::string device = "/dev/ttyUSB0";
    struct Case
    {
        const char* what;
        DeviceAccess access;
        std::vector<std::string> says;
        std::vector<std::string> never;
    };
    const std::vector<Case> cases = {
        {"the device could not be looked at",
         {},
         {"не входит в группу dialout", "«sudo usermod -aG dialout $USER»",
          "войдите в систему заново"},
         {}},
        {"root's group: nobody should join it",
         {true, "root", true, false, false},
         {"«sudo usermod -aG dialout $USER»"},
         {"-aG root"}},
        {"not in the device's group",
         {true, "uucp", true, false, false},
         {"не входит в группу uucp", "«sudo usermod -aG uucp $USER»", "войдите в систему заново"},
         {"dialout"}},
        {"added to the group since this session began",
         {true, "dialout", true, false, true},
         {"записан в группу dialout", "Войдите в систему заново"},
         {"usermod"}},
        {"the group may not read and write it",
         {true, "tty", false, false, false},
         {"Нет доступа к порту " + device, "ни группе tty", "«ls -l " + device + "»"},
         {"usermod"}},
        {"in the group already, still refused",
         {true, "dialout", true, true, true},
         {"хотя у пользователя есть группа dialout", "«getfacl " + device + "»"},
         {"usermod", "заново"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PortAdvice advice = PermissionAdvice(c.access, device);
        for (const std::string& part : c.says)
            EXPECT_NE(advice.text.find(part), std::string::npos) << part << "\n" << advice.text;
        for (const std::string& part : c.never)
        {
            EXPECT_EQ(advice.text.find(part), std::string::npos) << part << "\n" << advice.text;
            EXPECT_EQ(advice.summary.find(part), std::string::npos) << part << "\n"
                                                                    << advice.summary;
        }
        // The strip's form starts the same, and is never longer.
        EXPECT_EQ(advice.summary.substr(0, 30), advice.text.substr(0, 30));
        EXPECT_LE(advice.summary.size(), advice.text.size());
        EXPECT_FALSE(advice.heldByOther);
    }
}

// What is read off a real file: its group, whether the group may read and write it, and that
// this process has the group it made the file with.
TEST(PermissionAdvice, ReadsTheDeviceAndTheProcess)
{
    const fs::path file =
        fs::temp_directory_path() / ("dorvane-access-" + std::to_string(getpid()));
    std::ofstream(file).put('\n');
    struct Case
    {
        fs::perms perms;
        bool groupMayReadWrite;
    };
    for (const Case& c :
         {Case{fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                   fs::perms::group_write,
               true},
          Case{fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, false},
          Case{fs::perms::none, false}})
    {
        fs::permissions(file, c.perms);
        const DeviceAccess access = DeviceAccessOf(file.string());
        EXPECT_TRUE(access.known);
        EXPECT_FALSE(access.group.empty());
        EXPECT_EQ(access.groupMayReadWrite, c.groupMayReadWrite) << int(c.perms);
        EXPECT_TRUE(access.processInGroup);
    }
    fs::remove(file);
    EXPECT_FALSE(DeviceAccessOf(file.string()).known);
    EXPECT_FALSE(DeviceAccessOf("").known);
}
