// The calibration dialog against the simulated gauge over a pseudo-terminal: opening on the
// gauge's stored calibration, capture, removal, reset and save, the report, a busy queue, the
// question before closing with unsaved work and the gauge's 40-point limit. The tests drive the
// timer tick themselves and wait for each live-readings request to be answered.

#include "base/TextFormat.h"
#include "calib/CalibrationSettings.h"
#include "calib/LevelConversions.h"
#include "calib/SavedCalibration.h"
#include "calib/qt/CalibDialog.h"
#include "calib/qt/CalibDialogIds.h"
#include "calib/qt/ConfirmSound.h"
#include "calib/qt/PointList.h"
#include "calib/qt/Tr.h"
#include "chart/qt/ChartWidget.h"
#include "core/Language.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "sim/GaugePhysics.h"
#include "sim/SimulatedGauge.h"
#include "support/LinkUnderTest.h"
#include "support/WindowTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

#include <bit>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::calib::ui;
using namespace dorvane::certificate;
using namespace dorvane::chart::ui;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;
using namespace dorvane::widgets;

namespace
{
using namespace std::chrono_literals;
namespace ids = calib_ids;

QApplication& App()
{
    static int argc = 1;
    static char name[] = "calib_dialog_test";
    static char* argv[] = {name, nullptr};
    // The dialog reads the settings and the register of weights: a folder of the test's own,
    // never the user's.
    static QTemporaryDir config;
    static QApplication* app = [&]
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
        return new QApplication(argc, argv);
    }();
    return *app;
}

DevicePoint PointFor(double grams, double celsius)
{
    const double t = GaugePhysics::TemperatureCode(celsius);
    return DevicePoint{static_cast<float>(GaugePhysics::StrainCode(grams, t)),
                       static_cast<float>(t), static_cast<float>(grams), 0.0f};
}

// A gauge whose store holds the given points (the rest zero) and coefficients.
void StorePoints(GaugeStore& store, const std::vector<DevicePoint>& points)
{
    for (int i = 0; i < kPointCapacity; ++i)
        store.image.points[i] = i < static_cast<int>(points.size())
                                    ? points[static_cast<std::size_t>(i)]
                                    : DevicePoint{};
    store.image.calibration.pointCount = static_cast<std::uint8_t>(points.size());
}

std::vector<DevicePoint> Ramp(int count)
{
    std::vector<DevicePoint> points;
    for (int i = 0; i < count; ++i)
        points.push_back(PointFor(100.0 * i, i % 2 ? 40 : 20));
    return points;
}

class DialogOnGauge : public ::testing::Test, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        App();
        gauge.SetNoise(0);
    }

    void TearDown() override
    {
        // Qt Multimedia's sample cache hangs at exit when a sound is still being decoded: let
        // a confirmation sound that was started finish loading first.
        if (dialog)
            for (QObject* o : dialog->Sound().children())
                if (QByteArray(o->metaObject()->className()) == "QSoundEffect")
                    (void)QTest::qWaitFor([o] { return o->property("status").toInt() != 1; }, 5000);
        dialog.reset();
        link.reset();
        gauge.Stop();
    }

    // Starts the gauge with its store, connects, reads everything and opens the dialog.
    void Open(const std::function<void(GaugeStore&)>& edit = {})
    {
        GaugeStore store = gauge.Store();
        if (edit)
            edit(store);
        gauge.SetStore(store);
        ASSERT_TRUE(gauge.Start()) << gauge.LastError();
        MakeLink();
        ASSERT_TRUE(ConnectAndRead());
        dialog = std::make_unique<CalibDialog>(
            *link, settings,
            [this](const std::string& line)
            {
                std::lock_guard guard(linesLock);
                lines.push_back(line);
            },
            nullptr, 0);
    }

    // One tick, then the live-readings request it queued is answered.
    void Tick()
    {
        dialog->OnTimer();
        ASSERT_TRUE(WaitUntil([this] { return link->PendingCount() == 0; }));
    }

    template <class W> W* Control(int id) const
    {
        W* w = dialog->findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    QString Text(int id) const
    {
        if (auto* e = dialog->findChild<QLineEdit*>(QString::number(id)))
            return e->text();
        return Control<QLabel>(id)->text();
    }
    PointList* List() const { return Control<PointList>(ids::kPointList); }
    // The one-line note under the list shows its whole text.
    bool NoteFits() const
    {
        auto* note = Control<QLabel>(ids::kPointLimitNote);
        return QFontMetrics(note->font()).horizontalAdvance(note->text()) <=
               note->contentsRect().width();
    }
    // With DORVANE_SHOT_DIR set, the dialog as it is now, for a look.
    void SaveShot(const char* name) const
    {
        const QString shots = qEnvironmentVariable("DORVANE_SHOT_DIR");
        if (!shots.isEmpty() && QDir().mkpath(shots))
            dialog->grab().save(QDir(shots).filePath(QString::fromLatin1(name) + ".png"));
    }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    QString Cell(int row, int column) const { return List()->item(row, column)->text(); }
    int Rows() const { return List()->rowCount(); }
    bool WeightButtonsEnabled(bool expected) const
    {
        for (int k = 0; k < ids::kWeightButtonCount; ++k)
            if (Button(ids::kFirstWeightButton + k)->isEnabled() != expected)
                return false;
        return true;
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard guard(linesLock);
        return lines;
    }
    std::vector<std::string> LinesStartingWith(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }

    bool SaveConfirmed()
    {
        return WaitUntil(
                   [this]
                   { return link->LastCalibrationSave() == CalibrationSaveState::Confirmed; }) &&
               Idle();
    }

    CalibrationSettings settings;
    std::unique_ptr<CalibDialog> dialog;
    std::mutex linesLock;
    std::vector<std::string> lines;
};

