#pragma once

// The certificate's plot: each point's discrepancy against its reference weight, the
// calibration as found and as left side by side, drawn by the program's chart code.

#include "calib/CalibPoint.h"
#include "chart/DrawDevice.h"

#include <QImage>
#include <QSize>

#include <vector>

inline constexpr gdi::COLORREF kAsFoundColor = gdi::RGB(0, 70, 200);
inline constexpr gdi::COLORREF kAsLeftColor = gdi::RGB(200, 0, 0);

// A picture of size pixels; labelPixels is the height of the axis labels' characters. An
// empty list draws no series of its own. The discrepancy axis always starts at 0.
QImage DiscrepancyPlot(const std::vector<CalibPoint>& asFound,
                       const std::vector<CalibPoint>& asLeft, QSize size, int labelPixels);
