#include "link/ReplyReceiver.h"

#include "link/CommandSet.h"
#include "link/FrameCodec.h"
#include "link/TextFormat.h"

#include <mutex>

namespace
{
constexpr const char* kStrayFormat = "Лишний ответ (%2d) <-- %s [не ожидался]";
constexpr const char* kGarbledRequestFormat =
    "Прибор получил запрос с ошибкой (%2d) <-- %s [код 0x%02x]";
constexpr const char* kRefusedFormat = "Команда %d отклонена прибором: код %d";
constexpr const char* kRefusedIndexedFormat = "Команда %d:%d отклонена прибором: код %d";
constexpr const char* kWarningFormat = "Команда %d выполнена с предупреждением прибора: код %d";
constexpr const char* kGivenUpFormat = "Команда %d пропущена: %d отказа подряд";
constexpr const char* kGivenUpIndexedFormat = "Команда %d:%d пропущена: %d отказа подряд";

bool SameRequest(const QueuedCommand& a, const QueuedCommand& b)
{
    return a.command == b.command && a.index == b.index;
}
} // namespace

ReplyReceiver::ReplyReceiver(CommandQueue& queue, ReceivedState& state, LogSink log)
    : queue_(queue), state_(state), log_(std::move(log))
{
    longAddress_ = {kDefaultManufacturerId, kDefaultDeviceType, kDefaultDeviceId[0],
                    kDefaultDeviceId[1], kDefaultDeviceId[2]};
    Reset();
}

void ReplyReceiver::Reset()
{
    assembler_.Reset();
    awaited_.reset();
    sentAt_ = 0;
    refusedEntry_.reset();
    refusalCount_ = 0;
    identityGivenUp_ = false;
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

void ReplyReceiver::WaitEnded()
{
    awaited_.reset();
    assembler_.Reset();
}

void ReplyReceiver::Feed(const std::uint8_t* bytes, int count, std::uint64_t nowMs,
                         int replyWaitMs)
{
    int required;
    {
        std::lock_guard lock(queue_.linkLock);
        required = state_.image.identity.requestPreambles - 1;
    }
    assembler_.Feed(bytes, count, required,
                    [this](const FrameAssembler::Frame& frame) { OnFrame(frame); });
    if (awaited_ && nowMs - sentAt_ > static_cast<std::uint64_t>(replyWaitMs))
        WaitEnded();
}

void ReplyReceiver::OnFrame(const FrameAssembler::Frame& frame)
{
    const std::uint8_t command = frame.Command();
    const std::string dump = FrameCodec::HexDump(frame.bytes, frame.length);
    if (!awaited_)
    {
        Log(FormatText(kStrayFormat, command, dump.c_str()));
        return;
    }
    if (!frame.CheckByteMatches())
    {
        Log(FrameCodec::CheckByteFailureLine(command, dump));
        awaited_.reset(); // the line garbled it: ask again
        return;
    }
    const std::uint8_t responseCode = frame.ByteCount() >= 2 ? frame.bytes[frame.headerLength + 2] : 0;
    if (responseCode & kCommunicationErrorBit)
    {
        Log(FormatText(kGarbledRequestFormat, command, dump.c_str(), responseCode));
        awaited_.reset(); // the gauge did not take the request: ask again
        return;
    }

    const QueuedCommand awaited = *awaited_;
    std::vector<std::string> notes; // logged after the reply's own line
    bool accepted;
    {
        std::lock_guard lock(queue_.linkLock);
        const std::optional<QueuedCommand> head = queue_.PeekHead();
        // The head is the awaited request unless a window dropped it meanwhile.
        const bool forHead = command == awaited.command && head && SameRequest(*head, awaited);
        const bool refusedByGauge = responseCode != 0 && !IsWarningResponseCode(responseCode);
        if (refusedByGauge)
        {
            accepted = false;
            if (command == awaited.command)
            {
                notes.push_back(awaited.index < 0
                                    ? FormatText(kRefusedFormat, command, responseCode)
                                    : FormatText(kRefusedIndexedFormat, command, awaited.index,
                                                 responseCode));
                awaited_.reset();
                if (forHead && HartCommand::IsWriteCommand(command))
                {
                    state_.refusedWrites.push_back({command, awaited.index, responseCode});
                    CompleteHead(*head);
                }
                else if (forHead)
                    CountRefusal(*head, notes);
            }
        }
        else
        {
            accepted = DecodeResponse(state_.image, command, frame.Data(), frame.DataLength()) == 0;
            if (accepted)
            {
                state_.read.MarkStored(command, frame.Data(), frame.DataLength());
                if (command == HartCommand::ReadUniqueIdentifier)
                {
                    const DeviceIdentity& id = state_.image.identity;
                    longAddress_ = {id.manufacturerId, id.deviceType, id.deviceId[0],
                                    id.deviceId[1], id.deviceId[2]};
                    identityGivenUp_ = false;
                }
                if (responseCode != 0)
                    notes.push_back(FormatText(kWarningFormat, command, responseCode));
            }
            if (command == awaited.command)
            {
                awaited_.reset();
                // A point reply for another point than the one asked for was stored where it
                // belongs; the asked-for point is asked again.
                const bool otherPoint = accepted &&
                                        command == HartCommand::ReadCalibrationPoint &&
                                        frame.Data()[0] != awaited.index;
                if (forHead && accepted && !otherPoint)
                    CompleteHead(*head);
                else if (forHead && !accepted)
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
        return;
    // Give the read up: the image keeps its old values, and its part is not the gauge's own.
    // Giving up is no accepted reply, so gotReply keeps its value.
    const bool hadReply = queue_.gotReply.load();
    queue_.CompleteHead(head.command);
    queue_.gotReply = hadReply;
    state_.read.MarkUnread(head.command, head.index);
    if (head.command == HartCommand::ReadUniqueIdentifier)
        identityGivenUp_ = true;
    notes.push_back(head.index < 0 ? FormatText(kGivenUpFormat, head.command, refusalCount_)
                                   : FormatText(kGivenUpIndexedFormat, head.command, head.index,
                                                refusalCount_));
    refusedEntry_.reset();
    refusalCount_ = 0;
}
