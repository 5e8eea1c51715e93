/*
 * Drives the symbol editor with made-up mouse and key events and checks what they leave behind:
 * the symbol's shapes, pins and border, the selection, the editor's mode and the number of undo
 * states. The fixture's history owns the symbol, the target tells the editor which symbol and
 * coordinate mapping to use, and the editor itself carries the tool and any half-drawn shape from
 * one event to the next. Tests give logical points, which are mapped to device pixels on the way
 * in. After an undo the editor has to be told that the symbol was replaced before it gets further
 * events. The tests without the fixture check the snapping and pin placement functions directly.
 */
#include "vexdesk/library/core/LibraryHistory.h"
#include "vexdesk/library/core/SymbolEditing.h"
#include "vexdesk/library/core/SymbolEditor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace vexdesk::library;
using diagram::Point;

// The inner end becomes the pin's start, on the border in most tests, and the outer end becomes
// the connection point that links attach to. Attributes are left as the pin's constructor sets
// them.
diagram::CDSymbolPin MakePin(Point inner, Point outer, const std::string& name = "p")
{
    diagram::CDSymbolPin pin;
    pin.name = name;
    pin.start = inner;
    pin.connection = outer;
    return pin;
}

// One symbol with a border of (0, 0) to (300, 200) in a library, edited at
// scale 1 with the border's corner 100 pixels from the scroll area's corner,
// so device = logical + 100.
class SymbolEditorTest : public ::testing::Test {
protected:
    // Some tests call this again in the middle of a run to get a fresh symbol and history. The
    // editor is not rebuilt, so its tool and mode carry over. After the reset the history holds
    // one state.
    void SetUp() override
    {
        SymbolPointer symbol(new diagram::CDSymbol("lib"));
        symbol->SetName("S");
        symbol->SetBorder({0, 0, 300, 200});
        std::vector<SymbolPointer> symbols;
        symbols.push_back(std::move(symbol));
        history.Reset(std::move(symbols));
        Retarget();
    }
    // The mapping is computed from the border as it is now and then kept. A drag that changes the
    // border therefore does not shift the device points that D gives later in the same test.
    void Retarget()
    {
        const Point origin = EditorOrigin(*Symbol());
        target.history = &history;
        target.index = 0;
        target.context = diagram::CDContext(1.0, origin.x, origin.y, nullptr);
    }
    // Asks the history on each call, so a test sees the symbol that is current after an edit or
    // undo. A pointer kept from before such a step may belong to another state.
    diagram::CDSymbol* Symbol() const { return history.GetSymbol(0); }
    std::set<diagram::CDDrawingPrimitive*>& Selection() { return history.GetSelection(0); }
    diagram::CDSymbolPin* SelectedPin() { return history.GetSelectedPin(0); }
    // The starting state counts too, so a test that makes n undoable changes expects n + 1.
    std::size_t States() const { return history.GetHistory(0).states.size(); }
    gdc::Point D(Point logical) const { return target.context.ToDevicePoint(logical); }

    // Sends a move first, as a real mouse would, then press and release at the same point. The
    // result is that of the press, which is where the editor makes its requests.
    EditorResult Click(Point p, bool ctrl = false)
    {
        editor.MouseMove(target, D(p), ctrl);
        const EditorResult down = editor.ButtonDown(target, D(p), ctrl);
        editor.ButtonUp(target, D(p), ctrl);
        return down;
    }
    // There is a single move, straight to the end point. Tests that depend on the places passed on
    // the way send their own moves.
    void Drag(Point from, Point to, bool ctrl = false)
    {
        editor.MouseMove(target, D(from), ctrl);
        editor.ButtonDown(target, D(from), ctrl);
        editor.MouseMove(target, D(to), ctrl);
        editor.ButtonUp(target, D(to), ctrl);
    }
    // Puts the shape straight into the current symbol, past the editor and the history: no state
    // is pushed and nothing is selected. An undo of a later edit therefore comes back to a symbol
    // that still has it. The symbol owns the returned pointer.
    diagram::CDDrawingPrimitive* AddRectangle(const diagram::Rect& r)
    {
        Symbol()->GetPrimitives().push_back(std::make_unique<diagram::CDPRectangle>(r, false));
        return Symbol()->GetPrimitives().back().get();
    }

    // Two rectangles side by side and a third below the first, with gaps between them, so a point
    // on one outline does not touch another. Tests find them by index in this order.
    void SelectThreeRectangles()
    {
        AddRectangle({0, 0, 100, 100});
        AddRectangle({150, 0, 250, 100});
        AddRectangle({0, 120, 100, 180});
        editor.SelectAll(target);
    }

    // The target holds a plain pointer to this history, set by Retarget. Tests change the target's
    // other fields, such as readOnly, to alter how the same editor behaves.
    CLibraryHistory history;
    EditorTarget target;
    CSymbolEditor editor;
};

