// The diagram document: its undo history, opening with the missing-symbol
// choice, saving (also an older-format file beside itself) and its title.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "TempFolderTest.h"
#include "diagram/DiagramFile.h"
#include "diagram/Library.h"
#include "diagram/SymbolLocator.h"
#include "platform/tests/TestSupport.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/text/base/AutosaveRecord.h"
#include "vexdesk/diagram/tests/DiagramTextWindows.h"

namespace {

using vexdesk::CDiagramDoc;

// The macro has to expand to a string literal, since the two parts are joined by the compiler. The
// fixture works on a copy of this file, so tests may delete or move theirs.
const char* const kBasicLibrary = MORVEX_SOURCE_DIR "/vexdesk/submodels/basic.lbr";

// Read in binary so that line ends arrive as stored, which the byte comparisons below depend on. A
// file that cannot be opened gives an empty string and no error.
std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Replaces an existing file. The stream is a temporary, so it is flushed and closed at the end of
// the statement and the text is on disk before the next call reads it.
void PutText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The rectangle each edit adds: its left edge tells which edit made it.
diagram::CDRectangle* AddEdit(CDiagramDoc& doc, int edit)
{
    // The push comes first: the change then goes into the new state, and the one before it stays
    // as undo has to find it.
    doc.PushUndoState();
    // Edit 3 gives a rectangle from 300 to 350, so dividing the left edge by 100 gives back the
    // number of the edit.
    auto* added = static_cast<diagram::CDRectangle*>(
        doc.GetDiagram()->Insert(diagram::CDRectangle({edit * 100, 0, edit * 100 + 50, 50}, false)));
    // Replaces the whole selection, so each state made this way has exactly its own rectangle
    // selected.
    doc.GetSelection() = {added};
    return added;
}

// The left edge of the newest rectangle, -1 without one.
int NewestEdit(CDiagramDoc& doc)
{
    int newest = -1;
    // Rectangles are kept in the order they were added, so the last one visited belongs to the
    // newest edit.
    for (const diagram::CDRectangle& rectangle : doc.GetDiagram()->GetRectangles())
        newest = rectangle.GetRect().left / 100;
    return newest;
}

// Answers the missing-symbol question with the first library, counting calls.
class CFirstLibraryChooser : public diagram::IMissingSymbolChooser {
public:
    bool ChooseLibrary(const std::string& symbol, const std::string&, const std::vector<std::string>& libraries,
                       std::string& chosen) override
    {
        // Noted before the answer is chosen, so a refused question is counted as well.
        asked.push_back(symbol);
        // Returning false skips the symbol and leaves the chosen name untouched.
        if (!take || libraries.empty())
            return false;
        chosen = libraries.front();
        return true;
    }
    void ReportNotFound(const std::string& message) override { notFound.push_back(message); }
    bool take = true;
    std::vector<std::string> asked;
    std::vector<std::string> notFound;
};

// Installs a chooser for one scope and puts the previous one back at its end, also when a fatal
// check leaves the test early. Declare it after the chooser it installs, so that it is destroyed
// first and no pointer to a dead chooser remains.
class ScopedChooser {
public:
    explicit ScopedChooser(diagram::IMissingSymbolChooser* chooser)
        : m_previous(vexdesk::SetMissingSymbolChooser(chooser))
    {
    }
    ~ScopedChooser() { vexdesk::SetMissingSymbolChooser(m_previous); }

private:
    diagram::IMissingSymbolChooser* m_previous;
};

class DiagramDocTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Placed beside the diagrams the tests write, where the library name "basic" in their part
        // lines is found.
        std::filesystem::copy_file(kBasicLibrary, Path("basic.lbr"));
    }
    // A small current-format diagram drawn from basic.lbr.
    std::string WriteDiagram(const std::string& name, const std::string& title = "")
    {
        // The title goes in as it is, so it must not hold a quotation mark. The drawing has two
        // parts, R1 with the value 1k and a ground, and several tests count on exactly these.
        PutText(Path(name), "title \"" + title +
                                "\"\n"
                                "part \"basic\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                "part \"basic\" Ground 200 100 0\n"
                                "connector 200 0 200 0\n");
        return Path(name);
    }
};

TEST_F(DiagramDocTest, HistoryKeepsAtMost64StatesAndTheirSelections)
{
    struct Case {
        // Each edit adds one state to the opened one, up to the limit: 63 edits give 64 states,
        // while 64 edits would give 65, so the opened state is dropped and edit 1 becomes the
        // oldest.
        int edits;
        int states;
        // -1 where the opened diagram, which has no rectangle, can still be reached.
        int oldestEdit;
    };
    // The oldest edit still reachable by undo: 0 is the opened diagram.
    for (const Case& c : {Case{0, 1, -1}, Case{1, 2, -1}, Case{63, 64, -1}, Case{64, 64, 1}, Case{65, 64, 2}}) {
        SCOPED_TRACE(c.edits);
        CDiagramDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        for (int edit = 1; edit <= c.edits; ++edit)
            AddEdit(doc, edit);
        EXPECT_EQ(doc.GetStateCount(), c.states);
        EXPECT_EQ(doc.GetStateIndex(), c.states - 1);
        int undos = 0;
        while (doc.CanUndo()) {
            doc.Undo();
            ++undos;
            // Every state, packed or whole, comes back with its selection.
            const int newest = NewestEdit(doc);
            // The opened state had nothing selected and each later one a single rectangle. Fatal,
            // because the next check reads the first element of the selection.
            ASSERT_EQ(doc.GetSelection().size(), newest > 0 ? 1u : 0u);
            if (newest > 0) {
                // The selection must point at the rectangle of the restored diagram, so it is
                // identified by its place and not by an address kept from before.
                EXPECT_EQ(static_cast<diagram::CDRectangle*>(*doc.GetSelection().begin())->GetRect().left,
                          newest * 100);
            }
        }
        EXPECT_EQ(undos, c.states - 1);
        EXPECT_EQ(NewestEdit(doc), c.oldestEdit);
        while (doc.CanRedo())
            doc.Redo();
        EXPECT_EQ(NewestEdit(doc), c.edits > 0 ? c.edits : -1);
        // Dropping old states shortens the history but not the drawing: after 65 edits all 65
        // rectangles are there although 64 states remain.
        EXPECT_EQ(static_cast<int>(doc.GetDiagram()->GetRectangles().size()), c.edits);
    }
}

TEST_F(DiagramDocTest, PackedStatesKeepTheirSymbolsWhenTheLibraryGoes)
{
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteDiagram("rc.dia")));
    // Two edits more than the number of states kept whole, which pushes the opened state into the
    // packed form.
    for (int edit = 1; edit <= CDiagramDoc::WholeStates + 2; ++edit)
        AddEdit(doc, edit);
    ASSERT_TRUE(doc.GetState(0).IsPacked());
    // Removed while the first state is packed, so going back cannot read the symbols from the file
    // again.
    std::filesystem::remove(Path("basic.lbr"));
    while (doc.CanUndo())
        doc.Undo();
    EXPECT_EQ(doc.GetDiagram()->GetParts().size(), 2u);
    EXPECT_TRUE(doc.GetDiagram()->GetRectangles().empty());
}

