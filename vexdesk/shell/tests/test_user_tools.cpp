/*
 * Follows user-defined tools from the settings store to the running process. Stored tools are read
 * back and turned into menu items, macros are expanded from the values of a document, and a runner
 * or the main frame starts the result. Shell scripts written into a temporary folder serve as
 * tools. Where a test must look at something while a modal tool runs, the script waits for a
 * release file, which the test writes from a timer once it has seen enough.
 */
#include "vexdesk/shell/UserTools.h"

#include "ShellTestSupport.h"
#include "platform/Application.h"
#include "platform/QtTicker.h"
#include "platform/UiCall.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/PrefsModels.h"
#include "vexdesk/shell/SettingsTable.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vexdesk {
namespace {

using test::TempFolder;

const std::string kDirs = std::string(ProgramKey) + "\\Settings\\Dirs";

// The tool's body that waits until the test has made the file; the bound
// only ends a hang.
std::string WaitForFile(const std::string& path)
{
    // 3000 rounds of 0.01 s bound the wait to about 30 seconds. The path stands in single quotes,
    // so it may hold blanks but no single quote.
    return "i=0; while [ ! -e '" + path + "' ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done";
}

std::string MakeScript(const TempFolder& folder, const std::string& name, const std::string& body)
{
    const std::string path = folder / name;
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before it is made executable and started.
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(UserTools, StoredToolsReadBackAndAHugeCountIsHeld)
{
    TempFolder folder;
    const std::vector<UserTool> tools = {{"Diff", "/usr/bin/diff", "$(FilePath) x", "$(FileDir)", "yes"},
                                         {"Edit", "/usr/bin/vi", "", "", ""}};
    WriteUserTools(tools);
    // Whole tools are compared, so empty fields must come back empty too.
    EXPECT_EQ(ReadUserTools(), tools);
    EXPECT_TRUE(ReadUserTools()[0].IsModal());
    EXPECT_FALSE(ReadUserTools()[1].IsModal());

    // A count edited by hand: the menu, the sheet and the folder walks stop
    // at a thousand instead of looping billions of times.
    utils::WriteRegistryDword(UserToolsKey(), "UserToolCount", 4000000000u);
    utils::WriteRegistryDword(kDirs, "ModelCount", 2000000000u);
    EXPECT_EQ(ReadUserToolCount(), MaxStoredCount);
    const std::vector<UserTool> many = ReadUserTools();
    ASSERT_EQ(many.size(), static_cast<std::size_t>(MaxStoredCount));
    EXPECT_EQ(many[1].title, "Edit");
    // Only two tools were stored; from the third on the entries have no values behind them and
    // read as blank tools.
    EXPECT_EQ(many[2], UserTool{});
    EXPECT_EQ(GetModelDirCount(), MaxStoredCount);
    EXPECT_EQ(ReadModelFolders("/prog").size(), static_cast<std::size_t>(MaxStoredCount));

    // Fewer tools: the count drops and the old values stay unread.
    WriteUserTools({});
    EXPECT_EQ(ReadUserToolCount(), 0);
    // Stored names count from 1, so UserTool1 is the tool at index 0. Its text is still in the
    // store, and only the count keeps it from being read.
    EXPECT_EQ(utils::ReadRegistryString(UserToolsKey(), "UserTool1", ""), "Diff");
}

TEST(UserTools, MenuItemsFollowTheCount)
{
    struct Case {
        int count;
        std::vector<UserToolMenuItem> expected;
    };
    // No tools still give one item, disabled and with the first command. Otherwise tool n has
    // command 6158 + n, so the third has 6161.
    const std::vector<Case> cases = {
        {0, {{"No user tools defined", 6159, false}}},
        {1, {{"t1", 6159, true}}},
        {3, {{"t1", 6159, true}, {"t2", 6160, true}, {"t3", 6161, true}}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> titles;
        for (int i = 1; i <= c.count; ++i)
            titles.push_back("t" + std::to_string(i));
        const std::vector<UserToolMenuItem> items = UserToolMenuItems(titles);
        ASSERT_EQ(items.size(), c.expected.size()) << c.count;
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].text, c.expected[i].text);
            EXPECT_EQ(items[i].command, c.expected[i].command);
            EXPECT_EQ(items[i].enabled, c.expected[i].enabled);
        }
    }
    // Past the tenth a command number would fall on another command (the
    // 58th on Close All): those items have none.
    const std::vector<UserToolMenuItem> twelve = UserToolMenuItems(std::vector<std::string>(12, "t"));
    // Index 9 is the tenth tool: 6159 + 9 = 6168, the last command given out.
    EXPECT_EQ(twelve[9].command, 6168);
    EXPECT_TRUE(twelve[9].enabled);
    EXPECT_EQ(twelve[10].command, 0);
    EXPECT_FALSE(twelve[11].enabled);
}

