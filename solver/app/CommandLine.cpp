/*
 * Turns the solver's command line into a SolverOptions record and supplies the texts for version,
 * usage and about. Arguments are matched against the shared table of option names, each match is
 * checked and stored, and what is left over becomes the one problem file. The first refusal ends
 * the parse with a reason in words. The stored column order is meant to be applied after the
 * parse, because it only fills a choice that the command line left open. The version banner goes
 * to the output path, which the parse fills in when none was given.
 */
#include "solver/app/CommandLine.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "utils/CheckedStream.h"
#include "utils/Convert.h"
#include "utils/SettingsStore.h"
#include "utils/SolverOptionNames.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

constexpr int MaxPort = 65535;

// The extension is the text after the last "." of the file name; a "." in a
// folder name does not count, so the listing stays beside the input.
std::string DefaultOutputPath(const std::string& input)
{
    // Both kinds of slash end a folder name. In "runs.v2/motor" the dot lies before the slash, so
    // the extension is appended instead of replacing ".v2/motor". An empty path, as with a bare
    // --version, gives just the dot and the extension.
    const std::size_t nameStart = input.find_last_of("/\\");
    const std::size_t dot = input.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
        return input + "." + utils::FileExtensions::Listing;
    return utils::ChangeExtension(input, utils::FileExtensions::Listing);
}

// Why the value cannot be used; empty when it can.
std::string StoreOption(utils::SolverOption field, const std::string& value, SolverOptions& options)
{
    // Numbers and the column order are stored before they are checked, so after a refusal the
    // options still hold the refused value and must not be used for a run.
    switch (field) {
    case utils::SolverOption::Version: options.version = true; break;
    case utils::SolverOption::Models: options.models = value; break;
    case utils::SolverOption::Output: options.output = value; break;
    case utils::SolverOption::Html: options.html = true; break;
    case utils::SolverOption::Maxvars:
        options.maxvars = utils::StringToInt(value);
        // Only -1 stands for "no limit"; another negative limit would cut
        // every list to a negative length.
        if (options.maxvars < -1)
            return "the limit is a count of variables, or -1 for no limit";
        break;
    case utils::SolverOption::Remove: options.remove = true; break;
    case utils::SolverOption::Port:
        options.port = utils::StringToInt(value);
        // 0 is no link; a number outside the ports would wrap to another one.
        if (options.port < 0 || options.port > MaxPort)
            return "a port is a number from 1 to 65535 (0: no link)";
        break;
    case utils::SolverOption::Address: options.address = value; break;
    case utils::SolverOption::Communication: options.communication = true; break;
    case utils::SolverOption::Hidden: options.hidden = true; break;
    case utils::SolverOption::Infinite: options.infinite = true; break;
    case utils::SolverOption::Debug: options.debug = true; break;
    case utils::SolverOption::Username: options.username = value; break;
    case utils::SolverOption::Email: options.email = value; break;
    case utils::SolverOption::Help: options.help = true; break;
    case utils::SolverOption::ColumnOrder:
        // The parse gives no value for an unknown word, and that empty state is what the check
        // below refuses.
        options.columnOrder = ParseColumnOrderSetting(value);
        if (!options.columnOrder)
            return "the order is automatic, natural or fill-reducing";
        break;
    }
    return {};
}

// Quoted, so that an empty argument or one with blanks shows as it came.
std::string Quoted(const std::string& argument)
{
    return "\"" + argument + "\"";
}

// Always returns false, so that a caller can refuse and leave in one statement. The pointer may be
// null when nobody wants the reason.
bool Refuse(std::string* refusal, const std::string& text)
{
    if (refusal)
        *refusal = text;
    return false;
}

}  // namespace

bool SplitCommandLine(const std::string& text, SolverOptions& options)
{
    std::vector<std::string> arguments;
    utils::SplitString(arguments, text, ' ');
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    // The pointers lead into the strings of `arguments`, which must not change until the parse has
    // returned; the options keep copies of their own.
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return ParseCommandLine(static_cast<int>(pointers.size()), pointers.data(), options);
}