TEST_F(DiagramDocTest, TheCurrentNodeAndSelectedTagsComeBackWithTheirState)
{
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteDiagram("rc.dia")));
    doc.PushUndoState();
    // Set after the push, so the node and the tag belong to state 1 and not to the opened state.
    doc.GetCurrentNode() = doc.GetDiagram()->GetOrCreateNode({200, 0}, true);
    diagram::CDPart& resistor = *doc.GetDiagram()->GetParts().begin();
    doc.GetSelectedTags() = {&resistor.GetValueTag()};
    // Enough edits that this state is kept as text, then back to it.
    for (int edit = 1; edit <= CDiagramDoc::WholeStates + 1; ++edit)
        AddEdit(doc, edit);
    // Without this the test could pass on a state that was never turned into text.
    ASSERT_TRUE(doc.GetState(1).IsPacked());
    // As many undos as edits, which ends at state 1 exactly, where the node and tag were set.
    for (int edit = 1; edit <= CDiagramDoc::WholeStates + 1; ++edit)
        doc.Undo();
    ASSERT_NE(doc.GetCurrentNode(), nullptr);
    EXPECT_EQ(doc.GetCurrentNode()->GetPosition(), (diagram::Point{200, 0}));
    // The current node must be the very object of the rebuilt diagram. A pointer kept from the
    // earlier objects could show the right position and still be stale.
    EXPECT_EQ(doc.GetCurrentNode(), doc.GetDiagram()->FindNodeExact({200, 0}));
    const std::vector<diagram::CDTag*> tags = vexdesk::OrderedTags(*doc.GetDiagram(), doc.GetSelectedTags());
    ASSERT_EQ(tags.size(), 1u);
    // The tag too is compared by address with the one of the restored part, and by its text below.
    EXPECT_EQ(tags.front(), &doc.GetDiagram()->GetParts().begin()->GetValueTag());
    EXPECT_EQ(tags.front()->GetText(), "1k");
}

TEST_F(DiagramDocTest, AnEditAfterUndoDropsTheRedoStates)
{
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    for (int edit = 1; edit <= 3; ++edit)
        AddEdit(doc, edit);
    doc.Undo();
    doc.Undo();
    ASSERT_TRUE(doc.CanRedo());
    AddEdit(doc, 7);
    EXPECT_FALSE(doc.CanRedo());
    // Four states after three edits; two undos lead to the second, and the new edit drops the two
    // above it and adds its own: 2 + 1 = 3.
    EXPECT_EQ(doc.GetStateCount(), 3);
    EXPECT_EQ(NewestEdit(doc), 7);
    // With nothing to redo the call leaves the drawing as it is.
    doc.Redo();
    EXPECT_EQ(NewestEdit(doc), 7);
}

// A packed state of a diagram holding the rectangles in this order.
std::unique_ptr<vexdesk::CDiagramState> PackedRectangles(const std::vector<diagram::Rect>& rects,
                                                         const std::string& title = "")
{
    auto state = std::make_unique<vexdesk::CDiagramState>();
    diagram::CDDiagram& content = state->Diagram("sheet.dia");
    content.SetTitle(title);
    for (const diagram::Rect& rect : rects)
        content.Insert(diagram::CDRectangle(rect, false));
    // Packing comes last, once the title and all rectangles are in, since the text is made from
    // the content at this moment.
    state->Pack();
    return state;
}

diagram::Rect RectAt(int x, int y)
{
    return {x, y, x + 50, y + 50};
}

TEST(DiagramStateDifference, KeepsOnlyTheChangedLinesAndGivesTheTextBack)
{
    std::vector<diagram::Rect> base;
    for (int i = 0; i < 6; ++i)
        base.push_back(RectAt(i * 100, 0));
    // Gives the base with the named rectangles shifted down to 700 and their left edges kept, so
    // that moved({2}) changes one line, the one at 200, and leaves the others equal.
    const auto moved = [&base](std::initializer_list<int> which) {
        std::vector<diagram::Rect> rects = base;
        for (const int i : which)
            rects[static_cast<std::size_t>(i)] = RectAt(i * 100, 700);
        return rects;
    };
    std::vector<diagram::Rect> added = base;
    added.push_back(RectAt(900, 900));
    std::vector<diagram::Rect> removed = base;
    removed.erase(removed.begin() + 2);
    // The length comes from the writer itself, because it changes with the number of digits: the
    // line for 0 is shorter than the one for 500.
    const auto lineOf = [&base](int i) {
        std::string line;
        diagram::CDDiagram::WriteObject(line, diagram::CDRectangle(base[static_cast<std::size_t>(i)], false));
        return static_cast<long>(line.size());
    };
    struct Case {
        const char* name;
        std::vector<diagram::Rect> older;
        std::vector<diagram::Rect> newer;
        std::string newerTitle;
        // Bytes of the older text kept, -1 for the whole middle.
        long kept;
    };
    // What is kept are the older lines that the newer text lacks. An added object therefore costs
    // nothing, a removed one costs its line, and two moved ones cost both lines even with equal
    // lines between them. With -1 the exact size is left open and must just be smaller than the
    // full text.
    const Case cases[] = {
        {"unchanged", base, base, "", 0},
        {"one object moved", base, moved({2}), "", lineOf(2)},
        {"first and last moved", base, moved({0, 5}), "", lineOf(0) + lineOf(5)},
        {"neighbours moved", base, moved({2, 3}), "", lineOf(2) + lineOf(3)},
        {"one added", base, added, "", 0},
        {"one removed", base, removed, "", lineOf(2)},
        {"older without objects", {}, base, "", 0},
        {"newer without objects", base, {}, "", -1},
        {"title changed", base, base, "sheet", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto older = PackedRectangles(c.older);
        const auto newer = PackedRectangles(c.newer, c.newerTitle);
        const std::string full = older->PackedText();
        // The call hands back the full text it replaces, while the state itself keeps the
        // difference against the newer text.
        const std::string storage = older->KeepAsDifference(newer->PackedText());
        EXPECT_EQ(storage, full);
        ASSERT_TRUE(older->IsDifference());
        if (c.kept >= 0)
            EXPECT_EQ(static_cast<long>(older->PackedText().size()), c.kept);
        else
            EXPECT_LT(older->PackedText().size(), full.size());
        // A difference alone cannot be built into a diagram; its full text has to be restored
        // first.
        EXPECT_THROW(older->Diagram("sheet.dia"), std::logic_error);
        // A base text that differs by one character is refused, and the state must survive the
        // refusal: the call after this one restores it with the right text.
        EXPECT_THROW(older->RestoreFromDifference(newer->PackedText() + "x", {}), std::logic_error);
        older->RestoreFromDifference(newer->PackedText(), {});
        EXPECT_FALSE(older->IsDifference());
        EXPECT_EQ(older->PackedText(), full);
        // The restored text is also read back into objects and written again, so it must be a
        // usable diagram and not just equal bytes.
        EXPECT_EQ(older->Diagram("sheet.dia").WriteText(), full);
    }
}

TEST(DiagramStateDifference, RandomEditsGiveEveryTextBack)
{
    // A fixed seed, so that a failing round comes up again when the test is repeated with the same
    // library.
    std::mt19937 random(7);
    // Gives a number from 0 to count - 1. The count must be at least 1, since 0 - 1 would wrap
    // round to the largest value.
    const auto pick = [&random](std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random);
    };
    std::vector<diagram::Rect> rects;
    for (int i = 0; i < 20; ++i)
        rects.push_back(RectAt(static_cast<int>(pick(10)) * 10, i));
    for (int round = 0; round < 300; ++round) {
        std::vector<diagram::Rect> newer = rects;
        // Up to four edits of a kind an undo step holds: moves, inserts
        // anywhere, deletions, coordinates of other digit counts.
        for (std::size_t edit = pick(4) + 1; edit > 0; --edit) {
            // May equal the size, which is the place behind the last rectangle: good for an
            // insert, while the move and the deletion test for it and do nothing.
            const std::size_t at = pick(newer.size() + 1);
            switch (pick(3)) {
            case 0:
                // The left edge becomes 0 to 999, so its line grows or shrinks by up to two digits
                // while the top stays.
                if (at < newer.size())
                    newer[at] = RectAt(static_cast<int>(pick(1000)), newer[at].top);
                break;
            case 1:
                newer.insert(newer.begin() + static_cast<long>(at), RectAt(static_cast<int>(pick(100)), 1));
                break;
            default:
                // The last remaining rectangle is not deleted, so the list does not run empty
                // during the rounds.
                if (at < newer.size() && newer.size() > 1)
                    newer.erase(newer.begin() + static_cast<long>(at));
            }
        }
        auto older = PackedRectangles(rects);
        const auto newerState = PackedRectangles(newer);
        const std::string full = older->PackedText();
        older->KeepAsDifference(newerState->PackedText());
        // Keeping the difference must not cost more than the full text, even when the edits
        // touched many lines.
        ASSERT_LE(older->PackedText().size(), full.size());
        older->RestoreFromDifference(newerState->PackedText(), {});
        ASSERT_EQ(older->PackedText(), full) << "round " << round;
        // The next round starts from this result, so the edits pile up over the 300 rounds.
        rects = newer;
    }
}

