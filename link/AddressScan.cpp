/*
 * Scans polling addresses 0 to the clamped last one, sending command 0 in short frames through
 * Exchange. Exchange calls AskOnce and repeats it once when the result is Garbled. AskOnce writes
 * the request, then waits on the transport against a deadline built from character times. It feeds
 * the bytes it receives to the assembler, whose callback decides between Reply, Garbled and
 * ignoring a frame meant for another request. A Reply leaves its frame in reply_ for DecodeReply.
 * hooks_ points at the caller's hooks only while Run is active. Cancel can be called from another
 * thread: it sets cancelled_ and wakes the transport.
 */
#include "link/AddressScan.h"

#include "link/CommandSet.h"
#include "link/FrameCodec.h"
#include "link/SerialTransport.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

namespace dorvane::link
{

namespace
{
constexpr std::uint8_t kBurstModeBit = 0x40;
constexpr std::uint8_t kCommunicationErrorBit = 0x80;
// A reply that keeps coming is followed no further than its longest possible length.
constexpr int kLongestReplyCharacters = kMaxRequestPreambles + kFrameBufferSize;

using Clock = std::chrono::steady_clock;

// Converts a number of line characters into a clock duration; for example, 28 characters × 11/1200
// s comes to about 256.7 ms.
Clock::duration Characters(double count)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(count * AddressScan::kCharacterSeconds));
}

constexpr auto kMargin = std::chrono::milliseconds(AddressScan::kMarginMs);

// A string that is empty or all blanks comes back empty, because npos makes the erase start at 0;
// "ab  " becomes "ab".
std::string TrimmedRight(std::string text)
{
    const auto last = text.find_last_not_of(' ');
    text.erase(last == std::string::npos ? 0 : last + 1);
    return text;
}

// The frame (delimiter through check byte) answers the request: same frame kind, same address
// (the burst-mode bit aside) and same command.
bool AnswersRequest(const FrameAssembler::Frame& frame, const std::uint8_t* request,
                    int requestHeaderLength)
{
    // Header length 2 means a short frame and 6 a long one, and the command byte follows the
    // header; a reply in the other frame kind, or with another command, is not this request's
    // answer.
    if (frame.headerLength != requestHeaderLength ||
        frame.Command() != request[requestHeaderLength])
        return false;
    // The address bytes may differ only in the burst-mode bit: a request at 0x05 is still answered
    // by 0x45.
    if (((frame.bytes[1] ^ request[1]) & ~kBurstModeBit) != 0)
        return false;
    // Compares the remaining address bytes of a long frame; for a short frame the range is empty,
    // so this returns true.
    return std::equal(frame.bytes + 2, frame.bytes + frame.headerLength, request + 2);
}
} // namespace

AddressScan::AddressScan(std::unique_ptr<LineTransport> transport)
    : transport_(transport ? std::move(transport) : std::make_unique<SerialTransport>())
{
}

void AddressScan::Cancel()
{
    // The flag is set before the wake so that a wait woken by it finds cancelled_ already true,
    // instead of clearing the wake and waiting on.
    cancelled_ = true;
    transport_->Wake();
}

void AddressScan::Log(LinkEventKind kind, std::uint8_t command, const std::uint8_t* frame,
                      int length, int code) const
{
    if (!hooks_ || !hooks_->log)
        return;
    LinkEvent event;
    event.kind = kind;
    event.command = command;
    event.code = code;
    event.frame.assign(frame, frame + length);
    hooks_->log(event);
}

ScanResult AddressScan::Run(const std::string& devicePath, int lastAddress, const Hooks& hooks,
                            std::stop_token stop)
{
    // If stop was already requested, the callback runs at once, so the inner Run returns
    // immediately, marked cancelled.
    const std::stop_callback onStop(stop, [this] { Cancel(); });
    return Run(devicePath, lastAddress, hooks);
}

