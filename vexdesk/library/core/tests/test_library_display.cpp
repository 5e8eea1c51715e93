/*
 * Checks how the symbol editor and the overview are laid out, labelled and drawn. The arithmetic
 * and the texts are compared with tables of inputs and results. The renderers draw into a
 * CRecordingGDC, and the tests then search its list of operations by name, colour and coordinates,
 * so the palette colours are chosen to be told apart. For the overview, the symbols first move
 * into a CLibraryHistory, the layout is computed from that history, and both go to RenderOverview.
 */
#include "vexdesk/library/core/LibraryDisplay.h"
#include "vexdesk/library/core/LibraryHistory.h"

#include "platform/gdc/RecordingGDC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace vexdesk::library;

TEST(OverviewLayout, CellsAndDropBoundariesTieToTheUpperOne)
{
    // The cells start at 0, 30 and 70 and end at 90. An empty layout still reports a height of 1.
    const COverviewLayout layout({30, 40, 20});
    EXPECT_EQ(layout.Count(), 3);
    EXPECT_EQ(layout.Top(2), 70);
    EXPECT_EQ(layout.TotalHeight(), 90);
    EXPECT_EQ(COverviewLayout().TotalHeight(), 1);
    struct Case {
        int y;
        int cell;
        int drop;
    };
    // A drop goes to the nearer boundary of the cell, and the exact middle counts as the upper
    // one: in the first cell 15 gives 0 and 16 gives 1; in the second, 50 gives 1 and 51 gives 2.
    // Above the top both answers stay at 0, while below the last cell there is no cell (-1) but
    // still the last boundary, 3.
    const Case cases[] = {
        {-5, 0, 0}, {0, 0, 0}, {14, 0, 0}, {15, 0, 0}, {16, 0, 1}, {29, 0, 1}, {30, 1, 1},
        {50, 1, 1}, {51, 1, 2}, {80, 2, 2}, {81, 2, 3}, {89, 2, 3}, {90, -1, 3}, {500, -1, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layout.CellAt(c.y), c.cell) << c.y;
        EXPECT_EQ(layout.DropPositionAt(c.y), c.drop) << c.y;
    }
}

// The arguments are the cell's top and height, the client height and the present scroll. A cell
// from 150 to 180 needs 180 - 100 = 80 to show its lower end.
TEST(OverviewLayout, ScrollingBringsACellToTheNearerEdge)
{
    // Client height 100.
    EXPECT_EQ(ScrollToCell(150, 30, 100, 0), 80);   // below: to the bottom edge
    EXPECT_EQ(ScrollToCell(20, 30, 100, 60), 20);   // above: to the top edge
    // The view covers 20 to 120 and the cell 70 to 100, so nothing has to move.
    EXPECT_EQ(ScrollToCell(70, 30, 100, 20), 20);   // visible: stays
}

TEST(OverviewLayout, DropsMoveCopyOrLeaveTheSymbol)
{
    struct Case {
        int current;
        int drop;
        bool copy;
        bool move;
        int to;
    };
    // Drops are boundaries counted with the symbol still in its place. Moving cell 1 to boundary 3
    // first takes it out, which shifts the later cells up, so it lands at 2. A copy leaves the
    // source where it is and lands at 3, and a move upwards needs no correction either.
    const Case cases[] = {
        {1, 3, false, true, 2},   // down by one cell
        {1, 1, false, false, 1},  // on its own upper boundary
        {1, 2, false, false, 1},  // on its own lower boundary
        {2, 0, false, true, 0},
        {1, 3, true, false, 3},   // Ctrl: a copy at the boundary
    };
    for (const Case& c : cases) {
        const DropOutcome outcome = ResolveDrop(c.current, c.drop, c.copy);
        EXPECT_EQ(outcome.move, c.move) << c.current << "->" << c.drop;
        EXPECT_EQ(outcome.copy, c.copy);
        EXPECT_EQ(outcome.current, c.to);
    }
}

