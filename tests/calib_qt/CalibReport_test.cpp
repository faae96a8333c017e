// The clipboard report and the dialog's number texts read the same under a Russian locale,
// whose printf writes decimal commas.

#include "calib/CalibFit.h"
#include "calib/qt/CalibReport.h"
#include "base/TextFormat.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::calib::ui;

namespace
{
class RussianLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved_ = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr &&
            std::setlocale(LC_ALL, "ru_RU.utf8") == nullptr)
            GTEST_SKIP() << "no Russian locale on this machine";
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%g", 0.5);
        ASSERT_EQ(std::string(buffer), "0,5") << "the locale writes decimal commas";
    }
    void TearDown() override { std::setlocale(LC_ALL, saved_.c_str()); }

private:
    std::string saved_;
};

TEST_F(RussianLocale, FormatKeepsThePoint)
{
    EXPECT_EQ(FormatText("%.4f|%g|%.8g", 12345.678, 0.5, 1.0 / 3), "12345.6780|0.5|0.33333333");
}

// One point: its discrepancy is 0, it is still listed; four coefficients whatever K4 is; every
// "." of the text becomes ",".
TEST_F(RussianLocale, ReportOfOnePoint)
{
    CalibFit fit;
    fit.AddPoint(8000.25f, 1400.5f, 2500.0f);
    fit.Fit();
    fit.Evaluate();
    ASSERT_EQ(fit.WorstIndex(), -1);
    EXPECT_EQ(CalibReportText(fit),
              "k0\tk1\tk2\tk3\r\n"
              "2500\t0\t0\t0\r\n"
              "\r\n"
              "Вес (задано)\tКод тензодатчика\tКод ТСП\tВес (расчёт)\tРасхождение\r\n"
              "2500\t8000,25\t1400,5\t2500\t0\r\n");

    fit.SetCoefficients(0.5, -1e-7, 0.125, 2, 99);
    fit.Evaluate();
    const std::string text = CalibReportText(fit);
    EXPECT_EQ(text.substr(0, text.find("\r\n\r\n")), "k0\tk1\tk2\tk3\r\n0,5\t-1e-07\t0,125\t2");
}
} // namespace
