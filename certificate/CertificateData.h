#pragma once

// What a calibration certificate says: the gauge, when and by whom, and the calibration the
// gauge held before the work (as found) and after it (as left). Each calibration is evaluated
// with its own coefficients as the gauge keeps them (singles), so the certificate shows the
// weights the gauge itself gives for the points.

#include "calib/CalibPoint.h"
#include "calib/CheckRun.h"
#include "calib/ReferenceWeight.h"
#include "link/DeviceImage.h"
#include "link/ImageParts.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dorvane::certificate
{

// The gauge as the certificate names it. A text that was not read is empty (nullopt).
struct CertificateIdentity
{
    std::uint8_t manufacturerId = 0;
    std::uint8_t deviceType = 0;
    std::array<std::uint8_t, 3> deviceId{};
    std::uint8_t softwareRev = 0; // tenths: 14 is 1.4
    std::optional<std::string> tag;
    std::optional<std::string> descriptor;
    std::optional<std::uint32_t> finalAssemblyNumber;
};

// The identity of an image, with only the parts read in this connection.
CertificateIdentity IdentityFromImage(const link::DeviceImage& image, const link::ImageParts& read);

// One calibration: its block and the points the block counts. known is false when it was not
// read (as found: the gauge's calibration was not read in this connection).
struct CertificateCalibration
{
    bool known = false;
    link::CalibrationBlock block;
    std::vector<link::DevicePoint> points;
};

// Both known, with the same block and points: a work that left the calibration as it was.
bool SameCalibration(const CertificateCalibration& a, const CertificateCalibration& b);

// The calibration the image holds, when it and every point it counts were read.
CertificateCalibration CalibrationFromImage(const link::DeviceImage& image,
                                            const link::ImageParts& read);

struct CertificateInput
{
    CertificateIdentity identity;
    QDateTime madeAt; // local date and time the certificate is made (its date of issue)
    QDate workDate;   // the day of the work; madeAt's day when not set
    std::string technician;
    std::string place;    // site, tank
    std::string customer; // customer or owner of the gauge
    // The organisation that calibrates and issues the certificate, its name and address in
    // one text; "" when not given.
    std::string laboratory;
    std::string signatory; // who authorises the certificate; "" leaves a line to sign on
    CertificateCalibration asFound;
    CertificateCalibration asLeft;
    // False when the work made no new calibration (a check, a message changed): the title
    // says so and the calibration is printed once.
    bool calibrationMade = true;
    // How the as-left values are known to be in the gauge, as the certificate says it:
    // kConfirmedByReadBack or kReadFromFile with the file's name.
    std::string asLeftCheck;

    // The checks against reference weights; a run without points was skipped.
    calib::CheckRun foundChecks{calib::CheckRun::Kind::AsFound, {}, {}};
    calib::CheckRun leftChecks{calib::CheckRun::Kind::AsLeft, {}, {}};
    calib::Tolerance tolerance;
    // The register's weights hung in the work (each once), with their classes and
    // certificates; the day of the work says which have expired.
    std::vector<calib::ReferenceWeight> weightsUsed;
    // Ambient conditions typed by the technician; nullopt when not given.
    std::optional<double> ambientTemperature; // deg C
    std::optional<double> ambientHumidity;    // % RH
    // The calibration interval in months; 0: no next due date is printed.
    int intervalMonths = 0;
    // A practice run on the simulated gauge: "ИМИТАЦИЯ" in the title and on every page.
    bool simulated = false;
};

inline constexpr const char* kSimulatedMark = "ИМИТАЦИЯ";

inline constexpr const char* kConfirmedByReadBack =
    "запись подтверждена: записанное прочитано из прибора и совпало";
inline constexpr const char* kReadFromFileFormat =
    "значения прочитаны из прибора (файл %s); запись градуировки при составлении сертификата не "
    "проверялась";

// The longest texts a certificate prints, in characters. A longer one is refused rather than
// laid out: a line of one endless word keeps the page layout busy for minutes.
// the technician, the place, the customer, the laboratory, the signatory
inline constexpr std::size_t kPersonTextLimit = 200;
inline constexpr std::size_t kGaugeTextLimit = 32;   // tag and descriptor (the gauge: 8 and 16)
inline constexpr std::size_t kCheckTextLimit = 600;  // asLeftCheck, with a file's name in it
// A reference weight's id and its certificate's number (a table cell each).
inline constexpr std::size_t kWeightTextLimit = 64;

// A text of the input too long to print.
struct OverlongText
{
    // "technician", "place", "customer", "laboratory", "signatory", "tag", "descriptor",
    // "asLeftCheck", "weightId", "weightCertificate"
    const char* name;
    const char* russian; // "имя техника"
    std::size_t limit;
    // "имя техника длиннее 200 знаков"
    std::string Text() const;
};

// The first text of the input over its limit; nullopt when every one fits.
std::optional<OverlongText> FindOverlongText(const CertificateInput& input);

// A calibration with every point's weight by its coefficients and discrepancy.
struct EvaluatedCalibration
{
    std::vector<calib::CalibPoint> points;
    std::array<float, 5> k{}; // the coefficients as the gauge keeps them
    float largest = 0;        // the largest discrepancy of the points
    int worst = -1;           // the point with it, -1 for none
};

EvaluatedCalibration Evaluate(const CertificateCalibration& calibration);

// "E0E1019205-20260305-140311": the gauge (manufacturer, type, device id) and the time.
std::string CertificateNumber(const CertificateIdentity& identity, const QDateTime& madeAt);

// The reference weights hung for the as-left points: each once, smallest first.
std::vector<float> ReferenceWeights(const CertificateCalibration& calibration);

// "16.12.2026" for the block's date; "—" when it holds no date.
std::string CalibrationDateText(const link::CalibrationBlock& block);

// The day of the work: workDate, or madeAt's day when it is not set.
calib::CalendarDate WorkDay(const CertificateInput& input);

// The next calibration's date: intervalMonths after the day of the work; nullopt for no
// interval.
std::optional<calib::CalendarDate> NextDueDate(const CertificateInput& input);

// "05.03.2027"; "—" when not set.
std::string DateText(const calib::CalendarDate& date);

} // namespace dorvane::certificate