ScanResult AddressScan::Run(const std::string& devicePath, int lastAddress, const Hooks& hooks)
{
    ScanResult result;
    // A value of 100 becomes 63 and a negative one becomes 0, which asks a single address.
    const int last = std::clamp(lastAddress, 0, kWideLastAddress);
    result.addressCount = last + 1;
    // cancelled_ is never reset, so every Run after a cancel ends here without opening the port.
    if (cancelled_)
    {
        result.cancelled = true;
        return result;
    }
    // Every return after this point resets hooks_ to null, so a Log call made outside Run does
    // nothing.
    hooks_ = &hooks;
    portError_ = {};
    transport_->SetErrorSink(
        [this](unsigned errorBits)
        { Log(LinkEventKind::LineErrors, 0, nullptr, 0, static_cast<int>(errorBits)); });
    // On a failed open, the port is not closed and addressesAsked stays 0.
    if (!transport_->OpenPort(devicePath))
    {
        result.portError = transport_->LastError();
        hooks_ = nullptr;
        return result;
    }

    for (int address = 0; address <= last; ++address)
    {
        if (cancelled_)
            break;
        // Address 0 of a narrow scan reports progress(1, 16).
        if (hooks.progress)
            hooks.progress(address + 1, result.addressCount);
        ++result.addressesAsked;
        const auto polling = static_cast<std::uint8_t>(address);
        const Outcome outcome =
            Exchange(HartCommand::ReadUniqueIdentifier, polling, nullptr, kRequestPreambles);
        if (outcome == Outcome::Stopped)
            break;
        // A reply still garbled after the retry counts as an unidentified address, while a silent
        // address leaves no trace.
        if (outcome == Outcome::Garbled)
        {
            result.unidentified.push_back(polling);
            continue;
        }
        if (outcome != Outcome::Reply)
            continue;

        DeviceImage image;
        if (!DecodeReply(HartCommand::ReadUniqueIdentifier, image))
        {
            result.unidentified.push_back(polling);
            continue;
        }

        FoundGauge gauge;
        gauge.pollingAddress = polling;
        gauge.identity = image.identity;
        const DeviceIdentity& id = image.identity;
        gauge.longAddress = {id.manufacturerId, id.deviceType, id.deviceId[0], id.deviceId[1],
                             id.deviceId[2]};
        // A repeated long address is cross-listed both ways, and first is the earliest listing,
        // whose texts were read.
        FoundGauge* first = nullptr;
        for (FoundGauge& earlier : result.gauges)
            if (earlier.longAddress == gauge.longAddress)
            {
                earlier.sameLongAddressAt.push_back(polling);
                gauge.sameLongAddressAt.push_back(earlier.pollingAddress);
                if (!first)
                    first = &earlier;
            }
        bool goOn = true;
        // Texts are copied rather than asked again. A false return from ReadTexts means the scan
        // stopped, yet the gauge is still listed and reported before the loop ends.
        if (first)
        {
            gauge.tag = first->tag;
            gauge.message = first->message;
        }
        else
            goOn = ReadTexts(gauge);
        result.gauges.push_back(gauge);
        if (hooks.found)
            hooks.found(gauge);
        if (!goOn)
            break;
    }

    // portError_ is set only when AskOnce lost the port or a read failed.
    result.cancelled = cancelled_.load();
    result.portError = portError_;
    transport_->ClosePort();
    hooks_ = nullptr;
    return result;
}

bool AddressScan::ReadTexts(FoundGauge& gauge)
{
    // The gauge's own preamble count, capped, plus one: an identity asking for 5 gets 6.
    const int preambles = std::min<int>(gauge.identity.requestPreambles, kMaxRequestPreambles) + 1;
    for (const std::uint8_t command :
         {HartCommand::ReadTagDescriptorDate, HartCommand::ReadMessage})
    {
        const Outcome outcome =
            Exchange(command, gauge.pollingAddress, gauge.longAddress.data(), preambles);
        if (outcome == Outcome::Stopped)
            return false;
        // A silent or garbled text leaves its optional empty, and the other command is still
        // asked.
        if (outcome != Outcome::Reply)
            continue;
        DeviceImage image;
        if (!DecodeReply(command, image))
            continue;
        if (command == HartCommand::ReadTagDescriptorDate)
            gauge.tag = TrimmedRight(TagText(image));
        else
            gauge.message = TrimmedRight(MessageText(image));
    }
    // Also true when neither text was read; only Stopped ends the scan.
    return true;
}

// Reads reply_, so it is only meaningful right after Exchange returned Reply.
bool AddressScan::DecodeReply(std::uint8_t command, DeviceImage& image)
{
    FrameAssembler::Frame frame;
    frame.bytes = reply_.data();
    frame.length = static_cast<int>(reply_.size());
    frame.headerLength = replyHeaderLength_;
    // The response code is the byte after the command and byte count. A reply with no data bytes
    // counts as code 0, and warning codes are accepted.
    const std::uint8_t code = frame.ByteCount() >= 1 ? frame.bytes[frame.headerLength + 2] : 0;
    const bool accepted = (code == 0 || IsWarningResponseCode(code)) &&
                          DecodeResponse(image, command, frame.Data(), frame.DataLength()) == 0;
    Log(accepted ? LinkEventKind::Received : LinkEventKind::Undecoded, command, frame.bytes,
        frame.length);
    return accepted;
}

AddressScan::Outcome AddressScan::Exchange(std::uint8_t command, std::uint8_t pollingAddress,
                                           const std::uint8_t* longAddress, int preambles)
{
    // Only Garbled earns a retry, and only one.
    Outcome outcome = AskOnce(command, pollingAddress, longAddress, preambles);
    if (outcome != Outcome::Garbled)
        return outcome;
    outcome = AskOnce(command, pollingAddress, longAddress, preambles);
    // Something garbled was there the first time, even if the retry met silence.
    return outcome == Outcome::Silent ? Outcome::Garbled : outcome;
}

