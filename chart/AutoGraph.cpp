/*
 * Paints one series, fetching each value through the reader pointers that UpdateAccessors binds. A
 * reader either indexes the owner's array or computes start + i * step, in either case optionally
 * through log10. DrawMarkers maps each point to pixels and draws a shape at each point inside
 * rect_. Kind kMarkerBands instead fills vertical strips between two x values. Lines go through
 * the inherited segment walker, either straight or as a smooth curve.
 */
#include "chart/AutoGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace dorvane::chart
{

// Each reader takes the series it reads from, which lets DrawMarkers read the partner series
// through this series' readers.
double AutoGraph::ReadX(const AutoGraph& g, int i)
{
    return g.pX_[i];
}
double AutoGraph::GenerateX(const AutoGraph& g, int i)
{
    return g.xStart_ + i * g.xStep_;
}
double AutoGraph::ReadLogX(const AutoGraph& g, int i)
{
    // log10 of zero gives -infinity and of a negative value NaN; DrawPolyline and DrawSmooth treat
    // both as breaks.
    return std::log10(g.pX_[i]);
}
double AutoGraph::GenerateLogX(const AutoGraph& g, int i)
{
    return std::log10(g.xStart_ + i * g.xStep_);
}
double AutoGraph::ReadY(const AutoGraph& g, int i)
{
    return g.pY_[i];
}
double AutoGraph::GenerateY(const AutoGraph& g, int i)
{
    return g.yStart_ + i * g.yStep_;
}
double AutoGraph::ReadLogY(const AutoGraph& g, int i)
{
    return std::log10(g.pY_[i]);
}
double AutoGraph::GenerateLogY(const AutoGraph& g, int i)
{
    return std::log10(g.yStart_ + i * g.yStep_);
}

void AutoGraph::UpdateAccessors() noexcept
{
    BindMapping();
    if (flags_ & kLogX)
        getX_ = pX_ ? &ReadLogX : &GenerateLogX;
    else
        getX_ = pX_ ? &ReadX : &GenerateX;
    if (flags_ & kLogY)
        getY_ = pY_ ? &ReadLogY : &GenerateLogY;
    else
        getY_ = pY_ ? &ReadY : &GenerateY;
    // Rebinding puts both axes back on automatic ranges, so any manual range is no longer used.
    autoX_ = true;
    autoY_ = true;
}

void AutoGraph::DrawMarkers()
{
    if (markerStyle_ == kMarkerNone || !pDC_)
        return;
    if (markerStyle_ == kMarkerBands)
    {
        DrawBands();
        return;
    }
    DrawDevice& dc = *pDC_;
    // Every shape fits the box cx - s .. cx + s inclusive, 2s + 1 pixels wide; the +1 on far
    // corners is needed because right, bottom and LineTo's end pixel are exclusive.
    const int s = markerSize_;
    for (int i = 0; i < count_; ++i)
    {
        const double x = X(i);
        const double y = Y(i);
        const int cx = Column(x, y);
        const int cy = Row(x, y);
        // Only the centre is tested, so a marker near the edge may reach past the plot rectangle.
        if (!gdi::PtInRect(rect_, gdi::POINT{cx, cy}))
            continue;
        switch (markerStyle_)
        {
        case kMarkerCircle:
            dc.Ellipse(cx - s, cy - s, cx + s + 1, cy + s + 1);
            break;
        case kMarkerDiagonalCross:
            dc.MoveTo(cx - s, cy - s);
            dc.LineTo(cx + s + 1, cy + s + 1);
            // The second stroke starts top-right and ends one past bottom-left, so its last drawn
            // pixel is (cx - s, cy + s).
            dc.MoveTo(cx + s, cy - s);
            dc.LineTo(cx - s - 1, cy + s + 1);
            break;
        case kMarkerUprightCross:
            dc.MoveTo(cx, cy - s);
            dc.LineTo(cx, cy + s + 1);
            dc.MoveTo(cx - s, cy);
            dc.LineTo(cx + s + 1, cy);
            break;
        case kMarkerSquare:
            dc.Rectangle(cx - s, cy - s, cx + s + 1, cy + s + 1);
            break;
        case kMarkerArrow:
        {
            dc.Ellipse(cx - s, cy - s, cx + s + 1, cy + s + 1);
            if (!pPartner_)
                break;
            // The partner is read with this series' readers: an array it lacks gives no arrow
            // rather than a read through a null pointer.
            const bool readsX = getX_ == &ReadX || getX_ == &ReadLogX;
            const bool readsY = getY_ == &ReadY || getY_ == &ReadLogY;
            if ((readsX && !pPartner_->pX_) || (readsY && !pPartner_->pY_))
                break;
            // The partner's values through this series' readers and mapping.
            const double partnerX = getX_(*pPartner_, i);
            const double partnerY = getY_(*pPartner_, i);
            const int px = Column(partnerX, partnerY);
            const int py = Row(partnerX, partnerY);
            // A partner less than s rows away lies within the circle's height and gets no arrow.
            const int dy = std::abs(py - cy);
            if (dy < s)
                break;
            // k is 1 when the partner is above (smaller row). The shaft then leaves the circle's
            // top edge cy - s, and the head strokes run 3s rows back down from the partner, 2
            // pixels to either side. Example with s = 4: a head appears only from dy = 16, and its
            // strokes are 12 rows long.
            const int k = py < cy ? 1 : -1;
            dc.MoveTo(cx, cy - k * s);
            dc.LineTo(px, py);
            if (dy >= 4 * s)
            {
                dc.MoveTo(px, py);
                dc.LineTo(px - 2, py + 3 * k * s);
                dc.MoveTo(px, py);
                dc.LineTo(px + 2, py + 3 * k * s);
            }
            break;
        }
        default:
            break;
        }
    }
}

void AutoGraph::DrawBands()
{
    DrawDevice& dc = *pDC_;
    const gdi::RECT& r = rect_;
    const gdi::PEN oldPen = dc.SelectPen(gdi::kNullPen);
    const gdi::BRUSH oldBrush = dc.SelectBrush(gdi::kNullBrush);

    struct Span
    {
        int a;
        int b;
    };
    std::vector<Span> shown;
    for (int i = 0; i < count_; ++i)
    {
        // Both ends of a band are x values.
        const int a = CartesianColumn(*this, X(i), 0.0);
        const int b = CartesianColumn(*this, Y(i), 0.0);
        // A band is kept when some end is right of the left edge and some end is left of the right
        // edge. With left 10 and right 100, a band 5..20 is kept and clipped to 10..20, while
        // 0..10 is dropped.
        if (!((a > r.left || b > r.left) && (a < r.right || b < r.right)))
            continue;
        // With no kinds array, or a kind other than 0 or 1, the band gets the grey fill.
        const int kind = pKinds_ ? pKinds_[i] : -1;
        const gdi::COLORREF color = kind == 0   ? kBandColor0
                                    : kind == 1 ? kBandColor1
                                                : kBandColorOther;
        dc.SelectBrush(gdi::SolidBrush(color));
        const Span span{std::max(a, r.left), std::min(b, r.right)};
        // With the null pen the fill is one pixel smaller, so a bottom of r.bottom + 1 fills rows
        // r.top .. r.bottom - 1, exactly the plot's rows.
        dc.Rectangle(span.a, r.bottom + 1, span.b, r.top);
        shown.push_back(span);
    }

    dc.SelectBrush(gdi::SolidBrush(kBandOverlapColor));
    // Each pair of kept spans is compared once. When one starts strictly inside the other, the
    // stretch from the later start to the earlier end is refilled; for example, 10..40 and 30..60
    // give 30..40.
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        for (std::size_t j = i + 1; j < shown.size(); ++j)
        {
            const Span& p = shown[i];
            const Span& q = shown[j];
            if (p.a < q.a && q.a < p.b)
                dc.Rectangle(q.a, r.bottom + 1, std::min(p.b, q.b), r.top);
            else if (q.a < p.a && p.a < q.b)
                dc.Rectangle(p.a, r.bottom + 1, std::min(p.b, q.b), r.top);
        }
    }

    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
}

