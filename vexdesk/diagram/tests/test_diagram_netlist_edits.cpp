// Turns, mirrors and drags never change which pins share a net: long random
// sequences of them, the drags begun on bodies, on pins' tips where links
// end, on link ends, on selected bodies, on links' middles and on labels,
// and Ctrl drags that copy (the parts that were there keep their nets or
// the box names them), on every shipped example drawing and on generated
// drawings of a few hundred and of two thousand parts, and
// the sequences users met (a wired part turned four times and dragged, a
// transistor mirrored and its emitter resistor turned). Each step is judged
// by the netlist the drawing generates, not by the editor's own check.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DiagramTestWindow.h"
#include "TempFolderTest.h"
#include "diagram/Diagram.h"
#include "language/ParserHost.h"
#include "utils/MessageSink.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramEditModes.h"
#include "vexdesk/diagram/DiagramSelectHandler.h"
#include "vexdesk/diagram/DiagramSources.h"
#include "vexdesk/diagram/tests/DiagramEditHostFake.h"
#include "vexdesk/diagram/tests/GeneratedNetlist.h"

namespace {

namespace fs = std::filesystem;
using diagram::Point;

// Rows of resistors joined end to end by links, a capacitor from each join
// down to a ground, a label on every fifth join: three parts a cell.
std::string LadderDiagramText(int rows, int cells)
{
    std::string text = "title \"ladder\"\n";
    const auto point = [](int x, int y) { return std::to_string(x) + ' ' + std::to_string(y); };
    for (int row = 0; row < rows; ++row) {
        const int y = row * 1500;
        for (int cell = 0; cell < cells; ++cell) {
            const int x = cell * 1000;
            const std::string id = std::to_string(row) + "_" + std::to_string(cell);
            text += "part \"basic\" Resistor " + point(x + 500, y) + " 0 \"R" + id + "\" 1 -100 -165 \"1k\" 1 -100 65\n";
            text += "part \"basic\" Capacitor " + point(x + 1000, y + 500) + " 1 \"C" + id +
                    "\" 1 150 -100 \"1u\" 1 150 0\n";
            text += "part \"basic\" Ground " + point(x + 1000, y + 800) + " 0\n";
            text += "connector " + point(x + 700, y) + ' ' + point(x + 1300, y) + '\n';
            text += "connector " + point(x + 1000, y) + ' ' + point(x + 1000, y + 300) + '\n';
            if (cell % 5 == 0)
                text += "label " + point(x + 800, y) + " 0 \"n" + id + "\" 1 0 -160\n";
        }
    }
    return text;
}

// Resistors 1000 apart, 20 to a row, each row's joins by links and its
// start grounded, as the benchmarks' sheet.
std::string ResistorGridText(int parts)
{
    std::string text = "title \"grid\"\n";
    for (int i = 0; i < parts; ++i) {
        const int x = (i % 20) * 1000;
        const int y = (i / 20) * 1000;
        text += "part \"basic\" Resistor " + std::to_string(x) + ' ' + std::to_string(y) + " 0 \"R" +
                std::to_string(i + 1) + "\" 1 0 -120 \"1k\" 1 0 100\n";
        text += "connector " + std::to_string(x + 200) + ' ' + std::to_string(y) + ' ' + std::to_string(x + 800) +
                ' ' + std::to_string(y) + '\n';
        if (i % 20 == 0)
            text += "part \"basic\" Ground " + std::to_string(x - 200) + ' ' + std::to_string(y + 100) + " 0\n";
    }
    return text;
}

class DiagramNetlistEditTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Every shipped library and submodel beside the drawings.
        for (const fs::path& folder : {fs::path(MORVEX_SOURCE_DIR) / "examples",
                                       fs::path(MORVEX_SOURCE_DIR) / "vexdesk/submodels"})
            for (const auto& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file() && !fs::exists(Path(entry.path().filename().string())))
                    fs::copy_file(entry.path(), Path(entry.path().filename().string()));
        m_sink = utils::SetMessageSink([this](const std::string& text, unsigned int, unsigned int) {
            messages.push_back(text);
            return utils::MessageResult::Ok;
        });
        // Parts bound to their submodels, and generated texts parsed with
        // them, as in the program: the transistor's pins are in the netlist.
        m_environment = std::make_unique<diagram_test::CModelFolderEnvironment>(dir);
        m_caches = std::make_unique<vexdesk::CInfoCaches>(*m_environment);
        m_host = std::make_unique<CParserHostScope>(m_caches.get());
        m_sources = std::make_unique<vexdesk::CDiagramSources>(*m_caches, *m_environment);
    }
    void TearDown() override
    {
        doc.OnNewDocument();
        m_sources.reset();
        m_host.reset();
        m_caches.reset();
        m_environment.reset();
        utils::SetMessageSink(m_sink);
        TempFolderTest::TearDown();
    }

    void OpenFile(const std::string& path)
    {
        ASSERT_TRUE(doc.OnOpenDocument(path)) << path;
        doc.SetPathName(path);
    }
    void OpenText(const std::string& name, const std::string& text)
    {
        std::ofstream(Path(name), std::ios::binary) << text;
        OpenFile(Path(name));
    }
    diagram::CDDiagram& Content() { return *doc.GetDiagram(); }

    static Point Device(Point logical) { return {logical.x / 10, logical.y / 10}; }

    diagram::CDPart* PartNamed(const std::string& name)
    {
        for (diagram::CDPart& part : Content().GetParts())
            if (part.GetName() == name)
                return &part;
        return nullptr;
    }
    void Select(std::vector<diagram::CDSelectable*> objects)
    {
        doc.ClearSelection();
        for (diagram::CDSelectable* object : objects)
            doc.GetSelection().insert(object);
    }
    // The press, a move half way, the move to the end and the release, as a
    // mouse drag: false when the press did not take the selection along.
    bool DragSelection(Point from, Point offset, bool noStretch = false)
    {
        const diagram::Selection before = doc.GetSelection();
        modes.HandlePress(Device(from));
        if (doc.GetSelection() != before || !select.IsDragArmed()) {
            modes.HandleRelease(Device(from));
            return false;
        }
        const Point to{from.x + offset.x, from.y + offset.y};
        modes.HandleMove(Device({from.x + offset.x / 2, from.y + offset.y / 2}), noStretch);
        modes.HandleMove(Device(to), noStretch);
        modes.HandleRelease(Device(to));
        return true;
    }
    // A point of the part's body that hits the part and nothing before it.
    std::optional<Point> GrabPoint(diagram::CDPart& part)
    {
        const diagram::Rect body = part.GetBodyRect();
        for (const Point p : {Point{(body.left + body.right) / 2, (body.top + body.bottom) / 2},
                              Point{body.left + 10, body.top + 10}, Point{body.right - 10, body.bottom - 10}}) {
            const Point device = Device(p);
            const Point logical{device.x * 10, device.y * 10};
            if (Content().FindPartAt(logical) == &part && !Content().FindConnectorAt(logical, 30) &&
                !Content().FindNodeAt(logical, 30) && !Content().FindLabelAt(logical, 30))
                return logical;
        }
        return std::nullopt;
    }

    // A press, a move half way, the move to the end and the release, from
    // wherever the press falls; with Ctrl held throughout when ctrl.
    void DragFrom(Point from, Point offset, bool ctrl = false)
    {
        const Point to{from.x + offset.x, from.y + offset.y};
        modes.HandlePress(Device(from), ctrl);
        modes.HandleMove(Device({from.x + offset.x / 2, from.y + offset.y / 2}), false);
        modes.HandleMove(Device(to), false);
        modes.HandleRelease(Device(to), ctrl);
    }
    // A point 20 units inside the text of the tag.
    Point InsideTag(const diagram::CDTag& tag)
    {
        Point at = tag.GetPosition();
        host.MeasureWith([&](gdc::CGDC& g) {
            const diagram::Size size = host.GetContext().ToLogicalSize(tag.GetTextSize(g), 0);
            at = {at.x + std::min(20, size.cx / 2), at.y + std::min(20, size.cy / 2)};
        });
        return at;
    }
    // Where the user's presses of the later kinds fall: the middle of a link
    // (kind 0), a label's position, stub or name (kind 1), on the 10 grid a
    // device pixel holds.
    std::optional<Point> UserPressPoint(int kind, std::mt19937& random)
    {
        const auto pixel = [](Point p) { return Point{p.x / 10 * 10, p.y / 10 * 10}; };
        if (kind == 0) {
            std::size_t index = random() % std::max<std::size_t>(1, Content().GetConnectors().size());
            for (const diagram::CDConnector& link : Content().GetConnectors())
                if (index-- == 0) {
                    const Point a = link.GetPoint(0);
                    const Point b = link.GetPoint(1);
                    if (std::abs(a.x - b.x) + std::abs(a.y - b.y) < 100)
                        return std::nullopt;
                    return pixel({(a.x + b.x) / 2, (a.y + b.y) / 2});
                }
            return std::nullopt;
        }
        std::size_t index = random() % std::max<std::size_t>(1, Content().GetLabels().size());
        for (const diagram::CDNodeLabel& label : Content().GetLabels())
            if (index-- == 0) {
                const Point at = label.GetPosition();
                const Point end = label.GetEndPoint();
                switch (random() % 3) {
                case 0:
                    return at;
                case 1:
                    return pixel({(at.x + end.x) / 2, (at.y + end.y) / 2});
                default:
                    return pixel(InsideTag(label.GetNameTag()));
                }
            }
        return std::nullopt;
    }
    // The netlist's lines of the statements of the first, their nets told
    // by the first line of each among them, their node names left out: how
    // the parts that were there are wired, whatever copies were added.
    static std::vector<std::string> WiringOf(const vexdesk_test::GeneratedNetlist& netlist,
                                             const std::vector<std::string>& statements)
    {
        std::vector<std::string> lines;
        std::map<std::string, std::size_t> first;
        for (const std::string& line : netlist.terminals) {
            const std::string statement = line.substr(0, line.find_first_of(". "));
            if (!std::binary_search(statements.begin(), statements.end(), statement))
                continue;
            const std::size_t net = line.find(" net ");
            if (net == std::string::npos) {
                lines.push_back(line);
                continue;
            }
            const std::size_t number = net + 5;
            const std::string node = line.substr(number, line.find(' ', number) - number);
            const std::size_t group = first.try_emplace(node, lines.size()).first->second;
            lines.push_back(line.substr(0, number) + std::to_string(group));
        }
        return lines;
    }
    vexdesk_test::GeneratedNetlist Netlist() { return vexdesk_test::NetlistOf(Content(), doc.GetPathName()); }
    // Where a press falls for the drags that begin on the wiring: the tip of
    // one of the part's pins where a link ends (kind 0), an end of a link
    // (1), any point of the part's body, over a link end or not (2).
    std::optional<Point> PressPoint(diagram::CDPart& part, int kind, std::mt19937& random)
    {
        if (kind == 0) {
            std::vector<Point> tips;
            for (int pin = 0; pin < part.GetPinCount(); ++pin)
                if (const diagram::CDNode* node = part.GetPinConnection(pin); node && node->GetEnds().size() > 1)
                    tips.push_back(node->GetPosition());
            if (tips.empty())
                return std::nullopt;
            return tips[random() % tips.size()];
        }
        if (kind == 1) {
            const std::size_t count = Content().GetConnectors().size();
            if (count == 0)
                return std::nullopt;
            std::size_t index = random() % count;
            for (const diagram::CDConnector& link : Content().GetConnectors())
                if (index-- == 0)
                    return link.GetPoint(static_cast<int>(random() % 2));
        }
        const diagram::Rect body = part.GetBodyRect();
        if (body.right - body.left < 20 || body.bottom - body.top < 20)
            return std::nullopt;
        // On the 10 grid a device pixel holds, off the right and bottom edges.
        const auto within = [&random](int from, int to) {
            return from + static_cast<int>(random() % static_cast<unsigned>(to - from));
        };
        const int x = within(body.left + 10, body.right);
        const int y = within(body.top + 10, body.bottom);
        return Point{(x + 9) / 10 * 10, (y + 9) / 10 * 10};
    }

    // Random turns, mirrors and drags of single parts and of small groups,
    // and drags that begin on a pin's tip where a link ends, on a link end
    // or anywhere on a selected body; after each, the netlist the drawing
    // generates is compared with the first. Returns how many of the edits
    // were made (the rest were taken back, or could not be grabbed).
    int RandomEdits(int steps, unsigned seed, const std::string& what, int wiringPresses = 3, int userPresses = 0)
    {
        const vexdesk_test::GeneratedNetlist nets = Netlist();
        std::vector<std::string> statements;
        for (const std::string& line : nets.terminals)
            statements.push_back(line.substr(0, line.find_first_of(". ")));
        std::sort(statements.begin(), statements.end());
        const std::vector<std::string> wiring = WiringOf(nets, statements);
        std::mt19937 random(seed);
        int made = 0;
        for (int step = 0; step < steps; ++step) {
            std::vector<diagram::CDPart*> parts;
            for (diagram::CDPart& part : Content().GetParts())
                parts.push_back(&part);
            if (parts.empty())
                return made;
            const auto pick = [&] { return parts[random() % parts.size()]; };
            diagram::CDPart* part = pick();
            std::vector<diagram::CDSelectable*> group{part};
            if (random() % 4 == 0)
                group.push_back(pick());
            const int operation =
                static_cast<int>(random() % static_cast<unsigned>(6 + wiringPresses + userPresses));
            const std::string before = Content().WriteText();
            // An edit taken back rebuilds the diagram: the part is gone then.
            const std::string name = part->GetName();
            const std::size_t messagesBefore = messages.size();
            Select(group);
            std::string edit;
            if (operation <= 2) {
                static const char32_t keys[] = {U'R', U'X', U'Y'};
                edit = std::string(1, "RXY"[operation]);
                modes.OnChar(keys[operation]);
            } else if (operation <= 5) {
                const std::optional<Point> grab = GrabPoint(*part);
                if (!grab)
                    continue;
                const int dx = (static_cast<int>(random() % 7) - 3) * 100;
                const int dy = (static_cast<int>(random() % 7) - 3) * 100;
                edit = "drag " + std::to_string(dx) + "," + std::to_string(dy) + (operation == 5 ? " alt" : "");
                if ((dx == 0 && dy == 0) || !DragSelection(*grab, {dx, dy}, operation == 5))
                    continue;
            } else if (operation >= 6 + wiringPresses) {
                // The user's presses: the middle of a link, a label (a click
                // or a drag), a Ctrl drag of a group with its links, a Ctrl
                // drag of a part that is not selected.
                const int kind = (operation - 6 - wiringPresses) % 4;
                const int dx = (static_cast<int>(random() % 11) - 5) * 100;
                const int dy = (static_cast<int>(random() % 11) - 5) * 100;
                if (kind <= 1) {
                    const std::optional<Point> from = UserPressPoint(kind, random);
                    if (!from)
                        continue;
                    Select({});
                    const bool click = kind == 1 && random() % 4 == 0;
                    edit = std::string(kind == 0 ? "link middle" : "label") + (click ? " click at " : " drag from ") +
                           std::to_string(from->x) + "," + std::to_string(from->y) + " by " + std::to_string(dx) +
                           "," + std::to_string(dy);
                    if (click) {
                        modes.HandlePress(Device(*from));
                        modes.HandleRelease(Device(*from));
                        // A press on a label, its stub or its name takes the
                        // label, never its name alone.
                        EXPECT_TRUE(doc.GetSelectedTags().empty() && doc.GetSelection().size() == 1)
                            << what << ": step " << step << " (" << edit << ")";
                        continue;
                    }
                    if (dx == 0 && dy == 0)
                        continue;
                    DragFrom(*from, {dx, dy});
                } else {
                    if (kind == 2) {
                        // A band round the part and what lies near it.
                        const diagram::Rect body = part->GetBodyRect();
                        select.RubberBandSelect(Device({body.left - 1100, body.top - 1100}),
                                                Device({body.right + 1100, body.bottom + 1100}));
                    } else {
                        Select(random() % 2 ? std::vector<diagram::CDSelectable*>{pick()}
                                            : std::vector<diagram::CDSelectable*>{});
                        if (doc.GetSelection().count(part))
                            continue;
                    }
                    const std::optional<Point> grab = GrabPoint(*part);
                    if (!grab || (dx == 0 && dy == 0) || (kind == 2 && !doc.GetSelection().count(part)))
                        continue;
                    edit = std::string(kind == 2 ? "group of " + std::to_string(doc.GetSelection().size()) +
                                                       " Ctrl drag"
                                                 : "unselected Ctrl drag") +
                           " by " + std::to_string(dx) + "," + std::to_string(dy);
                    const std::size_t partsBefore = Content().GetParts().size();
                    DragFrom(*grab, {dx, dy}, true);
                    // A copy adds parts; those that were there keep their
                    // wiring, or the box names what the drop shorted.
                    EXPECT_GT(Content().GetParts().size(), partsBefore) << what << ": step " << step << " (" << edit
                                                                        << " of " << name << ") copied nothing";
                    const std::vector<std::string> after = WiringOf(Netlist(), statements);
                    if (messages.size() == messagesBefore) {
                        EXPECT_EQ(after, wiring) << what << ": step " << step << " (" << edit << " of " << name
                                                 << ") rewired the drawing without a word\nbefore:\n"
                                                 << before << "\nafter:\n"
                                                 << Content().WriteText();
                        if (after != wiring)
                            return made;
                        ++made;
                    }
                    // Copies are not kept: the drawing stays the one judged.
                    if (Content().WriteText() != before)
                        doc.Undo();
                    EXPECT_EQ(Netlist(), nets) << what << ": step " << step << " undone";
                    continue;
                }
            } else {
                const int kind = (operation - 6) % 3;
                const std::optional<Point> from = PressPoint(*part, kind, random);
                const int dx = (static_cast<int>(random() % 7) - 3) * 100;
                const int dy = (static_cast<int>(random() % 7) - 3) * 100;
                if (!from || (dx == 0 && dy == 0))
                    continue;
                // From a pin's tip or a link end with or without a selection.
                if (kind != 2 && random() % 2 == 0)
                    Select({});
                edit = std::string(kind == 0 ? "pin tip" : kind == 1 ? "link end" : "selected body") + " drag from " +
                       std::to_string(from->x) + "," + std::to_string(from->y) + " by " + std::to_string(dx) + "," +
                       std::to_string(dy);
                DragFrom(*from, {dx, dy});
            }
            // An edit taken back leaves the text as it was: nothing to judge.
            const std::string text = Content().WriteText();
            if (text == before)
                continue;
            const vexdesk_test::GeneratedNetlist after = Netlist();
            EXPECT_EQ(after, nets) << what << ": step " << step << " (" << edit << " of " << name
                                   << ") rewired the drawing\nbefore:\n"
                                   << before << "\nafter:\n"
                                   << text << "\nnetlist before:\n"
                                   << vexdesk_test::Lines(nets) << "\nnetlist after:\n"
                                   << vexdesk_test::Lines(after);
            if (!(after == nets))
                return made;
            if (messages.size() == messagesBefore)
                ++made;
        }
        return made;
    }

    vexdesk::CDiagramDoc doc;
    vexdesk_test::FakeEditHost host;
    vexdesk::CDiagramEditModes modes{doc, host};
    vexdesk::CDiagramSelectHandler select{modes};
    std::vector<std::string> messages;

