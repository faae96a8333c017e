// Checks of the gauge against reference weights in the calibration dialog, on the simulated
// gauge: as found with the coefficients the gauge held, refused while new points are pending,
// as left with the coefficients read back after a confirmed save; the register of weights and
// its dialog; an expired weight; the certificate's details; and a whole job as a technician
// does it, down to the certificate.

#include "calib/CalibrationSettings.h"
#include "calib/qt/CalibDialog.h"
#include "calib/qt/CalibDialogIds.h"
#include "calib/qt/CertificateDetailsDialog.h"
#include "calib/qt/PointList.h"
#include "calib/qt/Tr.h"
#include "calib/qt/WeightsDialog.h"
#include "core/Profile.h"
#include "core/SettingsStore.h"
#include "core/WeightBook.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "sim/GaugePhysics.h"
#include "sim/SimulatedGauge.h"
#include "support/IsolatedTestApp.h"
#include "support/LinkUnderTest.h"
#include "support/MessageBoxAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace dorvane::calib;
using namespace dorvane::calib::ui;
using namespace dorvane::certificate;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;

namespace
{
namespace ids = calib_ids;

ReferenceWeight Weight(const char* id, double nominal, const char* until = "2099-12-31")
{
    return {id, nominal, WeightClass::F1, std::string("С-") + id,
            *CalendarDate::FromIso(until)};
}

// Answers the certificate's details with the given names (an empty one keeps what is
// offered), keeping what was offered each time; message boxes are answered with OK.
class DetailsAnswerer : public QObject
{
public:
    explicit DetailsAnswerer(CertificateDetails typed) : typed_(std::move(typed))
    {
        connect(&timer_, &QTimer::timeout, this, &DetailsAnswerer::Answer);
        timer_.start(1);
    }

    MessageBoxAnswerer boxes;
    std::vector<CertificateDetails> offered;

private:
    void Answer()
    {
        auto* asked = qobject_cast<CertificateDetailsDialog*>(QApplication::activeModalWidget());
        if (asked == nullptr || !asked->isVisible())
            return;
        offered.push_back(asked->Details());
        const auto fill = [asked](int id, const QString& text)
        {
            if (!text.isEmpty())
                asked->findChild<QLineEdit*>(QString::number(id))->setText(text);
        };
        fill(CertificateDetailsDialog::kTechnicianId, QString::fromStdString(typed_.technician));
        fill(CertificateDetailsDialog::kPlaceId, QString::fromStdString(typed_.place));
        fill(CertificateDetailsDialog::kCustomerId, QString::fromStdString(typed_.customer));
        fill(CertificateDetailsDialog::kLaboratoryId, QString::fromStdString(typed_.laboratory));
        fill(CertificateDetailsDialog::kSignatoryId, QString::fromStdString(typed_.signatory));
        if (typed_.ambientTemperature)
            fill(CertificateDetailsDialog::kTemperatureId,
                 QString::number(*typed_.ambientTemperature).replace('.', ','));
        if (typed_.ambientHumidity)
            fill(CertificateDetailsDialog::kHumidityId, QString::number(*typed_.ambientHumidity));
        SaveShot(asked, QStringLiteral("CertificateDetailsDialog"));
        asked->findChild<QPushButton*>(QString::number(CertificateDetailsDialog::kOkId))->click();
    }

