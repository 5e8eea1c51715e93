// The drawing modes of the diagram window over a fake window: chains of
// links, placement and its undo steps, the rectangle tool, keys, keyboard
// emulation of the mouse, previews and tooltips.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "vexdesk/diagram/tests/DiagramEditHostFake.h"
#include "diagram/Diagram.h"
#include "diagram/PartModelText.h"
#include "language/ParseResults.h"
#include "platform/Document.h"
#include "platform/gdc/RecordingGDC.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramEditModes.h"

namespace {

using diagram::Point;
using vexdesk::CDiagramDoc;
using vexdesk::CDiagramEditModes;
using vexdesk::DiagramEditMode;
using vexdesk::EditKey;

// Built by joining adjacent literals, so MORVEX_SOURCE_DIR has to be a string literal supplied by
// the build.
const char* const kEditBasicLibrary = MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr";

// Counts the document's requests to its views.
class EditModesCountingView : public platform::CViewBase {
public:
    // Hints other than these two pass uncounted; the sender and the object passed along are
    // ignored.
    void OnUpdate(platform::CViewBase*, long hint, void*) override
    {
        if (hint == CDiagramDoc::HintInvalidate)
            ++invalidations;
        else if (hint == CDiagramDoc::HintScrollSizes)
            ++scrollSizes;
    }
    // Read as a difference, before and after an action, because the count runs on for the whole
    // test and is not reset by a new document.
    int invalidations = 0;
    int scrollSizes = 0;
};

// Records what the select handler is asked, with the gesture flag it saw.
class EditModesSelectRecorder : public vexdesk::IDiagramSelectHandler {
public:
    void OnSelectPress(CDiagramEditModes& modes, Point, bool, int) override { Note("press", modes); }
    void OnSelectMove(CDiagramEditModes& modes, Point, bool) override { Note("move", modes); }
    void OnSelectRelease(CDiagramEditModes& modes, Point, bool) override { Note("release", modes); }
    void OnDoubleClick(CDiagramEditModes& modes, Point) override { Note("double", modes); }
    void RotateSelection(CDiagramEditModes& modes) override { Note("rotate", modes); }
    void MirrorSelection(CDiagramEditModes& modes, bool horizontal) override
    {
        Note(horizontal ? "mirror x" : "mirror y", modes);
    }
    std::vector<std::string> calls;

private:
    // Appends " armed" when the gesture flag is set during the call. A move in the middle of a
    // gesture is stored as "move armed", so comparing an entry with plain "move" also proves that
    // the flag was clear.
    void Note(const std::string& call, CDiagramEditModes& modes)
    {
        calls.push_back(call + (modes.GetState().gesture ? " armed" : ""));
    }
};

// Joins a real document to a fake window and a recording select handler. The tests feed device
// points to modes and read the outcome from the document. In the fake window one pixel is ten
// diagram units, so a click at (40, 0) means (400, 0) in the diagram.
class DiagramEditModesTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The library has to lie in the same folder as the document, because
        // BeginPlacePart("basic", ...) finds it beside the document's path.
        std::filesystem::copy_file(kEditBasicLibrary, Path("basic.lbr"));
        // A fatal failure here leaves SetUp at once, and gtest then skips the test body.
        ASSERT_TRUE(doc.OnNewDocument());
        doc.SetPathName(Path("sheet.dia"));
        doc.AddView(&view);
        modes.SetSelectHandler(&handler);
    }
    void TearDown() override
    {
        // The view is declared after doc and so destroyed before it; unregistering it first keeps
        // the document from holding a pointer to a dead view.
        doc.RemoveView(&view);
        TempFolderTest::TearDown();
    }

    // Asks the document on each call instead of keeping a reference, so a test reads whichever
    // diagram the document holds after OnNewDocument or Undo.
    diagram::CDDiagram& Content() { return *doc.GetDiagram(); }
    // A click of the left button at a device point.
    void Click(Point device)
    {
        // Press and release share one point with no move between them, so a click can't turn into
        // a drag.
        modes.HandlePress(device);
        modes.HandleRelease(device);
    }
    std::size_t ObjectCount()
    {
        // Adds up six kinds of object. Nodes and markers are left out, so the sum answers whether
        // a tool placed something, not whether the diagram is wholly empty.
        diagram::CDDiagram& d = Content();
        return d.GetParts().size() + d.GetConnectors().size() + d.GetBusEntries().size() + d.GetLabels().size() +
               d.GetTextNotes().size() + d.GetRectangles().size();
    }

    // Order matters: modes is built from doc and host, so both must be declared above it.
    // Destruction runs the other way, and modes goes first.
    CDiagramDoc doc;
    EditModesCountingView view;
    vexdesk_test::FakeEditHost host;
    EditModesSelectRecorder handler;
    CDiagramEditModes modes{doc, host};
};

TEST_F(DiagramEditModesTest, ChainsEndWithTheFirstRightClickAndTheSecondLeavesTheMode)
{
    // idleTip is the string id shown before the first click of a chain, drawingTip the one shown
    // while a chain is open.
    struct Case {
        unsigned int command;
        DiagramEditMode mode;
        unsigned int idleTip;
        unsigned int drawingTip;
    };
    for (const Case c : {Case{vexdesk::ID_DIAGRAM_PLACE_LINK, vexdesk::ModeLink, 3013, 3014},
                         Case{vexdesk::ID_DIAGRAM_PLACE_MULTILINK_ENTRY, vexdesk::ModeMultilinkEntry, 3261, 3262}}) {
        SCOPED_TRACE(c.command);
        // A new diagram for each case keeps the count of drawn objects at two; the modes object
        // itself carries over from one case to the next.
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(modes.OnModeCommand(c.command));
        EXPECT_EQ(modes.GetMode(), c.mode);
        EXPECT_EQ(modes.GetTooltipText({0, 0}), utils::LoadStringResource(c.idleTip));
        // Taken as a base so that the checks below count only the steps made by the clicks of this
        // chain.
        const int before = doc.GetStateIndex();
        Click({0, 0});
        EXPECT_EQ(modes.GetTooltipText({0, 0}), utils::LoadStringResource(c.drawingTip));
        // The preview line follows the pointer from the start.
        modes.HandleMove({38, 2}, false);
        // (38, 2) pixels are (380, 20) units, which round to (400, 0) on the 100 grid.
        EXPECT_EQ(modes.GetState().previewPosition, (Point{400, 0}));
        Click({40, 0});
        Click({40, 40});
        // Three clicks make two steps: the first only sets the start, and each later one adds a
        // segment from the previous point, here (0, 0) to (400, 0) and on to (400, 400).
        EXPECT_EQ(doc.GetStateIndex(), before + 2);
        const std::size_t drawn = c.mode == vexdesk::ModeLink ? Content().GetConnectors().size()
                                                              : Content().GetBusEntries().size();
        EXPECT_EQ(drawn, 2u);

        // With a chain open, the right press ends just the chain: the mode stays, the gesture flag
        // drops and the last segment is no longer selected.
        modes.HandleRightPress();
        EXPECT_EQ(modes.GetMode(), c.mode);
        EXPECT_FALSE(modes.GetState().gesture);
        EXPECT_TRUE(doc.GetSelection().empty());
        // Reading the flag clears it, so one right press is consumed once and the second call
        // answers false.
        EXPECT_TRUE(modes.ConsumeRightClick());
        EXPECT_FALSE(modes.ConsumeRightClick());
        EXPECT_EQ(modes.GetTooltipText({0, 0}), utils::LoadStringResource(c.idleTip));

        // With no chain open, the same press leaves the mode. It too counts as consumed, so no
        // context menu follows.
        modes.HandleRightPress();
        EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
        EXPECT_TRUE(modes.ConsumeRightClick());
        // Neither ending the chain nor leaving the mode adds an undo step.
        EXPECT_EQ(doc.GetStateIndex(), before + 2);
    }
    // A right click in ModeSelect leaves the context menu alone.
    modes.HandleRightPress();
    // The flag stays false here because the press was not used to cancel anything.
    EXPECT_FALSE(modes.ConsumeRightClick());
}

