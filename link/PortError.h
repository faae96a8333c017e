#pragma once

// Why a port did not open or was lost, as data: what failed, on which device, and the system's
// error number where there was one. The program makes the words (core/LinkTexts).

#include <ostream>
#include <string>

namespace dorvane::link
{

enum class PortErrorKind
{
    None,
    NoDevice,            // the port number stands for no device
    NoPath,              // the transport was given no device
    NotOpen,             // used while not open
    WakeEvent,           // the wake-up event could not be made
    Busy,                // another program holds the device
    Open,                // open() failed
    Exclusive,           // TIOCEXCL failed
    Lock,                // flock() failed
    NotSerial,           // no terminal settings: not a serial port
    Baud,                // 1200 baud refused
    LineSettings,        // tcsetattr() failed
    LineSettingsRefused, // the settings read back are not the ones asked for
    Dtr,                 // DTR could not be raised
    Rts,                 // RTS could not be lowered
    WriteTimeout,        // a frame not out in its time
    Write,               // write() failed
    Wait,                // poll() failed
    Disconnected,        // hang-up, or the device went away (error: why, when known)
};

struct PortError
{
    PortErrorKind kind = PortErrorKind::None;
    std::string path; // the device
    int error = 0;    // errno, 0 when there is none to tell

    bool Failed() const { return kind != PortErrorKind::None; }
    bool operator==(const PortError&) const = default;
};

// For test messages and diagnostics: the kind's number, the device and the error number.
inline std::ostream& operator<<(std::ostream& out, const PortError& error)
{
    return out << "port error " << static_cast<int>(error.kind) << " on '" << error.path
               << "' errno " << error.error;
}

} // namespace dorvane::link
