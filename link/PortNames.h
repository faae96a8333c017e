#pragma once

// The saved port number ("ComPort") and serial device paths, mapped both ways by one fixed
// rule (see docs/serial-ports.md): each family of serial devices owns a block of 1000
// numbers, device index n of a family is the block's first number + n, and 0 means no port.
//
//   /dev/ttyS<n>    1 + n       (1 ... 1000; ttyS0 is 1 like COM1)
//   /dev/ttyUSB<n>  1001 + n
//   /dev/ttyACM<n>  2001 + n
//   /dev/ttyAMA<n>  3001 + n
//   /dev/rfcomm<n>  4001 + n
//
// Any other device (a pseudo-terminal, ...) has no number and is opened by its path.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace dorvane::link
{

// "/dev/ttyUSB0" for 1001; "" for 0 and for numbers outside every block.
std::string DevicePathForPortNumber(std::uint32_t portNumber);

// The number of a device path; symbolic links (/dev/serial/by-id/...) are followed first and a
// bare device name ("ttyUSB0") is taken as under /dev. nullopt when the device is in no family.
std::optional<std::uint32_t> PortNumberForDevicePath(const std::string& path);

// Where udev names each USB serial adapter by its make, model and serial number; the name stays
// the same whichever socket the adapter is plugged into and whichever ttyUSB number it gets.
inline constexpr const char* kSerialByIdFolder = "/dev/serial/by-id";

// The device a path leads to, its symbolic links followed (also when the target does not exist
// now); the path itself, tidied, when it is no link.
std::string ResolveDeviceLinks(const std::string& path);

// The names of the symbolic links in the folder, by the device each leads to:
// "/dev/ttyUSB0" -> "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0". A device with several names
// gets the first in name order. Empty when the folder is missing (no USB adapter plugged in).
std::map<std::string, std::string> SerialByIdNames(const std::string& folder = kSerialByIdFolder);

} // namespace dorvane::link
