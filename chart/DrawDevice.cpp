/*
 * Intersects rectangles and builds point fonts for the GDI-style value types.
 */
#include "chart/DrawDevice.h"

#include <algorithm>
#include <cstdlib>

#include "chart/MulDiv.h"

namespace dorvane::chart
{

namespace gdi
{
RECT IntersectRect(const RECT& a, const RECT& b) noexcept
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (IsRectEmpty(r))
        return RECT{};
    return r;
}

LOGFONT PointFont(const char* face, int tenthsOfPoint, int dpi)
{
    LOGFONT lf;
    // The height is tenths of a point times dpi / 720, kept negative; for example, 100 at 96 dpi
    // is about 13.3.
    lf.height = -std::abs(MulDiv(tenthsOfPoint, dpi, 720));
    lf.faceName = face;
    lf.charSet = DEFAULT_CHARSET;
    return lf;
}
} // namespace gdi

} // namespace dorvane::chart
