#include "chart/AutoCoordObject.h"

#include <cmath>

#include "chart/MulDiv.h"

namespace dorvane::chart
{

namespace
{
// Keeps a mapped coordinate (possibly far off, infinite or NaN) in a range where the clipping
// arithmetic cannot overflow 32 bits.
int ToPixel(double v)
{
    constexpr double limit = AutoCoordObject::kPixelLimit;
    if (std::isnan(v))
        return -AutoCoordObject::kPixelLimit;
    if (v > limit)
        return AutoCoordObject::kPixelLimit;
    if (v < -limit)
        return -AutoCoordObject::kPixelLimit;
    return static_cast<int>(v);
}

int ColumnOf(const AutoCoordObject& o, double x)
{
    if (o.xMax_ == o.xMin_)
        return 0;
    const double span = o.rect_.right - o.rect_.left - 1;
    return ToPixel(o.rect_.left + std::ceil((x - o.xMin_) / (o.xMax_ - o.xMin_) * span - 0.5));
}

int RowOf(const AutoCoordObject& o, double y)
{
    if (o.yMax_ == o.yMin_)
        return 0;
    const double span = o.rect_.bottom - o.rect_.top - 1;
    return ToPixel(o.rect_.bottom - 1 -
                   std::ceil((y - o.yMin_) / (o.yMax_ - o.yMin_) * span - 0.5));
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Moves one end of a segment onto an edge line when the segment reaches or crosses that line.
// across: the end's coordinate compared with the edge (y for a row, x for a column), along: its
// other coordinate; otherAcross and otherAlong: the same of the segment's other end. An end
// already on the line needs no correction: for a segment lying along it the correction would be
// 0 / 0, for which MulDiv answers -1 and would push the end one pixel off the edge, even out of
// the plot.
void ToEdge(int& across, int& along, int otherAcross, int otherAlong, int edge)
{
    if (Sign(across - edge) * Sign(otherAcross - edge) > 0)
        return;
    if (across != edge)
        along += MulDiv(edge - across, otherAlong - along, otherAcross - across);
    across = edge;
}
} // namespace

int AutoCoordObject::CartesianColumn(const AutoCoordObject& self, double x, double)
{
    return ColumnOf(self, x);
}

int AutoCoordObject::CartesianRow(const AutoCoordObject& self, double, double y)
{
    return RowOf(self, y);
}

int AutoCoordObject::PolarColumn(const AutoCoordObject& self, double x, double y)
{
    return ColumnOf(self, y * std::cos(x));
}

int AutoCoordObject::PolarRow(const AutoCoordObject& self, double x, double y)
{
    return RowOf(self, y * std::sin(x));
}

void AutoCoordObject::BindMapping() noexcept
{
    if (flags_ & kPolar)
    {
        mapX_ = &PolarColumn;
        mapY_ = &PolarRow;
    }
    else
    {
        mapX_ = &CartesianColumn;
        mapY_ = &CartesianRow;
    }
}

void AutoCoordObject::MoveToData(double x, double y)
{
    penPos_ = gdi::POINT{Column(x, y), Row(x, y)};
    penInside_ = gdi::PtInRect(rect_, penPos_) ? 1 : 0;
    if (pDC_)
        pDC_->MoveTo(penPos_.x, penPos_.y);
}

void AutoCoordObject::LineToData(double x, double y)
{
    gdi::POINT p{Column(x, y), Row(x, y)};
    if (p == penPos_)
        return;
    const gdi::POINT q = p;
    const bool inside = ClipSegment(p);
    if (pDC_)
    {
        if (penInside_)
        {
            pDC_->LineTo(p.x, p.y);
        }
        else if (inside)
        {
            pDC_->MoveTo(penPos_.x, penPos_.y);
            pDC_->LineTo(p.x, p.y);
        }
    }
    penInside_ = inside ? 1 : 0;
    penPos_ = q;
}

bool AutoCoordObject::ClipSegment(gdi::POINT& p)
{
    const bool inside = gdi::PtInRect(rect_, p);
    if (penInside_ && inside)
        return inside;

    gdi::POINT& a = penPos_;
    gdi::POINT& b = p;

    // Upper and lower ends against the top and bottom rows.
    gdi::POINT& U = a.y < b.y ? a : b;
    gdi::POINT& L = a.y < b.y ? b : a;
    ToEdge(U.y, U.x, L.y, L.x, rect_.top);
    ToEdge(L.y, L.x, U.y, U.x, rect_.bottom - 1);

    // Right and left ends, as they now are, against the side columns.
    gdi::POINT& R = a.x >= b.x ? a : b;
    gdi::POINT& S = a.x >= b.x ? b : a;
    ToEdge(S.x, S.y, R.x, R.y, rect_.left);
    ToEdge(R.x, R.y, S.x, S.y, rect_.right - 1);
    return inside;
}

} // namespace dorvane::chart
