// ModeSelect over a fake window: click, Ctrl-click and band selection,
// drags that stretch the links attached (or not, with Alt), Ctrl copies,
// junction drags, rotation about the grid, rectangle resizing, deletion and
// the undo step of each gesture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "diagram/Library.h"
#include "platform/gdc/RecordingGDC.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramEditModes.h"
#include "vexdesk/diagram/DiagramSelectHandler.h"
#include "vexdesk/diagram/tests/DiagramEditHostFake.h"
#include "vexdesk/diagram/tests/GeneratedNetlist.h"

namespace {

using diagram::Point;
using diagram::Rect;
using vexdesk::CDiagramDoc;
using vexdesk::CDiagramEditModes;
using vexdesk::CDiagramSelectHandler;

// A 200 by 100 body whose corners lie on the grid, a pin each side.
const char* const kSelectBoxLibrary =
    "symbol Box\n"
    "shortcut B\n"
    "type R\n"
    "border -100 0 200 100\n"
    "pin -200 0 -100 0 a generic\n"
    "pin 200 0 100 0 b generic\n"
    "rect -100 0 200 100\n"
    "\n"
    "symbol Coil\n"
    "shortcut L\n"
    "type L\n"
    "border -100 -50 200 50\n"
    "pin -200 0 -100 0 a generic\n"
    "pin 200 0 100 0 b generic\n"
    "arc -75 0 25 0 180\n"
    "arc -25 0 25 0 180\n"
    "arc 25 0 25 0 180\n"
    "arc 75 0 25 0 180\n"
    "\n"
    "symbol Cap\n"
    "shortcut C\n"
    "type C\n"
    "border -100 -50 200 100\n"
    "pin 0 -200 0 -50 a generic\n"
    "pin 0 200 0 50 b generic\n"
    "polyline -100 -50 100 -50\n"
    "polyline -100 50 100 50\n";

// Counts the mouse captures the band asks for.
class SelectCaptureHost : public vexdesk_test::FakeEditHost {
public:
    void CaptureMouse(bool capture) override { captured += capture ? 1 : -1; }
    // Texts measured in a font of this many pixels when it is not 0, as a
    // screen's diagram font may be larger than the default.
    void MeasureWith(const std::function<void(gdc::CGDC&)>& use) const override
    {
        if (!fontPixels) {
            FakeEditHost::MeasureWith(use);
            return;
        }
        gdc::CRecordingGDC g;
        gdc::Font font;
        font.height = -fontPixels;
        g.SelectFont(font);
        use(g);
    }
    int captured = 0;
    int fontPixels = 0;
};

class DiagramSelectTest : public TempFolderTest {
protected:
    void SetUp() override { TempFolderTest::SetUp(); }

    // Opens a sheet of the lines (parts of the library "box").
    void Open(const std::string& lines)
    {
        std::ofstream(Path("box.lbr"), std::ios::binary) << kSelectBoxLibrary;
        std::ofstream(Path("sheet.dia"), std::ios::binary) << "title \"t\"\n" << lines;
        ASSERT_TRUE(doc.OnOpenDocument(Path("sheet.dia")));
        doc.SetPathName(Path("sheet.dia"));
    }
    diagram::CDDiagram& Content() { return *doc.GetDiagram(); }

    // Device points at zoom 0 are a tenth of the logical ones.
    static Point Device(Point logical) { return {logical.x / 10, logical.y / 10}; }
    void Press(Point logical, bool ctrl = false) { modes.HandlePress(Device(logical), ctrl); }
    void Move(Point logical, bool noStretch = false) { modes.HandleMove(Device(logical), noStretch); }
    void Release(Point logical, bool ctrl = false) { modes.HandleRelease(Device(logical), ctrl); }
    void Drag(Point from, Point to, bool ctrl = false, bool noStretch = false)
    {
        Press(from, ctrl);
        Move({(from.x + to.x) / 2, (from.y + to.y) / 2}, noStretch);
        Move(to, noStretch);
        Release(to, ctrl);
    }

    bool HasLink(Point a, Point b)
    {
        for (const diagram::CDConnector& link : Content().GetConnectors())
            if ((link.GetPoint(0) == a && link.GetPoint(1) == b) || (link.GetPoint(0) == b && link.GetPoint(1) == a))
                return true;
        return false;
    }
    std::string Links()
    {
        std::string text;
        for (const diagram::CDConnector& link : Content().GetConnectors())
            text += "(" + std::to_string(link.GetPoint(0).x) + "," + std::to_string(link.GetPoint(0).y) + ")-(" +
                    std::to_string(link.GetPoint(1).x) + "," + std::to_string(link.GetPoint(1).y) + ") ";
        return text;
    }
    std::vector<Point> PartPositions()
    {
        std::vector<Point> positions;
        for (const diagram::CDPart& part : Content().GetParts())
            positions.push_back(part.GetPosition());
        return positions;
    }

