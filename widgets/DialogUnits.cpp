/*
 * Converts dialog units to pixels from two base units measured on a font. FromFont derives them, X
 * and Y scale by a quarter and an eighth, and Rect converts edges rather than sizes.
 */
#include "widgets/DialogUnits.h"

#include <QFontMetrics>

#include <cmath>

namespace dorvane::widgets
{

DialogUnits DialogUnits::FromFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Example: a 52-letter width of 364 pixels gives 364 / 26 = 14, then (14 + 1) / 2 = 7 pixels.
    const int alphabet = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The window system's rounding of the 52-letter width to a whole average.
    const int average = (alphabet / 26 + 1) / 2;
    return DialogUnits(average, metrics.height());
}

int DialogUnits::X(int units) const
{
    // Rounds half away from zero: with baseX 7, 3 units give lround(5.25) = 5 pixels.
    return static_cast<int>(std::lround(units * baseX_ / 4.0));
}

int DialogUnits::Y(int units) const
{
    return static_cast<int>(std::lround(units * baseY_ / 8.0));
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const
{
    const int left = X(x);
    const int top = Y(y);
    return QRect(left, top, X(x + width) - left, Y(y + height) - top);
}

} // namespace dorvane::widgets
