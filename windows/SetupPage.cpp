/*
 * A page for setting the gauge's polling address and for showing and changing its identifiers,
 * built from a template and embedded as a plain widget. Fill shows what was read from the gauge
 * and leaves every part that was not read blank. DoDataExchange covers only the address and the
 * message; the two buttons check them and emit addressRequested or messageRequested for the owner
 * to write. The date is a read-only QDateEdit placed from kDateRect in dialog units and placed
 * again after each font change.
 */
#include "windows/SetupPage.h"

#include "link/Encodings.h"
#include "link/FrameLimits.h"
#include "widgets/ControlIds.h"
#include "widgets/DataExchange.h"
#include "widgets/PackedAsciiValidator.h"
#include "windows/IdentPage.h"
#include "windows/Tr.h"

#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace dorvane::windows
{

namespace
{

using Kind = widgets::DialogItem::Kind;
using P = SetupPage;

// Template 107, in dialog units; each label stands left of its field. The date field is a
// date edit, placed beside the template's controls.
constexpr widgets::DialogItem kTemplate[] = {
    {Kind::GroupBox, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Изменение адреса"), 11, 12, 213, 40},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Адрес"), 21, 30, 40,
     8},
    {Kind::Edit, P::kNewAddressId, "0", 66, 27, 40, 14},
    {Kind::Button, P::kSetAddressId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Задать новый адрес"),
     118, 27, 93, 14},
    {Kind::GroupBox, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Идентификаторы устройства"), 11, 66, 386, 198},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Идентификатор"), 21,
     86, 76, 8},
    {Kind::Edit, P::kDeviceIdId, "", 101, 83, 87, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Сообщение"), 21,
     110, 76, 8},
    {Kind::Edit, P::kMessageId, "", 101, 107, 276, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Описание"), 21, 132,
     76, 8},
    {Kind::Edit, P::kDescriptorId, "", 101, 129, 276, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Метка"), 21, 156,
     76, 8},
    {Kind::Edit, P::kTagId, "", 101, 153, 87, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Дата выпуска"), 21,
     180, 76, 8},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Номер сборки"), 21,
     209, 76, 8},
    {Kind::Edit, P::kAssemblyNumberId, "", 101, 206, 87, 14},
    {Kind::Button, P::kWriteMessageId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Изменить идентификаторы"), 33, 233, 347, 14},
};

// x, y, width and height in dialog units: x 101 lines the date up with the edit boxes, and y 177
// with height 15 centres it near the label's middle line at 184.
constexpr int kDateRect[] = {101, 177, 100, 15};

// The day before the first date the gauge can hold: the date field shows "---" there.
const QDate kNoDate(1899, 12, 31);

} // namespace

// No title; 409 by 293 dialog units.
SetupPage::SetupPage(QWidget* parent)
    : widgets::TemplateDialog(&Tr::tr, "", 409, 293, kTemplate, parent)
{
    // Qt::Widget turns the dialog into a child widget, so the page can sit inside another window
    // instead of opening as its own.
    setWindowFlags(Qt::Widget);
    // Only the message can be typed into; the validator limits what the message field accepts.
    for (int id : {kDeviceIdId, kDescriptorId, kTagId, kAssemblyNumberId})
        widgets::FindControl<QLineEdit>(this, id)->setReadOnly(true);
    widgets::FindControl<QLineEdit>(this, kMessageId)
        ->setValidator(new widgets::PackedAsciiValidator(this));

    date_ = new QDateEdit(this);
    date_->setObjectName(widgets::ControlName(kDateId));
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // A QDateEdit shows its special value text when its date equals the minimum, so kNoDate
    // displays kNotReadText.
    date_->setMinimumDate(kNoDate);
    date_->setSpecialValueText(QString::fromUtf8(kNotReadText));
    date_->setDate(kNoDate);
    date_->setReadOnly(true);
    date_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    PlaceDateField();

    connect(widgets::FindControl<QPushButton>(this, kSetAddressId), &QPushButton::clicked, this,
            &SetupPage::OnSetAddress);
    connect(widgets::FindControl<QPushButton>(this, kWriteMessageId), &QPushButton::clicked, this,
            &SetupPage::OnWriteMessage);
    UpdateData(false); // the members' values and the typing limits
}

void SetupPage::PlaceDateField()
{
    // Units converts dialog units to pixels by the current font, which is why the field is placed
    // again on a font change.
    date_->setGeometry(Units().Rect(kDateRect[0], kDateRect[1], kDateRect[2], kDateRect[3]));
}

void SetupPage::changeEvent(QEvent* event)
{
    widgets::TemplateDialog::changeEvent(event);
    // Guards against a font change handled before the constructor has created date_.
    if (event->type() == QEvent::FontChange && date_ != nullptr)
        PlaceDateField();
}

void SetupPage::DoDataExchange(widgets::DataExchange& exchange)
{
    // Only the two fields the user may change are exchanged: the read-only ones are the
    // gauge's, and an unread one must not stop a change of address.
    exchange.Integer(kNewAddressId, newAddress_, 0,
                     static_cast<std::int32_t>(link::kMaxPollingAddress));
    exchange.Text(kMessageId, message_, link::kMessageChars);
}

void SetupPage::Fill(const link::DeviceImage& image, const link::ImageParts& read,
                     std::uint32_t address)
{
    // A part that was not read shows empty text instead of whatever the image holds.
    const auto set = [this](int id, bool known, const QString& text)
    { widgets::FindControl<QLineEdit>(this, id)->setText(known ? text : QString()); };
    // Set directly as well, so the member matches the field before the next UpdateData.
    newAddress_ = static_cast<std::int32_t>(address);
    set(kNewAddressId, true, QString::number(address));
    set(kDeviceIdId, read.identity, DeviceIdText(image));
    set(kMessageId, read.message, QString::fromStdString(link::MessageText(image)));
    set(kDescriptorId, read.tagDescriptorDate, QString::fromStdString(link::DescriptorText(image)));
    set(kTagId, read.tagDescriptorDate, QString::fromStdString(link::TagText(image)));
    set(kAssemblyNumberId, read.finalAssemblyNumber,
        QString::number(link::FinalAssemblyNumberValue(image)));
    // The image keeps the year as an offset from 1900: a year field of 124 gives 2024. An invalid
    // date, such as month 0, shows kNoDate and with it the not-read text.
    const QDate date(image.date.year + 1900, image.date.month, image.date.day);
    date_->setDate(read.tagDescriptorDate && date.isValid() ? date : kNoDate);
}

QString SetupPage::FieldText(int id) const
{
    // For the date this is the displayed text, which is the special text while the date is unread.
    if (id == kDateId)
        return date_->text();
    return widgets::FindControl<QLineEdit>(this, id)->text();
}

void SetupPage::OnSetAddress()
{
    // Checks both exchanged fields, so a message the check rejects also stops the address request.
    if (!UpdateData(true))
        return;
    emit addressRequested(newAddress_);
}

void SetupPage::OnWriteMessage()
{
    if (!UpdateData(true))
        return;
    emit messageRequested(message_);
}

// QWidget's handler ignores the key, so it passes to the parent; QDialog's handler would close the
// page on Esc or press a default button on Enter.
void SetupPage::keyPressEvent(QKeyEvent* event)
{
    // A page is no dialog of its own: Esc and Enter belong to the main window.
    QWidget::keyPressEvent(event);
}

} // namespace dorvane::windows
