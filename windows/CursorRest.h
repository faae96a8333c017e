#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace dorvane::windows
{

// A text cursor blinks by a timer that wakes the program twice a second for as long as a text
// field has the focus, also while nobody is at the machine. After kRestAfter without a key, a
// click or a wheel turn the cursor stops blinking and stays shown; the next such input lets it
// blink again (as desktops do with their own blink time-out). Application-wide while it
// exists; the platform's flash time comes back when it goes.
class CursorRest : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kRestAfter{5000};

    explicit CursorRest(std::chrono::milliseconds restAfter = kRestAfter,
                        QObject* parent = nullptr);
    ~CursorRest() override;

    bool Resting() const { return resting_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rest();
    void Wake();

    int flashTime_; // the platform's, in ms (0: it never blinked)
    bool resting_ = false;
    QTimer restTimer_;
};

} // namespace dorvane::windows
