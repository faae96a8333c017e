#pragma once

#include "chart/AutoCoordObject.h"

// One series. It points at the owner's arrays (never copies, writes or frees them) and reads
// them when it paints. Series live by value in CAutoGraphArray and may be relocated, so nothing
// keeps a pointer to a series across a change of the array's size.
class CAutoGraph : public CAutoCoordObject
{
public:
    using ReadFn = double (*)(const CAutoGraph& self, int index);

    // Marker styles.
    static constexpr int kMarkerNone = 0;
    static constexpr int kMarkerCircle = 1;
    static constexpr int kMarkerDiagonalCross = 2;
    static constexpr int kMarkerUprightCross = 3;
    static constexpr int kMarkerSquare = 4;
    static constexpr int kMarkerArrow = 5;
    static constexpr int kMarkerBands = 6;
    // Line types.
    static constexpr int kLineNone = 0;
    static constexpr int kLineStraight = 1;
    static constexpr int kLineSmooth = 2;
    // Band fills by kind, and where two bands overlap.
    static constexpr gdi::COLORREF kBandColor0 = gdi::RGB(194, 255, 255);
    static constexpr gdi::COLORREF kBandColor1 = gdi::RGB(255, 255, 162);
    static constexpr gdi::COLORREF kBandColorOther = gdi::RGB(197, 197, 197);
    static constexpr gdi::COLORREF kBandOverlapColor = gdi::RGB(255, 197, 197);

    gdi::COLORREF m_color = gdi::RGB(0, 0, 0);
    int m_count = 0;
    const double* m_pX = nullptr; // null: x(i) = m_xStart + i * m_xStep
    const double* m_pY = nullptr; // null: y(i) = m_yStart + i * m_yStep
    const int* m_pKinds = nullptr;
    const CAutoGraph* m_pPartner = nullptr;
    double m_xStart = 0;
    double m_xEnd = 100; // the owner's own; not read by the chart
    double m_xStep = 1;
    double m_yStart = 0;
    double m_yEnd = 100;
    double m_yStep = 1;
    int m_markerStyle = kMarkerNone;
    int m_penStyle = gdi::PS_SOLID;
    int m_penWidth = 0;
    int m_markerSize = 4;
    int m_lineType = kLineStraight;
    int m_segments = 20;
    ReadFn m_getX = nullptr;
    ReadFn m_getY = nullptr;

    CAutoGraph() { UpdateAccessors(); }

    // Binds mapping and readers from m_flags, m_pX and m_pY and sets m_autoX/m_autoY. Needed
    // after switching a pointer between null and non-null or changing m_flags.
    void UpdateAccessors() noexcept;

    double X(int i) const { return m_getX(*this, i); }
    double Y(int i) const { return m_getY(*this, i); }

    void DrawMarkers();
    // Straight pieces between neighbouring points; a point that is not a number breaks it.
    void DrawPolyline();
    // Needs at least four points; fewer, or any point that is not a number, are drawn as a
    // polyline, broken at each such point.
    void DrawSmooth();

    // The readers UpdateAccessors binds.
    static double ReadX(const CAutoGraph& g, int i);
    static double GenerateX(const CAutoGraph& g, int i);
    static double ReadLogX(const CAutoGraph& g, int i);
    static double GenerateLogX(const CAutoGraph& g, int i);
    static double ReadY(const CAutoGraph& g, int i);
    static double GenerateY(const CAutoGraph& g, int i);
    static double ReadLogY(const CAutoGraph& g, int i);
    static double GenerateLogY(const CAutoGraph& g, int i);

private:
    void DrawBands();
    void DrawSmoothParametric(int n);
    void DrawSmoothExplicit(int n);
};
