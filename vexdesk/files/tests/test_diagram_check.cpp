// The Diagram column's check: the diagram beside a problem generates its
// text or not, whatever line ends the file was written with.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <QObject>

#include "diagram/Diagram.h"
#include "diagram/Library.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "platform/Application.h"
#include "TempFolderTest.h"
#include "utils/StringUtils.h"
#include "utils/TextFile.h"
#include "vexdesk/diagram/core/ModelTextGenerator.h"
#include "vexdesk/files/DiagramCheck.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextSubsystem.h"

namespace {

namespace fs = std::filesystem;
using vexdesk::files::CheckDiagramState;
using vexdesk::files::CKeptLibrarySymbols;

// Line ends are LF only, so a CR found later must come from WithCrlf or from the generator.
const char* const kRcProblem = "*: RC low-pass filter driven by a 2 ms pulse\n*SYSTEM;\n"
                               "R1 in-out = 1k;\nE1 in = (time > 1m) & (time < 3m);\nC1 out = 1u;\n"
                               "*TR;\nTR 0 3m;\nPRINT V.C1;\nRUN;\n*END;\n";

// The input must hold bare LF: a CR LF already there would become CR CR LF.
std::string WithCrlf(const std::string& lines) { return utils::ReplaceAll(lines, "\n", "\r\n"); }

// Changes the first occurrence only. The searched text must be present, since replace throws
// std::out_of_range when find returns npos.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

// Stands in for the program's library search. A missing file gives null and is not counted, so the
// counter holds real loads only.
diagram::CDLibrary* LoadLibrary(const std::string& name, const std::string& folder, int* loads)
{
    const std::string path = folder + "/" + name + ".lbr";
    if (!fs::exists(path))
        return nullptr;
    ++*loads;
    auto* library = new diagram::CDLibrary(name, path);
    // The reference taken here is for whoever receives the pointer.
    library->AddRef();
    return library;
}

class DiagramCheck : public TempFolderTest {
protected:
    // The state of rc.prb holding the text, beside the fixture diagram (and
    // its library unless left out).
    std::string StateOf(const std::string& text, bool withDiagram, bool withLibrary)
    {
        const std::string fixture = std::string(MORVEX_DIAGRAM_DATA_DIR) + "/rc_lowpass/";
        // A diagram already in place is kept, so a test can put its own drawing there before the
        // call.
        if (withDiagram && !fs::exists(Path("rc.dia")))
            fs::copy_file(fixture + "rc_lowpass.dia", Path("rc.dia"));
        // Unlike the diagram, the library is copied without a look at the target, and copy_file
        // throws if it exists. Remove rc.lbr before calling this again in the same test.
        if (withLibrary)
            fs::copy_file(fixture + "rc.lbr", Path("rc.lbr"));
        std::ofstream(Path("rc.prb"), std::ios::binary) << text;
        // The kept libraries last for one call, so nothing loaded for one state can help the next.
        // The counter is a fixture member and adds up over the calls of a test.
        CKeptLibrarySymbols symbols(
            [this](const std::string& name, const std::string& folder) { return LoadLibrary(name, folder, &loads); });
        return CheckDiagramState(Path("rc.prb"), text, symbols);
    }

