#include "sim/GaugeFault.h"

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

} // namespace dorvane::sim
