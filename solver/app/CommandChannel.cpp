// The solver's link to one peer: the UDP progress poll, and over TCP the
// debugger's and the optimiser's command loops.

#include "solver/app/CommandChannel.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <sstream>

#include "language/ParseResults.h"
#include "language/SectionCommands.h"
#include "solver/app/AcAnalysis.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/core/DatabaseInterfaces.h"
#include "solver/core/Output.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

// Without an address option the link is reachable from this host only.
constexpr const char* DefaultListenAddress = "127.0.0.1";
// Connect accepts a single peer and then closes the listener, so further callers in this queue are
// not served.
constexpr int ListenBacklog = 5;
constexpr int LinkFailedMessage = 9;
// Two 32-bit integers; PollProgressDatagram looks only at the second.
constexpr int PollRequestSize = 8;
// Three 32-bit integers: this size itself, the position and the no-convergence flag.
constexpr int PollReplySize = 12;

// Closer than this the desired time has been reached already.
constexpr double ReachedDistance = 1e-9;

const char* const CommandBlanks = " \r\n\t";

// Created on the first call and kept for the life of the process. The conversions take it as an
// argument, so a setlocale elsewhere cannot turn the decimal point into a comma.
locale_t ClassicLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Lowest byte first, whatever the byte order of the host: 300 (0x12C) goes out as 2C 01 00 00. The
// shifts are done on the unsigned value, so a negative number keeps its two's complement bits.
void PutInt32(unsigned char* at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(bits >> (8 * i));
}

int32_t GetInt32(const unsigned char* at)
{
    // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(at[i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

// The pointer leads into the command itself and holds only as long as the command does. Null for a
// command of neither kind, which the optimiser's loop treats as an empty parameter list.
const std::vector<OptimParameter>* ParametersOf(const IOptimCommand& command)
{
    if (const auto* transient = dynamic_cast<const COptimCommand*>(&command))
        return &transient->parameters;
    if (const auto* ac = dynamic_cast<const CAcOptimCommand*>(&command))
        return &ac->parameters;
    return nullptr;
}

// "error", a blank and the reason on one line of a bounded length.
std::string FailureReply(const std::string& reason)
{
    // The limit counts bytes. If the first byte cut off continues a character, the cut moves back
    // to that character's lead byte: with a three-byte character at 999 to 1001 the length goes
    // from 1000 to 999, and the whole character is dropped.
    constexpr std::size_t MaxReasonLength = 1000;
    std::size_t length = std::min(reason.size(), MaxReasonLength);
    // Not inside a UTF-8 sequence.
    while (length < reason.size() && length > 0 && (static_cast<unsigned char>(reason[length]) & 0xc0) == 0x80)
        --length;
    // A line break inside the reason would end the reply early, and the peer would take the rest
    // for the answer to its next command.
    return "error " + utils::TranslateCharacters(reason.substr(0, length), "\r\n", "  ") + "\n";
}

// The count comes first so that the peer knows how many lines to read; an empty list is the single
// line "0".
std::string CountedLines(const std::vector<std::string>& lines)
{
    std::string reply = std::to_string(lines.size()) + "\n";
    for (const std::string& line : lines)
        reply += line + "\n";
    return reply;
}

}  // namespace

// ---- Text forms --------------------------------------------------------------------

double StringToDouble(const std::string& text)
{
    std::istringstream stream(text);
    // A new stream takes the global locale, which may expect a decimal comma.
    stream.imbue(std::locale::classic());
    double value = 0.0;
    stream >> value;
    return value;
}

double TextToDouble(const std::string& text) { return ::strtod_l(text.c_str(), nullptr, ClassicLocale()); }

std::string JoinNumbers(const std::vector<double>& values, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i ? separator : std::string()) + utils::ToString(values[i]);
    return text;
}

std::string JoinTexts(const std::vector<std::string>& texts, const std::string& separator)
{
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i)
        text += (i ? separator : std::string()) + texts[i];
    return text;
}

// A field that does not read as a number becomes 0 and keeps its place, so the numbers after it
// still meet their own parameters in setParameters.
std::vector<double> ParseNumberList(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    utils::SplitString(fields, text, separator);
    std::vector<double> values;
    for (const std::string& field : fields)
        values.push_back(StringToDouble(field));
    return values;
}

