/*
 * Checks both directions for a statement that uses a submodel: composing its text from fields, and
 * reading the edit data back from a parsed statement. The first test feeds the composer hand-made
 * fields. The second parses a small problem, takes the connections and values of two uses, and
 * composes the first one again, which ties the two directions together.
 */
#include "vexdesk/statements/SubmodelComposer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/Parser.h"
#include "language/ParseResults.h"

namespace {

using namespace vexdesk;

TEST(SubmodelComposer, StatementParts)
{
    // Values pair with these formals by index and are compared with the defaults as text. In the
    // first case "10" differs from the GAIN default "1" and is written, while "10" for R equals
    // its default and is left out.
    const std::vector<SubmodelFormal> gain = {{"GAIN", "1"}, {"R", "10"}};
    struct Case {
        const char* what;
        SubmodelUseFields fields;
        std::string expected;
    } cases[] = {
        {"everything", {"X1", "amp", {"in", "out", "0"}, "", {"10", "10"}, gain}, "X1 > @amp in,out,0 / GAIN=10;"},
        {"no poles, nothing changed", {"", "filter", {}, "", {}, {}}, "@filter;"},
        {"an empty node keeps its comma", {"", "sub", {"a", "", "c"}, "", {}, {}}, "@sub a,,c;"},
        {"a value equal to its default is not written; 10.0 differs from 10",
         {"", "amp", {}, "", {"1", "10.0"}, gain},
         "@amp / R=10.0;"},
        {"an empty value is not written", {"", "amp", {}, "", {"", ""}, gain}, "@amp;"},
        {"a catalogue reference alone", {"Q1", "npn", {"c", "b", "e"}, "bjts.BC547B", {}, {}},
         "Q1 > @npn c,b,e / &bjts.BC547B;"},
        {"catalogue and values", {"", "amp", {}, "parts.A", {"2", "10"}, gain}, "@amp / &parts.A,GAIN=2;"},
        {"values of a submodel not found are not written", {"", "gone", {"a"}, "", {"2"}, {}}, "@gone a;"},
        {"no submodel selected", {"X1", "", {}, "", {}, {}}, "X1 > @;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposeSubmodelUse(c.fields), c.expected) << c.what;
}

struct Parsed {
    explicit Parsed(const std::string& text) : problem(ParseProblemText(text, "uses.prb")) { problem->AddRef(); }
    ~Parsed()
    {
        // The reference taken in the constructor is given back last, after SafeDelete, so the
        // object is not touched once it may be gone. The system returned by System() belongs to
        // the problem and must not be used after this.
        problem->SafeDelete();
        problem->Release();
    }
    CSystemInfo& System() const { return *problem->system; }
    CProblemInfo* problem;
};

// AMP has three pins and two parameters, the slash separating them. X1 gives R by name and
// connects two pins; X2 gives both values by position and connects one, so the test meets both
// forms and short connection lists.
const char* const kUses =
    "*SYSTEM;\r\n"
    "DEFMAC AMP in, :: input\r\n"
    "           I.out, :: output branch\r\n"
    "           ref / :: reference\r\n"
    "           GAIN = 1, :: gain\r\n"
    "           R = 10; :: load\r\n"
    "R1 in, out = R;\r\n"
    "EO@;\r\n"
    "E1 a = 1;\r\n"
    "R2 a, b = 1;\r\n"
    "X1 > @AMP a, R2 / R = 22;\r\n"
    "X2 > @AMP a / 3, 4;\r\n"
    "*END;\r\n";

TEST(SubmodelComposer, EditDataFromParsedStatements)
{
    const Parsed parsed(kUses);
    CSystemInfo& system = parsed.System();
    ASSERT_EQ(system.GetFatalCount(), 0) << system.GetMessageText(0);
    ASSERT_EQ(system.instances.size(), 2u);

    const SubmodelUseEditData named = EditDataOf(system, *system.instances[0]);
    EXPECT_EQ(named.instanceName, "X1");
    EXPECT_EQ(named.submodel, "AMP");
    EXPECT_EQ(named.connections, (std::vector<std::string>{"a", "R2"}));
    EXPECT_EQ(EditedNode(named, 2), "");
    // X1 does not mention GAIN, so the default passed in comes back; R was given as 22 and wins
    // over its default.
    EXPECT_EQ(EditedValue(named, 0, "1"), "1");
    EXPECT_EQ(EditedValue(named, 1, "10"), "22");

    // Values by position pair with the formals in order; a shorter list of
    // connections leaves the rest empty.
    const SubmodelUseEditData positional = EditDataOf(system, *system.instances[1]);
    EXPECT_EQ(EditedNode(positional, 0), "a");
    EXPECT_EQ(EditedNode(positional, 1), "");
    EXPECT_EQ(EditedValue(positional, 0, "1"), "3");
    EXPECT_EQ(EditedValue(positional, 1, "10"), "4");

    const CSystemInfo* amp = system.FindSubmodel("amp");
    ASSERT_NE(amp, nullptr);
    const std::vector<SubmodelFormal> formals = FormalsOf(*amp);
    ASSERT_EQ(formals.size(), 2u);
    EXPECT_EQ(formals[1].name, "R");
    EXPECT_EQ(formals[1].defaultText, "10");
    ASSERT_EQ(amp->pins.size(), 3u);
    EXPECT_TRUE(amp->pins[1]->isBranch);

    // The edited statement composes back as it was written by name.
    SubmodelUseFields fields{named.instanceName, named.submodel, named.connections, named.catalog, {}, formals};
    // The values must be added in the order of the formals, because the composer matches them by
    // index. GAIN comes out as its default "1" and is dropped again, which leaves R=22.
    for (std::size_t i = 0; i < formals.size(); ++i)
        fields.values.push_back(EditedValue(named, static_cast<int>(i), formals[i].defaultText));
    EXPECT_EQ(ComposeSubmodelUse(fields), "X1 > @AMP a,R2 / R=22;");
}

}  // namespace
