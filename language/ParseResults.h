#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "language/ErrorProcessor.h"
#include "language/MessageList.h"
#include "language/NameIndex.h"
#include "language/TextPosition.h"
#include "utils/PointerArray.h"
#include "utils/SafeObject.h"

class CSystemInfo;
class CProblemInfo;
class CSectionCommand;
class CFunctionInfo;
class CCatalog;

// Marks a value that was not given (parse results, dialog fields, solver).
inline constexpr double UnsetValue = -1.2341234e122;

// What a SymbolRef points at; the comment names the list its index points into.
enum SymbolKind : int32_t {
    skNone = -1,
    skOperand = 0,             // expression code: index = node index of the operand's root
    skLocalSubmodel = 1,       // local submodel declarations
    skSysvar = 2,              // SYSVAR records
    skNode = 3,                // nodes
    skNodeDiff = 4,
    skNodeMod = 5,             // 5-10: MOD, DB, RAD, DEG, RE, IM of a node
    skNodeDb = 6,
    skNodeRad = 7,
    skNodeDeg = 8,
    skNodeRe = 9,
    skNodeIm = 10,
    skReference = 11,          // "0"
    skReferenceDiff = 12,
    skPole = 13,               // pins
    skPoleDiff = 14,
    skBranch = 15,             // pins declared with "I."
    skBranchThrough = 16,
    skBranchThroughDiff = 17,
    skFormalParameter = 18,    // formal parameters
    skElement = 19,            // elements (19-35, 55, 56)
    skElementAcross = 20,
    skElementThrough = 21,
    skElementAcrossDiff = 22,
    skElementThroughDiff = 23,
    skElementAcrossMod = 24,   // 24-29: MOD.V ... IM.V
    skElementAcrossDb = 25,
    skElementAcrossRad = 26,
    skElementAcrossDeg = 27,
    skElementAcrossRe = 28,
    skElementAcrossIm = 29,
    skElementThroughMod = 30,  // 30-35: MOD.I ... IM.I
    skElementThroughDb = 31,
    skElementThroughRad = 32,
    skElementThroughDeg = 33,
    skElementThroughRe = 34,
    skElementThroughIm = 35,
    skCoupling = 36,           // couplings
    skBlock = 37,              // blocks
    skBtState = 38,            // blocks; extra = state-variable number
    skDefinition = 39,         // variable definitions
    skTime = 40,
    skFrequency = 41,
    skTemperature = 42,
    skEvent = 43,              // events
    skInterval = 44,           // intervals
    skConstant = 45,           // expression code: index into the constant table
    skOperator = 46,           // expression code: operator index
    skBuiltinFunction = 47,    // function index
    skUserFunction = 48,       // user functions (48-50)
    skUserFunction2 = 49,
    skUserFunction3 = 50,
    skOne = 51,
    skInstance = 52,           // submodel instances
    skXAll = 53,
    skXMax = 54,
    skSourceE = 55,            // elements
    skSourceJ = 56,            // elements
    skBsNode = 57,             // nodes
    skInputNone = 58,
    skInputStep = 59,
    skInputInit = 60,
    skOperatorFunction = 61,   // operator functions (61-70)
    skOperatorFunctionStep = 62,
    skOperatorFunctionMod = 63,
    skOperatorFunctionDb = 64,
    skOperatorFunctionRad = 65,
    skOperatorFunctionDeg = 66,
    skOperatorFunctionRe = 67,
    skOperatorFunctionIm = 68,
    skOperatorFunctionDel = 69,
    skOperatorFunctionSlo = 70,
    skDelayBlock = 71,         // delay blocks
    skSampleHold = 72,         // sample-and-hold blocks
    skAmbiguous = 73,
};

// Entries of the kind-description table: one per kind 0-72.
inline constexpr int SymbolKindDescriptionCount = 73;
// The description of a kind; "" for kinds without one and outside the table.
const char* GetSymbolKindDescription(int kind);

// Output-name prefixes by prefix number: 0-15 single, 17-28 combined
// (MOD.V ... IM.I); 16 is unused and empty.
inline constexpr int SymbolPrefixCount = 29;
extern const char* const SymbolPrefixNames[SymbolPrefixCount];

