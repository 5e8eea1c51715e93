#pragma once

#include "vexdesk/results/core/ResultAnalyses.h"

#include <array>
#include <string>
#include <vector>

// What the semisymbolic results dialog shows of an operator function and the
// MATLAB assignments it copies to the clipboard.

namespace vexdesk {

// The real coefficients of the product of the factors (x - r), ascending
// powers; no roots give [1].
std::vector<double> PolynomialFromComplexRoots(const std::vector<ResultComplex>& roots);

// The name up to its first '=', every character that cannot stand in a
// MATLAB identifier made '_': the name comes from a file and is pasted into
// a MATLAB prompt.
std::string MatlabName(const std::string& functionName);
// "[c_n ... c_0]" of the roots' polynomial, each coefficient times factor.
std::string MatlabVector(const std::vector<ResultComplex>& roots, double factor);

struct MatlabAssignments {
    std::string text;   // "N_num=[...]\r\nN_den=[...]\r\n" per function
    std::string names;  // "N_num,N_den" per function, ", " between
};
MatlabAssignments ClipboardAssignments(const std::vector<const COperatorFunction*>& functions);
std::string ClipboardMessage(const std::string& names);

// The operator functions of an analysis, in order (time forms skipped).
std::vector<const COperatorFunction*> CollectFunctions(const ResultAnalysis& analysis);

// One row of the result list: root real part, imaginary part, natural
// frequency, damping factor (or a heading in the first cell).
using ResultRow = std::array<std::string, 4>;
// "Poles:" and its roots (or "none"), then "Zeros:" likewise; natural
// frequency and damping only for a negative imaginary part.
std::vector<ResultRow> RootRows(const COperatorFunction& function);
// "Denominator:" a0, a1 ... of the poles' polynomial, "Numerator:" of the
// zeros' (without the gain).
std::vector<ResultRow> CoefficientRows(const COperatorFunction& function);

}  // namespace vexdesk