    CDiagramDoc doc;
    SelectCaptureHost host;
    CDiagramEditModes modes{doc, host};
    CDiagramSelectHandler select{modes};
};

// A box at (1000, 1000) with pins ending at (800, 1000) and (1200, 1000), a
// horizontal link from its right pin to a junction at (2000, 1000), and a
// vertical link on from there.
const char* const kSelectBoxToJunction =
    "part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
    "connector 1200 1000 2000 1000\n"
    "connector 2000 1000 2000 2000\n";

TEST_F(DiagramSelectTest, DraggingAPartStretchesItsLinksAsTheyRun)
{
    struct Case {
        const char* name;
        const char* lines;
        bool noStretch;
        std::vector<std::pair<Point, Point>> links;
    };
    const Case cases[] = {
        // The junction moves only vertically and the vertical link there
        // stretches: the link stays horizontal.
        {"junction", kSelectBoxToJunction, false,
         {{{1300, 1200}, {2000, 1200}}, {{2000, 1200}, {2000, 2000}}}},
        // With Alt the far ends stay: the link is simply stretched.
        {"alt", kSelectBoxToJunction, true, {{{1300, 1200}, {2000, 1000}}, {{2000, 1000}, {2000, 2000}}}},
        // A link ending at another part's pin stays horizontal: a vertical
        // link joins its far end to the pin, which stays.
        {"pin",
         "part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
         "part \"box\" Box 3000 1000 0 \"B2\" 1 0 -200 \"1\" 1 0 200\n"
         "connector 1200 1000 2800 1000\n",
         false,
         {{{1300, 1200}, {2800, 1200}}, {{2800, 1200}, {2800, 1000}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.lines);
        // Pressed on the body and dragged one step right, two down.
        Drag({1000, 1050}, {1100, 1250}, false, c.noStretch);
        EXPECT_EQ(PartPositions().front(), (Point{1100, 1200}));
        EXPECT_EQ(Content().GetConnectors().size(), c.links.size()) << Links();
        for (const auto& [a, b] : c.links)
            EXPECT_TRUE(HasLink(a, b)) << Links();
        EXPECT_TRUE(Content().GetMarkers().empty());
    }
}

TEST_F(DiagramSelectTest, ALinkBetweenTwoDraggedPartsMovesWhole)
{
    Open("part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
         "part \"box\" Box 3000 1000 0 \"B2\" 1 0 -200 \"1\" 1 0 200\n"
         "connector 1200 1000 2800 1000\n"
         "connector 1200 1000 1200 3000\n");
    // A band around both parts and the link between them.
    Press({500, 500});
    EXPECT_EQ(host.captured, 1);
    Move({3500, 1500});
    Release({3500, 1500});
    EXPECT_EQ(host.captured, 0);
    ASSERT_EQ(doc.GetSelection().size(), 3u);
    Drag({1000, 1050}, {1000, 1550});
    EXPECT_EQ(PartPositions(), (std::vector<Point>{{1000, 1500}, {3000, 1500}}));
    EXPECT_TRUE(HasLink({1200, 1500}, {2800, 1500})) << Links();
    // The vertical link down from B1 shortens along its own line.
    EXPECT_TRUE(HasLink({1200, 1500}, {1200, 3000})) << Links();
}

TEST_F(DiagramSelectTest, CtrlDragCopiesAndLeavesTheOriginalConnected)
{
    Open(kSelectBoxToJunction);
    Press({1000, 1050});
    Release({1000, 1050});
    ASSERT_EQ(doc.GetSelection().size(), 1u);
    Drag({1000, 1050}, {1000, 3050}, true);
    EXPECT_EQ(PartPositions(), (std::vector<Point>{{1000, 1000}, {1000, 3000}}));
    EXPECT_TRUE(HasLink({1200, 1000}, {2000, 1000})) << Links();
    // The copy is what stays selected.
    ASSERT_EQ(doc.GetSelection().size(), 1u);
    EXPECT_EQ(static_cast<diagram::CDPart*>(*doc.GetSelection().begin())->GetPosition(), (Point{1000, 3000}));
}

TEST_F(DiagramSelectTest, AJunctionDragStretchesItsLinksWithoutMovingTheirFarEnds)
{
    Open(kSelectBoxToJunction);
    Drag({2000, 1000}, {2100, 1100});
    ASSERT_NE(doc.GetCurrentNode(), nullptr);
    EXPECT_TRUE(HasLink({1200, 1000}, {2100, 1100})) << Links();
    EXPECT_TRUE(HasLink({2100, 1100}, {2000, 2000})) << Links();
    EXPECT_EQ(PartPositions().front(), (Point{1000, 1000}));
}

TEST_F(DiagramSelectTest, ADragIsOneUndoStep)
{
    Open(kSelectBoxToJunction);
    const int before = doc.GetStateIndex();
    Press({1000, 1050});
    for (int y = 1150; y <= 1650; y += 100)
        Move({1000, y});
    Release({1000, 1650});
    EXPECT_EQ(doc.GetStateIndex(), before + 1);
    EXPECT_EQ(PartPositions().front(), (Point{1000, 1600}));
    doc.Undo();
    EXPECT_EQ(PartPositions().front(), (Point{1000, 1000}));
    EXPECT_TRUE(HasLink({1200, 1000}, {2000, 1000})) << Links();
    // A click without a move pushes nothing.
    Press({1000, 1050});
    Release({1000, 1050});
    EXPECT_EQ(doc.GetStateIndex(), before);
}

TEST_F(DiagramSelectTest, ClicksBandsAndCtrlClicksChooseTheSelection)
{
    Open("part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
         "part \"box\" Box 3000 1000 0 \"B2\" 1 0 -200 \"1\" 1 0 200\n");
    diagram::CDPart* first = &Content().GetParts().front();
    diagram::CDPart* second = &Content().GetParts().back();
    // A band over only half of B1 takes nothing.
    Drag({500, 500}, {1000, 1500});
    EXPECT_TRUE(doc.GetSelection().empty());
    Drag({500, 500}, {3500, 1500});
    EXPECT_EQ(doc.GetSelection().size(), 2u);
    // A click on one of them without a move leaves it alone selected.
    Press({3000, 1050});
    EXPECT_EQ(doc.GetSelection().size(), 2u);
    Release({3000, 1050});
    EXPECT_EQ(doc.GetSelection(), (diagram::Selection{second}));
    // Ctrl adds and removes.
    Press({1000, 1050}, true);
    Release({1000, 1050}, true);
    EXPECT_EQ(doc.GetSelection(), (diagram::Selection{first, second}));
    Press({3000, 1050}, true);
    Release({3000, 1050}, true);
    EXPECT_EQ(doc.GetSelection(), (diagram::Selection{first}));
    select.SelectAll();
    EXPECT_EQ(doc.GetSelection().size(), 2u);
    // A press on empty ground clears it.
    Press({6000, 6000});
    Release({6000, 6000});
    EXPECT_TRUE(doc.GetSelection().empty());
}

// A capacitor's body is thin and its tags stand close beside it: a click
// on the body picks the part, a click on a tag off the body still picks
// the tag, and a drag from there moves the tag alone.
TEST_F(DiagramSelectTest, AClickOnAPartsBodyPicksThePartEvenWhereATagReachesOverIt)
{
    // Tag texts 20 pixels high: the name tag over a turned capacitor reaches
    // 75 units into its 200 unit long body.
    host.fontPixels = 20;
    int overlaps = 0;
    for (const int orientation : {0, 1, 2, 3}) {
        SCOPED_TRACE(orientation);
        doc.ClearSelection();
        Open("part \"box\" Cap 2400 1800 " + std::to_string(orientation) +
             " \"C1\" 1 0 0 \"1u\" 1 0 0\n");
        diagram::CDPart* part = &Content().GetParts().front();
        part->ResetTagPositions();
        const Rect body = part->GetBodyRect();
        diagram::CDTag* overlapping = nullptr;
        Point on{};
        host.MeasureWith([&](gdc::CGDC& g) {
            // Every point of the body, on the grid of 10 units a pixel.
            for (int y = body.top; y < body.bottom && !overlapping; y += 10)
                for (int x = body.left; x < body.right && !overlapping; x += 10)
                    if (Content().FindTagAt({x, y}, host.GetContext(), g)) {
                        overlapping = Content().FindTagAt({x, y}, host.GetContext(), g);
                        on = {x, y};
                    }
        });
        overlaps += overlapping ? 1 : 0;
        // The body's middle, and wherever a tag's text reaches over the body.
        for (const Point at : {Point{(body.left + body.right) / 2, (body.top + body.bottom) / 2}, on}) {
            if (at == Point{})
                continue;
            Press(at);
            Release(at);
            EXPECT_EQ(doc.GetSelection(), (diagram::Selection{part})) << at.x << "," << at.y;
            EXPECT_TRUE(doc.GetSelectedTags().empty());
        }
        // The name tag, off the body, is still taken and dragged alone.
        diagram::CDTag* name = &part->GetNameTag();
        Rect tagRect{};
        host.MeasureWith([&](gdc::CGDC& g) {
            const Point at = name->GetPosition();
            const diagram::Size size = host.GetContext().ToLogicalSize(name->GetTextSize(g), 0);
            tagRect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
        });
        Point off{};
        for (int y = tagRect.top + 10; y < tagRect.bottom - 10 && off == Point{}; y += 10)
            for (int x = tagRect.left + 10; x < tagRect.right - 10 && off == Point{}; x += 10)
                if (!diagram::PointInRect(body, {x, y}))
                    off = {x, y};
        ASSERT_NE(off, Point{});
        const Point before = name->GetOffset();
        Drag(off, {off.x + 200, off.y + 100});
        EXPECT_EQ(name->GetOffset(), (Point{before.x + 200, before.y + 100}));
        EXPECT_EQ(part->GetPosition(), (Point{2400, 1800}));
    }
    // The case the test is about did arise.
    EXPECT_GT(overlaps, 0);
}

TEST_F(DiagramSelectTest, RotatingA200By100PartKeepsItOnTheGrid)
{
    Open("part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n");
    Press({1000, 1050});
    Release({1000, 1050});
    // A part alone turns about its origin.
    EXPECT_EQ(select.GetRotationRect(), (Rect{900, 900, 1100, 1100}));
    const int before = doc.GetStateIndex();
    modes.OnChar(U'R');
    EXPECT_EQ(doc.GetStateIndex(), before + 1);
    const diagram::CDPart& part = Content().GetParts().front();
    EXPECT_EQ(part.GetOrientation(), 1);
    const Rect body = part.GetBodyRect();
    EXPECT_EQ(body.right - body.left, 100);
    EXPECT_EQ(body.bottom - body.top, 200);
    for (const int edge : {body.left, body.top, body.right, body.bottom, part.GetPosition().x, part.GetPosition().y})
        EXPECT_EQ(edge % 100, 0) << edge;
    // Mirroring turns it back across the axis; nothing selected, nothing done.
    modes.OnChar(U'X');
    EXPECT_EQ(doc.GetStateIndex(), before + 2);
    doc.ClearSelection();
    modes.OnChar(U'R');
    EXPECT_EQ(doc.GetStateIndex(), before + 2);
}

// A wired part turned or mirrored keeps its links: each pin's links follow
// it, horizontal and vertical, to the nets they reached before; a mirror
// that swaps two pins' places leaves the links where they are.
TEST_F(DiagramSelectTest, LinksFollowATurnedOrMirroredPartAndStayStraight)
{
    // B1's left pin runs to a corner and down to a label; its right pin to
    // B2's pin.
    const std::string lines = "part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
                              "part \"box\" Box 3000 1000 0 \"B2\" 1 0 -200 \"1\" 1 0 200\n"
                              "connector 800 1000 0 1000\n"
                              "connector 0 1000 0 2000\n"
                              "connector 0 2000 -500 2000\n"
                              "connector 1200 1000 2800 1000\n"
                              "label 0 2000 0 \"low\" 1 0 -160\n";
    // Each pin stays on its net, a mirror that swaps the pins' places
    // included: the pin on the label's net afterwards is always B1's first.
    const struct {
        const char* keys;
        int lowPin;
    } cases[] = {{"R", 0}, {"RR", 0}, {"RRR", 0}, {"RRRR", 0}, {"X", 0}, {"Y", 0}, {"RX", 0}, {"RY", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Open(lines);
        Press({1000, 1050});
        Release({1000, 1050});
        ASSERT_EQ(doc.GetSelection().size(), 1u);
        for (const char* key = c.keys; *key; ++key)
            modes.OnChar(static_cast<char32_t>(*key));
        for (const diagram::CDConnector& link : Content().GetConnectors())
            EXPECT_TRUE(link.GetPoint(0).x == link.GetPoint(1).x || link.GetPoint(0).y == link.GetPoint(1).y)
                << Links();
        EXPECT_TRUE(Content().GetMarkers().empty());
        diagram::CDPart& turned = Content().GetParts().front();
        diagram::CDPart& other = Content().GetParts().back();
        std::vector<std::string> names;
        for (int pin = 0; pin < 2; ++pin) {
            const diagram::CDNode* node = turned.GetPinConnection(pin);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->GetPosition(), turned.GetPinPosition(pin));
            EXPECT_GE(node->GetEnds().size(), 2u) << "pin " << pin << " " << Links();
            names.push_back(node->GetName());
        }
        EXPECT_EQ(names[static_cast<std::size_t>(c.lowPin)], "low") << Links();
        EXPECT_EQ(names[static_cast<std::size_t>(1 - c.lowPin)], other.GetPinConnection(0)->GetName()) << Links();
        EXPECT_NE(names[0], names[1]) << Links();
    }
}

// Every shipped symbol, placed on the grid in every orientation, mirrored or
// not: each turn and mirror keeps every pin on the grid (so links drawn to it
// join), and four turns or two mirrors of one kind bring it back exactly.
TEST_F(DiagramSelectTest, TurnsAndMirrorsOfEveryShippedSymbolKeepPinsOnTheGridAndComeBack)
{
    const std::string shipped = std::string(MORVEX_SOURCE_DIR) + "/vexdesk/submodels/basic.lbr";
    diagram::CDLibrary library;
    library.Load(shipped);
    ASSERT_TRUE(library.GetLoadError().empty()) << library.GetLoadError();
    ASSERT_FALSE(library.GetSymbols().empty());
    std::filesystem::copy_file(shipped, Path("basic.lbr"), std::filesystem::copy_options::overwrite_existing);
    const auto pinsOff = [this] {
        std::string off;
        const diagram::CDPart& part = Content().GetParts().front();
        for (int pin = 0; pin < part.GetSymbolPinCount(); ++pin) {
            const Point p = part.GetPinPosition(pin);
            if (p.x % 100 != 0 || p.y % 100 != 0)
                off += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ") ";
        }
        return off;
    };
    for (const diagram::CDSymbol* symbol : library.GetSymbols()) {
        for (int placing = 0; placing < 8; ++placing) {
            for (const char* keys : {"RRRR", "XX", "YY"}) {
                SCOPED_TRACE(symbol->GetName() + " placed " + std::to_string(placing) + " keys " + keys);
                std::ofstream(Path("sheet.dia"), std::ios::binary)
                    << "title \"t\"\npart \"basic\" \"" << symbol->GetName() << "\" 2400 300 " << placing
                    << " \"P1\" 1 0 -200 \"1\" 1 0 200\n";
                ASSERT_TRUE(doc.OnOpenDocument(Path("sheet.dia")));
                doc.SetPathName(Path("sheet.dia"));
                ASSERT_EQ(Content().GetParts().size(), 1u);
                ASSERT_EQ(pinsOff(), "");
                select.SelectAll();
                const diagram::CDPart start = Content().GetParts().front();
                for (const char* key = keys; *key; ++key) {
                    modes.OnChar(static_cast<char32_t>(*key));
                    EXPECT_EQ(pinsOff(), "") << "after " << *key;
                }
                const diagram::CDPart& end = Content().GetParts().front();
                EXPECT_EQ(end.GetPosition(), start.GetPosition());
                EXPECT_EQ(end.GetOrientation(), start.GetOrientation());
                EXPECT_EQ(end.IsMirrored(), start.IsMirrored());
                EXPECT_EQ(end.GetBodyRect(), start.GetBodyRect());
            }
        }
    }
}

TEST_F(DiagramSelectTest, DeleteRemovesTheSelectionAndUndoBringsItBack)
{
    Open(kSelectBoxToJunction);
    EXPECT_FALSE(select.CanDelete());
    Press({1000, 1050});
    EXPECT_FALSE(select.CanDelete());  // a drag is armed
    Release({1000, 1050});
    ASSERT_TRUE(select.CanDelete());
    select.DeleteSelection();
    EXPECT_TRUE(Content().GetParts().empty());
    EXPECT_TRUE(doc.GetSelection().empty());
    EXPECT_EQ(Content().GetConnectors().size(), 2u);
    doc.Undo();
    EXPECT_EQ(Content().GetParts().size(), 1u);
}

TEST_F(DiagramSelectTest, RectangleEdgesNeverPassTheOppositeEdge)
{
    Open("rectangle 5000 5000 5500 5500 solid\n");
    struct Case {
        Point press;
        Point to;
        Rect expected;
    };
    const Case cases[] = {
        {{5500, 5200}, {4000, 5200}, {5000, 5000, 5000, 5500}},  // right edge
        {{5200, 5500}, {5200, 5730}, {5000, 5000, 5500, 5700}},  // bottom edge, snapped
        {{5500, 5500}, {3000, 3000}, {5000, 5000, 5000, 5000}},  // corner
    };
    for (const Case& c : cases) {
        Open("rectangle 5000 5000 5500 5500 solid\n");
        Press(c.press);
        EXPECT_NE(modes.GetMode(), vexdesk::ModeSelect);
        Move(c.to);
        Release(c.to);
        EXPECT_EQ(modes.GetMode(), vexdesk::ModeSelect);
        EXPECT_EQ(Content().GetRectangles().front().GetRect(), c.expected);
    }
}

TEST_F(DiagramSelectTest, DeactivationEndsGesturesSoALaterMoveMovesNothing)
{
    Open(kSelectBoxToJunction);
    // A chain of links cut short by another window's activation.
    modes.OnModeCommand(vexdesk::ID_DIAGRAM_PLACE_LINK);
    Press({3000, 3000});
    Release({3000, 3000});
    modes.OnDeactivate();
    const int before = doc.GetStateIndex();
    Move({1000, 1050});
    Move({1000, 2050});
    Release({1000, 2050});
    EXPECT_EQ(doc.GetStateIndex(), before);
    EXPECT_EQ(PartPositions().front(), (Point{1000, 1000}));
    // A drag armed on the part, then the deactivation.
    Press({1000, 1050});
    modes.OnDeactivate();
    Move({1000, 2050});
    EXPECT_EQ(PartPositions().front(), (Point{1000, 1000}));
    // A band: the capture goes.
    Press({5000, 5000});
    EXPECT_EQ(host.captured, 1);
    modes.OnDeactivate();
    EXPECT_EQ(host.captured, 0);
    EXPECT_FALSE(select.GetRubberBand());
}

TEST_F(DiagramSelectTest, TextNotesMoveOnTheTwentyGridPartsOnTheHundred)
{
    Open("text 1000 1000 \"note\"\n"
         "part \"box\" Box 3000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n");
    const int before = doc.GetStateIndex();
    Press({1020, 1020});
    ASSERT_EQ(doc.GetSelection().size(), 1u);
    ASSERT_TRUE(select.SelectionMovesFreely());
    Move({1060, 1040});
    Release({1060, 1040});
    EXPECT_EQ(Content().GetTextNotes().front().GetPosition(), (Point{1040, 1020}));
    EXPECT_EQ(doc.GetStateIndex(), before + 1);
    // A part follows the same move only to the nearest hundred.
    Press({3000, 1050});
    EXPECT_FALSE(select.SelectionMovesFreely());
    Move({3040, 1090});
    Release({3040, 1090});
    EXPECT_EQ(PartPositions().front(), (Point{3000, 1000}));
}

// The vertical link gets its record from the junction that the box's link
// drags across; it must still follow the dragged label at its other end.
TEST_F(DiagramSelectTest, ALinkStretchedAtOneEndFollowsADraggedObjectAtTheOther)
{
    Open(std::string(kSelectBoxToJunction) + "label 2000 2000 0 \"n\" 1 0 -160\n");
    select.SelectAll();
    doc.GetSelection().erase(&Content().GetConnectors().front());
    doc.GetSelection().erase(&Content().GetConnectors().back());
    ASSERT_EQ(doc.GetSelection().size(), 2u);
    Drag({1000, 1050}, {1100, 1250});
    EXPECT_EQ(Content().GetLabels().front().GetPosition(), (Point{2100, 2200}));
    EXPECT_TRUE(HasLink({1300, 1200}, {2000, 1200})) << Links();
    EXPECT_TRUE(HasLink({2000, 1200}, {2100, 2200})) << Links();
}

// A read-only sheet is selected and hovered, but nothing changes it.
TEST_F(DiagramSelectTest, ADoubleClickEditsTheObjectOrTheOwnerOfTheTagOnItsPage)
{
    Open(kSelectBoxToJunction);
    struct Case {
        Point at;
        std::vector<int> pages;
    };
    // The body, the name tag above it, the value tag below it, empty ground.
    const Case cases[] = {
        {{1000, 1050}, {0}}, {{1000, 800}, {0}}, {{1000, 1200}, {1}}, {{5000, 5000}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
        host.editedPages.clear();
        // The first click of a double click selects; the second edits.
        Press(c.at);
        Release(c.at);
        modes.HandleDoubleClick(Device(c.at));
        EXPECT_EQ(host.editedPages, c.pages);
        if (!c.pages.empty()) {
            ASSERT_EQ(doc.GetSelection().size(), 1u);
            EXPECT_EQ((*doc.GetSelection().begin())->GetKind(), diagram::KindPart);
            EXPECT_TRUE(doc.GetSelectedTags().empty());
        }
        Release(c.at);
    }
}

// An inductor's coil sits on its pin line, the lower edge of its body: a
// double click anywhere on the coil, turned or not, edits the inductor, as
// one on its body does, not what the first click took beside it.
TEST_F(DiagramSelectTest, ADoubleClickOnAnInductorsCoilEditsTheInductor)
{
    Open("part \"box\" Coil 1000 1000 0 \"L1\" 1 0 -300 \"1m\" 1 0 300\n"
         "part \"box\" Coil 3000 1000 3 \"L2\" 1 300 0 \"1m\" 1 300 100\n"
         "connector 1200 1000 2000 1000\n"
         "connector 3000 1200 3000 2000\n");
    const Point coil[] = {{1000, 1000}, {925, 990}, {1075, 1000}, {3000, 1000}, {2990, 1075}};
    for (const Point at : coil) {
        SCOPED_TRACE(std::to_string(at.x) + "," + std::to_string(at.y));
        host.editedPages.clear();
        Press(at);
        Release(at);
        modes.HandleDoubleClick(Device(at));
        EXPECT_EQ(host.editedPages, std::vector<int>{0});
        ASSERT_EQ(doc.GetSelection().size(), 1u);
        EXPECT_EQ((*doc.GetSelection().begin())->GetKind(), diagram::KindPart);
        Release(at);
    }
}

TEST_F(DiagramSelectTest, AReadOnlySheetIsSelectedButNotChanged)
{
    std::ofstream(Path("box.lbr"), std::ios::binary) << kSelectBoxLibrary;
    std::ofstream(Path("sheet.dia"), std::ios::binary)
        << "title \"t\"\n" << kSelectBoxToJunction << "rectangle 5000 5000 5500 5500 solid\n";
    std::filesystem::permissions(Path("sheet.dia"), std::filesystem::perms::owner_read);
    ASSERT_TRUE(doc.OnOpenDocument(Path("sheet.dia")));
    if (!doc.IsReadOnly())
        GTEST_SKIP() << "the file system ignores the read-only mode";
    const int before = doc.GetStateIndex();
    Drag({1000, 1050}, {1000, 2050});
    EXPECT_EQ(doc.GetSelection().size(), 1u);
    modes.OnChar(U'R');
    modes.OnChar(U'X');
    select.DeleteSelection();
    EXPECT_EQ(doc.GetStateIndex(), before);
    EXPECT_EQ(PartPositions().front(), (Point{1000, 1000}));
    EXPECT_EQ(Content().GetParts().front().GetOrientation(), 0);
    modes.HandleDoubleClick(Device({1000, 1050}));
    EXPECT_TRUE(host.editedPages.empty());
    Drag({5500, 5500}, {6000, 6000});
    EXPECT_EQ(Content().GetRectangles().front().GetRect(), (Rect{5000, 5000, 5500, 5500}));
    EXPECT_EQ(doc.GetStateIndex(), before);
}

// Drags that begin where a link ends at a pin, or on a selected part over a
// link end, move the part with its links or are taken back with a word;
// never does the link end alone leave the pin. Judged by the netlist the
// drawing generates.
class DiagramSelectNetsTest : public DiagramSelectTest {
protected:
    void SetUp() override
    {
        DiagramSelectTest::SetUp();
        m_sink = utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            messages.push_back(text);
            return utils::MessageResult::Ok;
        });
    }
    void TearDown() override
    {
        utils::SetMessageSink(m_sink);
        DiagramSelectTest::TearDown();
    }
    vexdesk_test::GeneratedNetlist Netlist() { return vexdesk_test::NetlistOf(Content(), Path("sheet.dia")); }
    diagram::CDPart* PartNamed(const std::string& name)
    {
        for (diagram::CDPart& part : Content().GetParts())
            if (part.GetName() == name)
                return &part;
        return nullptr;
    }

    std::vector<std::string> messages;

private:
    utils::MessageSink m_sink;
};

// B1 and B2 joined by a link from B1's right pin tip (1200, 1000); B3 below
// with its left pin tip at (1200, 3000).
const char* const kSelectThreeBoxes = "part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
                                      "part \"box\" Box 3000 1000 0 \"B2\" 1 0 -200 \"1\" 1 0 200\n"
                                      "part \"box\" Box 1400 3000 0 \"B3\" 1 0 -200 \"1\" 1 0 200\n"
                                      "connector 1200 1000 2800 1000\n";

TEST_F(DiagramSelectNetsTest, ADragFromALinkEndAtAPinMovesThePartOrIsTakenBack)
{
    const struct {
        const char* name;
        Point to;
        // Where B1 ends up: moved, or back where it was.
        Point b1;
        bool refused;
    } cases[] = {
        {"down a step", {1200, 1200}, {1000, 1200}, false},
        {"to the right", {1500, 1000}, {1300, 1000}, false},
        // Its pin would land on B3's.
        {"onto another pin", {1200, 3000}, {1000, 1000}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        doc.ClearSelection();
        Open(kSelectThreeBoxes);
        const vexdesk_test::GeneratedNetlist nets = Netlist();
        ASSERT_NE(nets.terminals.size(), 0u);
        Drag({1200, 1000}, c.to);
        EXPECT_EQ(PartNamed("B1")->GetPosition(), c.b1) << Links();
        EXPECT_EQ(doc.GetCurrentNode(), nullptr);
        EXPECT_EQ(Netlist(), nets) << nets.text << "\n" << Netlist().text;
        EXPECT_EQ(messages.size(), c.refused ? 1u : 0u);
        if (c.refused && !messages.empty()) {
            EXPECT_NE(messages.front().find("The selection was not moved"), std::string::npos) << messages.front();
        }
    }
}

// Two undos while a drag is held bring back a diagram of other nets than
// the drag set out from: its release takes nothing back and drops no step,
// so that both undone edits can be redone.
TEST_F(DiagramSelectNetsTest, AReleaseAfterAnUndoDuringTheDragKeepsTheUndoneSteps)
{
    Open(kSelectThreeBoxes);
    // An edit that changes the nets: the link between B1 and B2 goes.
    Press({2000, 1000});
    Release({2000, 1000});
    ASSERT_EQ(doc.GetSelection().size(), 1u);
    select.DeleteSelection();
    const int afterDelete = doc.GetStateIndex();
    // B1's pin dragged onto B3's would be taken back at the release.
    Press({1000, 1050});
    Move({1100, 2000});
    Move({1200, 3050});
    doc.Undo();
    doc.Undo();
    ASSERT_EQ(doc.GetStateIndex(), afterDelete - 1);
    Release({1200, 3050});
    EXPECT_EQ(doc.GetStateIndex(), afterDelete - 1);
    EXPECT_TRUE(HasLink({1200, 1000}, {2800, 1000})) << Links();
    EXPECT_TRUE(messages.empty());
    ASSERT_TRUE(doc.CanRedo());
    doc.Redo();
    EXPECT_EQ(doc.GetStateIndex(), afterDelete);
    EXPECT_FALSE(HasLink({1200, 1000}, {2800, 1000})) << Links();
}

TEST_F(DiagramSelectNetsTest, APressOnAPartsBodyOverALinkEndMovesThePart)
{
    // A wire from below ends on B1's lower edge, 20 units from the press:
    // within reach of the press, but under the part's body.
    const std::string lines = std::string(kSelectThreeBoxes) + "connector 1000 1100 1000 2000\n";
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        messages.clear();
        doc.ClearSelection();
        Open(lines);
        const vexdesk_test::GeneratedNetlist nets = Netlist();
        if (selected) {
            Press({1000, 1030});
            Release({1000, 1030});
            ASSERT_EQ(doc.GetSelection(), (diagram::Selection{PartNamed("B1")}));
        }
        Drag({1000, 1080}, {1400, 1080});
        EXPECT_EQ(PartNamed("B1")->GetPosition(), (Point{1400, 1000})) << Links();
        EXPECT_TRUE(HasLink({1000, 1100}, {1000, 2000})) << Links();
        EXPECT_EQ(doc.GetCurrentNode(), nullptr);
        EXPECT_EQ(Netlist(), nets);
        EXPECT_TRUE(messages.empty());
    }
}

// A junction is moved where it keeps the nets; dropped onto another net's
// pin it goes back, with a word.
TEST_F(DiagramSelectNetsTest, AJunctionDroppedOntoAnotherNetGoesBack)
{
    Open(std::string(kSelectBoxToJunction) + "part \"box\" Box 3000 1500 0 \"B2\" 1 0 -200 \"1\" 1 0 200\n");
    const vexdesk_test::GeneratedNetlist nets = Netlist();
    Drag({2000, 1000}, {2800, 1500});
    EXPECT_TRUE(HasLink({1200, 1000}, {2000, 1000})) << Links();
    EXPECT_TRUE(HasLink({2000, 1000}, {2000, 2000})) << Links();
    EXPECT_EQ(Netlist(), nets) << Netlist().text;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), "The selection was not moved: there pin a of B2 would be joined to another net or "
                                "cut off from its own. Make room for it first.");
    EXPECT_FALSE(doc.CanRedo());
    Drag({2000, 1000}, {2100, 1100});
    EXPECT_TRUE(HasLink({1200, 1000}, {2100, 1100})) << Links();
    EXPECT_EQ(messages.size(), 1u);
}

