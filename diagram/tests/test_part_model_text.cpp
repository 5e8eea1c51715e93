// Statements of placed parts, pin references of block values and the binding
// of submodel parts to their poles.
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DiagramTestSupport.h"
#include "diagram/Part.h"
#include "diagram/PartModelText.h"
#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserHost.h"

namespace {

using namespace diagram;
using namespace diagram_test;

// A symbol pin: its name and its links (one with an empty key for a single link).
struct ModelTextPinSpec {
    std::string name;
    // The default gives a pin one attribute with an empty key, so a spec such as {"in"} makes a
    // single-link pin, while {"B", {"x", "y"}} makes one pin with two links.
    std::vector<std::string> keys = {""};
};

// Submodels parsed from texts held by name; records each request.
class ModelTextSubmodels : public ISubmodelProvider {
public:
    // Ends the map's own hold on each parsed system; the references handed out by GetSubmodelInfo
    // are counted apart from it.
    ~ModelTextSubmodels() override
    {
        for (auto& [name, info] : m_parsed)
            info->SafeDelete();
    }
    // A text that parses with errors fails the assertion, which leaves the function before the
    // store, so later requests for that name get null.
    void Add(const std::string& name, const std::string& text)
    {
        CSystemInfo* info = ParseSystemText(text, nullptr, name.c_str());
        ASSERT_EQ(info->GetErrorCount(), 0) << text;
        m_parsed[name] = info;
    }
    CSystemInfo* GetSubmodelInfo(const std::string& name, const std::string& diagramPath) override
    {
        // Logged before the lookup, so requests for unknown names are counted too.
        requests.push_back(name + " " + diagramPath);
        const auto found = m_parsed.find(name);
        if (found == m_parsed.end())
            return nullptr;
        // The caller gets a reference of its own and can release it without ending the system that
        // the map keeps for the next request.
        found->second->AddRef();
        return found->second;
    }
    std::vector<std::string> requests;

private:
    std::map<std::string, CSystemInfo*> m_parsed;
};

// Symbols, parts and named nodes made in code; a node carries the single
// link record that the naming gives a plain node.
class ModelTextSheet {
public:
    // The sheet keeps ownership of the symbol, so the pointer is good only as long as the sheet.
    // All pins lie on one point, because the tests link nodes by hand and don't find them by
    // position.
    CDSymbol* Symbol(const std::string& type, const std::vector<ModelTextPinSpec>& pins)
    {
        // One geometry entry for each spec: the loop below indexes the symbol's pins by the
        // position of the spec.
        std::vector<std::pair<Point, Point>> geometry(pins.size(), {{0, 0}, {0, 0}});
        CDSymbol* symbol = m_symbols.emplace_back(type, Rect{0, 0, 200, 200}, geometry).get();
        for (std::size_t i = 0; i < pins.size(); ++i) {
            symbol->GetPins()[i].name = pins[i].name;
            for (const std::string& key : pins[i].keys)
                symbol->GetPins()[i].attributes.emplace_back(key, "generic");
        }
        return symbol;
    }
    // Pins are named p0, p1 and so on, which suits elements and blocks, whose pins are taken by
    // position. Submodel symbols need the overload with specs, since their pins are matched to
    // poles by name.
    CDSymbol* Symbol(const std::string& type, std::size_t pinCount)
    {
        std::vector<ModelTextPinSpec> pins;
        for (std::size_t i = 0; i < pinCount; ++i)
            pins.push_back({"p" + std::to_string(i)});
        return Symbol(type, pins);
    }

    // A part named name with value, its pins in order on the named nodes.
    CDPart& Part(CDSymbol* symbol, const std::string& name, const std::string& value,
                 const std::vector<std::string>& nodes, const std::string& path = "sheets/rc.dia")
    {
        // The tests read the binding message straight after this helper returns, with no bind call
        // of their own, so the submodel provider must be in force before a part is made here.
        CDPart& part = *m_parts.emplace_back(std::make_unique<CDPart>(symbol, path));
        part.SetName(name);
        part.GetValueTag().SetText(value);
        // Stops at the shorter list: three nodes on a two-pin symbol use the first two, and one
        // node on a two-pin symbol leaves the second pin unlinked.
        for (std::size_t i = 0; i < nodes.size() && i < part.GetPins().size(); ++i)
            part.GetPinConnection(static_cast<int>(i)) = &Node(nodes[i]);
        return part;
    }
    CDPart& Part(const std::string& type, const std::string& name, const std::string& value,
                 const std::vector<std::string>& nodes)
    {
        // Makes a new symbol for each part, with exactly as many pins as nodes were given.
        return Part(Symbol(type, nodes.size()), name, value, nodes);
    }

