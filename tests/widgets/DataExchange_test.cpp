// Field texts and the data exchange between a dialog's members and its edit boxes: a number
// and white space as the whole text, the comma read as a decimal point, reals shown so they
// read back to the same float, refusals with their messages and the focus on the refused
// field.

#include "support/IsolatedTestApp.h"
#include "support/MessageBoxAnswerer.h"
#include "widgets/ControlIds.h"
#include "widgets/DataExchange.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

using namespace dorvane::test;
using namespace dorvane::widgets;

namespace
{

// Each text is read as the whole field, and nullopt means refused: one comma may stand for the
// point, white space around the number is dropped, any leftover character refuses the text, and
// non-finite results or values past the float range are refused, not clamped.
TEST(RealFieldText, ReadsOneNumberWithACommaAsThePoint)
{
    struct Case
    {
        const char* text;
        std::optional<float> value;
    };
    const Case cases[] = {
        {"795.8", 795.8f},
        {"1,5", 1.5f},          // a Russian keyboard's decimal separator
        {"  -2,25\t ", -2.25f}, // white space before and after
        {"1e3", 1000.0f},
        {"0", 0.0f},
        {"-0.5", -0.5f},
        {"4 000", std::nullopt}, // a thousands gap: not 4
        {"12abc", std::nullopt},
        {"-2,25 г", std::nullopt},
        {"1.5.7", std::nullopt},
        {"1,5,7", std::nullopt},
        {"1e", std::nullopt},
        {"0x10", std::nullopt}, // decimal only
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {",", std::nullopt},
        {"-", std::nullopt},
        {"nan", std::nullopt}, // not a number a gauge can hold
        {"NAN(12)", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"1e39", std::nullopt}, // beyond a float
        {"1e999", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // An empty optional equals only an empty one, so a text that is wrongly accepted fails
        // here as surely as a wrong value.
        EXPECT_EQ(ParseRealField(QString::fromUtf8(c.text)), c.value);
    }
}

// Only the first 399 characters are read: 398 blanks and a 7 make 399 characters and read as 7,
// while 399 blanks leave the 7 as the 400th character, outside that part.
TEST(RealFieldText, ReadsTheNumberFromTheFirst399CharactersAndOnlyBlanksAfterThem)
{
    const QString blanks398(398, QLatin1Char(' '));
    // 399 blanks push the number out of the part that is read.
    EXPECT_EQ(ParseRealField(blanks398 + QStringLiteral("7")), 7.0f);
    EXPECT_EQ(ParseRealField(QString(399, QLatin1Char(' ')) + QStringLiteral("7")), std::nullopt);
    // What lies beyond that part counts as well: blanks only.
    EXPECT_EQ(ParseRealField(QStringLiteral("7") + blanks398 + QStringLiteral("  ")), 7.0f);
    EXPECT_EQ(ParseRealField(QStringLiteral("7") + blanks398 + QStringLiteral(" x")), std::nullopt);
    // A number cut by the end of that part is not taken as its start.
    EXPECT_EQ(ParseRealField(QString(397, QLatin1Char(' ')) + QStringLiteral("123")), std::nullopt);
}

TEST(RealFieldText, ShowsTheFewestDigitsThatReadBackWithAPointInAnyLocale)
{
    // A Russian locale in the process must not turn the point into a comma.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // setlocale's returned name may be overwritten by the next call, so it is copied into a string
    // before the locale is switched.
    const std::string saved = previous != nullptr ? previous : "C";
    // The UTF-8 name is tried first, then the plain one; if neither exists, the checks still run
    // in the previous locale.
    if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr)
        std::setlocale(LC_ALL, "ru_RU");
    // Each expected text is the fewest digits that read back, e.g. 1234.56789f shows as 1234.5679
    // because 1234.568 lies more than half a float step (about 0.00012 here) away; small exponents
    // keep two digits, as 1e-05, and negative zero keeps its sign.
    const std::pair<float, const char*> shown[] = {
        {795.8f, "795.8"},
        {2170.0f, "2170"},
        {3996.6072f, "3996.6072"},
        {1234567.0f, "1234567"},
        {1234.56789f, "1234.5679"},
        {-0.001f, "-0.001"},
        {0.1f, "0.1"},
        {1e-5f, "1e-05"},
        {-0.0f, "-0"},
        {16777216.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
    };
    for (const auto& [value, text] : shown)
        EXPECT_EQ(FormatRealField(value), QString::fromLatin1(text));
    EXPECT_EQ(ParseRealField(QStringLiteral("2.5")), 2.5f);
    // The saved name is restored so later tests in the same process run in the locale they started
    // with.
    std::setlocale(LC_ALL, saved.c_str());
}

// Floats spread over the whole range, both signs, subnormals included: each text reads back
// to the same bits, with no more digits than the shortest text that does (at least six).
TEST(RealFieldText, EveryFloatReadsBackBitForBit)
{
    // The step of 19997 walks from the smallest subnormal (bits 1) to just below infinity
    // (0x7F800000), about 107000 patterns, each tried with the sign bit clear and set; zero and
    // non-finite values are not visited.
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 19997)
    {
        for (const std::uint32_t sign : {0u, 0x80000000u})
        {
            const float value = std::bit_cast<float>(bits | sign);
            const QString text = FormatRealField(value);
            const std::optional<float> back = ParseRealField(text);
            ASSERT_TRUE(back.has_value()) << text.toStdString();
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(value))
                << text.toStdString();
            // to_chars with a format and no precision writes the shortest scientific text that
            // reads back to the same float, which sets the digit bound.
            char shortest[64];
            const auto end = std::to_chars(shortest, shortest + sizeof shortest, value,
                                           std::chars_format::scientific)
                                 .ptr;
            // Counts significant digits: the mantissa before any e or E, stripped of its leading
            // sign, zeros and points; trailing zeros still count, so "2170" has four against the
            // three of the shortest "2.17e+03", which the floor of six allows.
            const auto digits = [](std::string_view t)
            {
                const std::string_view mantissa = t.substr(0, t.find_first_of("eE"));
                const std::string_view significant =
                    mantissa.substr(std::min(mantissa.find_first_not_of("-0."), mantissa.size()));
                return std::count_if(significant.begin(), significant.end(),
                                     [](char c) { return c >= '0' && c <= '9'; });
            };
            ASSERT_LE(digits(text.toStdString()),
                      std::max<std::ptrdiff_t>(6, digits(std::string_view(shortest, end))))
                << text.toStdString();
        }
    }
}

