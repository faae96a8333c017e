#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QPushButton;

namespace dorvane::calib::ui
{

// Asks who makes calibration certificates and where: the technician's name and the place of
// the work, both needed.
class TechnicianDialog : public QDialog
{
    Q_OBJECT

public:
    TechnicianDialog(const std::string& technician, const std::string& place,
                     QWidget* parent = nullptr);

    std::string Technician() const;
    std::string Place() const;

    static constexpr int kTechnicianId = 3001;
    static constexpr int kPlaceId = 3002;
    static constexpr int kOkId = 3003;

private:
    QLineEdit* technician_;
    QLineEdit* place_;
    QPushButton* ok_;
};

// The technician and the place from the program's settings; when either is missing the user
// is asked (once: the answer is kept). False when the user cancels.
bool TechnicianAndPlace(QWidget* parent, std::string& technician, std::string& place);

} // namespace dorvane::calib::ui
