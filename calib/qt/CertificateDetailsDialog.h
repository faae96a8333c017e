#pragma once

#include <QDialog>

#include <optional>
#include <string>

class QLineEdit;
class QPushButton;

namespace dorvane::calib::ui
{

// What a certificate says about its making besides the gauge and the checks.
struct CertificateDetails
{
    std::string technician; // needed
    std::string place;      // needed
    std::string customer;
    std::string laboratory; // the organisation that calibrates: its name and address
    std::string signatory;  // "" leaves a line to sign on
    std::optional<double> ambientTemperature; // deg C
    std::optional<double> ambientHumidity;    // % RH
};

// Asks the certificate's details: the technician's name and the place of the work (both
// needed), the customer, the organisation that calibrates, who signs, and the ambient
// conditions (optional).
class CertificateDetailsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CertificateDetailsDialog(const CertificateDetails& offered, QWidget* parent = nullptr);

    // What the fields hold (trimmed); call once OK is enabled.
    CertificateDetails Details() const;

    static constexpr int kTechnicianId = 3001;
    static constexpr int kPlaceId = 3002;
    static constexpr int kOkId = 3003;
    static constexpr int kCustomerId = 3004;
    static constexpr int kSignatoryId = 3005;
    static constexpr int kTemperatureId = 3006;
    static constexpr int kHumidityId = 3007;
    static constexpr int kLaboratoryId = 3008;

    // Ambient temperature and humidity the fields take (deg C, % RH).
    static constexpr double kLowestTemperature = -50, kHighestTemperature = 80;

private:
    QLineEdit* technician_;
    QLineEdit* place_;
    QLineEdit* customer_;
    QLineEdit* laboratory_;
    QLineEdit* signatory_;
    QLineEdit* temperature_;
    QLineEdit* humidity_;
    QPushButton* ok_;
};

// A number typed in a field ("21,5" or "21.5") within [low, high]; nullopt for an empty field;
// false when the text is not such a number.
bool ParseOptionalNumber(const QString& text, double low, double high,
                         std::optional<double>& value);

// Asks the details every time, offering the last ones: the names from the program's settings,
// the ambient conditions as given last in this run. The names given are kept in the settings
// for next time, except in the guided tour's profile, which keeps no one's name. False when
// the user cancels.
bool AskCertificateDetails(QWidget* parent, CertificateDetails& details);

} // namespace dorvane::calib::ui
