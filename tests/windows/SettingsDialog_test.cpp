// The settings dialog on the program-wide settings and the program's INI file (in the test
// program's own configuration folder): what it shows, what OK stores and in which text, the
// comma, refusals and Cancel.

#include "core/CalibrationSettings.h"
#include "core/SettingsStore.h"
#include "windows/SettingsDialog.h"
#include "support/QtTestSupport.h"
#include "widgets/ControlIds.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <memory>

using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{

// The fixture installs its own CalibrationSettings as the program-wide settings and deletes the
// INI file around each test, so every test starts from defaults and no file.
class SettingsDialogTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        QFile::remove(store.FilePath());
        // The dialog works on the installed settings, so changes it accepts show up in `settings`.
        InstallCalibrationSettings(&settings);
    }

    void TearDown() override
    {
        // The dialog is destroyed before the settings it works on are uninstalled.
        dialog.reset();
        InstallCalibrationSettings(nullptr);
        QFile::remove(store.FilePath());
    }

    // As the main window opens it: the program-wide settings and store.
    void Open()
    {
        // The dialog is built with no arguments, so it takes the program-wide settings and store,
        // as the main window does.
        dialog = std::make_unique<SettingsDialog>();
        dialog->show();
    }

    QLineEdit* Field(int id) { return FindControl<QLineEdit>(dialog.get(), id); }
    QLineEdit* Weight(int index) { return Field(SettingsDialog::GradLevelId(index)); }
    void Click(int id) { FindControl<QPushButton>(dialog.get(), id)->click(); }

    // The file's key=value lines as they stand.
    std::map<QString, QString> FileValues()
    {
        std::map<QString, QString> values;
        QFile file(store.FilePath());
        // A missing file gives an empty map.
        if (!file.open(QIODevice::ReadOnly))
            return values;
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        for (const QString& line : lines)
        {
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // eq > 0 skips lines without '=' and lines that start with it, so section headers and
            // blank lines add nothing.
            if (eq > 0)
                values[line.left(eq)] = line.mid(eq + 1);
        }
        return values;
    }

    CalibrationSettings settings;
    // This is the same store the dialog writes to; its path lies in the test's own configuration
    // folder.
    const SettingsStore store = SettingsStore::ProgramSettings();
    std::unique_ptr<SettingsDialog> dialog;
};

TEST_F(SettingsDialogTest, StoreIsTheProgramsIniFileInTheUsersConfigFolder)
{
    EXPECT_EQ(store.FilePath(), TestConfigFolder() + QStringLiteral("/Halmic/DorvaneWin.ini"));
}

TEST_F(SettingsDialogTest, OkWithoutEditsRewritesAll21ValuesAsFixedText)
{
    // Values six significant digits would round (3996.61, 2.71828) come back as they were.
    settings.grad_level[5] = 3996.6072f;
    settings.sigma_mult = 2.718282f;
    const CalibrationSettings before = settings;
    Open();
    SaveShot(dialog.get(), QStringLiteral("SettingsDialog"));
    EXPECT_EQ(Field(SettingsDialog::kSigmaMultId)->text(), QStringLiteral("2.718282"));
    EXPECT_EQ(Weight(0)->text(), QStringLiteral("0"));
    EXPECT_EQ(Weight(5)->text(), QStringLiteral("3996.6072"));
    EXPECT_EQ(Weight(19)->text(), QStringLiteral("9500"));

    Click(kIdOk);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);
    // bit_cast compares the exact bits, so even a change in the last place of the float fails the
    // test.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(settings.sigma_mult),
              std::bit_cast<std::uint32_t>(before.sigma_mult));
    for (int i = 0; i < kGradLevelCount; ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(settings.grad_level[static_cast<std::size_t>(i)]),
                  std::bit_cast<std::uint32_t>(before.grad_level[static_cast<std::size_t>(i)]))
            << i;
    const auto values = FileValues();
    // 21 is sigma_mult plus the 20 weights grad_level_0 to grad_level_19.
    EXPECT_EQ(values.size(), 21u);
    EXPECT_EQ(values.at(QStringLiteral("sigma_mult")), QStringLiteral("2.718282"));
    for (int i = 0; i < kGradLevelCount; ++i)
        EXPECT_EQ(values.at(QStringLiteral("grad_level_%1").arg(i)),
                  i == 5 ? QStringLiteral("3996.607178") : QStringLiteral("%1.000000").arg(i * 500))
            << i;
}

