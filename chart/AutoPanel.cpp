#include "chart/AutoPanel.h"

#include <algorithm>
#include <memory>

namespace dorvane::chart
{

AutoPanel::TitleSizes AutoPanel::DrawTitles(DrawDevice& dc, const gdi::RECT& r)
{
    TitleSizes sizes;
    dc.SetTextColor(titleColor_);
    dc.SetBkMode(gdi::TRANSPARENT);
    if (!xTitle_.empty())
    {
        titleFont_.escapement = 0;
        titleFont_.orientation = 0;
        const gdi::LOGFONT oldFont = dc.SelectFont(titleFont_);
        dc.SetTextAlign(gdi::TA_BOTTOM | gdi::TA_RIGHT);
        dc.TextOut(r.right - edgeGap_ - 1, r.bottom, xTitle_);
        sizes.xHeight = dc.GetTextExtent(xTitle_).cy;
        dc.SelectFont(oldFont);
    }
    if (!yTitle_.empty())
    {
        // Reads upwards and ends near the top edge. The stored font keeps the rotation until
        // an x title sets it back.
        titleFont_.escapement = 900;
        titleFont_.orientation = 900;
        const gdi::LOGFONT oldFont = dc.SelectFont(titleFont_);
        dc.SetTextAlign(gdi::TA_RIGHT | gdi::TA_TOP);
        dc.TextOut(r.left, r.top + edgeGap_ + 1, yTitle_);
        sizes.yThickness = dc.GetTextExtent(yTitle_).cy;
        dc.SelectFont(oldFont);
    }
    return sizes;
}

void AutoPanel::Draw(DrawDevice& dc, const gdi::RECT& c)
{
    const int width = c.right - c.left;
    const int height = c.bottom - c.top;
    std::unique_ptr<DrawDevice> offscreen;
    if (doubleBuffer_ && width > 0 && height > 0)
        offscreen = dc.CreateCompatible(width, height);
    DrawDevice& t = offscreen ? *offscreen : dc;
    const gdi::RECT area = offscreen ? gdi::RECT{0, 0, width, height} : c;

    const gdi::LOGFONT oldFont = t.SelectFont(titleFont_);
    const int th = t.GetTextMetrics().tmHeight;
    titleGap_ = std::max(1, th / 2 - 2);
    edgeGap_ = std::max(1, th / 6);

    t.FillSolidRect(area, backColor_);

    gdi::RECT o = area;
    o.left += edgeGap_;
    o.bottom -= edgeGap_;
    const TitleSizes titles = DrawTitles(t, o);
    // Each gap is kept even when its title is empty.
    o.bottom -= titles.xHeight + titleGap_;
    o.left += titles.yThickness + titleGap_;

    rect_ = o;
    pDC_ = &t;
    t.SelectFont(labelFont_);
    const gdi::TEXTMETRIC tm = t.GetTextMetrics();
    UpdateTickMetrics();
    int f = (style_ & (kMirrorTicks | kClosedFrame)) ? 1 : 0;
    if (style_ & kMirrorTicks)
        f += tickOut_;
    o.left += labelGap_ + tickOut_ + 1;
    o.top += std::max(f, tm.tmAscent);
    o.right -= f;
    o.bottom -= tm.tmHeight + labelGap_ + tickOut_ + 1;

    // The labels' room depends on the ticks, which depend on the plot size: shrink the plot
    // until it holds still.
    gdi::RECT p = o;
    while (!gdi::IsRectEmpty(p))
    {
        rect_ = p;
        pDC_ = &t;
        TakeEffectiveRanges();
        const int wx = FitTicksX();
        const int wy = FitTicksY();
        const gdi::RECT q =
            gdi::IntersectRect(gdi::RECT{o.left + std::max(wx / 2 - tickOut_ - labelGap_, wy),
                                         o.top, o.right - (wx / 2 + 1), o.bottom},
                               p);
        if (q == p)
        {
            DrawPlot(t, p);
            break;
        }
        p = q;
    }
    // Without a plot the ranges of this paint must not outlive it.
    xRangeDone_ = false;
    yRangeDone_ = false;

    t.SelectFont(oldFont);
    if (offscreen)
        dc.BitBlt(c.left, c.top, width, height, *offscreen, 0, 0);

    // The device may not outlive this call.
    pDC_ = nullptr;
    for (AutoGraph& g : graphs_)
        g.pDC_ = nullptr;
}

} // namespace dorvane::chart