private:
    utils::MessageSink m_sink;
    std::unique_ptr<diagram_test::CModelFolderEnvironment> m_environment;
    std::unique_ptr<vexdesk::CInfoCaches> m_caches;
    std::unique_ptr<CParserHostScope> m_host;
    std::unique_ptr<vexdesk::CDiagramSources> m_sources;
};

TEST_F(DiagramNetlistEditTest, RandomEditsKeepTheNetsOfEveryExampleDrawing)
{
    int drawings = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(MORVEX_SOURCE_DIR) / "examples")) {
        if (entry.path().extension() != ".dia")
            continue;
        ++drawings;
        const std::string name = entry.path().filename().string();
        OpenFile(Path(name));
        const int made = RandomEdits(300, 17u + static_cast<unsigned>(drawings), name);
        // Most edits are made: the check does not keep the nets by refusing.
        EXPECT_GT(made, 150) << name;
    }
    EXPECT_GE(drawings, 3);
}

TEST_F(DiagramNetlistEditTest, RandomEditsKeepTheNetsOfGeneratedDrawings)
{
    const struct {
        const char* name;
        std::string text;
        int least;
    } drawings[] = {
        {"ladder.dia", LadderDiagramText(10, 10), 200},
        {"grid.dia", ResistorGridText(300), 200},
    };
    for (const auto& drawing : drawings) {
        OpenText(drawing.name, drawing.text);
        ASSERT_GE(Content().GetParts().size(), 300u) << drawing.name;
        const int made = RandomEdits(400, 5u, drawing.name);
        EXPECT_GT(made, drawing.least) << drawing.name;
    }
}