PeerCommand SplitCommand(const std::string& line)
{
    // The raw line is cut before anything is trimmed: "set x 5" with a carriage return behind it
    // gives "set" and "x 5". A line that begins with a blank gives an empty word, which both
    // command loops answer with "error".
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos)
        return {utils::Trim(line, CommandBlanks), {}};
    return {utils::Trim(line.substr(0, blank), CommandBlanks), utils::Trim(line.substr(blank + 1), CommandBlanks)};
}

ErrorSummary ComputeErrors(const std::vector<double>& desired, const std::vector<double>& weights,
                           const std::vector<double>& recorded)
{
    ErrorSummary summary;
    double sum = 0.0;
    const std::size_t count = std::min({desired.size(), weights.size(), recorded.size()});
    for (std::size_t i = 0; i < count; ++i) {
        double e = recorded[i] - desired[i];
        // Dividing by a desired value at or near 0 would blow the error up, so there the plain
        // difference stands.
        if (std::fabs(desired[i]) > 1e-9)
            e /= std::fabs(desired[i]);
        // A weight of 0 means that none was given and acts as 1; it does not switch the output
        // off.
        if (weights[i] != 0.0)
            e *= weights[i];
        summary.errors.push_back(e);
        sum += e * e;
    }
    // The root of the plain sum of squares, not divided by the count: errors of 3 and 4 give 5.
    summary.norm = std::sqrt(sum);
    return summary;
}

// ---- Opening the link ----------------------------------------------------------------

bool CCommunicator::IsConnected() { return m_connected; }

bool CCommunicator::IsDatagramOpen() { return m_datagramOpen; }

// Without communication only the UDP socket of the progress poll is opened; with it, one TCP peer
// is accepted into m_stream for the command loops. A failure is reported but not thrown, and the
// flag of that link is left unset, so later calls have to go by IsConnected or IsDatagramOpen.
void CCommunicator::Connect(bool communication, int port, COutput* output)
{
    const std::string address =
        m_options && !m_options->address.empty() ? m_options->address : std::string(DefaultListenAddress);
    const auto reportFailure = [&](bool withCode) {
        // The code is read before anything else is called, since writing the message could itself
        // replace the last socket error.
        const int code = qor_utils::GetLastSocketError();
        if (!output)
            return;
        output->WriteMessage(LinkFailedMessage).Arg(qor_utils::GetSocketErrorText(code));
        if (withCode)
            output->WriteText("error no: " + std::to_string(code) + ", socket port: " + std::to_string(port) + "\n");
    };
    if (!communication) {
        if (m_datagram.Create(port, qor_utils::SocketType::Datagram, address))
            m_datagramOpen = true;
        else
            reportFailure(true);
        return;
    }
    qor_utils::CSocket listener;
    // The chain stops at the first call that fails, so the error reported is that call's own.
    if (!listener.Create(port, qor_utils::SocketType::Stream, address) || !listener.Listen(ListenBacklog) ||
        !listener.Accept(m_stream)) {
        reportFailure(false);
        return;
    }
    // The accepted connection has its own socket in m_stream and goes on without the listener.
    listener.Close();
    m_connected = true;
    // The new peer is still owed its first reply, which SendFirstReply or SendErrorOnce will give.
    m_firstReplySent = false;
}

// ---- Progress poll --------------------------------------------------------------------

bool CCommunicator::PollProgressDatagram(int position, bool noConvergence)
{
    // The stop is remembered: once a request has asked for it, each later call returns true,
    // whether or not another datagram comes in.
    if (!m_datagramOpen)
        return m_pollerStop;
    unsigned char request[PollRequestSize];
    qor_utils::SocketAddress sender;
    // A datagram of another size is no request: it is taken and not answered.
    if (m_datagram.ReceiveFromNow(request, sizeof request, sender) != PollRequestSize)
        return m_pollerStop;
    unsigned char reply[PollReplySize];
    // The integers lie at offsets 0, 4 and 8 and are written byte by byte, so neither structure
    // padding nor the host's byte order can change what the peer reads.
    PutInt32(reply, PollReplySize);
    PutInt32(reply + 4, position);
    PutInt32(reply + 8, noConvergence ? 1 : 0);
    m_datagram.SendTo(reply, sizeof reply, sender);
    // A second integer other than 0 asks the run to stop. The reply has gone out by then, so the
    // peer still gets the position for this request.
    if (GetInt32(request + 4) != 0)
        m_pollerStop = true;
    return m_pollerStop;
}

