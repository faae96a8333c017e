/*
 * Writes request frames byte by byte and renders bytes as hexadecimal text for the log;
 * LongAddressText reuses the hex dump for a five-byte address.
 */
#include "link/FrameCodec.h"

#include "link/Encodings.h"

#include <cstring>

namespace dorvane::link
{

namespace FrameCodec
{
int EncodeRequest(std::uint8_t* out, int preambleCount, std::uint8_t command,
                  std::uint8_t pollingAddress, const std::uint8_t* longAddress,
                  const std::uint8_t* data, int dataLength)
{
    if (preambleCount < 0)
        preambleCount = 0;
    // Clamped so the preambles plus the largest request stay within the transmit buffer.
    if (preambleCount > kMaxRequestPreambles + 1)
        preambleCount = kMaxRequestPreambles + 1;
    int n = 0;
    std::memset(out, 0xFF, static_cast<std::size_t>(preambleCount));
    n = preambleCount;
    // The check byte covers delimiter through data, never the preambles.
    const int start = n;
    if (command == 0)
    {
        out[n++] = kShortRequestDelimiter;
        // Command 0 is addressed by polling address, with the primary master bit set in the same
        // byte.
        out[n++] = static_cast<std::uint8_t>(pollingAddress | kPrimaryMasterBit);
    }
    else
    {
        out[n++] = kLongRequestDelimiter;
        std::memcpy(out + n, longAddress, kLongAddressLength);
        n += kLongAddressLength;
    }
    out[n++] = command;
    out[n++] = static_cast<std::uint8_t>(dataLength);
    if (dataLength > 0)
        std::memcpy(out + n, data, static_cast<std::size_t>(dataLength));
    n += dataLength;
    // Example: the short frame 02 80 00 00 gets the check byte 02 ^ 80 ^ 00 ^ 00 = 0x82.
    out[n] = CheckByte(out + start, n - start);
    ++n;
    return n;
}

std::string HexDump(const std::uint8_t* bytes, int count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string dump;
    dump.reserve(static_cast<std::size_t>(count) * 3);
    for (int i = 0; i < count; ++i)
    {
        dump += kDigits[bytes[i] >> 4];
        dump += kDigits[bytes[i] & 0x0F];
        dump += ' ';
    }
    return dump;
}
} // namespace FrameCodec

std::string LongAddressText(const std::array<std::uint8_t, 5>& longAddress)
{
    std::string dump = FrameCodec::HexDump(longAddress.data(), 5);
    // Drops the blank the dump leaves after the last byte.
    dump.pop_back();
    return dump;
}

} // namespace dorvane::link