// Every state of a long history, with packed states kept as differences,
// comes back exactly as it was left, undoing, redoing and branching.
TEST_F(DiagramDocTest, EveryStateComesBackAsItWasLeft)
{
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteDiagram("rc.dia")));
    // The expected history: texts[i] is what state i must write. It starts with the opened
    // diagram, and the lambdas below keep it in step with the document.
    std::vector<std::string> texts{doc.GetDiagram()->WriteText()};
    const auto edit = [&doc, &texts](int step) {
        doc.PushUndoState();
        diagram::CDDiagram& content = *doc.GetDiagram();
        // The step number picks the edit in turn: step 3 moves the first part by 100 and 100, step
        // 4 adds a rectangle at 400, step 5 removes the oldest one. Step 6 moves the part sideways
        // alone. Without a rectangle to remove, one is added instead.
        if (step % 3 == 0)
            content.GetParts().begin()->MoveBy({100, step % 2 == 0 ? 0 : 100});
        else if (step % 3 == 1 || content.GetRectangles().empty())
            content.Insert(diagram::CDRectangle(RectAt(step * 100, 0), false));
        else
            content.Remove(&*content.GetRectangles().begin());
        texts.push_back(content.WriteText());
        // The document drops its oldest state beyond the limit, so the list drops its first text
        // as well; otherwise the indices would no longer match.
        if (texts.size() > static_cast<std::size_t>(CDiagramDoc::MaxStates))
            texts.erase(texts.begin());
    };
    const auto expectState = [&doc, &texts] {
        // Fatal, because the state index is used on the text list in the next line. It ends this
        // lambda, not the whole test.
        ASSERT_EQ(doc.GetStateCount(), static_cast<int>(texts.size()));
        EXPECT_EQ(doc.GetDiagram()->WriteText(), texts[static_cast<std::size_t>(doc.GetStateIndex())])
            << "state " << doc.GetStateIndex();
        // Moving through the history keeps only the current state whole,
        // and only the nearest packed one on each side with its full text.
        int whole = 0;
        int fullTexts = 0;
        for (int i = 0; i < doc.GetStateCount(); ++i) {
            whole += doc.GetState(i).IsPacked() ? 0 : 1;
            fullTexts += doc.GetState(i).IsPacked() && !doc.GetState(i).IsDifference() ? 1 : 0;
        }
        EXPECT_EQ(whole, CDiagramDoc::WholeStates) << "state " << doc.GetStateIndex();
        // At either end of the history there is a neighbour on one side alone, hence at most two
        // and not exactly two.
        EXPECT_LE(fullTexts, 2) << "state " << doc.GetStateIndex();
    };
    for (int step = 1; step <= 100; ++step)
        edit(step);
    // Makes sure the long history really reached the difference form before it is walked back.
    ASSERT_TRUE(doc.GetState(0).IsDifference());
    while (doc.CanUndo()) {
        doc.Undo();
        expectState();
    }
    while (doc.CanRedo()) {
        doc.Redo();
        expectState();
    }
    // Back into the packed states, then a branch that packs again.
    for (int step = 0; step < 30; ++step)
        doc.Undo();
    // Cuts the texts that the next edit will drop from the redo side. From state 63, thirty undos
    // lead to state 33, so 34 texts stay; the forty edits that follow make 74, and the limit of 64
    // drops the first ten again.
    texts.resize(static_cast<std::size_t>(doc.GetStateIndex()) + 1);
    for (int step = 101; step <= 140; ++step)
        edit(step);
    while (doc.CanUndo()) {
        doc.Undo();
        expectState();
    }
}

