// The diagram container: insertion and cutting of links, hit tests,
// numbering of placeholder names, the undo copy and drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "DiagramTestSupport.h"

namespace {

using namespace diagram;
using namespace diagram_test;

// Gives each test an empty diagram and a freshly loaded symbol library, since the framework builds
// a new fixture object per test.
class DiagramContainer : public ::testing::Test {
protected:
    // Builds a loose part that belongs to no diagram yet; Insert returns the stored object, which
    // is the one to keep a pointer to. With an empty name SetName is not called, so the part keeps
    // the name it was constructed with.
    CDPart MakePart(const char* symbol, Point at, const std::string& name = {})
    {
        CDPart part(library.FindSymbol(symbol));
        part.SetPosition(at);
        if (!name.empty())
            part.SetName(name);
        return part;
    }

    // Declared before the diagram and therefore destroyed after it, so the symbols outlast the
    // parts made from them.
    CDLibrary library{"Electric", FixturePath("Electric.lbr")};
    CDDiagram diagram;
};

// Flattens the links into a list in container order, end 0 before end 1, so one comparison checks
// the geometry, the direction and the order of storage.
std::vector<Point> LinkPoints(const CDDiagram& diagram)
{
    std::vector<Point> points;
    for (const CDConnector& link : diagram.GetConnectors()) {
        points.push_back(link.GetPoint(0));
        points.push_back(link.GetPoint(1));
    }
    return points;
}

TEST_F(DiagramContainer, LinkEndingInsideAnotherCutsItAndOneOnANodeOnlyLinks)
{
    // This pointer is used again after the link has been cut, so cutting must shorten the existing
    // object in place and not move or replace it.
    CDConnector* first = diagram.AddConnector({0, 0}, {400, 0});
    // Ends on the existing node at (400, 0): no new node there.
    CDConnector vertical;
    vertical.SetPoints({400, 0}, {400, 300});
    diagram.Insert(vertical);
    // Two separate links would have four nodes; the shared one at (400, 0) leaves three.
    EXPECT_EQ(diagram.GetNodes().size(), 3u);
    EXPECT_EQ(diagram.GetConnectors().size(), 2u);
    EXPECT_EQ(diagram.FindNodeExact({400, 0})->GetEnds().size(), 2u);

    // Ends in the middle of the first link: it is cut at a new node.
    CDConnector* branch = diagram.AddConnector({100, 200}, {100, 0});
    EXPECT_EQ(diagram.GetConnectors().size(), 4u);
    EXPECT_EQ(first->GetPoint(0), (Point{0, 0}));
    EXPECT_EQ(first->GetPoint(1), (Point{100, 0}));
    // The cut link keeps its place and its end 0. The piece cut off, (100, 0) to (400, 0), is
    // appended after the vertical link and before the branch that caused the cut.
    const std::vector<Point> expected{{0, 0}, {100, 0}, {400, 0}, {400, 300}, {100, 0}, {400, 0}, {100, 200}, {100, 0}};
    EXPECT_EQ(LinkPoints(diagram), expected);
    CDNode* cut = diagram.FindNodeExact({100, 0});
    ASSERT_NE(cut, nullptr);
    // The three ends are end 1 of the shortened link, end 0 of the piece cut off and end 1 of the
    // branch.
    EXPECT_EQ(cut->GetEnds().size(), 3u);
    EXPECT_EQ(branch->GetNode(1), cut);
    EXPECT_EQ(first->GetNode(1), cut);
    EXPECT_TRUE(diagram.FindConnectorsContaining({50, 0}).size() == 1);
    // The search covers the inside of a link without its ends. Otherwise a link ending on an
    // existing node would cut the links that already end there.
    EXPECT_TRUE(diagram.FindConnectorsContaining({100, 0}).empty());

    // A part whose pin lands inside a link cuts it too.
    diagram.Insert(MakePart("Resistor", {600, 300}));  // pins at (400, 300) and (800, 300)
    diagram.Insert(MakePart("Resistor", {600, 150}));  // pin a at (400, 150), inside the vertical link
    EXPECT_EQ(diagram.GetConnectors().size(), 5u);
    // The two halves of the vertical link and the part's pin a meet here. The first resistor
    // caused no cut because its pin met the link's end at (400, 300).
    EXPECT_EQ(diagram.FindNodeExact({400, 150})->GetEnds().size(), 3u);

    // A link from a point to itself gets two nodes there.
    const std::size_t nodes = diagram.GetNodes().size();
    CDConnector* loop = diagram.AddConnector({900, 900}, {900, 900});
    EXPECT_EQ(diagram.GetNodes().size(), nodes + 2);
    EXPECT_NE(loop->GetNode(0), loop->GetNode(1));
    // With two nodes at one position the exact search answers the one belonging to end 0.
    EXPECT_EQ(diagram.FindNodeExact({900, 900}), loop->GetNode(0));
}

TEST_F(DiagramContainer, BusEntriesCutLinksButAreNotCut)
{
    diagram.AddConnector({0, 0}, {400, 0});
    // Starts with a null entry to show that AddBusEntry replaces the old content of the selection
    // and does not add to it.
    Selection selection{nullptr};
    CDBusEntry* entry = diagram.AddBusEntry({200, 0}, {200, 200}, &selection);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(selection, (Selection{entry}));
    EXPECT_EQ(diagram.GetConnectors().size(), 2u);
    EXPECT_EQ(entry->GetNameTag().GetText(), "0");
    // An entry of zero length is refused with a null result, unlike a link, which may start and
    // end at the same point.
    EXPECT_EQ(diagram.AddBusEntry({5, 5}, {5, 5}), nullptr);
    // A link ending inside the entry leaves the entry whole.
    diagram.AddConnector({200, 100}, {300, 100});
    EXPECT_EQ(diagram.GetBusEntries().size(), 1u);
    EXPECT_EQ(entry->GetPoint(1), (Point{200, 200}));
}

TEST_F(DiagramContainer, InsertRejectsUnknownKindsAndRemoveIgnoresStrangers)
{
    // Is a rectangle by C++ type but reports kind 9. Insert must go by GetKind and raise an error,
    // not store the object as the rectangle it derives from.
    class Stranger : public CDRectangle {
    public:
        Stranger() : CDRectangle({0, 0, 1, 1}, false) {}
        int GetKind() const override { return 9; }
    };
    try {
        diagram.Insert(Stranger());
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Error in CDDiagram::Insert");
    }
    CDRectangle outside({0, 0, 10, 10}, false);
    diagram.Insert(outside);
    // Insert stored a copy, so the address of the local object is unknown to the diagram. Remove
    // compares identity, not content, and leaves the equal rectangle in place.
    diagram.Remove(&outside);
    EXPECT_EQ(diagram.GetRectangles().size(), 1u);
    diagram.Remove(&diagram.GetRectangles().front());
    EXPECT_TRUE(diagram.GetRectangles().empty());
}

TEST_F(DiagramContainer, CopiesStartUnlinkedAndLeaveTheSourcesNodesAlone)
{
    CDPart* part = static_cast<CDPart*>(diagram.Insert(MakePart("Resistor", {600, 300})));
    CDNodeLabel* label = static_cast<CDNodeLabel*>(diagram.Insert(CDNodeLabel(false, {400, 300}, 3)));
    CDConnector* link = diagram.AddConnector({800, 300}, {800, 600});
    // The part's first pin and the label meet at this node; the part's second pin and the link's
    // end 0 meet at (800, 300). Both counts must still be 2 after the copies are gone.
    CDNode* left = diagram.FindNodeExact({400, 300});
    ASSERT_EQ(left->GetEnds().size(), 2u);
    // Covers a part, a label and a link, since each of them holds its node connections and must
    // drop them when cloned. A copy that kept them would take ends away from the source's nodes
    // when detached.
    for (CDSelectable* source : std::vector<CDSelectable*>{part, label, link}) {
        const std::unique_ptr<CDSelectable> copy = source->Clone();
        for (int i = 0; i < copy->GetPinCount(); ++i)
            EXPECT_EQ(copy->GetPinConnection(i), nullptr) << source->GetKind();
        // What an editor does with a clipboard copy it drops.
        copy->Detach(diagram, false);
    }
    EXPECT_EQ(left->GetEnds().size(), 2u);
    EXPECT_EQ(diagram.FindNodeExact({800, 300})->GetEnds().size(), 2u);
    EXPECT_EQ(part->GetPinConnection(0), left);

    // Detach with removal unlinks and destroys the object.
    part->Detach(diagram, true);
    // The part object no longer exists from here on, so only the nodes are examined. They stay
    // because the label and the link still hold one end each.
    EXPECT_TRUE(diagram.GetParts().empty());
    EXPECT_EQ(left->GetEnds().size(), 1u);
    EXPECT_EQ(diagram.FindNodeExact({800, 300})->GetEnds().size(), 1u);
}

TEST_F(DiagramContainer, AttachedEndsComeInCreationOrder)
{
    // The same diagram built twice: the ends of the shared node come out in
    // the order they were linked, whatever their addresses.
    std::vector<std::vector<int>> kinds;
    for (int run = 0; run < 2; ++run) {
        CDDiagram built;
        std::vector<std::unique_ptr<CDConnector>> padding;  // shifts the heap between runs
        // The first run allocates nothing here and the second allocates seven links, so an order
        // based on addresses would be likely to differ between the runs.
        for (int i = 0; i < run * 7; ++i)
            padding.push_back(std::make_unique<CDConnector>());
        built.AddConnector({0, 0}, {400, 0});
        built.Insert(MakePart("Resistor", {-200, 0}));
        built.Insert(CDNodeLabel(false, {0, 0}, 0));
        built.AddBusEntry({0, 0}, {0, 300});
        std::vector<int> order;
        for (const IDConnectable* end : built.FindNodeExact({0, 0})->GetEnds())
            order.push_back(end->GetKind());
        kinds.push_back(order);
    }
    // In order of creation: the link gives 1, the resistor's pin at (0, 0) gives 0, the label 0
    // and the bus entry 2.
    EXPECT_EQ(kinds[0], (std::vector<int>{1, 0, 0, 2}));
    EXPECT_EQ(kinds[0], kinds[1]);
}

TEST_F(DiagramContainer, ManyEndsAtANodeStayInCreationOrder)
{
    // More ends than a node keeps in place, one of them then removed.
    std::vector<CDConnector*> links;
    for (int i = 0; i < 7; ++i)
        links.push_back(diagram.AddConnector({0, 0}, {100 * (i + 1), 50}));
    // Destroys the link to (300, 50). Its pointer is dropped from the expected list by position
    // and is not followed again.
    links[2]->Detach(diagram, true);
    links.erase(links.begin() + 2);
    const AttachedEnds& ends = diagram.FindNodeExact({0, 0})->GetEnds();
    // Has to stop the test on a mismatch, because the loop below indexes links once per attached
    // end and could run past its end.
    ASSERT_EQ(ends.size(), links.size());
    std::size_t i = 0;
    for (const IDConnectable* end : ends)
        EXPECT_EQ(end, links[i++]);
}

TEST_F(DiagramContainer, HitTests)
{
    diagram.AddConnector({0, 0}, {1000, 0});
    CDConnector* later = diagram.AddConnector({0, 30}, {1000, 30});
    // The point is 14 away from the first link and 16 from the second. Both are within 20, and the
    // link added later wins although it is not the nearer one.
    EXPECT_EQ(diagram.FindConnectorAt({500, 14}, 20), later);
    EXPECT_EQ(diagram.FindConnectorAt({500, 100}, 20), nullptr);
    EXPECT_EQ(diagram.FindNodeAt({1010, 30}, 20), later->GetNode(1));
    // A node exactly 20 away is missed, so the tolerance itself is outside the range.
    EXPECT_EQ(diagram.FindNodeAt({1020, 30}, 20), nullptr);

    CDPart* part = static_cast<CDPart*>(diagram.Insert(MakePart("Resistor", {3000, 3000}, "R7")));
    // Preset to a value neither search should leave behind: a hit writes the pin's index, a miss
    // writes -1.
    int pin = 7;
    EXPECT_EQ(diagram.FindPinAt({3200, 3009}, 10, pin), part);
    EXPECT_EQ(pin, 1);
    EXPECT_EQ(diagram.FindPinAt({3200, 3020}, 10, pin), nullptr);
    EXPECT_EQ(pin, -1);
    EXPECT_EQ(diagram.FindPartAt({3000, 3049}), part);
    EXPECT_EQ(diagram.FindPartAt({3000, 3050}), nullptr);

    CDDiagram other;
    diagram.Insert(CDRectangle({5000, 5000, 6000, 6000}, false));
    CDRectangle* second = static_cast<CDRectangle*>(diagram.Insert(CDRectangle({7000, 5000, 8000, 6000}, false)));
    other.Insert(CDRectangle({0, 0, 1, 1}, false));
    const CDContext context(0.1, 0, 0, &TheKindMapper());  // 3 device units are 30 logical ones
    // x 7025 is 25 inside the left edge at 7000 and within the 30 allowed. The middle of the
    // rectangle, 500 from the nearest edge, misses, and so does 6965, which is 35 outside.
    EXPECT_EQ(diagram.FindRectangleBorderAt({7025, 5500}, context), second);
    EXPECT_EQ(diagram.FindRectangleBorderAt({7500, 5500}, context), nullptr);
    EXPECT_EQ(diagram.FindRectangleBorderAt({6965, 5500}, context), nullptr);
    // The other diagram holds a single rectangle with different corners, so it has no counterpart
    // for the second one here.
    EXPECT_EQ(other.FindCorrespondingRectangle(diagram, second), nullptr);
    EXPECT_EQ(diagram.FindCorrespondingRectangle(diagram, second), second);

    // Tags: the part's name "R7" at (2900, 2825), 10 by 10 device units at scale 1.
    gdc::CRecordingGDC g;
    part->ResetTagPositions();
    const CDContext unit = UnitContext();
    EXPECT_EQ(diagram.FindTagAt({2905, 2830}, unit, g), &part->GetNameTag());
    part->GetNameTag().SetVisible(false);
    // The point has not moved; hiding the tag alone takes it out of the hit test.
    EXPECT_EQ(diagram.FindTagAt({2905, 2830}, unit, g), nullptr);

    CDTextNote note("note");
    note.MoveBy({100, 4000});
    CDTextNote* stored = static_cast<CDTextNote*>(diagram.Insert(note));
    // The note starts at (100, 4000). Its four letters take twice the width of "R7", 20 units, so
    // x 119 hits and x 121 misses.
    EXPECT_EQ(diagram.FindTextNoteAt({119, 4009}, g, unit), stored);
    EXPECT_EQ(diagram.FindTextNoteAt({121, 4009}, g, unit), nullptr);
}

TEST_F(DiagramContainer, BoundingRectangle)
{
    gdc::CRecordingGDC g;
    const CDContext context = UnitContext();
    // With nothing to enclose the result is a fixed 10 by 10 rectangle, not an empty one. The same
    // comes back below when only a selection counts and that selection is empty.
    EXPECT_EQ(diagram.GetBoundingRect(g, context, nullptr, false), (Rect{0, 0, 10, 10}));
    CDConnector* link = diagram.AddConnector({100, 100}, {300, 100});
    CDRectangle* box = static_cast<CDRectangle*>(diagram.Insert(CDRectangle({1000, 1000, 2000, 1500}, false)));
    // Links and rectangles both widen their bounds by the junction's pen width, so the union runs
    // from the link's start less w to the rectangle's lower right corner plus w.
    const int w = g.GetPenWidth(TheKindMapper().MapPenWidth(gdc::DiagramJunction));
    EXPECT_EQ(diagram.GetBoundingRect(g, context, nullptr, false), (Rect{100 - w, 100 - w, 2000 + w, 1500 + w}));
    const Selection only{box};
    EXPECT_EQ(diagram.GetBoundingRect(g, context, &only, true), box->GetBoundingRect(g, context));
    const Selection none;
    EXPECT_EQ(diagram.GetBoundingRect(g, context, &none, true), (Rect{0, 0, 10, 10}));
    EXPECT_EQ(link->GetBoundingRect(g, context), (Rect{100 - w, 100 - w, 300 + w, 100 + w}));
}

TEST_F(DiagramContainer, PlaceholderNamesGetTheSmallestFreeNumber)
{
    const struct {
        std::vector<const char*> parts;
        std::vector<const char*> labels;
        std::vector<const char*> expectedParts;
        std::vector<const char*> expectedLabels;
    } cases[] = {
        {{"R??", "R??", "R1"}, {}, {"R2", "R3", "R1"}, {}},
        {{}, {"x??"}, {}, {"x1"}},
        {{"X1"}, {"x??"}, {"X1"}, {"x2"}},
        {{"r??", "R??", "R2"}, {"R??"}, {"r1", "R3", "R2"}, {"R4"}},
        // "R1??" sorts first and takes R11.
        {{"R1??", "R??", "R??"}, {}, {"R11", "R1", "R2"}, {}},
        // A number given under one base is taken for another.
        {{"R1??", "R??", "R??", "R??", "R??", "R??", "R??", "R??", "R??", "R??", "R??", "R??"},
         {},
         {"R11", "R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R12"},
         {}},
        {{"??", "B 1??"}, {"??"}, {"1", "B 11"}, {"2"}},
        {{"R?", "R5"}, {}, {"R?", "R5"}, {}},
    };
    for (const auto& c : cases) {
        // A new sheet per case, so that names used in one case do not block numbers in the next.
        CDDiagram sheet;
        for (const char* name : c.parts)
            sheet.Insert(MakePart("Resistor", {0, 0}, name));
        for (const char* name : c.labels)
            sheet.Insert(CDNodeLabel(name, false));
        sheet.NumberPlaceholderNames();
        // Names are collected in container order. Numbering may visit them in another order, but
        // it must not rearrange the parts or labels.
        std::vector<std::string> parts, labels;
        for (const CDPart& part : sheet.GetParts())
            parts.push_back(part.GetName());
        for (const CDNodeLabel& label : sheet.GetLabels())
            labels.push_back(label.GetName());
        EXPECT_EQ(parts, std::vector<std::string>(c.expectedParts.begin(), c.expectedParts.end()));
        EXPECT_EQ(labels, std::vector<std::string>(c.expectedLabels.begin(), c.expectedLabels.end()));
    }
}

// The copying constructor takes the selected objects, tags and current node of the source and
// fills the last three arguments with their counterparts in the copy, so that no pointer into the
// source remains in the restored state.
TEST_F(DiagramContainer, UndoCopyCarriesSelectionTagsAndCurrentNode)
{
    CDPart* part = static_cast<CDPart*>(diagram.Insert(MakePart("Resistor", {600, 300}, "R1")));
    CDBusEntry* entry = diagram.AddBusEntry({800, 300}, {800, 600});
    diagram.AddConnector({400, 300}, {400, 0});
    diagram.Insert(CDTextNote("hello"));
    diagram.AddMarker({0, 0, 100, 100}, "open end");
    diagram.SetTitle("sheet");
    diagram.SetSubmodel(true);
    CDNode* current = diagram.FindNodeExact({400, 0});
    // Named so that the empty names checked below show that node names are not carried over.
    current->SetName("N1");

    const Selection selection{part};
    const TagSelection tags{&part->GetNameTag(), &entry->GetNameTag()};
    Selection selectionCopy;
    TagSelection tagsCopy;
    CDNode* currentCopy = nullptr;
    const CDDiagram copy(diagram, selection, tags, current, selectionCopy, tagsCopy, currentCopy);

    ASSERT_EQ(copy.GetParts().size(), 1u);
    // The copy is const while the selections hold pointers to non-const objects; the casts serve
    // only to compare addresses.
    CDPart* partCopy = const_cast<CDPart*>(&copy.GetParts().front());
    const CDBusEntry* entryCopy = &copy.GetBusEntries().front();
    EXPECT_NE(partCopy, part);
    EXPECT_EQ(selectionCopy, (Selection{partCopy}));
    EXPECT_EQ(tagsCopy, (TagSelection{&partCopy->GetNameTag(), const_cast<CDTag*>(&entryCopy->GetNameTag())}));
    ASSERT_NE(currentCopy, nullptr);
    EXPECT_EQ(currentCopy->GetPosition(), (Point{400, 0}));
    EXPECT_TRUE(currentCopy->GetName().empty());
    for (const CDNode& node : copy.GetNodes())
        EXPECT_TRUE(node.GetName().empty());
    EXPECT_EQ(copy.GetNodes().size(), diagram.GetNodes().size());
    EXPECT_EQ(partCopy->GetPinConnection(0), copy.FindNodeExact({400, 300}));
    // The copied part's pin and the copied link's end meet at the copy's own node. Had they been
    // attached to the source's node, the source's count checked further down would exceed 2.
    EXPECT_EQ(copy.FindNodeExact({400, 300})->GetEnds().size(), 2u);
    EXPECT_TRUE(copy.GetMarkers().empty());
    EXPECT_EQ(copy.GetTitle(), "sheet");
    EXPECT_TRUE(copy.IsSubmodel());
    EXPECT_EQ(copy.GetTextNotes().front().GetName(), "hello");
    // The source keeps its own links.
    EXPECT_EQ(diagram.FindNodeExact({400, 300})->GetEnds().size(), 2u);
    EXPECT_EQ(part->GetPinConnection(0), diagram.FindNodeExact({400, 300}));

    // Starts out non-null, so the null found afterwards proves that the constructor writes this
    // argument even without a current node.
    CDNode* none = current;
    const CDDiagram withoutCurrent(diagram, {}, {}, nullptr, selectionCopy, tagsCopy, none);
    EXPECT_EQ(none, nullptr);
}

TEST_F(DiagramContainer, DrawingOnlyTheSelectionCountsSelectedEndsAndDrawsEveryNode)
{
    // Three links meet at (1000, 1000); (2000, 1000) is an open end.
    CDConnector* a = diagram.AddConnector({1000, 1000}, {2000, 1000});
    CDConnector* b = diagram.AddConnector({1000, 1000}, {1000, 2000});
    diagram.AddConnector({1000, 1000}, {500, 1000});
    CDPart* part = static_cast<CDPart*>(diagram.Insert(MakePart("Resistor", {3000, 3000}, "R1")));
    diagram.AddMarker({100, 100, 200, 200}, "problem");
    const CDContext context = UnitContext();

    gdc::CRecordingGDC all;
    diagram.Draw(all, context, nullptr, nullptr, false);
    // A junction dot needs three ends at a node, which only (1000, 1000) has.
    EXPECT_EQ(all.OpsNamed("FillEllipse").size(), 1u);
    EXPECT_EQ(all.OpsNamed("FillRect").size(), 1u);  // the marker
    EXPECT_EQ(all.OpsNamed("FillRect").at(0).args,
              (std::vector<long long>{100, 100, 200, 200, static_cast<long long>(gdc::Rgb(255, 255, 0))}));
    // Open ends: (2000, 1000), (1000, 2000), (500, 1000) and both part pins.
    EXPECT_EQ(TraceStarting(all, "SelectPen 0 1 " + std::to_string(gdc::Rgb(85, 0, 0))).size(), 5u);

    // Leaves out the third link, so the shared node counts two ends and gets no dot.
    const Selection selection{a, b, part};
    const TagSelection tags{&part->GetNameTag()};
    gdc::CRecordingGDC some;
    diagram.Draw(some, context, &selection, &tags, true);
    EXPECT_TRUE(some.OpsNamed("FillEllipse").empty());  // two selected ends only
    // Still five: the end at (500, 1000) is marked although its link is not drawn.
    EXPECT_EQ(TraceStarting(some, "SelectPen 0 1 " + std::to_string(gdc::Rgb(85, 0, 0))).size(), 5u);
    int selectedLines = 0;
    for (const gdc::RecordedOp& line : some.OpsNamed("LineTo")) {
        EXPECT_NE(line.pen.color, KindColor(gdc::DiagramLink));  // the unselected link is left out
        selectedLines += line.pen.color == KindColor(gdc::DiagramSelected);
    }
    // Links a and b give at least one selected line each; the part may add more, so only the lower
    // bound is checked.
    EXPECT_GE(selectedLines, 2);
    const auto texts = some.OpsNamed("TextOut");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].textColor, KindColor(gdc::DiagramSelected));

    // On paper the marker and the open-end squares are left out, while the junction dot is still
    // drawn.
    gdc::CRecordingGDC printed(gdc::RecordingOptions{true, 300, 1.0});
    diagram.Draw(printed, context, nullptr, nullptr, false);
    EXPECT_TRUE(printed.OpsNamed("FillRect").empty());
    EXPECT_TRUE(TraceStarting(printed, "SelectPen 0 1 " + std::to_string(gdc::Rgb(85, 0, 0))).empty());
    EXPECT_EQ(printed.OpsNamed("FillEllipse").size(), 1u);
}

