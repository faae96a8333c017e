#pragma once

// The tour's runner: a list of steps walked in order, each looked at every 50 ms until it is
// done or its time is up; the pictures it saves (<NN>-<name>.png, each path printed as it is
// saved); the end, told on the standard streams, which ends the main window. What the steps
// are is the script's (Tour).

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <vector>

class QAbstractButton;
class QAction;
class QWidget;

namespace dorvane::windows
{
class MainWindow;
}

namespace dorvane::tour
{

// The modal window on top when it is a Dialog, else nullptr.
template <class Dialog> Dialog* ModalOf()
{
    return qobject_cast<Dialog*>(QApplication::activeModalWidget());
}

class TourRunner : public QObject
{
    Q_OBJECT

public:
    // How long a step may wait for the program before the tour gives up.
    static constexpr std::chrono::milliseconds kConnectLimit{30000};
    static constexpr std::chrono::milliseconds kStepLimit{15000};

    // What a step has done so far; cleared when the next step begins.
    struct StepState
    {
        bool clicked = false; // its button has been clicked
        int retries = 0;
        int looks = 0;
    };

    // A modal window pictured: opened once the program is ready for it, awaited, pictured
    // and closed.
    template <class Dialog> struct Modal
    {
        // When the opener may be used; without an opener an earlier step has opened the window.
        std::function<bool()> mayOpen = {};
        std::function<void()> open = {};
        // Whether the window shows what it should yet (always when not given).
        std::function<bool(Dialog&)> ready = {};
        // After the picture; rejected when not given.
        std::function<void(Dialog&)> close = {};
        // What ends the step as failed while the window is awaited: a reason, or empty.
        std::function<QString()> refused = {};
        std::chrono::milliseconds limit = kStepLimit;
    };

    TourRunner(windows::MainWindow& window, QString folder, QObject* parent = nullptr);

    void Add(QString name, std::function<bool()> done,
             std::chrono::milliseconds limit = kStepLimit);
    void AddPause(std::chrono::milliseconds pause);
    // A step named as its picture that opens a modal window, waits for it, pictures and
    // closes it.
    template <class Dialog> void AddModal(const QString& name, Modal<Dialog> modal)
    {
        AddModalWindow(name,
                       {std::move(modal.mayOpen), std::move(modal.open),
                        [] { return static_cast<QWidget*>(ModalOf<Dialog>()); },
                        Untyped(std::move(modal.ready)), Untyped(std::move(modal.close)),
                        std::move(modal.refused)},
                       modal.limit);
    }

    // Starts walking once the event loop runs; finished() tells the end.
    void Start();

    // Saves a picture of the widget as <NN>-<name>.png; false (the tour fails) when it cannot.
    bool Save(QWidget* widget, const QString& name);
    // Ends the tour at the current step, for this reason, once the step's look returns.
    void Fail(const QString& why);
    // Whether a file dialog has had time to list its folder (it does so on a thread of its
    // own); counts the current step's looks.
    bool FileDialogListed();
    // The main window's button, or this button, or this menu entry, used from the event loop
    // (not from inside a look: it may open a dialog whose own loop then keeps the looks
    // coming).
    void ClickLater(int controlId);
    void ClickLater(QAbstractButton* button);
    void TriggerLater(QAction* action);

    StepState& Step() { return state_; }
    // Time since the current step began.
    std::chrono::milliseconds StepTime() const
    {
        return std::chrono::milliseconds(stepClock_.elapsed());
    }
    QString StatusText() const;
    bool LinkIdle() const;
    // The main window is the modal window on top (no dialog over it).
    bool MainOnTop() const;

    const QStringList& SavedFiles() const { return saved_; }
    // Empty while running and after a tour that went through.
    const QString& FailedStep() const { return failedStep_; }

signals:
    // ok: every picture was saved. Either way the main window has been ended.
    void finished(bool ok);

private:
    struct StepEntry
    {
        QString name;
        // Called on every look until it returns true; may act (click, grab) on the way.
        std::function<bool()> done;
        std::chrono::milliseconds limit;
    };
    struct ModalWindow
    {
        std::function<bool()> mayOpen;
        std::function<void()> open;
        std::function<QWidget*()> find;
        std::function<bool(QWidget*)> ready;
        std::function<void(QWidget*)> close;
        std::function<QString()> refused;
    };

    // The typed callback of a Modal for the window found as a QWidget.
    template <class Dialog, class Result>
    static std::function<Result(QWidget*)> Untyped(std::function<Result(Dialog&)> typed)
    {
        if (!typed)
            return {};
        return [typed = std::move(typed)](QWidget* widget)
        { return typed(*static_cast<Dialog*>(widget)); };
    }

    void AddModalWindow(const QString& name, ModalWindow modal, std::chrono::milliseconds limit);
    void Look();
    void Finish(bool ok);

    windows::MainWindow& window_;
    QString folder_;
    std::vector<StepEntry> steps_;
    std::size_t current_ = 0;
    StepState state_;
    QElapsedTimer stepClock_;
    QTimer ticker_;
    QStringList saved_;
    QString failedStep_;
    QString reason_;
};

} // namespace dorvane::tour