// A dense drawing of some 2,000 parts, where a press on a body often falls
// near a link end: 500 random edits.
TEST_F(DiagramNetlistEditTest, RandomEditsKeepTheNetlistOfADenseDrawing)
{
    OpenText("dense.dia", LadderDiagramText(26, 26));
    ASSERT_GE(Content().GetParts().size(), 2000u);
    const int made = RandomEdits(500, 11u, "dense.dia");
    EXPECT_GT(made, 150);
}

// The user's ways in on drawings of some 2,000 parts: drags of links by
// their middle, presses and drags on labels and their names, Ctrl drags of
// groups with their links and of parts not selected. No net changes
// without a word; copies may add to the nets, but the parts that were there
// keep theirs unless the box names what the drop shorted.
TEST_F(DiagramNetlistEditTest, RandomUserPressesKeepTheNetsOfDenseDrawings)
{
    const struct {
        const char* name;
        std::string text;
    } drawings[] = {
        {"dense.dia", LadderDiagramText(26, 26)},
        {"grid.dia", ResistorGridText(2000)},
    };
    for (const auto& drawing : drawings) {
        OpenText(drawing.name, drawing.text);
        ASSERT_GE(Content().GetParts().size(), 2000u) << drawing.name;
        // Mostly the new kinds of press, with the turns and drags between.
        const int made = RandomEdits(300, 23u, drawing.name, 3, 16);
        EXPECT_GT(made, 60) << drawing.name;
    }
}