// What the connectivity gave a state and its text does not hold: node names
// and link records by node position, then the markers (in any order: those of
// the naming come back first).
std::string ConnectivityOf(diagram::CDDiagram& content)
{
    std::vector<std::string> nodes;
    for (const diagram::CDNode& node : content.GetNodes()) {
        std::string line = std::to_string(node.GetPosition().x) + "," + std::to_string(node.GetPosition().y) + " " +
                           node.GetName();
        // The records are not sorted, so within a node their order counts in the comparison.
        for (const diagram::PinAttribute& record : node.GetLinkRecords())
            line += " " + record.key + "=" + record.name;
        nodes.push_back(line);
    }
    // Sorted because a rebuilt diagram may hold its nodes in another order, which is no difference
    // in connectivity.
    std::sort(nodes.begin(), nodes.end());
    std::vector<std::string> markers;
    for (const diagram::DiagramMarker& marker : content.GetMarkers())
        markers.push_back("marker " + std::to_string(marker.rect.left) + "," + std::to_string(marker.rect.top) + "," +
                          std::to_string(marker.rect.right) + "," + std::to_string(marker.rect.bottom) + " " +
                          marker.message);
    std::sort(markers.begin(), markers.end());
    std::string all;
    for (const std::string& line : nodes)
        all += line + "\n";
    for (const std::string& line : markers)
        all += line + "\n";
    return all;
}

// Undo and redo rebuild a state from its text: it comes back with the names,
// link records and markers the connectivity had given it, those of the
// pass's checks (a name used twice) and of the naming (a node named twice).
TEST_F(DiagramDocTest, UndoAndRedoBringBackNamesLinksAndMarkers)
{
    // Two resistors named R1 give the marker for a name used twice, and the two labels at 1000 0
    // name one node twice. The two wires end at 1000 0 and 1000 2000 and are not yet joined.
    PutText(Path("marked.dia"), "title \"\"\n"
                                "part \"basic\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                "part \"basic\" Resistor 0 2000 0 \"R1\" 1 0 -120 \"2k\" 1 0 100\n"
                                "label 1000 0 0 \"a\" 1 0 -200\n"
                                "label 1000 0 0 \"b\" 1 0 -200\n"
                                "connector 200 0 1000 0\n"
                                "connector 200 2000 1000 2000\n");
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("marked.dia")));
    const std::string opened = ConnectivityOf(*doc.GetDiagram());
    ASSERT_NE(opened.find("marker"), std::string::npos) << opened;
    // Without markers in the opened state, the comparison after undo would hold for a restore that
    // lost them all.
    ASSERT_GE(doc.GetDiagram()->GetMarkers().size(), 2u) << opened;
    doc.PushUndoState();
    // Joins the ends of the two wires, so two separate nets become one and their names and markers
    // change.
    doc.GetDiagram()->AddConnector({1000, 0}, {1000, 2000});
    // The connector was added straight to the drawing, so the connectivity has to be built by hand
    // before it is recorded.
    doc.GetDiagram()->BuildConnectivity(&doc.GetSelection());
    const std::string edited = ConnectivityOf(*doc.GetDiagram());
    ASSERT_NE(edited, opened);
    doc.Undo();
    EXPECT_EQ(ConnectivityOf(*doc.GetDiagram()), opened);
    doc.Redo();
    EXPECT_EQ(ConnectivityOf(*doc.GetDiagram()), edited);
}

// A state's diagram keeps its address while the state lives, packed or not,
// and no two states share one: a drag that remembers the diagram it moves
// in tells an undo (even two) from its own state.
TEST_F(DiagramDocTest, EachStateKeepsItsOwnDiagramThroughPushesUndoAndRedo)
{
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteDiagram("rc.dia")));
    // A push hands the objects on: what the edit holds stays valid.
    diagram::CDPart* resistor = &*doc.GetDiagram()->GetParts().begin();
    for (int edit = 1; edit <= 3; ++edit)
        AddEdit(doc, edit);
    // The part taken before the three pushes must still belong to the current diagram, so code
    // holding such a pointer across an edit can go on using it.
    EXPECT_TRUE(doc.GetDiagram()->GetParts().Contains(resistor));
    // One entry per state, filled from the newest down, so each address can be compared with those
    // of all later states.
    std::vector<const diagram::CDDiagram*> seen(4, nullptr);
    seen[3] = doc.GetDiagram();
    for (int index = 2; index >= 0; --index) {
        doc.Undo();
        seen[static_cast<std::size_t>(index)] = doc.GetDiagram();
        for (int other = index + 1; other < 4; ++other)
            EXPECT_NE(seen[static_cast<std::size_t>(index)], seen[static_cast<std::size_t>(other)]) << index;
    }
    for (int index = 1; index < 4; ++index) {
        doc.Redo();
        // Redo must lead to the same object as before and not to a rebuilt one at a new address.
        EXPECT_EQ(doc.GetDiagram(), seen[static_cast<std::size_t>(index)]) << index;
        EXPECT_EQ(NewestEdit(doc), index == 0 ? -1 : index);
    }
}

TEST_F(DiagramDocTest, UndoToTheSavedStateCleansAndKeepsTheCopyUntilSaved)
{
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(WriteDiagram("rc.dia")));
    EXPECT_FALSE(doc.IsModified());
    AddEdit(doc, 1);
    // The saved state is now the second one. Being modified is judged against it from here on, not
    // against the opened one.
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(doc.IsModified());
    AddEdit(doc, 2);
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.GetBackupPath(), Path("rc.backup.dia"));
    // Written as a copy, so the document keeps its own path and stays modified.
    ASSERT_TRUE(doc.DoSave(doc.GetBackupPath(), false));
    // Tells the document that this copy is its own, which is what later allows a save to delete
    // it.
    doc.AutosavedCopy().Written(doc.GetBackupPath());
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    // Redo may still want the edit the copy holds.
    EXPECT_TRUE(std::filesystem::exists(doc.GetBackupPath()));
    doc.Redo();
    EXPECT_TRUE(doc.IsModified());
    // The state before the save now differs from the file.
    doc.Undo();
    // Two undos from the second edit lead past the saved state to the opened one.
    doc.Undo();
    EXPECT_TRUE(doc.IsModified());
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(std::filesystem::exists(doc.GetBackupPath()));
    // A file of that name the document never wrote is the user's.
    PutText(doc.GetBackupPath(), "the user's");
    AddEdit(doc, 3);
    ASSERT_TRUE(doc.DoFileSave());
    // The copy was given up with the save before, so a file that appears under its name later is
    // left alone.
    EXPECT_EQ(ReadWhole(doc.GetBackupPath()), "the user's");
}

