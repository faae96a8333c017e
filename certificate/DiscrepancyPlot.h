#pragma once

// The certificate's plot: the error of each check against its reference weight, as found and
// as left, with the expanded uncertainty as error bars and the tolerance as two lines; or,
// when no check was made, each calibration point's discrepancy. Drawn with QPainter.

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

namespace dorvane::certificate
{

inline constexpr QColor kAsFoundColor(0, 70, 200);
inline constexpr QColor kAsLeftColor(200, 0, 0);
inline constexpr QColor kToleranceColor(0, 130, 0);

// One series: the points (x, y) with an error bar of +-u (0: none).
struct PlotSeries
{
    std::vector<double> x; // g, the reference weight
    std::vector<double> y; // g, the error or discrepancy
    std::vector<double> u; // g, the expanded uncertainty; empty: no bars

    bool Empty() const { return x.empty(); }
};

struct PlotInput
{
    PlotSeries asFound;              // drawn as hollow circles, a little to the left of its weight
    PlotSeries asLeft;               // drawn as filled squares, a little to the right
    std::optional<double> tolerance; // g: lines at +-tolerance
    // g: set when the as-left run's tolerance differs from the as-found run's (a percentage of
    // each run's own largest weight); then tolerance is the as-found run's, and each pair of
    // lines is drawn in its run's colour.
    std::optional<double> leftTolerance;
    QString yTitle;                  // "Погрешность, г"
};

// A picture of size pixels; labelPixels is the height of the labels' characters. The error
// axis always holds 0.
QImage DiscrepancyPlot(const PlotInput& input, QSize size, int labelPixels);

} // namespace dorvane::certificate
