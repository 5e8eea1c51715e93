#include "solver/core/Output.h"

#include <limits>
#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "language/ParseResults.h"
#include "solver/core/SolverMessages.h"
#include "solver/core/SolverUtils.h"
#include "utils/TextFile.h"

namespace qor_solver {

namespace {

constexpr int kColumnWidth = 15;
constexpr int kFieldWidth = 14;

std::string ToText(int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string ToChars(double v, std::chars_format format, int precision)
{
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, format, precision);
    return std::string(buffer, result.ptr);
}

// "1.5e+02" -> "1.5e+002": the exponent after its sign, written with at
// least three digits whatever the platform's own habit.
std::string WithThreeExponentDigits(const std::string& text)
{
    const std::size_t e = text.find('e');
    if (e == std::string::npos || e + 2 > text.size())
        return text;
    int exponent = 0;
    const char* first = text.data() + e + 2;
    std::from_chars(first, text.data() + text.size(), exponent);
    return text.substr(0, e + 2) + FormatFixedWidth(exponent, 3, '0');
}

// A text from the problem or a message, made to read as text in the HTML
// listing: a "<" of "time<tau" would open a tag that hides what follows.
std::string EscapeHtml(const std::string& text)
{
    if (text.find_first_of("<>&") == std::string::npos)
        return text;
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8 + 8);
    for (const char c : text) {
        switch (c) {
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '&': escaped += "&amp;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

std::string NameOrQuestionMark(const std::string& name)
{
    return name.empty() ? std::string("?") : name;
}

// The listing names items through the parsed problem that the database
// was built from.
const CSystemInfo* MainSystem(IHeaderInterface& header)
{
    const CProblemInfo* problem = header.GetProblem();
    return problem ? problem->system : nullptr;
}

std::string MainSystemName(IHeaderInterface& header)
{
    const CSystemInfo* system = MainSystem(header);
    return system ? system->GetName() : std::string();
}

// Empty when the symbol has no name.
std::string SymbolName(IHeaderInterface& header, const SymbolRef& symbol)
{
    const CSystemInfo* system = MainSystem(header);
    return system ? system->GetSymbolName(symbol, true, "") : std::string();
}

std::string SymbolDescription(IHeaderInterface& header, const SymbolRef& symbol)
{
    const CSystemInfo* system = MainSystem(header);
    return system ? system->GetSymbolDescription(symbol) : std::string();
}

const OperatorFunctionRecord* OperatorFunctionOf(ITfInterface& header, int entry)
{
    const CSystemInfo* system = MainSystem(header);
    return system ? system->GetOperatorFunction(header.GetEntityEntryAt(entry).symbol) : nullptr;
}

struct MessageClassText {
    const char* colour;
    const char* marker;
    const char* severity;
};

MessageClassText TextOfClass(SolverMessageClass c)
{
    switch (c) {
    case SolverMessageClass::Warning:
        return {"green", "?", "Warning: "};
    case SolverMessageClass::Error:
        return {"red", "!", "Error: "};
    case SolverMessageClass::RunTimeError:
        break;
    }
    return {"red", "!", "Run-time error: "};
}

}  // namespace

bool HasListOption(IHeaderInterface& header, int option)
{
    const CProblemInfo* problem = header.GetProblem();
    return problem && problem->HasListOption(option);
}

std::string OperatorFunctionName(ITfInterface& header, int entry)
{
    return NameOrQuestionMark(SymbolName(header, header.GetEntityEntryAt(entry).symbol));
}

std::string FormatFixedWidth(int64_t value, int width, char fill)
{
    std::string text = ToText(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), fill);
    return text;
}

std::string TrimTrailingZeros(const std::string& text)
{
    const std::size_t last = text.find_last_not_of('0');
    if (last == std::string::npos)
        return text;
    std::string result = text.substr(0, last + 1);
    if (result.back() == '.')
        result.pop_back();
    return result;
}

std::string FormatNumber(double v)
{
    const double a = std::fabs(v);
    if (v == 0.0 || (a >= 0.01 && a <= 100.0))
        return TrimTrailingZeros(ToChars(v, std::chars_format::fixed, 4));
    const std::string text = ToChars(v, std::chars_format::scientific, 3);
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    return TrimTrailingZeros(text.substr(0, e)) + WithThreeExponentDigits(text).substr(e);
}

std::string FormatColumnNumber(double v, bool leadingBlank)
{
    // Already a whole column.
    if (v == UnsetValue)
        return CenterInField("N/A");
    // A NaN's sign bit means nothing (0/0 sets it on common hardware).
    std::string text = std::isnan(v) ? std::string("nan") : ToChars(v, std::chars_format::scientific, 6);
    // Signs line up: the blank goes where a minus sign would stand (so -0
    // keeps its sign and its width).
    if (text.front() != '-')
        text.insert(0, 1, ' ');
    if (text.find('e') == std::string::npos)
        text.resize(kFieldWidth, ' ');  // infinite or undefined
    else
        text = WithThreeExponentDigits(text);
    if (leadingBlank)
        text.insert(0, 1, ' ');
    return text;
}

std::string CenterInField(const std::string& text)
{
    if (text.size() >= static_cast<std::size_t>(kFieldWidth))
        return ' ' + text.substr(0, kFieldWidth);
    const std::size_t padding = kFieldWidth - text.size();
    const std::size_t left = padding / 2;
    return std::string(1 + left, ' ') + text + std::string(padding - left, ' ');
}

std::string JoinNamesCounted(std::size_t count, const std::function<std::string(std::size_t)>& nameOf,
                             std::size_t limit)
{
    std::string text;
    const std::size_t shown = std::min(count, limit);
    for (std::size_t i = 0; i < shown; ++i)
        text += (i ? ", " : "") + nameOf(i);
    if (shown < count)
        text += " and " + std::to_string(count - shown) + " more";
    return text;
}

std::string FormatCurrentTime(const std::string& format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[200];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, length);
}

std::string FormatIntegrationStatistics(const IntegrationStatistics& statistics)
{
    std::string orders;
    for (std::size_t i = 0; i < statistics.stepsPerOrder.size(); ++i)
        orders += (i ? ":" : "") + ToText(statistics.stepsPerOrder[i]);
    // The count of steps below the minimal step stands where the listing's
    // statistics line puts it, on a line of its own even at 0: the debugger
    // keeps one row per line from the first reply on.
    return "Steps:" + ToText(statistics.steps) + "\nRejected:" + ToText(statistics.rejected) +
           "\nIterations:" + ToText(statistics.iterations) + "\nIterations:" + ToText(statistics.iterations) +
           "\nSteps below the minimal step:" + ToText(statistics.belowMinimal) + "\nOrders:" + orders + "\nIterations in this step:" + ToText(statistics.iterationsInStep) +
           "\nRelative error in this iteration:" + FormatNumber(statistics.relativeError) +
           "\nStep:" + FormatNumber(statistics.step) + "\nOrder:" + ToText(statistics.order) + "\n\n";
}

std::string DescribeOperatorFunction(ITfInterface& header, int entry)
{
    std::string text = OperatorFunctionName(header, entry) + "=";
    const OperatorFunctionRecord* function = OperatorFunctionOf(header, entry);
    if (!function)
        return text + "?/?";
    if (function->transferBlock.HasKind())
        return text + NameOrQuestionMark(SymbolName(header, function->transferBlock));
    // The response over its stimulus; without a response, the response to the initial state.
    text += function->output.HasKind() ? NameOrQuestionMark(SymbolName(header, function->output)) : std::string("INIT");
    return text + "/" + NameOrQuestionMark(SymbolName(header, function->input));
}

std::string DescribeResponse(ITfInterface& header, const ResponseRequest& request)
{
    std::string text;
    if (request.inputKind == 37)
        text = NameOrQuestionMark(SymbolName(header, header.GetBlock(request.block).symbol)) + ".";
    else if (request.inputKind == 59)
        text = "STEP.";
    const bool hasFirst = request.first != -1;
    const bool hasSecond = request.second != -1;
    if (hasFirst)
        text += OperatorFunctionName(header, request.first);
    if (hasSecond) {
        if (hasFirst)
            text += " + ";
        text += OperatorFunctionName(header, request.second);
    }
    text += " (";
    if (hasFirst)
        text += DescribeOperatorFunction(header, request.first);
    if (hasSecond) {
        if (hasFirst)
            text += ", ";
        text += DescribeOperatorFunction(header, request.second);
    }
    return text + ")";
}

// Breaks a table row into lines of width / 15 columns; with an X column a
// continuation line starts with an empty column under it.
class COutput::RowWrapper {
public:
    RowWrapper(COutput& output, int width, bool withGap)
        : m_output(output), m_columnsPerLine(width / kColumnWidth), m_withGap(withGap)
    {
    }