TEST_F(DiagramEditModesTest, AnotherModeCommandEndsTheChainAndTheRectangleToolStillPlaces)
{
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
    Click({0, 0});
    Click({50, 0});
    // The chain is still open and its last link selected; without both, the checks after the mode
    // change would prove nothing.
    ASSERT_TRUE(modes.GetState().gesture);
    ASSERT_FALSE(doc.GetSelection().empty());
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_RECTANGLE);
    EXPECT_FALSE(modes.GetState().gesture);
    EXPECT_TRUE(doc.GetSelection().empty());
    Click({100, 100});
    ASSERT_EQ(Content().GetRectangles().size(), 1u);
    // The press at (100, 100) pixels is (1000, 1000) units, and the default side is 500 units,
    // half an inch.
    EXPECT_EQ(Content().GetRectangles().back().GetRect(), (diagram::Rect{1000, 1000, 1500, 1500}));
    // Still one link: the click that placed the rectangle did not also extend the old chain.
    EXPECT_EQ(Content().GetConnectors().size(), 1u);
}

TEST_F(DiagramEditModesTest, RectangleClickPlacesHalfAnInchAndADragSizesItsCorner)
{
    // moves run between press and release. undoSteps is 1 when only the placing counts and 2 when
    // sizing adds a step of its own.
    struct Case {
        const char* name;
        std::vector<Point> moves;
        DiagramEditMode modeAfterRelease;
        diagram::Rect rect;
        int undoSteps;
    };
    // The press at (11, 9) is (110, 90) units and snaps to (100, 100). Moves to (16, 14) and (6,
    // 4) are five pixels away on each axis and do not start a drag; (17, 10) is six away and does.
    // (80, 92) then gives the corner (800, 900). A corner above or left of the start is held at
    // the start, so (-20, -20) leaves an empty rectangle at (100, 100).
    const Case cases[] = {
        {"click", {}, vexdesk::ModeRectangle, {100, 100, 600, 600}, 1},
        {"five pixels", {{16, 14}, {6, 4}}, vexdesk::ModeRectangle, {100, 100, 600, 600}, 1},
        {"drag", {{17, 10}, {80, 92}}, vexdesk::ModeSelect, {100, 100, 800, 900}, 2},
        {"drag above the press", {{10, 2}, {-20, -20}}, vexdesk::ModeSelect, {100, 100, 100, 100}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_RECTANGLE);
        modes.HandlePress({11, 9});
        for (const Point p : c.moves)
            modes.HandleMove(p, false);
        // The release comes where the last move ended, or at the press point if there was none, so
        // the release itself adds no distance.
        modes.HandleRelease(c.moves.empty() ? Point{11, 9} : c.moves.back());
        EXPECT_EQ(modes.GetMode(), c.modeAfterRelease);
        EXPECT_FALSE(modes.GetState().gesture);
        ASSERT_EQ(Content().GetRectangles().size(), 1u);
        EXPECT_EQ(Content().GetRectangles().back().GetRect(), c.rect);
        // Compared directly with the step count, as a new document starts at index 0.
        EXPECT_EQ(doc.GetStateIndex(), c.undoSteps);
        doc.Undo();
        // Undoing a sizing brings back the half-inch rectangle, not an empty diagram, since
        // placing was a step of its own. In the one-step cases the undo takes the rectangle away,
        // so there is nothing to read.
        if (c.undoSteps == 2) {
            EXPECT_EQ(Content().GetRectangles().back().GetRect(), (diagram::Rect{100, 100, 600, 600}));
        }
    }
}

TEST_F(DiagramEditModesTest, EachPlacedObjectIsOneUndoStepOnItsGrid)
{
    // Plain function pointers are enough because the lambdas below capture nothing. position reads
    // the last object of its kind and needs at least one to be there.
    struct Case {
        unsigned int command;
        std::size_t (*count)(const diagram::CDDiagram&);
        Point (*position)(const diagram::CDDiagram&);
    };
    const Case cases[] = {
        {vexdesk::ID_DIAGRAM_PLACE_NODE_LABEL, [](const diagram::CDDiagram& d) { return d.GetLabels().size(); },
         [](const diagram::CDDiagram& d) { return d.GetLabels().back().GetPosition(); }},
        {vexdesk::ID_DIAGRAM_PLACE_POLE_LABEL, [](const diagram::CDDiagram& d) { return d.GetLabels().size(); },
         [](const diagram::CDDiagram& d) { return d.GetLabels().back().GetPosition(); }},
        {vexdesk::ID_DIAGRAM_PLACE_TEXT_NOTE, [](const diagram::CDDiagram& d) { return d.GetTextNotes().size(); },
         [](const diagram::CDDiagram& d) { return d.GetTextNotes().back().GetPosition(); }},
        {vexdesk::ID_DIAGRAM_PLACE_RECTANGLE, [](const diagram::CDDiagram& d) { return d.GetRectangles().size(); },
         [](const diagram::CDDiagram& d) {
             // A rectangle has no single position, so its top left corner stands for the snapped
             // click point.
             const diagram::Rect& r = d.GetRectangles().back().GetRect();
             return Point{r.left, r.top};
         }},
    };
    // 13 and 27 pixels are 130 and 270 units: 140, 280 on the 20 grid and
    // 100, 300 on the 100 grid.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(doc.OnNewDocument());
        modes.OnModeCommand(c.command);
        // Read after the mode command, so that a repaint caused by the command can't satisfy the
        // check after the click.
        const int invalidations = view.invalidations;
        Click({13, 27});
        // Fatal, because position calls back() on the container and an empty one would make that
        // undefined.
        ASSERT_EQ(c.count(Content()), 1u);
        // Text notes use the 20 grid and the other tools the 100 grid. 130 lies midway between 120
        // and 140 and goes up to 140; 270 likewise goes up to 280.
        EXPECT_EQ(c.position(Content()),
                  c.command == vexdesk::ID_DIAGRAM_PLACE_TEXT_NOTE ? (Point{140, 280}) : (Point{100, 300}));
        EXPECT_EQ(doc.GetStateIndex(), 1);
        EXPECT_TRUE(doc.IsModified());
        // Only an increase is asked for, so the number of repaints for one placement is left open.
        EXPECT_GT(view.invalidations, invalidations);
        Click({50, 50});
        EXPECT_EQ(c.count(Content()), 2u);
        EXPECT_EQ(doc.GetStateIndex(), 2);
        // Two undos, one object each: the clicks were not merged into a single step.
        doc.Undo();
        EXPECT_EQ(c.count(Content()), 1u);
        doc.Undo();
        EXPECT_EQ(c.count(Content()), 0u);
    }
}

