/*
 * Reads and writes named values in INI files through QSettings, opening a fresh QSettings on the
 * store's file path for every call. A store is made either for the program settings (fixed
 * organisation and application names) or for a profile named after the executable. All values are
 * written as text and synced at once, and each write reports the file status. Integers and reals
 * are parsed from the stored text with fallbacks. Calibration settings load over their defaults,
 * and saving tries every value even after one fails.
 */
#include "app/SettingsStore.h"

#include "app/NumberText.h"
#include "link/TextFormat.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <filesystem>
#include <optional>

namespace
{

QString Key(std::string_view name)
{
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QString ProfileKey(std::string_view section, std::string_view entry)
{
    // In IniFormat a "section/entry" key lands as entry under the [section] group.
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
    // Integer-typed values are turned back into text, so both branches go through the same
    // ParseInt32Text.
    switch (value.typeId())
    {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return ParseInt32Text(value.toString().toStdString());
    default:
        if (const auto text = StoredText(value))
            return ParseInt32Text(text->toStdString());
        return std::nullopt;
    }
}

bool Store(const QString& filePath, const QString& key, const QString& text)
{
    // A new QSettings per call sees the file as it is now; sync writes it at once, so status()
    // reflects this write.
    QSettings settings(filePath, QSettings::IniFormat);
    settings.setValue(key, text);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QVariant Load(const QString& filePath, const QString& key)
{
    QSettings settings(filePath, QSettings::IniFormat);
    return settings.value(key);
}

QString ExecutableBaseName()
{
    QString path;
    // applicationFilePath needs a QCoreApplication; without one, the /proc/self/exe link is read
    // instead.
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
    // An empty name (no path could be found) falls back to a fixed one.
    return name.isEmpty() ? QStringLiteral("dorvane") : name;
}

QString UserIniPath(const QString& organisation, const QString& application)
{
    // fileName gives the per-user INI path for these names; the values are not read here.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, application)
        .fileName();
}

} // namespace

SettingsStore SettingsStore::ProgramSettings()
{
    return SettingsStore(UserIniPath(QString::fromLatin1(kSettingsOrganisation),
                                     QString::fromLatin1(kSettingsApplication)));
}

SettingsStore SettingsStore::ApplicationProfile()
{
    // Named after the executable, so copies under different names keep separate profiles.
    return SettingsStore(
        UserIniPath(QString::fromLatin1(kProfileOrganisation), ExecutableBaseName()));
}

SettingsStore::SettingsStore(QString iniFilePath) : filePath_(std::move(iniFilePath)) {}

std::int32_t SettingsStore::ReadSettingInt(std::string_view name) const
{
    // A missing value, or one that does not parse as a 32-bit integer, reads as 0.
    return StoredInt(Load(filePath_, Key(name))).value_or(0);
}

bool SettingsStore::WriteSettingInt(std::string_view name, std::int32_t value) const
{
    return Store(filePath_, Key(name), QString::number(value));
}

double SettingsStore::ReadSettingReal(std::string_view name, double defaultValue) const
{
    const auto text = StoredText(Load(filePath_, Key(name)));
    // A value that is not text (a byte array or variant) keeps the caller's default.
    if (!text)
        return defaultValue;
    const std::string utf8 = text->toStdString();
    // Text after a null character does not count, as in a stored string.
    if (utf8.empty() || utf8.front() == '\0')
        return defaultValue;
    return ParseLeadingRealOrZero(utf8);
}

bool SettingsStore::WriteSettingReal(std::string_view name, double value) const
{
    return Store(filePath_, Key(name), QString::fromStdString(FormatFixed6(value)));
}

void SettingsStore::LoadCalibrationSettings(CalibrationSettings& settings) const
{
    // Defaults go first, so a missing value falls back to its default rather than to what the
    // object held before.
    settings.SetDefaults();
    settings.sigma_mult = static_cast<float>(ReadSettingReal(kSigmaMultValue, settings.sigma_mult));
    for (int i = 0; i < kGradLevelCount; ++i)
    {
        float& level = settings.grad_level[static_cast<std::size_t>(i)];
        level = static_cast<float>(ReadSettingReal(GradLevelValueName(i), level));
    }
}

bool SettingsStore::SaveCalibrationSettings(const CalibrationSettings& settings) const
{
    bool saved = WriteSettingReal(kSigmaMultValue, settings.sigma_mult);
    // The write comes before && saved, so a failure does not skip the later writes; the result is
    // false if any write failed.
    for (int i = 0; i < kGradLevelCount; ++i)
        saved = WriteSettingReal(GradLevelValueName(i),
                                 settings.grad_level[static_cast<std::size_t>(i)]) &&
                saved;
    return saved;
}

std::string GradLevelValueName(int index)
{
    return FormatText(kGradLevelValueFormat, index);
}

int SettingsStore::GetProfileInt(std::string_view section, std::string_view entry,
                                 int defaultValue) const
{
    // A missing value, or one that does not parse, gives defaultValue.
    return StoredInt(Load(filePath_, ProfileKey(section, entry))).value_or(defaultValue);
}

bool SettingsStore::WriteProfileInt(std::string_view section, std::string_view entry,
                                    int value) const
{
    return Store(filePath_, ProfileKey(section, entry), QString::number(value));
}