// A reference to a declared item of a parsed system, and the node layout of
// compiled expression code. Index, instance and extra are 32 bits wide: large
// flattened models have more items than 16 bits can count.
struct SymbolRef {
    int32_t kind = skNone;
    int32_t index = 0;
    int32_t instance = 0;  // index in the holding system's instance tree; 0 = itself
    int32_t extra = 0;     // the state-variable number of kind 38

    constexpr SymbolRef() = default;
    constexpr SymbolRef(int32_t kind_, int32_t index_, int32_t instance_ = 0, int32_t extra_ = 0)
        : kind(kind_), index(index_), instance(instance_), extra(extra_) {}

    constexpr bool HasKind() const { return kind != skNone && kind != skAmbiguous; }
    std::string GetKindDescription() const { return GetSymbolKindDescription(kind); }

    friend constexpr bool operator==(const SymbolRef&, const SymbolRef&) = default;
    friend constexpr auto operator<=>(const SymbolRef&, const SymbolRef&) = default;
};

// A reference together with where it was written.
struct PositionedRef {
    SymbolRef ref;
    TextPosition position{};
};

// A value as written in a text.
struct SourceValue {
    std::string text;
    TextPosition position{};
    double value = UnsetValue;  // the number when the value is a numeric constant
    int32_t expression = -1;    // root node in the system's expression code
    bool isNumeric = false;    // names no item, calls no user function
    bool isSimple = false;     // one unsigned numeric constant
    bool isConstant = true;    // depends only on numbers, built-ins and constant items
};

// A list of values with its text; owns the values.
struct SourceValueList {
    std::string text;
    qor_utils::pointer_array<SourceValue> items;

    // Deletes the values and keeps the text.
    void Clear() { items.clear(); }
};

// Element type codes; C, G, J and FJ form class Y, the others class Z.
enum ElementType : int32_t {
    etR = 0, etL = 1, etE = 2, etOA = 3, etS = 4, etC = 5, etG = 6, etJ = 7, etFE = 8, etFJ = 9,
};
bool IsClassZElementType(int type);

enum CouplingType : int32_t { ctM = 0, ctK = 1 };

enum BlockType : int32_t { btBS = 0, btBI = 1, btBD = 2, btBO = 3, btBT = 4, btBX = 5, btBH = 6 };

// Head of every declared item. A large text holds hundreds of thousands of
// records: no table of virtual functions, each list deletes its own type.
struct ItemRecord {
    std::string name;
    TextPosition position;  // from the name to the end of its statement

protected:
    ~ItemRecord() = default;
};

// Bits of NodeRecord::usage.
inline constexpr int32_t NodeConnected = 1;  // to an element or submodel pin
inline constexpr int32_t NodeDriven = 2;     // by a block output

struct NodeRecord : ItemRecord {
    int32_t usage = 0;
};

// A pin of a submodel.
struct CommentedNodeRecord : NodeRecord {
    bool isBranch = false;  // declared with "I."
    std::string comment;
};

struct ParameterItem : ItemRecord {
    SourceValue value;
    std::string comment;
};

struct ElementRecord : ItemRecord {
    int32_t type = etR;
    bool inSeries = false;
    PositionedRef firstTerminal;
    PositionedRef secondTerminal;
    PositionedRef seriesElement;
    SourceValue value;

    // The part after '@' of FE and FJ; an empty value when none was written.
    const SourceValue& SecondValue() const;
    // The second value to write into, made on first use.
    SourceValue& SetSecondValue();

private:
    // Held apart: the few elements with one pay for it, not the many others.
    std::unique_ptr<SourceValue> m_secondValue;
};
// A large text has one per element: a growing record costs its size again
// for every few dozen bytes of text.
static_assert(sizeof(ElementRecord) <= 224 && sizeof(NodeRecord) <= 56);

struct CouplingRecord : ItemRecord {
    int32_t type = ctM;
    PositionedRef firstInductor;
    PositionedRef secondInductor;
    SourceValue value;
};

struct BlockRecord : ItemRecord {
    int32_t type = btBS;
    PositionedRef output;
    SourceValue expression;
    bool isEquation = false;  // the records named "#equ"
    PositionedRef numerator;    // BT only from here on
    PositionedRef denominator;
    SourceValue gain;
    PositionedRef input;
};

