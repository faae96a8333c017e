#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class QLineEdit;
class QWidget;

namespace dorvane::widgets
{

// Refusal texts of the dialog data exchange; %1 and %2 are filled with QString::arg.
inline constexpr const char* kEnterNumberMessage =
    QT_TRANSLATE_NOOP("Dorvane::Widgets", "Введите число.");
inline constexpr const char* kEnterIntegerMessage =
    QT_TRANSLATE_NOOP("Dorvane::Widgets", "Введите целое число.");
inline constexpr const char* kEnterIntegerRangeMessage =
    QT_TRANSLATE_NOOP("Dorvane::Widgets", "Введите целое число от %1 до %2.");
inline constexpr const char* kEnterMaxCharsMessage =
    QT_TRANSLATE_NOOP("Dorvane::Widgets", "Введите не более %1 знаков.");

// How much of a field's text the number is read from; the rest of a longer text may hold only
// white space.
inline constexpr int kRealFieldReadChars = 399;
inline constexpr int kIntegerFieldReadChars = 63;
// Reals are shown with at least this many significant digits ("%.*g"), and with more, up to
// the nine that always do, when fewer would not read back to the same float.
inline constexpr int kRealFieldDigits = 6;
inline constexpr int kRealFieldMaxDigits = 9;

// The text a real field shows: "%.*g" with the fewest significant digits, from six, that
// ParseRealField reads back to the very same float, "C" conventions (795.8, 2170, 3996.6072,
// 1234567, 1e-05). An untouched field so gives back exactly what it was given.
QString FormatRealField(float value);

// A real field's value: a decimal number, with white space allowed before and after it and
// nothing else ("4 000", "12abc" and "1.5.7" give nullopt). A comma counts as the decimal
// point, because a Russian technician types one ("1,5" is 1.5). No number, or one a float
// cannot hold (nan, inf, 1e39), gives nullopt.
std::optional<float> ParseRealField(const QString& text);

// An integer field's value: a decimal integer with optional sign, white space allowed before
// and after it and nothing else ("12abc" and "1.5" give nullopt). A number outside 32 bits
// gives nullopt.
std::optional<std::int32_t> ParseIntegerField(const QString& text);

// Moves values between a dialog's members and its edit boxes, found by control id. Going
// from the controls, each field is checked as it is read; the first refused field shows the
// refusal in a message box with an OK button, takes the focus with its text selected, and
// every later call does nothing, so the members after it keep their values.
class DataExchange
{
public:
    enum class Direction
    {
        ToControls,
        FromControls
    };
    DataExchange(QWidget* dialog, Direction direction);

    bool FromControls() const { return direction_ == Direction::FromControls; }
    bool Failed() const { return failed_; }

    // Each returns false when the field was refused now or an earlier one was.
    bool Real(int controlId, float& value);
    bool Integer(int controlId, std::int32_t& value);
    // Also checks min <= value <= max, refused with the range message.
    bool Integer(int controlId, std::int32_t& value, std::int32_t min, std::int32_t max);
    // Going to the controls also limits typing to maxChars.
    bool Text(int controlId, QString& value, int maxChars);

private:
    QLineEdit* Field(int controlId);
    bool Refuse(QLineEdit* field, const QString& text);

    QWidget* dialog_;
    Direction direction_;
    bool failed_ = false;
};

} // namespace dorvane::widgets
