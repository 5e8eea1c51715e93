#include "solver/app/Worker.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "solver/app/ProgressSink.h"
#include "solver/app/SolverApp.h"
#include "utils/tests/TempFolderTest.h"

using namespace qor_solver;

namespace {

// What a window would be told, in order.
class EventSink : public IProgressSink {
public:
    void ShowStatus(int, const std::string&) override {}
    void ShowPercent(int) override {}
    void ReportOutputFailure(const std::string& path) override { events.push_back("output failure " + path); }
    void JobFinished() override { events.push_back("finished"); }

    std::vector<std::string> events;
};

class Worker : public TempFolderTest {};

// The window closes exactly once whichever way the job ends.
TEST_F(Worker, TellsTheWindowHowTheJobEnded)
{
    std::ofstream(Path("p.prb")) << "*SYSTEM;\nE1 a = 1;\nR1 a = 1k;\n*END;\n";
    SolverOptions options;
    options.input = Path("p.prb");
    options.output = Path("p.o");
    {
        EventSink sink;
        CProgressChannel channel(&sink);
        CSolverWorker worker;
        worker.Start(options, "", channel);
        EXPECT_EQ(worker.Join(), jrSuccess);
        EXPECT_EQ(sink.events, (std::vector<std::string>{"finished"}));
    }
    {
        options.output = Path("missing/p.o");
        EventSink sink;
        CProgressChannel channel(&sink);
        EXPECT_EQ(RunSolverJob(options, "", channel), jrFailure);
        EXPECT_EQ(sink.events, (std::vector<std::string>{"output failure " + options.output}));
    }
}

}  // namespace
