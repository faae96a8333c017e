#include "link/PortAdvice.h"

#include "link/PortNames.h"
#include "base/TextFormat.h"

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

constexpr const char* kBrltty = "brltty";
constexpr const char* kModemManager = "ModemManager";

constexpr const char* kBrlttyHoldsFormat =
    "Порт %s держит служба брайлевского дисплея brltty (PID %d): она приняла USB-адаптер за "
    "брайлевский дисплей.";
constexpr const char* kModemManagerHoldsFormat =
    "Порт %s держит служба ModemManager (PID %d): она проверяет USB-адаптеры, принимая их за "
    "модемы.";
constexpr const char* kOneOtherHoldsFormat = "Порт %s держит программа «%s» (PID %d): закройте её.";
constexpr const char* kOthersHoldFormat = "Порт %s держат программы %s: закройте их.";
constexpr const char* kBusyFormat = "Порт %s занят другой программой.";
constexpr const char* kBrlttyRunsFormat =
    "Запущена служба брайлевского дисплея brltty (PID %d): возможно, порт держит она "
    "(проверить: «sudo fuser -v %s»).";
constexpr const char* kModemManagerRunsFormat =
    "Запущена служба ModemManager (PID %d): возможно, порт держит она (проверить: «sudo fuser "
    "-v %s»).";
constexpr const char* kFindOutFormat =
    "Узнать какой: «sudo fuser -v %s» или «sudo lsof %s»; закройте её (терминал, вторую копию "
    "этой программы).";
constexpr const char* kGoneWithBrlttyFormat =
    "Устройство %s не найдено, а служба брайлевского дисплея brltty запущена (PID %d): она "
    "могла забрать USB-адаптер себе (проверить: «journalctl -k | grep -i brltty»).";
constexpr const char* kBrlttyRemedy =
    "Если брайлевский дисплей не нужен, удалите службу: «sudo apt remove brltty». Иначе "
    "отключите её правило udev: «sudo ln -s /dev/null /etc/udev/rules.d/85-brltty.rules» и "
    "«sudo systemctl mask brltty-udev.service» (где такая служба есть). Затем переподключите "
    "модем.";
// The same advice cut to what to do first, for a strip of two lines.
constexpr const char* kBrlttyHoldsShortFormat =
    "Порт %s держит служба brltty (PID %d). Если брайлевский дисплей не нужен: «sudo apt "
    "remove brltty», затем переподключите модем.";
constexpr const char* kModemManagerHoldsShortFormat =
    "Порт %s держит служба ModemManager (PID %d). Остановите её: «sudo systemctl stop "
    "ModemManager».";
constexpr const char* kBrlttyRunsShortFormat =
    "Порт %s занят; возможно, его держит служба brltty (PID %d): «sudo apt remove brltty», "
    "затем переподключите модем.";
constexpr const char* kModemManagerRunsShortFormat =
    "Порт %s занят; возможно, его держит служба ModemManager (PID %d): «sudo systemctl stop "
    "ModemManager».";
constexpr const char* kFindOutShortFormat =
    "Порт %s занят другой программой: закройте её. Узнать какой: «sudo fuser -v %s».";
constexpr const char* kGoneWithBrlttyShortFormat =
    "Устройство %s не найдено; его могла забрать служба brltty (PID %d): «sudo apt remove "
    "brltty», затем переподключите модем.";
constexpr const char* kModemManagerRemedy =
    "Остановите её: «sudo systemctl stop ModemManager» (насовсем: «sudo systemctl disable --now "
    "ModemManager») или запретите ей этот адаптер правилом udev с "
    "ENV{ID_MM_DEVICE_IGNORE}=\"1\" и переподключите модем.";
// A port refused for permission.
constexpr const char* kNotInGroupFormat =
    "Нет доступа к порту: пользователь не входит в группу %s. Выполните «sudo usermod -aG %s "
    "$USER» и войдите в систему заново.";
constexpr const char* kLogInAgainFormat =
    "Нет доступа к порту: пользователь записан в группу %s, но этот сеанс её ещё не получил. "
    "Войдите в систему заново.";
constexpr const char* kGroupMayNotFormat =
    "Нет доступа к порту %s: права устройства не дают открыть его ни группе %s, ни этому "
    "пользователю (проверить: «ls -l %s»).";
constexpr const char* kInGroupStillDeniedFormat =
    "Нет доступа к порту %s, хотя у пользователя есть группа %s: доступ запрещает что-то ещё "
    "(проверить: «ls -l %s» и «getfacl %s»).";