TEST_F(SettingsDialogTest, EditedValuesRoundTripThroughTheFile)
{
    Open();
    // The comma is taken as the decimal point. The value " 1e4\t" below checks that surrounding
    // whitespace and exponent form are both accepted.
    Field(SettingsDialog::kSigmaMultId)->setText(QStringLiteral("2,5")); // comma as the point
    Weight(3)->setText(QStringLiteral("1234.56789"));
    Weight(10)->setText(QStringLiteral("-20"));
    Weight(19)->setText(QStringLiteral(" 1e4\t"));
    Click(kIdOk);
    ASSERT_EQ(dialog->result(), QDialog::Accepted);

    // The run-time values change at once; the file holds the same floats as "%f" text.
    EXPECT_EQ(settings.sigma_mult, 2.5f);
    EXPECT_EQ(settings.grad_level[3], 1234.56789f);
    EXPECT_EQ(settings.grad_level[10], -20.0f);
    EXPECT_EQ(settings.grad_level[19], 10000.0f);
    const auto values = FileValues();
    EXPECT_EQ(values.at(QStringLiteral("sigma_mult")), QStringLiteral("2.500000"));
    // As a float, 1234.56789 is written by "%f" as 1234.567871. On reopening it is shown as
    // "1234.5679".
    EXPECT_EQ(values.at(QStringLiteral("grad_level_3")), QStringLiteral("1234.567871"));
    EXPECT_EQ(values.at(QStringLiteral("grad_level_10")), QStringLiteral("-20.000000"));
    EXPECT_EQ(values.at(QStringLiteral("grad_level_19")), QStringLiteral("10000.000000"));

    // The next run loads what was stored, and the next opening shows each float with the
    // fewest digits that read back to it.
    CalibrationSettings loaded;
    store.LoadCalibrationSettings(loaded);
    EXPECT_EQ(loaded.sigma_mult, settings.sigma_mult);
    EXPECT_EQ(loaded.grad_level, settings.grad_level);
    Open();
    EXPECT_EQ(Field(SettingsDialog::kSigmaMultId)->text(), QStringLiteral("2.5"));
    EXPECT_EQ(Weight(3)->text(), QStringLiteral("1234.5679"));
    EXPECT_EQ(Weight(10)->text(), QStringLiteral("-20"));
}

TEST_F(SettingsDialogTest, RefusedFieldOrCancelLeavesSettingsAndFileAsTheyWere)
{
    store.WriteSettingReal("sigma_mult", 4.0);
    settings.sigma_mult = 4.0f;
    const CalibrationSettings before = settings;
    const auto fileBefore = FileValues();

    struct Case
    {
        int field;
        const char* text;
    };
    const int weight7 = SettingsDialog::GradLevelId(7);
    // Each text is refused: letters, an empty field, nan, infinity, 1e40 (beyond the float range),
    // an inner space, a unit after the number, and words after the sigma value.
    const Case cases[] = {{weight7, "abc"},   {weight7, ""},
                          {weight7, "nan"},   {weight7, "-inf"},
                          {weight7, "1e40"},  {weight7, "4 000"},
                          {weight7, "500 г"}, {SettingsDialog::kSigmaMultId, "2,5 сигмы"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Open();
        // Valid values are set in both fields first, so only c.field is wrong. The 5 in sigma_mult
        // must still not be taken.
        Field(SettingsDialog::kSigmaMultId)->setText(QStringLiteral("5"));
        Weight(7)->setText(QStringLiteral("100"));
        Field(c.field)->setText(QString::fromUtf8(c.text));
        {
            // Only the "abc" case saves a screenshot of the message box; the others pass an empty
            // name.
            MessageBoxAnswerer answerer(std::string_view(c.text) == "abc"
                                            ? QStringLiteral("SettingsDialog_refusal")
                                            : QString());
            Click(kIdOk);
            ASSERT_EQ(answerer.seen.size(), 1u);
            EXPECT_EQ(answerer.seen[0].text, QStringLiteral("Введите число."));
        }
        EXPECT_TRUE(dialog->isVisible());
        // After a refusal, the focus moves to the field that was refused.
        EXPECT_EQ(dialog->focusWidget(), Field(c.field));
        EXPECT_EQ(settings.sigma_mult, before.sigma_mult) << "nothing taken before all pass";
        EXPECT_EQ(FileValues(), fileBefore);

        Click(kIdCancel);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(settings.sigma_mult, before.sigma_mult);
        EXPECT_EQ(settings.grad_level, before.grad_level);
        EXPECT_EQ(FileValues(), fileBefore);
    }
}

// A settings file that cannot be written (here a folder stands in its place): the values hold
// for this run, and the user is told they were not saved.
TEST_F(SettingsDialogTest, ASaveThatFailsIsSaid)
{
    // A folder created at the INI file's path makes the write fail.
    ASSERT_TRUE(QDir().mkpath(store.FilePath()));
    Open();
    Weight(2)->setText(QStringLiteral("321"));
    {
        MessageBoxAnswerer answerer(QStringLiteral("SettingsDialog_saveFailed"));
        Click(kIdOk);
        ASSERT_EQ(answerer.seen.size(), 1u);
        EXPECT_TRUE(answerer.seen[0].text.startsWith(QStringLiteral("Настройки не удалось записать")))
            << answerer.seen[0].text.toStdString();
    }
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(settings.grad_level[2], 321.0f);
    // The folder is removed here, since QFile::remove in TearDown does not delete a folder.
    QDir(store.FilePath()).removeRecursively();
}

} // namespace
