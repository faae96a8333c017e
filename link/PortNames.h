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
#include <optional>
#include <string>

// "/dev/ttyUSB0" for 1001; "" for 0 and for numbers outside every block.
std::string DevicePathForPortNumber(std::uint32_t portNumber);

// The number of a device path; symbolic links (/dev/serial/by-id/...) are followed first and a
// bare device name ("ttyUSB0") is taken as under /dev. nullopt when the device is in no family.
std::optional<std::uint32_t> PortNumberForDevicePath(const std::string& path);
