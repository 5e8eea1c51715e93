// The diagram window's commands on its related text: the text view's own
// commands on the text regenerated from the drawing, runs from a run file
// beside the diagram, Synchronize and the update from a text that changed
// while the window waited in the background.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QMdiArea>

#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DiagramTestWindow.h"
#include "DiagramTextWindows.h"
#include "TempFolderTest.h"
#include "language/ParseResults.h"
#include "platform/Application.h"
#include "platform/MDIFrame.h"
#include "platform/MultiDocTemplate.h"
#include "platform/Seams.h"
#include "platform/tests/TestSupport.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramTextCommands.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/ProblemView.h"
#include "vexdesk/text/TextServices.h"

namespace {

using vexdesk::CDiagramDoc;
using vexdesk::CDiagramTextCommands;
using vexdesk::CInputDoc;
using vexdesk::CInputView;

constexpr int kFakeCommand = vexdesk::textcmd::InsertEquation;
constexpr int kThrowingCommand = vexdesk::textcmd::InsertEvent;

// What the fake command saw of the view's substitutes.
struct SeenParse {
    bool called = false;
    bool hadInfo = false;
    bool hadProblem = false;
    std::string text;
    // The text document's own text while the command ran.
    std::string documentText;
    // The description of node V.1 in the parse the command got.
    std::string firstNodeDescription;
};

// The text documents in real windows of the frame; runs are recorded.
class CTextCommandServices : public diagram_test::CTextWindowServices {
public:
    void RunSolver(const std::string& problem, unsigned flags) override
    {
        runs.push_back(problem + " " + std::to_string(flags));
    }
    bool IsSolverRunning() override { return running; }
    int AskSynchronizeDirection(int preset) override
    {
        presets.push_back(preset);
        return syncChoice;
    }
    std::vector<std::string> runs;
    std::vector<int> presets;
    bool running = false;
    int syncChoice = -1;
};

class DiagramTextCommandsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_frame = std::make_unique<diagram_test::CTextWindowFrame>();
        services.MakeTemplates([this](platform::CDocument&) -> platform::CView* {
            auto* view = new vexdesk::CProblemView;
            view->OnCommand(kFakeCommand, [this, view] {
                seen.called = true;
                seen.hadInfo = view->GetOwnInfo() != nullptr;
                seen.hadProblem = seen.hadInfo && view->GetOwnInfo()->problem != nullptr;
                seen.text = view->GetOwnText();
                seen.documentText = view->GetInputDoc()->GetText();
                if (CSystemInfo* info = view->GetOwnInfo())
                    seen.firstNodeDescription = info->GetSymbolDescription(
                        info->ResolveVariable("V.1", INT_MAX, TextPosition(), nullptr));
            });
            view->OnCommand(kThrowingCommand, [] { throw std::runtime_error("dialog failed"); });
            return view;
        });
        m_previousServices = vexdesk::SetTextServices(&services);
        m_previousSink = utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            messages.push_back(text);
            return messageAnswer;
        });
        m_previousDetails = platform::SetMessageDetailsSeam(
            [](const platform::MessageDetailsRequest&) { return utils::MessageResult::Yes; });
        std::filesystem::copy_file(MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr", Path("basic.lbr"));
    }
    void TearDown() override
    {
        window.reset();
        services.CloseAllDocuments();
        m_frame.reset();
        platform::SetMessageDetailsSeam(m_previousDetails);
        utils::SetMessageSink(m_previousSink);
        vexdesk::SetTextServices(m_previousServices);
        TempFolderTest::TearDown();
    }

    // The RC diagram (a submodel diagram with the flag), in its window;
    // without the label out the connectivity numbers that node.
    void OpenDiagram(bool submodel = false, bool outLabel = true)
    {
        std::ofstream(Path("rc.dia"), std::ios::binary)
            << "title \"RC\"\n" << (submodel ? "model\n" : "")
            << "part \"basic\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
               "label -200 0 0 \"in\" 1 0 -160\n"
            << (outLabel ? "label 200 0 0 \"out\" 1 0 -160\n" : "");
        window = diagram_test::OpenDiagramTestWindow(Path("rc.dia"));
    }
    CDiagramDoc& Doc() { return window->doc; }
    CDiagramTextCommands& Commands() { return window->view->TextCommands(); }
    bool Enabled(int id)
    {
        platform::CmdUI ui(id);
        return window->view->UpdateCommand(ui) && ui.IsEnabled();
    }
    CInputDoc* OpenText() { return services.FindOpenTextDocument(vexdesk::doctemplate::Problem, Path("rc.prb")); }
    static std::string Read(const std::string& path) { return utils::ReadWholeFile(path); }
    static void Write(const std::string& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    // Runs the update that the focus queued.
    void Focus()
    {
        Commands().OnSetFocus();
        platform::test::ProcessUntil([this] { return !Commands().IsUpdatePending(); });
    }
    std::string PartValue()
    {
        for (diagram::CDPart& part : Doc().GetDiagram()->GetParts())
            if (part.GetName() == "R1")
                return part.GetValueTag().GetText();
        return "(none)";
    }

    CTextCommandServices services;
    std::unique_ptr<diagram_test::CDiagramTestWindow> window;
    SeenParse seen;
    std::vector<std::string> messages;
    int messageAnswer = utils::MessageResult::Yes;

private:
    std::unique_ptr<diagram_test::CTextWindowFrame> m_frame;
    vexdesk::ITextServices* m_previousServices = nullptr;
    utils::MessageSink m_previousSink;
    platform::MessageDetailsSeam m_previousDetails;
};

