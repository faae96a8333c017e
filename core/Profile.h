#pragma once

// Where the program keeps what it writes: its settings files and its documents (event log,
// record of changes, backups, certificates, recorded readings). A real run uses the user's
// own; practice on the simulated gauge (--simulate) and the guided tour use a profile of their
// own that never touches the real one.

#include <QString>

namespace dorvane::core
{

enum class ProfileKind
{
    Real,
    Practice, // --simulate
    Tour,     // --tour
};

struct Profile
{
    ProfileKind kind = ProfileKind::Real;
    // The folder the settings files go in; "" for the user's configuration folder.
    QString configFolder;
    // The folder the "Dorvane" documents folder goes in; "" for the user's documents folder.
    QString documentsFolder;

    // Not the real profile: whatever is written says "ИМИТАЦИЯ".
    bool Simulated() const { return kind != ProfileKind::Real; }
};

// Installed once at start-up, before the settings are read or the log starts. Qt's own user
// settings (the file dialogs' history) go into the profile's configFolder too.
void InstallProfile(const Profile& profile);
// The real profile until another is installed.
const Profile& InstalledProfile();

// The documents folder of the installed profile (the user's documents folder, or
// ~/Documents when the system names none, for the real one).
QString DocumentsFolder();

// The settings file <organisation>/<application>.ini of the installed profile: in its
// configFolder, or where Qt keeps a user's INI settings (the XDG config folder) for the real one.
QString SettingsFilePath(const QString& organisation, const QString& application);

// What a practice or tour profile writes says so: its log entries, its record of changes,
// its backups and the default names of its files.
inline constexpr const char* kSimulatedProfileMark = "ИМИТАЦИЯ";

// The default name of a file the program writes, with "ИМИТАЦИЯ-" before it in a profile that
// is not the real one ("ИМИТАЦИЯ-Показания-3.csv").
QString ProfileFileName(const QString& name);

// A profile of the given kind with everything in one folder: settings in root/config,
// documents in root/Documents (so the log is root/Documents/Dorvane/dorvane.log).
Profile ProfileIn(ProfileKind kind, const QString& root);

// Where practice on the simulated gauge keeps its profile from one run to the next:
// <user's data folder>/dorvane/practice (XDG_DATA_HOME, ~/.local/share without it).
QString PracticeProfileFolder();

// The tour's profile folder inside the tour's picture folder.
QString TourProfileFolder(const QString& tourFolder);

// Makes folder the tour's profile, so that every tour starts the same: a folder made by an
// earlier tour (it holds kTourProfileTag) is emptied; a missing one is made (and tagged). A
// folder there of someone's own making is used as it stands and nothing of it is removed (DIR
// may be any folder of the user's; a test may set a profile up beforehand).
enum class TourProfileResult
{
    Ready,
    NotEmptied, // an earlier tour's, and it could not be emptied
    NotMade,    // it could not be made, or it is no folder
};
TourProfileResult PrepareTourProfile(const QString& folder);
inline constexpr const char* kTourProfileTag = ".dorvane-tour-profile";

} // namespace dorvane::core
