// The debugger program on the real solver, driven through its test hook on
// a virtual display, and vexdesk's Debug starting it.

#include "utils/Process.h"
#include "vexdesk/shell/tests/EndToEnd.h"
#include "vexdesk/shell/tests/PlotAnswer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using vexdesk_e2e::AskUntil;
using vexdesk_e2e::CChild;
using vexdesk_e2e::CIsolatedFolders;
using vexdesk_e2e::Contains;
using vexdesk_e2e::CopyExample;
using vexdesk_e2e::ParsePlot;
using vexdesk_e2e::ParentOf;
using vexdesk_e2e::PlotAnswer;

// The processes whose command line holds every part; their ids. A child
// between its fork and its exec still carries its parent's command line: it
// is the parent's, not a process of its own.
std::vector<pid_t> FindProcesses(const std::vector<std::string>& parts)
{
    // The matches are gathered first, since the parent test below needs the full list to compare
    // with.
    std::vector<pid_t> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Under /proc the folders of processes have all-digit names; entries such as "self" or
        // "meminfo" are passed over, so std::stoi below meets digits only.
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        // A process may end between the listing and this read. The text then stays empty, which
        // counts as no match rather than as an error.
        std::ifstream file(entry.path() / "cmdline");
        std::stringstream text;
        text << file.rdbuf();
        std::string line = text.str();
        // The kernel separates the arguments with zero bytes. As spaces they give one readable
        // line, in which each part is looked for as a plain substring, not as a whole argument.
        for (char& c : line)
            c = c == '\0' ? ' ' : c;
        // Kernel threads and zombies have an empty command line; starting from false keeps them
        // out even when no parts are given.
        bool all = !line.empty();
        for (const std::string& part : parts)
            all = all && Contains(line, part);
        if (all)
            found.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    // Drops each match whose parent matched too. If 500 and its freshly forked child 501 both
    // carry the line, 501 has the parent 500 in the list and goes, which leaves 500 alone. Callers
    // that expect exactly one process rely on this.
    std::vector<pid_t> own;
    for (const pid_t id : found)
        if (std::find(found.begin(), found.end(), ParentOf(id)) == found.end())
            own.push_back(id);
    return own;
}

// Reads the state letter from /proc. A zombie, "State: Z (zombie)", has ended and only waits for
// its parent to collect it, so it counts as gone; so does an id without a status file, where the
// loop body never runs.
bool Alive(pid_t id)
{
    std::ifstream status("/proc/" + std::to_string(id) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("State:"))
            return !Contains(line, "Z");
    return false;
}

