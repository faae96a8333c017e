#pragma once

// Faults the simulated gauge can put on the line on request, so the link's handling of
// a bad line can be exercised without a bad modem.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorvane::sim
{

enum class GaugeFault
{
    WrongCheckByte, // the reply's check byte is wrong
    FlippedBit,     // one bit of the reply's first data byte flips on the line (check byte kept)
    DroppedReply,   // the request is carried out but its reply is lost
    CutReply,       // only the first half of the reply goes out
    Silence,        // the gauge neither carries out nor answers anything
    WrongBlockCrc,  // the reply to 153 carries a block CRC that does not match
    PointIndex40,   // the reply to 155 carries point index 40
    FewPreambles,   // the reply has only 2 preamble bytes
    ManyPreambles,  // the reply has 24 preamble bytes
    BurstFrames,    // an unsolicited burst frame (delimiter 0x01) goes out before each reply
    DoubleReply,    // the reply goes out twice in one write
    LateReply,      // the reply is held back past the master's reply wait, then sent whole
    KeepsOldValues, // a write is answered as done, but the gauge keeps what it held
    WrongAddress,   // the reply is a sound frame carrying another address than the request's
};

constexpr int kGaugeFaultCount = 14;

// The name used by the control line "fault NAME on|off", e.g. "cut-reply".
std::string_view GaugeFaultName(GaugeFault fault);
std::optional<GaugeFault> GaugeFaultFromName(std::string_view name);
std::vector<GaugeFault> AllGaugeFaults();

} // namespace dorvane::sim
