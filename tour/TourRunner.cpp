/*
 * Walks the tour's steps with a 50 ms ticker: each look calls the current step's done callback
 * until it returns true, then clears the per-step state and restarts the step clock, or fails the
 * tour once the step's limit has passed. Steps may call Fail, Save or the delayed clickers while
 * they are looked at. Fail only records the step and reason, and Look turns that into
 * Finish(false) after the callback returns. Finish reports on the standard streams, emits finished
 * and then keeps ending the main window.
 */
#include "tour/TourRunner.h"

#include "core/LinkTexts.h"
#include "windows/MainWindow.h"
#include "link/LinkStatus.h"
#include "widgets/ControlIds.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMetaObject>

#include <cstdio>

namespace dorvane::tour
{

namespace
{
constexpr std::chrono::milliseconds kLookPeriod{50};
// A file dialog is pictured once it has listed its folder.
constexpr int kFileDialogLooks = 10;
} // namespace

TourRunner::TourRunner(windows::MainWindow& window, QString folder, QObject* parent)
    : QObject(parent), window_(window), folder_(std::move(folder))
{
    // The same ticker is reused by Finish to keep ending the main window, so Look must stay
    // harmless once the tour is over.
    ticker_.setInterval(kLookPeriod);
    connect(&ticker_, &QTimer::timeout, this, &TourRunner::Look);
}

void TourRunner::Add(QString name, std::function<bool()> done, std::chrono::milliseconds limit)
{
    steps_.push_back({std::move(name), std::move(done), limit});
}

void TourRunner::AddPause(std::chrono::milliseconds pause)
{
    // The limit is the pause plus a full step limit, so a pause never times out: a 2000 ms pause
    // gets 17000 ms.
    steps_.push_back({QStringLiteral("pause"), [this, pause] { return StepTime() >= pause; },
                      pause + kStepLimit});
}

void TourRunner::AddModalWindow(const QString& name, ModalWindow modal,
                                std::chrono::milliseconds limit)
{
    Add(
        name,
        [this, name, modal = std::move(modal)]
        {
            // The refusal is checked before anything else, so a window that appears together with
            // a refusal is not pictured; returning true hands the failure to Look.
            if (modal.refused)
            {
                if (const QString why = modal.refused(); !why.isEmpty())
                {
                    Fail(why);
                    return true;
                }
            }
            if (QWidget* window = modal.find())
            {
                // A window that is found but not ready keeps the step waiting, and it still counts
                // against the step's limit.
                if (modal.ready && !modal.ready(window))
                    return false;
                if (!Save(window, name))
                    return true; // failed: nothing more is done
                // Without a close callback, the window found is cast to QDialog and rejected.
                if (modal.close)
                    modal.close(window);
                else
                    static_cast<QDialog*>(window)->reject();
                return true;
            }
            // The opener runs at most once per step, because state_.clicked is cleared only when
            // the next step begins.
            if (modal.open && !state_.clicked && modal.mayOpen())
            {
                modal.open();
                state_.clicked = true;
            }
            return false;
        },
        limit);
}

void TourRunner::Start()
{
    if (!QDir().mkpath(folder_))
    {
        failedStep_ = QStringLiteral("folder");
        reason_ = QStringLiteral("не удалось создать каталог %1").arg(folder_);
        // Finishing is queued so that finished is emitted once the event loop runs, after the
        // caller has connected to it.
        QTimer::singleShot(0, this, [this] { Finish(false); });
        return;
    }
    stepClock_.start();
    ticker_.start();
}

void TourRunner::Look()
{
    // After success current_ equals the step count, and after a failure failedStep_ is set, so
    // this keeps the reused ticker from walking again.
    if (current_ >= steps_.size() || !failedStep_.isEmpty())
        return;
    StepEntry& step = steps_[current_];
    const bool done = step.done();
    // The done callback may have called Fail, for example through Save or ClickLater, so this is
    // checked after the call and not only before it.
    if (!failedStep_.isEmpty())
    {
        Finish(false);
        return;
    }
    if (done)
    {
        ++current_;
        state_ = {};
        stepClock_.restart();
        if (current_ == steps_.size())
            Finish(true);
        return;
    }
    if (StepTime() > step.limit)
    {
        // The limit is shown in whole seconds: 15000 ms gives 15.
        Fail(QStringLiteral("не дождались за %1 с (состояние связи: \"%2\")")
                 .arg(step.limit.count() / 1000)
                 .arg(StatusText()));
        Finish(false);
    }
}

void TourRunner::Fail(const QString& why)
{
    // Only the first reason is kept, so later failures within the same look do not overwrite it.
    if (!failedStep_.isEmpty())
        return;
    failedStep_ = current_ < steps_.size() ? steps_[current_].name : QStringLiteral("end");
    reason_ = why;
}

void TourRunner::Finish(bool ok)
{
    ticker_.stop();
    if (ok)
        std::printf("Обход окон завершён: %lld снимков в %s\n",
                    static_cast<long long>(saved_.size()),
                    qPrintable(QDir(folder_).absolutePath()));
    else
        std::fprintf(stderr, "Обход окон прерван на шаге %s: %s\n", qPrintable(failedStep_),
                     qPrintable(reason_));
    std::fflush(stdout);
    std::fflush(stderr);
    emit finished(ok);
    // Whatever is open (a dialog, the progress wait) ends with the main window; and again
    // while the program runs on, for a box that a rejected dialog opened on its way out.
    QMetaObject::invokeMethod(
        &window_, [this] { window_.EndNow(); }, Qt::QueuedConnection);
    // The ticker has already been stopped and is restarted for this connection only, so EndNow
    // repeats every 50 ms for the rest of the run.
    connect(&ticker_, &QTimer::timeout, &window_, [this] { window_.EndNow(); });
    ticker_.start();
}

bool TourRunner::Save(QWidget* widget, const QString& name)
{
    // Pictures are numbered in save order, padded to two digits: the third picture saved under the
    // name main becomes 03-main.png.
    const QString file =
        QStringLiteral("%1-%2.png").arg(saved_.size() + 1, 2, 10, QLatin1Char('0')).arg(name);
    const QString path = QDir(folder_).absoluteFilePath(file);
    if (!widget->grab().save(path))
    {
        Fail(QStringLiteral("не удалось сохранить %1").arg(path));
        return false;
    }
    saved_ << path;
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    return true;
}

bool TourRunner::FileDialogListed()
{
    // Looks are counted per step because state_ is cleared between steps, so the tenth look
    // returns true, about 450 ms after the first.
    return ++state_.looks >= kFileDialogLooks;
}

void TourRunner::ClickLater(int controlId)
{
    // The button is searched for by its id-derived object name among all of the main window's
    // descendants.
    auto* button = window_.findChild<QAbstractButton*>(widgets::ControlName(controlId));
    if (button == nullptr)
    {
        Fail(QStringLiteral("нет кнопки %1").arg(controlId));
        return;
    }
    ClickLater(button);
}

void TourRunner::ClickLater(QAbstractButton* button)
{
    if (button == nullptr)
    {
        Fail(QStringLiteral("нет кнопки"));
        return;
    }
    // Queued, so the click happens outside the current look, as the header requires.
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

void TourRunner::TriggerLater(QAction* action)
{
    if (action == nullptr)
    {
        Fail(QStringLiteral("нет пункта меню"));
        return;
    }
    QMetaObject::invokeMethod(action, &QAction::trigger, Qt::QueuedConnection);
}

QString TourRunner::StatusText() const
{
    const auto* status =
        window_.findChild<QLabel*>(widgets::ControlName(windows::MainWindow::kStatusId));
    return status != nullptr ? status->text() : QString();
}

bool TourRunner::LinkIdle() const
{
    return StatusText() == core::LinkStatusText(link::LinkStatus::Idle);
}

bool TourRunner::MainOnTop() const
{
    return QApplication::activeModalWidget() == &window_;
}

} // namespace dorvane::tour