void AutoGraph::DrawPolyline()
{
    // A point that is not a number (a lost reading, log10 of 0) breaks the line: the walker
    // starts again at the next point instead of running off to the plot's edge and back.
    bool penDown = false;
    for (int i = 0; i < count_; ++i)
    {
        const double x = X(i);
        const double y = Y(i);
        if (!std::isfinite(x) || !std::isfinite(y))
        {
            penDown = false;
            continue;
        }
        if (penDown)
            LineToData(x, y);
        else
            MoveToData(x, y);
        penDown = true;
    }
}

void AutoGraph::DrawSmooth()
{
    bool allFinite = true;
    for (int i = 0; allFinite && i < count_; ++i)
        allFinite = std::isfinite(X(i)) && std::isfinite(Y(i));
    // The curve's terms mix neighbouring points, so a gap is drawn as a broken polyline.
    if (count_ < 4 || !allFinite)
    {
        DrawPolyline();
        return;
    }
    // A piece needs at least one step; a zero count would divide by zero.
    const int n = std::max(1, segments_);

    // The explicit form y(x) needs strictly monotonic x.
    const double d = X(1) - X(0);
    // A zero first step, or any later step of another sign or zero, selects the parametric form.
    // For x = 0, 1, 2, 1, d is 1 and the product at k = 2 is -1. Otherwise all steps are nonzero,
    // so DrawSmoothExplicit never divides by zero.
    bool parametric = d == 0;
    for (int k = 1; !parametric && k <= count_ - 2; ++k)
        parametric = (X(k + 1) - X(k)) * d <= 0;

    if (parametric)
        DrawSmoothParametric(n);
    else
        DrawSmoothExplicit(n);
}

