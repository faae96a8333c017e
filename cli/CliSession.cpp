#include "cli/CliSession.h"

#include "cli/CliOptions.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
constexpr auto kPollInterval = std::chrono::milliseconds(50);
}

CliSession::CliSession(HartLink& link, int waitSeconds, const std::atomic<bool>& interrupted)
    : link_(link), waitSeconds_(waitSeconds), interrupted_(interrupted)
{
}

int CliSession::ConnectAndRead()
{
    link_.RequestState(StatusConnecting);
    return Drain();
}

int CliSession::ConnectAndIdentify()
{
    link_.RequestState(StatusConnecting);
    return WaitUntil(
        [this]
        {
            const std::int32_t s = link_.Status();
            return link_.identified.load() && s != StatusConnecting && s != StatusIdentifying;
        });
}

int CliSession::Drain()
{
    return WaitUntil([this] { return link_.Status() == StatusIdle && link_.PendingCount() == 0; });
}

int CliSession::WaitUntil(const std::function<bool()>& done)
{
    using Clock = std::chrono::steady_clock;
    std::uint64_t frames = link_.framesReceived.load();
    Clock::time_point lastFrameAt = Clock::now();
    for (;;)
    {
        const std::int32_t status = link_.Status();
        if (status != shownStatus_)
        {
            shownStatus_ = status;
            std::fprintf(stderr, "%s\n", LinkStatusText(status).c_str());
        }
        switch (status)
        {
        case StatusPortError:
            std::fprintf(stderr, "dorvane-cli: %s\n", link_.LastPortError().c_str());
            return CliExit::PortError;
        case StatusThreadError:
            return CliExit::Usage;
        case StatusNoResponse:
            return CliExit::GaugeSilent;
        case StatusOldFirmware:
            return CliExit::OldFirmware;
        default:
            break;
        }
        if (done())
            return CliExit::Success;
        if (interrupted_)
            return CliExit::Interrupted;
        const std::uint64_t nowFrames = link_.framesReceived.load();
        if (nowFrames != frames)
        {
            frames = nowFrames;
            lastFrameAt = Clock::now();
        }
        else if (Clock::now() - lastFrameAt > std::chrono::seconds(waitSeconds_))
        {
            std::fprintf(stderr, "dorvane-cli: the gauge has not answered for %d s\n",
                         waitSeconds_);
            return CliExit::GaugeSilent;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}
