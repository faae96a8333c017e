// Pixel conventions of the QPainter drawing device: what the chart's arithmetic relies on.

#include "chart/painter/QtDrawDevice.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>

using namespace dorvane::chart;
using namespace dorvane::chart::painter;

namespace
{
// Creates the single QApplication on the first call, because painting text on a QImage needs an
// application object. argc and argv are static because QApplication keeps referring to them.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "drawdevice_qt_test";
    static char* argv[] = {name, nullptr};
    // Left alive to the end of the process: widgets' statics outlive test programs' statics.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Opaque white, as QImage::pixel returns it for RGB32 images, whose alpha reads as 0xFF.
constexpr QRgb kWhite = 0xFFFFFFFFu;

// Bounding box of the pixels that are not white; null when there are none.
QRect Ink(const QImage& image)
{
    // A null QRect united with a one-pixel rectangle becomes that rectangle, so box starts empty
    // and grows to cover every non-white pixel.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != kWhite)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Counts the non-white pixels, for checking exactly how many pixels a line painted.
int InkCount(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != kWhite;
    return n;
}

class QtDrawDeviceTest : public testing::Test
{
protected:
    // Makes sure the application exists before any test body draws.
    QtDrawDeviceTest() { App(); }
};
} // namespace

TEST_F(QtDrawDeviceTest, LineLeavesOutItsEndPixelInEveryDirection)
{
    struct Case
    {
        QPoint from, to;
    };
    const Case cases[] = {
        {{2, 10}, {17, 10}},
        {{17, 10}, {2, 10}},
        {{10, 2}, {10, 17}},
        {{10, 17}, {10, 2}},
        {{2, 2}, {17, 17}},
        {{17, 17}, {2, 2}},
        {{2, 17}, {17, 2}},
        {{3, 5}, {17, 12}},
        {{17, 12}, {3, 5}},
        {{12, 17}, {5, 3}},
        {{4, 4}, {5, 4}},
        // Far outside on one end: only the part on the image is walked, and it is the same line.
        {{-1000000000, 10}, {15, 10}},
    };
    for (const Case& c : cases)
    {
        QImage image(20, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The device lives in its own scope, so its drawing is finished before the image is
            // read.
            QtDrawDevice dc(image);
            dc.SelectPen(gdi::SolidPen(gdi::RGB(200, 30, 40)));
            dc.MoveTo(c.from.x(), c.from.y());
            dc.LineTo(c.to.x(), c.to.y());
            // The current position is the requested end, even though that pixel is not painted.
            EXPECT_EQ(dc.GetCurrentPosition(), (gdi::POINT{c.to.x(), c.to.y()}));
        }
        SCOPED_TRACE(testing::Message()
                     << c.from.x() << "," << c.from.y() << " -> " << c.to.x() << "," << c.to.y());
        EXPECT_EQ(image.pixel(c.to), kWhite) << "end pixel drawn";
        if (image.rect().contains(c.from))
        {
            EXPECT_EQ(image.pixel(c.from), qRgb(200, 30, 40)) << "start pixel missing";
            // A line paints one pixel per step along its longer axis, start included and end left
            // out; for example, (3, 5) to (17, 12) paints 14 pixels.
            const int steps =
                std::max(std::abs(c.to.x() - c.from.x()), std::abs(c.to.y() - c.from.y()));
            EXPECT_EQ(InkCount(image), steps);
        }
        else
        {
            // From far left to (15, 10), only columns 0 ... 14 of row 10 are painted, the same as
            // for a line that starts on the image.
            EXPECT_EQ(Ink(image), QRect(0, 10, 15, 1));
        }
    }
}

TEST_F(QtDrawDeviceTest, ShapesCoverTheirBoxesAsTheScreenDriverDoes)
{
    struct Case
    {
        const char* name;
        bool ellipse;
        gdi::PEN pen;
        gdi::BRUSH brush;
        QRect ink; // expected bounding box of the drawn pixels
    };
    // Box (6, 6)-(15, 15): a marker of half size 4 around (10, 10).
    const Case cases[] = {
        {"marker circle", true, gdi::SolidPen(gdi::RGB(255, 0, 0)), gdi::kNullBrush,
         QRect(6, 6, 9, 9)},
        {"marker square", false, gdi::SolidPen(gdi::RGB(255, 0, 0)), gdi::kNullBrush,
         QRect(6, 6, 9, 9)},
        {"filled without a pen", false, gdi::kNullPen, gdi::SolidBrush(gdi::RGB(0, 0, 255)),
         QRect(6, 6, 8, 8)},
    };
    // Outlines cover all nine columns and rows, 6 ... 14, of the box (6, 6)-(15, 15). A fill with
    // no pen leaves out the right and bottom edges, giving 8 by 8.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        QImage image(24, 24, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QtDrawDevice dc(image);
            dc.SelectPen(c.pen);
            dc.SelectBrush(c.brush);
            if (c.ellipse)
                dc.Ellipse(10 - 4, 10 - 4, 10 + 4 + 1, 10 + 4 + 1);
            else
                dc.Rectangle(10 - 4, 10 - 4, 10 + 4 + 1, 10 + 4 + 1);
        }
        EXPECT_EQ(Ink(image), c.ink);
        // Outlines show the pen colour on their top row; fills show the brush colour.
        const gdi::COLORREF ink = c.brush.null ? c.pen.color : c.brush.color;
        EXPECT_EQ(image.pixel(c.ink.center().x(), c.ink.top()),
                  qRgb(gdi::GetRValue(ink), gdi::GetGValue(ink), gdi::GetBValue(ink)));
        if (c.brush.null)
        {
            EXPECT_EQ(image.pixel(10, 10), kWhite) << "an outline must stay hollow";
        }
    }

    // Corners in any order give the same box (the chart draws bands bottom-up).
    QImage a(24, 24, QImage::Format_RGB32), b(24, 24, QImage::Format_RGB32);
    a.fill(Qt::white);
    b.fill(Qt::white);
    {
        QtDrawDevice da(a), db(b);
        for (QtDrawDevice* dc : {&da, &db})
        {
            dc->SelectPen(gdi::kNullPen);
            dc->SelectBrush(gdi::SolidBrush(gdi::RGB(9, 9, 9)));
        }
        // Both rectangles have the same corners, given top-down in a and bottom-up in b.
        da.Rectangle(3, 4, 12, 20);
        db.Rectangle(3, 20, 12, 4);
    }
    EXPECT_EQ(a, b);
}

