#include "windows/MainWindow.h"

#include "calib/qt/CalibDialog.h"
#include "core/CalibrationSettings.h"
#include "core/EventLog.h"
#include "core/Language.h"
#include "core/LinkTexts.h"
#include "link/HartLink.h"
#include "link/ParamFields.h"
#include "link/PortNames.h"
#include "widgets/ControlIds.h"
#include "widgets/DialogUnits.h"
#include "widgets/Question.h"
#include "widgets/ScreenFit.h"
#include "windows/AboutDialog.h"
#include "windows/DeviceParameters.h"
#include "windows/IdentPage.h"
#include "windows/LinkWatcher.h"
#include "windows/ProgressWindow.h"
#include "windows/SettingsDialog.h"
#include "windows/SetupPage.h"
#include "windows/Tr.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace dorvane::windows
{

namespace
{

// Template 102 in dialog units.
constexpr int kWidthUnits = 489;
constexpr int kHeightUnits = 316;
// The port advice takes a strip of two lines below the tabs, shown only while there is advice.
constexpr int kAdviceY = 312;
constexpr int kAdviceHeight = 20;

using Kind = widgets::DialogItem::Kind;
using W = MainWindow;

// The port list, the address list and the tabs are the window's own (Custom); the buttons'
// column right of the tabs (x 424) moves right when the pages widen the tabs.
constexpr widgets::DialogItem kTemplate[] = {
    {Kind::Custom, W::kPortListId, "", 7, 7, 84, 14},
    {Kind::Custom, W::kAddressListId, "", 105, 7, 84, 14},
    {Kind::Button, W::kConnectId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Подключить"), 197, 7, 55,
     14},
    {Kind::Label, W::kStatusId, "...", 266, 10, 194, 8},
    {Kind::Custom, W::kTabId, "", 7, 28, 406, 281},
    {Kind::Button, W::kCalibrationId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Градуировка"), 424, 42,
     58, 17},
    {Kind::Button, W::kParametersId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Параметры"), 424, 74,
     58, 20},
    {Kind::Button, W::kBackupId, kBackupButtonText, 424, 106, 58, 20},
    {Kind::Button, W::kFindGaugeId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Найти\nприбор"), 424,
     134, 58, 20},
    {Kind::Button, W::kOpenLogId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Открыть\nжурнал"), 424,
     205, 58, 20},
    {Kind::Button, W::kSettingsId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Настройки\nпрограммы"),
     424, 233, 58, 20},
    {Kind::Button, W::kAboutId, QT_TRANSLATE_NOOP("Dorvane::Windows", "О программе"), 424, 260, 58,
     14},
    {Kind::Button, W::kExitId, QT_TRANSLATE_NOOP("Dorvane::Windows", "Выход"), 424, 285, 58, 14},
    {Kind::Label, W::kPortAdviceId, "", 7, kAdviceY, 475, kAdviceHeight},
};

// What the technician is told of a job that did not end confirmed.
QString JobNotDoneText(const link::JobReport& job)
{
    QString what;
    switch (job.kind)
    {
    case link::JobKind::WriteParams:
        what = Tr::tr("Параметры прибора");
        break;
    case link::JobKind::WriteMessage:
        what = Tr::tr("Сообщение");
        break;
    case link::JobKind::ChangeAddress:
        what = Tr::tr("Новый адрес опроса");
        break;
    case link::JobKind::SaveCalibration:
        what = Tr::tr("Градуировка");
        break;
    }
    QString text = job.outcome == link::JobOutcome::Refused
                       ? Tr::tr("%1: прибор отклонил запись.").arg(what)
                       : Tr::tr("%1 не подтверждены прибором: %2.")
                             .arg(what, core::WriteReasonText(job.reason));
    if (job.kind == link::JobKind::WriteMessage && job.outcome != link::JobOutcome::Refused)
        text =
            Tr::tr("%1 не подтверждено прибором: %2.")
                .arg(what, core::WriteReasonText(job.reason));
    if (job.kind == link::JobKind::ChangeAddress && job.outcome != link::JobOutcome::Refused)
        text =
            Tr::tr("%1 не подтвержден прибором: %2.")
                .arg(what, core::WriteReasonText(job.reason));
    if (!job.differing.empty() && job.kind != link::JobKind::SaveCalibration)
    {
        QStringList fields;
        // The parameters' words, in the order of link::kParamFields.
        static const char* const kParamWords[] = {
            QT_TRANSLATE_NOOP("Dorvane::Windows", "диаметр буйка"),
            QT_TRANSLATE_NOOP("Dorvane::Windows", "масса буйка"),
            QT_TRANSLATE_NOOP("Dorvane::Windows", "длина буйка"),
            QT_TRANSLATE_NOOP("Dorvane::Windows", "плотность жидкости"),
            QT_TRANSLATE_NOOP("Dorvane::Windows", "плотность газа"),
            QT_TRANSLATE_NOOP("Dorvane::Windows", "вес при 0 %"),
            QT_TRANSLATE_NOOP("Dorvane::Windows", "вес при 100 %")};
        static_assert(std::size(kParamWords) == link::kParamCount);
        for (const std::string& f : job.differing)
        {
            QString name = QString::fromStdString(f);
            if (f == "message")
                name = Tr::tr("сообщение");
            for (std::size_t i = 0; i < link::kParamCount; ++i)
                if (f == link::kParamFields[i].name)
                    name = Tr::tr(kParamWords[i]);
            fields << name;
        }
        text += Tr::tr(" Отличаются: %1.").arg(fields.join(QStringLiteral(", ")));
    }
    return text + Tr::tr(" Страницы показывают то, что прибор хранит сейчас.");
}

QString RefusalText(const link::WriteRefusal& refusal)
{
    QString what = QString::number(refusal.command);
    if (refusal.index >= 0)
        what += QStringLiteral(":%1").arg(refusal.index);
    return Tr::tr("Прибор не выполнил запись (команда %1, код ответа %2).")
        .arg(what)
        .arg(refusal.code);
}

// Whether this refusal is news: not said before of the same job (said is kept up to date).
bool NewRefusal(const link::WriteRefusal& refusal, std::vector<link::WriteRefusal>& said)
{
    if (std::find(said.begin(), said.end(), refusal) != said.end())
        return false;
    said.push_back(refusal);
    return true;
}

// What is said of the jobs that ended: each write the gauge refused that was not said on its
// own while the job ran, and each job (but a calibration save, whose outcome has a message of
// its own) that was not confirmed otherwise. The jobs' refusals are then forgotten: a job
// ends once.
QStringList JobLines(const std::vector<link::JobReport>& jobs,
                     std::vector<link::WriteRefusal>& said)
{
    QStringList lines;
    for (const link::JobReport& job : jobs)
    {
        for (const link::WriteRefusal& r : job.refusals)
            if (NewRefusal(r, said))
                lines << RefusalText(r);
        std::erase_if(said, [&job](const link::WriteRefusal& r) { return r.job == job.id; });
        if (job.outcome == link::JobOutcome::NotConfirmed &&
            job.kind != link::JobKind::SaveCalibration)
            lines << JobNotDoneText(job);
    }
    return lines;
}

} // namespace

MainWindow::MainWindow(link::HartLink& link, LinkWatcher& watcher, MainWindowOptions options,
                       QWidget* parent)
    : QDialog(parent), link_(link), watcher_(watcher), options_(std::move(options)),
      layout_(*this, &Tr::tr, [this](const widgets::TemplateLayout::Placed& p) { return Room(p); }),
      lostPort_(options_.byIdFolder.toStdString())
{
    setWindowTitle(
        Tr::tr(kMainCaptionFormat).arg(QString::fromStdString(core::GetProgramVersion())));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The controls in the template's order, which is also the tab order.
    for (const widgets::DialogItem& item : kTemplate)
    {
        if (item.kind != widgets::DialogItem::Kind::Custom)
        {
            if (auto* button = qobject_cast<QPushButton*>(layout_.Create(item)))
                // Enter in the port list confirms a typed path; it must not press a button as
                // well.
                button->setAutoDefault(false);
            continue;
        }
        QWidget* widget = nullptr;
        if (item.id == kPortListId)
        {
            ports_ = new PortList(options_.listDevices, this);
            if (!options_.byIdFolder.isEmpty())
                ports_->SetByIdFolder(options_.byIdFolder);
            widget = ports_;
        }
        else if (item.id == kAddressListId)
        {
            addresses_ = new QComboBox(this);
            for (int i = 0; i < kAddressCount; ++i)
                addresses_->addItem(Tr::tr(kAddressEntryFormat).arg(i));
            widget = addresses_;
        }
        else
        {
            tabs_ = new QTabWidget(this);
            identify_ = new IdentPage;
            setup_ = new SetupPage;
            tabs_->addTab(identify_, Tr::tr("Основные"));
            tabs_->addTab(setup_, Tr::tr("Настройки"));
            widget = tabs_;
        }
        layout_.Add(item, widget);
    }
    status_ = widgets::FindControl<QLabel>(this, kStatusId);
    portAdvice_ = widgets::FindControl<QLabel>(this, kPortAdviceId);
    portAdvice_->setWordWrap(true);
    portAdvice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    portAdvice_->hide();

    // Laid out below the advice at the height its lines need.
    notice_ = new QLabel(this);
    notice_->setObjectName(widgets::ControlName(kNoticeId));
    notice_->setTextFormat(Qt::PlainText);
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    notice_->hide();

    connect(ports_, &PortList::portChosen, this, &MainWindow::OnPortChosen);
    connect(ports_, &PortList::pathTyped, this, &MainWindow::OnPathTyped);
    connect(addresses_, &QComboBox::activated, this, &MainWindow::OnAddressChosen);
    connect(widgets::FindControl<QPushButton>(this, kConnectId), &QPushButton::clicked, this,
            &MainWindow::OnConnect);
    connect(widgets::FindControl<QPushButton>(this, kCalibrationId), &QPushButton::clicked, this,
            &MainWindow::OnCalibration);
    connect(widgets::FindControl<QPushButton>(this, kParametersId), &QPushButton::clicked, this,
            &MainWindow::OnParameters);
    connect(widgets::FindControl<QPushButton>(this, kOpenLogId), &QPushButton::clicked, this,
            &MainWindow::OnOpenLog);
    connect(widgets::FindControl<QPushButton>(this, kSettingsId), &QPushButton::clicked, this,
            &MainWindow::OnProgramSettings);
    connect(widgets::FindControl<QPushButton>(this, kAboutId), &QPushButton::clicked, this,
            &MainWindow::OnAbout);
    connect(widgets::FindControl<QPushButton>(this, kFindGaugeId), &QPushButton::clicked, this,
            &MainWindow::OnFindGauge);
    connect(widgets::FindControl<QPushButton>(this, kExitId), &QPushButton::clicked, this,
            &MainWindow::reject);
    backup_ = new BackupActions(
        link_, this, options_.backupFiles,
        [this](bool writing) { return RunQueueWithProgress(writing); },
        [this](bool running) { OnRestoring(running); });
    backupMenu_ = new QMenu(this);
    connect(backupMenu_->addAction(Tr::tr(kSaveBackupText)), &QAction::triggered, backup_,
            &BackupActions::Save);
    connect(backupMenu_->addAction(Tr::tr(kCompareBackupText)), &QAction::triggered, backup_,
            &BackupActions::Compare);
    connect(backupMenu_->addAction(Tr::tr(kRestoreBackupText)), &QAction::triggered, backup_,
            &BackupActions::Restore);
    connect(widgets::FindControl<QPushButton>(this, kBackupId), &QPushButton::clicked, this,
            &MainWindow::OnBackup);
    connect(setup_, &SetupPage::addressRequested, this, &MainWindow::SetNewAddress);
    connect(setup_, &SetupPage::messageRequested, this, &MainWindow::WriteMessage);
    connect(&watcher_, &LinkWatcher::ticked, this, &MainWindow::OnTick);
    // Time is the rule only while a lost port is watched for its return.
    lostPortLook_.setInterval(kLostPortLookPeriod);
    connect(&lostPortLook_, &QTimer::timeout, &watcher_, &LinkWatcher::Tick);

    LayOut();
}

MainWindow::~MainWindow()
{
    watcher_.Stop();
    lostPortLook_.stop();
}

widgets::TextRoom MainWindow::Room(const widgets::TemplateLayout::Placed& p) const
{
    // The buttons by their kind; the status has room for the longest status text, the lists
    // for their own rows.
    if (qobject_cast<const QPushButton*>(p.widget) != nullptr)
        return layout_.KindRoom(p);
    const QFontMetrics metrics(font());
    widgets::TextRoom room;
    if (p.widget == status_)
    {
        for (std::int32_t value : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 91, 92, 93, 94, 100})
        {
            // The room for the longest, in the language shown and in the program's own.
            const auto status = static_cast<link::LinkStatus>(value);
            for (const QString& text : {core::LinkStatusText(status),
                                        QString::fromStdString(core::LinkStatusRussian(status))})
                room.width = std::max(room.width, metrics.horizontalAdvance(text));
        }
        room.height = metrics.height();
    }
    else if (auto* combo = qobject_cast<const QComboBox*>(p.widget))
    {
        room.height = combo->sizeHint().height();
        if (combo == addresses_)
            room.width = combo->sizeHint().width();
    }
    return room;
}

