// "Резервная копия…" of the main window against the simulated gauge: a backup of a whole
// gauge and none of one read in part, a comparison equal and different, restores confirmed,
// refused and not confirmed, the clone question naming both gauges, and files that are no
// backups writing nothing. Each new window is saved as a picture (DORVANE_SHOT_DIR).

#include "support/QtTestSupport.h"

#include "core/Profile.h"
#include "records/GaugeRecord.h"
#include "records/RecordCompare.h"
#include "records/RecordJson.h"
#include "records/RecordRead.h"
#include "windows/BackupActions.h"
#include "windows/LinkWatcher.h"
#include "windows/MainWindow.h"
#include "windows/RecordCompareDialog.h"
#include "link/CommandSet.h"
#include "link/HartLink.h"
#include "sim/SimulatedGauge.h"
#include "support/LinkUnderTest.h"
#include "widgets/ControlIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <limits>
#include <memory>
#include <set>

#include <sys/stat.h>

using namespace dorvane::base;
using namespace dorvane::calib;
using namespace dorvane::core;
using namespace dorvane::link;
using namespace dorvane::records;
using namespace dorvane::sim;
using namespace dorvane::test;
using namespace dorvane::widgets;
using namespace dorvane::windows;

namespace
{
using namespace std::chrono_literals;

// Counts the requests that are writes of any of four kinds: parameters, message, calibration block
// or calibration point; the bool of each comparison adds 0 or 1. The tests use it to prove that
// nothing, or something, reached the gauge.
int Writes(const std::vector<ReceivedRequest>& requests)
{
    int n = 0;
    for (const ReceivedRequest& r : requests)
        n += r.command == HartCommand::WriteDeviceParams ||
             r.command == HartCommand::WriteMessage ||
             r.command == HartCommand::WriteCalibrationBlock ||
             r.command == HartCommand::WriteCalibrationPoint;
    return n;
}

// Answers the boxes and dialogs that come up, in order: a question with the next scripted
// answer ("Да" or "Нет"), a message with OK, a comparison with "Закрыть"; keeps what each
// showed and saves the first of each kind as a picture.
class ModalScript : public QObject
{
public:
    // The 1 ms timer keeps firing while a box or dialog runs its own event loop, so Look gets to
    // answer modals that block the test's call to Run until they close.
    explicit ModalScript(QString shots, QStringList answers = {})
        : shots_(std::move(shots)), answers_(std::move(answers))
    {
        connect(&timer_, &QTimer::timeout, this, &ModalScript::Look);
        timer_.start(1);
    }

    // What one comparison or restore dialog showed: its title, the sources label, the parts text,
    // the summary, and each table row as the texts of its cells, left to right.
    struct Compared
    {
        QString title, sources, parts, summary;
        std::vector<QStringList> rows;
    };

    // Texts in the order the boxes came up; the picture names count from 1 in the same order.
    QStringList questions;
    QStringList messages;
    std::vector<Compared> compared;

private:
    // Polls rather than waits: with no visible modal it does nothing, so it can run on every tick
    // for the whole life of the script.
    void Look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible())
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
        {
            // A box with an OK button is taken as a message; any other box is a question, answered
            // by button text.
            if (box->button(QMessageBox::Ok) != nullptr)
            {
                messages << box->text();
                SaveShot(box, QStringLiteral("%1-message-%2").arg(shots_).arg(messages.size()));
                box->button(QMessageBox::Ok)->click();
                return;
            }
            questions << box->text();
            SaveShot(box, QStringLiteral("%1-question-%2").arg(shots_).arg(questions.size()));
            // With no scripted answer left, a question is declined, so an unexpected question
            // cannot write to the gauge.
            const QString answer =
                answers_.isEmpty() ? QStringLiteral("Нет") : answers_.takeFirst();
            // If no button carries the answer's text, nothing is clicked and the box stays up for
            // the next tick.
            for (QAbstractButton* button : box->buttons())
                if (button->text() == answer)
                    button->click();
            return;
        }
        if (auto* dialog = qobject_cast<RecordCompareDialog*>(modal))
        {
            // The texts are read before accept, while the dialog and its table still exist.
            Compared c{dialog->windowTitle(),
                       FindControl<QLabel>(dialog, RecordCompareDialog::kSourcesId)->text(),
                       dialog->PartsText(),
                       dialog->SummaryText(),
                       {}};
            QTableWidget* table = dialog->Table();
            for (int r = 0; r < table->rowCount(); ++r)
            {
                QStringList row;
                for (int col = 0; col < table->columnCount(); ++col)
                    row << table->item(r, col)->text();
                c.rows.push_back(row);
            }
            compared.push_back(c);
            SaveShot(dialog, QStringLiteral("%1-dialog-%2").arg(shots_).arg(compared.size()));
            // Closes the dialog as "Закрыть" would, which lets the blocked menu action return.
            dialog->accept();
        }
    }

    QString shots_;
    QStringList answers_;
    QTimer timer_;
};

