#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserNames.h"

namespace {

// Long enough that lookups go through the name index.
constexpr int Filler = static_cast<int>(NameIndexMinSize) + 8;

// n0, n1, ... then the given names.
void Fill(qor_utils::pointer_array<NodeRecord>& list, const std::vector<std::string>& names = {})
{
    for (int i = 0; i < Filler; ++i) {
        list.push_back(new NodeRecord);
        list.back()->name = "n" + std::to_string(i);
    }
    for (const std::string& name : names) {
        list.push_back(new NodeRecord);
        list.back()->name = name;
    }
}

int Scan(const qor_utils::pointer_array<NodeRecord>& list, const std::string& name)
{
    return FindNameNoCase(static_cast<const std::vector<NodeRecord*>&>(list), name);
}

}  // namespace

TEST(NameIndex, FirstMatchIgnoringCase)
{
    qor_utils::pointer_array<NodeRecord> list;
    Fill(list, {"Abc", "x_1", "aBC", "N3", "", "abcd"});
    const int abc = Filler;
    list.insert(list.begin() + abc + 1, nullptr);  // skipped like a missing record
    const struct {
        const char* name;
        int expected;
    } cases[] = {
        {"abc", abc}, {"ABC", abc}, {"X_1", abc + 2}, {"n3", 3}, {"N3", 3}, {"", abc + 5},
        {"abcd", abc + 6}, {"ab", -1}, {"abc ", -1}, {"x-1", -1}, {"n03", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindNameNoCase(list, c.name), c.expected);
        EXPECT_EQ(Scan(list, c.name), c.expected);
    }
    // Erasing the first of two equal names answers the other one.
    list.erase(list.begin() + abc);
    EXPECT_EQ(FindNameNoCase(list, "ABC"), abc + 2);
}

// The index grows in steps as appends arrive; every answer stays the scan's.
TEST(NameIndex, GrowsWithAppendsAndKeepsFirstMatches)
{
    qor_utils::pointer_array<NodeRecord> list;
    for (int i = 0; i < 3000; ++i) {
        list.push_back(new NodeRecord);
        // Every third name repeats an earlier one in another case.
        list.back()->name = i % 3 == 2 ? "NAME" + std::to_string(i / 3) : "name" + std::to_string(i);
        if (i % 97 != 0)
            continue;
        const std::vector<std::string> names = {"name0", "NAME1", "name" + std::to_string(i / 2), "none"};
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            EXPECT_EQ(FindNameNoCase(list, name), Scan(list, name));
        }
    }
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "Name" + std::to_string(i);
        ASSERT_EQ(FindNameNoCase(list, name), Scan(list, name)) << name;
    }
    EXPECT_EQ(FindNameNoCase(list, "name3000"), -1);
}

TEST(NameIndex, FollowsAppendsAndErasures)
{
    qor_utils::pointer_array<NodeRecord> list;
    Fill(list);
    EXPECT_EQ(FindNameNoCase(list, "late"), -1);

    // Appended after the index was built, also a second time under another case.
    list.push_back(new NodeRecord);
    list.back()->name = "Late";
    list.push_back(new NodeRecord);
    list.back()->name = "LATE";
    EXPECT_EQ(FindNameNoCase(list, "late"), Filler);

    // A dropped statement erases its records at the end; the same positions
    // then hold other names.
    list.erase(list.begin() + Filler, list.end());
    EXPECT_EQ(FindNameNoCase(list, "late"), -1);
    list.push_back(new NodeRecord);
    list.back()->name = "other";
    EXPECT_EQ(FindNameNoCase(list, "other"), Filler);
    EXPECT_EQ(FindNameNoCase(list, "late"), -1);
    list.pop_back();
    EXPECT_EQ(FindNameNoCase(list, "other"), -1);

    // Erasing or inserting in the middle moves the later records.
    list.erase(list.begin());
    EXPECT_EQ(FindNameNoCase(list, "n0"), -1);
    EXPECT_EQ(FindNameNoCase(list, "n5"), 4);
    auto* front = new NodeRecord;
    front->name = "front";
    list.insert(list.begin(), front);
    EXPECT_EQ(FindNameNoCase(list, "FRONT"), 0);
    EXPECT_EQ(FindNameNoCase(list, "n5"), 5);
    list.clear();
    EXPECT_EQ(FindNameNoCase(list, "n5"), -1);
}

