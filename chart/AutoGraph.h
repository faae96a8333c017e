#pragma once

#include "chart/AutoCoordObject.h"

namespace dorvane::chart
{

// One series. It points at the owner's arrays (never copies, writes or frees them) and reads
// them when it paints. Series live by value in AutoGraphArray and may be relocated, so nothing
// keeps a pointer to a series across a change of the array's size.
class AutoGraph : public AutoCoordObject
{
public:
    using ReadFn = double (*)(const AutoGraph& self, int index);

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

    gdi::COLORREF color_ = gdi::RGB(0, 0, 0);
    int count_ = 0;
    const double* pX_ = nullptr; // null: x(i) = xStart_ + i * xStep_
    const double* pY_ = nullptr; // null: y(i) = yStart_ + i * yStep_
    const int* pKinds_ = nullptr;
    const AutoGraph* pPartner_ = nullptr;
    double xStart_ = 0;
    double xEnd_ = 100; // the owner's own; not read by the chart
    double xStep_ = 1;
    double yStart_ = 0;
    double yEnd_ = 100;
    double yStep_ = 1;
    int markerStyle_ = kMarkerNone;
    int penStyle_ = gdi::PS_SOLID;
    int penWidth_ = 0;
    int markerSize_ = 4;
    int lineType_ = kLineStraight;
    int segments_ = 20;
    ReadFn getX_ = nullptr;
    ReadFn getY_ = nullptr;

    AutoGraph() { UpdateAccessors(); }

    // Binds mapping and readers from flags_, pX_ and pY_ and sets autoX_/autoY_. Needed
    // after switching a pointer between null and non-null or changing flags_.
    void UpdateAccessors() noexcept;

    double X(int i) const { return getX_(*this, i); }
    double Y(int i) const { return getY_(*this, i); }

    void DrawMarkers();
    // Straight pieces between neighbouring points; a point that is not a number breaks it.
    void DrawPolyline();
    // Needs at least four points; fewer, or any point that is not a number, are drawn as a
    // polyline, broken at each such point.
    void DrawSmooth();

    // The readers UpdateAccessors binds.
    static double ReadX(const AutoGraph& g, int i);
    static double GenerateX(const AutoGraph& g, int i);
    static double ReadLogX(const AutoGraph& g, int i);
    static double GenerateLogX(const AutoGraph& g, int i);
    static double ReadY(const AutoGraph& g, int i);
    static double GenerateY(const AutoGraph& g, int i);
    static double ReadLogY(const AutoGraph& g, int i);
    static double GenerateLogY(const AutoGraph& g, int i);

private:
    void DrawBands();
    void DrawSmoothParametric(int n);
    void DrawSmoothExplicit(int n);
};

} // namespace dorvane::chart