    CertificateDetails typed_;
    QTimer timer_;
};

class ChecksOnGauge : public ::testing::Test, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        IsolatedTestApp();
        gauge.SetNoise(0);
        // Each test starts from no register, the default tolerance and no names.
        QFile::remove(WeightBookPath());
        const SettingsStore store = SettingsStore::ProgramSettings();
        WriteTolerance(store, Tolerance{});
        WriteCalibrationInterval(store, kDefaultCalibrationInterval);
        for (const char* name :
             {kCertificateTechnicianValue, kCertificatePlaceValue, kCertificateCustomerValue,
              kCertificateLaboratoryValue, kCertificateSignatoryValue})
            store.WriteSettingText(name, "");
    }

    void TearDown() override
    {
        dialog.reset();
        link.reset();
        gauge.Stop();
        InstallProfile({});
    }

    void Open(const std::function<void(GaugeStore&)>& edit = {})
    {
        ASSERT_TRUE(StartGauge(edit)) << gauge.LastError();
        MakeLink();
        ASSERT_TRUE(ConnectAndRead());
        dialog = std::make_unique<CalibDialog>(
            *link, settings, [this](const std::string& line) { lines.push_back(line); }, nullptr,
            0);
        dialog->SetFileChooser([this](const QString&, const QString&, const QString&)
                               { return chosen; });
    }

    void Tick()
    {
        dialog->OnTimer();
        ASSERT_TRUE(WaitUntil([this] { return link->PendingCount() == 0; }));
    }

    template <class W> W* Control(int id) const
    {
        W* w = dialog->findChild<W*>(QString::number(id));
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    QCheckBox* CheckBox() const { return Control<QCheckBox>(ids::kCheckMode); }
    QString Cell(int row, int column) const
    {
        return Control<QTableWidget>(ids::kPointList)->item(row, column)->text();
    }
    int Rows() const { return Control<QTableWidget>(ids::kPointList)->rowCount(); }
    int Taken() const
    {
        return dialog->Fit().PointCount() + static_cast<int>(dialog->FoundChecks().points.size() +
                                                             dialog->LeftChecks().points.size());
    }

    // The weight of button k hung at this temperature; the button pressed once the load is on,
    // and ticks until its point or check is taken.
    void Hang(int k, double celsius = 20)
    {
        gauge.SetWeight(settings.grad_level[static_cast<std::size_t>(k)]);
        gauge.SetTemperature(celsius);
        Tick();
        const int before = Taken();
        Button(ids::kFirstWeightButton + k)->click();
        for (int i = 0; i < 60 && Taken() == before; ++i)
            Tick();
        ASSERT_EQ(Taken(), before + 1) << "nothing taken at button " << k;
    }

    void SaveAndConfirm()
    {
        Button(ids::kSave)->click();
        ASSERT_TRUE(WaitUntil([this] { return !link->WritesPending(); }));
        ASSERT_TRUE(Idle());
        Tick();
        ASSERT_EQ(link->LastCalibrationSave(), CalibrationSaveState::Confirmed);
    }

    std::vector<std::string> LinesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0)
                out.push_back(l);
        return out;
    }

    static void WriteBook(const WeightBook& book)
    {
        std::string error;
        ASSERT_TRUE(WriteWeightBook(WeightBookPath(), book, error)) << error;
    }

    CalibrationSettings settings;
    std::unique_ptr<CalibDialog> dialog;
    std::vector<std::string> lines;
    QTemporaryDir dir;
    QString chosen;
};

double StoredWeight(const CalibrationBlock& b, double s, double t)
{
    return GaugeWeight(b, s, t);
}
} // namespace