// True when some row equals the whole given row, cell for cell; the position of the row does not
// matter.
bool HasRow(const std::vector<QStringList>& rows, const QStringList& row)
{
    for (const QStringList& r : rows)
        if (r == row)
            return true;
    return false;
}
} // namespace

class BackupOnGauge : public WidgetTest, protected LinkOnSimulatedGauge
{
protected:
    void SetUp() override
    {
        // Lets the event loop run during waits, so modal scripts and window updates keep going
        // while the test waits on the link.
        eachRound = ProcessEventsOnce;
        ASSERT_TRUE(StartGauge()) << gauge.LastError();
        HartLink::Hooks hooks;
        // The watcher's hooks go into the link when the link is made, and the watcher itself is
        // built afterwards on that link.
        LinkWatcher::Tell(hooks);
        MakeLink(hooks);
        watcher = std::make_unique<LinkWatcher>(*link);
        MainWindowOptions options;
        // No serial ports are listed, so the window only ever uses the link to the simulated
        // gauge.
        options.listDevices = [] { return std::vector<QString>{}; };
        options.queueWait.round = 1ms;
        // The settings file lives in the temporary folder, so the test never reads or writes the
        // user's own profile.
        options.queueWait.profile = SettingsStore(folder.filePath("profile.ini"));
        // Keeps each suggested path for the tests to check and answers with saveAs, as if the user
        // picked that file.
        options.backupFiles.saveFile = [this](QWidget*, const QString& suggested)
        {
            suggestedPaths << suggested;
            return saveAs;
        };
        // Every open dialog answers with openPath, whatever it suggests.
        options.backupFiles.openFile = [this](QWidget*, const QString&) { return openPath; };
        window = std::make_unique<MainWindow>(*link, *watcher, options);
    }

    // Reverse order of construction: the window and the watcher hold the link, so they go first,
    // and the gauge stops last.
    void TearDown() override
    {
        window.reset();
        watcher.reset();
        link.reset();
        gauge.Stop();
    }

    // Shows the window, connects as its button would, and reports whether the link became idle,
    // that is whether the first reads finished.
    bool Connect()
    {
        window->show();
        window->OnConnect();
        return Idle();
    }

    // Runs one entry of the menu: 0 save, 1 compare, 2 restore.
    void Run(int entry) { window->BackupMenu()->actions().at(entry)->trigger(); }

    // A backup of what the gauge holds now, written as the program writes it.
    QString BackupOfGauge(const QString& name)
    {
        // Built from the link's copy of the image with a fresh origin, and written with
        // RecordText, so the file has the same form as one the program saves.
        const GaugeRecord record{link->ImageCopy(), OriginNow(gauge.SlavePath(), 0)};
        return Write(name, RecordText(record));
    }

