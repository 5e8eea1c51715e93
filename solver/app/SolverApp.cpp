/*
 * Takes one problem file from reading to result code: it loads the text, parses it, echoes it,
 * lists the parser's messages, builds the database and hands the commands to a communicator.
 * Trouble on the way travels as an exception to the handlers of Solve, which list what is not
 * listed yet. The totals and the exit banner follow on those paths too. The start banner must come
 * first, since it takes the time that the exit banner measures from.
 */
#include "solver/app/SolverApp.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <new>
#include <sstream>
#include <stdexcept>

#include "language/ErrorProcessor.h"
#include "language/InputDevice.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "language/ParserHost.h"
#include "language/SolverHost.h"
#include "solver/app/ProgressSink.h"
#include "solver/app/RunController.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SolverMessages.h"
#include "solver/core/SolverUtils.h"
#include "solver/core/StopRequest.h"
#include "utils/FileUtils.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"

namespace qor_solver {

namespace {

std::string CurrentBannerDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return FormatBannerDate(local);
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

// Ends the problem's life when the solve leaves, whichever way.
struct ProblemDeleter {
    void operator()(CProblemInfo* problem) const { problem->SafeDelete(); }
};

// The local submodel declarations, from the keyword of the first one up to
// the start of the main system's body, are left out of the echo. A
// declaration's range starts at its name.
void EchoProblem(COutput& output, const std::string& path, const std::string& text, const CSystemInfo& system)
{
    if (system.localSubmodelDeclarations.empty()) {
        output.EchoInput(path);
        return;
    }
    static const std::string keyword = "DEFMAC";
    // The clamp keeps the offset inside the text, so the backward scan below reads only characters
    // that exist.
    int from = std::clamp(system.localSubmodelDeclarations[0]->position.from, 0, static_cast<int>(text.size()));
    int before = from;
    // Steps back over the white space between keyword and name. With "DEFMAC  abc" at the start of
    // the text the name is at 8, before stops at 6 and keywordStart becomes 0, so the cut takes
    // the keyword along. If another word stands there, the cut starts at the name.
    while (before > 0 && std::isspace(static_cast<unsigned char>(text[static_cast<std::size_t>(before - 1)])))
        --before;
    const int keywordStart = before - static_cast<int>(keyword.size());
    if (keywordStart >= 0 &&
        utils::EqualsNoCase(text.substr(static_cast<std::size_t>(keywordStart), keyword.size()), keyword))
        from = keywordStart;
    output.EchoInput(path, from, system.bodyPosition.from);
}

// Until the run controller takes over, only the window's Cancel can stop
// the solve: a poller is answered from the run's progress reports.
class CCancelButton final : public IStopRequest {
public:
    explicit CCancelButton(const CProgressChannel* progress) : m_progress(progress) {}
    void CheckStop() override
    {
        // A hidden window cannot cancel: its interrupt flag is ignored, as is a null channel.
        if (m_progress && !m_progress->IsHidden() && m_progress->interrupt)
            throw qor_utils::user_interrupt();
    }

private:
    const CProgressChannel* m_progress;
};

// A folder opens but holds no text, which leaves no error number.
std::string DescribeInputFailure(const std::string& path, int code)
{
    std::error_code ignored;
    if (code == 0 && std::filesystem::is_directory(path, ignored))
        code = EISDIR;
    return code != 0 ? utils::GetSystemErrorText(code) : std::string("the file cannot be read");
}

}  // namespace

std::string FormatBannerDate(const std::tm& time)
{
    // The classic locale keeps the month name in English whatever the global locale is. The day
    // goes through a plain number because %d would pad it: day 5 prints as 5, not 05.
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream << std::put_time(&time, "%B ") << time.tm_mday << std::put_time(&time, ", %Y at %H:%M:%S");
    return stream.str();
}

// Gives three lines: the heading with line number and severity, the source line after "!", and the
// carets under the faulty part. For a message at column 4 with the range 4 to 7, the last line is
// one blank for the "!", four for the text before it, then "^^^".
std::string FormatParseMessage(const char* text, int length, const MessageRecord& message)
{
    std::string lines = GetSolverMessage(0) + " " + std::to_string(message.position.line) + ": ";
    lines += SeverityOfCode(message.code) == SeverityWarning ? "Warning: " : "Error: ";
    lines += message.text + "\n";

    const int at = std::clamp(message.position.from, 0, std::max(length, 0));
    const int lineStart = FindLineStart(text, at);
    const int lineEnd = FindLineEnd(text, at);
    const std::string sourceLine(text + lineStart, static_cast<std::size_t>(std::max(lineEnd - lineStart, 0)));
    lines += "!" + sourceLine + "\n";

    // Limited to the length of the line, so the loop below never indexes past its end.
    const std::size_t column =
        std::min(static_cast<std::size_t>(std::max(message.position.column, 0)), sourceLine.size());
    std::string marks = " ";
    // White space is copied as it stands, so a tab before the fault shifts the carets just as it
    // shifts the source line.
    for (std::size_t i = 0; i < column; ++i)
        marks += IsWhiteSpace(sourceLine[i]) ? sourceLine[i] : ' ';
    // An empty range still gets one caret.
    marks.append(static_cast<std::size_t>(std::max(message.position.to - message.position.from, 1)), '^');
    lines += marks + "\n";
    return lines;
}

CSolver::CSolver(const SolverOptions& options, std::ostream& stream, std::string programFolder,
                 CProgressChannel* progress)
    : m_options(options),
      m_programFolder(std::move(programFolder)),
      m_output(std::make_unique<COutput>(stream, options.html)),
      m_progress(progress)
{
    if (!options.models.empty())
        m_modelFolders = SplitModelFolders(options.models);
}

CSolver::~CSolver() = default;

void CSolver::WriteStartBanner()
{
    // A steady clock, so setting the system time during a solve does not distort the elapsed time.
    m_start = std::chrono::steady_clock::now();
    m_output->WriteText(FillMessage(42, CurrentBannerDate()) + "\n\n");
}

void CSolver::WriteExitBanner()
{
    const std::chrono::duration<float> elapsed = std::chrono::steady_clock::now() - m_start;
    const std::string date = CurrentBannerDate();
    m_output->WriteText(FillMessage(43, elapsed.count()) + "\n" + FillMessage(44, date) + "\n");
}

int CSolver::Solve()
{
    int result = jrSuccess;
    bool inputMissing = false;
    // Declared outside the try block because the totals after the handlers still read the parser's
    // counts from it.
    std::unique_ptr<CProblemInfo, ProblemDeleter> problem;
    CSolverHost host(m_modelFolders);
    CParserHostScope hostScope(&host);
    CCancelButton cancel(m_progress);
    const CStopRequestScope stopScope(&cancel);
    try {
        WriteStartBanner();
        utils::CTextFile file;
        // Cleared so that a number left by an earlier call is not taken for the reason of this
        // failure.
        errno = 0;
        if (!file.Load(m_options.input, true)) {
            inputMissing = true;
            m_inputFailure = DescribeInputFailure(m_options.input, errno);
            throw std::runtime_error("Cannot open input file");
        }
        CMemoryInputDevice device(std::string(file.GetData(), static_cast<std::size_t>(file.GetLength())),
                                  m_options.input.c_str());
        // The device holds its own copy; the file's is not kept through the parse.
        FreeTextBuffer(file);
        // Refers to the device's copy; the message offsets below count into this same text.
        const std::string& text = device.GetText();
        CMorvexParser parser(&device);
        problem.reset(parser.ParseProblem());
        CSystemInfo& system = *problem->system;
        // Echoed before the messages are checked, so a problem with errors is listed too.
        EchoProblem(*m_output, m_options.input, text, system);

        if (!system.messages.empty()) {
            m_output->WriteMessage(system.HasErrors() ? 12 : 2);
            for (const MessageRecord& message : system.messages)
                m_output->WriteText(FormatParseMessage(text.c_str(), static_cast<int>(text.size()), message));
            // Warnings alone let the solve go on. The empty exception text tells the handler that
            // the errors are already listed and nothing is to be added.
            if (system.GetErrorCount() != 0) {
                result = jrInputErrors;
                throw std::runtime_error("");
            }
        }

        CSolverDatabase database(m_output.get(), problem.get());
        if (!database.Build()) {
            result = jrRunErrors;
            throw std::runtime_error("");
        }
        // The communicator does not own the database, which is declared earlier and so outlives
        // it.
        std::unique_ptr<CCommunicator> communicator =
            CreateCommunicator(&m_options, m_output.get(), &database, m_progress);
        communicator->Run();
    } catch (CEvalFailureException* failure) {
        // Its report is already in the listing.
        delete failure;
    } catch (const qor_utils::user_interrupt&) {
        m_output->WriteText("\n\n *** " + GetSolverMessage(62) + " ***\n\n");
    } catch (const listing_error& error) {
        // Nothing more reaches the listing.
        m_listingFailure = error.what();
        // Set here because the error count does not show a listing that broke off.
        result = jrFailure;
    } catch (const std::bad_alloc&) {
        m_output->WriteError("Not enough memory for the problem");
    } catch (const std::exception& error) {
        // Every failure is counted, so none ends as a success.
        if (*error.what() != '\0') {
            if (inputMissing)
                m_output->WriteText("!" + FillMessage(13, error.what()) + "\n");
            else
                m_output->WriteError(error.what());
        }
    }

    try {
        // Null when loading or parsing threw; then there are no totals to give.
        if (problem) {
            const CSystemInfo& system = *problem->system;
            m_output->WriteText("\n" +
                                FillMessage(45, m_output->GetErrorCount() + system.GetErrorCount(),
                                            m_output->GetWarningCount() + system.GetWarningCount()) +
                                "\n");
        }
        WriteExitBanner();
    } catch (const listing_error& error) {
        m_listingFailure = error.what();
        result = jrFailure;
    }
    // Released here, while the parser host is still in place: the host is declared later and would
    // otherwise be destroyed first.
    problem.reset();

    // A result set on the way wins over the counts below.
    if (result != jrSuccess)
        return result;
    // A job that could not read its input did nothing: no success.
    if (inputMissing)
        return jrFailure;
    // Errors rank above warnings: one error and three warnings return jrRunErrors.
    if (m_output->GetErrorCount() > 0)
        return jrRunErrors;
    if (m_output->GetWarningCount() > 0)
        return jrWarnings;
    return jrSuccess;
}

}  // namespace qor_solver