// As found: the steady codes under the weight evaluated with the coefficients the gauge held;
// the list shows the check and no calibration point is added. Such checks alone make a
// certificate, of no calibration.
TEST_F(ChecksOnGauge, AsFoundCheckUsesTheStoredCoefficientsAndAddsNoPoint)
{
    Open([](GaugeStore& s) { s.image.calibration.K0 += 5; }); // the gauge reads 5 g heavy
    const CalibrationBlock stored = gauge.Store().image.calibration;
    const int points = dialog->Fit().PointCount();
    EXPECT_FALSE(Button(ids::kCertificate)->isEnabled());

    CheckBox()->click();
    ASSERT_TRUE(dialog->Checking());
    EXPECT_EQ(Rows(), 0) << "the list shows the checks";
    EXPECT_EQ(Control<QTableWidget>(ids::kPointList)->horizontalHeaderItem(2)->text(),
              "Показание [г]");
    EXPECT_FALSE(Button(ids::kSave)->isEnabled());
    EXPECT_EQ(Control<QLabel>(ids::kPointLimitNote)->text(),
              "Проверка до работ (как найдено). Допуск: 0.2 % от наибольшего груза");
    Hang(4); // 2000 g

    ASSERT_EQ(dialog->FoundChecks().points.size(), 1u);
    const CheckPoint& p = dialog->FoundChecks().points[0];
    EXPECT_EQ(dialog->FoundChecks().k,
              (CalibFit::Coefficients{stored.K0, stored.K1, stored.K2, stored.K3, stored.K4}));
    EXPECT_EQ(p.reference, 2000);
    EXPECT_NEAR(p.indicated, StoredWeight(stored, p.strainCode, p.tempCode), 1e-6);
    EXPECT_NEAR(p.error, 5, 0.01);
    EXPECT_FALSE(p.weightTraced) << "the button is tied to no weight";
    EXPECT_EQ(p.samples, CaptureSession::kArmedSamplesNeeded - 1);
    EXPECT_EQ(dialog->Fit().PointCount(), points);
    EXPECT_FALSE(dialog->HasUnsavedChanges());
    EXPECT_TRUE(dialog->LeftChecks().points.empty());

    ASSERT_EQ(Rows(), 1);
    const char* row[] = {"1", "2000.00", "", "+5.00", "", "FAIL"}; // tolerance 4 g
    for (int c : {0, 1, 3, 5})
        EXPECT_EQ(Cell(0, c), row[c]) << c;
    EXPECT_EQ(Control<QLabel>(ids::kPointLimitNote)->text(),
              "Проверка до работ (как найдено). Допуск: ± 4.00 г (0.2 % от наибольшего груза)");
    const auto logged = LinesStartingWith("Проверка до градуировки: груз 2000 г (гири не указаны)");
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find("погрешность +5.00 г"), std::string::npos) << logged[0];
    EXPECT_NE(logged[0].find("FAIL"), std::string::npos) << logged[0];

    // Back to the points: they are the gauge's, untouched.
    CheckBox()->click();
    EXPECT_EQ(Rows(), points);
    EXPECT_TRUE(Button(ids::kSave)->isEnabled());

    ASSERT_TRUE(Button(ids::kCertificate)->isEnabled()) << "a certificate of the checks";
    const CertificateInput input = dialog->MakeCertificateInput({"Т", "М", "", "", "", {}, {}});
    EXPECT_FALSE(input.calibrationMade);
    EXPECT_EQ(input.foundChecks.points.size(), 1u);
    EXPECT_TRUE(input.asLeft.known);
    EXPECT_EQ(input.asLeft.block.K0, stored.K0) << "left as found";
}

// Once points changed, the gauge's coefficients are no longer those of the list: no check
// until a save is confirmed; then as left, and again none once a point is added.
TEST_F(ChecksOnGauge, CheckModeRefusedWhileNewPointsArePending)
{
    settings.sigma_mult = 4;
    Open();
    MessageBoxAnswerer boxes;
    Hang(3);
    ASSERT_TRUE(dialog->HasUnsavedChanges());
    CheckBox()->click();
    EXPECT_FALSE(dialog->Checking());
    EXPECT_FALSE(CheckBox()->isChecked());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, Tr::tr(CalibDialog::kCheckPendingText));
    EXPECT_EQ(dialog->CurrentCheckPhase(), CalibDialog::CheckPhase::None);

    // A save the gauge did not keep is no calibration to check either.
    gauge.SetFault(GaugeFault::KeepsOldValues, true, {HartCommand::WriteCalibrationBlock, 1});
    Button(ids::kSave)->click();
    ASSERT_TRUE(WaitUntil([this] { return !link->WritesPending(); }));
    ASSERT_TRUE(Idle());
    Tick();
    ASSERT_EQ(link->LastCalibrationSave(), CalibrationSaveState::NotConfirmed);
    CheckBox()->click();
    EXPECT_FALSE(dialog->Checking());
    EXPECT_EQ(boxes.seen.size(), 2u);

    gauge.SetFault(GaugeFault::KeepsOldValues, false);
    SaveAndConfirm();
    EXPECT_EQ(dialog->CurrentCheckPhase(), CalibDialog::CheckPhase::AsLeft);
    CheckBox()->click();
    EXPECT_TRUE(dialog->Checking());
    CheckBox()->click();

    Hang(5);
    CheckBox()->click();
    EXPECT_FALSE(dialog->Checking());
    EXPECT_EQ(boxes.seen.size(), 3u);
    EXPECT_TRUE(dialog->FoundChecks().points.empty());
    EXPECT_TRUE(dialog->LeftChecks().points.empty());
}

