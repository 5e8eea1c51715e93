// What the text views reach through the shell's services: documents shown by
// template index in a frame drawn off screen, the run state and layout files.

#include "EndToEnd.h"
#include "ShellTestSupport.h"
#include "platform/Application.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/ShellTextServices.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/TextServices.h"

#include <gtest/gtest.h>

#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace vexdesk {
namespace {

// Gives each test its own main frame and services on top of the one application of the process.
// Documents are opened through the application's templates, and files lie in a temporary folder.
class ShellTextServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application and its templates outlive a single test. Finding the Problem template
        // stands for the whole set being registered, so later tests skip the registration.
        platform::CApplication& application = test::EnsureApplication();
        if (!GetDocTemplate(doctemplate::Problem))
            RegisterTemplates(application);
        // The frame has to exist first, because the services are built on a reference to it.
        m_frame = std::make_unique<CMainFrame>();
        application.SetMainFrame(m_frame.get());
        m_services = std::make_unique<CShellTextServices>(*m_frame, application.DocManager(), nullptr);
    }
    void TearDown() override
    {
        // Undone in reverse: the services go before the frame they refer to, the windows close
        // while the application still knows its main frame, and that pointer is cleared before the
        // frame is destroyed.
        m_services.reset();
        m_frame->CloseAllWindows(true);
        platform::CApplication::Instance()->SetMainFrame(nullptr);
        m_frame.reset();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_folder / name;
        // Binary mode keeps CR LF as given. An existing file is replaced, and the temporary stream
        // closes at the end of the statement, so the text is on disk before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    test::TempFolder m_folder;
    std::unique_ptr<CMainFrame> m_frame;
    std::unique_ptr<CShellTextServices> m_services;
};

TEST_F(ShellTextServicesTest, DocumentsOpenOnceWithTheTemplateOfTheIndex)
{
    const std::string problem = Write("rc.prb", "*: rc\r\n*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n");
    const std::string listing = Write("rc.o", "listing\r\n");
    struct Row {
        int index;
        int expected;
        std::string path;
    } rows[] = {
        {doctemplate::Problem, doctemplate::Problem, problem},
        {doctemplate::ResultText, doctemplate::ResultText, listing},
    };
    for (const Row& row : rows) {
        platform::CViewBase* view = m_services->ShowDocument(row.index, row.path);
        ASSERT_NE(view, nullptr) << row.path;
        ASSERT_NE(view->GetDocument(), nullptr);
        EXPECT_EQ(view->GetDocument()->GetDocTemplate(), GetDocTemplate(row.expected));
        // Both sides are made canonical, so a temporary folder reached through a symbolic link
        // still compares equal.
        EXPECT_EQ(CanonicalPath(view->GetDocument()->GetPathName()), CanonicalPath(row.path));
        // The same view pointer must come back: a second request finds the open document instead
        // of loading it again.
        EXPECT_EQ(m_services->ShowDocument(row.index, row.path), view) << "opened twice: " << row.path;
    }
    EXPECT_FALSE(m_services->IsSolverRunning());
}

TEST_F(ShellTextServicesTest, MissingFilesShowNothing)
{
    // Records message boxes raised during the calls. Nothing is asserted about them, so the test
    // fixes the return values only.
    test::RecordedBoxes boxes;
    EXPECT_EQ(m_services->ShowDocument(doctemplate::Problem, m_folder / "absent.prb"), nullptr);
    EXPECT_EQ(m_services->ShowDocument(99, m_folder / "absent.prb"), nullptr);
    EXPECT_FALSE(m_services->RestoreLayoutFile(m_folder / "absent.lay"));
}

}  // namespace
}  // namespace vexdesk

namespace vexdesk {
namespace {

// A submodel that may have changed makes every open text parse again.
TEST_F(ShellTextServicesTest, SubmodelNoticeMakesOpenTextsStale)
{
    const std::string problem = Write("rc.prb", "*SYSTEM;\r\nX1 a = half;\r\n*END;\r\n");
    const std::string submodel = Write("half.mod", "*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n");
    // The cast gives null both when opening fails and when the document is of another class; the
    // ASSERT below catches either.
    auto* first = dynamic_cast<CInputDoc*>(GetDocTemplate(doctemplate::Problem)->OpenDocumentFile(problem, true));
    auto* second = dynamic_cast<CInputDoc*>(GetDocTemplate(doctemplate::Submodel)->OpenDocumentFile(submodel, true));
    ASSERT_TRUE(first && second);
    // Parsing first gives a known starting point, so staleness seen after the notice can only come
    // from the notice.
    first->Reparse();
    second->Reparse();
    ASSERT_FALSE(first->IsStale() || second->IsStale());
    // The notice carries the bare name, without folder or extension. It reaches the problem that
    // uses "half" and the text of half.mod itself.
    m_services->NotifySubmodelChanged("half");
    EXPECT_TRUE(first->IsStale());
    EXPECT_TRUE(second->IsStale());
}

// Activating the environment lets open problem and submodel texts look at
// their files: a text changed outside is offered for reloading, once.
TEST_F(ShellTextServicesTest, OpenTextsJoinTheDiskCheck)
{
    const std::string problem = Write("rc.prb", "*SYSTEM;\r\nX1 a = half;\r\n*END;\r\n");
    const std::string submodel = Write("half.mod", "*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n");
    // Files written a minute ago, so that a rewrite now is a later change.
    for (const std::string& path : {problem, submodel})
        std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::minutes(1));
    auto* first = dynamic_cast<CInputDoc*>(GetDocTemplate(doctemplate::Problem)->OpenDocumentFile(problem, true));
    auto* second = dynamic_cast<CInputDoc*>(GetDocTemplate(doctemplate::Submodel)->OpenDocumentFile(submodel, true));
    ASSERT_TRUE(first && second);
    {
        // Nothing has changed yet, so the check must stay silent. The block ends this recorder
        // before the scripted boxes below are set up.
        test::RecordedBoxes boxes;
        CheckDocumentsOnDisk(platform::CApplication::Instance()->DocManager());
        EXPECT_TRUE(boxes.texts.empty());
    }
    // Parsed again so that the staleness asserted after the reload is the reload's doing.
    first->Reparse();
    ASSERT_FALSE(first->IsStale());
    Write("rc.prb", "*SYSTEM;\r\nX2 a = half;\r\n*END;\r\n");
    Write("half.mod", "*SYSTEM;\r\nR2 a = 2;\r\n*END;\r\n");
    {
        // Yes reloads the problem; No keeps the submodel's text as it is.
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes, utils::MessageResult::No});
        // The questions come in the order the documents are named below, problem first, which is
        // how Yes and No meet the right file.
        CheckDocumentsOnDisk(platform::CApplication::Instance()->DocManager());
        EXPECT_EQ(boxes.texts,
                  (std::vector<std::string>{
                      "File 'rc.prb' has been modified outside Morvex Shell. Do you want to reload it?",
                      "File 'half.mod' has been modified outside Morvex Shell. Do you want to reload it?"}));
    }
    EXPECT_EQ(first->GetText(), "*SYSTEM;\r\nX2 a = half;\r\n*END;\r\n");
    EXPECT_EQ(second->GetText(), "*SYSTEM;\r\nR1 a = 1;\r\n*END;\r\n");
    EXPECT_TRUE(first->IsStale());
    {
        // The submodel's text still differs from its file, yet no question may come: the No holds
        // until the file changes again. The front() in the message is evaluated only when the
        // expectation fails, so an empty list does no harm.
        test::RecordedBoxes boxes;
        CheckDocumentsOnDisk(platform::CApplication::Instance()->DocManager());
        EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
    }
}

