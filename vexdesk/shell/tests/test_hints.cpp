/*
 * Runs hints inside the test's own process, against a real main frame and an isolated settings
 * store. Requests are made on a worker thread and only queued there; the bubble appears once the
 * test's thread sends the posted events. The tests therefore join the worker first, send the
 * events next and count the visible bubbles last. They cover what a bubble holds, requests that
 * overtake each other, the settings that silence hints, and a frame that closes or dies while a
 * request is queued.
 */
#include "EndToEnd.h"

#include "platform/Application.h"
#include "platform/CmdUI.h"
#include "platform/tests/TestSupport.h"
#include "utils/SettingsStore.h"
#include "vexdesk/shell/Hints.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/MainFrameTables.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/ui/HintDlg.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>
#include <string>
#include <thread>

namespace {

using namespace vexdesk;

const std::string kDoNotShow = std::string(ProgramKey) + "\\" + DoNotShowSection;
const char* const kEditorHint = "To get help about this editor, press F1.";

class HintsTest : public ::testing::Test {
protected:
    HintsTest()
    {
        m_frame = std::make_unique<CMainFrame>();
        platform::CApplication::Instance()->SetMainFrame(m_frame.get());
    }
    // The application lets go of the frame before the frame is destroyed, so it never holds a
    // dangling pointer here. The flush then runs deletions that are still pending, so no widget
    // leaks into the next test.
    ~HintsTest() override
    {
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        m_frame.reset();
        platform::test::FlushDeletes();
    }
    // Asks from a worker thread, then lets every call queued so far run.
    void AskFromWorker(std::initializer_list<std::pair<unsigned int, const char*>> hints)
    {
        // Copying an initializer_list copies no elements. The array belongs to the caller's
        // expression, which outlives the worker because of the join below.
        std::thread worker([hints] {
            for (const auto& [id, name] : hints)
                ShowHint(id, name);
        });
        worker.join();
        QCoreApplication::sendPostedEvents();
        platform::test::FlushDeletes();
    }
    // Hidden bubbles are left out. The result is a separate list, so a caller may delete the
    // bubbles while walking it.
    std::vector<ui::CHintDlg*> Bubbles() const
    {
        std::vector<ui::CHintDlg*> bubbles;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* bubble = qobject_cast<ui::CHintDlg*>(window); bubble && bubble->isVisible())
                bubbles.push_back(bubble);
        return bubbles;
    }

    // Declared before the frame, so the folders exist before it is built and outlast it.
    vexdesk_e2e::CIsolatedFolders m_folders;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(HintsTest, AWorkersHintShowsWithoutTakingTheFocus)
{
    AskFromWorker({{3233, "DocHintProblem"}});
    const auto bubbles = Bubbles();
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->Text(), kEditorHint);
    EXPECT_EQ(bubbles[0]->ValueName(), "DocHintProblem");
    EXPECT_EQ(bubbles[0]->parentWidget(), m_frame.get());
    EXPECT_TRUE(bubbles[0]->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(bubbles[0]->windowFlags() & Qt::Tool);
}

TEST_F(HintsTest, TwoRequestsBeforeTheFirstIsShownBothShowTheSecond)
{
    // Both calls are queued before either runs, and the outcome is one bubble with the second
    // request's text and name, not one bubble each.
    AskFromWorker({{3028, "DocStarted"}, {3233, "DocHintProblem"}});
    const auto bubbles = Bubbles();
    ASSERT_EQ(bubbles.size(), 1u);
    EXPECT_EQ(bubbles[0]->Text(), kEditorHint);
    EXPECT_EQ(bubbles[0]->ValueName(), "DocHintProblem");
}

TEST_F(HintsTest, NothingShowsWhileHintsAreOffOrForThisHintsFlag)
{
    const struct {
        const char* value;
        std::uint32_t number;
        unsigned int id;
        const char* name;
        bool shown;
    } rows[] = {
        {"ShowHints", 0, 3233, "DocHintProblem", false},
        {"ShowHints", 1, 3233, "DocHintProblem", true},
        {"DocHintProblem", 1, 3233, "DocHintProblem", false},
        // Another hint's flag leaves this one alone.
        {"DocHintProblem", 1, 3028, "DocStarted", true},
    };
    for (const auto& row : rows) {
        // Without this a row would inherit the values of the one before: ShowHints = 0 from the
        // first row would silence the last one.
        utils::DeleteRegistryTree(kDoNotShow);
        utils::WriteRegistryDword(kDoNotShow, row.value, row.number);
        for (ui::CHintDlg* bubble : Bubbles())
            delete bubble;
        AskFromWorker({{row.id, row.name}});
        EXPECT_EQ(Bubbles().size(), row.shown ? 1u : 0u) << row.value << " " << row.name;
    }
}

TEST_F(HintsTest, AHintQueuedWhileTheFrameClosesIsDropped)
{
    std::thread worker([] { ShowHint(3233, "DocHintProblem"); });
    worker.join();
    m_frame->show();
    ASSERT_TRUE(m_frame->close());
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Bubbles().empty());

    // A frame destroyed before the call runs takes the call with it.
    m_frame = std::make_unique<CMainFrame>();
    std::thread second([] { ShowHint(3233, "DocHintProblem"); });
    second.join();
    m_frame.reset();
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(Bubbles().empty());
}

TEST_F(HintsTest, ShowHintsTogglesTheSettingAndIsCheckedWhileOn)
{
    platform::CApplication& application = *platform::CApplication::Instance();
    // Each pass checks the state and then toggles it. The first expects hints to be on with
    // nothing stored, and the third toggle leaves them off.
    for (const bool on : {true, false, true}) {
        platform::CmdUI ui(cmd::ShowHints);
        application.UpdateCommandUI(ui);
        EXPECT_TRUE(ui.IsEnabled());
        EXPECT_EQ(ui.Check(), on ? 1 : 0);
        EXPECT_EQ(HintsEnabled(), on);
        ASSERT_TRUE(application.RouteCommand(cmd::ShowHints));
    }
    // The default of 7 tells a stored 0 from a value that was never written.
    EXPECT_EQ(utils::ReadRegistryDword(kDoNotShow, "ShowHints", 7), 0u);
}

}  // namespace
