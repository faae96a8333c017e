#include "calib/CaptureSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace dorvane::calib;

namespace
{

constexpr double kStrain = 12345.5;
constexpr double kTemp = 2345.25;
constexpr double kTemperature = 21.5;

// Drives a session the way the dialog does: each tick hands it the latest reading, then asks
// for the next one. A fresh reading answers the last request sent.
class Driver
{
public:
    explicit Driver(const CalibrationSettings& settings) : session(settings) {}

    CaptureSession::TickResult Tick(double s, double t, double T = kTemperature,
                                    bool fresh = true, bool writesPending = false)
    {
        if (fresh)
            answered_ = requested_;
        const CaptureSession::TickResult r =
            session.OnTick({answered_, s, t, T, writesPending});
        // With a request still unanswered the link sends no new one.
        if (fresh)
            session.OnRequested(++requested_);
        else
            session.OnRequested(0);
        return r;
    }

    // One letter per event, one letter back per event:
    //   f fresh reading       -> s sampled, C point captured, c checked, F / W refused (full /
    //                            weight)
    //   z zero strain code, t zero temperature code, n temperature not a number -> -
    //   x stale tick, w stale tick with a write pending -> . (S: the gauge fell silent)
    //   k / K press weight 3 / 5, o press weight 20 -> A armed, D disarmed, I ignored
    std::string Run(const std::string& events)
    {
        std::string out;
        for (char e : events)
        {
            switch (e)
            {
            case 'k':
            case 'K':
            case 'o':
                out += PressLetter(session.PressWeight(e == 'k' ? 3 : e == 'K' ? 5 : 20));
                continue;
            case 'f':
                last = Tick(kStrain, kTemp);
                break;
            case 'z':
                last = Tick(0, kTemp);
                break;
            case 't':
                last = Tick(kStrain, 0);
                break;
            case 'n':
                last = Tick(kStrain, kTemp, std::numeric_limits<double>::quiet_NaN());
                break;
            case 'x':
            case 'w':
                last = Tick(kStrain, kTemp, kTemperature, false, e == 'w');
                break;
            default:
                ADD_FAILURE() << "unknown event " << e;
                continue;
            }
            out += TickLetter(last);
        }
        return out;
    }

    CaptureSession session;
    CaptureSession::TickResult last;

private:
    static char PressLetter(CaptureSession::Press p)
    {
        switch (p)
        {
        case CaptureSession::Press::Armed:
            return 'A';
        case CaptureSession::Press::Disarmed:
            return 'D';
        case CaptureSession::Press::Ignored:
            return 'I';
        }
        return '?';
    }

    static char TickLetter(const CaptureSession::TickResult& r)
    {
        if (r.becameSilent)
            return 'S';
        switch (r.capture)
        {
        case CaptureSession::Capture::Added:
            return 'C';
        case CaptureSession::Capture::RefusedFull:
            return 'F';
        case CaptureSession::Capture::RefusedWeight:
            return 'W';
        case CaptureSession::Capture::Checked:
            return 'c';
        case CaptureSession::Capture::None:
            break;
        }
        switch (r.kind)
        {
        case CaptureSession::Kind::Stale:
            return '.';
        case CaptureSession::Kind::NoValue:
            return '-';
        case CaptureSession::Kind::Sampled:
            return 's';
        }
        return '?';
    }

