/*
 * Builds analyses from listing lines with a small state machine. OnLine gets each line in order:
 * in state 0 OnLabelLine looks for a label that opens a block, the states after it skip the lines
 * between label and data, and the data lines then go to the last item of the last analysis. Poles
 * must come before their zeros and gain, since only the poles label creates an operator function.
 * PruneAnalyses belongs after the last line, because an item still being filled may look
 * incomplete.
 */
#include "vexdesk/results/core/ResultAnalyses.h"

#include "language/ParseResults.h"
#include "utils/Convert.h"

#include <algorithm>
#include <charconv>

namespace vexdesk {

namespace {

bool StartsWith(std::string_view line, std::string_view label)
{
    return line.size() >= label.size() && line.compare(0, label.size(), label) == 0;
}

// The text between the first apostrophe and the next one (or the line end).
std::string QuotedName(std::string_view text)
{
    const std::size_t open = text.find('\'');
    if (open == std::string_view::npos)
        return {};
    const std::string_view rest = text.substr(open + 1);
    return std::string(rest.substr(0, rest.find('\'')));
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

COperatorFunction::COperatorFunction(std::string name_, double gain_) : CAnalysisItem(std::move(name_)), gain(gain_) {}

// Each number is handled in two steps: from_chars finds where it ends, then utils::FromString
// converts that piece of text. For "-1.5 2 x" and count 3 it stores -1.5 and 2 and returns 2;
// values past the returned count are left untouched.
int ScanNumbers(std::string_view text, double* values, int count)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (int read = 0; read < count; ++read) {
        while (p != end && IsSpace(*p))
            ++p;
        const char* start = p;
        const char* digits = p;
        if (digits != end && (*digits == '+' || *digits == '-'))
            ++digits;
        // A digit, or a point followed by one, is required here because from_chars would also take
        // "inf", "nan" or a second minus sign.
        const bool number =
            digits != end && (IsDigit(*digits) || (*digits == '.' && digits + 1 != end && IsDigit(digits[1])));
        if (!number)
            return read;
        double ignored = 0.0;
        // The scan begins after the sign because from_chars rejects a leading '+'. Its value is
        // dropped, and the text converted below starts at the sign.
        const char* last = std::from_chars(digits, end, ignored, std::chars_format::general).ptr;
        values[read] = utils::FromString<double>(std::string(start, last));
        p = last;
    }
    return count;
}

CAnalysisItem* CResultLineMachine::LastItem() const
{
    if (m_analyses.empty() || m_analyses.back().items.empty())
        return nullptr;
    return m_analyses.back().items.back().get();
}

void CResultLineMachine::OnRootLine(std::string_view line, bool poles)
{
    double pair[2];
    // The first line without two numbers ends the block. It is used up by this and not looked at
    // as a label.
    if (ScanNumbers(line, pair, 2) != 2) {
        m_state = 0;
        return;
    }
    // With no operator function as last item, the pair is read but stored nowhere.
    if (auto* function = dynamic_cast<COperatorFunction*>(LastItem()))
        (poles ? function->poles : function->zeros).push_back({pair[0], pair[1]});
}

void CResultLineMachine::OnLabelLine(std::string_view line)
{
    if (!line.empty() && line[0] == '$') {
        const std::string_view rest = line.substr(1);
        const std::size_t first = rest.find_first_not_of(" \r\n\t");
        const std::size_t last = rest.find_last_not_of(" \r\n\t");
        ResultAnalysis analysis;
        if (first != std::string_view::npos)
            analysis.name = std::string(rest.substr(first, last - first + 1));
        m_analyses.push_back(std::move(analysis));
        return;
    }
    // Only the first non-empty heading is kept; later '#' lines match no label below and have no
    // effect.
    if (!line.empty() && line[0] == '#' && m_heading.empty()) {
        m_heading = std::string(line.substr(1));
        return;
    }
    if (m_analyses.empty())
        return;
    CAnalysisItem* last = LastItem();
    // An analysis holds items of one kind: after a time form the poles, zeros and gain labels are
    // ignored, and after an operator function the form label is.
    const bool afterForm = dynamic_cast<CTimeChar*>(last) != nullptr;
    auto& items = m_analyses.back().items;
    if (StartsWith(line, PolesLabel)) {
        if (!afterForm) {
            // UnsetValue stands until a gain line replaces it; PruneAnalyses drops the function if
            // none does.
            items.push_back(std::make_unique<COperatorFunction>(QuotedName(line.substr(PolesLabel.size())),
                                                                UnsetValue));
            m_state = 1;
        }
    } else if (StartsWith(line, ZerosLabel)) {
        if (!afterForm)
            m_state = 4;
    } else if (StartsWith(line, GainLabel)) {
        if (afterForm)
            return;
        // The label, then ":" and a number after optional white space.
        std::string_view rest = line.substr(GainLabel.size());
        double gain = 0.0;
        if (!rest.empty() && rest[0] == ':' && ScanNumbers(rest.substr(1), &gain, 1) == 1)
            if (auto* function = dynamic_cast<COperatorFunction*>(last))
                function->gain = gain;
    } else if (StartsWith(line, FormLabel)) {
        if (dynamic_cast<COperatorFunction*>(last) == nullptr) {
            items.push_back(std::make_unique<CTimeChar>(QuotedName(line.substr(FormLabel.size()))));
            m_state = 7;
        }
    }
}

void CResultLineMachine::OnLine(std::string_view line)
{
    switch (m_state) {
    case 0:
        OnLabelLine(line);
        break;
    // After a poles or zeros label two lines are skipped (1 to 2 to 3, or 4 to 5 to 6), after a
    // form label one (7 to 8).
    case 1:
    case 2:
    case 4:
    case 5:
    case 7:
        ++m_state;
        break;
    case 3:
        OnRootLine(line, true);
        break;
    case 6:
        OnRootLine(line, false);
        break;
    case 8:
        // An empty line closes a time form, so its text never contains one.
        if (line.empty()) {
            m_state = 0;
        } else if (auto* form = dynamic_cast<CTimeChar*>(LastItem())) {
            form->text.append(line);
            form->text += "\r\n";
        }
        break;
    default:
        m_state = 0;
        break;
    }
}

void PruneAnalyses(ResultAnalyses& analyses)
{
    int unnamed = 0;
    for (ResultAnalysis& analysis : analyses) {
        std::erase_if(analysis.items, [](const std::unique_ptr<CAnalysisItem>& item) {
            if (const auto* function = dynamic_cast<const COperatorFunction*>(item.get()))
                return function->gain == UnsetValue;
            if (const auto* form = dynamic_cast<const CTimeChar*>(item.get()))
                return form->text.empty();
            return false;
        });
        // Items are pruned first, so the count covers only unnamed analyses that survive: if the
        // first of three unnamed ones is empty, the other two become #1 and #2.
        if (!analysis.items.empty() && analysis.name.empty())
            analysis.name = "analysis #" + std::to_string(++unnamed);
    }
    std::erase_if(analyses, [](const ResultAnalysis& analysis) { return analysis.items.empty(); });
}

}  // namespace vexdesk