// A wired resistor turned some times, then dragged: each turn and the drag
// are made, and the resistor's pins stay on their nets.
TEST_F(DiagramNetlistEditTest, TurnsThenADragKeepAWiredPartOnItsNets)
{
    const struct {
        int turns;
        bool mirror;
        Point offset;
    } cases[] = {
        {4, false, {0, 100}},  {5, false, {0, 100}}, {8, false, {0, 100}}, {4, false, {100, 0}},
        {4, false, {0, 300}},  {1, false, {0, 100}}, {2, false, {0, 100}}, {3, false, {0, -100}},
        {0, true, {0, 100}},   {2, true, {0, 200}},  {0, false, {0, 100}},
    };
    for (const auto& c : cases) {
        const std::string what = std::to_string(c.turns) + " turns" + (c.mirror ? ", a mirror" : "") + " and a drag by " +
                                 std::to_string(c.offset.x) + "," + std::to_string(c.offset.y);
        OpenText("grid.dia", ResistorGridText(60));
        const vexdesk_test::GeneratedNetlist nets = Netlist();
        diagram::CDPart* part = PartNamed("R25");
        ASSERT_NE(part, nullptr);
        const Point at = part->GetPosition();
        Select({part});
        for (int turn = 0; turn < c.turns; ++turn)
            modes.OnChar(U'R');
        if (c.mirror)
            modes.OnChar(U'X');
        EXPECT_EQ(Netlist(), nets) << what;
        part = PartNamed("R25");
        ASSERT_NE(part, nullptr);
        // Every turn was made, none taken back.
        if (!c.mirror) {
            EXPECT_EQ(part->GetOrientation(), c.turns % 4) << what;
        }
        Select({part});
        const std::optional<Point> grab = GrabPoint(*part);
        ASSERT_TRUE(grab) << what;
        ASSERT_TRUE(DragSelection(*grab, c.offset)) << what;
        part = PartNamed("R25");
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->GetPosition(), (Point{at.x + c.offset.x, at.y + c.offset.y})) << what;
        EXPECT_EQ(Netlist(), nets) << what << "\n" << Content().WriteText();
        EXPECT_TRUE(messages.empty()) << what << ": " << (messages.empty() ? "" : messages.front());
        messages.clear();
    }
}