// Takes one session from the start through two steps and a run to the end, then a step too many
// and the close. Each stage checks the hook's "state" answer, so the order of the commands
// matters: the expected times build on the steps before them.
TEST(DebuggerEndToEnd, StepsRunsToTheEndAndClosesTheSolver)
{
    // The skip returns from the test before any folder or process has been made.
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    // Declared before the program and therefore destroyed after it: the folders outlast the
    // process that works in them.
    CIsolatedFolders folders;
    const fs::path work = CopyExample(folders);
    const std::string problem = (work / "rc_lowpass.prb").string();

    // As vexdesk starts it.
    CChild program;
    // What follows DEBUGGER_PROGRAM reaches the dialog as its arguments, the solver's path first.
    ASSERT_TRUE(program.Start(vexdesk_e2e::OnVirtualDisplay(
        {DEBUGGER_PROGRAM, SOLVER_PROGRAM, problem, "-o", (work / "rc_lowpass.o").string(), "-m",
         std::string(MORVEX_SOURCE_DIR) + "/examples", "--debug"})));
    // The window can answer before the solver has reached its first time, so the state is polled,
    // 200 times at 50 ms or about ten seconds. The assertions below look for the text again, and a
    // wait that ran out fails there with the answer printed.
    const std::string first = AskUntil([&] { return program.Ask("state"); }, "\"time\":\"time = 1e-07\"", 200,
                                       std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(first, "\"Variables\":[[\"in\",\"0\"],[\"out\",\"0\"],[\"I.E1\",\"0\"]")) << first;
    ASSERT_TRUE(Contains(first, "\"time\":\"time = 1e-07\"")) << first;
    ASSERT_TRUE(Contains(first, "\"Statistics\":[[\"Steps\",")) << first;
    // The command above gives no -c or -p option; the search expects them on the solver's own
    // line. The id is kept for the check after the close, when the solver can no longer be looked
    // up by a live debugger.
    const std::vector<pid_t> solvers = FindProcesses({problem, "-c", "-p"});
    ASSERT_EQ(solvers.size(), 1u);

    // The first step only starts the solution; the second moves the time.
    ASSERT_EQ(program.Ask("cmd 301"), "ok");
    ASSERT_EQ(program.Ask("cmd 301"), "ok");
    const std::string stepped = program.Ask("state");
    EXPECT_TRUE(Contains(stepped, "\"time\":\"time = 3.23607e-07\"")) << stepped;

    // Rows count from 0: in the first answer row 0 is "in" and row 1 is "out", so "out" has to
    // head the User Vars.
    ASSERT_EQ(program.Ask("activate 1002 1"), "ok");
    EXPECT_TRUE(Contains(program.Ask("state"), "\"User Vars\":[[\"out\","));

    // The "ok" only says that the command was taken. The run may still be going, hence the wait
    // for "running" to turn false.
    ASSERT_EQ(program.Ask("cmd 302"), "ok");
    const std::string idle =
        AskUntil([&] { return program.Ask("state"); }, "\"running\":false", 200, std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(idle, "\"runToolbar\":{\"I\":true,\"S\":true,\"R\":true,\"X\":false,")) << idle;
    // The run went to the end: the pages show it at once, and the status says so.
    EXPECT_TRUE(Contains(idle, "\"time\":\"time = 0.01\"")) << idle;
    EXPECT_TRUE(Contains(idle, "\"runStatus\":\"The run has ended.\"")) << idle;
    // The same sentence is looked for twice, as the reported status and as the text of control
    // 1013, so that the two cannot drift apart.
    EXPECT_TRUE(Contains(idle, "\"1013\":{\"text\":\"The run has ended.\"")) << idle;
    // A further step is refused and shows the last time.
    ASSERT_EQ(program.Ask("cmd 301"), "ok");
    const std::string end = program.Ask("state");
    EXPECT_TRUE(Contains(end, "\"time\":\"time = 0.01\"")) << end;
    EXPECT_TRUE(Contains(end, "\"runStatus\":\"The run has ended.\"")) << end;
    // The refusal is told by the status alone; a message box here would hold up the close that
    // follows.
    EXPECT_TRUE(Contains(end, "\"boxes\":[]")) << end;

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    // Asked once, without a wait: by the time the debugger has exited, its solver must have ended
    // as well.
    EXPECT_FALSE(Alive(solvers[0]));
}

// The README's command, typed in the user's folder: every path in it is taken
// from there, though the solver runs in its own folder.
TEST(DebuggerEndToEnd, RelativePathsAreTakenFromTheStartFolder)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    // The problem goes into this folder and its submodels into "lib" below it, so the problem's
    // path and the -m folder are put to the test separately.
    const fs::path top = folders.Folder("top");
    fs::create_directories(top / "lib");
    fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/ladder.prb", top / "ladder.prb");
    for (const char* file : {"ladder.mod", "rcstage.mod", "parts.cat"})
        fs::copy_file(std::string(MORVEX_SOURCE_DIR) + "/examples/" + file, top / "lib" / file);
    const std::string solver = fs::relative(SOLVER_PROGRAM, top).string();
    // A bare program name could be searched for on PATH instead of in the start folder; the slash
    // makes sure that the relative path itself is tried.
    ASSERT_TRUE(Contains(solver, "/")) << solver;

    CChild program;
    // The last argument of Start is the folder the program starts in, the one all the relative
    // paths are meant from.
    ASSERT_TRUE(program.Start(
        vexdesk_e2e::OnVirtualDisplay({DEBUGGER_PROGRAM, solver, "ladder.prb", "-o", "ladder.o", "-m", "lib"}),
        top.string()));
    // The pages are filled once the solver has read the problem and its submodels.
    const std::string first =
        AskUntil([&] { return program.Ask("state"); }, "\"Variables\":[[\"", 200, std::chrono::milliseconds(50));
    // The filled page alone is not enough: no box and an empty status show that the reading also
    // raised no complaint.
    ASSERT_TRUE(Contains(first, "\"boxes\":[]")) << first;
    ASSERT_TRUE(Contains(first, "\"runStatus\":\"\"")) << first;
    ASSERT_EQ(program.Ask("cmd 302"), "ok");
    // 400 polls at 50 ms allow the run about twenty seconds.
    const std::string end = AskUntil([&] { return program.Ask("state"); }, "\"runStatus\":\"The run has ended.\"",
                                     400, std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(end, "\"time\":\"time = 0.005\"")) << end;
    EXPECT_TRUE(Contains(end, "\"running\":false")) << end;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
    // Both places are checked. Had "ladder.o" been passed on unchanged, the solver would have
    // written it into its own folder, beside SOLVER_PROGRAM.
    EXPECT_TRUE(fs::is_regular_file(top / "ladder.o"));
    EXPECT_FALSE(fs::exists(fs::path(SOLVER_PROGRAM).parent_path() / "ladder.o"));
}