// A file whose links stand in another order and direction, a link not yet
// cut where its label sits, CR LF line ends and tags off the grid, saved
// without an edit (also after an edit undone, and as another file) keeps its
// bytes; saved after an edit it is written as the program writes drawings.
TEST_F(DiagramDocTest, SavedWithoutAnEditTheFileKeepsItsBytes)
{
    const std::string text = "title \"t\"\r\n"
                             "part \"basic\" Resistor 0 0 0 \"R1\" 1 -15 -125 \"1k\" 1 5 95\r\n"
                             "part \"basic\" Ground 200 100 0\r\n"
                             "connector 1000 0 200 0\r\n"
                             "connector -200 0 -1000 0\r\n"
                             "label 600 0 0 \"out\" 1 0 -160\r\n";
    PutText(Path("rc.dia"), text);
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("rc.dia")));
    // The writer's own form must differ from the file; were they equal, the byte comparisons below
    // would hold even if the file were written anew.
    ASSERT_NE(doc.GetDiagram()->WriteText(), text);
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadWhole(Path("rc.dia")), text);
    AddEdit(doc, 1);
    // An edit followed by its undo ends in the opened state, which still counts as unedited.
    doc.Undo();
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadWhole(Path("rc.dia")), text);
    ASSERT_TRUE(doc.DoSave(Path("copy.dia"), false));
    EXPECT_EQ(ReadWhole(Path("copy.dia")), text);
    doc.Redo();
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_EQ(ReadWhole(Path("rc.dia")), doc.GetDiagram()->WriteText());
    // The tag offsets off the grid, -15 -125 and 5 95, survive the rewriting. The line feed
    // directly after 95 shows that the carriage return is gone.
    EXPECT_NE(ReadWhole(Path("rc.dia")).find("\"R1\" 1 -15 -125 \"1k\" 1 5 95\n"), std::string::npos);
}

// Taken, the copy's drawing is an edit: the file stays as saved and Undo
// returns to its drawing. The question names the part that moved.
TEST_F(DiagramDocTest, ATakenCopyIsAnEditUndoTakesBack)
{
    const std::string path = WriteDiagram("rc.dia");
    const std::string saved = ReadWhole(path);
    PutText(Path("rc.backup.dia"), "title \"\"\n"
                                   "part \"basic\" Resistor 300 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                                   "part \"basic\" Ground 200 100 0\n"
                                   "connector 200 0 200 0\n");
    // Records which file the copy belongs to, so that it can be offered for this diagram.
    ASSERT_TRUE(vexdesk::autosaverecord::Add(Path("rc.backup.dia"), path));
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // The path and the clean state are set by hand before the offer is made, so that a modified
    // document afterwards is the work of the taken copy.
    doc.SetPathName(path);
    doc.SetModifiedFlag(false);
    platform::test::ScriptedBoxes boxes({utils::MessageResult::Yes});
    doc.OfferAutosavedCopy();
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("Recovering it changes the diagram: 1 part moved:\n"
                                  "~ part R1 (Resistor) moved from 0 0 to 300 0\n"),
              std::string::npos)
        << boxes.texts[0];
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.GetDiagram()->GetParts().size(), 2u);
    // Looks the resistor up by its name on each call, because undo and redo change the current
    // diagram. -1 means no such part and matches neither expected place.
    const auto resistorAt = [&doc] {
        for (const diagram::CDPart& part : doc.GetDiagram()->GetParts())
            if (part.GetNameTag().GetText() == "R1")
                return part.GetPosition().x;
        return -1;
    };
    EXPECT_EQ(resistorAt(), 300);
    EXPECT_EQ(ReadWhole(path), saved);
    // Taking the copy does not use it up: it stays until the recovered drawing has been saved.
    EXPECT_TRUE(std::filesystem::exists(Path("rc.backup.dia")));
    doc.Undo();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(resistorAt(), 0);
    doc.Redo();
    ASSERT_TRUE(doc.DoFileSave());
    EXPECT_FALSE(std::filesystem::exists(Path("rc.backup.dia")));
}

// Save As makes the new file the document's own: the document is clean and
// its related text goes along (an existing one there is kept, and the user
// told); a copy under another name leaves the document modified and the
// text where it was.
TEST_F(DiagramDocTest, SaveAsTakesTheTextAlongAndLeavesTheDocumentCleanACopyDoesNot)
{
    struct Case {
        const char* name;
        // Passed on to DoSave: true makes the target the document's own file, false writes a copy.
        bool replace;
        const char* oldText;  // beside rc.dia; null: none
        const char* newText;  // already beside the new name; null: none
        const char* expectedPath;
        bool modified;
        const char* expectedNewText;  // null: none
        std::size_t messages;
    };
    const char* const text = "*: RC\n*SYSTEM;\nR1 a-b = 1k;\n*END;\n";
    // The text already at the target is kept in both such cases. The user is told of it when its
    // content differs; with equal content nothing was held back and no message comes.
    const Case cases[] = {
        {"save as", true, text, nullptr, "sub/other.dia", false, text, 0},
        {"save as, no text", true, nullptr, nullptr, "sub/other.dia", false, nullptr, 0},
        {"save as, text there", true, text, "*SYSTEM;\n*END;\n", "sub/other.dia", false, "*SYSTEM;\n*END;\n", 1},
        {"save as, same text there", true, text, text, "sub/other.dia", false, text, 0},
        {"copy", false, text, nullptr, "rc.dia", true, nullptr, 0},
    };
    std::filesystem::create_directories(Path("sub"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files of the case before are cleared away, since a leftover text beside the new name
        // would turn a plain save into one with an existing text.
        std::filesystem::remove(Path("rc.prb"));
        std::filesystem::remove(Path("sub/other.prb"));
        std::filesystem::remove(Path("sub/other.dia"));
        if (c.oldText)
            PutText(Path("rc.prb"), c.oldText);
        if (c.newText)
            PutText(Path("sub/other.prb"), c.newText);
        CDiagramDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(WriteDiagram("rc.dia")));
        AddEdit(doc, 1);
        platform::test::ScriptedBoxes boxes({utils::MessageResult::Ok});
        ASSERT_TRUE(doc.DoSave(Path("sub/other.dia"), c.replace));
        EXPECT_EQ(doc.IsModified(), c.modified);
        EXPECT_EQ(doc.GetPathName(), Path(c.expectedPath));
        EXPECT_NE(ReadWhole(Path("sub/other.dia")).find("rectangle"), std::string::npos);
        EXPECT_EQ(boxes.texts.size(), c.messages);
        if (c.messages) {
            EXPECT_EQ(boxes.texts.front(), "The related text '" + Path("sub/other.prb") +
                                               "' already exists and was kept as it is. Use Synchronize to bring it "
                                               "in step with the diagram.");
        }
        EXPECT_EQ(std::filesystem::exists(Path("sub/other.prb")), c.expectedNewText != nullptr);
        if (c.expectedNewText) {
            EXPECT_EQ(ReadWhole(Path("sub/other.prb")), c.expectedNewText);
        }
        // The text taken along is no newer than the diagram: nothing to
        // take in from it on the next focus.
        if (c.replace && c.oldText && !c.newText) {
            EXPECT_FALSE(doc.IsTextNewer());
        }
        if (c.oldText) {
            EXPECT_EQ(ReadWhole(Path("rc.prb")), c.oldText);
        }
        // Undoing the edit makes it differ from the file saved.
        doc.Undo();
        // Undo returns to the content of rc.dia as opened. After a save as, the reference is the
        // new file with the rectangle, so the document is modified; after a copy it is still
        // rc.dia, so the document is clean.
        EXPECT_EQ(doc.IsModified(), c.replace);
    }
}