void MainWindow::LayOut()
{
    // Dialog units from the window's font, grown where a text would not fit its rectangle.
    layout_.Place();
    const widgets::DialogUnits& units = layout_.Units();

    const bool advice = !portAdvice_->isHidden();

    // The pages are laid out in their own units: the tab control grows to hold the larger.
    QSize pageArea;
    for (QWidget* page : {static_cast<QWidget*>(identify_), static_cast<QWidget*>(setup_)})
    {
        const QRect used = page->childrenRect();
        pageArea =
            pageArea.expandedTo(QSize(used.right() + units.X(7), used.bottom() + units.Y(7)));
        page->setMinimumSize(0, 0);
        page->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    const int chromeWidth = tabs_->width() - tabs_->currentWidget()->width();
    QRect tabRect = tabs_->geometry();
    const int tabBar = tabs_->tabBar()->sizeHint().height() +
                       2 * tabs_->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    tabRect.setWidth(std::max(tabRect.width(), pageArea.width() + std::max(chromeWidth, 4)));
    tabRect.setHeight(std::max(tabRect.height(), pageArea.height() + tabBar));
    tabs_->setGeometry(tabRect);

    // The buttons' column stays right of the tabs, the window around everything.
    const int shiftX = std::max(0, tabRect.right() + units.X(11) - units.X(424));
    const int shiftY = std::max(0, tabRect.bottom() - units.Y(309));
    for (const widgets::TemplateLayout::Placed& p : layout_.Items())
    {
        if (p.item.x >= 424)
            p.widget->move(p.widget->x() + shiftX, p.widget->y());
        if (p.widget == portAdvice_)
            p.widget->move(p.widget->x(), p.widget->y() + shiftY);
    }
    int height = units.Y(advice ? kAdviceY + kAdviceHeight + 4 : kHeightUnits) + shiftY;
    if (!notice_->isHidden())
    {
        const int top = units.Y(advice ? kAdviceY + kAdviceHeight : kAdviceY) + shiftY;
        const int width = portAdvice_->width();
        const int lines = notice_->heightForWidth(width);
        notice_->setGeometry(portAdvice_->x(), top, width, lines);
        height = top + lines + units.Y(4);
    }
    setFixedSize(units.X(kWidthUnits) + shiftX, height);
    // Last: a smaller font lays the window out again.
    if (isVisible())
        widgets::ShrinkToScreen(*this);
}

void MainWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::FontChange && notice_ != nullptr)
        LayOut();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // A held Esc that closes a dialog or cancels the progress window goes on repeating into
    // this window once that one is gone; as QDialog's own Esc it would end the program. The
    // program ends by "Выход" or the close box.
    if (event->key() == Qt::Key_Escape)
    {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::showEvent(QShowEvent* event)
{
    // Before the window is placed: it fits its screen at the size it will have.
    widgets::ShrinkToScreen(*this);
    QDialog::showEvent(event);
    OnInitDialog();
}

void MainWindow::OnInitDialog()
{
    if (initialised_)
        return;
    initialised_ = true;
    ShowPollingAddress();
    // Asking the system for its serial devices takes tens of milliseconds: the window is on
    // the screen first. The link connects by the saved number meanwhile, not by the list.
    if (!explicitPath_.isEmpty())
        ports_->SelectNumber(0, explicitPath_);
    QTimer::singleShot(0, this, [this] { FillPortList(); });
    watcher_.Start();
    link_.Connect();
    RememberOpenedPort();
    watcher_.Tick();
}

void MainWindow::FillPortList()
{
    ports_->Fill(explicitPath_.isEmpty() ? link_.PortNumber() : 0);
    if (!explicitPath_.isEmpty())
        ports_->SelectNumber(0, explicitPath_);
}

void MainWindow::UseDevicePath(const QString& path, bool remember)
{
    explicitPath_ = path;
    link_.SetDevicePath(path.toStdString());
    const std::optional<std::uint32_t> number = link::PortNumberForDevicePath(path.toStdString());
    if (remember && number && *number != 0)
        link_.SetPortNumber(*number);
    ports_->SelectNumber(0, path);
}

void MainWindow::OnPortChosen(std::uint32_t number)
{
    if (explicitPath_.isEmpty() && number == link_.PortNumber())
        return;
    explicitPath_.clear();
    link_.SetDevicePath({});
    link_.SetPortNumber(number);
    OnConnect(); // another port is another gauge
}

void MainWindow::OnPathTyped(const QString& path)
{
    UseDevicePath(path, true);
    OnConnect();
}

void MainWindow::OnAddressChosen(int index)
{
    if (index >= 0)
        SetNewAddress(index);
    // Until a change the gauge confirmed moves the link, the list stays at the address polled.
    ShowPollingAddress();
}

void MainWindow::SetNewAddress(std::int32_t address)
{
    if (address < 0 || static_cast<std::uint32_t>(address) == link_.PollingAddress())
        return;
    if (watcher_.Identified() && link_.PartsRead().identity)
    {
        // The gauge read at the old address is given the new one, then read there again; the
        // pages keep it until then.
        link_.ChangeAddress(static_cast<std::uint32_t>(address));
        watcher_.Tick();
        return;
    }
    // Nobody was identified to write the address into: the gauge is looked for there.
    link_.SetPollingAddress(static_cast<std::uint32_t>(address));
    OnConnect();
}

void MainWindow::ShowPollingAddress()
{
    const std::uint32_t address = link_.PollingAddress();
    const int index = address < kAddressCount ? static_cast<int>(address) : -1;
    if (addresses_->currentIndex() != index)
        addresses_->setCurrentIndex(index);
}

void MainWindow::WriteMessage(const QString& message)
{
    link_.WriteMessage(message.toStdString());
}

void MainWindow::ClearPages()
{
    identify_->Clear();
    setup_->Fill(link::DeviceImage{}, link::ImageParts{}, link_.PollingAddress());
    pagesFilled_ = false;
}

void MainWindow::OnConnect()
{
    ShowPollingAddress();
    ClearPages();
    link_.Connect();
    RememberOpenedPort();
    watcher_.Tick();
}

void MainWindow::OnTick()
{
    WatchLostPort();
    if (lostPort_.Watching() && !ending_)
    {
        if (!lostPortLook_.isActive())
            lostPortLook_.start();
    }
    else
        lostPortLook_.stop();
    UpdateStatusText();
    // The link moves to a new address only once the gauge has taken it.
    ShowPollingAddress();
    if (pagesFilled_ && !watcher_.Identified())
        ClearPages(); // the gauge is being read afresh (an address change, another gauge)
    if (!pagesFilled_ && watcher_.Identified())
    {
        FillPages();
        pagesFilled_ = true;
    }
    if (!inCalibration_ && !inRestore_)
    {
        ReportFinishedJobs();
        ReportRefusedWrites();
        const link::CalibrationSaveState save = link_.LastCalibrationSave();
        if (save == link::CalibrationSaveState::InProgress)
        {
            saveWarned_ = false;
            saveReason_ = link::WriteReason::None; // an earlier save's reason is not this one's
        }
        else if (save == link::CalibrationSaveState::NotConfirmed && !saveWarned_)
            QTimer::singleShot(0, this, &MainWindow::ShowCalibrationNotSaved);
    }
}

void MainWindow::UpdateStatusText()
{
    const link::LinkStatus code = link_.Status();
    status_->setText(lostPort_.Watching() && lostPort_.Gone()
                         ? Tr::tr(kModemGoneText)
                         : core::LinkStatusText(code));
    // The strip says it short; the whole advice is the tooltip of the status and the strip.
    PortErrorTexts advice = CurrentPortAdvice(code);
    if (advice.strip.isEmpty() && code < link::LinkStatus::NoResponse && link_.LineGarbles())
        advice.strip = Tr::tr(kLineGarblesText);
    status_->setToolTip(advice.details);
    portAdvice_->setToolTip(advice.details);
    if (advice.strip != portAdvice_->text() || advice.strip.isEmpty() != portAdvice_->isHidden())
    {
        portAdvice_->setText(advice.strip);
        portAdvice_->setHidden(advice.strip.isEmpty());
        LayOut();
    }
}

void MainWindow::FillPages()
{
    const link::DeviceImage image = link_.ImageCopy();
    // Asked after the copy: a part marked read now was read into what was copied or earlier
    // in this connection (only this thread resets the link).
    const link::ImageParts read = link_.PartsRead();
    const std::uint32_t address = link_.PollingAddress();
    identify_->Fill(image, read, address);
    setup_->Fill(image, read, address);
}

void MainWindow::ReportRefusedWrites()
{
    std::vector<link::WriteRefusal> refused = link_.TakeWriteRefusals();
    if (refused.empty())
        return;
    // Shown from the event loop, not from inside the watcher's tick.
    QTimer::singleShot(0, this,
                       [this, refused = std::move(refused)] { ShowRefusedWrites(refused); });
}

void MainWindow::ReportFinishedJobs()
{
    std::vector<link::JobReport> jobs = link_.TakeFinishedJobs();
    if (jobs.empty())
        return;
    NoteSaveReason(jobs);
    // The pages show what the gauge holds now, read back, never the values that were typed.
    if (pagesFilled_)
        FillPages();
    // Worded when shown, after any refusal of these jobs taken earlier has been said on its
    // own: that one is not said again.
    QTimer::singleShot(0, this,
                       [this, jobs = std::move(jobs)]
                       { ShowJobsNotDone(JobLines(jobs, refusalsSaid_)); });
}

void MainWindow::NoteSaveReason(const std::vector<link::JobReport>& jobs)
{
    for (const link::JobReport& job : jobs)
        if (job.kind == link::JobKind::SaveCalibration)
            // A refusal is said as one, whatever else the job met.
            saveReason_ = job.outcome == link::JobOutcome::Confirmed ? link::WriteReason::None
                          : job.outcome == link::JobOutcome::Refused ? link::WriteReason::Refused
                                                                     : job.reason;
}

void MainWindow::ShowJobsNotDone(const QStringList& lines)
{
    if (ending_ || lines.isEmpty())
        return;
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                         lines.join(QLatin1Char('\n')));
}