TEST_F(DialogOnGauge, OpensOnTheStoredPointsAndCoefficientsWithoutAFit)
{
    // The stored K0 is 5 g too high and point 2 is 20 g heavier than its codes say: with the
    // stored coefficients every point is 5 g off and point 2 is the worst, which a fit would
    // not give.
    Open(
        [](GaugeStore& s)
        {
            StorePoints(s, {PointFor(0, 20), PointFor(1000, 20), PointFor(2000, 20),
                            PointFor(3000, 20), PointFor(1000, 40)});
            s.image.points[2].weight += 20;
            s.image.calibration.K0 += 5;
        });
    ASSERT_EQ(Rows(), 5);
    EXPECT_EQ(List()->columnCount(), 6);
    const char* headers[] = {
        "N", "Вес [грамм]", "Вес (код)", "Темпер. (код)", "Вес (по град.)", "Расхождение"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(List()->horizontalHeaderItem(c)->text(), QString::fromUtf8(headers[c]));

    const GaugeStore store = gauge.Store();
    for (int r = 0; r < 5; ++r)
    {
        const DevicePoint& p = store.image.points[r];
        EXPECT_EQ(Cell(r, 0), QString::number(r + 1));
        EXPECT_EQ(Cell(r, 1).toStdString(), FormatText("%.2f", double(p.weight)));
        EXPECT_EQ(Cell(r, 2).toStdString(), FormatText("%.4f", double(p.strainCode)));
        EXPECT_EQ(Cell(r, 3).toStdString(), FormatText("%.4f", double(p.tempCode)));
        const double discrepancy = Cell(r, 5).toDouble();
        EXPECT_NEAR(discrepancy, r == 2 ? 15.0 : 5.0, 0.01) << r;
        EXPECT_NEAR(Cell(r, 4).toDouble(), p.weight + (r == 2 ? -15.0 : 5.0), 0.01) << r;
    }
    // Only the two last cells of the worst row are coloured.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c)
        {
            const bool coloured = r == 2 && c >= 4;
            EXPECT_EQ(List()->item(r, c)->background().color() == PointList::HighlightColor(),
                      coloured)
                << r << "," << c;
        }

    const CalibrationBlock& b = store.image.calibration;
    const float k[] = {b.K0, b.K1, b.K2, b.K3, b.K4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(ids::kK0 + i).toStdString(), FormatText("%g", double(k[i]))) << i;

    // Nothing live yet: the four displays show "---"; the weights are the settings' captions.
    for (int id : {ids::kWeight, ids::kLevelPercent, ids::kLevelMm, ids::kCurrent})
        EXPECT_EQ(Text(id), "---") << id;
    for (int kIndex = 0; kIndex < 20; ++kIndex)
        EXPECT_EQ(Button(ids::kFirstWeightButton + kIndex)->text(), QString::number(kIndex * 500));
    EXPECT_FALSE(dialog->HasUnsavedChanges());
}

TEST_F(DialogOnGauge, ChartsStartEmptyOverTheirPlaceholdersBoundToTheWindows)
{
    Open();
    struct Case
    {
        ChartWidget* chart;
        int id;
        int pane;
        const char* title;
        const StabilityWindow* window;
    };
    for (const Case& c : {Case{&dialog->StrainChart(), ids::kStrainChart, ids::kStrainPane,
                               "Код тензодатчика", &dialog->StrainWindow()},
                          Case{&dialog->TempChart(), ids::kTempChart, ids::kTempPane,
                               "Код температуры", &dialog->TempWindow()}})
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.chart->objectName(), QString::number(c.id));
        EXPECT_EQ(c.chart->geometry(), Control<QWidget>(c.pane)->geometry());
        EXPECT_EQ(c.chart->property(ids::kControlIdProperty).toInt(), c.id);
        EXPECT_TRUE(c.chart->closedFrame());
        EXPECT_EQ(c.chart->axisTitle(Qt::Vertical), QString::fromUtf8(c.title));
        EXPECT_TRUE(c.chart->axisTitle(Qt::Horizontal).isEmpty());
        EXPECT_EQ(c.chart->zoomButton(), Qt::LeftButton);
        EXPECT_EQ(c.chart->titlePixelSize(), std::lround(c.chart->logicalDpiY() * 80.0 / 720.0));
        ASSERT_EQ(c.chart->seriesCount(), 4);
        const double* arrays[] = {c.window->SamplesOldestFirst().data(),
                                  c.window->MeanSeries().data(), c.window->UpperSeries().data(),
                                  c.window->LowerSeries().data()};
        for (int s = 0; s < 4; ++s)
        {
            EXPECT_EQ(c.chart->seriesValues(s).data(), arrays[s]) << s;
            EXPECT_TRUE(c.chart->seriesValues(s).empty()) << s;
        }
    }
}

