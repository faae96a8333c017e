/*
 * Watches input application-wide through an event filter. After restAfter with no key, click,
 * wheel, input-method or touch event, it sets the platform's cursor flash time to zero. The next
 * such event restores the saved flash time and restarts the timer. When the saved flash time is
 * zero or less, the timer is never started.
 */
#include "windows/CursorRest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace dorvane::windows
{

CursorRest::CursorRest(std::chrono::milliseconds restAfter, QObject* parent)
    : QObject(parent), flashTime_(QGuiApplication::styleHints()->cursorFlashTime())
{
    restTimer_.setSingleShot(true);
    restTimer_.setInterval(restAfter);
    connect(&restTimer_, &QTimer::timeout, this, &CursorRest::Rest);
    QCoreApplication::instance()->installEventFilter(this);
    if (flashTime_ > 0)
        restTimer_.start();
}

// Wake here puts the saved flash time back if the cursor is still resting when the object goes.
CursorRest::~CursorRest()
{
    QCoreApplication::instance()->removeEventFilter(this);
    Wake();
}

bool CursorRest::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
        if (flashTime_ > 0)
        {
            Wake();
            restTimer_.start();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void CursorRest::Rest()
{
    resting_ = true;
    // Text fields stop their blink timers when the flash time changes, the cursor shown.
    QGuiApplication::styleHints()->setCursorFlashTime(0);
}

void CursorRest::Wake()
{
    if (!resting_)
        return;
    resting_ = false;
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime_);
}

} // namespace dorvane::windows
