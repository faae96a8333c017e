/*
 * Moves values between a dialog's line-edit fields and variables, in the direction given at
 * construction: writing formats the value into the field, reading parses the field back into it.
 * The first failure, whether a missing field or a refused entry, sets failed_, and every later
 * exchange on the same object then returns false without touching its field. Parsing reads only a
 * fixed number of leading characters and requires everything after the number to be blank.
 */
#include "widgets/DataExchange.h"

#include "base/NumberText.h"
#include "base/TextFormat.h"
#include "widgets/ControlIds.h"
#include "widgets/Tr.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace dorvane::widgets
{

namespace
{

// Whether the part of a field's text beyond the part a number is read from is white space only.
bool BlankBeyond(const QString& text, int readChars)
{
    return text.size() <= readChars || base::IsBlankText(text.mid(readChars).toStdString());
}

} // namespace

QString FormatRealField(float value)
{
    // Tries increasing precision and keeps the shortest text whose parse gives back exactly the
    // same bits: 0.1f is shown as 0.1. Comparing bits rather than values also keeps -0 apart from
    // 0.
    for (int digits = kRealFieldDigits; digits < kRealFieldMaxDigits; ++digits)
    {
        const QString text =
            QString::fromStdString(base::FormatText("%.*g", digits, static_cast<double>(value)));
        const std::optional<float> back = ParseRealField(text);
        if (back && std::bit_cast<std::uint32_t>(*back) == std::bit_cast<std::uint32_t>(value))
            return text;
    }
    // Nine significant digits read back to any finite float; nan and inf are shown as such.
    return QString::fromStdString(
        base::FormatText("%.*g", kRealFieldMaxDigits, static_cast<double>(value)));
}

std::optional<float> ParseRealField(const QString& text)
{
    // The comma becomes a point, so 1,5 reads as 1.5.
    QString field = text.left(kRealFieldReadChars);
    field.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::string utf8 = field.toStdString();
    std::size_t end = 0;
    const std::optional<double> value = base::ParseLeadingReal(utf8, &end);
    // Trailing non-blank text is rejected both within the characters read and beyond them, so
    // 12abc is refused rather than read as 12.
    if (!value || !base::IsBlankText(std::string_view(utf8).substr(end)) ||
        !BlankBeyond(text, kRealFieldReadChars))
        return std::nullopt;
    if (!std::isfinite(*value))
        return std::nullopt;
    const float single = static_cast<float>(*value);
    // A value that is finite as a double but too large for a float, such as 1e39, becomes infinite
    // here and is refused.
    if (!std::isfinite(single))
        return std::nullopt;
    return single;
}

std::optional<std::int32_t> ParseIntegerField(const QString& text)
{
    const std::string utf8 = text.left(kIntegerFieldReadChars).toStdString();
    std::size_t end = 0;
    const std::optional<std::int32_t> value = base::ParseLeadingInt32(utf8, &end);
    if (!value || !base::IsBlankText(std::string_view(utf8).substr(end)) ||
        !BlankBeyond(text, kIntegerFieldReadChars))
        return std::nullopt;
    return value;
}

DataExchange::DataExchange(QWidget* dialog, Direction direction)
    : dialog_(dialog), direction_(direction)
{
}

QLineEdit* DataExchange::Field(int controlId)
{
    QLineEdit* field = FindControl<QLineEdit>(dialog_, controlId);
    // A missing field is a fault of the dialog's own table; stop rather than guess.
    Q_ASSERT(field != nullptr);
    // Q_ASSERT stops only debug builds; otherwise the failure flag makes every later exchange a
    // no-op.
    if (field == nullptr)
        failed_ = true;
    return field;
}

bool DataExchange::Refuse(QLineEdit* field, const QString& text)
{
    failed_ = true;
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, dialog_);
    // The box is modal and blocks until dismissed, and only then does focus go back to the refused
    // field with its text selected.
    box.exec();
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
    return false;
}

bool DataExchange::Real(int controlId, float& value)
{
    if (failed_)
        return false;
    QLineEdit* field = Field(controlId);
    if (field == nullptr)
        return false;
    if (!FromControls())
    {
        field->setText(FormatRealField(value));
        field->setCursorPosition(0); // a text longer than the box shows its start
        return true;
    }
    const std::optional<float> read = ParseRealField(field->text());
    if (!read)
        return Refuse(field, Tr::tr(kEnterNumberMessage));
    value = *read;
    return true;
}

bool DataExchange::Integer(int controlId, std::int32_t& value)
{
    if (failed_)
        return false;
    QLineEdit* field = Field(controlId);
    if (field == nullptr)
        return false;
    if (!FromControls())
    {
        field->setText(QString::number(value));
        return true;
    }
    const std::optional<std::int32_t> read = ParseIntegerField(field->text());
    if (!read)
        return Refuse(field, Tr::tr(kEnterIntegerMessage));
    value = *read;
    return true;
}

bool DataExchange::Integer(int controlId, std::int32_t& value, std::int32_t min, std::int32_t max)
{
    // The value is read into a copy, so it is left unchanged when the number is out of range; the
    // range applies only when reading from the controls.
    std::int32_t read = value;
    if (!Integer(controlId, read))
        return false;
    if (FromControls() && (read < min || read > max))
        return Refuse(Field(controlId), Tr::tr(kEnterIntegerRangeMessage).arg(min).arg(max));
    value = read;
    return true;
}

bool DataExchange::Text(int controlId, QString& value, int maxChars)
{
    if (failed_)
        return false;
    QLineEdit* field = Field(controlId);
    if (field == nullptr)
        return false;
    if (!FromControls())
    {
        // When writing, the limit also caps typing in the field; when reading, the text length is
        // measured in QString units (UTF-16) against the same maxChars.
        field->setMaxLength(maxChars);
        field->setText(value);
        return true;
    }
    const QString text = field->text();
    if (text.size() > maxChars)
        return Refuse(field, Tr::tr(kEnterMaxCharsMessage).arg(maxChars));
    value = text;
    return true;
}

} // namespace dorvane::widgets
