#pragma once

#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "widgets/TemplateDialog.h"

#include <QColor>
#include <QCoreApplication>
#include <QString>

#include <array>
#include <cstdint>

namespace dorvane::windows
{

// The first tab "Основные": who the connected gauge is, read-only. The main window fills it
// once per connection and empties it when the user connects again. A field whose part of the
// image was not read in this connection stays empty.
class IdentPage : public widgets::TemplateDialog
{
    Q_OBJECT

public:
    static constexpr int kAddressId = 1012;
    static constexpr int kDeviceIdId = 1013;
    static constexpr int kMessageId = 1006;
    static constexpr int kDescriptorId = 1007;
    static constexpr int kTagId = 1008;
    static constexpr int kDateId = 1011;
    static constexpr int kAssemblyNumberId = 1009;
    static constexpr std::array<int, 7> kFieldIds = {
        kAddressId, kDeviceIdId, kMessageId, kDescriptorId, kTagId, kDateId, kAssemblyNumberId};

    // The date field's tool tip when the gauge holds a day that is not in the calendar (day 32,
    // month 13, 29 February of a common year): the text is shown as read, in red.
    static constexpr const char* kDateNotInCalendarText = QT_TRANSLATE_NOOP(
        "Dorvane::Windows", "Такой даты нет в календаре: прибор хранит её как есть");
    static inline const QColor kFlagColor{0xc0, 0x00, 0x00};

    explicit IdentPage(QWidget* parent = nullptr);

    // address: the link's polling address at the moment of filling.
    void Fill(const link::DeviceImage& image, const link::ImageParts& read, std::uint32_t address);
    void Clear();
    QString FieldText(int id) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowDateFlag(bool notInCalendar);
};

// "%02x %02x %02x" of the device identifier, as both pages show it.
QString DeviceIdText(const link::DeviceImage& image);

} // namespace dorvane::windows