// A delay (BX) or sample-and-hold (BH) block.
struct TimedBlockRecord : ItemRecord {
    PositionedRef output;
    PositionedRef input;
    SourceValue firstValue;   // AFTER or PERIOD
    SourceValue secondValue;  // DEFAULT or SHIFT
};

struct EventRecord : ItemRecord {
    SourceValue condition;
    SourceValue order;  // value 0 when not written

    EventRecord() { order.value = 0; }
};

// One named parameter as written in a user function: which name, and where.
struct GivenName {
    int32_t nameIndex = -1;
    TextPosition position{};
};

// Named values of a user function: one per name of the longest parameter list.
inline constexpr int FunctionNamedValueCount = 17;

struct FunctionRecord : ItemRecord {
    int32_t type = -1;  // built-in function index
    qor_utils::pointer_array<SourceValue> namedValues;  // FunctionNamedValueCount, never null
    std::vector<GivenName> givenNames;                  // in the order written
    qor_utils::pointer_array<SourceValue> positionalValues;
    std::vector<double> data;  // read from an external function file
    std::string fileName;
    int32_t rows = 0;       // TAB3D rows after the first
    int32_t rowLength = 0;  // TAB3D

    FunctionRecord();
};

// A value set for a formal parameter of a submodel.
struct IndexedValue {
    int32_t index = -1;  // the formal parameter's index
    SourceValue value;
    TextPosition position;  // of the whole item
};

struct InstanceRecord : ItemRecord {
    std::string submodelName;
    std::vector<PositionedRef> connections;
    qor_utils::pointer_array<IndexedValue> parameterValues;
    int32_t positional = 0;  // 0 named, 1 positional
    TextPosition submodelNamePosition;
    TextPosition connectionsPosition;
    TextPosition parametersPosition;
    std::string component;  // catalogue name '.' component name
    TextPosition componentPosition;
};

// A DEFMAC declaration; the head names the local submodel.
struct LocalSubmodelRecord : ItemRecord {};

// An operator function defined by TRAN.
struct OperatorFunctionRecord : ItemRecord {
    SymbolRef input;          // kind 60 for INIT, or the stimulus
    SymbolRef output;
    SymbolRef transferBlock;  // a BT block; kind -1 when given by output and input
    bool coef = false;
};

struct SysvarRecord {
    TextPosition position{};
    std::vector<SymbolRef> variables;
};

struct InitRecord {
    SymbolRef variable;
    SourceValue value;
    TextPosition position;  // of the item
};

struct InstanceTreeEntry {
    std::string instanceName;
    std::string submodelName;
    int32_t parent = -1;  // index in the same tree; -1 for entry 0
};

// A description given to an item after the end of a problem.
struct ItemDescription {
    SymbolRef ref;
    std::string text;
};

// Summary of one parsed file.
class CShortInfo : public qor_utils::CSafeObject {
public:
    CShortInfo() = default;
    CShortInfo(std::string path, std::string name, std::string title, bool hasFatal, bool hasErrors,
               bool hasWarnings, int64_t size, int64_t time);
    ~CShortInfo() override = default;

    virtual std::string GetName() const { return name; }
    virtual std::string GetTitle() const { return title; }
    virtual std::string GetPath() const { return path; }
    virtual bool HasErrors() const { return hasFatal || hasErrors; }
    virtual bool HasFatalErrors() const { return hasFatal; }
    virtual bool HasNonFatalErrors() const { return hasErrors; }
    virtual bool HasWarnings() const { return hasWarnings; }
    virtual bool IsSummaryOnly() const { return true; }

    void SetName(std::string text) { name = std::move(text); }

    // A new detached summary (count 0) built through the virtual getters.
    static CShortInfo* CopySummary(const CShortInfo& from);

    // Range of the first "::" line before a submodel's name, or of a problem's title line.
    TextPosition documentation;
    bool hasFatal = false;
    bool hasErrors = false;
    bool hasWarnings = false;
    std::string name;   // problem: title line without "*:"; submodel: first documentation line
    std::string title;  // problem: first documentation line before the title line
    std::string path;
    int64_t size = 0;   // the text length
    int64_t time = 0;   // seconds since the epoch
};

// The item found at a text offset and the system that declares it.
struct ItemAt {
    SymbolRef ref;
    CSystemInfo* system = nullptr;
};