    CDNode& Node(const std::string& name)
    {
        // Looking up a new name inserts an empty slot, which is filled once. Asking for the name
        // again returns the same node, and that is how two parts come to share a connection.
        std::unique_ptr<CDNode>& node = m_nodes[name];
        if (!node) {
            node = std::make_unique<CDNode>(Point{0, 0});
            node->SetName(name);
            // The empty key equals the default key of ModelTextPinSpec, so a single-link pin finds
            // this record. A pin with keys such as x and y needs a node with records of its own.
            PinAttribute record("", "generic");
            record.name = name;
            node->GetLinkRecords().push_back(record);
        }
        return *node;
    }

private:
    // Members are destroyed in reverse order, nodes, then parts, then symbols, so a part never
    // outlives the symbol it was built on.
    std::deque<OwnedSymbol> m_symbols;
    std::vector<std::unique_ptr<CDPart>> m_parts;
    std::map<std::string, std::unique_ptr<CDNode>> m_nodes;
};

TEST(PartModelText, NodeReferences)
{
    // Only a name that starts with a digit gets the prefix, so that it can't be read as a number
    // in an expression: 12a becomes V.12a. V.3 starts with a letter and is not prefixed twice.
    const struct {
        const char* node;
        const char* expected;
    } cases[] = {
        {"3", "V.3"}, {"0", "V.0"}, {"12a", "V.12a"}, {"out", "out"}, {"_1", "_1"}, {"", ""}, {"V.3", "V.3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NodeReference(c.node), c.expected) << c.node;
}

TEST(PartModelText, ExpandPinReferences)
{
    // References count pins from 1, and 0 stands for the last pin, here "out". All digits after
    // the backslash form one number: \02 is pin 2, while \12 is pin 12, not pin 1 followed by a 2.
    // A number beyond the pins becomes V.0.
    const std::vector<PinNode> pins = {{"", "5"}, {"", "out"}};
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {R"(\1*\2)", "V.5*out"},
        {R"(\0)", "out"},
        {R"(\00)", "out"},
        {R"(\02)", "out"},
        {R"(\3)", "V.0"},
        {R"(\12)", "V.0"},
        {R"(2*\1\2)", "2*V.5out"},
        // Too large for any integer: out of range, every digit consumed.
        {R"(\99999999999999999999999+1)", "V.0+1"},
        {R"(\1000000000000000000000000000000)", "V.0"},
        // A backslash without a digit is copied and the expansion goes on.
        {R"(a\b+\1)", R"(a\b+V.5)"},
        {R"(\\2)", R"(\out)"},
        {R"(x\)", R"(x\)"},
        {"", ""},
        {"sin(time)", "sin(time)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPinReferences(c.text, pins), c.expected) << c.text;
    // Without pins every reference is out of range, \0 included.
    EXPECT_EQ(ExpandPinReferences(R"(\0+\1)", {}), "V.0+V.0");
}

TEST(PartModelText, StatementsOfElementsAndBlocks)
{
    // The type word after ">" is left out when the name already starts with it in either case: r7
    // needs none, X5 needs R. A second node 0 is dropped, a first one is kept. Meters are written
    // as J or E with value 0, whatever their value text. For blocks the last pin is the output and
    // stands bare on the left, while inputs go through the node reference: pins 1, a, 4 of a sum
    // give 4 = V.1+a.
    const struct {
        const char* type;
        const char* name;
        const char* value;
        std::vector<std::string> nodes;
        const char* expected;
    } cases[] = {
        {"ACR_MET", "A1", "", {"1", "2"}, "A1 > J 1-2 = 0;"},
        {"THR_MET", "A1", "5", {"1", "2"}, "A1 > E 1-2 = 0;"},
        {"acr_met", "J4", "", {"1", "0"}, "J4 1 = 0;"},
        {"R", "R1", "10", {"1", "0"}, "R1 1 = 10;"},
        {"R", "R1", "10", {"1", "2"}, "R1 1-2 = 10;"},
        {"R", "R1", "10", {"0", "2"}, "R1 0-2 = 10;"},
        {"R", "R1", "", {"1", "2"}, "R1 1-2;"},
        {"R", "r7", "1k", {"a", "b"}, "r7 a-b = 1k;"},
        {"R", "X5", "1k", {"a", "b"}, "X5 > R a-b = 1k;"},
        {"C", "C1", "1u", {"out"}, "C1 out = 1u;"},
        {"E", "E1", "(time > 1m) & (time < 3m)", {"in", "0"}, "E1 in = (time > 1m) & (time < 3m);"},
        {"SU", "S1", "", {"1", "a", "4"}, "S1 > BS 4 = V.1+a;"},
        {"DF", "S2", "", {"a", "b", "c"}, "S2 > BS c = a-b;"},
        {"MU", "S3", "", {"a", "2", "3", "c"}, "S3 > BS c = a*V.2*V.3;"},
        {"DV", "S4", "", {"a", "b", "c"}, "S4 > BS c = a/b;"},
        {"SC", "K1", "2", {"3", "out"}, "K1 > BS out = (2) * V.3;"},
        {"SC", "K2", "1", {"x", "y"}, "K2 > BS y = x;"},
        {"I", "K3", "", {"x", "y"}, "K3 > BI y = x;"},
        {"d", "K4", "a+b", {"x", "y"}, "K4 > BD y = (a+b) * x;"},
        {"BT", "BT1", "", {"u", "y"}, "BT1 y = 1 * u;"},
        {"BT", "G1", "num / den", {"4", "y"}, "G1 > BT y = num / den * 4;"},
        {"BS", "BS1", R"(\1*\2)", {"5", "in", "out"}, "BS1 out = V.5*in;"},
        {"BS", "K9", "", {"5", "out"}, "K9 > BS out;"},
        {"BT", "BT2", R"(\1+\2)", {"a", "b", "c"}, "BT2 c = a+b;"},
        {"BI", "BI1", R"(\0)", {"7"}, "BI1 7 = V.7;"},
        // Symbols with too few pins write what they have instead of failing.
        {"SC", "K5", "2", {"x"}, "K5 > BS  = (2) * x;"},
        {"SU", "S5", "", {}, "S5 > BS  = ;"},
        {"BS", "BS2", "1", {}, "BS2  = 1;"},
    };
    // A new sheet for each case keeps nodes and parts of one case from reaching the next.
    for (const auto& c : cases) {
        ModelTextSheet sheet;
        EXPECT_EQ(sheet.Part(c.type, c.name, c.value, c.nodes).WriteModelText(nullptr), c.expected) << c.expected;
    }
}

TEST(PartModelText, SeriesPartnerAndSuppressedParts)
{
    ModelTextSheet sheet;
    CDPart& r1 = sheet.Part("R", "R1", "10", {"1", "2"});
    CDPart& r2 = sheet.Part("R", "R2", "20", {"2", "3"});
    CDPart& a1 = sheet.Part("ACR_MET", "A1", "", {"1", "2"});
    // With a partner the statement names the two parts in place of the nodes; the value is still
    // the part's own.
    EXPECT_EQ(r1.WriteModelText(&r2), "R1 - R2 = 10;");
    EXPECT_EQ(a1.WriteModelText(&r1), "A1 > J - R1 = 0;");

    // An error flag or a binding message is enough on its own to silence the part, with or without
    // a partner. Nothing is lost meanwhile: once both are cleared, the full statement comes back.
    r1.SetError(true);
    EXPECT_EQ(r1.WriteModelText(nullptr), "");
    r1.SetError(false);
    r1.SetBindingMessage("bound badly");
    EXPECT_EQ(r1.WriteModelText(&r2), "");
    r1.SetBindingMessage("");
    EXPECT_EQ(r1.WriteModelText(nullptr), "R1 1-2 = 10;");

    // Pins not yet linked to a node have no name.
    CDPart& loose = sheet.Part(sheet.Symbol("R", 2), "R3", "1", {});
    // The two blanks enclose the empty node list; no dash is written when both names are missing.
    EXPECT_EQ(loose.WriteModelText(nullptr), "R3  = 1;");
}

TEST(PartModelText, SubmodelStatementsFollowThePoleOrder)
{
    // The pole names matter here: for a multilink pin, the pin name and the key together must give
    // the pole, so pin B with keys x and y meets the poles Bx and By.
    ModelTextSubmodels submodels;
    submodels.Add("amp", "amp in, out / k = 1;\nR1 in, out = k;\nEO@;\n");
    submodels.Add("bus", "bus c, Bx, By;\nR1 c, Bx = 1;\nR2 Bx, By = 1;\nEO@;\n");
    // Opened before any part is made, because the parts look up their submodels through it.
    CSubmodelProviderScope scope(&submodels);
    ModelTextSheet sheet;

    // Symbol pins in another order than the poles.
    CDSymbol* amp = sheet.Symbol("@amp", {{"OUT"}, {"in"}});
    CDPart& x1 = sheet.Part(amp, "X1", "k=3", {"5", "a"});
    EXPECT_EQ(x1.GetBindingMessage(), "");
    EXPECT_EQ(x1.GetPoleOrder(), (std::vector<int>{1, 0}));
    // OUT is on node 5 and in on node a, but the amp lists in first, so the nodes are written as
    // a,5. They are plain names here, without the V. prefix, and the value follows the slash as
    // parameters.
    EXPECT_EQ(x1.WriteModelText(nullptr), "X1 > @amp a,5 / k=3;");
    // The type works without its @ as well, and the statement adds it. An empty value drops the
    // slash.
    EXPECT_EQ(sheet.Part(sheet.Symbol("amp", {{"in"}, {"out"}}), "X2", "", {"1", "2"}).WriteModelText(nullptr),
              "X2 > @amp 1,2;");
    // The name alone never drops the type word of a submodel.
    EXPECT_EQ(sheet.Part(amp, "amp1", "", {"b", "c"}).WriteModelText(nullptr), "amp1 > @amp c,b;");
    // An unlinked pin leaves its position empty.
    EXPECT_EQ(sheet.Part(amp, "X3", "", {"b"}).WriteModelText(nullptr), "X3 > @amp ,b;");

    // A multilink pin: its node's records are found by key, whatever order
    // the pin that named the node first gave them.
    CDSymbol* bus = sheet.Symbol("@bus", {{"B", {"x", "y"}}, {"c"}});
    // Both orders of the node's records must give the same statement, which fails if records are
    // taken by position instead of by key.
    for (const std::vector<const char*>& keys : {std::vector<const char*>{"y", "x"}, {"x", "y"}}) {
        CDPart& x4 = sheet.Part(bus, "X4", "", {"c1"});
        CDNode multilink({0, 0});
        multilink.SetName("7");
        for (const char* key : keys) {
            PinAttribute record(key, "generic");
            record.name = std::string("7") + key;
            multilink.GetLinkRecords().push_back(record);
        }
        // Part has put c1 on pin 0, the multilink pin. Both connections are set again, because the
        // sheet's own nodes carry only the record with the empty key.
        x4.GetPinConnection(0) = &multilink;
        x4.GetPinConnection(1) = &sheet.Node("c1");
        EXPECT_EQ(x4.GetLinkCount(), 3);
        // The order has one entry per link, counted through the pins, and holds the index of its
        // pole: Bx is pole 1, By is pole 2 and c is pole 0.
        EXPECT_EQ(x4.GetPoleOrder(), (std::vector<int>{1, 2, 0}));
        EXPECT_EQ(x4.WriteModelText(nullptr), "X4 > @bus c1,7x,7y;") << keys[0];
    }

    // A provider gets the whole path of the diagram, not just its folder.
    EXPECT_EQ(submodels.requests.front(), "amp sheets/rc.dia");
}

TEST(PartModelText, SubmodelBindingMessages)
{
    ModelTextSubmodels submodels;
    submodels.Add("amp", "amp in, out / k = 1;\nR1 in, out = k;\nEO@;\n");
    CSubmodelProviderScope scope(&submodels);
    // The message quotes the symbol by its own name, which contains the @, but the submodel by its
    // bare name.
    const std::string mismatch =
        "Names of the symbol 'made@amp' pins do not correspond to the pole names of the submodel 'amp'";
    const struct {
        const char* type;
        std::vector<ModelTextPinSpec> pins;
        std::string message;
        std::vector<int> poleOrder;
    } cases[] = {
        {"@nosuch", {{"in"}, {"out"}}, "Cannot find a file specifying the submodel 'nosuch'", {}},
        {"@amp", {{"in"}}, mismatch, {}},
        {"@amp", {{"in"}, {"out"}, {"x"}}, mismatch, {}},
        // A matched pin keeps its place in the order; the part still fails.
        {"@amp", {{"in"}, {"oops"}}, mismatch, {0}},
        // Two pins on one pole would leave the other pole unconnected.
        {"@amp", {{"in"}, {"IN"}}, mismatch, {0}},
        {"@amp", {{"In"}, {"oUt"}}, "", {0, 1}},
    };
    for (const auto& c : cases) {
        ModelTextSheet sheet;
        // Three nodes serve every case, since Part ignores those beyond the symbol's pins.
        CDPart& part = sheet.Part(sheet.Symbol(c.type, c.pins), "X1", "", {"1", "2", "3"});
        EXPECT_EQ(part.GetBindingMessage(), c.message) << c.type << " " << c.pins.size();
        EXPECT_EQ(part.GetPoleOrder(), c.poleOrder) << c.type << " " << c.pins.size();
        // A statement is written exactly when there is no message.
        EXPECT_EQ(part.WriteModelText(nullptr).empty(), !c.message.empty()) << c.type;
    }

    // Only submodel symbols with a name ask for a submodel.
    submodels.requests.clear();
    ModelTextSheet sheet;
    for (const char* type : {"R", "BS", "SU", "ACR_MET", "0", "@", ""})
        EXPECT_EQ(sheet.Part(type, "P1", "", {"1", "2"}).GetBindingMessage(), "") << type;
    EXPECT_TRUE(submodels.requests.empty());

    // Binding again, once the submodel is there, clears the message.
    CDPart& late = sheet.Part(sheet.Symbol("@late", {{"a"}}), "X9", "", {"1"});
    EXPECT_FALSE(late.GetBindingMessage().empty());
    submodels.Add("late", "late a;\nR1 a = 1;\nEO@;\n");
    // The message dates from the making of the part, when the name was unknown; this call repeats
    // the lookup and replaces the result.
    late.BindSubmodelPoles("sheets/rc.dia");
    EXPECT_EQ(late.GetBindingMessage(), "");
    EXPECT_EQ(late.WriteModelText(nullptr), "X9 > @late 1;");
}

// A memory host that records each submodel request.
class ModelTextRecordingHost : public CMemoryParserHost {
public:
    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag) override
    {
        requests.push_back(name + " " + folder + " " + std::to_string(flag));
        return CMemoryParserHost::FindSubmodelInfo(name, folder, flag);
    }
    std::vector<std::string> requests;
};

TEST(PartModelText, DefaultProviderAsksTheParserHostInTheDiagramFolder)
{
    ModelTextRecordingHost host;
    host.AddSubmodel("amp", "amp in, out;\nR1 in, out = 1;\nEO@;\n");
    CParserHostScope hostScope(&host);
    // A result other than null would mean that a provider is still set, and the default one would
    // not be tested.
    ASSERT_EQ(SetSubmodelProvider(nullptr), nullptr);
    ModelTextSheet sheet;
    CDSymbol* amp = sheet.Symbol("@amp", {{"in"}, {"out"}});
    EXPECT_EQ(sheet.Part(amp, "X1", "", {"1", "2"}, "work/sheets/rc.dia").GetBindingMessage(), "");
    // The default provider passes on only the folder: work/sheets/rc.dia is asked for in
    // work/sheets.
    EXPECT_EQ(host.requests, (std::vector<std::string>{"amp work/sheets 1"}));

    ModelTextSubmodels fake;
    {
        // The fake holds no submodels, so a binding message proves that the request went to it.
        // The host's count staying at 1 below proves that it did not go there as well.
        CSubmodelProviderScope scope(&fake);
        EXPECT_EQ(&GetSubmodelProvider(), &fake);
        EXPECT_FALSE(sheet.Part(amp, "X2", "", {"1", "2"}).GetBindingMessage().empty());
    }
    EXPECT_NE(&GetSubmodelProvider(), &fake);
    EXPECT_EQ(host.requests.size(), 1u);

    // A provider over a host of its own asks that host only.
    ModelTextRecordingHost own;
    own.AddSubmodel("amp", "amp in, out;\nR1 in, out = 1;\nEO@;\n");
    CParserHostSubmodelProvider ownProvider(&own);
    CSubmodelProviderScope scope(&ownProvider);
    EXPECT_EQ(sheet.Part(amp, "X3", "", {"1", "2"}, "rc.dia").GetBindingMessage(), "");
    // A path without a folder gives an empty one, hence the two blanks.
    EXPECT_EQ(own.requests, (std::vector<std::string>{"amp  1"}));
    EXPECT_EQ(host.requests.size(), 1u);
}

TEST(PartModelText, FixtureStatementsParseWithoutMessages)
{
    // Used twice: the provider needs it to bind the pins while the statements are written, and the
    // parser host needs it to resolve @AMP when the finished text is parsed.
    const std::string amp = "AMP in, out / k = 1;\nR1 in, out = k;\nEO@;\n";
    ModelTextSubmodels submodels;
    submodels.Add("AMP", amp);
    CSubmodelProviderScope scope(&submodels);
    ModelTextSheet sheet;
    // An RC low-pass with a gain stage, an operator block and a submodel
    // stage behind it, as the naming would give its nodes.
    const std::vector<CDPart*> parts = {
        &sheet.Part("E", "E1", "(time > 1m) & (time < 3m)", {"1", "0"}),
        &sheet.Part("R", "R1", "1k", {"1", "2"}),
        &sheet.Part("C", "C1", "1u", {"2", "0"}),
        &sheet.Part("BS", "BS1", R"(2*\1)", {"2", "out"}),
        &sheet.Part("SU", "S1", "", {"out", "2", "sum"}),
        &sheet.Part("SC", "K1", "3", {"sum", "g"}),
        &sheet.Part(sheet.Symbol("@AMP", {{"in"}, {"out"}}), "X1", "k = 2", {"2", "3"}),
        &sheet.Part("R", "RL", "1k", {"3", "0"}),
        &sheet.Part("ACR_MET", "A1", "", {"3", "0"}),
    };
    std::string text = "*SYSTEM;\n";
    for (const CDPart* part : parts) {
        const std::string statement = part->WriteModelText(nullptr);
        ASSERT_FALSE(statement.empty()) << part->GetName();
        text += statement + "\n";
    }
    // A second load resistor written in series with the first.
    text += sheet.Part("R", "R2", "2k", {"3", "4"}).WriteModelText(parts[7]) + "\n";
    text += "*TR;\nTR 0 10m;\nPRINT V.C1, g;\nRUN;\n*END;\n";

    CMemoryParserHost host;
    host.AddSubmodel("AMP", amp);
    CParserHostScope hostScope(&host);
    CProblemInfo* problem = ParseProblemText(text, "sheets/rc.prb");
    ASSERT_NE(problem, nullptr);
    const CSystemInfo& system = *problem->system;
    // Joined into one string so that a failure shows the wording of each message beside the
    // problem text.
    std::string messages;
    for (int i = 0; i < static_cast<int>(system.messages.size()); ++i)
        messages += system.GetMessageText(i) + "\n";
    EXPECT_EQ(messages, "") << text;
    // The six elements are E1, R1, C1, RL, A1 and R2; the three blocks are BS1, S1 and K1; the one
    // instance is X1.
    EXPECT_EQ(system.elements.size(), 6u);
    EXPECT_EQ(system.blocks.size(), 3u);
    EXPECT_EQ(system.instances.size(), 1u);
    problem->SafeDelete();
}

}  // namespace
