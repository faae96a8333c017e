#pragma once

#include "calib/CalibrationSettings.h"
#include "calib/CheckRun.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane::core
{

// A value of the settings file that was not used because it makes no sense (not a finite
// number, out of its range): what stands in the file and what was used instead.
struct SettingCorrection
{
    std::string name;   // "ShortAddress"
    std::string stored; // the text in the file: "-5"
    std::string rule; // what the value must be: "адрес опроса должен быть от 0 до 63"
    std::string used; // the value used instead: "0"
    // "Файл настроек <file>: значение ShortAddress=-5 не подходит (адрес опроса должен быть
    // от 0 до 63), используется 0"
    std::string Text(const std::string& filePath) const;
};

// Several corrections in one text, for a window: the one correction's Text, or "Файл настроек
// <file>: не подходят и не используются значения sigma_mult=nan (используется 3),
// grad_level_1=1e999 (используется 500)". Empty for none.
std::string CorrectionsText(const std::vector<SettingCorrection>& corrections,
                            const std::string& filePath);

// Per-user settings in an INI file (the installed profile's, core/Profile.h: the XDG config
// folder for the real one). Each call opens the file, does its one access and closes it again,
// so nothing is held between calls and every write is on disk when the call returns. Write failures are reported by the result and ignored by callers:
// the run-time value stays in effect.
class SettingsStore
{
public:
    // "Halmic"/"DorvaneWin": port, polling address and the calibration settings.
    static SettingsStore ProgramSettings();
    // "Kalvost"/<executable's name>: the per-application profile (progress window position).
    static SettingsStore ApplicationProfile();

    // A store in the given INI file (tests use a temporary one).
    explicit SettingsStore(QString iniFilePath);

    const QString& FilePath() const { return filePath_; }

    // 0 when the value is absent or is not a whole 32-bit number.
    std::int32_t ReadSettingInt(std::string_view name) const;
    bool WriteSettingInt(std::string_view name, std::int32_t value) const;

    // Reals are kept as "%f" text. Absent, empty or non-text values give defaultValue; text
    // without a leading number gives 0.0; otherwise its longest leading number ("C" rules,
    // so "2,5" reads as 2).
    double ReadSettingReal(std::string_view name, double defaultValue) const;
    bool WriteSettingReal(std::string_view name, double value) const;

    // A text value (UTF-8) of at most kSettingTextLimit characters; "" when it is absent or
    // not text. A longer one is not used: "" and it is added to corrections (a name typed
    // once is never that long; a huge one would only slow down whatever shows it).
    std::string ReadSettingText(std::string_view name,
                                std::vector<SettingCorrection>& corrections) const;
    bool WriteSettingText(std::string_view name, const std::string& utf8) const;

    // "ComPort" or "ShortAddress" as the link reads it. A port number in no family of serial
    // devices (link/PortNames.h) or a polling address outside 0..63 gives 0 (no port, address
    // 0), and is added to corrections.
    std::uint32_t ReadLinkSetting(std::string_view name,
                                  std::vector<SettingCorrection>& corrections) const;

    // The calibration settings: defaults first, then "sigma_mult" and each "grad_level_%d"
    // read with its default. A sigma multiplier that is not a finite number above 0, or a
    // weight that is not a finite number (as a single), keeps its default; each such value is
    // returned.
    std::vector<SettingCorrection>
    LoadCalibrationSettings(calib::CalibrationSettings& settings) const;
    // "sigma_mult" first, then the weights in index order, every one tried; false when any
    // of them could not be written.
    bool SaveCalibrationSettings(const calib::CalibrationSettings& settings) const;

    // Integers in a section (group) of the store, as in the per-application profile.
    int GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const;
    bool WriteProfileInt(std::string_view section, std::string_view entry, int value) const;

private:
    QString filePath_;
};

inline constexpr const char* kSettingsOrganisation = "Halmic";
inline constexpr const char* kSettingsApplication = "DorvaneWin";
inline constexpr const char* kProfileOrganisation = "Kalvost";

// The port and polling address are kept under the link's names, HartLink::kPortSetting
// ("ComPort") and HartLink::kAddressSetting ("ShortAddress"); the program reads them at start
// and saves them at exit (app/main.cpp), the client only reads them.
inline constexpr const char* kSigmaMultValue = "sigma_mult";
inline constexpr const char* kGradLevelValueFormat = "grad_level_%d";
std::string GradLevelValueName(int index); // "grad_level_<index>"

// The longest text value read from the settings, in characters.
inline constexpr int kSettingTextLimit = 200;

// Who made the last calibration certificate, where and for whom: offered again the next time
// (and asked every time).
inline constexpr const char* kCertificateTechnicianValue = "CertificateTechnician";
inline constexpr const char* kCertificatePlaceValue = "CertificatePlace";
inline constexpr const char* kCertificateCustomerValue = "CertificateCustomer";
// The organisation that calibrates and issues the certificate: its name and address.
inline constexpr const char* kCertificateLaboratoryValue = "CertificateLaboratory";
// Who authorises the certificates; "" leaves a line to sign on.
inline constexpr const char* kCertificateSignatoryValue = "CertificateSignatory";

// The checks' tolerance and decision rule, and the calibration interval the certificate gives.
inline constexpr const char* kToleranceModeValue = "ToleranceMode"; // "percent" or "grams"
inline constexpr const char* kToleranceValue = "Tolerance";         // % or grams, above 0
inline constexpr const char* kToleranceGuardBandValue = "ToleranceGuardBand"; // 0 or 1
inline constexpr const char* kCalibrationIntervalValue = "CalibrationIntervalMonths";
inline constexpr int kDefaultCalibrationInterval = 12; // months
inline constexpr int kLongestCalibrationInterval = 120;

// The tolerance kept in the settings; calib::Tolerance's defaults for what is absent or makes
// no sense (an unknown mode, a value that is not a finite number above 0).
calib::Tolerance ReadTolerance(const SettingsStore& store);
bool WriteTolerance(const SettingsStore& store, const calib::Tolerance& tolerance);
// 0..kLongestCalibrationInterval months; kDefaultCalibrationInterval when absent or out of range.
int ReadCalibrationInterval(const SettingsStore& store);
bool WriteCalibrationInterval(const SettingsStore& store, int months);

// The progress window's position in the per-application profile; -1 when absent.
inline constexpr const char* kProgressSection = "Settings";
inline constexpr const char* kProgressXEntry = "X";
inline constexpr const char* kProgressYEntry = "Y";

} // namespace dorvane::core
