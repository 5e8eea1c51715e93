// The diagram window without a display: its cached picture, zoom and undo
// commands, and printing to PDF, where a diagram with nothing on it prints
// nothing and says so.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPrinter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "DiagramTestWindow.h"
#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "platform/StandardCommands.h"
#include "platform/tests/TestSupport.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"

namespace {

using vexdesk::CDiagramDoc;
using vexdesk::CDiagramView;

// The trailing slash matters, because SetUp appends bare file names to this string.
const std::string kRcFixture = MORVEX_SOURCE_DIR "/diagram/tests/data/rc_lowpass/";

// Gives each test its own copy of the sample diagram and its library, so a test may write next to
// them without touching the source tree.
class DiagramViewTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The base comes first because Path, used for both copies, belongs to it. A copy that
        // fails throws, and gtest then fails the test without running its body.
        TempFolderTest::SetUp();
        std::filesystem::copy_file(kRcFixture + "rc_lowpass.dia", Path("rc.dia"));
        std::filesystem::copy_file(kRcFixture + "rc.lbr", Path("rc.lbr"));
    }

    using Window = diagram_test::CDiagramTestWindow;
    // An empty path gives a window on a diagram with nothing in it. The caller owns the result and
    // has to keep it alive as long as it uses the view and document reached through it.
    std::unique_ptr<Window> Open(const std::string& path) { return diagram_test::OpenDiagramTestWindow(path); }

    // Asks the view for a command's state the way a menu would, without running the command. The
    // answer is read from the returned object, for example with IsEnabled.
    static platform::CmdUI UpdateOf(CDiagramView& view, int id)
    {
        platform::CmdUI ui(id);
        view.UpdateCommand(ui);
        return ui;
    }

    // Counts pages by searching the raw bytes for page dictionaries, so it relies on the PDF
    // writing them uncompressed with a single space after "/Type". A file that can't be opened
    // leaves the text empty and counts as 0 pages.
    static int PdfPageCount(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string pdf = text.str();
        int pages = 0;
        // The page tree's "/Type /Pages" begins with the same text as a page, so a hit is compared
        // over 12 characters, the length of that longer name, and skipped if equal. One tree node
        // and six pages make seven hits and a count of 6.
        for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos; at = pdf.find("/Type /Page", at + 1))
            if (pdf.compare(at, 12, "/Type /Pages") != 0)
                ++pages;
        return pages;
    }

    // Sends the printer's output to a PDF file, which needs no installed printer. The paper size
    // is fixed here because the number of pages a diagram takes depends on it, so call this before
    // asking for a page count.
    static void ToPdf(QPrinter& printer, const std::string& path)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        printer.setPageSize(QPageSize(QPageSize::A4));
    }
};

// Each check for a dropped picture needs a fresh render before it. Without one, the picture would
// still be gone from the step before and the check would pass whatever the new step did.
TEST_F(DiagramViewTest, PictureIsKeptUntilSomethingDropsIt)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    view.RenderDiagram();
    ASSERT_TRUE(view.HasCachedPicture());
    // Suspended, nothing is dropped.
    view.SetSuspended(true);
    // The same view has to hold a picture both before and after this call, which shows that
    // suspension makes the invalidation do nothing rather than merely delay it until after the
    // check.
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

// Levels run from -5 to 5. A level outside that range is stored as the nearest end, and the
// command that would go further is disabled there.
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
    // Every row sets its level outright, so the rows don't depend on each other. Asking for 6
    // stores 5, with zoom in disabled and zoom out enabled; -6 mirrors this at the lower end.
    for (const Row& row : {Row{6, 5, false, true}, Row{5, 5, false, true}, Row{0, 0, true, true},
                           Row{-5, -5, true, false}, Row{-6, -5, true, false}}) {
        SCOPED_TRACE(row.level);
        view.SetZoomLevel(row.level);
        EXPECT_EQ(view.GetZoomLevel(), row.stored);
        EXPECT_EQ(UpdateOf(view, CDiagramView::ZoomInCommand).IsEnabled(), row.zoomIn);
        EXPECT_EQ(UpdateOf(view, CDiagramView::ZoomOutCommand).IsEnabled(), row.zoomOut);
    }
    view.SetZoomLevel(0);
    // The size is copied out before the zoom changes, so that the last check compares two levels
    // and not the current size with itself.
    const gdc::Size atZero{view.GetTotalScrollSize().cx, view.GetTotalScrollSize().cy};
    // At zoom 0 the scroll width is the right edge of the diagram's extent plus a margin of 100.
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
    // The state is pushed before the insert, so that undo has the diagram without the rectangle to
    // go back to.
    window->doc.PushUndoState();
    window->doc.GetDiagram()->Insert(diagram::CDRectangle({0, 0, 500, 500}, true));
    ASSERT_TRUE(UpdateOf(view, platform::cmd::EditUndo).IsEnabled());
    view.ExecuteCommand(platform::cmd::EditUndo);
    // The diagram is fetched from the document again after each undo or redo, so the test doesn't
    // depend on an earlier pointer staying valid.
    EXPECT_TRUE(window->doc.GetDiagram()->GetRectangles().empty());
    // One undo leads back to the state as opened, which counts as unmodified; redo leaves that
    // state and sets the flag again.
    EXPECT_FALSE(window->doc.IsModified());
    ASSERT_TRUE(UpdateOf(view, platform::cmd::EditRedo).IsEnabled());
    view.ExecuteCommand(platform::cmd::EditRedo);
    EXPECT_EQ(window->doc.GetDiagram()->GetRectangles().size(), 1u);
    EXPECT_TRUE(window->doc.IsModified());
}

