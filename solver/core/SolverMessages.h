#pragma once

#include <string>

#include "utils/StringUtils.h"

namespace qor_solver {

// The solver's own numbered texts: listing messages, and the words and
// lines of its banners, statistics and headings. Separate from the parser's
// message table.
inline constexpr int SolverMessageCount = 75;

// The text of a message number, "{}" placeholders unfilled; empty for an
// unused number or one outside the table.
const std::string& GetSolverMessage(int number);

// The text of a message number with its placeholders filled by the values in
// order.
template <class... Values>
std::string FillMessage(int number, const Values&... values)
{
    std::string text = GetSolverMessage(number);
    (utils::FormatPlaceholder(text, values), ...);
    return text;
}

// The number decides the class when a text is written as a listing message:
// 0 to 10 warning, 11 and 12 error, 13 and above run-time error. The values
// are the listing's class codes.
enum class SolverMessageClass { Warning = 0, Error = 2, RunTimeError = 3 };

SolverMessageClass ClassOfSolverMessage(int number);

}  // namespace qor_solver