    QString Write(const QString& name, const QByteArray& text)
    {
        // Returns the full path even if opening failed; the failed EXPECT reports it without
        // stopping the test.
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return file.fileName();
    }

    // Two fields change: the mass from 4000 to 4100 and the message to "CHANGED", which is why the
    // comparison later counts 2 differences.
    void ChangeGauge()
    {
        DeviceParams params = link->ImageCopy().params;
        params.displacerMass = 4100;
        link->WriteParams(params);
        link->WriteMessage("CHANGED");
        ASSERT_TRUE(Idle());
    }

    QTemporaryDir folder;
    std::unique_ptr<LinkWatcher> watcher;
    std::unique_ptr<MainWindow> window;
    QString saveAs;
    QString openPath;
    QStringList suggestedPaths;
};

TEST_F(BackupOnGauge, ButtonOpensTheMenuWithoutMovingAControl)
{
    ASSERT_TRUE(Connect());
    QPushButton* button = FindControl<QPushButton>(window.get(), MainWindow::kBackupId);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Резервная\nкопия…");
    QStringList entries;
    for (QAction* action : window->BackupMenu()->actions())
        entries << action->text();
    EXPECT_EQ(entries,
              QStringList({"Сохранить копию…", "Сравнить с файлом…", "Восстановить из файла…"}));
    // Between "Параметры" and "Открыть журнал", overlapping neither.
    const QRect above =
        FindControl<QPushButton>(window.get(), MainWindow::kParametersId)->geometry();
    const QRect below = FindControl<QPushButton>(window.get(), MainWindow::kOpenLogId)->geometry();
    // The button's top lies below the bottom of "Параметры" and its bottom above the top of
    // "Открыть журнал", so none of the three overlap, and its left edge lines up with the button
    // above.
    EXPECT_GT(button->geometry().top(), above.bottom());
    EXPECT_LT(button->geometry().bottom(), below.top());
    EXPECT_EQ(button->geometry().left(), above.left());
    SaveShot(window.get(), "backup-main-window");
    button->click();
    // The menu pops up through the event loop, so the test waits until it is visible.
    ASSERT_TRUE(QtWaitUntil([this] { return window->BackupMenu()->isVisible(); }));
    SaveShot(window->BackupMenu(), "backup-menu");
    // Closed so the menu does not stay open into TearDown.
    window->BackupMenu()->close();
}

TEST_F(BackupOnGauge, SavesAWholeGaugeAndRefusesOneReadInPart)
{
    ASSERT_TRUE(Connect());
    saveAs = folder.filePath("saved.json");
    {
        ModalScript script("backup-saved");
        Run(0);
        ASSERT_EQ(script.messages.size(), 1);
        EXPECT_TRUE(script.messages[0].startsWith("Резервная копия прибора LT-101 (01 92 05) "
                                                  "сохранена:"))
            << script.messages[0].toStdString();
    }
    ASSERT_EQ(suggestedPaths.size(), 1);
    // Suggested name: tag, identifier in hex without spaces, today's date, in the backups folder;
    // LT-101 with 01 92 05 gives "LT-101_019205_<date>.json".
    EXPECT_EQ(
        suggestedPaths[0],
        QDir(BackupActions::Folder())
            .filePath("LT-101_019205_" + QDate::currentDate().toString("yyyy-MM-dd") + ".json"));
    EXPECT_TRUE(QDir(BackupActions::Folder()).exists());
    GaugeRecord record;
    RecordProblem problem;
    // A cancel flag that is never set, so the read runs to the end.
    const std::atomic<bool> never{false};
    ASSERT_EQ(ReadRecordFile(saveAs.toStdString(), never, record, problem), RecordFileResult::Read)
        << problem.en;
    // No differences between the saved image and what the simulated gauge stores: the file holds
    // the whole gauge.
    EXPECT_TRUE(CompareImages(record.image, gauge.Store().image).empty());
    EXPECT_EQ(record.origin.port, gauge.SlavePath());

    // The calibration block cannot be read: no file, and the message says what is missing.
    gauge.SetFault(GaugeFault::WrongBlockCrc, true);
    ASSERT_TRUE(Connect());
    ASSERT_FALSE(link->PartsRead().calibration);
    saveAs = folder.filePath("partial.json");
    ModalScript script("backup-partial");
    Run(0);
    ASSERT_EQ(script.messages.size(), 1);
    EXPECT_EQ(script.messages[0],
              "Резервная копия не сохранена: в этом подключении из прибора не прочитаны: "
              "градуировочный блок, градуировочные точки. Копия без них не была бы копией "
              "всего прибора.");
    // Still one suggestion from the first save: the refusal comes before any save dialog.
    EXPECT_EQ(suggestedPaths.size(), 1) << "no file was asked for";
    EXPECT_FALSE(QFile::exists(saveAs));
}