// The 32-bit bounds are inclusive; one past either end, or a 20-digit number, is refused rather
// than wrapped, and so is a lone sign, a fraction or an exponent.
TEST(IntegerFieldText, ReadsOneIntegerWithin32Bits)
{
    struct Case
    {
        const char* text;
        std::optional<std::int32_t> value;
    };
    const Case cases[] = {
        {"12", 12},
        {" +7 ", 7},
        {"\t-3\t", -3},
        {"12abc", std::nullopt},
        {"4 000", std::nullopt},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483647", std::numeric_limits<std::int32_t>::max()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"+", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIntegerField(QString::fromUtf8(c.text)), c.value);
    }
}

// The application object, made before the fixture's dialog.
struct WithApp
{
    // Base classes are built before members, so deriving from WithApp makes the application object
    // exist before the dialog member, a QWidget, is built.
    WithApp() { IsolatedTestApp(); }
};

// A dialog with three edit boxes, ids 100, 101 and 102.
class ExchangeDialog : public ::testing::Test, private WithApp
{
protected:
    // Each field gets the object name from ControlName(id), the name FindControl then looks it up
    // by; the dialog owns the fields through their parent.
    void SetUp() override
    {
        for (int id : {100, 101, 102})
        {
            auto* field = new QLineEdit(&dialog);
            field->setObjectName(ControlName(id));
        }
        dialog.show();
    }

    QLineEdit* Field(int id) { return FindControl<QLineEdit>(&dialog, id); }

    QDialog dialog;
};

// Going out, the fields take the shortest texts, 1234567 with no exponent; coming back, the typed
// "2,5" reads as 2.5, the other two are unchanged, and no box appears.
TEST_F(ExchangeDialog, RealsGoOutAndComeBack)
{
    float a = 795.8f, b = 1234567.0f, c = -3.0f;
    DataExchange out(&dialog, DataExchange::Direction::ToControls);
    EXPECT_TRUE(out.Real(100, a) && out.Real(101, b) && out.Real(102, c));
    EXPECT_EQ(Field(100)->text(), QStringLiteral("795.8"));
    EXPECT_EQ(Field(101)->text(), QStringLiteral("1234567"));
    EXPECT_EQ(Field(102)->text(), QStringLiteral("-3"));

    Field(101)->setText(QStringLiteral("2,5"));
    MessageBoxAnswerer answerer;
    DataExchange in(&dialog, DataExchange::Direction::FromControls);
    EXPECT_TRUE(in.Real(100, a) && in.Real(101, b) && in.Real(102, c));
    EXPECT_FALSE(in.Failed());
    EXPECT_EQ(a, 795.8f);
    EXPECT_EQ(b, 2.5f);
    EXPECT_EQ(c, -3.0f);
    EXPECT_TRUE(answerer.seen.empty());
}