TEST(UserTools, MacrosExpandExactlyAndOnlyOnce)
{
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "Data");
    const std::string document = folder / "Data/rlc.prb";
    std::ofstream(document) << "x\n";
    // The third argument becomes $(CurDir) and the fourth $(MorvexDir), as the last row of the
    // table below shows.
    const MacroValues values = MakeMacroValues(true, document, folder.Path().string(), "/");
    EXPECT_EQ(values.fileDir, folder / "Data");
    EXPECT_EQ(values.fileName, "rlc.prb");
    EXPECT_EQ(values.shortName, "rlc");
    EXPECT_EQ(values.fileExt, "prb");

    struct Case {
        std::string text;
        std::string argument;
        std::string folder;
    };
    // Names match by exact case, and unknown or unclosed ones stay as written. A folder text
    // expands the three folder macros only, so $(ShortName) and $(FilePath) remain in it. Nothing
    // is put between neighbours: $(FilePath)$(FileExt) ends in "rlc.prbprb".
    const std::vector<Case> cases = {
        {"$(FileDir)\\$(ShortName).txt", folder / "Data" + "\\rlc.txt", folder / "Data" + "\\$(ShortName).txt"},
        {"$(filepath) $(FILEDIR)", "$(filepath) $(FILEDIR)", "$(filepath) $(FILEDIR)"},
        {"$(FilePath)$(FileExt)", document + "prb", "$(FilePath)$(FileExt)"},
        {"$(CurDir)|$(MorvexDir)|$(Other)|$(", folder.Path().string() + "|/|$(Other)|$(",
         folder.Path().string() + "|/|$(Other)|$("},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandArgumentMacros(c.text, values), c.argument) << c.text;
        EXPECT_EQ(ExpandFolderMacros(c.text, values), c.folder) << c.text;
    }
    // A value holding a macro's name is not expanded again.
    MacroValues tricky;
    // Replacing one macro after another over the whole text would give "/x//cur /cur"; a single
    // pass leaves the inserted value alone.
    tricky.filePath = "/x/$(CurDir)";
    tricky.curDir = "/cur";
    EXPECT_EQ(ExpandArgumentMacros("$(FilePath) $(CurDir)", tricky), "/x/$(CurDir) /cur");

    // Without a document every value is empty, the program folder too.
    EXPECT_EQ(ExpandArgumentMacros("[$(MorvexDir)]", MakeMacroValues(false, "", "/tmp", "/")), "[]");
    // A document never saved has no alias: nothing starts.
    EXPECT_THROW(MakeMacroValues(true, "", "/tmp", "/"), std::runtime_error);
    // The message matters here, not just the throw. Searching backwards from position 0 finds the
    // text only at the very start, so whatever follows the path is left open.
    try {
        MakeToolLaunch({"t", folder / "missing", "", "", ""}, {});
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("Failed to create DOS alias for\n" + folder / "missing", 0), 0u);
    }
}