constexpr const char* kGroupMayNotShortFormat =
    "Нет доступа к порту %s: права устройства не дают открыть его ни группе %s, ни этому "
    "пользователю.";
constexpr const char* kInGroupStillDeniedShortFormat =
    "Нет доступа к порту %s, хотя у пользователя есть группа %s.";
// Serial ports belong to this group on Debian; the guess for a device of root's or of no group.
constexpr const char* kSerialGroup = "dialout";

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool IsProcessFolder(const fs::directory_entry& entry)
{
    const std::string name = entry.path().filename().string();
    return !name.empty() &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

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
    std::error_code error;
    for (fs::directory_iterator it(procRoot, error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        int pid = 0;
        const auto [last, failed] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (IsProcessFolder(*it) && failed == std::errc() && last == name.data() + name.size())
            visit(pid, it->path());
    }
}

bool HoldsAny(const fs::path& processFolder, const std::vector<std::string>& devices)
{
    std::error_code error;
    for (fs::directory_iterator it(processFolder / "fd", error), end; !error && it != end;
         it.increment(error))
    {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (linkError)
            continue;
        if (std::find(devices.begin(), devices.end(), target.lexically_normal().string()) !=
            devices.end())
            return true;
    }
    return false;
}

// A device a USB adapter gives (ttyUSB, ttyACM) or one of udev's names for such a device.
bool IsUsbSerial(const std::string& devicePath)
{
    const std::string name = fs::path(devicePath).filename().string();
    return name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0 ||
           Contains(devicePath, "/serial/by-id/") || Contains(devicePath, "/serial/by-path/");
}

const PortHolder* Named(const std::vector<PortHolder>& holders, const char* name)
{
    for (const PortHolder& holder : holders)
        if (holder.name == name)
            return &holder;
    return nullptr;
}

void Add(std::string& text, const std::string& sentence)
{
    if (!text.empty())
        text += ' ';
    text += sentence;
}
} // namespace

std::vector<PortHolder> ProcessesHoldingDevice(const std::string& devicePath,
                                               const std::string& procRoot)
{
    std::vector<PortHolder> holders;
    if (devicePath.empty())
        return holders;
    std::vector<std::string> devices = {fs::path(devicePath).lexically_normal().string()};
    const std::string resolved = ResolveDeviceLinks(devicePath);
    if (resolved != devices.front())
        devices.push_back(resolved);
    ForEachProcess(procRoot,
                   [&](int pid, const fs::path& folder)
                   {
                       if (HoldsAny(folder, devices))
                           holders.push_back({pid, CommandName(folder)});
                   });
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
                       if (CommandName(folder) == name)
                           pids.push_back(pid);
                   });
    std::sort(pids.begin(), pids.end());
    return pids;
}

DeviceAccess DeviceAccessOf(const std::string& devicePath)
{
    DeviceAccess access;
    struct stat info
    {
    };
    if (devicePath.empty() || stat(devicePath.c_str(), &info) != 0)
        return access;
    access.known = true;
    const gid_t gid = info.st_gid;
    if (const group* g = getgrgid(gid))
        access.group = g->gr_name;
    else
        access.group = std::to_string(gid);
    access.groupMayReadWrite = (info.st_mode & S_IRGRP) != 0 && (info.st_mode & S_IWGRP) != 0;

    access.processInGroup = getegid() == gid;
    const int count = getgroups(0, nullptr);
    if (count > 0)
    {
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        const int got = getgroups(count, groups.data());
        access.processInGroup = access.processInGroup ||
                                std::find(groups.begin(), groups.begin() + std::max(got, 0), gid) !=
                                    groups.begin() + std::max(got, 0);
    }
    if (const passwd* user = getpwuid(geteuid()))
    {
        int listed = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(listed));
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &listed) < 0 && listed > 0)
        {
            groups.resize(static_cast<std::size_t>(listed));
            getgrouplist(user->pw_name, user->pw_gid, groups.data(), &listed);
        }
        groups.resize(static_cast<std::size_t>(std::max(listed, 0)));
        access.userListedInGroup = std::find(groups.begin(), groups.end(), gid) != groups.end();
    }
    return access;
}

