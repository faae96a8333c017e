#include "widgets/PackedAsciiValidator.h"

#include "link/Encodings.h"

QValidator::State PackedAsciiValidator::validate(QString& input, int&) const
{
    for (QChar& c : input)
    {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = c.toUpper();
        if (!PackedAsciiCarries(c.unicode()))
            return Invalid;
    }
    return Acceptable;
}
