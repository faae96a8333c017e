/*
 * Tests command-line parsing by building a real argv from word lists and calling ParseCliOptions.
 * Refused lines must fail with the exact message of their leftmost fault. Accepted lines must give
 * a CliOptions equal to the defaults after a per-row lambda sets the fields that differ. A last
 * case checks how MessageIsPlainAscii judges a message text.
 */
#include "cli/CliOptions.h"

#include <functional>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

using namespace dorvane::cli;

namespace
{
using Action = CliOptions::Action;

// The words after the program's name, as the shell hands them over.
std::optional<CliOptions> Parse(std::initializer_list<std::string> words, std::string& error)
{
    // The program name goes first as argv[0], so the words list holds only what follows it.
    std::vector<std::string> storage{"dorvane-cli"};
    storage.insert(storage.end(), words);
    std::vector<char*> argv;
    // data() on a non-const string gives the char* argv needs. The strings stay in storage, which
    // outlives the parse call.
    for (std::string& word : storage)
        argv.push_back(word.data());
    // The list ends with a null pointer, as argv does, but argc counts only the words.
    argv.push_back(nullptr);
    return ParseCliOptions(static_cast<int>(storage.size()), argv.data(), error);
}

std::string Line(std::initializer_list<std::string> words)
{
    std::string line;
    for (const std::string& word : words)
        line += (line.empty() ? "" : " ") + ("[" + word + "]");
    return line;
}

// A line that must be refused, with the exact error text it must produce.
struct Refused
{
    std::initializer_list<std::string> words;
    const char* error;
};

// Each line is refused with the message of its first fault from the left.
const Refused kRefused[] = {
    // Unknown options, named by the whole word; a single dash never starts a long option,
    // "-h" is the only one-letter form, and a value never comes after "=".
    {{"--bogus", "dump"}, "unknown option --bogus"},
    {{"dump", "-x"}, "unknown option -x"},
    {{"-port", "/dev/ttyUSB0", "dump"}, "unknown option -port"},
    {{"--port=/dev/ttyUSB0", "dump"}, "unknown option --port=/dev/ttyUSB0"},
    {{"--all=1", "scan"}, "unknown option --all=1"},
    {{"-hh"}, "unknown option -hh"},
    {{"--h"}, "unknown option --h"},
    {{"-v"}, "unknown option -v"},
    {{"--Help"}, "unknown option --Help"},
    {{"set-address", "-5"}, "unknown option -5"},
    // An option whose value the line does not hold.
    {{"dump", "--port"}, "--port needs a value"},
    {{"--address"}, "--address needs a value"},
    {{"--wait", "5", "dump", "--wait"}, "--wait needs a value"},
    {{"certificate", "--as-left", "b", "out.pdf", "--as-found"}, "--as-found needs a value"},
    // Numbers: whole, decimal, no sign, no blanks, in range.
    {{"--address", "4 000", "dump"}, "--address needs a polling address from 0 to 63"},
    {{"--address", "-5", "dump"}, "--address needs a polling address from 0 to 63"},
    {{"--address", "64", "dump"}, "--address needs a polling address from 0 to 63"},
    {{"--address", "+5", "dump"}, "--address needs a polling address from 0 to 63"},
    {{"--address", "", "dump"}, "--address needs a polling address from 0 to 63"},
    {{"--port-number", "-5", "dump"}, "--port-number needs a whole number"},
    {{"--port-number", "4294967296", "dump"}, "--port-number needs a whole number"},
    {{"--wait", "0", "dump"}, "--wait needs a number of seconds from 1 to 86400"},
    {{"--wait", "86401", "dump"}, "--wait needs a number of seconds from 1 to 86400"},
    {{"--wait", "4 000", "dump"}, "--wait needs a number of seconds from 1 to 86400"},
    // The language: ru or en, nothing else (no region, no blanks, no locale name).
    {{"--lang", "de", "dump"}, "--lang needs ru or en"},
    {{"--lang", "en_US", "dump"}, "--lang needs ru or en"},
    {{"--lang", " en", "dump"}, "--lang needs ru or en"},
    {{"--lang", "", "dump"}, "--lang needs ru or en"},
    {{"dump", "--lang"}, "--lang needs a value"},
    {{"--lang=en", "dump"}, "unknown option --lang=en"},
    {{"set-address", "64"}, "set-address needs a polling address from 0 to 63"},
    {{"set-address", "4 000"}, "set-address needs a polling address from 0 to 63"},
    {{"set-address", "--", "-5"}, "set-address needs a polling address from 0 to 63"},
    // The first fault from the left wins, a repeated option's bad value too.
    {{"--address", "99", "--bogus", "dump"}, "--address needs a polling address from 0 to 63"},
    {{"--bogus", "--address", "99", "dump"}, "unknown option --bogus"},
    {{"--wait", "0", "--address", "99", "dump"},
     "--wait needs a number of seconds from 1 to 86400"},
    {{"--address", "99", "--address", "5", "dump"},
     "--address needs a polling address from 0 to 63"},
    {{"--address", "99", "--port"}, "--address needs a polling address from 0 to 63"},
    {{"--help", "--bogus"}, "unknown option --bogus"},
    {{"--help", "--address", "64"}, "--address needs a polling address from 0 to 63"},
    // The command and what goes with it.
    {{}, "no command given"},
    {{"--port", "/dev/ttyUSB0"}, "no command given"},
    {{"frobnicate"}, "unknown command frobnicate"},
    {{"dump", "x"}, "dump takes no argument"},
    {{"write-message"}, "write-message needs one argument"},
    {{"write-message", "tank", "7"},
     "write-message needs one argument (put a text with blanks in quotes)"},
    {{"compare"}, "compare needs one or two files"},
    {{"compare", "a", "b", "c"}, "compare needs one or two files"},
    {{"--port", "a", "--port-number", "3", "dump"},
     "give either --port or --port-number, not both"},
    {{"dump", "--calibration"}, "--calibration goes with restore only"},
    {{"dump", "--clone"}, "--clone goes with restore only"},
    {{"dump", "--all"}, "--all goes with scan only"},
    {{"scan", "--address", "3"},
     "scan asks every polling address itself; --address does not go with it"},
    {{"certificate", "--as-found", "a.json", "out.pdf"},
     "certificate needs --as-found FILE and --as-left FILE"},
    {{"dump", "--as-left", "b.json"}, "--as-found and --as-left belong to the certificate command"},
    // The certificate's details: with the certificate only; numbers with a point, in range.
    {{"dump", "--customer", "ООО Север"},
     "--technician, --place, --customer, --laboratory, --signatory, --ambient-temperature and "
     "--humidity belong to the certificate command"},
    {{"identify", "--humidity", "40"},
     "--technician, --place, --customer, --laboratory, --signatory, --ambient-temperature and "
     "--humidity belong to the certificate command"},
    {{"scan", "--laboratory", "ООО Метролог"},
     "--technician, --place, --customer, --laboratory, --signatory, --ambient-temperature and "
     "--humidity belong to the certificate command"},
    {{"certificate", "--technician"}, "--technician needs a value"},
    {{"certificate", "--ambient-temperature", "21,5"},
     "--ambient-temperature needs degrees Celsius from -60 to 80"},
    {{"certificate", "--ambient-temperature", "81"},
     "--ambient-temperature needs degrees Celsius from -60 to 80"},
    {{"certificate", "--ambient-temperature", "nan"},
     "--ambient-temperature needs degrees Celsius from -60 to 80"},
    {{"certificate", "--humidity", "100.5"},
     "--humidity needs a relative humidity from 0 to 100 (percent)"},
    {{"certificate", "--humidity", "-1"},
     "--humidity needs a relative humidity from 0 to 100 (percent)"},
    {{"certificate", "--humidity", " 40"},
     "--humidity needs a relative humidity from 0 to 100 (percent)"},
    {{"write-message", "a message of thirty-three letters"},
     "write-message: the text has 33 characters; the gauge holds 32 at most"},
    {{"write-message", "ТЕКСТ ИЗ ТРИДЦАТИ ТРЁХ БУКВ РОВНО"},
     "write-message: the text has 33 characters; the gauge holds 32 at most"},
};

TEST(CliOptions, RefusedLinesSayTheirFirstFault)
{
    for (const Refused& row : kRefused)
    {
        std::string error;
        // Both the failure and the exact text are checked, so a message that names a later fault
        // fails the row.
        EXPECT_FALSE(Parse(row.words, error).has_value()) << Line(row.words);
        EXPECT_EQ(error, row.error) << Line(row.words);
    }
}

// A line that must be accepted; the lambda edits a default CliOptions into the expected result.
struct Accepted
{
    std::initializer_list<std::string> words;
    std::function<void(CliOptions&)> expect; // applied to the defaults
};

// Each lambda sets only the fields that must differ from the defaults. Any other field the parse
// changes makes the whole comparison fail.
const Accepted kAccepted[] = {
    {{"identify"}, [](CliOptions&) {}},
    // Options before or after the command; of a repeated option the last one counts.
    {{"dump", "--port", "/dev/ttyUSB0", "--wait", "5"},
     [](CliOptions& o)
     {
         // Options after the command count the same as before it.
         o.action = Action::Dump;
         o.devicePath = "/dev/ttyUSB0";
         o.waitSeconds = 5;
     }},
    {{"--port", "a", "dump", "--port", "b"},
     [](CliOptions& o)
     {
         // Of the two --port values the later one, "b", wins.
         o.action = Action::Dump;
         o.devicePath = "b";
     }},
    {{"--address", "7", "identify", "--address", "0", "--wait", "9", "--wait", "86400"},
     [](CliOptions& o)
     {
         // The last --address (0) and --wait (86400, the top of the range) win; the earlier 7 and
         // 9 are dropped. The action stays at its default here.
         o.address = 0;
         o.waitSeconds = 86400;
     }},
    {{"--lang", "EN", "identify", "--lang", "ru", "--wait", "3", "--lang", "En"},
     [](CliOptions& o)
     {
         // The language is matched without regard to case and stored in lower case: the last value
         // "En" gives "en".
         o.language = "en";
         o.waitSeconds = 3;
     }},
    {{"dump", "--lang", "ru"},
     [](CliOptions& o)
     {
         o.action = Action::Dump;
         o.language = "ru";
     }},
    {{"--port-number", "1001", "--address", "63", "--port-number", "007", "identify"},
     [](CliOptions& o)
     {
         // Leading zeros are allowed in whole numbers: "007" gives 7, replacing 1001, and 63 is
         // the top address accepted.
         o.portNumber = 7;
         o.address = 63;
     }},
    // "--" ends the options; a value is taken whatever it looks like.
    {{"write-message", "--", "-TEXT"},
     [](CliOptions& o)
     {
         // After "--", a word starting with a dash is taken as the argument instead of an unknown
         // option.
         o.action = Action::WriteMessage;
         o.argument = "-TEXT";
     }},
    {{"--port", "x", "--", "write-message", "--port"},
     [](CliOptions& o)
     {
         // After "--", "write-message" is still read as the command and "--port" becomes its
         // argument, not an option.
         o.action = Action::WriteMessage;
         o.devicePath = "x";
         o.argument = "--port";
     }},
    {{"--port", "--", "write-message", "-"},
     [](CliOptions& o)
     {
         // "--" read as the value of --port is the path itself and does not end the options, and a
         // lone "-" is a plain argument.
         o.action = Action::WriteMessage;
         o.devicePath = "--";
         o.argument = "-";
     }},
    {{"--port", "-x", "set-address", "--", "63"},
     [](CliOptions& o)
     {
         // set-address keeps the word as argument and also parses it into newAddress. The refused
         // table shows "-5" after "--" still fails the range check.
         o.action = Action::SetAddress;
         o.devicePath = "-x";
         o.argument = "63";
         o.newAddress = 63;
     }},
    // Texts and paths pass byte for byte; the length counts the trimmed text's characters.
    {{"--port", "/dev/tty\xff", "write-message", "  Уровень 7 \t"},
     [](CliOptions& o)
     {
         // Argument and path are kept byte for byte, blanks, tab and the non-UTF-8 byte 0xFF
         // included. Trimmed, "Уровень 7" is 9 characters, within the 32 allowed.
         o.action = Action::WriteMessage;
         o.devicePath = "/dev/tty\xff";
         o.argument = "  Уровень 7 \t";
     }},
    {{"write-message", "  " + std::string(32, 'x') + "  "},
     [](CliOptions& o)
     {
         // Thirty-six bytes, but only 32 characters once trimmed, exactly the limit; 33 is refused
         // in the other table.
         o.action = Action::WriteMessage;
         o.argument = "  " + std::string(32, 'x') + "  ";
     }},
    {{"write-message", ""}, [](CliOptions& o) { o.action = Action::WriteMessage; }},
    {{"compare", "a.json", "b.json"},
     [](CliOptions& o)
     {
         // Two files fill argument and argument2; one file would leave argument2 at its default.
         o.action = Action::Compare;
         o.argument = "a.json";
         o.argument2 = "b.json";
     }},
    {{"--clone", "restore", "f.json", "--calibration", "--clone"},
     [](CliOptions& o)
     {
         // --clone given twice and before the command is still one flag, and --calibration after
         // the file also counts.
         o.action = Action::Restore;
         o.argument = "f.json";
         o.calibration = true;
         o.clone = true;
     }},
    {{"scan", "--all", "--all"},
     [](CliOptions& o)
     {
         // A repeated --all is accepted and gives the same as one.
         o.action = Action::Scan;
         o.scanAll = true;
     }},
    {{"--as-left", "x", "certificate", "--as-found", "a", "out.pdf", "--as-left", "b"},
     [](CliOptions& o)
     {
         // The earlier --as-left "x" is replaced by "b", and the only free word, out.pdf, becomes
         // the argument.
         o.action = Action::Certificate;
         o.argument = "out.pdf";
         o.asFoundPath = "a";
         o.asLeftPath = "b";
     }},
    {{"certificate", "--as-found", "a", "--as-left", "b", "out.pdf", "--technician", "Иванов",
      "--place", "Цех 3", "--customer", "ООО Север", "--laboratory", "ООО Метролог, Тюмень",
      "--signatory", "Петров", "--ambient-temperature", "-3.5", "--humidity", "45"},
     [](CliOptions& o)
     {
         // -3.5 shows a negative decimal temperature with a point is accepted; the refused table
         // shows "21,5" with a comma is not.
         o.action = Action::Certificate;
         o.argument = "out.pdf";
         o.asFoundPath = "a";
         o.asLeftPath = "b";
         o.technician = "Иванов";
         o.place = "Цех 3";
         o.customer = "ООО Север";
         o.laboratory = "ООО Метролог, Тюмень";
         o.signatory = "Петров";
         o.ambientTemperature = -3.5;
         o.humidity = 45;
     }},
    // Help and version stand before every check of the command.
    {{"-h"}, [](CliOptions& o) { o.showHelp = true; }},
    {{"help", "dump", "x"}, [](CliOptions& o) { o.showHelp = true; }},
    {{"dump", "x", "--help", "--port", "a", "--port-number", "1"},
     [](CliOptions& o)
     {
         // With --help, "dump x" and --port together with --port-number, both refused otherwise,
         // pass. The options are still stored, and action stays at its default.
         o.showHelp = true;
         o.devicePath = "a";
         o.portNumber = 1;
     }},
    {{"--version", "frobnicate"}, [](CliOptions& o) { o.showVersion = true; }},
};

TEST(CliOptions, AcceptedLinesGiveTheirOptions)
{
    for (const Accepted& row : kAccepted)
    {
        std::string error;
        const std::optional<CliOptions> options = Parse(row.words, error);
        ASSERT_TRUE(options.has_value()) << Line(row.words) << ": " << error;
        CliOptions expected;
        row.expect(expected);
        // operator== compares the whole structure, so this row fails on any field that differs
        // from expected.
        EXPECT_EQ(*options, expected) << Line(row.words);
    }
}

TEST(CliOptions, MessageIsJudgedTrimmed)
{
    // Surrounding blanks, tabs and line feeds are trimmed before judging, so this text counts as
    // plain.
    EXPECT_TRUE(MessageIsPlainAscii("\t TANK 7 \n"));
    // A tab inside the text is not trimmed away and makes it not plain.
    EXPECT_FALSE(MessageIsPlainAscii("TANK\t7"));
    // Cyrillic letters fail even though the surrounding blanks would be trimmed.
    EXPECT_FALSE(MessageIsPlainAscii(" Бак 7 "));
}
} // namespace