// In practice the copy is offered in the practice profile's folder, under a marked name, and
// the file says it was saved in practice.
TEST_F(BackupOnGauge, PracticeCopyGoesToItsOwnFolderMarked)
{
    // The window is connected under the default profile; only the save runs with the practice
    // profile installed.
    ASSERT_TRUE(Connect());
    const QString practice = folder.filePath("practice");
    InstallProfile(ProfileIn(ProfileKind::Practice, practice));
    saveAs = folder.filePath("practice.json");
    {
        ModalScript script("backup-practice");
        Run(0);
        ASSERT_EQ(script.messages.size(), 1);
    }
    // Folder depends on the installed profile, so it is read before InstallProfile({}) restores
    // the default.
    const QString folderShown = BackupActions::Folder();
    InstallProfile({});
    EXPECT_EQ(folderShown, practice + "/Documents/Dorvane/backups");
    ASSERT_EQ(suggestedPaths.size(), 1);
    // The practice mark is a prefix: "ИМИТАЦИЯ-LT-101_019205_<date>.json".
    EXPECT_EQ(suggestedPaths[0], folderShown + "/ИМИТАЦИЯ-LT-101_019205_" +
                                     QDate::currentDate().toString("yyyy-MM-dd") + ".json");
    GaugeRecord record;
    RecordProblem problem;
    const std::atomic<bool> never{false};
    ASSERT_EQ(ReadRecordFile(saveAs.toStdString(), never, record, problem), RecordFileResult::Read)
        << problem.en;
    EXPECT_TRUE(record.origin.simulated);
}

TEST_F(BackupOnGauge, ComparesEqualAndDifferent)
{
    ASSERT_TRUE(Connect());
    openPath = BackupOfGauge("backup.json");
    {
        ModalScript script("compare-equal");
        Run(1);
        ASSERT_EQ(script.compared.size(), 1);
        EXPECT_EQ(script.compared[0].title, "Сравнение с файлом");
        EXPECT_EQ(script.compared[0].summary, "Отличий нет: прибор хранит то же, что и файл.");
        EXPECT_TRUE(script.compared[0].rows.empty());
    }
    ChangeGauge();
    ModalScript script("compare-different");
    Run(1);
    ASSERT_EQ(script.compared.size(), 1);
    const ModalScript::Compared& c = script.compared[0];
    // Exactly the two fields ChangeGauge touched.
    EXPECT_EQ(c.summary, "Отличаются полей: 2.");
    EXPECT_TRUE(c.sources.contains("Копия прибора LT-101 (01 92 05)")) << c.sources.toStdString();
    ASSERT_EQ(c.rows.size(), 2u);
    // Columns are title, value in the file, value in the gauge, so "SIMULATED GAUGE" is the
    // backed-up message and "CHANGED" the one the gauge holds now.
    EXPECT_EQ(c.rows[0], QStringList({"Сообщение", "SIMULATED GAUGE", "CHANGED"}));
    EXPECT_EQ(c.rows[1], QStringList({"Масса буйка [грамм]", "4000", "4100"}));
}

