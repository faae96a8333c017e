/*
 * Gives a HartLink a serial line that the test drives. ScriptedPort, the link's end, and
 * ScriptedLine, the test's end, share one State under a mutex and condition variable. Frames the
 * link writes are parsed into WrittenRequest and queued; the test answers by queueing script
 * events (bytes, silence, hang-up), which WaitForCharacter takes one at a time. ScriptedGauge
 * rebuilds a request into the simulator's frame to produce real replies, and LinkOnScriptedLine
 * answers each request until the link is idle.
 */
#include "support/ScriptedLine.h"

#include "link/CommandSet.h"
#include "link/Encodings.h"
#include "link/FrameLimits.h"
#include "sim/ReplyToRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace dorvane::test
{

// Only the two point commands carry a point index, in their first data byte; other commands, or a
// point command with no data, give -1.
int WrittenRequest::Index() const
{
    const bool pointCommand = command == link::HartCommand::WriteCalibrationPoint ||
                              command == link::HartCommand::ReadCalibrationPoint;
    return pointCommand && !data.empty() ? data[0] : -1;
}

struct ScriptedLine::State
{
    // One step of the script: Bytes adds to arrived, Silence makes one wait time out, HangUp loses
    // the line.
    struct Event
    {
        enum class Kind
        {
            Bytes,
            Silence,
            HangUp
        } kind;
        reply_frames::Bytes bytes;
    };

    std::mutex lock;
    std::condition_variable changed;
    // Requests the link wrote that NextRequest has not yet handed out, oldest first.
    std::deque<WrittenRequest> unread;
    std::size_t framesWritten = 0;
    std::deque<Event> script;
    reply_frames::Bytes arrived; // delivered, not yet read by the link
    bool open = false;
    // Set by a hang-up or by Unplug while the port stays open; only the next OpenPort clears it.
    bool lost = false;
    // Set by Wake and kept until ClearWake, so every wait returns Woken meanwhile.
    bool woken = false;
    link::PortError lastError;
    // Copied into lastError at each open; open becomes the opposite of its Failed().
    link::PortError openFailure;

    void Add(Event event)
    {
        std::lock_guard guard(lock);
        script.push_back(std::move(event));
        // Wakes a port blocked in WaitForCharacter so it takes the new event.
        changed.notify_all();
    }
};

namespace
{
const link::PortError kLost{link::PortErrorKind::Disconnected, "scripted", 0};

// Parses as far as the bytes allow and keeps what it got. It skips 0xFF preambles, reads the
// long-frame bit from the delimiter, then the address, command, count and data, and checks the
// check byte over the bytes from the delimiter on. For example, FF FF 82 E0 E1 01 92 05 00 00 cs
// starts at 2: a long frame, command 0, count 0, check byte over 8 bytes. A frame cut short keeps
// the fields read so far.
WrittenRequest TakeApart(const std::uint8_t* bytes, int length)
{
    WrittenRequest r;
    r.frame.assign(bytes, bytes + length);
    int at = 0;
    while (at < length && bytes[at] == 0xFF)
        ++at;
    const int start = at;
    if (at >= length)
        return r;
    r.longFrame = (bytes[at++] & 0x80) != 0;
    const int addressLength = r.longFrame ? 5 : 1;
    if (at + addressLength + 2 > length)
        return r;
    if (r.longFrame)
        std::copy(bytes + at, bytes + at + 5, r.to.begin());
    else
        r.pollingAddress = bytes[at] & 0x3F;
    at += addressLength;
    r.command = bytes[at++];
    const int count = bytes[at++];
    if (at + count + 1 > length)
        return r;
    r.data.assign(bytes + at, bytes + at + count);
    at += count;
    r.checkByteOk = link::CheckByte(bytes + start, at - start) == bytes[at];
    return r;
}

// The link's end: every call goes to the shared state the test scripts.
class ScriptedPort : public link::LineTransport
{
public:
    explicit ScriptedPort(std::shared_ptr<ScriptedLine::State> state) : s_(std::move(state)) {}

    // Errors reach the link only through LastError; the sink is ignored.
    void SetErrorSink(ErrorSink) override {}

    bool OpenPort(const std::string&) override
    {
        std::lock_guard guard(s_->lock);
        // Each open clears the loss and any bytes left over, but keeps the script and the unread
        // requests.
        s_->lastError = s_->openFailure;
        s_->open = !s_->openFailure.Failed();
        s_->lost = false;
        s_->arrived.clear();
        return s_->open;
    }

    link::PortError LastError() const override
    {
        std::lock_guard guard(s_->lock);
        return s_->lastError;
    }

    bool IsOpen() const override
    {
        std::lock_guard guard(s_->lock);
        return s_->open;
    }

    void WriteFrame(const std::uint8_t* bytes, int length) override
    {
        std::lock_guard guard(s_->lock);
        // Frames written to a closed or lost line are neither recorded nor counted.
        if (!s_->open || s_->lost)
            return;
        s_->unread.push_back(TakeApart(bytes, length));
        ++s_->framesWritten;
        s_->changed.notify_all();
    }

    // Never waits on the clock: what comes next is whatever the test scripted.
    link::WaitOutcome WaitForCharacter(int) override
    {
        std::unique_lock guard(s_->lock);
        for (;;)
        {
            // A wake comes before everything else, then a lost line, then bytes already arrived;
            // only when none applies is the next script event taken.
            if (s_->woken)
                return link::WaitOutcome::Woken;
            if (!s_->open || s_->lost)
                return link::WaitOutcome::PortLost;
            if (!s_->arrived.empty())
                return link::WaitOutcome::Character;
            if (!s_->script.empty())
            {
                ScriptedLine::State::Event event = std::move(s_->script.front());
                s_->script.pop_front();
                switch (event.kind)
                {
                case ScriptedLine::State::Event::Kind::Bytes:
                    s_->arrived.insert(s_->arrived.end(), event.bytes.begin(), event.bytes.end());
                    // The loop then returns Character with these bytes; later events wait for the
                    // next call.
                    continue;
                case ScriptedLine::State::Event::Kind::Silence:
                    s_->arrived.clear();
                    // Silence makes exactly one wait time out.
                    return link::WaitOutcome::TimedOut;
                case ScriptedLine::State::Event::Kind::HangUp:
                    s_->lost = true;
                    s_->lastError = kLost;
                    return link::WaitOutcome::PortLost;
                }
            }
            // Blocks until a script event, a written frame, a wake, a close or an unplug notifies.
            s_->changed.wait(guard);
        }
    }

    // What is scripted for the reply waits stays for them.
    link::WaitOutcome WaitForWakeOrHangUp() override
    {
        std::unique_lock guard(s_->lock);
        // Ignores both the script and arrived bytes, and returns only on wake, close or loss; a
        // close also records NotOpen.
        s_->changed.wait(guard, [this] { return s_->woken || !s_->open || s_->lost; });
        if (s_->woken)
            return link::WaitOutcome::Woken;
        if (!s_->open)
            s_->lastError = {link::PortErrorKind::NotOpen, {}, 0};
        return link::WaitOutcome::PortLost;
    }

    int ReadAvailable(std::uint8_t* buffer) override
    {
        std::lock_guard guard(s_->lock);
        if (!s_->open || s_->lost)
            return -1;
        // Hands over at most kFrameBufferSize bytes per call, leaving the rest for the next read;
        // -1 on a closed or lost line.
        const int n = std::min<int>(static_cast<int>(s_->arrived.size()), link::kFrameBufferSize);
        std::copy(s_->arrived.begin(), s_->arrived.begin() + n, buffer);
        s_->arrived.erase(s_->arrived.begin(), s_->arrived.begin() + n);
        return n;
    }

    void PurgeAll() override
    {
        std::lock_guard guard(s_->lock);
        s_->arrived.clear();
    }

    void ClosePort() override
    {
        std::lock_guard guard(s_->lock);
        s_->open = false;
        s_->arrived.clear();
        // Releases a WaitForWakeOrHangUp blocked on this port.
        s_->changed.notify_all();
    }

    void Wake() override
    {
        std::lock_guard guard(s_->lock);
        s_->woken = true;
        s_->changed.notify_all();
    }

    void ClearWake() override
    {
        std::lock_guard guard(s_->lock);
        s_->woken = false;
    }

private:
    std::shared_ptr<ScriptedLine::State> s_;
};
} // namespace

ScriptedLine::ScriptedLine() : state_(std::make_shared<State>()) {}

ScriptedLine::~ScriptedLine() = default;

std::unique_ptr<link::LineTransport> ScriptedLine::Port()
{
    return std::make_unique<ScriptedPort>(state_);
}

// With done, it waits in slices of at most 1 ms and asks done between them, giving nullopt once
// done holds with nothing unread. Without done, it sleeps until a request comes or bound passes.
std::optional<WrittenRequest> ScriptedLine::NextRequest(const std::function<bool()>& done,
                                                        std::chrono::milliseconds bound)
{
    const auto until = std::chrono::steady_clock::now() + bound;
    std::unique_lock guard(state_->lock);
    for (;;)
    {
        if (!state_->unread.empty())
        {
            WrittenRequest next = std::move(state_->unread.front());
            state_->unread.pop_front();
            return next;
        }
        if (done)
        {
            // Asked without the line's lock: the link may be waking its worker meanwhile.
            guard.unlock();
            const bool finished = done();
            guard.lock();
            // Checked again after relocking, so a request written while done ran is still returned
            // first.
            if (finished && state_->unread.empty())
                return std::nullopt;
        }
        const auto slice =
            done ? std::min(until, std::chrono::steady_clock::now() + std::chrono::milliseconds(1))
                 : until;
        // A notify before the deadline loops back to look again; nullopt only at or past until
        // with nothing unread.
        if (state_->changed.wait_until(guard, slice) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= until && state_->unread.empty())
            return std::nullopt;
    }
}

std::size_t ScriptedLine::FramesWritten() const
{
    std::lock_guard guard(state_->lock);
    return state_->framesWritten;
}

void ScriptedLine::Reply(const Bytes& bytes)
{
    state_->Add({State::Event::Kind::Bytes, bytes});
}

void ScriptedLine::Silence()
{
    state_->Add({State::Event::Kind::Silence, {}});
}

void ScriptedLine::Garble(Bytes bytes)
{
    // Changing the last byte (the check byte when one frame is given) keeps the length but breaks
    // the check; empty input is queued as is.
    if (!bytes.empty())
        bytes.back() ^= 0x5A;
    state_->Add({State::Event::Kind::Bytes, std::move(bytes)});
}

void ScriptedLine::HangUp()
{
    state_->Add({State::Event::Kind::HangUp, {}});
}

// Unlike HangUp, takes effect at once instead of at its turn in the script, and wakes any wait.
void ScriptedLine::Unplug()
{
    std::lock_guard guard(state_->lock);
    state_->lost = true;
    state_->lastError = kLost;
    state_->changed.notify_all();
}

// Holds for every later open until it is set again.
void ScriptedLine::FailOpens(const link::PortError& reason)
{
    std::lock_guard guard(state_->lock);
    state_->openFailure = reason;
}

Bytes ScriptedGauge::Answer(const WrittenRequest& request, std::uint8_t responseCode)
{
    sim::LineFaults faults;
    faults.SetResponseCode(responseCode, 1);
    return Reply(request, faults);
}

Bytes ScriptedGauge::AnswerWithoutStoring(const WrittenRequest& request)
{
    sim::LineFaults faults;
    // A fresh local LineFaults, so KeepsOldValues is armed for this reply only.
    faults.Arm(sim::GaugeFault::KeepsOldValues, 1);
    return Reply(request, faults);
}

Bytes ScriptedGauge::Reply(const WrittenRequest& request, sim::LineFaults& faults)
{
    // From the request's fields, which a test may have changed, not from the bytes written.
    sim::RequestFrame frame;
    frame.longFrame = request.longFrame;
    if (request.longFrame)
        frame.address = request.to;
    else
        frame.address[0] = static_cast<std::uint8_t>(0x80 | request.pollingAddress);
    frame.command = request.command;
    // Data beyond the simulator frame's room is cut off.
    frame.dataLength = static_cast<int>(std::min(request.data.size(), frame.data.size()));
    std::copy_n(request.data.begin(), frame.dataLength, frame.data.begin());
    // Marked good even when the written check byte was wrong, so only the fields count.
    frame.checkByteOk = true;
    return sim::ReplyToRequest(store, faults, frame, std::nullopt).bytes;
}

LinkOnScriptedLine::LinkOnScriptedLine()
{
    // With empty hooks, Events, Statuses and JobTold record everything; the path is only a name,
    // since ScriptedPort ignores it.
    MakeLinkOn({}, line.Port());
    link->SetDevicePath("/dev/scripted");
}

std::vector<std::pair<int, int>> LinkOnScriptedLine::AnswerUntilIdle()
{
    std::vector<std::pair<int, int>> asked;
    const auto idle = [this]
    { return link->Status() == link::LinkStatus::Idle && link->PendingCount() == 0; };
    // Answers each request in order from the gauge's store and returns each one's command and
    // index; ends once idle holds with nothing unread, or when NextRequest's default bound passes.
    while (const std::optional<WrittenRequest> request = line.NextRequest(idle))
    {
        asked.push_back(request->CommandAndIndex());
        line.Reply(gauge.Answer(*request));
    }
    return asked;
}

bool LinkOnScriptedLine::ConnectAndRead()
{
    link->Connect();
    AnswerUntilIdle();
    // Pending work is not checked again here.
    return link->Status() == link::LinkStatus::Idle;
}

WrittenRequest LinkOnScriptedLine::Next()
{
    std::optional<WrittenRequest> request = line.NextRequest();
    // A missing request fails the test, but an empty WrittenRequest is returned so the test goes
    // on.
    EXPECT_TRUE(request) << "the link wrote nothing";
    return request.value_or(WrittenRequest{});
}

} // namespace dorvane::test
