#pragma once

#include "calib/CalibrationSettings.h"
#include "calib/CheckRun.h"
#include "core/WeightBook.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QSpinBox;
class QTableWidget;

namespace dorvane::calib::ui
{

// "Гири и допуск": the register of reference weights (id, nominal, class, certificate, valid
// until), which of them each weight button stands for, and the checks' tolerance, decision
// rule and the calibration interval. Saving keeps the register in bookPath and the rest in the
// program's settings; input that makes no sense is refused with what is wrong, and nothing is
// kept then.
class WeightsDialog : public QDialog
{
    Q_OBJECT

public:
    WeightsDialog(const core::WeightBook& book, const calib::Tolerance& tolerance,
                  int intervalMonths, const calib::CalibrationSettings& settings, QString bookPath,
                  QWidget* parent = nullptr);

    // What is wrong with the input ("" when nothing is): the first problem found.
    QString Problem() const;
    // The input as a book, tolerance and interval (meaningful when Problem() is "").
    core::WeightBook Book() const;
    calib::Tolerance ChosenTolerance() const;
    int IntervalMonths() const;

    // Refuses input with a problem (told in a message box), else saves and closes.
    void accept() override;

    static constexpr int kWeightsId = 3101;
    static constexpr int kTiesId = 3102;
    static constexpr int kAddId = 3103;
    static constexpr int kRemoveId = 3104;
    static constexpr int kModeId = 3105;
    static constexpr int kValueId = 3106;
    static constexpr int kGuardBandId = 3107;
    static constexpr int kIntervalId = 3108;
    static constexpr int kSaveId = 3109;

    // The weights table's columns.
    enum Column
    {
        kIdColumn,
        kNominalColumn,
        kClassColumn,
        kCertificateColumn,
        kValidUntilColumn,
        kColumnCount
    };

private:
    void AddWeightRow(const calib::ReferenceWeight* weight);
    QString Cell(const QTableWidget* table, int row, int column) const;

    const calib::CalibrationSettings& settings_;
    QString bookPath_;
    QTableWidget* weights_;
    QTableWidget* ties_;
    QComboBox* mode_;
    QDoubleSpinBox* value_;
    QCheckBox* guardBand_;
    QSpinBox* interval_;
};

// Reads the register, the tolerance and the interval, lets the user edit them and keeps what
// was saved. False when the dialog was cancelled.
bool EditWeightsAndTolerance(QWidget* parent, const calib::CalibrationSettings& settings);

} // namespace dorvane::calib::ui