    std::uint64_t requested_ = 1; // the request the first reading answers
    std::uint64_t answered_ = 0;
};

std::string Rep(char c, int n)
{
    return std::string(static_cast<std::size_t>(n), c);
}

struct ScriptCase
{
    const char* name;
    std::string events;
    std::string expected;
    int points;       // in the working set afterwards
    int armed;        // the armed weight afterwards
    int armedSamples; // counted afterwards
    bool silent;      // afterwards
};

// The first reading after the press answers a request sent before it, so it never counts.
const ScriptCase kScripts[] = {
    {"CapturesOnTheEleventhSampleAfterThePress", "fk" + Rep('f', 12),
     "sA" + Rep('s', 11) + "C", 1, -1, 0, false},
    {"NotBeforeTheEleventhSample", "fk" + Rep('f', 11), "sA" + Rep('s', 11), 0, 3, 10, false},
    {"SecondPressDisarms", "fk" + Rep('f', 5) + "k" + Rep('f', 12),
     "sA" + Rep('s', 5) + "D" + Rep('s', 12), 0, -1, 0, false},
    {"ArmingAgainCountsAfresh", "fk" + Rep('f', 5) + "kk" + Rep('f', 12),
     "sA" + Rep('s', 5) + "DA" + Rep('s', 11) + "C", 1, -1, 0, false},
    {"OtherWeightWhileArmedIsIgnored", "fkK" + Rep('f', 12), "sAI" + Rep('s', 11) + "C", 1, -1,
     0, false},
    {"WeightPastTheButtonsIsIgnored", "fo" + Rep('f', 12), "sI" + Rep('s', 12), 0, -1, 0, false},
    {"StaleTicksDoNotCount", "fk" + Rep('f', 6) + "xxx" + Rep('f', 6),
     "sA" + Rep('s', 6) + "..." + Rep('s', 5) + "C", 1, -1, 0, false},
    {"ZeroOrNotANumberIsNotASample", "fk" + Rep('f', 6) + "ztn" + Rep('f', 6),
     "sA" + Rep('s', 6) + "---" + Rep('s', 5) + "C", 1, -1, 0, false},
    {"SilentOnTheFourthStaleTickOnly", "fxxxxx", "s...S.", 0, -1, 0, true},
    {"PendingWriteHoldsTheSilenceBack", "fxxwwwxx", "s......S", 0, -1, 0, true},
    {"FreshReadingEndsTheSilence", "fxxxxf", "s...Ss", 0, -1, 0, false},
    {"ZeroReadingEndsTheSilenceToo", "fxxxxz", "s...S-", 0, -1, 0, false},
    {"SilenceIsCountedAfresh", "fxxxfxxx", "s...s...", 0, -1, 0, false},
};

class CaptureScriptTest : public testing::TestWithParam<ScriptCase>
{
};

TEST_P(CaptureScriptTest, Runs)
{
    const ScriptCase& c = GetParam();
    const CalibrationSettings settings;
    Driver driver(settings);
    EXPECT_EQ(driver.Run(c.events), c.expected);
    EXPECT_EQ(driver.session.Fit().PointCount(), c.points);
    EXPECT_EQ(driver.session.ArmedWeight(), c.armed);
    EXPECT_EQ(driver.session.ArmedSamples(), c.armedSamples);
    EXPECT_EQ(driver.session.Silent(), c.silent);
}

INSTANTIATE_TEST_SUITE_P(Scripts, CaptureScriptTest, testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<ScriptCase>& info)
                         { return std::string(info.param.name); });

TEST(CaptureSessionTest, CapturedPointHoldsTheMeansAndTheArmedWeight)
{
    CalibrationSettings settings;
    settings.grad_level[3] = 1234.5f;
    Driver driver(settings);
    ASSERT_EQ(driver.Run("fk" + Rep('f', 12)), "sA" + Rep('s', 11) + "C");
    const CaptureSession::TickResult& r = driver.last;
    EXPECT_EQ(r.weightIndex, 3);
    EXPECT_EQ(r.weight, 1234.5);
    EXPECT_EQ(r.strainMean, kStrain);
    EXPECT_EQ(r.tempMean, kTemp);
    ASSERT_EQ(driver.session.Fit().PointCount(), 1);
    const CalibPoint& p = driver.session.Fit().Points()[0];
    EXPECT_EQ(p.strainCode, static_cast<float>(kStrain));
    EXPECT_EQ(p.tempCode, static_cast<float>(kTemp));
    EXPECT_EQ(p.weight, 1234.5f);
    // Refitted on capture: one point gives the constant term only.
    EXPECT_EQ(driver.session.Fit().K(0), 1234.5);
}