TEST_F(DiagramEditModesTest, AJunctionOnACrossingJoinsTheLinksInOneUndoStep)
{
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
    Click({0, 0});
    Click({100, 0});
    // Ends the open chain but keeps the link tool, so the next click starts a separate link rather
    // than continuing from (1000, 0).
    modes.CancelMode();
    Click({50, -50});
    Click({50, 50});
    modes.CancelMode();
    // The links (0, 0) to (1000, 0) and (500, -500) to (500, 500) cross at (500, 0), yet crossing
    // alone does not split or join them.
    ASSERT_EQ(Content().GetConnectors().size(), 2u);
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_JUNCTION);
    EXPECT_EQ(modes.GetTooltipText({0, 0}), utils::LoadStringResource(3018));
    const int before = doc.GetStateIndex();
    // (520, 10) units snap to (500, 0), the crossing itself.
    Click({52, 1});
    EXPECT_EQ(doc.GetStateIndex(), before + 1);
    EXPECT_NE(Content().FindNodeExact({500, 0}), nullptr);
    // Each of the two links is split at the new node, which gives four halves. All of it is one
    // undo step, so a single Undo restores two links and removes the node.
    EXPECT_EQ(Content().GetConnectors().size(), 4u);
    doc.Undo();
    EXPECT_EQ(Content().GetConnectors().size(), 2u);
    EXPECT_EQ(Content().FindNodeExact({500, 0}), nullptr);
    // The junction tool has no preview and leaves with one cancel.
    modes.HandleMove({30, 30}, false);
    EXPECT_EQ(modes.GetState().previewPosition, vexdesk::NoPreview);
    // No chain can be open in this tool, so the first cancel already goes back to ModeSelect.
    modes.CancelMode();
    EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
}

TEST_F(DiagramEditModesTest, PartsPlaceTheHeldSymbolTurnedAndMirroredUntilAnotherIsTaken)
{
    // Without a symbol the mode does not start and presses place nothing.
    modes.BeginPlacePart("basic", "NoSuchSymbol");
    // A failed lookup does not change the mode, whichever mode that was. The end of this test
    // shows the same from ModePart.
    EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
    EXPECT_EQ(modes.GetPlacedSymbol(), nullptr);
    // Setting the mode directly skips the symbol lookup and gives the case of ModePart with
    // nothing to place.
    modes.SetMode(vexdesk::ModePart);
    Click({10, 10});
    modes.HandleMove({30, 30}, false);
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_EQ(modes.GetState().previewPosition, vexdesk::NoPreview);
    modes.SetMode(vexdesk::ModeSelect);

    // The symbol is found beside the document.
    modes.BeginPlacePart("basic", "resistor");
    // The name asked for was "resistor" and the symbol's own is "Resistor", so the lookup takes no
    // account of case.
    ASSERT_NE(modes.GetPlacedSymbol(), nullptr);
    diagram::CDSymbol* symbol = modes.GetPlacedSymbol();
    EXPECT_EQ(symbol->GetName(), "Resistor");
    EXPECT_EQ(modes.GetMode(), vexdesk::ModePart);
    // Turning first gives orientation 1; mirroring by X then changes 1 to 3 and sets the mirror
    // flag. Both placed parts carry this state, as placing does not reset it.
    modes.OnChar(U'r');
    modes.OnChar(U'X');
    modes.HandleMove({20, 40}, false);
    // The count runs from the start of the test, so the earlier move without a symbol is covered
    // by it as well.
    EXPECT_EQ(host.focusTaken, 1);
    Click({20, 40});
    Click({60, 40});
    ASSERT_EQ(Content().GetParts().size(), 2u);
    const diagram::CDPart& part = Content().GetParts().front();
    EXPECT_EQ(part.GetPosition(), (Point{200, 400}));
    EXPECT_EQ(part.GetOrientation(), 3);
    EXPECT_TRUE(part.IsMirrored());
    EXPECT_EQ(doc.GetStateIndex(), 2);
    // Cancelling keeps the symbol; a failed lookup lets it go.
    modes.CancelMode();
    EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
    EXPECT_EQ(modes.GetPlacedSymbol(), symbol);
    // Taken before the symbol is exchanged, so the check below shows that exactly one reference,
    // the one held for placing, is given back.
    const int references = symbol->GetRefCount();
    modes.BeginPlacePart("basic", "Ground");
    // A newly taken symbol starts upright and unmirrored; the turn of the previous one is not
    // passed on.
    EXPECT_EQ(modes.GetState().placingOrientation, 0);
    EXPECT_FALSE(modes.GetState().placingMirror);
    EXPECT_EQ(symbol->GetRefCount(), references - 1);
    modes.BeginPlacePart("nolibrary", "Ground");
    EXPECT_EQ(modes.GetPlacedSymbol(), nullptr);
    // The held symbol is gone but the mode remains, because the failed lookup leaves the mode as
    // it found it.
    EXPECT_EQ(modes.GetMode(), vexdesk::ModePart);
}

