// The calibration certificate read back from its PDF with pdftotext (poppler-utils): every
// page carries the title, the number and "Страница x из y", and the numbers in it are the
// gauge's and the calibrations' own. The calibrations are built so that every discrepancy is
// known exactly: weight by the coefficients = 0.5 * strain code + K4 * t - 10.

#include "certificate/CertificatePdf.h"
#include "base/TextFormat.h"

#include <QDir>
#include <QFile>
#include <QTextDocument>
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

// The register of the fixture's weights on the day of the work (05.03.2026): Г-2's
// certificate ran out at the end of 2025.
WeightRegister Register()
{
    return {{
        {"Г-1", 1000, WeightClass::F1, "С-101/25", {2027, 1, 31}},
        {"Г-2", 2000, WeightClass::M1, "С-102/24", {2025, 12, 31}},
        {"Г-5", 5000, WeightClass::F2, "С-105/25", {2026, 12, 31}},
    }};
}

// A check run with the gauge's coefficients {-10 + k0Offset, 0.5, 0, 0, K4}: each point shows
// its weight plus the error given.
CheckRun Checks(CheckRun::Kind kind, float k0Offset,
                const std::vector<std::pair<const char*, double>>& weightAndError,
                std::optional<double> fitResidual)
{
    const WeightRegister weights = Register();
    CheckRun run{kind, {-10.0 + k0Offset, 0.5, 0, 0, kK4}, {}};
    for (const auto& [id, error] : weightAndError)
    {
        const WeightSet set = ResolveWeights(weights, {id}, {2026, 3, 5});
        const double strain = 2.0 * (set.nominal + error - k0Offset + 10.0 - kK4 * 1280.0);
        run.points.push_back(
            MakeCheckPoint(set.nominal, set, strain, 1280.0, 0.4, 0.5, 10, run.k, fitResidual));
        run.points.back().temperature = 21.0;
    }
    return run;
}

// Everything a certificate may say: both check runs (as found failing at 5000 g, 12 g over
// a tolerance of 10 g), an expired weight, the ambient conditions, who calibrated, a
// signatory, an interval.
CertificateInput FullChecksInput()
{
    CertificateInput in = FullInput();
    in.workDate = QDate(2026, 3, 5);
    in.customer = "ООО «Нефтебаза Север»";
    in.laboratory = "ООО «Метролог», г. Тюмень, ул. Мира, 5";
    in.signatory = "Петров П. П.";
    in.foundChecks = Checks(CheckRun::Kind::AsFound, 5.0f,
                            {{"Г-1", 5.0}, {"Г-2", 6.0}, {"Г-5", 12.0}}, std::nullopt);
    in.leftChecks = Checks(CheckRun::Kind::AsLeft, 0.0f,
                           {{"Г-1", 0.125}, {"Г-2", -0.25}, {"Г-5", 0.375}}, 0.75);
    in.tolerance = Tolerance{Tolerance::Mode::PercentOfLargest, 0.2, false};
    in.weightsUsed = Register().weights;
    in.ambientTemperature = 21.5;
    in.ambientHumidity = 45;
    in.intervalMonths = 12;
    return in;
}

// The certificate's text as a reader sees it, without its markup, each run of blanks, line
// ends and table cells' ends one blank.
std::string PlainText(const CertificateInput& input)
{
    QTextDocument document;
    document.setHtml(CertificateHtml(input, QStringLiteral("plot.png")));
    return document.toPlainText().simplified().toStdString();
}

