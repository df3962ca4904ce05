/*
 * Turns the report tool's argument list into a Command: the values to type (from arguments, files
 * or standard input), the columns, their masks, the scripts, the output format, the locale's
 * separators, the plot and corpus targets and the expectations. parseCommand walks the arguments
 * once, left to right. An option's value comes from "--name=value" or from the next argument. Any
 * bad input is thrown as a UsageError for the caller to report. Values, files, --expect and masks
 * of different columns add up, while a later --columns, --format, --locale, --script,
 * --trigger-script, --plot, --corpus, --corpus-values or --seed replaces an earlier one.
 * readScript loads a table or trigger script as lines, bounded in size.
 */
#include "command_line.h"

#include "db/script_processor.h"
#include "numeric/format_settings.h"
#include "roundtrip/exact_number.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <locale.h>
#include <unistd.h>

namespace report_tool {

using namespace roundtrip;

const char* const HelpText = R"(Usage: numbench-report [OPTION]... [VALUE]...
Shows what the bench's numeric columns make of typed values, without a window.

Every VALUE (and every line of each --file) is typed into each column's field
the way the window's grid does it (parsed by the field, with the field's
rounding), posted to a new row of INVITEMS in a temporary database built from
the window's default table and trigger scripts, and read back. One line per
value and column shows:
  typed        the value as given
  field value  what the field made of it: a double's shortest text
               (DECFLOAT columns) or the exact decimal (DECIMAL, NUMERIC)
  stored       the engine's own text of the stored value, read by primary key
  read back    the field's value after the post
  display      the display text under the column's display mask
  edit         the edit text under the column's edit mask
  verdict      typed against read back: exact; rounded by how much (to the
               column's scale); digits lost (from which place); refused
  first difference
               the typed text with the first digit that did not survive in
               brackets, e.g. 1.234[5]6

Options:
  -f, --file FILE            values from FILE, one a line ('-': standard input),
                             read as the report goes; empty lines are skipped.
                             A line of more than 1000 bytes, with a NUL byte or
                             another control character, or not UTF-8, ends the
                             report with its line number
  -c, --columns LIST         comma-separated columns (default: ITEMTEST1,
                             ITEMTEST2,ITEMDECIMAL8,ITEMDECIMAL4,ITEMNUMERIC8,
                             ITEMNUMERIC4; ITEMTEST3 and ITEMTEST4 may be added)
      --edit-format COLUMN=MASK
      --display-format COLUMN=MASK
                             a column's mask (default: the window's format
                             boxes' starting texts; an empty MASK is none)
      --script FILE          the table script instead of the window's; it must
                             create INVITEMS with the window's columns
      --trigger-script FILE  the trigger script instead of the window's
      --format FORMAT        text (aligned columns, the default), csv or markdown
      --locale NAME          decimal and grouping separators of a locale such as
                             de_DE.UTF-8, for typed values and shown texts
                             (default: '.' and ',')
      --expect GROUP-LEVEL   fail unless every value of GROUP keeps LEVEL; GROUP
                             is numeric, decimal, exact (both), decfloat, all or
                             a column name; LEVEL is exact or rounded (nothing
                             lost beyond rounding to the column's scale).
                             May be given more than once.
      --plot FILE            the precision map: how many digits of probe values
                             from 10^-20 to 10^40 survive in every numeric
                             column of INVITEMS, under the masks and locale
                             given; FILE ending in .svg or .png. Needs no
                             values; values given are reported as well.
      --corpus FILE          instead of a report, write an engine-checked corpus
                             of every numeric column type to FILE: CSV, or JSON
                             Lines when FILE ends in .jsonl (see README)
      --corpus-values N      values of each column type (default 500)
      --seed N               which values the corpus draws (default 1)
  -h, --help                 this text

A value may start with '-'; '--' ends the options.

The temporary database keeps to its own directory: script statements that
make, name or change files (shadows, secondary and difference files, backups,
encryption, external tables, other databases), load outside code (UDFs, blob
filters, external routines), write the security database or run EXECUTE
STATEMENT are refused, however they are spelt (ALTER SCHEMA is ALTER
DATABASE), each named with its line, before anything runs.

Rows are written as each value is done. Ctrl+C (SIGINT), SIGTERM, SIGHUP and
a reader that goes away (SIGPIPE) stop the report at once: the value under way
is not reported, and the temporary database is removed.

Exit status: 0 when the report ran and every expectation held, 1 when an
expectation failed (the failing values are listed on standard error), 2 when
the report could not run (bad arguments, unreadable files, a line that is no
value, a refused script statement, no database), 128 + N when signal N
stopped it.
)";

namespace {

std::string upper(std::string_view text)
{
    std::string result(text);
    // Column names are compared upper-case, so "itemtest1" and "ItemTest1" both name ITEMTEST1;
    // each char goes through unsigned char because std::toupper is undefined for negative values
    // other than EOF.
    std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::toupper(c); });
    return result;
}