TEST(EditorDisplay, GridStepsAtTheZoomLevels)
{
    struct Case {
        int level;
        int line;
        int dot;
        bool major;
        bool dots;
    };
    // Below level 0 the dots first get sparser, 20 apart at -2 instead of 10, and at -5 they are
    // gone. At level 5 both steps are ten times finer than at 0, and major lines come in to keep
    // the hundreds visible.
    const Case cases[] = {
        {-5, 100, 100, false, false},
        {0, 100, 10, false, true},
        {5, 10, 1, true, true},
        {-2, 100, 20, false, true},
    };
    for (const Case& c : cases) {
        const GridSteps steps = ComputeGridSteps(c.level, ZoomScale(c.level));
        EXPECT_EQ(steps.line, c.line) << c.level;
        EXPECT_EQ(steps.dot, c.dot) << c.level;
        EXPECT_EQ(steps.majorLines, c.major) << c.level;
        EXPECT_EQ(steps.dots, c.dots) << c.level;
    }
    EXPECT_DOUBLE_EQ(ZoomScale(0), 1.0);
    // Levels past either end are held at 5 and -5 instead of being refused.
    EXPECT_EQ(ClampZoomLevel(9), 5);
    EXPECT_EQ(ClampZoomLevel(-9), -5);
}

TEST(EditorDisplay, StatusTexts)
{
    // Coordinates are thousandths shown with two decimals, so 1250 becomes 1.25. With -50 the
    // whole part is 0 and has no sign of its own, yet the minus must still appear: -0.05.
    EXPECT_EQ(CoordinateStatus({100, -200}), "x=0.10, y=-0.20");
    EXPECT_EQ(CoordinateStatus({1250, -50}), "x=1.25, y=-0.05");
    EXPECT_EQ(RadiusStatus(1250), "r=1.250");
    EXPECT_EQ(RadiusStatus(7), "r=0.007");
    EXPECT_EQ(AngleStatus(270), "a=270");
    // The smallest int, written as a difference because its positive literal does not fit an int.
    // Its negation does not fit either, so the formatter may not simply flip the sign in an int.
    EXPECT_EQ(FormatThousandths(-2147483647 - 1, 3), "-2147483.648");
}

