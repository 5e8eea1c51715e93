#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "solver/core/DatabaseInterfaces.h"
#include "utils/StringUtils.h"

namespace qor_solver {

// Number texts of the listings and of the peers' replies. They are built
// here, never by the stream, so no locale can change them.

// 0 and magnitudes in [0.01, 100]: up to 4 decimals ("12.5", "100", "0").
// Otherwise 3 significant decimals and a three-digit exponent ("1.005e+002",
// "9e-003"). Infinite and undefined values as a stream writes them ("inf",
// "-inf", "nan", "-nan").
std::string FormatNumber(double v);
// One table number: " 1.234568e+004" or "-2.500000e-003" (14 characters,
// always three exponent digits), one more blank in front with leadingBlank.
// UnsetValue gives "N/A" centred in 15 characters. A value that is not finite is written as
// " inf", "-inf" or " nan" padded to the same width.
std::string FormatColumnNumber(double v, bool leadingBlank);
// A blank and the text centred in 14 characters (cut to 14 when longer).
std::string CenterInField(const std::string& text);
// Right-aligned in the width, padded on the left; a longer number is not cut.
std::string FormatFixedWidth(int64_t value, int width, char fill);
// Drops trailing "0"s and a "." left last; a text of zeros only is kept.
std::string TrimTrailingZeros(const std::string& text);
// Local date and time through strftime.
std::string FormatCurrentTime(const std::string& format);
// The text that the debugger's "stat" command sends.
std::string FormatIntegrationStatistics(const IntegrationStatistics& statistics);

// The first `limit` of count names joined by ", ", and the rest counted
// ("a, b and 9998 more"): a report on a large system stays readable and
// small. nameOf(i) gives name i; only those listed are asked for.
std::string JoinNamesCounted(std::size_t count, const std::function<std::string(std::size_t)>& nameOf,
                             std::size_t limit);

// Whether the parsed problem behind the database asks for the listing option;
// false without a problem.
bool HasListOption(IHeaderInterface& header, int option);

// Texts of operator functions and response requests; entry is an
// operator-function entry of the database. The name is "?" when it has none.
std::string OperatorFunctionName(ITfInterface& header, int entry);
std::string DescribeOperatorFunction(ITfInterface& header, int entry);
std::string DescribeResponse(ITfInterface& header, const ResponseRequest& request);

// What the sparse linear solvers write their dumps through.
class ISLEOutputInterface {
public:
    virtual ~ISLEOutputInterface() = default;
    virtual void WriteText(const std::string& text) = 0;
    virtual void WriteComplex(double re, double im) = 0;
    virtual void WriteNumber(double value, bool leadingBlank) = 0;
};

class IOutputInterface : public ISLEOutputInterface {
public:
    virtual void WriteSeparator() = 0;
    virtual void WriteFormattedNumber(double value) = 0;
    virtual void WriteColumnGap() = 0;
    virtual void WriteCentered(const std::string& text) = 0;
    virtual void WriteName(IHeaderInterface& header, Instruction reference) = 0;
    virtual void WriteIndexedName(IHeaderInterface& header, const DesiredVariable& variable) = 0;
    // values holds n points of m = values.size() / n values each: point i is
    // values[i*m ..] when byRow is set, else values[j*n + i] for column j.
    virtual void WriteResponseTable(int width, std::vector<double>& values, double start, double end, int n,
                                    bool freeValues, bool byRow) = 0;
    virtual utils::Formatter WriteMessage(int number) = 0;
    // A failure, listed and counted as an error.
    virtual void WriteError(const std::string& text) = 0;
    // A doubt about what is listed, on a line of its own, counted as a warning.
    virtual void WriteWarning(const std::string& text) = 0;
    virtual void BeginResponseTable(std::vector<double>* store, double start, double step, int count,
                                    bool linear) = 0;
    virtual void RestartResponseTable(double value) = 0;
    virtual void WriteTableHeading(IHeaderInterface& header, const std::vector<DesiredVariable>& desired,
                                   bool withX, bool withStatistics, const std::string& title) = 0;
    virtual void WriteTableEnd(int width, bool withRanges, const IntegrationStatistics* statistics) = 0;
    virtual void WriteResponseHeader(const std::vector<ResponseRequest>& requests, ITfInterface& header,
                                     const std::string& title) = 0;
    virtual void WriteResponsePoint(int width, bool withX, double x, const std::vector<double>& values) = 0;
    // solved: the point is a solution of the equations, not a start from
    // given values. judged: its values are checked for substitutes; a row
    // whose values were formed without one needs no check.
    virtual void WritePointFromInterface(bool withX, INonlinearInterface& source,
                                         const std::vector<DesiredVariable>& desired, bool solved = true,
                                         bool judged = true) = 0;
    virtual void InitColumnRanges(int n) = 0;
    virtual void ResetResponseTable() = 0;

