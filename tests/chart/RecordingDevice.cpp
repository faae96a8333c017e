/*
 * Implements a test drawing device that keeps two records of what a chart draws. The public ops
 * list holds each drawing call as an Op, which Make stamps with the pen, brush, font, alignment
 * and text colour selected at that moment. A width-by-height grid holds the colours that lines,
 * rectangles, ellipses, solid fills and blits paint. All painting goes through Fill and Set, which
 * drop pixels outside the grid, and all reading goes through Pixel, which gives kBlank outside it.
 * The Select and Set calls only swap state and record no op, and LineTo starts from the position
 * left by MoveTo or the previous LineTo.
 */
#include "RecordingDevice.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

using namespace dorvane::chart;

// Negative sizes are clamped to 0, giving an empty grid whose reads all return kBlank. The width
// is cast to size_t before multiplying so the element count is not computed in int, and every
// pixel starts as kBlank, meaning nothing painted yet.
RecordingDevice::RecordingDevice(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, kBlank)
{
}

gdi::COLORREF RecordingDevice::Pixel(int x, int y) const
{
    // Reads outside the grid return kBlank rather than failing, so callers may probe freely around
    // the edges.
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return kBlank;
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

// The range is half-open on both axes. Because Pixel answers kBlank off the grid, counting kBlank
// over a rect that sticks out counts the outside cells too: r = {-1, 0, 1, 1} on a blank device
// gives 2.
int RecordingDevice::CountPixels(gdi::COLORREF color, const gdi::RECT& r) const
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += Pixel(x, y) == color;
    return n;
}

