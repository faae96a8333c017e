#pragma once

#include "calib/CalibFit.h"
#include "calib/CaptureSession.h"
#include "calib/StabilityWindow.h"
#include "calib/qt/CertificateDetailsDialog.h"
#include "calib/CheckRun.h"
#include "certificate/CertificateData.h"
#include "core/WeightBook.h"
#include "widgets/TemplateLayout.h"
#include <QColor>
#include <QDialog>
#include <QFont>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
namespace dorvane::calib
{
struct CalibrationSettings;
}
namespace dorvane::chart::ui
{
class ChartWidget;
}
namespace dorvane::link
{
struct DeviceParams;
class HartLink;
struct LiveReadings;
} // namespace dorvane::link

namespace dorvane::calib::ui
{

class ConfirmSound;
class LiveCsvFile;
class PointList;

// The calibration dialog. While open it keeps one live-readings request queued, shows the
// live codes, the temperature and what the current coefficients make of them, plots both codes
// with their stability bands, captures a point for the armed reference weight once both codes
// have settled on readings taken after the button was pressed, refits, and lists the points.
// The points and coefficients live here until "Сохранить градуировку" hands them to the link
// as a save job.
//
// Run it modally: CalibDialog dialog(link, settings, log, parent); dialog.exec();
// Everything runs on the interface thread; the link is reached only through its door.
class CalibDialog : public QDialog
{
    Q_OBJECT

public:
    // One calibration line for the event log (UTF-8, without date and time).
    using LogWriter = std::function<void(const std::string& message)>;
    // Asks for a file to save: the dialog's title, the suggested path and the name filter;
    // "" when the user cancels.
    using FileChooser = std::function<QString(const QString& title, const QString& suggested,
                                              const QString& filter)>;

