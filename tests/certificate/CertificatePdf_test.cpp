// The calibration certificate read back from its PDF with pdftotext (poppler-utils): every
// page carries the title, the number and "Страница x из y", and the numbers in it are the
// gauge's and the calibrations' own. The calibrations are built so that every discrepancy is
// known exactly: weight by the coefficients = 0.5 * strain code + K4 * t - 10.

#include "certificate/CertificatePdf.h"
#include "base/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::certificate;
using namespace dorvane::link;

namespace
{
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "certificate_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

constexpr float kK4 = 0.0078125f; // 2^-7: t = 1280 adds 10 g, t = 2560 adds 20 g

struct Point
{
    float weight;
    float discrepancy; // signed: calculated minus reference
    float tempCode;
};

// Points whose calculated weight is exactly weight + discrepancy with K = {-10, 0.5, 0, 0, K4},
// or with K0 raised by k0Offset.
CertificateCalibration Calibration(const std::vector<Point>& points, float k0Offset, int day)
{
    CertificateCalibration c;
    c.known = true;
    c.block.pointCount = static_cast<std::uint8_t>(points.size());
    c.block.calibDay = static_cast<std::uint8_t>(day);
    c.block.calibMonth = 3;
    c.block.calibYear = 125;
    c.block.K0 = -10.0f + k0Offset;
    c.block.K1 = 0.5f;
    c.block.K4 = kK4;
    for (const Point& p : points)
    {
        const float strain = 2.0f * (p.weight + p.discrepancy + 10.0f - kK4 * p.tempCode);
        c.points.push_back(DevicePoint{strain, p.tempCode, p.weight, 0.0f});
    }
    return c;
}

std::vector<Point> AsLeftPoints()
{
    // 20 weights at two temperatures: 40 points, the most the gauge holds.
    std::vector<Point> points;
    for (int t = 0; t < 2; ++t)
        for (int i = 0; i < 20; ++i)
            points.push_back({250.0f * i, (i % 5 - 2) * 0.0625f * (t + 1), t ? 2560.0f : 1280.0f});
    points[27].discrepancy = -0.75f; // the largest
    return points;
}

CertificateInput FullInput()
{
    CertificateInput in;
    in.identity.manufacturerId = 0xE0;
    in.identity.deviceType = 0xE1;
    in.identity.deviceId = {0x01, 0x92, 0x05};
    in.identity.softwareRev = 14;
    in.identity.tag = "TANK-07 ";
    in.identity.descriptor = "LEVEL GAUGE 3   ";
    in.identity.finalAssemblyNumber = 123456;
    in.madeAt = QDateTime(QDate(2026, 3, 5), QTime(14, 3, 11));
    in.technician = "Иванов И. И.";
    in.place = "Цех 3, резервуар 7";
    std::vector<Point> found;
    for (int i = 0; i < 10; ++i)
        found.push_back({500.0f * i, 0.0f, 1280.0f});
    in.asFound = Calibration(found, 5.0f, 16); // the gauge read 5 g heavy everywhere
    in.asLeft = Calibration(AsLeftPoints(), 0.0f, 5);
    in.asLeftCheck = kConfirmedByReadBack;
    return in;
}

class CertificatePdf : public ::testing::Test
{
protected:
    CertificatePdf() { App(); }

    // The PDF made from input, as pdftotext lays it out, one string a page.
    std::vector<std::string> Pages(const CertificateInput& input)
    {
        const QString pdf = dir.filePath(QStringLiteral("certificate.pdf"));
        QString error;
        EXPECT_TRUE(WriteCertificatePdf(input, pdf, error)) << error.toStdString();
        // To look at: DORVANE_SHOT_DIR keeps a copy of each certificate made.
        const QString shots = qEnvironmentVariable("DORVANE_SHOT_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            QFile::copy(pdf,
                        QDir(shots).filePath(
                            QString::fromStdString(
                                ::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                            QStringLiteral(".pdf")));
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
        EXPECT_EQ(text.exitCode(), 0);
        const std::string all = text.readAllStandardOutput().toStdString();
        std::vector<std::string> pages;
        std::size_t from = 0;
        for (std::size_t at = all.find('\f'); at != std::string::npos; at = all.find('\f', from))
        {
            pages.push_back(all.substr(from, at - from));
            from = at + 1;
        }
        return pages;
    }

    QTemporaryDir dir;
};

// Whitespace-separated words of the text, in order.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ")
    {
        if (c == ' ' || c == '\n' || c == '\t')
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word += c;
    }
    return words;
}

// Whether the words hold `row` as consecutive words, at or after from; returns where it ends.
std::size_t Find(const std::vector<std::string>& words, const std::vector<std::string>& row,
                 std::size_t from)
{
    for (std::size_t i = from; i + row.size() <= words.size(); ++i)
        if (std::equal(row.begin(), row.end(), words.begin() + static_cast<std::ptrdiff_t>(i)))
            return i + row.size();
    return std::string::npos;
}

std::string Joined(const std::vector<std::string>& pages)
{
    std::string all;
    for (const std::string& p : pages)
        all += p + "\n";
    return all;
}
} // namespace

