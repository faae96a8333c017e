// The calibration dialog's records against the simulated gauge: the certificate, offered once
// the gauge confirmed the save this dialog asked for, carrying the calibration the gauge held
// when the dialog opened and the one saved; and the live readings written to a CSV file, one
// line a new reading, closed whole however the dialog ends.

#include "core/Language.h"
#include "core/Profile.h"
#include "core/SettingsStore.h"
#include "calib/CalibrationSettings.h"
#include "calib/qt/CalibDialog.h"
#include "calib/qt/CalibDialogIds.h"
#include "calib/qt/LiveCsvFile.h"
#include "calib/qt/PointList.h"
#include "calib/qt/CertificateDetailsDialog.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "base/TextFormat.h"
#include "sim/SimulatedGauge.h"
#include "support/IsolatedTestApp.h"
#include "support/LinkUnderTest.h"
#include "support/MessageBoxAnswerer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <charconv>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::calib::ui;
using namespace dorvane::certificate;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::sim;
using namespace dorvane::test;
using namespace dorvane::widgets;

namespace
{
using namespace std::chrono_literals;
namespace ids = calib_ids;

// The application object, with the settings file and the documents folder in a folder of
// this test program's own.
QApplication& App()
{
    return IsolatedTestApp();
}

// Answers what comes up modally while it lives: the certificate's details with the given names
// (an empty one keeps what the dialog offered, which is kept), each message box as the shared
// answerer does (which keeps what each one said).
class Answerer : public QObject
{
public:
    Answerer(std::string technician, std::string place)
        : technician_(std::move(technician)), place_(std::move(place))
    {
        connect(&timer_, &QTimer::timeout, this, &Answerer::Answer);
        timer_.start(1);
    }

    MessageBoxAnswerer boxes;
    int technicianAsked = 0;
    std::vector<CertificateDetails> offered;

private:
    void Answer()
    {
        auto* asked = qobject_cast<CertificateDetailsDialog*>(QApplication::activeModalWidget());
        if (asked == nullptr || !asked->isVisible())
            return;
        ++technicianAsked;
        offered.push_back(asked->Details());
        const auto fill = [asked](int id, const std::string& text)
        {
            if (!text.empty())
                asked->findChild<QLineEdit*>(QString::number(id))
                    ->setText(QString::fromStdString(text));
        };
        fill(CertificateDetailsDialog::kTechnicianId, technician_);
        fill(CertificateDetailsDialog::kPlaceId, place_);
        SaveShot(asked, QStringLiteral("CertificateDetailsDialog"));
        asked->findChild<QPushButton*>(QString::number(CertificateDetailsDialog::kOkId))->click();
    }

    std::string technician_;
    std::string place_;
    QTimer timer_;
};

std::string PdfText(const QString& path)
{
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    EXPECT_TRUE(text.waitForFinished(60000)) << "pdftotext (poppler-utils) is needed";
    return text.readAllStandardOutput().toStdString();
}

std::vector<std::string> FileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::string all = file.readAll().toStdString();
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = all.find("\r\n"); at != std::string::npos; at = all.find("\r\n", from))
    {
        lines.push_back(all.substr(from, at - from));
        from = at + 2;
    }
    EXPECT_EQ(from, all.size()) << "the last line is whole";
    return lines;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields(1);
    for (char c : line)
    {
        if (c == ',')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

class RecordsOnGauge : public ::testing::Test, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        App();
        gauge.SetNoise(0);
        // Technician and place are asked for afresh in every test.
        const SettingsStore settings = SettingsStore::ProgramSettings();
        settings.WriteSettingText(kCertificateTechnicianValue, "");
        settings.WriteSettingText(kCertificatePlaceValue, "");
    }

    void TearDown() override
    {
        dialog.reset();
        link.reset();
        gauge.Stop();
    }

    void Open()
    {
        ASSERT_TRUE(gauge.Start()) << gauge.LastError();
        MakeLink();
        ASSERT_TRUE(ConnectAndRead());
        dialog = std::make_unique<CalibDialog>(
            *link, settings, [this](const std::string& line) { lines.push_back(line); }, nullptr,
            0);
        dialog->SetFileChooser(
            [this](const QString&, const QString& suggested, const QString&)
            {
                suggestions.push_back(suggested);
                return chosen;
            });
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
    QPushButton* Certificate() const { return Control<QPushButton>(ids::kCertificate); }
    QCheckBox* CsvBox() const { return Control<QCheckBox>(ids::kRecordCsv); }

    // Removes the first point and saves; the save's end is seen by the next tick.
    void RemoveFirstAndSave()
    {
        auto* list = Control<PointList>(ids::kPointList);
        list->selectRow(0);
        Control<QPushButton>(ids::kRemove)->click();
        Control<QPushButton>(ids::kSave)->click();
        ASSERT_TRUE(WaitUntil([this] { return !link->WritesPending(); }));
        ASSERT_TRUE(Idle());
        Tick();
    }

    CalibrationSettings settings;
    std::unique_ptr<CalibDialog> dialog;
    std::vector<std::string> lines;
    QTemporaryDir dir;
    QString chosen;
    std::vector<QString> suggestions;
};
} // namespace

