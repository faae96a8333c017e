// The wait for the link's queue behind a progress window: the bar against the starting count
// (and against a grown queue), the captions, Esc ending the wait, the window's place saved
// only after a completed wait, and the event loop running through the rounds.

#include "core/SettingsStore.h"
#include "windows/ProgressWindow.h"
#include "windows/QueueProgressWait.h"
#include "support/QtTestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::test;
using namespace dorvane::windows;

namespace
{

using namespace std::chrono_literals;

// Walks the top-level widgets and returns the first ProgressWindow that is visible, or null when
// none is shown; the tests use the null to check that a wait closed its window.
ProgressWindow* ShownProgressWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<ProgressWindow*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The main window serves as the wait's parent, and `options` carries both the round length and the
// profile where the progress window's place is saved.
class QueueWaitTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        // The profile file is deleted before and after each test, so SavedPlace reads (-1, -1)
        // unless this test's own wait wrote a place.
        QFile::remove(options.profile.FilePath());
        options.round = 1ms; // the rounds' length does not matter here, only their order
        mainWindow.setGeometry(100, 80, 600, 400);
        mainWindow.show();
    }

    void TearDown() override { QFile::remove(options.profile.FilePath()); }

    // What the progress window showed when the queue was looked at.
    struct Seen
    {
        QString caption;
        // -1 marks a bar value that was never read; every recorded Seen takes the bar's real
        // value.
        int bar = -1;
        bool modal = false;
        // Defaulted equality lets a whole sequence of snapshots be checked with one EXPECT_EQ.
        bool operator==(const Seen&) const = default;
    };

    // Runs a wait whose queue reports the given counts one after the other; `during(n)` runs
    // at the n-th look (from 0).
    bool Wait(bool writing, std::vector<std::size_t> counts,
              const std::function<void(std::size_t)>& during = {})
    {
        // Both counters are reset, so a second Wait in the same test records only its own looks.
        looks = 0;
        seen.clear();
        return WaitForQueueWithProgress(
            &mainWindow, writing,
            [&, counts]
            {
                // n counts looks from 0. The snapshot is taken before `during` runs, so it shows
                // the window as the wait left it and not after the test acted on it.
                const std::size_t n = looks++;
                if (ProgressWindow* window = ShownProgressWindow())
                    seen.push_back({window->windowTitle(),
                                    window->findChild<QProgressBar*>()->value(),
                                    QApplication::activeModalWidget() == window});
                if (during)
                    during(n);
                // Once the looks outrun the list, the last count repeats. For example, {2, 0}
                // answers 2, 0, 0 and so on, so a list ending in 0 always lets the wait finish.
                return counts.at(std::min(n, counts.size() - 1));
            },
            options);
    }

    QPoint SavedPlace() const
    {
        // -1 is the default for a missing key, so (-1, -1) means no place was saved.
        return {options.profile.GetProfileInt("Settings", "X", -1),
                options.profile.GetProfileInt("Settings", "Y", -1)};
    }

    QueueWaitOptions options;
    QWidget mainWindow;
    std::size_t looks = 0;
    std::vector<Seen> seen;
};

TEST_F(QueueWaitTest, RoundsAreThreeHundredMillisecondsByDefault)
{
    EXPECT_EQ(QueueWaitOptions{}.round, 300ms);
}

