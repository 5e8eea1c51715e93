// Any bytes as a problem, solved as the program solves one: parsed, built and
// run through every section, with small limits on the tables and on the
// integration steps so that one input ends in a moment. Whatever the text,
// the solve must end in a listing, never in a crash or a hang.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <ostream>
#include <streambuf>
#include <string>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "language/SectionCommands.h"
#include "solver/app/RunController.h"
#include "solver/app/SolverOptions.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace {

using namespace qor_solver;

// Takes the listing and keeps none of it.
class DiscardingBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize count) override { return count; }
};

// The run controller with the small limits: after this many progress reports
// (one per integration step or frequency point) the solve is interrupted.
class BoundedCommunicator : public CCommunicator {
public:
    static constexpr int MaxReports = 5000;
    static constexpr int64_t TableLimit = 20000;

    BoundedCommunicator(const SolverOptions* options, COutput* output, CSolverDatabase* database)
        : CCommunicator(options, output, database, nullptr)
    {
        m_tableLimit = TableLimit;
    }

    bool ReportProgress(int position, bool noConvergence) override
    {
        return ++m_reports > MaxReports || CCommunicator::ReportProgress(position, noConvergence);
    }

private:
    int m_reports = 0;
};

// SAVE and LOAD would write and read files beside the input: left out.
void DropFileCommands(CProblemInfo& problem)
{
    auto& commands = problem.commands;
    for (auto it = commands.begin(); it != commands.end();) {
        if (*it && ((*it)->kind == ckSave || (*it)->kind == ckLoad)) {
            delete *it;
            it = commands.erase(it);
        } else {
            ++it;
        }
    }
}

// The solve as the program's job does it, without the file and the banners.
void Solve(CProblemInfo& problem)
{
    if (problem.system->GetErrorCount() != 0)
        return;
    DropFileCommands(problem);
    DiscardingBuffer buffer;
    std::ostream stream(&buffer);
    COutput output(stream, false);
    const SolverOptions options;
    try {
        CSolverDatabase database(&output, &problem);
        if (!database.Build())
            return;
        BoundedCommunicator communicator(&options, &output, &database);
        communicator.Run();
    } catch (CEvalFailureException* failure) {
        delete failure;
    } catch (const std::exception&) {
        // The program lists these and ends in order.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const CParserHostScope noHost(nullptr);
    CProblemInfo* problem = ParseProblemText(std::string(reinterpret_cast<const char*>(data), size), nullptr);
    if (!problem)
        return 0;
    Solve(*problem);
    problem->SafeDelete();
    return 0;
}
