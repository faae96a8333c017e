#pragma once

#include "link/HartLink.h"
#include "link/ImageParts.h"
#include "link/LinkStatus.h"

#include <QObject>

namespace dorvane::windows
{

// The windows' one look at the link: the status, the identified flag and which parts were
// read, told to the windows with ticked(). The windows read the last look from here instead of
// each asking the link on its own. Nothing runs on a clock: the link's hooks (see Tell) post
// each status change and each batch of its other changes (a reply handled, a job ended) to the
// interface thread, where the watcher that exists then, if started, looks once. Idle and
// connected, the interface thread therefore sleeps.
class LinkWatcher : public QObject
{
    Q_OBJECT

public:
    explicit LinkWatcher(link::HartLink& link, QObject* parent = nullptr);
    ~LinkWatcher() override;

    link::HartLink& Link() const { return link_; }

    // Between Start and Stop the link's notices bring a look; outside, only Tick does.
    void Start();
    void Stop();
    bool Started() const { return started_; }
    // One look now (the window after it acted on the link; tests to force one).
    void Tick();

    link::LinkStatus Status() const { return status_; }
    bool Identified() const { return identified_; }
    const link::ImageParts& PartsRead() const { return parts_; }

    // The hooks through which a link tells the watcher: statusChanged and stateChanged.
    static void Tell(link::HartLink::Hooks& hooks);

    // Safe from any thread, also while no watcher exists: the change is posted to the
    // application object (which outlives the link) and handled on the interface thread.
    static void PostStatusChange(link::LinkStatus newStatus);
    // The same for the link's other changes. A burst of them brings one look: a change
    // made after the look has read the link posts another.
    static void PostStateChange();

signals:
    void ticked();
    // A status change the link reported (on the interface thread, after the fact), told once
    // the look it brought has been taken.
    void statusChanged(link::LinkStatus newStatus);

private:
    link::HartLink& link_;
    bool started_ = false;
    link::LinkStatus status_ = link::LinkStatus::Init;
    bool identified_ = false;
    link::ImageParts parts_;
};

} // namespace dorvane::windows