// A point with both codes zero is still one of the points the block counts: it is shown,
// never silently cut off with the points after it.
TEST_F(DialogOnGauge, ZeroPointInTheGaugeIsShownWithThePointsAfterIt)
{
    Open([](GaugeStore& s) { s.image.points[0] = DevicePoint{}; });
    EXPECT_EQ(Rows(), gauge.Store().image.calibration.pointCount);
    EXPECT_EQ(Cell(0, 2), "0.0000");
    const CalibrationBlock& b = gauge.Store().image.calibration;
    EXPECT_EQ(Text(ids::kK0).toStdString(), FormatText("%g", double(b.K0)));
    EXPECT_EQ(Text(ids::kK0 + 2).toStdString(), FormatText("%g", double(b.K2)));
    EXPECT_NE(Text(ids::kK0), "0");
}

// A save cut short leaves a new block with old points: the dialog says the calibration looks
// incomplete rather than showing the mixed set as the gauge's calibration.
TEST_F(DialogOnGauge, CoefficientsThatAreNotThoseOfThePointsAreSaid)
{
    Open([](GaugeStore& s) { s.image.points[2].weight += 300.0f; });
    EXPECT_EQ(Text(ids::kPointLimitNote), CalibDialog::kLooksIncompleteText);
    EXPECT_TRUE(NoteFits());
    SaveShot("CalibDialog_incomplete");
    EXPECT_EQ(Rows(), gauge.Store().image.calibration.pointCount);
}

TEST_F(DialogOnGauge, CapturesAtTheEleventhProcessedTickWithTheMeans)
{
    settings.sigma_mult = 4; // room for the weight's alternation inside the band
    Open();
    const int before = Rows();
    // The first tick finds no reading since the link opened: "---", no sample, one request.
    Tick();
    EXPECT_EQ(dialog->StrainWindow().SampleCount(), 0);
    EXPECT_EQ(Text(ids::kWeight), "---");

    Button(ids::kFirstWeightButton + 3)->click();
    EXPECT_EQ(dialog->SelectedWeight(), 3);
    EXPECT_TRUE(Button(ids::kFirstWeightButton + 3)->isChecked()) << "the armed weight shows";
    EXPECT_TRUE(Button(ids::kFirstWeightButton + 3)->isEnabled()) << "pressing again disarms";
    EXPECT_FALSE(Button(ids::kFirstWeightButton + 2)->isEnabled());
    EXPECT_EQ(Text(ids::kPointLimitNote).toStdString(),
              FormatText(CalibDialog::kWaitingFormat, "1500"));
    EXPECT_TRUE(NoteFits());
    SaveShot("CalibDialog_armed");

    // The weight alternates by half a gram: steady within the band, but the latest code is
    // never the mean. The first reading processed was asked for before the press: it may show
    // the load that hung before, so the point needs eleven readings asked for after it.
    std::vector<double> codes;
    for (int processed = 1; processed <= 12; ++processed)
    {
        gauge.SetWeight(processed % 2 ? 2500.0 : 2500.5);
        const double code = link->ImageCopy().live.strainCode;
        codes.push_back(code);
        Tick();
        ASSERT_EQ(dialog->StrainWindow().SampleCount(), processed);
        ASSERT_EQ(dialog->ArmedSamples(), processed == 12 ? 0 : processed - 1);
        if (processed < 12)
        {
            ASSERT_EQ(Rows(), before) << "captured at processed tick " << processed;
            ASSERT_EQ(dialog->SelectedWeight(), 3);
        }
    }
    ASSERT_EQ(Rows(), before + 1);
    EXPECT_EQ(dialog->SelectedWeight(), -1);
    EXPECT_TRUE(WeightButtonsEnabled(true));
    EXPECT_EQ(dialog->Sound().PlayCount(), 1);
    // The player module was found and made its effect (whether a device plays it is the
    // machine's affair).
    const QObjectList made = dialog->Sound().children();
    EXPECT_TRUE(std::any_of(made.begin(), made.end(),
                            [](const QObject* o) {
                                return QByteArray(o->metaObject()->className()) == "QSoundEffect";
                            }));
    EXPECT_TRUE(dialog->HasUnsavedChanges());

    double mean = 0;
    for (std::size_t i = codes.size() - 10; i < codes.size(); ++i)
        mean += codes[i];
    mean /= 10;
    ASSERT_NE(codes[1], codes[2]); // each reply shows the weight set one tick earlier
    const CalibPoint& p = dialog->Fit().Points().back();
    EXPECT_NEAR(p.strainCode, mean, 1e-3);
    EXPECT_NE(p.strainCode, static_cast<float>(codes.back()));
    EXPECT_EQ(p.weight, 1500.0f);
    const std::vector<std::string> added = LinesStartingWith("Добавлена точка ");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0],
              FormatText("Добавлена точка %.8g;%.8g;%g ", dialog->StrainWindow().LastMean(),
                         dialog->TempWindow().LastMean(), 1500.0));
    // The weight display at that tick uses the latest codes with the new coefficients.
    EXPECT_EQ(Text(ids::kWeight).toStdString(),
              FormatText("%.2f г",
                         dialog->Fit().WeightAt(codes.back(), link->ImageCopy().live.tempCode)));
    EXPECT_EQ(Text(ids::kStrainCode).toStdString(), FormatText("%.4f", codes.back()));
    // Both stable: white backgrounds, stable colours; series bound over the last ten.
    const ChartWidget& chart = dialog->StrainChart();
    EXPECT_EQ(chart.background(), ChartWidget::Background::Stable);
    EXPECT_EQ(chart.seriesColor(1), CalibDialog::kMeanStable);
    EXPECT_EQ(chart.seriesValues(1).size(), 10u);
    EXPECT_EQ(chart.seriesXStart(1), 2.0);
    EXPECT_DOUBLE_EQ(chart.seriesXStep(1), 10.0 / 9);
    EXPECT_EQ(chart.seriesValues(0).size(), 12u);
}