// Checks the page count twice by separate means: first as the view works it out from the printer's
// settings, then as found in the written file. Changing the resolution, paper or rectangle can
// change the expected six.
TEST_F(DiagramViewTest, PrintsThreeByTwoPagesToPdf)
{
    auto window = Open(Path("rc.dia"));
    // A rectangle far right and down: at 1200 dpi the diagram needs three
    // A4 pages across and two down.
    window->doc.GetDiagram()->Insert(diagram::CDRectangle({20000, 15000, 20500, 15500}, true));
    QPrinter printer(QPrinter::HighResolution);
    ToPdf(printer, Path("rc.pdf"));
    ASSERT_EQ(window->view->PageCount(printer), 6);
    // Has to exist before printing starts, since it collects the texts of the message boxes shown
    // meanwhile. An empty list afterwards means the print ran without a message.
    platform::test::ScriptedBoxes boxes;
    ASSERT_TRUE(window->view->PrintDiagram(printer));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(PdfPageCount(Path("rc.pdf")), 6);
}

// With no pages the print has to stop before painting begins on the printer, because beginning
// would already create the PDF file. The last check would notice that.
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

// Mouse and keys as the window gets them: points are client points plus the
// scroll position, the right button ends a chain and then the tool, typed
// letters turn what is placed, Space and the arrows draw through the cursor
// seam, and the keypad zooms.
class DiagramViewInputTest : public DiagramViewTest {
protected:
    // Delivers one mouse event straight to the view. sendEvent returns after the view has handled
    // it, so a test can check the result on the next line without running an event loop.
    static void Mouse(CDiagramView& view, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Qt reports the buttons as they are after the event, so a release has none held. A move
        // with the default button therefore looks like a drag, while passing NoButton makes it a
        // plain hover.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        // A move isn't caused by a button, so its own button is NoButton even when one is held.
        QMouseEvent event(type, QPointF(at), QPointF(view.mapToGlobal(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QCoreApplication::sendEvent(&view, &event);
    }
    static void Click(CDiagramView& view, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        Mouse(view, QEvent::MouseButtonPress, at, button);
        Mouse(view, QEvent::MouseButtonRelease, at, button);
    }
    // Qt doesn't fill in the text of an event built by hand. Keys that are read as typed letters
    // need their text passed, while shortcuts such as Ctrl+Z are sent with none.
    static void Key(CDiagramView& view, int key, const QString& text = {},
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(&view, &release);
    }
    // Copies the first two points of every connector into plain pairs, so a whole set of links can
    // be compared in one check. The order is that of the diagram's connectors.
    static std::vector<std::pair<diagram::Point, diagram::Point>> Links(CDiagramDoc& doc)
    {
        std::vector<std::pair<diagram::Point, diagram::Point>> links;
        for (const diagram::CDConnector& link : doc.GetDiagram()->GetConnectors())
            links.emplace_back(link.GetPoint(0), link.GetPoint(1));
        return links;
    }
};

TEST_F(DiagramViewInputTest, ChainOfLinksThroughTheScrollEndedByTwoRightClicks)
{
    auto window = Open("");
    CDiagramView& view = *window->view;
    // Room to scroll: a rectangle far off.
    window->doc.GetDiagram()->Insert(diagram::CDRectangle({0, 0, 20000, 20000}, false));
    // The rectangle was put straight into the diagram, so the scroll range has to be brought up to
    // date before the view can scroll to it.
    view.UpdateScrollSizes();
    view.SetScrollPosition({100, 50});
    ASSERT_EQ(view.ScrollPosition(), QPoint(100, 50));
    ASSERT_TRUE(view.ExecuteCommand(vexdesk::ID_DIAGRAM_PLACE_LINK));
    // Client (10, 20) is device (110, 70): logical (1100, 700) at zoom 0.
    Click(view, {10, 20});
    // Hovering with Alt down adds no link and doesn't alter the ends set by the clicks around it.
    Mouse(view, QEvent::MouseMove, {30, 20}, Qt::NoButton, Qt::AltModifier);
    Click(view, {30, 20});
    Click(view, {30, 40});
    // Three clicks make two links, as the second click ends one and starts the next. Client (30,
    // 40) plus scroll (100, 50) is device (130, 90), which is logical (1300, 900).
    EXPECT_EQ(Links(window->doc), (std::vector<std::pair<diagram::Point, diagram::Point>>{
                                      {{1100, 700}, {1300, 700}}, {{1300, 700}, {1300, 900}}}));
    // Each link is an undo state of its own. The rectangle was inserted without pushing one, so it
    // doesn't count here.
    EXPECT_EQ(window->doc.GetStateIndex(), 2);
    Click(view, {30, 40}, Qt::RightButton);
    EXPECT_EQ(view.Modes().GetMode(), vexdesk::ModeLink);
    Click(view, {30, 40}, Qt::RightButton);
    EXPECT_EQ(view.Modes().GetMode(), vexdesk::ModeSelect);
    EXPECT_EQ(Links(window->doc).size(), 2u);
}

// The same click is sent suspended and then resumed, so the missing gesture in the first case is
// due to the suspension and not to the place or the tool.
TEST_F(DiagramViewInputTest, SuspendedPressesAndDeactivationMidChain)
{
    auto window = Open("");
    CDiagramView& view = *window->view;
    ASSERT_TRUE(view.ExecuteCommand(vexdesk::ID_DIAGRAM_PLACE_LINK));
    view.SetSuspended(true);
    Click(view, {10, 10});
    EXPECT_FALSE(view.Modes().GetState().gesture);
    view.SetSuspended(false);
    Click(view, {10, 10});
    ASSERT_TRUE(view.Modes().GetState().gesture);
    // Another window becomes active: the chain ends, nothing stays armed.
    view.OnActivateView(false);
    EXPECT_EQ(view.Modes().GetMode(), vexdesk::ModeSelect);
    EXPECT_FALSE(view.Modes().GetState().gesture);
    // This move reports the left button as held, so a gesture that was still armed would react to
    // it.
    Mouse(view, QEvent::MouseMove, {50, 50});
    EXPECT_TRUE(Links(window->doc).empty());
}

TEST_F(DiagramViewInputTest, TypedLettersSpaceArrowsAndTheKeypad)
{
    auto window = Open("");
    CDiagramView& view = *window->view;
    ASSERT_TRUE(view.ExecuteCommand(vexdesk::ID_DIAGRAM_PLACE_NODE_LABEL));
    // The letters come as the keys' text.
    Key(view, Qt::Key_R, "r");
    Key(view, Qt::Key_R, "R", Qt::ShiftModifier);
    // The lower and upper case letter each turn the label once in the same direction, which gives
    // orientation 2.
    EXPECT_EQ(view.Modes().GetState().placingOrientation, 2);
    Key(view, Qt::Key_X, "x");
    EXPECT_TRUE(view.Modes().GetState().placingMirror);

    // Space presses at the pointer, the arrows move it one grid step.
    ASSERT_TRUE(view.ExecuteCommand(vexdesk::ID_DIAGRAM_PLACE_LINK));
    // Space and the arrows work from the pointer's position, not from the key event, so a fixed
    // one stands in for the real mouse. Each arrow moves it 10 pixels at zoom 0: two steps from
    // (20, 20) reach (40, 20), logical (400, 200).
    view.SetFakeCursor(QPoint(20, 20));
    Key(view, Qt::Key_Space, " ");
    Key(view, Qt::Key_Right);
    Key(view, Qt::Key_Right);
    Key(view, Qt::Key_Space, " ");
    EXPECT_EQ(Links(window->doc), (std::vector<std::pair<diagram::Point, diagram::Point>>{{{200, 200}, {400, 200}}}));
    // As with the right button, the first Escape ends the chain and the second leaves the tool.
    Key(view, Qt::Key_Escape);
    Key(view, Qt::Key_Escape);
    EXPECT_EQ(view.Modes().GetMode(), vexdesk::ModeSelect);

    // The keypad's + zooms; Ctrl+Z takes the link back.
    Key(view, Qt::Key_Plus, "+", Qt::KeypadModifier);
    EXPECT_EQ(view.GetZoomLevel(), 1);
    Key(view, Qt::Key_Minus, "-", Qt::KeypadModifier);
    EXPECT_EQ(view.GetZoomLevel(), 0);
    // A single undo removes the link although two zooms came after it, so zooming leaves no state
    // in the history.
    Key(view, Qt::Key_Z, {}, Qt::ControlModifier);
    EXPECT_TRUE(Links(window->doc).empty());
}

// Plus and minus zoom from either keyboard, and the diagram point in the
// middle of the window stays in the middle.
TEST_F(DiagramViewInputTest, PlusAndMinusZoomAroundTheMiddleOfTheWindow)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Open reads it. The two parts lie far apart to leave room for scrolling on both axes.
    std::ofstream(Path("wide.dia")) << "title \"wide\"\n"
                                       "part \"rc\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                       "part \"rc\" Resistor 40000 30000 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n";
    auto window = Open(Path("wide.dia"));
    CDiagramView& view = *window->view;
    // Adds half the client size to the scroll position and converts that device point to logical
    // units. The view is captured by reference, so each call uses the zoom and scroll of that
    // moment.
    const auto middle = [&view]() {
        const diagram::Size client = view.GetClientSize();
        const QPoint at = view.ScrollPosition() + QPoint(client.cx / 2, client.cy / 2);
        return view.GetContext().ToLogicalPoint({at.x(), at.y()}, 1);
    };
    // Starts away from the top left edges, where a limit on the scroll position could keep the
    // middle from holding.
    view.SetScrollPosition({1500, 1200});
    diagram::Point before = middle();
    struct Row {
        const char* what;
        int key;
        const char* text;
        Qt::KeyboardModifiers modifiers;
        int level;
    };
    // The rows build on each other: one view is taken through levels 1, 2, 3, 2, 1 and 1, so they
    // can't be reordered or removed without changing the levels after them.
    const Row rows[] = {
        {"main plus", Qt::Key_Plus, "+", Qt::ShiftModifier, 1},
        {"main plus unshifted layout", Qt::Key_Plus, "+", Qt::NoModifier, 2},
        {"keypad plus", Qt::Key_Plus, "+", Qt::KeypadModifier, 3},
        {"main minus", Qt::Key_Minus, "-", Qt::NoModifier, 2},
        {"keypad minus", Qt::Key_Minus, "-", Qt::KeypadModifier, 1},
        {"Ctrl+minus is no zoom", Qt::Key_Minus, "", Qt::ControlModifier, 1},
    };
    for (const Row& row : rows) {
        Key(view, row.key, row.text, row.modifiers);
        EXPECT_EQ(view.GetZoomLevel(), row.level) << row.what;
        // Within the rounding of one device pixel at the smaller scale.
        const diagram::Point now = middle();
        EXPECT_LE(std::abs(now.x - before.x), 12) << row.what;
        EXPECT_LE(std::abs(now.y - before.y), 12) << row.what;
        // Each step is measured against the one before, so the rounding of several zooms doesn't
        // add up against the tolerance of 12.
        before = now;
    }
}

// The band is painted over the picture while the button is down; Ctrl+A,
// Del and Ctrl+Z reach the selection commands; an undo in the middle of a
// drag ends the drag instead of moving objects of another state.
TEST_F(DiagramViewInputTest, BandSelectAllDeleteAndUndoDuringADrag)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    CDiagramDoc& doc = window->doc;
    // Logical points to client points at zoom 0, through the scroll of the
    // moment (a deletion shrinks the scroll area).
    const auto at = [&view](int x, int y) {
        // One device pixel is 10 logical units at zoom 0, so logical (700, -1300) is device (70,
        // -130) before the scroll is taken off. Use multiples of 10, as the integer division drops
        // the rest.
        return QPoint(x / 10 - view.ScrollPosition().x(), y / 10 - view.ScrollPosition().y());
    };
    EXPECT_FALSE(UpdateOf(view, vexdesk::ID_DIAGRAM_DELETE).IsEnabled());
    EXPECT_TRUE(UpdateOf(view, vexdesk::ID_DIAGRAM_SELECT_ALL).IsEnabled());

    Mouse(view, QEvent::MouseButtonPress, at(700, -1300));
    Mouse(view, QEvent::MouseMove, at(1400, -800));
    ASSERT_TRUE(view.Selector().GetRubberBand());
    // Rendering into an image runs the view's painting at once, while the band is up and without a
    // display. The pixels themselves are not compared.
    QImage shot(view.size(), QImage::Format_RGB32);
    view.render(&shot);
    Mouse(view, QEvent::MouseButtonRelease, at(1400, -800));
    EXPECT_FALSE(view.Selector().GetRubberBand());
    ASSERT_EQ(doc.GetSelection().size(), 1u);  // R1
    EXPECT_TRUE(UpdateOf(view, vexdesk::ID_DIAGRAM_DELETE).IsEnabled());

    Key(view, Qt::Key_A, {}, Qt::ControlModifier);
    const std::size_t objects = doc.GetSelection().size();
    EXPECT_GT(objects, 10u);
    Key(view, Qt::Key_Delete);
    EXPECT_TRUE(doc.GetDiagram()->GetParts().empty());
    // Deleting the whole selection is one undo state, so one Ctrl+Z brings back all five parts.
    Key(view, Qt::Key_Z, {}, Qt::ControlModifier);
    EXPECT_EQ(doc.GetDiagram()->GetParts().size(), 5u);

    // R1 dragged down one step (pressed left of its texts), then Ctrl+Z
    // while the button is still down.
    doc.ClearSelection();
    Mouse(view, QEvent::MouseButtonPress, at(920, -1000));
    Mouse(view, QEvent::MouseMove, at(920, -900));
    // The first move of the drag has already pushed its undo state, so the index taken here is one
    // above the state that Ctrl+Z returns to.
    const int dragged = doc.GetStateIndex();
    Key(view, Qt::Key_Z, {}, Qt::ControlModifier);
    ASSERT_EQ(doc.GetStateIndex(), dragged - 1);
    // The button still counts as held, so if the drag had survived the undo, this move would shift
    // the parts that were just restored.
    Mouse(view, QEvent::MouseMove, at(920, -700));
    Mouse(view, QEvent::MouseButtonRelease, at(920, -700));
    EXPECT_EQ(doc.GetDiagram()->GetParts().begin()->GetPosition(), (diagram::Point{0, 0}));
    EXPECT_EQ(std::next(doc.GetDiagram()->GetParts().begin())->GetPosition(), (diagram::Point{1000, -1000}));
    // Redo brings back the drag as it stood at the undo, at y -900 and not -700. It also shows
    // that the later move and release pushed no state, which would have replaced the one to redo.
    doc.Redo();
    EXPECT_EQ(std::next(doc.GetDiagram()->GetParts().begin())->GetPosition(), (diagram::Point{1000, -900}));
}

// Ctrl taken only at the first step of the drag still drags a copy.
TEST_F(DiagramViewInputTest, CtrlAtTheFirstDragStepCopies)
{
    auto window = Open(Path("rc.dia"));
    CDiagramView& view = *window->view;
    // The scroll is read once, so press, move and release are all mapped from the same position.
    const QPoint scroll = view.ScrollPosition();
    const auto at = [&scroll](int x, int y) { return QPoint(x / 10 - scroll.x(), y / 10 - scroll.y()); };
    Mouse(view, QEvent::MouseButtonPress, at(920, -1000));
    // The press came without Ctrl, so the choice to copy is made from this move's modifiers. No
    // button is reported as held here, and the drag still goes on from the press.
    Mouse(view, QEvent::MouseMove, at(920, -1500), Qt::NoButton, Qt::ControlModifier);
    Mouse(view, QEvent::MouseButtonRelease, at(920, -1500), Qt::LeftButton, Qt::ControlModifier);
    std::vector<diagram::Point> positions;
    for (const diagram::CDPart& part : window->doc.GetDiagram()->GetParts())
        positions.push_back(part.GetPosition());
    // Five parts and one copy make six. The original keeps its place as the second part, and the
    // copy comes last, shifted by the drag's 500 logical units, or 50 pixels.
    EXPECT_EQ(positions.size(), 6u);
    EXPECT_EQ(positions[1], (diagram::Point{1000, -1000}));
    EXPECT_EQ(positions.back(), (diagram::Point{1000, -1500}));
}

}  // namespace
