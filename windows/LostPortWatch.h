#pragma once

// A port that went away while the link had it open (a USB modem pulled out), followed until
// the same device is back: the same path leads to a device again, or, for a USB adapter, its
// /dev/serial/by-id name (remembered when the port was opened) leads to one, perhaps under
// another ttyUSB number. Only a device that was seen gone and then seen again counts as back,
// so a port lost while its device stays (a driver's error) is never reopened in a loop.
// Plain C++; the main window looks from its watcher tick, never faster.

#include <optional>
#include <string>

namespace dorvane::windows
{

class LostPortWatch
{
public:
    // byIdFolder: where udev names USB adapters (kSerialByIdFolder unless a test says otherwise).
    explicit LostPortWatch(std::string byIdFolder = {});

    // The link has opened this device: it and its by-id name, if any, are remembered; a watch
    // in progress ends.
    void Opened(const std::string& devicePath);
    // The link has lost the port: the watch begins. False when it was already on.
    bool Lost();
    // The watch ends without the device back (another port was chosen).
    void Stop();

    bool Watching() const { return watching_; }
    // The last look found no device.
    bool Gone() const { return gone_; }
    const std::string& Path() const { return path_; }
    // The adapter's name under the by-id folder; "" when the device had none.
    const std::string& ByIdName() const { return byIdName_; }

    // One look: the device to open when it is back after having been seen gone (the watch then
    // ends); nothing otherwise.
    std::optional<std::string> Look();

private:
    std::string byIdFolder_;
    std::string path_;
    std::string byIdName_;
    bool watching_ = false;
    bool gone_ = false;
    bool seenGone_ = false;
};

} // namespace dorvane::windows