// Pressing a weight button and then hanging the weight: the load that hung before the press
// is never recorded under the new weight, however stable it was.
TEST_F(DialogOnGauge, APointRecordsTheLoadHungAfterThePress)
{
    settings.sigma_mult = 4;
    Open();
    gauge.SetWeight(1000.0);
    for (int i = 0; i < 14; ++i)
        Tick(); // long stable at the old load
    ASSERT_TRUE(dialog->StrainWindow().IsStable());
    const int before = Rows();
    Button(ids::kFirstWeightButton + 3)->click();
    Tick();
    gauge.SetWeight(2500.0); // hung a moment after the press
    for (int i = 0; i < 40 && Rows() == before; ++i)
        Tick();
    ASSERT_EQ(Rows(), before + 1);
    const CalibPoint& p = dialog->Fit().Points().back();
    EXPECT_NEAR(p.strainCode, link->ImageCopy().live.strainCode, 1.0)
        << "the point holds the new load's code, not the old one's";

    // Pressing the armed button again disarms.
    Button(ids::kFirstWeightButton + 4)->click();
    Button(ids::kFirstWeightButton + 4)->click();
    EXPECT_EQ(dialog->SelectedWeight(), -1);
    EXPECT_TRUE(WeightButtonsEnabled(true));
}

// The gauge goes quiet while the dialog is open: the displays show "---" within a few ticks,
// one line says why, and nothing is captured from the last values.
TEST_F(DialogOnGauge, SilentGaugeShowsDashesAndCapturesNothing)
{
    settings.sigma_mult = 4;
    Open();
    for (int i = 0; i < 13; ++i)
        Tick();
    const int before = Rows();
    gauge.SetFault(GaugeFault::Silence, true);
    Button(ids::kFirstWeightButton)->click();
    for (int i = 0; i < CalibDialog::kSilentTicks + 1; ++i)
        dialog->OnTimer();
    for (int id : {ids::kStrainCode, ids::kWeight})
        EXPECT_EQ(Text(id), "---") << id;
    EXPECT_EQ(Text(ids::kPointLimitNote), CalibDialog::kSilentText);
    EXPECT_TRUE(NoteFits());
    EXPECT_EQ(Rows(), before);
    gauge.SetFault(GaugeFault::Silence, false);
}

TEST_F(DialogOnGauge, NoCaptureWhileTheWeightIsStillMoving)
{
    Open();
    const int before = Rows();
    Button(ids::kFirstWeightButton + 1)->click();
    for (int i = 0; i < 25; ++i)
    {
        gauge.SetWeight(2000.0 + 10.0 * i); // a steady ramp is never inside its band
        Tick();
    }
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(dialog->SelectedWeight(), 1);
    EXPECT_TRUE(Button(ids::kFirstWeightButton + 1)->isChecked());
    EXPECT_FALSE(Button(ids::kFirstWeightButton)->isEnabled());
    EXPECT_FALSE(dialog->StrainWindow().IsStable());
    EXPECT_EQ(dialog->StrainChart().background(), ChartWidget::Background::Unstable);
    EXPECT_EQ(dialog->StrainChart().seriesColor(1), CalibDialog::kMeanUnstable);
    EXPECT_EQ(dialog->StrainChart().seriesColor(2), CalibDialog::kBandUnstable);
    EXPECT_TRUE(LinesStartingWith("Добавлена точка").empty());
}

