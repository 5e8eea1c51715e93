/*
 * Turns the data of the analysis sheets into the text of single commands, without touching the
 * problem's text. Values typed by the user are copied as text, and symbols are spelled by the
 * SymbolNamer passed in. Lists are built with ", " after each entry and the last separator is cut
 * off. Settings equal to a default are left out where the command allows it, and the two output
 * writers for responses and characteristics return an empty string when nothing is selected.
 */
#include "vexdesk/analysis/AnalysisWriters.h"

#include <cctype>
#include <sstream>

#include "language/Vocabulary.h"

namespace vexdesk {

namespace {

// Numbers written from their values use the default stream form (10, 128).
std::string NumberText(double value)
{
    // The default form keeps six significant digits, so 1234567 would come out as 1.23457e+06.
    std::ostringstream out;
    out << value;
    return out.str();
}

// Checks for the separator before cutting, so a text whose list was empty keeps its last
// characters.
void CutListEnd(std::string& text)
{
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, ", ") == 0)
        text.resize(text.size() - 2);
}

std::string AssignmentList(const char* keyword, const std::vector<InitialValueEntry>& entries,
                           const SymbolNamer& name)
{
    std::string text = keyword;
    text += ' ';
    for (const InitialValueEntry& entry : entries)
        text += name(entry.variable) + "=" + entry.value.text + ", ";
    CutListEnd(text);
    return text;
}

}  // namespace

// The namer holds a reference to the system, which must therefore outlive it and its copies.
SymbolNamer MainSystemNamer(const CSystemInfo& system)
{
    return [&system](const SymbolRef& ref) { return system.GetSymbolName(ref, true, "?"); };
}

bool HasResponseOutputs(const TimeResponsesData& page)
{
    for (const TimeResponse& response : page.responses)
        if (response.numerical || response.semisymbolic)
            return true;
    return false;
}

// The row's forms as a bit mask, or -1 when the row has no entry.
static int FormsOf(const FrequencyCharacteristicsData& page, const std::string& row)
{
    const int slot = page.forms.Find(row);
    return slot < 0 ? -1 : page.forms.GetValue(slot);
}

bool HasCharacteristicOutputs(const FrequencyCharacteristicsData& page)
{
    for (const std::string& row : page.rows)
        if (FormsOf(page, row) >= 0)
            return true;
    return false;
}

// 501 maps to 0, for which PrintCountText writes nothing, giving a plain PRINT; 201 gives
// PRINT(201). A fractional part is dropped.
int PrintPointsOf(double points)
{
    return points == 501 ? 0 : static_cast<int>(points);
}

// From 0 to 1m gives "0 1m", but from 0 to -5 gives "0, -5": with only a blank, the sign could be
// taken for a subtraction. The cast is needed because isalnum is undefined for negative char
// values.
std::string RangeText(const std::string& from, const std::string& to)
{
    const bool blank = !to.empty() && (std::isalnum(static_cast<unsigned char>(to[0])) || to[0] == '.');
    return from + (blank ? " " : ", ") + to;
}

std::string PrintCountText(int n)
{
    return n != 0 ? "(" + std::to_string(n) + ")" : std::string();
}

// initialValuesMode matters only for a transient, where it chooses between DCTR and TR. The
// Fourier branch returns early, so it does not get the second stepped variable.
std::string WriteTrCommand(const NonlinearAnalysisData& page, int initialValuesMode)
{
    std::string text;
    switch (page.mode) {
    case nmTransient:
        text = initialValuesMode == ivQuiescentPoint ? "DCTR" : "TR";
        text += " " + RangeText(page.timeFrom.text, page.timeTo.text);
        if (page.infinite)
            text += " INFINITE";
        break;
    case nmStatic:
        text = "DC";
        if (page.sweeping)
            text += " " + page.sweptName + " " + RangeText(page.sweptFrom.text, page.sweptTo.text);
        break;
    default:
        text = "FOUR " + page.period.text;
        // The values are positional, so a changed sample count forces the harmonics out too:
        // period 1m with 10 and 64 gives "FOUR 1m, 10, 64", with 5 and 128 "FOUR 1m, 5", and with
        // 10 and 128 just "FOUR 1m".
        if (page.harmonics != 10 || page.samples != 128) {
            text += ", " + NumberText(page.harmonics);
            if (page.samples != 128)
                text += ", " + NumberText(page.samples);
        }
        if (page.carried.synthesis)
            text += " SYNTH";
        return text;
    }
    const CarriedTrParts& carried = page.carried;
    // A second variable is written only behind a first range; a DC without sweeping has none, so
    // the carried part is dropped there.
    if (!carried.secondName.empty() && (page.mode == nmTransient || page.sweeping))
        text += " " + carried.secondName + " (" + carried.secondCount + ") " +
                RangeText(carried.secondFrom, carried.secondTo);
    return text;
}

// /LIN goes only with a range (mode 0), not with a list (mode 1). Any other mode gives a bare
// FREQ.
std::string WriteAcFreqCommand(const AcScaleData& page)
{
    std::string text = "FREQ";
    if (page.linear == 1 && page.mode == 0)
        text += " /LIN";
    if (page.mode == 0)
        text += " " + RangeText(page.from.text, page.to.text);
    else if (page.mode == 1)
        text += " = " + page.list;
    return text;
}

