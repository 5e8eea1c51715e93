/*
 * Checks parse results as objects: when they are freed, what they record, and how systems, items
 * and commands are found in them. The results are built by hand, so offsets and indices in the
 * expectations can be traced to the set-up code. Lifetime rests on two things together, a
 * reference count and a delete request made with SafeDelete; an object goes once it has the
 * request and no references. The lookup and host tests depend on that rule too, because external
 * submodels and catalogues arrive with a reference added that the system gives back when it is
 * deleted. Problem commands are addressed by their index in the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/ParserHost.h"
#include "language/ResultFreeing.h"
#include "language/SectionCommands.h"
#include "utils/StringUtils.h"
#include "language/tests/ParserTestSupport.h"

namespace {

// A system that tells when it dies.
class TrackedSystem : public CSystemInfo {
public:
    // The flag belongs to the test and must outlive the object, since the destructor writes
    // through the pointer.
    TrackedSystem(const std::string& name, bool* destroyed) : CSystemInfo(name), m_destroyed(destroyed) {}
    ~TrackedSystem() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// The same device for catalogues, which a system holds by reference and does not own.
class TrackedCatalog : public CCatalog {
public:
    explicit TrackedCatalog(bool* destroyed) : CCatalog("cat", "cat.cat"), m_destroyed(destroyed) {}
    ~TrackedCatalog() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};

// The same device for commands. As a problem owns its commands, the flag also shows when the
// problem itself dies.
class TrackedCommand : public CSectionCommand {
public:
    TrackedCommand(CommandKind kind_, bool* destroyed) : CSectionCommand(kind_), m_destroyed(destroyed) {}
    ~TrackedCommand() override { *m_destroyed = true; }

private:
    bool* m_destroyed;
};


}  // namespace

// ---- Reference counting -----------------------------------------------------------------

TEST(ParseResultsLifetime, ResultStartsUnheldAndSafeDeleteFreesAtOnce)
{
    bool destroyed = false;
    auto* system = new TrackedSystem("sub", &destroyed);
    EXPECT_EQ(system->GetRefCount(), 0);
    // Nothing holds the object, so it is gone after this line and just the flag may be read.
    system->SafeDelete();
    EXPECT_TRUE(destroyed);
}

// The request is remembered while the count goes from 2 through 1 to 0, and the object is deleted
// at 0, not earlier.
TEST(ParseResultsLifetime, SafeDeleteWhileHeldLeavesItToTheLastRelease)
{
    bool destroyed = false;
    auto* system = new TrackedSystem("sub", &destroyed);
    system->AddRef();
    system->AddRef();
    system->SafeDelete();
    EXPECT_FALSE(destroyed);
    // Reading the object is still allowed here, because two references remain.
    EXPECT_TRUE(system->IsDeleteRequested());
    system->Release();
    EXPECT_FALSE(destroyed);
    system->Release();
    EXPECT_TRUE(destroyed);
}

// A count of zero alone frees nothing. This lets an owner such as a cache keep an object that
// nobody uses at the moment, until it calls SafeDelete.
TEST(ParseResultsLifetime, ReleaseWithoutDeleteRequestOnlyCounts)
{
    bool destroyed = false;
    auto* system = new TrackedSystem("sub", &destroyed);
    system->AddRef();
    system->Release();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(system->GetRefCount(), 0);
    system->SafeDelete();
    EXPECT_TRUE(destroyed);
}

// A system treats its parts in two ways: external submodels and catalogues get a reference back,
// local submodels are deleted with it.
TEST(ParseResultsLifetime, SystemReleasesHeldObjectsAndDeletesLocalSubmodels)
{
    bool externalDestroyed = false, localDestroyed = false, catalogDestroyed = false;
    auto* external = new TrackedSystem("ext", &externalDestroyed);
    auto* catalog = new TrackedCatalog(&catalogDestroyed);
    auto* system = new CSystemInfo("main");
    // A host answers with one reference added; its cache owns the object.
    external->AddRef();
    system->externalSubmodels.push_back(external);
    catalog->AddRef();
    system->catalogs.push_back(catalog);
    // No AddRef here, because the list owns its local submodels.
    system->localSubmodels.push_back(new TrackedSystem("local", &localDestroyed));

    external->SafeDelete();  // the cache lets go first
    EXPECT_FALSE(externalDestroyed);

    // Gives back the last reference to the external submodel, whose deletion was requested above,
    // so it dies now. The catalogue had no such request and stays alive with a count of 0.
    system->SafeDelete();
    EXPECT_TRUE(externalDestroyed);
    EXPECT_TRUE(localDestroyed);
    EXPECT_FALSE(catalogDestroyed);  // still owned by its cache
    EXPECT_EQ(catalog->GetRefCount(), 0);
    catalog->SafeDelete();
    EXPECT_TRUE(catalogDestroyed);
}

// A result is freed on another thread than its owner's: what it shares
// with other results is given back on the owner's thread first, however deep
// its local submodels nest, and whether anything holds a part of it is seen.
TEST(ParseResultsLifetime, SharedObjectsAreGivenBackBeforeTheResultIsFreedElsewhere)
{
    bool externalDestroyed = false, catalogDestroyed = false, innerDestroyed = false;
    auto* external = new TrackedSystem("ext", &externalDestroyed);
    auto* catalog = new TrackedCatalog(&catalogDestroyed);
    auto* system = new CSystemInfo("main");
    auto* local = new CSystemInfo("local");
    auto* inner = new TrackedSystem("inner", &innerDestroyed);
    system->localSubmodels.push_back(local);
    local->localSubmodels.push_back(inner);
    // The same external submodel is entered at the top and two levels down, which makes its count
    // 2. The count reaches 0 later only if both levels are visited.
    for (CSystemInfo* holder : {system, static_cast<CSystemInfo*>(inner)}) {
        external->AddRef();
        holder->externalSubmodels.push_back(external);
    }
    catalog->AddRef();
    local->catalogs.push_back(catalog);

    // The external submodel and the catalogue are referenced at this point, yet they don't count
    // as parts of the result.
    EXPECT_FALSE(IsAnyPartHeld(*system));
    // A reference to a submodel two levels down is enough to make the whole result count as held.
    inner->AddRef();
    EXPECT_TRUE(IsAnyPartHeld(*system));
    inner->Release();
    EXPECT_FALSE(IsAnyPartHeld(*system));

    // Has to run before the thread starts. It gives back the shared references and empties the
    // lists, so deleting the result on the other thread no longer touches a count that other
    // results share.
    ReleaseSharedObjects(*system);
    EXPECT_EQ(external->GetRefCount(), 0);
    EXPECT_EQ(catalog->GetRefCount(), 0);
    EXPECT_TRUE(inner->externalSubmodels.empty());
    EXPECT_FALSE(externalDestroyed);
    // The join ends the thread before the flags are read, so the reads can't race with the
    // destructors.
    std::thread([system] { system->SafeDelete(); }).join();
    EXPECT_TRUE(innerDestroyed);
    EXPECT_FALSE(externalDestroyed);  // its cache still owns it
    EXPECT_FALSE(catalogDestroyed);
    external->SafeDelete();
    catalog->SafeDelete();
    EXPECT_TRUE(externalDestroyed);
    EXPECT_TRUE(catalogDestroyed);
}

// A new problem creates its own system, named "#main", with a link back to the problem. Neither
// object starts out held.
TEST(ParseResultsLifetime, ProblemDeletesItsSystemUnlessHeld)
{
    auto* problem = new CProblemInfo;
    ASSERT_NE(problem->system, nullptr);
    EXPECT_EQ(problem->system->systemName, "#main");
    EXPECT_EQ(problem->system->problem, problem);
    EXPECT_EQ(problem->GetRefCount(), 0);

    CSystemInfo* system = problem->system;
    // Holds the system but not the problem, so the two part ways at the next call.
    system->AddRef();
    // The problem is deleted here and must not be touched again. Its system gets a delete request
    // and lives on until the reference is given back.
    problem->SafeDelete();
    // The held system outlives the problem without a dangling back link.
    EXPECT_EQ(system->problem, nullptr);
    EXPECT_TRUE(system->IsDeleteRequested());
    system->Release();  // deletes; a leak or double delete shows under sanitizers
}

// The holder takes references to the system and the problem when it is built, so a SafeDelete on
// the problem has to wait for the holder's end.
TEST(ParseResultsLifetime, InfoHolderKeepsBothAliveUntilItDies)
{
    auto* problem = new CProblemInfo;
    bool commandDestroyed = false;
    problem->AddCommand(new TrackedCommand(ckSectionTr, &commandDestroyed), true);
    auto* holder = new CInfoHolder(problem->system, problem);
    problem->SafeDelete();
    EXPECT_FALSE(commandDestroyed);
    // Nobody holds the holder, so it dies at once. That gives back its references and lets the
    // earlier request on the problem take effect, which frees the command.
    holder->SafeDelete();
    EXPECT_TRUE(commandDestroyed);
}

// ---- Messages ----------------------------------------------------------------------------

TEST(SystemInfoMessages, ReportErrorCountsByCodeRangeAndSetsFlags)
{
    // In a row, errors leaves out the fatal ones, although GetErrorCount includes them: code 76
    // has errors 0 and fatals 1, and GetErrorCount must answer 1.
    struct Row {
        MessageCode code;
        int warnings, errors, fatals, severity;
        bool warningFlag, errorFlag, fatalFlag;
    };
    // Samples from the three code ranges: 1 and 5 are warnings of severity 0, 7 and 74 errors of
    // severity 1, 76 and 95 fatal errors of severity 2.
    const Row rows[] = {
        {1, 1, 0, 0, 0, true, false, false},
        {5, 1, 0, 0, 0, true, false, false},
        {7, 0, 1, 0, 1, false, true, false},
        {74, 0, 1, 0, 1, false, true, false},
        {76, 0, 0, 1, 2, false, false, true},
        {95, 0, 0, 1, 2, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        CSystemInfo system("s");
        // The returned pointer leads to the text stored in the message. It starts as the template
        // for the code, with its placeholders unfilled.
        std::string* text = system.ReportError(row.code, Range(3, 7));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, GetMessageTemplate(row.code));
        EXPECT_EQ(system.GetWarningCount(), row.warnings);
        EXPECT_EQ(system.GetErrorCount(), row.errors + row.fatals);
        EXPECT_EQ(system.GetFatalCount(), row.fatals);
        EXPECT_EQ(system.HasWarnings(), row.warningFlag);
        EXPECT_EQ(system.HasNonFatalErrors(), row.errorFlag);
        EXPECT_EQ(system.HasFatalErrors(), row.fatalFlag);
        EXPECT_EQ(system.HasErrors(), row.errorFlag || row.fatalFlag);
        EXPECT_EQ(system.GetSeverity(0), row.severity);
        EXPECT_EQ(system.GetMessageCode(0), row.code);
        EXPECT_EQ(system.GetMessagePosition(0), Range(3, 7));
    }
}

// The formatter writes through the pointer that ReportError returns, so the list shows the filled
// text without another call. Each pointer is used up within its own statement, before the next
// message is added. The third text is left alone and keeps its "{}".
TEST(SystemInfoMessages, ReportedTextIsFilledInPlaceAndListedInOrder)
{
    CSystemInfo system("s");
    utils::Formatter(system.ReportError(7, Range(0, 1))).Arg("x1");
    utils::Formatter(system.ReportError(4, Range(2, 3))).Arg("n");
    system.ReportError(78, Range(4, 5));
    // One error (7), one warning (4) and one fatal error (78): GetErrorCount gives 2 because it
    // includes the fatal one, and the warning makes 3.
    EXPECT_EQ(system.GetErrorCount() + system.GetWarningCount(), 3);
    EXPECT_EQ(system.GetMessageText(0), "Identifier 'x1' has not been defined");
    EXPECT_EQ(system.GetMessageText(1),
              "The solved variable 'n' has been declared already, the repeated declaration is ignored");
    EXPECT_EQ(system.GetMessageText(2), "{} expected");
    EXPECT_TRUE(system.HasWarnings() && system.HasNonFatalErrors() && system.HasFatalErrors());
}

// With one message just index 0 is valid, so 1 is the first index past the end. Severity must
// answer -1 there, because 0 already means a warning.
TEST(SystemInfoMessages, QueriesOutsideTheListAnswerDefaults)
{
    CSystemInfo system("s");
    system.ReportError(7, Range(0, 1));
    for (int index : {-1, 1, 100}) {
        EXPECT_EQ(system.GetMessageText(index), "");
        EXPECT_EQ(system.GetSeverity(index), -1);
        EXPECT_EQ(system.GetMessageCode(index), -1);
        EXPECT_FALSE(system.GetMessagePosition(index).IsValid());
    }
}

// ---- Kinds and values ----------------------------------------------------------------------

TEST(SymbolKinds, DescriptionTableCoversEveryKind)
{
    // Negative, unused and very large kinds must give an empty string. A null pointer would fail
    // the comparison, as EXPECT_STREQ treats null and "" as different.
    const std::pair<int, const char*> rows[] = {
        {-1, ""},
        {0, ""},
        {3, "solved variable; node across variable"},
        {10, "imaginary part of node across variable"},
        {12, "reference node"},
        {17, "differentiated through variable of submodel branch"},
        {22, "differetiated element across variable"},
        {29, "imaginary part of element across variable"},
        {30, "modulus of element through variable"},
        {35, "imaginary part of element through variable"},
        {38, "BT block state variable"},
        {39, "evaluated variable; parameter"},
        {42, "global parameter - temperature"},
        {44, "interval"},
        {47, "built-in function"},
        {48, "user defined function"},
        {49, ""},
        {52, "submodel"},
        {71, ""},
        {72, ""},
        {73, ""},
        {74, ""},
        {100000, ""},
    };
    for (const auto& [kind, text] : rows) {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(GetSymbolKindDescription(kind), text);
        EXPECT_EQ(SymbolRef(kind, 0).GetKindDescription(), text);
    }
}

// An ambiguous result has a kind value of its own, but HasKind treats it as unresolved, just like
// a default reference. In the prefix table a double prefix such as "MOD.V" fills one slot.
TEST(SymbolKinds, HasKindAndPrefixTable)
{
    EXPECT_FALSE(SymbolRef().HasKind());
    EXPECT_FALSE(SymbolRef(skAmbiguous, 0).HasKind());
    EXPECT_TRUE(SymbolRef(skOperand, 0).HasKind());
    EXPECT_TRUE(SymbolRef(skSampleHold, 0).HasKind());
    EXPECT_STREQ(SymbolPrefixNames[15], "SLO");
    EXPECT_STREQ(SymbolPrefixNames[17], "MOD.V");
    EXPECT_STREQ(SymbolPrefixNames[28], "IM.I");
}

// 70000 is too large even for an unsigned 16-bit index, whose limit is 65535, and 40000 is too
// large for a signed one.
TEST(SymbolKinds, ReferencesHoldIndicesBeyondSixteenBits)
{
    const SymbolRef ref(skNode, 70000, 40000, 0);
    EXPECT_EQ(ref.index, 70000);
    EXPECT_EQ(ref.instance, 40000);
}

// A blank value has no expression (-1) and no position, and counts as constant until something
// says otherwise, while the other two flags start as false.
TEST(SourceValues, DefaultsAndCopiesKeepEveryFlag)
{
    const SourceValue blank;
    EXPECT_EQ(blank.expression, -1);
    EXPECT_FALSE(blank.position.IsValid());
    EXPECT_EQ(blank.value, UnsetValue);
    EXPECT_FALSE(blank.isNumeric);
    EXPECT_FALSE(blank.isSimple);
    EXPECT_TRUE(blank.isConstant);

    SourceValue value;
    value.text = "2*x";
    value.expression = 5;
    value.value = 2.5;
    // This flag and isConstant are set against their defaults, so a copy that left them out would
    // show.
    value.isNumeric = true;
    value.isSimple = false;
    value.isConstant = false;
    SourceValue copy(value);
    SourceValue assigned;
    // Assigned in a separate statement so that the assignment operator runs; an initialiser would
    // test the copy constructor again.
    assigned = value;
    for (const SourceValue* v : {&copy, &assigned}) {
        EXPECT_EQ(v->text, "2*x");
        EXPECT_EQ(v->expression, 5);
        EXPECT_EQ(v->value, 2.5);
        EXPECT_TRUE(v->isNumeric);
        EXPECT_FALSE(v->isSimple);
        EXPECT_FALSE(v->isConstant);
    }
}

// The list takes over the new values. Clear removes them but leaves the source text, so the two
// can be out of step afterwards.
TEST(SourceValues, ListClearKeepsTheText)
{
    SourceValueList list;
    list.text = "1, 2";
    list.items.push_back(new SourceValue);
    list.items.push_back(new SourceValue);
    list.Clear();
    EXPECT_TRUE(list.items.empty());
    EXPECT_EQ(list.text, "1, 2");
}

// The class decides which variables of an element may be named: ResolveVariable refuses "VD." on a
// class Z element and "ID." on a class Y one. A type added to the wrong class would change which
// names are accepted.
TEST(ItemRecords, ClassesAndDefaults)
{
    const int classZ[] = {etR, etL, etE, etOA, etS, etFE};
    const int classY[] = {etC, etG, etJ, etFJ};
    for (int type : classZ)
        EXPECT_TRUE(IsClassZElementType(type)) << type;
    for (int type : classY)
        EXPECT_FALSE(IsClassZElementType(type)) << type;

    FunctionRecord function;
    // An ASSERT, so the loop below runs on a list of the expected length. A new function record
    // already has its named values allocated, and code may use them without a null check.
    ASSERT_EQ(function.namedValues.size(), static_cast<size_t>(FunctionNamedValueCount));
    for (const SourceValue* value : function.namedValues)
        EXPECT_NE(value, nullptr);
    EXPECT_EQ(EventRecord().order.value, 0);
}

// ---- Summaries -------------------------------------------------------------------------------

TEST(ShortInfo, CopySummaryDetachesThroughTheGetters)
{
    CSystemInfo system("sub");
    system.path = "/m/sub.mod";
    system.SetName("A filter");
    system.title = "Filters";
    system.size = 120;
    // Gives the summary an error state to carry over. Code 7 is an error but not a fatal one, so
    // the two flags must differ in the copy.
    system.ReportError(7, Range(0, 1));
    // The summary is an object of its own on the heap, with a count of 0. The caller has to free
    // it with SafeDelete, whatever happens to the system.
    CShortInfo* summary = CShortInfo::CopySummary(system);
    EXPECT_TRUE(summary->IsSummaryOnly());
    EXPECT_FALSE(system.IsSummaryOnly());
    EXPECT_EQ(summary->GetPath(), "/m/sub.mod");
    EXPECT_EQ(summary->GetName(), "A filter");
    EXPECT_EQ(summary->GetTitle(), "Filters");
    EXPECT_TRUE(summary->HasErrors());
    EXPECT_FALSE(summary->HasFatalErrors());
    EXPECT_EQ(summary->size, 120);
    EXPECT_EQ(summary->time, system.time);
    EXPECT_EQ(summary->GetRefCount(), 0);
    summary->SafeDelete();
}

// The constructor argument is the name by which submodels are found. GetName answers another one,
// which stays empty until SetName is called. The time is set on construction.
TEST(ShortInfo, NewSystemHasNoDocumentationAndNoName)
{
    CSystemInfo system("sub");
    EXPECT_FALSE(system.documentation.IsValid());
    EXPECT_FALSE(system.bodyPosition.IsValid());
    EXPECT_EQ(system.GetName(), "");
    EXPECT_GT(system.time, 0);
}

// ---- Lookups ----------------------------------------------------------------------------------

namespace {

// main: local submodel "A" (with element "RA" and an instance of B),
// external submodel "B" (element "RB"), instances a1 of A and b1 inside it.
class SystemLookupTest : public ::testing::Test {
protected:
    // Builds the two submodels first, then the instance tree, then main's own items. Offsets
    // matter throughout: A's body at 30-60 lies inside main's at 0-200, so an offset such as 45
    // falls into both.
    void SetUp() override
    {
        main_ = new CSystemInfo("#main");
        auto* local = new CSystemInfo("A");
        local->elements.push_back(Element("RA", 40, 50));
        // The position lookups follow the declaration order, so an item is entered here as well as
        // in its own list.
        local->declarationOrder.push_back(SymbolRef(skElement, 0));
        local->bodyPosition = Range(30, 60);
        local->parent = main_;
        main_->localSubmodels.push_back(local);
        a_ = local;

        b_ = new CSystemInfo("b");  // found ignoring case
        b_->elements.push_back(Element("RB", 0, 5));
        // The reference must come before the SafeDelete below, which would free the submodel at
        // once with a count of 0. This way main holds it and the request is already recorded, as
        // if a cache had let go.
        b_->AddRef();
        main_->externalSubmodels.push_back(b_);
        b_->SafeDelete();
        // A refers to B too, as its own external submodel.
        b_->AddRef();
        a_->externalSubmodels.push_back(b_);

        // Tree indices used by the tests: 0 is main, 1 is a1, 2 is b1 inside a1, and 3 is b2
        // directly under main.
        AddEntry("#main", "#main", -1);
        AddEntry("a1", "A", 0);
        AddEntry("b1", "B", 1);
        AddEntry("b2", "B", 0);

        main_->elements.push_back(Element("R1", 100, 110));
        main_->declarationOrder.push_back(SymbolRef(skElement, 0));
        auto* definition = new ParameterItem;
        definition->name = "k";
        definition->position = Range(120, 130);
        definition->value.text = "3";
        main_->definitions.push_back(definition);
        main_->declarationOrder.push_back(SymbolRef(skDefinition, 0));
        main_->bodyPosition = Range(0, 200);
    }

    // This one call is enough: A goes with main as a local submodel, both references to B are
    // given back, and B's earlier delete request then frees it.
    void TearDown() override { main_->SafeDelete(); }

    // The value text is built from the name, so R1 gets "R1val" and a test can tell whose value it
    // received.
    static ElementRecord* Element(const char* name, int from, int to)
    {
        auto* element = new ElementRecord;
        element->name = name;
        element->position = Range(from, to);
        element->value.text = std::string(name) + "val";
        return element;
    }

    // The parent is an index into main's tree, so the order of the calls in SetUp gives it its
    // meaning.
    void AddEntry(const char* instance, const char* submodel, int parent)
    {
        auto* entry = new InstanceTreeEntry;
        entry->instanceName = instance;
        entry->submodelName = submodel;
        entry->parent = parent;
        main_->instanceTree.push_back(entry);
    }

    // Plain pointers without a reference of their own. Main keeps the other two alive, so they are
    // dead after TearDown.
    CSystemInfo* main_ = nullptr;
    CSystemInfo* a_ = nullptr;
    CSystemInfo* b_ = nullptr;
};

}  // namespace

// The system itself comes first, so a local submodel also called "#main" can't take its place. A
// local B then hides the external one. Names match in either case: B was created as "b".
TEST_F(SystemLookupTest, FindSubmodelPrefersMainThenLocalThenExternal)
{
    EXPECT_EQ(main_->FindSubmodel("#main"), main_);
    EXPECT_EQ(main_->FindSubmodel("a"), a_);
    EXPECT_EQ(main_->FindSubmodel("B"), b_);
    EXPECT_EQ(main_->FindSubmodel("C"), nullptr);

    auto* shadow = new CSystemInfo("#main");
    main_->localSubmodels.push_back(shadow);
    EXPECT_EQ(main_->FindSubmodel("#main"), main_);
    auto* localB = new CSystemInfo("B");
    main_->localSubmodels.push_back(localB);
    EXPECT_EQ(main_->FindSubmodel("b"), localB);
}

// An instance is resolved from its parent: for index 2 the search first finds A through a1, then
// looks up B in A. Index 4 is one past the last entry and answers null, as -1 does.
TEST_F(SystemLookupTest, GetSubsystemWalksNestedInstances)
{
    EXPECT_EQ(main_->GetSubsystem(0), main_);
    EXPECT_EQ(main_->GetSubsystem(1), a_);
    EXPECT_EQ(main_->GetSubsystem(2), b_);  // B as A knows it
    EXPECT_EQ(main_->GetSubsystem(3), b_);
    EXPECT_EQ(main_->GetSubsystem(4), nullptr);
    EXPECT_EQ(main_->GetSubsystem(-1), nullptr);

    // The kind is an across variable, which still leads to the element's record. The index counts
    // in the submodel that instance 2 stands for, so element 0 is RB and not R1.
    ElementRecord* nested = main_->GetElement(SymbolRef(skElementAcross, 0, 2));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->name, "RB");
    EXPECT_EQ(main_->GetItemPosition(SymbolRef(skElement, 0, 1)), Range(40, 50));
}

// A wrong kind or an index outside the list gives null or an empty result, so callers must test
// pointers before use. Kinds derived from an element, such as skSourceE, are accepted as
// references to the element.
TEST_F(SystemLookupTest, RecordLookupsCheckKindAndIndex)
{
    EXPECT_EQ(main_->GetElement(SymbolRef(skElement, 0))->name, "R1");
    EXPECT_EQ(main_->GetElement(SymbolRef(skSourceE, 0))->name, "R1");
    EXPECT_EQ(main_->GetElement(SymbolRef(skElement, 1)), nullptr);
    EXPECT_EQ(main_->GetElement(SymbolRef(skElement, -1)), nullptr);
    EXPECT_EQ(main_->GetElement(SymbolRef(skBlock, 0)), nullptr);
    EXPECT_EQ(main_->GetBlock(SymbolRef(skBlock, 0)), nullptr);
    EXPECT_EQ(main_->GetVariableDefinition(SymbolRef(skDefinition, 0))->name, "k");
    EXPECT_EQ(main_->GetLocalItemName(SymbolRef(skDefinition, 0)), "k");
    // Main has no nodes in this fixture, so the index is out of range and the name comes back
    // empty.
    EXPECT_EQ(main_->GetLocalItemName(SymbolRef(skNode, 0)), "");

    EXPECT_EQ(main_->GetItemValue(SymbolRef(skElementThroughDiff, 0)).text, "R1val");
    EXPECT_EQ(main_->GetItemValue(SymbolRef(skDefinition, 0)).text, "3");
    // The derivative of the through variable above yields the element's value, but the modulus of
    // the across variable does not. Not every element kind that finds a record also has a value.
    EXPECT_EQ(main_->GetItemValue(SymbolRef(skElementAcrossMod, 0)).text, "");
    // A failed lookup answers a blank value with expression -1, so there is no null case to
    // handle.
    EXPECT_EQ(main_->GetItemValue(SymbolRef(skCoupling, 3)).expression, -1);
}

// Offset 45 lies inside the bodies of both A and main. The answer is A's element together with A
// as its system, since the reference alone would be read against the wrong lists.
TEST_F(SystemLookupTest, FindItemAtSearchesLocalSubmodelsFirst)
{
    ItemAt local = main_->FindItemAt(45);
    EXPECT_EQ(local.system, a_);
    EXPECT_EQ(local.ref, SymbolRef(skElement, 0));

    ItemAt top = main_->FindItemAt(125);
    EXPECT_EQ(top.system, main_);
    EXPECT_EQ(top.ref, SymbolRef(skDefinition, 0));

    EXPECT_EQ(main_->FindItemAt(110).ref.kind, skNone);  // end is exclusive
    EXPECT_EQ(main_->FindItemAt(110).system, nullptr);
}

// Overlapping items cannot be binary searched: the index walks them in
// declaration order; items added after indexing are found by walking again.
TEST_F(SystemLookupTest, FindItemAtIndexKeepsTheWalksAnswerOnOverlapsAndGrowth)
{
    // Compares the indexed answer with the plain walk from -1 to 210, beyond both ends of main's
    // body at 0-200. The ASSERTs leave just this lambda, not the test around it.
    const auto sameAsWalk = [&] {
        for (int offset = -1; offset <= 210; ++offset) {
            const ItemAt indexed = main_->FindItemAt(offset);
            const ItemAt walked = main_->WalkItemsAt(offset);
            ASSERT_EQ(indexed.ref, walked.ref) << "at " << offset;
            ASSERT_EQ(indexed.system, walked.system) << "at " << offset;
        }
    };
    main_->IndexItemPositions();
    sameAsWalk();
    EXPECT_EQ(main_->FindItemAt(45).system, a_);

    // R2 at 105-128 overlaps R1 at 100-110 and k at 120-130, but is declared after both. The
    // earlier declaration wins: 106 gives R1, 125 gives k, and 112, which R2 alone covers, gives
    // R2.
    main_->elements.push_back(Element("R2", 105, 128));  // overlaps R1 and k
    main_->declarationOrder.push_back(SymbolRef(skElement, 1));
    main_->IndexItemPositions();
    sameAsWalk();
    EXPECT_EQ(main_->FindItemAt(106).ref, SymbolRef(skElement, 0));   // R1 is declared first
    EXPECT_EQ(main_->FindItemAt(112).ref, SymbolRef(skElement, 1));
    EXPECT_EQ(main_->FindItemAt(125).ref, SymbolRef(skDefinition, 0));

    // This time the index is not rebuilt, and R3 must still be found at 155.
    main_->elements.push_back(Element("R3", 150, 160));
    main_->declarationOrder.push_back(SymbolRef(skElement, 2));
    sameAsWalk();
    EXPECT_EQ(main_->FindItemAt(155).ref, SymbolRef(skElement, 2));
}

// The offset is passed by reference and changed: inside an item it moves back to the item's start,
// so 47 becomes 40 for RA. Callers that need the old value must keep a copy.
TEST_F(SystemLookupTest, FindSystemAtPositionMovesToTheDeclarationStart)
{
    int offset = 47;
    EXPECT_EQ(main_->FindSystemAtPosition(offset), a_);
    EXPECT_EQ(offset, 40);

    // RA ends at 50, so no item lies here and the offset stays as it is. Unlike an item's end, the
    // end of a body still belongs to it.
    offset = 60;  // the body's end is included
    EXPECT_EQ(main_->FindSystemAtPosition(offset), a_);
    EXPECT_EQ(offset, 60);

    offset = 105;
    EXPECT_EQ(main_->FindSystemAtPosition(offset), main_);
    EXPECT_EQ(offset, 100);

    // Outside main's body the answer is null and the offset is left alone.
    offset = 500;
    EXPECT_EQ(main_->FindSystemAtPosition(offset), nullptr);
    EXPECT_EQ(offset, 500);
}

// The two methods are inverses over the direct children of main. Tree entry 3 (b2) has ordinal 1,
// because b1 at entry 2 sits inside a1 and is skipped. Entries that are nested or the root answer
// -1.
TEST_F(SystemLookupTest, TopLevelInstancesAreCountedAmongTheirSiblings)
{
    EXPECT_EQ(main_->TopLevelInstanceOrdinal(1), 0);
    EXPECT_EQ(main_->TopLevelInstanceOrdinal(3), 1);
    EXPECT_EQ(main_->TopLevelInstanceOrdinal(2), -1);  // nested
    EXPECT_EQ(main_->TopLevelInstanceOrdinal(0), -1);
    EXPECT_EQ(main_->TopLevelInstanceIndex(0), 1);
    EXPECT_EQ(main_->TopLevelInstanceIndex(1), 3);
    EXPECT_EQ(main_->TopLevelInstanceIndex(2), -1);
    EXPECT_EQ(main_->IndexOfLocalSubmodel(a_), 0);
    // B is an external submodel, so it has no index among the local ones.
    EXPECT_EQ(main_->IndexOfLocalSubmodel(b_), -1);
}

TEST(SystemHeldFiles, FindHeldCatalogIgnoresCase)
{
    CSystemInfo system("s");
    auto* catalog = new CCatalog("Diodes", "/m/Diodes.cat");
    auto* component = new CatalogComponent;
    component->name = "D1N4148";
    catalog->components.push_back(component);
    // Taken before the SafeDelete below, which then just records the request. From there on the
    // system's reference alone keeps the catalogue alive.
    catalog->AddRef();
    system.catalogs.push_back(catalog);
    catalog->SafeDelete();
    ASSERT_EQ(system.FindHeldCatalog("DIODES"), catalog);
    EXPECT_EQ(system.FindHeldCatalog("other"), nullptr);
    EXPECT_EQ(catalog->FindComponent("d1n4148"), component);
    EXPECT_EQ(catalog->FindComponent("x"), nullptr);
}

namespace {

// Answers one submodel and one catalogue by name, each with a reference added,
// and records the folders it was asked in.
class OneFileHost : public IParserHost {
public:
    // Compares the name exactly, so "Filter" would get null. The test uses this to tell an answer
    // from the host apart from one already held.
    CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag) override
    {
        folders.push_back(folder);
        flags.push_back(flag);
        if (name != "filter")
            return nullptr;
        auto* system = new CSystemInfo("FILTER");
        // The reference for the caller has to come before SafeDelete, or the system would be
        // deleted before it is returned.
        system->AddRef();
        system->SafeDelete();  // nothing cached: the caller's release deletes it
        return system;
    }
    CFunctionInfo* LoadFunctionInfo(const std::string&, const std::string&, int) override { return nullptr; }
    // Notes the folder in the same list as the submodel requests but keeps no flag, and also
    // compares the name exactly.
    CCatalog* FindCatalog(const std::string& name, const std::string& folder, int) override
    {
        folders.push_back(folder);
        if (name != "diodes")
            return nullptr;
        auto* catalog = new CCatalog("diodes", folder + "/diodes.cat");
        catalog->AddRef();
        catalog->SafeDelete();
        return catalog;
    }

    // Filled by submodel and catalogue requests alike, so a test that compares the whole list must
    // do so before it asks for the other kind.
    std::vector<std::string> folders;
    std::vector<int> flags;
};

}  // namespace

TEST(SystemResolve, HostAnswersAreHeldAndNullAnswersChangeNothing)
{
    OneFileHost host;
    // The system is never given the host directly; the scope is what connects its Resolve methods
    // with it, so it has to exist before the first request.
    CParserHostScope scope(&host);
    CSystemInfo* system = new CSystemInfo("#main");
    // Requests go to the folder of this path, without the file name: "/models".
    system->path = "/models/p.prb";

    // A null answer must not be entered in the list of held submodels.
    EXPECT_EQ(system->ResolveSubmodel("missing"), nullptr);
    EXPECT_TRUE(system->externalSubmodels.empty());

    CSystemInfo* filter = system->ResolveSubmodel("filter");
    ASSERT_NE(filter, nullptr);
    // The one reference is the one the host added. The system takes it over without adding a
    // second, which is why its own deletion can free the submodel.
    EXPECT_EQ(filter->GetRefCount(), 1);
    EXPECT_EQ(system->externalSubmodels.size(), 1u);
    // The host would refuse this spelling, so the answer can come only from the held submodels,
    // where case is ignored.
    EXPECT_EQ(system->ResolveSubmodel("Filter"), filter);  // held now: no second request
    // Two requests in all, for "missing" and for the first "filter", both with flag 1.
    EXPECT_EQ(host.folders, (std::vector<std::string>{"/models", "/models"}));
    EXPECT_EQ(host.flags, (std::vector<int>{1, 1}));

    auto* entry = new InstanceTreeEntry{"#main", "#main", -1};
    system->instanceTree.push_back(entry);
    // Instance 1 names the submodel as "filter", while the submodel calls itself "FILTER". The
    // lookup below works because the two match regardless of case.
    system->instanceTree.push_back(new InstanceTreeEntry{"f1", "filter", 0});
    auto* element = new ElementRecord;
    element->name = "R9";
    filter->elements.push_back(element);
    EXPECT_EQ(system->ResolveElement(SymbolRef(skElement, 0, 1)), element);
    EXPECT_EQ(system->ResolveElement(SymbolRef(skCoupling, 0, 1)), nullptr);

    EXPECT_EQ(system->ResolveCatalog("other", 0), nullptr);
    EXPECT_TRUE(system->catalogs.empty());
    CCatalog* catalog = system->ResolveCatalog("DIODES", 0);
    EXPECT_EQ(catalog, nullptr);  // the host knows only the lower-case name
    catalog = system->ResolveCatalog("diodes", 0);
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(system->FindHeldCatalog("Diodes"), catalog);
    // This host answers null for function files, and again no empty entry may be left behind.
    EXPECT_EQ(system->ResolveFunctionInfo("tab.ftn", 0), nullptr);
    EXPECT_TRUE(system->functionInfos.empty());

    system->SafeDelete();  // releases the submodel and the catalogue: a leak shows under sanitizers
}

// ---- Problem commands -------------------------------------------------------------------------

namespace {

// *TR; TR; PRINT; RUN; PRINT; RUN; *AC; PRINT; RUN; *TR; RUN;
class ProblemCommandsTest : public ::testing::Test {
protected:
    // The tests below use the indices in this list: sections start at 0, 6 and 9, the RUN commands
    // are at 3, 5, 8 and 10, and the count is 11. The second argument says that the command had no
    // syntax error.
    void SetUp() override
    {
        for (CommandKind kind : {ckSectionTr, ckTr, ckPrint, ckRun, ckPrint, ckRun, ckSectionAc, ckPrint,
                                 ckRun, ckSectionTr, ckRun})
            problem_->AddCommand(new CSectionCommand(kind), true);
    }
    void TearDown() override { problem_->SafeDelete(); }

    // The framework makes a new fixture object for each test, so this list is never shared between
    // tests.
    CProblemInfo* problem_ = new CProblemInfo;
};

}  // namespace

// The problem takes over the command in both cases. One with a syntax error is deleted inside the
// call, so after a false result the caller must not use its pointer. No gap stays behind: RUN gets
// index 1.
TEST(ProblemCommands, AddCommandDropsACommandWithASyntaxError)
{
    CProblemInfo* problem = new CProblemInfo;
    bool dropped = false, kept = false;
    EXPECT_TRUE(problem->AddCommand(new CSectionCommand(ckSectionTr), true));
    EXPECT_FALSE(problem->AddCommand(new TrackedCommand(ckPrint, &dropped), false));
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(problem->AddCommand(new TrackedCommand(ckRun, &kept), true));
    EXPECT_EQ(problem->GetCommandCount(), 2);
    EXPECT_EQ(problem->commands[1]->kind, ckRun);
    problem->SafeDelete();
    EXPECT_TRUE(kept);
}

// Mode 0 stops at a RUN or a section start, mode 1 just at a section start, and mode 2 searches
// the whole list. The start index itself is not examined: forward from the RUN at 3 gives 5. The
// wanted kind is tested before the stop rule, so a search for RUN in mode 0 can succeed. A
// backward search from 100 begins at the last command.
TEST_F(ProblemCommandsTest, PreviousAndNextStopByMode)
{
    struct Row {
        bool forward;
        int start, kind, mode, expected;
    };
    const Row rows[] = {
        {false, 5, ckPrint, 0, 4},
        {false, 4, ckPrint, 0, -1},  // RUN at 3 stops mode 0
        {false, 4, ckPrint, 1, 2},
        {false, 8, ckTr, 1, -1},     // section start at 6 stops mode 1
        {false, 8, ckTr, 2, 1},
        {false, 100, ckRun, 2, 10},
        {false, 0, ckSectionTr, 2, -1},
        {true, 0, ckRun, 0, 3},
        {true, 3, ckRun, 0, 5},
        {true, 5, ckPrint, 0, -1},   // section start at 6
        {true, 5, ckPrint, 1, -1},
        {true, 5, ckPrint, 2, 7},
        {true, 10, ckRun, 2, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.forward << " " << row.start << " " << row.kind << " " << row.mode);
        const int found = row.forward ? problem_->FindNextCommand(row.start, row.kind, row.mode)
                                      : problem_->FindPreviousCommand(row.start, row.kind, row.mode);
        EXPECT_EQ(found, row.expected);
    }
}

// A run block begins after the previous RUN or section start: from 5 it goes back to 4, because a
// RUN is at 3, and from 7 it stays, because a section starts at 6. Index 0 is a section start and
// answers itself.
TEST_F(ProblemCommandsTest, RunBlocksAndSections)
{
    EXPECT_EQ(problem_->FindRunBlockStart(0), 0);
    EXPECT_EQ(problem_->FindRunBlockStart(2), 1);
    EXPECT_EQ(problem_->FindRunBlockStart(5), 4);
    EXPECT_EQ(problem_->FindRunBlockStart(7), 7);
    EXPECT_EQ(problem_->FindRunBlockStart(11), -1);
    EXPECT_EQ(problem_->FindRunBlockStart(-1), -1);

    // *TR occurs twice, at 0 and 9, and the RUN of the later section wins.
    EXPECT_EQ(problem_->FindLastRunOfSection(ckSectionTr), 10);
    EXPECT_EQ(problem_->FindLastRunOfSection(ckSectionAc), 8);
    EXPECT_EQ(problem_->FindLastRunOfSection(ckSectionPz), -1);

    // The nearest section start at or before the index decides. The count is accepted as well, and
    // 12 is the first index refused.
    EXPECT_EQ(problem_->GetSectionKindAt(5), ckSectionTr);
    EXPECT_EQ(problem_->GetSectionKindAt(7), ckSectionAc);
    EXPECT_EQ(problem_->GetSectionKindAt(11), ckSectionTr);  // count: the last command
    EXPECT_EQ(problem_->GetSectionKindAt(12), -1);
    EXPECT_EQ(problem_->GetSectionKindAt(-1), -1);

    EXPECT_EQ(problem_->FindSingleRunOfSection(ckSectionAc), 8);
    // The answer equals the number of commands, so it marks "more than one RUN" and is no index
    // into the list. Callers must test for it before they read a command, and -1 means no RUN was
    // found.
    EXPECT_EQ(problem_->FindSingleRunOfSection(ckSectionTr), 11);  // a second RUN follows
    EXPECT_EQ(problem_->FindSingleRunOfSection(ckSectionFre), -1);
}

// On an empty list index 0 equals the count, but there is no last command to fall back on, so the
// answer is -1. Commands before the first section start belong to no section.
TEST(ProblemCommands, SearchesOnAnEmptyOrSectionlessList)
{
    CProblemInfo* problem = new CProblemInfo;
    EXPECT_EQ(problem->GetSectionKindAt(0), -1);
    EXPECT_EQ(problem->FindRunBlockStart(0), -1);
    problem->AddCommand(new CSectionCommand(ckPrint), true);
    EXPECT_EQ(problem->GetSectionKindAt(0), -1);
    EXPECT_EQ(problem->FindLastRunOfSection(ckPrint), -1);  // not a section kind
    problem->SafeDelete();
}

// ListOptionCount is one past the last option, so it must answer false without reading the array.
// Options not set are off.
TEST(ProblemListOptions, OutOfRangeOptionIsOff)
{
    CProblemInfo* problem = new CProblemInfo;
    problem->listOptions[loEigen] = true;
    EXPECT_TRUE(problem->HasListOption(loEigen));
    EXPECT_FALSE(problem->HasListOption(loSymbolic));
    EXPECT_FALSE(problem->HasListOption(ListOptionCount));
    problem->SafeDelete();
}