TEST_F(RecordsOnGauge, CertificateOfAConfirmedSaveWithTheCalibrationFoundAtOpening)
{
    Open();
    const DeviceImage before = link->ImageCopy();
    ASSERT_TRUE(dialog->AsFound().known);
    EXPECT_FALSE(Certificate()->isEnabled()) << "nothing saved yet";
    RemoveFirstAndSave();
    ASSERT_EQ(link->LastCalibrationSave(), CalibrationSaveState::Confirmed);
    ASSERT_TRUE(Certificate()->isEnabled());

    chosen = dir.filePath(QStringLiteral("certificate.pdf"));
    Answerer answerer("Петров П. П.", "Резервуар 12");
    Certificate()->click();
    EXPECT_EQ(answerer.technicianAsked, 1);
    ASSERT_EQ(answerer.boxes.seen.size(), 1u);
    EXPECT_EQ(answerer.boxes.seen[0].text,
              QString::fromUtf8(CalibDialog::kCertificateSavedFormat).arg(chosen));
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_TRUE(suggestions[0].endsWith(".pdf"));
    EXPECT_TRUE(suggestions[0].contains("/Dorvane/Сертификат-E0E1019205-"))
        << suggestions[0].toStdString();

    const std::string text = PdfText(chosen);
    const DeviceImage after = link->ImageCopy();
    const auto has = [&text](const std::string& said)
    { EXPECT_NE(text.find(said), std::string::npos) << said; };
    has("Петров П. П.");
    has("Резервуар 12");
    has(kConfirmedByReadBack);
    has(FormatText("точек: %d", before.calibration.pointCount));
    has(FormatText("точек: %d", before.calibration.pointCount - 1));
    // The as-found points are the gauge's at opening, the first one included; the as-left
    // coefficients are those the gauge now holds.
    has(FormatText("%.4f", double(before.points[0].strainCode)));
    EXPECT_LT(text.find(FormatText("%.4f", double(before.points[0].strainCode))),
              text.find("(как оставлено)"));
    char k0[32];
    const auto end = std::to_chars(std::begin(k0), std::end(k0), after.calibration.K0);
    has("K0 = " + std::string(k0, end.ptr));
    EXPECT_EQ(text.find(FormatText("%.4f", double(before.points[0].strainCode)),
                        text.find("(как оставлено)")),
              std::string::npos)
        << "the removed point is not among those left";

    // Asked again for the next certificate, with the names kept in the settings offered.
    Certificate()->click();
    ASSERT_EQ(answerer.technicianAsked, 2);
    EXPECT_EQ(answerer.offered[1].technician, "Петров П. П.");
    EXPECT_EQ(answerer.offered[1].place, "Резервуар 12");
    std::vector<SettingCorrection> corrections;
    EXPECT_EQ(
        SettingsStore::ProgramSettings().ReadSettingText(kCertificateTechnicianValue, corrections),
        "Петров П. П.");
}

// A name too long to use (10 MB in the settings file) is asked for again rather than laid out
// for minutes; the answer takes its place.
TEST_F(RecordsOnGauge, ANameTooLongToUseIsAskedForAgain)
{
    Open();
    RemoveFirstAndSave();
    ASSERT_TRUE(Certificate()->isEnabled());
    const SettingsStore store = SettingsStore::ProgramSettings();
    store.WriteSettingText(kCertificateTechnicianValue, std::string(10'000'000, 'x'));
    store.WriteSettingText(kCertificatePlaceValue, "Резервуар 12");

    chosen = dir.filePath(QStringLiteral("certificate.pdf"));
    Answerer answerer("Сидоров С. С.", "Резервуар 12");
    Certificate()->click();
    EXPECT_EQ(answerer.technicianAsked, 1);
    ASSERT_EQ(answerer.boxes.seen.size(), 1u);
    EXPECT_EQ(answerer.boxes.seen[0].text,
              QString::fromUtf8(CalibDialog::kCertificateSavedFormat).arg(chosen));
    EXPECT_NE(PdfText(chosen).find("Сидоров С. С."), std::string::npos);
    std::vector<SettingCorrection> corrections;
    EXPECT_EQ(store.ReadSettingText(kCertificateTechnicianValue, corrections), "Сидоров С. С.");
    EXPECT_TRUE(corrections.empty());
}

