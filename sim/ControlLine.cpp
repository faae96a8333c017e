/*
 * Turns one typed control line into a change on a SimulatedGauge and a text reply. Words splits
 * the line into views that point back into it. ApplyControlLine dispatches on the first word to a
 * handler, which checks every argument before it touches the gauge. The handler then answers "ok:
 * ..." with the setting read back from the gauge, "error: ..." through Refuse, or a listing.
 * Shared helpers turn numbers, response codes, device ids and the [COMMAND] [every N] [times N]
 * scope words into values, and format settings the same way for the replies, the fault list and
 * GaugeStatusText.
 */
#include "sim/ControlLine.h"

#include "link/CommandSet.h"
#include "sim/GaugeCommands.h"
#include "sim/SimulatedGauge.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

namespace dorvane::sim
{

namespace
{
// Splits on blanks, tabs and carriage returns; runs of them count as one, and leading or trailing
// ones give no empty word, so "  fault  x\r" gives ["fault", "x"]. The views point into `line`,
// which must outlive them; Gauge relies on this to find where the sixth word starts.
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

// The whole text must be one number: "1.5g", an empty word, "inf" and "nan" all give null, the
// last two through the isfinite check.
std::optional<double> Number(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Decimal only, and every character must be used; a value outside int or outside [low, high] gives
// null.
std::optional<int> Integer(std::string_view text, int low, int high)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// A response code: decimal, or hexadecimal with 0x (bit 7 reads better as 0x82).
std::optional<int> Code(std::string_view text)
{
    // "0x" alone is too short for this branch, so Integer refuses it. After the prefix, every
    // character must be a hex digit and the value must not exceed 255, so "0x82" gives 130.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
    {
        int value = 0;
        const auto [end, error] =
            std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        if (error != std::errc() || end != text.data() + text.size() || value > 255)
            return std::nullopt;
        return value;
    }
    return Integer(text, 0, 255);
}

// Fixed-point with exactly `decimals` places, so Fixed(1.23456, 4) gives "1.2346".
std::string Fixed(double value, int decimals)
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

// Shortest text that reads back as the same double, so 12.50 prints as "12.5".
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

// Lowercase pairs separated by one blank, so {0xE0, 0x01} gives "e0 01". Reads exactly `count`
// bytes.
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

// Returns Refused so that a handler can refuse and return in one statement.
ControlOutcome Refuse(std::string& reply, const std::string& why)
{
    reply = "error: " + why;
    return ControlOutcome::Refused;
}

// Weight, temperature and noise share this through the setter pointer. words[0] always exists,
// because ApplyControlLine never dispatches an empty line. "weight 12.50" sets 12.5 and replies
// "ok: weight 12.5 g".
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

// Upper bound for both "every" and "times" counts; the message in ReadScope spells out the same
// 1000000.
constexpr int kMostReplies = 1000000;

// The words after a fault's switch: [COMMAND] [every N] [times N], in any order.
struct ScopeWords
{
    // Default-constructed unless a COMMAND or "every" word sets a part of it.
    FaultScope scope;
    // Handlers read a value above zero as a count of replies and anything else as "until switched
    // off".
    int replies = kUntilOff;
};

// Null with the reason in `why` when a word is not understood.
std::optional<ScopeWords> ReadScope(const std::vector<std::string_view>& words, std::size_t from,
                                    bool timesAllowed, std::string& why)
{
    // Scans from word `from` to the end. "every N" and "times N" consume two words, and repeating
    // either one overwrites the earlier count. Any other word must be a command number 0..255, and
    // only one is allowed. When timesAllowed is false, "times" falls through to the number check
    // and is refused as not understood. Example: "fault x on 155 every 2" read from 3 gives
    // command 155 and every 2, with replies left at kUntilOff.
    ScopeWords read;
    bool command = false;
    for (std::size_t i = from; i < words.size(); ++i)
    {
        const std::string_view word = words[i];
        if (word == "every" || (word == "times" && timesAllowed))
        {
            const auto n =
                i + 1 < words.size() ? Integer(words[i + 1], 1, kMostReplies) : std::nullopt;
            if (!n)
            {
                why = std::string(word) + " takes a count from 1 to 1000000";
                return std::nullopt;
            }
            (word == "every" ? read.scope.every : read.replies) = *n;
            // Skips the count word that was just consumed.
            ++i;
            continue;
        }
        const auto number = Integer(word, 0, 255);
        if (!number || command)
        {
            why = "not understood: " + std::string(word) +
                  (timesAllowed ? " (COMMAND 0..255, every N, times N)"
                                : " (COMMAND 0..255, every N)");
            return std::nullopt;
        }
        read.scope.command = *number;
        command = true;
    }
    return read;
}

// ", next 3, command 155, one in every 2": what a switch's scope words said.
std::string ScopeText(int replies, const FaultScope& scope)
{
    // Each part appears only when it narrows the setting, so a fault with no count, any command
    // and every 1 gives an empty string.
    std::string text;
    if (replies > 0)
        text += ", next " + std::to_string(replies);
    if (scope.command != kAnyCommand)
        text += ", command " + std::to_string(scope.command);
    if (scope.every > 1)
        text += ", one in every " + std::to_string(scope.every);
    return text;
}

std::string SettingText(const FaultSetting& setting)
{
    // A reply count of zero is the only "off". A setting switched on without a count prints as
    // plain "on".
    if (setting.replies == 0)
        return "off";
    return "on" + ScopeText(setting.replies, setting.scope);
}

// Code 130 gives "130 (0x82, " followed by its kind. The communication-error bit is tested before
// ResponseCarriesOut, so it decides the kind whenever it is set.
std::string CodeText(std::uint8_t code)
{
    static const char digits[] = "0123456789abcdef";
    std::string kind = "error";
    if (code & kResponseCommunicationError)
        kind = "communication error";
    else if (ResponseCarriesOut(code))
        kind = "warning";
    return std::to_string(code) + " (0x" + digits[code >> 4] + digits[code & 0x0F] + ", " + kind +
           ")";
}

std::string ResponseCodeText(const ResponseCodeSetting& setting)
{
    if (setting.replies == 0)
        return "off";
    return CodeText(setting.code) + ScopeText(setting.replies, setting.scope);
}

// "fault clear" must be exactly two words. "off" is accepted only as the third and last word,
// because scope words mean nothing when switching off. "once" arms a single reply and refuses
// "times". "on" with a count arms that many replies, and "on" without one switches the fault on
// with its scope. The reply reads the setting back from the gauge, not from the words.
ControlOutcome Fault(SimulatedGauge& gauge, const std::vector<std::string_view>& words,
                     std::string& reply)
{
    if (words.size() == 2 && words[1] == "clear")
    {
        gauge.ClearFaults();
        reply = "ok: all faults off, line noise and response code included";
        return ControlOutcome::Done;
    }
    if (words.size() < 3)
        return Refuse(reply,
                      "use: fault NAME on [COMMAND] [every N] [times N], fault NAME once [COMMAND] "
                      "[every N], "
                      "fault NAME off, or fault clear");
    const auto fault = GaugeFaultFromName(words[1]);
    if (!fault)
        return Refuse(reply, "unknown fault: " + std::string(words[1]) + " (see: faults)");
    const std::string_view how = words[2];
    if (how == "off" && words.size() == 3)
        gauge.SetFault(*fault, false);
    else if (how == "on" || how == "once")
    {
        std::string why;
        const auto read = ReadScope(words, 3, how == "on", why);
        if (!read)
            return Refuse(reply, why);
        if (how == "once")
            gauge.ArmFault(*fault, 1, read->scope);
        else if (read->replies > 0)
            gauge.ArmFault(*fault, read->replies, read->scope);
        else
            gauge.SetFault(*fault, true, read->scope);
    }
    else
        return Refuse(reply, "use on, off or once");
    reply = "ok: fault " + std::string(words[1]) + " " + SettingText(gauge.Fault(*fault));
    return ControlOutcome::Done;
}

// "off" and "0" must stand alone. Any other delay must be 1..600000 ms, and the message mentions 0
// because it was handled just above.
ControlOutcome LateReply(SimulatedGauge& gauge, const std::vector<std::string_view>& words,
                         std::string& reply)
{
    const char* use = "use: late-reply MS [COMMAND] [every N] [times N], or late-reply off";
    if (words.size() < 2)
        return Refuse(reply, use);
    if (words[1] == "off" || words[1] == "0")
    {
        if (words.size() != 2)
            return Refuse(reply, use);
        gauge.SetLateReply(std::chrono::milliseconds(0));
        reply = "ok: late-reply off";
        return ControlOutcome::Done;
    }
    const auto ms = Integer(words[1], 1, 600000);
    if (!ms)
        return Refuse(reply, "the delay is 0..600000 ms (0: off)");
    std::string why;
    const auto read = ReadScope(words, 2, true, why);
    if (!read)
        return Refuse(reply, why);
    // With a count, the delay is stored and the LateReply fault is armed separately. Without a
    // count, SetLateReply takes the delay and the scope together.
    if (read->replies > 0)
    {
        gauge.SetLateReplyDelay(std::chrono::milliseconds(*ms));
        gauge.ArmFault(GaugeFault::LateReply, read->replies, read->scope);
    }
    else
        gauge.SetLateReply(std::chrono::milliseconds(*ms), read->scope);
    reply = "ok: late-reply " + std::to_string(*ms) + " ms, " +
            SettingText(gauge.Fault(GaugeFault::LateReply));
    return ControlOutcome::Done;
}

// "0" or "off" switches the code off and must stand alone. Otherwise the code is parsed by Code,
// so 130 and 0x82 are equal, and the reply count goes to the gauge unchanged, including kUntilOff.
ControlOutcome ResponseCode(SimulatedGauge& gauge, const std::vector<std::string_view>& words,
                            std::string& reply)
{
    const char* use = "use: response-code CODE [COMMAND] [every N] [times N], or response-code off";
    if (words.size() < 2)
        return Refuse(reply, use);
    if (words[1] == "off" || words[1] == "0")
    {
        if (words.size() != 2)
            return Refuse(reply, use);
        gauge.SetResponseCode(0);
        reply = "ok: response-code off";
        return ControlOutcome::Done;
    }
    const auto code = Code(words[1]);
    if (!code)
        return Refuse(reply, "the code is 0..255 (or 0x00..0xff; 0: off)");
    std::string why;
    const auto read = ReadScope(words, 2, true, why);
    if (!read)
        return Refuse(reply, why);
    gauge.SetResponseCode(static_cast<std::uint8_t>(*code), read->replies, read->scope);
    reply = "ok: response-code " + ResponseCodeText(gauge.ResponseCode());
    return ControlOutcome::Done;
}

// Exactly two words, or four with "seed" as the third. The percent may be fractional but must stay
// within 0..100.
ControlOutcome LineNoise(SimulatedGauge& gauge, const std::vector<std::string_view>& words,
                         std::string& reply)
{
    if (words.size() != 2 && !(words.size() == 4 && words[2] == "seed"))
        return Refuse(reply, "use: line-noise PERCENT [seed N]");
    const auto percent = Number(words[1]);
    if (!percent || *percent < 0 || *percent > 100)
        return Refuse(reply, "line noise is 0..100 percent of the reply bytes");
    std::optional<std::uint32_t> seed;
    if (words.size() == 4)
    {
        std::uint32_t value = 0;
        const std::string_view text = words[3];
        // Reads an unsigned 32-bit value, so "-1" and anything above 4294967295 are refused.
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size())
            return Refuse(reply, "the seed is a whole number 0..4294967295");
        seed = value;
    }
    // The seed is set before the percent. Without a seed word, the gauge keeps whatever seed it
    // had.
    if (seed)
        gauge.SetLineNoiseSeed(*seed);
    gauge.SetLineNoise(*percent);
    reply = "ok: line-noise " + General(*percent) + " %" +
            (seed ? ", seed " + std::to_string(*seed) : std::string());
    return ControlOutcome::Done;
}

// When the turnaround is left out, the gauge's current one is kept, so "pacing on" with 5 ms
// already set calls SetPacing(true, 5).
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

// Six hexadecimal digits: the three bytes of a device id.
std::optional<std::array<std::uint8_t, 3>> DeviceId(std::string_view text)
{
    // Exactly six characters, and each pair must be two hex digits, so "0192a7" gives {0x01, 0x92,
    // 0xa7} and "01g2a7" gives null.
    if (text.size() != 6)
        return std::nullopt;
    std::array<std::uint8_t, 3> id{};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const char* first = text.data() + 2 * i;
        const auto [end, error] = std::from_chars(first, first + 2, id[i], 16);
        if (error != std::errc() || end != first + 2)
            return std::nullopt;
    }
    return id;
}

// Manufacturer id, device type and the three device id bytes, in that order.
std::string LongAddressText(const link::DeviceIdentity& id)
{
    const std::uint8_t bytes[5] = {id.manufacturerId, id.deviceType, id.deviceId[0], id.deviceId[1],
                                   id.deviceId[2]};
    return Hex(bytes, 5);
}

// Only the low six bits of the manufacturer id take part, so 0xE0 and 0x20 (both 0x20 after the
// mask) count as the same long address when the other four bytes match.
bool SameLongAddress(const link::DeviceIdentity& a, const link::DeviceIdentity& b)
{
    return (a.manufacturerId & 0x3F) == (b.manufacturerId & 0x3F) && a.deviceType == b.deviceType &&
           std::equal(a.deviceId, a.deviceId + 3, b.deviceId);
}

// Strips trailing blanks only; text of blanks alone becomes empty.
std::string Trimmed(const std::string& text)
{
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

// "gauge 2: address 3, long address e0 e1 01 92 a7, tag "LT-102", message "TANK 2"".
std::string GaugeLineText(std::size_t index, const GaugeStore& store)
{
    // `index` counts from zero, but the text numbers gauges from 1.
    return "gauge " + std::to_string(index + 1) + ": address " +
           std::to_string(store.pollingAddress) + ", long address " +
           LongAddressText(store.image.identity) + ", tag \"" +
           Trimmed(link::TagText(store.image)) + "\", message \"" +
           Trimmed(link::MessageText(store.image)) + "\"";
}

// Which earlier gauge answers in this gauge's place, said after its line.
std::string SharedAddressText(const std::vector<GaugeStore>& gauges, std::size_t index)
{
    // Only earlier gauges are compared, so a clash is reported once, on the later gauge's line. A
    // single earlier gauge can add both a polling-address note and a long-address note.
    std::string text;
    const GaugeStore& mine = gauges[index];
    for (std::size_t i = 0; i < index; ++i)
    {
        const std::string other = "gauge " + std::to_string(i + 1);
        if (gauges[i].pollingAddress == mine.pollingAddress)
            text += "; polling address " + std::to_string(mine.pollingAddress) + " is " + other +
                    "'s too: " + other + " answers it";
        if (SameLongAddress(gauges[i].image.identity, mine.image.identity))
            text +=
                "; the same long address as " + other + ": long frames are answered by " + other;
    }
    return text;
}

// "clear" and "remove N" must have exactly two or three words. Gauge numbers in commands start at
// 1, so removing N removes index N-1. The range starts at 2, and RemoveGauge returning false also
// refuses.
ControlOutcome Gauge(SimulatedGauge& gauge, std::string_view line,
                     const std::vector<std::string_view>& words, std::string& reply)
{
    const char* use = "use: gauge add ADDRESS DEVICE_ID [TAG [MESSAGE]], gauge remove N, "
                      "or gauge clear";
    if (words.size() == 2 && words[1] == "clear")
    {
        gauge.RemoveAddedGauges();
        reply = "ok: only gauge 1 on the line";
        return ControlOutcome::Done;
    }
    if (words.size() == 3 && words[1] == "remove")
    {
        const auto number = Integer(words[2], 2, 1000);
        if (!number || !gauge.RemoveGauge(static_cast<std::size_t>(*number - 1)))
            return Refuse(reply, "no gauge " + std::string(words[2]) +
                                     " to remove (gauge 1 stays; see: gauges)");
        reply = "ok: gauge " + std::string(words[2]) + " removed, the later ones move up";
        return ControlOutcome::Done;
    }
    if (words.size() < 3 || words[1] != "add")
        return Refuse(reply, use);
    // The bound comes from link::kMaxPollingAddress; the message gives it as 63.
    const auto address = Integer(words[2], 0, link::kMaxPollingAddress);
    if (!address)
        return Refuse(reply, "address is 0..63");
    const auto deviceId = words.size() > 3 ? DeviceId(words[3]) : std::nullopt;
    if (!deviceId)
        return Refuse(reply, "the device id is six hexadecimal digits, e.g. 0192a7");
    // The new gauge's 1-based number sets the defaults. With one gauge on the line it is 2, giving
    // tag "LT-102" and message "SIMULATED GAUGE 2".
    const std::size_t number = gauge.Gauges().size() + 1;
    std::string tag =
        words.size() > 4 ? std::string(words[4]) : "LT-" + std::to_string(100 + number);
    std::string message = "SIMULATED GAUGE " + std::to_string(number);
    if (words.size() > 5)
    {
        // The rest of the line as it was typed, blanks inside included.
        message = std::string(line.substr(static_cast<std::size_t>(words[5].data() - line.data())));
        // The sixth word is not empty, so find_last_not_of finds a character and the +1 cannot
        // wrap from npos to zero.
        message = message.substr(0, message.find_last_not_of(" \t\r") + 1);
    }
    // Both length and character set are checked before AddGauge, so a refused tag or message
    // leaves the line unchanged.
    if (tag.size() > static_cast<std::size_t>(link::kTagChars) || !link::MessageIsPackable(tag))
        return Refuse(reply, "the tag is at most 8 characters of packed ASCII");
    if (message.size() > static_cast<std::size_t>(link::kMessageChars) ||
        !link::MessageIsPackable(message))
        return Refuse(reply, "the message is at most 32 characters of packed ASCII");
    // The index returned by AddGauge picks out the new gauge in a fresh list, so the reply and its
    // clash notes describe the line as it now stands.
    const std::size_t index = gauge.AddGauge(
        OtherGaugeStore(static_cast<std::uint8_t>(*address), *deviceId, tag, message));
    const std::vector<GaugeStore> gauges = gauge.Gauges();
    reply = "ok: " + GaugeLineText(index, gauges[index]) + SharedAddressText(gauges, index);
    return ControlOutcome::Done;
}

// One line per gauge with clash notes, separated by newlines and with no newline after the last.
std::string GaugeList(const SimulatedGauge& gauge)
{
    const std::vector<GaugeStore> gauges = gauge.Gauges();
    std::string text;
    for (std::size_t i = 0; i < gauges.size(); ++i)
        text += (i > 0 ? "\n" : "") + GaugeLineText(i, gauges[i]) + SharedAddressText(gauges, i);
    return text;
}

// Lists faults in the order AllGaugeFaults gives them, adding the delay to LateReply. Line noise
// and the response code follow on lines of their own because they are kept outside GaugeFault.
std::string FaultList(const SimulatedGauge& gauge)
{
    std::string text;
    for (GaugeFault fault : AllGaugeFaults())
    {
        if (!text.empty())
            text += '\n';
        text += std::string(GaugeFaultName(fault)) + " " + SettingText(gauge.Fault(fault));
        if (fault == GaugeFault::LateReply)
            text += " (" + std::to_string(gauge.LateReplyDelay().count()) + " ms)";
    }
    text += "\nline-noise " + General(gauge.LineNoise()) + " %";
    text += "\nresponse-code " + ResponseCodeText(gauge.ResponseCode());
    return text;
}
} // namespace

// The reply is cleared first, so blank lines and "#" comments return Done with an empty reply.
// Every word is non-empty, so front() is valid. Commands match exactly, case included; "quit" and
// "exit" return Quit with no reply.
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
        // Exactly one argument. Firmware is in tenths, so 14 means 1.4; the address range is
        // written as 63 here.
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
    if (command == "gauge")
        return Gauge(gauge, line, words, reply);
    if (command == "gauges")
    {
        reply = GaugeList(gauge);
        return ControlOutcome::Done;
    }
    if (command == "fault")
        return Fault(gauge, words, reply);
    if (command == "faults")
    {
        reply = FaultList(gauge);
        return ControlOutcome::Done;
    }
    if (command == "late-reply")
        return LateReply(gauge, words, reply);
    if (command == "response-code")
        return ResponseCode(gauge, words, reply);
    if (command == "line-noise")
        return LineNoise(gauge, words, reply);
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
    const link::DeviceImage& image = store.image;
    const link::DeviceIdentity& id = image.identity;
    const link::CalibrationBlock& block = image.calibration;
    const link::DeviceParams& p = image.params;
    const GaugeCounters counters = gauge.Counters();
    const std::uint8_t longAddress[5] = {id.manufacturerId, id.deviceType, id.deviceId[0],
                                         id.deviceId[1], id.deviceId[2]};

