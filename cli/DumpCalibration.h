#pragma once

// What a certificate needs from a file `dorvane-cli dump` printed (cli/ImageJson.h): the
// gauge's identity and texts, its calibration block and points. Only this reader knows the
// dump's field names, so the certificate can take another record format through a reader of
// its own.

#include "certificate/CertificateData.h"

#include <QJsonObject>

#include <string>

namespace dorvane::cli
{

struct DumpedGauge
{
    certificate::CertificateIdentity identity;
    certificate::CertificateCalibration calibration;
};

// From the dump's JSON. False with the reason (English, for the client) when a field it needs
// is missing or no number of its range, or when the dump names the identity, the calibration
// or the points as not read from the gauge; texts it names as not read stay unknown.
bool DumpedGaugeFromJson(const QJsonObject& json, DumpedGauge& gauge, std::string& error);

// Whether two dumps are of the same gauge (manufacturer, device type and device id).
bool SameGauge(const certificate::CertificateIdentity& a,
               const certificate::CertificateIdentity& b);

} // namespace dorvane::cli
