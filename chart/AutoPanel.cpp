#include "chart/AutoPanel.h"

#include <algorithm>
#include <memory>

CAutoPanel::TitleSizes CAutoPanel::DrawTitles(DrawDevice& dc, const gdi::RECT& r)
{
    TitleSizes sizes;
    dc.SetTextColor(m_titleColor);
    dc.SetBkMode(gdi::TRANSPARENT);
    if (!m_xTitle.empty())
    {
        m_titleFont.escapement = 0;
        m_titleFont.orientation = 0;
        const gdi::LOGFONT oldFont = dc.SelectFont(m_titleFont);
        dc.SetTextAlign(gdi::TA_BOTTOM | gdi::TA_RIGHT);
        dc.TextOut(r.right - m_edgeGap - 1, r.bottom, m_xTitle);
        sizes.xHeight = dc.GetTextExtent(m_xTitle).cy;
        dc.SelectFont(oldFont);
    }
    if (!m_yTitle.empty())
    {
        // Reads upwards and ends near the top edge. The stored font keeps the rotation until
        // an x title sets it back.
        m_titleFont.escapement = 900;
        m_titleFont.orientation = 900;
        const gdi::LOGFONT oldFont = dc.SelectFont(m_titleFont);
        dc.SetTextAlign(gdi::TA_RIGHT | gdi::TA_TOP);
        dc.TextOut(r.left, r.top + m_edgeGap + 1, m_yTitle);
        sizes.yThickness = dc.GetTextExtent(m_yTitle).cy;
        dc.SelectFont(oldFont);
    }
    return sizes;
}

void CAutoPanel::Draw(DrawDevice& dc, const gdi::RECT& c)
{
    const int width = c.right - c.left;
    const int height = c.bottom - c.top;
    std::unique_ptr<DrawDevice> offscreen;
    if (m_doubleBuffer && width > 0 && height > 0)
        offscreen = dc.CreateCompatible(width, height);
    DrawDevice& t = offscreen ? *offscreen : dc;
    const gdi::RECT area = offscreen ? gdi::RECT{0, 0, width, height} : c;

    const gdi::LOGFONT oldFont = t.SelectFont(m_titleFont);
    const int th = t.GetTextMetrics().tmHeight;
    m_titleGap = std::max(1, th / 2 - 2);
    m_edgeGap = std::max(1, th / 6);

    t.FillSolidRect(area, m_backColor);

    gdi::RECT o = area;
    o.left += m_edgeGap;
    o.bottom -= m_edgeGap;
    const TitleSizes titles = DrawTitles(t, o);
    // Each gap is kept even when its title is empty.
    o.bottom -= titles.xHeight + m_titleGap;
    o.left += titles.yThickness + m_titleGap;

    m_rect = o;
    m_pDC = &t;
    t.SelectFont(m_labelFont);
    const gdi::TEXTMETRIC tm = t.GetTextMetrics();
    UpdateTickMetrics();
    int f = (m_style & (kMirrorTicks | kClosedFrame)) ? 1 : 0;
    if (m_style & kMirrorTicks)
        f += m_tickOut;
    o.left += m_labelGap + m_tickOut + 1;
    o.top += std::max(f, tm.tmAscent);
    o.right -= f;
    o.bottom -= tm.tmHeight + m_labelGap + m_tickOut + 1;

    // The labels' room depends on the ticks, which depend on the plot size: shrink the plot
    // until it holds still.
    gdi::RECT p = o;
    while (!gdi::IsRectEmpty(p))
    {
        m_rect = p;
        m_pDC = &t;
        TakeEffectiveRanges();
        const int wx = FitTicksX();
        const int wy = FitTicksY();
        const gdi::RECT q =
            gdi::IntersectRect(gdi::RECT{o.left + std::max(wx / 2 - m_tickOut - m_labelGap, wy),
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
    m_xRangeDone = false;
    m_yRangeDone = false;

    t.SelectFont(oldFont);
    if (offscreen)
        dc.BitBlt(c.left, c.top, width, height, *offscreen, 0, 0);

    // The device may not outlive this call.
    m_pDC = nullptr;
    for (CAutoGraph& g : m_graphs)
        g.m_pDC = nullptr;
}
