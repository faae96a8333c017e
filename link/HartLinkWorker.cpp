// The worker thread: sends the queue head, waits for its reply (or, with nothing to do, for
// work or a hang-up), hands the bytes to the receiver and notices silence and a lost port.

#include "link/HartLink.h"

#include "link/FrameCodec.h"
#include "link/FrameLimits.h"

#include <algorithm>
#include <chrono>

namespace dorvane::link
{

namespace
{
std::uint64_t NowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
} // namespace

void HartLink::WorkerLoop(std::stop_token stop)
{
    // A stop must end a reply wait or the idle wait at once; the resend pause takes the token
    // directly.
    std::stop_callback wake(stop, [this] { transport_->Wake(); });
    // Read without the lock: while a worker runs it alone changes the receiver (the interface
    // thread resets it only with no worker), and this is that worker.
    const auto awaiting = [this]() NO_THREAD_SAFETY_ANALYSIS { return receiver_.Awaiting(); };
    while (!stop.stop_requested())
    {
        if (awaiting())
        {
            ReceiveWaiting(stop);
            if (!workerRunning_)
                return; // the port was lost
            continue;
        }
        const std::optional<QueuedCommand> head = NextToSend(stop);
        if (!workerRunning_)
            return; // the port was lost while idle
        if (head)
            SendFrame(*head);
    }
}

// Advances the status and returns the head to send; sleeps while there is nothing to do,
// watching the port. Nothing when the worker is asked to stop or the port was lost.
std::optional<QueuedCommand> HartLink::NextToSend(std::stop_token stop)
{
    base::UniqueMutexLock lock(mutex_);
    for (;;)
    {
        if (stop.stop_requested())
            return std::nullopt;
        const LinkStatus before = status_.load();
        const std::size_t jobsBefore = jobs_.size();
        if (before < LinkStatus::NoResponse)
            AdvanceState(stop);
        if (stop.stop_requested())
            return std::nullopt;
        const LinkStatus now = status_.load();
        if (now < LinkStatus::NoResponse)
            if (std::optional<QueuedCommand> head = queue_.PeekHead())
            {
                if (receiver_.TakeResendPause())
                {
                    // Asked again after a pause, not at once (a stop ends the pause); then the
                    // head is looked at afresh.
                    ++resendPauses_;
                    workArrived_.wait_for(lock, stop, kResendPause, [] { return false; });
                    continue;
                }
                lock.unlock();
                FlushLog();
                NotifyStatusChanges();
                return head;
            }
        if (now != before || jobs_.size() != jobsBefore)
            continue; // the new status or the next job may have an advance of its own
        lock.unlock();
        FlushLog();
        NotifyStatusChanges();
        lock.lock();
        if (HasWork())
            continue;
        // Nothing to do: the port is watched for a hang-up meanwhile (a modem pulled out),
        // without a timer.
        idleWaiting_ = true;
        lock.unlock();
        const WaitOutcome outcome = transport_->WaitForWakeOrHangUp();
        lock.lock();
        idleWaiting_ = false;
        // The wake-up is spent here, or the reply wait of the next send would end at once. A
        // stop's wake-up spent with it is seen at the top of the loop.
        transport_->ClearWake();
        if (outcome == WaitOutcome::PortLost && !stop.stop_requested())
        {
            lock.unlock();
            OnPortLost(stop);
            return std::nullopt;
        }
    }
}

void HartLink::SendFrame(const QueuedCommand& entry)
{
    int preambles;
    std::uint8_t address;
    std::array<std::uint8_t, 5> longAddress;
    {
        base::MutexLock guard(mutex_);
        address = activeAddress_;
        preambles =
            std::min<int>(received_.image.identity.requestPreambles, kMaxRequestPreambles) + 1;
        longAddress = receiver_.LongAddress();
    }
    std::uint8_t frame[kFrameBufferSize];
    const int length = FrameCodec::EncodeRequest(frame, preambles, entry.command, address,
                                                 longAddress.data(), entry.data.data(),
                                                 entry.dataLength);
    LinkEvent sent;
    sent.kind = LinkEventKind::Sent;
    sent.command = entry.command;
    sent.index = entry.index;
    sent.frame.assign(frame + preambles, frame + length);
    Log(sent);
    // Nothing good can wait unread now: the last reply was taken, or its wait ran out.
    transport_->PurgeAll();
    transport_->WriteFrame(frame, length);
    base::MutexLock guard(mutex_);
    receiver_.Sent(entry, NowMs());
}

void HartLink::ReceiveWaiting(std::stop_token stop)
{
    const WaitOutcome outcome = transport_->WaitForCharacter(replyWaitMs_.load());
    switch (outcome)
    {
    case WaitOutcome::TimedOut:
        ++replyTimeouts_;
        {
            base::MutexLock guard(mutex_);
            receiver_.WaitEnded();
            lineGarbles_ = receiver_.GarbledInARow() >= kGarbledLineLimit;
        }
        FlushLog();
        CheckSilence(stop);
        break;
    case WaitOutcome::PortLost:
        OnPortLost(stop);
        break;
    case WaitOutcome::Character:
    {
        std::uint8_t buffer[kFrameBufferSize];
        // Everything the driver holds: frames after the awaited one are logged as stray.
        while (!stop.stop_requested())
        {
            const int n = transport_->ReadAvailable(buffer);
            if (n < 0)
            {
                OnPortLost(stop);
                return;
            }
            if (n == 0)
                break;
            {
                base::MutexLock guard(mutex_);
                receiver_.Feed(buffer, n, NowMs(), replyWaitMs_.load());
                lineGarbles_ = receiver_.GarbledInARow() >= kGarbledLineLimit;
            }
            FlushLog();
        }
        break;
    }
    case WaitOutcome::Woken:
    case WaitOutcome::NoCharacter:
        break;
    }
}

void HartLink::CheckSilence(std::stop_token stop)
{
    bool gotReply;
    {
        base::MutexLock guard(mutex_);
        gotReply = queue_.gotReply;
    }
    if (!gotReply && replyTimeouts_.load() > timeoutLimit_.load())
        SetStatusFromWorker(LinkStatus::NoResponse, stop);
}

void HartLink::OnPortLost(std::stop_token stop)
{
    // Never spin on a dead device: close it and wait for the next connect.
    const PortError reason = transport_->LastError();
    transport_->ClosePort();
    {
        base::MutexLock guard(mutex_);
        receiver_.WaitEnded();
        lastPortError_ = reason;
    }
    LinkEvent lost;
    lost.kind = LinkEventKind::PortLost;
    lost.port = reason;
    Log(lost);
    portLost_ = true;
    SetStatusFromWorker(LinkStatus::PortError, stop);
    workerRunning_ = false;
}
} // namespace dorvane::link
