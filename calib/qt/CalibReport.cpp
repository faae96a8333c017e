/*
 * Formats a fit as tab-separated text: the first four coefficients under a header, a blank line,
 * then one row per point under its own header.
 */
#include "calib/qt/CalibReport.h"

#include "calib/CalibFit.h"
#include "base/TextFormat.h"

#include <algorithm>

namespace dorvane::calib::ui
{

std::string CalibReportText(const calib::CalibFit& fit)
{
    std::string text = "k0\tk1\tk2\tk3\r\n";
    // K4 is not part of the report.
    text += base::FormatText("%.10g\t%.10g\t%.10g\t%.10g\r\n\r\n", fit.K(0), fit.K(1), fit.K(2),
                             fit.K(3));
    text += "Вес (задано)\tКод тензодатчика\tКод ТСП\tВес (расчёт)\tРасхождение\r\n";
    for (const calib::CalibPoint& p : fit.Points())
        text += base::FormatText("%.10g\t%.10g\t%.10g\t%.10g\t%.10g\r\n", double(p.weight),
                                 double(p.strainCode), double(p.tempCode),
                                 double(p.calculatedWeight), double(p.discrepancy));
    // Runs last so every number, e.g. 0.5, reads 0,5 whatever the locale; neither header holds a
    // point, so only numbers change.
    std::replace(text.begin(), text.end(), '.', ',');
    return text;
}

} // namespace dorvane::calib::ui
