#include "matlab/OptCommand.h"

#include <locale.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "matlab/StartCommand.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"

namespace qor_mex {

namespace {

constexpr const char* InvalidArguments = "invalid arguments; try HELP qorOpt";
constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

locale_t ClassicLocale()
{
    static const locale_t locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

void PrintMessage(IMexConsole& console, const std::string& text) { console.Print("qorOpt: " + text); }

std::vector<std::string> SplitReply(const std::string& reply)
{
    std::vector<std::string> fields;
    utils::SplitString(fields, reply, ',');
    return fields;
}

// The solver refuses a command with "error", or with "error", a blank and
// the reason.
bool IsErrorReply(const std::string& reply) { return reply == "error" || reply.rfind("error ", 0) == 0; }

[[noreturn]] void ThrowRefused(const std::string& command, const std::string& reply)
{
    if (reply == "error")
        throw std::runtime_error("failed to execute command " + command);
    throw std::runtime_error(reply.substr(6));
}

// The number of fields of the command's reply. After a refusal the channel
// stays open; after a failed exchange it has closed.
std::uint32_t CountFields(CSolverChannel& channel, const char* command)
{
    const std::string reply = channel.Exchange(command);
    if (IsErrorReply(reply)) {
        channel.Detach();
        ThrowRefused(command, reply);
    }
    return static_cast<std::uint32_t>(SplitReply(reply).size());
}

std::uint32_t CountNames(SolverConnectionHandle handle, const char* command)
{
    CSolverChannel channel(handle);
    const std::uint32_t count = CountFields(channel, command);
    channel.Detach();
    return count;
}

std::string Counted(std::size_t count, const char* noun)
{
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

void Require(bool condition)
{
    if (!condition)
        throw std::runtime_error(InvalidArguments);
}

}  // namespace

std::string FormatValueList(const std::vector<double>& values)
{
    std::string text;
    char buffer[64];
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, values[i], std::chars_format::general, 17);
        if (i)
            text += ',';
        text.append(buffer, result.ptr);
    }
    return text;
}

double ParseValue(const std::string& field)
{
    const std::string text = utils::Trim(field, " \t");
    if (text.empty())
        return NotANumber;
    char* end = nullptr;
    const double value = ::strtod_l(text.c_str(), &end, ClassicLocale());
    return end == text.c_str() + text.size() ? value : NotANumber;
}

SolverConnectionHandle OptInit(const std::string& file, IMexConsole& console)
{
    SolverConnectionHandle handle = NoConnection;
    try {
        PrintMessage(console, "Loading " + file + " into Morvex\n");
        const std::string listing = utils::ChangeExtension(file.substr(0, file.find(';')), "o");
        // A device would be read without end, and a file of gigabytes taken
        // into the session's memory before the solver refused it.
        struct stat status {};
        if (::stat(file.c_str(), &status) == 0) {
            if (!S_ISREG(status.st_mode))
                throw std::runtime_error("failed to open " + file);
            if (static_cast<std::size_t>(status.st_size) > MaxProblemText)
                throw std::runtime_error(file + " is longer than 64 MiB");
        }
        const std::string text = utils::ReadWholeFile(file);
        CStdoutConsole out;
        handle = StartLocalSolver(text, listing, {true, false}, out);
    } catch (const std::exception& error) {
        PrintMessage(console, std::string("qorOptInit error: ") + error.what() + "\n");
    }
    return handle;
}

void OptExit(SolverConnectionHandle handle, IMexConsole& console)
{
    try {
        // Whatever the reply, the connection closes with the channel.
        CSolverChannel channel(handle);
        if (channel.Exchange("exit") == "error")
            throw std::runtime_error("failed to execute command exit");
    } catch (const std::exception& error) {
        PrintMessage(console, std::string("qorOptExit: ") + error.what() + "\r\n\r\n");
    }
}

std::uint32_t OptGetInputCount(SolverConnectionHandle handle) { return CountNames(handle, "getParameterNames"); }

std::uint32_t OptGetOutputCount(SolverConnectionHandle handle) { return CountNames(handle, "getOutputNames"); }

double OptEvaluateErrorNorm(SolverConnectionHandle handle, const std::vector<double>& values, IMexConsole& console)
{
    try {
        // The solver reads "nan" or "inf" as some number and would answer
        // for parameters that were never asked for.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (!std::isfinite(values[i]))
                throw std::runtime_error("parameter " + std::to_string(i + 1) + " is not a finite number");
        }
        const std::string setParameters = "setParameters " + FormatValueList(values);
        // The solver drops a connection whose line is longer than it reads.
        if (setParameters.size() > qor_utils::CBufferedSocket::MaxLineLength)
            throw std::runtime_error(std::to_string(values.size()) +
                                     " parameters make a line longer than the solver reads");
        CSolverChannel channel(handle);
        // The solver takes as many values as it has parameters and leaves
        // the rest unread: a mismatch would be a fit of other parameters.
        // The scales count them: a list of numbers, unlike one of names,
        // never reads as the refusal "error".
        const std::uint32_t parameters = CountFields(channel, "getParameterScales");
        if (values.size() != parameters) {
            channel.Detach();
            throw std::runtime_error(Counted(values.size(), "parameter") + " given, but the problem has " +
                                     std::to_string(parameters));
        }
        channel.SendOptCommand(setParameters);
        channel.SendOptCommand("run");
        const std::string reply = channel.Exchange("getErrors");
        channel.Detach();
        // A failed evaluation is refused with the solver's reason.
        if (IsErrorReply(reply))
            ThrowRefused("getErrors", reply);
        double sum = 0.0;
        for (const std::string& field : SplitReply(reply)) {
            const double error = ParseValue(field);
            sum += error * error;
        }
        return sum;
    } catch (const std::exception& error) {
        // A partial sum, or 0, would read as a good fit to the optimiser.
        PrintMessage(console, std::string("qorOptEvaluate: ") + error.what() + "\r\n\r\n");
        return NotANumber;
    }
}