AddressScan::Outcome AddressScan::AskOnce(std::uint8_t command, std::uint8_t pollingAddress,
                                          const std::uint8_t* longAddress, int preambles)
{
    // Checked before anything is written, so a cancelled scan sends nothing more.
    if (cancelled_)
        return Outcome::Stopped;
    std::uint8_t request[kFrameBufferSize];
    const int length = FrameCodec::EncodeRequest(request, preambles, command, pollingAddress,
                                                 longAddress, nullptr, 0);
    // The encoded request starts with its preambles; only the frame from the delimiter onward is
    // logged.
    const std::uint8_t* const header = request + preambles; // the delimiter
    // In this file, command 0 is the only command sent without a long address.
    const int headerLength = command == HartCommand::ReadUniqueIdentifier ? 2 : 6;
    Log(LinkEventKind::Sent, command, header, length - preambles);

    // Stale bytes are purged and the assembler reset before writing, so nothing from an earlier
    // exchange can be taken for this reply.
    transport_->PurgeAll();
    assembler_.Reset();
    const Clock::time_point writeStart = Clock::now();
    transport_->WriteFrame(request, length);
    // A real port returns once the frame is out; a pseudo-terminal takes it at once.
    const Clock::time_point lineEnd = std::max(writeStart + Characters(length), Clock::now());
    const Clock::time_point latest =
        lineEnd + Characters(kSlaveTimeoutCharacters + kLongestReplyCharacters) + kMargin;
    // lineEnd plus about 256.7 ms plus 40 ms: the first deadline, extended only once a reply has
    // begun.
    const Clock::time_point silentAfter = lineEnd + Characters(kSlaveTimeoutCharacters) + kMargin;
    Clock::time_point deadline = silentAfter;

    std::vector<std::uint8_t> received; // since the request, for the log of a cut reply
    bool begun = false;                 // bytes came that belong to no other frame
    std::optional<Outcome> decided;
    const auto onFrame = [&](const FrameAssembler::Frame& frame)
    {
        // The first decision wins; frames later in the same Feed are ignored.
        if (decided)
            return;
        if (!frame.CheckByteMatches())
        {
            Log(LinkEventKind::CheckByteFailed, frame.Command(), frame.bytes, frame.length);
            decided = Outcome::Garbled;
            return;
        }
        // A frame for another address or command is logged and forgotten. Clearing begun makes
        // silence after it count as Silent rather than as a cut reply.
        if (!AnswersRequest(frame, header, headerLength))
        {
            Log(LinkEventKind::ScanOtherAddress, frame.Command(), frame.bytes, frame.length);
            received.clear();
            begun = false;
            return;
        }
        const std::uint8_t code = frame.ByteCount() >= 1 ? frame.bytes[frame.headerLength + 2] : 0;
        // The gauge's report of a garbled request counts as Garbled, so Exchange asks once more.
        if (code & kCommunicationErrorBit)
        {
            Log(LinkEventKind::GarbledRequest, frame.Command(), frame.bytes, frame.length, code);
            decided = Outcome::Garbled;
            return;
        }
        // The frame is kept in reply_ for DecodeReply.
        reply_.assign(frame.bytes, frame.bytes + frame.length);
        replyHeaderLength_ = frame.headerLength;
        decided = Outcome::Reply;
    };

    for (;;)
    {
        if (cancelled_)
            return Outcome::Stopped;
        // Rounding up keeps a remainder such as 0.3 ms as a 1 ms wait instead of ending the wait
        // early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            break;
        const WaitOutcome waited = transport_->WaitForCharacter(static_cast<int>(left.count()));
        // A wake without a cancel is cleared, and the wait resumes with the time left.
        if (waited == WaitOutcome::Woken)
        {
            if (cancelled_)
                return Outcome::Stopped;
            transport_->ClearWake();
            continue;
        }
        // A lost port stops the scan; Run then returns with this error.
        if (waited == WaitOutcome::PortLost)
        {
            portError_ = transport_->LastError();
            return Outcome::Stopped;
        }
        if (waited == WaitOutcome::TimedOut)
            break;
        if (waited != WaitOutcome::Character)
            continue;
        std::uint8_t buffer[kFrameBufferSize];
        // Drains everything available before waiting again, so one wake can complete several
        // frames.
        for (;;)
        {
            const int n = transport_->ReadAvailable(buffer);
            if (n < 0)
            {
                portError_ = transport_->LastError();
                return Outcome::Stopped;
            }
            if (n == 0)
                break;
            received.insert(received.end(), buffer, buffer + n);
            begun = true;
            assembler_.Feed(buffer, n, kReplyPreambles, onFrame);
            if (decided)
                return *decided;
        }
        // The reply has begun: wait as long as its remaining bytes take on the line.
        if (begun)
            deadline = std::min(
                latest,
                std::max(deadline, Clock::now() +
                                       Characters(assembler_.BytesToComplete(kReplyPreambles)) +
                                       kMargin));
    }
    // Either nothing came, or only frames for other requests came.
    if (!begun)
        return Outcome::Silent;
    // Leading 0xFF bytes are left out of the logged cut reply.
    const auto firstByte =
        std::find_if(received.begin(), received.end(), [](std::uint8_t b) { return b != 0xFF; });
    const int shown = static_cast<int>(received.end() - firstByte);
    Log(LinkEventKind::ScanCut, command, received.data() + (firstByte - received.begin()), shown);
    // A reply cut short counts as Garbled, so it is asked once more.
    return Outcome::Garbled;
}

} // namespace dorvane::link