// A capacitor hanging from a rail, dragged down onto the rail: the rail
// would run through its body between the plates, drawn as a short with
// the join dot inside. It goes back, with a word; a drag that keeps the
// body clear is made.
TEST_F(DiagramSelectNetsTest, APartDraggedOntoALinkGoesBack)
{
    const std::string lines = "part \"box\" Cap 3000 1000 0 \"C1\" 1 200 0 \"1u\" 1 200 100\n"
                              "connector 2000 1600 4000 1600\n"
                              "connector 3000 1200 3000 1600\n"
                              "connector 3000 800 3000 400\n";
    Open(lines);
    const vexdesk_test::GeneratedNetlist nets = Netlist();
    Press({3000, 1000});
    Release({3000, 1000});
    Drag({3000, 1000}, {3000, 1600});
    EXPECT_EQ(PartNamed("C1")->GetPosition(), (Point{3000, 1000})) << Links();
    EXPECT_EQ(Netlist(), nets);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front(), "The selection was not moved: there a link would run through the body of C1. Make "
                                "room for it first.");
    for (const diagram::CDConnector& link : Content().GetConnectors())
        EXPECT_FALSE(diagram::PointInRect(PartNamed("C1")->GetBodyRect(), link.GetPoint(0))) << Links();
    Drag({3000, 1000}, {3000, 1200});
    EXPECT_EQ(PartNamed("C1")->GetPosition(), (Point{3000, 1200})) << Links();
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(Netlist(), nets);
}