// The line joins the symbol at its second point, which pushes the one state. Later points extend
// that same shape, so a single undo removes all four points.
TEST_F(SymbolEditorTest, APolylineOfManyPointsIsOneUndoStep)
{
    editor.SetTool(ModePolylineFirst);
    Click({0, 0});
    EXPECT_EQ(States(), 1u) << "one point is not yet a shape";
    Click({100, 0});
    Click({100, 100});
    Click({100, 100});  // the same point again adds nothing
    Click({200, 100});
    // Cancelling ends the line but keeps the points already set, and the tool is ready for another
    // line.
    editor.CancelDrawing(target);
    EXPECT_EQ(editor.Mode(), ModePolylineFirst);
    ASSERT_EQ(Symbol()->GetPrimitives().size(), 1u);
    const auto* line = dynamic_cast<const diagram::CDPPolyline*>(Symbol()->GetPrimitives()[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetPoints(), (std::vector<Point>{{0, 0}, {100, 0}, {100, 100}, {200, 100}}));
    EXPECT_EQ(States(), 2u);
    ASSERT_TRUE(history.UndoSymbol(0));
    EXPECT_TRUE(Symbol()->GetPrimitives().empty());
}

TEST_F(SymbolEditorTest, DegenerateShapesAreNotAdded)
{
    struct Case {
        const char* what;
        int tool;
        std::vector<Point> clicks;
    };
    // Each row ends with too little for a shape. In the arc row the second click sets radius 100
    // and the direction to the right; the third click has the same direction, so nothing is swept.
    const Case cases[] = {
        {"polyline of one point", ModePolylineFirst, {{0, 0}}},
        {"polygon of two points", ModePolygonFirst, {{0, 0}, {100, 0}}},
        {"rectangle of one corner twice", ModeRectangleFirst, {{50, 50}, {50, 50}}},
        {"circle of radius 0", ModeCircleCentre, {{50, 50}, {50, 50}}},
        {"arc of sweep 0", ModeArcCentre, {{50, 50}, {150, 50}, {150, 50}}},
    };
    // The symbol is not reset between rows, so a shape left by one row would make the following
    // rows fail as well.
    for (const Case& c : cases) {
        editor.SetTool(c.tool);
        for (const Point p : c.clicks)
            Click(p);
        editor.CancelDrawing(target);
        EXPECT_TRUE(Symbol()->GetPrimitives().empty()) << c.what;
        EXPECT_EQ(States(), 1u) << c.what;
        EXPECT_EQ(editor.ShapeInProgress(), nullptr) << c.what;
    }
}

TEST_F(SymbolEditorTest, ShapesAreAddedSelectedAndTheToolStays)
{
    // The second argument asks for filled shapes. The two fills count as separate tools, which is
    // why only the filled one shows as checked below.
    editor.SetTool(ModeRectangleFirst, true);
    // The corners are clicked from bottom right to top left. The stored rectangle must still have
    // its smaller coordinates first.
    Click({200, 150});
    Click({50, 20});
    ASSERT_EQ(Symbol()->GetPrimitives().size(), 1u);
    const auto* rectangle = dynamic_cast<const diagram::CDPRectangle*>(Symbol()->GetPrimitives()[0].get());
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(rectangle->GetRect(), (diagram::Rect{50, 20, 200, 150}));
    EXPECT_TRUE(rectangle->IsFilled());
    EXPECT_EQ(editor.Mode(), ModeRectangleFirst);
    EXPECT_TRUE(editor.IsToolChecked(ModeRectangleFirst, true));
    EXPECT_FALSE(editor.IsToolChecked(ModeRectangleFirst, false));

    editor.SetTool(ModeCircleCentre);
    Click({100, 100});
    Click({140, 100});
    const auto* circle = dynamic_cast<const diagram::CDPCircle*>(Symbol()->GetPrimitives()[1].get());
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->GetRadius(), 40);

    // An arc from 90 degrees (up) clockwise to 0 (right).
    editor.SetTool(ModeArcCentre);
    // The second click is 50 units straight up, giving radius 50 and an angle of 90. The third is
    // 60 units to the right, but only its angle of 0 counts. The clockwise turn from 90 to 0 is
    // stored as start 0 with sweep 90.
    Click({100, 100});
    Click({100, 50});
    Click({160, 100});
    const auto* arc = dynamic_cast<const diagram::CDPArc*>(Symbol()->GetPrimitives()[2].get());
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(arc->GetRadius(), 50);
    EXPECT_EQ(arc->GetStart(), 0);
    EXPECT_EQ(arc->GetSweep(), 90);
    // Each new shape takes over the selection, so just the arc is left in it. The four states are
    // the first one plus one for each of the three shapes.
    EXPECT_EQ(Selection(), (std::set<diagram::CDDrawingPrimitive*>{Symbol()->GetPrimitives()[2].get()}));
    EXPECT_EQ(States(), 4u);
}

// A rectangle is drawn by two clicks or by one press-drag-release; either
// way it is part of the symbol at once, and choosing the next tool keeps it.
TEST_F(SymbolEditorTest, ARectangleDraggedOutIsKept)
{
    struct Case {
        const char* what;
        bool drag;
        std::size_t kept;
    };
    // Both rows work on the same symbol, so the second expects two rectangles and three states.
    const Case cases[] = {{"two clicks", false, 1}, {"press, drag, release", true, 2}};
    for (const Case& c : cases) {
        editor.SetTool(ModeRectangleFirst);
        if (c.drag) {
            Drag({50, 20}, {200, 150});
        } else {
            Click({50, 20});
            Click({200, 150});
        }
        EXPECT_EQ(editor.Mode(), ModeRectangleFirst) << c.what;
        EXPECT_EQ(editor.ShapeInProgress(), nullptr) << c.what;
        // Changing the tool here shows that the rectangle was already complete; one still in
        // progress could be lost at this point.
        editor.SetTool(ModeCircleCentre);
        ASSERT_EQ(Symbol()->GetPrimitives().size(), c.kept) << c.what;
        const auto* rectangle = dynamic_cast<const diagram::CDPRectangle*>(Symbol()->GetPrimitives().back().get());
        ASSERT_NE(rectangle, nullptr) << c.what;
        EXPECT_EQ(rectangle->GetRect(), (diagram::Rect{50, 20, 200, 150})) << c.what;
        EXPECT_EQ(States(), c.kept + 1) << c.what;
    }
}