TEST_F(DiagramEditModesTest, RotationAndMirrorKeys)
{
    // orientation counts quarter turns from 0 to 3, and keys are sent one by one in the given
    // order.
    struct Case {
        DiagramEditMode mode;
        std::u32string keys;
        int orientation;
        bool mirror;
    };
    // R adds one turn and wraps after four. X flips the mirror and turns orientation o into -o
    // modulo 4, so "rx" goes 0, 1, 3 and "rXX" returns to 1. Y flips the mirror and gives 2 - o,
    // so "y" goes from 0 to 2 while "ry" stays at 1. Upper and lower case act alike, and the link,
    // select and text note modes leave the placing state alone.
    const Case cases[] = {
        {vexdesk::ModePart, U"RRRR", 0, false},   {vexdesk::ModePart, U"r", 1, false},
        {vexdesk::ModePart, U"XX", 0, false},     {vexdesk::ModePart, U"rXX", 1, false},
        {vexdesk::ModePart, U"rx", 3, true},      {vexdesk::ModePart, U"x", 0, true},
        {vexdesk::ModePart, U"y", 2, true},       {vexdesk::ModePart, U"ry", 1, true},
        {vexdesk::ModeNodeLabel, U"rr", 2, false}, {vexdesk::ModePoleLabel, U"rY", 1, true},
        {vexdesk::ModeLink, U"rxy", 0, false},    {vexdesk::ModeSelect, U"RXY", 0, false},
        {vexdesk::ModeTextNote, U"r?", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Cleared by hand, since the state would otherwise carry over from the previous case.
        modes.GetState().placingOrientation = 0;
        modes.GetState().placingMirror = false;
        modes.SetMode(c.mode);
        for (const char32_t key : c.keys)
            modes.OnChar(key);
        EXPECT_EQ(modes.GetState().placingOrientation, c.orientation);
        EXPECT_EQ(modes.GetState().placingMirror, c.mirror);
    }
    // Nothing selected: ModeSelect leaves the keys alone; with a selection
    // they turn and mirror it.
    EXPECT_TRUE(handler.calls.empty());
    modes.SetMode(vexdesk::ModeSelect);
    // Any selected object will do: the recorder only notes the request and leaves the rectangle as
    // it is.
    doc.GetSelection().insert(Content().Insert(diagram::CDRectangle({0, 0, 100, 100}, true)));
    for (const char32_t key : std::u32string(U"RxY"))
        modes.OnChar(key);
    // X asks for a horizontal mirror and Y for a vertical one. No entry ends in " armed", so the
    // keys work without a gesture.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"rotate", "mirror x", "mirror y"}));
}

// A label or pole label comes with a name that works at once: the
// smallest number that no part or label bears, the name its text gives it.
TEST_F(DiagramEditModesTest, APlacedLabelIsNamedAtOnceWithTheSmallestFreeNumber)
{
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_NODE_LABEL);
    Click({20, 20});
    ASSERT_EQ(Content().GetLabels().size(), 1u);
    EXPECT_EQ(Content().GetLabels().back().GetName(), "1");
    // A label named 2 by hand is passed over, and a freed number taken again.
    Content().GetLabels().back().SetName("2");
    // With the first label renamed to 2, number 1 is free again and is taken. The next click finds
    // 1 and 2 in use and gets 3.
    Click({40, 20});
    EXPECT_EQ(Content().GetLabels().back().GetName(), "1");
    Click({60, 20});
    EXPECT_EQ(Content().GetLabels().back().GetName(), "3");
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_POLE_LABEL);
    Click({80, 20});
    // Pole labels and node labels draw on the same numbers: 1, 2 and 3 are borne by node labels,
    // so this one becomes 4.
    EXPECT_EQ(Content().GetLabels().back().GetName(), "4");
    // Undo takes the label away with its name.
    doc.Undo();
    // The three node labels remain; only the pole label, placed last, is undone.
    EXPECT_EQ(Content().GetLabels().size(), 3u);
}

// A placed part is named at once as its text will name it: its symbol's
// letter and the smallest number no other part of that letter bears.
TEST_F(DiagramEditModesTest, APlacedPartIsNamedAtOnceAsItsTextNamesIt)
{
    modes.BeginPlacePart("basic", "Resistor");
    ASSERT_NE(modes.GetPlacedSymbol(), nullptr);
    Click({20, 40});
    ASSERT_EQ(Content().GetParts().size(), 1u);
    EXPECT_EQ(Content().GetParts().back().GetName(), "R1");
    // Renaming R1 to R2 frees number 1. The second part therefore becomes R1 again, and the third
    // skips both and becomes R3.
    Content().GetParts().back().SetName("R2");
    Click({60, 40});
    EXPECT_EQ(Content().GetParts().back().GetName(), "R1");
    Click({100, 40});
    EXPECT_EQ(Content().GetParts().back().GetName(), "R3");
    doc.Undo();
    EXPECT_EQ(Content().GetParts().size(), 2u);
}

// A part dropped onto another part's place says so, naming both; one placed
// beside it, or a ground on a pin's end, says nothing.
TEST_F(DiagramEditModesTest, APartDroppedOntoAnotherPartsPlaceSaysSo)
{
    std::vector<std::string> told;
    // Collects the messages instead of showing them and answers Ok. The former sink is kept
    // because the setting is not tied to this test.
    const utils::MessageSink previous = utils::SetMessageSink([&told](const std::string& text, unsigned, unsigned) {
        told.push_back(text);
        return utils::MessageResult::Ok;
    });
    modes.BeginPlacePart("basic", "Resistor");
    ASSERT_NE(modes.GetPlacedSymbol(), nullptr);
    Click({100, 100});
    EXPECT_TRUE(told.empty());
    Click({100, 100});
    ASSERT_EQ(Content().GetParts().size(), 2u);
    ASSERT_EQ(told.size(), 1u);
    // The part just placed is named first and the one already there second.
    EXPECT_EQ(told.front(), "R2 was dropped onto the place of R1: the two overlap, and their pins that meet are "
                            "joined. Move it off, or undo the placing.");
    // Turned about the same place, its body still covers R1's.
    modes.OnChar(U'R');
    Click({100, 100});
    // One message more, although two parts already lie at this place: a drop reports once, not
    // once for each part beneath it.
    EXPECT_EQ(told.size(), 2u);
    told.clear();
    // Together with the turn above, these three make four, so the symbol is upright again before
    // it is placed 1000 units to the right.
    modes.OnChar(U'R');
    modes.OnChar(U'R');
    modes.OnChar(U'R');
    Click({200, 100});
    modes.BeginPlacePart("basic", "Ground");
    // The resistor at (1000, 1000) has its left pin at (800, 1000); the ground goes to (800,
    // 1100), just below that end, where meeting is intended and not reported.
    Click({80, 110});
    // The streamed part is evaluated only when the check fails, and then told has a first element.
    EXPECT_TRUE(told.empty()) << told.front();
    // The lambda writes to told by reference, so the old sink is put back before that vector goes
    // out of scope.
    utils::SetMessageSink(previous);
}