TEST_F(CertificatePdf, EveryPageCarriesTitleNumberAndPageOfPages)
{
    const std::vector<std::string> pages = Pages(FullInput());
    ASSERT_GE(pages.size(), 2u) << "40 points and the plot need more than one page";
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NE(pages[i].find(kCertificateTitle), std::string::npos);
        EXPECT_NE(pages[i].find("№ E0E1019205-20260305-140311"), std::string::npos);
        EXPECT_NE(pages[i].find(FormatText("Страница %zu из %zu", i + 1, pages.size())),
                  std::string::npos);
    }
}

TEST_F(CertificatePdf, SaysTheGaugeTheWorkAndEveryNumberOfBothCalibrations)
{
    const CertificateInput input = FullInput();
    const std::string text = Joined(Pages(input));
    const std::vector<std::string> words = Words(text);

    for (const char* said :
         {"E0 (224)", "E1 (225)", "01 92 05", "TANK-07", "LEVEL GAUGE 3", "123456", "1.4",
          "05.03.2026 14:03:11", "Иванов И. И.", "Цех 3, резервуар 7", "16.03.2025", "05.03.2025",
          kConfirmedByReadBack, "Калибровку выполнил"})
        EXPECT_NE(text.find(said), std::string::npos) << said;
    // The tag under the one name the windows give it.
    EXPECT_NE(Find(words, {"Метка", "TANK-07"}, 0), std::string::npos) << "tag row";

    // The reference weights: each of the twenty once.
    std::vector<std::string> weights;
    for (int i = 0; i < 20; ++i)
        weights.push_back(FormatText("%.2f;", 250.0 * i));
    weights.back().pop_back();
    EXPECT_NE(Find(words, weights, 0), std::string::npos) << "reference weights";

    // As found: the gauge's coefficients give every point 5 g too much.
    const std::size_t foundAt = Find(words, {"(как", "найдено)"}, 0);
    const std::size_t leftAt = Find(words, {"(как", "оставлено)"}, 0);
    ASSERT_NE(foundAt, std::string::npos);
    ASSERT_NE(leftAt, std::string::npos);
    ASSERT_LT(foundAt, leftAt);
    EXPECT_NE(Find(words, {"K0", "=", "-5"}, foundAt), std::string::npos);
    std::size_t at = foundAt;
    for (int i = 0; i < 10; ++i)
    {
        const DevicePoint& p = input.asFound.points[static_cast<std::size_t>(i)];
        at = Find(words,
                  {std::to_string(i + 1), FormatText("%.2f", double(p.weight)),
                   FormatText("%.4f", double(p.strainCode)), "1280.0000",
                   FormatText("%.4f", p.weight + 5.0), "5.0000"},
                  at);
        ASSERT_LT(at, leftAt) << "as-found point " << i + 1;
    }
    EXPECT_NE(Find(words, {"Наибольшее", "расхождение:", "5.0000", "г", "(точка", "1)"}, foundAt),
              std::string::npos);

    // As left: each point's own discrepancy, the largest one, the coefficients.
    for (const auto& [name, value] : {std::pair{"K0", "-10"}, std::pair{"K1", "0.5"},
                                      std::pair{"K2", "0"}, std::pair{"K4", "0.0078125"}})
        EXPECT_NE(Find(words, {name, "=", value}, leftAt), std::string::npos) << name;
    const std::vector<Point> points = AsLeftPoints();
    at = leftAt;
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const Point& p = points[i];
        at = Find(words,
                  {std::to_string(i + 1), FormatText("%.2f", double(p.weight)),
                   FormatText("%.4f", double(input.asLeft.points[i].strainCode)),
                   FormatText("%.4f", double(p.tempCode)),
                   FormatText("%.4f", double(p.weight + p.discrepancy)),
                   FormatText("%.4f", std::fabs(double(p.discrepancy)))},
                  at);
        ASSERT_NE(at, std::string::npos) << "as-left point " << i + 1;
    }
    EXPECT_NE(Find(words, {"Наибольшее", "расхождение:", "0.7500", "г", "(точка", "28)"}, leftAt),
              std::string::npos);
}

