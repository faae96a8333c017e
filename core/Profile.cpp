#include "core/Profile.h"

#include <QDir>
#include <QStandardPaths>

namespace dorvane::core
{

namespace
{
Profile& Installed()
{
    static Profile profile;
    return profile;
}
} // namespace

void InstallProfile(const Profile& profile)
{
    Installed() = profile;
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
    if (documents.isEmpty())
        documents = QDir::home().filePath(QStringLiteral("Documents"));
    return documents;
}

} // namespace dorvane::core
