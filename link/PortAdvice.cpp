/*
 * Turns a failed serial-port open into advice, by reading the process table under a given root and
 * the device's ownership. AdviseOnPortError handles three cases. A refused permission goes through
 * DeviceAccessOf and then PermissionAdvice. A busy port looks for holders through
 * ProcessesHoldingDevice, which walks every numeric process folder and compares each fd link with
 * the device path and its resolved target. A missing USB adapter only checks whether brltty runs.
 * Each case fills text and summary together, so both are empty or both hold sentences. The proc
 * root is a parameter, so any folder laid out like /proc can be read instead.
 */
#include "link/PortAdvice.h"

#include "link/PortNames.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvane::link
{

namespace
{
namespace fs = std::filesystem;

// Command names as /proc/<pid>/comm gives them; holders with these names get their own sentences
// and remedies instead of the generic advice to close them.
constexpr const char* kBrltty = "brltty";
constexpr const char* kModemManager = "ModemManager";

// Serial ports belong to this group on Debian; the guess for a device of root's or of no group.
constexpr const char* kSerialGroup = "dialout";

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// A process folder's name is all digits; an empty name is refused explicitly because all_of is
// true on an empty range.
bool IsProcessFolder(const fs::directory_entry& entry)
{
    const std::string name = entry.path().filename().string();
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first line of the comm file without its newline; an empty string when the file cannot be
// opened, since getline then reads nothing.
std::string CommandName(const fs::path& processFolder)
{
    std::ifstream comm(processFolder / "comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// Calls visit(pid, folder) for every process folder under the root.
template <typename Visit> void ForEachProcess(const std::string& procRoot, Visit visit)
{
    // The error_code overloads keep a missing root or an unreadable entry from throwing: the walk
    // just stops, giving fewer visits.
    std::error_code error;
    for (fs::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        int pid = 0;
        // The name must parse whole as an int, so a number too large for int (result_out_of_range)
        // is skipped as well.
        const auto [last, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (IsProcessFolder(*it) && failed == std::errc() && last == name.data() + name.size())
            visit(pid, it->path());
    }
}

// A folder this user may not read ends the loop at once with false, which is how processes of
// other users, such as root services, stay unseen.
bool HoldsAny(const fs::path& processFolder, const std::vector<std::string>& devices)
{
    std::error_code error;
    for (fs::directory_iterator it(processFolder / "fd", error), end; !error && it != end;
         it.increment(error))
    {
        std::error_code linkError;
        // A descriptor can close between the listing and the read, so a failed read skips only
        // that entry.
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (linkError)
            continue;
        // Targets are normalised the same way as the wanted paths, so /dev/./ttyUSB0 matches
        // /dev/ttyUSB0.
        if (std::find(devices.begin(), devices.end(), target.lexically_normal().string()) !=
            devices.end())
            return true;
    }
    return false;
}

// A device a USB adapter gives (ttyUSB, ttyACM) or one of udev's names for such a device.
bool IsUsbSerial(const std::string& devicePath)
{
    // Matches by name prefix, so ttyUSB0 and ttyACM12 count but ttyS0 does not; a link under by-id
    // or by-path counts by its folder, whatever its file name.
    const std::string name = fs::path(devicePath).filename().string();
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 ||
           Contains(devicePath, "/serial/by-id/") || Contains(devicePath, "/serial/by-path/");
}

// Returns the first holder with that command name, or null; because holders arrive sorted by pid,
// several brltty processes report only the lowest pid.
const PortHolder* Named(const std::vector<PortHolder>& holders, const char* name)
{
    for (const PortHolder& holder : holders)
        if (holder.name == name)
            return &holder;
    return nullptr;
}

// Fields the kind does not use keep their defaults: empty device, pid 0, no group, no holders.
AdviceSentence Sentence(AdviceKind kind, const std::string& device = {}, int pid = 0)
{
    AdviceSentence sentence;
    sentence.kind = kind;
    sentence.device = device;
    sentence.pid = pid;
    return sentence;
}

AdviceSentence GroupSentence(AdviceKind kind, const std::string& device, const std::string& group)
{
    AdviceSentence sentence = Sentence(kind, device);
    sentence.group = group;
    return sentence;
}
} // namespace

std::vector<PortHolder> ProcessesHoldingDevice(const std::string& devicePath,
                                               const std::string& procRoot)
{
    std::vector<PortHolder> holders;
    if (devicePath.empty())
        return holders;
    // Both the tidied path as given and the device its links lead to are wanted, so a process is
    // found whichever of the two names its fd link shows.
    std::vector<std::string> devices = {fs::path(devicePath).lexically_normal().string()};
    const std::string resolved = ResolveDeviceLinks(devicePath);
    // The resolved path is added only when it differs, so a plain device path is compared once.
    if (resolved != devices.front())
        devices.push_back(resolved);
    ForEachProcess(procRoot,
                   [&](int pid, const fs::path& folder)
                   {
                       if (HoldsAny(folder, devices))
                           holders.push_back({pid, CommandName(folder)});
                   });
    // Sorting by pid makes the result independent of directory order.
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

std::vector<int> ProcessesNamed(const std::string& name, const std::string& procRoot)
{
    std::vector<int> pids;
    ForEachProcess(procRoot,
                   [&](int pid, const fs::path& folder)
                   {
                       // The whole comm line must equal the name, so "brltty" does not match a
                       // longer command that starts with it.
                       if (CommandName(folder) == name)
                           pids.push_back(pid);
                   });
    // Ascending, so front() is the lowest pid.
    std::sort(pids.begin(), pids.end());
    return pids;
}

DeviceAccess DeviceAccessOf(const std::string& devicePath)
{
    DeviceAccess access;
    struct stat info
    {
    };
    // An empty path or a failed stat leaves every field false and the group empty, which
    // PermissionAdvice treats as unknown.
    if (devicePath.empty() || stat(devicePath.c_str(), &info) != 0)
        return access;
    access.known = true;
    const gid_t gid = info.st_gid;
    // A gid with no name in the group database keeps its number as text, for example "20".
    if (const group* g = getgrgid(gid))
        access.group = g->gr_name;
    else
        access.group = std::to_string(gid);
    // Both bits are needed: mode 0640 gives the group read only, so groupMayReadWrite is false.
    access.groupMayReadWrite = (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;

    // The session has the group if it is the effective group or a supplementary one; getgroups(0,
    // nullptr) only asks for the count.
    access.processInGroup = getegid() == gid;
    const int count = getgroups(0, nullptr);
    if (count > 0)
    {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = getgroups(count, groups.data());
        // Only the first got entries are searched; a negative got searches none.
        access.processInGroup = access.processInGroup ||
                                std::find(groups.begin(), groups.begin() + std::max(got, 0), gid) !=
                                    groups.begin() + std::max(got, 0);
    }
    // This checks the database rather than the session, so a group the user joined after logging
    // in shows here but not in processInGroup.
    if (const passwd* user = getpwuid(geteuid()))
    {
        // Starts with 64 slots. If the user has more groups, getgrouplist fails and sets listed to
        // the count needed, so the list is resized and fetched again.
        int listed = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(listed));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &listed) < 0 && listed > 0)
        {
            groups.resize(static_cast<std::size_t>(listed));
            getgrouplist(user->pw_name, user->pw_gid, groups.data(), &listed);
        }
        // The vector is cut to the number filled in, so unused slots are not searched.
        groups.resize(static_cast<std::size_t>(std::max(listed, 0)));
        access.userListedInGroup = std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
    return access;
}

PortAdvice PermissionAdvice(const DeviceAccess& access, const std::string& devicePath)
{
    PortAdvice advice;
    const std::string& group = access.group;
    // Nothing known of the device, or a group nobody should join: the usual serial group.
    if (!access.known || access.group.empty() || access.group == "root")
        advice.text = {GroupSentence(AdviceKind::NotInGroup, {}, kSerialGroup)};
    else if (!access.groupMayReadWrite)
    {
        advice.text = {GroupSentence(AdviceKind::GroupMayNot, devicePath, group)};
        advice.summary = {GroupSentence(AdviceKind::GroupMayNotShort, devicePath, group)};
    }
    else if (access.processInGroup)
    {
        advice.text = {GroupSentence(AdviceKind::InGroupStillDenied, devicePath, group)};
        advice.summary = {GroupSentence(AdviceKind::InGroupStillDeniedShort, devicePath, group)};
    }
    else if (access.userListedInGroup)
        advice.text = {GroupSentence(AdviceKind::LogInAgain, {}, group)};
    else
        advice.text = {GroupSentence(AdviceKind::NotInGroup, {}, group)};
    // Only the two device-specific cases have a short form; the others reuse the full sentence, so
    // summary is never empty.
    if (advice.summary.empty())
        advice.summary = advice.text;
    return advice;
}

bool IsPermissionError(const PortError& openError)
{
    return openError.error == EACCES || openError.error == EPERM;
}

PortAdvice AdviseOnPortError(const PortError& openError, const std::string& devicePath,
                             const std::string& procRoot)
{
    PortAdvice advice;
    const std::string& device = devicePath;
    // Permission is decided first, before the kind or errno is checked for busy or gone.
    if (IsPermissionError(openError))
    {
        return PermissionAdvice(DeviceAccessOf(devicePath), devicePath);
    }
    // Either the transport's Busy kind or a raw EBUSY is enough.
    advice.heldByOther = openError.kind == PortErrorKind::Busy || openError.error == EBUSY;
    if (advice.heldByOther)
    {
        advice.holders = ProcessesHoldingDevice(devicePath, procRoot);
        // Every holder except the two known services, which get their own sentences; listing them
        // here too would advise twice.
        std::vector<PortHolder> others;
        for (const PortHolder& holder : advice.holders)
            if (holder.name != kBrltty && holder.name != kModemManager)
                others.push_back(holder);
        if (const PortHolder* brltty = Named(advice.holders, kBrltty))
        {
            advice.text.push_back(Sentence(AdviceKind::BrlttyHolds, device, brltty->pid));
            advice.text.push_back(Sentence(AdviceKind::BrlttyRemedy));
            advice.summary.push_back(Sentence(AdviceKind::BrlttyHoldsShort, device, brltty->pid));
        }
        if (const PortHolder* modemManager = Named(advice.holders, kModemManager))
        {
            advice.text.push_back(
                Sentence(AdviceKind::ModemManagerHolds, device, modemManager->pid));
            advice.text.push_back(Sentence(AdviceKind::ModemManagerRemedy));
            advice.summary.push_back(
                Sentence(AdviceKind::ModemManagerHoldsShort, device, modemManager->pid));
        }
        if (!others.empty())
        {
            // One holder and several holders get different wording; the holders travel with the
            // sentence so the words can name them.
            AdviceSentence close = Sentence(
                others.size() == 1 ? AdviceKind::OneOtherHolds : AdviceKind::OthersHold, device);
            close.holders = others;
            advice.text.push_back(close);
            advice.summary.push_back(close);
        }
        // Holders were seen, so the sentences state facts; the guesses below are used only when
        // /proc showed nobody.
        if (!advice.holders.empty())
            return advice;

        // Nobody seen: services running as root keep their descriptors from other users.
        advice.text.push_back(Sentence(AdviceKind::Busy, device));
        // Here it is only known that a service runs, not that it holds the port, so the Runs kinds
        // are used instead of Holds; front() is the lowest pid.
        const std::vector<int> brltty = ProcessesNamed(kBrltty, procRoot);
        const std::vector<int> modemManager = ProcessesNamed(kModemManager, procRoot);
        if (!brltty.empty())
        {
            advice.text.push_back(Sentence(AdviceKind::BrlttyRuns, device, brltty.front()));
            advice.text.push_back(Sentence(AdviceKind::BrlttyRemedy));
            advice.summary.push_back(
                Sentence(AdviceKind::BrlttyRunsShort, device, brltty.front()));
        }
        if (!modemManager.empty())
        {
            advice.text.push_back(
                Sentence(AdviceKind::ModemManagerRuns, device, modemManager.front()));
            advice.text.push_back(Sentence(AdviceKind::ModemManagerRemedy));
            advice.summary.push_back(
                Sentence(AdviceKind::ModemManagerRunsShort, device, modemManager.front()));
        }
        // With neither service running, the advice is how to find the holder.
        if (brltty.empty() && modemManager.empty())
        {
            advice.text.push_back(Sentence(AdviceKind::FindOut, device));
            advice.summary.push_back(Sentence(AdviceKind::FindOutShort, device));
        }
        return advice;
    }

    // These errors mean the device node or its driver is missing, or the transport reported a
    // hang-up.
    const bool gone = openError.error == ENOENT || openError.error == ENXIO ||
                      openError.error == ENODEV || openError.kind == PortErrorKind::Disconnected;
    // Only USB adapters are checked. A missing adapter with no brltty running, a missing built-in
    // port, and any other error all leave text and summary empty.
    if (gone && IsUsbSerial(devicePath))
    {
        const std::vector<int> brltty = ProcessesNamed(kBrltty, procRoot);
        if (!brltty.empty())
        {
            advice.text.push_back(Sentence(AdviceKind::GoneWithBrltty, device, brltty.front()));
            advice.text.push_back(Sentence(AdviceKind::BrlttyRemedy));
            advice.summary.push_back(
                Sentence(AdviceKind::GoneWithBrlttyShort, device, brltty.front()));
        }
    }
    return advice;
}

} // namespace dorvane::link