namespace
{
struct Vec
{
    double x;
    double y;
};
Vec operator+(Vec a, Vec b)
{
    return {a.x + b.x, a.y + b.y};
}
Vec operator-(Vec a, Vec b)
{
    return {a.x - b.x, a.y - b.y};
}
Vec operator*(double k, Vec a)
{
    return {k * a.x, k * a.y};
}
Vec operator/(Vec a, double k)
{
    return {a.x / k, a.y / k};
}
} // namespace

void AutoGraph::DrawSmoothParametric(int n)
{
    // Piece i runs from P1 to P2. Its quadratic part is the parabola through P1, P2, P3 at t = 0,
    // 1, 2. The cubic term is zero at t = 0 and t = 1 and sets the tangent to (P2 - P0)/2 at P1
    // and (P3 - P1)/2 at P2, so neighbouring pieces meet with the same tangent.
    for (int i = 1; i <= count_ - 3; ++i)
    {
        const Vec P0{X(i - 1), Y(i - 1)};
        const Vec P1{X(i), Y(i)};
        const Vec P2{X(i + 1), Y(i + 1)};
        const Vec P3{X(i + 2), Y(i + 2)};
        const Vec U = 2.0 * P2 - (3.0 * P1 + P3) / 2.0;
        const Vec W = (P1 + P3) / 2.0 - P2;

        if (i == 1)
        {
            // Parabola through the first three points, from P0 up to P1.
            MoveToData(P0.x, P0.y);
            const Vec slope = (P2 - P0) / 2.0;
            const Vec curve = (P0 + P2) / 2.0 - P1;
            for (int j = 0; j < n; ++j)
            {
                // t runs from -1, which gives P0, up to -1/n. Its tangent at t = 0 is (P2 - P0)/2,
                // the same as the first piece's.
                const double t = static_cast<double>(j) / n - 1.0;
                const Vec v = P1 + t * slope + (t * t) * curve;
                LineToData(v.x, v.y);
            }
        }
        const Vec cubic = (P3 - 3.0 * P2 + 3.0 * P1 - P0) / 2.0;
        // j < n stops short of t = 1, which is the next piece's t = 0.
        for (int j = 0; j < n; ++j)
        {
            const double t = static_cast<double>(j) / n;
            const Vec v = P1 + t * U + (t * t) * W + (t * ((t - 1) * (t - 1))) * cubic;
            LineToData(v.x, v.y);
        }
        if (i == count_ - 3)
        {
            // Parabola through the last three points, from P2 to P3.
            for (int j = 0; j <= n; ++j)
            {
                // j reaching n makes t = 2, so the curve ends exactly on P3.
                const double t = 1.0 + static_cast<double>(j) / n;
                const Vec v = P1 + t * U + (t * t) * W;
                LineToData(v.x, v.y);
            }
        }
    }
}

void AutoGraph::DrawSmoothExplicit(int n)
{
    for (int i = 1; i <= count_ - 3; ++i)
    {
        const double x0 = X(i - 1), y0 = Y(i - 1);
        const double x1 = X(i), y1 = Y(i);
        const double x2 = X(i + 1), y2 = Y(i + 1);
        const double x3 = X(i + 2), y3 = Y(i + 2);
        const double d01 = x1 - x0;
        const double d12 = x2 - x1;
        const double d23 = x3 - x2;
        const double s = (y2 - y1) / d12;
        // A and B are the second divided differences over x0..x2 and x1..x3. g and q, computed
        // next, are the slopes at x1 and x2 of the parabolas through P0, P1, P2 and through P1,
        // P2, P3.
        const double A = (d01 * (y2 - y1) - (y1 - y0) * d12) / (d12 * d01 * (x2 - x0));
        const double B = ((y3 - y2) * d12 - d23 * (y2 - y1)) / (d23 * d12 * (x3 - x1));
        const double g = s - A * d12;
        const double q = (y3 - y2) / d23 - B * d23;
        const double E = (q - s - A * d12) / (d12 * d12);

        if (i == 1)
        {
            MoveToData(x0, y0);
            for (int j = 0; j < n; ++j)
            {
                const double xv = x0 + j * d01 / n;
                // The first piece is the parabola through P0, P1 and P2, drawn from x0 up to just
                // before x1.
                LineToData(xv, y1 + (xv - x1) * (g + A * (xv - x1)));
            }
        }
        for (int j = 0; j < n; ++j)
        {
            const double xv = x1 + j * d12 / n;
            const double t = xv - x1;
            // t is zero at x1 and the factor (xv - x2) is zero at x2, so the piece gives y1 and y2
            // there. Its slope at x1 is g, matching the first parabola.
            LineToData(xv, y1 + t * (s + A * (xv - x2) * (1 + E * (t * t))));
        }
        if (i == count_ - 3)
        {
            for (int j = 0; j <= n; ++j)
            {
                const double xv = x2 + j * d23 / n;
                // This is the parabola through P1, P2 and P3; at x3, y2 + d23 * (q + B * d23)
                // equals y3.
                LineToData(xv, y2 + (xv - x2) * (q + B * (xv - x2)));
            }
        }
    }
}

} // namespace dorvane::chart