void MainWindow::ShowRefusedWrites(const std::vector<link::WriteRefusal>& refused)
{
    if (refused.empty() || ending_)
        return;
    // A write sent again and refused again is no news; the same refusal of another job (a new
    // write) is.
    QStringList lines;
    for (const link::WriteRefusal& r : refused)
        if (NewRefusal(r, refusalsSaid_))
            lines << RefusalText(r);
    if (lines.isEmpty())
        return;
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(),
                         lines.join(QLatin1Char('\n')));
}

void MainWindow::ShowCalibrationNotSaved()
{
    if (saveWarned_ || ending_)
        return;
    saveWarned_ = true;
    QString text = tr(kCalibrationNotSavedText);
    if (saveReason_ != link::WriteReason::None)
        text += QStringLiteral(": ") + core::WriteReasonText(saveReason_);
    QMessageBox::warning(this, QGuiApplication::applicationDisplayName(), text);
}

bool MainWindow::RunQueueWithProgress(bool writing)
{
    if (ending_)
        return true;
    return WaitForQueueWithProgress(
        this, writing,
        [this]
        {
            // Nothing is sent in an error status: the wait would never end.
            return link_.Status() >= link::LinkStatus::NoResponse ? std::size_t{0}
                                                                  : link_.PendingCount();
        },
        options_.queueWait);
}