// A parsed model or submodel. Lookups are const: a result does not change
// after parsing except for the references it takes on demand (Resolve...).
class CSystemInfo : public CShortInfo, public IMorvexErrorProcessor {
public:
    explicit CSystemInfo(std::string systemName);
    ~CSystemInfo() override;
    CSystemInfo(const CSystemInfo&) = delete;
    CSystemInfo& operator=(const CSystemInfo&) = delete;

    bool IsSummaryOnly() const override { return false; }

    // Messages (error processor).
    int GetErrorCount() const override { return errorCount + fatalCount; }
    int GetWarningCount() const override { return warningCount; }
    std::string GetMessageText(int index) const override;
    int GetSeverity(int index) const override;  // -1 outside the list
    TextPosition GetMessagePosition(int index) const override;
    std::string* ReportError(MessageCode code, const TextPosition& position) override;
    virtual int GetFatalCount() const { return fatalCount; }
    virtual int GetMessageCode(int index) const;  // -1 outside the list
    // Takes over the messages of a local submodel read inside this system, as
    // if each were reported here again.
    void AdoptMessages(const CSystemInfo& local);

    // Submodels and instances.
    CSystemInfo* FindSubmodel(const std::string& name) const;
    // The first local submodel of that name (ignoring case); null when none.
    CSystemInfo* FindLocalSubmodel(const std::string& name) const;
    CSystemInfo* ResolveSubmodel(const std::string& name);
    CSystemInfo* GetSubsystem(int instance) const;
    // GetSubsystem of every instance-tree entry, in one walk of the tree.
    std::vector<CSystemInfo*> GetSubsystems() const;
    CSystemInfo* ResolveSubsystem(int instance);
    int IndexOfLocalSubmodel(const CSystemInfo* system) const;
    int TopLevelInstanceOrdinal(int entry) const;
    int TopLevelInstanceIndex(int ordinal) const;

    // Records a reference denotes, in the system its instance selects; null
    // for other kinds and for indices outside the list.
    ElementRecord* GetElement(const SymbolRef& ref) const;
    BlockRecord* GetBlock(const SymbolRef& ref) const;
    CouplingRecord* GetCoupling(const SymbolRef& ref) const;
    EventRecord* GetEvent(const SymbolRef& ref) const;
    InstanceRecord* GetSubmodelInstance(const SymbolRef& ref) const;
    FunctionRecord* GetFunction(const SymbolRef& ref) const;
    OperatorFunctionRecord* GetOperatorFunction(const SymbolRef& ref) const;
    TimedBlockRecord* GetAfterDefinition(const SymbolRef& ref) const;
    TimedBlockRecord* GetPeriodDefinition(const SymbolRef& ref) const;
    NodeRecord* GetNodeRecord(const SymbolRef& ref) const;
    ParameterItem* GetVariableDefinition(const SymbolRef& ref) const;
    ElementRecord* ResolveElement(const SymbolRef& ref);
    BlockRecord* ResolveBlock(const SymbolRef& ref);
    InstanceRecord* ResolveSubmodelInstance(const SymbolRef& ref);
    FunctionRecord* ResolveFunction(const SymbolRef& ref);

    std::string GetLocalItemName(const SymbolRef& ref) const;
    TextPosition GetItemPosition(const SymbolRef& ref) const;
    // The item whose declaration holds the offset (from <= offset < to):
    // local submodels first, then the declaration order; kind -1 when none.
    // Binary searches once IndexItemPositions has run, else walks the items.
    ItemAt FindItemAt(int offset) const;
    // FindItemAt walking every item: what the index must answer.
    ItemAt WalkItemsAt(int offset) const;
    // Indexes the items' positions (and those of the local submodels, unless
    // indexed already) for FindItemAt; the parser calls it once the system is
    // complete, before the result is shared between threads. Items added
    // later are found by walking again.
    void IndexItemPositions();
    // The innermost system whose body holds the offset (both ends included);
    // moves the offset to the start of the item declared there.
    CSystemInfo* FindSystemAtPosition(int& offset) const;
    // An empty value for kinds without a main value.
    const SourceValue& GetItemValue(const SymbolRef& ref) const;
    std::string GetComment() const { return comment; }
    // Gives back the spare capacity of the lists once parsing has filled them.
    void ShrinkLists();

