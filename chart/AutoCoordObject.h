#pragma once

#include <cstdint>

#include "chart/DrawDevice.h"

namespace dorvane::chart
{

// The coordinate base shared by the axis and every series: plot rectangle, device, automatic and
// manual ranges, the data-to-pixel mapping and the clipping segment walker.
class AutoCoordObject
{
public:
    // flags_ bits.
    static constexpr std::uint32_t kPolar = 1;
    static constexpr std::uint32_t kLogX = 2;
    static constexpr std::uint32_t kLogY = 4;

    using MapFn = int (*)(const AutoCoordObject& self, double x, double y);

    std::uint32_t flags_ = 0;
    gdi::RECT rect_{};
    DrawDevice* pDC_ = nullptr; // not owned; valid only while drawing
    bool autoX_ = true;
    bool autoY_ = true;
    double xMin_ = 0;
    double xMax_ = 0;
    double yMin_ = 0;
    double yMax_ = 0;
    double manualXMin_ = 0;
    double manualXMax_ = 0;
    double manualYMin_ = 0;
    double manualYMax_ = 0;
    gdi::POINT penPos_{};
    int penInside_ = 1;
    MapFn mapX_ = &CartesianColumn;
    MapFn mapY_ = &CartesianRow;

    // Mappings. Cartesian: xMin_ on the left column, xMax_ on right - 1, halves rounded down;
    // yMin_ on the bottom row, yMax_ on top. Equal range ends give 0. Polar: x is an angle in
    // radians and y a radius. Results are kept within +-kPixelLimit so that far-off points
    // (and NaN) still clip with exact integer arithmetic.
    static int CartesianColumn(const AutoCoordObject& self, double x, double y);
    static int CartesianRow(const AutoCoordObject& self, double x, double y);
    static int PolarColumn(const AutoCoordObject& self, double x, double y);
    static int PolarRow(const AutoCoordObject& self, double x, double y);
    static constexpr int kPixelLimit = 1 << 29;

    // Binds mapX_/mapY_ from the polar bit of flags_.
    void BindMapping() noexcept;

    int Column(double x, double y) const { return mapX_(*this, x, y); }
    int Row(double x, double y) const { return mapY_(*this, x, y); }

    // Segment walker: start at a data point (moves the device there), then draw to further
    // points. A segment is drawn, clipped to rect_, only when one of its ends is inside.
    void MoveToData(double x, double y);
    void LineToData(double x, double y);
    // Clips the segment penPos_..p to rect_, moving both ends onto its edges; returns whether
    // the unclipped p was inside.
    bool ClipSegment(gdi::POINT& p);
};

} // namespace dorvane::chart
