#pragma once

// Faults the simulated gauge can put on the line on request, so the link's handling of
// a bad line can be exercised without a bad modem.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <random>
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

constexpr int kAnyCommand = -1;
constexpr int kUntilOff = -1;
constexpr std::chrono::milliseconds kDefaultLateReplyDelay{3000};

// Which replies a fault (or a forced response code) applies to.
struct FaultScope
{
    int command = kAnyCommand; // only replies to this command number (0..255)
    int every = 1; // of those replies: the first, then one in every `every` (1: each one)
};

struct FaultSetting
{
    int replies = 0; // kUntilOff: until switched off; n > 0: the next n it spoils; 0: off
    FaultScope scope;
};

struct ResponseCodeSetting
{
    std::uint8_t code = 0; // first status byte to answer with; 0: off
    int replies = 0;       // as FaultSetting::replies
    FaultScope scope;
};

// One fault as it stands: its setting and the replies in scope seen since it was switched.
struct FaultSwitch
{
    FaultSetting setting;
    int seen = 0; // for FaultScope::every

    // Whether it spoils this reply to `command`; counts it down when it does.
    bool Take(std::uint8_t command);
};

// Every fault of the line, as plain data: what the reply to a request depends on besides the
// gauge's store, and what answering changes (the counts, the line noise's random sequence).
struct LineFaults
{
    std::array<FaultSwitch, kGaugeFaultCount> named{};
    std::uint8_t responseCode = 0; // forced on the replies responseCodeSwitch takes
    FaultSwitch responseCodeSwitch;
    double lineNoisePercent = 0; // share of the reply bytes replaced on the line
    std::mt19937 lineRandom;
    std::chrono::milliseconds lateReplyDelay = kDefaultLateReplyDelay;

    FaultSwitch& operator[](GaugeFault fault) { return named[static_cast<std::size_t>(fault)]; }
    const FaultSwitch& operator[](GaugeFault fault) const
    {
        return named[static_cast<std::size_t>(fault)];
    }
    bool Take(GaugeFault fault, std::uint8_t command) { return (*this)[fault].Take(command); }

    // On until switched off (or off), or on for the next `replies` replies in scope.
    void Set(GaugeFault fault, bool on, FaultScope scope = {});
    void Arm(GaugeFault fault, int replies, FaultScope scope = {});
    // `code` on the next `replies` replies in scope (kUntilOff: until switched off); 0: off.
    void SetResponseCode(std::uint8_t code, int replies, FaultScope scope = {});
    ResponseCodeSetting ResponseCode() const;
    // Every fault off: the named ones, the forced response code and the line noise.
    void Clear();
    // Replaces this share of the bytes with random other bytes (0: none).
    void AddLineNoise(std::vector<std::uint8_t>& bytes);
};

} // namespace dorvane::sim