// The recording tool writes each argument on a line of its own into
// "args.txt" of its working folder, then waits a little.
TEST(UserTools, ArgumentsKeepBlanksQuotesAndMacroTextsInOneWord)
{
    // The runner's calls and the ticker need an application object, which must exist before them.
    test::EnsureApplication();
    TempFolder folder;
    // The tool stays until the ticks and the queued call were seen meanwhile.
    const std::string release = folder / "release";
    const std::string tool =
        MakeScript(folder, "record", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n" + WaitForFile(release));
    // The folder name holds a blank, a double quote and something shaped like a macro. None of
    // them may split the argument or be expanded when the path is put in.
    const std::string odd = folder / "a b\"c$(x)";
    std::filesystem::create_directories(odd);
    const std::string document = odd + "/rlc net.prb";
    std::ofstream(document) << "x\n";

    std::vector<bool> running;
    std::vector<std::string> calls;
    // The first hook hears when a modal tool begins and ends; the second takes a call and queues
    // it for the UI thread.
    CUserToolRunner runner({[&running](bool on) { running.push_back(on); },
                            [](std::function<void()> call) {
                                platform::PostToUi(QCoreApplication::instance(), std::move(call));
                            }});

    // Timers and queued calls go on while the modal tool is waited for.
    platform::CQtTicker ticker;
    int ticks = 0;
    // The release file is written at the fourth tick at the earliest, and only once the queued
    // call has run. If the wait for the tool blocked the event loop, neither would happen and the
    // script would run to its bound.
    ticker.Start(10, [&ticks, &calls, release] {
        if (++ticks > 3 && !calls.empty())
            std::ofstream{release};
    });
    // Queued before Run, so it can be delivered only by events handled inside the wait.
    platform::PostToUi(QCoreApplication::instance(), [&calls] { calls.push_back("posted"); });

    // Splits into four arguments: the path, the quoted pair with its blank, "plain", and the
    // joined name. The double blank before "plain" adds no empty argument.
    const UserTool modal{"Record", tool, "$(FilePath) \"$(FileName) two\"  plain $(ShortName).$(FileExt)", "$(FileDir)",
                         "yes"};
    ASSERT_TRUE(runner.Run(modal, MakeMacroValues(true, document, folder.Path().string(), folder.Path().string())));
    EXPECT_EQ(running, (std::vector<bool>{true, false}));
    EXPECT_FALSE(runner.IsModalRunning());
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"posted"}));
    // The file lies in the document's folder because $(FileDir) was the tool's working folder.
    EXPECT_EQ(test::ReadAll(odd + "/args.txt"), document + "\nrlc net.prb two\nplain\nrlc net.prb\n");

    // Not modal: back at once, nothing waited for.
    running.clear();
    // The release file is still there, so this second script ends by itself without anyone waiting
    // for it.
    ASSERT_TRUE(runner.Run({"Record", tool, "one", folder.Path().string(), "no"}, {}));
    EXPECT_TRUE(running.empty());
}

TEST(UserTools, AProgramThatCannotStartShowsTheToolMessage)
{
    test::EnsureApplication();
    TempFolder folder;
    const std::string text = folder / "notes.txt";
    std::ofstream(text) << "not a program\n";
    test::RecordedBoxes boxes;
    // The tool is modal but never starts, so the running hook must not be called at all: it would
    // lock the environment for nothing.
    CUserToolRunner runner({[](bool) { ADD_FAILURE(); }, {}});
    EXPECT_FALSE(runner.Run({"Notes", text, "", "", "yes"}, {}));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0].rfind("Failed to run the user-defined tool:\n", 0), 0u);
}