TEST(NameIndex, RenamedRecords)
{
    qor_utils::pointer_array<NodeRecord> list;
    Fill(list, {"dup"});
    EXPECT_EQ(FindNameNoCase(list, "n2"), 2);

    // Announced: the index forgets the old name and learns the new one.
    list[2]->name = "fresh";
    list.touch();
    EXPECT_EQ(FindNameNoCase(list, "n2"), -1);
    EXPECT_EQ(FindNameNoCase(list, "FRESH"), 2);

    // Not announced: a hit that no longer matches falls back to the list.
    list[4]->name = "dup";
    EXPECT_EQ(FindNameNoCase(list, "n4"), -1);
    EXPECT_EQ(FindNameNoCase(list, "dup"), 4);
    list[4]->name = "n4";
    EXPECT_EQ(FindNameNoCase(list, "dup"), Filler);
}

TEST(NameIndex, SwappedAndMovedLists)
{
    qor_utils::pointer_array<NodeRecord> first;
    qor_utils::pointer_array<NodeRecord> second;
    Fill(first, {"onlyFirst"});
    Fill(second, {"onlySecond"});
    EXPECT_EQ(FindNameNoCase(first, "onlyfirst"), Filler);
    EXPECT_EQ(FindNameNoCase(second, "onlysecond"), Filler);

    first.swap(second);
    EXPECT_EQ(FindNameNoCase(first, "onlysecond"), Filler);
    EXPECT_EQ(FindNameNoCase(first, "onlyfirst"), -1);
    EXPECT_EQ(FindNameNoCase(second, "onlyfirst"), Filler);

    second = std::move(first);
    EXPECT_EQ(FindNameNoCase(second, "onlysecond"), Filler);
    EXPECT_EQ(FindNameNoCase(second, "onlyfirst"), -1);
    EXPECT_EQ(FindNameNoCase(first, "n1"), -1);  // NOLINT(bugprone-use-after-move)
}

// Nodes that a dropped statement created are erased again; the next statement
// that names them creates them anew.
TEST(NameIndex, ParserRollbackOfNodes)
{
    std::string text = "*SYSTEM;\n";
    for (int i = 0; i < Filler; ++i)
        text += "R" + std::to_string(i) + " n" + std::to_string(i) + " = 1;\n";
    text += "RX k1, k2 = 1 10;\nRY k2, n3 = 1;\nRZ K2, K1 = 2;\nD0 = 1;\n";
    for (int i = 1; i < Filler; ++i)
        text += "d" + std::to_string(i) + " = D" + std::to_string(i - 1) + " + 1;\n";
    text += "Last = d" + std::to_string(Filler - 1) + ";\n*END;\n";

    struct Deleter {
        void operator()(CProblemInfo* problem) const { problem->SafeDelete(); }
    };
    const std::unique_ptr<CProblemInfo, Deleter> problem(ParseProblemText(text, nullptr));
    ASSERT_TRUE(problem && problem->system);
    const CSystemInfo& system = *problem->system;
    ASSERT_EQ(system.messages.size(), 1u);  // the ';' missing after "1" in RX

    ASSERT_EQ(system.nodes.size(), static_cast<std::size_t>(Filler + 2));
    EXPECT_EQ(system.nodes[Filler]->name, "k2");
    EXPECT_EQ(system.nodes[Filler + 1]->name, "K1");
    ASSERT_EQ(system.elements.size(), static_cast<std::size_t>(Filler + 2));
    const ElementRecord& ry = *system.elements[Filler];
    const ElementRecord& rz = *system.elements[Filler + 1];
    EXPECT_EQ(ry.firstTerminal.ref, SymbolRef(skNode, Filler));
    EXPECT_EQ(ry.secondTerminal.ref, SymbolRef(skNode, 3));
    EXPECT_EQ(rz.firstTerminal.ref, SymbolRef(skNode, Filler));
    EXPECT_EQ(rz.secondTerminal.ref, SymbolRef(skNode, Filler + 1));

    // Each definition refers to the one before it, written in another case.
    ASSERT_EQ(system.definitions.size(), static_cast<std::size_t>(Filler + 1));
    for (int i = 1; i <= Filler; ++i) {
        const SourceValue& value = system.definitions[static_cast<std::size_t>(i)]->value;
        ASSERT_GE(value.expression, 0);
        SymbolRef used;
        for (const SymbolRef& node : system.code)
            if (node.kind == skDefinition && node.index == i - 1)
                used = node;
        EXPECT_EQ(used, SymbolRef(skDefinition, i - 1)) << i;
    }
}