TEST_F(SymbolEditorTest, CtrlDragCopiesTheSelectionAndCtrlClickToggles)
{
    SelectThreeRectangles();
    // The press is on the left edge of the first rectangle, and the offset of (0, 30) applies to
    // the whole selection. The originals keep indexes 0 to 2 and the copies follow in the same
    // order at 3 to 5.
    Drag({0, 50}, {0, 80}, true);
    ASSERT_EQ(Symbol()->GetPrimitives().size(), 6u);
    const auto rect = [&](int i) {
        return dynamic_cast<const diagram::CDPRectangle&>(*Symbol()->GetPrimitives()[static_cast<std::size_t>(i)])
            .GetRect();
    };
    EXPECT_EQ(rect(0), (diagram::Rect{0, 0, 100, 100}));
    EXPECT_EQ(rect(1), (diagram::Rect{150, 0, 250, 100}));
    EXPECT_EQ(rect(2), (diagram::Rect{0, 120, 100, 180}));
    EXPECT_EQ(rect(3), (diagram::Rect{0, 30, 100, 130}));
    EXPECT_EQ(rect(4), (diagram::Rect{150, 30, 250, 130}));
    EXPECT_EQ(rect(5), (diagram::Rect{0, 150, 100, 210}));
    std::set<diagram::CDDrawingPrimitive*> copies;
    for (int i = 3; i < 6; ++i)
        copies.insert(Symbol()->GetPrimitives()[static_cast<std::size_t>(i)].get());
    EXPECT_EQ(Selection(), copies);
    EXPECT_EQ(States(), 2u);
    EXPECT_EQ(editor.Mode(), ModeSelect);

    // Ctrl and a click without movement takes one out, and back in.
    diagram::CDDrawingPrimitive* fourth = Symbol()->GetPrimitives()[3].get();
    // The point lies on the bottom edge of the first copy, which now spans 30 to 130. A press with
    // Ctrl could begin another copy, but as the mouse does not move, the release only toggles the
    // shape and pushes no state.
    Click({50, 130}, true);
    EXPECT_EQ(Selection().count(fourth), 0u);
    EXPECT_EQ(Selection().size(), 2u);
    Click({50, 130}, true);
    EXPECT_EQ(Selection().count(fourth), 1u);
    EXPECT_EQ(States(), 2u);
}

TEST_F(SymbolEditorTest, AClickOnASelectedMemberKeepsTheGroupForADrag)
{
    SelectThreeRectangles();
    // The press is on the second rectangle alone, yet all three move by (20, 10), so the third
    // goes from (0, 120) to (20, 130). Had the press reduced the selection to one shape, the group
    // could not be dragged.
    Drag({150, 50}, {170, 60});
    EXPECT_EQ(Selection().size(), 3u);
    EXPECT_EQ(dynamic_cast<const diagram::CDPRectangle&>(*Symbol()->GetPrimitives()[2]).GetRect(),
              (diagram::Rect{20, 130, 120, 190}));
    EXPECT_EQ(States(), 2u) << "a whole drag is one undo step";
    ASSERT_TRUE(history.UndoSymbol(0));
    EXPECT_EQ(dynamic_cast<const diagram::CDPRectangle&>(*Symbol()->GetPrimitives()[2]).GetRect(),
              (diagram::Rect{0, 120, 100, 180}));
    // A click on empty space starts a rectangle that selects what lies inside.
    Drag({-50, -50}, {120, 110});
    EXPECT_EQ(Selection().size(), 1u);
    EXPECT_EQ(Selection().count(Symbol()->GetPrimitives()[0].get()), 1u);
}

