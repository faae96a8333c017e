// The progress window: caption percentages, the place it comes up at (saved, centred when
// unknown or off screen), saving that place only after a completed wait, Esc and the Cancel
// button, the pseudo-modal state and the layout rules.

#include "core/SettingsStore.h"
#include "windows/ProgressWindow.h"
#include "support/QtTestSupport.h"
#include "widgets/ControlIds.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{

// Each test starts and ends with no profile file, so no place is saved at first. The shown main
// window at 100,80, size 600x400, is the reference for centring.
class ProgressWindowTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        QFile::remove(profile.FilePath());
        mainWindow.setGeometry(100, 80, 600, 400);
        mainWindow.show();
    }

    void TearDown() override { QFile::remove(profile.FilePath()); }

    // Writes the keys the window itself reads its place from, under the same section.
    void SavePlace(int x, int y)
    {
        profile.WriteProfileInt("Settings", "X", x);
        profile.WriteProfileInt("Settings", "Y", y);
    }
    // A key missing from the profile reads as -1, so QPoint(-1, -1) means nothing was saved.
    QPoint SavedPlace() const
    {
        return {profile.GetProfileInt("Settings", "X", -1),
                profile.GetProfileInt("Settings", "Y", -1)};
    }
    // frameGeometry includes the title bar, so whole windows are compared, not just their
    // contents.
    static QPoint Centre(const QWidget& w) { return w.frameGeometry().center(); }

    const SettingsStore profile = SettingsStore::ApplicationProfile();
    QWidget mainWindow;
};

TEST_F(ProgressWindowTest, ProfileIsTheExecutablesFileUnderKalvost)
{
    EXPECT_EQ(profile.FilePath(),
              TestConfigFolder() + QStringLiteral("/Kalvost/windows_ProgressWindow_test.ini"));
}

// The caption gains a [n%] suffix once the position first leaves 0, and it keeps the suffix on a
// return to 0. SetPosition returns the previous value. With range 0..200, position 50 gives
// 50/200, which is 25%.
TEST_F(ProgressWindowTest, CaptionShowsThePercentageOnceItIsNotZero)
{
    ProgressWindow window;
    ASSERT_TRUE(window.Create(&mainWindow, QStringLiteral("Загрузка параметров из прибора")));
    window.SetRange(0, 100);
    struct Step
    {
        int position;
        int previous; // returned: the bar's position before
        const char* caption;
    };
    const Step steps[] = {
        {0, 0, "Загрузка параметров из прибора"},
        {1, 0, "Загрузка параметров из прибора [1%]"},
        {99, 1, "Загрузка параметров из прибора [99%]"},
        {100, 99, "Загрузка параметров из прибора [100%]"},
        {0, 100, "Загрузка параметров из прибора [0%]"},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.position);
        EXPECT_EQ(window.SetPosition(s.position), s.previous);
        EXPECT_EQ(window.windowTitle(), QString::fromUtf8(s.caption));
        EXPECT_EQ(FindControl<QProgressBar>(&window, ProgressWindow::kBarId)->value(), s.position);
    }
    window.SetRange(0, 200);
    window.SetPosition(50);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Загрузка параметров из прибора [25%]"));
    // After a range with no span the caption still shows [0%], since the suffix is already there.
    window.SetRange(5, 5); // no span: no percentage
    window.SetPosition(5);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Загрузка параметров из прибора [0%]"));
}

// Before Create, SetPosition returns 0, body text is ignored, and DestroyWindow writes no place.
TEST_F(ProgressWindowTest, WithoutAWindowPositionAndTextDoNothing)
{
    ProgressWindow window;
    EXPECT_EQ(window.SetPosition(40), 0);
    window.SetBodyText(QStringLiteral("text"));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QString());
    window.DestroyWindow();
    EXPECT_EQ(SavedPlace(), QPoint(-1, -1)) << "no window, no position saved";
}

// The first window is centred on its owner within 2 pixels of rounding. Leaving the scope destroys
// it after a completed wait, which saves 37,45; the next Create opens there.
TEST_F(ProgressWindowTest, FirstUseIsCentredAndACompletedWaitSavesThePlaceForTheNext)
{
    {
        ProgressWindow window;
        ASSERT_TRUE(window.BeginModal(&mainWindow, QStringLiteral("Progress")));
        EXPECT_TRUE(window.isVisible());
        EXPECT_LE((Centre(window) - Centre(mainWindow)).manhattanLength(), 2);
        window.move(37, 45);
    } // the owner ends the wait by destroying the window
    EXPECT_EQ(SavedPlace(), QPoint(37, 45));

    ProgressWindow next;
    ASSERT_TRUE(next.Create(&mainWindow, QStringLiteral("Progress")));
    EXPECT_EQ(next.pos(), QPoint(37, 45));
}