TEST_F(DiagramEditModesTest, KeyboardDrawsThroughThePointer)
{
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_NODE_LABEL);
    host.cursor = {25, 25};
    // 250 units snap to 300; one step right is (400, 300), 40 by 30 pixels.
    modes.OnKeyDown(EditKey::Right);
    EXPECT_EQ(host.cursor, (Point{40, 30}));
    // The arrow moves the pointer and the preview with it, without a separate HandleMove.
    EXPECT_EQ(modes.GetState().previewPosition, (Point{400, 300}));
    // Space down acts as the press and Space up as the release. The two calls in the middle, with
    // their last argument true, must not count as a press of their own, or a second label would
    // land on the same point.
    modes.OnKeyDown(EditKey::Space);
    modes.OnKeyDown(EditKey::Space, false, false, true);
    modes.OnKeyUp(EditKey::Space, false, true);
    modes.OnKeyUp(EditKey::Space);
    ASSERT_EQ(Content().GetLabels().size(), 1u);
    EXPECT_EQ(Content().GetLabels().back().GetPosition(), (Point{400, 300}));

    // Enter: a click then a double click at the pointer; nothing outside.
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_RECTANGLE);
    // With the pointer outside the window, both keys do nothing at all; otherwise a rectangle
    // would appear here.
    host.cursorInside = false;
    modes.OnKeyDown(EditKey::Enter);
    modes.OnKeyDown(EditKey::Space);
    EXPECT_TRUE(Content().GetRectangles().empty());
    host.cursorInside = true;
    // From (400, 300) one step down is (400, 400), which becomes the corner of the rectangle that
    // Enter places.
    modes.OnKeyDown(EditKey::Down);
    modes.OnKeyDown(EditKey::Enter);
    // With the last argument true, Enter neither clicks nor double clicks again: one rectangle and
    // one "double" are all that is recorded.
    modes.OnKeyDown(EditKey::Enter, false, false, true);
    ASSERT_EQ(Content().GetRectangles().size(), 1u);
    EXPECT_EQ(Content().GetRectangles().back().GetRect(), (diagram::Rect{400, 400, 900, 900}));
    EXPECT_EQ(modes.GetMode(), vexdesk::ModeRectangle);
    // Recorded without " armed": the click's release has ended the gesture before the double click
    // arrives.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"double"}));

    // Escape cancels as the right button does, without the context-menu flag.
    modes.OnKeyDown(EditKey::Escape);
    EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
    // The flag belongs to the mouse. If Escape set it, the next real right click would lose its
    // context menu.
    EXPECT_FALSE(modes.ConsumeRightClick());
}

TEST_F(DiagramEditModesTest, ArrowKeysStayInTheScrollAreaAndScrollByHalfAnInch)
{
    // cursor is in window pixels and scroll is the pixel offset of the window in the scroll area;
    // their sum, times ten, is the diagram point.
    struct Case {
        const char* name;
        Point scroll;
        Point cursor;
        EditKey key;
        Point cursorAfter;
        Point scrollAfter;
    };
    // A 100 by 100 pixel window over 1000 by 1000 pixels (10000 units).
    const Case cases[] = {
        {"left edge", {0, 0}, {0, 50}, EditKey::Left, {0, 50}, {0, 0}},
        {"top edge", {0, 0}, {50, 0}, EditKey::Up, {50, 0}, {0, 0}},
        {"inside", {0, 0}, {50, 50}, EditKey::Left, {40, 50}, {0, 0}},
        {"past the right of the window", {0, 0}, {95, 50}, EditKey::Right, {60, 50}, {50, 0}},
        {"past the bottom of the window", {0, 0}, {50, 99}, EditKey::Down, {50, 60}, {0, 50}},
        {"pointer outside is taken in", {0, 0}, {-30, 40}, EditKey::Right, {10, 40}, {0, 0}},
        {"right end of the scroll area", {900, 0}, {99, 50}, EditKey::Right, {99, 50}, {900, 0}},
        {"back past the left", {300, 0}, {2, 50}, EditKey::Left, {40, 50}, {250, 0}},
    };
    host.client = {100, 100};
    host.total = {1000, 1000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for every case, because a key press can change both the scroll offset and the
        // pointer.
        host.scroll = c.scroll;
        host.cursor = c.cursor;
        modes.OnKeyDown(c.key);
        EXPECT_EQ(host.cursor, c.cursorAfter);
        EXPECT_EQ(host.scroll, c.scrollAfter);
    }
}

TEST_F(DiagramEditModesTest, PressesAreIgnoredWhileSuspended)
{
    for (const unsigned int command :
         {vexdesk::ID_DIAGRAM_PLACE_LINK, vexdesk::ID_DIAGRAM_PLACE_JUNCTION, vexdesk::ID_DIAGRAM_PLACE_NODE_LABEL,
          vexdesk::ID_DIAGRAM_PLACE_TEXT_NOTE, vexdesk::ID_DIAGRAM_PLACE_RECTANGLE, vexdesk::ID_DIAGRAM_SELECT}) {
        SCOPED_TRACE(command);
        modes.OnModeCommand(command);
        // Switched on after the mode command, so the mode is entered normally and only the input
        // that follows is held back.
        host.suspended = true;
        Click({10, 10});
        Click({30, 10});
        modes.OnKeyDown(EditKey::Enter);
        EXPECT_FALSE(modes.GetState().gesture);
        EXPECT_EQ(ObjectCount(), 0u);
        EXPECT_EQ(doc.GetStateIndex(), 0);
        host.suspended = false;
    }
    // All three come from the select command: one for each Click and one for Enter. Presses and
    // double clicks are dropped while suspended, but releases still reach the handler. The placing
    // tools do not pass theirs on.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"release", "release", "release"}));
}

TEST_F(DiagramEditModesTest, LeavingTheWindowMidChainArmsNoDrag)
{
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
    Click({0, 0});
    Click({50, 0});
    // The link just drawn is selected, which is what a leftover gesture flag would turn into a
    // drag on the next move.
    ASSERT_EQ(doc.GetSelection().size(), 1u);
    modes.OnDeactivate();
    EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
    EXPECT_FALSE(modes.GetState().gesture);
    EXPECT_TRUE(doc.GetSelection().empty());
    EXPECT_EQ(modes.GetState().previewPosition, vexdesk::NoPreview);
    // Back in the window, a move is a hover, not a drag of the new link.
    modes.HandleMove({70, 20}, false);
    // A plain "move", not "move armed", shows that the gesture did not survive the deactivation.
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"move"}));
    // Leaving the window ends the chain but keeps the link already drawn.
    EXPECT_EQ(Content().GetConnectors().size(), 1u);

    // Taking a symbol from the Place Part window ends a chain too.
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
    Click({0, 0});
    Click({0, 50});
    modes.BeginPlacePart("basic", "Ground");
    EXPECT_EQ(modes.GetMode(), vexdesk::ModePart);
    EXPECT_FALSE(modes.GetState().gesture);
    EXPECT_TRUE(doc.GetSelection().empty());
    modes.CancelMode();
    modes.HandleMove({70, 20}, false);
    // Only the last entry is read, since the recorder still holds the move from the first part of
    // the test.
    EXPECT_EQ(handler.calls.back(), "move");

    // A rectangle still armed for sizing is not a drag either once cancelled.
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_RECTANGLE);
    // Pressed but not released, so the gesture flag is still set for sizing when the right press
    // comes.
    modes.HandlePress({10, 10});
    modes.HandleRightPress();
    // Unlike an open chain, a rectangle being sized takes only one right press to get back to
    // ModeSelect.
    EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
    modes.HandleMove({70, 70}, false);
    EXPECT_EQ(handler.calls.back(), "move");
}