// A forwarded command sees the text regenerated from the drawing, in the
// text document as in the substitutes, which are gone afterwards; a text opened for it is saved and closed,
// an open one stays as it was; either way the diagram ends newer than the
// text, so the next focus takes nothing from it.
TEST_F(DiagramTextCommandsTest, ForwardedCommandsWorkOnTheRegeneratedText)
{
    struct Case {
        const char* name;
        bool textOpen;
        bool textExists;
    };
    for (const Case& c : {Case{"closed", false, true}, Case{"open", true, true}, Case{"missing", false, false}}) {
        SCOPED_TRACE(c.name);
        seen = {};
        const std::string original = "*: RC\n*SYSTEM;\nR1 in-out = 5k;\n*END;\n";
        if (c.textExists)
            Write(Path("rc.prb"), original);
        else
            std::filesystem::remove(Path("rc.prb"));
        OpenDiagram();
        CInputDoc* open = nullptr;
        if (c.textOpen) {
            open = dynamic_cast<CInputDoc*>(services.ShowDocument(vexdesk::doctemplate::Problem, Path("rc.prb"))
                                                ->GetDocument());
            ASSERT_NE(open, nullptr);
            open->SetModifiedFlag(true);
        }
        ASSERT_TRUE(Enabled(kFakeCommand));
        window->view->ExecuteCommand(kFakeCommand);

        ASSERT_TRUE(seen.called);
        EXPECT_TRUE(seen.hadInfo);
        EXPECT_TRUE(seen.hadProblem);
        EXPECT_NE(seen.text.find("R1 in-out = 1k;"), std::string::npos) << seen.text;
        EXPECT_EQ(seen.text.find("5k"), std::string::npos) << seen.text;
        // What the command writes names the drawing's variables, so the text
        // it writes into holds the drawing's statements too.
        EXPECT_EQ(seen.documentText, seen.text);
        if (c.textOpen) {
            ASSERT_EQ(OpenText(), open);
            EXPECT_TRUE(open->IsModified());
            EXPECT_EQ(Read(Path("rc.prb")), original);
            auto* view = dynamic_cast<CInputView*>(open->GetViews().front());
            EXPECT_EQ(view->GetOwnInfo(), nullptr);
            EXPECT_TRUE(view->GetOwnText().empty());
            EXPECT_EQ(Doc().GetChangeTime(), open->GetChangeTime() + vexdesk::kDiagramSecond);
        } else {
            platform::test::FlushDeletes();
            EXPECT_EQ(OpenText(), nullptr);
            EXPECT_TRUE(utils::FileExists(Path("rc.prb")));
            EXPECT_EQ(utils::GetFileModificationTime(Path("rc.prb")),
                      utils::GetFileModificationTime(Path("rc.dia")) - 1);
            EXPECT_EQ(Doc().GetChangeTime(), Doc().GetTextTime() + vexdesk::kDiagramSecond);
        }
        EXPECT_FALSE(Doc().IsTextNewer());
        Focus();
        EXPECT_TRUE(messages.empty());
        EXPECT_EQ(PartValue(), "1k");
        window.reset();
        services.problems->CloseAllDocuments();
        platform::test::FlushDeletes();
    }
}