// The arguments start at index 0 with the first real one, so a caller that has the program's name
// in front must skip it, or it would be taken for the problem file. The options are added to, not
// reset: an input already set makes the first file name a second one.
bool ParseCommandLine(int argc, const char* const* argv, SolverOptions& options, std::string* refusal)
{
    if (argc <= 0)
        return Refuse(refusal, "No problem file given");
    for (int i = 0; i < argc; ++i) {
        // A null entry counts as an empty argument. That is no option, and stored as the input it
        // leaves the input empty, so it counts as no problem file.
        const std::string argument = argv[i] ? argv[i] : "";
        const utils::SolverOptionName* option = nullptr;
        if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) {
            // Only one leading character is removed: for "--help" the table is asked for "-help".
            option = utils::FindSolverOptionName(std::string_view(argument).substr(1));
            // An unknown word after "-" is taken for a mistyped option and refused, while one
            // after "/" goes on as a possible path. A problem file whose name begins with "-"
            // therefore needs a folder in front of it.
            if (!option && argument[0] == '-')
                return Refuse(refusal, "Unknown option " + Quoted(argument));
        }
        if (!option) {
            // An absolute path begins with "/" as well.
            if (!options.input.empty())
                return Refuse(refusal, "Second problem file " + Quoted(argument) + ": only " +
                                           Quoted(options.input) + " is solved");
            options.input = argument;
            continue;
        }
        std::string value;
        if (utils::SolverOptionTakesValue(option->option)) {
            // The next argument is the value whatever it looks like: "-o -h" names the listing
            // "-h" and does not ask for HTML.
            if (i + 1 >= argc)
                return Refuse(refusal, "Option " + Quoted(argument) + " needs a value");
            // Moves the index past the value, so that the loop does not read it again as a problem
            // file.
            value = argv[++i] ? argv[i] : "";
        }
        if (const std::string why = StoreOption(option->option, value, options); !why.empty())
            return Refuse(refusal, "Value " + Quoted(value) + " of " + Quoted(argument) + " refused: " + why);
    }
    // Version and help are answered without a problem, so only other command lines need one.
    if (options.input.empty() && !options.version && !options.help)
        return Refuse(refusal, "No problem file given");
    // Done after the loop, because -o may come behind the problem file.
    if (options.output.empty())
        options.output = DefaultOutputPath(options.input);
    return true;
}

std::string ApplyStoredSettings(SolverOptions& options)
{
    // The command line wins over the stored setting, and the stored setting over automatic. After
    // this call the column order has a value in every case.
    if (options.columnOrder)
        return {};
    const std::string stored = utils::ReadRegistryString(SolverSettingsKey, ColumnOrderValue, "");
    const std::optional<ColumnOrderSetting> setting = ParseColumnOrderSetting(stored);
    options.columnOrder = setting.value_or(ColumnOrderSetting::Automatic);
    // An empty text counts as no setting and passes silently. Other text that cannot be read gives
    // a message for the caller to show, but the run can go on with the automatic order.
    if (setting || stored.empty())
        return {};
    return "The setting " + std::string(ColumnOrderValue) + " " + Quoted(stored) +
           " is not automatic, natural or fill-reducing; the column order is automatic.";
}

std::string GetVersionText()
{
    // The placeholders are filled one per call, so the version has to come before the date.
    std::string text = "Version {} {}";
    utils::FormatPlaceholder(text, SolverVersion);
    utils::FormatPlaceholder(text, SolverReleaseDate);
    return text;
}

void WriteVersionBanner(const SolverOptions& options)
{
    // An existing file is replaced. Binary mode writes the text as it is, without changing line
    // ends. The path must be set already, which ParseCommandLine sees to.
    utils::sofstream stream(options.output, std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
    stream << GetVersionText();
    // Created but not written (a full disk): the query failed all the same.
    stream.close();
    if (stream.fail())
        throw std::runtime_error("failed to write file\n" + options.output);
}

std::string GetUsageText()
{
    // The limits and defaults named here are fixed in StoreOption, DefaultOutputPath and
    // ApplyStoredSettings; a change there has to be repeated in this text.
    return "Usage: solver problem [options]\n"
           "       solver --version [-o file]\n"
           "Solves the problem and writes its listing, by default beside it with the extension .o.\n"
           "\n"
           "  -o, --output file      the listing file\n"
           "  -m, --models folders   where submodels, catalogues and function files are looked for,\n"
           "                         separated by \";\" (default: the current folder)\n"
           "  -h, --html             write the listing as HTML\n"
           "      --hidden           run without the progress window\n"
           "      --maxvars n        cut PRINT lists longer than n variables (-1: no limit)\n"
           "      --infinite         transient runs go on past their end time until stopped\n"
           "      --column-order automatic|natural|fill-reducing\n"
           "                         the sparse solver's column order (default: the setting\n"
           "                         ColumnOrder of Software\\QOR\\solver\\Settings, else automatic)\n"
           "  -r, --remove           delete the problem file when the run ends\n"
           "  -v, --version          print the version and write it into the output file\n"
           "                         (default: .o in the current folder)\n"
           "      --help             print this text\n"
           "  -p, --port n, -c, --communication, --debug\n"
           "                         link to another program of the system\n"
           "Options start with -, -- or / and may come before or after the problem.\n"
           "\n"
           "Exit codes: 0 normal end; 1 a command line, problem file or listing that cannot be used;\n"
           "2 warnings only; 4 errors in the problem text; 5 the equations could not be built,\n"
           "or a run failed or wrote errors.\n";
}

std::string GetAboutText()
{
    std::string version = "MORVEX Solver v{}";
    utils::FormatPlaceholder(version, SolverVersion);
    std::string date = "Release date: {}";
    utils::FormatPlaceholder(date, SolverReleaseDate);
    return version + "\n" + date;
}

}  // namespace qor_solver