// A save the gauge refused or did not keep offers no certificate.
TEST_F(RecordsOnGauge, NoCertificateWithoutAConfirmedSave)
{
    Open();
    gauge.SetResponseCode(7, kUntilOff, {HartCommand::WriteCalibrationBlock, 1});
    RemoveFirstAndSave();
    EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::NotConfirmed);
    EXPECT_FALSE(Certificate()->isEnabled());
    gauge.SetResponseCode(0, 0);
    gauge.SetFault(GaugeFault::KeepsOldValues, true, {HartCommand::WriteCalibrationBlock, 1});
    Control<QPushButton>(ids::kSave)->click();
    ASSERT_TRUE(WaitUntil([this] { return !link->WritesPending(); }));
    Tick();
    EXPECT_EQ(link->LastCalibrationSave(), CalibrationSaveState::NotConfirmed);
    EXPECT_FALSE(Certificate()->isEnabled());
    Certificate()->click(); // disabled: nothing is asked or written
    EXPECT_TRUE(suggestions.empty());
}

// The files offered for saving are named in the windows' language; what they hold stays
// Russian.
TEST_F(RecordsOnGauge, OfferedFileNamesInTheWindowsLanguage)
{
    Open();
    RemoveFirstAndSave();
    ASSERT_TRUE(Certificate()->isEnabled());
    struct Case
    {
        Language language;
        const char* certificate;
        const char* readings;
    };
    const Case cases[] = {
        {Language::Russian, "/Dorvane/Сертификат-E0E1019205-", "/Dorvane/Показания-"},
        {Language::English, "/Dorvane/Certificate-E0E1019205-", "/Dorvane/Readings-"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.readings);
        RemoveTranslators();
        if (c.language != Language::Russian)
        {
            ASSERT_TRUE(InstallTranslators(c.language));
        }
        suggestions.clear();
        Answerer answerer("Петров П. П.", "Резервуар 12");
        Certificate()->click(); // nothing chosen: nothing written
        CsvBox()->setChecked(true);
        ASSERT_EQ(suggestions.size(), 2u);
        EXPECT_TRUE(suggestions[0].contains(QString::fromUtf8(c.certificate)) &&
                    suggestions[0].endsWith(".pdf"))
            << suggestions[0].toStdString();
        EXPECT_TRUE(suggestions[1].contains(QString::fromUtf8(c.readings)) &&
                    suggestions[1].endsWith(".csv"))
            << suggestions[1].toStdString();
        EXPECT_TRUE(answerer.boxes.seen.empty());
    }
    RemoveTranslators();
}