    int loads = 0;
};

TEST_F(DiagramCheck, StateOfAProblemBesideItsDiagram)
{
    struct Case {
        const char* what;
        std::string text;
        bool withDiagram;
        bool withLibrary;
        const char* expected;
    };
    // Having no diagram is not the same as having an outdated one: the first gives an empty state.
    // A diagram that cannot find its library counts as out of date, even beside the right text.
    const Case cases[] = {
        {"the text the diagram generates", kRcProblem, true, true, "OK"},
        {"the same text with CR LF line ends", WithCrlf(kRcProblem), true, true, "OK"},
        {"a value edited in the text", Replaced(kRcProblem, "= 1k", "= 2k"), true, true, "Out-of-date"},
        {"a drawn part missing from the text", Replaced(kRcProblem, "C1 out = 1u;\n", ""), true, true,
         "Out-of-date"},
        {"a text without a diagram", kRcProblem, false, true, ""},
        {"a diagram whose library is missing", kRcProblem, true, false, "Out-of-date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing both files makes each case start without a diagram or library; for a missing
        // file remove simply returns false.
        fs::remove(Path("rc.dia"));
        fs::remove(Path("rc.lbr"));
        EXPECT_EQ(StateOf(c.text, c.withDiagram, c.withLibrary), c.expected);
    }
}

TEST_F(DiagramCheck, AWrappedStatementSavedWithLfStillMatches)
{
    // The drawn source's value is too long for one line, so the generator
    // wraps it with CR LF; an editor that saved the text wrote LF.
    const std::string fixture = std::string(MORVEX_DIAGRAM_DATA_DIR) + "/rc_lowpass/";
    std::ifstream in(fixture + "rc_lowpass.dia", std::ios::binary);
    std::string drawing((std::istreambuf_iterator<char>(in)), {});
    const std::string longValue = "(time > 1m) & (time < 3m) & (time < 4m) & (time < 5m) & (time < 6m) & (time < 7m)";
    // If the fixture drawing did not hold the short condition, this would throw, so the test
    // cannot go on with an unchanged drawing.
    drawing = Replaced(drawing, "(time > 1m) & (time < 3m)", longValue);
    std::ofstream(Path("rc.dia"), std::ios::binary) << drawing;

    diagram::CFileLibrarySymbols libraries;
    diagram::CDDiagram diagram;
    // Needed here so that LoadFile can find the symbols. It is removed again further down because
    // StateOf copies its own.
    fs::copy_file(fixture + "rc.lbr", Path("rc.lbr"));
    diagram.LoadFile(Path("rc.dia"), libraries, nullptr);
    // The generator is given the system of a parsed problem. That problem still has the short
    // condition, while the long one comes from the drawing.
    CProblemInfo* problem = ParseProblemText(kRcProblem, nullptr);
    ASSERT_NE(problem, nullptr);
    utils::CTextFile text{std::string_view(kRcProblem)};
    vexdesk::modeltext::GenerateModelText(diagram, nullptr, Path("rc.dia"), text, problem->system);
    // Released only after generation, which uses its system.
    problem->SafeDelete();
    const std::string generated(text.GetData(), static_cast<std::size_t>(text.GetLength()));
    // Guards the test itself: the starting text has no CR, so a CR LF proves that the generator
    // really wrapped a line. Without one, both checks below would compare texts of the same kind.
    ASSERT_NE(generated.find("\r\n"), std::string::npos) << generated;
    std::string savedWithLf;
    for (char c : generated)
        if (c != '\r')
            savedWithLf += c;
    fs::remove(Path("rc.lbr"));

    // The long drawing is still in rc.dia, and StateOf leaves it there. The generated text must
    // match with its mixed line ends first, then with every CR dropped.
    EXPECT_EQ(StateOf(generated, true, true), "OK");
    fs::remove(Path("rc.lbr"));
    EXPECT_EQ(StateOf(savedWithLf, true, true), "OK");
}

TEST_F(DiagramCheck, EachLibraryIsLoadedOncePerDiagram)
{
    ASSERT_EQ(StateOf(kRcProblem, true, true), "OK");
    // Five parts of one library.
    EXPECT_EQ(loads, 1);
}

// Delay and sample-and-hold blocks, which the parse lists apart from the
// other blocks: a text in step with its diagram reads "OK".
TEST_F(DiagramCheck, DelayAndSampleHoldBlocksBesideTheirText)
{
    std::ofstream(Path("timed.lbr")) << "symbol Delay\nshortcut BX\ntype BX\nborder -100 -50 200 100\n"
                                        "pin -200 0 -100 0 in generic\npin 200 0 100 0 out output\n"
                                        "rect -100 -50 200 100\n\n"
                                        "symbol Hold\nshortcut BH\ntype BH\nborder -100 -50 200 100\n"
                                        "pin -200 0 -100 0 in generic\npin 200 0 100 0 out output\n"
                                        "rect -100 -50 200 100\n";
    // The parts are joined by position. Delay at x = 0 has its output pin at 0 + 200 = 200, and
    // Hold at x = 400 has its input pin at 400 - 200 = 200, where the label "mid" stands. The
    // labels "in" and "out" sit on the free pins at -200 and 600.
    std::ofstream(Path("timed.dia")) << "title \"Timed\"\n"
                                        "part \"timed\" Delay 0 0 0 \"D1\" 1 0 -120 \"\\1 AFTER 1m\" 1 0 100\n"
                                        "part \"timed\" Hold 400 0 0 \"H1\" 1 0 -120 \"mid PERIOD 2m\" 1 0 100\n"
                                        "label -200 0 0 \"in\" 1 0 -160\nlabel 200 0 0 \"mid\" 1 0 -160\n"
                                        "label 600 0 0 \"out\" 1 0 -160\n";
    // What the drawing amounts to: the \1 in the Delay value appears here as "in", the net on its
    // input pin, while Hold's value names "mid" itself.
    const std::string statements = "D1 > BX mid = in AFTER 1m;\nH1 > BH out = mid PERIOD 2m;\n";
    struct Case {
        const char* what;
        std::string text;
        const char* expected;
    };
    // The check works in both directions: a changed value is noticed, and so is H2, which the text
    // has but the diagram does not.
    const Case cases[] = {
        {"in step", "*: Timed\n*SYSTEM;\n" + statements + "*TR;\nTR 0 10m;\nPRINT V.out;\nRUN;\n*END;\n",
         "OK"},
        {"another period", "*: Timed\n*SYSTEM;\n" + Replaced(statements, "2m", "3m") + "*END;\n", "Out-of-date"},
        {"a block the diagram lacks", "*: Timed\n*SYSTEM;\n" + statements + "H2 > BH x = out;\n*END;\n", "Out-of-date"},
    };
    for (const Case& c : cases) {
        std::ofstream(Path("timed.prb"), std::ios::binary | std::ios::trunc) << c.text;
        CKeptLibrarySymbols symbols(
            [this](const std::string& name, const std::string& folder) { return LoadLibrary(name, folder, &loads); });
        EXPECT_EQ(CheckDiagramState(Path("timed.prb"), c.text, symbols), c.expected) << c.what;
    }
}

TEST_F(DiagramCheck, AMissingLibraryIsSearchedOnce)
{
    int searches = 0;
    CKeptLibrarySymbols symbols([&searches](const std::string&, const std::string&) -> diagram::CDLibrary* {
        ++searches;
        return nullptr;
    });
    // Three spellings of one name lead to one search, so names are compared without case and a
    // failed search is remembered as well.
    for (const char* name : {"rc", "RC", "Rc"})
        EXPECT_EQ(symbols.FindLibrarySymbol(name, "Resistor", dir), nullptr);
    EXPECT_EQ(searches, 1);
}

// The list's worker reads the file through the program's caches, whose
// parse of a file drops the CRs of CR LF: the check must not mix that parse
// with the file's own text.
class ParsingHostDiagramColumn : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        services.caches = &text.Caches();
        // Registered only once the caches are set, so the host never finds services without them.
        vexdesk::SetTextServices(&services);
        const std::string fixture = std::string(MORVEX_DIAGRAM_DATA_DIR) + "/rc_lowpass/";
        fs::copy_file(fixture + "rc_lowpass.dia", Path("rc.dia"));
        fs::copy_file(fixture + "rc.lbr", Path("rc.lbr"));
    }
    void TearDown() override
    {
        // The registered pointer refers to a member of this fixture, so it is withdrawn before the
        // members are destroyed.
        vexdesk::SetTextServices(nullptr);
        TempFolderTest::TearDown();
    }
    // What the worker of a list with the Diagram column reads of the file.
    vexdesk::files::ReadResult ReadOnWorker(const std::string& path)
    {
        QObject receiver;
        vexdesk::files::CParsingHost host(&receiver);
        // Called on the thread that starts the scan, before the worker exists; the begin and end
        // calls belong on the worker itself, around the reading.
        host.PrepareScan();
        vexdesk::files::Info record;
        record.path = path;
        vexdesk::files::ReadResult result;
        bool read = false;
        std::thread worker([&] {
            host.BeginScanThread();
            read = host.ReadFileInfo(record, true, result);
            host.EndScanThread();
        });
        // After the join the flag and the result can be read here without a lock.
        worker.join();
        EXPECT_TRUE(read);
        return result;
    }

