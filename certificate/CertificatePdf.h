#pragma once

// The calibration certificate as a PDF (A4), made with QPdfWriter and QTextDocument. Every page
// carries the title with the certificate's number and "Страница x из y". Needs a
// QGuiApplication (fonts).

#include "certificate/CertificateData.h"
#include "certificate/DiscrepancyPlot.h"

#include <QString>

#include <functional>
#include <set>

namespace dorvane::certificate
{

// The document's body as HTML; plotName is the image resource the plot is placed from. The
// sections (numbered from 1) in breakBefore start on a new page.
QString CertificateHtml(const CertificateInput& input, const QString& plotName,
                        const std::set<int>& breakBefore = {});

// Writes the certificate to path: the file is replaced whole or left as it was. False with the
// reason in error: a text too long to print (FindOverlongText; nothing is laid out), the system's
// reason, or "прервано" when stop() holds once the pages are made (the file is not touched).
bool WriteCertificatePdf(const CertificateInput& input, const QString& path, QString& error,
                         const std::function<bool()>& stop = {});

inline constexpr const char* kCertificateTitle = "Сертификат калибровки уровнемера";
inline constexpr const char* kCheckOnlyTitle = "Сертификат проверки уровнемера (без градуировки)";

// The title on the first page and atop every page: kCertificateTitle, or kCheckOnlyTitle when
// the work made no calibration; a practice run's begins with kSimulatedMark.
QString CertificateTitle(const CertificateInput& input);

// The plot's points: the checks' errors with their uncertainty and the tolerance; without
// checks, the calibrations' discrepancies (as found only when the work made a calibration).
PlotInput CertificatePlotInput(const CertificateInput& input);

} // namespace dorvane::certificate