    static constexpr int kTickMs = 500;
    static constexpr int kMaxPoints = calib::CaptureSession::kMaxPoints; // what the gauge holds
    static constexpr const char* kUnsavedQuestion =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Градуировка не сохранена в прибор. Закрыть?");
    static constexpr const char* kPointLimitText = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "В приборе помещается не более 40 точек. Чтобы добавить точку, удалите одну из списка.");
    static constexpr const char* kWaitingFormat = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "Ожидание стабильных показаний для %s г: повесьте груз (повторное нажатие отменяет)");
    static constexpr const char* kNotReadText = QT_TRANSLATE_NOOP(
        "Dorvane::Calib", "Градуировка прибора не прочитана при этом подключении: список пуст");
    static constexpr const char* kLooksIncompleteText = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "Коэффициенты в приборе не соответствуют точкам (сохранение прервано?): сохраните снова");
    static constexpr const char* kSilentText =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Прибор не отвечает: показания не обновляются");
    static constexpr const char* kCertificateSavedFormat =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Сертификат сохранён: %1");
    static constexpr const char* kCertificateNotSavedFormat =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Сертификат не сохранён (%1): %2");
    static constexpr const char* kCsvNotOpenedFormat =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Запись показаний в CSV не начата (%1): %2");
    static constexpr const char* kCsvStoppedFormat = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "Запись показаний в CSV остановлена: файл %1 не записывается (%2). Записанные строки "
        "сохранены.");
    static constexpr const char* kNotFiniteText = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "Градуировка не сохранена: среди весов или коэффициентов есть значение, не являющееся "
        "конечным числом. В прибор ничего не записано.");
    static constexpr const char* kCheckPendingText = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "Проверка сейчас невозможна: в приборе прежние коэффициенты, а точки изменены и не "
        "сохранены. Проверяют до изменения точек (как найдено) или после подтверждённого "
        "сохранения (как оставлено).");
    static constexpr const char* kCheckNotReadText = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "Проверка невозможна: градуировка прибора не прочитана при этом подключении.");
    // Which run the checks go to, before the tolerance under the list.
    static constexpr const char* kFoundRunText =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Проверка до работ (как найдено).");
    static constexpr const char* kLeftRunText =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Проверка после работ (как оставлено).");
    static constexpr const char* kToleranceGramsFormat =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Допуск: ± %1 г");
    static constexpr const char* kTolerancePercentFormat =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Допуск: ± %1 г (%2 % от наибольшего груза)");
    static constexpr const char* kTolerancePercentOnlyFormat =
        QT_TRANSLATE_NOOP("Dorvane::Calib", "Допуск: %1 % от наибольшего груза");
    static constexpr const char* kExpiredFormat = QT_TRANSLATE_NOOP(
        "Dorvane::Calib",
        "Срок свидетельства гири %1 истёк (действительно до %2): точка с ней не прослеживается, "
        "сертификат это отметит.");
    // Ticks without a new live reading (and nothing else in the queue) before the displays
    // show "---".
    static constexpr int kSilentTicks = calib::CaptureSession::kSilentTicks;

    // settings: the sigma multiplier and the twenty weights; it must outlive the dialog (the
    // captions are taken now, the rest when used). tickMs <= 0 starts no timer: the owner
    // (a test) calls OnTimer itself.
    CalibDialog(link::HartLink& link, const calib::CalibrationSettings& settings, LogWriter log,
                QWidget* parent = nullptr, int tickMs = kTickMs);
    ~CalibDialog() override;

    // One timer tick.
    void OnTimer();

    // Handlers of the buttons (also reached by clicking them).
    void OnWeightButton(int k);
    void OnRemovePoints();
    void OnResetCalibration();
    void OnSaveCalibration();
    void OnCopyReport();
    // "Сертификат…": the certificate of the confirmed save, as a PDF where the user chooses.
    void OnCertificate();
    // "Запись в CSV" switched on (a file is chosen and opened) or off (the file is closed).
    void OnRecordCsv(bool on);

    // "Проверка" switched on (refused with a message when no check can be made now) or off.
    void OnCheckMode(bool on);
    // "Гири и допуск…": the register, the ties of the buttons and the tolerance.
    void OnWeights();

    // What a check made now would be: as found (nothing changed since opening), as left (the
    // last save confirmed and nothing changed since), or none (points changed and not saved,
    // or a save not confirmed).
    enum class CheckPhase
    {
        AsFound,
        AsLeft,
        None,
    };
    CheckPhase CurrentCheckPhase() const;
    bool Checking() const { return session_.CurrentMode() == calib::CaptureSession::Mode::Check; }
    const calib::CheckRun& FoundChecks() const { return foundChecks_; }
    const calib::CheckRun& LeftChecks() const { return leftChecks_; }
    const calib::Tolerance& CheckTolerance() const { return tolerance_; }
    // The weights and ties in use (read from the register's file at opening and after editing).
    const core::WeightBook& Weights() const { return book_; }
    // The certificate's input as it would be made now, with these details.
    certificate::CertificateInput MakeCertificateInput(const CertificateDetails& details) const;

    // Replaces the file dialogs (tests).
    void SetFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // The calibration the gauge held when the dialog opened (known only when it was read).
    const certificate::CertificateCalibration& AsFound() const { return asFound_; }
    // The live readings file while one is being written (else nullptr).
    const LiveCsvFile* CsvFile() const { return csv_.get(); }

    // Points captured, removed or reset since opening or the last save.
    bool HasUnsavedChanges() const { return unsaved_; }
    // "Сохранить градуировку" was pressed since opening: the owner has a save's outcome to tell.
    bool SaveRequested() const { return saveRequested_; }
    int SelectedWeight() const { return session_.ArmedWeight(); }
    // Samples of both codes read after the armed weight's button was pressed.
    int ArmedSamples() const { return session_.ArmedSamples(); }
    const calib::CalibFit& Fit() const { return session_.Fit(); }
    const calib::StabilityWindow& StrainWindow() const { return session_.StrainWindow(); }
    const calib::StabilityWindow& TempWindow() const { return session_.TempWindow(); }
    chart::ui::ChartWidget& StrainChart() const { return *strainChart_; }
    chart::ui::ChartWidget& TempChart() const { return *tempChart_; }
    const ConfirmSound& Sound() const { return *sound_; }
    int TickPeriodMs() const;

    static constexpr QColor kSampleColor{7, 0, 224};
    static constexpr QColor kMeanStable{17, 230, 0};
    static constexpr QColor kMeanUnstable{169, 0, 0};
    static constexpr QColor kBandStable{0, 199, 16};
    static constexpr QColor kBandUnstable{255, 0, 224};

public slots:
    // Every way of closing (Закрыть, Esc, Enter, the close box) ends here: with unsaved work
    // the user is asked first, and the default answer keeps the dialog open.
    void done(int result) override;