    vexdesk::CPlainTextServices services;
    vexdesk::CTextSubsystem text{platform::CApplication::Instance()->DocManager(),
                                 [] { return std::vector<std::string>{}; }};
};

TEST_F(ParsingHostDiagramColumn, StateOfTheFileOnDisk)
{
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        const char* expected;
    };
    // The rc.dia copied in SetUp serves the first three cases. The last file has the same text but
    // another base name, so no diagram belongs to it.
    const Case cases[] = {
        {"LF line ends", "rc.prb", kRcProblem, "OK"},
        {"CR LF line ends", "rc.prb", WithCrlf(kRcProblem), "OK"},
        {"an edited value with CR LF", "rc.prb", WithCrlf(Replaced(kRcProblem, "= 1k", "= 2k")), "Out-of-date"},
        {"no diagram beside it", "other.prb", kRcProblem, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(Path(c.file), std::ios::binary | std::ios::trunc) << c.text;
        const vexdesk::files::ReadResult result = ReadOnWorker(Path(c.file));
        EXPECT_FALSE(result.fatal);
        EXPECT_EQ(result.diagramState, c.expected);
    }
}

TEST(DiagramCheckLineEnds, CrLfCountsAsLf)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // Only the pair CR LF counts as one LF. A lone CR is an ordinary character: "a\r\r\n" reduces
    // to a, CR, LF and differs from "a\r\n", which reduces to a, LF.
    const Case cases[] = {
        {"a\nb\n", "a\r\nb\r\n", true}, {"a\r\nb", "a\nb", true},    {"a\nb\n", "a\nb", false},
        {"a\rb", "a\nb", false},        {"a\r\n", "a\r", false},     {"", "", true},
        {"a\n\n", "a\r\n\r\n", true},   {"a\r\r\n", "a\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        // Checked both ways round, since the CR may be in either text.
        EXPECT_EQ(vexdesk::files::SameIgnoringLineEnds(c.a, c.b), c.same);
        EXPECT_EQ(vexdesk::files::SameIgnoringLineEnds(c.b, c.a), c.same);
    }
}

}  // namespace