// A link dragged by its middle keeps its ends where they are joined: it is
// moved and reached from where its ends were by links of their own, or it
// goes back with a word; never is a pin or a label left off its net.
TEST_F(DiagramSelectNetsTest, ALinkDraggedByItsMiddleKeepsItsEndsJoined)
{
    // Label "in" at (1000, 1000), a link to B1's left pin tip (1800, 1000);
    // a tap from (2600, 1000) on the wire right of B1 down to label "tap";
    // B3's left pin tip at (1800, 3000).
    const std::string lines = "part \"box\" Box 2000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
                              "part \"box\" Box 2000 3000 0 \"B3\" 1 0 -200 \"1\" 1 0 200\n"
                              "label 1000 1000 0 \"in\" 1 0 -160\n"
                              "label 2600 2000 2 \"tap\" 1 0 60\n"
                              "connector 1000 1000 1800 1000\n"
                              "connector 2200 1000 3400 1000\n"
                              "connector 2600 1000 2600 2000\n";
    const struct {
        const char* name;
        Point from;
        Point to;
        // Where the dragged link lies when the drag is made; none when it
        // is taken back.
        std::optional<std::pair<Point, Point>> moved;
    } cases[] = {
        {"between a label and a pin, down", {1400, 1000}, {1400, 1500}, std::pair{Point{1000, 1500}, Point{1800, 1500}}},
        {"between a label and a pin, up and left", {1400, 1000}, {1300, 600}, std::pair{Point{900, 600}, Point{1700, 600}}},
        {"a tap to a label", {2600, 1500}, {3000, 1500}, std::pair{Point{3000, 1000}, Point{3000, 2000}}},
        // Its right end would land on B3's pin.
        {"onto another net", {1400, 1000}, {1400, 3000}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        doc.ClearSelection();
        Open(lines);
        const vexdesk_test::GeneratedNetlist nets = Netlist();
        const int states = doc.GetStateIndex();
        Drag(c.from, c.to);
        EXPECT_EQ(Netlist(), nets) << Links();
        EXPECT_EQ(PartNamed("B1")->GetPosition(), (Point{2000, 1000}));
        if (c.moved) {
            EXPECT_TRUE(messages.empty()) << messages.front();
            EXPECT_TRUE(HasLink(c.moved->first, c.moved->second)) << Links();
            EXPECT_EQ(doc.GetStateIndex(), states + 1);
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages.front().rfind("The selection was not moved: there ", 0), 0u) << messages.front();
            EXPECT_TRUE(HasLink({1000, 1000}, {1800, 1000})) << Links();
            EXPECT_EQ(doc.GetStateIndex(), states);
        }
        for (const diagram::CDConnector& link : Content().GetConnectors())
            EXPECT_TRUE(link.GetPoint(0).x == link.GetPoint(1).x || link.GetPoint(0).y == link.GetPoint(1).y)
                << Links();
    }
    // While the button is down the link stretches from the label and the
    // pin, and stays so at the drop.
    doc.ClearSelection();
    Open(lines);
    Press({1400, 1000});
    Move({1400, 1500});
    EXPECT_TRUE(HasLink({1000, 1000}, {1000, 1500})) << Links();
    EXPECT_TRUE(HasLink({1800, 1000}, {1800, 1500})) << Links();
    Release({1400, 1500});
    EXPECT_TRUE(HasLink({1000, 1000}, {1000, 1500})) << Links();
    EXPECT_TRUE(HasLink({1800, 1000}, {1800, 1500})) << Links();
}