TEST(EditorDisplay, HintsOfTheModes)
{
    struct Case {
        int mode;
        const char* hint;
    };
    // The numbers are EditMode values. The selection rectangle, move, copy and text modes have no
    // hint, and 18, one past the last mode, must give an empty text as well.
    const Case cases[] = {
        {0, "Use mouse to select or move objects; press CTRL and drag objects to copy them; you may select multiple "
            "objects by mouse dragging"},
        {2, "Drag mouse to move the manipulation point; press CTRL for fine adjustment"},
        {6, "Click mouse to define the polyline next point; press right mouse button to finish the drawing; press "
            "CTRL for fine adjustment"},
        {8, "Click mouse to define a rectangle corner; press right mouse button to cancel drawing; press CTRL for "
            "fine adjustment"},
        {13, "Click mouse to define center of an arc; press CTRL for fine adjustment"},
        {17, "Move mouse to define position of the pin, then click mouse; press CTRL for fine adjustment"},
        {1, ""}, {3, ""}, {4, ""}, {16, ""}, {18, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModeHint(c.mode), c.hint) << c.mode;
}

TEST(EditorDisplay, PinLabelsSitBesideTheOuterEnd)
{
    // The extent moves the text away from the pin's end at (50, 60): above it means y = 60 - 10 =
    // 50.
    const gdc::Size extent{20, 10};
    // Horizontal pin pointing left: the name above, left of the end.
    EXPECT_EQ(PinLabelPosition({50, 60}, extent, 6, {0, 0}, {-100, 0}), (gdc::Point{50, 50}));
    // Pointing right, the name ends at the pin's end instead of starting there: x = 50 - 20 = 30.
    EXPECT_EQ(PinLabelPosition({50, 60}, extent, 6, {0, 0}, {100, 0}), (gdc::Point{30, 50}));
    // Vertical pins: beside the end, above it when it points down.
    EXPECT_EQ(PinLabelPosition({50, 60}, extent, 6, {0, 0}, {0, 100}), (gdc::Point{53, 50}));
    // With the other vertical direction the text starts at the end's own y, 60, instead of one
    // text height above it.
    EXPECT_EQ(PinLabelPosition({50, 60}, extent, 6, {0, 0}, {0, -100}), (gdc::Point{53, 60}));
}

// One symbol with a border, a horizontal pin named "a" and an open rectangle, so that a drawing of
// it has border, pin and label operations to look for. The caller owns the list and moves it into
// a history.
std::vector<SymbolPointer> OneSymbol()
{
    std::vector<SymbolPointer> symbols;
    SymbolPointer symbol(new diagram::CDSymbol("lib"));
    symbol->SetName("R");
    symbol->SetBorder({0, 0, 200, 100});
    diagram::CDSymbolPin pin;
    pin.name = "a";
    pin.start = {0, 50};
    pin.connection = {-100, 50};
    symbol->GetPins().push_back(pin);
    symbol->GetPrimitives().push_back(std::make_unique<diagram::CDPRectangle>(diagram::Rect{0, 0, 200, 100}, false));
    symbols.push_back(std::move(symbol));
    return symbols;
}

// Counts operations of one name in one colour. Lines are matched by the pen recorded with them;
// fills carry their colour as the fifth argument, after the four edges, so operations with fewer
// arguments are left out before that index is read.
int CountNamed(const gdc::CRecordingGDC& g, const std::string& name, gdc::ColorRef color, bool byPen)
{
    const auto& ops = g.Ops();
    return static_cast<int>(std::count_if(ops.begin(), ops.end(), [&](const gdc::RecordedOp& op) {
        if (op.name != name)
            return false;
        if (byPen)
            return op.pen.color == color;
        return op.args.size() >= 5 && static_cast<gdc::ColorRef>(op.args[4]) == color;
    }));
}

TEST(EditorDisplay, PictureAtTheZoomLevels)
{
    CLibraryHistory history;
    history.Reset(OneSymbol());
    diagram::CDSymbol& symbol = *history.GetSymbol(0);
    struct Case {
        int level;
        bool readOnly;
        bool dots;
        bool majorLines;
    };
    const Case cases[] = {{-5, false, false, false}, {0, false, true, false}, {5, false, true, true},
                          {0, true, true, false}};
    for (const Case& c : cases) {
        const diagram::Point origin = EditorOrigin(symbol);
        const diagram::CDContext context(ZoomScale(c.level), origin.x, origin.y, nullptr);
        EditorFrame frame;
        frame.visible = {0, 0, 200, 150};
        frame.level = c.level;
        frame.readOnly = c.readOnly;
        frame.background = gdc::Rgb(160, 160, 160);
        frame.gridDots = gdc::Rgb(1, 2, 3);
        gdc::CRecordingGDC g;
        RenderSymbolEditor(g, &symbol, history.GetSelection(0), history.GetSelectedPin(0), context, frame);
        const auto& ops = g.Ops();
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.front().name, "FillRect");
        // Read-only darkens the background: 160 becomes 150, which is 15/16 of it.
        EXPECT_EQ(static_cast<gdc::ColorRef>(ops.front().args.back()),
                  c.readOnly ? gdc::Rgb(150, 150, 150) : gdc::Rgb(160, 160, 160))
            << c.level;
        // A dot is a fill one unit wide, which tells it apart from the background fill and the
        // handles.
        const int dots = static_cast<int>(std::count_if(ops.begin(), ops.end(), [](const gdc::RecordedOp& op) {
            return op.name == "FillRect" && op.args.size() >= 4 && op.args[2] - op.args[0] == 1;
        }));
        EXPECT_EQ(dots > 0, c.dots) << c.level;
        EXPECT_EQ(CountNamed(g, "LineTo", gdc::Rgb(200, 200, 200), true) > 0, c.majorLines) << c.level;
        EXPECT_GT(CountNamed(g, "LineTo", gdc::Rgb(0, 192, 0), true), 0) << "pin line";
        EXPECT_GT(CountNamed(g, "LineTo", gdc::Rgb(255, 0, 0), true), 0) << "border";
        // The border handle, drawn unless the library is read-only.
        const int handles = CountNamed(g, "FillRect", gdc::Rgb(0, 255, 0), false);
        EXPECT_EQ(handles, c.readOnly ? 0 : 1) << c.level;
        const auto names = g.OpsNamed("TextOut");
        // The pin's label is the one text expected; the symbol's own name, "R", is not drawn in
        // the editor.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].text, "a");
        EXPECT_EQ(names[0].textColor, gdc::Rgb(0, 192, 0));
    }
}