TEST_F(DiagramDocTest, AnOlderFormatFileIsSavedAsADiagramBesideIt)
{
    PutText(Path("basic.lbr"), ReadWhole(kBasicLibrary));
    const std::string old = "system element_node 300 400 1 340 360 n1\nline 0 0 0 1000\n";
    struct Case {
        bool existing;
        int answer;
        bool saved;
    };
    // In the first case no file stands in the way and no question may come. Its scripted answer is
    // Cancel, and the save must succeed all the same.
    for (const Case& c : {Case{false, utils::MessageResult::Cancel, true}, Case{true, utils::MessageResult::Yes, true},
                          Case{true, utils::MessageResult::No, false}}) {
        SCOPED_TRACE(std::to_string(c.existing) + " " + std::to_string(c.answer));
        std::filesystem::remove(Path("old.dia"));
        PutText(Path("old.sch"), old);
        if (c.existing)
            PutText(Path("old.dia"), "keep");
        CDiagramDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("old.sch")));
        AddEdit(doc, 1);
        platform::test::ScriptedBoxes boxes({c.answer});
        EXPECT_EQ(doc.DoFileSave(), c.saved);
        EXPECT_EQ(boxes.texts.size(), c.existing ? 1u : 0u);
        if (c.existing) {
            EXPECT_EQ(boxes.texts.front(),
                      Path("old.dia") + "\nThis file already exists.\nShould it replace the existing file?");
        }
        // The older file is left untouched whether the save went through or was refused.
        EXPECT_EQ(ReadWhole(Path("old.sch")), old);
        EXPECT_EQ(doc.IsModified(), !c.saved);
        // The document moves to the new name when the save succeeded. After a No it stays with the
        // old file and remains modified.
        EXPECT_EQ(doc.GetPathName(), Path(c.saved ? "old.dia" : "old.sch"));
        if (c.saved)
            EXPECT_NE(ReadWhole(Path("old.dia")).find("rectangle"), std::string::npos);
        else
            EXPECT_EQ(ReadWhole(Path("old.dia")), "keep");
    }
}

TEST_F(DiagramDocTest, AFailedSaveIsShownAndTheDocumentStaysModified)
{
    const std::string path = WriteDiagram("rc.dia");
    const std::string before = ReadWhole(path);
    std::filesystem::create_directory(Path("taken.dia"));
    PutText(Path("locked.dia"), "locked");
    // Readable but not writable for an ordinary user. The other targets fail in other ways: one is
    // a folder, the other lies in a folder that does not exist.
    std::filesystem::permissions(Path("locked.dia"), std::filesystem::perms::owner_read);
    for (const std::string& target : {Path("taken.dia"), Path("missing/rc.dia"), Path("locked.dia")}) {
        SCOPED_TRACE(target);
        CDiagramDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(path));
        AddEdit(doc, 1);
        platform::test::ScriptedBoxes boxes;
        EXPECT_FALSE(doc.DoSave(target, true));
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_NE(boxes.texts.front().find(target), std::string::npos);
        // Longer than the path and one more character, so the message must say something besides
        // the file name.
        EXPECT_GT(boxes.texts.front().size(), target.size() + 1);
        EXPECT_TRUE(doc.IsModified());
        // A failed save as must not move the document to the target, or the next save would go to
        // a file that was never written.
        EXPECT_EQ(doc.GetPathName(), path);
        EXPECT_EQ(ReadWhole(path), before);
    }
    // The protected file must not be replaced by a new one either.
    EXPECT_EQ(ReadWhole(Path("locked.dia")), "locked");
}

TEST_F(DiagramDocTest, OpeningReadsConnectsAndStampsTheFileTime)
{
    CDiagramDoc doc;
    const std::string path = WriteDiagram("rc.dia");
    ASSERT_TRUE(doc.OnOpenDocument(path));
    // Opening starts the history with a single state, so there is nothing to undo.
    EXPECT_EQ(doc.GetStateCount(), 1);
    EXPECT_EQ(doc.GetDiagram()->GetParts().size(), 2u);
    EXPECT_FALSE(doc.GetDiagram()->GetNodes().empty());
    struct stat status {};
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    // The change time is kept in nanoseconds: 2 s and 5 ns give 2000000005. The seconds are
    // widened to 64 bits before the multiplication so that the product fits.
    EXPECT_EQ(doc.GetChangeTime(), static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                                       status.st_mtim.tv_nsec);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_FALSE(doc.IsReadOnly());
}

TEST_F(DiagramDocTest, UnreadableFilesFailAsTheirFormatSays)
{
    platform::test::ScriptedBoxes boxes;
    CDiagramDoc doc;
    // No such file: false, no message, the change time now.
    const auto before = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    EXPECT_FALSE(doc.OnOpenDocument(Path("absent.dia")));
    EXPECT_GE(doc.GetChangeTime(), before);
    // A file of either form that cannot be read, a link loop too: the reason
    // goes to the caller, which shows it.
    std::filesystem::create_directory(Path("folder.sch"));
    std::filesystem::create_directory(Path("folder.dia"));
    // A link that points to itself exists as a name but cannot be followed to a file.
    std::filesystem::create_symlink(Path("loop.dia"), Path("loop.dia"));
    // The target of this link is absent, yet the case is not treated like an absent file: the link
    // stands there, so the opening has to throw.
    std::filesystem::create_symlink(Path("nowhere"), Path("dangling.dia"));
    for (const char* name : {"folder.sch", "folder.dia", "loop.dia", "dangling.dia"}) {
        try {
            // The result is ignored on purpose: a plain return of either value leads to the
            // failure in the next line.
            doc.OnOpenDocument(Path(name));
            ADD_FAILURE() << name << " opened";
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(Path(name)), std::string::npos) << error.what();
        }
    }
    // One box here and another from the caller would tell the user the same thing twice, so the
    // document shows none.
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(DiagramDocTest, AReplacedSymbolOpensModified)
{
    std::filesystem::create_directory(Path("libs"));
    // Out of the diagram's folder but still below it, so there is a library to offer while no
    // library called "gone" exists.
    std::filesystem::rename(Path("basic.lbr"), Path("libs/basic.lbr"));
    // The two names differ in case alone, which the single expected question below relies on.
    PutText(Path("moved.dia"), "title \"\"\n"
                               "part \"gone\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n"
                               "part \"gone\" RESISTOR 1000 0 0 \"R2\" 1 0 -120 \"1k\" 1 0 100\n");
    for (const bool take : {true, false}) {
        SCOPED_TRACE(take);
        CFirstLibraryChooser chooser;
        chooser.take = take;
        ScopedChooser scope(&chooser);
        CDiagramDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("moved.dia")));
        // One question for the name, whatever its case.
        EXPECT_EQ(chooser.asked, std::vector<std::string>{"Resistor"});
        // A replaced symbol changes what the parts refer to, so there is something to save.
        // Skipping leaves the drawing as read, and the document stays clean.
        EXPECT_EQ(doc.IsModified(), take);
        EXPECT_EQ(vexdesk::WasSymbolReplaced(), take);
        // A skipped symbol keeps its parts, as placeholders.
        ASSERT_EQ(doc.GetDiagram()->GetParts().size(), 2u);
        for (const diagram::CDPart& part : doc.GetDiagram()->GetParts()) {
            EXPECT_EQ(part.GetSymbol().IsPlaceholder(), !take);
            if (take) {
                EXPECT_EQ(part.GetSymbol().GetType(), "R");
            }
        }
        // Skipped, the symbol was asked about: no second box tells of it.
        EXPECT_TRUE(chooser.notFound.empty());
    }
}