// As left: the coefficients the save's read-back put in the link's image (the gauge's
// singles, not the dialog's own fit), with the saved fit's largest discrepancy in the budget.
TEST_F(ChecksOnGauge, AsLeftCheckUsesTheCoefficientsReadBack)
{
    settings.sigma_mult = 4;
    Open();
    Button(ids::kReset)->click();
    for (int k : {2, 6, 10})
        Hang(k);
    Hang(6, 40);
    SaveAndConfirm();
    const CalibFit::Coefficients fitted = dialog->Fit().K();
    const double residual = dialog->Fit().LargestDiscrepancy();
    CheckBox()->click();
    ASSERT_TRUE(dialog->Checking());
    EXPECT_TRUE(Control<QLabel>(ids::kPointLimitNote)
                    ->text()
                    .startsWith("Проверка после работ (как оставлено). Допуск:"))
        << Control<QLabel>(ids::kPointLimitNote)->text().toStdString();
    Hang(8); // 4000 g

    const CalibrationBlock kept = link->ImageCopy().calibration;
    ASSERT_EQ(gauge.Store().image.calibration.K1, kept.K1);
    ASSERT_EQ(dialog->LeftChecks().points.size(), 1u);
    EXPECT_TRUE(dialog->FoundChecks().points.empty());
    const CalibFit::Coefficients readBack{kept.K0, kept.K1, kept.K2, kept.K3, kept.K4};
    EXPECT_EQ(dialog->LeftChecks().k, readBack);
    EXPECT_NE(dialog->LeftChecks().k, fitted);
    const CheckPoint& p = dialog->LeftChecks().points[0];
    EXPECT_NEAR(p.error, 0, 0.05);
    bool residualCounted = false;
    for (const UncertaintyComponent& c : p.budget.components)
        residualCounted = residualCounted ||
                          (c.source == UncertaintyComponent::Source::FitResidual &&
                           c.value == residual);
    EXPECT_TRUE(residualCounted);
    EXPECT_EQ(LinesStartingWith("Проверка после градуировки: груз 4000 г").size(), 1u);
    EXPECT_EQ(Cell(0, 5), "PASS");
}

// A weight whose certificate ran out before today: told when its button is pressed, once in
// the dialog however often it is used, and flagged in the check and the certificate.
TEST_F(ChecksOnGauge, ExpiredWeightIsToldOnceAndFlagged)
{
    WriteBook({{{Weight("Г-1к", 1000, "2020-01-31"), Weight("Г-500", 500)}},
               {{2, 1000, {"Г-1к"}}, {3, 1500, {"Г-1к", "Г-500"}}, {1, 500, {"Г-500"}}}});
    Open();
    MessageBoxAnswerer boxes;
    CheckBox()->click();
    Hang(2);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text,
              Tr::tr(CalibDialog::kExpiredFormat).arg("Г-1к", "2020-01-31"));
    Hang(3);  // the same weight with another
    Hang(1);  // a weight in date
    Button(ids::kFirstWeightButton + 2)->click(); // armed again,
    Button(ids::kFirstWeightButton + 2)->click(); // and not
    EXPECT_EQ(boxes.seen.size(), 1u) << "told once";

    const std::vector<CheckPoint>& points = dialog->FoundChecks().points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_TRUE(points[0].weightExpired);
    EXPECT_TRUE(points[1].weightExpired);
    EXPECT_FALSE(points[2].weightExpired);
    EXPECT_EQ(points[1].weightIds, (std::vector<std::string>{"Г-1к", "Г-500"}));
    const CertificateInput input = dialog->MakeCertificateInput({"Т", "М", "", "", "", {}, {}});
    ASSERT_EQ(input.weightsUsed.size(), 2u) << "each weight once";
    const CalendarDate workDay{input.workDate.year(), input.workDate.month(),
                               input.workDate.day()};
    for (const ReferenceWeight& w : input.weightsUsed)
        EXPECT_EQ(w.ExpiredOn(workDay), w.id == "Г-1к") << w.id;
}

