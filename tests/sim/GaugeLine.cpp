/*
 * Acts as the master end of a simulated gauge's line in tests. It builds request frames (a run of
 * 0xFF preambles, delimiter, address, command, byte count, data, XOR check byte), writes them to a
 * pseudo-terminal opened raw and non-blocking, and splits reply bytes back into frames. Bytes read
 * but not yet used wait in pending_, which Collect and ReadReply share: ReadReply parses from it
 * before reading more, and Collect takes all of it first, so a frame that arrives together with
 * the end of another is not lost. Transact is Send followed by ReadReply.
 */
#include "GaugeLine.h"

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace
{
// XOR of the bytes in [from, to); Build starts it at the delimiter, so the preambles never count
// toward the check byte.
std::uint8_t Xor(const Bytes& bytes, std::size_t from, std::size_t to)
{
    std::uint8_t x = 0;
    for (std::size_t i = from; i < to; ++i)
        x ^= bytes[i];
    return x;
}

// Worked example: ShortRequest(0, 0) gives FF FF FF FF FF FF, 02, 80, 00, 00 and the check byte
// 02^80^00^00 = 82.
Bytes Build(int preambles, std::uint8_t delimiter, const std::uint8_t* address, int addressLength,
            std::uint8_t command, const Bytes& data)
{
    Bytes frame(static_cast<std::size_t>(preambles), 0xFF);
    const std::size_t start = frame.size();
    frame.push_back(delimiter);
    frame.insert(frame.end(), address, address + addressLength);
    frame.push_back(command);
    frame.push_back(static_cast<std::uint8_t>(data.size()));
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(Xor(frame, start, frame.size()));
    return frame;
}

using Clock = std::chrono::steady_clock;

// Clamped at zero because a negative timeout makes poll wait without limit, while zero makes it
// return at once.
int MsLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}
} // namespace

Bytes ShortRequest(std::uint8_t pollingAddress, std::uint8_t command, int preambles)
{
    // The top bit is set on the one-byte address, e.g. polling address 3 goes out as 0x83.
    const std::uint8_t address = static_cast<std::uint8_t>(pollingAddress | 0x80);
    return Build(preambles, 0x02, &address, 1, command, {});
}

Bytes LongRequest(std::uint8_t command, const Bytes& data, int preambles,
                  const std::uint8_t* address)
{
    // A long frame carries delimiter 0x82 and all five address bytes.
    return Build(preambles, 0x82, address, 5, command, data);
}

// Takes the frame starting at `from` (preambles first); returns the index after its check
// byte, or 0 while it is incomplete.
static std::size_t ParseOne(const Bytes& raw, std::size_t from, ParsedReply& reply)
{
    std::size_t i = from;
    int run = 0;
    while (i < raw.size() && raw[i] == 0xFF)
    {
        ++run;
        ++i;
    }
    if (i >= raw.size())
        return 0;
    // The reply is reset only once a delimiter has been seen, so a buffer holding nothing but
    // preambles leaves it untouched.
    reply = {};
    reply.preambles = run;
    const std::size_t start = i;
    reply.delimiter = raw[i];
    // Any non-0xFF byte is taken as the delimiter; its top bit chooses a five-byte address over a
    // one-byte one.
    const std::size_t addressLength = (raw[i] & 0x80) ? 5 : 1;
    // Delimiter, address and command come before the count, e.g. a long frame after six preambles
    // has start 6 and countAt 6+1+5+1 = 13.
    const std::size_t countAt = start + 1 + addressLength + 1;
    if (countAt >= raw.size())
        return 0;
    const std::size_t end = countAt + 1 + raw[countAt]; // index of the check byte
    if (end >= raw.size())
        return 0;
    reply.address.assign(raw.begin() + static_cast<long>(start) + 1,
                         raw.begin() + static_cast<long>(start + 1 + addressLength));
    reply.command = raw[countAt - 1];
    reply.byteCount = raw[countAt];
    // The response code and device status are read only when the count covers them, and data is
    // whatever follows them.
    if (reply.byteCount >= 1)
        reply.responseCode = raw[countAt + 1];
    if (reply.byteCount >= 2)
        reply.deviceStatus = raw[countAt + 2];
    if (reply.byteCount > 2)
        reply.data.assign(raw.begin() + static_cast<long>(countAt) + 3,
                          raw.begin() + static_cast<long>(end));
    // A wrong check byte does not drop the frame; it is returned flagged so tests can see spoilt
    // replies.
    reply.checkByteOk = Xor(raw, start, end) == raw[end];
    return end + 1;
}