TEST_F(RecordsOnGauge, LiveReadingsGoToTheCsvFileOneLineANewReading)
{
    settings.sigma_mult = 4;
    Open();
    chosen = dir.filePath(QStringLiteral("live.csv"));
    CsvBox()->setChecked(true);
    ASSERT_NE(dialog->CsvFile(), nullptr);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_TRUE(suggestions[0].contains("/Dorvane/Показания-")) << suggestions[0].toStdString();

    gauge.SetWeight(1234.5);
    Tick(); // finds nothing new since the link opened: no line
    struct Shown
    {
        std::string strain, weight;
    };
    std::vector<Shown> shown;
    for (int i = 0; i < 12; ++i)
    {
        Tick();
        shown.push_back({Control<QLineEdit>(ids::kStrainCode)->text().toStdString(),
                         Control<QLabel>(ids::kWeight)->text().toStdString()});
    }
    // The next tick takes the reading the last one asked for; ticks without a new reading
    // add nothing.
    gauge.SetFault(GaugeFault::Silence, true);
    for (int i = 0; i < 3; ++i)
        dialog->OnTimer();
    EXPECT_EQ(dialog->CsvFile()->Rows(), 13);

    std::vector<std::string> csv = FileLines(chosen);
    ASSERT_EQ(csv.size(), 14u);
    EXPECT_EQ(csv[0], std::string(kUtf8Mark) + kLiveCsvColumns);
    for (std::size_t i = 0; i < shown.size(); ++i)
    {
        SCOPED_TRACE(i);
        const std::vector<std::string> f = Fields(csv[i + 1]);
        ASSERT_EQ(f.size(), 12u);
        EXPECT_TRUE(
            QDateTime::fromString(QString::fromStdString(f[0]), Qt::ISODateWithMs).isValid())
            << f[0];
        EXPECT_EQ(f[1], shown[i].strain);
        EXPECT_EQ(FormatText("%.2f г", std::stod(f[4])), shown[i].weight);
        EXPECT_NEAR(std::stod(f[4]), 1234.5, 1.0);
        // 4 mA at 0 %, 20 mA at 100 %.
        EXPECT_NEAR(std::stod(f[7]), 4 + 0.16 * std::stod(f[5]), 1e-3);
        EXPECT_EQ(f[10], "e0 e1 01 92 05");
        EXPECT_EQ(f[11], "LT-101  ");
    }
    const std::vector<std::string> last = Fields(csv.back());
    EXPECT_EQ(last[8], dialog->StrainWindow().IsStable() ? "1" : "0");
    EXPECT_EQ(last[9], dialog->TempWindow().IsStable() ? "1" : "0");

    // Switched off: closed; switched on again into a folder: said, and the switch goes off.
    CsvBox()->setChecked(false);
    EXPECT_EQ(dialog->CsvFile(), nullptr);
    chosen = dir.path();
    Answerer answerer("", "");
    CsvBox()->setChecked(true);
    EXPECT_FALSE(CsvBox()->isChecked());
    ASSERT_EQ(answerer.boxes.seen.size(), 1u);
    EXPECT_TRUE(answerer.boxes.seen[0].text.startsWith("Запись показаний в CSV не начата"))
        << answerer.boxes.seen[0].text.toStdString();
}

// A termination signal ends the dialog through QDialog::done, past its own done(): the file is
// closed whole all the same.
TEST_F(RecordsOnGauge, CsvFileIsClosedWholeWhenTheProgramEndsTheDialog)
{
    Open();
    chosen = dir.filePath(QStringLiteral("ended.csv"));
    CsvBox()->setChecked(true);
    Tick();
    Tick();
    Tick();
    dialog->QDialog::done(QDialog::Rejected);
    EXPECT_EQ(dialog->CsvFile(), nullptr);
    EXPECT_FALSE(CsvBox()->isChecked());
    EXPECT_EQ(FileLines(chosen).size(), 3u); // the header, two readings
}

TEST_F(RecordsOnGauge, Pictures)
{
    Open();
    RemoveFirstAndSave();
    chosen = dir.filePath(QStringLiteral("shown.csv"));
    CsvBox()->setChecked(true);
    Tick();
    SaveShot(dialog.get(), QStringLiteral("CalibDialog_records"));
    // The new controls take room no other control has.
    for (QWidget* added : {static_cast<QWidget*>(Certificate()), static_cast<QWidget*>(CsvBox())})
    {
        for (QWidget* other : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        {
            if (other != added && other->isVisible())
            {
                EXPECT_FALSE(added->geometry().intersects(other->geometry()))
                    << added->objectName().toStdString() << " over "
                    << other->objectName().toStdString();
            }
        }
    }
}

// In practice the certificate and the readings are offered in the practice profile's documents
// folder, under names that say so.
TEST_F(RecordsOnGauge, PracticeOffersMarkedNamesInItsOwnFolder)
{
    Open();
    RemoveFirstAndSave();
    ASSERT_TRUE(Certificate()->isEnabled());
    const QString practice = dir.filePath("practice");
    InstallProfile(ProfileIn(ProfileKind::Practice, practice));
    {
        Answerer answerer("Петров П. П.", "Резервуар 12");
        Certificate()->click(); // nothing chosen: nothing written
        CsvBox()->setChecked(true);
    }
    InstallProfile({});
    ASSERT_EQ(suggestions.size(), 2u);
    const QString folder = practice + "/Documents/Dorvane/";
    EXPECT_TRUE(suggestions[0].startsWith(folder + "ИМИТАЦИЯ-Сертификат-E0E1019205-"))
        << suggestions[0].toStdString();
    EXPECT_TRUE(suggestions[1].startsWith(folder + "ИМИТАЦИЯ-Показания-"))
        << suggestions[1].toStdString();
}
