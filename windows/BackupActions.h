#pragma once

#include "records/GaugeRecord.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
namespace dorvane::link
{
class HartLink;
}

namespace dorvane::windows
{

// The file dialogs of the backups; tests replace them. Each returns "" when cancelled.
struct BackupFileChoice
{
    // The file to save a backup in, starting from the suggested path (the default asks, in
    // Russian, before it replaces a file).
    std::function<QString(QWidget* parent, const QString& suggestedPath)> saveFile;
    // A backup to read, starting in folder.
    std::function<QString(QWidget* parent, const QString& folder)> openFile;
};

// The main window's "Резервная копия…": save everything read from the gauge in a file,
// compare a file with the gauge, and restore the gauge (or clone another one) from a file.
// What the gauge holds is taken from the link only once its queue is empty; a restore writes
// through the link's jobs and shows how each part ended beside the comparison that follows.
class BackupActions : public QObject
{
    Q_OBJECT

public:
    // waitForQueue(writing): waits, with the progress window, until the link's queue is
    // empty; true when the user cancelled. restoring(true) before the restore's jobs are
    // queued, restoring(false) once they are reported (or left running by a cancelled wait).
    BackupActions(link::HartLink& link, QWidget* window, BackupFileChoice files,
                  std::function<bool(bool writing)> waitForQueue,
                  std::function<void(bool)> restoring);

    void Save();
    void Compare();
    void Restore();

    // ~/Documents/Dorvane/backups (the installed profile's documents folder, core/Profile.h).
    static QString Folder();
    // "LT-101_01-92-05_2026-12-17.json": the tag (characters a file name cannot carry as
    // '_'), the device id and the date; "ИМИТАЦИЯ-" before it in practice.
    static QString SuggestedName(const link::DeviceImage& image, const QDate& date);

private:
    bool Ask(const QString& question);
    void Tell(bool warning, const QString& text);
    // A backup chosen and read; nullopt (the reason told) when none could be.
    std::optional<records::GaugeRecord> ChooseRecord(const QString& refusal, QString& path);
    QString SourcesText(const QString& path, const records::GaugeRecord& record) const;

    link::HartLink& link_;
    QWidget* window_;
    BackupFileChoice files_;
    std::function<bool(bool)> waitForQueue_;
    std::function<void(bool)> restoring_;
};

inline constexpr const char* kBackupButtonText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Резервная\nкопия…");
inline constexpr const char* kSaveBackupText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Сохранить копию…");
inline constexpr const char* kCompareBackupText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Сравнить с файлом…");
inline constexpr const char* kRestoreBackupText =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Восстановить из файла…");

} // namespace dorvane::windows
