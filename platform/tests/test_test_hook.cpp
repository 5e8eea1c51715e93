#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/TestHook.h"
#include "platform/tests/TestSupport.h"

#include "utils/MessageSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

using namespace platform;

constexpr int kHookToolId = 6310;

class TestHookTest : public testing::Test {
protected:
    TestHookTest()
    {
        m_frame = std::make_unique<CMDIFrame>();
        m_frame->setWindowTitle("Morvex Shell");
        App().SetMainFrame(m_frame.get());
        FrameTables tables;
        tables.menu = {Popup("&File", {Item("E&xit", cmd(0xE141))}), Popup("&Help", {Item("&About", 0xE140)})};
        tables.toolBars = {{221, "Standard", {{kHookToolId, "T"}, {}, {0xE141, "X"}}}};
        tables.statusPanes = {{"", ""}, {"OVR", "OVR"}};
        m_frame->BuildFromTables(tables);
        m_frame->show();
        m_hook = std::make_unique<CTestHook>(App(), -1, [this](const std::string& line) { replies.push_back(line); });
    }
    ~TestHookTest() override
    {
        m_hook.reset();
        m_frame.reset();
        App().SetMainFrame(nullptr);
        test::FlushDeletes();
    }
    static int cmd(int id) { return id; }
    static CApplication& App() { return *CApplication::Instance(); }
    std::string Ask(const std::string& line)
    {
        const std::size_t before = replies.size();
        m_hook->HandleLine(line);
        EXPECT_TRUE(test::ProcessUntil([&] { return replies.size() > before; })) << line;
        return replies.size() > before ? replies[before] : std::string();
    }

    std::unique_ptr<CMDIFrame> m_frame;
    std::unique_ptr<CTestHook> m_hook;
    std::vector<std::string> replies;
};

TEST_F(TestHookTest, VerbsAndTheirAnswers)
{
    App().OnIdle(0);
    EXPECT_EQ(Ask("state"),
              "{\"title\":\"Morvex Shell\",\"enabled\":true,\"windows\":[],\"activeViewKind\":0,"
              "\"menus\":[\"&File\",\"&Help\"],\"menuItems\":[{\"menu\":\"&File\",\"items\":[{\"id\":57665,"
              "\"text\":\"E&xit\",\"enabled\":true}]},{\"menu\":\"&Help\",\"items\":[{\"id\":57664,"
              "\"text\":\"&About\",\"enabled\":false}]}],\"toolbars\":[{\"title\":\"Standard\",\"visible\":true,"
              "\"buttons\":2,\"enabled\":1}],\"status\":[\"Ready\",\"OVR\"],\"boxes\":[],\"firstPaintMs\":-1}");

    EXPECT_EQ(Ask("cmd " + std::to_string(kHookToolId)), "error disabled " + std::to_string(kHookToolId));
    EXPECT_EQ(Ask("cmd x12"), "error bad command id");
    int ran = 0;
    m_frame->OnCommand(kHookToolId, [&ran] { ++ran; });
    EXPECT_EQ(Ask("cmd " + std::to_string(kHookToolId)), "ok");
    EXPECT_TRUE(test::ProcessUntil([&] { return ran == 1; }));

    EXPECT_EQ(Ask("answer 7"), "ok");
    EXPECT_EQ(Ask("answer seven"), "error bad answer");
    EXPECT_EQ(utils::ShowMessage("Overwrite?", utils::MessageStyle::YesNo), utils::MessageResult::No);
    // Without a queued answer a box takes its default button.
    EXPECT_EQ(utils::ShowMessage("Overwrite?", utils::MessageStyle::YesNo | utils::MessageStyle::DefaultButton2),
              utils::MessageResult::No);
    EXPECT_EQ(utils::ShowMessage("Done"), utils::MessageResult::Ok);

    // A worker's box waits for the interface thread and gets the queued answer.
    EXPECT_EQ(Ask("answer 6"), "ok");
    std::atomic<int> workerAnswer = 0;
    std::thread worker([&workerAnswer] { workerAnswer = utils::ShowMessage("Reload?", utils::MessageStyle::YesNo); });
    EXPECT_TRUE(test::ProcessUntil([&] { return workerAnswer != 0; }));
    worker.join();
    EXPECT_EQ(workerAnswer, utils::MessageResult::Yes);

    EXPECT_EQ(Ask("file /m/rc.prb"), "ok");
    EXPECT_EQ(AskFileName({}), "/m/rc.prb");
    EXPECT_EQ(AskFileName({}), "");

    m_frame->setEnabled(false);
    EXPECT_EQ(Ask("throw"), "ok");
    ASSERT_EQ(m_hook->Boxes().size(), 5u);
    EXPECT_EQ(m_hook->Boxes().back().text, "Error:\ntest hook: a handler failed");
    EXPECT_TRUE(m_frame->isEnabled());
    const std::string state = Ask("state");
    EXPECT_NE(state.find("{\"text\":\"Error:\\ntest hook: a handler failed\",\"style\":0,\"answer\":1}"),
              std::string::npos)
        << state;

    EXPECT_EQ(Ask("launch rockets"), "error unknown verb launch");
    m_hook->AddVerb("echo", [](const std::string& arguments) { return "ok " + arguments; });
    EXPECT_EQ(Ask("echo a b"), "ok a b");

    EXPECT_EQ(Ask("close"), "ok");
    EXPECT_TRUE(test::ProcessUntil([&] { return !m_frame->isVisible(); }));
}

TEST(JsonQuote, EscapesControlCharacters)
{
    EXPECT_EQ(JsonQuote("a\"b\\c\nd\te\x01"), "\"a\\\"b\\\\c\\nd\\te\\u0001\"");
    EXPECT_EQ(JsonQuote("Grüße"), "\"Grüße\"");
}

}  // namespace
