#include "chart/AutoCoordObject.h"

#include <cmath>

#include "chart/MulDiv.h"

namespace
{
// Keeps a mapped coordinate (possibly far off, infinite or NaN) in a range where the clipping
// arithmetic cannot overflow 32 bits.
int ToPixel(double v)
{
    constexpr double limit = CAutoCoordObject::kPixelLimit;
    if (std::isnan(v))
        return -CAutoCoordObject::kPixelLimit;
    if (v > limit)
        return CAutoCoordObject::kPixelLimit;
    if (v < -limit)
        return -CAutoCoordObject::kPixelLimit;
    return static_cast<int>(v);
}

int ColumnOf(const CAutoCoordObject& o, double x)
{
    if (o.m_xMax == o.m_xMin)
        return 0;
    const double span = o.m_rect.right - o.m_rect.left - 1;
    return ToPixel(o.m_rect.left + std::ceil((x - o.m_xMin) / (o.m_xMax - o.m_xMin) * span - 0.5));
}

int RowOf(const CAutoCoordObject& o, double y)
{
    if (o.m_yMax == o.m_yMin)
        return 0;
    const double span = o.m_rect.bottom - o.m_rect.top - 1;
    return ToPixel(o.m_rect.bottom - 1 -
                   std::ceil((y - o.m_yMin) / (o.m_yMax - o.m_yMin) * span - 0.5));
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

int CAutoCoordObject::CartesianColumn(const CAutoCoordObject& self, double x, double)
{
    return ColumnOf(self, x);
}

int CAutoCoordObject::CartesianRow(const CAutoCoordObject& self, double, double y)
{
    return RowOf(self, y);
}

int CAutoCoordObject::PolarColumn(const CAutoCoordObject& self, double x, double y)
{
    return ColumnOf(self, y * std::cos(x));
}

int CAutoCoordObject::PolarRow(const CAutoCoordObject& self, double x, double y)
{
    return RowOf(self, y * std::sin(x));
}

void CAutoCoordObject::BindMapping() noexcept
{
    if (m_flags & kPolar)
    {
        m_mapX = &PolarColumn;
        m_mapY = &PolarRow;
    }
    else
    {
        m_mapX = &CartesianColumn;
        m_mapY = &CartesianRow;
    }
}

void CAutoCoordObject::MoveToData(double x, double y)
{
    m_penPos = gdi::POINT{Column(x, y), Row(x, y)};
    m_penInside = gdi::PtInRect(m_rect, m_penPos) ? 1 : 0;
    if (m_pDC)
        m_pDC->MoveTo(m_penPos.x, m_penPos.y);
}

void CAutoCoordObject::LineToData(double x, double y)
{
    gdi::POINT p{Column(x, y), Row(x, y)};
    if (p == m_penPos)
        return;
    const gdi::POINT q = p;
    const bool inside = ClipSegment(p);
    if (m_pDC)
    {
        if (m_penInside)
        {
            m_pDC->LineTo(p.x, p.y);
        }
        else if (inside)
        {
            m_pDC->MoveTo(m_penPos.x, m_penPos.y);
            m_pDC->LineTo(p.x, p.y);
        }
    }
    m_penInside = inside ? 1 : 0;
    m_penPos = q;
}

bool CAutoCoordObject::ClipSegment(gdi::POINT& p)
{
    const bool inside = gdi::PtInRect(m_rect, p);
    if (m_penInside && inside)
        return inside;

    gdi::POINT& a = m_penPos;
    gdi::POINT& b = p;

    // Upper and lower ends against the top and bottom rows.
    gdi::POINT& U = a.y < b.y ? a : b;
    gdi::POINT& L = a.y < b.y ? b : a;
    ToEdge(U.y, U.x, L.y, L.x, m_rect.top);
    ToEdge(L.y, L.x, U.y, U.x, m_rect.bottom - 1);

    // Right and left ends, as they now are, against the side columns.
    gdi::POINT& R = a.x >= b.x ? a : b;
    gdi::POINT& S = a.x >= b.x ? b : a;
    ToEdge(S.x, S.y, R.x, R.y, m_rect.left);
    ToEdge(R.x, R.y, S.x, S.y, m_rect.right - 1);
    return inside;
}
