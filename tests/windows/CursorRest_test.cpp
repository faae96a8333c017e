// The text cursor's rest: left alone, the program stops the cursor's blink (its timer would
// wake the program twice a second for ever); a key, a click or a wheel turn lets it blink
// again, and the platform's blink comes back when the rest goes.

#include "support/QtTestSupport.h"

#include "windows/CursorRest.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStyleHints>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

using namespace dorvane::test;
using namespace dorvane::windows;
using namespace std::chrono_literals;

namespace
{
int FlashTime()
{
    return QGuiApplication::styleHints()->cursorFlashTime();
}
} // namespace

class CursorRestTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        platformFlash = FlashTime();
        ASSERT_GT(platformFlash, 0) << "the platform's cursor blinks";
        field.show();
        field.setFocus();
    }

    int platformFlash = 0;
    QLineEdit field;
};

TEST_F(CursorRestTest, RestsWhenLeftAloneAndBlinksAgainOnInput)
{
    struct Case
    {
        const char* input;
        std::function<void(QWidget&)> give;
    };
    const Case cases[] = {
        {"key", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_A); }},
        {"click", [](QWidget& w) { QTest::mouseClick(&w, Qt::LeftButton); }},
        {"wheel",
         [](QWidget& w)
         {
             const QPointF at(w.width() / 2.0, w.height() / 2.0);
             QWheelEvent wheel(at, w.mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                               Qt::NoScrollPhase, false);
             QCoreApplication::sendEvent(&w, &wheel);
         }},
    };
    {
        const CursorRest rest(20ms);
        for (const Case& c : cases)
        {
            ASSERT_TRUE(QtWaitUntil([&rest] { return rest.Resting(); })) << c.input;
            EXPECT_EQ(FlashTime(), 0) << c.input;
            c.give(field);
            EXPECT_FALSE(rest.Resting()) << c.input;
            EXPECT_EQ(FlashTime(), platformFlash) << c.input;
        }
        ASSERT_TRUE(QtWaitUntil([&rest] { return rest.Resting(); }));
    }
    EXPECT_EQ(FlashTime(), platformFlash) << "gone, the rest leaves the platform's blink";
}

// Moving the pointer over the window is no input: the cursor goes on resting.
TEST_F(CursorRestTest, PointerMovesLeaveItResting)
{
    const CursorRest rest(20ms);
    ASSERT_TRUE(QtWaitUntil([&rest] { return rest.Resting(); }));
    QTest::mouseMove(&field, QPoint(2, 2));
    QTest::mouseMove(&field, QPoint(5, 5));
    EXPECT_TRUE(rest.Resting());
    EXPECT_EQ(FlashTime(), 0);
}