    // Collects each fault FaultActive reports, then line noise and the response code, joined by ";
    // "; an empty list prints as "none".
    std::string active;
    auto add = [&active](const std::string& what)
    { active += (active.empty() ? "" : "; ") + what; };
    for (GaugeFault fault : AllGaugeFaults())
        if (gauge.FaultActive(fault))
            add(std::string(GaugeFaultName(fault)) +
                ScopeText(gauge.Fault(fault).replies, gauge.Fault(fault).scope));
    if (gauge.LineNoise() > 0)
        add("line-noise " + General(gauge.LineNoise()) + " %");
    if (gauge.ResponseCode().replies != 0)
        add("response-code " + ResponseCodeText(gauge.ResponseCode()));

    std::string text;
    // The link path is shown only when it is not empty.
    text += "line: " + gauge.SlavePath() +
            (gauge.LinkPath().empty() ? "" : " (link " + gauge.LinkPath() + ")") +
            (gauge.Paced() ? ", paced" : ", not paced") + ", turnaround " +
            std::to_string(gauge.TurnaroundMs()) + " ms\n";
    // The firmware byte is in tenths: softwareRev 14 prints as "1.4".
    text += "identity: polling address " + std::to_string(store.pollingAddress) +
            ", long address " + Hex(longAddress, 5) + ", firmware " +
            std::to_string(id.softwareRev / 10) + "." + std::to_string(id.softwareRev % 10) +
            ", request preambles " + std::to_string(id.requestPreambles) + "\n";
    text += "message: \"" + link::MessageText(image) + "\"\n";
    const std::vector<GaugeStore> gauges = gauge.Gauges();
    // Starts at index 1, so index 0 is left out of this list.
    for (std::size_t i = 1; i < gauges.size(); ++i)
        text += "also on the line: " + GaugeLineText(i, gauges[i]) + SharedAddressText(gauges, i) +
                "\n";
    text += "tag: \"" + link::TagText(image) + "\", descriptor: \"" + link::DescriptorText(image) +
            "\", date " + link::DateText(image.date) + ", final assembly number " +
            std::to_string(link::FinalAssemblyNumberValue(image)) + "\n";
    text += "world: weight " + General(gauge.Weight()) + " g, temperature " +
            General(gauge.Temperature()) + " C, noise " + General(gauge.Noise()) + " g\n";
    const link::LiveReadings live = gauge.ReadingsNow();
    text += "readings now (without noise): strain code " + Fixed(live.strainCode, 4) +
            ", temperature code " + Fixed(live.tempCode, 4) + ", weight " +
            Fixed(live.liveValue3, 2) + " g, level " + Fixed(live.liveValue4, 2) + " %, loop " +
            Fixed(live.liveValue6, 3) + " mA\n";
    text += "parameters: diameter " + General(p.displacerDiameter) + " mm, mass " +
            General(p.displacerMass) + " g, length " + General(p.displacerLength) + " mm, liquid " +
            General(p.liquidDensity) + " kg/m3, gas " + General(p.gasDensity) + " kg/m3, 0% " +
            General(p.level0Weight) + " g, 100% " + General(p.level100Weight) + " g\n";
    text += "calibration: " + std::to_string(block.pointCount) + " points, date " +
            link::DateText(link::HartDate{block.calibDay, block.calibMonth, block.calibYear}) +
            ", K0 " + General(block.K0) + ", K1 " + General(block.K1) + ", K2 " +
            General(block.K2) + ", K3 " + General(block.K3) + ", K4 " + General(block.K4) +
            ", max discrepancy " + General(block.maxDiscrepancy) + " g\n";
    // Stops at the first point whose strain and temperature codes are both zero, or at
    // kPointCapacity, so points after a zero point are not shown.
    for (int i = 0; i < link::kPointCapacity; ++i)
    {
        const link::DevicePoint& point = image.points[i];
        if (point.strainCode == 0 && point.tempCode == 0)
            break;
        text += "  point " + std::to_string(i) + ": strain code " + Fixed(point.strainCode, 4) +
                ", temperature code " + Fixed(point.tempCode, 4) + ", weight " +
                General(point.weight) + " g\n";
    }
    text += "faults: " + (active.empty() ? std::string("none") : active) + "; late replies " +
            std::to_string(gauge.LateReplyDelay().count()) + " ms late\n";
    // Counters are read once into `counters`, so the numbers in this line all come from the same
    // Counters() call.
    text += "requests: " + std::to_string(counters.requests) + " taken, " +
            std::to_string(counters.badCheckBytes) + " with a bad check byte, " +
            std::to_string(counters.otherAddress) + " for another address; " +
            std::to_string(counters.replies) + " replies sent";
    return text;
}

