#pragma once

// The master's end of a simulated gauge's line, for tests: opens the slave side of the
// pseudo-terminal, writes hand-built request frames and takes reply frames apart. Frames
// are built and parsed here, independently of both the link and the gauge.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint8_t kTestLongAddress[5] = {0xE0, 0xE1, 0x01, 0x92, 0x05};

// FF x preambles, delimiter, address, command, byte count, data, XOR check byte.
Bytes ShortRequest(std::uint8_t pollingAddress, std::uint8_t command, int preambles = 6);
Bytes LongRequest(std::uint8_t command, const Bytes& data = {}, int preambles = 6,
                  const std::uint8_t* address = kTestLongAddress);

struct ParsedReply
{
    int preambles = 0; // 0xFF bytes right before the delimiter
    std::uint8_t delimiter = 0;
    Bytes address;
    std::uint8_t command = 0;
    std::uint8_t byteCount = 0;
    std::uint8_t responseCode = 0;
    std::uint8_t deviceStatus = 0;
    Bytes data;
    bool checkByteOk = false;
};

// Splits raw line bytes into frames (any delimiter); an incomplete tail is left out.
std::vector<ParsedReply> ParseFrames(const Bytes& raw);

float FloatAt(const Bytes& data, std::size_t at);
Bytes FloatBytes(float value);

class GaugeLine
{
public:
    explicit GaugeLine(const std::string& slavePath);
    ~GaugeLine();
    GaugeLine(const GaugeLine&) = delete;
    GaugeLine& operator=(const GaugeLine&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Send(const Bytes& frame);

    // Everything that arrives, from the first byte (waited for up to firstByteMs) until the
    // line has been quiet for quietMs.
    Bytes Collect(int firstByteMs = 3000, int quietMs = 300);

    // The next complete frame (up to timeoutMs), skipping nothing but preambles.
    std::optional<ParsedReply> ReadReply(int timeoutMs = 3000);

    // Sends a request and returns its reply.
    std::optional<ParsedReply> Transact(const Bytes& frame, int timeoutMs = 3000);

private:
    int fd_ = -1;
    Bytes pending_;
};
