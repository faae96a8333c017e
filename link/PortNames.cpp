#include "link/PortNames.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace dorvane::link
{

namespace
{

struct PortFamily
{
    std::string_view name; // device name without its index, under /dev
    std::uint32_t first;   // the number of index 0
};

constexpr std::uint32_t kBlockSize = 1000;

// The order and the first numbers are fixed: saved settings depend on them.
constexpr std::array<PortFamily, 5> kFamilies{{
    {"ttyS", 1},
    {"ttyUSB", 1001},
    {"ttyACM", 2001},
    {"ttyAMA", 3001},
    {"rfcomm", 4001},
}};

constexpr std::string_view kDeviceDir = "/dev";

// Follows symbolic links even when their target does not exist (yet), so a by-id link to an
// adapter that is being re-plugged still names the right port.
std::filesystem::path ResolveLinks(const std::filesystem::path& start)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path real = fs::canonical(start, error);
    if (!error)
        return real;

    fs::path current = start;
    for (int hop = 0; hop < 40; ++hop) // the kernel's own limit on link chains
    {
        if (!fs::is_symlink(fs::symlink_status(current, error)) || error)
            break;
        const fs::path target = fs::read_symlink(current, error);
        if (error)
            break;
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return current.lexically_normal();
}

} // namespace

std::string ResolveDeviceLinks(const std::string& path)
{
    if (path.empty())
        return {};
    return ResolveLinks(std::filesystem::path(path)).string();
}

std::map<std::string, std::string> SerialByIdNames(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> names;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return names;
    for (const fs::directory_entry& entry : entries)
    {
        if (!entry.is_symlink(error) || error)
            continue;
        const std::string name = entry.path().filename().string();
        const std::string device = ResolveLinks(entry.path()).string();
        const auto known = names.find(device);
        if (known == names.end())
            names.emplace(device, name);
        else if (name < known->second)
            known->second = name;
    }
    return names;
}

std::string DevicePathForPortNumber(std::uint32_t portNumber)
{
    for (const PortFamily& family : kFamilies)
    {
        if (portNumber >= family.first && portNumber - family.first < kBlockSize)
            return std::string(kDeviceDir) + "/" + std::string(family.name) +
                   std::to_string(portNumber - family.first);
    }
    return {};
}

std::optional<std::uint32_t> PortNumberForDevicePath(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    std::filesystem::path device(path);
    if (path.find('/') == std::string::npos)
        device = std::filesystem::path(kDeviceDir) / device;
    device = ResolveLinks(device);
    if (device.parent_path() != kDeviceDir)
        return std::nullopt;

    const std::string name = device.filename().string();
    for (const PortFamily& family : kFamilies)
    {
        if (name.size() <= family.name.size() || name.compare(0, family.name.size(), family.name))
            continue;
        const std::string_view digits = std::string_view(name).substr(family.name.size());
        // Only the kernel's own spelling: no sign, no leading zeros ("ttyS01" is not ttyS1).
        if (digits.size() > 1 && digits.front() == '0')
            continue;
        std::uint32_t index = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), index);
        if (error != std::errc() || end != digits.data() + digits.size() || index >= kBlockSize)
            continue;
        return family.first + index;
    }
    return std::nullopt;
}

} // namespace dorvane::link