TEST_F(DiagramEditModesTest, ModeCommandsAreCheckedAndDisabledOnAReadOnlyDiagram)
{
    const unsigned int drawing[] = {vexdesk::ID_DIAGRAM_PLACE_LINK,        vexdesk::ID_DIAGRAM_PLACE_MULTILINK_ENTRY,
                                    vexdesk::ID_DIAGRAM_PLACE_JUNCTION,    vexdesk::ID_DIAGRAM_PLACE_NODE_LABEL,
                                    vexdesk::ID_DIAGRAM_PLACE_POLE_LABEL,  vexdesk::ID_DIAGRAM_PLACE_TEXT_NOTE,
                                    vexdesk::ID_DIAGRAM_PLACE_RECTANGLE};
    // Parts are not started by a plain mode command, since they need a symbol; BeginPlacePart is
    // the way in.
    EXPECT_FALSE(modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_PART));
    EXPECT_FALSE(CDiagramEditModes::IsModeCommand(57643));
    for (const unsigned int id : drawing) {
        modes.OnModeCommand(id);
        // Each tool is compared with all the others, so exactly one of the seven is checked at a
        // time and select is not.
        for (const unsigned int other : drawing) {
            const vexdesk::EditCommandState state = modes.GetModeCommandState(other);
            EXPECT_TRUE(state.enabled);
            EXPECT_EQ(state.checked, other == id);
        }
        EXPECT_FALSE(modes.GetModeCommandState(vexdesk::ID_DIAGRAM_SELECT).checked);
    }

    {
        // The unnamed stream is closed at the end of its statement, so the text is written before
        // the file is made read-only.
        std::ofstream(Path("locked.dia")) << "title \"\"\n";
    }
    ::chmod(Path("locked.dia").c_str(), 0444);
    CDiagramDoc locked;
    ASSERT_TRUE(locked.OnOpenDocument(Path("locked.dia")));
    // Some accounts, root for one, may write to a file of mode 0444, and the document is then not
    // read-only. The skip ends the test here, with the checks above already made.
    if (!locked.IsReadOnly())
        GTEST_SKIP() << "the file system ignores the read-only mode";
    // A second modes object over the same fake host, in its initial mode; that is why select is
    // expected to be checked without a command.
    CDiagramEditModes lockedModes(locked, host);
    for (const unsigned int id : drawing)
        EXPECT_FALSE(lockedModes.GetModeCommandState(id).enabled);
    EXPECT_TRUE(lockedModes.GetModeCommandState(vexdesk::ID_DIAGRAM_SELECT).enabled);
    EXPECT_TRUE(lockedModes.GetModeCommandState(vexdesk::ID_DIAGRAM_SELECT).checked);
}

TEST_F(DiagramEditModesTest, EachModeDrawsItsPreviewAtThePreviewPosition)
{
    // The symbol is held while the loop switches modes, so ModePart has something to draw when its
    // turn comes.
    modes.BeginPlacePart("basic", "Resistor");
    // expected is compared with the start of a trace line only, so one typical operation
    // identifies the preview and the rest of the trace may vary.
    struct Case {
        DiagramEditMode mode;
        // A line of the expected trace; empty: nothing is drawn.
        std::string expected;
    };
    // Start (100, 100) is (10, 10) pixels, the preview (500, 300) is (50, 30).
    const Case cases[] = {
        {vexdesk::ModeSelect, ""},
        {vexdesk::ModeLink, "LineTo 50 30"},
        {vexdesk::ModeMultilinkEntry, "MoveTo 10 10"},
        {vexdesk::ModeLinkJunction, ""},
        {vexdesk::ModePart, "SelectPen"},
        {vexdesk::ModeNodeLabel, "SelectPen"},
        {vexdesk::ModePoleLabel, "SelectPen"},
        {vexdesk::ModeTextNote, "TextOut 50 30 \"note\""},
        {vexdesk::ModeRectangle, ""},
        {vexdesk::ModeResizeCorner, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        modes.SetMode(c.mode);
        // The state is set by hand after SetMode instead of by clicks, which gives every mode the
        // same start and preview points.
        modes.GetState().gesture = true;
        modes.GetState().startPoint = {100, 100};
        modes.GetState().previewPosition = {500, 300};
        gdc::CRecordingGDC g;
        modes.DrawPreview(g, host.context);
        const std::vector<std::string> trace = g.Trace();
        if (c.expected.empty()) {
            EXPECT_TRUE(trace.empty());
            continue;
        }
        bool found = false;
        // rfind with position 0 can match only at the start of the line, which makes it a test for
        // a prefix.
        for (const std::string& line : trace)
            found = found || line.rfind(c.expected, 0) == 0;
        EXPECT_TRUE(found) << testing::PrintToString(trace);
        // No preview position, no preview.
        modes.GetState().previewPosition = vexdesk::NoPreview;
        // A fresh recorder, because the first one already holds the operations of the visible
        // preview.
        gdc::CRecordingGDC none;
        modes.DrawPreview(none, host.context);
        EXPECT_TRUE(none.Trace().empty());
    }
    // The symbol and the label are drawn at the preview position.
    for (const DiagramEditMode mode : {vexdesk::ModePart, vexdesk::ModeNodeLabel}) {
        modes.SetMode(mode);
        modes.GetState().previewPosition = {500, 300};
        gdc::CRecordingGDC shifted;
        modes.DrawPreview(shifted, host.context);
        // Only x changes, by 100 units, so everything drawn should shift by ten pixels.
        modes.GetState().previewPosition = {600, 300};
        gdc::CRecordingGDC moved;
        modes.DrawPreview(moved, host.context);
        const std::vector<gdc::RecordedOp> a = shifted.OpsNamed("LineTo");
        const std::vector<gdc::RecordedOp> b = moved.OpsNamed("LineTo");
        // Checked first because front() below needs an element; equal sizes then show that both
        // previews drew the same figure.
        ASSERT_FALSE(a.empty());
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(b.front().args.at(0) - a.front().args.at(0), 10);
    }
    // A chain that ended leaves no line behind.
    modes.SetMode(vexdesk::ModeLink);
    // With the gesture off there is no start point in force, so the link tool draws nothing.
    modes.GetState().gesture = false;
    gdc::CRecordingGDC ended;
    modes.DrawPreview(ended, host.context);
    EXPECT_TRUE(ended.Trace().empty());
}

TEST_F(DiagramEditModesTest, TooltipsOfTheModes)
{
    struct Case {
        DiagramEditMode mode;
        bool gesture;
        unsigned int id;
    };
    // The point passed is the same throughout, as these tips depend only on the mode and, for the
    // two chain tools, on the gesture flag.
    const Case cases[] = {
        {vexdesk::ModeLink, false, 3013},        {vexdesk::ModeLink, true, 3014},
        {vexdesk::ModeMultilinkEntry, false, 3261}, {vexdesk::ModeMultilinkEntry, true, 3262},
        {vexdesk::ModeLinkJunction, false, 3018}, {vexdesk::ModePart, false, 3020},
        {vexdesk::ModeNodeLabel, false, 3019},   {vexdesk::ModePoleLabel, false, 3019},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        modes.SetMode(c.mode);
        modes.GetState().gesture = c.gesture;
        const std::string text = modes.GetTooltipText({0, 0});
        // Without this check, a missing string could make both sides empty and the comparison
        // would still pass.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text, utils::LoadStringResource(c.id));
    }
    EXPECT_EQ(utils::LoadStringResource(3013),
              "Click to start drawing a link or multilink, or double right-click to finish");
    // Compared letter by letter, spelling included, so a change to the string resource has to be
    // made here too.
    EXPECT_EQ(utils::LoadStringResource(3020),
              "Press R to rotate, X to mirror horizontaly, or Y to mirror verticaly the part and click to place it, "
              "or right-click to finish");
}

TEST_F(DiagramEditModesTest, TooltipsDescribeWhatLiesUnderThePointer)
{
    // A resistor at (1000, 1000) wired at its left pin to a label, a ground
    // and a marker's area.
    modes.BeginPlacePart("basic", "Resistor");
    // Objects are placed on the press, so no release is needed to build this diagram.
    modes.HandlePress({100, 100});
    modes.BeginPlacePart("basic", "Ground");
    modes.HandlePress({300, 300});
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
    // (800, 1000) is the resistor's left pin; the link runs from there to (500, 1000), where the
    // label goes.
    modes.HandlePress({80, 100});
    modes.HandlePress({50, 100});
    modes.CancelMode();
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_NODE_LABEL);
    // Three turns give orientation 3, in which the label is hit at (41, 100), 90 units left of its
    // node.
    modes.OnChar(U'r');
    modes.OnChar(U'r');
    modes.OnChar(U'r');
    modes.HandlePress({50, 100});
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_SELECT);
    Content().AddMarker({4000, 4000, 4500, 4500}, "a marker's words");

    // The names are read from the diagram rather than written out, so the test does not depend on
    // the numbering.
    const diagram::CDNode* linked = Content().FindNodeExact({500, 1000});
    ASSERT_NE(linked, nullptr);
    const std::string nodeName = linked->GetName();
    ASSERT_FALSE(nodeName.empty());
    ASSERT_EQ(linked->GetLinkRecords().size(), 1u);
    const std::string linkName = linked->GetLinkRecords().front().name;

    struct Case {
        Point device;
        std::string text;
    };
    // (65, 100) lies on the link between x = 500 and 800 units and (41, 100) on the label; both
    // give the node's text. (420, 420) is (4200, 4200), inside the marker, and (700, 500) touches
    // nothing and gives an empty tip.
    const Case cases[] = {
        {{100, 98}, "Part of type 'Resistor' (basic - Linear resistor); doubleclick to change properties"},
        {{300, 302}, "Reference of type 'Ground'"},
        {{65, 100}, "Node '" + nodeName + "' " + linkName},
        {{41, 100}, "Node '" + nodeName + "' " + linkName},
        // Pin b reaches nothing.
        {{115, 100}, "Pole b ... generic - not connected to anything"},
        {{420, 420}, "a marker's words"},
        {{700, 500}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(modes.GetTooltipText(c.device), c.text);
    }
}