bool MainWindow::WritesQueued() const
{
    // Any write queued, by whichever window, and a calibration save still reading back.
    return link_.WritesPending();
}

void MainWindow::OnCalibration()
{
    if (RunQueueWithProgress(false))
        return;
    // From the dialog's opening to the end of the write wait the refused writes and the save's
    // outcome are kept back: they are said once, after the wait, over the main window.
    inCalibration_ = true;
    // A new save's outcome is still to be said, whatever was said of an earlier one.
    if (RunCalibrationDialog())
    {
        saveWarned_ = false;
        saveReason_ = link::WriteReason::None; // said of this save only once its outcome is known
    }
    // Whatever the dialog's end: only its writes stay queued.
    link_.EndLiveReadings();
    const bool cancelled = RunQueueWithProgress(true);
    inCalibration_ = false;
    if (ending_)
        return;
    // A cancelled wait leaves writes queued: said now. An unconfirmed save is said once,
    // here or by a later tick that sees it first.
    if (cancelled)
        saveWarned_ = false;
    const std::vector<link::JobReport> jobs = link_.TakeFinishedJobs();
    NoteSaveReason(jobs);
    if (cancelled || link_.LastCalibrationSave() == link::CalibrationSaveState::NotConfirmed)
        ShowCalibrationNotSaved();
    ShowRefusedWrites(link_.TakeWriteRefusals());
    // The jobs that ended meanwhile (a save's outcome was said above).
    const QStringList lines = JobLines(jobs, refusalsSaid_);
    if (pagesFilled_)
        FillPages();
    ShowJobsNotDone(lines);
}

