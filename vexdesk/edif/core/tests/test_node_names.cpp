/*
 * Checks how net names become node names, first one name at a time through MakeNodeName, then for
 * the nets of one design through CNodeNamer, which remembers the names given and adds a suffix
 * when two nets would share a node. Expected names are checked against the parser as well. A plain
 * second implementation of the rule, ReferenceNodeNamer, judges random sequences, and the last
 * test follows a renaming through EdifDesign to its message.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "EdifTestSupport.h"
#include "utils/StringUtils.h"
#include "vexdesk/edif/core/NodeNames.h"

using namespace vexdesk::edif;

namespace {

// Whether the parser takes the node in an element statement without a message.
bool NodeNameParses(const std::string& node)
{
    // The node stands before the dash in one statement and after it in the other, so a name that
    // the parser cannot take in either place is noticed.
    return edif_test::ProblemParsesCleanly(
        "*SYSTEM;\r\nR1 > R " + node + "-0 = 1k;\r\nJ1 > J 0-" + node + " = 1m;\r\n*END;\r\n", false);
}

// The naming rule written out plainly, keyed by upper-cased names.
class ReferenceNodeNamer {
public:
    // Names depend on the order of the calls: after "CLK-IN" has become CLK_IN, the net "CLK_IN"
    // gets CLK_IN_2 and sets renamed. Asking for a known net again returns its node with renamed
    // false.
    std::string NodeOf(const std::string& netName, bool& renamed)
    {
        renamed = false;
        const std::string netKey = utils::ToUpper(netName);
        if (const auto known = m_nodeOfNet.find(netKey); known != m_nodeOfNet.end())
            return known->second;
        std::string node = MakeNodeName(netName);
        // Node 0 is shared by design: it is never entered as taken, so every ground net gets it
        // without a suffix.
        if (node != "0") {
            if (m_taken.count(utils::ToUpper(node))) {
                int suffix = 2;
                // Takes the smallest free suffix from 2 on. Names with a suffix are entered as
                // taken too, so a later net of that very name has to move aside.
                while (m_taken.count(utils::ToUpper(node + "_" + std::to_string(suffix))))
                    ++suffix;
                node += "_" + std::to_string(suffix);
                renamed = true;
            }
            m_taken.insert(utils::ToUpper(node));
        }
        return m_nodeOfNet[netKey] = node;
    }

private:
    std::map<std::string, std::string> m_nodeOfNet;
    std::set<std::string> m_taken;
};

// Net names from few pieces, so that they meet in case, in the "_" their
// marks become and in the suffixes other nets take.
std::string RandomNetName(std::mt19937& random)
{
    // One to four pieces are joined, so about a quarter of the names are a single one of these 15
    // and come up again and again, which also tests nets that are already known.
    static const char* const pieces[] = {"a", "A", "b", "B", "-", "_", "+", "2", "3", "_2", "_3", "N", "n", "0", "gnd"};
    std::uniform_int_distribution<std::size_t> count(1, 4);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::string name;
    for (std::size_t i = count(random); i > 0; --i)
        name += pieces[piece(random)];
    return name;
}

}  // namespace

TEST(NodeNames, OneNetAlone)
{
    struct Case {
        const char* net;
        const char* node;
    };
    // Names starting with gnd in any case, or with 0, are the reference node. N followed by digits
    // only loses the N and the leading zeros, but not with a small n and not when nothing but
    // zeros follows. The digits are handled as text, so a number beyond a signed 64-bit integer
    // survives. Other marks each become an underscore.
    const Case cases[] = {
        {"gnd", "0"},
        {"GND2", "0"},
        {"Gnd_Analog", "0"},
        {"012", "0"},
        {"0", "0"},
        {"N0007", "7"},
        {"N00012", "12"},
        {"N12345678901234567890", "12345678901234567890"},
        {"N3A", "N3A"},
        {"N", "N"},
        {"n12", "n12"},
        {"N000", "N000"},
        {"A_B_C", "A_B_C"},
        {"CLK_IN", "CLK_IN"},
        {"CLK-IN", "CLK_IN"},
        {"V+/2", "V__2"},
        {"OUT", "OUT"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeNodeName(c.net), c.node) << c.net;
        // The empty name stays empty and cannot stand in a statement.
        if (*c.node) {
            EXPECT_TRUE(NodeNameParses(c.node)) << c.node;
        }
    }
}

TEST(NodeNames, NetsOfOneDesignStayApart)
{
    struct Step {
        const char* net;
        const char* node;
        bool renamed;
    };
    struct Case {
        const char* title;
        std::vector<Step> steps;
    };
    // The steps of a case share one namer, so their order matters. For "C-" both C_ and C__2 are
    // already taken by nets of those names, which leaves C__3.
    const Case cases[] = {
        {"cut at underscore no more", {{"CLK_IN", "CLK_IN", false}, {"CLK_OUT", "CLK_OUT", false}}},
        {"letters after the number", {{"N3A", "N3A", false}, {"N00003", "3", false}}},
        {"same net again, any case", {{"Clk", "Clk", false}, {"CLK", "Clk", false}, {"clk", "Clk", false}}},
        {"mended name meets a real one",
         {{"CLK-IN", "CLK_IN", false}, {"CLK_IN", "CLK_IN_2", true}, {"clk in", "clk_in_3", true}}},
        {"number meets a net of its digits", {{"N00012", "12", false}, {"12", "12_2", true}}},
        {"suffix taken by a net of that name", {{"C_", "C_", false}, {"C__2", "C__2", false}, {"C-", "C__3", true}}},
        {"suffix of a later net of that name",
         {{"D-", "D_", false}, {"D+", "D__2", true}, {"D__2", "D__2_2", true}}},
        {"reference shared", {{"GND", "0", false}, {"0", "0", false}, {"gnd_a", "0", false}}},
    };
    for (const Case& c : cases) {
        CNodeNamer namer;
        for (const Step& step : c.steps) {
            // Starts with the wrong answer, so a call that does not set the flag fails the test.
            bool renamed = !step.renamed;
            EXPECT_EQ(namer.NodeOf(step.net, &renamed), step.node) << c.title << ": " << step.net;
            EXPECT_EQ(renamed, step.renamed) << c.title << ": " << step.net;
            EXPECT_TRUE(NodeNameParses(step.node)) << step.node;
        }
    }
}

TEST(NodeNames, ManyNetsOfOneNodeNameTakeSuccessiveSuffixes)
{
    // These 19 marks make 361 different nets that all map to Q__. The first keeps that name, the
    // second becomes Q___2 and the last Q___361.
    const std::string marks = "!#$%&*+-./:<=>?@^|~";
    CNodeNamer namer;
    int count = 0;
    for (const char a : marks)
        for (const char b : marks) {
            ++count;
            const std::string expected = count == 1 ? "Q__" : "Q___" + std::to_string(count);
            ASSERT_EQ(namer.NodeOf(std::string("Q") + a + b), expected) << count;
        }
}

TEST(NodeNames, RandomNetsAsThePlainRuleNamesThem)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 random(seed);
        CNodeNamer namer;
        // Half the runs start with room for every net, half grow as they go.
        if (seed % 2)
            namer.Reserve(3000);
        ReferenceNodeNamer expected;
        for (int i = 0; i < 3000; ++i) {
            // Both namers see the same nets in the same order. The first difference ends the test,
            // since later names depend on earlier ones.
            const std::string net = RandomNetName(random);
            bool renamed = false;
            bool expectedRenamed = false;
            const std::string node = namer.NodeOf(net, &renamed);
            ASSERT_EQ(node, expected.NodeOf(net, expectedRenamed)) << "seed " << seed << ", net " << i << " " << net;
            ASSERT_EQ(renamed, expectedRenamed) << "seed " << seed << ", net " << i << " " << net;
        }
    }
}

TEST(NodeNames, RenamedNetIsReportedOnce)
{
    edif_test::ImportRun run("");
    EdifDesign design("main");
    EXPECT_EQ(design.NodeOfNet("CLK-IN", run.analyser), "CLK_IN");
    EXPECT_EQ(design.NodeOfNet("CLK_IN", run.analyser), "CLK_IN_2");
    // The same net in another case: it gets its node again without a second message.
    EXPECT_EQ(design.NodeOfNet("clk_in", run.analyser), "CLK_IN_2");
    ASSERT_EQ(run.context.processor.Ids(), std::vector<unsigned int>{IDS_EDIF_NET_RENAMED});
    EXPECT_EQ(run.context.processor.entries[0].text,
              "Net 'CLK_IN' is connected to node 'CLK_IN_2': another net already has its node name");
    EXPECT_EQ(run.context.processor.GetWarningCount(), 1);
    EXPECT_EQ(run.context.processor.GetErrorCount(), 0);
    // Another design names its nets afresh.
    EdifDesign other("SUB");
    EXPECT_EQ(other.NodeOfNet("CLK_IN", run.analyser), "CLK_IN");
}
