/*
 * Turns the words after the program's name into a CliOptions value, and holds the usage text the
 * tool prints. ParseCliOptions first gives the words to one QCommandLineParser one more at a time
 * (FirstWrongWord) to find the first word this tool does not accept. It then parses the whole line
 * and replays the options in the order they stood through ApplyOptions and ApplyOption, which
 * check each value and store it. Last, it matches the command word against a table and checks
 * which options go with which command. ApplyOptions reads whatever the latest parse left in the
 * parser, so each parse must come right before the replay that should see it. Words travel as
 * Latin-1 so their bytes come back unchanged.
 */
#include "cli/CliOptions.h"

#include "link/CommandSet.h"
#include "link/DeviceImage.h"
#include "link/FrameLimits.h"
#include "base/TextFormat.h"

#include "dorvane_docs.h"

#include <QCommandLineParser>
#include <QHash>

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace dorvane::cli
{

const char* const kCliUsage =
    "Usage: dorvane-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  identify            connect and print the gauge's identity and texts\n"
    "  dump                connect, read everything and print the gauge's record (the\n"
    "                      format of a backup)\n"
    "  write-params FILE   write the device parameters given in a JSON file (64 KiB at most;\n"
    "                      fields displacerDiameter, displacerMass, displacerLength,\n"
    "                      liquidDensity, gasDensity, level0Weight, level100Weight; absent\n"
    "                      ones keep the gauge's values, so when the gauge's parameters\n"
    "                      cannot be read the file must give all seven)\n"
    "  write-message TEXT  write the gauge's message (32 characters at most; letters are\n"
    "                      sent in upper case; ` { | } ~, control characters and characters\n"
    "                      outside ASCII as '?')\n"
    "  set-address N       give the gauge the polling address N (0..63) and reconnect\n"
    "  backup FILE         read everything and save it in FILE (the format dump prints);\n"
    "                      refused when a part could not be read\n"
    "  compare FILE [FILE2]\n"
    "                      compare a backup with the connected gauge (or with FILE2) and\n"
    "                      list every field that differs\n"
    "  restore FILE [--calibration] [--clone]\n"
    "                      write the parameters and the message of a backup into the gauge,\n"
    "                      each confirmed by reading it back; the calibration block and\n"
    "                      points only with --calibration; into another gauge than the\n"
    "                      file's only with --clone. Tag, descriptor, date, final assembly\n"
    "                      number and identity cannot be written (listed as \"not written\")\n"
    "  scan [--all]        find the gauges on the line: ask polling addresses 0..15 (with\n"
    "                      --all 0..63) and print each gauge that answers (address, long\n"
    "                      address, tag, message, other addresses it answers at); --address\n"
    "                      does not go with it and --wait is not used\n"
    "  certificate --as-found A.json --as-left B.json OUT.pdf\n"
    "                      the calibration certificate (PDF) from two files dump printed\n"
    "                      before and after the work; needs no gauge. It holds no checks\n"
    "                      against reference weights (both said not made), and prints the\n"
    "                      calibration once, titled a check without calibration, when the\n"
    "                      two files hold the same one. The technician, the place and the\n"
    "                      customer are asked on a terminal every time, the last value\n"
    "                      shown kept by an empty answer; given as options they are not\n"
    "                      asked. With no terminal on standard input they must be given\n"
    "                      as options: the client refuses rather than reuse old values\n"
    "\n"
    "Options (before or after the command; -- ends them, as in write-message -- -TEXT):\n"
    "  --port PATH         serial device to open (/dev/ttyUSB0, /dev/serial/by-id/..., a pty)\n"
    "  --port-number N     port by its saved number (1 = /dev/ttyS0, 1001 = /dev/ttyUSB0,\n"
    "                      2001 = /dev/ttyACM0; see serial-ports.md below)\n"
    "  --address A         polling address the gauge answers at, 0..63\n"
    "  --wait SECONDS      give up when the gauge has not answered for this long (default 30)\n"
    "  --lang ru|en        language of the status texts and the link's messages on stderr\n"
    "                      (default: English for an English locale, Russian otherwise);\n"
    "                      the JSON on stdout and the event log are the same in both\n"
    "  --calibration, --clone  see restore\n"
    "  --technician NAME, --place TEXT, --customer TEXT\n"
    "                      certificate: who did the work, where (site, tank), for whom;\n"
    "                      kept as the last values for the next question\n"
    "  --laboratory TEXT   certificate: the organisation that calibrates and issues it,\n"
    "                      its name and address (never asked; without it \"not given\")\n"
    "  --signatory NAME    certificate: who authorises it (never asked; without it the\n"
    "                      certificate leaves a line to sign on)\n"
    "  --ambient-temperature DEGREES, --humidity PERCENT\n"
    "                      certificate: the ambient air's temperature (deg C) and relative\n"
    "                      humidity (never asked; without them \"not measured\")\n"
    "  --help, --version   print this text, or the version, and end\n"
    "\n"
    "Without --port or --port-number the port saved by the desktop program is used; without\n"
    "--address its saved polling address (0 when the saved one is not 0..63). Neither is\n"
    "changed by this tool.\n"
    "Results go to stdout as JSON, status texts to stderr, frames to the event log\n"
    "(Documents/Dorvane/dorvane.log).\n"
    "\n"
    "Documents:\n"
    "  " DORVANE_PACKAGE_DOC_DIR "/docs/client.md        the whole of this client\n"
    "  " DORVANE_PACKAGE_DOC_DIR "/docs/serial-ports.md  port numbers, permissions\n"
    "\n"
    "Exit status:\n"
    "  0    success: everything printed was read from the gauge in this connection\n"
    "  1    bad usage or input file (a backup that is not one: not JSON, another format\n"
    "       version, a value out of range, over 1 MiB, not a regular file), restore into\n"
    "       another gauge without --clone, the output or backup could not be written, or\n"
    "       the link's worker thread could not start\n"
    "  2    the port cannot be opened, or it went away during the run (modem pulled out)\n"
    "  3    the gauge is silent (no reply accepted for --wait seconds); scan: no gauge\n"
    "       answered\n"
    "  4    the gauge's firmware is too old\n"
    "  5    part of the output was not read from the gauge (listed under \"unread\"; backup\n"
    "       then writes no file, compare cannot call the two equal), or write-params\n"
    "       needs all seven fields because the parameters could not be read\n"
    "  6    the gauge refused a write\n"
    "  7    a write was not confirmed: read back, the gauge holds other values (listed\n"
    "       under \"write\".\"differing\", for restore under \"parts\"), another gauge\n"
    "       answers, or the link was lost\n"
    "  8    compare: the two differ (listed under \"differences\")\n"
    "  130  interrupted (Ctrl+C, SIGTERM or SIGHUP)\n";

namespace
{
// Base-10 from_chars into an unsigned type takes digits only: no sign, no '+', no blanks. "-1" and
// " 5" fail, "12a" fails the end check, and "007" gives 7. A number above the uint32 range fails
// with result_out_of_range.
bool ParseUnsigned(std::string_view text, std::uint32_t& value)
{
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

// A decimal number with a point, whatever the locale: "21.5", "-3".
bool ParseDecimal(std::string_view text, double& value)
{
    const char* end = text.data() + text.size();
    // The fixed format takes no exponent, so "2e1" stops at 'e' and fails the end check, and a
    // leading '+' is refused. isfinite keeps out any infinity or NaN the parse could yield.
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    return !text.empty() && result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

// The gauge holds kMessageChars characters; a longer text is refused rather than cut without a
// word.
bool CheckMessageLength(const std::string& utf8, std::string& error)
{
    // Counts characters by counting every byte that is not a UTF-8 continuation byte (10xxxxxx).
    // "Привет" is 12 bytes but only 6 lead bytes, so it counts as 6. A stray byte that is not
    // valid UTF-8 counts as one character. Blanks at the ends are trimmed first, so they count
    // toward nothing.
    std::size_t characters = 0;
    for (const char c : base::TrimmedText(utf8))
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) // not a UTF-8 continuation byte
            ++characters;
    if (characters <= static_cast<std::size_t>(link::kMessageChars))
        return true;
    error = "write-message: the text has " + std::to_string(characters) +
            " characters; the gauge holds " + std::to_string(link::kMessageChars) + " at most";
    return false;
}

// The words reach the parser as Latin-1, one character per byte, and come back the same way:
// a path or a message passes through byte for byte, whatever its encoding.
QString Word(const char* bytes)
{
    // Latin-1 maps each byte 0..255 to the one character of the same code. Bytes then gives back
    // exactly the bytes that came in, UTF-8 or not.
    return QString::fromLatin1(bytes);
}

std::string Bytes(const QString& word)
{
    return word.toLatin1().toStdString();
}

// Options may stand before or after the command, as technicians tend to type them; "--" ends
// them. Only "-h" has a one-letter form: a single dash never starts a long option. What they
// mean is said in kCliUsage, not here: the parser's own help text is not used.
void AddOptions(QCommandLineParser& parser)
{
    // With compacted short options, "-hh" is read as two -h and "-port" as -p -o -r -t.
    // FirstWrongWord refuses both: the first brings two names from one word, the second brings
    // unknown ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    // Options after the command are still options. A message that starts with a dash therefore has
    // to come after "--".
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // An entry with a third string takes a value. The rest are flags, which ApplyOption sets
    // whether or not a value is at hand.
    parser.addOptions({
        {{"h", "help"}, ""},
        {"version", ""},
        {"port", "", "PATH"},
        {"port-number", "", "N"},
        {"address", "", "A"},
        {"wait", "", "SECONDS"},
        {"lang", "", "LANGUAGE"},
        {"all", ""},
        {"calibration", ""},
        {"clone", ""},
        {"as-found", "", "FILE"},
        {"as-left", "", "FILE"},
        {"technician", "", "NAME"},
        {"place", "", "TEXT"},
        {"customer", "", "TEXT"},
        {"laboratory", "", "TEXT"},
        {"signatory", "", "NAME"},
        {"ambient-temperature", "", "DEGREES"},
        {"humidity", "", "PERCENT"},
    });
}

// One option as it stood on the line; value is null when the line ended before it. Later
// options of the same name override earlier ones, each value checked as it comes.
bool ApplyOption(const QString& name, const QString* value, CliOptions& options, std::string& error)
{
    // Flags only ever become true, so repeating one changes nothing. The null check below applies
    // to value options only.
    if (name == "h" || name == "help")
        options.showHelp = true;
    else if (name == "version")
        options.showVersion = true;
    else if (name == "all")
        options.scanAll = true;
    else if (name == "calibration")
        options.calibration = true;
    else if (name == "clone")
        options.clone = true;
    else if (!value)
    {
        error = "--" + Bytes(name) + " needs a value";
        return false;
    }
    else
    {
        const std::string text = Bytes(*value);
        std::uint32_t number = 0;
        if (name == "port")
        {
            options.devicePath = text;
        }
        else if (name == "port-number")
        {
            if (!ParseUnsigned(text, number))
            {
                error = "--port-number needs a whole number";
                return false;
            }
            // Any uint32 is taken here, 0 included; only its form is checked.
            options.portNumber = number;
        }
        else if (name == "address")
        {
            if (!ParseUnsigned(text, number) || number > link::kMaxPollingAddress)
            {
                error = "--address needs a polling address from 0 to 63";
                return false;
            }
            options.address = number;
        }
        else if (name == "wait")
        {
            // 86400 seconds is one day. The upper bound also keeps the cast to int below in range.
            if (!ParseUnsigned(text, number) || number == 0 || number > 86400)
            {
                error = "--wait needs a number of seconds from 1 to 86400";
                return false;
            }
            options.waitSeconds = static_cast<int>(number);
        }
        else if (name == "lang")
        {
            // The check is on the lower-case form, so "RU" and "En" pass and are stored as "ru"
            // and "en".
            const QString language = value->toLower();
            if (language != "ru" && language != "en")
            {
                error = "--lang needs ru or en";
                return false;
            }
            options.language = Bytes(language);
        }
        else if (name == "as-found")
        {
            // An empty path is stored as given, but the certificate checks below treat an empty
            // path as absent.
            options.asFoundPath = text;
        }
        else if (name == "as-left")
        {
            options.asLeftPath = text;
        }
        else if (name == "technician")
            options.technician = text;
        else if (name == "place")
            options.place = text;
        else if (name == "customer")
            options.customer = text;
        else if (name == "laboratory")
            options.laboratory = text;
        else if (name == "signatory")
            options.signatory = text;
        else if (name == "ambient-temperature")
        {
            double degrees = 0;
            // Both bounds are inclusive: -60 and 80 pass, 80.1 does not.
            if (!ParseDecimal(text, degrees) || degrees < -60 || degrees > 80)
            {
                error = "--ambient-temperature needs degrees Celsius from -60 to 80";
                return false;
            }
            options.ambientTemperature = degrees;
        }
        else if (name == "humidity")
        {
            double percent = 0;
            if (!ParseDecimal(text, percent) || percent < 0 || percent > 100)
            {
                error = "--humidity needs a relative humidity from 0 to 100 (percent)";
                return false;
            }
            options.humidity = percent;
        }
    }
    return true;
}

// The options of the last parse in the order they stood, as if read one by one.
bool ApplyOptions(const QCommandLineParser& parser, CliOptions& options, std::string& error)
{
    // optionNames lists every occurrence in order, duplicates included, while values(name) lists
    // one name's values in order. The count here pairs the k-th occurrence with the k-th value.
    // For "--port a --all --port b" the first port gets "a" and the second "b", which overwrites
    // it. When an occurrence has no value left, it gets null and ApplyOption reports "needs a
    // value".
    QHash<QString, qsizetype> taken; // values used so far, by option name
    for (const QString& name : parser.optionNames())
    {
        const QStringList values = parser.values(name);
        qsizetype& next = taken[name];
        const QString* value = next < values.size() ? &values[next] : nullptr;
        ++next;
        if (!ApplyOption(name, value, options, error))
            return false;
    }
    return true;
}

// The parser also takes what this tool never has: "--port=PATH", "--h", "-hh", and it names
// an unknown option without the word it came in. The words are therefore given to it one more
// at a time: the first word that brings an unknown option, or an option not spelt "--name"
// (or "-h"), is the wrong one. Returns its index, or -1.
qsizetype FirstWrongWord(QCommandLineParser& parser, const QStringList& args)
{
    // found is how many option names the words so far have brought. A word may add at most one
    // name, and that name must be spelt exactly "--name", or "-name" for a one-letter name.
    // "--port=/dev/x" adds port but is not spelt "--port", and "--h" is not "-h". A value word
    // such as the path after --port adds no name and passes. The loop starts at 2 because args[0]
    // is the empty program name.
    qsizetype found = 0;
    for (qsizetype end = 2; end <= args.size(); ++end)
    {
        // The result of parse is not looked at. A missing value, for one, is left for ApplyOption
        // to report.
        parser.parse(args.first(end));
        const QStringList names = parser.optionNames();
        // More than one new name from a single word means it was read as compacted short options,
        // as "-hh" is.
        if (!parser.unknownOptionNames().isEmpty() || names.size() > found + 1)
            return end - 1;
        if (names.size() == found + 1)
        {
            const QString& name = names.back();
            if (args[end - 1] != (name.size() == 1 ? "-" : "--") + name)
                return end - 1;
            found = names.size();
        }
    }
    return -1;
}
} // namespace

std::optional<CliOptions> ParseCliOptions(int argc, char** argv, std::string& error)
{
    CliOptions options;
    // An empty first entry stands where the parser expects the program's name, so the first real
    // word is at index 1.
    QStringList args{QString()}; // the parser skips the program's name
    for (int i = 1; i < argc; ++i)
        args.append(Word(argv[i]));
    QCommandLineParser parser;
    AddOptions(parser);
    const qsizetype wrong = FirstWrongWord(parser, args);
    if (wrong >= 0)
    {
        // What stood before it is read first, as the line is read from the left.
        parser.parse(args.first(wrong));
        // A bad value earlier on the line keeps its own error, as ApplyOption set it. Only when
        // all earlier options are good is the wrong word named, as it was typed: "unknown option
        // --port=/dev/ttyUSB0".
        if (ApplyOptions(parser, options, error))
            error = "unknown option " + Bytes(args[wrong]);
        return std::nullopt;
    }
    parser.parse(args);
    if (!ApplyOptions(parser, options, error))
        return std::nullopt;
    std::vector<std::string> words; // the command and its argument, in order
    for (const QString& word : parser.positionalArguments())
        words.push_back(Bytes(word));
    // Help and version are answered before any other check, even with no command, with both port
    // options, or with an unknown command word.
    if (options.showHelp || options.showVersion)
        return options;
    if (options.devicePath && options.portNumber)
    {
        error = "give either --port or --port-number, not both";
        return std::nullopt;
    }
    if (words.empty())
    {
        error = "no command given";
        return std::nullopt;
    }
    // Words after "help" are not checked.
    if (words.front() == "help")
    {
        options.showHelp = true;
        return options;
    }
    struct Known
    {
        const char* name;
        CliOptions::Action action;
        bool needsArgument;
        bool mayTakeSecond = false; // compare FILE [FILE2]
    };
    static const Known kKnown[] = {
        {"identify", CliOptions::Action::Identify, false},
        {"dump", CliOptions::Action::Dump, false},
        {"write-params", CliOptions::Action::WriteParams, true},
        {"write-message", CliOptions::Action::WriteMessage, true},
        {"set-address", CliOptions::Action::SetAddress, true},
        {"backup", CliOptions::Action::Backup, true},
        {"compare", CliOptions::Action::Compare, true, true},
        {"restore", CliOptions::Action::Restore, true},
        {"scan", CliOptions::Action::Scan, false},
        {"certificate", CliOptions::Action::Certificate, true},
    };
    const std::string& command = words.front();
    // rest is the number of words after the command; the table allows 0, 1, or for compare also 2.
    const std::size_t rest = words.size() - 1;
    for (const Known& k : kKnown)
    {
        if (command != k.name)
            continue;
        // "write-message hello world" gives rest 2 and the hint about quotes. "compare a b c"
        // gives "needs one or two files" with no hint, since mayTakeSecond suppresses it.
        // certificate needs exactly one word, the output path.
        if (rest != (k.needsArgument ? 1u : 0u) && !(k.mayTakeSecond && rest == 2))
        {
            error = std::string(k.name) +
                    (k.mayTakeSecond   ? " needs one or two files"
                     : k.needsArgument ? " needs one argument"
                                       : " takes no argument") +
                    (rest > 1 && !k.mayTakeSecond ? " (put a text with blanks in quotes)" : "");
            return std::nullopt;
        }
        options.action = k.action;
        if (k.needsArgument)
            options.argument = words[1];
        // Only compare gets past the count check with rest 2, so argument2 stays empty for every
        // other command.
        if (rest == 2)
            options.argument2 = words[2];
        // The option and command checks run in this order, so a line with several misuses reports
        // only the first. When both --calibration and --clone are given, --calibration is the one
        // named.
        if ((options.calibration || options.clone) && k.action != CliOptions::Action::Restore)
        {
            error = std::string(options.calibration ? "--calibration" : "--clone") +
                    " goes with restore only";
            return std::nullopt;
        }
        // ParseUnsigned writes straight into newAddress. "set-address 07" gives 7, while
        // "set-address 64" and "set-address -1" are refused.
        if (k.action == CliOptions::Action::SetAddress &&
            (!ParseUnsigned(options.argument, options.newAddress) ||
             options.newAddress > link::kMaxPollingAddress))
        {
            error = "set-address needs a polling address from 0 to 63";
            return std::nullopt;
        }
        // Only the length is checked here. A character the gauge cannot carry is not refused;
        // MessageIsPlainAscii lets the caller tell about it.
        if (k.action == CliOptions::Action::WriteMessage &&
            !CheckMessageLength(options.argument, error))
            return std::nullopt;
        if (options.scanAll && k.action != CliOptions::Action::Scan)
        {
            error = "--all goes with scan only";
            return std::nullopt;
        }
        // Any --address refuses scan, even --address 0, since only whether the optional is set is
        // tested.
        if (options.address && k.action == CliOptions::Action::Scan)
        {
            error = "scan asks every polling address itself; --address does not go with it";
            return std::nullopt;
        }
        const bool certificate = k.action == CliOptions::Action::Certificate;
        // An empty path given with --as-found "" counts as missing.
        if (certificate && (options.asFoundPath.empty() || options.asLeftPath.empty()))
        {
            error = "certificate needs --as-found FILE and --as-left FILE";
            return std::nullopt;
        }
        if (!certificate && (!options.asFoundPath.empty() || !options.asLeftPath.empty()))
        {
            error = "--as-found and --as-left belong to the certificate command";
            return std::nullopt;
        }
        // Only whether each optional is set is tested, so an empty text or a temperature of 0
        // counts as given.
        if (!certificate &&
            (options.technician || options.place || options.customer || options.laboratory ||
             options.signatory || options.ambientTemperature || options.humidity))
        {
            error = "--technician, --place, --customer, --laboratory, --signatory, "
                    "--ambient-temperature and --humidity belong to the certificate command";
            return std::nullopt;
        }
        return options;
    }
    // Reached only when no table entry has the command's name. Options that belong to no command
    // are not reported for an unknown command.
    error = "unknown command " + command;
    return std::nullopt;
}

bool MessageIsPlainAscii(const std::string& utf8)
{
    // This and CheckMessageLength both judge the trimmed text. Blanks at the ends neither count
    // toward the limit nor decide whether the message is plain.
    return link::MessageIsPackable(std::string(base::TrimmedText(utf8)));
}

} // namespace dorvane::cli
