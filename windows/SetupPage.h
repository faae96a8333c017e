#pragma once

#include "link/DeviceImage.h"
#include "link/ImageParts.h"
#include "widgets/TemplateDialog.h"

#include <QString>

#include <cstdint>

class QDateEdit;

namespace dorvane::windows
{

// The second tab "Настройки": a new polling address for the gauge and its message text. The
// gauge's other identifiers are shown read-only beside them (only the message is ever written),
// filled by the main window once per connection.
class SetupPage : public widgets::TemplateDialog
{
    Q_OBJECT

public:
    static constexpr int kNewAddressId = 1015;
    static constexpr int kSetAddressId = 1005;
    static constexpr int kDeviceIdId = 1021;
    static constexpr int kMessageId = 1020;
    static constexpr int kDescriptorId = 1019;
    static constexpr int kTagId = 1018;
    static constexpr int kDateId = 1016;
    static constexpr int kAssemblyNumberId = 1017;
    static constexpr int kWriteMessageId = 1010;

    explicit SetupPage(QWidget* parent = nullptr);

    // address: the link's polling address, shown in the new-address field.
    void Fill(const link::DeviceImage& image, const link::ImageParts& read, std::uint32_t address);
    QString FieldText(int id) const;
    QDateEdit* DateField() const { return date_; }

signals:
    // "Задать новый адрес" with an accepted address.
    void addressRequested(std::int32_t address);
    // "Изменить идентификаторы" with an accepted message (at most kMessageChars packable
    // characters).
    void messageRequested(const QString& message);

protected:
    void DoDataExchange(widgets::DataExchange& exchange) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnSetAddress();
    void OnWriteMessage();
    void PlaceDateField();

    std::int32_t newAddress_ = 0;
    QString message_;
    QDateEdit* date_ = nullptr;
};

// The placeholder of a field whose value was not read from the gauge.
inline constexpr const char* kNotReadText = "---";

} // namespace dorvane::windows
