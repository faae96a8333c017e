// The reference weights: their maximum permissible errors against the international table,
// the calendar dates their certificates run to, and a set of them as the register resolves it.

#include "calib/ReferenceWeight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace dorvane::calib;

namespace
{

// Non-numbers and infinity are fed below as nominal values, and the table lookup must answer
// nullopt for them rather than any error.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The errors as the table prints them, in milligrams (typed from the table, not from the code).
TEST(MaximumPermissibleError, TableValues)
{
    struct Case
    {
        double nominalGrams;
        WeightClass weightClass;
        std::optional<double> mpeMg; // nullopt: the table gives none
    };
    const Case cases[] = {
        // The smallest weight.
        {0.001, WeightClass::E2, 0.006},
        {0.001, WeightClass::F1, 0.020},
        {0.001, WeightClass::F2, 0.06},
        {0.001, WeightClass::M1, 0.20},
        {0.001, WeightClass::M2, std::nullopt},
        {0.001, WeightClass::M3, std::nullopt},
        // M2 begins at 100 mg, M3 at 1 g.
        {0.1, WeightClass::M2, 1.6},
        {0.1, WeightClass::M3, std::nullopt},
        {0.5, WeightClass::M3, std::nullopt},
        {1, WeightClass::M3, 10},
        {0.05, WeightClass::M2, std::nullopt},
        {500, WeightClass::E2, 0.8},
        {500, WeightClass::F1, 2.5},
        {500, WeightClass::F2, 8.0},
        {500, WeightClass::M1, 25},
        {500, WeightClass::M2, 80},
        {500, WeightClass::M3, 250},
        {1000, WeightClass::E2, 1.6},
        {1000, WeightClass::F1, 5.0},
        {1000, WeightClass::F2, 16},
        {1000, WeightClass::M1, 50},
        {1000, WeightClass::M3, 500},
        {10000, WeightClass::E2, 16},
        {10000, WeightClass::F2, 160},
        {10000, WeightClass::M1, 500},
        {10000, WeightClass::M2, 1600},
        {50000, WeightClass::E2, 80},
        {50000, WeightClass::F1, 250},
        {50000, WeightClass::M1, 2500},
        {50000, WeightClass::M3, 25000},
        {1000000, WeightClass::E2, 1600},
        // E2 ends at 1000 kg; the others go on to 5000 kg.
        {2000000, WeightClass::E2, std::nullopt},
        {2000000, WeightClass::F1, 10000},
        {2000000, WeightClass::M3, 1000000},
        {5000000, WeightClass::M1, 250000},
        {10000000, WeightClass::M1, std::nullopt},
        // Between two nominal values: the larger one's error.
        {1500, WeightClass::F1, 10},
        {1500, WeightClass::M1, 100},
        {3, WeightClass::E2, 0.05},
        // 0.1 g typed in grams is the 100 mg weight, not the 200 mg one.
        {0.1, WeightClass::E2, 0.016},
        // Not a weight, or outside the table at either end.
        {0, WeightClass::M1, std::nullopt},
        {-500, WeightClass::M1, std::nullopt},
        {kNaN, WeightClass::M1, std::nullopt},
        {kInfinity, WeightClass::M1, std::nullopt},
        {0.0005, WeightClass::E2, std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.nominalGrams << " g " << WeightClassName(c.weightClass));
        const std::optional<double> mpe = MaximumPermissibleError(c.nominalGrams, c.weightClass);
        // A mismatch in presence ends the whole test here, so the dereference below runs only when
        // both sides hold a value.
        ASSERT_EQ(mpe.has_value(), c.mpeMg.has_value());
        if (mpe)
        {
            // The lookup answers in grams while the table is typed in milligrams, so F2 500 g's
            // 8.0 mg is compared as 0.008 g.
            EXPECT_NEAR(*mpe, *c.mpeMg / 1000.0, 1e-12);
        }
    }
}

TEST(WeightClassNames, ReadBackEitherCase)
{
    // Every class's name must read back to the same class, so the name and the parser cannot drift
    // apart for any member of kWeightClasses.
    for (WeightClass c : kWeightClasses)
    {
        EXPECT_EQ(WeightClassFromName(WeightClassName(c)), c);
    }
    // The parser trims blanks and ignores letter case, so " f2 " gives F2.
    EXPECT_EQ(WeightClassFromName(" f2 "), WeightClass::F2);
    // Empty text, a class outside the set, a bare letter, an extra character and a Cyrillic letter
    // are all refused.
    for (const char* text : {"", "E1", "F", "F22", "Ф1"})
    {
        EXPECT_EQ(WeightClassFromName(text), std::nullopt) << text;
    }
}

CalendarDate Date(int year, int month, int day)
{
    return {year, month, day};
}

TEST(CalendarDate, FromIsoTakesRealDaysOnly)
{
    struct Case
    {
        const char* text;
        std::optional<CalendarDate> date;
    };
    // Only a four-digit year, a two-digit month and a two-digit day joined by hyphens are taken,
    // with blanks around allowed. The day is checked against the month's length and the Gregorian
    // leap rule, and year zero is refused.
    const Case cases[] = {
        {"2027-03-31", Date(2027, 3, 31)}, {" 2027-03-31 ", Date(2027, 3, 31)},
        {"2024-02-29", Date(2024, 2, 29)}, // leap year
        {"2000-02-29", Date(2000, 2, 29)}, // divisible by 400: leap
        {"1900-02-29", std::nullopt},      // divisible by 100 only: not leap
        {"2023-02-29", std::nullopt},      {"2027-04-31", std::nullopt},
        {"2027-13-01", std::nullopt},      {"2027-00-10", std::nullopt},
        {"2027-01-00", std::nullopt},      {"0000-01-01", std::nullopt},
        {"2027-3-31", std::nullopt},       {"2027/03/31", std::nullopt},
        {"2027-03-3x", std::nullopt},      {"", std::nullopt},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CalendarDate::FromIso(c.text), c.date) << c.text;
        if (c.date)
        {
            // Every accepted date must print through Iso() to text that parses back to the same
            // date.
            EXPECT_EQ(CalendarDate::FromIso(c.date->Iso()), c.date);
        }
    }
    // A default-constructed date prints as empty text rather than a zero date.
    EXPECT_EQ(CalendarDate{}.Iso(), "");
}

