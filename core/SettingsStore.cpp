/*
 * Reads and writes named values in one INI file through QSettings, opening a fresh QSettings on
 * the file for each read or write, so nothing is cached between calls and each write is synced at
 * once. Values are stored as text; the readers take strings, comma-split lists and integer
 * variants, and fall back to zero or to a default for anything else. Readers that enforce a rule
 * record the value they rejected as a SettingCorrection, and CorrectionsText turns a batch of
 * these into one message. Both stores take their file from the installed profile, so the profile
 * must be installed before either is made.
 */
#include "core/SettingsStore.h"

#include "base/NumberText.h"
#include "core/Profile.h"
#include "link/FrameLimits.h"
#include "link/HartLink.h"
#include "link/PortNames.h"
#include "base/TextFormat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <filesystem>
#include <optional>

namespace dorvane::core
{

namespace
{

QString Key(std::string_view name)
{
    // The explicit length means a string_view that is not null-terminated still converts
    // correctly.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString ProfileKey(std::string_view section, std::string_view entry)
{
    // QSettings reads "/" as a group separator, so this key names the entry inside the [section]
    // group of the INI file.
    return Key(section) + QLatin1Char('/') + Key(entry);
}

// The stored value as text. An unquoted comma in an INI value makes QSettings hand back a
// list; joining it again gives the text as it stands in the file. Other kinds of value
// (@ByteArray, @Variant, ...) are not text.
std::optional<QString> StoredText(const QVariant& value)
{
    switch (value.typeId())
    {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return value.toStringList().join(QLatin1Char(','));
    default:
        return std::nullopt;
    }
}

std::optional<std::int32_t> StoredInt(const QVariant& value)
{
    // Integer variants are turned back into text and given to the same ParseInt32Text as stored
    // text, so both kinds are accepted or rejected by one rule.
    switch (value.typeId())
    {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return base::ParseInt32Text(value.toString().toStdString());
    default:
        if (const auto text = StoredText(value))
            return base::ParseInt32Text(text->toStdString());
        return std::nullopt;
    }
}

bool Store(const QString& filePath, const QString& key, const QString& text)
{
    QSettings settings(filePath, QSettings::IniFormat);
    settings.setValue(key, text);
    // sync writes the file now, so status() can report whether the write worked before this
    // function returns.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QVariant Load(const QString& filePath, const QString& key)
{
    QSettings settings(filePath, QSettings::IniFormat);
    return settings.value(key);
}

// The value's text as it stands in the file, for a message; a long one is cut.
std::string StoredTextForMessage(const QVariant& value)
{
    constexpr qsizetype kShown = 40;
    // A value that is not text falls back to QVariant::toString, which may be empty.
    QString text = StoredText(value).value_or(value.toString());
    // A 50-character value shows as its first 40 characters followed by "...".
    if (text.size() > kShown)
        text = text.left(kShown) + QStringLiteral("...");
    return text.toStdString();
}

QString ExecutableBaseName()
{
    QString path;
    // applicationFilePath needs an application object; without one, or when it gives nothing, the
    // /proc/self/exe link is read, with an error_code so that a failure leaves the path empty
    // instead of throwing.
    if (QCoreApplication::instance() != nullptr)
        path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
    {
        std::error_code error;
        path =
            QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe", error).string());
    }
    // The file name without its extension, like an application name on Windows.
    const QString name = QFileInfo(path).completeBaseName();
    return name.isEmpty() ? QStringLiteral("dorvane") : name;
}

} // namespace

SettingsStore SettingsStore::ProgramSettings()
{
    // The path is taken when the store is made, from whatever profile is installed at that moment.
    return SettingsStore(SettingsFilePath(QString::fromLatin1(kSettingsOrganisation),
                                          QString::fromLatin1(kSettingsApplication)));
}

SettingsStore SettingsStore::ApplicationProfile()
{
    return SettingsStore(
        SettingsFilePath(QString::fromLatin1(kProfileOrganisation), ExecutableBaseName()));
}

SettingsStore::SettingsStore(QString iniFilePath) : filePath_(std::move(iniFilePath)) {}

std::int32_t SettingsStore::ReadSettingInt(std::string_view name) const
{
    // A missing value, or one that does not parse, reads as 0.
    return StoredInt(Load(filePath_, Key(name))).value_or(0);
}

bool SettingsStore::WriteSettingInt(std::string_view name, std::int32_t value) const
{
    return Store(filePath_, Key(name), QString::number(value));
}

double SettingsStore::ReadSettingReal(std::string_view name, double defaultValue) const
{
    const auto text = StoredText(Load(filePath_, Key(name)));
    if (!text)
        return defaultValue;
    const std::string utf8 = text->toStdString();
    // Text after a null character does not count, as in a stored string.
    if (utf8.empty() || utf8.front() == '\0')
        return defaultValue;
    return base::ParseLeadingRealOrZero(utf8);
}

bool SettingsStore::WriteSettingReal(std::string_view name, double value) const
{
    return Store(filePath_, Key(name), QString::fromStdString(base::FormatFixed6(value)));
}

std::string SettingsStore::ReadSettingText(std::string_view name,
                                           std::vector<SettingCorrection>& corrections) const
{
    const QVariant stored = Load(filePath_, Key(name));
    std::string text = StoredText(stored).value_or(QString()).toStdString();
    // The limit counts UTF-8 characters, not bytes; a value over the limit is dropped entirely and
    // read as empty text.
    if (base::Utf8CharacterCount(text) <= static_cast<std::size_t>(kSettingTextLimit))
        return text;
    corrections.push_back({std::string(name), StoredTextForMessage(stored),
                           base::FormatText("текст длиннее %d знаков", kSettingTextLimit),
                           "пустой текст"});
    return {};
}

bool SettingsStore::WriteSettingText(std::string_view name, const std::string& utf8) const
{
    return Store(filePath_, Key(name), QString::fromStdString(utf8));
}

std::uint32_t SettingsStore::ReadLinkSetting(std::string_view name,
                                             std::vector<SettingCorrection>& corrections) const
{
    const QVariant stored = Load(filePath_, Key(name));
    // A negative stored value wraps when cast, so -1 becomes a huge number that fails the address
    // range and is reset to 0. Port 0 is taken without a device check, and a setting with any
    // other name is returned exactly as read.
    const auto value = static_cast<std::uint32_t>(StoredInt(stored).value_or(0));
    std::string rule;
    if (name == link::HartLink::kAddressSetting && value > link::kMaxPollingAddress)
        rule = "адрес опроса должен быть от 0 до 63";
    else if (name == link::HartLink::kPortSetting && value != 0 &&
             link::DevicePathForPortNumber(value).empty())
        rule = "нет последовательного порта с таким номером";
    if (rule.empty())
        return value;
    corrections.push_back({std::string(name), StoredTextForMessage(stored), rule, "0"});
    return 0;
}

std::vector<SettingCorrection>
SettingsStore::LoadCalibrationSettings(calib::CalibrationSettings& settings) const
{
    std::vector<SettingCorrection> corrections;
    // Read as the program keeps it, a single; a value that makes no sense keeps its default.
    const auto read = [&](const std::string& name, float& value, bool positive, const char* rule)
    {
        // The default is captured first because value is only overwritten when the reading passes.
        // SetDefaults runs before any read, so the default is the program's own and not whatever
        // the caller passed in.
        const float defaultValue = value;
        const auto taken = static_cast<float>(ReadSettingReal(name, defaultValue));
        // Unparsable text reads as 0, which fails the positive check for sigma_mult but is
        // accepted as a weight.
        if (std::isfinite(taken) && (!positive || taken > 0.0f))
        {
            value = taken;
            return;
        }
        // The file is read again so that the message shows the stored text rather than the parsed
        // number.
        corrections.push_back({name, StoredTextForMessage(Load(filePath_, Key(name))), rule,
                               base::FormatText("%g", double(defaultValue))});
    };
    settings.SetDefaults();
    read(kSigmaMultValue, settings.sigma_mult, true,
         "точность должна быть конечным числом больше 0");
    for (int i = 0; i < calib::kGradLevelCount; ++i)
        read(GradLevelValueName(i), settings.grad_level[static_cast<std::size_t>(i)], false,
             "вес в граммах должен быть конечным числом");
    return corrections;
}

std::string SettingCorrection::Text(const std::string& filePath) const
{
    return base::FormatText("Файл настроек %s: значение %s=%s не подходит (%s), используется %s",
                            filePath.c_str(), name.c_str(), stored.c_str(), rule.c_str(),
                            used.c_str());
}

std::string CorrectionsText(const std::vector<SettingCorrection>& corrections,
                            const std::string& filePath)
{
    // One correction gives its own full sentence, and none gives an empty string.
    if (corrections.size() <= 1)
        return corrections.empty() ? std::string() : corrections.front().Text(filePath);
    std::string text = base::FormatText("Файл настроек %s: не подходят и не используются значения ",
                                        filePath.c_str());
    for (std::size_t i = 0; i < corrections.size(); ++i)
    {
        const SettingCorrection& c = corrections[i];
        text += base::FormatText("%s%s=%s (используется %s)", i == 0 ? "" : ", ", c.name.c_str(),
                                 c.stored.c_str(), c.used.c_str());
    }
    return text;
}

bool SettingsStore::SaveCalibrationSettings(const calib::CalibrationSettings& settings) const
{
    bool saved = WriteSettingReal(kSigmaMultValue, settings.sigma_mult);
    for (int i = 0; i < calib::kGradLevelCount; ++i)
        saved = WriteSettingReal(GradLevelValueName(i),
                                 settings.grad_level[static_cast<std::size_t>(i)]) &&
                saved;
    return saved;
}

std::string GradLevelValueName(int index)
{
    return base::FormatText(kGradLevelValueFormat, index);
}

int SettingsStore::GetProfileInt(std::string_view section, std::string_view entry,
                                 int defaultValue) const
{
    return StoredInt(Load(filePath_, ProfileKey(section, entry))).value_or(defaultValue);
}

bool SettingsStore::WriteProfileInt(std::string_view section, std::string_view entry,
                                    int value) const
{
    return Store(filePath_, ProfileKey(section, entry), QString::number(value));
}

calib::Tolerance ReadTolerance(const SettingsStore& store)
{
    calib::Tolerance tolerance;
    std::vector<SettingCorrection> ignored;
    // Corrections are discarded here: an over-long mode reads as empty text, and anything but
    // "grams" leaves the mode as Tolerance constructed it.
    const std::string mode = store.ReadSettingText(kToleranceModeValue, ignored);
    if (mode == "grams")
        tolerance.mode = calib::Tolerance::Mode::Grams;
    const double value = store.ReadSettingReal(kToleranceValue, calib::Tolerance::kDefaultValue);
    // A value that makes no sense leaves both at their defaults: grams or percent alone would
    // read a value meant for the other.
    if (std::isfinite(value) && value > 0)
        tolerance.value = value;
    else
        tolerance.mode = calib::Tolerance::kDefaultMode;
    // Only a stored 1 turns the guard band on; a missing value reads 0.
    tolerance.guardBand = store.ReadSettingInt(kToleranceGuardBandValue) == 1;
    return tolerance;
}

bool WriteTolerance(const SettingsStore& store, const calib::Tolerance& tolerance)
{
    bool written = store.WriteSettingText(
        kToleranceModeValue, tolerance.mode == calib::Tolerance::Mode::Grams ? "grams" : "percent");
    // The same operand order as in SaveCalibrationSettings, so all three writes are attempted.
    written = store.WriteSettingReal(kToleranceValue, tolerance.value) && written;
    return store.WriteSettingInt(kToleranceGuardBandValue, tolerance.guardBand ? 1 : 0) && written;
}

int ReadCalibrationInterval(const SettingsStore& store)
{
    const double months =
        store.ReadSettingReal(kCalibrationIntervalValue, kDefaultCalibrationInterval);
    // 12 is taken as it stands, while 12.5 or -1 give the default. Text that does not begin with a
    // number reads as 0 and passes as 0 months.
    if (!std::isfinite(months) || months < 0 || months > kLongestCalibrationInterval ||
        months != std::floor(months))
        return kDefaultCalibrationInterval;
    return static_cast<int>(months);
}

bool WriteCalibrationInterval(const SettingsStore& store, int months)
{
    // No range check here; an out-of-range value only falls back to the default when it is read.
    return store.WriteSettingInt(kCalibrationIntervalValue, months);
}

} // namespace dorvane::core