// The parse a forwarded command works on (the analysis sheets' too) tells a
// node the drawing numbered by the pins on it.
TEST_F(DiagramTextCommandsTest, ForwardedCommandsSeeNumberedNodesDescribed)
{
    Write(Path("rc.prb"), "*: RC\n*SYSTEM;\n*END;\n");
    OpenDiagram(false, false);
    window->view->ExecuteCommand(kFakeCommand);
    ASSERT_TRUE(seen.called);
    ASSERT_NE(seen.text.find("R1 in-1 = 1k;"), std::string::npos) << seen.text;
    EXPECT_EQ(seen.firstNodeDescription, "pin b of R1");
}

TEST_F(DiagramTextCommandsTest, AThrowingCommandStillClearsTheSubstitutes)
{
    Write(Path("rc.prb"), "*: RC\n*SYSTEM;\n*END;\n");
    OpenDiagram();
    auto* view = dynamic_cast<CInputView*>(services.ShowDocument(vexdesk::doctemplate::Problem, Path("rc.prb")));
    ASSERT_NE(view, nullptr);
    EXPECT_THROW(window->view->ExecuteCommand(kThrowingCommand), std::runtime_error);
    EXPECT_EQ(view->GetOwnInfo(), nullptr);
    EXPECT_TRUE(view->GetOwnText().empty());
    EXPECT_FALSE(window->view->IsModal());
}

// The enable rules: the text commands need an editable diagram (Animation
// and Export File do not), the runs a problem diagram and no run going on.
TEST_F(DiagramTextCommandsTest, EnableRules)
{
    struct Case {
        const char* name;
        bool submodel;
        bool readOnly;
        bool running;
        bool insert;
        bool exportFile;
        bool run;
    };
    for (const Case& c : {Case{"problem", false, false, false, true, true, true},
                          Case{"submodel", true, false, false, true, true, false},
                          Case{"running", false, false, true, true, true, false},
                          Case{"read-only", false, true, false, false, true, true}}) {
        SCOPED_TRACE(c.name);
        OpenDiagram(c.submodel);
        if (c.readOnly) {
            window.reset();
            utils::SetFileReadOnly(Path("rc.dia"), true);
            window = diagram_test::OpenDiagramTestWindow(Path("rc.dia"));
            utils::SetFileReadOnly(Path("rc.dia"), false);
            ASSERT_TRUE(Doc().IsReadOnly());
        }
        services.running = c.running;
        EXPECT_EQ(Enabled(kFakeCommand), c.insert);
        EXPECT_EQ(Enabled(vexdesk::textcmd::NonlinearAnalysis), c.insert);
        EXPECT_EQ(Enabled(vexdesk::textcmd::ExportFile), c.exportFile);
        EXPECT_TRUE(Enabled(vexdesk::textcmd::Animation));
        for (const int id : vexdesk::diagramcmd::RunCommands)
            EXPECT_EQ(Enabled(id), c.run) << id;
        EXPECT_TRUE(Enabled(vexdesk::textcmd::Synchronize));
        EXPECT_TRUE(Enabled(vexdesk::diagramcmd::ProblemText));
    }
}