TEST_F(DiagramDocTest, PartsWithoutSymbolAreToldOnceAndSavedUnchanged)
{
    // Every form of a part line whose symbol no library gives, among parts
    // that are found; many of them, so that the message counts the rest.
    const std::vector<std::string> missing = {
        "part \"gone\" LoadR 1000 0 1 \"R2\" 1 0 -120 \"2k\" 1 0 100",
        "part \"gone.lbr\" Pump 2000 0 6",
        "part \"gone\" \"Two Words\" 3000 0 0 \"P1\" 0 20 -140",
        "part \"basic\" NoSuchSymbol 4000 0 2 \"X1\" 1 0 -120 \"\" 1 0 100",
    };
    // The first part has a symbol that is found. The four lines above and three repeats of the
    // first of them make 7 missing ones, 8 parts in all.
    std::string text = "title \"kept\"\npart \"basic\" Resistor 0 0 0 \"R1\" 1 0 -120 \"1k\" 1 0 100\n";
    for (const std::string& line : missing)
        text += line + "\n";
    for (int i = 0; i < 3; ++i)
        text += missing[0] + "\n";
    text += "connector 0 500 1000 500\n";
    PutText(Path("kept.dia"), text);

    CFirstLibraryChooser chooser;
    ScopedChooser scope(&chooser);
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(Path("kept.dia")));
    EXPECT_EQ(doc.GetDiagram()->GetParts().size(), 8u);
    ASSERT_EQ(chooser.notFound.size(), 1u);
    EXPECT_EQ(chooser.notFound[0],
              "The symbols of 7 parts are missing. They are kept as crossed-out boxes and written back unchanged "
              "when the diagram is saved, but cannot be simulated until a library holding their symbols is chosen:\n"
              "R2: symbol LoadR of library gone\n??: symbol Pump of library gone\nP1: symbol Two Words of library "
              "gone\nX1: symbol NoSuchSymbol of library basic\nR2: symbol LoadR of library gone\nand 2 more.");
    // Nothing to save: the file is written back as it was read.
    ASSERT_TRUE(doc.OnSaveDocument(Path("kept.dia")));
    EXPECT_EQ(ReadWhole(Path("kept.dia")), text);
    // A placeholder writes no model text.
    for (const diagram::CDPart& part : doc.GetDiagram()->GetParts())
        if (part.GetSymbol().IsPlaceholder()) {
            // Parts without a symbol must not reach the simulation text as half-written lines.
            EXPECT_EQ(part.WriteModelText(nullptr), "");
        }
}

TEST_F(DiagramDocTest, TitleNamesTheKindTheFileAndTheDiagramTitle)
{
    struct Case {
        const char* title;
        bool submodel;
        const char* expected;
    };
    // The title in parentheses appears just where there is one; an empty title leaves no empty
    // pair behind.
    for (const Case& c : {Case{"", false, "Problem amp"},
                          Case{"Amplifier stage", true, "Submodel amp (Amplifier stage)"},
                          Case{"Low pass", false, "Problem amp (Low pass)"}}) {
        SCOPED_TRACE(c.expected);
        PutText(Path("amp.dia"), diagram::DiagramHeaderText(c.title, c.submodel));
        CDiagramDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path("amp.dia")));
        EXPECT_EQ(doc.GetDiagram()->IsSubmodel(), c.submodel);
        EXPECT_EQ(doc.GetTitle(), c.expected);
    }
}

TEST_F(DiagramDocTest, TextSkeletonHoldsTheHeaderAndEndLineWithLf)
{
    struct Case {
        const char* diagram;
        bool submodel;
        const char* text;
        const char* expected;
    };
    // The kind of diagram decides the ending and the skeleton: a problem gets .prb, a submodel
    // .mod with its file name in capitals, so amp.dia gives AMP. The diagram's title goes into
    // neither.
    for (const Case& c : {Case{"rc.dia", false, "rc.prb", "*: \n*SYSTEM;\n*END;\n"},
                          Case{"amp.dia", true, "amp.mod", "AMP\nX;\nEO@;\n"}}) {
        SCOPED_TRACE(c.diagram);
        PutText(Path(c.diagram), diagram::DiagramHeaderText("Some title", c.submodel));
        // An older text of that name is overwritten.
        PutText(Path(c.text), "older text\r\n");
        CDiagramDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(Path(c.diagram)));
        EXPECT_EQ(doc.GetTextPath(), Path(c.text));
        doc.CreateTextSkeleton();
        EXPECT_EQ(ReadWhole(Path(c.text)), c.expected);
    }
}

TEST_F(DiagramDocTest, SelectionsIterateInListOrder)
{
    CDiagramDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    diagram::CDDiagram& content = *doc.GetDiagram();
    std::vector<diagram::CDSelectable*> made;
    for (int i = 0; i < 40; ++i)
        made.push_back(content.Insert(diagram::CDRectangle({i, 0, i + 10, 10}, false)));
    // The label is added to the drawing after all rectangles and placed in the middle of the list,
    // so neither the time of adding nor the place in the list explains its coming first.
    made.insert(made.begin() + 20, content.Insert(diagram::CDNodeLabel(false, {5, 5}, 0)));
    // Selected in reverse, so a result in drawing order cannot come from the order of selecting.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        doc.GetSelection().insert(*it);
    const std::vector<diagram::CDSelectable*> ordered = vexdesk::OrderedSelection(content, doc.GetSelection());
    ASSERT_EQ(ordered.size(), made.size());
    // Labels come first, then rectangles in the order they were added.
    EXPECT_EQ(ordered.front(), made[20]);
    made.erase(made.begin() + 20);
    // Three-iterator equal does not check the second range's length. It is long enough here
    // because the sizes were found equal before the label was erased.
    EXPECT_TRUE(std::equal(made.begin(), made.end(), ordered.begin() + 1));
}