// A processed tick shows the live texts and what the coefficients and the gauge's parameters
// make of them, each in its own format and unit.
TEST_F(DialogOnGauge, LiveTextsAndResultsInTheirFormats)
{
    Open();
    Tick();
    Tick();
    ASSERT_EQ(dialog->StrainWindow().SampleCount(), 1);
    const DeviceImage image = link->ImageCopy();
    const LiveReadings& live = image.live;
    const DeviceParams& p = image.params;
    const double W = dialog->Fit().WeightAt(live.strainCode, live.tempCode);
    const double percent = LevelPercent(W, p.level0Weight, p.level100Weight);
    const double mm =
        LevelMillimetres(W, p.displacerDiameter, p.displacerLength, p.liquidDensity, p.gasDensity);
    EXPECT_EQ(Text(ids::kStrainCode).toStdString(), FormatText("%.4f", double(live.strainCode)));
    EXPECT_EQ(Text(ids::kTempCode).toStdString(), FormatText("%.4f", double(live.tempCode)));
    EXPECT_EQ(Text(ids::kTemperature).toStdString(), FormatText("%.2f", double(live.temperature)));
    EXPECT_EQ(Text(ids::kWeight).toStdString(), FormatText("%.2f г", W));
    EXPECT_EQ(Text(ids::kLevelPercent).toStdString(), FormatText("%.2f %%", percent));
    EXPECT_EQ(Text(ids::kLevelMm).toStdString(), FormatText("%.2f мм", mm));
    EXPECT_EQ(Text(ids::kCurrent).toStdString(), FormatText("%.2f mA", LoopCurrent(percent)));
}

// A code of exactly 0 is no reading, and a reading that is not a number is none either: the
// four displays show "---" and neither window takes a sample.
TEST_F(DialogOnGauge, ZeroOrNonNumberReadingsShowDashesAndAddNoSample)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::function<void(LiveReadings&)> edit;
    };
    const Case cases[] = {
        {"temperature code 0", [](LiveReadings& l) { l.tempCode = 0; }},
        {"strain code 0", [](LiveReadings& l) { l.strainCode = 0; }},
        {"temperature infinite", [inf](LiveReadings& l) { l.temperature = inf; }},
        {"strain code NaN", [nan](LiveReadings& l) { l.strainCode = nan; }},
    };
    Open();
    Tick();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gauge.SetLiveEdit(c.edit);
        Tick(); // takes the last sound reading; the one it asks for carries the fault
        const int samples = dialog->StrainWindow().SampleCount();
        ASSERT_NE(Text(ids::kWeight), "---");
        gauge.SetLiveEdit({}); // the faulty reading is in; the next one asked for is sound
        dialog->OnTimer();
        EXPECT_EQ(dialog->StrainWindow().SampleCount(), samples);
        EXPECT_EQ(dialog->TempWindow().SampleCount(), samples);
        for (int id : {ids::kWeight, ids::kLevelPercent, ids::kLevelMm, ids::kCurrent})
            EXPECT_EQ(Text(id), "---") << id;
        ASSERT_TRUE(WaitUntil([this] { return link->PendingCount() == 0; }));
    }
}

namespace
{
// Closes every message box that comes up while it lives, keeping each one's text.
class MessageBoxCloser
{
public:
    MessageBoxCloser()
    {
        QObject::connect(&timer_, &QTimer::timeout,
                         [this]
                         {
                             auto* box =
                                 qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                             if (box == nullptr || !box->isVisible())
                                 return;
                             said.push_back(box->text());
                             box->accept();
                         });
        timer_.start(5);
    }

    std::vector<QString> said;

private:
    QTimer timer_;
};
} // namespace

// A weight or a coefficient that is not a finite number is never fitted nor saved: the capture
// and the save are refused with a message, and nothing is added to the points or written to
// the gauge.
TEST_F(DialogOnGauge, NonFiniteWeightOrCoefficientIsNeitherFittedNorSaved)
{
    settings.sigma_mult = 4;
    settings.grad_level[1] = std::numeric_limits<float>::infinity();
    Open([](GaugeStore& s) { s.image.calibration.K2 = std::numeric_limits<float>::quiet_NaN(); });
    const int before = Rows();
    MessageBoxCloser boxes;

    Button(ids::kFirstWeightButton + 1)->click();
    for (int tick = 1; tick <= 25 && boxes.said.empty(); ++tick)
    {
        gauge.SetWeight(tick % 2 ? 2500.0 : 2500.5);
        Tick();
    }
    ASSERT_EQ(boxes.said.size(), 1u) << "no capture was tried";
    EXPECT_EQ(boxes.said[0], "Вес «inf» не является конечным числом: точка не добавлена. "
                             "Исправьте вес в настройках программы.");
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(dialog->SelectedWeight(), -1);
    EXPECT_TRUE(WeightButtonsEnabled(true));
    EXPECT_TRUE(LinesStartingWith("Добавлена точка").empty());
    EXPECT_FALSE(dialog->HasUnsavedChanges());

    // The gauge's own K2 is not a number: a save would write it back.
    gauge.ClearRequests();
    Button(ids::kSave)->click();
    ASSERT_EQ(boxes.said.size(), 2u);
    EXPECT_EQ(boxes.said[1], "Градуировка не сохранена: среди весов или коэффициентов есть "
                             "значение, не являющееся конечным числом. В прибор ничего не "
                             "записано.");
    EXPECT_FALSE(dialog->SaveRequested());
    ASSERT_TRUE(Idle());
    for (const ReceivedRequest& r : gauge.Requests())
    {
        EXPECT_NE(r.command, HartCommand::WriteCalibrationBlock);
        EXPECT_NE(r.command, HartCommand::WriteCalibrationPoint);
    }
    EXPECT_TRUE(LinesStartingWith("Сохранение градуировки").empty());
}

