#include "windows/LostPortWatch.h"

#include "link/PortNames.h"

#include <filesystem>
#include <system_error>

namespace dorvane::windows
{

LostPortWatch::LostPortWatch(std::string byIdFolder)
    : byIdFolder_(byIdFolder.empty() ? std::string(link::kSerialByIdFolder) : std::move(byIdFolder))
{
}

void LostPortWatch::Opened(const std::string& devicePath)
{
    path_ = devicePath;
    byIdName_.clear();
    if (!devicePath.empty())
    {
        const auto names = link::SerialByIdNames(byIdFolder_);
        const auto name = names.find(link::ResolveDeviceLinks(devicePath));
        if (name != names.end())
            byIdName_ = name->second;
    }
    Stop();
}

bool LostPortWatch::Lost()
{
    if (watching_)
        return false;
    watching_ = true;
    gone_ = false;
    seenGone_ = false;
    return true;
}

void LostPortWatch::Stop()
{
    watching_ = false;
    gone_ = false;
    seenGone_ = false;
}

std::optional<std::string> LostPortWatch::Look()
{
    if (!watching_ || path_.empty())
        return std::nullopt;
    namespace fs = std::filesystem;
    // An adapter with a by-id name is known by that name alone: another adapter plugged in
    // meanwhile may have taken its old ttyUSB number.
    const std::string named =
        byIdName_.empty() ? path_ : (fs::path(byIdFolder_) / byIdName_).string();
    std::error_code error;
    const bool present = fs::exists(named, error) && !error; // symbolic links followed
    gone_ = !present;
    if (!present)
    {
        seenGone_ = true;
        return std::nullopt;
    }
    if (!seenGone_)
        return std::nullopt;
    Stop();
    // The path used before, when it leads to the same device again; else the device itself.
    const std::string device = link::ResolveDeviceLinks(named);
    return link::ResolveDeviceLinks(path_) == device ? path_ : device;
}

} // namespace dorvane::windows
