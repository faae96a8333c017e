#include "windows/QueueProgressWait.h"

#include "windows/ProgressWindow.h"
#include "windows/Tr.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace dorvane::windows
{

bool WaitForQueueWithProgress(QWidget* mainWindow, bool writing,
                              const std::function<std::size_t()>& pendingCount,
                              const QueueWaitOptions& options)
{
    const QString caption = Tr::tr(writing ? kWritingCaption : kLoadingCaption);
    const std::size_t start = pendingCount();

    ProgressWindow window(options.profile);
    window.SetCaptionText(caption);
    if (!window.Create(mainWindow, caption))
        window.Create(mainWindow, QStringLiteral("Progress"));
    window.BeginModal(mainWindow, caption);
    window.SetRange(0, 100);
    window.SetStep(1);
    window.SetPosition(0);
    window.SetBodyText(Tr::tr(kQueueWaitBodyText));
    if (start == 0)
        return false; // the window closes as it goes out of scope

    QEventLoop round;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &round, &QEventLoop::quit);
    // Cancel ends the round at once instead of after the rest of its wait.
    QObject::connect(&window, &ProgressWindow::cancelled, &round, &QEventLoop::quit);

    std::size_t total = start;
    std::size_t remaining = start;
    for (;;)
    {
        total = std::max(total, remaining);
        window.SetPosition(static_cast<int>((total - remaining) * 100 / total));
        // The keys go to the progress window, so Esc reaches it; but only while the program
        // is the one the user works in: another program's window keeps its focus.
        if (window.WindowExists() && QApplication::activeWindow() != nullptr &&
            QApplication::activeWindow() != &window)
        {
            window.activateWindow();
            window.setFocus(Qt::OtherFocusReason);
        }
        if (!window.IsCancelled())
        {
            timer.start(options.round);
            round.exec();
        }
        if (window.IsCancelled())
            return true;
        remaining = pendingCount();
        if (remaining == 0)
            return false;
    }
}

} // namespace dorvane::windows
