#pragma once

// Who keeps the serial port from us, and what the technician can do about it. On Debian
// desktops two services take USB serial adapters for their own: the braille display daemon
// brltty (it claims adapters whose USB ids a braille display also uses, and the ttyUSB device
// disappears) and ModemManager (it opens new adapters to probe them for a modem). Which
// process holds a device is read from the /proc/<pid>/fd links; see docs/serial-ports.md.

#include <string>
#include <vector>

namespace dorvane::link
{

struct PortHolder
{
    int pid = 0;
    std::string name; // the command name, /proc/<pid>/comm

    bool operator==(const PortHolder&) const = default;
};

// The processes that have the device open (its symbolic links followed), by process id. Only
// processes whose fd folder this user may read are seen: a service running as root is seen
// only by root.
std::vector<PortHolder> ProcessesHoldingDevice(const std::string& devicePath,
                                               const std::string& procRoot = "/proc");

// The process ids of the running processes with this command name (anyone may read those).
std::vector<int> ProcessesNamed(const std::string& name, const std::string& procRoot = "/proc");

struct PortAdvice
{
    bool heldByOther = false;        // the open error says another program holds the port
    std::vector<PortHolder> holders; // the holders /proc shows
    std::string text;                // Russian advice with the remedy; "" when there is none
    // The same cut to a sentence or two with the first remedy (a command to type), for a
    // narrow place such as the main window's advice strip; "" exactly when text is "".
    std::string summary;
};

// Advice on a port that did not open, from the open error (SerialTransport::LastError) and
// the device tried. A port held by another program: who holds it where /proc shows it
// (brltty and ModemManager with their own remedies), else the service that probably does,
// else how to find out. A USB adapter that is not there while brltty runs: brltty may have
// taken it. Any other error: no advice here (text "").
PortAdvice AdviseOnPortError(const std::string& openError, const std::string& devicePath,
                             const std::string& procRoot = "/proc");

} // namespace dorvane::link