// What was not read is said so, never filled in: an unread as-found calibration and unread
// texts; the as-left values known from a file say where they come from. A calibration reset
// and saved empty has no points to list or plot.
TEST_F(CertificatePdf, SaysWhatWasNotReadAndWhereTheValuesCameFrom)
{
    CertificateInput input = FullInput();
    input.asFound = {};
    input.identity.tag.reset();
    input.identity.descriptor.reset();
    input.identity.finalAssemblyNumber.reset();
    input.asLeftCheck = FormatText(kReadFromFileFormat, "after.json");
    input.asLeft.points.clear();
    input.asLeft.block.pointCount = 0;
    const std::string text = Joined(Pages(input));
    EXPECT_NE(text.find("Точек градуировки нет."), std::string::npos);
    EXPECT_EQ(text.find("Наибольшее расхождение"), std::string::npos);
    EXPECT_NE(text.find("Точек для графика нет."), std::string::npos);
    EXPECT_NE(text.find("Градуировка, которую хранил прибор, не прочитана"), std::string::npos);
    EXPECT_EQ(text.find("5.0000"), std::string::npos) << "no as-found number";
    EXPECT_EQ(text.find("TANK-07"), std::string::npos);
    EXPECT_NE(text.find("не прочитано"), std::string::npos);
    EXPECT_NE(text.find("файл after.json"), std::string::npos);
    EXPECT_EQ(text.find(kConfirmedByReadBack), std::string::npos);
}

TEST_F(CertificatePdf, AFileThatCannotBeMadeIsSaidAndNothingIsLeft)
{
    const QString path = dir.filePath(QStringLiteral("no such folder/certificate.pdf"));
    QString error;
    EXPECT_FALSE(WriteCertificatePdf(FullInput(), path, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));
}

// Texts too long to print are refused before any layout (an endless word keeps the layout
// busy for minutes); at their limits they are printed.
TEST_F(CertificatePdf, TextsOverTheirLimitsAreRefusedAndNothingIsMade)
{
    const auto repeated = [](const char* piece, std::size_t count)
    {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    struct Case
    {
        const char* what;
        std::function<void(CertificateInput&, std::size_t)> set; // the text at a length
        std::size_t limit;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"technician",
         [&](CertificateInput& in, std::size_t n) { in.technician = repeated("Ж", n); }, 200,
         "имя техника длиннее 200 знаков"},
        {"place", [&](CertificateInput& in, std::size_t n) { in.place = repeated("x", n); }, 200,
         "место работ длиннее 200 знаков"},
        {"tag", [&](CertificateInput& in, std::size_t n) { in.identity.tag = repeated("T", n); },
         32, "метка прибора длиннее 32 знаков"},
        {"descriptor",
         [&](CertificateInput& in, std::size_t n) { in.identity.descriptor = repeated("D", n); },
         32, "дескриптор прибора длиннее 32 знаков"},
        {"asLeftCheck",
         [&](CertificateInput& in, std::size_t n) { in.asLeftCheck = repeated("ф", n); }, 600,
         "сведения о записи в прибор длиннее 600 знаков"},
    };
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CertificateInput input = FullInput();
        c.set(input, c.limit + 1);
        const std::optional<OverlongText> overlong = FindOverlongText(input);
        ASSERT_TRUE(overlong.has_value());
        EXPECT_STREQ(overlong->name, c.what);
        QString error;
        EXPECT_FALSE(WriteCertificatePdf(input, path, error));
        EXPECT_EQ(error.toStdString(), c.said);
        EXPECT_FALSE(QFile::exists(path));

        c.set(input, c.limit);
        EXPECT_FALSE(FindOverlongText(input).has_value());
    }
    // Ten million characters are refused as plainly (this took minutes of layout before).
    CertificateInput huge = FullInput();
    huge.technician = std::string(10'000'000, 'x');
    QString error;
    EXPECT_FALSE(WriteCertificatePdf(huge, path, error));
    EXPECT_FALSE(QFile::exists(path));
}

// A stop asked for while the certificate is made leaves no file, and says so.
TEST_F(CertificatePdf, AStoppedCertificateLeavesNoFile)
{
    const QString path = dir.filePath(QStringLiteral("stopped.pdf"));
    QString error;
    EXPECT_FALSE(WriteCertificatePdf(FullInput(), path, error, [] { return true; }));
    EXPECT_EQ(error, QStringLiteral("прервано"));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "a temporary file was left";
    // Asked twice: before the file is opened and before it takes its name.
    int asked = 0;
    EXPECT_FALSE(WriteCertificatePdf(FullInput(), path, error, [&asked] { return ++asked == 2; }));
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()) << "a temporary file was left";
}