TEST_F(DialogOnGauge, BusyQueueSkipsTheTick)
{
    Open();
    Tick();
    Tick();
    ASSERT_EQ(dialog->StrainWindow().SampleCount(), 1);
    gauge.SetFault(GaugeFault::Silence, true);
    ASSERT_NE(link->RequestLiveReadings(), 0u);
    ASSERT_EQ(link->PendingCount(), 1u);
    for (int i = 0; i < 3; ++i)
        dialog->OnTimer();
    EXPECT_EQ(link->PendingCount(), 1u) << "no request queued behind a busy queue";
    // The reading answered before is taken once; none is sampled twice.
    EXPECT_EQ(dialog->StrainWindow().SampleCount(), 2);
    EXPECT_NE(Text(ids::kWeight), "---");
    gauge.SetFault(GaugeFault::Silence, false);
}

TEST_F(DialogOnGauge, RemovesExactlyTheSelectedRows)
{
    Open([](GaugeStore& s) { StorePoints(s, Ramp(5)); });
    ASSERT_EQ(Rows(), 5);
    QItemSelectionModel* selection = List()->selectionModel();
    for (int r : {1, 3})
        selection->select(List()->model()->index(r, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Button(ids::kRemove)->click();
    ASSERT_EQ(Rows(), 3);
    EXPECT_EQ(Cell(0, 1), "0.00");
    EXPECT_EQ(Cell(1, 1), "200.00");
    EXPECT_EQ(Cell(2, 1), "400.00");
    EXPECT_EQ(LinesStartingWith("Удаление точки"),
              (std::vector<std::string>{"Удаление точки 1", "Удаление точки 3"}));
    EXPECT_TRUE(dialog->HasUnsavedChanges());

    // Nothing selected: nothing happens.
    List()->clearSelection();
    Button(ids::kRemove)->click();
    EXPECT_EQ(Rows(), 3);
}

TEST_F(DialogOnGauge, ResetThenSaveStoresAnEmptyCalibration)
{
    Open();
    Button(ids::kReset)->click();
    EXPECT_EQ(Rows(), 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Text(ids::kK0 + i), "0");
    EXPECT_EQ(LinesStartingWith("Удаление градуировки").size(), 1u);
    EXPECT_TRUE(dialog->HasUnsavedChanges());

    Button(ids::kSave)->click();
    EXPECT_FALSE(dialog->HasUnsavedChanges());
    ASSERT_TRUE(SaveConfirmed());
    const GaugeStore store = gauge.Store();
    const CalibrationBlock& b = store.image.calibration;
    const QDate today = QDate::currentDate();
    EXPECT_EQ(std::vector<int>(
                  {b.pointCount, b.header1, b.header2, b.calibDay, b.calibMonth, b.calibYear}),
              std::vector<int>({0, 1, 60, today.day(), today.month(), today.year() - 1900}));
    EXPECT_EQ(std::vector<float>({b.maxDiscrepancy, b.blockReserved, b.K0, b.K1, b.K2, b.K3, b.K4}),
              std::vector<float>(7, 0.0f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.auxValue0), kAuxValue0Bits);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.auxValue1), kAuxValue1Bits);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(b.auxValue2), kAuxValue2Bits);
    // The image shows what the gauge holds: the points beyond the count stay its own.
    for (int i = 0; i < kPointCapacity; ++i)
        EXPECT_EQ(link->ImageCopy().points[i], store.image.points[i]) << i;
    EXPECT_TRUE(LinesStartingWith("Сохранение градуировки").empty());
}