TEST_F(DiagramEditModesTest, NodeAndPinTexts)
{
    // records holds key and name pairs, one for each link the node carries.
    struct NodeCase {
        std::vector<std::pair<std::string, std::string>> records;
        std::string text;
    };
    // No record, one and several give three different texts. A single record shows just its name;
    // with more, the count comes first and then key=name pairs in order.
    const NodeCase nodeCases[] = {
        {{}, "Node 'n1' has no links"},
        {{{"", "n1"}}, "Node 'n1' n1"},
        {{{"a", "n1a"}, {"b", "n1b"}}, "Node 'n1' is a multilink of 2 link(s):a=n1a, b=n1b"},
    };
    for (const NodeCase& c : nodeCases) {
        // The node is not part of any diagram: the text comes from its name and link records
        // alone.
        diagram::CDNode node({0, 0});
        node.SetName("n1");
        for (const auto& [key, name] : c.records) {
            diagram::PinAttribute record(key, "generic");
            record.name = name;
            node.GetLinkRecords().push_back(record);
        }
        EXPECT_EQ(modes.GetNodeTooltipText(node), c.text);
    }

    // Pins of a plain symbol and of a submodel's, whose poles carry comments.
    class Submodels : public diagram::ISubmodelProvider {
    public:
        Submodels()
        {
            info = new CSystemInfo("amp");
            info->AddRef();
            for (const char* pole : {"in", "out"}) {
                auto* record = new CommentedNodeRecord;
                record->name = pole;
                // Gives "the input" and "the output", the comments expected in the cases below.
                record->comment = std::string("the ") + pole + "put";
                info->pins.push_back(record);
            }
        }
        // Gives up the provider's own reference before the object is asked to delete itself.
        ~Submodels() override { info->Release(); info->SafeDelete(); }
        CSystemInfo* GetSubmodelInfo(const std::string& name, const std::string&) override
        {
            // Any other name gets a null pointer, which is what the "@missing" case relies on.
            if (name != "amp")
                return nullptr;
            info->AddRef();
            return info;
        }
        CSystemInfo* info;
    } submodels;
    // Declared after submodels and so destroyed before it, which keeps the provider alive for as
    // long as the scope refers to it.
    diagram::CSubmodelProviderScope scope(&submodels);

    struct PinCase {
        std::string type;
        std::vector<std::string> pinKinds;
        int pin;
        std::string text;
    };
    // A plain symbol shows the pin's kind, if it has one. For a type starting with "@" the
    // submodel's comment takes its place. If the submodel has no record for the pin, as for the
    // third pin of "@amp", or is not found, only the pin's name remains. A pin index past the end
    // gives an empty text.
    const PinCase pinCases[] = {
        {"R", {"generic", "generic"}, 1, "Pole out ... generic"},
        {"R", {"", ""}, 0, "Pole in"},
        {"@amp", {"generic", "generic"}, 0, "Pole in ... the input"},
        {"@amp", {"generic", "generic"}, 1, "Pole out ... the output"},
        {"@amp", {"generic", "generic", "generic"}, 2, "third"},
        {"@missing", {"generic", "generic"}, 1, "out"},
        {"R", {"generic"}, 5, ""},
    };
    for (const PinCase& c : pinCases) {
        SCOPED_TRACE(c.type + " " + c.text);
        auto* symbol = new diagram::CDSymbol("lib");
        symbol->SetName("S");
        symbol->SetType(c.type);
        // Three names, so a case can have at most three pins.
        const char* names[] = {"in", "out", "third"};
        for (std::size_t i = 0; i < c.pinKinds.size(); ++i) {
            diagram::CDSymbolPin& pin = symbol->GetPins().emplace_back();
            pin.name = names[i];
            pin.connection = {static_cast<int>(i) * 200, 0};
            // An empty kind means a pin without attributes, not an attribute with an empty value.
            if (!c.pinKinds[i].empty())
                pin.attributes.emplace_back("", c.pinKinds[i]);
        }
        {
            // The inner block ends the part's life before the symbol it was built from is deleted.
            diagram::CDPart part(symbol, Path("sheet.dia"));
            EXPECT_EQ(modes.GetPinTooltipText(part, c.pin), c.text);
        }
        symbol->SafeDelete();
    }
}

