// The file list's background check of a diagram that is open and being
// edited: the worker reads files and its own copies, never the documents
// the window thread owns. A build with -fsanitize=thread shows any shared
// access as a data race.
#include <gtest/gtest.h>

#include <QObject>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "DiagramTestWindow.h"
#include "DiagramTextWindows.h"
#include "TempFolderTest.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/ProblemView.h"

namespace {

// Runs a worker thread that scans one problem file twenty times while the main thread keeps
// changing that file's open document and the diagram beside it. The temporary folder holds a
// model, a symbol, a diagram and a problem text, and both documents are opened from those files.
// Scan preparation comes before the thread starts, and the results are checked only after it has
// been joined.
class DiagramListedWhileEdited : public TempFolderTest {};

TEST_F(DiagramListedWhileEdited, TheBackgroundCheckReadsNoOpenDocument)
{
    std::filesystem::copy_file(MORVEX_SOURCE_DIR "/examples/rcstage.mod", Path("rcstage.mod"));
    std::ofstream(Path("sub.lbr")) << "symbol Stage\nshortcut X\ntype rcstage\nborder -100 -50 200 100\n"
                                      "pin -200 0 -100 0 in generic\npin 200 0 100 0 out generic\n"
                                      "rect -100 -50 200 100\n";
    std::ofstream(Path("ladder.dia")) << "title \"ladder\"\npart \"sub\" Stage 0 0 0 \"X1\" 1 0 -120 \"\" 0 0 100\n"
                                         "label -200 0 0 \"a\" 1 0 -160\nlabel 200 0 0 \"b\" 1 0 -160\n";
    const std::string text = "*: ladder\n*SYSTEM;\nX1 > @rcstage a,b;\n*END;\n";
    std::ofstream(Path("ladder.prb")) << text;

    diagram_test::CTextWindowFrame frame;
    diagram_test::CTextWindowServices services;
    services.MakeTemplates([](platform::CDocument&) -> platform::CView* { return new vexdesk::CProblemView; });
    diagram_test::CModelFolderEnvironment environment(Path("models"));
    vexdesk::CInfoCaches caches(environment);
    services.caches = &caches;
    vexdesk::ITextServices* previousServices = vexdesk::SetTextServices(&services);
    {
        std::unique_ptr<diagram_test::CDiagramTestWindow> window;
        // The lambda captures the pointer by reference because the window is opened only after
        // this object is built. Until then the null test makes every lookup return nullptr.
        vexdesk::CDiagramSources sources(caches, environment, [&window](const std::string& path) {
            return window && window->doc.GetPathName() == path ? &window->doc : nullptr;
        });
        window = diagram_test::OpenDiagramTestWindow(Path("ladder.dia"));
        auto* textDoc = dynamic_cast<vexdesk::CInputDoc*>(
            services.Template(vexdesk::doctemplate::Problem).OpenDocumentFile(Path("ladder.prb")));
        ASSERT_NE(textDoc, nullptr);

        QObject receiver;
        vexdesk::files::CParsingHost host(&receiver);
        // Runs on the window thread before the worker exists, so no edit can overlap the
        // preparation.
        host.PrepareScan();
        vexdesk::files::Info record;
        record.path = Path("ladder.prb");
        // Both threads use this flag while running, hence the atomic. The plain result and read
        // are left to the worker until the join.
        std::atomic<bool> done{false};
        vexdesk::files::ReadResult result;
        bool read = true;
        std::thread worker([&] {
            host.BeginScanThread();
            // The call stands left of the && so a failed pass cannot short-circuit later ones; one
            // failure still leaves read false.
            for (int i = 0; i < 20; ++i)
                read = host.ReadFileInfo(record, true, result) && read;
            host.EndScanThread();
            done = true;
        });
        // The window thread edits both documents meanwhile, as a user would.
        for (int edit = 0; !done || edit < 4; ++edit) {
            // The text gains 0, 1 or 2 trailing spaces in turn, so successive passes always
            // differ. Even if the worker finishes at once, edits 0 to 3 still run.
            textDoc->ReplaceText(text + std::string(static_cast<std::size_t>(edit % 3), ' '), nullptr, 0);
            if (CSystemInfo* info = textDoc->GetInfo(true))
                info->Release();
            window->doc.PushUndoState();
            window->doc.GetDiagram()->SetTitle("ladder " + std::to_string(edit));
        }
        worker.join();
        EXPECT_TRUE(read);
        EXPECT_FALSE(result.fatal);
        // The text as the scan began, beside the diagram file on disk.
        EXPECT_EQ(result.diagramState, "Out-of-date");
        services.CloseAllDocuments();
        // Destroyed explicitly while sources still exists; scope exit alone would destroy sources
        // first, since it was declared later.
        window.reset();
    }
    vexdesk::SetTextServices(previousServices);
}

}  // namespace