// Reports no model folders and no open documents, so the caches have only the disk to ask about a
// file.
class NoOpenDocuments : public IInfoCacheEnvironment {
public:
    std::vector<std::string> GetModelFolders() const override { return {}; }
    bool GetOpenDocumentText(const std::string&, std::string&) const override { return false; }
    bool GetOpenDocumentInfo(const std::string&, bool, CSystemInfo*&) const override { return false; }
};

// Coming back to the environment forgets what was cached about files, so
// that a file another program wrote or changed meanwhile is read again.
TEST_F(ShellTextServicesTest, ActivationForgetsCachedFileAnswers)
{
    NoOpenDocuments environment;
    CInfoCaches caches(environment);
    CPlainTextServices services;
    services.caches = &caches;
    // The previous services are kept because the new ones, the caches and the environment are
    // locals of this test. They must be swapped back before it returns, or the global pointer
    // would dangle in TearDown.
    ITextServices* previous = SetTextServices(&services);
    const std::string path = m_folder / "later.o";
    EXPECT_FALSE(caches.FileExistsCached(path));
    Write("later.o", "listing");
    EXPECT_FALSE(caches.FileExistsCached(path));  // the answer is kept
    m_frame->show();
    m_frame->activateWindow();
    // Activation arrives as an event, so the test has to run the event loop until the window is
    // active; asking the cache straight after activateWindow() could still give the old answer.
    EXPECT_TRUE(QTest::qWaitForWindowActive(m_frame.get()));
    EXPECT_TRUE(caches.FileExistsCached(path));
    SetTextServices(previous);
}

// While the diagram runs one of its commands on its text, the text window
// taking the focus must not regenerate the text under the command.
TEST_F(ShellTextServicesTest, ATextIsNotRegeneratedWhileItsDiagramRunsACommand)
{
    // The diagram and its library are copied, so the test works on its own files and leaves the
    // source tree alone.
    const std::string fixture = std::string(MORVEX_SOURCE_DIR) + "/diagram/tests/data/rc_lowpass/";
    const std::filesystem::path dia = m_folder / "rc.dia";
    std::filesystem::copy_file(fixture + "rc_lowpass.dia", dia);
    std::filesystem::copy_file(fixture + "rc.lbr", m_folder / "rc.lbr");
    // A text without statements: anything generated from the diagram would show up as a
    // difference.
    const std::string skeleton = "*: \r\n*SYSTEM;\r\n*END;\r\n";
    const std::string problem = Write("rc.prb", skeleton);

    auto* diagram = dynamic_cast<CDiagramView*>(m_services->ShowDocument(doctemplate::Diagram, dia.string()));
    ASSERT_NE(diagram, nullptr);
    platform::CViewBase* view = m_services->ShowDocument(doctemplate::Problem, problem);
    ASSERT_NE(view, nullptr);
    auto* text = dynamic_cast<CInputDoc*>(view->GetDocument());
    ASSERT_NE(text, nullptr);
    // Makes the text older than its diagram, so that an update is due. Without this, the refusal
    // below could simply mean there was nothing to do.
    text->SetChangeTime(text->GetDiagramTime() - 1'000'000'000);
    ASSERT_TRUE(text->IsDiagramNewer());

    // The modal flag stands for a running command. The update must then report false and leave
    // both the text and its modified flag untouched.
    diagram->SetModal(true);
    EXPECT_FALSE(m_services->UpdateTextFromDiagram(*text, true));
    EXPECT_EQ(text->GetText(), skeleton);
    EXPECT_FALSE(text->IsModified());
    // Cleared before TearDown closes the windows, so that the diagram is no longer marked as busy
    // by then.
    diagram->SetModal(false);
}

}  // namespace
}  // namespace vexdesk