// Every field a comparison can list has a title of its own in the window, never its record
// name: the dialog's titles and the record's names are kept in different places.
TEST(RecordFieldTitles, EveryComparedFieldHasATitleOfItsOwn)
{
    DeviceImage first;
    DeviceImage second;
    // The first image stays default-constructed and the second is all 0x11 bytes, so every
    // compared field differs and every title gets checked.
    std::memset(static_cast<void*>(&second), 0x11, sizeof second); // every byte differs
    const std::vector<RecordDifference> differences = CompareImages(first, second);
    ASSERT_GT(differences.size(), 7u);
    std::set<QString> titles;
    for (const RecordDifference& d : differences)
    {
        // A title must differ from the record's field name and from every other title, since the
        // set rejects a second insert of the same text.
        const QString title = RecordFieldTitle(d.field);
        EXPECT_NE(title, QString::fromStdString(d.field));
        EXPECT_TRUE(titles.insert(title).second) << title.toStdString();
    }
}

// Each outcome of a part, by what the gauge does with the parameters' write (158).
TEST_F(BackupOnGauge, RestoreSaysHowEachPartEnded)
{
    // One case per outcome of the parameters' write; massNote is the fourth cell of the mass row
    // in the restore dialog.
    struct Case
    {
        const char* what;
        std::function<void(SimulatedGauge&)> arrange;
        const char* paramsLine;
        const char* massNote; // "" when the mass is restored
    };
    const Case cases[] = {
        {"confirmed", [](SimulatedGauge&) {}, "Параметры записаны и подтверждены прибором.", ""},
        {"refused",
         [](SimulatedGauge& g) {
             // The gauge answers the parameters' write with response code 7, so the link reports
             // the write as refused.
             g.SetResponseCode(7, kUntilOff, {HartCommand::WriteDeviceParams, 1});
         },
         "Параметры: прибор отклонил запись (команда 158, код ответа 7).", "отклонено"},
        {"not kept",
         [](SimulatedGauge& g) {
             // The gauge accepts the parameters' write but keeps its old values, so the read back
             // after the write differs from the file.
             g.SetFault(GaugeFault::KeepsOldValues, true, {HartCommand::WriteDeviceParams, 1});
         },
         "Параметры не подтверждены прибором: после записи в приборе другие значения.",
         "не подтверждено"},
    };
    ASSERT_TRUE(Connect());
    openPath = BackupOfGauge("backup.json");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each round starts from a changed gauge with no faults left and an empty request log, so
        // Writes counts only this round's restore.
        ChangeGauge();
        c.arrange(gauge);
        gauge.ClearRequests();
        ModalScript script(
            QStringLiteral("restore-%1").arg(QString::fromUtf8(c.what)).replace(' ', '-'),
            {"Да", "Да"});
        Run(2);
        // Faults are cleared right after the restore, before the checks and before the next round.
        gauge.ClearFaults();
        ASSERT_EQ(script.questions.size(), 2);
        EXPECT_TRUE(script.questions[0].startsWith(
            "Записать в прибор LT-101 (01 92 05) параметры и сообщение из резервной копии, "
            "сохранённой "))
            << script.questions[0].toStdString();
        // Eight calibration points in the simulated gauge's backup.
        EXPECT_EQ(script.questions[1],
                  "Записать в прибор LT-101 (01 92 05) также градуировку из файла (блок и точки: "
                  "8)? Градуировка, которую прибор хранит сейчас, будет заменена.");
        ASSERT_EQ(script.compared.size(), 1);
        const ModalScript::Compared& r = script.compared[0];
        EXPECT_EQ(r.title, "Восстановление из файла");
        EXPECT_EQ(r.parts, QString::fromUtf8(c.paramsLine) +
                               "\nСообщение записано и подтверждено прибором."
                               "\nГрадуировка записана и подтверждена прибором.");
        // An empty massNote marks the case where the mass was restored and the gauge now matches
        // the file.
        if (*c.massNote == 0)
        {
            EXPECT_EQ(r.summary, "После записи прибор хранит то же, что и файл.");
            EXPECT_TRUE(r.rows.empty());
        }
        else
        {
            // The mass row keeps file 4000 against gauge 4100, with the note saying why.
            EXPECT_TRUE(HasRow(r.rows, {"Масса буйка [грамм]", "4000", "4100", c.massNote}))
                << r.summary.toStdString();
        }
        EXPECT_GT(Writes(gauge.Requests()), 0);
        // In every case the message was written, and the link's copy agrees with what the gauge
        // stores.
        EXPECT_EQ(MessageText(gauge.Store().image), MessageText(link->ImageCopy()));
    }
}

