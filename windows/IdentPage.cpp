/*
 * A read-only page of the gauge's identification, built from a template of line edits: address,
 * device id, message, descriptor, tag, date and assembly number. Fill writes each field only when
 * the part it comes from was read, and empties it otherwise. Clear empties every field. A read
 * date that is not a calendar date is flagged with a tooltip and a text colour.
 */
#include "windows/IdentPage.h"

#include "link/Encodings.h"
#include "widgets/ControlIds.h"
#include "windows/Tr.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>

namespace dorvane::windows
{

namespace
{

using Kind = widgets::DialogItem::Kind;
using P = IdentPage;

// Template 105, in dialog units; each label stands left of its field.
constexpr widgets::DialogItem kTemplate[] = {
    {Kind::GroupBox, widgets::kNoControlId,
     QT_TRANSLATE_NOOP("Dorvane::Windows", "Основная информация"), 12, 10, 383, 176},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Адрес"), 22, 33, 70,
     8},
    {Kind::Edit, P::kAddressId, "", 97, 30, 87, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Идентификатор"),
     200, 33, 80, 8},
    {Kind::Edit, P::kDeviceIdId, "", 285, 30, 87, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Сообщение"), 22, 55,
     70, 8},
    {Kind::Edit, P::kMessageId, "", 97, 52, 276, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Описание"), 22, 77,
     70, 8},
    {Kind::Edit, P::kDescriptorId, "", 97, 74, 276, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Метка"), 22, 101,
     70, 8},
    {Kind::Edit, P::kTagId, "", 97, 98, 87, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Дата выпуска"), 22,
     126, 70, 8},
    {Kind::Edit, P::kDateId, "", 98, 123, 87, 14},
    {Kind::Label, widgets::kNoControlId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Номер сборки"), 22,
     154, 70, 8},
    {Kind::Edit, P::kAssemblyNumberId, "", 97, 151, 87, 14},
};

} // namespace

// Lower-case hex of the first three device id bytes, separated by spaces: bytes 1, 146 and 5 give
// "01 92 05".
QString DeviceIdText(const link::DeviceImage& image)
{
    const std::uint8_t* id = image.identity.deviceId;
    return QString::asprintf("%02x %02x %02x", id[0], id[1], id[2]);
}

IdentPage::IdentPage(QWidget* parent)
    : widgets::TemplateDialog(&Tr::tr, "", 407, 267, kTemplate, parent)
{
    // Qt::Widget replaces the dialog's window flags, so the page lives as a child inside another
    // window.
    setWindowFlags(Qt::Widget);
    for (int id : kFieldIds)
        widgets::FindControl<QLineEdit>(this, id)->setReadOnly(true);
}

void IdentPage::Fill(const link::DeviceImage& image, const link::ImageParts& read,
                     std::uint32_t address)
{
    // set empties a field whose part was not read, so text from an earlier gauge does not stay.
    // The address is always shown, since it comes from the caller.
    const auto set = [this](int id, bool known, const QString& text)
    { widgets::FindControl<QLineEdit>(this, id)->setText(known ? text : QString()); };
    set(kAddressId, true, QString::number(address));
    set(kDeviceIdId, read.identity, DeviceIdText(image));
    set(kMessageId, read.message, QString::fromStdString(link::MessageText(image)));
    set(kDescriptorId, read.tagDescriptorDate, QString::fromStdString(link::DescriptorText(image)));
    set(kTagId, read.tagDescriptorDate, QString::fromStdString(link::TagText(image)));
    set(kDateId, read.tagDescriptorDate, QString::fromStdString(link::DateText(image.date)));
    set(kAssemblyNumberId, read.finalAssemblyNumber,
        QString::number(link::FinalAssemblyNumberValue(image)));
    // Only a date that was read can be flagged; the bytes of an unread date are never judged.
    ShowDateFlag(read.tagDescriptorDate && !link::IsCalendarDate(image.date));
}

void IdentPage::ShowDateFlag(bool notInCalendar)
{
    auto* field = widgets::FindControl<QLineEdit>(this, kDateId);
    field->setToolTip(notInCalendar ? Tr::tr(kDateNotInCalendarText) : QString());
    // By the palette, not a style sheet: a style sheet would keep the field from taking the
    // smaller font of a window shrunk to its screen.
    QPalette palette;
    // A default palette is set even when nothing is flagged, so an earlier flag's colour is
    // cleared.
    if (notInCalendar)
        palette.setColor(QPalette::Text, kFlagColor);
    field->setPalette(palette);
}

void IdentPage::Clear()
{
    for (int id : kFieldIds)
        widgets::FindControl<QLineEdit>(this, id)->clear();
    ShowDateFlag(false);
}

QString IdentPage::FieldText(int id) const
{
    return widgets::FindControl<QLineEdit>(this, id)->text();
}

// Calling QWidget's handler instead of QDialog's means Esc does not close the page and Enter does
// not press a default button. QWidget's handler ignores the key, so it passes on to the parent.
void IdentPage::keyPressEvent(QKeyEvent* event)
{
    // A page is no dialog of its own: Esc and Enter belong to the main window.
    QWidget::keyPressEvent(event);
}

} // namespace dorvane::windows