TEST_F(DialogOnGauge, FortyPointLimitAndAFullSave)
{
    Open([](GaugeStore& s) { StorePoints(s, Ramp(39)); });
    ASSERT_EQ(Rows(), 39);
    auto* note = Control<QLabel>(ids::kPointLimitNote);
    EXPECT_TRUE(note->isHidden());
    EXPECT_TRUE(WeightButtonsEnabled(true));

    Button(ids::kFirstWeightButton + 19)->click(); // 9500 g
    gauge.SetWeight(9500);
    Tick();
    for (int i = 0; i < 11; ++i)
        Tick();
    ASSERT_EQ(Rows(), 40);
    EXPECT_TRUE(WeightButtonsEnabled(false));
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), QString::fromUtf8(CalibDialog::kPointLimitText));
    EXPECT_LE(note->geometry().top(), dialog->height());
    EXPECT_LE(List()->geometry().bottom(), note->geometry().top());
    // A full list arms nothing.
    Button(ids::kFirstWeightButton)->click();
    EXPECT_EQ(dialog->SelectedWeight(), -1);

    Button(ids::kSave)->click();
    ASSERT_TRUE(SaveConfirmed());
    // The gauge took the block (it refuses a wrong CRC) and holds all forty points.
    const GaugeStore store = gauge.Store();
    EXPECT_EQ(store.image.calibration.pointCount, 40);
    EXPECT_EQ(store.image.calibration.K0, static_cast<float>(dialog->Fit().K(0)));
    for (int i = 0; i < kPointCapacity; ++i)
    {
        const CalibPoint& p = dialog->Fit().Points()[static_cast<std::size_t>(i)];
        EXPECT_EQ(store.image.points[i], (DevicePoint{p.strainCode, p.tempCode, p.weight, 0})) << i;
    }
    EXPECT_EQ(LinesStartingWith("Сохранение градуировки, точка ").size(), 40u);
    const CalibPoint& last = dialog->Fit().Points().back();
    EXPECT_EQ(LinesStartingWith("Сохранение градуировки, точка 39;"),
              std::vector<std::string>{FormatText("Сохранение градуировки, точка 39;%g;%g;%g ",
                                                  double(last.strainCode), double(last.tempCode),
                                                  double(last.weight))});

    // One removed: the buttons come back and the note goes.
    List()->selectRow(0);
    Button(ids::kRemove)->click();
    EXPECT_EQ(Rows(), 39);
    EXPECT_TRUE(WeightButtonsEnabled(true));
    EXPECT_TRUE(note->isHidden());
}

TEST_F(DialogOnGauge, ClipboardReportByteForByte)
{
    Open(
        [](GaugeStore& s)
        {
            StorePoints(s, {DevicePoint{1000.5f, 2000.25f, 100.0f, 0},
                            DevicePoint{1200.0f, 2000.0f, 0.5f, 0}});
            CalibrationBlock& b = s.image.calibration;
            b.K0 = 0.5f;
            b.K1 = 1.25f;
            b.K2 = b.K3 = 0;
            b.K4 = 7.0f; // not part of the report
        });
    QGuiApplication::clipboard()->clear();
    Button(ids::kClipboard)->click();
    const std::string expected =
        "k0\tk1\tk2\tk3\r\n"
        "0,5\t1,25\t0\t0\r\n"
        "\r\n"
        "Вес (задано)\tКод тензодатчика\tКод ТСП\tВес (расчёт)\tРасхождение\r\n"
        "100\t1000,5\t2000,25\t15252,875\t15152,875\r\n"
        "0,5\t1200\t2000\t15500,5\t15500\r\n";
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), expected);
}

// Every way of closing asks first when there is unsaved work; the box's default answer keeps the
// dialog open, "Да" closes it. With nothing unsaved it closes at once.
TEST_F(DialogOnGauge, UnsavedWorkQuestionOnEveryWayOfClosing)
{
    Open();
    struct Way
    {
        const char* name;
        std::function<void(CalibDialog&)> close;
    };
    const auto key = [](int k)
    {
        return [k](CalibDialog& d)
        {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(d.focusWidget() ? d.focusWidget() : &d, &press);
        };
    };
    const std::vector<Way> ways = {
        {"Закрыть", [this](CalibDialog&) { Button(ids::kClose)->click(); }},
        {"Esc", key(Qt::Key_Escape)},
        {"Enter", key(Qt::Key_Return)},
        {"close box", [](CalibDialog& d) { d.close(); }},
    };

    // Answers the next question box with the given button text ("" = press Enter on it),
    // looking again until the box is up.
    QString asked;
    std::function<void(QString, int)> answer = [&asked, &answer](QString button, int tries)
    {
        QTimer::singleShot(
            10,
            [&asked, &answer, button, tries]
            {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box == nullptr)
                {
                    if (tries > 0)
                        answer(button, tries - 1);
                    return;
                }
                asked = box->text();
                if (button.isEmpty())
                {
                    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QApplication::sendEvent(box, &enter);
                }
                else
                {
                    for (QAbstractButton* b : box->buttons())
                        if (b->text() == button)
                            b->click();
                }
            });
    };
    const auto answerWith = [&answer](QString button) { answer(button, 100); };

    for (const Way& way : ways)
    {
        SCOPED_TRACE(way.name);
        // Nothing unsaved: closes at once, nothing asked.
        dialog->show();
        List()->setFocus();
        asked.clear();
        way.close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(asked.isEmpty());

        // Unsaved: asked; the default answer keeps it open, "Да" closes.
        Button(ids::kReset)->click();
        dialog->show();
        List()->setFocus();
        answerWith("");
        way.close(*dialog);
        EXPECT_EQ(asked, QString::fromUtf8(CalibDialog::kUnsavedQuestion));
        EXPECT_TRUE(dialog->isVisible());
        asked.clear();
        List()->setFocus();
        answerWith("Да");
        way.close(*dialog);
        EXPECT_EQ(asked, QString::fromUtf8(CalibDialog::kUnsavedQuestion));
        EXPECT_FALSE(dialog->isVisible());

        // Saved again: closes without a question.
        dialog->show();
        Button(ids::kSave)->click();
        ASSERT_TRUE(SaveConfirmed());
        asked.clear();
        List()->setFocus();
        way.close(*dialog);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(asked.isEmpty());
    }
}
} // namespace

