// Dialog units from the dialog font, and controls placed from a template in them.

#include "support/IsolatedTestApp.h"
#include "widgets/ControlIds.h"
#include "widgets/DialogUnits.h"
#include "widgets/TemplateLayout.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <gtest/gtest.h>

using namespace dorvane::test;
using namespace dorvane::widgets;

namespace
{

// The texts here have no translation: each shows as it stands.
struct TestTr
{
    Q_DECLARE_TR_FUNCTIONS(TemplateLayoutTest)
};

TEST(DialogUnitsTest, QuarterOfTheAverageWidthAndEighthOfTheHeight)
{
    const DialogUnits units(7, 16); // base units of an 8-point dialog font at 96 dpi
    EXPECT_EQ(units.X(4), 7);
    EXPECT_EQ(units.Y(8), 16);
    EXPECT_EQ(units.X(193), 338); // 337.75
    EXPECT_EQ(units.Y(205), 410);
    // Rectangles that touch in dialog units touch in pixels.
    const QRect a = units.Rect(7, 7, 50, 14);
    const QRect b = units.Rect(57, 21, 3, 3);
    EXPECT_EQ(a.right() + 1, b.left());
    EXPECT_EQ(a.bottom() + 1, b.top());
}

TEST(DialogUnitsTest, FromTheFontsLetterWidths)
{
    IsolatedTestApp();
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const DialogUnits units = DialogUnits::FromFont(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(units.BaseX(), (letters / 26 + 1) / 2);
    EXPECT_EQ(units.BaseY(), metrics.height());
}

using Kind = DialogItem::Kind;

QFont PixelFont(int pixels)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(pixels);
    return font;
}

// Every control at its template rectangle in the fitted units: one the window made itself
// (Custom) as well, and a button whose text would not fit widens the unit for all of them.
TEST(TemplateLayoutTest, PlacesEveryControlAndGrowsTheUnitUntilTextsFit)
{
    IsolatedTestApp();
    QWidget owner;
    owner.setFont(PixelFont(11));
    TemplateLayout layout(owner, &TestTr::tr);
    const DialogItem items[] = {
        {Kind::Label, kNoControlId, "Адрес", 7, 7, 40, 8},
        {Kind::Edit, 100, "", 50, 5, 40, 14},
        {Kind::Custom, 101, "", 7, 25, 120, 60},
        {Kind::Button, 102, "Изменить идентификаторы прибора", 7, 90, 40, 14},
    };
    layout.Create(items[0]);
    layout.Create(items[1]);
    auto* table = new QTableWidget(&owner);
    EXPECT_EQ(layout.Add(items[2], table), table);
    layout.Create(items[3]);
    layout.Place();

    const DialogUnits& units = layout.Units();
    EXPECT_GT(units.BaseX(), DialogUnits::FromFont(owner.font()).BaseX());
    ASSERT_EQ(layout.Items().size(), 4u);
    for (const TemplateLayout::Placed& p : layout.Items())
    {
        SCOPED_TRACE(p.item.id);
        EXPECT_EQ(p.widget->geometry(),
                  units.Rect(p.item.x, p.item.y, p.item.width, p.item.height));
    }
    EXPECT_EQ(FindControl<QTableWidget>(&owner, 101), table);
    auto* button = FindControl<QPushButton>(&owner, 102);
    ASSERT_NE(button, nullptr);
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    EXPECT_GE(button->width(),
              QFontMetrics(button->font()).horizontalAdvance(button->text()) + 2 * margin);
    EXPECT_EQ(layout.Width(140), units.X(140));
}

// A button of two lines gets the height of both and the width of the wider; a window's own
// rule replaces the kinds' rooms.
TEST(TemplateLayoutTest, ButtonLinesAndTheWindowsOwnRule)
{
    IsolatedTestApp();
    QWidget owner;
    owner.setFont(PixelFont(11));
    const DialogItem twoLines{Kind::Button, 1, "Настройки\nпрограммы", 0, 0, 58, 20};
    TemplateLayout layout(owner, &TestTr::tr);
    QWidget* button = layout.Create(twoLines);
    layout.Place();
    const QFontMetrics metrics(button->font());
    EXPECT_GE(button->height(), metrics.height() + metrics.lineSpacing());
    EXPECT_GE(button->width(), metrics.horizontalAdvance(QStringLiteral("программы")));
    EXPECT_LT(button->width(), metrics.horizontalAdvance(QStringLiteral("Настройки\nпрограммы")));

    QWidget other;
    other.setFont(PixelFont(11));
    TemplateLayout wide(other, &TestTr::tr,
                        [](const TemplateLayout::Placed&) {
                            return TextRoom{400, 0};
                        });
    const DialogItem item{Kind::Label, kNoControlId, "", 0, 0, 100, 8};
    wide.Create(item);
    wide.Place();
    EXPECT_GE(wide.Units().X(100), 400);
    EXPECT_EQ(wide.Units().BaseY(), DialogUnits::FromFont(other.font()).BaseY());
}

// A real field too narrow for the widest real widens to the right; the frame around it keeps
// its margin past it and the window widens by as much; a new font places everything again.
TEST(TemplateLayoutTest, WidenedRealFieldWidensItsFrameAndTheWindow)
{
    IsolatedTestApp();
    QWidget owner;
    owner.setFont(PixelFont(11));
    TemplateLayout layout(owner, &TestTr::tr);
    const DialogItem items[] = {
        {Kind::GroupBox, kNoControlId, "Рамка", 5, 5, 60, 30},
        {Kind::RealEdit, 100, "", 10, 15, 20, 14},
    };
    for (const DialogItem& item : items)
        layout.Create(item);
    layout.Place();
    const DialogUnits units = layout.Units();
    const QWidget* field = FindControl<QLineEdit>(&owner, 100);
    const QWidget* frame = owner.findChild<QGroupBox*>();
    EXPECT_GT(field->width(), units.Rect(10, 15, 20, 14).width());
    EXPECT_EQ(field->geometry().topLeft(), units.Rect(10, 15, 20, 14).topLeft());
    EXPECT_EQ(frame->geometry().right() - field->geometry().right(), units.X(65) - units.X(30));
    EXPECT_EQ(layout.Width(70) - units.X(70), frame->geometry().right() + 1 - units.X(65));

    owner.setFont(PixelFont(22));
    layout.Place();
    EXPECT_GT(layout.Units().BaseX(), units.BaseX());
    EXPECT_EQ(FindControl<QLineEdit>(&owner, 100)->geometry().topLeft(),
              layout.Units().Rect(10, 15, 20, 14).topLeft());
}

} // namespace
