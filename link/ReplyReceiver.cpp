#include "link/ReplyReceiver.h"

#include "link/CommandSet.h"

#include <algorithm>

namespace dorvane::link
{

namespace
{
// A log line about the awaited request or the frame just completed.
LinkEvent Event(LinkEventKind kind, std::uint8_t command, std::int32_t index = -1, int code = 0)
{
    LinkEvent event;
    event.kind = kind;
    event.command = command;
    event.index = index;
    event.code = code;
    return event;
}

bool SameRequest(const QueuedCommand& a, const QueuedCommand& b)
{
    return a.command == b.command && a.index == b.index;
}

// Reads whose data the program keeps or passes on; live readings change with every reply and
// are never stored for later.
bool IsConfirmedRead(const QueuedCommand& entry)
{
    return !HartCommand::IsWriteCommand(entry.command) &&
           entry.command != HartCommand::ReadLiveReadings &&
           entry.role != EntryRole::CheckGauge;
}
} // namespace

ReplyReceiver::ReplyReceiver(CommandQueue& queue, ReceivedState& state, LogSink log)
    : queue_(queue), state_(state), log_(std::move(log))
{
    Reset();
}

void ReplyReceiver::Reset()
{
    assembler_.Reset();
    awaited_.reset();
    sentAt_ = 0;
    refusedEntry_.reset();
    refusalCount_ = 0;
    resendPause_ = false;
    identityGivenUp_ = false;
    lineGarbled_ = false;
    garbledInARow_ = 0;
    candidateFor_.reset();
    candidate_.clear();
    longAddress_ = {kDefaultManufacturerId, kDefaultDeviceType, kDefaultDeviceId[0],
                    kDefaultDeviceId[1], kDefaultDeviceId[2]};
}

void ReplyReceiver::Log(LinkEvent event) const
{
    if (log_)
        log_(event);
}

void ReplyReceiver::Sent(const QueuedCommand& entry, std::uint64_t nowMs)
{
    awaited_ = entry;
    sentAt_ = nowMs;
    assembler_.Reset(); // whatever was half-collected belongs to no reply now
}

void ReplyReceiver::MarkGarbled()
{
    lineGarbled_ = true;
    ++garbledInARow_;
}

void ReplyReceiver::WaitEnded()
{
    // A reply begun but never finished was spoilt on the line.
    if (awaited_ && assembler_.RxLength() > 0)
        MarkGarbled();
    awaited_.reset();
    assembler_.Reset();
}

void ReplyReceiver::Feed(const std::uint8_t* bytes, int count, std::uint64_t nowMs,
                         int replyWaitMs)
{
    const int required = state_.image.identity.requestPreambles - 1;
    assembler_.Feed(bytes, count, required,
                    [this](const FrameAssembler::Frame& frame) { OnFrame(frame); });
    if (awaited_ && nowMs - sentAt_ > static_cast<std::uint64_t>(replyWaitMs))
        WaitEnded();
}

bool ReplyReceiver::AddressMatches(const FrameAssembler::Frame& frame) const
{
    // The top two bits of the first address byte are the master and burst bits.
    if (frame.headerLength == 2)
        return (frame.bytes[1] & 0x3F) == pollingAddress_;
    return (frame.bytes[1] & 0x3F) == (longAddress_[0] & 0x3F) &&
           std::equal(longAddress_.begin() + 1, longAddress_.end(), frame.bytes + 2);
}

bool ReplyReceiver::Believed(const QueuedCommand& awaited, const FrameAssembler::Frame& frame,
                             std::vector<LinkEvent>& notes)
{
    if (!lineGarbled_ || !IsConfirmedRead(awaited))
        return true;
    const std::vector<std::uint8_t> data(frame.Data(), frame.Data() + frame.DataLength());
    if (candidateFor_ && SameRequest(*candidateFor_, awaited))
    {
        if (data == candidate_)
        {
            candidateFor_.reset();
            candidate_.clear();
            return true;
        }
        notes.push_back(Event(LinkEventKind::ReadDisagrees, awaited.command));
    }
    else
        notes.push_back(Event(LinkEventKind::ReadAgain, awaited.command));
    candidateFor_ = awaited;
    candidate_ = data;
    return false;
}

void ReplyReceiver::OnFrame(const FrameAssembler::Frame& frame)
{
    const std::uint8_t command = frame.Command();
    // The frame's own line, its bytes as they came.
    const auto line = [&](LinkEventKind kind, int code = 0)
    {
        LinkEvent event = Event(kind, command, -1, code);
        event.frame.assign(frame.bytes, frame.bytes + frame.length);
        return event;
    };
    if (!awaited_)
    {
        Log(line(LinkEventKind::Stray));
        return;
    }
    if (!frame.CheckByteMatches())
    {
        Log(line(LinkEventKind::CheckByteFailed));
        MarkGarbled();
        awaited_.reset(); // the line garbled it: ask again
        return;
    }
    if (!AddressMatches(frame))
    {
        // Not the answer of the gauge the request went to; the wait goes on.
        Log(line(LinkEventKind::OtherAddress));
        return;
    }
    const std::uint8_t responseCode =
        frame.ByteCount() >= 2 ? frame.bytes[frame.headerLength + 2] : 0;
    if (responseCode & kCommunicationErrorBit)
    {
        Log(line(LinkEventKind::GarbledRequest, responseCode));
        MarkGarbled();
        awaited_.reset(); // the gauge did not take the request: ask again
        return;
    }
    garbledInARow_ = 0;

    const QueuedCommand awaited = *awaited_;
    std::vector<LinkEvent> notes; // logged after the reply's own line
    bool accepted = false;
    const std::optional<QueuedCommand> head = queue_.PeekHead();
    // The head is the awaited request unless a window dropped it meanwhile.
    const bool forHead = command == awaited.command && head && SameRequest(*head, awaited);
    const bool refusedByGauge = responseCode != 0 && !IsWarningResponseCode(responseCode);
    if (refusedByGauge)
    {
        if (command == awaited.command)
        {
            notes.push_back(Event(LinkEventKind::Refused, command, awaited.index, responseCode));
            awaited_.reset();
            if (forHead && HartCommand::IsWriteCommand(command))
            {
                state_.refusedWrites.push_back(
                    {command, awaited.index, responseCode, awaited.job});
                CompleteHead(*head);
            }
            else if (forHead)
                CountRefusal(*head, notes);
        }
    }
    else if (command == awaited.command && awaited.role == EntryRole::CheckGauge)
    {
        // Only the long address is wanted; the image keeps what was read of the gauge.
        accepted = frame.DataLength() >= MinimumReplyLength(command);
        awaited_.reset();
        if (accepted && forHead)
        {
            const std::uint8_t* d = frame.Data();
            state_.checkedLongAddress = std::array<std::uint8_t, 5>{d[1], d[2], d[9], d[10], d[11]};
            CompleteHead(*head);
        }
        else if (forHead)
            CountRefusal(*head, notes);
    }
    else
    {
        // Decoded into a copy first: content the decoder refuses is refused before anything
        // is believed or stored.
        DeviceImage decoded = state_.image;
        accepted = DecodeResponse(decoded, command, frame.Data(), frame.DataLength()) == 0;
        const bool believed =
            !accepted || command != awaited.command || Believed(awaited, frame, notes);
        if (!believed)
        {
            awaited_.reset(); // asked again; nothing is stored yet
        }
        else
        {
            if (accepted)
            {
                state_.image = decoded;
                state_.read.MarkStored(command, frame.Data(), frame.DataLength());
                if (command == HartCommand::ReadUniqueIdentifier)
                {
                    const DeviceIdentity& id = state_.image.identity;
                    longAddress_ = {id.manufacturerId, id.deviceType, id.deviceId[0],
                                    id.deviceId[1], id.deviceId[2]};
                    identityGivenUp_ = false;
                }
                if (command == HartCommand::ReadLiveReadings && command == awaited.command)
                    state_.liveAnswered = awaited.serial;
                if (responseCode != 0)
                    notes.push_back(Event(LinkEventKind::Warning, command, -1, responseCode));
            }
            if (command == awaited.command)
            {
                awaited_.reset();
                // A point reply for another point than the one asked for was stored where it
                // belongs; the asked-for point is asked again, and counted like a refusal so
                // that a gauge that always answers so cannot hold the link.
                const bool otherPoint = accepted &&
                                        command == HartCommand::ReadCalibrationPoint &&
                                        frame.Data()[0] != awaited.index;
                if (otherPoint)
                {
                    LinkEvent other = Event(LinkEventKind::OtherPoint, command, awaited.index);
                    other.count = frame.Data()[0];
                    notes.push_back(other);
                }
                if (forHead && accepted && !otherPoint)
                    CompleteHead(*head);
                else if (forHead)
                    CountRefusal(*head, notes);
            }
        }
    }
    Log(line(accepted ? LinkEventKind::Received : LinkEventKind::Undecoded));
    for (LinkEvent& note : notes)
        Log(std::move(note));
}

void ReplyReceiver::CompleteHead(const QueuedCommand& head)
{
    queue_.CompleteHead(head.command);
    refusedEntry_.reset();
    refusalCount_ = 0;
}

void ReplyReceiver::CountRefusal(const QueuedCommand& head, std::vector<LinkEvent>& notes)
{
    if (refusedEntry_ && SameRequest(*refusedEntry_, head))
        ++refusalCount_;
    else
    {
        refusedEntry_ = head;
        refusalCount_ = 1;
    }
    if (refusalCount_ < kRefusalLimit || HartCommand::IsWriteCommand(head.command))
    {
        resendPause_ = !HartCommand::IsWriteCommand(head.command);
        return;
    }
    // Give the read up: the image keeps its old values, and its part is not the gauge's own.
    // Giving up is no accepted reply, so gotReply keeps its value.
    queue_.DropHead();
    state_.read.MarkUnread(head.command, head.index);
    if (head.command == HartCommand::ReadUniqueIdentifier && head.role != EntryRole::CheckGauge)
        identityGivenUp_ = true;
    candidateFor_.reset();
    candidate_.clear();
    LinkEvent givenUp = Event(LinkEventKind::GivenUp, head.command, head.index);
    givenUp.count = refusalCount_;
    notes.push_back(givenUp);
    refusedEntry_.reset();
    refusalCount_ = 0;
}

} // namespace dorvane::link
