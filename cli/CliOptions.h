#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dorvane::cli
{

// What the command line asks for.
struct CliOptions
{
    enum class Action
    {
        Identify,
        Dump,
        WriteParams,
        WriteMessage,
        SetAddress,
        Backup,  // backup FILE
        Compare, // compare FILE [FILE2]
        Restore, // restore FILE [--calibration] [--clone]
        Scan,
        Certificate,
    };

    std::optional<std::string> devicePath;   // --port PATH
    std::optional<std::uint32_t> portNumber; // --port-number N
    std::optional<std::uint32_t> address;    // --address A
    int waitSeconds = 30;                    // --wait SECONDS: longest silence of the gauge
    std::optional<std::string> language;     // --lang ru|en, as "ru" or "en"
    Action action = Action::Identify;
    std::string argument;     // FILE, TEXT or N of the action
    std::string argument2;    // compare: the second file ("" for the connected gauge)
    bool calibration = false; // restore --calibration: the calibration block and points too
    bool clone = false;       // restore --clone: into another gauge than the file's
    std::uint32_t newAddress = 0;
    bool scanAll = false;     // scan --all: polling addresses 0..63, not 0..15
    std::string asFoundPath;  // certificate: --as-found FILE
    std::string asLeftPath;   // certificate: --as-left FILE
    // certificate: who and where; given, they are not asked (and are kept as the last values)
    std::optional<std::string> technician; // --technician NAME
    std::optional<std::string> place;      // --place TEXT
    std::optional<std::string> customer;   // --customer TEXT
    std::optional<std::string> laboratory; // --laboratory TEXT: never asked; none: "не указан"
    std::optional<std::string> signatory;  // --signatory NAME: never asked; none leaves a line
    std::optional<double> ambientTemperature; // --ambient-temperature DEGREES (deg C)
    std::optional<double> humidity;           // --humidity PERCENT (relative)
    bool showHelp = false;    // --help, -h or the command "help"
    bool showVersion = false; // --version

    bool operator==(const CliOptions&) const = default;
};

// Exit codes of dorvane-cli.
namespace CliExit
{
constexpr int Success = 0;
constexpr int Usage = 1; // bad command line or input file, output not written, other failure
constexpr int PortError = 2;
constexpr int GaugeSilent = 3;
constexpr int OldFirmware = 4;
// Part of what is printed was not read from the gauge in this connection (listed under
// "unread"), or write-params lacks fields the gauge's own values would have filled.
constexpr int Unread = 5;
constexpr int WriteRefused = 6;  // the gauge refused a write (response code on stderr)
constexpr int NotConfirmed = 7;  // a write was not confirmed by reading it back
constexpr int Differ = 8;        // compare: the two sides differ
constexpr int Interrupted = 130; // Ctrl+C, SIGTERM or SIGHUP
} // namespace CliExit

// Parses argv[1..]; on failure returns nullopt and sets error.
std::optional<CliOptions> ParseCliOptions(int argc, char** argv, std::string& error);

// False when the message (blanks at both ends trimmed, as the gauge gets it) holds a
// character that packed ASCII cannot carry: it goes out as '?'.
bool MessageIsPlainAscii(const std::string& utf8);

extern const char* const kCliUsage;

} // namespace dorvane::cli
