/*
 * Upper-cases a to z in place as the user types, then refuses the whole input at the first
 * character the packed-ASCII encoding cannot carry.
 */
#include "widgets/PackedAsciiValidator.h"

#include "link/Encodings.h"

namespace dorvane::widgets
{

QValidator::State PackedAsciiValidator::validate(QString& input, int&) const
{
    for (QChar& c : input)
    {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
        if (!link::PackedAsciiCarries(c.unicode()))
            return Invalid;
    }
    return Acceptable;
}

} // namespace dorvane::widgets