TEST(CalendarDate, AddMonthsKeepsTheDayOrTakesTheMonthsLast)
{
    struct Case
    {
        CalendarDate from;
        int months;
        CalendarDate to;
    };
    // When the target month is shorter, the day becomes that month's last: 31 January plus one
    // month is 28 February in 2027 but 29 February in 2028. 29 February 2024 plus twelve months is
    // 28 February 2025, plus 48 is 29 February 2028. Negative counts go back across the year.
    const Case cases[] = {
        {Date(2027, 1, 31), 1, Date(2027, 2, 28)},
        {Date(2028, 1, 31), 1, Date(2028, 2, 29)}, // leap year
        {Date(2027, 1, 31), 3, Date(2027, 4, 30)},
        {Date(2024, 2, 29), 12, Date(2025, 2, 28)},
        {Date(2024, 2, 29), 48, Date(2028, 2, 29)},
        {Date(2027, 11, 15), 2, Date(2028, 1, 15)}, // across the year
        {Date(2027, 12, 31), 12, Date(2028, 12, 31)},
        {Date(2027, 3, 31), -1, Date(2027, 2, 28)},
        {Date(2027, 1, 15), -1, Date(2026, 12, 15)},
        {Date(2027, 5, 20), 0, Date(2027, 5, 20)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(AddMonths(c.from, c.months), c.to) << c.from.Iso() << " + " << c.months;
    }
}

// A register of four weights and a fixed work day, shared by the two tests below; each test
// resolves its own selection of ids against them.
class WeightSets : public testing::Test
{
protected:
    const CalendarDate workDay = Date(2027, 3, 15);
    // The 100 mg M3 weight is known and in date but has no table error, so any set holding it has
    // no error and cannot be traceable.
    const WeightRegister weights{{
        {"Г-1к", 1000, WeightClass::M1, "123/26", Date(2027, 3, 15)}, // last valid day today
        {"Г-2к", 2000, WeightClass::M1, "124/26", Date(2027, 3, 14)}, // ran out yesterday
        {"Г-500", 500, WeightClass::F2, "125/26", Date(2028, 1, 1)},
        {"Г-100мг", 0.1, WeightClass::M3, "126/26", Date(2028, 1, 1)}, // M3 has no 100 mg
    }};
};

TEST_F(WeightSets, ValidOnItsLastDayExpiredTheDayAfter)
{
    // A weight is still valid on its validUntil day: "Г-1к" runs to the work day itself and is not
    // listed as expired.
    const WeightSet today = ResolveWeights(weights, {"Г-1к", "Г-500"}, workDay);
    EXPECT_TRUE(today.expired.empty());
    EXPECT_TRUE(today.Traceable());
    // The nominal is the sum of the resolved weights, 1000 + 500 = 1500 g. The set's error is the
    // plain sum of the table errors, not a root sum of squares.
    EXPECT_DOUBLE_EQ(today.nominal, 1500);
    ASSERT_TRUE(today.mpe);
    EXPECT_NEAR(*today.mpe, 0.050 + 0.008, 1e-12); // M1 1 kg 50 mg, F2 500 g 8 mg, added

    // One day later the same weight is expired, and a single expired weight makes the whole set
    // untraceable.
    const WeightSet later = ResolveWeights(weights, {"Г-1к", "Г-500"}, Date(2027, 3, 16));
    EXPECT_EQ(later.expired, std::vector<std::string>{"Г-1к"});
    EXPECT_FALSE(later.Traceable());

    const WeightSet stale = ResolveWeights(weights, {"Г-2к"}, workDay);
    EXPECT_EQ(stale.expired, std::vector<std::string>{"Г-2к"});
    EXPECT_FALSE(stale.Traceable());
    // Expiry does not clear the error: the set keeps its mpe and fails only on traceability.
    EXPECT_TRUE(stale.mpe) << "its error is still known";
}

TEST_F(WeightSets, UnknownOrWithoutErrorLeavesTheSetUntraceable)
{
    // An id missing from the register is listed as unknown and left out of both the weights and
    // the nominal, so the nominal is 1000 g, not the total asked for. The set then has no error at
    // all.
    const WeightSet unknown = ResolveWeights(weights, {"Г-1к", "Г-5к"}, workDay);
    EXPECT_EQ(unknown.unknown, std::vector<std::string>{"Г-5к"});
    EXPECT_EQ(unknown.weights.size(), 1u);
    EXPECT_DOUBLE_EQ(unknown.nominal, 1000);
    EXPECT_FALSE(unknown.mpe);
    EXPECT_FALSE(unknown.Traceable());

    const WeightSet noError = ResolveWeights(weights, {"Г-100мг"}, workDay);
    EXPECT_TRUE(noError.unknown.empty());
    EXPECT_FALSE(noError.mpe);
    EXPECT_FALSE(noError.Traceable());

    // An empty selection is never traceable.
    EXPECT_FALSE(ResolveWeights(weights, {}, workDay).Traceable());
}

TEST(WeightIds, SplitAndJoin)
{
    // Ids are split on '+' and trimmed, and empty pieces are dropped. Joining puts '+' between ids
    // with no blanks, so a join splits back to the same list.
    EXPECT_EQ(SplitWeightIds(" Г-1 + Г-2+ +Г-3 "), (std::vector<std::string>{"Г-1", "Г-2", "Г-3"}));
    EXPECT_EQ(SplitWeightIds(""), std::vector<std::string>{});
    EXPECT_EQ(SplitWeightIds("+"), std::vector<std::string>{});
    EXPECT_EQ(JoinWeightIds({"Г-1", "Г-2"}), "Г-1+Г-2");
    EXPECT_EQ(SplitWeightIds(JoinWeightIds({"Г-1", "Г-2"})),
              (std::vector<std::string>{"Г-1", "Г-2"}));
}

} // namespace