// The parts whose body a link runs through, by points 10 units apart along
// every link: apart from the editor's own test of the bodies.
std::vector<std::string> BodiesRunThrough(const diagram::CDDiagram& content)
{
    std::vector<std::string> crossed;
    for (const diagram::CDPart& part : content.GetParts()) {
        const diagram::Rect body = part.GetBodyRect();
        bool through = false;
        for (const diagram::CDConnector& link : content.GetConnectors()) {
            const Point a = link.GetPoint(0);
            const Point b = link.GetPoint(1);
            const int steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y)) / 10;
            for (int i = 0; i <= steps && !through; ++i) {
                const double x = a.x + (b.x - a.x) * (steps ? double(i) / steps : 0.0);
                const double y = a.y + (b.y - a.y) * (steps ? double(i) / steps : 0.0);
                through = body.left < x && x < body.right && body.top < y && y < body.bottom;
            }
        }
        if (through)
            crossed.push_back(part.GetName().empty() ? part.GetSymbol().GetName() : part.GetName());
    }
    return crossed;
}

// The common-emitter stage's transistor mirrored, then dragged twice: no
// link is left running through its body or another's, and the netlist
// stays; a drag that cannot keep the bodies clear is taken back.
TEST_F(DiagramNetlistEditTest, AMirroredTransistorDraggedTwiceKeepsLinksOffTheBodies)
{
    const Point drags[][2] = {
        {{0, 100}, {0, 100}},     {{0, -100}, {0, -100}}, {{100, 0}, {100, 0}},   {{-100, 0}, {-100, 0}},
        {{0, 200}, {100, 0}},     {{0, -200}, {-100, 0}}, {{200, 0}, {0, 200}},   {{-200, 0}, {0, -200}},
        {{100, 100}, {100, 100}}, {{-300, 0}, {0, 300}},  {{300, 0}, {0, -300}},  {{0, 300}, {300, 0}},
    };
    for (const auto& pair : drags) {
        const std::string what = "drags by " + std::to_string(pair[0].x) + "," + std::to_string(pair[0].y) +
                                 " and " + std::to_string(pair[1].x) + "," + std::to_string(pair[1].y);
        OpenFile(Path("ce_amplifier.dia"));
        const vexdesk_test::GeneratedNetlist nets = Netlist();
        const std::vector<std::string> crossed = BodiesRunThrough(Content());
        Select({PartNamed("Q1")});
        modes.OnChar(U'X');
        for (const Point offset : pair) {
            Select({PartNamed("Q1")});
            const std::optional<Point> grab = GrabPoint(*PartNamed("Q1"));
            ASSERT_TRUE(grab) << what;
            DragSelection(*grab, offset);
        }
        EXPECT_EQ(BodiesRunThrough(Content()), crossed) << what << "\n" << Content().WriteText();
        EXPECT_EQ(Netlist(), nets) << what;
        messages.clear();
    }
}

