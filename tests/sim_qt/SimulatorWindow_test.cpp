/*
 * Drives the simulator window against a SimulatedGauge that is never started, so only the gauge's
 * simulated state changes. Controls are found by ControlName id, set or clicked, and the gauge is
 * then read directly for weight, temperature, noise, firmware revision and fault switches. Other
 * tests cover the shown strain and temperature codes, fault clearing, clicks that must reach the
 * window while modal dialogs block the rest, a saved window picture, and SimulatedGaugeHost
 * starting a gauge with a device path that exists on disk.
 */
#include "sim/qt/SimulatedGaugeHost.h"
#include "sim/qt/SimulatorWindow.h"
#include "widgets/ControlIds.h"

#include "support/QtTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace dorvane::base;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::sim::ui;
using namespace dorvane::test;
using namespace dorvane::widgets;

namespace
{

class SimulatorWindowTest : public ::testing::Test
{
protected:
    // The device path is only displayed by the window; no device is opened.
    SimulatorWindowTest() : window(gauge, QStringLiteral("/dev/pts/77")) {}

    // The window's controls sit in its group boxes: found by id at any depth.
    template <class Widget> Widget* Control(int id)
    {
        // findChild searches all descendants by object name, so controls nested in group boxes are
        // found. A missing id fails the expectation, prints the id and returns null.
        Widget* found = window.findChild<Widget*>(ControlName(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    QDoubleSpinBox* Box(int id) { return Control<QDoubleSpinBox>(id); }
    QCheckBox* FaultBox(GaugeFault fault)
    {
        return Control<QCheckBox>(SimulatorWindow::FaultId(fault));
    }
    QString LabelText(int id) { return Control<QLabel>(id)->text(); }

    QApplication& app = TestApp(); // before any widget
    SimulatedGauge gauge; // not started: the window only talks to the gauge's world
    SimulatorWindow window;
};

TEST_F(SimulatorWindowTest, StartsFromTheGaugesWorldAndNamesTheDevice)
{
    EXPECT_DOUBLE_EQ(Box(SimulatorWindow::kWeightId)->value(), kSimInitialGrams);
    EXPECT_DOUBLE_EQ(Box(SimulatorWindow::kTemperatureId)->value(), kSimInitialCelsius);
    EXPECT_DOUBLE_EQ(Box(SimulatorWindow::kNoiseId)->value(), 0.0);
    // The firmware box shows the version in tenths: a stored 13 appears as 1.3.
    EXPECT_DOUBLE_EQ(Box(SimulatorWindow::kFirmwareId)->value(), kSimFirmwareVersion / 10.0);
    EXPECT_TRUE(LabelText(SimulatorWindow::kDevicePathId).contains(QStringLiteral("/dev/pts/77")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Имитатор прибора"));
    EXPECT_FALSE(window.windowIcon().isNull());
}

TEST_F(SimulatorWindowTest, EachWorldFieldReachesTheGauge)
{
    struct Case
    {
        int id;
        double value;
        std::function<double(const SimulatedGauge&)> read;
    };
    const Case cases[] = {
        {SimulatorWindow::kWeightId, 1234.5, [](const SimulatedGauge& g) { return g.Weight(); }},
        {SimulatorWindow::kWeightId, 0.0, [](const SimulatedGauge& g) { return g.Weight(); }},
        {SimulatorWindow::kTemperatureId, -12.5,
         [](const SimulatedGauge& g) { return g.Temperature(); }},
        {SimulatorWindow::kTemperatureId, 85.0,
         [](const SimulatedGauge& g) { return g.Temperature(); }},
        {SimulatorWindow::kNoiseId, 7.5, [](const SimulatedGauge& g) { return g.Noise(); }},
        {SimulatorWindow::kFirmwareId, 1.3,
         [](const SimulatedGauge& g) { return g.Store().image.identity.softwareRev / 10.0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // No event loop runs between setValue and the read, so the gauge has to be updated within
        // setValue itself.
        Box(c.id)->setValue(c.value);
        EXPECT_NEAR(c.read(gauge), c.value, 1e-9);
    }
}

TEST_F(SimulatorWindowTest, ShownCodesFollowTheWeightAndTemperature)
{
    Box(SimulatorWindow::kWeightId)->setValue(1500);
    Box(SimulatorWindow::kTemperatureId)->setValue(40);
    const LiveReadings now = gauge.ReadingsNow();
    // Both codes are shown with one decimal place and must match the gauge's current readings.
    EXPECT_EQ(LabelText(SimulatorWindow::kStrainCodeId), QString::number(now.strainCode, 'f', 1));
    EXPECT_EQ(LabelText(SimulatorWindow::kTempCodeId), QString::number(now.tempCode, 'f', 1));
    EXPECT_EQ(LabelText(SimulatorWindow::kTempCodeId), QStringLiteral("1800.0")); // 1000 + 20 x 40
}

TEST_F(SimulatorWindowTest, EveryFaultSwitchReachesTheGaugeAndBack)
{
    for (GaugeFault fault : AllGaugeFaults())
    {
        SCOPED_TRACE(std::string(GaugeFaultName(fault)));
        QCheckBox* check = FaultBox(fault);
        ASSERT_NE(check, nullptr);
        EXPECT_FALSE(window.FaultText(fault).isEmpty());
        // Each box switches exactly its own fault, and every other fault must stay off. A second
        // click must switch it off again.
        check->click();
        EXPECT_TRUE(gauge.FaultActive(fault));
        for (GaugeFault other : AllGaugeFaults())
        {
            if (other != fault)
            {
                EXPECT_FALSE(gauge.FaultActive(other)) << GaugeFaultName(other);
            }
        }
        check->click();
        EXPECT_FALSE(gauge.FaultActive(fault));
    }
}

TEST_F(SimulatorWindowTest, ClearingTakesEveryFaultOffAndUnticksItsBox)
{
    FaultBox(GaugeFault::Silence)->click();
    FaultBox(GaugeFault::CutReply)->click();
    // The clear button must switch off both ticked faults in the gauge and also untick their
    // boxes.
    Control<QPushButton>(SimulatorWindow::kClearFaultsId)->click();
    for (GaugeFault fault : AllGaugeFaults())
    {
        EXPECT_FALSE(gauge.FaultActive(fault)) << GaugeFaultName(fault);
        EXPECT_FALSE(FaultBox(fault)->isChecked()) << GaugeFaultName(fault);
    }
}

TEST_F(SimulatorWindowTest, StaysUsableWhileAModalDialogBlocksTheRest)
{
    // FollowModalWindows is called before the dialogs appear. Each click below then tests whether
    // the window still takes input.
    window.FollowModalWindows();
    window.show();
    QDialog other;
    // The modal dialog's parent is another window, so the application-modal block covers the
    // simulator window too.
    QDialog modal(&other);
    other.show();
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QApplication::processEvents();

    // A click goes through the platform's input path, which drops it for a blocked window. It
    // lands on the box's indicator: the widget is wider than its text.
    QCheckBox* silence = FaultBox(GaugeFault::Silence);
    // Half the box height from its top-left corner, which is where the indicator is clicked.
    const QPoint indicator(silence->height() / 2, silence->height() / 2);
    QTest::mouseClick(silence, Qt::LeftButton, {}, indicator);
    EXPECT_TRUE(gauge.FaultActive(GaugeFault::Silence));

    // Nested: a second modal window over the first, then back.
    QDialog inner(&modal);
    inner.setWindowModality(Qt::ApplicationModal);
    inner.show();
    QApplication::processEvents();
    // With a second modal dialog on top, the click must still arrive and switch Silence off. After
    // the inner dialog hides, a third click switches it on again.
    QTest::mouseClick(silence, Qt::LeftButton, {}, indicator);
    EXPECT_FALSE(gauge.FaultActive(GaugeFault::Silence));
    inner.hide();
    QApplication::processEvents();
    QTest::mouseClick(silence, Qt::LeftButton, {}, indicator);
    EXPECT_TRUE(gauge.FaultActive(GaugeFault::Silence));
    modal.hide();
}

TEST_F(SimulatorWindowTest, PictureForReview)
{
    window.show();
    QApplication::processEvents();
    // Shows the window, lets it lay out, and saves a picture named simulator-window.
    SaveShot(&window, QStringLiteral("simulator-window"));
    EXPECT_GT(window.width(), 0);
}

TEST(SimulatedGaugeHostTest, StartGivesADeviceThatExistsAndStopEndsIt)
{
    SimulatedGaugeHost host;
    // Start must give a path under /dev that exists while the host runs. Gauge() gives access to
    // the running gauge's state.
    ASSERT_TRUE(host.Start()) << host.LastError().toStdString();
    EXPECT_TRUE(host.IsRunning());
    const QString path = host.DevicePath();
    EXPECT_TRUE(path.startsWith(QStringLiteral("/dev/"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    host.Gauge().SetWeight(321);
    EXPECT_DOUBLE_EQ(host.Gauge().Weight(), 321);
    host.Stop();
    EXPECT_FALSE(host.IsRunning());
}

} // namespace
