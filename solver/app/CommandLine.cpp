#include "solver/app/CommandLine.h"

#include <stdexcept>
#include <vector>

#include "utils/CheckedStream.h"
#include "utils/Convert.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

constexpr int MaxPort = 65535;

enum class OptionField {
    Version, Models, Output, Html, Maxvars, Remove, Port, Address, Communication, Hidden, Infinite, Debug,
    Username, Email,
};

struct OptionName {
    const char* name;  // the text after the first "-" or "/"
    OptionField field;
};

constexpr OptionName kOptionNames[] = {
    {"v", OptionField::Version},
    {"-version", OptionField::Version},
    {"m", OptionField::Models},
    {"-models", OptionField::Models},
    {"models", OptionField::Models},
    {"o", OptionField::Output},
    {"-output", OptionField::Output},
    {"h", OptionField::Html},
    {"-html", OptionField::Html},
    {"-maxvars", OptionField::Maxvars},
    {"r", OptionField::Remove},
    {"-remove", OptionField::Remove},
    {"p", OptionField::Port},
    {"-port", OptionField::Port},
    {"port", OptionField::Port},
    {"a", OptionField::Address},
    {"-address", OptionField::Address},
    {"c", OptionField::Communication},
    {"-communication", OptionField::Communication},
    {"-hidden", OptionField::Hidden},
    {"-infinite", OptionField::Infinite},
    {"-debug", OptionField::Debug},
    {"u", OptionField::Username},
    {"-username", OptionField::Username},
    {"e", OptionField::Email},
    {"-email", OptionField::Email},
};

const OptionName* FindOption(const std::string& name)
{
    for (const OptionName& option : kOptionNames)
        if (name == option.name)
            return &option;
    return nullptr;
}

bool TakesValue(OptionField field)
{
    switch (field) {
    case OptionField::Models:
    case OptionField::Output:
    case OptionField::Maxvars:
    case OptionField::Port:
    case OptionField::Address:
    case OptionField::Username:
    case OptionField::Email:
        return true;
    default:
        return false;
    }
}

// The extension is the text after the last "." of the file name; a "." in a
// folder name does not count, so the listing stays beside the input.
std::string DefaultOutputPath(const std::string& input)
{
    const std::size_t nameStart = input.find_last_of("/\\");
    const std::size_t dot = input.rfind('.');
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
        return input + "." + utils::FileExtensions::Listing;
    return utils::ChangeExtension(input, utils::FileExtensions::Listing);
}

// False when the value cannot be used.
bool StoreOption(OptionField field, const std::string& value, SolverOptions& options)
{
    switch (field) {
    case OptionField::Version: options.version = true; break;
    case OptionField::Models: options.models = value; break;
    case OptionField::Output: options.output = value; break;
    case OptionField::Html: options.html = true; break;
    case OptionField::Maxvars:
        options.maxvars = utils::StringToInt(value);
        // Only -1 stands for "no limit"; another negative limit would cut
        // every list to a negative length.
        if (options.maxvars < -1)
            return false;
        break;
    case OptionField::Remove: options.remove = true; break;
    case OptionField::Port:
        options.port = utils::StringToInt(value);
        // 0 is no link; a number outside the ports would wrap to another one.
        if (options.port < 0 || options.port > MaxPort)
            return false;
        break;
    case OptionField::Address: options.address = value; break;
    case OptionField::Communication: options.communication = true; break;
    case OptionField::Hidden: options.hidden = true; break;
    case OptionField::Infinite: options.infinite = true; break;
    case OptionField::Debug: options.debug = true; break;
    case OptionField::Username: options.username = value; break;
    case OptionField::Email: options.email = value; break;
    }
    return true;
}

}  // namespace

bool SplitCommandLine(const std::string& text, SolverOptions& options)
{
    std::vector<std::string> arguments;
    utils::SplitString(arguments, text, ' ');
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size());
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    return ParseCommandLine(static_cast<int>(pointers.size()), pointers.data(), options);
}

bool ParseCommandLine(int argc, const char* const* argv, SolverOptions& options)
{
    if (argc <= 0)
        return false;
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i] ? argv[i] : "";
        const OptionName* option = nullptr;
        if (!argument.empty() && (argument[0] == '-' || argument[0] == '/')) {
            option = FindOption(argument.substr(1));
            if (!option && argument[0] == '-')
                return false;
        }
        if (!option) {
            // An absolute path begins with "/" as well.
            if (!options.input.empty())
                return false;
            options.input = argument;
            continue;
        }
        std::string value;
        if (TakesValue(option->field)) {
            if (i + 1 >= argc)
                return false;
            value = argv[++i] ? argv[i] : "";
        }
        if (!StoreOption(option->field, value, options))
            return false;
    }
    if (options.input.empty() && !options.version)
        return false;
    if (options.output.empty())
        options.output = DefaultOutputPath(options.input);
    return true;
}

std::string GetVersionText()
{
    std::string text = "Version {} {}";
    utils::FormatPlaceholder(text, SolverVersion);
    utils::FormatPlaceholder(text, SolverReleaseDate);
    return text;
}

void WriteVersionBanner(const SolverOptions& options)
{
    utils::sofstream stream(options.output, std::ios_base::out | std::ios_base::trunc | std::ios_base::binary);
    stream << GetVersionText();
    // Created but not written (a full disk): the query failed all the same.
    stream.close();
    if (stream.fail())
        throw std::runtime_error("failed to write file\n" + options.output);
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