// Gives each test a main frame of its own, known to the application and driven by a manual ticker
// instead of a real one.
class UserToolsFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Templates stay registered for the whole process, so only the first test that finds none
        // registers them.
        if (!GetDocTemplate(doctemplate::Problem))
            RegisterTemplates(test::EnsureApplication());
        // Put in place before the frame is built, so that a timer the frame starts uses the manual
        // ticker.
        m_oldTicker = platform::SetTicker(&m_ticker);
        m_frame = std::make_unique<CMainFrame>();
        platform::CApplication::Instance()->SetMainFrame(m_frame.get());
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: the application forgets the frame before it is destroyed, and
        // the old ticker returns once the frame is gone.
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        m_frame.reset();
        platform::SetTicker(m_oldTicker);
    }
    QMenu* ToolsMenu() const
    {
        for (QAction* entry : m_frame->menuBar()->actions())
            if (entry->menu() && entry->text() == "&Tools")
                return entry->menu();
        return nullptr;
    }
    // The items after the separator, as the open menu shows them.
    std::vector<std::string> OpenToolsMenu() const
    {
        QMenu* menu = ToolsMenu();
        // Sent by hand, this signal makes the frame fill the menu from the store without a popup
        // on the screen.
        emit menu->aboutToShow();
        std::vector<std::string> items;
        bool tools = false;
        for (QAction* action : menu->actions()) {
            if (tools)
                items.push_back(action->text().toStdString() + (action->isEnabled() ? "" : " (off)") + " " +
                                action->property("commandId").toString().toStdString());
            // Set after the check above, so the separator itself is not listed.
            tools = tools || action->isSeparator();
        }
        return items;
    }

    TempFolder m_folder;
    platform::CManualTicker m_ticker;
    platform::ITicker* m_oldTicker = nullptr;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(UserToolsFrameTest, TheToolsMenuEndsWithTheStoredTools)
{
    ASSERT_NE(ToolsMenu(), nullptr);
    EXPECT_EQ(OpenToolsMenu(), std::vector<std::string>{"No user tools defined (off) 6159"});
    WriteUserTools({{"A", "/bin/true", "", "", ""}, {"B", "", "", "", ""}, {"C", "", "", "", ""}});
    // Tools without a program are listed and enabled like the others; the numbers follow their
    // place in the list.
    EXPECT_EQ(OpenToolsMenu(), (std::vector<std::string>{"A 6159", "B 6160", "C 6161"}));
    WriteUserTools({{"Only", "/bin/true", "", "", ""}});
    EXPECT_EQ(OpenToolsMenu(), std::vector<std::string>{"Only 6159"});
    std::vector<UserTool> many(12, UserTool{"T", "", "", "", ""});
    WriteUserTools(many);
    const std::vector<std::string> items = OpenToolsMenu();
    ASSERT_EQ(items.size(), 12u);
    EXPECT_EQ(items[9], "T 6168");
    // No command id is set past the tenth, hence the trailing blank with nothing after it.
    EXPECT_EQ(items[10], "T (off) ");
    // Opening the menu again must replace the old items, not add to them.
    EXPECT_EQ(OpenToolsMenu().size(), 12u);
}

TEST_F(UserToolsFrameTest, AModalToolDisablesTheFrameWhichRefusesToClose)
{
    // The tool stays until the frame was looked at meanwhile.
    const std::string release = m_folder / "release";
    const std::string tool = MakeScript(m_folder, "wait", WaitForFile(release));
    WriteUserTools({{"Wait", tool, "", "", "yes"}});
    m_frame->show();
    // The starting values are the opposite of what is expected, so a timer that never fired fails
    // the test.
    bool enabledMeanwhile = true;
    bool runningMeanwhile = false;
    bool stillOpen = false;
    std::string status;
    // Fires inside the event loop that runs while RunUserTool waits. Writing the release file last
    // lets the tool end only after everything was looked at.
    QTimer::singleShot(100, [&] {
        enabledMeanwhile = m_frame->isEnabled();
        runningMeanwhile = m_frame->IsUserToolRunning();
        m_frame->close();
        stillOpen = m_frame->isVisible();
        status = m_frame->StatusText(0).toStdString();
        std::ofstream{release};
    });
    // Tools are numbered from 1 here, and the call returns only when the modal tool has ended.
    m_frame->RunUserTool(1);
    EXPECT_FALSE(enabledMeanwhile);
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(status, "Close the user-defined tool first: the environment waits for it");
    EXPECT_TRUE(m_frame->isEnabled());
    EXPECT_FALSE(m_frame->IsUserToolRunning());
    // Without a stored command nothing starts.
    EXPECT_THROW(m_frame->RunUserTool(2), std::runtime_error);
}

}  // namespace
}  // namespace vexdesk