TEST_F(DiagramEditModesTest, TheTooltipAtThePointerIsCutAndNotShownOutsideTheWindow)
{
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_SELECT);
    // The marker covers the pointer at (100, 100) units. Its text has 1023 one-byte letters, then
    // a character of two bytes in UTF-8, then more text.
    Content().AddMarker({0, 0, 5000, 5000}, std::string(1023, 'a') + "\xC3\xA9" + "tail");
    host.cursor = {10, 10};
    const std::string tip = modes.GetTooltipAtCursor();
    // The cut falls before the two-byte character and not between its bytes, so the tip remains
    // valid UTF-8.
    EXPECT_EQ(tip, std::string(1023, 'a'));
    EXPECT_EQ(modes.GetState().tooltipPosition, (Point{10, 10}));
    // The tip stays while the pointer rests where it was asked for.
    const int hidden = host.tooltipHidden;
    modes.HandleMove({10, 10}, false);
    EXPECT_EQ(host.tooltipHidden, hidden);
    // One pixel away from the remembered position is enough to hide the tip.
    modes.HandleMove({11, 10}, false);
    EXPECT_EQ(host.tooltipHidden, hidden + 1);
    host.cursor = {-5, 10};
    // The marker starts at x = 0, and the pointer at x = -5 is outside the window, so no text is
    // returned.
    EXPECT_EQ(modes.GetTooltipAtCursor(), "");
}

TEST_F(DiagramEditModesTest, NotesAndRectanglesKeepTheNodesNamed)
{
    // The undo copy holds nodes without names or links until connectivity
    // names them again; a note or rectangle must not leave them so.
    struct Case {
        const char* name;
        unsigned int command;
        std::vector<Point> drag;
    };
    // Only the third case moves: (310, 300) is ten pixels from the press, enough to start sizing,
    // which adds a second undo step.
    const Case cases[] = {
        {"note", vexdesk::ID_DIAGRAM_PLACE_TEXT_NOTE, {}},
        {"rectangle", vexdesk::ID_DIAGRAM_PLACE_RECTANGLE, {}},
        {"rectangle sized", vexdesk::ID_DIAGRAM_PLACE_RECTANGLE, {{310, 300}, {350, 350}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OnNewDocument());
        modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
        Click({100, 100});
        Click({150, 100});
        // The first cancel ends the chain and the second leaves the link tool; the tip of the node
        // is then read in ModeSelect.
        modes.CancelMode();
        modes.CancelMode();
        // (1250, 1000) units is the middle of the link, so the tip names its node. The whole text
        // is kept to compare after the placing.
        const std::string named = modes.GetTooltipText({125, 100});
        ASSERT_NE(named.find("Node '1'"), std::string::npos) << named;
        modes.OnModeCommand(c.command);
        modes.HandlePress({300, 300});
        for (const Point p : c.drag)
            modes.HandleMove(p, false);
        modes.HandleRelease(c.drag.empty() ? Point{300, 300} : c.drag.back());
        modes.OnModeCommand(vexdesk::ID_DIAGRAM_SELECT);
        // Equal text means that both the node's name and its link records are there again after
        // the undo copies were made.
        EXPECT_EQ(modes.GetTooltipText({125, 100}), named);
    }
}

TEST_F(DiagramEditModesTest, RectangleBordersGiveTheResizeModesAndEachEdgeFollowsThePointer)
{
    // A rectangle from (1000, 1000) to (2000, 2000): 100 to 200 pixels.
    doc.PushUndoState();
    // Put in directly, not with the tool, and after a pushed undo state, so undoing a resize below
    // returns to this rectangle.
    Content().Insert(diagram::CDRectangle({1000, 1000, 2000, 2000}, true));
    // code is the resize mode for the border under the press, or 0 where there is none to drag.
    struct Case {
        Point press;
        int code;
        Point drag;
        diagram::Rect resized;
    };
    // The right edge follows only x, so (260, 400) moves it to 2600 and leaves the bottom at 2000;
    // the bottom edge follows only y. The corner follows both but stops at the top left point, so
    // (50, 60) gives an empty rectangle at (1000, 1000). A press may miss by a pixel, as 201 does.
    // The left edge and the inside give 0.
    const Case cases[] = {
        {{200, 150}, vexdesk::ModeResizeRight, {260, 400}, {1000, 1000, 2600, 2000}},
        {{150, 201}, vexdesk::ModeResizeBottom, {400, 240}, {1000, 1000, 2000, 2400}},
        {{199, 199}, vexdesk::ModeResizeCorner, {50, 60}, {1000, 1000, 1000, 1000}},
        {{100, 150}, 0, {}, {}},
        {{150, 150}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(modes.HitTestRectangleBorder(c.press), c.code);
        if (c.code == 0)
            continue;
        // What the select handler does with the code of a press.
        const int before = doc.GetStateIndex();
        // Cleared so that the first move counts as the start of a new resize and stores an undo
        // state.
        modes.GetState().changed = false;
        modes.SetMode(static_cast<DiagramEditMode>(c.code));
        modes.HandleMove(c.drag, false);
        // The same move again checks that only the first one adds an undo step.
        modes.HandleMove(c.drag, false);
        EXPECT_EQ(doc.GetStateIndex(), before + 1);
        EXPECT_EQ(Content().GetRectangles().back().GetRect(), c.resized);
        modes.HandleRelease(c.drag);
        EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
        // Restores the full rectangle, whose borders the next case expects in their first place.
        doc.Undo();
    }
    // A press hands the border's code to the select handler.
    modes.HandlePress({200, 150});
    // The entry has no " armed": a press on a border reaches the handler with the gesture flag
    // still clear.
    EXPECT_EQ(handler.calls.back(), "press");
}

}  // namespace
