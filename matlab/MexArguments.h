#pragma once

// The values that cross the boundary of a MATLAB command, without the MEX
// interface itself: an argument is read through IMexArray, results are plain
// values that the entry point turns into arrays, and text goes out through
// IMexConsole. So everything behind the entry point is tested without MATLAB.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qor_mex {

enum class ArrayClass { Char, Double, Uint32, Other };

// One argument as MATLAB holds it.
class IMexArray {
public:
    virtual ~IMexArray() = default;
    virtual ArrayClass GetClass() const = 0;
    virtual std::size_t GetRows() const = 0;
    virtual std::size_t GetColumns() const = 0;
    virtual bool IsComplex() const = 0;
    // A sparse array keeps only its non-zero elements: GetReal does not
    // give rows times columns of them.
    virtual bool IsSparse() const = 0;
    // The text copied into buffer (size characters with the NUL); false when
    // it did not fit. Only for Char.
    virtual bool GetString(char* buffer, std::size_t size) const = 0;
    // The real parts in storage order, rows times columns of them; only for
    // Double.
    virtual const double* GetReal() const = 0;
    // The first element; only for Uint32 with at least one element.
    virtual std::uint32_t GetFirstUint32() const = 0;
};

// Where printed text and warnings go.
class IMexConsole {
public:
    virtual ~IMexConsole() = default;
    virtual void Print(const std::string& text) = 0;
    virtual void Warn(const std::string& text) = 0;
};

// A result: a 1x1 uint32 or double, a 1 x n double row, or a text.
struct DoubleRow {
    std::vector<double> values;
};
using MexValue = std::variant<std::uint32_t, double, DoubleRow, std::string>;

inline MexValue CreateUint32Scalar(std::uint32_t value) { return value; }
inline MexValue CreateDoubleScalar(double value) { return value; }
inline MexValue CreateDoubleRow(std::vector<double> values) { return DoubleRow{std::move(values)}; }

// The readers throw std::runtime_error with the name and what was wrong.
std::string GetStringArgument(const IMexArray& argument, const std::string& name);
// A double is rounded to the nearest integer, halves away from zero, and a
// negative one kept as its two's complement; NaN, an infinity, an empty or a
// sparse array is refused.
std::uint32_t GetUint32Argument(const IMexArray& argument, const std::string& name);
// A sparse array is refused like any other that is not count doubles.
void GetDoubleVectorArgument(std::vector<double>& values, const IMexArray& argument, std::uint32_t count,
                             const std::string& name);

}  // namespace qor_mex