// The point a tag's text covers, 20 units in from its corner.
Point InsideTag(SelectCaptureHost& host, const diagram::CDTag& tag)
{
    Point at = tag.GetPosition();
    host.MeasureWith([&](gdc::CGDC& g) {
        const diagram::Size size = host.GetContext().ToLogicalSize(tag.GetTextSize(g), 0);
        at = {at.x + std::min(20, size.cx / 2), at.y + std::min(20, size.cy / 2)};
    });
    return at;
}

// A press on a label's name takes the label: a click selects it, a drag
// moves it with its name, a Ctrl drag copies it as out1. A press on a pin's
// tip takes the part even where its name stands over the tip.
TEST_F(DiagramSelectNetsTest, APressOnALabelsNameOrOnAPinUnderATagTakesItsOwner)
{
    // Label "out" at (1000, 1000), up, its name above the stub; a link from
    // it to B1's left pin tip; B1's name stands over its right pin tip
    // (1200 + 800 = 2200, 1000), where a link ends too.
    const std::string lines = "part \"box\" Box 2000 1000 0 \"B1\" 1 160 -60 \"1\" 1 0 200\n"
                              "label 1000 1000 0 \"out\" 1 0 -160\n"
                              "connector 1000 1000 1800 1000\n"
                              "connector 2200 1000 3000 1000\n";
    Open(lines);
    const vexdesk_test::GeneratedNetlist nets = Netlist();
    diagram::CDNodeLabel* label = &Content().GetLabels().front();
    const Point name = InsideTag(host, label->GetNameTag());
    ASSERT_EQ(Content().FindLabelAt(name, 30), nullptr);
    Press(name);
    Release(name);
    EXPECT_EQ(doc.GetSelection(), (diagram::Selection{label}));
    EXPECT_TRUE(doc.GetSelectedTags().empty());

    Drag(name, {name.x, name.y + 500});
    label = &Content().GetLabels().front();
    EXPECT_EQ(label->GetPosition(), (Point{1000, 1500})) << Links();
    EXPECT_EQ(label->GetNameTag().GetOffset(), (Point{0, -160}));
    EXPECT_EQ(Netlist(), nets) << Links();
    EXPECT_TRUE(messages.empty());

    doc.ClearSelection();
    const Point moved = InsideTag(host, label->GetNameTag());
    Drag(moved, {moved.x - 500, moved.y}, true);
    ASSERT_EQ(Content().GetLabels().size(), 2u);
    EXPECT_EQ(Content().GetLabels().front().GetPosition(), (Point{1000, 1500}));
    EXPECT_EQ(Content().GetLabels().back().GetPosition(), (Point{500, 1500}));
    EXPECT_EQ(Content().GetLabels().back().GetName(), "out1");
    EXPECT_EQ(Content().GetLabels().back().GetNameTag().GetOffset(), (Point{0, -160}));

    // B1's right pin tip under its name, then its left one.
    diagram::CDPart* part = PartNamed("B1");
    host.MeasureWith([&](gdc::CGDC& g) { ASSERT_NE(Content().FindTagAt({2200, 1000}, host.GetContext(), g), nullptr); });
    for (const Point tip : {Point{2200, 1000}, Point{1800, 1000}}) {
        doc.ClearSelection();
        Press(tip);
        Release(tip);
        EXPECT_EQ(doc.GetSelection(), (diagram::Selection{part})) << tip.x;
        EXPECT_TRUE(doc.GetSelectedTags().empty()) << tip.x;
    }
    Drag({2200, 1000}, {2200, 1200});
    EXPECT_EQ(PartNamed("B1")->GetPosition(), (Point{2000, 1200})) << Links();
    EXPECT_EQ(PartNamed("B1")->GetNameTag().GetOffset(), (Point{160, -60}));
}