std::size_t Count(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size()))
        ++count;
    return count;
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
        {
            // A test's second certificate and later ones get their number.
            const QString name = QString::fromStdString(
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
            QString copy = QDir(shots).filePath(name + QStringLiteral(".pdf"));
            for (int n = 2; QFile::exists(copy); ++n)
                copy = QDir(shots).filePath(QStringLiteral("%1-%2.pdf").arg(name).arg(n));
            QFile::copy(pdf, copy);
        }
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
        {"customer", [&](CertificateInput& in, std::size_t n) { in.customer = repeated("з", n); },
         200, "заказчик длиннее 200 знаков"},
        {"laboratory",
         [&](CertificateInput& in, std::size_t n) { in.laboratory = repeated("л", n); }, 200,
         "исполнитель длиннее 200 знаков"},
        {"signatory",
         [&](CertificateInput& in, std::size_t n) { in.signatory = repeated("п", n); }, 200,
         "имя утверждающего длиннее 200 знаков"},
        {"weightId",
         [&](CertificateInput& in, std::size_t n) { in.weightsUsed[1].id = repeated("Г", n); },
         64, "обозначение эталонного груза длиннее 64 знаков"},
        {"weightCertificate",
         [&](CertificateInput& in, std::size_t n)
         { in.weightsUsed[2].certificate = repeated("С", n); },
         64, "номер свидетельства эталонного груза длиннее 64 знаков"},
        {"weightId",
         [&](CertificateInput& in, std::size_t n)
         { in.leftChecks.points[0].weightIds = {"Г-1", repeated("Г", n)}; },
         64, "обозначение эталонного груза длиннее 64 знаков"},
    };
    const QString path = dir.filePath(QStringLiteral("long.pdf"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CertificateInput input = FullChecksInput();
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

// Everything an auditor looks for is said, for a work with both checks made.
TEST_F(CertificatePdf, SaysEveryItemAnAuditorLooksFor)
{
    const CertificateInput input = FullChecksInput();
    const std::string text = PlainText(input);
    // The largest U: as left with the M1 weight (the fit's residual adds to it).
    const CheckPoint& worst = input.leftChecks.points[1];
    for (const CheckRun* run : {&input.foundChecks, &input.leftChecks})
        for (const CheckPoint& p : run->points)
            ASSERT_LE(p.budget.expanded, worst.budget.expanded);
    const CheckPoint& failed = input.foundChecks.points[2];
    const struct
    {
        const char* item;
        std::string said;
    } items[] = {
        {"title", kCertificateTitle},
        {"number", "№ E0E1019205-20260305-140311"},
        {"laboratory",
         "Исполнитель (организация, адрес) ООО «Метролог», г. Тюмень, ул. Мира, 5 Заказчик"},
        {"customer", "Заказчик (владелец прибора) ООО «Нефтебаза Север»"},
        {"site", "Цех 3, резервуар 7"},
        {"gauge", "01 92 05"},
        {"method", "методом наименьших квадратов"},
        {"model", "W = K0 + K1·s + K2·s² + K3·s·t + K4·t"},
        {"stability rule", "10 последних отсчётов"},
        {"work date", "Дата работ 05.03.2026"},
        {"issue date", "Дата выдачи сертификата 05.03.2026 14:03:11"},
        {"weight row", "Г-1 1000.00 F1 0.005 С-101/25 31.01.2027 действует"},
        {"expired weight", "Г-2 2000.00 M1 0.1 С-102/24 31.12.2025 срок поверки истёк"},
        {"expired note", "срок поверки груза Г-2 истёк до дня работ (05.03.2026)"},
        {"ambient temperature", "21.5 °C"},
        {"humidity", "45 %"},
        {"tolerance", "±0.2 % от наибольшего эталонного веса проверки: ±10.000 г при 5000.00 г"},
        {"decision rule", "простое принятие"},
        {"U beside the error", "Погрешность Δ, г U (k = 2), г Допуск T, ± г Результат"},
        {"failed point",
         FormatText("3 5000.00 Г-5 21.0 5012.000 12.000 %.3f 10.000 FAIL", failed.budget.expanded)},
        {"passed point", "1 1000.00 Г-1 21.0 1000.125 0.125"},
        {"as-found verdict", "не соответствует допуску (FAIL)"},
        {"as-left verdict", "Заключение по проверке: соответствует допуску (PASS)"},
        {"expired in its check", "2 2000.00 Г-2 * 21.0 2006.000 6.000"},
        {"expired in its check's note", "* срок поверки груза истёк до дня работ."},
        {"budget point", "проверка после работ, точка 2 (эталон 2000.00 г)"},
        {"budget divisor", "прямоугольное √3"},
        {"budget combined",
         FormatText("Суммарная стандартная неопределённость uc %.4f", worst.budget.combined)},
        {"coverage factor", "Коэффициент охвата k 2"},
        {"expanded",
         FormatText("Расширенная неопределённость U = k · uc %.4f", worst.budget.expanded)},
        {"coverage probability", "вероятности охвата около 95 %"},
        {"results relate", "Результаты относятся только к откалиброванному прибору."},
        {"next due", "Дата следующей калибровки: 05.03.2027"},
        {"technician", "/ Иванов И. И. /"},
        {"signatory", "Утвердил (уполномоченное лицо)"},
        {"signatory name", "/ Петров П. П. /"},
    };
    for (const auto& i : items)
        EXPECT_NE(text.find(i.said), std::string::npos) << i.item << ": " << i.said;
    // Every number of the budget of the worst point.
    for (const UncertaintyComponent& c : worst.budget.components)
    {
        EXPECT_NE(text.find(FormatText("%.4g", c.value)), std::string::npos) << int(c.source);
        EXPECT_NE(text.find(FormatText("%.4g", c.sensitivity)), std::string::npos)
            << int(c.source);
        EXPECT_NE(text.find(FormatText("%.4f", c.standard)), std::string::npos) << int(c.source);
    }
    // The as-found run says FAIL before the calibrations; the as-left run PASS after them.
    const std::size_t foundRun = text.find("Проверка до работ (как найдено)");
    const std::size_t calibration = text.find("Градуировка до работ (как найдено)");
    const std::size_t leftRun = text.find("Проверка после работ (как оставлено)");
    ASSERT_LT(foundRun, calibration);
    ASSERT_LT(calibration, leftRun);
    EXPECT_LT(text.find("(FAIL)", foundRun), calibration);
    EXPECT_GT(text.find("(PASS)", foundRun), leftRun);
    EXPECT_EQ(text.find("не проводилась"), std::string::npos);
    EXPECT_EQ(text.find(kSimulatedMark), std::string::npos);
}

// What the input leaves out is said so: no checks, no signatory, no interval, no one named as
// the calibrating organisation, a guard band.
TEST_F(CertificatePdf, SaysWhatWasNotDone)
{
    CertificateInput input = FullChecksInput();
    input.foundChecks.points.clear();
    input.leftChecks.points.clear();
    input.signatory.clear();
    input.intervalMonths = 0;
    input.ambientTemperature.reset();
    input.ambientHumidity.reset();
    input.customer.clear();
    input.laboratory.clear();
    input.tolerance = Tolerance{Tolerance::Mode::Grams, 2.5, true};
    const std::string text = PlainText(input);
    EXPECT_EQ(Count(text, "Проверка не проводилась."), 2u);
    EXPECT_NE(text.find("Проверок не было: неопределённость не оценивалась."), std::string::npos);
    EXPECT_NE(text.find("Утвердил (уполномоченное лицо) ______________________ / "
                        "______________________ /"),
              std::string::npos);
    EXPECT_EQ(text.find("Дата следующей калибровки"), std::string::npos);
    EXPECT_NE(text.find("Температура окружающего воздуха не измерялась"), std::string::npos);
    EXPECT_EQ(text.find("влажность"), std::string::npos);
    EXPECT_NE(text.find("Заказчик (владелец прибора) не указано"), std::string::npos);
    EXPECT_NE(text.find("Исполнитель (организация, адрес) не указан Заказчик"), std::string::npos);
    EXPECT_NE(text.find("Допуск T: ±2.500 г."), std::string::npos);
    EXPECT_NE(text.find("с защитной полосой w = U"), std::string::npos);
    EXPECT_NE(text.find("|Δ| ≤ T − U (k = 2)"), std::string::npos);
    EXPECT_EQ(text.find("PASS"), std::string::npos);
    EXPECT_EQ(text.find("FAIL"), std::string::npos);
}

// A work that made no new calibration (a check, a message changed) says so in its title on
// every page and prints the gauge's calibration once, not as before and after.
TEST_F(CertificatePdf, AWorkWithoutCalibrationSaysSoAndPrintsTheCalibrationOnce)
{
    CertificateInput input = FullChecksInput();
    input.calibrationMade = false;
    input.asFound = input.asLeft;
    input.weightsUsed.clear(); // not named: their nominal values are the checks', not the points'
    const std::vector<std::string> pages = Pages(input);
    const std::string text = Joined(pages);
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_NE(pages[i].find(kCheckOnlyTitle), std::string::npos) << "page " << i + 1;
    EXPECT_EQ(text.find(kCertificateTitle), std::string::npos);
    EXPECT_EQ(Count(text, "K0 = "), 1u);
    EXPECT_EQ(Count(text, "Коэффициенты:"), 1u);
    EXPECT_NE(text.find("в ходе работ не изменялась"), std::string::npos);
    EXPECT_EQ(text.find("Градуировка до работ"), std::string::npos);
    EXPECT_EQ(text.find("Градуировка после работ"), std::string::npos);
    EXPECT_NE(text.find("Номинальные значения: 1000.00; 2000.00; 5000.00 г"), std::string::npos);
}

// A practice run on the simulated gauge is marked on every page, whatever falls on it.
TEST_F(CertificatePdf, APracticeCertificateIsMarkedOnEveryPage)
{
    CertificateInput input = FullChecksInput();
    input.simulated = true;
    const std::vector<std::string> pages = Pages(input);
    ASSERT_GE(pages.size(), 3u);
    for (std::size_t i = 0; i < pages.size(); ++i)
    {
        SCOPED_TRACE(i + 1);
        // In the header's title and in the footer.
        EXPECT_GE(Count(pages[i], kSimulatedMark), 2u) << pages[i];
        EXPECT_NE(pages[i].find("имитатор прибора, не для учёта"), std::string::npos);
    }
    EXPECT_NE(pages[0].find(std::string(kSimulatedMark) + ". " + kCertificateTitle),
              std::string::npos);
    input.simulated = false;
    EXPECT_EQ(Joined(Pages(input)).find(kSimulatedMark), std::string::npos);
}

// The plot: where both runs checked the same weight with the same error, each run's marks and
// bars show as fully as when it is drawn alone.
TEST_F(CertificatePdf, ThePlotShowsBothRunsWhereTheyCoincide)
{
    const PlotSeries series{{1000, 2000, 5000}, {0.5, -0.25, 0.5}, {0.2, 0.3, 0.2}};
    const auto pixels = [](const PlotSeries& found, const PlotSeries& left, const QColor& colour)
    {
        PlotInput plot;
        plot.asFound = found;
        plot.asLeft = left;
        plot.tolerance = 1.0;
        plot.yTitle = QStringLiteral("Погрешность, г");
        const QImage image = DiscrepancyPlot(plot, QSize(1280, 600), 22);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == colour.rgb();
        return count;
    };
    const int foundAlone = pixels(series, {}, kAsFoundColor);
    const int leftAlone = pixels({}, series, kAsLeftColor);
    ASSERT_GT(foundAlone, 100);
    ASSERT_GT(leftAlone, 100);
    EXPECT_GE(pixels(series, series, kAsFoundColor), foundAlone * 9 / 10);
    EXPECT_GE(pixels(series, series, kAsLeftColor), leftAlone * 9 / 10);
}

// Each run is judged against its own largest weight: when the two tolerances differ, the plot
// draws each run's lines in its colour and the legend gives both, so no point of one run is
// read against the other's lines.
TEST_F(CertificatePdf, RunsOfDifferentTolerancesEachShowTheirOwn)
{
    CertificateInput input = FullChecksInput();
    ASSERT_TRUE(input.foundChecks.Made());
    ASSERT_TRUE(input.leftChecks.Made());
    const double found = input.tolerance.Grams(input.foundChecks.LargestReference());
    const double left = input.tolerance.Grams(input.leftChecks.LargestReference());
    const std::string text = Joined(Pages(input));
    if (found != left)
        EXPECT_NE(text.find("допуск до работ"), std::string::npos) << text;
    else
        EXPECT_NE(text.find("допуск ±T"), std::string::npos) << text;

    // Rows of the picture that a line of this colour crosses.
    const auto lines = [](const PlotInput& plot, const QColor& colour)
    {
        const QImage image = DiscrepancyPlot(plot, QSize(1280, 600), 22);
        int rows = 0;
        for (int y = 0; y < image.height(); ++y)
        {
            int count = 0;
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == colour.rgb();
            rows += count > 200;
        }
        return rows;
    };
    PlotInput plot;
    plot.asFound = PlotSeries{{1000}, {0}, {}};
    plot.asLeft = PlotSeries{{2000}, {0}, {}};
    plot.tolerance = 8.0;
    plot.yTitle = QStringLiteral("Погрешность, г");
    EXPECT_GE(lines(plot, kToleranceColor), 2); // +-8 g across the plot
    plot.leftTolerance = 4.0;
    EXPECT_GE(lines(plot, kAsFoundColor), 2);
    EXPECT_GE(lines(plot, kAsLeftColor), 2);
    EXPECT_EQ(lines(plot, kToleranceColor), 0);
}
