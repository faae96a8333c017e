#pragma once

#include <string>

namespace dorvane::calib
{
class CalibFit;
}

namespace dorvane::calib::ui
{

// The calibration report the dialog puts on the clipboard (UTF-8): the first four
// coefficients, then one line per point in list order, tab-separated, CR LF line ends,
// "%.10g" numbers with decimal commas (every "." of the text becomes ","), whatever the
// user's locale is.
std::string CalibReportText(const calib::CalibFit& fit);

} // namespace dorvane::calib::ui
