#include "sim/ControlLine.h"

#include "sim/SimulatedGauge.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace
{
std::vector<std::string_view> Words(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<double> Number(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> Integer(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string Fixed(double value, int decimals)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

std::string General(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Floats as the gauge holds them, shortest form (1.2, not 1.2000000476837158).
std::string General(float value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string Hex(const std::uint8_t* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ' ';
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

ControlOutcome Refuse(std::string& reply, const std::string& why)
{
    reply = "error: " + why;
    return ControlOutcome::Refused;
}

ControlOutcome SetNumber(std::string& reply, const std::vector<std::string_view>& words,
                         const char* unit, void (SimulatedGauge::*setter)(double),
                         SimulatedGauge& gauge)
{
    if (words.size() != 2)
        return Refuse(reply, std::string(words[0]) + " takes one number");
    const auto value = Number(words[1]);
    if (!value)
        return Refuse(reply, "not a number: " + std::string(words[1]));
    (gauge.*setter)(*value);
    reply = "ok: " + std::string(words[0]) + " " + General(*value) + unit;
    return ControlOutcome::Done;
}

ControlOutcome Fault(SimulatedGauge& gauge, const std::vector<std::string_view>& words,
                     std::string& reply)
{
    if (words.size() == 2 && words[1] == "clear")
    {
        gauge.ClearFaults();
        reply = "ok: all faults off";
        return ControlOutcome::Done;
    }
    if (words.size() != 3)
        return Refuse(reply, "use: fault NAME on|off|once, or fault clear");
    const auto fault = GaugeFaultFromName(words[1]);
    if (!fault)
        return Refuse(reply, "unknown fault: " + std::string(words[1]) + " (see: faults)");
    if (words[2] == "on")
        gauge.SetFault(*fault, true);
    else if (words[2] == "off")
        gauge.SetFault(*fault, false);
    else if (words[2] == "once")
        gauge.ArmFault(*fault, 1);
    else
        return Refuse(reply, "use on, off or once");
    reply = "ok: fault " + std::string(words[1]) + " " + std::string(words[2]);
    return ControlOutcome::Done;
}

ControlOutcome Pacing(SimulatedGauge& gauge, const std::vector<std::string_view>& words,
                      std::string& reply)
{
    if (words.size() < 2 || words.size() > 3 || (words[1] != "on" && words[1] != "off"))
        return Refuse(reply, "use: pacing on|off [TURNAROUND_MS]");
    int turnaround = gauge.TurnaroundMs();
    if (words.size() == 3)
    {
        const auto ms = Integer(words[2], 0, 10000);
        if (!ms)
            return Refuse(reply, "turnaround is 0..10000 ms");
        turnaround = *ms;
    }
    gauge.SetPacing(words[1] == "on", turnaround);
    reply = "ok: pacing " + std::string(words[1]) + ", turnaround " + std::to_string(turnaround) +
            " ms";
    return ControlOutcome::Done;
}

std::string FaultList(const SimulatedGauge& gauge)
{
    std::string text;
    for (GaugeFault fault : AllGaugeFaults())
    {
        if (!text.empty())
            text += '\n';
        text += std::string(GaugeFaultName(fault)) + (gauge.FaultActive(fault) ? " on" : " off");
    }
    return text;
}
} // namespace

ControlOutcome ApplyControlLine(SimulatedGauge& gauge, std::string_view line, std::string& reply)
{
    reply.clear();
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0].front() == '#')
        return ControlOutcome::Done;
    const std::string_view command = words[0];
    if (command == "weight")
        return SetNumber(reply, words, " g", &SimulatedGauge::SetWeight, gauge);
    if (command == "temperature")
        return SetNumber(reply, words, " C", &SimulatedGauge::SetTemperature, gauge);
    if (command == "noise")
    {
        // A standard deviation below zero means nothing; say so rather than report it taken.
        if (words.size() == 2 && Number(words[1]) && *Number(words[1]) < 0)
            return Refuse(reply, "noise is a standard deviation, 0 or more");
        return SetNumber(reply, words, " g", &SimulatedGauge::SetNoise, gauge);
    }
    if (command == "firmware" || command == "address")
    {
        const bool firmware = command == "firmware";
        const auto value =
            words.size() == 2 ? Integer(words[1], 0, firmware ? 255 : 63) : std::nullopt;
        if (!value)
            return Refuse(reply,
                          firmware ? "firmware is 0..255 (tenths: 14 is 1.4)" : "address is 0..63");
        if (firmware)
            gauge.SetFirmwareVersion(static_cast<std::uint8_t>(*value));
        else
            gauge.SetPollingAddress(static_cast<std::uint8_t>(*value));
        reply = "ok: " + std::string(command) + " " + std::to_string(*value);
        return ControlOutcome::Done;
    }
    if (command == "fault")
        return Fault(gauge, words, reply);
    if (command == "faults")
    {
        reply = FaultList(gauge);
        return ControlOutcome::Done;
    }
    if (command == "pacing")
        return Pacing(gauge, words, reply);
    if (command == "status")
    {
        reply = GaugeStatusText(gauge);
        return ControlOutcome::Done;
    }
    if (command == "help")
    {
        reply = ControlHelpText();
        return ControlOutcome::Done;
    }
    if (command == "quit" || command == "exit")
        return ControlOutcome::Quit;
    return Refuse(reply, "unknown command: " + std::string(command) + " (see: help)");
}

std::string GaugeStatusText(const SimulatedGauge& gauge)
{
    const GaugeStore store = gauge.Store();
    const DeviceImage& image = store.image;
    const DeviceIdentity& id = image.identity;
    const CalibrationBlock& block = image.calibration;
    const DeviceParams& p = image.params;
    const GaugeCounters counters = gauge.Counters();
    const std::uint8_t longAddress[5] = {id.manufacturerId, id.deviceType, id.deviceId[0],
                                         id.deviceId[1], id.deviceId[2]};

    std::string active;
    for (GaugeFault fault : AllGaugeFaults())
        if (gauge.FaultActive(fault))
            active += (active.empty() ? "" : ", ") + std::string(GaugeFaultName(fault));

    std::string text;
    text += "line: " + gauge.SlavePath() +
            (gauge.LinkPath().empty() ? "" : " (link " + gauge.LinkPath() + ")") +
            (gauge.Paced() ? ", paced" : ", not paced") + ", turnaround " +
            std::to_string(gauge.TurnaroundMs()) + " ms\n";
    text += "identity: polling address " + std::to_string(store.pollingAddress) +
            ", long address " + Hex(longAddress, 5) + ", firmware " +
            std::to_string(id.softwareRev / 10) + "." + std::to_string(id.softwareRev % 10) +
            ", request preambles " + std::to_string(id.requestPreambles) + "\n";
    text += "message: \"" + MessageText(image) + "\"\n";
    text += "tag: \"" + TagText(image) + "\", descriptor: \"" + DescriptorText(image) +
            "\", date " + DateText(image.date) + ", final assembly number " +
            std::to_string(FinalAssemblyNumberValue(image)) + "\n";
    text += "world: weight " + General(gauge.Weight()) + " g, temperature " +
            General(gauge.Temperature()) + " C, noise " + General(gauge.Noise()) + " g\n";
    const LiveReadings live = gauge.ReadingsNow();
    text += "readings now (without noise): strain code " + Fixed(live.strainCode, 4) +
            ", temperature code " + Fixed(live.tempCode, 4) + ", weight " +
            Fixed(live.liveValue3, 2) + " g, level " + Fixed(live.liveValue4, 2) + " %, loop " +
            Fixed(live.liveValue6, 3) + " mA\n";
    text += "parameters: diameter " + General(p.displacerDiameter) + " mm, mass " +
            General(p.displacerMass) + " g, length " + General(p.displacerLength) + " mm, liquid " +
            General(p.liquidDensity) + " kg/m3, gas " + General(p.gasDensity) + " kg/m3, 0% " +
            General(p.level0Weight) + " g, 100% " + General(p.level100Weight) + " g\n";
    text += "calibration: " + std::to_string(block.pointCount) + " points, date " +
            DateText(HartDate{block.calibDay, block.calibMonth, block.calibYear}) + ", K0 " +
            General(block.K0) + ", K1 " + General(block.K1) + ", K2 " + General(block.K2) +
            ", K3 " + General(block.K3) + ", K4 " + General(block.K4) + ", max discrepancy " +
            General(block.maxDiscrepancy) + " g\n";
    for (int i = 0; i < kPointCapacity; ++i)
    {
        const DevicePoint& point = image.points[i];
        if (point.strainCode == 0 && point.tempCode == 0)
            break;
        text += "  point " + std::to_string(i) + ": strain code " + Fixed(point.strainCode, 4) +
                ", temperature code " + Fixed(point.tempCode, 4) + ", weight " +
                General(point.weight) + " g\n";
    }
    text += "faults: " + (active.empty() ? std::string("none") : active) + "\n";
    text += "requests: " + std::to_string(counters.requests) + " taken, " +
            std::to_string(counters.badCheckBytes) + " with a bad check byte, " +
            std::to_string(counters.otherAddress) + " for another address; " +
            std::to_string(counters.replies) + " replies sent";
    return text;
}

std::string ControlHelpText()
{
    return "weight GRAMS            weight on the load cell\n"
           "temperature CELSIUS     process temperature\n"
           "noise GRAMS             standard deviation of the weight noise (0: none)\n"
           "firmware TENTHS         firmware version, 14 is 1.4\n"
           "address N               polling address 0..63\n"
           "fault NAME on|off|once  switch a fault (once: the next reply it can spoil)\n"
           "fault clear             all faults off\n"
           "faults                  list the faults and their state\n"
           "pacing on|off [MS]      1200-baud pacing of replies, turnaround in ms\n"
           "status                  what the gauge holds\n"
           "help                    this list\n"
           "quit                    stop the gauge and exit";
}