    // What is written while held (messages, errors, warnings and all other
    // text): kept aside in order, neither listed nor counted, so that a
    // trial leaves in the listing only what its caller decides.
    struct HeldMessages {
        std::string text;
        int errors = 0;
        int warnings = 0;
    };
    // Holds into held from now on; a message still pending goes where the
    // ones before it went. Null ends the hold, putting back the scope's (that
    // of the innermost CHeldMessages in force), or none outside any: an
    // attempt held and ended so within a scope leaves the scope's hold in
    // force. Returns the hold it ends: one hold nests in another by putting
    // that back when it ends.
    virtual HeldMessages* Hold(HeldMessages* held) = 0;
    // Makes held the hold that ending one puts back; returns the one before.
    virtual HeldMessages* Scope(HeldMessages* held) = 0;
    // Lists and counts what was held, as if written now (into the hold in
    // force, where there is one).
    virtual void Release(const HeldMessages& held) = 0;
};

// Holds back what a trial writes (evaluations whose failure only rejects the
// trial) until its result decides: dropped with its counts unless Keep() is
// called, or the trial leaves by an exception, whose report it may be; kept,
// it goes where the trial's messages would have gone.
class CHeldMessages {
public:
    explicit CHeldMessages(IOutputInterface* output)
        : m_output(output),
          m_outer(output ? output->Hold(&m_held) : nullptr),
          m_scope(output ? output->Scope(&m_held) : nullptr),
          m_exceptions(std::uncaught_exceptions())
    {
    }
    ~CHeldMessages();
    CHeldMessages(const CHeldMessages&) = delete;
    CHeldMessages& operator=(const CHeldMessages&) = delete;
    void Keep() { m_keep = true; }

private:
    IOutputInterface::HeldMessages m_held;
    IOutputInterface* m_output;
    IOutputInterface::HeldMessages* m_outer;
    IOutputInterface::HeldMessages* m_scope;
    int m_exceptions;
    bool m_keep = false;
};

// The listing cannot be written (a full disk): the job ends, not only its run.
class listing_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The result listing, plain text or HTML. A listing message is held as the
// pending line until the next output, so a caller can fill its placeholders
// through the Formatter it gets back. In HTML every text written is escaped:
// the writer's own font tags are the only markup.
class COutput : public IOutputInterface {
public:
    COutput(std::ostream& stream, bool html);
    // Writes a pending message, without a line end.
    ~COutput() override;
    COutput(const COutput&) = delete;
    COutput& operator=(const COutput&) = delete;