TEST_F(BackupOnGauge, CloneQuestionNamesBothGaugesBeforeAnythingIsWritten)
{
    ASSERT_TRUE(Connect());
    openPath = BackupOfGauge("backup.json");
    // A second gauge, tag LT-203, identifier 01 92 a7, is added at polling address 3, and the link
    // is reconnected to it.
    gauge.AddGauge(OtherGaugeStore(3, {0x01, 0x92, 0xA7}, "LT-203", "TANK 3"));
    link->SetPollingAddress(3);
    ASSERT_TRUE(Connect());
    gauge.ClearRequests();
    {
        // Declining the clone question stops the restore before any write request goes out.
        ModalScript script("clone-declined", {"Нет"});
        Run(2);
        ASSERT_EQ(script.questions.size(), 1);
        const QString& q = script.questions[0];
        EXPECT_TRUE(q.startsWith("Резервная копия снята с другого прибора.\n\n"
                                 "В файле: LT-101 (01 92 05)\nПодключён: LT-203 (01 92 a7)\n\n"))
            << q.toStdString();
        EXPECT_EQ(Writes(gauge.Requests()), 0);
    }
    // "Да" to the clone question, "Нет" to the calibration question, so the calibration is
    // reported as not chosen.
    ModalScript script("clone", {"Да", "Нет"});
    Run(2);
    ASSERT_EQ(script.compared.size(), 1);
    const ModalScript::Compared& r = script.compared[0];
    EXPECT_EQ(r.parts, "Параметры записаны и подтверждены прибором."
                       "\nСообщение записано и подтверждено прибором."
                       "\nГрадуировка не записана: её запись не выбрана.");
    // What the command set cannot write is there, said as such.
    EXPECT_TRUE(HasRow(r.rows, {"Идентификатор", "01 92 05", "01 92 a7", "не записано"}));
    EXPECT_TRUE(HasRow(r.rows, {"Метка", "LT-101", "LT-203", "не записано"}));
    EXPECT_TRUE(r.summary.contains("у прибора нет команд для их записи"))
        << r.summary.toStdString();
    // The backup's message now also sits in the second gauge.
    EXPECT_EQ(MessageText(gauge.Gauges()[1].image), MessageText(gauge.Store().image));
}