PortAdvice PermissionAdvice(const DeviceAccess& access, const std::string& devicePath)
{
    PortAdvice advice;
    const char* device = devicePath.c_str();
    const char* group = access.group.c_str();
    // Nothing known of the device, or a group nobody should join: the usual serial group.
    if (!access.known || access.group.empty() || access.group == "root")
        advice.text = base::FormatText(kNotInGroupFormat, kSerialGroup, kSerialGroup);
    else if (!access.groupMayReadWrite)
    {
        advice.text = base::FormatText(kGroupMayNotFormat, device, group, device);
        advice.summary = base::FormatText(kGroupMayNotShortFormat, device, group);
    }
    else if (access.processInGroup)
    {
        advice.text = base::FormatText(kInGroupStillDeniedFormat, device, group, device, device);
        advice.summary = base::FormatText(kInGroupStillDeniedShortFormat, device, group);
    }
    else if (access.userListedInGroup)
        advice.text = base::FormatText(kLogInAgainFormat, group);
    else
        advice.text = base::FormatText(kNotInGroupFormat, group, group);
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
    const char* device = devicePath.c_str();
    if (IsPermissionError(openError))
    {
        return PermissionAdvice(DeviceAccessOf(devicePath), devicePath);
    }
    advice.heldByOther = openError.kind == PortErrorKind::Busy || openError.error == EBUSY;
    if (advice.heldByOther)
    {
        advice.holders = ProcessesHoldingDevice(devicePath, procRoot);
        std::vector<PortHolder> others;
        for (const PortHolder& holder : advice.holders)
            if (holder.name != kBrltty && holder.name != kModemManager)
                others.push_back(holder);
        if (const PortHolder* brltty = Named(advice.holders, kBrltty))
        {
            Add(advice.text, base::FormatText(kBrlttyHoldsFormat, device, brltty->pid));
            Add(advice.text, kBrlttyRemedy);
            Add(advice.summary, base::FormatText(kBrlttyHoldsShortFormat, device, brltty->pid));
        }
        if (const PortHolder* modemManager = Named(advice.holders, kModemManager))
        {
            Add(advice.text, base::FormatText(kModemManagerHoldsFormat, device, modemManager->pid));
            Add(advice.text, kModemManagerRemedy);
            Add(advice.summary,
                base::FormatText(kModemManagerHoldsShortFormat, device, modemManager->pid));
        }
        std::string othersText;
        if (others.size() == 1)
            othersText =
                base::FormatText(kOneOtherHoldsFormat, device, others[0].name.c_str(), others[0].pid);
        else if (others.size() > 1)
        {
            std::string list;
            for (const PortHolder& holder : others)
                list += (list.empty() ? "" : ", ") +
                        base::FormatText("«%s» (PID %d)", holder.name.c_str(), holder.pid);
            othersText = base::FormatText(kOthersHoldFormat, device, list.c_str());
        }
        if (!othersText.empty())
        {
            Add(advice.text, othersText);
            Add(advice.summary, othersText);
        }
        if (!advice.holders.empty())
            return advice;

        // Nobody seen: services running as root keep their descriptors from other users.
        Add(advice.text, base::FormatText(kBusyFormat, device));
        const std::vector<int> brltty = ProcessesNamed(kBrltty, procRoot);
        const std::vector<int> modemManager = ProcessesNamed(kModemManager, procRoot);
        if (!brltty.empty())
        {
            Add(advice.text, base::FormatText(kBrlttyRunsFormat, brltty.front(), device));
            Add(advice.text, kBrlttyRemedy);
            Add(advice.summary, base::FormatText(kBrlttyRunsShortFormat, device, brltty.front()));
        }
        if (!modemManager.empty())
        {
            Add(advice.text, base::FormatText(kModemManagerRunsFormat, modemManager.front(), device));
            Add(advice.text, kModemManagerRemedy);
            Add(advice.summary,
                base::FormatText(kModemManagerRunsShortFormat, device, modemManager.front()));
        }
        if (brltty.empty() && modemManager.empty())
        {
            Add(advice.text, base::FormatText(kFindOutFormat, device, device));
            Add(advice.summary, base::FormatText(kFindOutShortFormat, device, device));
        }
        return advice;
    }

    const bool gone = openError.error == ENOENT || openError.error == ENXIO ||
                      openError.error == ENODEV || openError.kind == PortErrorKind::Disconnected;
    if (gone && IsUsbSerial(devicePath))
    {
        const std::vector<int> brltty = ProcessesNamed(kBrltty, procRoot);
        if (!brltty.empty())
        {
            Add(advice.text, base::FormatText(kGoneWithBrlttyFormat, device, brltty.front()));
            Add(advice.text, kBrlttyRemedy);
            Add(advice.summary, base::FormatText(kGoneWithBrlttyShortFormat, device, brltty.front()));
        }
    }
    return advice;
}

} // namespace dorvane::link
