// Where each profile keeps what the program writes: the real one in the user's own folders,
// practice and the tour in a folder of their own (settings, Qt's own settings, documents), and
// the tour's folder emptied only when an earlier tour made it.

#include "core/Profile.h"
#include "core/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace dorvane::core;

namespace
{

class ProfileTest : public ::testing::Test
{
protected:
    // The user's own folders, before anything asks Qt where they are.
    static void SetUpTestSuite()
    {
        home_ = new QTemporaryDir;
        qputenv("HOME", QFile::encodeName(home_->path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(Home(".config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(Home(".local/share")));
        QDir().mkpath(Home(".config"));
        QFile dirs(Home(".config/user-dirs.dirs"));
        if (dirs.open(QIODevice::WriteOnly))
            dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    }
    static void TearDownTestSuite()
    {
        delete home_;
        home_ = nullptr;
    }
    void TearDown() override { InstallProfile({}); }

    static QString Home(const char* path) { return QDir(home_->path()).filePath(path); }

    static QTemporaryDir* home_;
};

QTemporaryDir* ProfileTest::home_ = nullptr;

} // namespace

TEST_F(ProfileTest, SettingsAndDocumentsFollowTheProfile)
{
    const QTemporaryDir elsewhere;
    struct Case
    {
        ProfileKind kind;
        QString settings;  // the program's settings file
        QString profile;   // the per-application profile's folder
        QString qtOwn;     // the folder of Qt's own user settings (the file dialogs' history)
        QString documents; // the documents folder
        QString fileName;  // the default name of a file written there
    };
    const QString root = elsewhere.path();
    const Case cases[] = {
        {ProfileKind::Real, Home(".config/Halmic/DorvaneWin.ini"), Home(".config/Kalvost"),
         Home(".config"), Home("Papers"), QStringLiteral("Показания-1.csv")},
        {ProfileKind::Practice, root + "/config/Halmic/DorvaneWin.ini", root + "/config/Kalvost",
         root + "/config", root + "/Documents", QStringLiteral("ИМИТАЦИЯ-Показания-1.csv")},
        {ProfileKind::Tour, root + "/config/Halmic/DorvaneWin.ini", root + "/config/Kalvost",
         root + "/config", root + "/Documents", QStringLiteral("ИМИТАЦИЯ-Показания-1.csv")},
        // Back to the real one after another was installed: Qt's own settings too.
        {ProfileKind::Real, Home(".config/Halmic/DorvaneWin.ini"), Home(".config/Kalvost"),
         Home(".config"), Home("Papers"), QStringLiteral("Показания-1.csv")},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.kind));
        InstallProfile(c.kind == ProfileKind::Real ? Profile{} : ProfileIn(c.kind, root));
        EXPECT_EQ(InstalledProfile().Simulated(), c.kind != ProfileKind::Real);
        EXPECT_EQ(SettingsStore::ProgramSettings().FilePath(), c.settings);
        EXPECT_EQ(QFileInfo(SettingsStore::ApplicationProfile().FilePath()).path(), c.profile);
        EXPECT_EQ(QFileInfo(QSettings(QSettings::UserScope, QStringLiteral("QtProject"))
                                .fileName())
                      .path(),
                  c.qtOwn);
        EXPECT_EQ(DocumentsFolder(), c.documents);
        EXPECT_EQ(ProfileFileName(QStringLiteral("Показания-1.csv")), c.fileName);
    }
}

TEST_F(ProfileTest, PracticeIsKeptInTheUsersDataFolder)
{
    EXPECT_EQ(PracticeProfileFolder(), Home(".local/share/dorvane/practice"));
    EXPECT_EQ(TourProfileFolder(Home("pictures")), Home("pictures/profile"));
}

TEST_F(ProfileTest, OnlyAnEarlierToursProfileIsEmptied)
{
    struct Case
    {
        const char* what;
        std::function<void(const QString& folder)> before;
        TourProfileResult result;
        bool tagged;            // the folder is the tour's own afterwards
        const char* keptFile;   // a file that must still be there ("" for none)
        const char* goneFile;   // a file that must be gone ("" for none)
    };
    const auto write = [](const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    };
    const Case cases[] = {
        {"missing", [](const QString&) {}, TourProfileResult::Ready, true, "", ""},
        {"an earlier tour's",
         [&](const QString& folder)
         {
             write(folder + "/" + kTourProfileTag);
             write(folder + "/config/Halmic/DorvaneWin.ini");
         },
         TourProfileResult::Ready, true, "", "config/Halmic/DorvaneWin.ini"},
        {"someone's own", [&](const QString& folder) { write(folder + "/mine.txt"); },
         TourProfileResult::Ready, false, "mine.txt", ""},
        {"a file", [&](const QString& folder) { write(folder); }, TourProfileResult::NotMade,
         false, "", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("profile"));
        c.before(folder);
        EXPECT_EQ(PrepareTourProfile(folder), c.result);
        EXPECT_EQ(QFileInfo(folder + "/" + kTourProfileTag).isFile(), c.tagged);
        if (*c.keptFile)
        {
            EXPECT_TRUE(QFileInfo::exists(folder + "/" + c.keptFile));
        }
        if (*c.goneFile)
        {
            EXPECT_FALSE(QFileInfo::exists(folder + "/" + c.goneFile));
        }
        if (c.result == TourProfileResult::NotMade)
        {
            EXPECT_TRUE(QFileInfo(folder).isFile()) << "what stood there is left as it was";
        }
    }
}