    // Held external function specifications and catalogues.
    CCatalog* FindHeldCatalog(const std::string& name) const;
    CFunctionInfo* FindHeldFunctionInfo(const std::string& name) const;
    CFunctionInfo* ResolveFunctionInfo(const std::string& name, int flag);
    CCatalog* ResolveCatalog(const std::string& name, int flag);
    // The folder part of the path, handed to the host services.
    std::string GetFolder() const;

    // 1. Message counters.
    int32_t fatalCount = 0;
    int32_t errorCount = 0;
    int32_t warningCount = 0;
    // 2. The first documentation line after the submodel's name.
    std::string comment;
    // 3. Not owned.
    CProblemInfo* problem = nullptr;
    CSystemInfo* parent = nullptr;
    // 4. "#main" for the system of a problem.
    std::string systemName;
    // 5. Item lists; the position in a list is a reference's index. Name lookups
    // keep an index with each list: a record renamed after it was added needs
    // the list's touch().
    qor_utils::pointer_array<CommentedNodeRecord> pins;
    qor_utils::pointer_array<ParameterItem> formalParameters;
    qor_utils::pointer_array<LocalSubmodelRecord> localSubmodelDeclarations;
    qor_utils::pointer_array<NodeRecord> nodes;
    qor_utils::pointer_array<ElementRecord> elements;
    qor_utils::pointer_array<CouplingRecord> couplings;
    qor_utils::pointer_array<BlockRecord> blocks;
    qor_utils::pointer_array<TimedBlockRecord> delayBlocks;
    qor_utils::pointer_array<TimedBlockRecord> sampleHoldBlocks;
    qor_utils::pointer_array<ParameterItem> definitions;
    qor_utils::pointer_array<EventRecord> events;
    qor_utils::pointer_array<ParameterItem> intervals;
    qor_utils::pointer_array<FunctionRecord> functions;
    // 6. One entry per item statement in text order.
    std::vector<SymbolRef> declarationOrder;
    // 7.
    qor_utils::pointer_array<SysvarRecord> sysvars;
    qor_utils::pointer_array<InstanceTreeEntry> instanceTree;  // entry 0: the system itself
    qor_utils::pointer_array<InstanceRecord> instances;
    qor_utils::pointer_array<OperatorFunctionRecord> operatorFunctions;
    qor_utils::pointer_array<ItemDescription> itemDescriptions;
    // 8. Compiled expressions.
    std::vector<double> constants;
    std::vector<SymbolRef> code;
    // 9. Documentation.
    std::string description;
    std::string secondText;
    std::string trailingDocumentation;
    // 10.
    MessageList messages;
    // 11.
    TextPosition bodyPosition;
    TextPosition namePosition;
    TextPosition pinListPosition;
    TextPosition parameterListPosition;
    // 12. Local submodels are owned; the rest is held by one reference each.
    qor_utils::pointer_array<CSystemInfo> localSubmodels;
    std::vector<CSystemInfo*> externalSubmodels;
    std::vector<CFunctionInfo*> functionInfos;
    std::vector<CCatalog*> catalogs;
    // Each element written in series, to the element it follows (across instances).
    std::multimap<SymbolRef, SymbolRef> seriesRelation;
    qor_utils::pointer_array<InitRecord> initialValues;

    // Name resolution and naming (defined with the name resolution code).
    std::string GetSymbolName(const SymbolRef& ref, bool prefixNumericNodes,
                              const std::string& defaultText) const;
    std::string GetSymbolDescription(const SymbolRef& ref) const;
    std::string GetItemComment(const SymbolRef& ref, int instance) const;
    SymbolRef ResolveVariable(const std::string& text, int referenceOffset, const TextPosition& position,
                              IMorvexErrorProcessor* errors);
    SymbolRef LookupFunction(const std::string& text, int referenceOffset, const TextPosition& position,
                             IMorvexErrorProcessor* errors);

    // The description of the message, item or value under a text offset
    // (defined with the item describers).
    std::string DescribeAt(int offset) const;

private:
    // The submodel names on the way from the instance-tree entry up to the
    // system itself (walked, not recursed: the tree is as deep as submodels
    // nest); false when an entry on the way is missing or out of order.
    bool GetInstancePath(int instance, std::vector<const std::string*>& path) const;