// Negative numbers are values, not options: "-1.5", "-.5", "-Infinity".
bool looksLikeValue(const std::string& argument)
{
    // The size check keeps a lone "-" out, and the second-character check keeps every "--…" out,
    // so "--" and long options never count as numbers; "-1.5" is a value because
    // ExactNumber::parse accepts it, while "-c" is left to the option branches unless it parses as
    // a number.
    return argument.size() > 1 && argument[1] != '-' && ExactNumber::parse(argument).has_value();
}

// A file of values or a script: there, readable, and no directory.
void checkReadable(const std::string& path, const std::string& what, const std::string& option)
{
    // The error_code overload does not throw: a missing path just gives false here, and access()
    // below then reports it with errno's text, e.g. "No such file or directory".
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw UsageError{path + " is a directory: " + option + " wants " + what};
    if (::access(path.c_str(), R_OK) != 0)
        throw UsageError{"cannot read " + path + ": " + std::strerror(errno)};
}

std::pair<std::string, std::string> columnAndMask(const std::string& option, const std::string& value)
{
    const auto equals = value.find('=');
    // A missing '=' or an empty column name ("=0.00") is refused, but an empty mask ("ITEMTEST1=")
    // is kept, which the help text gives as no mask; only the column part is upper-cased, the mask
    // stays as typed.
    if (equals == std::string::npos || equals == 0)
        throw UsageError{option + " wants COLUMN=MASK, not \"" + value + "\""};
    return {upper(value.substr(0, equals)), value.substr(equals + 1)};
}

// A whole number in [least, most] given to an option.
std::uint64_t number(const std::string& option, const std::string& text, std::uint64_t least, std::uint64_t most)
{
    std::uint64_t value = 0;
    // from_chars for an unsigned type takes no sign, no leading space and no "0x", and reports
    // result_out_of_range past UINT64_MAX; together with the end check, "12x", "-1" and " 5" are
    // all refused, as is 0 for --corpus-values, whose least is 1.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < least || value > most)
        throw UsageError{option + " wants a whole number from " + std::to_string(least) + " to " + std::to_string(most)
                         + ", not \"" + text + "\""};
    return value;
}

}  // namespace

std::vector<std::string> readScript(const std::string& path, const std::string& option)
{
    // far beyond any table script, and a bound for /dev/zero and its kind
    constexpr size_t MaxScriptBytes = 16 << 20;
    checkReadable(path, "a file of SQL statements", option);
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw UsageError{"cannot read the script " + path + ": " + std::strerror(errno)};
    std::string text;
    char chunk[65536];
    // The last, short read sets failbit but still leaves its bytes in gcount, so they are
    // appended; the next read then yields nothing and ends the loop. The size test after each
    // append means at most one 64 KiB chunk beyond the bound is ever held.
    while (file.read(chunk, sizeof chunk), file.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(file.gcount()));
        if (text.size() > MaxScriptBytes)
            throw UsageError{"the script " + path + " is larger than 16 MiB: it cannot be a table script"};
    }
    // After the loop failbit and eofbit are expected at the end of the file; only badbit marks a
    // read that went wrong.
    if (file.bad())
        throw UsageError{"cannot read the script " + path + ": " + std::strerror(errno)};
    return db::linesOfText(text);
}

