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

// Installed once at start-up, before the settings are read or the log starts.
void InstallProfile(const Profile& profile);
// The real profile until another is installed.
const Profile& InstalledProfile();

// The documents folder of the installed profile (the user's documents folder, or
// ~/Documents when the system names none, for the real one).
QString DocumentsFolder();

} // namespace dorvane::core