std::vector<double> OptGetParameterScales(SolverConnectionHandle handle, IMexConsole& console)
{
    try {
        CSolverChannel channel(handle);
        const std::string reply = channel.Exchange("getParameterScales");
        channel.Detach();
        if (IsErrorReply(reply))
            ThrowRefused("getParameterScales", reply);
        std::vector<double> scales;
        for (const std::string& field : SplitReply(reply))
            scales.push_back(ParseValue(field));
        return scales;
    } catch (const std::exception& error) {
        // Named after this command, not the evaluation: the user called it.
        PrintMessage(console, std::string("qorOptGetParameterScales: ") + error.what() + "\r\n\r\n");
        return {};
    }
}

std::vector<MexValue> DispatchOptCommand(int nlhs, const std::vector<const IMexArray*>& arguments,
                                         IMexConsole& console)
{
    const std::size_t nrhs = arguments.size();
    Require(nrhs > 0);
    const std::string name = GetStringArgument(*arguments[0], "1nd argument");
    const auto handleArgument = [&] { return GetUint32Argument(*arguments[1], "2nd argument"); };
    if (name == "init") {
        Require(nlhs == 1 && nrhs == 2);
        return {CreateUint32Scalar(OptInit(GetStringArgument(*arguments[1], "2nd argument"), console))};
    }
    if (name == "exit") {
        Require(nrhs == 2);
        OptExit(handleArgument(), console);
        return {};
    }
    if (name == "getInputCount" || name == "getOutputCount") {
        Require(nlhs == 1 && nrhs == 2);
        const SolverConnectionHandle handle = handleArgument();
        // A count that failed ends the call with an error: no number could
        // stand for it.
        return {CreateUint32Scalar(name == "getInputCount" ? OptGetInputCount(handle) : OptGetOutputCount(handle))};
    }
    if (name == "evaluateErrorNorm") {
        Require(nlhs == 1 && nrhs == 4);
        const SolverConnectionHandle handle = handleArgument();
        const std::uint32_t count = GetUint32Argument(*arguments[3], "4nd argument");
        std::vector<double> values;
        GetDoubleVectorArgument(values, *arguments[2], count, "3nd argument");
        return {CreateDoubleScalar(OptEvaluateErrorNorm(handle, values, console))};
    }
    if (name == "getParameterScales") {
        Require(nlhs == 1 && nrhs == 2);
        return {CreateDoubleRow(OptGetParameterScales(handleArgument(), console))};
    }
    throw std::runtime_error(InvalidArguments);
}

}  // namespace qor_mex