// ---- Command loops ----------------------------------------------------------------------

void CCommunicator::SendFirstReply()
{
    // The peer's first line from the solver is either this "ok" or the "error" of SendErrorOnce,
    // never both. Both command loops call this at each turn, and the flag makes all calls but the
    // first do nothing.
    if (m_firstReplySent)
        return;
    // Set before the send: if the send throws, no second first reply is tried on the broken link.
    m_firstReplySent = true;
    qor_utils::SocketSendString(m_stream, "ok\n");
}

void CCommunicator::SendErrorOnce()
{
    // For a run that fails before a command loop has greeted the peer, which would otherwise go on
    // waiting for its first line. After a first reply it does nothing.
    if (!m_connected || m_firstReplySent)
        return;
    m_firstReplySent = true;
    try {
        qor_utils::SocketSendString(m_stream, "error\n");
    } catch (const qor_utils::socket_error&) {
        // The peer has gone; nothing is waiting for the reply.
    }
}

double CCommunicator::DebugCommandLoop(ICommDataInterface& data, COutput& output, bool finished)
{
    // While an optimisation is active its peer is not asked here: the same call records outputs
    // and returns the distance to the next desired time.
    if (m_activeOptimisation)
        return OutputsAtDesiredTimes(data, output, finished);
    if (!m_connected)
        return -1.0;
    try {
        for (;;) {
            SendFirstReply();
            const PeerCommand command = SplitCommand(m_stream.ReadLine());
            const std::string& word = command.word;
            std::string reply;
            if (word == "exit") {
                qor_utils::SocketSendString(m_stream, "0.0\n");
                return -1.0;
            } else if (word == "run" || word == "step" || word == "iter") {
                // Once the run is finished there is nothing to resume: the peer is told -1.0 and
                // the loop stays open, so that it can still read values and lists until it sends
                // "exit".
                qor_utils::SocketSendString(m_stream, finished ? "-1.0\n" : "0.0\n");
                if (finished)
                    continue;
                if (word == "step")
                    return StopAfterStep;
                if (word == "iter")
                    return StopAfterIteration;
                if (command.argument.empty())
                    return 0.0;
                // A time that is not above 0, or text that reads as 0, resumes nothing. The reply
                // to "run" has been sent already, so the loop goes straight to the next command
                // without a second one.
                const double t = TextToDouble(command.argument);
                if (t > 0.0)
                    return t;
                continue;
            } else if (word == "debug") {
                reply = "yes\n";
            } else if (word == "get" || word == "getw") {
                // UnsetValue marks a name that has no value to give. "get" and "getw" fetch the
                // same value and differ only in how the number is written.
                const double value = data.GetValueByName(command.argument);
                if (value == UnsetValue)
                    reply = "error\n";
                else
                    reply = (word == "get" ? FormatNumber(value) : utils::ToString(value)) + "\n";
            } else if (word == "set") {
                std::vector<std::string> fields;
                // The peers expect no reply to a malformed set.
                if (utils::SplitString(fields, command.argument, ' ') != 2)
                    continue;
                output.WriteText("setting " + fields[0] + " to " + fields[1] + "\n");
                bool set = false;
                // Only a whole finite number is a value; nan would pass
                // through every later comparison unnoticed.
                char* end = nullptr;
                // The end pointer shows whether the whole field was used: "5k" stops at the k and
                // is refused, and 1e999 overflows to infinity and fails the finite test.
                const double value = ::strtod_l(fields[1].c_str(), &end, ClassicLocale());
                if (std::isfinite(value) && end != fields[1].c_str() && *end == '\0') {
                    // Caught here, a refused value costs only an "error" reply; let through to the
                    // outer handler it would end the dialogue and let the run go on.
                    try {
                        set = data.SetValueByName(fields[0], value);
                    } catch (const std::runtime_error&) {
                        // The reason is not sent.
                    }
                }
                // The peer gets back its own text, not the number written anew.
                reply = set ? fields[1] + "\n" : "error\n";
            } else if (word == "varlist") {
                reply = CountedLines(data.GetVariableNames());
            } else if (word == "primaries") {
                reply = CountedLines(data.GetPrimaries());
            } else if (word == "stat") {
                // Sent as it comes: unlike the other replies, it has no line end added here.
                reply = data.GetStatisticsText();
            } else {
                reply = "error\n";
            }
            qor_utils::SocketSendString(m_stream, reply);
        }
    } catch (const std::exception&) {
        // The peer has gone or the line could not be served: run freely.
        return 0.0;
    }
}