// A step in the strain code unsettles its window: the eleventh sample after the press is not
// captured, and the point, when it comes, is the new level's alone.
TEST(CaptureSessionTest, WaitsForBothWindowsToSettle)
{
    const CalibrationSettings settings;
    Driver driver(settings);
    for (int i = 0; i < 12; ++i)
        driver.Tick(kStrain, kTemp);
    ASSERT_EQ(driver.session.PressWeight(3), CaptureSession::Press::Armed);
    constexpr double kLoaded = kStrain + 500;
    int ticks = 0;
    CaptureSession::TickResult r;
    do
    {
        r = driver.Tick(kLoaded, kTemp);
        ++ticks;
        if (r.capture == CaptureSession::Capture::None)
        {
            EXPECT_FALSE(driver.session.ArmedSamples() >= CaptureSession::kArmedSamplesNeeded &&
                         driver.session.StrainWindow().IsStable());
        }
    } while (r.capture == CaptureSession::Capture::None && ticks < 100);
    ASSERT_EQ(r.capture, CaptureSession::Capture::Added);
    EXPECT_GT(ticks, CaptureSession::kArmedSamplesNeeded + 1);
    EXPECT_TRUE(driver.session.StrainWindow().IsStable());
    EXPECT_TRUE(driver.session.TempWindow().IsStable());
    EXPECT_EQ(r.strainMean, kLoaded);
}

TEST(CaptureSessionTest, RefusedCapturesDisarmAndAddNothing)
{
    {
        CalibrationSettings settings;
        settings.grad_level[3] = std::numeric_limits<float>::infinity();
        Driver driver(settings);
        EXPECT_EQ(driver.Run("fk" + Rep('f', 12)), "sA" + Rep('s', 11) + "W");
        EXPECT_EQ(driver.last.weightIndex, 3);
        EXPECT_EQ(driver.session.Fit().PointCount(), 0);
        EXPECT_EQ(driver.session.ArmedWeight(), -1);
        EXPECT_EQ(driver.Run("f"), "s");
    }
    {
        // The list filled up while the weight was armed.
        const CalibrationSettings settings;
        Driver driver(settings);
        EXPECT_EQ(driver.Run("fk"), "sA");
        for (int i = 0; i < CaptureSession::kMaxPoints; ++i)
            driver.session.Fit().AddPoint(1000.0f + float(i), 2000, float(i));
        EXPECT_EQ(driver.Run(Rep('f', 12)), Rep('s', 11) + "F");
        EXPECT_EQ(driver.session.Fit().PointCount(), CaptureSession::kMaxPoints);
        EXPECT_EQ(driver.session.ArmedWeight(), -1);
        // Nothing more is armed while the list is full.
        EXPECT_EQ(driver.Run("k"), "I");
    }
}

TEST(CaptureSessionTest, RemoveAndResetRefitWithoutDisarming)
{
    CalibrationSettings settings;
    Driver driver(settings);
    CalibFit& fit = driver.session.Fit();
    for (float w : {100.0f, 200.0f, 300.0f, 400.0f})
        fit.AddPoint(w * 10, 2000, w);
    EXPECT_EQ(driver.Run("fk"), "sA");
    // Indexes of the list as it is, in any order.
    driver.session.RemovePoints({2, 0});
    ASSERT_EQ(fit.PointCount(), 2);
    EXPECT_EQ(fit.Points()[0].weight, 200.0f);
    EXPECT_EQ(fit.Points()[1].weight, 400.0f);
    EXPECT_NEAR(fit.WeightAt(3000, 2000), 300.0, 1e-6); // refitted through what is left
    EXPECT_EQ(driver.session.ArmedWeight(), 3);

    driver.session.ResetPoints();
    EXPECT_EQ(fit.PointCount(), 0);
    EXPECT_EQ(fit.K(0), 0.0);
    EXPECT_EQ(driver.session.ArmedWeight(), 3);
}