TEST_F(SymbolEditorTest, TheBorderHandleStopsAGridStepFromTheEdges)
{
    struct Case {
        Point to;
        diagram::Rect border;
    };
    // A target is rounded to steps of 100, so (500, 420) gives 500 by 400. If either side would
    // then be shorter than 100, the whole move is ignored: (40, 300) rounds to x = 0, and the
    // height stays at 200 too.
    const Case cases[] = {
        {{500, 420}, {0, 0, 500, 400}},
        {{100, 100}, {0, 0, 100, 100}},
        {{90, 300}, {0, 0, 100, 300}},   // rounded to a grid step
        {{40, 300}, {0, 0, 300, 200}},   // nearer than 100 to the left edge
        {{300, 40}, {0, 0, 300, 200}},   // nearer than 100 to the top edge
        {{-200, -200}, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        SetUp();
        Drag({300, 200}, c.to);
        EXPECT_EQ(Symbol()->GetBorder(), c.border) << c.to.x << "," << c.to.y;
        // A drag that leaves the border as it was must not add an undo step.
        EXPECT_EQ(States(), (c.border == diagram::Rect{0, 0, 300, 200}) ? 1u : 2u);
    }
    // Moving toward the top-left in steps stops at the smallest border.
    SetUp();
    editor.MouseMove(target, D({300, 200}), false);
    editor.ButtonDown(target, D({300, 200}), false);
    // Unlike the single jump to (-200, -200) above, this passes through valid sizes on the way.
    // The border follows down to 100 by 100 and stays there once x rounds to 0, all within one
    // undo step.
    for (int x = 290; x >= -100; x -= 10)
        editor.MouseMove(target, D({x, x}), false);
    editor.ButtonUp(target, D({-100, -100}), false);
    EXPECT_EQ(Symbol()->GetBorder(), (diagram::Rect{0, 0, 100, 100}));
    EXPECT_EQ(States(), 2u);
}

TEST_F(SymbolEditorTest, PinsFollowAnEnlargedBorder)
{
    Symbol()->GetPins() = {MakePin({300, 100}, {400, 100}, "right"), MakePin({0, 100}, {-100, 100}, "left"),
                           MakePin({200, 200}, {200, 300}, "down"), MakePin({300, 200}, {400, 200}, "old corner"), MakePin({0, 0}, {0, -100}, "corner")};
    // The right edge moves by 200 and the bottom edge by 200. A pin follows the edge it points out
    // of: the one at the old corner points right, so it moves in x to 500 and keeps y = 200. Outer
    // ends shift with the inner ones, so lengths stay the same.
    Drag({300, 200}, {500, 400});
    const std::vector<diagram::CDSymbolPin>& pins = Symbol()->GetPins();
    EXPECT_EQ(pins[0].start, (Point{500, 100}));
    EXPECT_EQ(pins[0].connection, (Point{600, 100}));
    EXPECT_EQ(pins[1].start, (Point{0, 100}));
    EXPECT_EQ(pins[2].start, (Point{200, 400}));
    EXPECT_EQ(pins[2].connection, (Point{200, 500}));
    EXPECT_EQ(pins[3].start, (Point{500, 200}));
    EXPECT_EQ(pins[4].start, (Point{0, 0})) << "a pin on a corner stays";
    // Shrinking back keeps every inner end inside the border.
    Drag({500, 400}, {200, 100});
    EXPECT_EQ(Symbol()->GetBorder(), (diagram::Rect{0, 0, 200, 100}));
    EXPECT_EQ(pins.size(), 5u);
    // The right pin came in from x = 500 and the bottom pin from y = 400. Both now meet at the new
    // corner (200, 100).
    EXPECT_EQ(Symbol()->GetPins()[0].start, (Point{200, 100}));
    EXPECT_EQ(Symbol()->GetPins()[2].start, (Point{200, 100}));
}

TEST_F(SymbolEditorTest, ABorderClickWithoutMovementChangesNoPin)
{
    // A pin read from a file off the border: only a real change attaches it,
    // since only a change pushes a state to undo it by.
    Symbol()->GetPins() = {MakePin({150, 100}, {250, 100})};
    Click({300, 200});
    EXPECT_EQ(Symbol()->GetPins()[0].start, (Point{150, 100}));
    EXPECT_EQ(States(), 1u);
}

TEST_F(SymbolEditorTest, APinEndDraggedOntoItsInnerEndGivesLengthZero)
{
    Symbol()->GetPins() = {MakePin({300, 100}, {400, 100})};
    // The middle of the pin's line selects the pin as a whole. The selected pin is held apart from
    // the selected shapes, whose set stays empty.
    Click({350, 100});
    ASSERT_EQ(SelectedPin(), &Symbol()->GetPins()[0]);
    EXPECT_TRUE(Selection().empty());
    // The press on the outer end moves that end alone. (310, 110) is nearest to the inner end at
    // (300, 100), so the two coincide and the length is 0.
    Drag({400, 100}, {310, 110});
    EXPECT_EQ(Symbol()->GetPins()[0].connection, (Point{300, 100}));
    EXPECT_EQ(Symbol()->GetPins()[0].GetLength(), 0);
    EXPECT_EQ(States(), 2u);
}

TEST_F(SymbolEditorTest, APinIsHitOnItsNameToo)
{
    Symbol()->GetPins() = {MakePin({300, 100}, {400, 100}, "abcd")};
    // 8 units above the pin line, inside its name written above the outer end.
    EXPECT_FALSE(editor.HitTestAndSelect(target, {380, 92}, false));
    // The name can be hit only once the target can measure text. Here four letters make 40 by 12,
    // so a point 20 units back from the outer end is inside and one 60 units back is outside. The
    // miss also clears the selected pin.
    target.pinNameExtent = [](const std::string& text) {
        return gdc::Size{10 * static_cast<int>(text.size()), 12};
    };
    EXPECT_TRUE(editor.HitTestAndSelect(target, {380, 92}, false));
    EXPECT_EQ(SelectedPin(), &Symbol()->GetPins()[0]);
    EXPECT_FALSE(editor.HitTestAndSelect(target, {340, 92}, false));
    EXPECT_EQ(SelectedPin(), nullptr);
}

TEST(SymbolEditing, PinEndCandidates)
{
    const diagram::Rect border{0, 0, 300, 200};
    struct Case {
        Point inner;
        Point rounded;
        Point end;
    };
    // The choices are the inner end itself and one step of 100 outward from each edge the inner
    // end lies on. From (0, 0) the points (-100, 0) and (0, -100) are equally far from (-100,
    // -100), and the first one wins.
    const Case cases[] = {
        {{300, 100}, {300, 100}, {300, 100}},  // onto the inner end
        {{300, 100}, {500, 100}, {400, 100}},  // one step out, no further
        {{300, 100}, {300, 0}, {300, 100}},    // not along the edge
        {{300, 200}, {400, 200}, {400, 200}},  // a corner: right ...
        {{300, 200}, {300, 300}, {300, 300}},  // ... or down
        {{0, 0}, {-100, -100}, {-100, 0}},     // a tie: the first candidate
        {{150, 0}, {150, -100}, {150, -100}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NearestPinEnd(border, c.inner, c.rounded), c.end) << c.inner.x << "," << c.inner.y;
}

TEST(SymbolEditing, PinPositionsLieOnTheGridFromTheTopLeft)
{
    // A width of 250: no top or bottom position reaches the right corner.
    const diagram::Rect border{0, 0, 250, 200};
    struct Case {
        Point p;
        PinPosition expected;
    };
    // Distance is measured to the pin's outer end. For (260, -100) the outer end (200, -100) is 60
    // away, while the right edge offers (350, 0), about 135 away. Measured to the inner ends, the
    // right edge at (250, 0) would have won.
    const Case cases[] = {
        {{260, -100}, {{200, 0}, {200, -100}}},
        {{120, 320}, {{100, 200}, {100, 300}}},
        {{380, 90}, {{250, 100}, {350, 100}}},
        {{-90, 160}, {{0, 200}, {-100, 200}}},
        {{-100, -100}, {{0, 0}, {0, -100}}},  // a tie with the left edge: top first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NearestPinPosition(border, 1, c.p), c.expected) << c.p.x << "," << c.p.y;
        EXPECT_EQ(NearestPinPositionByScan(border, 1, c.p), c.expected) << c.p.x << "," << c.p.y;
    }
    // A border whose right and bottom lie before its left and top has no place for a pin, so there
    // is no result.
    EXPECT_FALSE(NearestPinPosition({0, 0, -200, -200}, 1, {0, 0}).has_value());
}

TEST(SymbolEditing, TheDirectPinSearchEqualsTheScan)
{
    // The fixed seed lets a failing case come up again on the next run.
    std::mt19937 random(85);
    std::uniform_int_distribution<int> corner(-1500, 1500);
    // Sizes below zero are drawn on purpose, so both searches must also agree on when there is no
    // position.
    std::uniform_int_distribution<int> size(-120, 2600);
    std::uniform_int_distribution<int> length(0, 3);
    std::uniform_int_distribution<int> point(-4000, 4000);
    for (int i = 0; i < 20000; ++i) {
        const int left = corner(random);
        const int top = corner(random);
        // Coarse points make ties common.
        const int coarse = i % 2 == 0 ? 50 : 1;
        const diagram::Rect border{left, top, left + size(random), top + size(random)};
        // Dividing and multiplying back as integers puts every second point on a multiple of 50,
        // where two positions are often equally near. This checks that both searches break ties
        // alike.
        const Point p{point(random) / coarse * coarse, point(random) / coarse * coarse};
        const int n = length(random);
        ASSERT_EQ(NearestPinPosition(border, n, p), NearestPinPositionByScan(border, n, p))
            << border.left << " " << border.top << " " << border.right << " " << border.bottom << " at " << p.x
            << "," << p.y << " n " << n;
    }
    // A border at the coordinate bound still answers.
    const diagram::Rect huge{-diagram::CoordinateLimit, -diagram::CoordinateLimit, diagram::CoordinateLimit,
                             diagram::CoordinateLimit};
    // The point is 5 units below the bottom edge, so the pin goes there, with x rounded from
    // 123456789 to 123456800. Only the direct search is asked, since the number of positions on
    // such a border is huge.
    const std::optional<PinPosition> far = NearestPinPosition(huge, 1, {123456789, diagram::CoordinateLimit + 5});
    ASSERT_TRUE(far.has_value());
    EXPECT_EQ(far->inner, (Point{123456800, diagram::CoordinateLimit}));
}

TEST(SymbolEditing, CtrlSnapsToOneUnitAndToExactAngles)
{
    const diagram::CDContext context(1.0, 100, 100, nullptr);
    struct PointCase {
        gdc::Point device;
        bool fine;
        Point logical;
    };
    // The context's offset of 100 comes off first, so device 113 is logical 13, which becomes 10
    // in coarse steps and stays 13 in fine ones.
    const PointCase points[] = {
        {{113, 117}, false, {10, 20}},
        {{113, 117}, true, {13, 17}},
        {{95, 104}, false, {0, 0}},
        {{95, 104}, true, {-5, 4}},
    };
    for (const PointCase& c : points)
        EXPECT_EQ(SnapEditorPoint(context, c.device, c.fine), c.logical) << c.device.x << "," << c.device.y;

    struct AngleCase {
        int degrees;
        int rounded;
    };
    // The change to the next multiple comes between 7 and 8. From 353 on, the nearest multiple is
    // 360, which is given as 0.
    const AngleCase angles[] = {{0, 0}, {7, 0}, {8, 15}, {22, 15}, {23, 30}, {352, 345}, {353, 0}, {359, 0}};
    for (const AngleCase& c : angles)
        EXPECT_EQ(RoundAngleTo15(c.degrees), c.rounded) << c.degrees;
    // 10 degrees above the x axis, measured from a centre at the origin.
    const gdc::Point at{100 + 1000, 100 - 176};
    EXPECT_EQ(SnapAngle(context, {0, 0}, at, true), 10);
    EXPECT_EQ(SnapAngle(context, {0, 0}, at, false), 15);
    // The offsets 33 and 44 make a distance of exactly 55, which the coarse step of 10 turns into
    // 60.
    EXPECT_EQ(SnapRadius(context, {0, 0}, {100 + 33, 100 + 44}, false), 60);
    EXPECT_EQ(SnapRadius(context, {0, 0}, {100 + 33, 100 + 44}, true), 55);
    EXPECT_EQ(QuarterTurnToward(context, {0, 0}, {200, 100}), 3);
    EXPECT_EQ(QuarterTurnToward(context, {0, 0}, {100, 0}), 2);
}

TEST_F(SymbolEditorTest, CtrlFineStepsExceptWhileCopying)
{
    AddRectangle({0, 0, 100, 100});
    Click({0, 50});
    // Ctrl at the press means copy, so it cannot also ask for fine steps: the offset (13, 7)
    // becomes (10, 10).
    Drag({0, 50}, {13, 57}, true);  // copying: steps of 10
    const auto copy = [&] {
        return dynamic_cast<const diagram::CDPRectangle&>(*Symbol()->GetPrimitives().back()).GetRect();
    };
    EXPECT_EQ(copy(), (diagram::Rect{10, 10, 110, 110}));
    // Moving with Ctrl held: steps of 1 (the press itself has no Ctrl).
    editor.ButtonDown(target, D({10, 60}), false);
    // Ctrl comes down only after the press, so the copy is moved, not copied again. The offset of
    // (3, -3) is applied exactly.
    editor.MouseMove(target, D({13, 57}), true);
    editor.ButtonUp(target, D({13, 57}), true);
    EXPECT_EQ(copy(), (diagram::Rect{13, 7, 113, 107}));
}

TEST_F(SymbolEditorTest, ArrowKeysStepByTenOrByAGridStepAndScroll)
{
    const gdc::Rect visible{0, 0, 400, 300};
    const gdc::Size area{600, 500};
    // The point is first rounded and then moved on by one step: (13, 22) becomes (10, 20) and then
    // (20, 20). The call gives back a cursor place and a scroll amount.
    auto step = editor.MoveCursorByKey(target, D({13, 22}), 1, 0, visible, area);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->device, D({20, 20}));
    EXPECT_EQ(step->scrollBy, (gdc::Point{0, 0}));
    // Beyond the visible area: scroll by a grid step.
    step = editor.MoveCursorByKey(target, D({0, 195}), 0, 1, visible, area);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->device, D({0, 210}));
    EXPECT_EQ(step->scrollBy, (gdc::Point{0, 100}));
    // Beyond the scroll area: nothing.
    EXPECT_FALSE(editor.MoveCursorByKey(target, D({-100, 0}), -1, 0, visible, area).has_value());

    // Moving a pin: a grid step.
    Symbol()->GetPins() = {MakePin({300, 100}, {400, 100})};
    editor.ButtonDown(target, D({350, 100}), false);
    ASSERT_EQ(editor.Mode(), ModeMoveSelection);
    // With a pin held, both the rounding and the step use 100: (150, 130) becomes (200, 100), and
    // one step up gives (200, 0).
    step = editor.MoveCursorByKey(target, D({150, 130}), 0, -1, visible, area);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->device, D({200, 0}));
    editor.ButtonUp(target, D({350, 100}), false);
    // Dragging the border handle: a grid step.
    editor.ButtonDown(target, D({300, 200}), false);
    ASSERT_EQ(editor.Mode(), ModeDragHandle);
    step = editor.MoveCursorByKey(target, D({150, 130}), 1, 0, visible, area);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(step->device, D({300, 100}));
}

