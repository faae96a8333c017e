#include "core/CalibrationSettings.h"
#include "core/SettingsStore.h"
#include "link/HartLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::link;

namespace
{

class SettingsStoreTest : public ::testing::Test
{
protected:
    QTemporaryDir dir_;
    int files_ = 0;

    // Every store gets a file of its own, so no QSettings cache of an earlier file is reused.
    SettingsStore FreshStore(const QByteArray& content = {})
    {
        const QString path = dir_.filePath(QStringLiteral("store%1.ini").arg(files_++));
        if (!content.isNull())
        {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        return SettingsStore(path);
    }

    static QByteArray Raw(const SettingsStore& store)
    {
        QFile file(store.FilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

} // namespace

TEST_F(SettingsStoreTest, CleanAccountGivesDefaults)
{
    const SettingsStore store = FreshStore();
    EXPECT_EQ(store.ReadSettingInt(HartLink::kPortSetting), 0);
    EXPECT_EQ(store.ReadSettingInt(HartLink::kAddressSetting), 0);
    CalibrationSettings settings;
    settings.sigma_mult = 9.0f;
    settings.grad_level[3] = 1.0f;
    store.LoadCalibrationSettings(settings);
    EXPECT_EQ(settings.sigma_mult, 3.0f);
    for (int i = 0; i < kGradLevelCount; ++i)
        EXPECT_EQ(settings.grad_level[static_cast<std::size_t>(i)], i * 500.0f);
}

TEST_F(SettingsStoreTest, RealsAreStoredAsFixedSixDigitText)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {3.0, "3.000000"},
        {500.0, "500.000000"},
        {1234.5678, "1234.567800"},
        {static_cast<double>(1234.56789f), "1234.567871"}, // the float nearest to the typed value
        {-0.125, "-0.125000"},
        {12345678.0, "12345678.000000"},
    };
    for (const Case& c : cases)
    {
        const SettingsStore store = FreshStore();
        store.WriteSettingReal(kSigmaMultValue, c.value);
        EXPECT_TRUE(Raw(store).contains(QByteArray("sigma_mult=") + c.text + '\n'))
            << Raw(store).data();
        EXPECT_DOUBLE_EQ(SettingsStore(store.FilePath()).ReadSettingReal(kSigmaMultValue, -1.0),
                         std::stod(c.text));
    }
}

// Stored text as it may stand in the file (hand-edited or from an older writer). An unquoted
// comma makes QSettings return a list; the value must still read as its leading number.
TEST_F(SettingsStoreTest, RealsReadAsLeadingNumberOfStoredText)
{
    const double kDefault = 7.0;
    struct Case
    {
        const char* stored; // the INI line's value part; nullptr = no such value
        double expected;
    };
    const Case cases[] = {
        {nullptr, kDefault}, {"", kDefault},
        {"2.5", 2.5},        {"2,5", 2.0},
        {"\"2,5\"", 2.0},    {"2.5, 7", 2.5},
        {",5", 0.0},         {"abc", 0.0},
        {"3.5abc", 3.5},     {"1e3", 1000.0},
        {"\"  2\"", 2.0},    {"-1.25e-1", -0.125},
        {"0x10", 0.0},       {"@ByteArray(3.5)", kDefault},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        QByteArray content = "[General]\nShortAddress=1\n";
        if (c.stored)
            content += QByteArray("sigma_mult=") + c.stored + "\n";
        EXPECT_DOUBLE_EQ(FreshStore(content).ReadSettingReal(kSigmaMultValue, kDefault),
                         c.expected);
    }
}

TEST_F(SettingsStoreTest, IntegersReadOnlyFromWholeNumbers)
{
    struct Case
    {
        const char* stored;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"5", 5},   {"-3", -3}, {"4294967295", -1}, {"4294967296", 0}, {"abc", 0},
        {"3.5", 0}, {"1,2", 0}, {"\" 7 \"", 7},     {"", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        const SettingsStore store = FreshStore(QByteArray("[General]\nComPort=") + c.stored + "\n");
        EXPECT_EQ(store.ReadSettingInt(HartLink::kPortSetting), c.expected);
    }

    const SettingsStore store = FreshStore();
    store.WriteSettingInt(HartLink::kPortSetting, 1003);
    store.WriteSettingInt(HartLink::kAddressSetting, 15);
    EXPECT_TRUE(Raw(store).contains("ComPort=1003\n"));
    EXPECT_EQ(SettingsStore(store.FilePath()).ReadSettingInt(HartLink::kPortSetting), 1003);
    EXPECT_EQ(SettingsStore(store.FilePath()).ReadSettingInt(HartLink::kAddressSetting), 15);
}

TEST_F(SettingsStoreTest, CalibrationSettingsRoundTrip)
{
    const SettingsStore store = FreshStore();
    CalibrationSettings saved;
    saved.sigma_mult = 2.5f;
    for (int i = 0; i < kGradLevelCount; ++i)
        saved.grad_level[static_cast<std::size_t>(i)] = 1234.5678f + static_cast<float>(i);
    store.SaveCalibrationSettings(saved);
    EXPECT_TRUE(Raw(store).contains("grad_level_19=1253.567749\n")) << Raw(store).data();

    CalibrationSettings loaded;
    SettingsStore(store.FilePath()).LoadCalibrationSettings(loaded);
    EXPECT_EQ(loaded.sigma_mult, saved.sigma_mult);
    EXPECT_EQ(loaded.grad_level, saved.grad_level);

    EXPECT_EQ(GradLevelValueName(7), "grad_level_7");
    // One weight stored as something that is not text keeps only that weight at its default.
    CalibrationSettings partly;
    FreshStore("[General]\ngrad_level_7=@ByteArray(1)\ngrad_level_8=1\n")
        .LoadCalibrationSettings(partly);
    EXPECT_EQ(partly.grad_level[7], 3500.0f);
    EXPECT_EQ(partly.grad_level[8], 1.0f);
}

// Values a hand or another program may have left in the file that make no sense to the
// calibration: each keeps its default and is named with what stands in the file and what is
// used. A negative weight is a weight (the settings dialog takes it), a zero sigma is not.
TEST_F(SettingsStoreTest, CalibrationValuesThatMakeNoSenseKeepTheirDefaults)
{
    struct Case
    {
        const char* line;   // one line of the file
        const char* stored; // as named in the correction; nullptr: the value is used
        float sigma;
        float weight1;
        float weight19;
    };
    const Case cases[] = {
        {"sigma_mult=nan", "nan", 3.0f, 500.0f, 9500.0f},
        {"sigma_mult=inf", "inf", 3.0f, 500.0f, 9500.0f},
        {"sigma_mult=1e999", "1e999", 3.0f, 500.0f, 9500.0f},
        {"sigma_mult=1e39", "1e39", 3.0f, 500.0f, 9500.0f}, // finite, but not as a single
        {"sigma_mult=0", "0", 3.0f, 500.0f, 9500.0f},
        {"sigma_mult=-2", "-2", 3.0f, 500.0f, 9500.0f},
        {"sigma_mult=abc", "abc", 3.0f, 500.0f, 9500.0f},
        {"sigma_mult=0.5", nullptr, 0.5f, 500.0f, 9500.0f},
        {"grad_level_1=1e999", "1e999", 3.0f, 500.0f, 9500.0f},
        {"grad_level_1=-inf", "-inf", 3.0f, 500.0f, 9500.0f},
        {"grad_level_1=nan", "nan", 3.0f, 500.0f, 9500.0f},
        {"grad_level_19=-1e39", "-1e39", 3.0f, 500.0f, 9500.0f},
        {"grad_level_1=-20", nullptr, 3.0f, -20.0f, 9500.0f},
        {"grad_level_19=0", nullptr, 3.0f, 500.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        const SettingsStore store = FreshStore(QByteArray("[General]\n") + c.line + "\n");
        CalibrationSettings settings;
        const std::vector<SettingCorrection> corrections = store.LoadCalibrationSettings(settings);
        EXPECT_EQ(settings.sigma_mult, c.sigma);
        EXPECT_EQ(settings.grad_level[1], c.weight1);
        EXPECT_EQ(settings.grad_level[19], c.weight19);
        if (c.stored == nullptr)
        {
            EXPECT_TRUE(corrections.empty());
            continue;
        }
        ASSERT_EQ(corrections.size(), 1u);
        const std::string line = c.line;
        EXPECT_EQ(corrections[0].name, line.substr(0, line.find('=')));
        EXPECT_EQ(corrections[0].stored, c.stored);
        const std::string used = corrections[0].name == "sigma_mult"     ? "3"
                                 : corrections[0].name == "grad_level_1" ? "500"
                                                                         : "9500";
        EXPECT_EQ(corrections[0].used, used);
    }

    // Each one is said with the file, the value as it stands there, the rule and what is used.
    const SettingsStore store =
        FreshStore("[General]\nsigma_mult=nan\ngrad_level_1=1e999\ngrad_level_2=600\n");
    CalibrationSettings settings;
    const std::vector<SettingCorrection> corrections = store.LoadCalibrationSettings(settings);
    ASSERT_EQ(corrections.size(), 2u);
    const std::string file = store.FilePath().toStdString();
    EXPECT_EQ(corrections[0].Text(file),
              "Файл настроек " + file +
                  ": значение sigma_mult=nan не подходит (точность должна быть конечным числом "
                  "больше 0), используется 3");
    EXPECT_EQ(corrections[1].Text(file),
              "Файл настроек " + file +
                  ": значение grad_level_1=1e999 не подходит (вес в граммах должен быть конечным "
                  "числом), используется 500");
    EXPECT_EQ(settings.grad_level[2], 600.0f);
    // Together, for a window: one line however many there are.
    EXPECT_EQ(CorrectionsText(corrections, file),
              "Файл настроек " + file +
                  ": не подходят и не используются значения sigma_mult=nan (используется 3), "
                  "grad_level_1=1e999 (используется 500)");
    EXPECT_EQ(CorrectionsText({corrections[1]}, file), corrections[1].Text(file));
    EXPECT_EQ(CorrectionsText({}, file), "");
}

// The port and the polling address as the link reads them: a polling address outside 0..63 or
// a port number of no serial device family is not used; 0 is, and it is said.
TEST_F(SettingsStoreTest, LinkSettingsOutOfTheirRangeReadAsZero)
{
    struct Case
    {
        const char* name;
        const char* stored;
        std::uint32_t expected;
        bool corrected;
    };
    const Case cases[] = {
        {HartLink::kAddressSetting, "-5", 0, true},
        {HartLink::kAddressSetting, "64", 0, true},
        {HartLink::kAddressSetting, "4294967295", 0, true},
        {HartLink::kAddressSetting, "63", 63, false},
        {HartLink::kAddressSetting, "abc", 0, false}, // not a number: read as absent
        {HartLink::kPortSetting, "-5", 0, true},
        {HartLink::kPortSetting, "5001", 0, true},
        {HartLink::kPortSetting, "5000", 5000, false},
        {HartLink::kPortSetting, "1001", 1001, false},
        {HartLink::kPortSetting, "0", 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "=" + c.stored);
        const SettingsStore store =
            FreshStore(QByteArray("[General]\n") + c.name + "=" + c.stored + "\n");
        std::vector<SettingCorrection> corrections;
        EXPECT_EQ(store.ReadLinkSetting(c.name, corrections), c.expected);
        ASSERT_EQ(corrections.size(), c.corrected ? 1u : 0u);
        if (!c.corrected)
            continue;
        EXPECT_EQ(corrections[0].name, c.name);
        EXPECT_EQ(corrections[0].stored, c.stored);
        EXPECT_EQ(corrections[0].used, "0");
    }

    std::vector<SettingCorrection> corrections;
    const SettingsStore store = FreshStore("[General]\nShortAddress=-5\n");
    store.ReadLinkSetting(HartLink::kAddressSetting, corrections);
    ASSERT_EQ(corrections.size(), 1u);
    EXPECT_EQ(corrections[0].Text("settings.ini"),
              "Файл настроек settings.ini: значение ShortAddress=-5 не подходит (адрес опроса "
              "должен быть от 0 до 63), используется 0");
}

// Texts (a technician's name, a place) are used up to 200 characters; a longer one is said and
// not used, the file left as it is.
TEST_F(SettingsStoreTest, TextsOverTheirLimitAreSaidAndNotUsed)
{
    const std::string cyrillic200 = []
    {
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "Ж"; // two bytes each: the limit counts characters
        return text;
    }();
    struct Case
    {
        const char* what;
        std::string stored;
        bool used;
    };
    const Case cases[] = {
        {"absent", "", true},
        {"a name", "Иванов И. И.", true},
        {"200 characters", std::string(200, 'a'), true},
        {"200 Cyrillic characters (400 bytes)", cyrillic200, true},
        {"201 characters", std::string(201, 'a'), false},
        {"201 Cyrillic characters", cyrillic200 + "Ж", false},
        {"10 million characters", std::string(10'000'000, 'x'), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SettingsStore store = FreshStore(QByteArray("[General]\nCertificateTechnician=") +
                                               QByteArray::fromStdString(c.stored) + "\n");
        std::vector<SettingCorrection> corrections;
        const std::string read = store.ReadSettingText(kCertificateTechnicianValue, corrections);
        EXPECT_EQ(read, c.used ? c.stored : std::string());
        ASSERT_EQ(corrections.size(), c.used ? 0u : 1u);
        if (c.used)
            continue;
        EXPECT_EQ(corrections[0].name, kCertificateTechnicianValue);
        // The message shows the beginning of the value, not all of it.
        EXPECT_LT(corrections[0].stored.size(), 100u);
        const std::string text = corrections[0].Text("settings.ini");
        for (const char* part : {"значение CertificateTechnician=", "(текст длиннее 200 знаков)"})
            EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    }
}

TEST_F(SettingsStoreTest, ProfileHoldsProgressWindowPosition)
{
    const SettingsStore profile = FreshStore();
    EXPECT_EQ(profile.GetProfileInt(kProgressSection, kProgressXEntry, -1), -1);
    EXPECT_EQ(profile.GetProfileInt(kProgressSection, kProgressYEntry, -1), -1);
    profile.WriteProfileInt(kProgressSection, kProgressXEntry, 120);
    profile.WriteProfileInt(kProgressSection, kProgressYEntry, -5);
    EXPECT_TRUE(Raw(profile).contains("[Settings]\nX=120\nY=-5\n")) << Raw(profile).data();
    EXPECT_EQ(
        SettingsStore(profile.FilePath()).GetProfileInt(kProgressSection, kProgressXEntry, -1),
        120);
    EXPECT_EQ(
        SettingsStore(profile.FilePath()).GetProfileInt(kProgressSection, kProgressYEntry, -1), -5);
}

TEST(SettingsLocation, PerUserFilesNamedAfterOrganisationAndApplication)
{
    // Only the names are looked at; nothing is read from or written to the user's files.
    EXPECT_TRUE(SettingsStore::ProgramSettings().FilePath().endsWith("/Halmic/DorvaneWin.ini"));
    EXPECT_TRUE(SettingsStore::ApplicationProfile().FilePath().endsWith(
        "/Kalvost/core_SettingsStore_test.ini"))
        << SettingsStore::ApplicationProfile().FilePath().toStdString();
}

TEST(CalibrationSettingsHolder, DefaultsUntilOneIsInstalled)
{
    EXPECT_EQ(InstalledCalibrationSettings().sigma_mult, 3.0f);
    CalibrationSettings mine;
    mine.sigma_mult = 4.0f;
    InstallCalibrationSettings(&mine);
    EXPECT_EQ(&InstalledCalibrationSettings(), &mine);
    InstallCalibrationSettings(nullptr);
    EXPECT_EQ(InstalledCalibrationSettings().grad_level[19], 9500.0f);
}