// A run writes the run file from the related text brought up to date with
// the drawing and runs it; the related text stays byte for byte, the run's
// window closes again and the run file goes with the view.
TEST_F(DiagramTextCommandsTest, RunWritesAndRunsTheRunFileOnly)
{
    const std::string original = "*: RC\n*SYSTEM;\nR1 in-out = 5k;\n*END;\n*TR;\nTR 0 1m;\n*END;\n";
    Write(Path("rc.prb"), original);
    OpenDiagram();
    EXPECT_EQ(Commands().GetRunPath(), Path("rc.diaprb"));
    struct Case {
        int id;
        unsigned flags;
    };
    for (const Case& c : {Case{vexdesk::textcmd::RunAnalysis, 0u}, Case{vexdesk::textcmd::RunAndPlot, vexdesk::textrun::ShowPlot},
                          Case{vexdesk::textcmd::Debug, vexdesk::textrun::Debugger}}) {
        SCOPED_TRACE(c.id);
        services.runs.clear();
        window->view->ExecuteCommand(c.id);
        ASSERT_EQ(services.runs, std::vector<std::string>{Path("rc.diaprb") + " " + std::to_string(c.flags)});
        const std::string run = Read(Path("rc.diaprb"));
        EXPECT_NE(run.find("R1 in-out = 1k;"), std::string::npos) << run;
        EXPECT_NE(run.find("TR 0 1m;"), std::string::npos) << run;
        EXPECT_EQ(Read(Path("rc.prb")), original);
        platform::test::FlushDeletes();
        EXPECT_TRUE(services.problems->GetDocuments().empty());
        EXPECT_FALSE(Doc().IsTextNewer());
    }
    window.reset();
    EXPECT_FALSE(utils::FileExists(Path("rc.diaprb")));
    EXPECT_TRUE(utils::FileExists(Path("rc.prb")));
}

// A run file that cannot be written is reported with its path and reason and
// nothing runs: no stale run file is taken.
TEST_F(DiagramTextCommandsTest, AnUnwritableRunFileRunsNothing)
{
    struct Case {
        const char* name;
        std::function<bool()> block;
        std::function<void()> unblock;
    };
    const Case cases[] = {
        // A folder in the way fails the write whatever the user's rights.
        {"folder in the way", [this] { return std::filesystem::create_directory(Path("rc.diaprb")); },
         [this] { std::filesystem::remove(Path("rc.diaprb")); }},
        // A stale run file stays unrun. The administrator writes anyway:
        // then there is nothing to see.
        {"folder without write permission",
         [this] {
             Write(Path("rc.diaprb"), "stale");
             std::filesystem::permissions(dir, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
             return ::access(dir.c_str(), W_OK) != 0;
         },
         [this] {
             std::filesystem::permissions(dir, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
         }},
    };
    Write(Path("rc.prb"), "*: RC\n*SYSTEM;\n*END;\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenDiagram();
        messages.clear();
        services.runs.clear();
        if (!c.block()) {
            c.unblock();
            window.reset();
            continue;
        }
        window->view->ExecuteCommand(vexdesk::textcmd::RunAnalysis);
        c.unblock();
        EXPECT_TRUE(services.runs.empty());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(Path("rc.diaprb") + ": cannot be written: ", 0), 0u) << messages[0];
        EXPECT_GT(messages[0].size(), (Path("rc.diaprb") + ": cannot be written: ").size());
        platform::test::FlushDeletes();
        EXPECT_TRUE(services.problems->GetDocuments().empty());
        window.reset();
    }
}

// A diagram never saved is named first: the text, the run file and the
// times come from its path. Cancel writes nothing.
TEST_F(DiagramTextCommandsTest, AnUntitledDiagramIsSavedFirst)
{
    window = diagram_test::OpenDiagramTestWindow("");
    std::string answer;
    int asked = 0;
    const platform::FileDialogSeam previous = platform::SetFileDialogSeam([&](const platform::FileDialogRequest&) {
        ++asked;
        return answer;
    });
    window->view->ExecuteCommand(vexdesk::textcmd::RunAnalysis);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(services.runs.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir) || !utils::FileExists(Path("new.diaprb")));

    answer = Path("new.dia");
    window->view->ExecuteCommand(vexdesk::textcmd::RunAnalysis);
    platform::SetFileDialogSeam(previous);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(utils::FileExists(Path("new.dia")));
    EXPECT_TRUE(utils::FileExists(Path("new.prb")));
    EXPECT_EQ(services.runs, std::vector<std::string>{Path("new.diaprb") + " 0"});
}