    // Called before every column, the X column included.
    void Next()
    {
        if (m_count > 0 && m_count >= m_columnsPerLine) {
            m_output.WriteText("\n");
            m_count = 0;
            if (m_withGap) {
                m_output.WriteColumnGap();
                m_count = 1;
            }
        }
        ++m_count;
    }

private:
    COutput& m_output;
    int m_columnsPerLine;
    bool m_withGap;
    int m_count = 0;
};

COutput::COutput(std::ostream& stream, bool html) : m_stream(&stream), m_html(html) {}

COutput::~COutput()
{
    if (m_pending.empty() || m_writeFailed)
        return;
    const std::string line = MarkedPending();
    m_stream->write(line.data(), static_cast<std::streamsize>(line.size()));
}

std::string COutput::MarkedPending() const
{
    if (!m_html)
        return m_pending;
    return std::string("<font color=") + m_pendingColour + ">" + EscapeHtml(m_pending) + "</font>\n";
}

CHeldMessages::~CHeldMessages()
{
    if (!m_output)
        return;
    // Listed here only when kept; a listing that cannot be written has
    // thrown once already and drops the rest.
    try {
        // The scope first: with none, the hold ended puts back the scope's.
        m_output->Scope(m_scope);
        m_output->Hold(m_outer);
        if (m_keep || std::uncaught_exceptions() > m_exceptions)
            m_output->Release(m_held);
    } catch (const listing_error&) {
    }
}

void COutput::Write(const std::string& text)
{
    if (m_held) {
        m_held->text += text;
        return;
    }
    if (m_writeFailed)
        return;
    errno = 0;
    m_stream->write(text.data(), static_cast<std::streamsize>(text.size()));
    if (m_stream->good())
        return;
    // An endless run must not go on computing into a listing that takes nothing.
    const int code = errno;
    m_writeFailed = true;
    throw listing_error("Cannot write the listing" + (code != 0 ? ": " + std::string(std::strerror(code)) : ""));
}

void COutput::FlushPending()
{
    if (m_pending.empty())
        return;
    const std::string line = MarkedPending();
    m_pending.clear();
    Write(line + '\n');
}

COutput::HeldMessages* COutput::Hold(HeldMessages* held)
{
    HeldMessages* const outer = m_held;
    if (!held)
        held = m_scope;
    // Ending no hold writes nothing: a destructor may end one in any case.
    if (!held && !m_held)
        return outer;
    FlushPending();
    m_held = held;
    return outer;
}

COutput::HeldMessages* COutput::Scope(HeldMessages* held)
{
    HeldMessages* const outer = m_scope;
    m_scope = held;
    return outer;
}

void COutput::Release(const HeldMessages& held)
{
    FlushPending();
    Errors() += held.errors;
    Warnings() += held.warnings;
    // Nothing held writes nothing: a listing that fails throws where a
    // text is written.
    if (!held.text.empty())
        Write(held.text);
}

void COutput::WriteText(const std::string& text)
{
    FlushPending();
    Write(m_html ? EscapeHtml(text) : text);
}

void COutput::WriteError(const std::string& text)
{
    FlushPending();
    const std::string line = "!" + FillMessage(13, text);
    ++Errors();
    Write(m_html ? "<font color=red>" + EscapeHtml(line) + "</font>\n" : line + "\n");
}

void COutput::WriteWarning(const std::string& text)
{
    FlushPending();
    ++Warnings();
    const MessageClassText classText = TextOfClass(SolverMessageClass::Warning);
    const std::string line = std::string(classText.marker) + classText.severity + text;
    Write(m_html ? std::string("<font color=") + classText.colour + ">" + EscapeHtml(line) + "</font>\n" : line + "\n");
}

void COutput::WriteWarningText(const std::string& text)
{
    FlushPending();
    ++Warnings();
    Write(m_html ? EscapeHtml(text) : text);
}

void COutput::WriteComplex(double re, double im)
{
    WriteText("(");
    WriteNumber(re, false);
    WriteText(",");
    WriteNumber(im, false);
    WriteText(")");
}

void COutput::WriteNumber(double value, bool leadingBlank)
{
    WriteText(FormatColumnNumber(value, leadingBlank));
}

void COutput::WriteSeparator()
{
    WriteText(std::string(65, '-') + "\n");
}

void COutput::WriteFormattedNumber(double value)
{
    WriteText(FormatNumber(value));
}

void COutput::WriteColumnGap()
{
    WriteText(std::string(kColumnWidth, ' '));
}

void COutput::WriteCentered(const std::string& text)
{
    WriteText(CenterInField(text));
}

void COutput::WriteName(IHeaderInterface& header, Instruction reference)
{
    WriteText(header.GetReferenceName(reference));
}

void COutput::WriteIndexedName(IHeaderInterface& header, const DesiredVariable& variable)
{
    if (variable.number != 0)
        WriteText(ToText(variable.number) + ".");
    WriteName(header, {variable.kind, variable.index});
}

utils::Formatter COutput::WriteMessage(int number)
{
    FlushPending();
    const SolverMessageClass messageClass = ClassOfSolverMessage(number);
    if (messageClass == SolverMessageClass::Warning)
        ++Warnings();
    else
        ++Errors();
    const MessageClassText classText = TextOfClass(messageClass);
    // Held as plain text while the caller fills it; marked when written.
    m_pending = std::string(classText.marker) + classText.severity + GetSolverMessage(number);
    m_pendingColour = classText.colour;
    return utils::Formatter(&m_pending);
}

void COutput::BeginResponseTable(std::vector<double>* store, double start, double step, int count, bool linear)
{
    m_store = store;
    m_startValue = start;
    m_lastValue = start;
    m_printStep = step;
    m_lastValues.assign(static_cast<std::size_t>(std::max(count, 0)), 0.0);
    m_pointCount = 0;
    m_linear = linear;
}

void COutput::RestartResponseTable(double value)
{
    m_pointCount = 0;
    m_startValue = value;
    m_lastValue = value;
}

void COutput::WriteTableHeading(IHeaderInterface& header, const std::vector<DesiredVariable>& desired, bool withX,
                                bool withStatistics, const std::string& title)
{
    const int n = static_cast<int>(desired.size());
    InitColumnRanges(n);
    if (n == 0)
        return;
    if (withStatistics) {
        WriteText("\n" + FillMessage(56, header.GetInstanceCount()) + "\n" +
                  FillMessage(57, header.GetSolvedVariableCount()) + "\n");
    }
    const std::string heading = title.empty() ? MainSystemName(header) : title;
    WriteText(std::string("\n") + (withX ? "#" : "$") + "  " + heading + "\n\n");
    if (withX) {
        const DesiredVariable x = header.GetIndependentVariable();
        WriteText("  X ...    " + NameOrQuestionMark(SymbolName(header, x.symbol)) + " ");
        // The unit follows the value kind (time 39, frequency 40): the
        // symbol kinds of the same quantities are one higher.
        if (x.kind == 39)
            WriteText("[s]");
        else if (x.kind == 40)
            WriteText("[Hz]");
        else
            WriteText(SymbolDescription(header, x.symbol));
        WriteText("\n");
    }
    for (int k = 1; k <= n; ++k) {
        const DesiredVariable& variable = desired[static_cast<std::size_t>(k - 1)];
        WriteText(" " + FormatFixedWidth(k, 2, ' ') + " ...    ");
        WriteIndexedName(header, variable);
        if (variable.value != UnsetValue) {
            WriteText(" (");
            WriteFormattedNumber(variable.value);
            WriteText(")");
        }
        WriteText(" " + SymbolDescription(header, variable.symbol) + "\n");
    }
    WriteText("\n");
    RowWrapper row(*this, header.GetLineWidth(), withX);
    if (withX) {
        row.Next();
        WriteCentered("X");
    }
    for (int k = 1; k <= n; ++k) {
        row.Next();
        WriteCentered(FormatFixedWidth(k, 2, ' '));
    }
    WriteText("\n");
}

void COutput::WriteTableEnd(int width, bool withRanges, const IntegrationStatistics* statistics)
{
    if (m_minima.empty()) {
        WriteSubstitutions();
        return;
    }
    WriteText("\n");
    // A column without a value listed has no range: N/A, and a table without
    // any no MAX and MIN rows.
    const auto open = [this](std::size_t i) { return m_minima[i] > m_maxima[i]; };
    bool listed = false;
    for (std::size_t i = 0; i < m_minima.size() && !listed; ++i)
        listed = !open(i);
    if (withRanges && listed) {
        const std::pair<const char*, const std::vector<double>*> rows[] = {{"MAX", &m_maxima}, {"MIN", &m_minima}};
        for (const auto& [label, values] : rows) {
            RowWrapper row(*this, width, true);
            row.Next();
            WriteCentered(label);
            for (std::size_t i = 0; i < values->size(); ++i) {
                row.Next();
                WriteNumber(open(i) ? UnsetValue : (*values)[i], true);
            }
            WriteText("\n");
        }
    }
    if (m_pointCount > 1) {
        WriteCentered("NP ");
        WriteText(" " + ToText(m_pointCount) + "\n");
    }
    WriteText("\n");
    if (statistics) {
        std::string counts = FillMessage(58, statistics->steps, statistics->rejected, statistics->iterations);
        if (statistics->belowMinimal > 0)
            counts += ", " + ToText(statistics->belowMinimal) + " steps below the minimal step";
        WriteText(counts + "\n");
        if (statistics->steps > 0) {
            WriteText(GetSolverMessage(59));
            WriteText("       1       2       3       4       5       6\n");
            WriteText(GetSolverMessage(60));
            for (const int64_t count : statistics->stepsPerOrder)
                WriteText(" " + FormatFixedWidth(count, 7, ' '));
            WriteText("\n");
        }
    }
    WriteSubstitutions();
    ResetResponseTable();
}

void COutput::WriteResponseHeader(const std::vector<ResponseRequest>& requests, ITfInterface& header,
                                  const std::string& title)
{
    const int n = static_cast<int>(requests.size());
    InitColumnRanges(n);
    const std::string heading = title.empty() ? MainSystemName(header) : title;
    WriteText("\n#  " + heading + "\n\n");
    WriteText("  X ...    TIME\n");
    for (int k = 1; k <= n; ++k) {
        WriteText(" " + FormatFixedWidth(k, 2, ' ') + " ...    " +
                  DescribeResponse(header, requests[static_cast<std::size_t>(k - 1)]) + "\n");
    }
    WriteText("\n");
    RowWrapper row(*this, header.GetLineWidth(), true);
    row.Next();
    WriteCentered("X");
    for (int k = 1; k <= n; ++k) {
        row.Next();
        WriteCentered(FormatFixedWidth(k, 2, ' '));
    }
    WriteText("\n");
}

void COutput::WriteResponsePoint(int width, bool withX, double x, const std::vector<double>& values)
{
    if (m_printStep == 0.0)
        WriteTableRow(width, withX, x, values);
    else
        WriteInterpolatedRows(width, x, values);
}

void COutput::WritePointFromInterface(bool withX, INonlinearInterface& source,
                                      const std::vector<DesiredVariable>& desired, bool solved, bool judged)
{
    std::vector<double> values;
    values.reserve(desired.size());
    for (const DesiredVariable& variable : desired)
        values.push_back(source.GetValueRef({variable.kind, variable.index}));
    const int width = source.GetLineWidth();
    const int32_t before = m_pointCount;
    if (m_printStep == 0.0) {
        const double x = withX ? source.GetIndependentVariableValueRef() : 0.0;
        WriteTableRow(width, withX, x, values);
    } else {
        WriteInterpolatedRows(width, source.GetIndependentVariableValueRef(), values);
    }
    // A point that gave rows: are they made from values that are not the
    // functions' own? A start from given values lists what it was given and
    // what is computed from that.
    if (m_pointCount != before && judged)
        NoteSubstitutedValues(source.FindSubstitutedValues(desired, solved));
}

void COutput::NoteSubstitutedValues(std::vector<SubstitutedValue> found)
{
    for (SubstitutedValue& substituted : found)
        if (m_substitutedAt.insert(substituted.instruction).second)
            m_substitutions.push_back(std::move(substituted.text));
}

void COutput::WriteSubstitutions()
{
    // Sites that read alike (EXP(100) + EXP(100)) are one warning.
    std::unordered_set<std::string_view> written;
    for (const std::string& text : m_substitutions)
        if (written.insert(text).second)
            WriteWarning(text);
    m_substitutions.clear();
    m_substitutedAt.clear();
}

double COutput::NextPrintPoint() const
{
    if (m_printStep == 0.0)
        return std::numeric_limits<double>::infinity();
    const auto printPoint = [this](int k) {
        return m_linear ? m_startValue + k * m_printStep : m_startValue * std::pow(m_printStep, k);
    };
    const double p = printPoint(m_pointCount);
    // Print points that do not advance are never printed.
    if (m_pointCount > 0 && !(p > printPoint(m_pointCount - 1)))
        return std::numeric_limits<double>::infinity();
    return p;
}

std::vector<double> COutput::PassPrintPoints(double x, bool through)
{
    std::vector<double> passed;
    if (m_printStep == 0.0)
        return passed;
    // Equal within rounding is reached, as WriteInterpolatedRows reads it.
    const double limit = through ? x + std::fabs(x) * 1e-14 : x - std::fabs(x) * 1e-14;
    const auto printPoint = [this](int k) {
        return m_linear ? m_startValue + k * m_printStep : m_startValue * std::pow(m_printStep, k);
    };
    for (int k = m_pointCount;; ++k) {
        const double p = printPoint(k);
        if (!(through ? p <= limit : p < limit) || (k > 0 && !(p > printPoint(k - 1))))
            break;
        passed.push_back(p);
    }
    if (m_store) {
        // A stored table keeps a place for every point: N/A where none was
        // found.
        m_store->insert(m_store->end(), passed.size() * m_lastValues.size(), UnsetValue);
        m_pointCount += static_cast<int32_t>(passed.size());
    } else {
        // The rows keep their count: the points move up instead.
        const double count = static_cast<double>(passed.size());
        m_startValue = m_linear ? m_startValue + count * m_printStep : m_startValue * std::pow(m_printStep, count);
    }
    // Each value of the next point is then its own interpolation.
    m_lastValues.clear();
    return passed;
}

void COutput::InitColumnRanges(int n)
{
    const std::size_t size = static_cast<std::size_t>(std::max(n, 0));
    // Bounds that any value moves, itself included: a column whose minimum
    // is above its maximum has had no value.
    m_minima.assign(size, std::numeric_limits<double>::infinity());
    m_maxima.assign(size, -std::numeric_limits<double>::infinity());
    m_pointCount = 0;
}

void COutput::ResetResponseTable()
{
    m_store = nullptr;
    m_printStep = 0.0;
}

void COutput::WriteResponseTable(int width, std::vector<double>& values, double start, double end, int n,
                                 bool freeValues, bool byRow)
{
    ResetResponseTable();
    // Without points there is no row to cut the values into.
    const std::size_t points = static_cast<std::size_t>(std::max(n, 0));
    const std::size_t m = points == 0 ? 0 : values.size() / points;
    InitColumnRanges(static_cast<int>(m));
    std::vector<double> row(m);
    for (std::size_t i = 0; i < points; ++i) {
        // The first point is the start itself; a one-point table has no
        // spacing to compute.
        double x = start;
        if (i != 0) {
            const double fraction = static_cast<double>(i) / static_cast<double>(points - 1);
            x = m_linear ? start + static_cast<double>(i) * (end - start) / static_cast<double>(points - 1)
                         : start * std::pow(end / start, fraction);
        }
        for (std::size_t j = 0; j < m; ++j)
            row[j] = byRow ? values[i * m + j] : values[j * points + i];
        WriteResponsePoint(width, true, x, row);
    }
    if (freeValues)
        values.clear();
}

void COutput::WriteTableRow(int width, bool withX, double x, const std::vector<double>& values)
{
    if (values.empty())
        return;
    RowWrapper row(*this, width, withX);
    if (withX) {
        row.Next();
        WriteNumber(x, true);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        row.Next();
        UpdateColumnRange(i, values[i]);
        WriteNumber(values[i], true);
    }
    ++m_pointCount;
    WriteText("\n");
}

void COutput::WriteInterpolatedRows(int width, double x, const std::vector<double>& values)
{
    // A print point equal to x within rounding is printed now, with x's own
    // values: one just past the point before, taken as the line between
    // them, listed a comparator's output jumping at it as 0.23 of its 5 V.
    const double at = x;
    x += std::fabs(x) * 1e-14;
    const auto printPoint = [this](int k) {
        return m_linear ? m_startValue + k * m_printStep : m_startValue * std::pow(m_printStep, k);
    };
    for (;;) {
        const int k = m_pointCount;
        const double p = printPoint(k);
        if (!(p <= x))
            break;
        // Print points that do not advance (a negative step, a factor not
        // above 1) would be printed forever: the table ends there instead.
        if (k > 0 && !(p > printPoint(k - 1)))
            break;
        const double t = k != 0 ? std::min(1.0, (p - m_lastValue) / (at - m_lastValue)) : 0.0;
        RowWrapper row(*this, width, true);
        if (!m_store) {
            row.Next();
            WriteNumber(p, true);
        }
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double last = i < m_lastValues.size() ? m_lastValues[i] : values[i];
            const double v = k != 0 ? last + (values[i] - last) * t : values[i];
            if (m_store) {
                m_store->push_back(v);
            } else {
                row.Next();
                UpdateColumnRange(i, v);
                WriteNumber(v, true);
            }
        }
        if (!m_store)
            WriteText("\n");
        ++m_pointCount;
    }
    m_lastValues = values;
    m_lastValue = at;
}