TEST_F(DiagramContainer, ClipRectangleLeavesOutWhatItMisses)
{
    diagram.AddConnector({0, 0}, {100, 0});
    diagram.AddConnector({10000, 0}, {10100, 0});
    diagram.Insert(MakePart("Resistor", {20000, 20000}, "R1"));
    // Despite its text the note stays at (0, 0), inside the clip rectangle, so it is drawn.
    diagram.Insert(CDTextNote("far"));
    const CDContext context = UnitContext();
    gdc::CRecordingGDC g;
    const Rect clip{-50, -50, 500, 500};
    // The links come first, then the note, then a square reaching 4 units to each side of both
    // nodes: x -4 to 4 and x 96 to 104.
    diagram.Draw(g, context, nullptr, nullptr, false, &clip);
    // One link and the open ends at its two nodes.
    EXPECT_EQ(g.DrawTrace(), (std::vector<std::string>{
                                 "MoveTo 0 0", "LineTo 100 0",
                                 "TextOut 0 0 \"far\"",
                                 "MoveTo -4 -4", "LineTo -4 4", "LineTo 4 4", "LineTo 4 -4", "LineTo -4 -4",
                                 "MoveTo 96 -4", "LineTo 96 4", "LineTo 104 4", "LineTo 104 -4", "LineTo 96 -4",
                             }));
    gdc::CRecordingGDC whole;
    diagram.Draw(whole, context, nullptr, nullptr, false);
    // The second link adds 2 operations and its two open ends 5 each, and the resistor's two pins
    // add another 10. That makes 22 before the body and texts of the part.
    EXPECT_GT(whole.DrawTrace().size(), g.DrawTrace().size() + 20);
}

}  // namespace