bool MainWindow::RunCalibrationDialog()
{
    calib::ui::CalibDialog dialog(
        link_, core::InstalledCalibrationSettings(),
        [](const std::string& message) { core::InstalledEventLog().WriteText(message); }, this);
    calibration_ = &dialog;
    dialog.exec();
    calibration_ = nullptr;
    return dialog.SaveRequested();
}

void MainWindow::OnParameters()
{
    if (RunQueueWithProgress(false))
        return;
    const link::DeviceImage image = link_.ImageCopy();
    const link::ImageParts read = link_.PartsRead();
    DeviceParameters dialog(
        read.params ? std::optional<link::DeviceParams>(image.params) : std::nullopt, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    link_.WriteParams(dialog.Params());
}

void MainWindow::OnProgramSettings()
{
    SettingsDialog dialog(this);
    dialog.exec();
}

void MainWindow::OnOpenLog()
{
    const QString path = options_.logPath
                             ? options_.logPath()
                             : QString::fromStdString(core::InstalledEventLog().LogPath());
    const QUrl url = QUrl::fromLocalFile(path);
    const bool opened = !path.isEmpty() &&
                        (options_.openUrl ? options_.openUrl(url) : QDesktopServices::openUrl(url));
    if (opened)
        return;
    const QString text = path.isEmpty()
                             ? Tr::tr("Журнал не ведётся: его каталог не удалось создать.")
                             : Tr::tr("Не найдена программа для просмотра журнала.\n"
                                      "Файл журнала: %1")
                                   .arg(path);
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, this);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}

