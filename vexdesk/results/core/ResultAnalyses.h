#pragma once

#include "utils/Complex.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The semisymbolic results of a listing: analyses ("$" lines) holding
// operator functions (poles, zeros, gain) and semisymbolic time forms, read
// line by line while the listing is scanned.

namespace vexdesk {

using ResultComplex = qor_utils::tcomplex<double>;

class CAnalysisItem {
public:
    explicit CAnalysisItem(std::string name_) : name(std::move(name_)) {}
    virtual ~CAnalysisItem() = default;
    std::string name;
};

class CTimeChar : public CAnalysisItem {
public:
    using CAnalysisItem::CAnalysisItem;
    // The form's lines, each followed by "\r\n".
    std::string text;
};

class COperatorFunction : public CAnalysisItem {
public:
    using CAnalysisItem::CAnalysisItem;
    double gain;
    std::vector<ResultComplex> poles;
    std::vector<ResultComplex> zeros;

    COperatorFunction(std::string name_, double gain_);
};

struct ResultAnalysis {
    std::vector<std::unique_ptr<CAnalysisItem>> items;
    std::string name;
};

using ResultAnalyses = std::vector<ResultAnalysis>;

// The labels the solver writes before each block.
inline constexpr std::string_view PolesLabel = "Poles of the operator function";
inline constexpr std::string_view ZerosLabel = "Zeros of the operator function";
inline constexpr std::string_view GainLabel = "Gain constant";
inline constexpr std::string_view FormLabel = "Semisymbolic form of";

// Reads the completed lines of a listing in order (terminators excluded).
class CResultLineMachine {
public:
    CResultLineMachine(ResultAnalyses& analyses, std::string& heading) : m_analyses(analyses), m_heading(heading) {}

    void OnLine(std::string_view line);
    // 0 between blocks; 1-3 poles, 4-6 zeros, 7-8 a time form.
    int State() const noexcept { return m_state; }
    void Reset() noexcept { m_state = 0; }

private:
    CAnalysisItem* LastItem() const;
    void OnLabelLine(std::string_view line);
    void OnRootLine(std::string_view line, bool poles);

    ResultAnalyses& m_analyses;
    std::string& m_heading;
    int m_state = 0;
};

// Drops operator functions without a gain and empty time forms, then
// analyses left empty; names unnamed analyses "analysis #1", "analysis #2"...
void PruneAnalyses(ResultAnalyses& analyses);

// Reads up to count numbers as scanf's " %f" would, locale-independent: each
// after optional white space, stopping at the first text that is no number.
// Answers how many were read.
int ScanNumbers(std::string_view text, double* values, int count);

}  // namespace vexdesk
