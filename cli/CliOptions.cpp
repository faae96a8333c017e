#include "cli/CliOptions.h"

#include <charconv>
#include <cstring>
#include <string_view>

const char* const kCliUsage =
    "Usage: dorvane-cli [--port PATH | --port-number N] [--address A] [--wait SECONDS] COMMAND\n"
    "\n"
    "Commands:\n"
    "  identify            connect and print the gauge's identity\n"
    "  dump                connect, read everything and print the whole device image\n"
    "  write-params FILE   write the device parameters given in a JSON file (fields\n"
    "                      displacerDiameter, displacerMass, displacerLength, liquidDensity,\n"
    "                      gasDensity, level0Weight, level100Weight; absent ones keep the\n"
    "                      gauge's values)\n"
    "  write-message TEXT  write the gauge's message (32 characters at most)\n"
    "  set-address N       give the gauge the polling address N (0..63) and reconnect\n"
    "\n"
    "Without --port or --port-number the port saved by the desktop program is used; without\n"
    "--address its saved polling address. Neither is changed by this tool.\n"
    "Results go to stdout as JSON, status texts to stderr.\n"
    "Exit status: 0 success, 1 bad usage or input, 2 port error, 3 the gauge is silent,\n"
    "4 firmware too old.\n";

namespace
{
constexpr std::uint32_t kMaxPollingAddress = 63;

bool ParseUnsigned(std::string_view text, std::uint32_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}
} // namespace

std::optional<CliOptions> ParseCliOptions(int argc, char** argv, std::string& error)
{
    CliOptions options;
    std::optional<std::string> command;
    int i = 1;
    auto value = [&](const char* name) -> const char*
    {
        if (i + 1 >= argc)
        {
            error = std::string(name) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    for (; i < argc && !command; ++i)
    {
        const std::string_view arg = argv[i];
        std::uint32_t number = 0;
        if (arg == "--port")
        {
            const char* v = value("--port");
            if (!v)
                return std::nullopt;
            options.devicePath = v;
        }
        else if (arg == "--port-number")
        {
            const char* v = value("--port-number");
            if (!v)
                return std::nullopt;
            if (!ParseUnsigned(v, number))
            {
                error = "--port-number needs a whole number";
                return std::nullopt;
            }
            options.portNumber = number;
        }
        else if (arg == "--address")
        {
            const char* v = value("--address");
            if (!v)
                return std::nullopt;
            if (!ParseUnsigned(v, number) || number > kMaxPollingAddress)
            {
                error = "--address needs a polling address from 0 to 63";
                return std::nullopt;
            }
            options.address = number;
        }
        else if (arg == "--wait")
        {
            const char* v = value("--wait");
            if (!v)
                return std::nullopt;
            if (!ParseUnsigned(v, number) || number == 0 || number > 86400)
            {
                error = "--wait needs a number of seconds from 1 to 86400";
                return std::nullopt;
            }
            options.waitSeconds = static_cast<int>(number);
        }
        else if (arg.substr(0, 2) == "--")
        {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
        else
        {
            command = std::string(arg);
        }
    }
    if (options.devicePath && options.portNumber)
    {
        error = "give either --port or --port-number, not both";
        return std::nullopt;
    }
    if (!command)
    {
        error = "no command given";
        return std::nullopt;
    }
    const int rest = argc - i;
    struct Known
    {
        const char* name;
        CliOptions::Action action;
        bool needsArgument;
    };
    static const Known kKnown[] = {
        {"identify", CliOptions::Action::Identify, false},
        {"dump", CliOptions::Action::Dump, false},
        {"write-params", CliOptions::Action::WriteParams, true},
        {"write-message", CliOptions::Action::WriteMessage, true},
        {"set-address", CliOptions::Action::SetAddress, true},
    };
    for (const Known& k : kKnown)
    {
        if (*command != k.name)
            continue;
        if (rest != (k.needsArgument ? 1 : 0))
        {
            error = std::string(k.name) +
                    (k.needsArgument ? " needs one argument" : " takes no argument");
            return std::nullopt;
        }
        options.action = k.action;
        if (k.needsArgument)
            options.argument = argv[i];
        if (k.action == CliOptions::Action::SetAddress &&
            (!ParseUnsigned(options.argument, options.newAddress) ||
             options.newAddress > kMaxPollingAddress))
        {
            error = "set-address needs a polling address from 0 to 63";
            return std::nullopt;
        }
        return options;
    }
    error = "unknown command " + *command;
    return std::nullopt;
}
