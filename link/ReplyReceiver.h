#pragma once

// The receive side of the link: assembles reply frames out of the bytes the port hands over,
// matches each to the request that is awaited, reads the gauge's response code, decodes
// accepted data into the device image and completes or keeps the queue head. Used by the
// link's worker thread with the link's mutex held (tests drive it directly); it locks
// nothing itself.
//
// What becomes of a reply:
// - a frame completed while no reply is awaited (a late or doubled reply), or one whose
//   address is not the one the request went to: dropped, logged;
// - a wrong check byte, or a response code with bit 7 set (the gauge saw our request
//   garbled): the line's fault; the request is sent again, as often as it takes;
// - a reply for another command than the one awaited: decoded (the gauge said it), but the
//   wait goes on;
// - a refusal code, or content the decoder refuses (block CRC, point index 40 or more, too
//   short), or a point reply for another point than the one asked: a read counts it, and
//   three in a row give the read up (its part stays unread); a write is completed as refused
//   and recorded;
// - once the line has garbled anything in this connection, a read's data is believed only
//   when a second read of the same request gives the same bytes (two corrupted bytes can
//   cancel in the check byte);
// - otherwise (success or a warning code) the data is stored and the head completed.

#include "link/CommandQueue.h"
#include "link/DeviceImage.h"
#include "link/FrameAssembler.h"
#include "link/ImageParts.h"
#include "link/LinkEvent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dorvane::link
{

// What the receiver shares with the rest of the link, guarded by the link's mutex.
struct ReceivedState
{
    DeviceImage image;
    ImageParts read;
    std::vector<WriteRefusal> refusedWrites; // since the windows last took them
    std::uint64_t liveAnswered = 0; // the number of the live-readings request last answered
    // The long address a gauge check (command 0 before a job's writes) found; empty until
    // one is answered.
    std::optional<std::array<std::uint8_t, 5>> checkedLongAddress;
};

class ReplyReceiver
{
public:
    using LogSink = std::function<void(const LinkEvent& event)>;

    static constexpr int kRefusalLimit = 3; // sound but refused replies before a read is given up
    static constexpr std::uint8_t kCommunicationErrorBit = 0x80;

    ReplyReceiver(CommandQueue& queue, ReceivedState& state, LogSink log);

    // A new gauge: nothing awaited, no partial frame, no refusals counted, the line taken as
    // clean, and the default long address until command 0 is answered.
    void Reset();

    // The polling address short frames go to (replies must carry it).
    void SetPollingAddress(std::uint8_t address) { pollingAddress_ = address & 0x3F; }

    // The request of this entry has just been written at nowMs.
    void Sent(const QueuedCommand& entry, std::uint64_t nowMs);
    bool Awaiting() const { return awaited_.has_value(); }
    // The reply wait ran out: the request is sent again; the rest of a reply cut short must
    // not be joined to the next one.
    void WaitEnded();

    // Offers received bytes. A reply still incomplete replyWaitMs after its request ends the
    // wait too (a trickle of noise cannot hold the link).
    void Feed(const std::uint8_t* bytes, int count, std::uint64_t nowMs, int replyWaitMs);

    // The long address of the gauge that last answered command 0 (the defaults until then).
    const std::array<std::uint8_t, 5>& LongAddress() const { return longAddress_; }
    // Command 0 was given up and no reply to it has been accepted since.
    bool IdentityGivenUp() const { return identityGivenUp_; }
    // The line has garbled a reply in this connection: reads are confirmed by a second read.
    bool LineGarbled() const { return lineGarbled_; }
    // Replies spoilt by the line (check byte, cut short, garbled request) since the last
    // sound reply.
    int GarbledInARow() const { return garbledInARow_; }
    // True once after a read was refused (or answered for another point) and stays to be
    // asked again: the link pauses before that resend.
    bool TakeResendPause() { return std::exchange(resendPause_, false); }

private:
    void OnFrame(const FrameAssembler::Frame& frame);
    bool AddressMatches(const FrameAssembler::Frame& frame) const;
    void MarkGarbled();
    // Whether this read's data is to be believed now (the line is clean, or a second read
    // gave the same bytes); otherwise the request is asked again.
    bool Believed(const QueuedCommand& awaited, const FrameAssembler::Frame& frame,
                  std::vector<LinkEvent>& notes);
    // A sound reply whose content is refused: counts toward giving the read up (the log line
    // of a read given up goes to notes).
    void CountRefusal(const QueuedCommand& head, std::vector<LinkEvent>& notes);
    void CompleteHead(const QueuedCommand& head);
    void Log(LinkEvent event) const;

    CommandQueue& queue_;
    ReceivedState& state_;
    LogSink log_;

    FrameAssembler assembler_;
    std::optional<QueuedCommand> awaited_;
    std::uint64_t sentAt_ = 0;
    std::optional<QueuedCommand> refusedEntry_;
    int refusalCount_ = 0;
    bool resendPause_ = false;
    bool identityGivenUp_ = false;
    bool lineGarbled_ = false;
    int garbledInARow_ = 0;
    // The first copy of a read's data on a garbled line, waiting for a second that agrees.
    std::optional<QueuedCommand> candidateFor_;
    std::vector<std::uint8_t> candidate_;
    std::uint8_t pollingAddress_ = 0;
    std::array<std::uint8_t, 5> longAddress_{};
};

} // namespace dorvane::link