    // Submodel names for FindSubmodel, made once a list is long. The external
    // submodels only ever grow (ResolveSubmodel appends).
    struct SubmodelNames {
        NameIndex locals;
        NameIndex externals;
    };
    // Null for a list too short to need an index.
    SubmodelNames* SubmodelIndexes(std::size_t listSize) const;
    mutable std::unique_ptr<SubmodelNames> m_submodelNames;

    // A declaration's range and its place in its list.
    struct ItemSpan {
        int32_t from;
        int32_t to;
        int32_t order;
    };
    // Spans sorted by start when no two overlap (one holds an offset at most,
    // so a binary search finds what the walk finds first); otherwise in list
    // order, walked. Empty ranges hold no offset and are left out.
    struct SpanList {
        std::vector<ItemSpan> spans;
        bool sorted = false;
    };
    struct ItemPositionIndex {
        SpanList items;   // order: index in declarationOrder
        SpanList locals;  // a local submodel's extent; order: index in localSubmodels
        std::size_t itemCount = 0;
        std::size_t localCount = 0;
        // The range holding every offset FindItemAt finds anything at.
        int32_t from = 0;
        int32_t to = 0;
    };
    static void ArrangeSpans(std::vector<ItemSpan>&& spans, SpanList& list);
    static const ItemSpan* SpanAt(const SpanList& list, int offset, std::size_t& next);
    // Null until indexed, or when the lists have grown since.
    const ItemPositionIndex* CurrentItemIndex() const;
    std::unique_ptr<ItemPositionIndex> m_itemIndex;
};

// List options of a problem (LIST statement), in flag order.
enum ListOption : int {
    loSymbolic = 0, loLu, loEqu, loNumeric, loIter, loExpress, loEval, loEvent, loDiff, loCatalog,
    loReduce, loEigen,
};
inline constexpr int ListOptionCount = 12;

// A parsed problem: its system and the commands of its analysis sections.
class CProblemInfo : public qor_utils::CSafeObject {
public:
    CProblemInfo();  // creates the system "#main"
    ~CProblemInfo() override;
    CProblemInfo(const CProblemInfo&) = delete;
    CProblemInfo& operator=(const CProblemInfo&) = delete;

    // Takes the command: appends it when its text held no syntax error,
    // otherwise deletes it. Answers whether it was appended.
    bool AddCommand(CSectionCommand* command, bool withoutSyntaxError);
    int GetCommandCount() const { return static_cast<int>(commands.size()); }

    // Command searches; a section start is a command of kinds 0-4. Mode 0
    // stops at a section start or RUN, 1 at a section start, 2 never.
    int FindPreviousCommand(int start, int kind, int mode) const;
    int FindNextCommand(int start, int kind, int mode) const;
    int FindRunBlockStart(int index) const;
    int FindLastRunOfSection(int sectionKind) const;
    int GetSectionKindAt(int index) const;
    int FindSingleRunOfSection(int sectionKind) const;

    // The description of what stands under a text offset: a message, an item
    // of the system or an analysis command (defined with the item describers).
    std::string DescribeAt(int offset) const;

    bool HasListOption(int option) const
    {
        return option >= 0 && option < ListOptionCount && listOptions[option];
    }

    CSystemInfo* system;  // released with SafeDelete
    TextPosition systemPart;
    std::vector<CSectionCommand*> commands;  // owned
    std::array<bool, ListOptionCount> listOptions{};
};

// Keeps a system (and the problem it belongs to) alive for an editor.
class CInfoHolder : public qor_utils::CSafeObject {
public:
    explicit CInfoHolder(CSystemInfo* system, CProblemInfo* problem = nullptr);
    ~CInfoHolder() override;
    CInfoHolder(const CInfoHolder&) = delete;
    CInfoHolder& operator=(const CInfoHolder&) = delete;

    CSystemInfo* GetSystem() const { return m_system; }
    CProblemInfo* GetProblem() const { return m_problem; }

private:
    CSystemInfo* m_system;
    CProblemInfo* m_problem;
};

// Host services: every program that links the front end defines them. Each
// answers a result with one reference added for the caller, or null.
CSystemInfo* FindSubmodelInfo(const std::string& name, const std::string& folder, int flag);
CFunctionInfo* LoadFunctionInfo(const std::string& fileName, const std::string& folder, int flag);
CCatalog* FindCatalog(const std::string& name, const std::string& folder, int flag);