private:
    void BuildControls();
    // The room a control of the template needs for its text.
    widgets::TextRoom Room(const widgets::TemplateLayout::Placed& p) const;
    // Places every control from the template again (the font changed).
    void LayOutControls();
    // The list at its height: shorter while the note under it shows.
    void PlaceList();
    void changeEvent(QEvent* event) override;
    // A dialog larger than its screen is made to fit it before it shows (ShrinkToScreen).
    void showEvent(QShowEvent* event) override;
    void SetUpChart(chart::ui::ChartWidget& chart, QWidget* placeholder, int id, const char* title,
                    const calib::StabilityWindow& window);
    void LoadStoredCalibration();
    // What a sample the session took means for one code's chart: series, colours, repaint.
    void ShowSample(chart::ui::ChartWidget& chart, const calib::StabilityWindow& window,
                    const calib::CaptureSession::CodeStep& step);
    // After a capture the session made or refused on this tick.
    void ShowCapture(const calib::CaptureSession::TickResult& tick);
    void ShowResults(double strainCode, double tempCode, const link::DeviceParams& params);
    void ShowNoResults();
    // Sets one of the four large displays, in the smaller font a text needs to show whole.
    void ShowResult(QLabel* display, const QString& text);
    void ShowCoefficients();
    void RefreshPointList();
    void UpdateWeightButtons();
    // The one line under the list: the point limit, the armed weight, a silent gauge or
    // calibration data that was not read, whichever applies first.
    void UpdateNote();
    void ShowSilent();
    bool ConfirmClose();
    // Enabled once the save this dialog asked for was confirmed by the gauge, or when checks of
    // the calibration as found were made and nothing was saved.
    void UpdateCertificateButton();
    // The save this dialog asked for last was confirmed by the gauge.
    bool SaveConfirmed() const;
    // A check point from the steady reading of a capture in check mode.
    void RecordCheck(const calib::CaptureSession::TickResult& tick);
    // The register's weights tied to weight button k, resolved on the work's day.
    calib::WeightSet WeightsOfButton(int k) const;
    void LoadWeightBook();
    QString ToleranceText() const;
    // The list's headers for points or checks.
    void SetListHeaders();
    void RefreshCheckList();
    // The line of a new live reading in the CSV file, while one is written.
    void RecordReading(const link::LiveReadings& live, bool sampled);
    void StopCsv();
    QString ChooseFile(const QString& title, const QString& suggested, const QString& filter);
    // "<documents>/Dorvane/<name>" in the installed profile, the name marked in practice.
    static QString RecordsPath(const QString& name);
    void Log(const std::string& message) const;

    link::HartLink& link_;
    const calib::CalibrationSettings& settings_;
    const LogWriter log_;

    chart::ui::ChartWidget* strainChart_ = nullptr;
    chart::ui::ChartWidget* tempChart_ = nullptr;
    // The points, the stability windows and the armed weight; the charts draw from its
    // windows, so it is made before them.
    calib::CaptureSession session_;
    calib::CalibFit& fit_ = session_.Fit();
    std::string storedNote_; // why the gauge's own points are not shown ("" when they are)
    bool unsaved_ = false;
    bool saveRequested_ = false;
    // For the certificate: the gauge and its calibration when the dialog opened, and the last
    // save asked for here (its job and what it wrote).
    link::DeviceImage imageAtOpen_;
    link::ImageParts readAtOpen_;
    certificate::CertificateCalibration asFound_;
    std::uint64_t saveJob_ = 0;
    link::CalibrationBlock savedBlock_;
    std::vector<link::DevicePoint> savedPoints_;
    std::unique_ptr<LiveCsvFile> csv_;
    FileChooser chooseFile_;
    // Points captured, removed or reset since opening: the gauge's coefficients are no longer
    // those of the list.
    bool pointsChanged_ = false;
    // The largest discrepancy of the fit last saved: part of an as-left check's uncertainty.
    double savedResidual_ = 0;
    // The checks, the weights and the rule they are judged by.
    calib::CheckRun foundChecks_{calib::CheckRun::Kind::AsFound, {}, {}};
    calib::CheckRun leftChecks_{calib::CheckRun::Kind::AsLeft, {}, {}};
    core::WeightBook book_;
    calib::Tolerance tolerance_;
    int intervalMonths_ = 0;
    // Weights whose expired certificate was told in this dialog: told once each.
    std::set<std::string> expiredTold_;
    // The weight buttons whose points or checks were taken here.
    std::set<int> buttonsUsed_;
    double lastTemperature_ = 0; // deg C, of the last sampled reading

    PointList* list_ = nullptr;
    QLabel* limitNote_ = nullptr;
    std::array<QPushButton*, 20> weightButtons_{};
    std::array<QLineEdit*, calib::CalibFit::kTermCount> coefficientFields_{};
    QLineEdit* strainField_ = nullptr;
    QLineEdit* tempCodeField_ = nullptr;
    QLineEdit* temperatureField_ = nullptr;
    QLabel* weightDisplay_ = nullptr;
    QLabel* levelPercentDisplay_ = nullptr;
    QLabel* levelMmDisplay_ = nullptr;
    QLabel* currentDisplay_ = nullptr;
    QPushButton* certificateButton_ = nullptr;
    QCheckBox* csvBox_ = nullptr;
    QCheckBox* checkBox_ = nullptr;
    QFont resultFont_; // the four large displays' font
    QTimer* timer_ = nullptr;
    ConfirmSound* sound_ = nullptr;
    widgets::TemplateLayout layout_;
};

} // namespace dorvane::calib::ui