TEST_F(ProgressWindowTest, PlaceAbsentOrOffTheScreenIsCentred)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // X or Y of -1 means no place. right()+1 and bottom()+1 are the first pixels past the screen,
    // and 5000,5000 lies far off it. Each of these must lead to a centred window.
    const QPoint places[] = {
        {-1, -1},    {-1, 20}, {20, -1}, {screen.right() + 1, 20}, {20, screen.bottom() + 1},
        {5000, 5000}};
    for (const QPoint place : places)
    {
        SCOPED_TRACE(place.x());
        SCOPED_TRACE(place.y());
        SavePlace(place.x(), place.y());
        ProgressWindow window;
        ASSERT_TRUE(window.Create(&mainWindow, QStringLiteral("Progress")));
        EXPECT_LE((Centre(window) - Centre(mainWindow)).manhattanLength(), 2);
        // Without this, destroying the window would save its centred place over the one the next
        // case writes.
        window.SetSavePosition(false); // keep the place under test for the next case
    }
    // The last pixel on the screen is still on it.
    SavePlace(screen.right(), screen.bottom());
    ProgressWindow window;
    ASSERT_TRUE(window.Create(&mainWindow, QStringLiteral("Progress")));
    // A saved place of exactly right(), bottom() counts as on screen and is used unchanged.
    EXPECT_EQ(window.pos(), screen.bottomRight());
    window.SetSavePosition(false);
}

// Both ways of cancelling hide the window and end its modality. The window is moved to 300,200
// before cancelling, yet 30,40 stays saved, because only a completed wait saves the place.
TEST_F(ProgressWindowTest, EscAndTheCancelButtonCancelWithoutSavingThePlace)
{
    SavePlace(30, 40);
    for (const bool byEsc : {true, false})
    {
        SCOPED_TRACE(byEsc ? "Esc" : "button");
        ProgressWindow window;
        ASSERT_TRUE(window.BeginModal(&mainWindow, QStringLiteral("Progress")));
        EXPECT_EQ(QApplication::activeModalWidget(), &window) << "other windows take no input";
        window.move(300, 200);
        if (byEsc)
            QTest::keyClick(&window, Qt::Key_Escape);
        else
            FindControl<QPushButton>(&window, ProgressWindow::kCancelId)->click();
        EXPECT_TRUE(window.IsCancelled());
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the main window works again";
        window.DestroyWindow();
        EXPECT_EQ(SavedPlace(), QPoint(30, 40));
    }
}

// Without a caption the title defaults to "Progress". DestroyWindow ends modality and does not
// count as a cancel.
TEST_F(ProgressWindowTest, CompletedModalWaitGivesTheMainWindowBack)
{
    ProgressWindow window;
    ASSERT_TRUE(window.BeginModal(&mainWindow));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Progress"));
    EXPECT_EQ(QApplication::activeModalWidget(), &window);
    EXPECT_FALSE(window.IsCancelled());
    window.DestroyWindow();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(window.IsCancelled());
}

TEST_F(ProgressWindowTest, TopmostWithACaptionButNoCloseBoxAndACloseRequestCancels)
{
    ProgressWindow window;
    ASSERT_TRUE(window.BeginModal(&mainWindow, QStringLiteral("Progress")));
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    // A close request takes the same path as Cancel: the window is marked cancelled and hidden.
    window.close(); // Alt+F4 or the desktop's own close
    EXPECT_TRUE(window.IsCancelled());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ProgressWindowTest, TextAreaBarAndButtonFollowTheLayoutRules)
{
    ProgressWindow window;
    ASSERT_TRUE(window.Create(&mainWindow, QStringLiteral("Запись параметров в прибор")));
    window.SetBodyText(QStringLiteral("\r\n      Нажмите Esc или Cancel для выхода."));
    window.SetPosition(40);
    SaveShot(&window, QStringLiteral("ProgressWindow"));
    const QRect text = FindControl<QLabel>(&window, ProgressWindow::kTextId)->geometry();
    const QRect bar = FindControl<QProgressBar>(&window, ProgressWindow::kBarId)->geometry();
    const auto* cancel = FindControl<QPushButton>(&window, ProgressWindow::kCancelId);
    const QRect button = cancel->geometry();

    // Text at 10,10 with width 390 in a window of width 410 leaves a 10-pixel margin on each side.
    EXPECT_EQ(text.topLeft(), QPoint(10, 10));
    EXPECT_EQ(text.width(), 390);
    EXPECT_GE(text.height(), 4 * QFontMetrics(window.font()).lineSpacing() * 9 / 10)
        << "four lines high";
    EXPECT_EQ(window.width(), 410);
    EXPECT_EQ(button.right(), text.right());
    // QRect bottom() is the last pixel row, so the +1 reaches the row below it, and the +10 is the
    // gap to the button.
    EXPECT_EQ(button.top(), text.bottom() + 1 + 10);
    // The 30 pixels are three 10-pixel gaps: above the text, between the text and the button, and
    // below the button.
    EXPECT_EQ(window.height(), text.height() + button.height() + 30);
    EXPECT_EQ(bar.left(), text.left());
    // The bar spans from the text's left edge to 10 pixels short of the button, and sits
    // vertically inside the button's height.
    EXPECT_EQ(bar.right() + 1 + 10, button.left());
    EXPECT_GT(bar.top(), button.top());
    EXPECT_LT(bar.bottom(), button.bottom());
    EXPECT_EQ(cancel->text(), QStringLiteral(" Cancel "));
    EXPECT_GE(button.width(), QFontMetrics(cancel->font()).horizontalAdvance(cancel->text()));

    // The leading \r\n arrives in the label as a single \n.
    EXPECT_EQ(FindControl<QLabel>(&window, ProgressWindow::kTextId)->text(),
              QStringLiteral("\n      Нажмите Esc или Cancel для выхода."));
    window.SetBodyText(QString(600, QLatin1Char('x')));
    // A body text of 600 characters is cut to 512.
    EXPECT_EQ(FindControl<QLabel>(&window, ProgressWindow::kTextId)->text().size(), 512);
    window.SetSavePosition(false);
}

} // namespace