double CCommunicator::EvaluateOptimOutput(ICommDataInterface& data, const DesiredOutput& output)
{
    // Each case without a goal or an expression yields 0 rather than being skipped, because the
    // recorded outputs are matched to the desired ones by position.
    if (!output.goal)
        return 0.0;
    if (const SourceValue* value = output.goal->GetGoalValue())
        return value->expression < 0 ? 0.0 : data.EvaluateExpression(value->expression, 0);
    if (const SymbolRef* variable = output.goal->GetGoalVariable()) {
        // A goal that is a variable is read through the current AC analysis, and is 0 when there
        // is none.
        const Instruction reference = data.ResolveIdentifier(*variable, 0);
        return AcGoalValue({reference.kind, reference.value, *variable, 0, UnsetValue});
    }
    return 0.0;
}

double CCommunicator::AcGoalValue(const DesiredVariable& variable)
{
    // The previous value is given as 0, so a phase is not continued from the frequency before.
    return m_currentAc ? m_currentAc->ValueOf(variable, 0.0) : 0.0;
}

double CCommunicator::OutputsAtDesiredTimes(ICommDataInterface& data, COutput&, bool finished)
{
    // Nothing is recorded at the end of the run; outputs whose time was not reached stay missing
    // from the list.
    if (finished)
        return 0.0;
    const auto count = static_cast<int32_t>(m_desiredOutputs.size());
    for (;;) {
        // k is the number, counted from 1, of the output that the run was heading for, and 0 right
        // after "run". With desired times 1 and 3 from time 0, the first call records nothing and
        // returns 1; the call at time 1 records the first output and returns 2; the call at time 3
        // records the second and returns NoFurtherOutput.
        const int32_t k = m_nextDesiredOutput;
        if (k > 0 && k <= count)
            m_recordedOutputs.push_back(EvaluateOptimOutput(data, m_desiredOutputs[static_cast<std::size_t>(k - 1)]));
        if (k >= count) {
            // Past the last: a further call records nothing more.
            m_nextDesiredOutput = count + 1;
            return NoFurtherOutput;
        }
        m_nextDesiredOutput = k + 1;
        const double d =
            m_desiredOutputs[static_cast<std::size_t>(k)].argument - data.GetIndependentVariableValueRef();
        // A next time that is already reached or passed is not returned: the loop turns again and
        // records that output from the same solution, so two outputs at one time are both taken in
        // one call.
        if (d >= ReachedDistance)
            return d;
    }
}