// The register's dialog refuses what makes no sense, with what is wrong, and keeps nothing;
// good input is kept whole and read back the same.
TEST_F(ChecksOnGauge, RegisterDialogRefusesBadInput)
{
    IsolatedTestApp();
    const WeightBook good{{{Weight("Г-1к", 1000), Weight("Г-500", 500)}},
                          {{3, 1500, {"Г-1к", "Г-500"}}}};
    struct Case
    {
        const char* what;
        int table; // WeightsDialog::kWeightsId or kTiesId
        int row;
        int column;
        const char* text;
        const char* said; // a part of the message
    };
    const Case cases[] = {
        {"class", WeightsDialog::kWeightsId, 0, WeightsDialog::kClassColumn, "F3",
         "неизвестный класс «F3»"},
        {"date", WeightsDialog::kWeightsId, 1, WeightsDialog::kValidUntilColumn, "2027-02-30",
         "«2027-02-30» не дата"},
        {"no date", WeightsDialog::kWeightsId, 0, WeightsDialog::kValidUntilColumn, "",
         "не указано, до какого дня"},
        {"nominal", WeightsDialog::kWeightsId, 1, WeightsDialog::kNominalColumn, "пятьсот",
         "номинал «пятьсот»"},
        {"same id", WeightsDialog::kWeightsId, 1, WeightsDialog::kIdColumn, "Г-1к",
         "«Г-1к» указана дважды"},
        {"unknown id", WeightsDialog::kTiesId, 2, 1, "Г-1к+Г-9", "гири «Г-9» нет в списке"},
        {"sum", WeightsDialog::kTiesId, 4, 1, "Г-1к+Г-500", "вместе весят 1500 г, а не 2000 г"},
        {"one weight twice", WeightsDialog::kTiesId, 4, 1, "Г-1к+Г-1к", "«Г-1к» названа дважды"},
    };
    const QString path = dir.filePath(QStringLiteral("weights.json"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        WeightsDialog dialog(good, Tolerance{}, 12, settings, path);
        dialog.findChild<QTableWidget*>(QString::number(c.table))
            ->item(c.row, c.column)
            ->setText(QString::fromUtf8(c.text));
        MessageBoxAnswerer boxes;
        dialog.findChild<QPushButton*>(QString::number(WeightsDialog::kSaveId))->click();
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.contains(QString::fromUtf8(c.said)))
            << boxes.seen[0].text.toStdString();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(QFile::exists(path));
    }

    WeightsDialog dialog(good, Tolerance{}, 12, settings, path);
    dialog.findChild<QTableWidget*>(QString::number(WeightsDialog::kTiesId))
        ->item(3, 1)
        ->setText(QStringLiteral(" Г-1к + Г-500 ")); // blanks around the names are dropped
    MessageBoxAnswerer boxes;
    dialog.findChild<QPushButton*>(QString::number(WeightsDialog::kSaveId))->click();
    EXPECT_EQ(boxes.seen.size(), 0u);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    WeightBook read;
    std::string error;
    ASSERT_TRUE(ReadWeightBook(path, read, error)) << error;
    ASSERT_EQ(read.weights.weights.size(), 2u);
    EXPECT_EQ(read.weights.weights[1].id, "Г-500");
    EXPECT_EQ(read.weights.weights[1].validUntil.Iso(), "2099-12-31");
    EXPECT_EQ(read.TiedTo(3, 1500), (std::vector<std::string>{"Г-1к", "Г-500"}));
    EXPECT_TRUE(read.TiedTo(3, 1600).empty()) << "the button's weight changed: no tie";
}

