/*
 * Decides which gauge on a shared line takes a request frame and builds the bytes its reply puts
 * on the line. Addressee matches the frame against each store in order. ReplyToRequest then calls
 * CarryOut, where a forced response code may refuse the request or AnswerCommand may change the
 * store. After that it asks each fault in turn whether it applies to this command and alters the
 * reply frame if so. Frame lays out the reply, and the offsets computed later depend on its
 * layout. PointIndexOf takes the point index from point requests for the request log.
 */
#include "sim/ReplyToRequest.h"

#include "link/CommandSet.h"
#include "link/Encodings.h"
#include "sim/GaugeCommands.h"

namespace dorvane::sim
{

namespace
{
constexpr std::uint8_t kShortReplyDelimiter = 0x06;
constexpr std::uint8_t kLongReplyDelimiter = 0x86;
constexpr std::uint8_t kBurstDelimiter = 0x01;
constexpr std::uint8_t kBurstCommand = 1; // primary variable
constexpr std::uint8_t kUnitGram = 60;

// Lays out the preamble bytes of 0xFF, then the delimiter, address, command, byte count and body,
// and last a check byte computed from the delimiter onward, so preambles never count toward it.
// With 5 preambles, a 1-byte address and a 2-byte body, the frame is 5 + 1 + 1 + 1 + 1 + 2 + 1 =
// 12 bytes, with the check byte at index 11.
std::vector<std::uint8_t> Frame(std::uint8_t delimiter, const std::uint8_t* address,
                                int addressLength, std::uint8_t command, const std::uint8_t* body,
                                int bodyLength, int preambles)
{
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(preambles), 0xFF);
    const std::size_t start = frame.size();
    frame.push_back(delimiter);
    frame.insert(frame.end(), address, address + addressLength);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(bodyLength));
    frame.insert(frame.end(), body, body + bodyLength);
    frame.push_back(link::CheckByte(frame.data() + start, static_cast<int>(frame.size() - start)));
    return frame;
}

// Covers the two named writes and the even-numbered commands from WriteCalibrationBlock through
// BeginPointWrites; only these can be rolled back by the KeepsOldValues fault in CarryOut.
bool IsWrite(std::uint8_t command)
{
    return command == link::HartCommand::WritePollingAddress ||
           command == link::HartCommand::WriteMessage ||
           (command >= link::HartCommand::WriteCalibrationBlock &&
            command <= link::HartCommand::BeginPointWrites && command % 2 == 0);
}

// Carries the request out, or not, as the forced response code says; the status and data.
GaugeReply CarryOut(GaugeStore& store, LineFaults& faults, const RequestFrame& request,
                    const std::optional<link::LiveReadings>& sensed)
{
    const std::uint8_t command = request.command;
    // Asked once per request, before the store is touched, so that a refusing code leaves the
    // store unchanged; the same answer later decides whether a success turns into the forced
    // warning.
    const bool forced = faults.responseCodeSwitch.Take(command);
    if (forced && !ResponseCarriesOut(faults.responseCode))
    {
        GaugeReply refused; // refused or garbled: nothing done, no data
        refused.responseCode = faults.responseCode;
        return refused;
    }
    // Sensed readings replace the stored live values only for the live-readings command. Every
    // other command sees what the store already held.
    if (command == link::HartCommand::ReadLiveReadings && sensed)
        store.image.live = *sensed;
    // A full copy is taken before the command runs, so that KeepsOldValues can undo every change
    // while the gauge still sends the reply the command produced.
    const GaugeStore before = store;
    GaugeReply reply = AnswerCommand(store, command, request.data.data(), request.dataLength);
    if (IsWrite(command) && faults.Take(GaugeFault::KeepsOldValues, command))
        store = before;
    // A warning is added to a success; the gauge's own refusals stand.
    if (forced && reply.responseCode == kResponseOk)
        reply.responseCode = faults.responseCode;
    return reply;
}
} // namespace

// Walks the gauges in order and returns the first match. For a long frame it compares the low six
// bits of the first address byte with the manufacturer id's, then the device type and the three
// device id bytes. The preamble check is made per gauge: a request with 3 preambles is taken by a
// matching gauge asking for 3 but skipped by one asking for 5.
std::optional<std::size_t> Addressee(std::span<const GaugeStore> gauges,
                                     const RequestFrame& request)
{
    if (!request.checkByteOk)
        return std::nullopt;
    for (std::size_t index = 0; index < gauges.size(); ++index)
    {
        const GaugeStore& store = gauges[index];
        const link::DeviceIdentity& id = store.image.identity;
        bool mine;
        if (request.longFrame)
            mine = (request.address[0] & 0x3F) == (id.manufacturerId & 0x3F) &&
                   request.address[1] == id.deviceType && request.address[2] == id.deviceId[0] &&
                   request.address[3] == id.deviceId[1] && request.address[4] == id.deviceId[2];
        else // a short frame is only for identifying the gauge by its polling address
            mine = request.command == link::HartCommand::ReadUniqueIdentifier &&
                   (request.address[0] & 0x3F) == store.pollingAddress;
        if (mine && request.preambles >= id.requestPreambles)
            return index;
    }
    return std::nullopt;
}