void MainWindow::OnAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::OnBackup()
{
    const QPushButton* button = widgets::FindControl<QPushButton>(this, kBackupId);
    backupMenu_->popup(button->mapToGlobal(QPoint(0, button->height())));
}

void MainWindow::OnRestoring(bool running)
{
    inRestore_ = running;
    if (running)
        return;
    // Reported by the restore, unless a cancelled wait left them running: then they are
    // said as any other job's.
    if (!link_.WritesPending())
    {
        link_.TakeFinishedJobs();
        link_.TakeWriteRefusals();
        saveWarned_ = true;
    }
    if (pagesFilled_)
        FillPages();
}

void MainWindow::reject()
{
    if (WritesQueued())
    {
        // Answered in the program's own language, as the calibration dialog's question is.
        // The question apart: lupdate files a text after Tr::tr(name) in the same call under
        // a context of its own.
        const QString question = Tr::tr(kLeaveWithWritesText);
        if (!widgets::AskYesNo(this, QGuiApplication::applicationDisplayName(), question,
                               Tr::tr("Да"), Tr::tr("Нет")))
            return;
    }
    EndNow();
}

void MainWindow::ShowNotice(const QString& text)
{
    if (text.isEmpty() || notices_.contains(text))
        return;
    notices_ << text;
    notice_->setText(notices_.join(QLatin1Char('\n')));
    notice_->show();
    LayOut();
}

