/*
 * Handles the reference weights used for checks. It looks up a weight's maximum permissible error
 * by class and nominal value, parses, formats, compares and advances certificate dates, and
 * resolves a list of register ids into one set. That set holds the total nominal value, a linearly
 * summed error, and the ids that are unknown or expired on the work day. Weight ids travel as one
 * '+'-joined text, which SplitWeightIds and JoinWeightIds convert to and from the id list.
 */
#include "calib/ReferenceWeight.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace dorvane::calib
{

namespace
{

// The table, in milligrams: nominal value, then E2, F1, F2, M1, M2, M3; 0 where the class
// has no error for that value.
struct MpeRow
{
    // Nominal value in milligrams; rows ascend, which the lookup's first-match search depends on.
    double nominalMg;
    // Columns are indexed by the WeightClass enumerator's value, so the enum's order must match
    // E2, F1, F2, M1, M2, M3.
    double mpe[6];
};

constexpr MpeRow kMpeTable[] = {
    {1, {0.006, 0.020, 0.06, 0.20, 0, 0}},
    {2, {0.006, 0.020, 0.06, 0.20, 0, 0}},
    {5, {0.006, 0.020, 0.06, 0.20, 0, 0}},
    {10, {0.008, 0.025, 0.08, 0.25, 0, 0}},
    {20, {0.010, 0.03, 0.10, 0.3, 0, 0}},
    {50, {0.012, 0.04, 0.12, 0.4, 0, 0}},
    {100, {0.016, 0.05, 0.16, 0.5, 1.6, 0}},
    {200, {0.020, 0.06, 0.20, 0.6, 2.0, 0}},
    {500, {0.025, 0.08, 0.25, 0.8, 2.5, 0}},
    {1e3, {0.03, 0.10, 0.3, 1.0, 3.0, 10}},
    {2e3, {0.04, 0.12, 0.4, 1.2, 4.0, 12}},
    {5e3, {0.05, 0.16, 0.5, 1.6, 5.0, 16}},
    {10e3, {0.06, 0.20, 0.6, 2.0, 6.0, 20}},
    {20e3, {0.08, 0.25, 0.8, 2.5, 8.0, 25}},
    {50e3, {0.10, 0.3, 1.0, 3.0, 10, 30}},
    {100e3, {0.16, 0.5, 1.6, 5.0, 16, 50}},
    {200e3, {0.3, 1.0, 3.0, 10, 30, 100}},
    {500e3, {0.8, 2.5, 8.0, 25, 80, 250}},
    {1e6, {1.6, 5.0, 16, 50, 160, 500}},
    {2e6, {3.0, 10, 30, 100, 300, 1000}},
    {5e6, {8.0, 25, 80, 250, 800, 2500}},
    {10e6, {16, 50, 160, 500, 1600, 5000}},
    {20e6, {30, 100, 300, 1000, 3000, 10000}},
    {50e6, {80, 250, 800, 2500, 8000, 25000}},
    {100e6, {160, 500, 1600, 5000, 16000, 50000}},
    {200e6, {300, 1000, 3000, 10000, 30000, 100000}},
    {500e6, {800, 2500, 8000, 25000, 80000, 250000}},
    {1e9, {1600, 5000, 16000, 50000, 160000, 500000}},
    {2e9, {0, 10000, 30000, 100000, 300000, 1000000}},
    {5e9, {0, 25000, 80000, 250000, 800000, 2500000}},
};

// The cast to unsigned char keeps non-ASCII bytes, such as those of UTF-8 ids, from reaching
// isspace as negative values.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

bool IsLeap(int year)
{
    // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// month must be 1..12, or kDays is indexed out of range. FromIso checks the month before calling.
int DaysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

} // namespace

const char* WeightClassName(WeightClass weightClass)
{
    switch (weightClass)
    {
    case WeightClass::E2:
        return "E2";
    case WeightClass::F1:
        return "F1";
    case WeightClass::F2:
        return "F2";
    case WeightClass::M1:
        return "M1";
    case WeightClass::M2:
        return "M2";
    case WeightClass::M3:
        return "M3";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

std::optional<WeightClass> WeightClassFromName(std::string_view name)
{
    name = Trimmed(name);
    if (name.size() != 2)
        return std::nullopt;
    // Only the letter is upper-cased; the second character must already match the name's digit, so
    // "f1" is accepted.
    const char upper[] = {static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))),
                          name[1], 0};
    for (WeightClass c : kWeightClasses)
        if (std::string_view(WeightClassName(c)) == upper)
            return c;
    return std::nullopt;
}

// Takes the first row whose nominal value is at least the weight's: 1.5 g is 1500 mg and takes the
// 2 g row. Weights above the last row, or with a 0 entry for the class, give nullopt. The result
// is converted from mg back to grams.
std::optional<double> MaximumPermissibleError(double nominalGrams, WeightClass weightClass)
{
    if (!std::isfinite(nominalGrams) || nominalGrams <= 0)
        return std::nullopt;
    const double mg = nominalGrams * 1000.0;
    // Below the table's smallest weight there is no class to take an error from.
    if (mg < kMpeTable[0].nominalMg * (1 - 1e-9))
        return std::nullopt;
    for (const MpeRow& row : kMpeTable)
    {
        // A small relative slack: 0.1 g typed in grams is 100 mg, not 100.0000001 mg.
        if (mg <= row.nominalMg * (1 + 1e-9))
        {
            const double mpe = row.mpe[static_cast<int>(weightClass)];
            if (mpe <= 0)
                return std::nullopt;
            return mpe / 1000.0;
        }
    }
    return std::nullopt;
}

std::string CalendarDate::Iso() const
{
    if (!IsSet())
        return {};
    char text[16];
    // %04d keeps years under 1000 four digits wide, matching what FromIso accepts; 16 bytes hold
    // any such text.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
    return text;
}

std::optional<CalendarDate> CalendarDate::FromIso(std::string_view text)
{
    text = Trimmed(text);
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    // Positions 4 and 7 were checked as '-'; the rest must all be digits, which excludes signs and
    // blanks inside.
    for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return std::nullopt;
    const auto number = [&text](std::size_t at, std::size_t length)
    {
        int n = 0;
        for (std::size_t i = at; i < at + length; ++i)
            n = n * 10 + (text[i] - '0');
        return n;
    };
    // Month and day range checks follow, so "2027-02-29" is rejected and "2028-02-29" is accepted.
    CalendarDate date{number(0, 4), number(5, 2), number(8, 2)};
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month))
        return std::nullopt;
    return date;
}