TEST_F(SymbolEditorTest, TheModesFollowTheTransitionTable)
{
    AddRectangle({0, 0, 100, 100});
    enum Event { Press, Release, Esc };
    struct Case {
        int from;
        Point at;
        bool ctrl;
        Event event;
        int to;
    };
    // The select rows depend on where the press lands: the border's corner, empty space, or the
    // rectangle's left edge. Esc before the first point of a shape leaves the tool for selecting.
    const Case cases[] = {
        {ModeSelect, {300, 200}, false, Press, ModeDragHandle},
        {ModeSelect, {200, 150}, false, Press, ModeSelectionRectangle},
        {ModeSelect, {0, 50}, false, Press, ModeMoveSelection},
        {ModeSelect, {200, 150}, true, Press, ModeCopySelection},
        {ModePolylineFirst, {10, 10}, false, Press, ModePolylineNext},
        {ModePolygonFirst, {10, 10}, false, Press, ModePolygonNext},
        {ModeRectangleFirst, {10, 10}, false, Press, ModeRectangleSecond},
        {ModeCircleCentre, {10, 10}, false, Press, ModeCircleRadius},
        {ModeArcCentre, {10, 10}, false, Press, ModeArcRadius},
        {ModeTextTool, {10, 10}, false, Press, ModeTextTool},
        {ModePinTool, {10, 10}, false, Press, ModePinTool},
        {ModeSelect, {10, 10}, false, Esc, ModeSelect},
        {ModePolylineFirst, {10, 10}, false, Esc, ModeSelect},
        {ModeRectangleFirst, {10, 10}, false, Esc, ModeSelect},
        {ModePolygonFirst, {10, 10}, false, Esc, ModeSelect},
        {ModeCircleCentre, {10, 10}, false, Esc, ModeSelect},
        {ModeArcCentre, {10, 10}, false, Esc, ModeSelect},
        {ModeTextTool, {10, 10}, false, Esc, ModeSelect},
        {ModePinTool, {10, 10}, false, Esc, ModeSelect},
    };
    for (const Case& c : cases) {
        editor.SetTool(c.from);
        if (c.event == Press)
            editor.ButtonDown(target, D(c.at), c.ctrl);
        else
            editor.CancelDrawing(target);
        EXPECT_EQ(editor.Mode(), c.to) << "from " << c.from << " event " << c.event;
        // The release ends whatever the press began. From the select tool, each kind of drag has
        // to come back to selecting.
        editor.ButtonUp(target, D(c.at), c.ctrl);
        if (c.from == ModeSelect && c.event == Press) {
            EXPECT_EQ(editor.Mode(), ModeSelect) << "release from " << c.to;
        }
    }
    // The drawing modes in a row: second clicks and cancels.
    struct Step {
        int tool;
        std::vector<Point> clicks;
        bool cancel;
        int to;
    };
    // Once a shape has been started, a cancel goes back to the first stage of the same tool, not
    // to selecting. This holds for the arc from both its radius and its sweep stage.
    const Step steps[] = {
        {ModePolylineFirst, {{0, 0}, {100, 0}, {100, 50}}, false, ModePolylineNext},
        {ModePolylineFirst, {{0, 0}, {100, 0}}, true, ModePolylineFirst},
        {ModePolygonFirst, {{0, 0}, {100, 0}}, true, ModePolygonFirst},
        {ModeRectangleFirst, {{0, 0}, {100, 50}}, false, ModeRectangleFirst},
        {ModeRectangleFirst, {{0, 0}}, true, ModeRectangleFirst},
        {ModeCircleCentre, {{0, 0}, {50, 0}}, false, ModeCircleCentre},
        {ModeCircleCentre, {{0, 0}}, true, ModeCircleCentre},
        {ModeArcCentre, {{0, 0}, {50, 0}}, false, ModeArcSweep},
        {ModeArcCentre, {{0, 0}, {50, 0}}, true, ModeArcCentre},
        {ModeArcCentre, {{0, 0}}, true, ModeArcCentre},
        {ModeArcCentre, {{0, 0}, {50, 0}, {0, 50}}, false, ModeArcCentre},
    };
    for (const Step& s : steps) {
        // Some rows stop in the middle of a shape without a cancel, so choosing the tool must also
        // bring the editor back to a first stage.
        editor.SetTool(s.tool);
        for (const Point p : s.clicks)
            Click(p);
        if (s.cancel)
            editor.CancelDrawing(target);
        EXPECT_EQ(editor.Mode(), s.to) << "tool " << s.tool << " clicks " << s.clicks.size();
    }
}