TEST(BasicLibrary, HoldsTheElementsAndBlocksEveryDiagramStartsFrom)
{
    diagram::CDLibrary library;
    library.Load(kBasicLibrary);
    // Load reports failure through this text, and an empty one means the library was read.
    ASSERT_EQ(library.GetLoadError(), "");
    std::vector<std::string> types;
    for (const diagram::CDSymbol* symbol : library.GetSymbols()) {
        EXPECT_TRUE(symbol->IsValid()) << symbol->GetName();
        EXPECT_FALSE(symbol->GetPins().empty()) << symbol->GetName();
        types.push_back(symbol->GetType());
    }
    // These types are required as a minimum; the library may hold others besides.
    for (const char* type : {"R", "L", "C", "G", "E", "J", "0", "BS", "BI", "BD", "BT"})
        EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << type;
}

}  // namespace

namespace {

// A reading whose progress answers false (Cancel on the progress item)
// opens nothing and says nothing; one left to go on opens the whole file.
TEST_F(DiagramDocTest, AnOpeningCancelledByItsProgressFailsWithoutAMessage)
{
    std::string text = "title \"\"\n";
    for (int i = 0; i < 10000; ++i)
        text += "part \"basic\" Resistor " + std::to_string(1000 * i) + " 0 0 \"R" + std::to_string(i + 1) +
                "\" 1 0 -120 \"1k\" 1 0 100\n";
    PutText(Path("large.dia"), text);
    struct Case {
        bool goOn;
        bool opened;
        std::size_t parts;
    };
    for (const Case c : {Case{false, false, 0}, Case{true, true, 10000}}) {
        platform::test::ScriptedBoxes boxes;
        int told = 0;
        // The callback refers to local variables of this round, so the previous one has to be put
        // back before they go out of scope.
        const diagram::ReadProgress previous = vexdesk::SetDiagramReadProgress([&told, &c](int) {
            ++told;
            return c.goOn;
        });
        CDiagramDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(Path("large.dia")), c.opened) << c.goOn;
        vexdesk::SetDiagramReadProgress(previous);
        // Makes sure the callback was asked at all; without a call the cancelled case would prove
        // nothing.
        EXPECT_GE(told, 1) << c.goOn;
        EXPECT_EQ(doc.GetDiagram()->GetParts().size(), c.parts) << c.goOn;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << c.goOn;
    }
}

// The progress goes on through the linking up, which a Cancel there stops
// in the same way: the opening fails without a message and keeps nothing.
TEST_F(DiagramDocTest, AnOpeningCancelledWhileLinkingUpFailsWithoutAMessage)
{
    std::string text = "title \"\"\n";
    // The wires lie 300 apart and touch nowhere, so each end becomes a node of its own: 20000
    // wires give 40000 nodes.
    for (int i = 0; i < 20000; ++i)
        text += "connector 0 " + std::to_string(300 * i) + " 100 " + std::to_string(300 * i) + "\n";
    PutText(Path("wires.dia"), text);
    for (const bool goOn : {true, false}) {
        platform::test::ScriptedBoxes boxes;
        std::vector<int> told;
        // Cancelling starts above 50, so the reading runs through and the refusal falls into the
        // linking up.
        const diagram::ReadProgress previous = vexdesk::SetDiagramReadProgress([&told, goOn](int percent) {
            told.push_back(percent);
            return goOn || percent <= 50;
        });
        CDiagramDoc doc;
        EXPECT_EQ(doc.OnOpenDocument(Path("wires.dia")), goOn);
        vexdesk::SetDiagramReadProgress(previous);
        ASSERT_FALSE(told.empty());
        // The two phases share one scale, and the percentage must not fall back when the second
        // begins.
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << goOn;
        EXPECT_EQ(doc.GetDiagram()->GetConnectors().size(), goOn ? 20000u : 0u) << goOn;
        EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << goOn;
        if (goOn) {
            // The window's first measuring takes the rest.
            EXPECT_EQ(told.back(), 90);
            EXPECT_EQ(doc.GetDiagram()->GetNodes().size(), 40000u);
        } else {
            // The opening stops at the first refusal or soon after, and must not run on to the 90
            // at which the linking up ends.
            EXPECT_GT(told.back(), 50);
            EXPECT_LT(told.back(), 90);
        }
    }
}

// After the reading and the linking up, the new window measures the whole
// diagram for its scroll area under the same progress; a Cancel there
// closes the window that has just come, and nothing stays open.
TEST_F(DiagramDocTest, TheNewWindowMeasuresUnderTheOpeningProgress)
{
    std::string text = "title \"\"\n";
    for (int i = 0; i < 20000; ++i)
        text += "connector 0 " + std::to_string(300 * i) + " 100 " + std::to_string(300 * i) + "\n";
    PutText(Path("measured.dia"), text);
    for (const bool goOn : {true, false}) {
        // Declared before the template, so it is destroyed after it.
        diagram_test::CTextWindowFrame frame;
        platform::CMultiDocTemplate diagrams(
            209, "Diagram\nDiagram\nDiagram\nDiagrams (*.dia)\n.dia", [] { return std::make_unique<CDiagramDoc>(); },
            [](platform::CDocument& document) -> platform::CView* {
                return new vexdesk::CDiagramView(static_cast<CDiagramDoc&>(document));
            });
        platform::test::ScriptedBoxes boxes;
        std::vector<int> told;
        // Cancelling starts above 90, the share that reading and linking up leave to the window's
        // measuring.
        const diagram::ReadProgress previous = vexdesk::SetDiagramReadProgress([&told, goOn](int percent) {
            told.push_back(percent);
            return goOn || percent <= 90;
        });
        platform::CDocument* opened = diagrams.OpenDocumentFile(Path("measured.dia"));
        vexdesk::SetDiagramReadProgress(previous);
        // Runs before the documents are counted, so that a window closed by the cancel has really
        // gone.
        platform::test::FlushDeletes();
        ASSERT_FALSE(told.empty());
        EXPECT_TRUE(std::is_sorted(told.begin(), told.end())) << goOn;
        EXPECT_GT(told.back(), 90) << goOn;
        if (goOn) {
            EXPECT_EQ(told.back(), 100);
        } else {
            EXPECT_LT(told.back(), 100);
        }
        EXPECT_EQ(diagrams.GetDocuments().size(), goOn ? 1u : 0u) << goOn;
        if (goOn) {
            EXPECT_EQ(diagrams.GetDocuments().front(), opened);
        }
        EXPECT_EQ(boxes.texts, std::vector<std::string>{}) << goOn;
        // Closes what the round opened while the frame and the template are still alive.
        diagrams.CloseAllDocuments();
    }
}

}  // namespace
