#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "solver/core/DatabaseInterfaces.h"

class CProblemInfo;
class CSystemInfo;
struct CatalogComponent;
struct InitRecord;
struct SourceValue;

namespace qor_solver {

class IOutputInterface;
class CHeldMessages;

inline constexpr int ControlParameterCount = 18;
enum ControlParameter : int {
    cpEps = 0, cpDcEps, cpMaxIt, cpDcMaxIt, cpDamp, cpMin, cpMax, cpFeps, cpKmax,
    cpC1, cpC2, cpC3, cpC4, cpC5, cpC6, cpCycle, cpWprint, cpPivot,
};

// The first instruction k with this exact value among the special constants,
// 0 when none: callers compare with 0 themselves.
int SpecialConstantIndex(double value);

// Operation codes of the compiled code and their printing precedence.
inline constexpr int OperationCount = 13;
int ExpressionPrecedence(int operation);
bool NeedsParentheses(int operation, int parentOperation, bool rightSide);
// "+", "-", ... for codes 0-12; function names for 16 + function code.
const char* SolverOperatorName(int entry);
// The name of a standard function code; "?" outside the table.
const char* SolverFunctionName(int code);

// The flat tables of one parsed problem that every analysis works on.
class CSolverDatabase : public IDelayBlockInterface,
                        public INonlinearInterface,
                        public IAcInterface,
                        public ITranInterface,
                        public ITimeFreqCharInterface {
public:
    CSolverDatabase(IOutputInterface* output, CProblemInfo* problem);
    CSolverDatabase(const CSolverDatabase&) = delete;
    CSolverDatabase& operator=(const CSolverDatabase&) = delete;
    ~CSolverDatabase();

    // Builds every table from the problem; false when it cannot be solved
    // (the reason is in the listing where one was found).
    bool Build();

    // ---- Tables and lookups ----
    // Lookups answer the first match or -1; offset is added to the symbol's instance.
    int FindParameter(const SymbolRef& symbol, int offset) const;
    int FindElement(const SymbolRef& symbol, int offset) const;
    int FindBlock(const SymbolRef& symbol, int offset) const;
    int FindFunctionRecord(const SymbolRef& symbol, int offset) const;
    int FindEntityEntry(const SymbolRef& symbol, int offset) const;
    int FindEvent(const SymbolRef& symbol, int offset) const;
    int ResolveReference(const SymbolRef& symbol, int offset) const;
    int ResolveThroughVariable(const SymbolRef& symbol, int offset) const;
    int ClaimFreeVariable();

    std::vector<DbSolvedVariable>& SolvedVariables() { return m_solved; }
    // The tables handed out whole may be changed by the caller: the values
    // kept for fixed parameters are then sorted anew.
    std::vector<DbParameter>& Parameters()
    {
        ++m_parameterEdits;
        return m_parameters;
    }
    std::vector<DbElement>& Elements() { return m_elements; }
    std::vector<DbBlock>& Blocks() { return m_blocks; }
    std::vector<DbDelay>& Delays()
    {
        ++m_parameterEdits;
        return m_delays;
    }
    std::vector<DbSampleHold>& SampleHolds() { return m_sampleHolds; }
    std::vector<DbCoupling>& Couplings() { return m_couplings; }
    std::vector<DbFunction>& Functions()
    {
        ++m_parameterEdits;
        return m_functions;
    }
    std::vector<DbEvent>& Events() { return m_events; }
    std::vector<DbEntityEntry>& EntityEntries() { return m_entities; }
    std::vector<Instruction>& Instructions()
    {
        ++m_parameterEdits;
        return m_instructions;
    }
    std::vector<double>& Constants()
    {
        ++m_parameterEdits;
        return m_constants;
    }
    std::vector<DbRandomSource>& RandomSources() { return m_randomSources; }
    std::vector<DbInitialCondition>& InitialConditions() { return m_initialConditions; }
    std::vector<EquationTerm>& Terms() { return m_terms; }
    std::vector<int32_t>& TermHeads() { return m_termHeads; }
    IOutputInterface* GetOutput() const { return m_output; }
    double& TimeRef() { return m_time; }
    double& TemperatureRef() { return m_temperature; }
    bool IsFormulating() const { return m_formulating; }

    // ---- Expression compiler and evaluator ----
    int CompileExpression(int node, int instance);
    int CompileAndFold(int node, int defaultIndex, int instance);
    double FoldConstants(int instruction);
    double EvaluateExpressionTree(int instruction);
    int EmitOperation(int operation, int left, int right);
    int EmitFunctionCall(int function, int argument);
    // Pool index of the value, appended when absent; -0.0 is stored as 0.0
    // and NaN is never found (each NaN gets an entry of its own).
    int FindOrAppendConstant(double value);
    // Appends {18, pool index of value}; answers the instruction index.
    int AppendConstantInstruction(double value);
    int AppendParameter(const DbParameter& parameter);

    // ---- Expression printing ----
    void PrintExpressionTo(std::string& text, int instruction, int parentOperation, bool rightSide, bool expand,
                           std::set<int>& expanding);
    std::string ExpressionText(int instruction, bool expand = false);
    void PrintExpression(int instruction, int parentOperation = -1, bool rightSide = false);
    void PrintExpressionLine(int instruction);
    void PrintExpressionValues(int instruction);

    // ---- User-defined functions and tables ----
    double EvaluateFunctionRecord(int record, double x, bool slope);
    struct FunctionResult {
        double value = 0.0;
        double slope = 0.0;
        bool withSlope = false;  // slope holds the slope, not a 0 never formed
        int segment = -1;        // the piece that gave the value, between kinks or steps
    };
    bool FunctionRecordValues(int record, double x, bool slope, FunctionResult& result);
    double LookupTable3D(int record, double x, double y, bool slopeX, bool slopeY, int* cell = nullptr);
    void UpdateFunctionRecord(int record);

    // ---- Symbolic differentiation ----
    int DifferentiateExpression(int expression, Instruction variable);

    // ---- Dependency collection ----
    std::vector<Instruction> CheckRecursiveExpressions(int expression);

    // ---- Formulation and listings ----
    void ResetEquationIndex();
    void FormulateEquations();
    void FormulateCouplings();
    void FormulateEquationsPass2();
    void FormulateDelayBlocks();
    void FormulateSampleHolds();
    // A coupling factor beyond 1 in magnitude describes no physical
    // coupling; false after listing each.
    bool CheckCouplingFactors();
    // TAB abscissae must not descend; false after listing each table whose do.
    bool CheckTableAbscissae();
    void CreateTransferFunctionStates();
    // By table index, the marks of the blocks' outputs that
    // AlgebraicBlockOutputs and DerivativeBlockOutputs read.
    std::vector<char> BlockOutputMarks() const;
    // The outputs that SettleBlockOutputs solves for, by table index.
    std::vector<int> AlgebraicBlockOutputs() const;
    void ListEntities();
    void ListSymbolicMatrix();
    void ListSymbolicEquations();

    // ---- Delay blocks and random signals ----
    double DelayValue(const DbDelay& delay);
    double RandomSourceValue(int source, double t, bool slope);

    // ---- IValueInterface, ITranInterface, ITimeFreqCharInterface ----
    double GetParameterValue(int i) override;

    // ---- IAlgInterface ----
    double GetValueRef(Instruction reference) override;
    double& GetIndependentVariableValueRef() override;
    DbSolvedVariable& GetSolvedVariable(int k) override;
    void CheckEquations(std::vector<int> columns, bool structural) override;

    // ---- INonlinearInterface, IAcInterface ----
    int GetEventCount() override;
    DbEvent& GetEvent(int i) override;
    double GetControlParameter(int i) override;
    double& GetAuxValueRef() override;
    bool EvaluateParameters() override;
    bool EvaluateParametersAtAcceptance() override;
    void CompleteParameters() override;
    bool SettleBlockOutputs(double limit) override;
    std::vector<int> DerivativeBlockOutputs() const override;
    std::vector<char> ValueRoles() const override;
    void DelayedValue(double offset) override;
    void AdvanceDelayBlocks(double offset, bool atBreak) override;
    void ClearInitialConditions() override;
    double& GetFrequencyRef() override;
    DbElement& GetElement(int i) override;

    // ---- IHeaderInterface ----
    int GetSolvedVariableCount() override;
    int GetInstanceCount() override;
    CProblemInfo* GetProblem() override;
    std::string GetReferenceName(Instruction reference) override;
    DesiredVariable GetIndependentVariable() override;
    int GetLineWidth() override;

    // ---- ICommDataInterface ----
    bool SetValueByName(const std::string& name, double value) override;
    double GetValueByName(const std::string& name) override;
    std::vector<std::string> GetVariableNames() override;
    std::vector<std::string> GetPrimaries() override;
    std::string GetStatisticsText() override;
    double EvaluateExpression(int node, int instance) override;
    DbParameter& SetParameter(const SymbolRef& symbol, double value) override;
    // One MODIFY entry: the time, the frequency, the temperature or a
    // parameter takes the entry's value for good.
    void ModifyParameter(const InitRecord& entry);
    // A K coupling takes a new factor K in place of its mutual inductance;
    // false for any other symbol. Throws for a factor beyond 1 in magnitude.
    bool SetCouplingFactor(const SymbolRef& symbol, double value);
    double GetParameter(const SymbolRef& symbol) override;
    std::string GetEntityName(const SymbolRef& symbol) override;
    Instruction ResolveIdentifier(const SymbolRef& symbol, int instance) override;

    // ---- TSLEDataInterface<double> and <Complex> ----
    void GetRow(double* first, double* last, int k) override;
    void GetResidual(std::vector<double>& residual, std::vector<double>& scale) override;
    bool HeldWhereLastRead(double ratio, double floor) override;
    void SumCancelledRowsTwoFold(bool twoFold) override { m_cancelledRowsTwoFold = twoFold; }
    void GetAddendScale(std::vector<double>& scale, const std::vector<int>& rows) override;
    // Of every row.
    void GetAddendScale(std::vector<double>& scale);
    void GetRowSensitivity(std::vector<double>& sensitivity) override;
    void GetExponentArguments(std::vector<double>& arguments) override;
    bool ListedValuesRead(const std::vector<DesiredVariable>& listed, std::vector<int32_t>& variables,
                          std::vector<int32_t>& parameters) override;
    bool SubstitutedSinceLastPass() const override { return m_substitutesUsed != m_substitutesAtPass; }
    bool EvaluateListedParameters(const std::vector<int32_t>& parameters) override;
    void KeepParameterValues(const std::vector<int32_t>& parameters, std::vector<double>& values) override;
    void RestoreParameterValues(const std::vector<int32_t>& parameters, const std::vector<double>& values) override;
    bool TimeAloneValuesRead(const std::vector<int32_t>& variables, std::vector<int32_t>& fixed,
                             std::vector<int32_t>& parameters, std::vector<int32_t>* held) override;
    bool SolveTimeAloneValues(double limit) override;
    std::vector<SubstitutedValue> FindSubstitutedValues(const std::vector<DesiredVariable>& listed,
                                                        bool solved) override;
    bool MayHoldSubstitutes() const override;
    // As MayHoldSubstitutes, whatever the last AC check found.
    bool HoldsSubstitutes() const;
    // While the checks of listed values evaluate: nothing reaches the
    // listing, no memo answers, folded instructions are what they were;
    // all put back at the end.
    class ExactCheckScope {
    public:
        explicit ExactCheckScope(CSolverDatabase& database);
        ~ExactCheckScope();
        ExactCheckScope(const ExactCheckScope&) = delete;
        ExactCheckScope& operator=(const ExactCheckScope&) = delete;

    private:
        void Swap();
        CSolverDatabase& m_database;
        std::unique_ptr<CHeldMessages> m_held;
        bool m_memoWas;
        std::vector<std::pair<int32_t, Instruction>> m_folded;
    };
    // The tables and kept values at which the last AC check found no
    // coefficient of the complex system moved, with no code that reads the
    // frequency: until they change, an evaluation that uses no substitute
    // of its own has nothing new to find.
    struct AcCheckKey {
        uint64_t generation = 0;
        uint64_t keptFor = 0;
        std::size_t instructions = 0;
        std::size_t parameters = 0;
        std::size_t folded = 0;
        bool operator==(const AcCheckKey&) const = default;
    };
    AcCheckKey CurrentAcCheckKey() const
    {
        return {m_fixedGeneration, m_substitutesKeptFor, m_instructions.size(), m_parameters.size(),
                m_foldedOriginals.size()};
    }
    std::optional<AcCheckKey> m_acClearAt;
    std::vector<SubstitutedValue> FindAcSubstitutedValues(const std::vector<Complex>& solution) override;
    // The parameters those checks have looked at so far, each time.
    uint64_t SubstitutionCheckWork() const { return m_substitutionWork; }
    void GetRow(Complex* first, Complex* last, int k) override;
    int GetRowPattern(int k) override;
    int GetSize() override;
    uint64_t ClampedGrowthCount() const override { return m_clampedGrowth; }
    std::vector<int32_t> SteppedSites(std::vector<char>& timeAlone) override;
    void GetSteppedSiteValues(const std::vector<int32_t>& sites, std::vector<double>& values,
                              std::vector<double>& distances) override;
    std::string SteppedSiteText(int32_t site) override;
    std::vector<int32_t> KinkSites(std::vector<char>& timeAlone) override;
    void GetKinkSegments(const std::vector<int32_t>& sites, std::vector<int32_t>& segments) override;
    std::string GetVariableName(int i, int derivativeFlag, int prefixNumber) override;
    bool PrepareTimeCorners(double start) override;
    double NextTimeCorner(double after) override;
    bool TimeCornerSource(double at, std::string& source, double& spacing) override;
    std::vector<TimePeriod> TimePeriods() const override { return m_timePeriods; }
    bool NextTimeSiteChange(double from, double to, double& before, double& after) override;

    // ---- ITfInterface, ITranInterface, ITimeFreqCharInterface ----
    DbBlock& GetBlock(int i) override;
    DbEntityEntry& GetEntityEntryAt(int i) override;
    int GetInitialConditionCount() override;
    DbInitialCondition& GetInitialCondition(int i) override;
    void EvaluateFunctionRecordAt(int i, std::vector<Complex>& roots, double& gain, bool eigenListing) override;
    double GetEntityFactor(int i) override;
    int GetEntityKind(int i) override;
    std::vector<Complex>& GetEntityReference(int i) override;
    bool IsNodeFlagSet(int i) override;
    void GetNodeVectors(std::vector<double>& plain, std::vector<double>& derivative, int k) override;

    // ---- IDelayBlockInterface ----
    double GetTime() override;
    std::vector<double>& GetTimeHistory() override;
    int AddInitialCondition(const DbInitialCondition& condition) override;
    void SetIndependentVariable(const DesiredVariable& variable) override;
    void SetSweepParameter(const DesiredVariable& variable) override;
    DesiredVariable& GetSweepParameter() override;
    double& GetSweepParameterValueRef() override;
    DbSolvedVariable& GetNodeRecord(int i) override;
    int AddEntityEntry(const DbEntityEntry& entry) override;
    void AdvanceRandomSources(double t) override;
    void ResetTime() override;
    IntegrationStatistics& GetIntegrationStatistics() override;
    std::vector<DbSolvedVariable> GetSolvedStates() override;
    void SetSolvedStates(const std::vector<DbSolvedVariable>& states) override;
    double& GetControlParameterRef(int i) override;
    void ResetDelayBlocks() override;
    DbEntityEntry& GetEntityEntry(int i) override;

private:
    // Fields in the order the database keeps them.
    IOutputInterface* m_output;
    std::vector<DbSolvedVariable> m_solved;
    std::vector<DbParameter> m_parameters;
    std::vector<DbElement> m_elements;
    std::vector<DbBlock> m_blocks;
    std::vector<DbDelay> m_delays;
    std::vector<DbSampleHold> m_sampleHolds;
    std::vector<DbCoupling> m_couplings;
    std::vector<DbFunction> m_functions;
    std::vector<DbEvent> m_events;
    std::vector<DbEntityEntry> m_entities;
    DesiredVariable m_independent;
    DesiredVariable m_sweep;
    double m_time = 0.0;
    double m_frequency = 1.0;
    double m_temperature = 0.0;
    double m_derivativeFactor = 0.0;
    std::vector<Instruction> m_instructions;
    std::vector<int32_t> m_termHeads;
    std::vector<double> m_timeHistory;
    // Beside each point of the history: whether the inputs may jump there
    // (a corner, a change or a sampling instant), so that a delay reads its
    // value there from neither side.
    std::vector<char> m_historyBreaks;
    // The time of the run's first accepted point: the history's front moves
    // on as the points older than the longest delay are dropped.
    double m_historyStart = 0.0;
    // How far back the delay reads, or a negative value where it may read
    // any time of the run (its delay follows the solution or the time).
    double FixedDelay(const DbDelay& delay) const;
    // Drops the history that no delay and no random signal reads again.
    void DropReadHistory();
    std::vector<DbRandomSource> m_randomSources;
    std::vector<DbInitialCondition> m_initialConditions;
    std::array<double, ControlParameterCount> m_control{};
    std::vector<EquationTerm> m_terms;
    std::vector<double> m_constants;
    CProblemInfo* m_problem;
    int32_t m_nodeCount = 0;
    IntegrationStatistics m_statistics;
    std::set<SymbolRef> m_keptElements;
    bool m_formulating = false;

    // Each helper group keeps its private state and helpers below its own marker.
    // -- database (tables, registration, lookups, interfaces) --
    // First match of each key among the records [0, indexed) of one table.
    // Tables grow (temporary records aside) and a record's symbol is set when
    // it is appended, so the index is extended on demand and answers as a
    // linear search would.
    struct SymbolHash {
        std::size_t operator()(const SymbolRef& s) const noexcept;
    };
    struct LookupIndex {
        std::unordered_map<SymbolRef, int32_t, SymbolHash> first;
        std::size_t indexed = 0;
        SymbolRef last;  // key of record indexed - 1
    };
    // Submodel statement behind an instance-tree entry.
    struct InstanceLink {
        int32_t parent = -1;                     // parent entry
        const InstanceRecord* record = nullptr;  // in the parent's system
    };
    // Local instance-tree entry of each instance record of a system.
    struct InstanceEntries {
        std::vector<int32_t> entryOfInstance;
        std::vector<int32_t> instanceOfEntry;
    };
    template <class Table, class KeyOf>
    static int FindFirst(LookupIndex& index, const Table& table, const SymbolRef& key, KeyOf keyOf);
    const InstanceEntries& EntriesOf(const CSystemInfo* system) const;
    CSystemInfo* SystemOfInstance(int instance) const;
    InstanceLink LinkOfInstance(int instance) const;
    const ElementRecord* ElementRecordOf(const SymbolRef& globalSymbol) const;
    // The connection of a pin or branch in the parent instance; kind -1 when none.
    SymbolRef FollowPin(const SymbolRef& globalSymbol) const;
    int FindSolvedVariable(const SymbolRef& globalSymbol) const;
    bool IsConvertibleResistor(const ElementRecord& element, const SymbolRef& globalSymbol) const;
    void ResolveInstances();
    void CollectKeptElements();
    void InitialiseTables();
    void RegisterNodes();
    bool RegisterEntities(int instance);
    void RegisterElement(const ElementRecord& element, int index, int instance);
    int RegisterParameter(const SymbolRef& item, const SourceValue& value, int instance);
    void RegisterElementValues(int index, int instance);
    void RegisterCoupling(int index, int instance);
    bool RegisterBlock(int index, int instance);
    void RegisterEvent(int index, int instance);
    void RegisterFunction(int index, int instance);
    void RegisterDelay(int index, int instance);
    void RegisterSampleHold(int index, int instance);
    void RegisterOperatorFunctions();
    void SetRepetitions();
    bool SetInitialValues();
    double ElementAcrossValue(int element, bool derivative);
    double ElementThroughValue(int element);
    // The reference node, and -1 for a terminal that is none, read 0.
    double SolvedValue(int index, bool derivative) const
    {
        if (index <= 0 || static_cast<std::size_t>(index) >= m_solved.size())
            return 0.0;
        const DbSolvedVariable& variable = m_solved[static_cast<std::size_t>(index)];
        return derivative ? variable.derivative : variable.value;
    }
    // Where a listed variable's value lives: a global or a parameter.
    double& ValueRefOf(const DesiredVariable& variable);
    mutable LookupIndex m_solvedIndex;
    mutable LookupIndex m_parameterIndex;
    mutable LookupIndex m_elementIndex;
    mutable LookupIndex m_blockIndex;
    mutable LookupIndex m_functionIndex;
    mutable LookupIndex m_entityIndex;
    mutable LookupIndex m_eventIndex;
    std::vector<CSystemInfo*> m_instanceSystems;  // by instance-tree entry of the main system
    mutable std::unordered_map<const CSystemInfo*, InstanceEntries> m_instanceEntries;
    std::set<SymbolRef> m_followedElements;  // elements that another one is written in series with
    double m_unboundValue = 0.0;             // where an unset independent or swept variable lives
    std::size_t m_claimFrom = 1;             // ClaimFreeVariable's next candidate
    // -- expressions (compiler, evaluator, printer) --
    // The value of an instruction within one evaluation or folding pass: an
    // entry belongs to the pass whose number it carries, so starting a pass
    // invalidates every entry without touching it.
    struct ExpressionCacheEntry {
        uint64_t pass = 0;
        double value = 0.0;
    };
    // One instruction whose operands are being visited; stage counts the
    // operands done, first keeps the value of the one visited first.
    struct ExpressionFrame {
        int32_t instruction;
        int32_t stage;
        double first;
    };
    uint64_t BeginExpressionPass();
    double LeafValue(Instruction instruction);
    void ReportRandomFailure(int source);
    bool KnownOperandValue(int instruction, uint64_t pass, double& value);
    int OperandOrder(int instruction, int* operands) const;
    double EvaluateOperand(int instruction, uint64_t pass, int depth);
    double EvaluateDeep(int root, uint64_t pass);
    double CombineOperands(int instruction, double first, double second, bool zeroTimes, uint64_t pass);
    void ReportDomainError(int instruction, double first, double second);
    void TruncateConstants(std::size_t count);
    // A parameter whose code reaches only constants and such parameters
    // before it in the table has the same value at every evaluation: it is
    // evaluated once after the tables last changed and then kept. Whatever
    // can change a value or code outside the evaluation (the tables' sizes,
    // the run's independent and swept parameters, a peer's or MODIFY's
    // setting) changes the key, and the parameters are sorted anew.
    struct FixedParameterKey {
        std::size_t parameters = 0;
        std::size_t instructions = 0;
        std::size_t constants = 0;
        std::size_t independent = 0;
        std::size_t swept = 0;
        uint64_t edits = 0;
        bool operator==(const FixedParameterKey&) const = default;
    };
    enum ParameterFixity : uint8_t { pfEvaluate, pfFixed, pfKept };
    void PrepareFixedParameters(std::size_t independent, std::size_t swept);
    // The highest parameter (+1, 0 for none) that fixed code at an
    // instruction reads, or FixityVariable; FixityUnknown until asked.
    int32_t ClassifyInstruction(int root, std::size_t parameter);
    static constexpr int32_t FixityUnknown = -2;
    static constexpr int32_t FixityVariable = -1;
    std::vector<uint8_t> m_parameterFixity;
    std::vector<int32_t> m_instructionFixity;
    std::vector<int32_t> m_fixityStack;
    FixedParameterKey m_fixedKey;
    bool m_fixedKeyValid = false;
    uint64_t m_parameterEdits = 0;
    // A device calls a record for its value and again for each slope, at the
    // same argument: within an evaluation of all parameters, the results of
    // a record whose parameters are all kept are remembered by the
    // instruction that holds the argument, and used again for the same
    // argument bit for bit. Sorting the parameters anew forgets them all.
    struct FunctionMemo {
        uint64_t generation = 0;
        int32_t record = -1;
        double x = 0.0;
        FunctionResult result;
        bool substituted = false;  // formed from a substitute (SubstitutedValues.h)
    };
    double CallFunctionRecord(int instruction, int record, double x, bool slope);
    void NoteRecordsKept();
    // The memo of each argument instruction that has one, or -1: few of them
    // call a record.
    std::vector<int32_t> m_functionMemoOf;
    std::vector<FunctionMemo> m_functionMemo;
    std::vector<uint8_t> m_recordKept;         // every parameter of the record kept
    uint64_t m_fixedGeneration = 1;            // counts the sortings of the parameters
    uint64_t m_recordsKeptFor = 0;             // the sorting m_recordKept was taken in
    bool m_memoActive = false;                 // within an evaluation of all parameters
    // The code of a parameter that reads nothing with an effect of its own
    // (no random signal) as a flat tape: each instruction once, operands
    // before it, in the recursion's order, run without visits or caches. A
    // tape that meets a value that cannot be formed stops, and the recursion
    // runs the code again from the start: it skips what 0 * X does not need
    // and reports the failure.
    // What a step does, chosen as the tape is made: the common leaves,
    // arithmetic and EXP are run in place, the rest through the general calls.
    // The steps from Add to Function depend on their operands alone.
    enum class TapeOp : uint8_t {
        Constant, Variable, Parameter, Leaf, Add, Subtract, Multiply, Divide, Operation, Exp, Function, Call
    };
    struct TapeStep {
        TapeOp op;
        int32_t kind;
        int32_t value;   // of an EXP: its memo
        int32_t first;   // step whose value is the first operand, or -1
        int32_t second;  // the second, or -1
        int32_t instruction;
        // The step whose value, when a tape has formed it in this pass, is
        // taken instead of running the steps from here to it; or -1.
        int32_t reuse = -1;
        int32_t shared = -1;  // slot of a value other tapes of the pass take, or -1
    };
    static TapeOp TapeOpOf(int32_t kind, int32_t value);
    static bool IsTapeArithmetic(TapeOp op);
    static bool HasMemberIndex(TapeOp op);
    // instruction: where a substitute it gives is noted, -1 where unknown.
    double TapeArithmetic(TapeOp op, int32_t value, double a, double b, int32_t instruction);
    // A tape's constants come first; their values are put in place when the
    // tapes are made (the pool only grows and shrinks, and either makes the
    // tapes anew), so a run starts at the first other step.
    struct TapeRange {
        uint32_t begin = 0;
        uint32_t run = 0;
        uint32_t end = 0;  // begin == end: no tape, the recursion evaluates
    };
    void BuildParameterTapes(std::size_t independent, std::size_t swept);
    std::vector<int32_t> AlikeInstructions() const;
    bool AppendTape(int root, uint32_t tape, std::size_t limit);
    uint32_t ConstantsFirst(std::size_t begin);
    void FoldKeptSteps(std::size_t begin);
    // A constant step of this kind holds the value of folded code, by its
    // index in m_tapeFolded while the tapes are made.
    static constexpr int32_t FoldedKind = -1;
    std::vector<double> m_tapeFolded;
    void MarkSharedSteps(const std::vector<int32_t>& alike);
    // Values of code that reads only solved variables and constants, one
    // slot per instruction shared (small tables: a pass touches few lines),
    // with the pass that formed them.
    struct SharedValue {
        uint64_t pass = 0;
        double value = 0.0;
    };
    std::vector<SharedValue> m_sharedValues;
    uint64_t m_tapePass = 0;  // counts the evaluations of all parameters
    bool RunTape(std::size_t parameter, double& value);
    void EvaluateTapedParameters(std::size_t& current, bool leaveSlopes);
    bool EvaluateAllParameters(bool leaveSlopes);
    // The parameters a column of the matrix reads and nothing else does (the
    // slopes of element expressions; a slope by the reference node, which no
    // column reads, among them), whose tapes cannot fail nor meet the
    // unset value while every solved value is within SlopeVariableBound:
    // marked when the tapes are made.
    void MarkSlopeParameters();
    bool SolvedValuesBounded() const;
    std::vector<char> m_slopeOnly;
    bool m_slopesLeft = false;  // the last evaluation left the marked parameters out
    std::vector<double> m_acceptedValues;  // the solved values that evaluation saw
    std::vector<TapeStep> m_tapeSteps;
    std::vector<TapeRange> m_tapes;        // by parameter
    std::vector<uint32_t> m_tapeOrder;     // the parameters a pass with the tapes evaluates, in order
    std::vector<double> m_tapeValues;      // one per step of every tape
    std::vector<uint64_t> m_tapeSeen;      // by instruction while the tapes are made: tape number << 32 | step
    // A device's current and its slopes each take EXP of one argument: the
    // last EXP of each argument instruction (one slot per argument), used
    // again for the same argument bit for bit.
    struct ExpMemo {
        double x = 0.0;
        double result = 1.0;
    };
    std::vector<ExpMemo> m_expMemo;
    // Tapes of one shape (the same steps over other variables, parameters
    // and constants: a device's code in each of its instances) run together,
    // each step over all of them before the next. A run of tapes that read
    // no parameter the pass has yet to form, and nothing through the general
    // calls, is a segment: its tapes form the values a pass in order forms,
    // level by level (a tape reads only parameters of lower levels), and a
    // segment where any tape fails runs again in order.
    struct ShapeStep {
        TapeOp op;
        int32_t value;   // of an operation or a function
        int32_t first;   // step of the shape, or -1
        int32_t second;
        int32_t column;  // row of per-member indices (variable, parameter, memo), or -1
        // A division by constants that divide as they stand; an EXP of a
        // formed value, which is formed; a variable whose every index is in
        // the table.
        bool plain = false;
        int32_t reuse = -1;       // as the tapes' steps
        int32_t slotColumn = -1;  // row of per-member shared slots, or -1
        bool shares = false;      // its values are kept for later groups
    };
    struct TapeGroup {
        uint32_t shapeBegin = 0;  // in m_shapeSteps
        uint32_t count = 0;       // steps, constants first
        uint32_t run = 0;         // the first step that runs
        uint32_t memberBegin = 0; // in m_groupMembers
        uint32_t members = 0;
        std::size_t valueBegin = 0;  // step by step, a value per member
        std::size_t indexBegin = 0;  // column by column, an index per member
        bool slopeOnly = false;
        // The solved variables its tapes read are in a table of this size.
        std::size_t solvedSize = 0;
    };
    struct TapeSegment {
        uint32_t orderBegin = 0;  // in m_tapeOrder
        uint32_t orderEnd = 0;
        uint32_t groupBegin = 0;  // none: the tapes run in order
        uint32_t groupEnd = 0;
    };
    void BuildTapeGroups();
    void LinkSharedGroupSteps();
    bool RunTapeGroup(const TapeGroup& group);
    void EvaluateInOrder(uint32_t orderBegin, uint32_t orderEnd, std::size_t& current, bool leaveSlopes);
    void EvaluateByTape(uint32_t parameter, bool taped);
    std::vector<ShapeStep> m_shapeSteps;
    std::vector<TapeGroup> m_tapeGroups;
    std::vector<TapeSegment> m_tapeSegments;
    std::vector<uint32_t> m_groupMembers;
    std::vector<double> m_groupValues;
    std::vector<int32_t> m_groupIndex;
    bool m_groupsStale = true;  // a tape was given up since the groups were made
    std::vector<std::pair<int32_t, int32_t>> m_tapeStack;
    uint64_t m_tapesFor = 0;               // the sorting the tapes were made in
    std::vector<ExpressionCacheEntry> m_expressionCache;  // one per instruction
    // Instructions that folding found not constant; cleared for code cut off.
    std::vector<bool> m_notConstant;
    void ForgetInstructionsFrom(std::size_t count);
    std::vector<ExpressionFrame> m_expressionStack;       // shared by nested passes
    uint64_t m_expressionPasses = 0;
    // How many operand instructions refer to each instruction (2: more than
    // one), counted over the first m_usesCounted instructions; only values
    // referred to more than once are kept for the rest of a pass.
    void CountOperandUses();
    std::vector<uint8_t> m_operandUses;
    std::size_t m_usesCounted = 0;
    Instruction m_lastCounted;
    int64_t m_visitBudget = 0;  // operations and calls a pass may still evaluate
    // First pool index of each value, kept up to m_constantsIndexed entries.
    std::unordered_map<double, int32_t> m_constantIndex;
    std::size_t m_constantsIndexed = 0;
    // -- functions (user functions, differentiation, dependencies) --
    struct DerivativeCache;
    struct ReferenceSet;
    struct DependencyWalk;
    // The instruction whose value the operand slot passes on.
    int OperandTarget(int slot) const;
    int DifferentiateInstruction(int instruction, Instruction variable, DerivativeCache& cache);
    int DifferentiateInstructionCached(int parameter, Instruction variable, DerivativeCache& cache);
    int DifferentiateThrough(int element, Instruction variable, DerivativeCache& cache);
    int AppendLeaf(Instruction leaf);
    int DifferentiateOperation(int instruction, Instruction variable, DerivativeCache& cache);
    int DifferentiateFunction(int instruction, Instruction variable, DerivativeCache& cache);
    int DifferentiateLeaf(int instruction, Instruction variable, DerivativeCache& cache);
    void CollectReferencedVariables(ReferenceSet& result, int instruction, DependencyWalk& walk);
    void CollectParameterReferences(ReferenceSet& result, int instruction, int parameter, DependencyWalk& walk);
    // The derivative code of a standard function of one parameter, built once
    // per function code by the symbolic rule and evaluated without touching the
    // instruction list.
    struct SlopeCode {
        std::vector<Instruction> code;  // instructions base, base + 1, ...
        int32_t base = -1;              // -1 while not built
        int32_t root = -1;              // -1 when the rule fails
        int32_t parameter = -1;
    };
    std::vector<SlopeCode> m_slopeCodes;
    const SlopeCode& SlopeCodeOf(int code);
    double EvaluateSlopeCode(const SlopeCode& slope, int instruction, double x);
    friend double StandardFunctionSlope(CSolverDatabase& database, int code, double x);
    // -- formulation (equations, listings, equation vectors, delay blocks) --
    // The solved variables through which a value reference enters an equation.
    struct TermVariables {
        int32_t first = -1;
        int32_t second = -1;
        bool derivative = false;
    };
    TermVariables TermReference(Instruction reference) const;
    // A reference of an expression and the parameter holding the expression's
    // derivative by it.
    struct DependencyTerm {
        TermVariables variables;
        int32_t parameter = -1;
    };
    std::vector<DependencyTerm> DependencyTerms(int expression);
    // Prepends a term unless AddTerm's filters drop it.
    void AddTerm(int column, int row, int kind, int coefficient, int extra = -1);
    // Prepends a term with only the index checks (transfer blocks).
    void PrependTerm(int column, int row, int kind, int coefficient, int extra = -1);
    void FormulateTransferBlock(const DbBlock& block);
    int AddAcSourcePart(int element, bool cosinePart);
    std::vector<int> GetPolynomialCoefficientRecords(int record);
    void ListSolvedVariables();
    void ListEvaluatedVariables();
    void ListSymbolicMatrixRow(int column);
    double DrawRandom(const DbRandomSource& source);
    void GetSparseVector(int k, std::vector<int>& rows, std::vector<double>& values) override;
    void GetSparseVector(int k, std::vector<int>& rows, std::vector<Complex>& values) override;
    bool GetSparseColumns(TSLEDataInterface<double>::SparseColumns& columns) override;
    bool GetSparseColumns(TSLEDataInterface<Complex>::SparseColumns& columns) override;
    void GetGenericVector(int k, std::vector<int>& rows, std::vector<double>& values) override;
    void GetGenericVector(int k, std::vector<int>& rows, std::vector<Complex>& values) override;
    // A generic value for a term's coefficient; 0 for one set directly to
    // 0, which no evaluation changes.
    double GenericCoefficient(int parameter) const;
    // Position of a row in the sparse vector being gathered, -1 when absent;
    // entries are reset after each use.
    std::vector<int32_t> m_rowSlot;
    std::vector<int32_t> m_exponentArguments;  // argument instruction of each EXP
    // Per EXP, the earlier EXP whose argument is written alike (a device's
    // current and its transfer current take EXP of one junction), or -1.
    std::vector<int32_t> m_exponentArgumentAlike;
    std::size_t m_exponentArgumentsFor = 0;    // the code's length when they were found
    // Counts the evaluations of EXP above its clamp (those IsClampedGrowth
    // names), substitutes or not.
    uint64_t m_clampedGrowth = 0;
    // Substituted values (SubstitutedValues.h). Folding rewrites an
    // instruction as its constant; where that value, or one of its operands',
    // was a substitute the instruction as it was is kept here, its operands
    // still in place before it.
    std::unordered_map<int32_t, Instruction> m_foldedOriginals;
    // The instructions that may substitute in the code of the parameters a
    // listed value depends on (folded ones as they were), with those
    // parameters; and the listed parameters that read each parameter.
    struct SubstitutionKey {
        std::size_t instructions = 0;
        std::size_t parameters = 0;
        std::size_t terms = 0;
        std::size_t folded = 0;
        std::size_t constants = 0;
        bool operator==(const SubstitutionKey&) const = default;
    };
    // The structure as it stands: what is kept for it holds while this does.
    SubstitutionKey CurrentSubstitutionKey() const
    {
        return {m_instructions.size(), m_parameters.size(), m_terms.size(), m_foldedOriginals.size(),
                m_constants.size()};
    }
    void MapSubstitutionSites();
    SubstitutionKey m_substitutionKey;
    bool m_substitutionKeyValid = false;
    // By equation, whether a listed value can depend on it: the equations of
    // the groups of solved variables that the matrix's structure joins, of
    // the groups the listed values read (through their parameters' code);
    // empty where a listed value reads what the groups do not tell (every
    // equation counts). Kept for the structure and the list it was made for.
    const std::vector<char>& EquationsListedValuesRead(const std::vector<DesiredVariable>& listed);
    std::vector<char> m_listedEquations;
    // What ListedValuesRead found, for the structure, the sorting of the
    // fixed parameters and the list it was made for.
    struct ListedReads {
        SubstitutionKey key;
        uint64_t generation = 0;
        std::vector<std::pair<int32_t, int32_t>> listed;
        bool valid = false;
        bool known = false;
        std::vector<int32_t> variables;
        std::vector<int32_t> parameters;
    };
    ListedReads m_listedReads;
    // What TimeAloneValuesRead found, for the structure, the sorting of the
    // fixed parameters and the variables it was asked for: the values in the
    // order they fix each other, and by each one's equation its right-hand
    // side's terms, its terms in its own value, the parameters it is the
    // first to read, and whether it is linear in its own value.
    struct TimeAloneReads {
        SubstitutionKey key;
        uint64_t generation = 0;
        std::vector<int32_t> asked;
        bool throughStates = false;
        bool valid = false;
        bool known = false;
        std::vector<int32_t> fixed;
        std::vector<int32_t> held;  // the states and values read as they stand
        std::vector<int32_t> parameters;  // all of them, ascending
        std::vector<uint32_t> rightStart;
        std::vector<int32_t> rightTerms;
        std::vector<uint32_t> ownStart;
        std::vector<int32_t> ownTerms;
        std::vector<uint32_t> parameterStart;
        std::vector<int32_t> rowParameters;
        std::vector<char> rowLinear;
        std::vector<double> values;  // room for the values set out from
    };
    TimeAloneReads m_timeAloneReads;
    // The one asked before it: the rows and the search for a comparison's
    // change ask in turn, and neither rebuilds the other's.
    TimeAloneReads m_timeAloneReadsBefore;
    bool CollectTimeAloneReads(const std::vector<int32_t>& variables, bool throughStates, bool bent);
    std::vector<char> ValueRolesAndFixings(std::vector<std::array<int32_t, 2>>* fixings,
                                           bool throughStates = false) const;
    bool CollectListedReads(const std::vector<DesiredVariable>& listed, std::vector<int32_t>& variables,
                            std::vector<int32_t>& parameters);
    // Walks what the listed values read: each solved variable (by table
    // index) goes to readVariable, each parameter to readParameter, which
    // answers the expression to walk on or -1, each record or table that the
    // code calls to readRecord, which answers whether it may be read. False
    // where a value reads what the walk does not follow.
    bool WalkListedReads(const std::vector<DesiredVariable>& listed, const std::function<void(int32_t)>& readVariable,
                         const std::function<int32_t(int32_t)>& readParameter,
                         const std::function<bool(int32_t)>& readRecord);
    std::vector<std::pair<int32_t, int32_t>> m_listedEquationsFor;
    SubstitutionKey m_listedEquationsKey;
    bool m_listedEquationsValid = false;
    std::vector<int32_t> m_substitutionSites;
    std::vector<int32_t> m_substitutionParameters;  // ascending
    // The sites of each of those: [m_parameterSitesStart[k], [k + 1]) of
    // m_parameterSites.
    std::vector<std::size_t> m_parameterSitesStart;
    std::vector<int32_t> m_parameterSites;
    // The other way: by instruction, its place among the sites or -1; the
    // k of each parameter that has the site at that place are
    // [m_siteParametersStart[s], [s + 1]) of m_siteParameters.
    std::vector<int32_t> m_siteOf;
    std::vector<std::size_t> m_siteParametersStart;
    std::vector<int32_t> m_siteParameters;
    // The last evaluation of all parameters ran the tapes, whose EXP memos
    // then hold the arguments of the EXPs they ran; the memo of each EXP
    // instruction, for the tapes m_expMemoOfFor.
    bool m_lastPassTaped = false;
    std::vector<int32_t> m_expMemoOf;
    uint64_t m_expMemoOfFor = 0;
    // The EXP instructions of each memo: [m_memoInstructionsStart[m],
    // [m + 1]) of m_memoInstructions.
    std::vector<std::size_t> m_memoInstructionsStart;
    std::vector<int32_t> m_memoInstructions;
    // By instruction: an EXP whose every use in that code adds it to a
    // constant that absorbs it below the clamp (abAlways), or to that or to
    // another EXP, which absorbs it where its value is of that size
    // (abWhereOthersAre: the other EXPs are m_belowPartners' second, sorted
    // by site).
    enum : char { abNever, abAlways, abWhereOthersAre };
    std::vector<char> m_absorbedBelow;
    std::vector<std::pair<int32_t, int32_t>> m_belowPartners;
    // By memo, the same over the sites it answers, with the memos of the
    // other EXPs: [m_memoPartnersStart[m], [m + 1]) of m_memoPartners. A
    // substitute of an abAlways memo below the clamp is not noted.
    std::vector<char> m_memoAbsorbed;
    std::vector<std::size_t> m_memoPartnersStart;
    std::vector<int32_t> m_memoPartners;
    // Whether the site's EXP, below the clamp at these values, is lost in
    // every sum it is added to.
    bool AbsorbedBelow(std::size_t site);
    // Whether every site of the k-th parameter of m_substitutionParameters
    // is an EXP whose memo shows an argument within the clamp, or below it
    // where the EXP is absorbed.
    bool ClampedNowhere(std::size_t k);
    std::vector<int32_t> m_substitutionPending;     // a heap while they are checked
    std::vector<std::vector<int32_t>> m_parameterReaders;
    // While set, evaluation gives every instruction its own value, not
    // finite where it has none, reports nothing and notes in
    // m_exactSites where it differs from the substitute.
    bool m_exactPass = false;
    std::vector<int32_t> m_exactSites;
    // Parameter p's value with the functions' own values (NaN where it has
    // none), its sites in m_exactSites.
    double ExactValueOf(std::size_t p);
    // Counts the substitutes that evaluations outside m_exactPass used (a
    // memo reused counts again), so that a listing is formed exactly only
    // where one was used: m_substitutesAtPass is the count when the last
    // evaluation of all parameters (the m_substitutePass-th) began,
    // m_passSolved the solved values and derivatives (then the independent
    // and the swept value) it ended at, once it ended well. Each substitute
    // stamps the pass into its instruction's m_substitutedIn, or into its EXP
    // memo's m_expSubstitutedIn, or where neither is known into
    // m_substituteUnsited. Values kept over passes, a kept parameter's or a
    // tape's constant, mark their generation in m_substitutesKeptFor.
    uint64_t m_substitutesUsed = 0;
    uint64_t m_substitutesAtPass = 0;
    uint64_t m_substitutePass = 1;
    uint64_t m_substituteUnsited = 0;
    uint64_t m_substitutesKeptFor = 0;
    std::vector<uint64_t> m_substitutedIn;
    std::vector<uint64_t> m_expSubstitutedIn;
    // The instructions and the memos stamped with this pass, each once (a
    // memo's list may hold some of memos since made anew: their stamps tell).
    std::vector<int32_t> m_passSubstituted;
    std::vector<int32_t> m_passExpSubstituted;
    // The k of the parameters of m_substitutionParameters with a site
    // stamped with this pass whose substitute may matter, ascending.
    void NotedCandidates(std::vector<std::size_t>& into);
    std::vector<std::size_t> m_notedCandidates;
    uint64_t m_substitutionWork = 0;
    bool m_passEnded = false;
    std::vector<double> m_passSolved;
    void NoteSubstitute(int32_t instruction);
    // x is the argument: below the clamp, an abAlways memo's substitute is
    // lost in a constant wherever a listed value reads it.
    void NoteExpSubstitute(int32_t memo, double x)
    {
        const auto m = static_cast<std::size_t>(memo);
        if (x < 0 && m < m_memoAbsorbed.size() && m_memoAbsorbed[m] == abAlways)
            return;
        ++m_substitutesUsed;
        if (m >= m_expSubstitutedIn.size()) {
            m_substituteUnsited = m_substitutePass;
        } else if (m_expSubstitutedIn[m] != m_substitutePass) {
            m_expSubstitutedIn[m] = m_substitutePass;
            m_passExpSubstituted.push_back(memo);
        }
    }
    void NoteEvaluatedPoint();
    double PointParameter(const DesiredVariable& variable) const;  // 0 where it is no parameter
    // Every substitute that a value listed now can hold was used since the
    // evaluation of this point began and noted at its site: none is kept,
    // none is folded, none went unsited.
    bool SubstitutesSited() const;
    // Whether a site of the k-th parameter of m_substitutionParameters
    // substituted since the evaluation of this point began.
    bool SubstitutedAtSites(std::size_t k);
    void MapExpMemos();
    // Parameters that a listed value depends on; the others only the
    // matrix's columns read, and a substitute in them moves no listed value.
    // held marks those that a record, an event, a delay, a sample-and-hold
    // or a random source holds: judged by their own values.
    std::vector<char> ListedParameters(std::vector<char>& held) const;
    std::vector<char> m_heldParameters;
    // A term of the right-hand side: its row, its coefficient parameter and
    // what the coefficient is multiplied by there (the value or derivative
    // it multiplies, the derivative factor, -1 where it is subtracted).
    struct RightSideTerm {
        int row;
        int32_t coefficient;
        double factor;
    };
    void GetRightSideTerms(std::vector<RightSideTerm>& terms);
    std::vector<RightSideTerm> m_rightSideTerms;
    // By parameter: where it stands among the values the check changed, -1
    // where nowhere; set back after each check.
    std::vector<int32_t> m_changedSlot;
    // The warning for a substituted value at instruction i.
    std::string DescribeSubstitution(int i);
    std::vector<int32_t> m_residualTerms;  // GetResidual's count of the terms of each row
    std::vector<int32_t> m_singleTermRows;  // GetResidual's rows of one term
    // Of the right-hand side as the last whole read of it summed each row:
    // the rows of several terms (or none) whose sum is not below
    // ReadBalanceShare of their terms' magnitudes, with both, and a tenth of
    // what each row of one term missed, in the order of
    // m_realPlans.rightSingleTerms; known only after a grouped read without
    // initial charges, and until the real plans are made or bound again.
    // HeldWhereLastRead judges no finer share.
    struct ReadRow {
        uint32_t row;
        double residual;
        double magnitude;
    };
    std::vector<ReadRow> m_readRows;
    std::vector<double> m_readSingleLimits;
    bool m_readKnown = false;
    bool m_cancelledRowsTwoFold = false;
    std::vector<int> m_addendRows;
    std::vector<int> m_addendPending;  // AddendMagnitude's walk
    std::vector<int> m_addendRoots;
    std::vector<char> m_addendWanted;
    std::vector<int> m_sensitivityRows;
    std::vector<double> m_sensitivityValues;
    // The terms of one equation vector that contribute, in chain order, with
    // the row (from 0) and its place in the sparse form. Terms are only ever
    // prepended and never edited, so a chain is known by its head as long as
    // the term list keeps its size.
    struct VectorTerm {
        int32_t row;
        int32_t slot;
        int32_t kind;
        int32_t coefficient;
        int32_t extra;
        int32_t position;  // of the row among the rows of all vectors
    };
    // A real term as the loops over whole vectors read it: its value is
    // coefficient · operand · scales[scale], the operand being 1 unless the
    // term is times a value, scales {1, -1, factor, -factor}. Multiplying by
    // 1 changes no value and adding -c is subtracting c, so the sums are
    // the chain's to the bit without a test per term.
    struct BoundTerm {
        const double* coefficient;
        const double* operand;
        int32_t scale;
        int32_t target;  // the position of a column's term
    };
    // The sum of the magnitudes of the addends of the parameter's expression
    // (its own magnitude when the expression is no sum), and of a term of a
    // real vector: that times what multiplies the coefficient.
    double AddendMagnitude(int parameter);
    double AddendMagnitude(const VectorTerm& term);
    // The readers of the matrix form what an evaluation at acceptance left
    // out before they read it, at the values that evaluation saw.
    void CompleteBeforeReading()
    {
        if (m_slopesLeft)
            CompleteAtAcceptedValues();
    }
    void CompleteAtAcceptedValues();
    // Terms grouped by the sum they enter, each group in chain order: group
    // g is [start[g], start[g + 1]) of terms.
    struct BoundSums {
        std::vector<uint32_t> start;
        std::vector<BoundTerm> terms;
    };
    struct VectorPlan {
        std::span<const int> rows;  // distinct rows in the order they first occur
        std::span<const VectorTerm> terms;
    };
    // The plans of every vector of one number type, one after the other; all
    // are made again when the tables change.
    struct VectorPlans {
        std::size_t termCount = 0;
        std::size_t headCount = 0;
        const EquationTerm* termData = nullptr;
        const EquationTerm* termEnd = nullptr;  // termData + termCount
        int32_t size = -1;
        std::vector<int32_t> heads;  // of each vector's chain when planned
        std::vector<uint32_t> rowStart;
        std::vector<uint32_t> termStart;
        std::vector<int> rows;
        std::vector<VectorTerm> terms;
        uint64_t structure = 0;  // a number of its own for each build
        // The values of the columns 0 .. n-1 at their rows, when all are read.
        std::vector<double> realValues;
        std::vector<Complex> complexValues;
        // The real terms with their factors' addresses: of the columns
        // 0 .. n-1 by position, of the right-hand side by row.
        const DbParameter* parameterData = nullptr;
        const DbSolvedVariable* solvedData = nullptr;
        const DbSolvedVariable* solvedEnd = nullptr;  // solvedData + size + 1
        std::vector<BoundTerm> columnFirstTerms;  // the first of each position
        std::vector<BoundTerm> columnTerms;       // the others
        BoundSums rightSums;
        // The terms of the right-hand side's rows of one term, in row order,
        // each with its row as target.
        std::vector<BoundTerm> rightSingleTerms;
    };
    // The plan of vector k (0 .. n); none when k is out of range.
    std::optional<VectorPlan> VectorPlanOf(VectorPlans& plans, int k, bool complex);
    bool PlansFitTables(const VectorPlans& plans) const;
    // Makes the plans again unless they still match the term tables.
    void UpdateVectorPlans(VectorPlans& plans, bool complex);
    void BuildVectorPlans(VectorPlans& plans, bool complex);
    void BindRealTerms(VectorPlans& plans);
    // The real plans with their bound terms current; false when the tables
    // hold no right-hand side or the derivative factor is undefined (then
    // the terms are read one by one).
    bool BoundRealPlans();
    uint64_t m_planBuilds = 0;
    // Adds the charges of the initial conditions to the real right-hand side,
    // dense at first (size rows) or, with rows, to the sparse form.
    void AddInitialCharges(double* first, std::ptrdiff_t size, std::vector<int>* rows, std::vector<double>* values);
    VectorPlans m_realPlans;
    VectorPlans m_complexPlans;
    // -- time corners (instants the time alone fixes) --
    // The code the equations' values read, from the right-hand side's terms
    // (their values, not their slopes) on: pending holds the code still to
    // visit, Follow adds a parameter's code, once.
    struct CodeWalk {
        std::vector<char> seenParameter;
        std::vector<int32_t> pending;
        void Follow(const std::vector<DbParameter>& parameters, int32_t parameter);
    };
    CodeWalk RightHandSideWalk() const;
    // The sites of SteppedSites, or with kinks those of KinkSites.
    std::vector<int32_t> CodeSites(bool kinks, std::vector<char>& timeAlone);
    bool IsKink(const Instruction& instruction) const;
    // Whether a record's value comes in pieces: a table's lines, a pulse's
    // edges, the sides of ABS, SGN or INT, the lines beyond its limits.
    bool RecordHasPieces(int record) const;
    // The values of a site's operands (the second 0 where it has one); false
    // where one cannot be formed.
    bool SiteOperands(int32_t i, double& first, double& second);
    // The jobs of PrepareTimeCorners: forgets what the last run gathered
    // and marks the parameters the run writes; gathers the corners, the
    // sites and the sines' periods of the code the equations read; adds the
    // corners of the delays and the sampling instants; drops, said once,
    // the sites whose bounds cannot be formed.
    void ResetTimeCorners();
    void GatherCodeCorners();
    void AddBlockCorners(double start);
    void DropUnboundedSites(double start);
    // Times origin + k * period + offset (period 0: origin + offset), k any
    // integer, within [lower, upper].
    struct CornerTrain {
        double origin = 0.0;
        double period = 0.0;
        std::vector<double> offsets;  // ascending; within [0, period) when periodic
        double lower = -HUGE_VAL;
        double upper = HUGE_VAL;
        // The record, delay or block whose corners they are, for messages.
        std::string source{};
        double Next(double after) const;
        // The least distance between two of its corners; +infinity when it has one.
        double Spacing() const;
    };
    enum class TimeCode : uint8_t { Unknown, Constant, Time, Other };
    TimeCode ClassifyTimeCode(int instruction, int depth);
    TimeCode ClassifyTimeParameter(int parameter, int depth);
    // The code as a * time + b at the parameters' values; false when it is
    // not of that form.
    bool AffineInTime(int instruction, double& a, double& b, int depth);
    // The corners of a record in its own argument; false when it has none
    // that follow from its parameters.
    bool RecordCorners(int record, std::vector<CornerTrain>& trains);
    // Bounds of the code's values while the time runs over [t0, t1]; false
    // where they cannot be formed. At t0 = t1 the value the evaluation
    // forms, to the bit.
    struct ValueBounds {
        double lo = 0.0;
        double hi = 0.0;
    };
    bool BoundTimeCode(int instruction, double t0, double t1, ValueBounds& bounds, int depth);
    bool BoundRecord(int record, const ValueBounds& argument, ValueBounds& bounds);
    // Whether the site keeps the value `value` all over [t0, t1]: 1 yes, 0
    // no (it differs at t1, or somewhere), -1 not known.
    int SiteHolds(int site, double t0, double t1, double value);
    std::vector<TimeCode> m_timeCode;  // by instruction
    std::vector<double> m_timeConstants;  // by instruction: the value of constant code, NaN until formed
    std::vector<TimeCode> m_timeParameterCode;
    std::vector<char> m_writtenByRun;  // by parameter
    std::vector<CornerTrain> m_cornerTrains;
    std::vector<TimePeriod> m_timePeriods;
    // The period in the time of a periodic function of a * time + b; +infinity when it is not one.
    double PeriodInTime(const Instruction& function, double a);
    // The instant before which the code's value is 0 at every time, as a
    // comparison of two straight lines of the time (the shipped Sine part's
    // delay) or a product holding one makes it; -infinity where that is not
    // known, +infinity where it is 0 always.
    double ZeroUntil(int instruction, int depth);
    std::vector<double> m_zeroUntil;  // by instruction, NaN until formed
    // What the last search for a change of the sites found: none from `from`
    // to provenTo, and then (changed) the change between before and after.
    struct SiteSearch {
        bool valid = false;
        double from = 0.0;
        double provenTo = 0.0;
        bool changed = false;
        double before = 0.0;
        double after = 0.0;
    };
    SiteSearch m_siteSearch;
    // By record, its corners once they were asked for.
    std::vector<std::vector<CornerTrain>> m_recordCorners;
    std::vector<char> m_recordCornersFormed;
    std::vector<int32_t> m_timeSites;
    int64_t m_boundBudget = 0;
    // -- peers (access by name) --
    // A name as a user writes it, in the main system; kind -1 or 73 when unusable.
    SymbolRef ResolveName(const std::string& name);
    // The written value of a settable item; null when there is none.
    const SourceValue* SourceValueOf(const SymbolRef& symbol) const;
};

}  // namespace qor_solver
