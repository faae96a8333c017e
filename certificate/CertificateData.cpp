/*
 * Turns what was read from a gauge into the parts of a certificate and derives the numbers, checks
 * and dates printed on it. IdentityFromImage and CalibrationFromImage copy only the parts that
 * ImageParts marks as read, so an unread part stays empty or unknown. Evaluate feeds a
 * calibration's stored coefficients and points to CalibFit and returns each point's computed
 * weight and the largest discrepancy. FindOverlongText is the guard that must pass before layout.
 * The remaining functions format the certificate number and dates, with WorkDay feeding both
 * NextDueDate and DateText.
 */
#include "certificate/CertificateData.h"

#include "calib/CalibFit.h"
#include "base/TextFormat.h"

#include <algorithm>

namespace dorvane::certificate
{

CertificateIdentity IdentityFromImage(const link::DeviceImage& image, const link::ImageParts& read)
{
    CertificateIdentity id;
    const link::DeviceIdentity& d = image.identity;
    id.manufacturerId = d.manufacturerId;
    id.deviceType = d.deviceType;
    std::copy(std::begin(d.deviceId), std::end(d.deviceId), id.deviceId.begin());
    id.softwareRev = d.softwareRev;
    // Tag and descriptor are set only when their part was read. An unread one stays nullopt, which
    // the certificate prints as not read.
    if (read.tagDescriptorDate)
    {
        id.tag = link::TagText(image);
        id.descriptor = link::DescriptorText(image);
    }
    if (read.finalAssemblyNumber)
        id.finalAssemblyNumber = link::FinalAssemblyNumberValue(image);
    return id;
}

CertificateCalibration CalibrationFromImage(const link::DeviceImage& image,
                                            const link::ImageParts& read)
{
    CertificateCalibration c;
    // A pointCount above kPointCapacity is cut to the capacity, so at most that many points are
    // copied.
    const int count = std::min<int>(image.calibration.pointCount, link::kPointCapacity);
    // An unread block, or any unread point among those counted, gives known = false with no
    // points.
    if (!read.calibration || !read.PointsRead(count))
        return c;
    c.known = true;
    c.block = image.calibration;
    c.points.assign(image.points, image.points + count);
    return c;
}

bool SameCalibration(const CertificateCalibration& a, const CertificateCalibration& b)
{
    // Two unknown calibrations are not the same, so a work whose as-found calibration was not read
    // never counts as unchanged.
    return a.known && b.known && a.block == b.block && a.points == b.points;
}

EvaluatedCalibration Evaluate(const CertificateCalibration& calibration)
{
    EvaluatedCalibration out;
    const link::CalibrationBlock& b = calibration.block;
    out.k = {b.K0, b.K1, b.K2, b.K3, b.K4};
    calib::CalibFit fit;
    for (const link::DevicePoint& p : calibration.points)
        fit.AddPoint(p.strainCode, p.tempCode, p.weight);
    // The coefficients are the block's own, so the computed weights are those the gauge itself
    // gives.
    fit.SetCoefficients(b.K0, b.K1, b.K2, b.K3, b.K4);
    fit.Evaluate();
    out.points = fit.Points();
    out.largest = fit.LargestDiscrepancy();
    out.worst = fit.WorstIndex();
    return out;
}

std::optional<OverlongText> FindOverlongText(const CertificateInput& input)
{
    const struct
    {
        OverlongText field;
        const std::string* text;
    } texts[] = {
        {{"technician", "имя техника", kPersonTextLimit}, &input.technician},
        {{"place", "место работ", kPersonTextLimit}, &input.place},
        {{"tag", "метка прибора", kGaugeTextLimit},
         input.identity.tag ? &*input.identity.tag : nullptr},
        {{"descriptor", "дескриптор прибора", kGaugeTextLimit},
         input.identity.descriptor ? &*input.identity.descriptor : nullptr},
        {{"asLeftCheck", "сведения о записи в прибор", kCheckTextLimit}, &input.asLeftCheck},
        {{"customer", "заказчик", kPersonTextLimit}, &input.customer},
        {{"laboratory", "исполнитель", kPersonTextLimit}, &input.laboratory},
        {{"signatory", "имя утверждающего", kPersonTextLimit}, &input.signatory},
    };
    // Characters are counted as UTF-8 characters, not bytes, so a Cyrillic text of 200 letters
    // fits a 200 limit.
    const auto over = [](const std::string& text, std::size_t limit)
    { return base::Utf8CharacterCount(text) > limit; };
    // The first text over its limit, in table order, is the one reported. Unread tag and
    // descriptor (null) are skipped.
    for (const auto& t : texts)
        if (t.text != nullptr && over(*t.text, t.field.limit))
            return t.field;
    const OverlongText weightId{"weightId", "обозначение эталонного груза", kWeightTextLimit};
    const OverlongText weightCertificate{"weightCertificate",
                                         "номер свидетельства эталонного груза", kWeightTextLimit};
    for (const calib::ReferenceWeight& w : input.weightsUsed)
    {
        if (over(w.id, kWeightTextLimit))
            return weightId;
        if (over(w.certificate, kWeightTextLimit))
            return weightCertificate;
    }
    // Weight ids named at check points are held to the same limit and are reported as weightId.
    for (const calib::CheckRun* run : {&input.foundChecks, &input.leftChecks})
        for (const calib::CheckPoint& p : run->points)
            for (const std::string& id : p.weightIds)
                if (over(id, kWeightTextLimit))
                    return weightId;
    return std::nullopt;
}

std::string OverlongText::Text() const
{
    return base::FormatText("%s длиннее %zu знаков", russian, limit);
}

std::string CertificateNumber(const CertificateIdentity& identity, const QDateTime& madeAt)
{
    const auto& id = identity.deviceId;
    // Each byte is printed as two hex digits, followed by the time as yyyyMMdd-HHmmss. Two
    // certificates for one gauge within the same second get the same number.
    return base::FormatText("%02X%02X%02X%02X%02X-", identity.manufacturerId, identity.deviceType,
                            id[0], id[1], id[2]) +
           madeAt.toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
}

std::vector<float> ReferenceWeights(const CertificateCalibration& calibration)
{
    std::vector<float> weights;
    for (const link::DevicePoint& p : calibration.points)
        weights.push_back(p.weight);
    std::sort(weights.begin(), weights.end());
    // Duplicates are removed by exact float equality after sorting; no points give an empty list.
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    return weights;
}

std::string CalibrationDateText(const link::CalibrationBlock& block)
{
    // A block with all three date fields at zero holds no date. calibYear counts years from 1900.
    if (block.calibDay == 0 && block.calibMonth == 0 && block.calibYear == 0)
        return "—";
    return base::FormatText("%02d.%02d.%04d", block.calibDay, block.calibMonth,
                            block.calibYear + 1900);
}

calib::CalendarDate WorkDay(const CertificateInput& input)
{
    // If workDate is invalid, the day of madeAt is used. If both are invalid, the result is an
    // unset date, which DateText prints as "—".
    const QDate day = input.workDate.isValid() ? input.workDate : input.madeAt.date();
    if (!day.isValid())
        return {};
    return {day.year(), day.month(), day.day()};
}

std::optional<calib::CalendarDate> NextDueDate(const CertificateInput& input)
{
    const calib::CalendarDate day = WorkDay(input);
    // An interval of 0 or less, or no known work day, gives no due date.
    if (input.intervalMonths <= 0 || !day.IsSet())
        return std::nullopt;
    return calib::AddMonths(day, input.intervalMonths);
}

std::string DateText(const calib::CalendarDate& date)
{
    if (!date.IsSet())
        return "—";
    return base::FormatText("%02d.%02d.%04d", date.day, date.month, date.year);
}

} // namespace dorvane::certificate
