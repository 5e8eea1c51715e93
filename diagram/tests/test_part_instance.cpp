// Part records of the netlist import: binding to elements, blocks and
// submodels, pins tied to nets, floating pins and the identifiers of a model.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "diagram/PartInstance.h"

namespace {

using namespace diagram;

// Keeps each reported message (id and filled text) and each submodel binding.
class InstanceImporter : public IPartImporter {
public:
    // Only records the call; no submodel is attached to the part. The joined text lets a test
    // check the arguments and the number of calls in one comparison.
    void EnsurePartSubmodel(PartInstance& part, const std::string& description, const std::string& folder,
                            bool newSubmodel) override
    {
        bindings.push_back(part.name + " " + description + " " + folder + (newSubmodel ? " new" : " old"));
    }
    // The stored template is filled through the returned formatter, after this function has
    // returned. The formatter keeps a pointer to the text, so the text must stay where it is.
    utils::Formatter ReportError(unsigned int id) override
    {
        ids.push_back(id);
        texts.push_back(utils::LoadStringResource(id));
        return utils::Formatter(&texts.back());
    }

    std::vector<unsigned int> ids;
    // A deque, because push_back leaves pointers to its existing elements valid. A vector could
    // move the texts when it grows, while a formatter still points to one of them.
    std::deque<std::string> texts;
    std::vector<std::string> bindings;
};

// Lists the pin names in their stored order, so that a test can check sorting as well as content.
std::vector<std::string> InstancePinNames(const PartInstance& part)
{
    std::vector<std::string> names;
    for (const PinNode& pin : part.pins)
        names.push_back(pin.pin);
    return names;
}

// Two-pin elements are cut or filled up with "?" to exactly two pins, with one message however
// many pins are missing. Blocks, including an empty type, need at least one pin. Pins are then
// sorted, except for submodels, whose order is kept. "#sub" is renamed to "@sub" without asking
// the importer for a submodel; a type that is "@sub" from the start does ask.
TEST(PartInstance, BindModelRepairsAndSortsPins)
{
    const struct {
        const char* type;
        std::vector<std::string> poles;
        const char* boundType;
        std::vector<std::string> pins;
        std::vector<unsigned int> ids;
    } cases[] = {
        {"R", {"1"}, "R", {"1", "?"}, {IDS_ELEMENT_NEEDS_TWO_PINS}},
        {"C", {}, "C", {"?", "?"}, {IDS_ELEMENT_NEEDS_TWO_PINS}},
        // The first two of the cell's order stay, then they are sorted.
        {"R", {"c", "b", "a"}, "R", {"b", "c"}, {IDS_ELEMENT_NEEDS_TWO_PINS}},
        {"fj", {"2", "1"}, "fj", {"1", "2"}, {}},
        {"BS", {}, "BS", {"?"}, {IDS_BLOCK_NEEDS_OUTPUT_PIN}},
        {"", {}, "", {"?"}, {IDS_BLOCK_NEEDS_OUTPUT_PIN}},
        // Byte order: upper case before "_" before lower case.
        {"BS", {"a", "_", "B"}, "BS", {"B", "_", "a"}, {}},
        {"SU", {"in2", "out", "in1"}, "SU", {"in1", "in2", "out"}, {}},
        // A local submodel keeps its pins in the cell's order.
        {"#sub", {"b", "a"}, "@sub", {"b", "a"}, {}},
        {"@sub", {"b", "a"}, "@sub", {"b", "a"}, {}},
    };
    for (const auto& c : cases) {
        InstanceImporter importer;
        PartInstance part("P1", c.type, "m");
        part.BindModel(importer, c.poles, "desc", "models", true);
        EXPECT_EQ(part.type, c.boundType) << c.type;
        EXPECT_EQ(InstancePinNames(part), c.pins) << c.type;
        EXPECT_EQ(importer.ids, c.ids) << c.type;
        for (const PinNode& pin : part.pins) {
            // A newly bound pin is tied to no net, which is written as "-", and has no pole number
            // yet.
            EXPECT_EQ(pin.node, "-") << c.type;
            EXPECT_EQ(pin.pole, -1) << c.type;
        }
        const bool submodel = std::string(c.type) == "@sub";
        EXPECT_EQ(importer.bindings, submodel ? std::vector<std::string>{"P1 desc models new"}
                                              : std::vector<std::string>{})
            << c.type;
    }

    // Too many pins give the same message as too few. These calls also check that the part's name
    // is filled into the text.
    InstanceImporter importer;
    PartInstance r("R1", "R", "1k");
    r.BindModel(importer, {"1", "2", "3"}, "", "", false);
    PartInstance block("B7", "BS", "");
    block.BindModel(importer, {}, "", "", false);
    EXPECT_EQ(importer.texts, (std::deque<std::string>{"Element 'R1' should have two pins",
                                                        "block 'B7' should have at least one pin (output)"}));
}

// Names are compared with regard to case, so "B" does not tie pin b, and an unknown name changes
// nothing. Of two pins with the same name, the first is tied again on a second call and the later
// one stays at "-".
TEST(PartInstance, SetPinNodeTiesTheFirstPinOfThatName)
{
    InstanceImporter importer;
    PartInstance part("X1", "#sub", "");
    part.BindModel(importer, {"a", "b", "a"}, "", "", false);
    part.SetPinNode("n1", "a");
    part.SetPinNode("n2", "B");
    part.SetPinNode("n3", "zz");
    EXPECT_EQ(JoinPairSeconds(part.pins, ","), "n1,-,-");
    part.SetPinNode("n4", "a");
    part.SetPinNode("n5", "b");
    EXPECT_EQ(JoinPairSeconds(part.pins, ","), "n4,n5,-");
}

// Pins still at "-" are tied to node 0. In block types, \1, \2 and so on are then replaced by the
// node of the pin at that place, counted from 1 in stored order.
TEST(PartInstance, ConnectFloatingPins)
{
    {
        // The added pin goes to the reference node without a message.
        InstanceImporter importer;
        PartInstance part("R1", "R", "10k");
        part.BindModel(importer, {"1"}, "", "", false);
        part.SetPinNode("5", "1");
        part.ConnectFloatingPins(importer);
        EXPECT_EQ(JoinPairSeconds(part.pins, " "), "5 0");
        EXPECT_EQ(importer.ids, (std::vector<unsigned int>{IDS_ELEMENT_NEEDS_TWO_PINS}));
        EXPECT_EQ(part.model, "10k");
    }
    {
        InstanceImporter importer;
        PartInstance part("B1", "BS", R"(\1+\2+\3)");
        part.BindModel(importer, {"in", "out", "x"}, "", "", false);
        part.SetPinNode("5", "in");
        part.SetPinNode("out", "out");
        part.ConnectFloatingPins(importer);
        // The floating pin reads the node it is tied to.
        EXPECT_EQ(part.model, "V.5+out+V.0");
        EXPECT_EQ(JoinPairSeconds(part.pins, ","), "5,out,0");
        ASSERT_EQ(importer.texts.size(), 1u);
        EXPECT_EQ(importer.texts[0], "Pin 'x' of part 'B1' is not connected, it will be connected to the reference node");
        // The model now contains out, yet it is not listed: names brought in by pin references do
        // not count as identifiers of the model.
        EXPECT_TRUE(part.identifiers.empty());
    }
    // Pin references are expanded for block types only.
    const struct {
        const char* type;
        const char* model;
    } cases[] = {
        {"bt", "out"}, {"BH", "out"}, {"BX", "out"}, {"R", R"(\2)"}, {"SU", R"(\2)"}, {"@sub", R"(\2)"},
    };
    for (const auto& c : cases) {
        InstanceImporter importer;
        PartInstance part("P", c.type, R"(\2)");
        // The pins are set directly, without BindModel, and both are tied, so no message is
        // expected.
        part.pins = {{"a", "in"}, {"b", "out"}};
        part.ConnectFloatingPins(importer);
        EXPECT_EQ(part.model, c.model) << c.type;
        EXPECT_TRUE(importer.ids.empty()) << c.type;
    }
}

// Accessor prefixes such as V., I. or mod. are skipped and the first name after them is taken, so
// mod.I.R1 gives R1. Without such a prefix the first name counts and the rest is dropped, as in
// X1.n. A plain name followed by "(" is a function and is left out, also with blanks in between.
TEST(PartInstance, IdentifiersOfTheModel)
{
    const struct {
        const char* model;
        std::vector<std::string> identifiers;
    } cases[] = {
        {"V.out+k", {"out", "k"}},
        {"sin(x)", {"x"}},
        {"sin (x) + cos\t(y)", {"x", "y"}},
        {"X1.n", {"X1"}},
        {"X1.n.m*2", {"X1"}},
        {"mod.I.R1 + db.out", {"R1", "out"}},
        // A dotted name followed by "(" is still a use.
        {"V.X1.f(2)", {"X1"}},
        {"VD.D1 - _a", {"D1", "_a"}},
        // Numbers with scale suffixes and exponents use no identifier.
        {"10k*R + 1.5e-3*x2", {"R", "x2"}},
        {R"(\1*\2 + gain)", {"gain"}},
        {"V.", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        InstanceImporter importer;
        PartInstance part("P", "R", c.model);
        // The identifiers are collected by this call, so it is needed even though the part has no
        // pins.
        part.ConnectFloatingPins(importer);
        EXPECT_EQ(part.identifiers, c.identifiers) << c.model;
    }
}

// The result is true when the name is a use of an identifier, and false for a plain function name
// or when nothing was read. The cursor ends after the name and any blanks behind it. At "+x" it
// does not move, so a caller that scans a text has to step over such characters itself.
TEST(PartInstance, ReadDottedIdentifierMovesTheCursor)
{
    const struct {
        const char* text;
        bool result;
        const char* out;
        const char* rest;
    } cases[] = {
        {"", false, "", ""},
        {"abc", true, "abc", ""},
        {"abc  + 1", true, "abc", "+ 1"},
        {"f (x)", false, "f", "(x)"},
        {"V.out)", true, "out", ")"},
        {"I.R1.x (", true, "R1", "("},
        {"V.(", false, "", "("},
        {"+x", false, "", "+x"},
    };
    for (const auto& c : cases) {
        // Starts with a value to show that the output is overwritten even when no name is found.
        std::string out = "old";
        const char* cursor = c.text;
        EXPECT_EQ(ReadDottedIdentifier(out, cursor), c.result) << c.text;
        EXPECT_EQ(out, c.out) << c.text;
        EXPECT_STREQ(cursor, c.rest) << c.text;
    }
}

TEST(PartInstance, JoinTexts)
{
    EXPECT_EQ(JoinStringsCopy({}, ", "), "");
    EXPECT_EQ(JoinStringsCopy({"a"}, ", "), "a");
    // An empty text keeps its place between two separators, so the number of fields is preserved.
    EXPECT_EQ(JoinStringsCopy({"a", "", "c"}, ", "), "a, , c");
    EXPECT_EQ(JoinPairSeconds({}, ","), "");
    // Only the node of each pin is joined; the pin name and the pole number 3 are ignored.
    EXPECT_EQ(JoinPairSeconds({{"p", "n1"}, {"q", "n2", 3}}, "-"), "n1-n2");
}

}  // namespace
