#pragma once

// The request and reply data layouts of every command the program sends, and what an
// accepted reply stores into the device image.

#include "link/DeviceImage.h"

#include <cstdint>
#include <string>

namespace dorvane::link
{

// Command numbers: HART universal commands and the gauge's own.
namespace HartCommand
{
constexpr std::uint8_t ReadUniqueIdentifier = 0;
constexpr std::uint8_t WritePollingAddress = 6;
constexpr std::uint8_t ReadMessage = 12;
constexpr std::uint8_t ReadTagDescriptorDate = 13;
constexpr std::uint8_t ReadTransducerInfo = 14;
constexpr std::uint8_t ReadDeviceInfo = 15;
constexpr std::uint8_t ReadFinalAssemblyNumber = 16;
constexpr std::uint8_t WriteMessage = 17;
constexpr std::uint8_t ReadLiveReadings = 151;
constexpr std::uint8_t WriteCalibrationBlock = 152;
constexpr std::uint8_t ReadCalibrationBlock = 153;
constexpr std::uint8_t WriteCalibrationPoint = 154;
constexpr std::uint8_t ReadCalibrationPoint = 155;
constexpr std::uint8_t WriteDeviceParams = 158;
constexpr std::uint8_t ReadDeviceParams = 159;
constexpr std::uint8_t BeginPointWrites = 160;

// The gauge's own write commands: the even numbers from WriteCalibrationBlock (152) to
// BeginPointWrites (160).
constexpr bool IsGaugeWriteCommand(std::uint8_t command)
{
    return command >= WriteCalibrationBlock && command <= BeginPointWrites && command % 2 == 0;
}

// Requests that change the gauge: never given up after refusals (a skipped write would be
// lost without a word), unlike a read, whose old value is merely kept.
constexpr bool IsWriteCommand(std::uint8_t command)
{
    return command == WritePollingAddress || command == WriteMessage ||
           IsGaugeWriteCommand(command);
}

// What the "drop reads" status keeps in the queue: the gauge's own write commands (6 and 17
// are dropped with the reads).
constexpr bool IsKeptWhenReadsDropped(std::uint8_t command)
{
    return IsGaugeWriteCommand(command);
}
} // namespace HartCommand

// First status byte of a reply: codes that mean "done, but note this" (any other code but 0
// is a refusal; bit 7 set means the gauge received the request garbled).
constexpr bool IsWarningResponseCode(std::uint8_t code)
{
    switch (code)
    {
    case 8:
    case 14:
    case 24:
    case 25:
    case 26:
    case 27:
    case 30:
    case 31:
        return true;
    default:
        return false;
    }
}

// Fills the request data of the command into destination (room for kMaxRequestDataBytes)
// and returns the byte count: 1 for 6 and 155, 24 for 17, 50 for 152, 28 for 154 and 158,
// 0 for every other command. pollingAddress is the data byte of command 6. index selects
// the point of 154/155.
// The calibration block's kCalibrationBlockBytes fields as the wire carries them, without the
// check that follows them.
void CalibrationBlockToBytes(const CalibrationBlock& block, std::uint8_t* bytes);
CalibrationBlock CalibrationBlockFromBytes(const std::uint8_t* bytes);

int BuildRequest(const DeviceImage& image, std::uint8_t command, std::int32_t index,
                 std::uint8_t* destination, std::uint8_t pollingAddress = 0);

// Decodes the data of a reply (dataLength bytes after the two status bytes) into the image.
// Returns 0 when accepted and 1 when refused: data shorter than the command's layout, a
// block CRC mismatch (153) or a point index of 40 or more (155). A refused reply stores
// nothing. A short reply to 16 is not refused: it stores nothing. Which queue entry the reply
// completes is the receiver's business.
int DecodeResponse(DeviceImage& image, std::uint8_t command, const std::uint8_t* data,
                   int dataLength);

// Trims the text, pads or cuts it to kMessageChars characters and packs it as the gauge's message
// holds it. Characters packed ASCII cannot carry ({, |, }, ~, controls, each non-ASCII code point)
// become one '?' each.
void PackMessageText(std::uint8_t (&message)[kMessageBytes], const std::string& utf8Text);

// True when every character of the text can be carried by the gauge's message as it is.
bool MessageIsPackable(const std::string& utf8Text);

// Shortest reply data the decoder accepts for a command (0 when it reads nothing).
int MinimumReplyLength(std::uint8_t command);

} // namespace dorvane::link
