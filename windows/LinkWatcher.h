#pragma once

#include "link/ImageParts.h"
#include "link/LinkStatus.h"

#include <QObject>
#include <QTimer>

#include <chrono>

namespace dorvane::link
{
class HartLink;
}

namespace dorvane::windows
{

// The windows' one look at the link: a single timer (500 ms in the program) reads the status,
// the identified flag and which parts were read, and tells the windows with ticked(). The
// windows read the last look from here instead of each polling the link on its own. A status
// change reported by the link's worker arrives through PostStatusChange, which only posts to
// the interface thread; there it reaches the watcher that exists then, if any.
class LinkWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPeriod{500};

    LinkWatcher(link::HartLink& link, std::chrono::milliseconds period = kPeriod,
                QObject* parent = nullptr);
    ~LinkWatcher() override;

    link::HartLink& Link() const { return link_; }

    void Start();
    void Stop();
    // One look now, as a timer tick would (tests call it instead of waiting on the clock).
    void Tick();

    link::LinkStatus Status() const { return status_; }
    bool Identified() const { return identified_; }
    const link::ImageParts& PartsRead() const { return parts_; }
    std::chrono::milliseconds Period() const;

    // Safe from any thread, also while no watcher exists: the change is posted to the
    // application object (which outlives the link) and handled on the interface thread.
    static void PostStatusChange(link::LinkStatus newStatus);

signals:
    void ticked();
    // A status change the link reported (on the interface thread, after the fact).
    void statusChanged(link::LinkStatus newStatus);

private:
    link::HartLink& link_;
    QTimer timer_;
    link::LinkStatus status_ = link::LinkStatus::Init;
    bool identified_ = false;
    link::ImageParts parts_;
};

} // namespace dorvane::windows
