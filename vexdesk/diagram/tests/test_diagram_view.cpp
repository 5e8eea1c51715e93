// The diagram window without a display: its cached picture, zoom and undo
// commands, and printing to PDF, where a diagram with nothing on it prints
// nothing and says so.
#include <gtest/gtest.h>

#include <QPrinter>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"

namespace {

using vexdesk::CDiagramDoc;
using vexdesk::CDiagramView;

const std::string kRcFixture = MORVEX_SOURCE_DIR "/diagram/tests/data/rc_lowpass/";

class DiagramViewTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        std::filesystem::copy_file(kRcFixture + "rc_lowpass.dia", Path("rc.dia"));
        std::filesystem::copy_file(kRcFixture + "rc.lbr", Path("rc.lbr"));
    }

    // The view joined to its document, as the template makes it.
    struct Window {
        CDiagramDoc doc;
        std::unique_ptr<CDiagramView> view;
        ~Window()
        {
            if (view)
                doc.RemoveView(view.get());
        }
    };
    std::unique_ptr<Window> Open(const std::string& path)
    {
        auto window = std::make_unique<Window>();
        if (path.empty())
            EXPECT_TRUE(window->doc.OnNewDocument());
        else
            EXPECT_TRUE(window->doc.OnOpenDocument(path));
        window->view = std::make_unique<CDiagramView>(window->doc);
        window->doc.AddView(window->view.get());
        window->view->resize(400, 300);
        window->view->OnInitialUpdate();
        return window;
    }

    static platform::CmdUI UpdateOf(CDiagramView& view, int id)
    {
        platform::CmdUI ui(id);
        view.UpdateCommand(ui);
        return ui;
    }

    static int PdfPageCount(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string pdf = text.str();
        int pages = 0;
        for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
            if (pdf.compare(at, 12, "/Type /Pages") != 0)
                ++pages;
        return pages;
    }

    static void ToPdf(QPrinter& printer, const std::string& path)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
};

TEST_F(DiagramViewTest, PictureIsKeptUntilSomethingDropsIt)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    view.RenderDiagram();
    ASSERT_TRUE(view.HasCachedPicture());
    // Suspended, nothing is dropped.
    view.SetSuspended(true);
    view.InvalidateDiagram();
    EXPECT_TRUE(view.HasCachedPicture());
    view.SetSuspended(false);
    // An edit of the document, a zoom and a scroll each drop it.
    window->doc.InvalidateViews();
    EXPECT_FALSE(view.HasCachedPicture());
    view.RenderDiagram();
    view.SetZoomLevel(3);
    EXPECT_FALSE(view.HasCachedPicture());
    view.RenderDiagram();
    view.SetScrollPosition({50, 50});
    EXPECT_FALSE(view.HasCachedPicture());
}

TEST_F(DiagramViewTest, ZoomCommandsStopAtTheirEndsAndScrollSizesFollow)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    struct Row {
        int level;
        int stored;
        bool zoomIn;
        bool zoomOut;
    };
    for (const Row& row : {Row{6, 5, false, true}, Row{5, 5, false, true}, Row{0, 0, true, true},
                           Row{-5, -5, true, false}, Row{-6, -5, true, false}}) {
        SCOPED_TRACE(row.level);
        view.SetZoomLevel(row.level);
        EXPECT_EQ(view.GetZoomLevel(), row.stored);
        EXPECT_EQ(UpdateOf(view, CDiagramView::ZoomInCommand).IsEnabled(), row.zoomIn);
        EXPECT_EQ(UpdateOf(view, CDiagramView::ZoomOutCommand).IsEnabled(), row.zoomOut);
    }
    view.SetZoomLevel(0);
    const gdc::Size atZero{view.GetTotalScrollSize().cx, view.GetTotalScrollSize().cy};
    EXPECT_EQ(atZero.cx, view.GetDiagramExtent().right + 100);
    ASSERT_TRUE(view.ExecuteCommand(CDiagramView::ZoomInCommand));
    EXPECT_EQ(view.GetZoomLevel(), 1);
    EXPECT_GT(view.GetTotalScrollSize().cx, atZero.cx);
}

TEST_F(DiagramViewTest, UndoAndRedoFollowTheHistory)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    EXPECT_FALSE(UpdateOf(view, platform::cmd::EditUndo).IsEnabled());
    EXPECT_FALSE(UpdateOf(view, platform::cmd::EditRedo).IsEnabled());
    window->doc.PushUndoState();
    window->doc.GetDiagram()->Insert(diagram::CDRectangle({0, 0, 500, 500}, true));
    ASSERT_TRUE(UpdateOf(view, platform::cmd::EditUndo).IsEnabled());
    view.ExecuteCommand(platform::cmd::EditUndo);
    EXPECT_TRUE(window->doc.GetDiagram()->GetRectangles().empty());
    EXPECT_FALSE(window->doc.IsModified());
    ASSERT_TRUE(UpdateOf(view, platform::cmd::EditRedo).IsEnabled());
    view.ExecuteCommand(platform::cmd::EditRedo);
    EXPECT_EQ(window->doc.GetDiagram()->GetRectangles().size(), 1u);
    EXPECT_TRUE(window->doc.IsModified());
}

TEST_F(DiagramViewTest, PrintsThreeByTwoPagesToPdf)
{
    auto window = Open(Path("rc.dia"));
    // A rectangle far right and down: at 1200 dpi the diagram needs three
    // A4 pages across and two down.
    window->doc.GetDiagram()->Insert(diagram::CDRectangle({20000, 15000, 20500, 15500}, true));
    QPrinter printer(QPrinter::HighResolution);
    ToPdf(printer, Path("rc.pdf"));
    ASSERT_EQ(window->view->PageCount(printer), 6);
    platform::test::ScriptedBoxes boxes;
    ASSERT_TRUE(window->view->PrintDiagram(printer));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(PdfPageCount(Path("rc.pdf")), 6);
}

TEST_F(DiagramViewTest, EmptyDiagramPrintsNothingAndSaysSo)
{
    auto window = Open("");
    QPrinter printer(QPrinter::HighResolution);
    ToPdf(printer, Path("empty.pdf"));
    EXPECT_EQ(window->view->PageCount(printer), 0);
    platform::test::ScriptedBoxes boxes;
    EXPECT_FALSE(window->view->PrintDiagram(printer));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "The diagram has nothing to print.");
    EXPECT_FALSE(std::filesystem::exists(Path("empty.pdf")));
}

}  // namespace