RequestReply ReplyToRequest(GaugeStore& store, LineFaults& faults, const RequestFrame& request,
                            const std::optional<link::LiveReadings>& sensed)
{
    RequestReply out;
    // Each early return leaves bytes empty and replyFrames at zero, which the caller reads as no
    // reply.
    if (!request.checkByteOk)
        return out;
    const std::uint8_t command = request.command;
    // Silence is checked before CarryOut, so a silenced request leaves the store untouched.
    // DroppedReply is checked after it, so the command takes effect but nothing is sent.
    if (faults.Take(GaugeFault::Silence, command))
        return out;
    GaugeReply reply = CarryOut(store, faults, request, sensed);
    if (faults.Take(GaugeFault::DroppedReply, command))
        return out;

    // Only a reply long enough to hold the block's wire form is altered; its byte at index
    // kCalibrationBlockBytes has its lowest bit flipped.
    if (command == link::HartCommand::ReadCalibrationBlock &&
        reply.data.size() >= link::kCalibrationBlockWireBytes &&
        faults.Take(GaugeFault::WrongBlockCrc, command))
        reply.data[link::kCalibrationBlockBytes] ^= 0x01;
    if (command == link::HartCommand::ReadCalibrationPoint && !reply.data.empty() &&
        faults.Take(GaugeFault::PointIndex40, command))
        reply.data[0] = link::kPointCapacity;

    // FewPreambles is asked first. When it applies, ManyPreambles is not asked at all for this
    // reply.
    int preambles = kSimReplyPreambles;
    if (faults.Take(GaugeFault::FewPreambles, command))
        preambles = kSimFewPreambles;
    else if (faults.Take(GaugeFault::ManyPreambles, command))
        preambles = kSimManyPreambles;

    // The burst frame goes into bytes ahead of the reply, always with the normal preamble count,
    // and is not counted in replyFrames. Its seven body bytes are the OK code, a zero status, the
    // unit code and the store's liveValue3 as four bytes.
    if (faults.Take(GaugeFault::BurstFrames, command))
    {
        std::uint8_t body[2 + 1 + 4] = {kResponseOk, 0, kUnitGram};
        link::FloatToBytes(store.image.live.liveValue3, body + 3);
        // A short burst frame: one address byte with the burst-mode bit.
        const std::uint8_t address = static_cast<std::uint8_t>(0x40 | store.pollingAddress);
        out.bytes = Frame(kBurstDelimiter, &address, kShortAddressBytes, kBurstCommand, body,
                          sizeof body, kSimReplyPreambles);
    }

    std::vector<std::uint8_t> body = {reply.responseCode, reply.deviceStatus};
    body.insert(body.end(), reply.data.begin(), reply.data.end());
    const int addressLength = request.longFrame ? kLongAddressBytes : kShortAddressBytes;
    std::vector<std::uint8_t> frame = Frame(
        request.longFrame ? kLongReplyDelimiter : kShortReplyDelimiter, request.address.data(),
        addressLength, command, body.data(), static_cast<int>(body.size()), preambles);
    // Index of the response code in the frame, after the preambles, delimiter, address, command
    // and byte count. With 5 preambles and a short address it is 5 + 1 + 1 + 2 = 9.
    const std::size_t bodyStart = static_cast<std::size_t>(preambles + 1 + addressLength + 2);

    if (faults.Take(GaugeFault::WrongAddress, command))
    {
        // A sound frame for a neighbour: the polling address, or the device id's last byte,
        // one higher.
        const std::size_t last = static_cast<std::size_t>(preambles + addressLength);
        // The last address byte sits at preambles + addressLength, for example 5 + 5 = 10 for a
        // long frame. A short address keeps its top two bits and wraps its low six, so polling
        // address 63 becomes 0.
        frame[last] =
            request.longFrame
                ? static_cast<std::uint8_t>(frame[last] + 1)
                : static_cast<std::uint8_t>((frame[last] & 0xC0) | ((frame[last] + 1) & 0x3F));
        frame.back() = link::CheckByte(frame.data() + preambles,
                                       static_cast<int>(frame.size()) - preambles - 1);
    }
    // Applied after the address fault, so that recomputing the check byte there cannot undo this
    // one.
    if (faults.Take(GaugeFault::WrongCheckByte, command))
        frame.back() ^= 0x5A;
    if (faults.Take(GaugeFault::FlippedBit, command))
    {
        // The first data byte, or the device status when there is no data.
        const std::size_t at = body.size() > 2 ? bodyStart + 2 : bodyStart + 1;
        frame[at] ^= 0x01;
    }
    // Keeps the preambles and half of the rest, rounded down. A 12-byte frame with 5 preambles
    // keeps 5 + 3 = 8 bytes, so a flipped bit may be cut away.
    if (faults.Take(GaugeFault::CutReply, command))
        frame.resize(static_cast<std::size_t>(preambles) + (frame.size() - preambles) / 2);
    // The second copy is the frame after every fault above; line noise then acts on all the bytes,
    // burst frame included.
    const bool twice = faults.Take(GaugeFault::DoubleReply, command);

    out.bytes.insert(out.bytes.end(), frame.begin(), frame.end());
    if (twice)
        out.bytes.insert(out.bytes.end(), frame.begin(), frame.end());
    faults.AddLineNoise(out.bytes);
    out.replyFrames = twice ? 2 : 1;
    // Only a flag here; the delay is added by the caller.
    out.late = faults.Take(GaugeFault::LateReply, command);
    return out;
}

// Reads the first data byte of point writes and reads. A point request without data gives -1, like
// any other command.
std::int32_t PointIndexOf(const RequestFrame& request)
{
    if ((request.command == link::HartCommand::WriteCalibrationPoint ||
         request.command == link::HartCommand::ReadCalibrationPoint) &&
        request.dataLength >= 1)
        return request.data[0];
    return -1;
}

} // namespace dorvane::sim
