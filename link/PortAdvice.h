#pragma once

// Who keeps the serial port from us, and what the technician can do about it (as data: the
// program words it). On Debian
// desktops two services take USB serial adapters for their own: the braille display daemon
// brltty (it claims adapters whose USB ids a braille display also uses, and the ttyUSB device
// disappears) and ModemManager (it opens new adapters to probe them for a modem). Which
// process holds a device is read from the /proc/<pid>/fd links; see docs/serial-ports.md.

#include "link/PortError.h"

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

// One sentence of advice, as data; the program words it (core/LinkTexts).
enum class AdviceKind
{
    BrlttyHolds,        // device, pid: the braille display service holds the port
    ModemManagerHolds,  // device, pid
    OneOtherHolds,      // device, holders (one): close it
    OthersHold,         // device, holders: close them
    Busy,               // device: held, nobody seen
    BrlttyRuns,         // device, pid: runs, may hold it
    ModemManagerRuns,   // device, pid
    FindOut,            // device: how to find who holds it
    GoneWithBrltty,     // device, pid: the adapter is gone while brltty runs
    BrlttyRemedy,       // remove brltty or mask its udev rule
    ModemManagerRemedy, // stop ModemManager or make it leave the adapter alone
    // The short forms, for a narrow place.
    BrlttyHoldsShort,       // device, pid
    ModemManagerHoldsShort, // device, pid
    BrlttyRunsShort,        // device, pid
    ModemManagerRunsShort,  // device, pid
    FindOutShort,           // device
    GoneWithBrlttyShort,    // device, pid
    // A port refused for permission.
    NotInGroup,              // group: join it, log in again
    LogInAgain,              // group: listed in it, this session lacks it
    GroupMayNot,             // device, group: the device's mode lets the group nothing
    InGroupStillDenied,      // device, group: something else refuses
    GroupMayNotShort,        // device, group
    InGroupStillDeniedShort, // device, group
};

struct AdviceSentence
{
    AdviceKind kind = AdviceKind::Busy;
    std::string device;
    int pid = 0;
    std::string group;
    std::vector<PortHolder> holders;

    bool operator==(const AdviceSentence&) const = default;
};

struct PortAdvice
{
    bool heldByOther = false;        // the open error says another program holds the port
    std::vector<PortHolder> holders; // the holders /proc shows
    // The advice with the remedy, sentence by sentence; empty when there is none.
    std::vector<AdviceSentence> text;
    // The same cut to a sentence or two with the first remedy (a command to type), for a
    // narrow place such as the main window's advice strip; empty exactly when text is.
    std::vector<AdviceSentence> summary;
};

// What decides the advice on a port this user may not open, read off the device and the
// process (DeviceAccessOf) or made up by a test.
struct DeviceAccess
{
    bool known = false;             // the device could be looked at (stat)
    std::string group;              // the device's group by name ("dialout")
    bool groupMayReadWrite = false; // its mode lets the group read and write it
    bool processInGroup = false;    // this process has that group already
    bool userListedInGroup = false; // the group database lists this user in it
};

DeviceAccess DeviceAccessOf(const std::string& devicePath);

// The advice on a port refused for permission (never empty): join the group and log in again,
// or only log in again when the group database lists the user and this session lacks the
// group, or look at the device's permissions when the group would not help. A device whose
// group is unknown or root is taken to be one of dialout's, as serial ports are on Debian.
PortAdvice PermissionAdvice(const DeviceAccess& access, const std::string& devicePath);

// True for an open error that says permission was refused (EACCES, EPERM).
bool IsPermissionError(const PortError& openError);

// Advice on a port that did not open, from the open error (SerialTransport::LastError) and
// the device tried. A port held by another program: who holds it where /proc shows it
// (brltty and ModemManager with their own remedies), else the service that probably does,
// else how to find out. A USB adapter that is not there while brltty runs: brltty may have
// taken it. A port refused for permission: PermissionAdvice. Any other error: no advice here
// (text "").
PortAdvice AdviseOnPortError(const PortError& openError, const std::string& devicePath,
                             const std::string& procRoot = "/proc");

} // namespace dorvane::link