TEST_F(QueueWaitTest, EmptyQueueShowsAndClosesTheWindowAtOnce)
{
    // false means the wait was not cancelled. One look is enough when the first count is already
    // 0.
    EXPECT_FALSE(Wait(false, {0}));
    EXPECT_EQ(looks, 1u);
    EXPECT_NE(SavedPlace(), QPoint(-1, -1)) << "the window was up and ended normally";
    EXPECT_EQ(ShownProgressWindow(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(QueueWaitTest, BarFollowsTheDrainAndRestartsWhenTheQueueGrows)
{
    const QString loading = QStringLiteral("Загрузка параметров из прибора");
    // Five looks give four snapshots because the first look, which returns the starting count 4,
    // finds no window shown. Each later snapshot shows the bar as set by the count before it:
    // after 3 is returned, 1 of 4 is done, which is 25%. The final 0 ends the wait before any 100%
    // is seen.
    EXPECT_FALSE(Wait(false, {4, 3, 2, 1, 0}));
    EXPECT_EQ(seen, (std::vector<Seen>{{loading, 0, true},
                                       {loading + QStringLiteral(" [25%]"), 25, true},
                                       {loading + QStringLiteral(" [50%]"), 50, true},
                                       {loading + QStringLiteral(" [75%]"), 75, true}}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(ShownProgressWindow(), nullptr);

    const QString writing = QStringLiteral("Запись параметров в прибор");
    // Starting at 4, a count of 2 gives 50%. The count 6 is above the start, so the bar restarts
    // at 0% with 6 as the new base. Then 3 of 6 done is 50% again.
    EXPECT_FALSE(Wait(true, {4, 2, 6, 3, 0}));
    EXPECT_EQ(seen, (std::vector<Seen>{{writing, 0, true},
                                       {writing + QStringLiteral(" [50%]"), 50, true},
                                       {writing + QStringLiteral(" [0%]"), 0, true},
                                       {writing + QStringLiteral(" [50%]"), 50, true}}));
}

TEST_F(QueueWaitTest, WindowTakesTheKeysAndTellsHowToLeave)
{
    mainWindow.activateWindow();
    // The main window must hold the focus first, so the later check proves the progress window
    // took the focus away from it.
    ASSERT_TRUE(QtWaitUntil([&] { return QApplication::activeWindow() == &mainWindow; }));
    QString body;
    bool active = false;
    Wait(false, {2, 0},
         [&](std::size_t n)
         {
             // The check runs only at the second look, which is the first one made with the window
             // already shown.
             if (n != 1)
                 return;
             ProgressWindow* window = ShownProgressWindow();
             // The body label is found by its object name, which is kTextId written as a decimal
             // number.
             body = window->findChild<QLabel*>(QString::number(ProgressWindow::kTextId))->text();
             active = QApplication::activeWindow() == window;
         });
    EXPECT_TRUE(active) << "Esc reaches the progress window";
    EXPECT_EQ(body, QStringLiteral("\n      Нажмите Esc или Cancel для выхода."));
}

TEST_F(QueueWaitTest, EscDuringARoundEndsTheWaitWithoutSavingThePlace)
{
    // A known place is written first. Together with the move below, this shows that a cancelled
    // wait leaves the stored place untouched.
    options.profile.WriteProfileInt("Settings", "X", 20);
    options.profile.WriteProfileInt("Settings", "Y", 30);
    const bool cancelled = Wait(
        false, {5, 4, 3, 2, 1, 0},
        [&](std::size_t n)
        {
            if (n != 2)
                return;
            // Moving the window gives it a new place, so a save would have been visible in
            // SavedPlace.
            ShownProgressWindow()->move(200, 150);
            // Pressed while the next round waits.
            QTimer::singleShot(0, [] { QTest::keyClick(ShownProgressWindow(), Qt::Key_Escape); });
        });
    EXPECT_TRUE(cancelled);
    // Looks 0, 1 and 2 took place. Esc in the round after look 2 ends the wait before a fourth
    // look.
    EXPECT_EQ(looks, 3u) << "the queue is not looked at again after the cancel";
    EXPECT_EQ(SavedPlace(), QPoint(20, 30));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(ShownProgressWindow(), nullptr);
}

TEST_F(QueueWaitTest, MainWindowTimersKeepRunningThroughTheRounds)
{
    int ticks = 0;
    QTimer timer(&mainWindow);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 0 ms timer fires on every pass of the event loop, so its count grows only while events are
    // being processed.
    timer.start(0);
    std::vector<int> ticksAtLook;
    EXPECT_FALSE(Wait(false, {3, 2, 1, 0}, [&](std::size_t) { ticksAtLook.push_back(ticks); }));
    // The counts {3, 2, 1, 0} give four looks, and so four samples.
    ASSERT_EQ(ticksAtLook.size(), 4u);
    // Every round let the event loop run: the main window's timer fired in each.
    for (std::size_t i = 1; i < ticksAtLook.size(); ++i)
        EXPECT_GT(ticksAtLook[i], ticksAtLook[i - 1]) << i;
}

} // namespace
