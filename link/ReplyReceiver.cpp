#include "link/ReplyReceiver.h"

#include "link/CommandSet.h"
#include "link/FrameCodec.h"
#include "base/TextFormat.h"

#include <algorithm>

namespace dorvane::link
{

namespace
{
constexpr const char* kStrayFormat = "Лишний ответ (%2d) <-- %s [не ожидался]";
constexpr const char* kOtherAddressFormat = "Ответ с чужим адресом (%2d) <-- %s [не принят]";
constexpr const char* kGarbledRequestFormat =
    "Прибор получил запрос с ошибкой (%2d) <-- %s [код 0x%02x]";
constexpr const char* kRefusedFormat = "Команда %d отклонена прибором: код %d";
constexpr const char* kRefusedIndexedFormat = "Команда %d:%d отклонена прибором: код %d";
constexpr const char* kWarningFormat = "Команда %d выполнена с предупреждением прибора: код %d";
constexpr const char* kGivenUpFormat = "Команда %d пропущена: %d отказа подряд";
constexpr const char* kGivenUpIndexedFormat = "Команда %d:%d пропущена: %d отказа подряд";
constexpr const char* kOtherPointFormat = "Команда 155:%d: прибор ответил точкой %d";
constexpr const char* kRepeatFormat = "Ответ (%d) проверяется повторным чтением";
constexpr const char* kDisagreeFormat = "Ответ (%d) не совпал с предыдущим чтением";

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

void ReplyReceiver::Log(const std::string& line) const
{
    if (log_)
        log_(line);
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
                             std::vector<std::string>& notes)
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
        notes.push_back(base::FormatText(kDisagreeFormat, awaited.command));
    }
    else
        notes.push_back(base::FormatText(kRepeatFormat, awaited.command));
    candidateFor_ = awaited;
    candidate_ = data;
    return false;
}

void ReplyReceiver::OnFrame(const FrameAssembler::Frame& frame)
{
    const std::uint8_t command = frame.Command();
    const std::string dump = FrameCodec::HexDump(frame.bytes, frame.length);
    if (!awaited_)
    {
        Log(base::FormatText(kStrayFormat, command, dump.c_str()));
        return;
    }
    if (!frame.CheckByteMatches())
    {
        Log(FrameCodec::CheckByteFailureLine(command, dump));
        MarkGarbled();
        awaited_.reset(); // the line garbled it: ask again
        return;
    }
    if (!AddressMatches(frame))
    {
        // Not the answer of the gauge the request went to; the wait goes on.
        Log(base::FormatText(kOtherAddressFormat, command, dump.c_str()));
        return;
    }
    const std::uint8_t responseCode =
        frame.ByteCount() >= 2 ? frame.bytes[frame.headerLength + 2] : 0;
    if (responseCode & kCommunicationErrorBit)
    {
        Log(base::FormatText(kGarbledRequestFormat, command, dump.c_str(), responseCode));
        MarkGarbled();
        awaited_.reset(); // the gauge did not take the request: ask again
        return;
    }
    garbledInARow_ = 0;

    const QueuedCommand awaited = *awaited_;
    std::vector<std::string> notes; // logged after the reply's own line
    bool accepted = false;
    const std::optional<QueuedCommand> head = queue_.PeekHead();
    // The head is the awaited request unless a window dropped it meanwhile.
    const bool forHead = command == awaited.command && head && SameRequest(*head, awaited);
    const bool refusedByGauge = responseCode != 0 && !IsWarningResponseCode(responseCode);
    if (refusedByGauge)
    {
        if (command == awaited.command)
        {
            notes.push_back(awaited.index < 0
                                ? base::FormatText(kRefusedFormat, command, responseCode)
                                : base::FormatText(kRefusedIndexedFormat, command, awaited.index,
                                             responseCode));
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
                    notes.push_back(base::FormatText(kWarningFormat, command, responseCode));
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
                    notes.push_back(base::FormatText(kOtherPointFormat, awaited.index, frame.Data()[0]));
                if (forHead && accepted && !otherPoint)
                    CompleteHead(*head);
                else if (forHead)
                    CountRefusal(*head, notes);
            }
        }
    }
    Log(FrameCodec::ReceivedLine(command, accepted, dump));
    for (const std::string& note : notes)
        Log(note);
}

void ReplyReceiver::CompleteHead(const QueuedCommand& head)
{
    queue_.CompleteHead(head.command);
    refusedEntry_.reset();
    refusalCount_ = 0;
}

void ReplyReceiver::CountRefusal(const QueuedCommand& head, std::vector<std::string>& notes)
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
    notes.push_back(head.index < 0 ? base::FormatText(kGivenUpFormat, head.command, refusalCount_)
                                   : base::FormatText(kGivenUpIndexedFormat, head.command, head.index,
                                                refusalCount_));
    refusedEntry_.reset();
    refusalCount_ = 0;
}

} // namespace dorvane::link
