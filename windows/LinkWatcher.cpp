#include "windows/LinkWatcher.h"

#include "link/HartLink.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace dorvane::windows
{

namespace
{
// The watcher of the running window, if any; touched on the interface thread only.
LinkWatcher* current = nullptr;
} // namespace

LinkWatcher::LinkWatcher(link::HartLink& link, std::chrono::milliseconds period, QObject* parent)
    : QObject(parent), link_(link), timer_(this)
{
    timer_.setInterval(period);
    connect(&timer_, &QTimer::timeout, this, &LinkWatcher::Tick);
    current = this;
}

LinkWatcher::~LinkWatcher()
{
    if (current == this)
        current = nullptr;
}

void LinkWatcher::Start()
{
    timer_.start();
}

void LinkWatcher::Stop()
{
    timer_.stop();
}

std::chrono::milliseconds LinkWatcher::Period() const
{
    return timer_.intervalAsDuration();
}

void LinkWatcher::Tick()
{
    status_ = link_.Status();
    identified_ = link_.Identified();
    parts_ = link_.PartsRead();
    emit ticked();
}

void LinkWatcher::PostStatusChange(link::LinkStatus newStatus)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [newStatus]
        {
            if (current != nullptr)
                emit current->statusChanged(newStatus);
        },
        Qt::QueuedConnection);
}

} // namespace dorvane::windows