// Panes, tabs, mode, watched and plotted variables come back on the next start.
TEST(DebuggerEndToEnd, ASecondStartRestoresTheArrangement)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = CopyExample(folders);
    const std::string problem = (work / "rc_lowpass.prb").string();
    // One command serves both starts, within the same isolated folders, so the second start can
    // find what the first one left.
    const std::vector<std::string> command = vexdesk_e2e::OnVirtualDisplay(
        {DEBUGGER_PROGRAM, SOLVER_PROGRAM, problem, "-o", (work / "rc_lowpass.o").string(), "-m",
         std::string(MORVEX_SOURCE_DIR) + "/examples", "--debug"});
    {
        // The inner block ends the first program's object before the second is made.
        CChild program;
        ASSERT_TRUE(program.Start(command));
        const std::string first = AskUntil([&] { return program.Ask("state"); }, "\"time\":\"time = 1e-07\"", 200,
                                           std::chrono::milliseconds(50));
        // The arrangement before any change. It differs from the one expected after the restart,
        // so a second start that merely showed the defaults would fail.
        EXPECT_TRUE(Contains(first, "\"panes\":{\"mode\":0,\"tabs\":[0,0,0,0],\"pressed\":[],\"shown\":[\"Variables\"]}"))
            << first;
        ASSERT_EQ(program.Ask("cmd 301"), "ok");
        ASSERT_EQ(program.Ask("cmd 301"), "ok");
        ASSERT_EQ(program.Ask("pane 0 3"), "ok");
        // Variable 1 is plotted without being asked for, the starting point for the two "plotvar"
        // commands below.
        EXPECT_TRUE(Contains(program.Ask("state"), "\"plot\":{\"shown\":[1],\"message\":\"\",\"commonY\":false,"
                                                   "\"multipleY\":false,\"toolbar\":true,"));
        // The command switches a variable on or off: from [1], 2 is added and then 1 is taken out,
        // which leaves the [2] expected after the restart.
        ASSERT_EQ(program.Ask("plotvar 2"), "ok");
        ASSERT_EQ(program.Ask("plotvar 1"), "ok");
        ASSERT_EQ(program.Ask("cmd 305"), "ok");
        // Mode 1 is passed through on the way to mode 2, which shows that the one replaces the
        // other: only a single button is pressed in the end.
        EXPECT_TRUE(Contains(program.Ask("state"), "\"mode\":1,"));
        ASSERT_EQ(program.Ask("cmd 304"), "ok");
        ASSERT_EQ(program.Ask("pane 1 4"), "ok");
        const std::string tiled = program.Ask("state");
        // Pane 0 has tab 3 and pane 1 tab 4, hence [3,4,0,0]; with two panes in view both page
        // names are listed.
        EXPECT_TRUE(Contains(tiled, "\"panes\":{\"mode\":2,\"tabs\":[3,4,0,0],\"pressed\":[\"Tile verticaly\"],"
                                    "\"shown\":[\"Plots\",\"User Vars\"]}"))
            << tiled;
        // Two watched variables rather than one, so that their order is tested along with their
        // names.
        ASSERT_EQ(program.Ask("activate 1002 0"), "ok");
        ASSERT_EQ(program.Ask("activate 1002 1"), "ok");
        ASSERT_EQ(program.Ask("close"), "ok");
        // The first program must be gone before the second start reads what it left behind.
        EXPECT_EQ(program.Wait(), 0);
    }
    CChild program;
    ASSERT_TRUE(program.Start(command));
    const std::string again = AskUntil([&] { return program.Ask("state"); }, "\"time\":\"time = 1e-07\"", 200,
                                       std::chrono::milliseconds(50));
    EXPECT_TRUE(Contains(again, "\"panes\":{\"mode\":2,\"tabs\":[3,4,0,0],\"pressed\":[\"Tile verticaly\"],"
                                "\"shown\":[\"Plots\",\"User Vars\"]}"))
        << again;
    // The names come from the earlier session but the values from the new run, which stands at its
    // first time, where both are 0.
    EXPECT_TRUE(Contains(again, "\"User Vars\":[[\"in\",\"0\"],[\"out\",\"0\"]]")) << again;
    // The choice of variable 2 is back although this run has no curve yet; the message and the
    // choice are independent.
    EXPECT_TRUE(Contains(again, "\"plot\":{\"shown\":[2],\"message\":\"There is nothing to plot\"")) << again;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// The Plots page after stepping and a run: ticks along the axes and the
