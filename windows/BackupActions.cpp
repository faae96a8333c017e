/*
 * Carries out the backup commands (save, compare and restore) against the gauge behind a HartLink.
 * Each command waits through waitForQueue_ for the link's queue to empty. Only then does it take a
 * copy of the device image and the set of parts read, and it refuses when the gauge is not
 * identified. Files are chosen through the replaceable BackupFileChoice; its defaults are Qt's own
 * file dialogs with labels in the program's language. Restore brackets its write jobs with
 * restoring_(true) and restoring_(false), and ends in a comparison of the file with what the gauge
 * holds afterwards.
 */
#include "windows/BackupActions.h"

#include "core/EventLog.h"
#include "core/Profile.h"
#include "records/GaugeRestore.h"
#include "records/RecordCompare.h"
#include "records/RecordJson.h"
#include "records/RecordRead.h"
#include "core/Language.h"
#include "windows/RecordCompareDialog.h"
#include "link/HartLink.h"
#include "widgets/Question.h"
#include "windows/Tr.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTranslator>

#include <atomic>

namespace dorvane::windows
{

namespace
{
// Marked for translation here and translated where each dialog is built, so both file dialogs
// share one filter: backup JSON files first, all files second.
constexpr const char* kFileFilter =
    QT_TRANSLATE_NOOP("Dorvane::Windows", "Резервные копии (*.json);;Все файлы (*)");

// Qt's own file dialog in the program's language (a desktop's native one speaks its own):
// in Russian, Qt's Russian texts while it lives, when they are installed
// (qt6-translations-l10n), and the labels set here in any case.
class RussianQtTexts
{
public:
    // The translator is installed only when the program's language is Russian and qtbase_ru loads
    // from Qt's translations folder. Otherwise Qt's own texts stay as they are.
    RussianQtTexts()
    {
        if (core::InstalledLanguage() == core::Language::Russian &&
            translator_.load(QStringLiteral("qtbase_ru"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(&translator_);
    }
    // installTranslator keeps the address of translator_, so the object must stay where it was
    // built until its destructor removes that translator again.
    RussianQtTexts(const RussianQtTexts&) = delete;
    RussianQtTexts& operator=(const RussianQtTexts&) = delete;
    ~RussianQtTexts() { QCoreApplication::removeTranslator(&translator_); }

private:
    QTranslator translator_;
};

// accept is a text marked with QT_TRANSLATE_NOOP by the caller. It is translated here, together
// with the fixed labels, in the Dorvane::Windows context.
void SetRussianLabels(QFileDialog& dialog, const char* accept)
{
    dialog.setLabelText(QFileDialog::LookIn, Tr::tr("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, Tr::tr("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, Tr::tr("Тип файлов:"));
    dialog.setLabelText(QFileDialog::Accept, Tr::tr(accept));
    dialog.setLabelText(QFileDialog::Reject, Tr::tr("Отмена"));
}

// The question box is titled with the application's display name and gets its Yes and No buttons
// in the program's language.
bool AskYesNo(QWidget* parent, const QString& question)
{
    return widgets::AskYesNo(parent, QGuiApplication::applicationDisplayName(), question,
                             Tr::tr("Да"), Tr::tr("Нет"));
}

// Qt's own overwrite question is switched off, so that the question comes from AskYesNo in the
// program's language. Answering No brings the same dialog back instead of returning. An empty
// string comes back only when the dialog is cancelled or nothing is selected. The default suffix
// adds .json to a name typed without one.
QString DefaultSaveFile(QWidget* parent, const QString& suggested)
{
    // Declared before the dialog, so its translator is installed while the dialog is built and is
    // removed only after the dialog is destroyed.
    const RussianQtTexts russian;
    QFileDialog dialog(parent, Tr::tr("Сохранить резервную копию"), suggested, Tr::tr(kFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.selectFile(suggested);
    SetRussianLabels(dialog, QT_TRANSLATE_NOOP("Dorvane::Windows", "Сохранить"));
    for (;;)
    {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString path = dialog.selectedFiles().constFirst();
        if (!QFileInfo::exists(path) ||
            AskYesNo(parent, Tr::tr("Файл %1 уже есть. Заменить его?").arg(path)))
            return path;
    }
}

// ExistingFile mode lets the dialog accept only a file that exists. A cancel, or an empty
// selection, gives an empty string.
QString DefaultOpenFile(QWidget* parent, const QString& folder)
{
    const RussianQtTexts russian;
    QFileDialog dialog(parent, Tr::tr("Открыть резервную копию"), folder, Tr::tr(kFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    SetRussianLabels(dialog, QT_TRANSLATE_NOOP("Dorvane::Windows", "Открыть"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString Text(const std::string& text)
{
    return QString::fromStdString(text);
}

// "17.12.2026 10:04" of a record's ISO 8601 time (the text itself when it is none).
QString SavedAtText(const std::string& savedAt)
{
    // A time that does not parse as ISO 8601 is shown as stored. A valid one is converted to local
    // time: 2026-12-17T07:04:00Z shows as 17.12.2026 10:04 in a UTC+3 zone.
    const QDateTime time = QDateTime::fromString(Text(savedAt), Qt::ISODate);
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                          : Text(savedAt);
}

// Why a file is no backup, in the program's language.
QString ProblemText(const records::RecordProblem& problem)
{
    // Every language other than English takes the Russian text.
    return Text(core::InstalledLanguage() == core::Language::English ? problem.en : problem.ru);
}

// Where the gauge is: "порт /dev/ttyUSB0, адрес 0".
QString PlaceText(const std::string& port, std::uint32_t address)
{
    return Tr::tr("порт %1, адрес %2").arg(Text(port)).arg(address);
}
} // namespace

// The window is the QObject parent, so the actions are destroyed with it. An empty saveFile or
// openFile is replaced by the Qt dialogs above, so a caller may supply either one alone.
BackupActions::BackupActions(link::HartLink& link, QWidget* window, BackupFileChoice files,
                             std::function<bool(bool writing)> waitForQueue,
                             std::function<void(bool)> restoring)
    : QObject(window), link_(link), window_(window), files_(std::move(files)),
      waitForQueue_(std::move(waitForQueue)), restoring_(std::move(restoring))
{
    if (!files_.saveFile)
        files_.saveFile = DefaultSaveFile;
    if (!files_.openFile)
        files_.openFile = DefaultOpenFile;
}

// This only builds the path; Save and ChooseRecord create the folder with mkpath before each use.
QString BackupActions::Folder()
{
    return QDir(core::DocumentsFolder()).filePath(QStringLiteral("Dorvane/backups"));
}

// The tag is trimmed, then every character other than a letter, a digit, '-' or '.' becomes '_',
// so "LT 101/A" gives "LT_101_A". An empty tag becomes "gauge", and spaces are removed from the id
// text. The joined name then goes through core::ProfileFileName.
QString BackupActions::SuggestedName(const link::DeviceImage& image, const QDate& date)
{
    QString tag = Text(link::TagText(image)).trimmed();
    for (QChar& c : tag)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('.')))
            c = QLatin1Char('_');
    const QString id = Text(records::GaugeIdText(image.identity)).remove(QLatin1Char(' '));
    return core::ProfileFileName(QStringLiteral("%1_%2_%3.json")
                                     .arg(tag.isEmpty() ? QStringLiteral("gauge") : tag, id,
                                          date.toString(QStringLiteral("yyyy-MM-dd"))));
}

bool BackupActions::Ask(const QString& question)
{
    return AskYesNo(window_, question);
}

// A modal box on the window whose text can be selected with the mouse, so a path or an error can
// be copied from it.
void BackupActions::Tell(bool warning, const QString& text)
{
    QMessageBox box(warning ? QMessageBox::Warning : QMessageBox::Information,
                    QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, window_);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

// The copy is refused unless the gauge is identified and RecordPartsUnread names no part, so a
// file is written only from a completely read image. The record also stores the device path and
// polling address as they are at saving.
void BackupActions::Save()
{
    // waitForQueue_ returns true when the user cancelled the wait; nothing is saved then.
    if (waitForQueue_(false))
        return;
    // The parts are asked after the copy: a part marked read was read into what was copied.
    const link::DeviceImage image = link_.ImageCopy();
    const link::ImageParts read = link_.PartsRead();
    if (!read.identity)
    {
        Tell(true, Tr::tr("Резервная копия не сохранена: прибор не опознан. "
                          "Подключите прибор."));
        return;
    }
    const std::vector<std::string> unread = records::RecordPartsUnread(read, image);
    if (!unread.empty())
    {
        Tell(true, Tr::tr("Резервная копия не сохранена: в этом подключении из прибора "
                          "не прочитаны: %1. Копия без них не была бы копией всего "
                          "прибора.")
                       .arg(RecordPartsText(unread)));
        return;
    }
    const records::GaugeRecord record{image,
                                  records::OriginNow(link_.DevicePath(), link_.PollingAddress())};
    // The folder is created first, so that the suggested path lies in a folder that exists when
    // the dialog opens.
    QDir().mkpath(Folder());
    const QString path = files_.saveFile(
        window_, QDir(Folder()).filePath(SuggestedName(image, QDate::currentDate())));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only on commit. A failed open,
    // a short write or a failed commit therefore leaves any earlier file at path as it was. The
    // log entry and the success message follow only a committed file.
    QSaveFile file(path);
    const QByteArray text = records::RecordText(record);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    {
        Tell(true, Tr::tr("Резервная копия не сохранена: файл %1 не записан (%2).")
                       .arg(path, file.errorString()));
        return;
    }
    // The event log gets this fixed Russian text, not passed through Tr::tr, whatever language the
    // program runs in.
    core::InstalledEventLog().WriteText(QStringLiteral("Резервная копия прибора %1 сохранена: %2")
                                           .arg(Text(records::GaugeNameText(image)), path)
                                           .toStdString());
    Tell(false, Tr::tr("Резервная копия прибора %1 сохранена:\n%2")
                    .arg(Text(records::GaugeNameText(image)), path));
}

// path is set even when reading fails, so callers can name the file. refusal must hold one %1,
// which receives the reason the file could not be read. never is a stop flag that stays false, so
// the read always runs to its end.
std::optional<records::GaugeRecord> BackupActions::ChooseRecord(const QString& refusal, QString& path)
{
    QDir().mkpath(Folder());
    path = files_.openFile(window_, Folder());
    if (path.isEmpty())
        return std::nullopt;
    const std::atomic<bool> never{false};
    records::GaugeRecord record;
    records::RecordProblem problem;
    if (records::ReadRecordFile(path.toStdString(), never, record, problem) !=
        records::RecordFileResult::Read)
    {
        Tell(true, refusal.arg(ProblemText(problem)));
        return std::nullopt;
    }
    return record;
}

// Takes a fresh copy of the gauge's image, so after a restore it names the gauge as it reads now.
// The gauge's name is given whether its tag, descriptor and date were read.
QString BackupActions::SourcesText(const QString& path, const records::GaugeRecord& record) const
{
    const link::DeviceImage gauge = link_.ImageCopy();
    const link::ImageParts read = link_.PartsRead();
    return Tr::tr("Файл: %1\nКопия прибора %2, %3, сохранена %4.\nПрибор: %5, %6.")
        .arg(path, Text(records::GaugeNameText(record.image)),
             PlaceText(record.origin.port, record.origin.pollingAddress),
             SavedAtText(record.origin.savedAt),
             Text(records::GaugeNameText(gauge, read.tagDescriptorDate)),
             PlaceText(link_.DevicePath(), link_.PollingAddress()));
}

// The file is chosen and read before the queue wait, so a cancelled choice or an unreadable file
// never waits. The gauge is copied only after the wait. nullptr stands where Restore passes its
// part results.
void BackupActions::Compare()
{
    QString path;
    const std::optional<records::GaugeRecord> record =
        ChooseRecord(Tr::tr("Сравнение невозможно: %1."), path);
    if (!record || waitForQueue_(false))
        return;
    const link::DeviceImage gauge = link_.ImageCopy();
    const link::ImageParts read = link_.PartsRead();
    if (!read.identity)
    {
        Tell(true, Tr::tr("Сравнение невозможно: прибор не опознан. Подключите прибор."));
        return;
    }
    RecordCompareDialog dialog(Tr::tr(kCompareTitle), SourcesText(path, *record),
                               records::CompareImages(record->image, gauge, read), nullptr,
                               window_);
    dialog.exec();
}

// Checks run before anything is written. The file is checked without calibration, the queue is
// emptied, the gauge is identified and the user confirms twice. The record is checked again once
// calibration is chosen, because RestoreProblem takes that choice.
void BackupActions::Restore()
{
    // Each refusal below puts its reason into this one %1, so every message ends by saying that
    // nothing was written to the gauge.
    const QString refusal = Tr::tr("Восстановление невозможно: %1. В прибор ничего не "
                                   "записано.");
    QString path;
    const std::optional<records::GaugeRecord> record = ChooseRecord(refusal, path);
    if (!record)
        return;
    if (const auto problem = records::RestoreProblem(*record, false))
    {
        Tell(true, refusal.arg(Tr::tr("файл %1: %2").arg(path, ProblemText(*problem))));
        return;
    }
    if (waitForQueue_(false))
        return;
    const link::DeviceImage gauge = link_.ImageCopy();
    const link::ImageParts read = link_.PartsRead();
    if (!read.identity)
    {
        Tell(true, refusal.arg(Tr::tr("прибор не опознан, подключите прибор")));
        return;
    }
    const QString fileGauge = Text(records::GaugeNameText(record->image));
    const QString thisGauge = Text(records::GaugeNameText(gauge, read.tagDescriptorDate));
    // Different identities switch to a question naming both gauges, so writing one gauge's copy
    // into another is confirmed with both names in view.
    const bool same = records::SameGauge(record->image.identity, gauge.identity);
    const QString question =
        same ? Tr::tr("Записать в прибор %1 параметры и сообщение из резервной копии, "
                      "сохранённой %2?\n\nФайл: %3")
                   .arg(thisGauge, SavedAtText(record->origin.savedAt), path)
             : Tr::tr("Резервная копия снята с другого прибора.\n\nВ файле: %1\n"
                      "Подключён: %2\n\nЗаписать параметры и сообщение из копии "
                      "прибора %1 в подключённый прибор %2?\n\nФайл: %3")
                   .arg(fileGauge, thisGauge, path);
    if (!Ask(question))
        return;
    // The record's calibration point count is shown in the question. Answering No leaves the
    // calibration the gauge holds untouched.
    const int points = record->image.calibration.pointCount;
    const bool calibration =
        Ask(Tr::tr("Записать в прибор %1 также градуировку из файла (блок и точки: %2)? "
                   "Градуировка, которую прибор хранит сейчас, будет заменена.")
                .arg(thisGauge)
                .arg(points));
    if (const auto problem = records::RestoreProblem(*record, calibration))
    {
        Tell(true, refusal.arg(Tr::tr("файл %1: %2").arg(path, ProblemText(*problem))));
        return;
    }

    // The log entry is written before any job is queued, so it is there even when the writes go
    // wrong.
    core::InstalledEventLog().WriteText(
        QStringLiteral("Восстановление из файла %1 (копия прибора %2) в прибор %3: параметры, "
                       "сообщение%4")
            .arg(path, fileGauge, thisGauge,
                 calibration ? QStringLiteral(", градуировка") : QString())
            .toStdString());
    restoring_(true);
    std::vector<records::RestorePart> parts = records::StartRestore(link_, *record, calibration);
    // The wait is made with writing set. CollectRestore runs even after a cancel, before
    // restoring_(false). A cancelled wait ends with a note instead of a comparison, since the
    // gauge's image would not yet hold what is being written.
    const bool cancelled = waitForQueue_(true);
    records::CollectRestore(link_, parts);
    restoring_(false);
    if (cancelled)
    {
        Tell(false, Tr::tr("Запись из файла ещё идёт. О записях, которые прибор не "
                           "подтвердит, будет сообщено."));
        return;
    }
    // A fresh copy taken once the queue is empty, so the comparison is between the file and what
    // the gauge reports after the writes. parts is passed so that each part's outcome is shown
    // beside it.
    const link::DeviceImage after = link_.ImageCopy();
    const link::ImageParts readAfter = link_.PartsRead();
    RecordCompareDialog dialog(Tr::tr(kRestoreTitle), SourcesText(path, *record),
                               records::CompareImages(record->image, after, readAfter), &parts,
                               window_);
    dialog.exec();
}

} // namespace dorvane::windows
