#pragma once

// The receive side of the link: assembles reply frames out of the bytes the port hands over,
// matches each to the request that is awaited, reads the gauge's response code, decodes
// accepted data into the device image and completes or keeps the queue head. Used by the
// link's worker thread only (tests drive it directly); it takes linkLock whenever it touches
// the queue, the image or what was read.
//
// What becomes of a reply:
// - a frame completed while no reply is awaited (a late or doubled reply): dropped, logged;
// - a wrong check byte, or a response code with bit 7 set (the gauge saw our request
//   garbled): the line's fault; the request is sent again, as often as it takes;
// - a reply for another command than the one awaited: decoded (the gauge said it), but the
//   wait goes on;
// - a refusal code, or content the decoder refuses (block CRC, point index 40 or more, too
//   short): a read counts it, and three in a row give the read up (its part stays unread);
//   a write is completed as refused and recorded;
// - otherwise (success or a warning code) the data is stored and the head completed, except
//   a point reply carrying another index than the one asked for: stored, and asked again.

#include "link/CommandQueue.h"
#include "link/DeviceImage.h"
#include "link/FrameAssembler.h"
#include "link/ImageParts.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A write the gauge answered with a refusal code.
struct WriteRefusal
{
    std::uint8_t command = 0;
    std::int32_t index = -1;
    std::uint8_t code = 0;

    bool operator==(const WriteRefusal&) const = default;
};

// The data the receiver shares with the windows, all guarded by the queue's linkLock.
struct ReceivedState
{
    DeviceImage image;
    ImageParts read;
    std::vector<WriteRefusal> refusedWrites; // since the windows last took them
};

class ReplyReceiver
{
public:
    using LogSink = std::function<void(const std::string& line)>;

    static constexpr int kRefusalLimit = 3; // sound but refused replies before a read is given up
    static constexpr std::uint8_t kCommunicationErrorBit = 0x80;

    ReplyReceiver(CommandQueue& queue, ReceivedState& state, LogSink log);

    // A new connection: nothing awaited, no partial frame, no refusals counted. The long
    // address stays that of the gauge last identified (a new polling address is written to
    // it as the connection after the change begins).
    void Reset();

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

private:
    void OnFrame(const FrameAssembler::Frame& frame);
    // A sound reply whose content is refused: counts toward giving the read up (the log line
    // of a read given up goes to notes).
    void CountRefusal(const QueuedCommand& head, std::vector<std::string>& notes);
    void CompleteHead(const QueuedCommand& head);
    void Log(const std::string& line) const;

    CommandQueue& queue_;
    ReceivedState& state_;
    LogSink log_;

    FrameAssembler assembler_;
    std::optional<QueuedCommand> awaited_;
    std::uint64_t sentAt_ = 0;
    std::optional<QueuedCommand> refusedEntry_;
    int refusalCount_ = 0;
    bool identityGivenUp_ = false;
    std::array<std::uint8_t, 5> longAddress_{};
};