// Ctrl and a drag on a part that is not selected copy that part alone, as
// a plain drag would move it; a Ctrl click still only toggles it.
TEST_F(DiagramSelectNetsTest, ACtrlDragOnAPartNotSelectedCopiesIt)
{
    for (const bool otherSelected : {false, true}) {
        SCOPED_TRACE(otherSelected ? "B3 selected" : "nothing selected");
        Open(kSelectThreeBoxes);
        doc.ClearSelection();
        if (otherSelected)
            doc.GetSelection().insert(PartNamed("B3"));
        Drag({1000, 1050}, {1000, 2050}, true);
        EXPECT_EQ(PartPositions(), (std::vector<Point>{{1000, 1000}, {3000, 1000}, {1400, 3000}, {1000, 2000}}));
        ASSERT_EQ(doc.GetSelection().size(), 1u);
        EXPECT_EQ((*doc.GetSelection().begin())->GetName(), "B4");
        EXPECT_TRUE(messages.empty());
    }
    diagram::CDPart* b2 = PartNamed("B2");
    Press({3000, 1050}, true);
    Release({3000, 1050}, true);
    EXPECT_EQ(doc.GetSelection().size(), 2u);
    EXPECT_TRUE(doc.GetSelection().count(b2));
    EXPECT_EQ(Content().GetParts().size(), 4u);
}

