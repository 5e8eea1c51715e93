/*
 * Checks and converts the arguments of a MATLAB command into plain C++ values. Each reader tests
 * class and shape before it touches the data, since the accessors of IMexArray are valid only for
 * certain classes, and leaves through Refuse when something does not fit.
 */
#include "matlab/MexArguments.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "utils/StringUtils.h"

namespace qor_mex {

namespace {

// The two parts are joined as they are, so what has to begin with a blank.
[[noreturn]] void Refuse(const std::string& name, const std::string& what) { throw std::runtime_error(name + what); }

}  // namespace

std::string GetStringArgument(const IMexArray& argument, const std::string& name)
{
    if (argument.GetClass() != ArrayClass::Char)
        Refuse(name, " must be a string (a row vector of characters)");
    if (argument.GetRows() > 1)
        Refuse(name, " must be a row vector");
    if (argument.GetRows() == 0)
        return {};
    const std::size_t columns = argument.GetColumns();
    // One character more than the columns, for the NUL that GetString writes.
    std::string buffer(columns + 1, '\0');
    if (!argument.GetString(buffer.data(), buffer.size()))
        Refuse(name, " is too long, truncated");
    // Cuts at the first NUL, so a text that contains one itself ends there.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::uint32_t GetUint32Argument(const IMexArray& argument, const std::string& name)
{
    const bool empty = argument.GetRows() == 0 || argument.GetColumns() == 0;
    const auto refuse = [&] { Refuse(name, " must be a 1x1 matrix with 32bit unsigned integer"); };
    if (argument.GetClass() == ArrayClass::Uint32) {
        if (empty)
            refuse();
        return argument.GetFirstUint32();
    }
    if (argument.GetClass() != ArrayClass::Double || empty || argument.IsSparse())
        refuse();
    // Beyond the 32-bit range a rounded value would wrap into an unrelated
    // number: a handle or count made of it would name something else.
    const double value = argument.GetReal()[0];
    // NaN needs isfinite, as both comparisons are false for it. At the top, 4294967295.4 still
    // rounds to the largest value, while 4294967295.5 would round to 2^32 and is refused.
    if (!std::isfinite(value) || value < std::numeric_limits<std::int32_t>::min() - 0.5 ||
        value >= std::numeric_limits<std::uint32_t>::max() + 0.5)
        refuse();
    return static_cast<std::uint32_t>(utils::Round(value));
}

void GetDoubleVectorArgument(std::vector<double>& values, const IMexArray& argument, std::uint32_t count,
                             const std::string& name)
{
    // Only the product counts, so for count 3 a row and a column both pass.
    if (argument.GetClass() != ArrayClass::Double || argument.IsComplex() || argument.IsSparse() ||
        argument.GetRows() * argument.GetColumns() != count)
        Refuse(name, " must be a noncomplex double vector of size " + std::to_string(count));
    const double* data = argument.GetReal();
    // Appends: earlier contents of values stay, and a refusal above leaves them untouched.
    values.insert(values.end(), data, data + count);
}

}  // namespace qor_mex
