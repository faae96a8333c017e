/*
 * Maps each GaugeFault to and from its control-line name through one table, and decides reply by
 * reply which faults apply. FaultSwitch::Take filters by command, picks one reply in every `every`
 * and counts a limited setting down to 0, which is off. LineFaults sets those switches and keeps a
 * separate switch for a forced response code. It also scrambles reply bytes for line noise.
 */
#include "sim/GaugeFault.h"

#include <algorithm>
#include <array>

namespace dorvane::sim
{

namespace
{
struct FaultName
{
    GaugeFault fault;
    std::string_view name;
};

constexpr std::array<FaultName, kGaugeFaultCount> kFaultNames = {{
    {GaugeFault::WrongCheckByte, "wrong-check-byte"},
    {GaugeFault::FlippedBit, "flipped-bit"},
    {GaugeFault::DroppedReply, "dropped-reply"},
    {GaugeFault::CutReply, "cut-reply"},
    {GaugeFault::Silence, "silence"},
    {GaugeFault::WrongBlockCrc, "wrong-block-crc"},
    {GaugeFault::PointIndex40, "point-index-40"},
    {GaugeFault::FewPreambles, "few-preambles"},
    {GaugeFault::ManyPreambles, "many-preambles"},
    {GaugeFault::BurstFrames, "burst-frames"},
    {GaugeFault::DoubleReply, "double-reply"},
    {GaugeFault::LateReply, "late-reply"},
    {GaugeFault::KeepsOldValues, "keeps-old-values"},
    {GaugeFault::WrongAddress, "wrong-address"},
}};
} // namespace

std::string_view GaugeFaultName(GaugeFault fault)
{
    for (const FaultName& entry : kFaultNames)
        if (entry.fault == fault)
            return entry.name;
    return {};
}

std::optional<GaugeFault> GaugeFaultFromName(std::string_view name)
{
    // Names must match exactly, case included.
    for (const FaultName& entry : kFaultNames)
        if (entry.name == name)
            return entry.fault;
    return std::nullopt;
}

std::vector<GaugeFault> AllGaugeFaults()
{
    std::vector<GaugeFault> faults;
    for (const FaultName& entry : kFaultNames)
        faults.push_back(entry.fault);
    return faults;
}

bool FaultSwitch::Take(std::uint8_t command)
{
    if (setting.replies == 0)
        return false;
    if (setting.scope.command != kAnyCommand && setting.scope.command != command)
        return false;
    const int every = std::max(1, setting.scope.every);
    // With every = 3 the replies in scope go hit, miss, miss, hit; an `every` below 1 acts as 1.
    // Replies to other commands are not counted.
    const bool hit = seen % every == 0;
    seen = (seen + 1) % every; // wraps, so a gauge left running never overflows
    if (!hit)
        return false;
    // kUntilOff is never counted down.
    if (setting.replies > 0)
        --setting.replies;
    return true;
}

void LineFaults::Set(GaugeFault fault, bool on, FaultScope scope)
{
    (*this)[fault] = {{on ? kUntilOff : 0, scope}, 0};
}

// A negative count becomes 0, which is off, so Arm never sets kUntilOff; switching also resets
// `seen`.
void LineFaults::Arm(GaugeFault fault, int replies, FaultScope scope)
{
    (*this)[fault] = {{std::max(0, replies), scope}, 0};
}

void LineFaults::SetResponseCode(std::uint8_t code, int replies, FaultScope scope)
{
    responseCode = code;
    // Code 0 switches off whatever `replies` is; any negative count means kUntilOff.
    responseCodeSwitch = {{code == 0 ? 0 : (replies < 0 ? kUntilOff : replies), scope}, 0};
}

ResponseCodeSetting LineFaults::ResponseCode() const
{
    if (responseCodeSwitch.setting.replies == 0)
        return {};
    return {responseCode, responseCodeSwitch.setting.replies, responseCodeSwitch.setting.scope};
}

// The random generator and lateReplyDelay are kept.
void LineFaults::Clear()
{
    named.fill({});
    responseCode = 0;
    responseCodeSwitch = {};
    lineNoisePercent = 0;
}

void LineFaults::AddLineNoise(std::vector<std::uint8_t>& bytes)
{
    if (lineNoisePercent <= 0)
        return;
    // Straight from the generator's 32-bit output, so a seed gives the same noise with any
    // standard library.
    const double threshold = lineNoisePercent / 100.0 * 4294967296.0;
    // 25 percent puts the threshold at 2^30 of the generator's 2^32 outputs, so about one byte in
    // four is hit; 100 or more hits each byte.
    for (std::uint8_t& byte : bytes)
        if (static_cast<double>(lineRandom()) < threshold)
            byte = static_cast<std::uint8_t>(byte + 1 + lineRandom() % 255);
}

} // namespace dorvane::sim