TEST(EditorDisplay, LevelZeroDrawsLinesEveryHundredAndDotsEveryTenPixels)
{
    CLibraryHistory history;
    history.Reset(OneSymbol());
    const diagram::Point origin = EditorOrigin(*history.GetSymbol(0));
    const diagram::CDContext context(1.0, origin.x, origin.y, nullptr);
    EditorFrame frame;
    frame.visible = {0, 0, 300, 250};
    gdc::CRecordingGDC g;
    // No symbol is passed, so the recording holds the grid without border, pin or primitive lines
    // in between.
    RenderSymbolEditor(g, nullptr, {}, nullptr, context, frame);
    std::vector<long long> xs;
    // Vertical lines are picked by their end at y = 250, the lower edge of the visible area; those
    // left of the window are dropped.
    for (const gdc::RecordedOp& op : g.Ops())
        if (op.name == "LineTo" && op.pen.color == gdc::Rgb(240, 240, 240) && op.args.size() >= 2 && op.args[1] == 250 &&
            op.args[0] >= 0)
            xs.push_back(op.args[0]);
    ASSERT_GE(xs.size(), 3u);
    // Distances are compared, not positions, so the test does not depend on where the origin puts
    // the first line.
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_EQ(xs[i] - xs[i - 1], 100);
    std::vector<long long> dotXs;
    // Takes the dots of the single row at y = 100, so that neighbours in the list are neighbours
    // on the screen.
    for (const gdc::RecordedOp& op : g.Ops())
        if (op.name == "FillRect" && op.args.size() >= 4 && op.args[2] - op.args[0] == 1 && op.args[1] == 100 &&
            op.args[0] >= 0)
            dotXs.push_back(op.args[0]);
    ASSERT_GE(dotXs.size(), 10u);
    EXPECT_EQ(dotXs[1] - dotXs[0], 10);
}

TEST(OverviewDisplay, TheCurrentCellIsHighlightedOnlyWithTheFocus)
{
    CLibraryHistory history;
    std::vector<SymbolPointer> symbols = OneSymbol();
    symbols.push_back(SymbolPointer(new diagram::CDSymbol("lib")));
    symbols.back()->SetName("Second");
    history.Reset(std::move(symbols));
    const COverviewLayout layout = COverviewLayout::ForSymbols(history);
    OverviewPalette palette;
    palette.highlight = gdc::Rgb(10, 20, 30);
    palette.menu = gdc::Rgb(40, 50, 60);
    palette.highlightText = gdc::Rgb(250, 250, 250);
    palette.windowText = gdc::Rgb(5, 5, 5);
    for (const bool focused : {true, false}) {
        OverviewFrame frame;
        frame.width = 120;
        frame.height = 400;
        frame.current = 1;
        frame.focused = focused;
        gdc::CRecordingGDC g;
        RenderOverview(g, history, layout, frame, palette);
        // Without the focus the current cell is still marked, but in the menu colour and with the
        // ordinary text colour.
        const gdc::ColorRef fill = focused ? palette.highlight : palette.menu;
        const auto fills = g.OpsNamed("FillRect");
        // The fill colour is the last argument, and the two palette colours occur nowhere else in
        // the palette set up here, so the match is the current cell's background.
        const auto cell = std::find_if(fills.begin(), fills.end(), [&](const gdc::RecordedOp& op) {
            return static_cast<gdc::ColorRef>(op.args.back()) == fill;
        });
        ASSERT_NE(cell, fills.end()) << focused;
        EXPECT_EQ(cell->args[1], layout.Top(1));
        // Top(2) is one past the last of the two cells and gives the lower edge of the last one.
        EXPECT_EQ(cell->args[3], layout.Top(2));
        const auto names = g.OpsNamed("TextOut");
        // Two texts for two symbols: the first one's pin label must not be drawn here.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_EQ(names[0].textColor, palette.windowText);
        EXPECT_EQ(names[1].textColor, focused ? palette.highlightText : palette.windowText);
    }
}