void COutput::UpdateColumnRange(std::size_t column, double value)
{
    if (column >= m_minima.size())
        return;
    // N/A (a point a sweep did not find) is no value.
    if (value == UnsetValue)
        return;
    if (value < m_minima[column])
        m_minima[column] = value;
    if (value > m_maxima[column])
        m_maxima[column] = value;
}

void COutput::EchoInput(const std::string& path, int omitFrom, int omitTo)
{
    // Read as the parser reads its input (text mode), so that the omitted
    // range's offsets fall on the same characters.
    utils::CTextFile file;
    if (!file.Load(path, true))
        return;
    std::string text(file.GetData(), static_cast<std::size_t>(file.GetLength()));
    FlushPending();
    if (m_html)
        Write("<FONT COLOR=GRAY>\n");
    if (omitFrom >= 0 && omitTo > omitFrom && static_cast<std::size_t>(omitFrom) < text.size()) {
        const std::size_t to = std::min(static_cast<std::size_t>(omitTo), text.size());
        text.erase(static_cast<std::size_t>(omitFrom), to - static_cast<std::size_t>(omitFrom));
    }
    const std::string lineEnd = DetectLineEnd(text);
    std::string echo = " ";
    echo.reserve(text.size() + text.size() / 16 + 2);
    if (lineEnd.empty()) {
        echo += text;
    } else {
        std::size_t position = 0;
        for (;;) {
            const std::size_t found = text.find(lineEnd, position);
            if (found == std::string::npos) {
                echo.append(text, position, std::string::npos);
                break;
            }
            echo.append(text, position, found - position);
            echo += "\n ";
            position = found + lineEnd.size();
        }
    }
    WriteText(echo + "\n");
    if (m_html)
        Write("</FONT>\n");
}

}  // namespace qor_solver
