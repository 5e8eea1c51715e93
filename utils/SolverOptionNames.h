#pragma once

#include <string_view>

// The solver's command-line options as it reads them. The solver parses its
// arguments by this table, and the debugger, which rewrites a solver command
// line before starting it, walks it by the same table, so the two never
// disagree about which argument is an option's value.

namespace utils {

enum class SolverOption {
    Version, Models, Output, Html, Maxvars, Remove, Port, Address, Communication, Hidden, Infinite, Debug,
    Username, Email, Help, ColumnOrder,
};

struct SolverOptionName {
    const char* name;  // the text after the first "-" or "/"
    SolverOption option;
};

inline constexpr SolverOptionName SolverOptionNames[] = {
    {"v", SolverOption::Version},
    {"-version", SolverOption::Version},
    {"m", SolverOption::Models},
    {"-models", SolverOption::Models},
    {"models", SolverOption::Models},
    {"o", SolverOption::Output},
    {"-output", SolverOption::Output},
    {"h", SolverOption::Html},
    {"-html", SolverOption::Html},
    {"-maxvars", SolverOption::Maxvars},
    {"r", SolverOption::Remove},
    {"-remove", SolverOption::Remove},
    {"p", SolverOption::Port},
    {"-port", SolverOption::Port},
    {"port", SolverOption::Port},
    {"a", SolverOption::Address},
    {"-address", SolverOption::Address},
    {"c", SolverOption::Communication},
    {"-communication", SolverOption::Communication},
    {"-hidden", SolverOption::Hidden},
    {"-infinite", SolverOption::Infinite},
    {"-debug", SolverOption::Debug},
    {"u", SolverOption::Username},
    {"-username", SolverOption::Username},
    {"e", SolverOption::Email},
    {"-email", SolverOption::Email},
    {"-help", SolverOption::Help},
    {"-column-order", SolverOption::ColumnOrder},
};

// The option named by the text after its "-" or "/"; null when none is.
inline const SolverOptionName* FindSolverOptionName(std::string_view name)
{
    for (const SolverOptionName& option : SolverOptionNames)
        if (name == option.name)
            return &option;
    return nullptr;
}

// Whether the next argument is the option's value.
inline bool SolverOptionTakesValue(SolverOption option)
{
    switch (option) {
    case SolverOption::Models:
    case SolverOption::Output:
    case SolverOption::Maxvars:
    case SolverOption::Port:
    case SolverOption::Address:
    case SolverOption::Username:
    case SolverOption::Email:
    case SolverOption::ColumnOrder:
        return true;
    default:
        return false;
    }
}

}  // namespace utils