// A fixed text; keep it in step with the commands ApplyControlLine dispatches and the limits its
// handlers check.
std::string ControlHelpText()
{
    return "weight GRAMS            weight on the load cell\n"
           "temperature CELSIUS     process temperature\n"
           "noise GRAMS             standard deviation of the weight noise (0: none)\n"
           "firmware TENTHS         firmware version, 14 is 1.4\n"
           "address N               polling address 0..63\n"
           "gauge add ADDRESS DEVICE_ID [TAG [MESSAGE]]\n"
           "                        another gauge on the line (device id: 6 hex digits)\n"
           "gauge remove N          take gauge N (2..) off the line\n"
           "gauge clear             only gauge 1 stays on the line\n"
           "gauges                  list the gauges on the line\n"
           "fault NAME on|off|once  switch a fault (once: the next reply it can spoil)\n"
           "fault NAME on|once [COMMAND] [every N]\n"
           "                        only replies to COMMAND, one reply in every N\n"
           "fault NAME on ... times N\n"
           "                        only the next N replies it spoils\n"
           "fault clear             all faults off (line noise and response code too)\n"
           "faults                  list the faults and their state\n"
           "late-reply MS [COMMAND] [every N] [times N]\n"
           "                        hold replies back MS ms longer (late-reply off: none)\n"
           "response-code CODE [COMMAND] [every N] [times N]\n"
           "                        answer with response code CODE (0x82 or 130; off: 0)\n"
           "line-noise PERCENT [seed N]\n"
           "                        replace PERCENT % of the reply bytes by random ones\n"
           "pacing on|off [MS]      1200-baud pacing of replies, turnaround in ms\n"
           "status                  what the gauge holds\n"
           "help                    this list\n"
           "quit                    stop the gauge and exit";
}

} // namespace dorvane::sim