// Returns true on "run", for the caller to carry out one evaluation and then come back for its
// results, and false when the dialogue is over.
bool CCommunicator::OptimisationCommandLoop(ICommDataInterface& data, COutput& output, const IOptimCommand& command)
{
    // Only the address is kept, and it stays set while an evaluation runs, which is how
    // DebugCommandLoop knows to record outputs. The command must therefore live until this returns
    // false.
    m_activeOptimisation = &command;
    static const std::vector<OptimParameter> none;
    const std::vector<OptimParameter>* found = ParametersOf(command);
    const std::vector<OptimParameter>& parameters = found ? *found : none;
    // 0 stands for a parameter without a scale; the callers then leave its value unscaled.
    const auto scaleOf = [&data](const OptimParameter& parameter) {
        return parameter.scale.expression < 0 ? 0.0 : data.EvaluateExpression(parameter.scale.expression, 0);
    };
    try {
        for (;;) {
            SendFirstReply();
            const PeerCommand line = SplitCommand(m_stream.ReadLine());
            const std::string& word = line.word;
            std::string reply;
            if (word == "exit") {
                qor_utils::SocketSendString(m_stream, "ok\n");
                break;
            } else if (word == "run") {
                // Answers that the evaluation starts, not that it succeeded; the peer learns the
                // outcome from a later getOutputs or getErrors.
                qor_utils::SocketSendString(m_stream, "ok\n");
                ++m_evaluationCount;
                // Outputs, position and failure texts are all cleared before each evaluation,
                // otherwise results of the last one would mix with the new ones.
                m_nextDesiredOutput = 0;
                output.WriteText("Evaluation #" + std::to_string(m_evaluationCount) + "\n");
                m_recordedOutputs.clear();
                m_evaluationFailure.clear();
                m_unreachedGoal.clear();
                return true;
            } else if ((word == "getOutputs" || word == "getErrors") && !m_evaluationFailure.empty()) {
                // The outputs of a failed evaluation would read as a result.
                reply = FailureReply(m_evaluationFailure);
            } else if ((word == "getOutputs" || word == "getErrors") && !m_unreachedGoal.empty()) {
                if (word == "getErrors")
                    output.WriteText("Error norm is undefined\n");
                reply = FailureReply(m_unreachedGoal);
            } else if (word == "getOutputs") {
                reply = JoinNumbers(m_recordedOutputs, ",") + "\n";
            } else if (word == "getErrors") {
                std::vector<double> desired;
                std::vector<double> weights;
                for (const DesiredOutput& goal : m_desiredOutputs) {
                    desired.push_back(goal.target);
                    weights.push_back(goal.weight);
                }
                // Goals and records are paired by position; an evaluation that recorded fewer
                // outputs gives fewer errors than there are goals.
                const ErrorSummary summary = ComputeErrors(desired, weights, m_recordedOutputs);
                output.WriteText("Error norm is " + utils::ToString(summary.norm) + "\n");
                reply = JoinNumbers(summary.errors, ",") + "\n";
            } else if (word == "getIndependentValues" || word == "getDesired") {
                std::vector<double> values;
                for (const DesiredOutput& goal : m_desiredOutputs)
                    values.push_back(word == "getDesired" ? goal.target : goal.argument);
                reply = JoinNumbers(values, ",") + "\n";
            } else if (word == "getParameters" || word == "getParameterScales") {
                std::vector<double> values;
                for (const OptimParameter& parameter : parameters) {
                    if (word == "getParameters") {
                        // The value as the database holds it, not divided by its scale.
                        values.push_back(data.GetParameter(parameter.parameter));
                    } else {
                        const double scale = scaleOf(parameter);
                        values.push_back(scale == 0.0 ? 1.0 : scale);
                    }
                }
                reply = JoinNumbers(values, ",") + "\n";
            } else if (word == "getParameterNames") {
                std::vector<std::string> names;
                for (const OptimParameter& parameter : parameters)
                    names.push_back(data.GetEntityName(parameter.parameter));
                reply = JoinTexts(names, ",") + "\n";
            } else if (word == "getOutputNames") {
                const CProblemInfo* problem = data.GetProblem();
                std::vector<std::string> names;
                for (const DesiredOutput& goal : m_desiredOutputs) {
                    // An output without a goal sends an empty name, so that the names stay in step
                    // with the other lists.
                    std::string name;
                    if (goal.goal)
                        goal.goal->GetName(name, problem ? problem->system : nullptr);
                    names.push_back(name);
                }
                reply = JoinTexts(names, ",") + "\n";
            } else if (word == "setParameters") {
                std::vector<double> values = ParseNumberList(line.argument, ',');
                // Numbers beyond the last parameter are ignored, and parameters without a number
                // keep their value.
                const std::size_t count = std::min(values.size(), parameters.size());
                for (std::size_t i = 0; i < count; ++i) {
                    // A value of 0.5 with a scale of 1000 is set as 500. All scales are evaluated
                    // before the first parameter is set, since a scale is an expression and might
                    // change with a parameter already moved.
                    const double scale = scaleOf(parameters[i]);
                    if (scale != 0.0)
                        values[i] *= scale;
                }
                output.WriteText("Setting parameters to " + JoinNumbers(values, ",") + "\n");
                for (std::size_t i = 0; i < count; ++i)
                    data.SetParameter(parameters[i].parameter, values[i]);
                reply = "ok\n";
            } else {
                reply = "error\n";
            }
            qor_utils::SocketSendString(m_stream, reply);
        }
    } catch (const std::exception&) {
        // The peer has gone or the line could not be served: stop.
    }
    // Later runs of the problem list their tables again.
    m_activeOptimisation = nullptr;
    return false;
}

}  // namespace qor_solver