TEST(OverviewDisplay, OnlyTheCellsInViewAreDrawnAndReadOnlyDarkens)
{
    CLibraryHistory history;
    std::vector<SymbolPointer> symbols;
    for (int i = 0; i < 200; ++i) {
        SymbolPointer symbol(new diagram::CDSymbol("lib"));
        symbol->SetName("S" + std::to_string(i));
        symbols.push_back(std::move(symbol));
    }
    history.Reset(std::move(symbols));
    const COverviewLayout layout = COverviewLayout::ForSymbols(history);
    OverviewFrame frame;
    frame.width = 100;
    frame.height = 100;
    // One unit into cell 50, so its top is cut off; a cell partly in view still has to be drawn,
    // and it has to be the first.
    frame.scroll = layout.Top(50) + 1;
    frame.readOnly = true;
    OverviewPalette palette;
    palette.background = gdc::Rgb(32, 64, 255);
    gdc::CRecordingGDC g;
    RenderOverview(g, history, layout, frame, palette);
    const auto names = g.OpsNamed("TextOut");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front().text, "S50");
    // The view is 100 high, so a handful of names at most is expected out of 200.
    EXPECT_LT(names.size(), 5u);
    // Each channel is taken to 15/16 and rounded down: 32 to 30, 64 to 60, 255 to 239.
    EXPECT_EQ(static_cast<gdc::ColorRef>(g.Ops().front().args.back()), gdc::Rgb(30, 60, 239));
}

TEST(OverviewDisplay, LongNamesWrapAtTheirBreaksOrBetweenCharacters)
{
    // Ten units a character, a UTF-8 sequence counting once.
    const auto width = [](std::string_view text) {
        int characters = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so "\xc3\xa9" is
        // one character of width 10.
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        return characters * 10;
    };
    // A line ends after an underscore, space or dot when one fits: "dc motor." is exactly 90 wide
    // and stays whole, while "A_very_" would be 70 in 60, so "A_" stands alone. Without a break
    // the cut falls between characters, not inside a UTF-8 sequence. A width of 5 is less than one
    // character, yet each line still takes one. An empty name gives one empty line, not none.
    const struct {
        std::string name;
        int width;
        std::vector<std::string> lines;
    } rows[] = {
        {"Short", 100, {"Short"}},
        {"A_very_long_name", 60, {"A_", "very_", "long_", "name"}},
        {"ABCDEFGHIJ", 40, {"ABCD", "EFGH", "IJ"}},
        {"dc motor.model", 90, {"dc motor.", "model"}},
        {"ab", 5, {"a", "b"}},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 20, {"\xc3\xa9\xc3\xa9", "\xc3\xa9"}},
        {"", 50, {""}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(WrapOverviewName(row.name, row.width, width), row.lines) << row.name << " in " << row.width;
}

// A name wider than the overview is drawn whole, in lines inside the picture,
// and its cell grows to hold them.
TEST(OverviewDisplay, ALongNameIsDrawnWholeInsideThePicture)
{
    CLibraryHistory history;
    std::vector<SymbolPointer> symbols = OneSymbol();
    const std::string name = "Operational_amplifier_with_offset_compensation";
    symbols.push_back(SymbolPointer(new diagram::CDSymbol("lib")));
    symbols.back()->SetName(name);
    symbols.back()->SetBorder({0, 0, 200, 100});
    history.Reset(std::move(symbols));
    OverviewFrame frame;
    frame.width = 120;
    frame.height = 600;
    gdc::CRecordingGDC measuring;
    // The font has to be selected before the layout asks for extents, or the names would be
    // measured in another size than the frame's.
    measuring.SelectFont(measuring.CreatePointFont(frame.nameFontPoints));
    const COverviewLayout layout = COverviewLayout::ForSymbols(history, OverviewScale, [&](const std::string& text) {
        return OverviewNameExtraHeight(measuring, text, frame.width);
    });
    const COverviewLayout plain = COverviewLayout::ForSymbols(history);
    // "R" fits on one line and adds no height, so its cell equals the one laid out without the
    // name measure.
    EXPECT_EQ(layout.Height(0), plain.Height(0));
    EXPECT_GT(layout.Height(1), plain.Height(1));

    gdc::CRecordingGDC g;
    RenderOverview(g, history, layout, frame, OverviewPalette());
    std::string drawn;
    for (const gdc::RecordedOp& op : g.OpsNamed("TextOut")) {
        // Skips the first symbol's name; the remaining texts are the pieces of the long one.
        if (op.text == "R")
            continue;
        const long long x = op.args[0];
        const long long y = op.args[1];
        EXPECT_GE(x, 0) << op.text;
        EXPECT_LE(x + g.GetTextExtent(op.text).cx, frame.width) << op.text;
        EXPECT_GT(y, layout.Top(1)) << op.text;
        EXPECT_LT(y, layout.Top(2)) << op.text;
        drawn += op.text;
    }
    // The pieces joined in drawing order give the name back, so wrapping neither loses nor repeats
    // a character.
    EXPECT_EQ(drawn, name);
}

}  // namespace
