#pragma once

// The gauge's answers: carries out one request addressed to the gauge against its store and
// builds the reply's status bytes and data. The layouts are the gauge's own, written
// independently of the link's request builder and reply decoder.

#include "sim/GaugeStore.h"

#include <cstdint>
#include <vector>

namespace dorvane::sim
{

// Response codes (first status byte of a reply).
constexpr std::uint8_t kResponseOk = 0;
constexpr std::uint8_t kResponseInvalidSelection = 2; // e.g. a point index of 40 or more
constexpr std::uint8_t kResponseTooFewDataBytes = 5;
constexpr std::uint8_t kResponseCommandError = 6; // device-specific: block CRC does not match
constexpr std::uint8_t kResponseNotImplemented = 64;
// Bit 7 of the first status byte: the gauge received the request garbled and did nothing.
constexpr std::uint8_t kResponseCommunicationError = 0x80;

// Success and the warning codes (8, 14, 24 to 27, 30, 31): the request was carried out.
// Anything else, communication errors included, means it was not.
bool ResponseCarriesOut(std::uint8_t code);

struct GaugeReply
{
    std::uint8_t responseCode = kResponseOk;
    std::uint8_t deviceStatus = 0;
    std::vector<std::uint8_t> data;
};

// Carries out command `command` with the request's data bytes. Writes change `store`; a
// refused write (too few bytes, bad block CRC, index out of range) changes nothing. Live
// readings (151) are sent as the store holds them: the caller refreshes them first.
GaugeReply AnswerCommand(GaugeStore& store, std::uint8_t command, const std::uint8_t* data,
                         int dataLength);


} // namespace dorvane::sim