// Lexicographic by year, month, day. An unset date (year 0) sorts before every set date, so a
// weight with no validUntil counts as expired on any set day.
bool operator<(const CalendarDate& a, const CalendarDate& b)
{
    if (a.year != b.year)
        return a.year < b.year;
    if (a.month != b.month)
        return a.month < b.month;
    return a.day < b.day;
}

// Works on a running month count: 2027-01-31 plus 1 gives index 2027*12 + 1, that is 2027-02, and
// day 31 is cut to 28.
CalendarDate AddMonths(const CalendarDate& date, int months)
{
    const int index = date.year * 12 + (date.month - 1) + months;
    CalendarDate later{index / 12, index % 12 + 1, date.day};
    later.day = std::min(later.day, DaysInMonth(later.year, later.month));
    return later;
}

// The first weight with the id wins. The pointer points into the weights vector, so it stays valid
// only while that vector is neither resized nor destroyed.
const ReferenceWeight* WeightRegister::Find(std::string_view id) const
{
    for (const ReferenceWeight& w : weights)
        if (w.id == id)
            return &w;
    return nullptr;
}

WeightSet ResolveWeights(const WeightRegister& weightRegister, const std::vector<std::string>& ids,
                         const CalendarDate& workDay)
{
    WeightSet set;
    set.ids = ids;
    double mpe = 0;
    // An empty id list never has a known error.
    bool mpeKnown = !ids.empty();
    for (const std::string& id : ids)
    {
        const ReferenceWeight* w = weightRegister.Find(id);
        if (w == nullptr)
        {
            set.unknown.push_back(id);
            mpeKnown = false;
            continue;
        }
        set.weights.push_back(w);
        set.nominal += w->nominal;
        // An expired weight is still counted in nominal and mpe; it is only listed.
        if (w->ExpiredOn(workDay))
            set.expired.push_back(id);
        if (const std::optional<double> e = MaximumPermissibleError(w->nominal, w->weightClass))
            mpe += *e;
        else
            mpeKnown = false;
    }
    if (mpeKnown)
        set.mpe = mpe;
    return set;
}

std::vector<std::string> SplitWeightIds(std::string_view text)
{
    std::vector<std::string> ids;
    for (;;)
    {
        const std::size_t plus = text.find('+');
        // When no '+' is left, substr takes the rest of the text, so the last part is handled
        // before the loop ends.
        const std::string_view part = Trimmed(text.substr(0, plus));
        // Empty parts, as in "A++B" or a trailing '+', are dropped; empty text gives no ids.
        if (!part.empty())
            ids.emplace_back(part);
        if (plus == std::string_view::npos)
            break;
        text.remove_prefix(plus + 1);
    }
    return ids;
}

std::string JoinWeightIds(const std::vector<std::string>& ids)
{
    std::string text;
    for (const std::string& id : ids)
    {
        if (!text.empty())
            text += '+';
        text += id;
    }
    return text;
}

} // namespace dorvane::calib
