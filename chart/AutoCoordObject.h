#pragma once

#include <cstdint>

#include "chart/DrawDevice.h"

// The coordinate base shared by the axis and every series: plot rectangle, device, automatic and
// manual ranges, the data-to-pixel mapping and the clipping segment walker.
class CAutoCoordObject
{
public:
    // m_flags bits.
    static constexpr std::uint32_t kPolar = 1;
    static constexpr std::uint32_t kLogX = 2;
    static constexpr std::uint32_t kLogY = 4;

    using MapFn = int (*)(const CAutoCoordObject& self, double x, double y);

    std::uint32_t m_flags = 0;
    gdi::RECT m_rect{};
    DrawDevice* m_pDC = nullptr; // not owned; valid only while drawing
    bool m_autoX = true;
    bool m_autoY = true;
    double m_xMin = 0;
    double m_xMax = 0;
    double m_yMin = 0;
    double m_yMax = 0;
    double m_manualXMin = 0;
    double m_manualXMax = 0;
    double m_manualYMin = 0;
    double m_manualYMax = 0;
    gdi::POINT m_penPos{};
    int m_penInside = 1;
    MapFn m_mapX = &CartesianColumn;
    MapFn m_mapY = &CartesianRow;

    // Mappings. Cartesian: m_xMin on the left column, m_xMax on right - 1, halves rounded down;
    // m_yMin on the bottom row, m_yMax on top. Equal range ends give 0. Polar: x is an angle in
    // radians and y a radius. Results are kept within +-kPixelLimit so that far-off points
    // (and NaN) still clip with exact integer arithmetic.
    static int CartesianColumn(const CAutoCoordObject& self, double x, double y);
    static int CartesianRow(const CAutoCoordObject& self, double x, double y);
    static int PolarColumn(const CAutoCoordObject& self, double x, double y);
    static int PolarRow(const CAutoCoordObject& self, double x, double y);
    static constexpr int kPixelLimit = 1 << 29;

    // Binds m_mapX/m_mapY from the polar bit of m_flags.
    void BindMapping() noexcept;

    int Column(double x, double y) const { return m_mapX(*this, x, y); }
    int Row(double x, double y) const { return m_mapY(*this, x, y); }

    // Segment walker: start at a data point (moves the device there), then draw to further
    // points. A segment is drawn, clipped to m_rect, only when one of its ends is inside.
    void MoveToData(double x, double y);
    void LineToData(double x, double y);
    // Clips the segment m_penPos..p to m_rect, moving both ends onto its edges; returns whether
    // the unclipped p was inside.
    bool ClipSegment(gdi::POINT& p);
};