std::string WriteTimeCommand(const TimeResponsesData& page)
{
    std::string text = "TIME";
    if (page.timeCode == 1)
        text += " " + RangeText(page.from.text, page.to.text);
    else if (page.timeCode == 2)
        text += " = " + page.list;
    return text;
}

// Here scale 0 means linear, unlike the AC page, where linear is 1. /LIN does not depend on the
// user's range: mode 0 with scale 0 and no user range gives "FREQ /LIN".
std::string WriteCharacteristicsFreqCommand(const FrequencyCharacteristicsData& page)
{
    std::string text = "FREQ";
    if (page.scale == 0 && page.mode != 1)
        text += " /LIN";
    if (page.mode == 0 && page.userRange == 1)
        text += " " + RangeText(page.from.text, page.to.text);
    else if (page.mode == 1)
        text += " = " + page.list;
    return text;
}

// An empty selection still gives a valid text, PRINT with its optional count, and returns before
// the blank is added.
std::string WritePrintCommand(const std::vector<SymbolRef>& selection, int n, const SymbolNamer& name)
{
    std::string text = "PRINT" + PrintCountText(n);
    if (selection.empty())
        return text;
    text += ' ';
    for (const SymbolRef& ref : selection)
        text += name(ref) + ", ";
    CutListEnd(text);
    return text;
}

std::string WriteInitCommand(const std::vector<InitialValueEntry>& entries, const SymbolNamer& name)
{
    return AssignmentList("INIT", entries, name);
}

std::string WriteModifyCommand(const std::vector<InitialValueEntry>& entries, const SymbolNamer& name)
{
    return AssignmentList("MODIFY", entries, name);
}

// A null or empty control list counts as no parameters. HOLD comes first, then the parameters in
// list order.
std::string WriteRunCommand(const std::vector<IndexedValue>* control, bool hold)
{
    std::string text = "RUN";
    const bool hasParameters = control && !control->empty();
    if (!hasParameters && !hold)
        return text;
    text += ' ';
    if (hold)
        text += "HOLD, ";
    if (hasParameters)
        for (const IndexedValue& parameter : *control) {
            // An index outside the name table is written as "?" instead of reading past the array.
            const bool known = parameter.index >= 0 && parameter.index < ControlParameterNameCount;
            text += std::string(known ? ControlParameterNames[parameter.index] : "?") + "=" +
                    parameter.value.text + ", ";
        }
    // Cutting without a check is fine here: the early return ensures that HOLD or at least one
    // parameter has left a separator.
    text.resize(text.size() - 2);
    return text;
}

std::string WriteTranCommand(const std::vector<TransformRecord>& transforms, const SymbolNamer& name)
{
    std::string text = "TRAN";
    if (transforms.empty())
        return text;
    text += ' ';
    for (const TransformRecord& transform : transforms) {
        text += transform.name + "=";
        // Without a single resolved symbol the transform is spelled from its own parts: name K,
        // response V2 and source V1 with coef set give "K=V2/V1 COEF".
        if (transform.reference.kind == skNone || transform.reference.kind == skAmbiguous)
            text += transform.response + "/" + transform.source;
        else
            text += name(transform.reference);
        if (transform.coef)
            text += " COEF";
        text += ", ";
    }
    text.resize(text.size() - 2);
    return text;
}

// n of -1 selects the semisymbolic outputs and writes SYMB; other values select the numerical ones
// and write PRINT with the count. A response with both flags thus appears in either command.
// Responses and rows are paired by index, and the loop stops at the shorter list.
std::string WriteResponseOutputCommand(const TimeResponsesData& page, int n)
{
    std::string entries;
    for (std::size_t i = 0; i < page.responses.size() && i < page.rows.size(); ++i) {
        const TimeResponse& response = page.responses[i];
        if (n == -1 ? response.semisymbolic : response.numerical)
            entries += page.rows[i] + ", ";
    }
    if (entries.empty())
        return {};
    CutListEnd(entries);
    return (n == -1 ? std::string("SYMB ") : "PRINT" + PrintCountText(n) + " ") + entries;
}

std::string WriteCharacteristicsPrintCommand(const FrequencyCharacteristicsData& page, int n)
{
    std::string entries;
    for (const std::string& row : page.rows) {
        // The negative test must precede the bit tests, since -1 has all bits set and would print
        // every form. A mask of 5 writes forms 0 and 2 of the row, each as form.row, before the
        // next row follows.
        const int mask = FormsOf(page, row);
        if (mask < 0)
            continue;
        for (int bit = 0; bit < OutputFormCount; ++bit)
            if (mask & (1 << bit))
                entries += std::string(OutputFormNames[bit]) + "." + row + ", ";
    }
    if (entries.empty())
        return {};
    CutListEnd(entries);
    return "PRINT" + PrintCountText(n) + " " + entries;
}

}  // namespace vexdesk