std::vector<ParsedReply> ParseFrames(const Bytes& raw)
{
    std::vector<ParsedReply> frames;
    std::size_t at = 0;
    ParsedReply reply;
    // A complete frame returns at least 1, so the loop ends only at an empty or incomplete tail.
    while (std::size_t next = ParseOne(raw, at, reply))
    {
        frames.push_back(reply);
        at = next;
    }
    return frames;
}

// Four bytes, most significant first, copied bit for bit into a float; data.at throws
// std::out_of_range when fewer than four remain.
float FloatAt(const Bytes& data, std::size_t at)
{
    const std::uint32_t bits = std::uint32_t{data.at(at)} << 24 |
                               std::uint32_t{data.at(at + 1)} << 16 |
                               std::uint32_t{data.at(at + 2)} << 8 | data.at(at + 3);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The inverse of FloatAt, e.g. 1.0f gives 3F 80 00 00.
Bytes FloatBytes(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
            static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
}

GaugeLine::GaugeLine(const std::string& slavePath)
{
    // Non-blocking so read and write return at once and poll does all waiting; on failure fd_
    // stays negative and IsOpen reports false.
    fd_ = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return;
    termios line{};
    tcgetattr(fd_, &line);
    // Raw mode passes 0xFF and control bytes through unchanged, without echo or line buffering.
    cfmakeraw(&line);
    tcsetattr(fd_, TCSANOW, &line);
}

GaugeLine::~GaugeLine()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Partial writes continue from where they stopped; when write makes no progress it waits up to a
// second for room and otherwise gives up without reporting.
void GaugeLine::Send(const Bytes& frame)
{
    std::size_t done = 0;
    while (done < frame.size())
    {
        const ssize_t n = ::write(fd_, frame.data() + done, frame.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else
        {
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, 1000) <= 0)
                return;
        }
    }
}

Bytes GaugeLine::Collect(int firstByteMs, int quietMs)
{
    Bytes got;
    got.swap(pending_);
    // When bytes were already pending a reply has begun, so only the quiet gap is waited for.
    int wait = got.empty() ? firstByteMs : quietMs;
    for (;;)
    {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, wait) <= 0)
            return got;
        std::uint8_t buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0)
            return got;
        got.insert(got.end(), buffer, buffer + n);
        // After the first bytes the wait shortens, so the call ends once the line has been silent
        // for quietMs.
        wait = quietMs;
    }
}

std::optional<ParsedReply> GaugeLine::ReadReply(int timeoutMs)
{
    // The deadline is fixed on entry, so reads that bring only part of a frame do not stretch the
    // total wait.
    const auto until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;)
    {
        ParsedReply reply;
        if (const std::size_t used = ParseOne(pending_, 0, reply))
        {
            // Only the bytes of the returned frame are removed; anything after it stays for the
            // next call.
            pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(used));
            return reply;
        }
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, MsLeft(until)) <= 0)
            return std::nullopt;
        std::uint8_t buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // A failed or empty read is ignored, and the loop polls again until the deadline.
        if (n > 0)
            pending_.insert(pending_.end(), buffer, buffer + n);
    }
}

std::optional<ParsedReply> GaugeLine::Transact(const Bytes& frame, int timeoutMs)
{
    Send(frame);
    return ReadReply(timeoutMs);
}