namespace
{
// A far-off reading (the stored K0 100 kg off, a 1 g span, a 1 mm displacer) shows whole in a
// smaller font; an ordinary one keeps the displays' own size.
TEST_F(DialogOnGauge, ResultDisplaysShowWideNumbersWhole)
{
    const int displays[] = {ids::kWeight, ids::kLevelPercent, ids::kLevelMm, ids::kCurrent};
    const auto whole = [this](int id)
    {
        auto* l = Control<QLabel>(id);
        return QFontMetrics(l->font()).horizontalAdvance(l->text()) <= l->contentsRect().width();
    };
    Open(
        [](GaugeStore& s)
        {
            s.image.calibration.K0 -= 100000;
            s.image.params.level100Weight = s.image.params.level0Weight + 1;
            s.image.params.displacerDiameter = 1;
        });
    const int fullSize = Control<QLabel>(ids::kWeight)->font().pixelSize();
    Tick();
    Tick();
    for (int id : displays)
    {
        EXPECT_GE(Text(id).size(), 11) << id << ": " << Text(id).toStdString();
        EXPECT_TRUE(whole(id)) << id << ": " << Text(id).toStdString();
    }
    EXPECT_LT(Control<QLabel>(ids::kWeight)->font().pixelSize(), fullSize);

    // No reading: "---" in the displays' own size again.
    gauge.SetLiveEdit([](LiveReadings& l) { l.tempCode = 0; });
    Tick();
    dialog->OnTimer();
    for (int id : displays)
    {
        EXPECT_EQ(Text(id), "---") << id;
        EXPECT_EQ(Control<QLabel>(id)->font().pixelSize(), fullSize) << id;
    }
}
} // namespace

namespace
{
// Every text whole in its place and every note on its one line, in either language, with the
// controls where the Russian dialog has them.
TEST_F(DialogOnGauge, EveryTextWholeInEitherLanguage)
{
    Open();
    std::map<QString, QRect> russian;
    for (const Language language : {Language::Russian, Language::English})
    {
        SCOPED_TRACE(language == Language::English ? "English" : "Russian");
        RemoveTranslators();
        if (language == Language::English)
        {
            ASSERT_TRUE(InstallTranslators(language));
        }
        CalibDialog shown(
            *link, settings, [](const std::string&) {}, nullptr, 0);
        shown.show();
        if (language == Language::English)
        {
            EXPECT_EQ(shown.windowTitle(), " Calibration");
            EXPECT_EQ(CyrillicWindowTexts(&shown).join(" | ").toStdString(), "");
            const QString shots = qEnvironmentVariable("DORVANE_SHOT_DIR");
            if (!shots.isEmpty() && QDir().mkpath(shots))
                shown.grab().save(QDir(shots).filePath(QStringLiteral("CalibDialog_en.png")));
        }
        const QList<QWidget*> controls = shown.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* c : controls)
        {
            const QString name = c->objectName();
            SCOPED_TRACE(name.toStdString());
            const QFontMetrics metrics(c->font());
            if (auto* b = qobject_cast<QAbstractButton*>(c); b && c->isVisible())
            {
                const int box = qobject_cast<QCheckBox*>(c) ? metrics.height() + 8 : 8;
                EXPECT_LE(metrics.horizontalAdvance(b->text()) + box, b->width())
                    << b->text().toStdString();
            }
            else if (auto* l = qobject_cast<QLabel*>(c); l && c->isVisible())
            {
                EXPECT_LE(metrics.horizontalAdvance(l->text()), l->contentsRect().width())
                    << l->text().toStdString();
            }
            if (language == Language::Russian)
                russian[name] = c->geometry();
            else if (!name.isEmpty() && russian.count(name) != 0)
            {
                EXPECT_EQ(c->geometry(), russian[name]);
            }
        }
        auto* note = shown.findChild<QLabel*>(QString::number(ids::kPointLimitNote));
        ASSERT_NE(note, nullptr);
        const QFontMetrics metrics(note->font());
        for (const char* text : {CalibDialog::kPointLimitText, CalibDialog::kNotReadText,
                                 CalibDialog::kLooksIncompleteText, CalibDialog::kSilentText})
        {
            EXPECT_LE(metrics.horizontalAdvance(dorvane::calib::ui::Tr::tr(text)),
                      note->contentsRect().width())
                << text;
        }
        const QString waiting = QString::fromStdString(FormatText(
            dorvane::calib::ui::Tr::tr(CalibDialog::kWaitingFormat).toUtf8().constData(), "99999"));
        EXPECT_LE(metrics.horizontalAdvance(waiting), note->contentsRect().width());
        EXPECT_EQ(dorvane::calib::ui::Tr::tr(CalibDialog::kSilentText) == CalibDialog::kSilentText,
                  language == Language::Russian);
    }
    RemoveTranslators();
}
} // namespace
