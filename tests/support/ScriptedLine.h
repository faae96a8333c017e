#pragma once

// A line held in memory in place of the serial port, for driving the link step by step: the
// test takes each frame the link writes (NextRequest) and says what the link's reply wait then
// meets: a reply, silence (the wait runs out at once, no time passes), a garbled reply or a
// hang-up; or pulls the device out at any time. Nothing waits on the clock but NextRequest, and
// that only as a safety bound.
//
// ScriptedGauge builds the replies from a gauge's store, as the simulated gauge answers;
// LinkOnScriptedLine is a link on such a line.

#include "link/LineTransport.h"
#include "sim/GaugeFault.h"
#include "sim/GaugeStore.h"
#include "support/LinkUnderTest.h"
#include "support/ReplyFrames.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::test
{

using reply_frames::Bytes;

// A request frame the link wrote, taken apart.
struct WrittenRequest
{
    std::uint8_t command = 0;
    bool longFrame = false;
    std::uint8_t pollingAddress = 0;  // of a short frame
    std::array<std::uint8_t, 5> to{}; // the long address of a long frame
    Bytes data;
    Bytes frame; // as written, preambles included
    bool checkByteOk = false;

    // The point index of 154 and 155, else -1.
    int Index() const;
    std::pair<int, int> CommandAndIndex() const { return {command, Index()}; }
};

class ScriptedLine
{
public:
    ScriptedLine();
    ~ScriptedLine();
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;

    // The link's end of the line; it may outlive this object.
    std::unique_ptr<link::LineTransport> Port();

    // The next frame the link wrote, oldest first, waiting for it if need be. Nothing when the
    // bound passed first, or (with done) once done() holds and nothing more was written.
    std::optional<WrittenRequest> NextRequest(const std::function<bool()>& done = {},
                                              std::chrono::milliseconds bound = kWaitBound);
    std::size_t FramesWritten() const;

    // What the link's next reply waits meet, in this order:
    void Reply(const Bytes& bytes); // these bytes arrive
    void Silence();                 // the wait runs out at once
    void Garble(Bytes bytes);       // the bytes arrive with their check byte spoilt
    void HangUp();                  // the device is gone: the port is lost from here on

    // The device is gone now, whatever the link is doing (idle, too); a later open brings it
    // back.
    void Unplug();

    // The next opens fail with this reason.
    void FailOpens(const link::PortError& reason);

    struct State;

private:
    std::shared_ptr<State> state_;
};

// Replies from a gauge's store, as the simulated gauge answers (whatever address the request
// carries); live readings go out as the store holds them.
class ScriptedGauge
{
public:
    sim::GaugeStore store = sim::InitialGaugeStore();

    // Carries the request out (unless the code refuses it) and answers with the code: a
    // warning code only on a request the gauge carried out, else the gauge's own refusal.
    Bytes Answer(const WrittenRequest& request, std::uint8_t responseCode = 0);
    // Answers a write as done but keeps what it held.
    Bytes AnswerWithoutStoring(const WrittenRequest& request);

private:
    Bytes Reply(const WrittenRequest& request, sim::LineFaults& faults);
};

// A link on a scripted line, with the gauge the test answers from.
class LinkOnScriptedLine : public LinkUnderTest
{
public:
    LinkOnScriptedLine();

    // Answers every request from the gauge until the link is idle; the requests, in order.
    std::vector<std::pair<int, int>> AnswerUntilIdle();
    // Connects and answers the connect course.
    bool ConnectAndRead();
    // The next request (failing the test when none comes).
    WrittenRequest Next();

    ScriptedLine line;
    ScriptedGauge gauge;
};

} // namespace dorvane::test
