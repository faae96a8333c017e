#pragma once

// The certificate's plot: each point's discrepancy against its reference weight, the
// calibration as found and as left side by side, drawn by the program's chart code.

#include "calib/CalibPoint.h"
#include <QColor>
#include <QImage>
#include <QSize>

#include <vector>

namespace dorvane::certificate
{

inline constexpr QColor kAsFoundColor(0, 70, 200);
inline constexpr QColor kAsLeftColor(200, 0, 0);

// A picture of size pixels; labelPixels is the height of the axis labels' characters. An
// empty list draws no series of its own. The discrepancy axis always starts at 0.
QImage DiscrepancyPlot(const std::vector<calib::CalibPoint>& asFound,
                       const std::vector<calib::CalibPoint>& asLeft, QSize size, int labelPixels);

} // namespace dorvane::certificate
