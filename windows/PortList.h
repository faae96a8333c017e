#pragma once

#include "link/PortError.h"

#include <QComboBox>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace dorvane::windows
{

// One serial device the port list offers: its path, its saved-port number and, for a USB
// adapter, its name under /dev/serial/by-id (the same whichever socket it is plugged into).
struct PortEntry
{
    QString path;
    std::uint32_t number = 0;
    QString byIdName{}; // "" when it has none

    bool operator==(const PortEntry&) const = default;
};

// Lists the serial devices present (paths). The program asks the system; tests hand in a list.
using SerialDeviceLister = std::function<std::vector<QString>()>;

// The serial devices the system reports (QSerialPortInfo), as paths under /dev.
std::vector<QString> SystemSerialDevices();

// The devices that have a port number, sorted by path as text (ttyS1, ttyS10, ttyS2), each
// once. A device without a number (a pseudo-terminal, ...) is left out: it can still be typed.
// byIdNames (SerialByIdNames) gives each device its by-id name, matched on the device the path
// leads to.
std::vector<PortEntry> PortEntries(const std::vector<QString>& devices,
                                   const std::map<std::string, std::string>& byIdNames = {});

// What the drop-down list shows for an entry: "/dev/ttyUSB0 (usb-FTDI_..._A1B2C3-if00-port0)",
// or the path alone.
QString PortLabel(const QString& path, const QString& byIdName);

// The port list of the main window: the serial devices present with their numbers as item
// data, read again each time the list drops down, keeping the chosen entry. A USB adapter's
// by-id name is shown beside its path in the drop-down list (the item's text, and so the edit
// field, stays the path). It is editable: a device path typed and confirmed with Enter is
// offered to the owner as it is.
class PortList : public QComboBox
{
    Q_OBJECT

public:
    // The item data role of the by-id name ("" when the device has none).
    static constexpr int kByIdNameRole = Qt::UserRole + 1;

    explicit PortList(SerialDeviceLister lister, QWidget* parent = nullptr);

    // Where the by-id names are read (kSerialByIdFolder unless a test says otherwise); takes
    // effect with the next Fill.
    void SetByIdFolder(const QString& folder) { byIdFolder_ = folder; }

    // Reads the devices again and selects the entry of selectedNumber (none when absent).
    void Fill(std::uint32_t selectedNumber);
    // Selects the entry with this number, or none; the edit field then shows editText.
    void SelectNumber(std::uint32_t number, const QString& editText = {});
    // The number of the selected entry; 0 when none is selected.
    std::uint32_t SelectedNumber() const;

    void showPopup() override;

signals:
    // The user chose an entry of the list (also by typing its path).
    void portChosen(std::uint32_t number);
    // The user typed a path that is not in the list and pressed Enter.
    void pathTyped(const QString& path);

private:
    void OnReturnPressed();

    SerialDeviceLister lister_;
    QString byIdFolder_;
};

// What to tell the user when the port could not be opened: the reason in plain words and what
// to do about it, built from the link's last port error. Empty when there is no error.
// devicePath: the device that was tried (for its owning group, and for the processes that hold
// it, read under procRoot).
struct PortErrorTexts
{
    QString strip;   // a sentence or two, for the main window's advice strip
    QString details; // the whole advice (several sentences for a port another program holds)
};
PortErrorTexts PortErrorAdviceTexts(const link::PortError& lastPortError,
                                    const QString& devicePath,
                                    const std::string& procRoot = "/proc");
// The strip's text of PortErrorAdviceTexts.
QString PortErrorAdvice(const link::PortError& lastPortError, const QString& devicePath,
                        const std::string& procRoot = "/proc");

} // namespace dorvane::windows
