// The main window and its port: the gauge search ("Найти прибор"), the watch on a port lost
// while connected (a USB modem pulled out and plugged in again) and the port advice beneath
// the pages.

#include "core/EventLog.h"
#include "link/HartLink.h"
#include "windows/LinkWatcher.h"
#include "windows/MainWindow.h"
#include "windows/ScanDialog.h"
#include "windows/Tr.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>

namespace dorvane::windows
{

namespace
{
void LogLine(const QString& line)
{
    core::InstalledEventLog().WriteText(line.toStdString());
}
} // namespace

void MainWindow::OnFindGauge()
{
    if (ending_)
        return;
    // A write still queued would be lost with the port: it is finished first.
    if (WritesQueued() && RunQueueWithProgress(true))
        return;
    link_.Disconnect();
    ClearPages();
    watcher_.Tick();

    ScanDialog dialog(QString::fromStdString(link_.DevicePath()), this);
    connect(&dialog, &ScanDialog::frameLogged, this, &LogLine);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // The frame lines the scan's thread handed over before it ended are logged too.
    QCoreApplication::sendPostedEvents(&dialog, QEvent::MetaCall);
    if (ending_)
        return;
    if (accepted && dialog.ChosenAddress())
    {
        const int address = *dialog.ChosenAddress();
        link_.SetPollingAddress(static_cast<std::uint32_t>(address));
    }
    // Chosen or not, the link takes the port again.
    OnConnect();
}

void MainWindow::RememberOpenedPort()
{
    adviceKept_ = {};
    if (link_.Status() != link::LinkStatus::PortError)
    {
        lostPort_.Opened(link_.DevicePath());
        return;
    }
    // The lost port tried again before it is back: still watched. Another port: not.
    if (lostPort_.Watching() && link_.DevicePath() != lostPort_.Path())
        lostPort_.Stop();
}

void MainWindow::WatchLostPort()
{
    if (ending_)
        return;
    const QString lost = PortLabel(QString::fromStdString(lostPort_.Path()),
                                   QString::fromStdString(lostPort_.ByIdName()));
    if (!lostPort_.Watching())
    {
        if (link_.Status() != link::LinkStatus::PortError || !link_.PortWasLost() ||
            !lostPort_.Lost())
            return;
        LogLine(QString::fromUtf8(kPortGoneLogFormat).arg(lost));
    }
    // Not while another window works with the link or asks something (the calibration, the
    // search, a message): the connect waits for its end.
    QWidget* modal = QApplication::activeModalWidget();
    if (inCalibration_ || (modal != nullptr && modal != this))
        return;
    const std::optional<std::string> device = lostPort_.Look();
    if (!device)
        return;
    const QString path = QString::fromStdString(*device);
    LogLine(QString::fromUtf8(kPortBackLogFormat)
                .arg(PortLabel(path, QString::fromStdString(lostPort_.ByIdName()))));
    // A USB adapter back under another ttyUSB number is opened there, for this session.
    if (*device != link_.DevicePath())
        UseDevicePath(path);
    OnConnect();
}

PortErrorTexts MainWindow::CurrentPortAdvice(link::LinkStatus status)
{
    if (status != link::LinkStatus::PortError)
        return {};
    if (lostPort_.Watching())
    {
        const QString text = Tr::tr(kPortGoneAdviceFormat)
                                 .arg(PortLabel(QString::fromStdString(lostPort_.Path()),
                                                QString::fromStdString(lostPort_.ByIdName())));
        return {text, text};
    }
    const link::PortError error = link_.LastPortError();
    const QString path = QString::fromStdString(link_.DevicePath());
    if (error != adviceKept_.error || path != adviceKept_.path)
        adviceKept_ = {error, path, PortErrorAdviceTexts(error, path, options_.procRoot)};
    return adviceKept_.texts;
}

} // namespace dorvane::windows