TEST_F(BackupOnGauge, FilesThatAreNoBackupsWriteNothing)
{
    ASSERT_TRUE(Connect());
    // A valid record of the connected gauge; each bad file below changes one key of it.
    const QByteArray good = RecordText({link->ImageCopy(), OriginNow(gauge.SlavePath(), 0)});
    QJsonObject json = QJsonDocument::fromJson(good).object();
    // Edits a copy of the valid JSON, so every case differs from the good file in one key only; an
    // empty part puts the key at the top level, otherwise inside that nested object.
    const auto edited = [&json](const char* part, const char* key, QJsonValue value)
    {
        QJsonObject copy = json;
        if (*part == 0)
        {
            copy[key] = value;
        }
        else
        {
            QJsonObject inner = copy[part].toObject();
            inner[key] = value;
            copy[part] = inner;
        }
        return QJsonDocument(copy).toJson();
    };
    const QString pipe = folder.filePath("pipe.json");
    // Opening a named pipe for reading blocks until a writer appears, so a restore that opened it
    // would hang the test rather than report a refusal.
    ASSERT_EQ(0, mkfifo(pipe.toLocal8Bit().constData(), 0600));
    const struct
    {
        QString path;
        const char* reason;
    } cases[] = {
        {Write("text.json", "backup"), "это не текст JSON"},
        {Write("v2.json", edited("", "formatVersion", 2)),
         "версия формата 2 не поддерживается (программа читает версию 1)"},
        {Write("byte.json", edited("identity", "deviceType", 300)),
         "\"identity.deviceType\": нужно целое число от 0 до 255"},
        {Write("nan.json", edited("params", "gasDensity", "0x7fc00000")),
         "\"params.gasDensity\" не является конечным числом, прибор его не примет"},
        {Write("count.json", edited("calibration", "pointCount", 41)),
         "число точек градуировки 41 больше 40"},
        {Write("huge.json", good + QByteArray(1024 * 1024, ' ')), "он больше 1 МиБ"},
        {pipe, "это именованный канал, а не обычный файл"},
    };
    gauge.ClearRequests();
    for (const auto& c : cases)
    {
        openPath = c.path;
        // Both answers are "Да", so if a question did come up it would be confirmed; the empty
        // question list shows the refusal comes first.
        ModalScript script(QStringLiteral("bad-%1").arg(QFileInfo(c.path).baseName()),
                           {"Да", "Да"});
        Run(2);
        ASSERT_EQ(script.messages.size(), 1) << c.reason;
        const QString& text = script.messages[0];
        EXPECT_TRUE(text.startsWith("Восстановление невозможно: ")) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.reason))) << text.toStdString();
        EXPECT_TRUE(text.endsWith("В прибор ничего не записано.")) << text.toStdString();
        EXPECT_TRUE(script.questions.isEmpty()) << c.reason;
    }
    // Over all seven files, no write request reached the gauge.
    EXPECT_EQ(Writes(gauge.Requests()), 0);
}

// Without a desktop's own dialog, Qt's speaks Russian and starts in the backups folder with
// the suggested name.
TEST_F(BackupOnGauge, FileDialogsSpeakRussian)
{
    ASSERT_TRUE(Connect());
    // With empty file options in place of the fixture's hooks, Qt's own file dialogs come up, and
    // the timer below inspects and cancels them.
    BackupActions actions(
        *link, window.get(), {}, [](bool) { return false; }, [](bool) {});
    QStringList seen;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout,
                     [&seen]
                     {
                         auto* dialog =
                             qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                         if (dialog == nullptr || !dialog->isVisible())
                             return;
                         // Only the save dialog has a preselected file; for the open dialog an
                         // empty string keeps the list in step with the expected one.
                         const bool saving = dialog->acceptMode() == QFileDialog::AcceptSave;
                         SaveShot(dialog, saving ? "file-dialog-save" : "file-dialog-open");
                         seen << dialog->windowTitle() << dialog->labelText(QFileDialog::Accept)
                              << dialog->directory().absolutePath()
                              << (saving ? dialog->selectedFiles().value(0) : QString());
                         // Cancelling ends each dialog, so Save and Restore return without writing
                         // anything.
                         dialog->reject();
                     });
    timer.start(1);
    // Each call blocks in its file dialog until the timer rejects it, so the save's texts are
    // appended before the open's.
    actions.Save();
    actions.Restore();
    const QString folder = BackupActions::Folder();
    const QString name = "LT-101_019205_" + QDate::currentDate().toString("yyyy-MM-dd") + ".json";
    EXPECT_EQ(seen, QStringList({"Сохранить резервную копию", "Сохранить", folder,
                                 QDir(folder).filePath(name), "Открыть резервную копию", "Открыть",
                                 folder, ""}));
}
