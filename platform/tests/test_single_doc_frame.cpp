/*
 * Puts a single-document frame, its template and a small note document through opening, replacing,
 * command routing and closing. The fixture makes the frame the application's main frame before it
 * registers the template, whose two factories produce the document and the view. Tests act through
 * the template, the application or a close event and read the result back from the frame: active
 * document, active view and caption. Save questions are answered from a scripted list, so a test
 * chooses between Cancel and Yes.
 */
#include "platform/Application.h"
#include "platform/SingleDocFrame.h"
#include "platform/SingleDocTemplate.h"
#include "platform/StandardCommands.h"
#include "platform/View.h"
#include "platform/tests/TestSupport.h"

#include <QCloseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace platform;
using test::ScriptedBoxes;

constexpr int kViewCommand = 6400;

// A document that opens every path but "missing" and counts its saves.
class CNoteDoc : public CDocument {
public:
    // The document answers 6401 and the view 6400, so the two counters show which of them a routed
    // command reached.
    CNoteDoc() { OnCommand(kViewCommand + 1, [this] { ++documentCommands; }); }
    bool OnOpenDocument(const std::string& path) override
    {
        return path.find("missing") == std::string::npos && CDocument::OnOpenDocument(path);
    }
    bool OnSaveDocument(const std::string&) override
    {
        // Writes nothing and reports success, so answering Yes to a save question lets the
        // replacement or the close go ahead.
        ++saves;
        return true;
    }
    int saves = 0;
    int documentCommands = 0;
};

class CNoteView : public CView {
public:
    CNoteView() { OnCommand(kViewCommand, [this] { ++commands; }); }
    int commands = 0;
};

class SingleDocFrameTest : public testing::Test {
protected:
    SingleDocFrameTest()
    {
        m_frame = new CSingleDocFrame;
        App().SetMainFrame(m_frame);
        m_frame->BuildFromTables({});
        auto docTemplate = std::make_unique<CSingleDocTemplate>(
            128, "notes\n\nNote", [] { return std::make_unique<CNoteDoc>(); },
            [](CDocument&) { return new CNoteView; });
        // The raw pointer has to be taken before the move, which leaves docTemplate empty; the
        // manager owns the template from then on.
        m_template = docTemplate.get();
        m_manager.AddTemplate(std::move(docTemplate));
    }
    ~SingleDocFrameTest() override
    {
        // Documents are closed while the frame that shows their views still exists; deferred
        // deletions run last, so they are not left over for the next test.
        m_template->CloseAllDocuments();
        delete m_frame;
        App().SetMainFrame(nullptr);
        test::FlushDeletes();
    }
    static CApplication& App() { return *CApplication::Instance(); }
    CNoteDoc* Current() const { return static_cast<CNoteDoc*>(m_template->CurrentDocument()); }

    CDocManager m_manager;
    CSingleDocTemplate* m_template = nullptr;
    CSingleDocFrame* m_frame = nullptr;
};

}  // namespace

TEST_F(SingleDocFrameTest, OpeningReplacesTheDocumentAndItsView)
{
    CDocument* first = m_template->OpenDocumentFile({});
    ASSERT_NE(first, nullptr);
    // An empty path makes an untitled document, captioned from the template string's Note and the
    // number 1.
    EXPECT_EQ(m_frame->Caption(), "Note1 - notes");
    CView* firstView = m_frame->ActiveView();
    ASSERT_NE(firstView, nullptr);
    EXPECT_EQ(firstView->GetDocument(), first);

    CDocument* second = m_template->OpenDocumentFile("/tmp/b.txt");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(m_template->GetDocuments().size(), 1u);
    EXPECT_EQ(m_frame->ActiveDocument(), second);
    EXPECT_EQ(m_frame->ActiveView()->GetDocument(), second);
    second->SetModifiedFlag(true);
    EXPECT_EQ(m_frame->Caption(), "b.txt* - notes");
    // The same file again is the document already shown.
    ScriptedBoxes boxes;
    // The document is still flagged modified here, so the empty box list proves that reopening it
    // asks nothing.
    EXPECT_EQ(m_template->OpenDocumentFile("/tmp/b.txt"), second);
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SingleDocFrameTest, TheDocumentShownStaysWhenTheNextCannotBeOpenedOrTheSaveIsCancelled)
{
    CNoteDoc* shown = static_cast<CNoteDoc*>(m_template->OpenDocumentFile("/tmp/a.txt"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(m_template->OpenDocumentFile("/tmp/missing.txt"), nullptr);
    EXPECT_EQ(Current(), shown);
    EXPECT_EQ(m_frame->ActiveDocument(), shown);

    shown->SetModifiedFlag(true);
    {
        ScriptedBoxes boxes({utils::MessageResult::Cancel});
        EXPECT_EQ(m_template->OpenDocumentFile({}), nullptr);
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], "Save changes to a.txt?");
    }
    EXPECT_EQ(Current(), shown);
    EXPECT_TRUE(shown->IsModified());
    {
        ScriptedBoxes boxes({utils::MessageResult::Yes});
        EXPECT_NE(m_template->OpenDocumentFile({}), nullptr);
    }
    EXPECT_NE(Current(), shown);
}

TEST_F(SingleDocFrameTest, CommandsReachTheViewAndItsDocument)
{
    CNoteDoc* document = static_cast<CNoteDoc*>(m_template->OpenDocumentFile({}));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(App().RouteCommand(kViewCommand));
    EXPECT_TRUE(App().RouteCommand(kViewCommand + 1));
    EXPECT_EQ(static_cast<CNoteView*>(m_frame->ActiveView())->commands, 1);
    EXPECT_EQ(document->documentCommands, 1);
    // 6402 has no handler in the view or the document, so the command stays disabled.
    CmdUI state(kViewCommand + 2);
    App().UpdateCommandUI(state);
    EXPECT_FALSE(state.IsEnabled());
}

TEST_F(SingleDocFrameTest, ClosingAsksAboutTheModifiedDocumentFirst)
{
    CNoteDoc* document = static_cast<CNoteDoc*>(m_template->OpenDocumentFile("/tmp/a.txt"));
    ASSERT_NE(document, nullptr);
    document->SetModifiedFlag(true);
    {
        ScriptedBoxes boxes({utils::MessageResult::Cancel});
        QCloseEvent refused;
        // sendEvent delivers before it returns, so the accepted flag can be read on the next line.
        QCoreApplication::sendEvent(m_frame, &refused);
        EXPECT_FALSE(refused.isAccepted());
    }
    EXPECT_EQ(Current(), document);
    {
        ScriptedBoxes boxes({utils::MessageResult::Yes});
        QCloseEvent accepted;
        QCoreApplication::sendEvent(m_frame, &accepted);
        EXPECT_TRUE(accepted.isAccepted());
    }
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(m_frame->ActiveView(), nullptr);
}
