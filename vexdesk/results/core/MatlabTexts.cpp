/*
 * Turns the poles, zeros and gain of operator functions into list rows and MATLAB assignment text.
 * The coefficient rows and the clipboard text both expand roots through
 * PolynomialFromComplexRoots: the rows number the coefficients as they come, while MatlabVector
 * reverses them. The gain enters only the clipboard text.
 */
#include "vexdesk/results/core/MatlabTexts.h"

#include "solver/core/RootLists.h"
#include "utils/StringUtils.h"

#include <cmath>

namespace vexdesk {

namespace {

bool IsIdentifierChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

void AddRoots(std::vector<ResultRow>& rows, const char* heading, const std::vector<ResultComplex>& roots)
{
    rows.push_back({heading, "", "", ""});
    if (roots.empty())
        rows.push_back({"none", "", "", ""});
    for (const ResultComplex& root : roots) {
        ResultRow row{utils::ToString(root.re), utils::ToString(root.im), "", ""};
        // Of a conjugate pair only the root with the negative imaginary part shows these two
        // values; a real root leaves both cells empty. For -3-4i omega is sqrt(9 + 16) = 5 and the
        // damping 3 / 5 = 0.6.
        if (root.im < 0) {
            const double omega = std::sqrt(root.re * root.re + root.im * root.im);
            row[2] = utils::ToString(omega);
            row[3] = utils::ToString(-root.re / omega);
        }
        rows.push_back(row);
    }
}

void AddCoefficients(std::vector<ResultRow>& rows, const char* heading, const std::vector<ResultComplex>& roots)
{
    rows.push_back({heading, "", "", ""});
    const std::vector<double> coefficients = PolynomialFromComplexRoots(roots);
    // The index is the power of x: roots -1 and -2 give x^2 + 3x + 2, so a0 is 2, a1 is 3 and a2
    // is 1.
    for (std::size_t i = 0; i < coefficients.size(); ++i)
        rows.push_back({"a" + std::to_string(i), utils::ToString(coefficients[i]), "", ""});
}

}  // namespace

std::vector<double> PolynomialFromComplexRoots(const std::vector<ResultComplex>& roots)
{
    return qor_solver::PolynomialFromRoots(roots);
}

std::string MatlabName(const std::string& functionName)
{
    // Without a '=' find gives npos and the whole name is kept. "K(s)=x" becomes "K_s_".
    std::string name = functionName.substr(0, functionName.find('='));
    for (char& c : name)
        if (!IsIdentifierChar(c))
            c = '_';
    return name;
}

std::string MatlabVector(const std::vector<ResultComplex>& roots, double factor)
{
    const std::vector<double> coefficients = PolynomialFromComplexRoots(roots);
    std::string text = "[";
    // MATLAB wants the highest power first: for roots -1 and -2 with factor 2, the coefficients 2,
    // 3, 1 come out as 2 6 4.
    for (auto it = coefficients.rbegin(); it != coefficients.rend(); ++it) {
        if (it != coefficients.rbegin())
            text += ' ';
        text += utils::ToString(*it * factor);
    }
    return text + "]";
}

MatlabAssignments ClipboardAssignments(const std::vector<const COperatorFunction*>& functions)
{
    MatlabAssignments result;
    for (const COperatorFunction* function : functions) {
        const std::string name = MatlabName(function->name);
        // The roots alone fix the polynomial only up to a factor, so the gain is multiplied into
        // the numerator and the denominator keeps 1.
        result.text += name + "_num=" + MatlabVector(function->zeros, function->gain) + "\r\n";
        result.text += name + "_den=" + MatlabVector(function->poles, 1.0) + "\r\n";
        if (!result.names.empty())
            result.names += ", ";
        result.names += name + "_num," + name + "_den";
    }
    return result;
}

std::string ClipboardMessage(const std::string& names)
{
    return "The following variables have been put to clipboard:\r\n" + names;
}

std::vector<const COperatorFunction*> CollectFunctions(const ResultAnalysis& analysis)
{
    // The pointers are borrowed: they hold only as long as the analysis keeps its items.
    std::vector<const COperatorFunction*> functions;
    for (const auto& item : analysis.items)
        if (const auto* function = dynamic_cast<const COperatorFunction*>(item.get()))
            functions.push_back(function);
    return functions;
}

std::vector<ResultRow> RootRows(const COperatorFunction& function)
{
    std::vector<ResultRow> rows;
    AddRoots(rows, "Poles:", function.poles);
    AddRoots(rows, "Zeros:", function.zeros);
    return rows;
}

std::vector<ResultRow> CoefficientRows(const COperatorFunction& function)
{
    std::vector<ResultRow> rows;
    AddCoefficients(rows, "Denominator:", function.poles);
    AddCoefficients(rows, "Numerator:", function.zeros);
    return rows;
}

}  // namespace vexdesk
