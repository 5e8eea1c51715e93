// Screen layouts saved to files and to the store and reopened in a frame
// drawn off screen.

#include "EndToEnd.h"
#include "ShellTestSupport.h"
#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/Document.h"
#include "platform/MultiDocTemplate.h"
#include "platform/View.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ScreenLayouts.h"
#include "vexdesk/shell/ShellTemplates.h"

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QPlainTextEdit>
#include <QTextBlock>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

namespace fs = std::filesystem;
using test::ReadAll;

class ScreenLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::CApplication& application = *platform::CApplication::Instance();
        if (!GetDocTemplate(doctemplate::Problem))
            RegisterTemplates(application);
        m_frame = std::make_unique<CMainFrame>();
        application.SetMainFrame(m_frame.get());
        m_folder = (fs::path(m_files.StoreFile()).parent_path().parent_path().parent_path() / "models").string();
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        m_frame->CloseAllWindows(true);
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        m_frame.reset();
    }

    std::string File(const std::string& name, int lines)
    {
        std::ofstream file(m_folder + "/" + name);
        for (int i = 0; i < lines; ++i)
            file << (i ? "\n" : "") << "line " << i << " of " << name;
        return m_folder + "/" + name;
    }

    void Open(int kind, const std::string& path) { GetDocTemplate(kind)->OpenDocumentFile(path, true); }

    // Titles front to back, the active one first.
    std::vector<std::string> Titles() const
    {
        std::vector<std::string> titles;
        QList<QMdiSubWindow*> windows = m_frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            titles.push_back((*it)->windowTitle().toStdString());
        return titles;
    }

    QPlainTextEdit* ActiveText() const
    {
        platform::CView* view = m_frame->ActiveView();
        return view ? view->findChild<QPlainTextEdit*>() : nullptr;
    }

    void SetCaret(int line, int column)
    {
        QPlainTextEdit* text = ActiveText();
        ASSERT_NE(text, nullptr);
        QTextCursor caret(text->document()->findBlockByNumber(line));
        caret.setPosition(caret.position() + column);
        text->setTextCursor(caret);
    }

    std::pair<int, int> Caret() const
    {
        const QTextCursor caret = ActiveText()->textCursor();
        return {caret.blockNumber(), caret.positionInBlock()};
    }

    vexdesk_e2e::CIsolatedFolders m_files;
    std::unique_ptr<CMainFrame> m_frame;
    std::string m_folder;
};

TEST_F(ScreenLayoutTest, FileLayoutMovesWithItsDocuments)
{
    const std::string a = File("a.prb", 10);
    File("a.o", 3);
    Open(doctemplate::Problem, a);
    Open(doctemplate::ResultText, m_folder + "/a.o");
    // The same problem in a second window.
    auto* problems = dynamic_cast<platform::CMultiDocTemplate*>(GetDocTemplate(doctemplate::Problem));
    problems->CreateFrame(*FindOpenDocument(problems, a));
    SetCaret(7, 4);
    const std::string layout = m_folder + "/work.lay";
    ASSERT_TRUE(SaveScreenLayout(*m_frame, true, layout));
    const std::string text = ReadAll(layout);
    EXPECT_NE(text.find("Views=3"), std::string::npos) << text;
    EXPECT_NE(text.find("[View0]\nPath=./a.prb\nDoc=Problem\n"), std::string::npos) << text;
    EXPECT_NE(text.find("CursorY=7"), std::string::npos) << text;
    EXPECT_NE(text.find("Path=./a.o\nDoc=Result\n"), std::string::npos) << text;

    m_frame->CloseAllWindows(true);
    const std::string moved = m_folder + "-moved";
    fs::rename(m_folder, moved);
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, moved + "/work.lay", true));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"a.prb:2", "a.o", "a.prb:1"}));
    EXPECT_EQ(problems->GetDocuments().size(), 1u);
    EXPECT_EQ(Caret(), (std::pair<int, int>{7, 4}));
}

TEST_F(ScreenLayoutTest, RestoreEdgeCases)
{
    const std::string a = File("a.prb", 10);
    File("a.o", 3);
    Open(doctemplate::ResultText, m_folder + "/a.o");
    Open(doctemplate::Problem, a);
    SetCaret(9, 12);
    const std::string layout = m_folder + "/work.lay";
    SaveScreenLayout(*m_frame, true, layout);

    // No such layout: false, nothing closed.
    EXPECT_FALSE(RestoreScreenLayout(*m_frame, true, m_folder + "/absent.lay", true));
    EXPECT_EQ(Titles().size(), 2u);

    // A shorter file: the caret ends on the last line, at most at its end.
    // Listings are left out unless they may be solved.
    File("a.prb", 3);
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, false));
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});
    EXPECT_EQ(Caret(), (std::pair<int, int>{2, 12}));

    // Views 0 closes the windows and places only the frame.
    std::ofstream(layout) << "[Main]\nViews=0\n";
    ASSERT_TRUE(RestoreScreenLayout(*m_frame, true, layout, true));
    EXPECT_TRUE(Titles().empty());
}

TEST_F(ScreenLayoutTest, GlobalLayoutKeepsAbsolutePaths)
{
    const std::string a = File("a.prb", 4);
    Open(doctemplate::Problem, a);
    SaveGlobalScreenLayout(*m_frame);
    const std::string store = ReadAll(m_files.StoreFile());
    EXPECT_NE(store.find("\"Path\"=\"" + a + "\""), std::string::npos) << store;
    m_frame->CloseAllWindows(true);
    ASSERT_TRUE(RestoreGlobalLayout(*m_frame));
    EXPECT_EQ(Titles(), std::vector<std::string>{"a.prb"});
}

}  // namespace
}  // namespace vexdesk