Command parseCommand(const std::vector<std::string>& arguments)
{
    Command command;
    bool optionsEnded = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // An argument is a value after "--", when it is empty, when it has no leading '-', when it
        // reads as a negative number, or when it is a lone "-", which is the typed text "-" here;
        // standard input is only reached through "-f -". Its 1-based position is kept for
        // messages.
        if (optionsEnded || argument.empty() || argument[0] != '-' || looksLikeValue(argument) || argument == "-") {
            if (const auto why = notAValue(argument))
                throw UsageError{"argument " + std::to_string(i + 1) + " " + *why};
            command.values.push_back({ValueSource::Kind::Argument, argument, static_cast<int>(i + 1)});
            continue;
        }
        std::string option = argument, value;
        bool inlineValue = false;
        // Only long options take an inline value, so "--columns=A,B" splits while "-c=A" stays
        // whole and is refused as an unknown option.
        if (const auto equals = argument.find('='); argument.starts_with("--") && equals != std::string::npos) {
            option = argument.substr(0, equals);
            value = argument.substr(equals + 1);
            inlineValue = true;
        }
        // An inline value is handed back even to options that take none, such as "--help=x", where
        // it is simply ignored; otherwise the next argument is consumed by moving i past it.
        const auto next = [&]() -> std::string {
            if (inlineValue)
                return value;
            if (i + 1 >= arguments.size())
                throw UsageError{option + " needs a value"};
            return arguments[++i];
        };
        if (option == "--") {
            optionsEnded = true;
        } else if (option == "-h" || option == "--help") {
            command.help = true;
        } else if (option == "-f" || option == "--file") {
            const std::string path = next();
            // "-" is standard input and is not checked for readability; any other path is checked
            // now, before any database is made.
            if (path == "-") {
                command.values.push_back({ValueSource::Kind::StandardInput, path});
            } else {
                checkReadable(path, "a file of values, one a line", option);
                command.values.push_back({ValueSource::Kind::File, path});
            }
        } else if (option == "-c" || option == "--columns") {
            // A later --columns replaces the whole list; empty items are skipped, so "A,,B," gives
            // A and B, but spaces are kept, so "A, B" names " B".
            command.settings.columns.clear();
            std::stringstream list(next());
            for (std::string name; std::getline(list, name, ',');)
                if (!name.empty())
                    command.settings.columns.push_back(upper(name));
            if (command.settings.columns.empty())
                throw UsageError{"--columns names no column"};
        } else if (option == "--edit-format") {
            const auto [column, mask] = columnAndMask(option, next());
            command.settings.masks[column].editFormat = mask;
        } else if (option == "--display-format") {
            const auto [column, mask] = columnAndMask(option, next());
            command.settings.masks[column].displayFormat = mask;
        } else if (option == "--script") {
            command.tableScript = next();
        } else if (option == "--trigger-script") {
            command.triggerScript = next();
        } else if (option == "--format") {
            const std::string name = next();
            if (name == "text")
                command.format = OutputFormat::Text;
            else if (name == "csv")
                command.format = OutputFormat::Csv;
            else if (name == "markdown" || name == "md")
                command.format = OutputFormat::Markdown;
            else
                throw UsageError{"unknown format \"" + name + "\": use text, csv or markdown"};
        } else if (option == "--locale") {
            const std::string name = next();
            // the settings fall back to '.' and ',' for a locale the machine lacks: say so instead
            locale_t probe = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
            if (!probe)
                throw UsageError{"the locale \"" + name
                                 + "\" is not installed here ('locale -a' lists those that are)"};
            freelocale(probe);
            numeric::FormatSettings fs = numeric::formatSettingsFromLocale(name.c_str());
            // as the window does: no currency symbol in the currency format
            fs.currencyString.clear();
            fs.currencyFormat = 0;
            command.settings.formatSettings = fs;
            command.localeName = name;
        } else if (option == "--plot") {
            command.plotFile = next();
        } else if (option == "--corpus") {
            command.corpusFile = next();
            // The value can only be empty when given inline as "--corpus=" or as an empty next
            // argument.
            if (command.corpusFile->empty())
                throw UsageError{"--corpus needs a file name"};
        } else if (option == "--corpus-values") {
            command.corpusValues = static_cast<int>(number(option, next(), 1, 1000000));
        } else if (option == "--seed") {
            // The seed may be any unsigned 64-bit number, 0 included.
            command.corpusSeed = number(option, next(), 0, UINT64_MAX);
        } else if (option == "--expect") {
            const std::string text = next();
            // Expectation::parse gives an empty optional for text it does not accept, which
            // becomes a UsageError quoting that text.
            const auto expectation = Expectation::parse(text);
            if (!expectation)
                throw UsageError{"--expect wants GROUP-LEVEL such as numeric-exact or decfloat-rounded, not \"" + text
                                 + "\""};
            command.expectations.push_back(*expectation);
        } else {
            throw UsageError{"unknown option " + option};
        }
    }
    return command;
}

}  // namespace report_tool