// curve; a dragged rectangle zooms, a right click returns to the full view.
TEST(DebuggerEndToEnd, ThePlotsPageDrawsZoomsAndReturnsToTheFullView)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = CopyExample(folders);
    CChild program;
    ASSERT_TRUE(program.Start(vexdesk_e2e::OnVirtualDisplay(
        {DEBUGGER_PROGRAM, SOLVER_PROGRAM, (work / "rc_lowpass.prb").string(), "-o", (work / "rc_lowpass.o").string(),
         "-m", std::string(MORVEX_SOURCE_DIR) + "/examples", "--debug"})));
    // The answer is not used: the call only holds the test until the solver stands at its first
    // time.
    AskUntil([&] { return program.Ask("state"); }, "\"time\":\"time = 1e-07\"", 200, std::chrono::milliseconds(50));
    ASSERT_EQ(program.Ask("pane 0 3"), "ok");
    // Before the first step the page has to say why it is empty instead of drawing bare axes.
    EXPECT_TRUE(Contains(program.Ask("plot"), "\"message\":\"There is nothing to plot\"")) << program.Ask("plot");
    // Steps first and then a run, so that the samples of both end up in one curve.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(program.Ask("cmd 301"), "ok");
    ASSERT_EQ(program.Ask("cmd 302"), "ok");
    const std::string idle =
        AskUntil([&] { return program.Ask("state"); }, "\"running\":false", 400, std::chrono::milliseconds(50));
    ASSERT_TRUE(Contains(idle, "\"runStatus\":\"The run has ended.\"")) << idle;

    const std::string drawn = program.Ask("plot");
    PlotAnswer full;
    ASSERT_TRUE(ParsePlot(drawn, full)) << drawn;
    EXPECT_TRUE(Contains(drawn, "\"message\":\"\"")) << drawn;
    // Without a zoom the time axis begins at the first solved time and ends at the last, with no
    // margin, so exact equality is expected.
    EXPECT_EQ(full.xMin, 1e-07);
    EXPECT_EQ(full.xMax, 0.01);
    std::smatch ticks;
    // The pair holds the tick counts of the two axes; at least three on each rule out an axis with
    // nothing but its ends marked.
    ASSERT_TRUE(std::regex_search(drawn, ticks, std::regex(R"("ticks":\[(\d+),(\d+)\])"))) << drawn;
    EXPECT_GE(std::stoi(ticks[1]), 3) << drawn;
    EXPECT_GE(std::stoi(ticks[2]), 3) << drawn;
    std::smatch ink;
    const std::string state = program.Ask("state");
    ASSERT_TRUE(std::regex_search(state, ink, std::regex(R"("curvePixels":(\d+))"))) << state;
    // A curve across the whole width colours at least one pixel in each column. With the area from
    // 100 to 500, more than 400 coloured pixels are needed, so a few stray dots do not pass.
    EXPECT_GT(std::stoi(ink[1]), full.right - full.left) << state;

    // A rectangle over the middle half narrows the time.
    const PlotAnswer zoomed = vexdesk_e2e::DragOverMiddleHalf(program, full);
    EXPECT_EQ(zoomed.zoom, 1);
    EXPECT_GT(zoomed.xMin, full.xMin);
    EXPECT_LT(zoomed.xMax, full.xMax);

    // The right button: the whole run again.
    EXPECT_EQ(program.Ask("mouse rightclick " + std::to_string((full.left + full.right) / 2) + " " +
                          std::to_string((full.top + full.bottom) / 2)),
              "ok");
    PlotAnswer back;
    const std::string afterClick = program.Ask("plot");
    ASSERT_TRUE(ParsePlot(afterClick, back)) << afterClick;
    // The return to the full view counts on from 1 to 2 instead of taking the zoom back, while the
    // time range is exactly the earlier one.
    EXPECT_EQ(back.zoom, 2);
    EXPECT_EQ(back.xMin, full.xMin);
    EXPECT_EQ(back.xMax, full.xMax);

    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

// When the dialog's Start fails, main returns its exit code without showing the window or entering
// the event loop. Nothing is asked of the program here; it has to end by itself, and it needs no
// virtual display.
TEST(DebuggerEndToEnd, AProblemTheSolverRefusesEndsTheStart)
{
    CIsolatedFolders folders;
    const fs::path work = folders.Folder("models");
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the solver opens it.
    std::ofstream(work / "broken.prb") << "*SYSTEM;\nR1 a, = ;\n*END;\n";
    CChild program;
    // Off screen: the program ends within moments.
    ASSERT_TRUE(program.Start({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", DEBUGGER_PROGRAM, SOLVER_PROGRAM,
                               (work / "broken.prb").string(), "-o", (work / "broken.o").string(), "--debug"}));
    // The limit is a minute in milliseconds, so a start that hangs fails the test instead of
    // blocking it.
    EXPECT_EQ(program.Wait(60000), 1);
    // A refused problem must not leave its solver running.
    EXPECT_TRUE(FindProcesses({(work / "broken.prb").string(), "-c"}).empty());
}

