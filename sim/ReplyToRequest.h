#pragma once

// How the gauge answers one request frame, as a function of what it holds: which gauge of the
// line takes the request, and the bytes its reply puts on the line, faults applied. No lock,
// thread or pseudo-terminal: the simulated gauge calls it under its lock, and the link's tests
// answer with it on a line held in memory.

#include "link/DeviceImage.h"
#include "sim/GaugeFault.h"
#include "sim/GaugeStore.h"
#include "sim/RequestAssembler.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace dorvane::sim
{

constexpr int kSimReplyPreambles = 5;
constexpr int kSimFewPreambles = 2;
constexpr int kSimManyPreambles = 24;

// The gauge of `gauges` that takes `request` (its index), if any: a long frame at its long
// address, or command 0 in a short frame at its polling address, with at least the preambles
// it asks for and a good check byte. Of gauges sharing an address, the first answers.
std::optional<std::size_t> Addressee(std::span<const GaugeStore> gauges,
                                     const RequestFrame& request);

struct RequestReply
{
    std::vector<std::uint8_t> bytes; // what goes on the line, in one write; empty: no reply
    int replyFrames = 0; // reply frames among them: 0, 1, 2 when doubled (a burst frame is not one)
    bool late = false;   // the late-reply fault holds it back
};

// Carries out `request`, taken by the gauge of `store`, and builds its reply with `faults`
// applied: the store changes as the request (and the faults) say, the faults count down and
// the line noise draws from its sequence. `sensed` is what the gauge's sensors read now, for
// the live readings (151); without it they go out as the store holds them.
RequestReply ReplyToRequest(GaugeStore& store, LineFaults& faults, const RequestFrame& request,
                            const std::optional<link::LiveReadings>& sensed);

// The point index of a request to write or read a calibration point (154, 155), else -1.
std::int32_t PointIndexOf(const RequestFrame& request);

} // namespace dorvane::sim