// The details are asked every time with the last names offered; the names typed are kept for
// next time, except on the guided tour, which types no one's name into the settings.
TEST_F(ChecksOnGauge, DetailsOfferTheLastNamesAndTheTourKeepsNone)
{
    struct Case
    {
        ProfileKind kind;
        bool kept;
    };
    for (const Case& c : {Case{ProfileKind::Real, true}, Case{ProfileKind::Tour, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        InstallProfile({c.kind, {}, {}});
        const SettingsStore store = SettingsStore::ProgramSettings();
        store.WriteSettingText(kCertificateTechnicianValue, "Петров П. П.");
        store.WriteSettingText(kCertificatePlaceValue, "Резервуар 12");
        store.WriteSettingText(kCertificateCustomerValue, "ООО «Нефть»");
        store.WriteSettingText(kCertificateLaboratoryValue, "ООО «Метролог», г. Тюмень");
        store.WriteSettingText(kCertificateSignatoryValue, "");
        DetailsAnswerer answerer(
            {"Сидоров С. С.", "", "", "ООО «Поверка», г. Омск", "Главный метролог", 21.5, 40});
        CertificateDetails details;
        ASSERT_TRUE(AskCertificateDetails(nullptr, details));
        ASSERT_EQ(answerer.offered.size(), 1u);
        EXPECT_EQ(answerer.offered[0].technician, "Петров П. П.");
        EXPECT_EQ(answerer.offered[0].customer, "ООО «Нефть»");
        EXPECT_EQ(answerer.offered[0].laboratory, "ООО «Метролог», г. Тюмень");
        EXPECT_EQ(details.technician, "Сидоров С. С.");
        EXPECT_EQ(details.place, "Резервуар 12");
        EXPECT_EQ(details.laboratory, "ООО «Поверка», г. Омск");
        EXPECT_EQ(details.ambientTemperature, 21.5);
        EXPECT_EQ(details.ambientHumidity, 40);
        std::vector<SettingCorrection> corrections;
        EXPECT_EQ(store.ReadSettingText(kCertificateTechnicianValue, corrections),
                  c.kept ? "Сидоров С. С." : "Петров П. П.");
        EXPECT_EQ(store.ReadSettingText(kCertificateSignatoryValue, corrections),
                  c.kept ? "Главный метролог" : "");
        EXPECT_EQ(store.ReadSettingText(kCertificateLaboratoryValue, corrections),
                  c.kept ? "ООО «Поверка», г. Омск" : "ООО «Метролог», г. Тюмень");
    }
}

// A whole job as a technician works it. The gauge's stored span reads 0.22 % high: found at
// five weights, the largest is out of its tolerance. Calibrated at the same five weights at
// two temperatures, saved, and left within tolerance at three other weights; then the
// certificate. With DORVANE_JOB_DIR set, the certificate is kept there as job.pdf.
TEST_F(ChecksOnGauge, AWholeJobFromChecksAsFoundToTheCertificate)
{
    WriteBook({{{Weight("Г-500", 500), Weight("Г-1к-1", 1000), Weight("Г-1к-2", 1000),
                 Weight("Г-2к", 2000), Weight("Г-5к", 5000)}},
               {{1, 500, {"Г-500"}},
                {2, 1000, {"Г-1к-1"}},
                {4, 2000, {"Г-2к"}},
                {5, 2500, {"Г-2к", "Г-500"}},
                {6, 3000, {"Г-2к", "Г-1к-1"}},
                {8, 4000, {"Г-2к", "Г-1к-1", "Г-1к-2"}},
                {9, 4500, {"Г-2к", "Г-1к-1", "Г-1к-2", "Г-500"}},
                {10, 5000, {"Г-5к"}}}});
    InstallProfile({ProfileKind::Practice, {}, {}});
    settings.sigma_mult = 4;
    constexpr double kSpanHigh = 1.12e-3; // codes: the stored K1 too large by this much
    Open(
        [](GaugeStore& s)
        {
            const double zero = GaugePhysics::StrainCode(0, GaugePhysics::TemperatureCode(20));
            s.image.calibration.K1 = static_cast<float>(GaugePhysics::kK1 + kSpanHigh);
            s.image.calibration.K0 = static_cast<float>(GaugePhysics::kK0 - kSpanHigh * zero);
        });
    const std::vector<int> found = {2, 4, 6, 8, 10}; // 1000 ... 5000 g
    const std::vector<int> left = {1, 5, 9};         // 500, 2500, 4500 g

    CheckBox()->click();
    for (int k : found)
        Hang(k);
    dialog->grab(); // drawn once, as the technician sees it
    const QString shots = qEnvironmentVariable("DORVANE_JOB_DIR");
    if (!shots.isEmpty())
        dialog->grab().save(QDir(shots).filePath(QStringLiteral("job-as-found.png")));
    const CheckRun& asFound = dialog->FoundChecks();
    ASSERT_EQ(asFound.points.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(Judge(asFound.points[i], dialog->CheckTolerance(), 5000),
                  i == 4 ? Verdict::Fail : Verdict::Pass)
            << asFound.points[i].reference << " g: " << asFound.points[i].error;
    CheckBox()->click();

    Button(ids::kReset)->click();
    for (double celsius : {20.0, 40.0})
        for (int k : found)
            Hang(k, celsius);
    SaveAndConfirm();

    CheckBox()->click();
    for (int k : left)
        Hang(k);
    if (!shots.isEmpty())
        dialog->grab().save(QDir(shots).filePath(QStringLiteral("job-as-left.png")));
    ASSERT_EQ(dialog->LeftChecks().points.size(), 3u);
    EXPECT_EQ(Judge(dialog->LeftChecks(), dialog->CheckTolerance(), 4500), Verdict::Pass);

    chosen = shots.isEmpty() ? dir.filePath(QStringLiteral("job.pdf"))
                             : QDir(shots).filePath(QStringLiteral("job.pdf"));
    QFile::remove(chosen);
    DetailsAnswerer answerer({"Иванов И. И.", "Резервуар 7, НПС «Северная»", "ООО «Нефтепровод»",
                              "ООО «Метрология», г. Тюмень, ул. Мира, 5", "Петров П. П.", 21.5,
                              45});
    Button(ids::kCertificate)->click();
    ASSERT_EQ(answerer.offered.size(), 1u);
    ASSERT_FALSE(answerer.boxes.seen.empty());
    EXPECT_EQ(answerer.boxes.seen.back().text,
              Tr::tr(CalibDialog::kCertificateSavedFormat).arg(chosen));
    EXPECT_TRUE(QFile::exists(chosen));

    const CertificateInput input = dialog->MakeCertificateInput(
        {"Иванов И. И.", "Резервуар 7", "", "ООО «Метролог»", "", 21.5, 45});
    EXPECT_EQ(input.laboratory, "ООО «Метролог»");
    EXPECT_TRUE(input.calibrationMade);
    EXPECT_TRUE(input.simulated);
    EXPECT_EQ(input.foundChecks.points.size(), 5u);
    EXPECT_EQ(input.leftChecks.points.size(), 3u);
    EXPECT_EQ(input.weightsUsed.size(), 5u);
    EXPECT_EQ(input.intervalMonths, kDefaultCalibrationInterval);
    EXPECT_EQ(input.asLeft.points.size(), 10u);
}