// Two parts and their link copied one place down: the copied link runs
// along the pins of B4, which was there, and through C1's body. The box
// names both, not only the copies.
TEST_F(DiagramSelectNetsTest, AGroupCopyNamesEveryPartItShortsOrCrosses)
{
    const std::string lines = std::string("part \"box\" Box 1000 1000 0 \"B1\" 1 0 -200 \"1\" 1 0 200\n"
                                          "part \"box\" Box 3000 1000 0 \"B2\" 1 0 -200 \"1\" 1 0 200\n"
                                          "connector 1200 1000 2800 1000\n") +
                              "part \"box\" Box 2000 2000 0 \"B4\" 1 0 -200 \"1\" 1 0 200\n"
                              "part \"box\" Cap 1500 2000 0 \"C1\" 1 200 0 \"1u\" 1 200 100\n";
    Open(lines);
    const vexdesk_test::GeneratedNetlist nets = Netlist();
    // A band round B1, B2 and their link; a Ctrl drag from B1's body.
    Drag({500, 500}, {3500, 1500});
    ASSERT_EQ(doc.GetSelection().size(), 3u);
    Drag({1000, 1050}, {1000, 2050}, true);
    ASSERT_EQ(Content().GetParts().size(), 6u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages.front().find("B4"), std::string::npos) << messages.front();
    EXPECT_NE(messages.front().find("C1"), std::string::npos) << messages.front();
    EXPECT_NE(messages.front().find("undo the copy"), std::string::npos) << messages.front();
    doc.Undo();
    EXPECT_EQ(Netlist(), nets);
}

}  // namespace
