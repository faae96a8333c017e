#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The highest HART polling address.
inline constexpr std::uint32_t kMaxPollingAddress = 63;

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
        Certificate,
    };

    std::optional<std::string> devicePath;   // --port PATH
    std::optional<std::uint32_t> portNumber; // --port-number N
    std::optional<std::uint32_t> address;    // --address A
    int waitSeconds = 30;                    // --wait SECONDS: longest silence of the gauge
    Action action = Action::Identify;
    std::string argument; // FILE, TEXT, N or OUT.pdf of the action
    std::uint32_t newAddress = 0;
    std::string asFoundPath;  // certificate: --as-found FILE
    std::string asLeftPath;   // certificate: --as-left FILE
    bool showHelp = false;    // --help, -h or the command "help"
    bool showVersion = false; // --version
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
constexpr int Interrupted = 130; // Ctrl+C, SIGTERM or SIGHUP
} // namespace CliExit

// Parses argv[1..]; on failure returns nullopt and sets error.
std::optional<CliOptions> ParseCliOptions(int argc, char** argv, std::string& error);

// False when the message (blanks at both ends trimmed, as the gauge gets it) holds a
// character that packed ASCII cannot carry: it goes out as '?'.
bool MessageIsPlainAscii(const std::string& utf8);

extern const char* const kCliUsage;
