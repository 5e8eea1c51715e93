/*
 * Drives the two-way mapping between names in source text and symbol references, plus the
 * descriptions shown for such references. A fixture assembles a small system by hand, without
 * running a parser, and most tests walk a table of rows through one lookup. The indices in the
 * tables are places in the fixture's lists, so a change in the order of its pushes shifts the
 * expected results. Lookup errors are appended to the message list of the system passed as the
 * last argument, which is why the loops clear that list before a row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "language/ParseResults.h"
#include "language/ParserNames.h"

namespace {

// An offset past the fixture's declarations, so a row using it can't fail the check that a name is
// declared before it is used.
constexpr int All = INT_MAX;

// Hands the new record to the list and returns it as well, so a caller can set one more field in
// the same statement. Nothing here deletes the record. Without a position it keeps a default one,
// which suits names whose declaration order doesn't matter.
template <class Record>
Record* Add(qor_utils::pointer_array<Record>& list, const char* name, TextPosition position = {})
{
    auto* record = new Record;
    record->name = name;
    record->position = position;
    list.push_back(record);
    return record;
}

// The parent is an index into the instance tree, with -1 for the root. Entries must therefore be
// pushed in the order that makes these indices right.
InstanceTreeEntry* TreeEntry(const char* instance, const char* submodel, int parent)
{
    auto* entry = new InstanceTreeEntry;
    entry->instanceName = instance;
    entry->submodelName = submodel;
    entry->parent = parent;
    return entry;
}

// main: the items below; instance sub1 of SUBA (declared at 500-520), which
// holds instance sub2 of SUBB.
class NamesTest : public testing::Test {
protected:
    // The push order fixes the expected indices: p1 is pin 0 and br is pin 1, so "I.br" must give
    // {skBranchThrough, 1}. New items belong at the end of their list, or the tables need new
    // numbers.
    NamesTest() : system(new CSystemInfo("main"))
    {
        CSystemInfo& s = *system;
        Add(s.pins, "p1")->comment = "Input $pin$::: more";
        Add(s.pins, "br")->isBranch = true;
        // The same name is given to a node below, which is what makes a plain "amb" ambiguous.
        Add(s.pins, "amb");
        Add(s.formalParameters, "fp")->comment = "gain";
        Add(s.nodes, "n1");
        // A node whose name is a number, needed for the rows where GetSymbolName puts "V." in
        // front of it.
        Add(s.nodes, "1");
        Add(s.nodes, "amb");
        // The first two numbers of a position are its start and end offsets, which the order rows
        // depend on: R1 is refused at 209 and accepted at 210.
        Add(s.elements, "R1", {200, 210, 5, 0})->type = etR;
        Add(s.elements, "C1", {300, 310, 6, 0})->type = etC;
        Add(s.blocks, "BT1", {50, 60, 2, 0})->type = btBT;
        Add(s.blocks, "BS1", {400, 410, 7, 0})->type = btBS;
        // An equation held as a block. It takes block index 2, which CheckSymbolReferenceKind has
        // to refuse.
        Add(s.blocks, "#equ", {420, 430, 8, 0})->isEquation = true;
        Add(s.couplings, "K1", {800, 810, 9, 0});
        Add(s.definitions, "d1", {100, 110, 3, 0});
        Add(s.events, "ev", {600, 610, 10, 0});
        Add(s.intervals, "iv", {620, 630, 11, 0});
        Add(s.functions, "f1", {700, 710, 12, 0})->type = 26;
        Add(s.operatorFunctions, "of1");
        Add(s.instances, "sub1", {500, 520, 9, 0})->submodelName = "SUBA";
        // The place in this tree is the instance member of a SymbolRef: 0 is the main system, 1 is
        // sub1 and 2 is sub2 inside sub1.
        s.instanceTree.push_back(TreeEntry("#main", "", -1));
        s.instanceTree.push_back(TreeEntry("sub1", "SUBA", 0));
        s.instanceTree.push_back(TreeEntry("sub2", "SUBB", 1));

        // Indices start again from zero in a submodel, so "sub1.m" is node 0 of instance 1 while
        // "n1" is node 0 of instance 0.
        auto* subA = new CSystemInfo("SUBA");
        Add(subA->nodes, "m");
        Add(subA->nodes, "1");
        Add(subA->definitions, "pd", {10, 20, 2, 0})->comment = "inner";
        Add(subA->instances, "sub2", {30, 40, 3, 0})->submodelName = "SUBB";
        auto* subB = new CSystemInfo("SUBB");
        Add(subB->nodes, "k");
        Add(subB->pins, "q")->comment = "deep";
        // SUBB is local to SUBA and unknown to main, so "sub1.sub2.k" resolves only if the search
        // for SUBB goes through SUBA.
        subA->localSubmodels.push_back(subB);
        s.localSubmodels.push_back(subA);

        auto* description = new ItemDescription;
        // Tied to the through variable of pin 1, not to skBranch, to show that a branch borrows
        // this text.
        description->ref = SymbolRef(skBranchThrough, 1);
        description->text = "described branch";
        s.itemDescriptions.push_back(description);
    }

    // The fixture takes no reference of its own, so the request frees the system at once, with the
    // local submodels it owns.
    ~NamesTest() override { system->SafeDelete(); }

    CSystemInfo* system;
};

// The outcome a row demands. A default ref stands for a name that did not resolve.
struct Expected {
    SymbolRef ref;
    int code;                 // -1: no message
    const char* text = "";    // message text when not empty
};

// Compares the message list with one row's outcome. A negative code demands an empty list, any
// other code exactly one message at the given position. The size check is an ASSERT because it
// leaves the function on failure, before messages[0] is read.
void CheckMessages(const CSystemInfo& system, const Expected& expected, const TextPosition& position)
{
    if (expected.code < 0) {
        EXPECT_TRUE(system.messages.empty());
        return;
    }
    ASSERT_EQ(system.messages.size(), 1u);
    EXPECT_EQ(system.messages[0].code, expected.code);
    EXPECT_EQ(system.messages[0].position, position);
    // Rows without a text, such as "I.0", check just the code and the position.
    if (*expected.text) {
        EXPECT_EQ(system.messages[0].text, expected.text);
    }
}

}  // namespace

TEST_F(NamesTest, ResolveVariable)
{
    struct Case {
        const char* text;
        // Where the reference stands in the source. It is compared with the positions of the
        // declarations, not with the position put into a message.
        int offset;
        Expected expected;
    };
    // In a resolved ref the members are kind, index, instance and a further number: "BT1.x3" gives
    // block 0, instance 0, state 3. Prefixes and names match in either case. The element class
    // decides what may come before a declaration: for R1 at 150 "I.R1" passes and "V.R1" is
    // refused, while for C1 it is the other way round.
    const Case cases[] = {
        // Nodes, the reference node and the globals.
        {"n1", All, {{skNode, 0}, -1}},
        {"V.n1", All, {{skNode, 0}, -1}},
        {"vd.N1", All, {{skNodeDiff, 0}, -1}},
        {"MOD.n1", All, {{skNodeMod, 0}, -1}},
        {"IM.n1", All, {{skNodeIm, 0}, -1}},
        {"BS.n1", All, {{skBsNode, 0}, -1}},
        {"I.n1", All, {{}, 15, "Invalid prefix used"}},
        {"0", All, {{skReference, 0}, -1}},
        {"VD.0", All, {{skReference, 0}, -1}},
        {"I.0", All, {{}, 15}},
        {"time", All, {{skTime, 0}, -1}},
        {"FREQ", All, {{skFrequency, 0}, -1}},
        {"Temp", All, {{skTemperature, 0}, -1}},
        {"V.time", All, {{}, 15}},
        // Pins and formal parameters.
        {"p1", All, {{skPole, 0}, -1}},
        {"V.p1", All, {{skPole, 0}, -1}},
        {"VD.p1", All, {{skPoleDiff, 0}, -1}},
        {"I.p1", All, {{}, 15}},
        {"br", All, {{skBranch, 1}, -1}},
        {"I.br", All, {{skBranchThrough, 1}, -1}},
        {"ID.br", All, {{skBranchThroughDiff, 1}, -1}},
        {"V.br", All, {{}, 15}},
        {"fp", All, {{skFormalParameter, 0}, -1}},
        // Elements of class Z (R1) and class Y (C1).
        {"R1", All, {{skElement, 0}, -1}},
        {"V.R1", All, {{skElementAcross, 0}, -1}},
        {"I.R1", All, {{skElementThrough, 0}, -1}},
        {"VD.R1", All, {{}, 21, "class Y element expected"}},
        {"ID.R1", All, {{skElementThroughDiff, 0}, -1}},
        {"E.R1", All, {{skSourceE, 0}, -1}},
        {"J.R1", All, {{}, 21}},
        {"VD.C1", All, {{skElementAcrossDiff, 1}, -1}},
        {"ID.C1", All, {{}, 22, "class Z element expected"}},
        {"E.C1", All, {{}, 22}},
        {"J.C1", All, {{skSourceJ, 1}, -1}},
        {"MOD.V.R1", All, {{skElementAcrossMod, 0}, -1}},
        {"IM.I.R1", All, {{skElementThroughIm, 0}, -1}},
        {"deg.i.C1", All, {{skElementThroughDeg, 1}, -1}},
        {"MOD.R1", All, {{}, 15}},
        // Other items.
        {"K1", All, {{skCoupling, 0}, -1}},
        {"BS1", All, {{skBlock, 1}, -1}},
        {"d1", All, {{skDefinition, 0}, -1}},
        {"ev", All, {{skEvent, 0}, -1}},
        {"iv", All, {{skInterval, 0}, -1}},
        {"sub1", All, {{skInstance, 0}, -1}},
        {"V.d1", All, {{}, 15}},
        {"!xall", All, {{skXAll, 0}, -1}},
        {"!XMAX", All, {{skXMax, 0}, -1}},
        // BT state variables.
        {"BT1.x3", All, {{skBtState, 0, 0, 3}, -1}},
        {"bt1.X12", All, {{skBtState, 0, 0, 12}, -1}},
        {"BT1.y", All, {{}, 26, "BT block state variables must be denoted by identifiers x0, x1, ..."}},
        {"BT1.x", All, {{}, 26}},
        // Instance paths.
        {"sub1.m", All, {{skNode, 0, 1}, -1}},
        {"SUB1.sub2.k", All, {{skNode, 0, 2}, -1}},
        {"V.sub1.m", All, {{skNode, 0, 1}, -1}},
        {"sub1.sub2.q", All, {{skPole, 0, 2}, -1}},
        {"sub9.n", All, {{}, 9, "Submodel 'sub9' has not been defined"}},
        {"sub1.sub9.k", All, {{}, 9, "Submodel 'sub9' has not been defined"}},
        // Ambiguous and unknown names.
        {"amb", All, {{skAmbiguous, 0}, 72, "Ambiguous identifier reference"}},
        {"nothing", All, {{}, 7, "Identifier 'nothing' has not been defined"}},
        // Order: definitions and elements count from the end of their
        // statement, blocks, instances, events and intervals from its start.
        {"d1", 50, {{}, 45, "Reference to the identifier 'd1' precedes its specification"}},
        {"d1", 105, {{}, 45}},
        {"d1", 110, {{skDefinition, 0}, -1}},
        {"R1", 150, {{}, 45}},
        {"R1", 209, {{}, 45}},
        {"R1", 210, {{skElement, 0}, -1}},
        {"V.R1", 150, {{}, 45}},
        {"I.R1", 150, {{skElementThrough, 0}, -1}},
        {"V.C1", 150, {{skElementAcross, 1}, -1}},
        {"I.C1", 150, {{}, 45}},
        {"BS1", 400, {{}, 45}},
        {"BS1", 401, {{skBlock, 1}, -1}},
        {"sub1", 400, {{}, 45}},
        {"ev", 600, {{}, 45}},
        {"iv", 621, {{skInterval, 0}, -1}},
        {"K1", 0, {{skCoupling, 0}, -1}},
        {"n1", 0, {{skNode, 0}, -1}},
        // Inside an instance: nothing but nodes and pins before its declaration.
        {"sub1.pd", 450, {{}, 45}},
        {"sub1.pd", 600, {{skDefinition, 0, 1}, -1}},
        {"sub1.m", 450, {{skNode, 0, 1}, -1}},
    };
    // Chosen apart from the offsets in the table, so the check proves that messages carry this
    // position and not one derived from the offset.
    const TextPosition at(1000, 1004, 20, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.offset);
        // Without this, a message from an earlier row would break the size check of the next one.
        system->messages.clear();
        // The system appears twice: it is searched for the name, and as the last argument it
        // receives the errors.
        EXPECT_EQ(system->ResolveVariable(c.text, c.offset, at, system), c.expected.ref);
        CheckMessages(*system, c.expected, at);
    }
}

// With a null last argument a failed lookup still returns a default ref, and nothing reaches the
// searched system's own message list.
TEST_F(NamesTest, ResolveVariableWithoutErrorProcessorReportsNothing)
{
    EXPECT_EQ(system->ResolveVariable("VD.R1", All, {}, nullptr), SymbolRef());
    EXPECT_EQ(system->ResolveVariable("sub9.x", All, {}, nullptr), SymbolRef());
    EXPECT_TRUE(system->messages.empty());
}

// Built-in functions answer with their index in the built-in table, user functions with their
// index in the system's list. The order rule differs from that for blocks: f1, declared at
// 700-710, is accepted at 700, its very start, whereas BS1 is refused at its start, 400.
TEST_F(NamesTest, LookupFunction)
{
    struct Case {
        const char* text;
        int offset;
        Expected expected;
    };
    const Case cases[] = {
        {"sin", All, {{skBuiltinFunction, 0}, -1}},
        {"Atan2", All, {{skBuiltinFunction, 7}, -1}},
        {"NORMAL", All, {{skBuiltinFunction, 30}, -1}},
        {"f1", All, {{skUserFunction, 0}, -1}},
        {"F1", 700, {{skUserFunction, 0}, -1}},
        {"f1", 650, {{}, 45, "Reference to the identifier 'f1' precedes its specification"}},
        {"V.f1", All, {{}, 15}},
        {"nofun", All, {{}, 8, "Function 'nofun' has not been defined"}},
        {"sub9.f", All, {{}, 9}},
    };
    const TextPosition at(5, 7, 1, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        system->messages.clear();
        EXPECT_EQ(system->LookupFunction(c.text, c.offset, at, system), c.expected.ref);
        CheckMessages(*system, c.expected, at);
    }
}

// The prefix selects the kind while the index stays that of the function. No offset is passed, so
// declaration order plays no part. An unknown prefix such as "X" and a known but unsuitable one
// such as "V" get the same code, 15.
TEST_F(NamesTest, ResolveOperatorFunctionRef)
{
    struct Case {
        const char* text;
        Expected expected;
    };
    const Case cases[] = {
        {"of1", {{skOperatorFunction, 0}, -1}},
        {"STEP.of1", {{skOperatorFunctionStep, 0}, -1}},
        {"mod.OF1", {{skOperatorFunctionMod, 0}, -1}},
        {"IM.of1", {{skOperatorFunctionIm, 0}, -1}},
        {"DEL.of1", {{skOperatorFunctionDel, 0}, -1}},
        {"SLO.of1", {{skOperatorFunctionSlo, 0}, -1}},
        {"V.of1", {{}, 15}},
        {"X.of1", {{}, 15}},
        {"nof", {{}, 8, "Function 'nof' has not been defined"}},
    };
    const TextPosition at(5, 7, 1, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        system->messages.clear();
        EXPECT_EQ(ResolveOperatorFunctionRef(*system, c.text, at, system), c.expected.ref);
        CheckMessages(*system, c.expected, at);
    }
}

// Turns a reference into a name and, where marked, resolves that name again to get the same
// reference. The flag adds "V." to a numeric node of the main system, giving "V.1", but not inside
// an instance, where the name stays "sub1.1". Function names are not marked, since they belong to
// other lookups, nor is skOne, whose "1" would find the node of that name.
TEST_F(NamesTest, SymbolNamesResolveBackToTheirReference)
{
    struct Case {
        SymbolRef ref;
        bool prefixNumericNodes;
        const char* name;
        bool resolvesBack;
    };
    const Case cases[] = {
        {{skNode, 1}, true, "V.1", true},
        {{skNode, 1}, false, "1", true},
        {{skNode, 1, 1}, true, "sub1.1", true},
        {{skNode, 0}, true, "n1", true},
        {{skReference, 0}, true, "V.0", true},
        {{skReference, 0}, false, "0", true},
        {{skNodeDiff, 0}, false, "VD.n1", true},
        {{skNodeRad, 0}, false, "RAD.n1", true},
        {{skBsNode, 0}, false, "BS.n1", true},
        {{skElementAcross, 0}, false, "V.R1", true},
        {{skElementAcrossMod, 0}, false, "MOD.V.R1", true},
        {{skElementThroughIm, 0}, false, "IM.I.R1", true},
        {{skSourceJ, 1}, false, "J.C1", true},
        {{skBtState, 0, 0, 3}, false, "BT1.x3", true},
        {{skBranchThrough, 1}, false, "I.br", true},
        {{skPoleDiff, 0, 2}, false, "VD.sub1.sub2.q", true},
        {{skNode, 0, 2}, false, "sub1.sub2.k", true},
        {{skDefinition, 0, 1}, false, "sub1.pd", true},
        {{skTime, 0}, false, "time", true},
        {{skXAll, 0}, false, "!XALL", true},
        {{skBuiltinFunction, 7}, false, "ATAN2", false},
        {{skUserFunction, 0}, false, "f1", false},
        {{skOperatorFunctionStep, 0}, false, "STEP.of1", false},
        {{skInputInit, 0}, false, "INIT", false},
        {{skOne, 0}, false, "1", false},
        {{skInputStep, 0}, false, "?", false},
        {{skElement, 99}, false, "?", false},
        {{skNode, 0, 7}, false, "?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument is the answer for references that can't be named, such as element 99,
        // instance 7 or the kind skInputStep.
        const std::string name = system->GetSymbolName(c.ref, c.prefixNumericNodes, "?");
        EXPECT_EQ(name, c.name);
        if (c.resolvesBack) {
            EXPECT_EQ(system->ResolveVariable(name, All, {}, nullptr), c.ref);
        }
    }
}

// Descriptions come from the comments of the items: "$" signs are dropped and the text ends at
// ":::", so "Input $pin$::: more" becomes "Input pin". For nested items the instances follow from
// the inside out, as in "deep of sub2 of sub1". An item without a comment gives an empty text with
// no instance part.
TEST_F(NamesTest, SymbolDescriptions)
{
    struct Case {
        SymbolRef ref;
        const char* description;
    };
    const Case cases[] = {
        {{skPole, 0}, "Input pin"},
        {{skBranch, 1}, "described branch"},  // a branch is described by its through variable
        {{skFormalParameter, 0}, "gain"},
        {{skDefinition, 0, 1}, "inner of sub1"},
        {{skPole, 0, 2}, "deep of sub2 of sub1"},
        {{skNode, 0, 2}, ""},
        {{skElement, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        EXPECT_EQ(system->GetSymbolDescription(c.ref), c.description);
    }
}

// The lookups stand between the changes on purpose: an answer remembered from one of them must not
// outlive a change to the list.
TEST_F(NamesTest, DescriptionsFollowTheirList)
{
    // The first description of a reference wins; one appended after a
    // lookup is found; one replaced in the list is no longer.
    auto describe = [](SymbolRef ref, const char* text) {
        auto* description = new ItemDescription;
        description->ref = ref;
        description->text = text;
        return description;
    };
    system->itemDescriptions.push_back(describe(SymbolRef(skBranchThrough, 1), "second"));
    EXPECT_EQ(system->GetSymbolDescription({skBranch, 1}), "described branch");
    // This empty answer must not stick once a description for the same reference is appended.
    // Definition 7 need not exist, as the match is on the reference alone.
    EXPECT_EQ(system->GetSymbolDescription({skDefinition, 7}), "");
    system->itemDescriptions.push_back(describe(SymbolRef(skDefinition, 7), "late"));
    EXPECT_EQ(system->GetSymbolDescription({skDefinition, 7}), "late");
    system->itemDescriptions.erase(system->itemDescriptions.begin());
    EXPECT_EQ(system->GetSymbolDescription({skBranch, 1}), "second");
}

// Accepts elements, instances and ordinary blocks. The equation at block index 2 and the node are
// refused.
TEST_F(NamesTest, CheckSymbolReferenceKind)
{
    EXPECT_TRUE(CheckSymbolReferenceKind(*system, {skElement, 0}));
    EXPECT_TRUE(CheckSymbolReferenceKind(*system, {skInstance, 0}));
    EXPECT_TRUE(CheckSymbolReferenceKind(*system, {skBlock, 1}));
    EXPECT_FALSE(CheckSymbolReferenceKind(*system, {skBlock, 2}));  // "#equ"
    EXPECT_FALSE(CheckSymbolReferenceKind(*system, {skNode, 0}));
}

// 40000 is above 32767, the largest signed 16-bit value, so an instance index squeezed into such a
// type would come back changed. Both directions are checked, name to reference and back.
TEST(Names, InstanceIndicesBeyondSixteenBits)
{
    CSystemInfo* system = new CSystemInfo("main");
    auto* sub = new CSystemInfo("SUB");
    Add(sub->nodes, "m");
    system->localSubmodels.push_back(sub);
    system->instanceTree.push_back(TreeEntry("#main", "", -1));
    const int count = 40000;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "x" + std::to_string(i);
        Add(system->instances, name.c_str())->submodelName = "SUB";
        // The root takes index 0, so instance xi sits at tree index i and x40000 at index 40000.
        // The instances share one submodel.
        system->instanceTree.push_back(TreeEntry(name.c_str(), "SUB", 0));
    }
    const SymbolRef ref = system->ResolveVariable("x40000.m", All, {}, system);
    EXPECT_EQ(ref, SymbolRef(skNode, 0, count));
    EXPECT_EQ(system->GetSymbolName(ref, false, "?"), "x40000.m");
    EXPECT_TRUE(system->messages.empty());
    system->SafeDelete();
}