// Check mode: a steady reading under the armed weight comes back with its means and the
// standard deviations of the ten samples they were taken from; the list and the fit stay as
// they were, and the weight is disarmed.
TEST(CaptureSessionTest, CheckGivesTheSteadyReadingBackAndAddsNoPoint)
{
    CalibrationSettings settings;
    settings.sigma_mult = 10; // a band wide enough for the alternating codes below
    settings.grad_level[3] = 1234.5f;
    Driver driver(settings);
    CalibFit& fit = driver.session.Fit();
    for (float w : {100.0f, 200.0f, 300.0f})
        fit.AddPoint(w * 10, 2000 + w, w);
    fit.Fit();
    const CalibFit::Coefficients k = fit.K();
    // Fill up: the session samples before any point, full list or not.
    for (int i = 0; i < CaptureSession::kMaxPoints - 3; ++i)
        fit.AddPoint(5000.0f + float(i), 2000, 500);
    ASSERT_TRUE(driver.session.Full());

    driver.session.SetMode(CaptureSession::Mode::Check);
    EXPECT_EQ(driver.session.CurrentMode(), CaptureSession::Mode::Check);
    // Codes alternating 0.5 and 0.25 about their means: over ten samples the standard deviation
    // (n - 1) is sqrt(10 * 0.25 / 9) = 0.527046 and sqrt(10 * 0.0625 / 9) = 0.263523.
    const auto tick = [&driver](int i)
    {
        const double sign = i % 2 == 0 ? 1 : -1;
        return driver.Tick(kStrain + 0.5 * sign, kTemp + 0.25 * sign);
    };
    tick(0);
    ASSERT_EQ(driver.session.PressWeight(3), CaptureSession::Press::Armed) << "full list, still";
    CaptureSession::TickResult r;
    for (int i = 1; i <= CaptureSession::kArmedSamplesNeeded; ++i)
    {
        r = tick(i);
        ASSERT_EQ(r.capture, CaptureSession::Capture::None) << i;
    }
    r = tick(CaptureSession::kArmedSamplesNeeded + 1);
    ASSERT_EQ(r.capture, CaptureSession::Capture::Checked);
    EXPECT_EQ(r.weightIndex, 3);
    EXPECT_EQ(r.weight, 1234.5);
    EXPECT_DOUBLE_EQ(r.strainMean, kStrain);
    EXPECT_DOUBLE_EQ(r.tempMean, kTemp);
    EXPECT_NEAR(r.strainStdDev, 0.527046, 1e-6);
    EXPECT_NEAR(r.tempStdDev, 0.263523, 1e-6);
    EXPECT_EQ(r.samples, StabilityWindow::kTestSamples);
    EXPECT_EQ(fit.PointCount(), CaptureSession::kMaxPoints);
    EXPECT_EQ(fit.K(), k) << "no refit";
    EXPECT_EQ(driver.session.ArmedWeight(), -1);
    EXPECT_EQ(driver.session.ArmedSamples(), 0);
    for (int i = 0; i < 12; ++i)
    {
        EXPECT_EQ(tick(i).capture, CaptureSession::Capture::None) << "disarmed";
    }
}

// A press meant for one mode never completes in the other; choosing the mode already chosen
// changes nothing.
TEST(CaptureSessionTest, SwitchingModeDisarms)
{
    struct Case
    {
        CaptureSession::Mode from, to;
        int armed; // afterwards
    };
    const Case cases[] = {
        {CaptureSession::Mode::Calibrate, CaptureSession::Mode::Check, -1},
        {CaptureSession::Mode::Check, CaptureSession::Mode::Calibrate, -1},
        {CaptureSession::Mode::Check, CaptureSession::Mode::Check, 3},
        {CaptureSession::Mode::Calibrate, CaptureSession::Mode::Calibrate, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to));
        const CalibrationSettings settings;
        Driver driver(settings);
        driver.session.SetMode(c.from);
        ASSERT_EQ(driver.Run("fk" + Rep('f', 6)), "sA" + Rep('s', 6));
        driver.session.SetMode(c.to);
        EXPECT_EQ(driver.session.ArmedWeight(), c.armed);
        const std::string expected = c.armed < 0 ? Rep('s', 12)
                                     : c.to == CaptureSession::Mode::Check
                                         ? Rep('s', 5) + "c" + Rep('s', 6)
                                         : Rep('s', 5) + "C" + Rep('s', 6);
        EXPECT_EQ(driver.Run(Rep('f', 12)), expected);
        EXPECT_EQ(driver.session.Fit().PointCount(),
                  c.armed >= 0 && c.to == CaptureSession::Mode::Calibrate ? 1 : 0);
    }
}

} // namespace
