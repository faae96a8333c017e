/*
 * Keeps one process-wide Profile in a function-local static: InstallProfile replaces it and every
 * other function reads it, so the folders they return depend on what was installed before they
 * run. InstallProfile also points Qt's user-scope settings paths, for both native and INI formats,
 * at the profile's configuration folder. The path helpers build folders from the installed
 * profile, or fall back to Qt's standard locations and the home folder. PrepareTourProfile uses a
 * tag file to tell a folder it made on an earlier run from one the user made.
 */
#include "core/Profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace dorvane::core
{

namespace
{
Profile& Installed()
{
    // Built on first use, so a read before any InstallProfile sees a default Profile: the real
    // kind with both folders empty.
    static Profile profile;
    return profile;
}
} // namespace

void InstallProfile(const Profile& profile)
{
    // Taken before the overwrite, because when the earlier profile had redirected Qt's paths, they
    // must be set back even if the new profile names no folder.
    const bool apartBefore = !Installed().configFolder.isEmpty();
    Installed() = profile;
    if (profile.configFolder.isEmpty() && !apartBefore)
        return; // Qt's default stays untouched
    // A new profile without a folder, after one that had one, sends Qt's paths back to the
    // standard configuration location.
    const QString folder =
        profile.configFolder.isEmpty()
            ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            : profile.configFolder;
    // Both formats are set, so any user-scope QSettings, native or INI, writes below the profile's
    // folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

const Profile& InstalledProfile()
{
    return Installed();
}

QString DocumentsFolder()
{
    if (!Installed().documentsFolder.isEmpty())
        return Installed().documentsFolder;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation gives an empty string when the system names no documents folder.
    if (documents.isEmpty())
        documents = QDir::home().filePath(QStringLiteral("Documents"));
    return documents;
}

QString SettingsFilePath(const QString& organisation, const QString& application)
{
    const QString& folder = Installed().configFolder;
    // With no folder of its own, this asks a throwaway QSettings which file Qt would use, so the
    // path is the same one Qt's user-scope INI settings use.
    if (folder.isEmpty())
        return QSettings(QSettings::IniFormat, QSettings::UserScope, organisation, application)
            .fileName();
    // The same layout as Qt's own below the configuration folder.
    return QDir(folder).filePath(organisation + QLatin1Char('/') + application +
                                 QStringLiteral(".ini"));
}

QString ProfileFileName(const QString& name)
{
    // Only the kind decides here; the profile's folders play no part.
    if (!Installed().Simulated())
        return name;
    return QString::fromUtf8(kSimulatedProfileMark) + QLatin1Char('-') + name;
}

Profile ProfileIn(ProfileKind kind, const QString& root)
{
    const QDir folder(root);
    return {kind, folder.filePath(QStringLiteral("config")),
            folder.filePath(QStringLiteral("Documents"))};
}

QString PracticeProfileFolder()
{
    QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        data = QDir::home().filePath(QStringLiteral(".local/share"));
    return QDir(data).filePath(QStringLiteral("dorvane/practice"));
}

QString TourProfileFolder(const QString& tourFolder)
{
    // absoluteFilePath resolves a relative tour folder against the current directory.
    return QDir(tourFolder).absoluteFilePath(QStringLiteral("profile"));
}

TourProfileResult PrepareTourProfile(const QString& folder)
{
    const QFileInfo info(folder);
    QDir dir(folder);
    const QString tag = dir.filePath(QString::fromLatin1(kTourProfileTag));
    // A plain file standing where the folder should be cannot be turned into a folder.
    if (info.exists() && !info.isDir())
        return TourProfileResult::NotMade;
    if (info.isDir())
    {
        if (!QFileInfo(tag).isFile())
            return TourProfileResult::Ready; // someone's own: used, never emptied
        // removeRecursively deletes the folder itself as well, so the steps below make it again
        // and put a new tag in it.
        if (!dir.removeRecursively())
            return TourProfileResult::NotEmptied;
    }
    QFile tagFile(tag);
    // mkpath also succeeds when the folder already exists; opening the tag write-only creates it
    // empty, and that empty file is all the tag is.
    if (!QDir().mkpath(folder) || !tagFile.open(QIODevice::WriteOnly))
        return TourProfileResult::NotMade;
    return TourProfileResult::Ready;
}

} // namespace dorvane::core
