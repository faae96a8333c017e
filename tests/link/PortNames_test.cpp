/*
 * Checks how serial device paths map to port numbers and back. Each device family gets its own
 * block of a thousand numbers, with 0 and anything above 5000 left without a device. The mapping
 * follows symbolic links and resolves a bare name under /dev. It also maps a udev-style by-id
 * folder's links back to the devices they name.
 */
#include "link/PortNames.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <unistd.h>

using namespace dorvane::link;

namespace
{

// One row of the rule, read in both directions by RuleHoldsBothWays.
struct NumberAndPath
{
    std::uint32_t number;
    const char* path;
};

// Both ways: every row must map number -> path and path -> number.
const NumberAndPath kRule[] = {
    {1, "/dev/ttyS0"},      {2, "/dev/ttyS1"},        {1000, "/dev/ttyS999"},
    {1001, "/dev/ttyUSB0"}, {1004, "/dev/ttyUSB3"},   {2000, "/dev/ttyUSB999"},
    {2001, "/dev/ttyACM0"}, {2011, "/dev/ttyACM10"},  {3001, "/dev/ttyAMA0"},
    {4001, "/dev/rfcomm0"}, {5000, "/dev/rfcomm999"},
};

TEST(PortNames, RuleHoldsBothWays)
{
    // Each family starts one past a multiple of a thousand: ttyACM10 is 2001 + 10 = 2011, and
    // rfcomm999 is 4001 + 999 = 5000.
    for (const auto& row : kRule)
    {
        EXPECT_EQ(DevicePathForPortNumber(row.number), row.path) << row.number;
        EXPECT_EQ(PortNumberForDevicePath(row.path), row.number) << row.path;
    }
}

TEST(PortNames, NumbersWithoutDevice)
{
    // Zero, the first number past the last rfcomm port, and both ends of the 32-bit range all give
    // an empty path.
    for (std::uint32_t number : {0u, 5001u, 9999u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        EXPECT_EQ(DevicePathForPortNumber(number), "") << number;
}

TEST(PortNames, PathsWithoutNumber)
{
    // The path is refused for a leading zero, a unit past 999, a sign, trailing text, an unknown
    // family, a folder other than /dev, and a unit too large for 32 bits.
    for (const char* path :
         {"", "/dev/pts/3", "/dev/ttyS", "/dev/ttyS01", "/dev/ttyS1000", "/dev/ttyUSB-1",
          "/dev/ttyUSB+1", "/dev/ttyUSB1x", "/dev/ttyXYZ0", "/tmp/ttyUSB0", "/dev/usb/ttyUSB0",
          "/dev/ttyUSB4294967297", "/dev/null"})
        EXPECT_EQ(PortNumberForDevicePath(path), std::nullopt) << path;
}

TEST(PortNames, BareDeviceNameIsUnderDev)
{
    EXPECT_EQ(PortNumberForDevicePath("ttyUSB0"), 1001u);
    // ttyS2 is read as /dev/ttyS2, which is 2 + 1.
    EXPECT_EQ(PortNumberForDevicePath("ttyS2"), 3u);
}

TEST(PortNames, SymbolicLinksAreFollowed)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("dorvane-ports-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    // Like /dev/serial/by-id: a chain of links ending at the adapter, which need not be
    // plugged in at the moment.
    fs::create_symlink("/dev/ttyUSB7", dir / "usb-FTDI_HART_Modem-if00-port0");
    // A link to a link, so the whole chain must be followed to reach /dev/ttyUSB7.
    fs::create_symlink("usb-FTDI_HART_Modem-if00-port0", dir / "modem");
    // A relative target resolves inside this temporary folder, not under /dev, so it has no
    // number.
    fs::create_symlink("ttyACM1", dir / "relative-outside-dev");

    // ttyUSB7 gives 1001 + 7 = 1008, although no such device exists here.
    EXPECT_EQ(PortNumberForDevicePath((dir / "usb-FTDI_HART_Modem-if00-port0").string()), 1008u);
    EXPECT_EQ(PortNumberForDevicePath((dir / "modem").string()), 1008u);
    EXPECT_EQ(PortNumberForDevicePath((dir / "relative-outside-dev").string()), std::nullopt);
    // The dot-dot part is folded away before the name is matched, so this gives 4 + 1 = 5.
    EXPECT_EQ(PortNumberForDevicePath("/dev/../dev/ttyS4"), 5u);

    fs::remove_all(dir);
}

// A by-id folder as udev makes it: relative links to the device, one adapter with two names, a
// link to an adapter since unplugged; anything but a link is no name.
TEST(PortNames, ByIdNamesByTheirDevices)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("dorvane-by-id-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path byId = dir / "serial" / "by-id";
    fs::create_directories(byId);
    std::ofstream(dir / "ttyUSB0").put('\n'); // stands in for the device node
    fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    // A second name for the same device; the expected map keeps only the -if00 name, which is both
    // the shorter and the alphabetically first of the two.
    fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A1B2C3-if00");
    // An absolute link to a device that is not present is still listed under its target.
    fs::create_symlink("/dev/ttyACM3", byId / "usb-HART_Modem_0001-if00");
    // A plain file in the folder, which the expected map leaves out.
    std::ofstream(byId / "README").put('\n');

    // Keys are resolved device paths and values are by-id names, so the two relative links both
    // land on dir/ttyUSB0.
    const std::map<std::string, std::string> names = SerialByIdNames(byId.string());
    const std::map<std::string, std::string> want = {
        {(dir / "ttyUSB0").string(), "usb-FTDI_FT232R_USB_UART_A1B2C3-if00"},
        {"/dev/ttyACM3", "usb-HART_Modem_0001-if00"},
    };
    EXPECT_EQ(names, want);
    EXPECT_EQ(ResolveDeviceLinks((byId / "usb-HART_Modem_0001-if00").string()), "/dev/ttyACM3");
    // ttyACM3 gives 2001 + 3 = 2004.
    EXPECT_EQ(PortNumberForDevicePath((byId / "usb-HART_Modem_0001-if00").string()), 2004u)
        << "the number still comes from the device";
    // A folder that does not exist gives an empty map rather than an error.
    EXPECT_TRUE(SerialByIdNames((dir / "no-such-folder").string()).empty());

    fs::remove_all(dir);
}

} // namespace