TEST_F(QtDrawDeviceTest, TextSitsOnItsReferencePointByAlignment)
{
    struct Case
    {
        unsigned align;
        int escapement;
        // Which side of the reference point (40, 40) the ink must lie on.
        bool left, right, above, below;
    };
    // Escapement is in tenths of a degree, so 900 is a quarter turn.
    const Case cases[] = {
        {gdi::TA_LEFT | gdi::TA_TOP, 0, false, true, false, true},
        {gdi::TA_RIGHT | gdi::TA_BASELINE, 0, true, false, false, false}, // 'g' hangs below
        {gdi::TA_RIGHT | gdi::TA_BOTTOM, 0, true, false, true, false},
        // Reading upwards, ending at the reference row, its top on the reference column.
        {gdi::TA_RIGHT | gdi::TA_TOP, 900, false, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "align " << c.align << " esc " << c.escapement);
        QImage image(80, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        gdi::SIZE extent;
        {
            QtDrawDevice dc(image);
            // Going by the 80 that stands for 8 points below, 100 asks for 10 points.
            gdi::LOGFONT font = gdi::PointFont("", 100);
            font.escapement = font.orientation = c.escapement;
            dc.SelectFont(font);
            // Transparent background mode keeps a background box out of the ink, so only the
            // glyphs show up.
            dc.SetBkMode(gdi::TRANSPARENT);
            dc.SetTextAlign(c.align);
            dc.TextOut(40, 40, "Wg0");
            extent = dc.GetTextExtent("Wg0");
        }
        const QRect ink = Ink(image);
        ASSERT_FALSE(ink.isNull());
        if (c.left)
        {
            EXPECT_LT(ink.right(), 40);
        }
        if (c.right)
        {
            EXPECT_GE(ink.left(), 40);
        }
        if (c.above)
        {
            EXPECT_LE(ink.bottom(), 40);
        }
        if (c.below)
        {
            EXPECT_GE(ink.top(), 40);
        }
        // The rotated text runs along y.
        const int along = c.escapement ? ink.height() : ink.width();
        EXPECT_GT(along, extent.cx / 2);
        EXPECT_LE(along, extent.cx + 2);
    }
}

TEST_F(QtDrawDeviceTest, FontsFollowTheirDescription)
{
    QImage image(10, 10, QImage::Format_RGB32);
    QtDrawDevice dc(image);
    // Character height 11 (8 points on the screen) against a cell height of 11.
    dc.SelectFont(gdi::PointFont("Arial", 80));
    const gdi::TEXTMETRIC em = dc.GetTextMetrics();
    gdi::LOGFONT cell = gdi::PointFont("Arial", 80);
    cell.height = 11;
    dc.SelectFont(cell);
    const gdi::TEXTMETRIC byCell = dc.GetTextMetrics();
    // Sized by character height, the cell, which adds internal leading, comes out taller than 11;
    // asking for a cell height of 11 gives about 11.
    EXPECT_GT(em.tmHeight, 11);
    EXPECT_NEAR(byCell.tmHeight, 11, 1);
    EXPECT_EQ(em.tmHeight, em.tmAscent + em.tmDescent);
    EXPECT_GT(em.tmAveCharWidth, 0);
    // The empty face name is the default sans font, not nothing.
    gdi::LOGFONT unnamed{};
    // A negative height asks for a character height of 11, as in GDI.
    unnamed.height = -11;
    unnamed.charSet = gdi::RUSSIAN_CHARSET;
    dc.SelectFont(unnamed);
    // The Cyrillic text must measure wider than 10 pixels, which shows glyphs were found for it.
    EXPECT_GT(dc.GetTextExtent("Код").cx, 10);
}

TEST_F(QtDrawDeviceTest, OffScreenPictureCopiesBackWhole)
{
    QImage screen(30, 20, QImage::Format_RGB32);
    screen.fill(Qt::black);
    {
        QtDrawDevice dc(screen);
        // A zero width gives no picture.
        EXPECT_EQ(dc.CreateCompatible(0, 20), nullptr);
        auto off = dc.CreateCompatible(10, 8);
        ASSERT_NE(off, nullptr);
        off->FillSolidRect({0, 0, 10, 8}, gdi::RGB(10, 20, 30));
        // The one-pixel red square at the picture's bottom-right corner shows that the copy
        // reaches its last column and row.
        off->FillSolidRect({9, 7, 10, 8}, gdi::RGB(200, 0, 0));
        dc.BitBlt(5, 4, 10, 8, *off, 0, 0);
    }
    EXPECT_EQ(Ink(screen.copy(5, 4, 10, 8)), QRect(0, 0, 10, 8));
    EXPECT_EQ(screen.pixel(5, 4), qRgb(10, 20, 30));
    // Copied to (5, 4), the picture covers columns 5 ... 14 and rows 4 ... 11; the black just
    // outside shows that nothing spilled over.
    EXPECT_EQ(screen.pixel(14, 11), qRgb(200, 0, 0));
    EXPECT_EQ(screen.pixel(4, 4), qRgb(0, 0, 0));
    EXPECT_EQ(screen.pixel(15, 12), qRgb(0, 0, 0));
}

TEST_F(QtDrawDeviceTest, ImagesOfOtherDepthsAreDrawnSafely)
{
    // A 16-bit image, unlike the RGB32 images the other tests use.
    QImage image(8, 8, QImage::Format_RGB16);
    image.fill(Qt::white);
    {
        QtDrawDevice dc(image);
        dc.SelectPen(gdi::SolidPen(gdi::RGB(0, 0, 255)));
        dc.MoveTo(0, 3);
        // The end (8, 3) lies just past the image, so even with the end pixel left out all eight
        // columns are painted.
        dc.LineTo(8, 3);
    }
    // The device leaves the image converted to RGB32.
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(Ink(image), QRect(0, 3, 8, 1));
    EXPECT_EQ(image.pixel(7, 3), qRgb(0, 0, 255));
}