// With no arguments there is no solver to start. The test hook has to answer while the modal box
// is open, as the box is both read and dismissed through it.
TEST(DebuggerEndToEnd, AnEmptyCommandLineShowsTheAboutBoxFirst)
{
    CIsolatedFolders folders;
    CChild program;
    // Off screen, for the exit code as above.
    ASSERT_TRUE(program.Start({"/usr/bin/env", "QT_QPA_PLATFORM=offscreen", DEBUGGER_PROGRAM}));
    const std::string about = program.Ask("state");
    // Template 100 is IDD_ABOUTBOX, and 1005 in the next check is IDC_ABOUT_VERSION. That check
    // spells the version out, so it changes together with DebuggerVersion.
    EXPECT_TRUE(Contains(about, "\"title\":\"About Morvex Debugger\",\"template\":100,\"modal\":true")) << about;
    EXPECT_TRUE(Contains(about, "\"1005\":{\"text\":\"Morvex Debugger v3.6.7\"")) << about;
    EXPECT_TRUE(Contains(about, "\"boxes\":[]")) << about;
    ASSERT_EQ(program.Ask("press 1"), "ok");
    // Dismissing the box ends the program, and the exit code is 1 because no session took place.
    EXPECT_EQ(program.Wait(), 1);
}

// Follows the chain from vexdesk to the debugger to the solver by process ids, then ends it from
// the far end and checks that vexdesk carries on. The kills stand in for a user who closes the
// debugger.
TEST(DebuggerEndToEnd, VexdeskDebugStartsTheDebugger)
{
    if (!vexdesk_e2e::HaveVirtualDisplay())
        GTEST_SKIP() << vexdesk_e2e::kNoVirtualDisplay;
    CIsolatedFolders folders;
    const fs::path work = CopyExample(folders);
    const std::string problem = (work / "rc_lowpass.prb").string();

    CChild program;
    ASSERT_TRUE(vexdesk_e2e::StartVexdesk(program, {problem}));
    const std::string opened = program.Ask("state");
    ASSERT_TRUE(Contains(opened, "{\"title\":\"rc_lowpass.prb\",\"kind\":1,\"active\":true}")) << opened;
    ASSERT_EQ(program.Ask("cmd 6158"), "ok");
    // The debugger shares vexdesk's input: nothing is asked until it has gone.
    std::vector<pid_t> debuggers;
    // Up to 300 looks at 50 ms, about fifteen seconds, stopping at the first find.
    for (int i = 0; i < 300 && debuggers.empty(); ++i) {
        // The problem's path is on vexdesk's command line too; the debugger's program path tells
        // the two apart.
        debuggers = FindProcesses({DEBUGGER_PROGRAM, problem});
        if (debuggers.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(debuggers.size(), 1u);
    std::vector<pid_t> solvers;
    // The solver is the debugger's child and appears later, so it gets a wait of its own.
    for (int i = 0; i < 300 && solvers.empty(); ++i) {
        solvers = FindProcesses({problem, "-c", "-p"});
        if (solvers.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(solvers.size(), 1u);
    // The solver first, so that none is left without its debugger.
    ::kill(solvers[0], SIGTERM);
    // A killed solver can remain a zombie until its parent collects it; Alive counts that as gone,
    // so the wait does not depend on the debugger's tidying up.
    for (int i = 0; i < 300 && Alive(solvers[0]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(debuggers[0], SIGTERM);
    for (int i = 0; i < 300 && Alive(debuggers[0]); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Once the debugger has gone, vexdesk takes the listing: a window, or,
    // as the killed solver may have left it empty, a box naming it. Starting
    // the solver did not fail.
    const std::string state =
        AskUntil([&] { return program.Ask("state"); }, "rc_lowpass.o", 300, std::chrono::milliseconds(50));
    // The title "rc_lowpass.prb" does not contain "rc_lowpass.o", so the open problem alone cannot
    // satisfy this.
    EXPECT_TRUE(Contains(state, "rc_lowpass.o")) << state;
    EXPECT_FALSE(Contains(state, "Failed to run solver")) << state;
    ASSERT_EQ(program.Ask("close"), "ok");
    EXPECT_EQ(program.Wait(), 0);
}

}  // namespace