// The common-emitter stage: the transistor mirrored, then the emitter
// resistor turned; no net joins another and no label names a net twice.
TEST_F(DiagramNetlistEditTest, AMirroredTransistorAndATurnedResistorKeepTheirNets)
{
    OpenFile(Path("ce_amplifier.dia"));
    const vexdesk_test::GeneratedNetlist nets = Netlist();
    // The transistor and the divider are bound and listed with their pins.
    for (const char* pin : {"Q1.1 net", "Q1.3 net", "Bias.2 net"})
        EXPECT_TRUE(std::any_of(nets.terminals.begin(), nets.terminals.end(),
                                [pin](const std::string& line) { return line.rfind(pin, 0) == 0; }))
            << pin << "\n" << nets.text;
    for (const auto& [name, key] : {std::pair{"Q1", U'X'}, std::pair{"Re", U'R'}, std::pair{"Ce", U'R'},
                                    std::pair{"Q1", U'Y'}, std::pair{"Rc", U'X'}}) {
        diagram::CDPart* part = PartNamed(name);
        ASSERT_NE(part, nullptr) << name;
        Select({part});
        modes.OnChar(key);
        EXPECT_EQ(Netlist(), nets) << name << " " << static_cast<char>(key) << "\n" << Content().WriteText();
        for (const diagram::DiagramMarker& marker : Content().GetMarkers())
            EXPECT_EQ(marker.message.find("already named"), std::string::npos) << name << ": " << marker.message;
    }
}

}  // namespace