void MainWindow::EndNow()
{
    ending_ = true;
    watcher_.Stop();
    lostPortLook_.stop();
    // Whatever waits in a nested loop (a dialog, a message box, the progress wait) ends first,
    // so this window's own loop can end.
    for (QWidget* widget : QApplication::topLevelWidgets())
    {
        if (widget == this || !widget->isVisible())
            continue;
        if (auto* progress = qobject_cast<ProgressWindow*>(widget))
            progress->Cancel();
        else if (widget == calibration_)
            calibration_->QDialog::done(QDialog::Rejected); // no question about unsaved points
        else if (auto* dialog = qobject_cast<QDialog*>(widget))
            dialog->reject();
    }
    QDialog::reject();
}

void WindowNotices::Post(const QString& text)
{
    base::MutexLock guard(lock_);
    if (window_ == nullptr)
    {
        pending_ << text;
        return;
    }
    // Runs on the window's thread, and not at all once the window is gone.
    MainWindow* window = window_;
    QMetaObject::invokeMethod(
        window, [window, text] { window->ShowNotice(text); }, Qt::QueuedConnection);
}

void WindowNotices::Attach(MainWindow* window)
{
    QStringList kept;
    {
        base::MutexLock guard(lock_);
        window_ = window;
        if (window != nullptr)
            kept.swap(pending_);
    }
    for (const QString& text : kept)
        window->ShowNotice(text);
}

QString LogNotWrittenText(const base::LogWriteFailure& failure, const std::string& logPath)
{
    QString why = QString::fromStdString(
        core::InstalledLanguage() == core::Language::English ? failure.reason : failure.reasonRu);
    if (!logPath.empty())
        why += QStringLiteral(" (%1)").arg(QString::fromStdString(logPath));
    return Tr::tr(kLogNotWrittenFormat).arg(why);
}

void ShowFirmwareNotice(const link::OldFirmwareNotice& notice)
{
    QMessageBox::warning(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                         core::OldFirmwareText(notice));
}

} // namespace dorvane::windows
