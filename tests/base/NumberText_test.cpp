/*
 * Tests the number-text helpers: parsing of a leading real, six-digit fixed formatting,
 * printf-style formatting, 32-bit integer parsing and real values in the settings store. Parsing
 * reads up to the first character that cannot extend a number, so "3.5abc" gives 3.5, "1e" gives 1
 * and "0x1A" gives 0, while text with no leading digit gives nullopt. Two tests switch the locale,
 * one through the C++ global locale and Qt's default and one through setlocale, check that points
 * are still used, and then restore the earlier locale.
 */
#include "base/NumberText.h"
#include "core/SettingsStore.h"
#include "base/TextFormat.h"

#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <locale>

using namespace dorvane::base;
using namespace dorvane::core;
using namespace dorvane::calib;

TEST(NumberText, LeadingRealParse)
{
    struct Case
    {
        std::string text;
        std::optional<double> expected;
    };
    // The NUL cases are built with an explicit length so the NUL stays in the text, and parsing
    // stops at it.
    const Case cases[] = {
        {"2.5", 2.5},
        {"3.5abc", 3.5},
        {"  \t2", 2.0},
        {"1e3", 1000.0},
        {"1e", 1.0},
        {"-.5", -0.5},
        {"+7", 7.0},
        {"2,5", 2.0},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {",5", std::nullopt},
        {"- 1", std::nullopt},
        {"0x1A", 0.0},
        {std::string("4\0"
                     "5",
                     3),
         4.0},
        {std::string("\0"
                     "5",
                     2),
         std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseLeadingReal(c.text), c.expected);
    }
    EXPECT_EQ(ParseLeadingRealOrZero("abc"), 0.0);
}

TEST(NumberText, FixedSixMatchesPrintfInCLocale)
{
    // The expected text comes from printf "%f" in the test's locale. -0.0 must keep its sign, and
    // the cases near half a unit in the sixth place check that rounding matches printf.
    for (double v : {0.0, -0.0, 3.0, 0.1, 1234.5678, 1e-7, -2.5e9, 1e20, 0.0000005, 0.0000015})
    {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%f", v);
        EXPECT_EQ(FormatFixed6(v), expected);
    }
}

// Qt switches the process to the user's locale; with a Russian one printf writes a comma and
// strtod stops at a point. The program's own number texts must not notice.
namespace
{
// Installed in the global C++ locale, this facet makes stream output use a comma as the decimal
// point.
struct CommaPoint : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
};

// "2,5" parses as 2 because the comma never counts as a decimal sign. The setting is read back
// through a second store on the same file, so the check covers the file text and not only memory.
void ExpectLocaleIndependent(const QString& settingsFile)
{
    EXPECT_EQ(FormatFixed6(1234.5678), "1234.567800");
    EXPECT_EQ(FormatText("%.2f|%.10g", 2.5, 0.125), "2.50|0.125");
    EXPECT_EQ(ParseLeadingReal("2.5"), 2.5);
    EXPECT_EQ(ParseLeadingReal("2,5"), 2.0);
    const SettingsStore store(settingsFile);
    store.WriteSettingReal(kSigmaMultValue, 2.75);
    EXPECT_EQ(SettingsStore(settingsFile).ReadSettingReal(kSigmaMultValue, 0.0), 2.75);
}
} // namespace

TEST(NumberText, IndependentOfQtAndStdLocale)
{
    QTemporaryDir dir;
    // std::locale::global returns the previous locale, which is kept so it can be restored at the
    // end.
    const std::locale oldStd =
        std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    const QLocale oldQt;
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ExpectLocaleIndependent(dir.filePath("a.ini"));
    QLocale::setDefault(oldQt);
    std::locale::global(oldStd);
}

TEST(NumberText, IndependentOfRussianCLocale)
{
    const std::string old = std::setlocale(LC_ALL, nullptr);
    // setlocale returns null when the locale is not installed, and the locale is then left
    // unchanged.
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr)
        GTEST_SKIP() << "no Russian locale installed on this machine";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 2.5);
    // Without this probe, a locale that still used a point would let the test pass and prove
    // nothing.
    EXPECT_STREQ(probe, "2,5") << "the locale in effect does not use a decimal comma";
    QTemporaryDir dir;
    ExpectLocaleIndependent(dir.filePath("b.ini"));
    std::setlocale(LC_ALL, old.c_str());
}

TEST(NumberText, WholeIntegerText)
{
    // Blanks around the number are accepted, INT32_MIN is accepted while one below it is refused,
    // and only a single sign is allowed.
    EXPECT_EQ(ParseInt32Text(" -2147483648 "), INT32_MIN);
    EXPECT_EQ(ParseInt32Text("+12"), 12);
    EXPECT_EQ(ParseInt32Text("++12"), std::nullopt);
    EXPECT_EQ(ParseInt32Text("+-12"), std::nullopt);
    EXPECT_EQ(ParseInt32Text("+"), std::nullopt);
    EXPECT_EQ(ParseInt32Text("-"), std::nullopt);
    EXPECT_EQ(ParseInt32Text("-2147483649"), std::nullopt);
    EXPECT_EQ(ParseInt32Text("12a"), std::nullopt);
}