gdi::RECT RecordingDevice::BoundsOf(gdi::COLORREF color) const
{
    // The box starts inverted (left at width, right at 0) so the first matching pixel sets all
    // four sides through min and max. With no match it stays inverted, and a box IsRectEmpty
    // rejects is returned as a value-initialised RECT.
    gdi::RECT b{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Pixel(x, y) == color)
            {
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                // Right and bottom are exclusive, hence the +1: a single matching pixel at (3, 5)
                // gives {3, 5, 4, 6}.
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return gdi::IsRectEmpty(b) ? gdi::RECT{} : b;
}

std::vector<RecordingDevice::Op> RecordingDevice::OpsOf(Kind kind) const
{
    // Copies are returned in call order, so tests can index the n-th op of a kind.
    std::vector<Op> out;
    for (const Op& op : ops)
        if (op.kind == kind)
            out.push_back(op);
    return out;
}

void RecordingDevice::Set(int x, int y, gdi::COLORREF c)
{
    // Writes outside the grid are dropped, which lets shapes partly off the device paint only
    // their visible part.
    if (x >= 0 && y >= 0 && x < width_ && y < height_)
        pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

void RecordingDevice::Fill(int left, int top, int right, int bottom, gdi::COLORREF c)
{
    // Half-open like RECT, so left >= right or top >= bottom paints nothing.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Set(x, y, c);
}

RecordingDevice::Op RecordingDevice::Make(Kind kind) const
{
    // Snapshotting the selected state here lets a test check which pen, brush or font was in force
    // at each call, not only at the end.
    Op op{};
    op.kind = kind;
    op.pen = pen_;
    op.brush = brush_;
    op.font = font_;
    op.align = align_;
    op.textColor = textColor_;
    return op;
}

gdi::PEN RecordingDevice::SelectPen(const gdi::PEN& pen)
{
    // std::exchange hands back the previous value, so callers can restore what was selected
    // before.
    return std::exchange(pen_, pen);
}
gdi::BRUSH RecordingDevice::SelectBrush(const gdi::BRUSH& brush)
{
    return std::exchange(brush_, brush);
}
gdi::LOGFONT RecordingDevice::SelectFont(const gdi::LOGFONT& font)
{
    return std::exchange(font_, font);
}
gdi::COLORREF RecordingDevice::SetTextColor(gdi::COLORREF color)
{
    return std::exchange(textColor_, color);
}
unsigned RecordingDevice::SetTextAlign(unsigned align)
{
    return std::exchange(align_, align);
}
int RecordingDevice::SetBkMode(int mode)
{
    return std::exchange(bkMode_, mode);
}

void RecordingDevice::MoveTo(int x, int y)
{
    // A move is recorded with both ends equal and paints nothing; it only sets the start of the
    // next LineTo.
    Op op = Make(Kind::MoveTo);
    op.x1 = op.x2 = x;
    op.y1 = op.y2 = y;
    ops.push_back(op);
    pos_ = {x, y};
}

void RecordingDevice::LineTo(int x, int y)
{
    Op op = Make(Kind::LineTo);
    // The segment starts at the current position, so a LineTo with no MoveTo before it starts at
    // pos_'s initial value.
    op.x1 = pos_.x;
    op.y1 = pos_.y;
    op.x2 = x;
    op.y2 = y;
    ops.push_back(op);
    if (pen_.style != gdi::PS_NULL)
    {
        // Bresenham from the current position, end pixel excluded.
        int x0 = pos_.x, y0 = pos_.y;
        // dy is kept negative so a single error term serves both axes. Trace from (0,0) to (3,1):
        // dx=3, dy=-1, err=2; it paints (0,0), (1,0), (2,1) and stops on reaching (3,1) without
        // painting it.
        const int dx = std::abs(x - x0), sx = x0 < x ? 1 : -1;
        const int dy = -std::abs(y - y0), sy = y0 < y ? 1 : -1;
        int err = dx + dy;
        while (x0 != x || y0 != y)
        {
            Set(x0, y0, pen_.color);
            const int e2 = 2 * err;
            if (e2 >= dy)
            {
                err += dy;
                x0 += sx;
            }
            if (e2 <= dx)
            {
                err += dx;
                y0 += sy;
            }
        }
    }
    // Position advances even under a null pen, so invisible segments still move the pen.
    pos_ = {x, y};
}

void RecordingDevice::Rectangle(int left, int top, int right, int bottom)
{
    Op op = Make(Kind::Rectangle);
    op.x1 = left;
    op.y1 = top;
    op.x2 = right;
    op.y2 = bottom;
    ops.push_back(op);
    // Corners are put in order after recording, so the op keeps the caller's arguments while
    // painting works on a normalised box.
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    if (pen_.style == gdi::PS_NULL)
    {
        // With no pen the fill loses its last column and row: Rectangle(0,0,4,3) fills columns
        // 0..2 and rows 0..1.
        if (!brush_.null)
            Fill(left, top, right - 1, bottom - 1, brush_.color);
        return;
    }
    if (!brush_.null)
        Fill(left + 1, top + 1, right - 1, bottom - 1, brush_.color);
    Fill(left, top, right, top + 1, pen_.color);
    Fill(left, bottom - 1, right, bottom, pen_.color);
    Fill(left, top, left + 1, bottom, pen_.color);
    Fill(right - 1, top, right, bottom, pen_.color);
}

void RecordingDevice::Ellipse(int left, int top, int right, int bottom)
{
    Op op = Make(Kind::Ellipse);
    op.x1 = left;
    op.y1 = top;
    op.x2 = right;
    op.y2 = bottom;
    ops.push_back(op);
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
    // Centre and radii are in pixel-edge coordinates, so a box of width 4 has cx 2 and rx 2.
    const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    const double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    // A box with zero width or height is recorded but paints nothing, which also keeps the
    // divisions below away from zero radii.
    if (rx <= 0 || ry <= 0)
        return;
    auto in = [&](int x, int y)
    {
        if (x < left || x >= right || y < top || y >= bottom)
            return false;
        // Each pixel is tested at its centre against the normalised ellipse. For Ellipse(0,0,4,4),
        // (0,0) gives u = v = -0.75 and sum 1.125, so it is out, while (0,1) gives 0.5625 + 0.0625
        // = 0.625, so it is in.
        const double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
        return u * u + v * v <= 1.0;
    };
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            if (!in(x, y))
                continue;
            // An inside pixel with any of its four neighbours outside, or off the box, is an edge
            // and takes the pen; all others take the brush. Under a null pen the edge ring stays
            // unpainted.
            const bool edge = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            if (edge && pen_.style != gdi::PS_NULL)
                Set(x, y, pen_.color);
            else if (!edge && !brush_.null)
                Set(x, y, brush_.color);
        }
}

void RecordingDevice::FillSolidRect(const gdi::RECT& r, gdi::COLORREF color)
{
    Op op = Make(Kind::FillRect);
    op.x1 = r.left;
    op.y1 = r.top;
    op.x2 = r.right;
    op.y2 = r.bottom;
    // The fill colour goes into the op's own field, because a solid fill does not use the selected
    // brush.
    op.fill = color;
    ops.push_back(op);
    Fill(r.left, r.top, r.right, r.bottom, color);
}

void RecordingDevice::TextOut(int x, int y, std::string_view text)
{
    Op op = Make(Kind::Text);
    op.x1 = op.x2 = x;
    op.y1 = op.y2 = y;
    op.text = std::string(text);
    // Text is only recorded, with the font, alignment and colour stamped by Make; no pixels
    // change.
    ops.push_back(op);
}

gdi::TEXTMETRIC RecordingDevice::GetTextMetrics() const
{
    gdi::TEXTMETRIC tm;
    // The sign of the font height is ignored and 0 means 16. Height -11 gives height 11, ascent
    // 44/5 = 8, descent 3 and average width 5.
    tm.tmHeight = font_.height == 0 ? 16 : std::abs(font_.height);
    tm.tmAscent = tm.tmHeight * 4 / 5;
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    // The max keeps widths at least 1: a height of 1 would otherwise give 0 and every text would
    // measure zero.
    tm.tmAveCharWidth = std::max(1, tm.tmHeight / 2);
    return tm;
}

gdi::SIZE RecordingDevice::GetTextExtent(std::string_view text) const
{
    int chars = 0;
    for (unsigned char ch : text)
        chars += (ch & 0xC0) != 0x80; // UTF-8 lead bytes
    const gdi::TEXTMETRIC tm = GetTextMetrics();
    return gdi::SIZE{chars * tm.tmAveCharWidth, tm.tmHeight};
}

std::unique_ptr<DrawDevice> RecordingDevice::CreateCompatible(int width, int height) const
{
    // The counter is mutable because this method is const. The new device has its own ops, which
    // are not merged into this one.
    ++compatibleMade;
    return std::make_unique<RecordingDevice>(width, height);
}

void RecordingDevice::BitBlt(int x, int y, int width, int height, const DrawDevice& source, int sx,
                             int sy)
{
    Op op = Make(Kind::BitBlt);
    op.x1 = x;
    op.y1 = y;
    op.x2 = x + width;
    op.y2 = y + height;
    ops.push_back(op);
    // Pixels are copied only from another RecordingDevice; any other source leaves just the
    // recorded op.
    const auto* src = dynamic_cast<const RecordingDevice*>(&source);
    if (!src)
        return;
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const gdi::COLORREF c = src->Pixel(sx + i, sy + j);
            // kBlank source pixels are skipped, so unpainted parts of the source, and reads past
            // its edges, leave the destination as it was.
            if (c != kBlank)
                Set(x + i, y + j, c);
        }
}
