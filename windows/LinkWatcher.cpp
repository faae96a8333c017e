#include "windows/LinkWatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

namespace dorvane::windows
{

namespace
{
// The watcher of the running window, if any; touched on the interface thread only.
LinkWatcher* current = nullptr;
// A look for the link's other changes is posted and not yet taken.
std::atomic<bool> lookPosted{false};
} // namespace

LinkWatcher::LinkWatcher(link::HartLink& link, QObject* parent) : QObject(parent), link_(link)
{
    current = this;
    // A look posted for an application object that went away was never taken.
    lookPosted = false;
}

LinkWatcher::~LinkWatcher()
{
    if (current == this)
        current = nullptr;
}

void LinkWatcher::Start()
{
    started_ = true;
}

void LinkWatcher::Stop()
{
    started_ = false;
}

void LinkWatcher::Tick()
{
    status_ = link_.Status();
    identified_ = link_.Identified();
    parts_ = link_.PartsRead();
    emit ticked();
}

void LinkWatcher::Tell(link::HartLink::Hooks& hooks)
{
    hooks.statusChanged = [](link::LinkStatus status) { PostStatusChange(status); };
    hooks.stateChanged = [] { PostStateChange(); };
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
            if (current == nullptr)
                return;
            if (current->Started())
                current->Tick();
            emit current->statusChanged(newStatus);
        },
        Qt::QueuedConnection);
}

void LinkWatcher::PostStateChange()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || lookPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        app,
        []
        {
            // Cleared before the look reads the link: a change after this posts again.
            lookPosted = false;
            if (current != nullptr && current->Started())
                current->Tick();
        },
        Qt::QueuedConnection);
}

} // namespace dorvane::windows