    void WriteText(const std::string& text) override;
    void WriteComplex(double re, double im) override;
    void WriteNumber(double value, bool leadingBlank) override;
    void WriteSeparator() override;
    void WriteFormattedNumber(double value) override;
    void WriteColumnGap() override;
    void WriteCentered(const std::string& text) override;
    void WriteName(IHeaderInterface& header, Instruction reference) override;
    void WriteIndexedName(IHeaderInterface& header, const DesiredVariable& variable) override;
    void WriteResponseTable(int width, std::vector<double>& values, double start, double end, int n,
                            bool freeValues, bool byRow) override;
    // Counts a warning (0 to 10) or an error (11 and above).
    utils::Formatter WriteMessage(int number) override;
    // "!Error: " and the text on a line of its own, counted as an error: a
    // failure that ends a run or refuses a statement.
    void WriteError(const std::string& text) override;
    // "?Warning: " and the text on a line of its own, counted as a warning.
    void WriteWarning(const std::string& text) override;
    // A warning line of its own wording (its marker and line end included),
    // written as it stands and counted like a warning of the message table.
    void WriteWarningText(const std::string& text);
    void BeginResponseTable(std::vector<double>* store, double start, double step, int count,
                            bool linear) override;
    void RestartResponseTable(double value) override;
    void WriteTableHeading(IHeaderInterface& header, const std::vector<DesiredVariable>& desired, bool withX,
                           bool withStatistics, const std::string& title) override;
    void WriteTableEnd(int width, bool withRanges, const IntegrationStatistics* statistics) override;
    void WriteResponseHeader(const std::vector<ResponseRequest>& requests, ITfInterface& header,
                             const std::string& title) override;
    void WriteResponsePoint(int width, bool withX, double x, const std::vector<double>& values) override;
    void WritePointFromInterface(bool withX, INonlinearInterface& source,
                                 const std::vector<DesiredVariable>& desired, bool solved = true,
                                 bool judged = true) override;
    // The table's rows rest on these substitutes: each site is warned of
    // once, at the table's end.
    void NoteSubstitutedValues(std::vector<SubstitutedValue> found);
    // No value was found after the last point received, up to x: the print
    // points before x (through x as well with through set) are passed over,
    // neither listed nor counted, and the next point received is listed at
    // the print points up to it as it stands, without interpolation. The
    // passed points.
    std::vector<double> PassPrintPoints(double x, bool through);
    // The print point the next row is listed at; infinity where every point
    // received is listed.
    double NextPrintPoint() const;
    // The rows the current table has listed.
    int32_t ListedRowCount() const { return m_pointCount; }
    void InitColumnRanges(int n) override;
    void ResetResponseTable() override;
    HeldMessages* Hold(HeldMessages* held) override;
    HeldMessages* Scope(HeldMessages* held) override;
    void Release(const HeldMessages& held) override;

    // The input text, each line indented by one blank, in gray in HTML.
    // [omitFrom, omitTo) is left out (the local submodel declarations up to
    // the start of the main system's body); omitFrom -1 leaves out nothing.
    // Nothing is written when the file cannot be read.
    void EchoInput(const std::string& path, int omitFrom = -1, int omitTo = -1);

    int GetErrorCount() const { return m_errorCount; }
    int GetWarningCount() const { return m_warningCount; }

private:
    class RowWrapper;

    // Writes the pending message with its line end.
    void FlushPending();
    // The pending message as written: in HTML escaped and in its colour.
    std::string MarkedPending() const;
    // The first failed write throws listing_error; later writes are dropped,
    // so the job can still end in order.
    void Write(const std::string& text);
    void WriteTableRow(int width, bool withX, double x, const std::vector<double>& values);
    void WriteInterpolatedRows(int width, double x, const std::vector<double>& values);
    void UpdateColumnRange(std::size_t column, double value);

    // The warnings of the substituted values that the table's points read,
    // each instruction once, listed at the table's end.
    std::vector<std::string> m_substitutions;
    std::set<int32_t> m_substitutedAt;
    void WriteSubstitutions();
    // The counts that a message adds to: the hold's while one is in force.
    int& Errors() { return m_held ? m_held->errors : m_errorCount; }
    int& Warnings() { return m_held ? m_held->warnings : m_warningCount; }
    std::string m_pending;
    const char* m_pendingColour = "";
    bool m_linear = false;
    std::ostream* m_stream;
    int m_errorCount = 0;
    int m_warningCount = 0;
    double m_printStep = 0.0;
    int32_t m_pointCount = 0;
    double m_startValue = 0.0;
    double m_lastValue = 0.0;
    std::vector<double> m_lastValues;
    std::vector<double>* m_store = nullptr;
    std::vector<double> m_minima;
    std::vector<double> m_maxima;
    bool m_html;
    bool m_writeFailed = false;
    HeldMessages* m_held = nullptr;
    HeldMessages* m_scope = nullptr;
};

}  // namespace qor_solver