TEST_F(SymbolEditorTest, PinToolAsksForThePinAtTheClickAndAddsItOnOk)
{
    Symbol()->GetPins() = {MakePin({0, 100}, {-100, 100}, "a")};
    Click({-50, 100});
    ASSERT_EQ(SelectedPin(), &Symbol()->GetPins()[0]);
    editor.SetTool(ModePinTool);
    // No move before the click: the click's point places the pin.
    const EditorResult down = editor.ButtonDown(target, D({380, 110}), false);
    EXPECT_EQ(down.request, EditorRequest::NewPin);
    EXPECT_EQ(editor.PendingPin().start, (Point{300, 100}));
    EXPECT_EQ(editor.PendingPin().connection, (Point{400, 100}));
    EXPECT_EQ(States(), 1u) << "nothing pushed before OK";
    diagram::CDSymbolPin pin = editor.PendingPin();
    pin.name = "b";
    editor.CommitNewPin(target, pin);
    ASSERT_EQ(Symbol()->GetPins().size(), 2u);
    EXPECT_EQ(Symbol()->GetPins()[1].name, "b");
    // The selected pin of the new state is still one of its pins.
    ASSERT_NE(SelectedPin(), nullptr);
    // The selected pin is a pointer into a vector, which adding a pin can move in memory.
    // Comparing it with the address in the current symbol shows that it was carried over, and that
    // the older pin stays selected, not the new one.
    EXPECT_EQ(SelectedPin(), &Symbol()->GetPins()[0]);
    EXPECT_EQ(editor.Mode(), ModePinTool);
    EXPECT_EQ(States(), 2u);

    // A double click on the selected pin edits a copy; OK assigns it.
    editor.SetTool(ModeSelect);
    Click({-50, 100});
    ASSERT_EQ(editor.DoubleClick(target).request, EditorRequest::EditPin);
    diagram::CDSymbolPin edited = editor.PendingPin();
    edited.name = "c";
    edited.attributes = {diagram::PinAttribute("", "generic")};
    editor.CommitPinEdit(target, edited);
    EXPECT_EQ(Symbol()->GetPins()[0].name, "c");
    EXPECT_EQ(SelectedPin(), &Symbol()->GetPins()[0]);
    EXPECT_EQ(States(), 3u);
    // The pin is still selected, so it is the read-only flag alone that stops the request.
    target.readOnly = true;
    EXPECT_EQ(editor.DoubleClick(target).request, EditorRequest::None);
}