TEST_F(ExchangeDialog, TheFirstRefusedFieldIsToldOnceAndTakesTheFocus)
{
    Field(100)->setText(QStringLiteral("1"));
    Field(101)->setText(QStringLiteral("4 000"));
    Field(102)->setText(QStringLiteral("also wrong"));
    float a = 0, b = 9, c = 9;
    MessageBoxAnswerer answerer;
    DataExchange in(&dialog, DataExchange::Direction::FromControls);
    // The calls are made one by one, not chained with &&, so it is the exchange itself that leaves
    // the fields after the first refusal unread.
    in.Real(100, a);
    in.Real(101, b);
    in.Real(102, c);
    EXPECT_TRUE(in.Failed());
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Введите число."));
    EXPECT_EQ(answerer.seen[0].buttonCount, 1);
    EXPECT_TRUE(answerer.seen[0].hasOk);
    EXPECT_EQ(answerer.seen[0].parent, &dialog);
    EXPECT_EQ(dialog.focusWidget(), Field(101));
    EXPECT_EQ(a, 1.0f);
    EXPECT_EQ(b, 9.0f) << "a refused field leaves its member alone";
    EXPECT_EQ(c, 9.0f) << "fields after the refused one are not read";
}

// For ranged integers, a text that is not one whole 32-bit integer gets the plain message and a
// valid integer outside 0..6 gets the range message; value starts at -5, so a refusal shows as the
// value left untouched.
TEST_F(ExchangeDialog, IntegerAndTextRefusalsSayWhatIsWanted)
{
    struct Case
    {
        const char* text;
        const char* message; // nullptr: accepted
    };
    const Case integerCases[] = {
        {"4", nullptr},
        {" 4\t", nullptr},
        {"x", "Введите целое число."},
        {"4x", "Введите целое число."},
        {"4 000", "Введите целое число."},
        {"70 000", "Введите целое число."}, // not read as 70, out of range
        {"4.5", "Введите целое число."},
        {"7", "Введите целое число от 0 до 6."},
        {"-1", "Введите целое число от 0 до 6."},
    };
    for (const Case& c : integerCases)
    {
        SCOPED_TRACE(c.text);
        Field(100)->setText(QString::fromUtf8(c.text));
        std::int32_t value = -5;
        MessageBoxAnswerer answerer;
        // A new exchange and answerer for each case, so the failed state and the boxes seen start
        // empty every time.
        DataExchange in(&dialog, DataExchange::Direction::FromControls);
        EXPECT_EQ(in.Integer(100, value, 0, 6), c.message == nullptr);
        if (c.message == nullptr)
        {
            EXPECT_TRUE(answerer.seen.empty());
            EXPECT_EQ(value, 4);
        }
        else
        {
            ASSERT_EQ(answerer.seen.size(), 1u);
            EXPECT_EQ(answerer.seen[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(value, -5);
        }
    }

    // Going out, the limit of 5 becomes the field's maxLength; it is then raised by hand to 32767,
    // the QLineEdit default, so that a six-character text can be put in and the refusal on reading
    // it back can be seen.
    QString text = QStringLiteral("abc");
    DataExchange out(&dialog, DataExchange::Direction::ToControls);
    out.Text(102, text, 5);
    EXPECT_EQ(Field(102)->maxLength(), 5);
    EXPECT_EQ(Field(102)->text(), QStringLiteral("abc"));
    Field(102)->setMaxLength(32767);
    Field(102)->setText(QStringLiteral("abcdef"));
    MessageBoxAnswerer answerer;
    DataExchange in(&dialog, DataExchange::Direction::FromControls);
    // Six characters against a limit of 5: refused with the limit in the message, and the string
    // keeps "abc".
    EXPECT_FALSE(in.Text(102, text, 5));
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Введите не более 5 знаков."));
    EXPECT_EQ(text, QStringLiteral("abc"));
}

} // namespace