// A text edited and saved while the diagram waited updates the diagram on
// the next focus, once; a read-only diagram is never updated.
TEST_F(DiagramTextCommandsTest, FocusTakesInANewerText)
{
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "editable");
        OpenDiagram();
        if (readOnly) {
            window.reset();
            utils::SetFileReadOnly(Path("rc.dia"), true);
            window = diagram_test::OpenDiagramTestWindow(Path("rc.dia"));
            utils::SetFileReadOnly(Path("rc.dia"), false);
        }
        Write(Path("rc.prb"), "*: RC\n*SYSTEM;\nR1 in-out = 7k;\n*END;\n");
        Doc().SetChangeTime(Doc().GetTextTime() - vexdesk::kDiagramSecond);
        Focus();
        EXPECT_FALSE(window->view->IsSuspended());
        EXPECT_EQ(PartValue(), readOnly ? "1k" : "7k");
        EXPECT_FALSE(Doc().IsTextNewer());
        platform::test::FlushDeletes();
        EXPECT_TRUE(services.problems->GetDocuments().empty());
        // While a dialog runs, nothing is taken either.
        Write(Path("rc.prb"), "*: RC\n*SYSTEM;\nR1 in-out = 9k;\n*END;\n");
        Doc().SetChangeTime(Doc().GetTextTime() - vexdesk::kDiagramSecond);
        {
            const vexdesk::CDiagramModalScope modal(*window->view);
            Focus();
        }
        EXPECT_EQ(PartValue(), readOnly ? "1k" : "7k");
        window.reset();
    }
}

// Synchronize proposes the text from the diagram when the text is missing or
// not newer, else the diagram from the text.
TEST_F(DiagramTextCommandsTest, SynchronizePresetsTheDirection)
{
    OpenDiagram();
    window->view->ExecuteCommand(vexdesk::textcmd::Synchronize);
    Write(Path("rc.prb"), "*: RC\n*SYSTEM;\nR1 in-out = 7k;\n*END;\n");
    Doc().SetChangeTime(Doc().GetTextTime() + vexdesk::kDiagramSecond);
    window->view->ExecuteCommand(vexdesk::textcmd::Synchronize);
    Doc().SetChangeTime(Doc().GetTextTime() - vexdesk::kDiagramSecond);
    window->view->ExecuteCommand(vexdesk::textcmd::Synchronize);
    EXPECT_EQ(services.presets, (std::vector<int>{1, 1, 0}));

    services.syncChoice = 0;
    window->view->ExecuteCommand(vexdesk::textcmd::Synchronize);
    EXPECT_EQ(PartValue(), "7k");
}

// Problem Text offers to create a missing text from the drawing; No leaves
// no file behind.
TEST_F(DiagramTextCommandsTest, ProblemTextOffersToCreateAMissingText)
{
    OpenDiagram();
    messageAnswer = utils::MessageResult::No;
    window->view->ExecuteCommand(vexdesk::diagramcmd::ProblemText);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Path("rc.prb") + "\nThis file does not exist.\n\nDo you want to create it?");
    EXPECT_FALSE(utils::FileExists(Path("rc.prb")));

    messageAnswer = utils::MessageResult::Yes;
    window->view->ExecuteCommand(vexdesk::diagramcmd::ProblemText);
    CInputDoc* text = OpenText();
    ASSERT_NE(text, nullptr);
    EXPECT_NE(text->GetText().find("R1 in-out = 1k;"), std::string::npos) << text->GetText();
    EXPECT_FALSE(Doc().IsTextNewer());
    EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