TEST_F(SymbolEditorTest, TextToolAddsATextThatADoubleClickEdits)
{
    editor.SetTool(ModeTextTool);
    Click({150, 100});
    ASSERT_EQ(Symbol()->GetPrimitives().size(), 1u);
    const auto* text = dynamic_cast<const diagram::CDPText*>(Symbol()->GetPrimitives()[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "text");
    EXPECT_EQ(text->GetCenter(), (Point{150, 100}));
    // No click comes in between, so the new text must already be selected for the double click to
    // find it.
    ASSERT_EQ(editor.DoubleClick(target).request, EditorRequest::EditText);
    EXPECT_EQ(editor.PendingText(), "text");
    editor.CommitTextEdit(target, "R1", true);
    // The text is looked up again because the edit is an undo step of its own, and the earlier
    // pointer need not belong to the current state.
    text = dynamic_cast<const diagram::CDPText*>(Symbol()->GetPrimitives()[0].get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "R1");
    EXPECT_TRUE(text->IsFixed());
    EXPECT_EQ(Selection(), (std::set<diagram::CDDrawingPrimitive*>{Symbol()->GetPrimitives()[0].get()}));
    ASSERT_TRUE(history.UndoSymbol(0));
    EXPECT_EQ(dynamic_cast<const diagram::CDPText&>(*Symbol()->GetPrimitives()[0]).GetText(), "text");
}

TEST_F(SymbolEditorTest, UndoWhileDrawingStartsAFreshShapeInsteadOfEditingAnOldState)
{
    editor.SetTool(ModePolylineFirst);
    Click({0, 0});
    Click({100, 0});
    ASSERT_TRUE(history.UndoSymbol(0));
    // Makes the editor forget the line it was extending. Without this call it could still hold a
    // shape from the state that was just undone.
    editor.SymbolReplaced();
    // The next point does not reach the shape of the undone state.
    Click({100, 100});
    EXPECT_EQ(editor.Mode(), ModePolylineNext);
    EXPECT_TRUE(Symbol()->GetPrimitives().empty());
    Click({200, 100});
    ASSERT_EQ(Symbol()->GetPrimitives().size(), 1u);
    EXPECT_EQ(dynamic_cast<const diagram::CDPPolyline&>(*Symbol()->GetPrimitives()[0]).GetPoints(),
              (std::vector<Point>{{100, 100}, {200, 100}}));
}

TEST_F(SymbolEditorTest, UndoDuringADragEndsTheDragInsteadOfChangingTheSavedState)
{
    // Ctrl+Z while the button is still held: the rest of the drag must not
    // move the state that undo brought back, which no undo step covers.
    editor.ButtonDown(target, D({300, 200}), false);
    // This move is the first change of the drag and pushes a state, which gives the undo below
    // something to take back.
    editor.MouseMove(target, D({500, 300}), false);
    ASSERT_EQ(Symbol()->GetBorder(), (diagram::Rect{0, 0, 500, 300}));
    ASSERT_TRUE(history.UndoSymbol(0));
    editor.SymbolReplaced();
    editor.MouseMove(target, D({600, 400}), false);
    editor.ButtonUp(target, D({600, 400}), false);
    EXPECT_EQ(Symbol()->GetBorder(), (diagram::Rect{0, 0, 300, 200}));
    EXPECT_EQ(editor.Mode(), ModeSelect);
    // After the undo the history stands at its starting state again, and the moves that came later
    // must not make it count as changed.
    EXPECT_FALSE(history.ComputeModified());
}

TEST_F(SymbolEditorTest, DeleteRemovesThePinOrTheSelectedPrimitives)
{
    AddRectangle({0, 0, 100, 100});
    AddRectangle({150, 0, 250, 100});
    Symbol()->GetPins() = {MakePin({300, 100}, {400, 100})};
    // Shapes and a pin exist but none is selected, so there is nothing to delete or redraw and no
    // state is pushed.
    EXPECT_EQ(editor.DeleteSelection(target).update, UpdateNothing);
    Click({350, 100});
    editor.DeleteSelection(target);
    EXPECT_TRUE(Symbol()->GetPins().empty());
    EXPECT_EQ(SelectedPin(), nullptr);
    Click({0, 50});
    editor.DeleteSelection(target);
    ASSERT_EQ(Symbol()->GetPrimitives().size(), 1u);
    EXPECT_TRUE(Selection().empty());
    // One state to begin with and one for each of the two deletions.
    EXPECT_EQ(States(), 3u);
    target.readOnly = true;
    // Selecting everything still works when read-only, so the refusal that follows is not due to
    // an empty selection.
    editor.SelectAll(target);
    EXPECT_EQ(editor.DeleteSelection(target).update, UpdateNothing);
}

TEST_F(SymbolEditorTest, ReadOnlyOnlySelects)
{
    AddRectangle({0, 0, 100, 100});
    target.readOnly = true;
    // The press on the rectangle's edge selects it, but the movement after it must not shift it or
    // push a state.
    Drag({0, 50}, {50, 50});
    EXPECT_EQ(Selection().size(), 1u);
    EXPECT_EQ(States(), 1u);
    Drag({300, 200}, {500, 500});
    EXPECT_EQ(Symbol()->GetBorder(), (diagram::Rect{0, 0, 300, 200}));
    EXPECT_EQ(States(), 1u);
}

}  // namespace
