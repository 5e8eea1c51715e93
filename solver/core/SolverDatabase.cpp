// Construction and build of the equation database: the registration of every
// instance's items, the lookups by symbol and the resolution of references.

#include "solver/core/SolverDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "language/Evaluate.h"
#include "language/ParseResults.h"
#include "language/ParseResultsExternal.h"
#include "language/SectionCommands.h"
#include "language/Vocabulary.h"
#include "solver/core/DatabaseSupport.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/Output.h"
#include "solver/core/StopRequest.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

// The slot that SetRepetitions asks FunctionParameter for.
constexpr int kRepetitionSlot = 5;

// The test is a range over the enumeration, so a kind added between skElement and
// skElementThroughIm counts as an element kind too.
bool IsElementKind(int kind)
{
    return (kind >= skElement && kind <= skElementThroughIm) || kind == skSourceE || kind == skSourceJ;
}

// The kind of the solved-variable record that a reference of this kind denotes.
int SolvedVariableKind(int kind)
{
    // These ranges also rest on the order of the enumeration. Kinds that denote another form of
    // the same unknown are folded to one, because m_solved holds a single record for them.
    if ((kind >= skNodeDiff && kind <= skNodeIm) || kind == skBsNode)
        return skNode;
    if (kind == skElementThroughDiff || (kind >= skElementThroughMod && kind <= skElementThroughIm))
        return skElementThrough;
    if (kind == skPoleDiff)
        return skPole;
    if (kind == skBranchThrough || kind == skBranchThroughDiff)
        return skBranch;
    return kind;
}

// Turns a symbol numbered within one system into one numbered over the whole problem: offset is
// the instance in which the symbol was written. The argument is a copy, so the caller's symbol
// stays as it was.
SymbolRef WithInstance(SymbolRef symbol, int offset)
{
    symbol.instance += offset;
    return symbol;
}

// Lets a reference of one element kind find a record stored under another, when both sides of the
// comparison drop the kind.
SymbolRef WithoutKind(SymbolRef symbol)
{
    symbol.kind = 0;
    return symbol;
}

}  // namespace

std::size_t CSolverDatabase::SymbolHash::operator()(const SymbolRef& s) const noexcept
{
    // Each field goes through uint32_t first; a negative one such as index -1 would otherwise be
    // sign-extended over the other half of the word.
    uint64_t h = static_cast<uint32_t>(s.kind) | (static_cast<uint64_t>(static_cast<uint32_t>(s.index)) << 32);
    // The second pair is multiplied before it is mixed in. With a plain XOR, every symbol whose
    // instance and extra equal its kind and index would hash to 0.
    h ^= (static_cast<uint32_t>(s.instance) | (static_cast<uint64_t>(static_cast<uint32_t>(s.extra)) << 32)) *
         0x9E3779B97F4A7C15ULL;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    return static_cast<std::size_t>(h);
}

// Finds the lowest position whose record has the key, or -1, through a hash index that catches up
// with the table on demand. Records can therefore be appended without telling the index.
template <class Table, class KeyOf>
int CSolverDatabase::FindFirst(LookupIndex& index, const Table& table, const SymbolRef& key, KeyOf keyOf)
{
    // Two attempts are enough: the second starts from an empty index built from the table as it
    // stands, so a hit then matches its record.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Temporary records may be cut off again (and others appended in
        // their place): the index starts anew when its last record changed.
        if (table.size() < index.indexed ||
            (index.indexed > 0 && !(keyOf(table[index.indexed - 1]) == index.last))) {
            index.first.clear();
            index.indexed = 0;
        }
        // try_emplace leaves an existing entry alone, which is what makes the first of several
        // records with the same symbol win.
        for (; index.indexed < table.size(); ++index.indexed)
            index.first.try_emplace(keyOf(table[index.indexed]), static_cast<int32_t>(index.indexed));
        // Remembered so that the next call can tell whether the table was cut and refilled to the
        // same or a greater length, which its size alone would not show.
        if (index.indexed > 0)
            index.last = keyOf(table[index.indexed - 1]);
        const auto found = index.first.find(key);
        if (found == index.first.end())
            return -1;
        // A record whose symbol was rewritten after it was indexed: index anew.
        if (keyOf(table[static_cast<std::size_t>(found->second)]) == key)
            return found->second;
        index.first.clear();
        index.indexed = 0;
    }
    return -1;
}

CSolverDatabase::CSolverDatabase(IOutputInterface* output, CProblemInfo* problem)
    : m_output(output), m_problem(problem)
{
    const DesiredVariable unset{-1, -1, SymbolRef(-1, -1, 0, 0), -1, UnsetValue};
    m_independent = unset;
    m_sweep = unset;
}

CSolverDatabase::~CSolverDatabase() = default;

// ---- Build -------------------------------------------------------------------------------------

bool CSolverDatabase::Build()
{
    // The order of these steps matters. Instances are listed before anything walks them, the kept
    // elements are known before resistors are converted, and the tables get their fixed first rows
    // before nodes and entities are appended behind them.
    m_nodeCount = 0;
    ResolveInstances();
    CollectKeptElements();
    InitialiseTables();
    RegisterNodes();
    // The result is held back rather than acted on at once, so that the catalogue listing and the
    // check for a variable without a source still run after a block has failed.
    const bool registered = RegisterEntities(0);
    EvaluateParameters();
    for (DbRandomSource& source : m_randomSources) {
        // An argument position below 0 means that there is no parameter to read, and the source
        // keeps the number it already has.
        double* targets[3] = {&source.first, &source.second, &source.step};
        for (int k = 0; k < 3; ++k)
            if (source.arguments[k] >= 0)
                *targets[k] = GetParameterValue(source.arguments[k]);
    }
    SetRepetitions();
    PollStop();
    if (m_problem->HasListOption(loCatalog))
        ListEntities();
    // By now each block has taken its output. A variable that can still be claimed is determined
    // by no network element and no block, so the build stops with message 16. The opposite case, a
    // block that finds no variable left, gives message 15 in RegisterBlock.
    if (ClaimFreeVariable() >= 0) {
        if (m_output)
            m_output->WriteMessage(16);
        return false;
    }
    if (!registered)
        return false;
    RegisterOperatorFunctions();
    CreateTransferFunctionStates();
    // Runs after CreateTransferFunctionStates so that any variable added there gets the same
    // start, and before SetInitialValues, whose values it would otherwise wipe out.
    for (DbSolvedVariable& variable : m_solved) {
        variable.value = 0.0;
        variable.derivative = 0.0;
        variable.correction = 0.0;
        variable.tolerance = 1e-9;
    }
    if (!SetInitialValues())
        return false;
    ResetEquationIndex();
    PollStop();
    // Set only around these two steps; the second pass and the delay blocks run with the flag
    // cleared.
    m_formulating = true;
    FormulateEquations();
    FormulateCouplings();
    m_formulating = false;
    FormulateEquationsPass2();
    FormulateDelayBlocks();
    PollStop();
    // Unlike the evaluation before the equations, a failure here ends the build, because the
    // checks and listings below read these values.
    if (!EvaluateParameters())
        return false;
    // Both are reported, whichever fails first.
    const bool couplingsValid = CheckCouplingFactors();
    if (!CheckTableAbscissae() || !couplingsValid)
        return false;
    FormulateSampleHolds();
    if (m_problem->HasListOption(loSymbolic))
        ListSymbolicMatrix();
    if (m_problem->HasListOption(loEqu))
        ListSymbolicEquations();
    IDelayBlockInterface& values = *this;
    // Each event starts with the truth of its condition at the initial values, so a condition that
    // holds from the beginning is recorded as true already.
    for (DbEvent& event : m_events)
        event.conditionTrue = IsConditionTrue(event, values);
    return true;
}

void CSolverDatabase::CollectKeptElements()
{
    // Gathers the elements whose own current or resistance some command refers to.
    // IsConvertibleResistor consults the set, so it must be complete before RegisterEntities runs;
    // a resistor missing from it could become a conductance without a through variable.
    const CSystemInfo* main = m_problem->system;
    // The reference is stored as kind skElement with extra 0, whatever kind it was written with,
    // because that is the exact form IsConvertibleResistor looks up.
    const auto keep = [this](const SymbolRef& reference) {
        m_keptElements.insert(SymbolRef(skElement, reference.index, reference.instance, 0));
    };
    const auto isResistor = [main](const SymbolRef& reference) {
        const ElementRecord* element = main->GetElement(reference);
        return element && element->type == etR;
    };
    const auto isCurrent = [](int kind) { return kind == skElementThrough || kind == skSourceE; };
    // Holds the kind of the latest command that opened a section. A print command keeps elements
    // only inside the AC section, so the same print under another section adds nothing here.
    int section = -1;
    for (const CSectionCommand* command : m_problem->commands) {
        if (!command)
            continue;
        if (IsSectionStart(command->kind))
            section = command->kind;
        switch (command->kind) {
        case ckPrint:
            if (const auto* print = dynamic_cast<const CPrintCommand*>(command); print && section == ckSectionAc) {
                for (const PositionedRef& variable : print->variables)
                    if (variable.ref.kind >= skElementThroughMod && variable.ref.kind <= skElementThroughIm)
                        keep(variable.ref);
            }
            break;
        case ckTran:
            if (const auto* tran = dynamic_cast<const CTranCommand*>(command)) {
                // A function that takes a resistor's current as its input or output later reads
                // the element's throughVariable in RegisterOperatorFunctions, and a converted
                // resistor has none.
                for (const SymbolRef& reference : tran->functions) {
                    const OperatorFunctionRecord* function = main->GetOperatorFunction(reference);
                    if (!function)
                        continue;
                    // Either kind of either end denotes the resistor's current.
                    if (isCurrent(function->output.kind) && isResistor(function->output))
                        keep(function->output);
                    if (isCurrent(function->input.kind) && isResistor(function->input))
                        keep(function->input);
                }
            }
            break;
        case ckModify:
        case ckInit:
            if (const auto* init = dynamic_cast<const CInitCommand*>(command)) {
                // The two commands share a class but touch different things: a modification names
                // the element's value, an initial condition names its through variable.
                const int kind = command->kind == ckModify ? skElement : skElementThrough;
                for (const InitRecord* item : init->items)
                    if (item && item->variable.kind == kind)
                        keep(item->variable);
            }
            break;
        case ckTr:
            // A swept resistance must reach the element's equation.
            if (const auto* tr = dynamic_cast<const CTrCommand*>(command)) {
                for (const PositionedRef* swept : {&tr->sweptVariable, &tr->secondVariable})
                    if (swept->ref.kind == skElement)
                        keep(swept->ref);
            }
            break;
        case ckOptimize:
            // The same command kind can come as either of two classes, so both casts are tried; a
            // command of neither class is passed over.
            if (const auto* optimize = dynamic_cast<const COptimCommand*>(command)) {
                for (const OptimParameter& parameter : optimize->parameters)
                    if (parameter.parameter.kind == skElement)
                        keep(parameter.parameter);
            } else if (const auto* acOptimize = dynamic_cast<const CAcOptimCommand*>(command)) {
                for (const OptimParameter& parameter : acOptimize->parameters)
                    if (parameter.parameter.kind == skElement)
                        keep(parameter.parameter);
            }
            break;
        default:
            break;
        }
    }
    // A submodel branch connected to an element's current reads its through variable.
    for (std::size_t u = 0; u < m_instanceSystems.size(); ++u) {
        // Connections are numbered within the system that holds them, so u is added to reach the
        // numbering of the whole problem. An element of instance 2 written with local instance 0
        // is kept as instance 2.
        const CSystemInfo* system = m_instanceSystems[u];
        if (!system)
            continue;
        for (const InstanceRecord* instance : system->instances) {
            if (!instance)
                continue;
            for (const PositionedRef& connection : instance->connections)
                if (connection.ref.kind == skElementThrough)
                    keep(WithInstance(connection.ref, static_cast<int>(u)));
        }
    }
    // An element written in series uses the through variable of the one it follows, so the
    // followed element must not lose its own by conversion.
    for (const auto& [inSeries, followed] : main->seriesRelation)
        if (followed.kind == skElement)
            m_followedElements.insert(SymbolRef(skElement, followed.index, followed.instance, 0));
}

void CSolverDatabase::InitialiseTables()
{
    m_temperature = 300.0;
    for (int i = 0; i < ControlParameterCount; ++i)
        m_control[static_cast<std::size_t>(i)] = ControlParameterTable[i].defaultValue;
    // Makes constant k, instruction k and, in the loop further down, parameter k all stand for
    // special constant k. This holds only while the three tables are empty on entry, so nothing
    // may be appended to them earlier.
    for (int k = 0; k < SpecialConstantCount; ++k) {
        m_constants.push_back(SpecialConstants[static_cast<std::size_t>(k)]);
        m_instructions.push_back({ikConstant, k});
    }
    // The reference node must be the first solved variable: ResolveReference returns 0 for it
    // without a lookup, and ClaimFreeVariable starts its search at 1.
    DbSolvedVariable reference;
    reference.symbol = SymbolRef(skReference, -1, 0, 0);
    m_solved.push_back(reference);
    for (int k = 0; k < SpecialConstantCount; ++k)
        AppendParameter({0.0, k, AnonymousSymbol});
}

void CSolverDatabase::ResolveInstances()
{
    CSystemInfo* main = m_problem->system;
    // The position in this list is the instance number used in every global symbol, with the main
    // system at 0.
    m_instanceSystems = main->GetSubsystems();
    // A system without an instance tree is still instance 0.
    if (m_instanceSystems.empty())
        m_instanceSystems.push_back(main);
}

void CSolverDatabase::RegisterNodes()
{
    // The nodes of all instances are registered before any through variable, so they fill solved
    // variables 1 to m_nodeCount without a gap. Two systems of 3 and 2 nodes take 1 to 3 and 4 to
    // 5.
    for (std::size_t u = 0; u < m_instanceSystems.size(); ++u) {
        const CSystemInfo* system = m_instanceSystems[u];
        if (!system)
            continue;
        for (std::size_t i = 0; i < system->nodes.size(); ++i) {
            DbSolvedVariable node;
            node.symbol = SymbolRef(skNode, static_cast<int32_t>(i), static_cast<int32_t>(u), 0);
            // Only the two bits that ClaimFreeVariable tests are carried over. A null node record
            // still gets a variable, with no usage.
            node.usage = system->nodes[i] ? system->nodes[i]->usage & (UsageNetwork | UsageDriven) : 0;
            m_solved.push_back(node);
            ++m_nodeCount;
        }
    }
}

void CSolverDatabase::SetRepetitions()
{
    IDelayBlockInterface& values = *this;
    for (DbFunction& record : m_functions) {
        const double value = FunctionParameter(record, values, kRepetitionSlot);
        const double rounded = std::round(value);  // halves away from zero
        // Counts below 2 after rounding mean a single pass: 0.4 and -3 both give 1, while 2.5
        // gives 3. A value that is not a number fails this test and the next, and so reaches the
        // last branch, where it becomes 1; 3e9 is held at 2147483647.
        if (rounded <= 1.0) {
            record.repetition = 1;
        } else if (rounded <= std::numeric_limits<int32_t>::max()) {
            record.repetition = static_cast<int32_t>(rounded);
        } else {
            // Too large (or not a number) to count repetitions with: held at
            // the limit, and the user is told.
            record.repetition = std::isnan(rounded) ? 1 : std::numeric_limits<int32_t>::max();
            if (m_output) {
                m_output->WriteMessage(23).Arg(GetEntityName(record.symbol));
                m_output->WriteText("Repetition count: " + FormatNumber(value) + ", limited to " +
                                    utils::ToString(record.repetition) + "\n");
            }
        }
    }
}

bool CSolverDatabase::SetInitialValues()
{
    for (std::size_t u = 0; u < m_instanceSystems.size(); ++u) {
        const CSystemInfo* system = m_instanceSystems[u];
        if (!system)
            continue;
        for (const InitRecord* init : system->initialValues) {
            if (!init || init->value.expression < 0)
                continue;
            // An unresolved variable, or the reference node, takes no value.
            const int variable = ResolveReference(init->variable, static_cast<int>(u));
            if (variable <= 0)
                continue;
            double value = 0.0;
            try {
                // The expression is evaluated in the instance that wrote it, so its names resolve
                // there. A failure is thrown as a pointer, which is why the handler has to delete
                // it.
                value = EvaluateExpression(init->value.expression, static_cast<int>(u));
            } catch (CEvalFailureException* failure) {
                // The failure has been reported.
                delete failure;
                return false;
            }
            // Catches infinities and values that are not numbers before they can enter the
            // solution as a starting point.
            if (!std::isfinite(value)) {
                if (m_output)
                    m_output->WriteError("The initial value of '" +
                                         GetEntityName(m_solved[static_cast<std::size_t>(variable)].symbol) +
                                         "' is not a finite number: " + FormatNumber(value));
                return false;
            }
            // When two entries reach the same variable, for example a node of the main system and
            // a submodel pin tied to it, the later one in this walk wins, which is the one of the
            // higher instance.
            m_solved[static_cast<std::size_t>(variable)].value = value;
        }
    }
    return true;
}

bool CSolverDatabase::CheckCouplingFactors()
{
    bool valid = true;
    for (const DbCoupling& coupling : m_couplings) {
        // RegisterCoupling records a factor only for a coupling of type ctK whose two inductors
        // were found.
        if (coupling.factorExpression < 0)
            continue;
        // The factor's own code is evaluated here, because the coupling's parameter may by now
        // hold the mutual inductance instead.
        const double k = EvaluateExpressionTree(coupling.factorExpression);
        // Written so that a factor that is not a number fails the test and is reported. The loop
        // then goes on, so one run names all the couplings that are out of range.
        if (std::fabs(k) <= 1.0)
            continue;
        valid = false;
        if (m_output)
            m_output->WriteError("The coupling factor of '" + GetEntityName(coupling.symbol) + "' is " +
                                 FormatNumber(k) + "; its magnitude cannot exceed 1");
    }
    return valid;
}

bool CSolverDatabase::CheckTableAbscissae()
{
    bool valid = true;
    for (const DbFunction& function : m_functions) {
        if (function.kind != FunctionTab || function.firstExtra < 0)
            continue;
        // Equal abscissae are a step; only a descent leaves no interval.
        for (int i = 2; i + 1 < function.extraCount; i += 2) {
            // Abscissae stand at even offsets from firstExtra and ordinates at odd ones. The
            // values 0, 1, 2, 5, 1, 7 fail at offset 4, where 1 follows 2.
            const double previous = GetParameterValue(function.firstExtra + i - 2);
            const double x = GetParameterValue(function.firstExtra + i);
            if (x >= previous)
                continue;
            valid = false;
            if (m_output)
                m_output->WriteError("The abscissae of the table '" + GetEntityName(function.symbol) +
                                     "' do not ascend: " + FormatNumber(x) + " follows " + FormatNumber(previous));
            // One report is enough for a table; the search continues with the next function.
            break;
        }
    }
    return valid;
}

// ---- Registration ------------------------------------------------------------------------------

bool CSolverDatabase::IsConvertibleResistor(const ElementRecord& element, const SymbolRef& globalSymbol) const
{
    // A resistor is convertible when its value is a fixed non-zero number, so that 1/R exists, and
    // when nothing needs its through variable. RegisterEntities and RegisterElementValues both ask
    // this question and must get the same answer: the first creates the through variable, the
    // second expects to find it.
    return element.type == etR && !element.inSeries && element.value.value != UnsetValue &&
           element.value.value != 0.0 && !m_followedElements.count(globalSymbol) &&
           !m_keptElements.count(globalSymbol);
}

bool CSolverDatabase::RegisterEntities(int instance)
{
    PollStop();
    CSystemInfo* system = SystemOfInstance(instance);
    // A submodel that could not be found was reported by the parser.
    if (!system)
        return true;

    // Formal parameters come before the body of the submodel, so the expressions compiled
    // afterwards find their records. The main system has none to receive.
    if (instance > 0) {
        const InstanceLink link = LinkOfInstance(instance);
        const CatalogComponent* component = nullptr;
        if (link.record && !link.record->component.empty())
            component = FindCatalogEntry(SystemOfInstance(link.parent), link.record->component);
        for (std::size_t p = 0; p < system->formalParameters.size(); ++p) {
            const ParameterItem* formal = system->formalParameters[p];
            if (!formal)
                continue;
            const IndexedValue* given = GivenParameterValue(link.record, static_cast<int>(p));
            double fromCatalogue = UnsetValue;
            if (!given && component)
                for (const CatalogParameter* parameter : component->parameters)
                    if (parameter && utils::EqualsNoCase(parameter->name, formal->name)) {
                        fromCatalogue = parameter->value;
                        break;
                    }
            int expression;
            // The value given at the instance statement comes first, then the catalogue's, then
            // the default. The given expression uses names of the calling system and is compiled
            // in link.parent; the default uses names of the submodel and is compiled in instance.
            if (given)
                expression = CompileAndFold(given->value.expression, ConstantZero, link.parent);
            else if (fromCatalogue != UnsetValue)
                expression = AppendConstantInstruction(fromCatalogue);
            else
                expression = CompileAndFold(formal->value.expression, ConstantZero, instance);
            AppendParameter({0.0, expression, SymbolRef(skFormalParameter, static_cast<int32_t>(p), instance, 0)});
        }
    }

    // All elements of the system get their records in this first loop, before any value is
    // registered, so that a declaration can refer to an element written further down.
    for (std::size_t e = 0; e < system->elements.size(); ++e) {
        const ElementRecord* element = system->elements[e];
        if (!element)
            continue;
        const SymbolRef symbol(skElement, static_cast<int32_t>(e), instance, 0);
        // Elements of class Y, those in series and convertible resistors get no solved variable of
        // their own. UsageNetwork marks the others as determined by the network, which keeps a
        // block from claiming one as its output.
        if (!IsClassY(element->type) && !element->inSeries && !IsConvertibleResistor(*element, symbol)) {
            DbSolvedVariable through;
            through.symbol = SymbolRef(skElementThrough, static_cast<int32_t>(e), instance, 0);
            through.usage = UsageNetwork;
            m_solved.push_back(through);
        }
        RegisterElement(*element, static_cast<int>(e), instance);
    }

    // Values are registered in the order of the source, and a submodel is entered at the place of
    // its statement. Free variables are therefore claimed by blocks in that order too.
    for (const SymbolRef& item : system->declarationOrder) {
        switch (item.kind) {
        case skElement:
            RegisterElementValues(item.index, instance);
            break;
        case skCoupling:
            RegisterCoupling(item.index, instance);
            break;
        case skBlock:
            if (!RegisterBlock(item.index, instance))
                return false;
            break;
        case skDefinition:
            if (const ParameterItem* definition = Item(system->definitions, item.index))
                RegisterParameter(item, definition->value, instance);
            break;
        case skEvent:
            RegisterEvent(item.index, instance);
            break;
        case skUserFunction:
            RegisterFunction(item.index, instance);
            break;
        case skInstance: {
            // The tree of a system numbers its submodels relative to itself, so adding the current
            // instance gives the global number: entry 2 below instance 3 is instance 5.
            // LinkOfInstance makes the same step backwards.
            const std::vector<int32_t>& entries = EntriesOf(system).entryOfInstance;
            if (item.index >= 0 && static_cast<std::size_t>(item.index) < entries.size() &&
                !RegisterEntities(instance + entries[static_cast<std::size_t>(item.index)]))
                return false;
            break;
        }
        case skDelayBlock:
            RegisterDelay(item.index, instance);
            break;
        case skSampleHold:
            RegisterSampleHold(item.index, instance);
            break;
        default:
            break;
        }
    }
    return true;
}

void CSolverDatabase::RegisterElement(const ElementRecord& element, int index, int instance)
{
    DbElement record;
    record.symbol = SymbolRef(skElement, index, instance, 0);
    record.type = element.type;
    record.inSeries = element.inSeries;
    // An element in series has its terminals left unresolved, since it is placed through the
    // element it follows.
    if (!element.inSeries) {
        record.firstNode = ResolveReference(element.firstTerminal.ref, instance);
        record.secondNode = ResolveReference(element.secondTerminal.ref, instance);
    }
    m_elements.push_back(record);
}

// The symbol comes in numbered within its system and is stored with the instance added, which is
// the form FindParameter searches for. The value stays 0 until the parameters are evaluated, and a
// missing expression falls back to the constant zero.
int CSolverDatabase::RegisterParameter(const SymbolRef& item, const SourceValue& value, int instance)
{
    const int expression = CompileAndFold(value.expression, ConstantZero, instance);
    return AppendParameter({0.0, expression, WithInstance(item, instance)});
}

void CSolverDatabase::RegisterElementValues(int index, int instance)
{
    const ElementRecord* element = Item(SystemOfInstance(instance)->elements, index);
    const SymbolRef symbol(skElement, index, instance, 0);
    const int record = FindElement(symbol, 0);
    if (!element || record < 0)
        return;
    // The value is taken as 0, which no element means by leaving it out: a
    // resistor would be a short, a source a zero.
    if (element->value.expression < 0 && m_output)
        m_output->WriteWarning("The element '" + GetEntityName(symbol) + "' has no value; it is taken as 0");
    // This parameter carries the element's symbol, so a later change by name reaches it. The
    // second value of the two source types below is anonymous and can be reached only through
    // secondParameter.
    const int value = RegisterParameter(SymbolRef(skElement, index), element->value, instance);
    int second = -1;
    if (element->type == etFE || element->type == etFJ)
        second = AppendParameter({0.0, CompileAndFold(element->SecondValue().expression, ConstantZero, instance), AnonymousSymbol});
    DbElement& db = m_elements[static_cast<std::size_t>(record)];
    db.valueParameter = value;
    db.secondParameter = second;
    // Cleared before the lookup, because ResolveReference takes a value of 0 or more here as an
    // answer already found.
    db.throughVariable = -1;
    if (IsClassY(element->type))
        return;
    // Asks the same question as RegisterEntities did. An element that was not convertible there
    // already has a through variable, or shares one by being in series.
    if (!IsConvertibleResistor(*element, symbol)) {
        const int through = ResolveThroughVariable(symbol, 0);
        m_elements[static_cast<std::size_t>(record)].throughVariable = through;
        return;
    }
    // A resistor of a fixed value becomes the conductance 1/R and needs no
    // through variable.
    double resistance = element->value.value;
    const int expression = m_parameters[static_cast<std::size_t>(value)].expression;
    // Where the code has been folded to a single constant, that constant is the resistance in
    // force, so it replaces the number stored with the source value before 1/R is formed.
    if (expression >= 0 && m_instructions[static_cast<std::size_t>(expression)].kind == ikConstant)
        resistance = m_constants[static_cast<std::size_t>(m_instructions[static_cast<std::size_t>(expression)].value)];
    const double conductance = 1.0 / resistance;
    int instruction = -1;
    if (expression >= 0 && m_foldedOriginals.count(expression) != 0) {
        // A resistance folded from a substitute: the conductance is 1/R
        // folded as well, so that the checks of listed values can form it
        // again from the resistance's code.
        instruction = EmitOperation(OperatorDivide, AppendConstantInstruction(1.0), expression);
        // The division is saved before it is overwritten in place by its result; in the other
        // order the saved copy would be the constant. For a resistance of 200 the instruction
        // becomes the constant 0.005.
        m_foldedOriginals[instruction] = m_instructions[static_cast<std::size_t>(instruction)];
        m_instructions[static_cast<std::size_t>(instruction)] = {ikConstant, FindOrAppendConstant(conductance)};
    } else {
        instruction = AppendConstantInstruction(conductance);
    }
    const int parameter = AppendParameter({conductance, instruction, AnonymousSymbol});
    // The element now acts as a conductance, and valueParameter points to the anonymous 1/R. The
    // parameter under the element's symbol is still the resistance, kept in resistanceParameter.
    DbElement& converted = m_elements[static_cast<std::size_t>(record)];
    converted.type = etG;
    converted.resistanceParameter = value;
    converted.valueParameter = parameter;
}

void CSolverDatabase::RegisterCoupling(int index, int instance)
{
    const CouplingRecord* coupling = Item(SystemOfInstance(instance)->couplings, index);
    if (!coupling)
        return;
    DbCoupling record;
    record.symbol = SymbolRef(skCoupling, index, instance, 0);
    m_couplings.push_back(record);
    // The position is kept instead of a reference, so the record is fetched afresh wherever it is
    // used below.
    const std::size_t position = m_couplings.size() - 1;
    const int value = RegisterParameter(SymbolRef(skCoupling, index), coupling->value, instance);
    m_couplings[position].valueParameter = value;
    // The inductors' records exist whatever the order of declaration, but their value parameters
    // and through variables are filled only by RegisterElementValues. The product below can be
    // formed only for inductors whose values have been registered.
    const int first = FindElement(coupling->firstInductor.ref, instance);
    const int second = FindElement(coupling->secondInductor.ref, instance);
    const auto expressionOf = [this](int element) {
        const int parameter = m_elements[static_cast<std::size_t>(element)].valueParameter;
        return parameter >= 0 ? m_parameters[static_cast<std::size_t>(parameter)].expression : -1;
    };
    if (coupling->type == ctK && first >= 0 && second >= 0) {
        const int l1 = expressionOf(first);
        const int l2 = expressionOf(second);
        // The factor's code is read before the parameter is redirected to the product. It stays in
        // factorExpression, where CheckCouplingFactors and SetCouplingFactor need it apart from
        // the inductances.
        const int k = m_parameters[static_cast<std::size_t>(value)].expression;
        m_couplings[position].factorExpression = k;
        if (l1 >= 0 && l2 >= 0 && k >= 0) {
            // M = SQRT(L1 * L2) * K
            const int product = EmitOperation(OperatorMultiply, l1, l2);
            // Inductances of 4 and 9 with a factor of 0.5 give SQRT(36) * 0.5 = 3.
            // SetCouplingFactor later finds the root and the factor through the two instructions
            // just before this last multiplication, so the order of its operands has to stay root
            // first, then factor.
            const int root = EmitFunctionCall(FunctionSqrt, product);
            const int mutual = EmitOperation(OperatorMultiply, root, k);
            if (mutual >= 0) {
                // The coupling's own parameter now evaluates to the mutual inductance and follows
                // both inductances when they change. The edit count records that its code was
                // replaced.
                m_parameters[static_cast<std::size_t>(value)].expression = mutual;
                ++m_parameterEdits;
            }
        }
    }
    DbCoupling& db = m_couplings[position];
    db.firstThrough = first >= 0 ? m_elements[static_cast<std::size_t>(first)].throughVariable : -1;
    db.secondThrough = second >= 0 ? m_elements[static_cast<std::size_t>(second)].throughVariable : -1;
}

bool CSolverDatabase::RegisterBlock(int index, int instance)
{
    const BlockRecord* block = Item(SystemOfInstance(instance)->blocks, index);
    if (!block)
        return true;
    const SymbolRef symbol(skBlock, index, instance, 0);
    DbBlock record;
    record.symbol = symbol;
    record.type = block->type;
    m_blocks.push_back(record);
    const std::size_t position = m_blocks.size() - 1;
    // A transfer block has a gain that defaults to 1 when left out; other blocks have an
    // expression that defaults to 0.
    if (block->type != btBT)
        m_blocks[position].valueParameter = RegisterParameter(SymbolRef(skBlock, index), block->expression, instance);
    else
        m_blocks[position].gainParameter =
            AppendParameter({0.0, CompileAndFold(block->gain.expression, ConstantOne, instance), symbol});
    // A block that names no output takes the first variable that nothing determines yet. Such
    // blocks are matched to free variables in the order they are registered.
    const int output = block->output.ref.HasKind() ? ResolveReference(block->output.ref, instance) : ClaimFreeVariable();
    m_blocks[position].output = output;
    // Either the named output does not resolve or no free variable remains. The false result ends
    // registration through all levels of RegisterEntities.
    if (output < 0) {
        if (m_output)
            m_output->WriteMessage(15);
        return false;
    }
    if (block->type == btBT) {
        DbBlock& db = m_blocks[position];
        // Both are kept as positions in m_functions, or -1 when no record with that symbol is
        // registered at this point.
        db.numerator = FindFunctionRecord(block->numerator.ref, instance);
        db.denominator = FindFunctionRecord(block->denominator.ref, instance);
        db.input = ResolveReference(block->input.ref, instance);
    }
    return true;
}

void CSolverDatabase::RegisterEvent(int index, int instance)
{
    const EventRecord* event = Item(SystemOfInstance(instance)->events, index);
    if (!event)
        return;
    DbEvent record;
    record.symbol = SymbolRef(skEvent, index, instance, 0);
    // A missing order becomes 0, and so does a written 0, so both leave the event unordered.
    // Orders outside the 32-bit range are held at its limits.
    record.order = event->order.value == UnsetValue ? 0 : SaturateToInt32(event->order.value);
    record.unordered = record.order == 0;
    m_events.push_back(record);
    const std::size_t position = m_events.size() - 1;
    m_events[position].conditionParameter = RegisterParameter(SymbolRef(skEvent, index), event->condition, instance);
}

void CSolverDatabase::RegisterFunction(int index, int instance)
{
    const FunctionRecord* function = Item(SystemOfInstance(instance)->functions, index);
    if (!function)
        return;
    DbFunction record;
    record.kind = function->type;
    record.symbol = SymbolRef(skUserFunction, index, instance, 0);
    m_functions.push_back(record);
    const std::size_t position = m_functions.size() - 1;
    // Shared by named and positional values. A null value counts as one that was not written and
    // takes the given default constant.
    const auto compiled = [this, instance](const SourceValue* value, int defaultIndex) {
        return AppendParameter({0.0, CompileAndFold(value ? value->expression : -1, defaultIndex, instance), AnonymousSymbol});
    };
    for (int k = 0; k < FunctionParameterCount; ++k) {
        const SourceValue* value = Item(function->namedValues, k);
        // A named value left out gets no parameter, and its slot keeps the initial state of the
        // record, so it can be told from one written as 0.
        if (value && value->expression >= 0)
            m_functions[position].named[static_cast<std::size_t>(k)] = compiled(value, ConstantZero);
    }
    // The values from here on must lie next to each other in m_parameters, because they are read
    // as firstExtra + i. No other parameter may be appended before extraCount is stored.
    const int first = static_cast<int>(m_parameters.size());
    int count = 0;
    const bool root = function->type == FunctionRoot;
    const auto& positional = function->positionalValues;
    // For a root list the first value is a multiplier and defaults to 1; the values after it come
    // in pairs and default to 0.
    for (std::size_t j = 0; j < positional.size(); ++j, ++count)
        compiled(positional[j], root && j == 0 ? ConstantOne : ConstantZero);
    if (root) {
        // Complex roots come with their conjugates.
        for (std::size_t j = 1; j + 1 < positional.size(); j += 2) {
            // The values 1, -2, 3 become 1, -2, 3, -2, -3 with extraCount 5. A pair with no
            // imaginary part written is a real root and gets no partner.
            const SourceValue* imaginary = positional[j + 1];
            if (!imaginary || imaginary->expression < 0)
                continue;
            compiled(positional[j], ConstantZero);
            // The conjugate negates the code already compiled for the written imaginary part, so
            // the two stay opposite when the parameters behind it change.
            const int written = m_parameters[static_cast<std::size_t>(first) + j + 1].expression;
            AppendParameter({0.0, EmitFunctionCall(FunctionNegate, written), AnonymousSymbol});
            count += 2;
        }
    }
    for (double number : function->data) {
        AppendParameter({0.0, AppendConstantInstruction(number), AnonymousSymbol});
        ++count;
    }
    m_functions[position].firstExtra = first;
    m_functions[position].extraCount = count;
}

void CSolverDatabase::RegisterDelay(int index, int instance)
{
    const TimedBlockRecord* delay = Item(SystemOfInstance(instance)->delayBlocks, index);
    if (!delay)
        return;
    const SymbolRef symbol(skDelayBlock, index, instance, 0);
    DbDelay record;
    record.symbol = symbol;
    m_delays.push_back(record);
    const std::size_t position = m_delays.size() - 1;
    // An expression of -1 means that no code gives this parameter its value. It carries the
    // block's symbol, so a reference to the block can find it.
    const int output = AppendParameter({0.0, -1, symbol});
    // A delay that is not written is taken as 1, while the second value falls back to 0.
    const int after = AppendParameter({0.0, CompileAndFold(delay->firstValue.expression, ConstantOne, instance), AnonymousSymbol});
    const int otherwise =
        AppendParameter({0.0, CompileAndFold(delay->secondValue.expression, ConstantZero, instance), AnonymousSymbol});
    DbDelay& db = m_delays[position];
    db.outputParameter = output;
    db.delayParameter = after;
    db.defaultParameter = otherwise;
    db.output = ResolveReference(delay->output.ref, instance);
    db.input = ResolveReference(delay->input.ref, instance);
}

void CSolverDatabase::RegisterSampleHold(int index, int instance)
{
    const TimedBlockRecord* hold = Item(SystemOfInstance(instance)->sampleHoldBlocks, index);
    if (!hold)
        return;
    const SymbolRef symbol(skSampleHold, index, instance, 0);
    DbSampleHold record;
    record.symbol = symbol;
    m_sampleHolds.push_back(record);
    const std::size_t position = m_sampleHolds.size() - 1;
    // Both parameters carry the block's symbol, and lookups return the first, so the held value
    // has to be appended before the weight.
    const int held = AppendParameter({0.0, -1, symbol});
    const int weight = AppendParameter({0.0, -1, symbol});
    DbSampleHold& db = m_sampleHolds[position];
    // Both fields start at the same parameter.
    db.heldParameter0 = held;
    db.heldParameter = held;
    db.weightParameter = weight;
    db.output = ResolveReference(hold->output.ref, instance);
    db.input = ResolveReference(hold->input.ref, instance);
}

void CSolverDatabase::RegisterOperatorFunctions()
{
    // Only the main system's functions are taken, after RegisterEntities, because the entries
    // store positions of blocks, elements and solved variables that must already exist.
    const CSystemInfo* main = m_problem->system;
    for (std::size_t k = 0; k < main->operatorFunctions.size(); ++k) {
        DbEntityEntry entry;
        entry.symbol = SymbolRef(skOperatorFunction, static_cast<int32_t>(k), 0, 0);
        const OperatorFunctionRecord* function = main->operatorFunctions[k];
        if (!function) {
            // A null function still gets an entry, so that entry k belongs to function k.
            m_entities.push_back(entry);
            continue;
        }
        entry.coefficients = function->coef;
        if (function->transferBlock.HasKind()) {
            entry.form = 0;
            entry.block = FindBlock(function->transferBlock, 0);
            m_entities.push_back(entry);
            continue;
        }
        const SymbolRef& input = function->input;
        entry.form = input.kind == skInputInit ? 2 : 1;
        if (IsElementKind(input.kind)) {
            if (const int e = FindElement(input, 0); e >= 0) {
                const DbElement& element = m_elements[static_cast<std::size_t>(e)];
                // An element of class Y acts between its two nodes, so both are stored. Another
                // element acts in the equation of its through variable, and only that one position
                // is kept.
                if (IsClassY(element.type)) {
                    entry.stimulusFirst = element.firstNode;
                    entry.stimulusSecond = element.secondNode;
                } else {
                    entry.stimulusFirst = element.throughVariable;
                }
            }
        } else if (input.kind == skBsNode) {
            entry.stimulusFirst = ResolveReference(input, 0);
            entry.stimulusIsVariable = true;
        } else if (input.kind == skBlock) {
            // A BS block given by its name stands for its output.
            if (const int b = FindBlock(input, 0); b >= 0) {
                entry.stimulusFirst = m_blocks[static_cast<std::size_t>(b)].output;
                entry.stimulusIsVariable = true;
            }
        }
        const SymbolRef& output = function->output;
        switch (output.kind) {
        case skNode:
        case skReference:
        case skPole:
        case skBranch:
            entry.outputFirst = ResolveReference(output, 0);
            break;
        case skElementAcross:
            if (const int e = FindElement(output, 0); e >= 0) {
                // An across value is the difference of two nodes and needs both; the other outputs
                // are a single solved variable.
                entry.outputFirst = m_elements[static_cast<std::size_t>(e)].firstNode;
                entry.outputSecond = m_elements[static_cast<std::size_t>(e)].secondNode;
            }
            break;
        case skElementThrough:
            if (const int e = FindElement(output, 0); e >= 0)
                entry.outputFirst = m_elements[static_cast<std::size_t>(e)].throughVariable;
            break;
        default:
            break;
        }
        m_entities.push_back(entry);
    }
}

// ---- Instances ---------------------------------------------------------------------------------

const CSolverDatabase::InstanceEntries& CSolverDatabase::EntriesOf(const CSystemInfo* system) const
{
    // Built once for each system and then reused, so the instance tree must not change after the
    // first request.
    auto [found, inserted] = m_instanceEntries.try_emplace(system);
    if (inserted) {
        InstanceEntries& entries = found->second;
        const auto& tree = system->instanceTree;
        entries.instanceOfEntry.assign(tree.size(), -1);
        // Entry 0 is the system itself, and entries with parent 0 are its direct submodels.
        // Parents 0, 1, 0 for entries 1 to 3 give entryOfInstance {1, 3} and instanceOfEntry {-1,
        // 0, -1, 1}, where -1 marks entry 0 and the deeper level.
        for (std::size_t j = 1; j < tree.size(); ++j) {
            if (tree[j] && tree[j]->parent == 0) {
                entries.instanceOfEntry[j] = static_cast<int32_t>(entries.entryOfInstance.size());
                entries.entryOfInstance.push_back(static_cast<int32_t>(j));
            }
        }
    }
    return found->second;
}

CSystemInfo* CSolverDatabase::SystemOfInstance(int instance) const
{
    // Allows a lookup in the main system before ResolveInstances has filled the list.
    if (instance == 0 && m_instanceSystems.empty())
        return m_problem ? m_problem->system : nullptr;
    if (instance < 0 || static_cast<std::size_t>(instance) >= m_instanceSystems.size())
        return nullptr;
    return m_instanceSystems[static_cast<std::size_t>(instance)];
}

CSolverDatabase::InstanceLink CSolverDatabase::LinkOfInstance(int instance) const
{
    if (instance <= 0 || static_cast<std::size_t>(instance) >= m_instanceSystems.size())
        return {};
    const InstanceTreeEntry* entry = m_problem->system->instanceTree[static_cast<std::size_t>(instance)];
    // A parent must have a lower number than its child. Each step upwards therefore lowers the
    // instance, and a walk along the links comes to an end.
    if (!entry || entry->parent < 0 || entry->parent >= instance)
        return {};
    const CSystemInfo* parent = SystemOfInstance(entry->parent);
    if (!parent)
        return {};
    const std::vector<int32_t>& ordinals = EntriesOf(parent).instanceOfEntry;
    // The distance from the parent is the entry in the parent's own tree: instance 5 below parent
    // 3 is local entry 2, which leads to the instance statement that created it.
    const std::size_t local = static_cast<std::size_t>(instance - entry->parent);
    if (local >= ordinals.size() || ordinals[local] < 0)
        return {};
    return {entry->parent, Item(parent->instances, ordinals[local])};
}

const ElementRecord* CSolverDatabase::ElementRecordOf(const SymbolRef& globalSymbol) const
{
    if (!IsElementKind(globalSymbol.kind))
        return nullptr;
    const CSystemInfo* system = SystemOfInstance(globalSymbol.instance);
    return system ? Item(system->elements, globalSymbol.index) : nullptr;
}

SymbolRef CSolverDatabase::FollowPin(const SymbolRef& globalSymbol) const
{
    const InstanceLink link = LinkOfInstance(globalSymbol.instance);
    if (!link.record || globalSymbol.index < 0 ||
        static_cast<std::size_t>(globalSymbol.index) >= link.record->connections.size())
        return {};
    // The index of a pin is its position in the connection list of the instance statement. That
    // list is written in the parent's terms, so the result moves one level up; the reference node
    // is the same in all systems and is not shifted.
    SymbolRef connection = link.record->connections[static_cast<std::size_t>(globalSymbol.index)].ref;
    if (connection.kind != skReference)
        connection.instance += link.parent;
    return connection;
}

// ---- Lookups -----------------------------------------------------------------------------------

int CSolverDatabase::FindSolvedVariable(const SymbolRef& globalSymbol) const
{
    return FindFirst(m_solvedIndex, m_solved, globalSymbol, [](const DbSolvedVariable& v) { return v.symbol; });
}

int CSolverDatabase::FindParameter(const SymbolRef& symbol, int offset) const
{
    return FindFirst(m_parameterIndex, m_parameters, WithInstance(symbol, offset),
                     [](const DbParameter& p) { return p.symbol; });
}

int CSolverDatabase::FindElement(const SymbolRef& symbol, int offset) const
{
    // The kind is dropped on both sides, so a reference to an element's current or voltage finds
    // the element itself.
    return FindFirst(m_elementIndex, m_elements, WithoutKind(WithInstance(symbol, offset)),
                     [](const DbElement& e) { return WithoutKind(e.symbol); });
}

int CSolverDatabase::FindBlock(const SymbolRef& symbol, int offset) const
{
    return FindFirst(m_blockIndex, m_blocks, WithInstance(symbol, offset), [](const DbBlock& b) { return b.symbol; });
}

int CSolverDatabase::FindFunctionRecord(const SymbolRef& symbol, int offset) const
{
    return FindFirst(m_functionIndex, m_functions, WithInstance(symbol, offset),
                     [](const DbFunction& f) { return f.symbol; });
}

int CSolverDatabase::FindEntityEntry(const SymbolRef& symbol, int offset) const
{
    return FindFirst(m_entityIndex, m_entities, WithoutKind(WithInstance(symbol, offset)),
                     [](const DbEntityEntry& e) { return WithoutKind(e.symbol); });
}

int CSolverDatabase::FindEvent(const SymbolRef& symbol, int offset) const
{
    return FindFirst(m_eventIndex, m_events, WithInstance(symbol, offset), [](const DbEvent& e) { return e.symbol; });
}

int CSolverDatabase::ResolveReference(const SymbolRef& symbol, int offset) const
{
    // The reference node is solved variable 0 wherever it is written.
    if (symbol.kind == skReference)
        return 0;
    SymbolRef s = WithInstance(symbol, offset);
    // Pins and branches lead one level up per step.
    for (std::size_t step = 0;; ++step) {
        // The kind is folded anew at each level, because a pin can be connected to something
        // written in another form.
        s.kind = SolvedVariableKind(s.kind);
        if (s.kind != skPole && s.kind != skBranch)
            break;
        // A chain cannot be longer than the number of instances, so more steps than that mean it
        // leads nowhere.
        if (step > m_instanceSystems.size())
            return -1;
        s = FollowPin(s);
        if (s.kind == skReference)
            return 0;
        if (!s.HasKind())
            return -1;
    }
    int found = FindSolvedVariable(s);
    // An element written in series shares the through variable of the one it follows.
    for (std::size_t step = 0; found < 0 && s.kind == skElementThrough; ++step) {
        // Only an element in series may borrow a through variable; the step limit ends a chain of
        // series elements that runs in a circle.
        const ElementRecord* element = ElementRecordOf(s);
        if (!element || !element->inSeries || step > m_elements.size())
            return -1;
        if (const int e = FindElement(s, 0); e >= 0 && m_elements[static_cast<std::size_t>(e)].throughVariable >= 0)
            return m_elements[static_cast<std::size_t>(e)].throughVariable;
        // The followed element is named relative to the system of the current one, so its instance
        // is added. Something other than an element, such as a submodel branch, starts a new
        // resolution with a symbol that is already global.
        SymbolRef next = WithInstance(element->seriesElement.ref, s.instance);
        if (next.kind != skElement)
            return next.HasKind() ? ResolveReference(next, 0) : -1;
        s = SymbolRef(skElementThrough, next.index, next.instance, 0);
        found = FindSolvedVariable(s);
    }
    return found;
}

int CSolverDatabase::ResolveThroughVariable(const SymbolRef& symbol, int offset) const
{
    // Takes an element of any element kind, or a branch, and walks both submodel pins and series
    // links to the element that owns the through variable. The limit covers the longest chain of
    // both sorts together and ends a circular one with -1.
    SymbolRef s = WithInstance(symbol, offset);
    const std::size_t limit = m_elements.size() + m_instanceSystems.size() + 1;
    for (std::size_t step = 0; step <= limit; ++step) {
        if (s.kind >= skBranch && s.kind <= skBranchThroughDiff) {
            s.kind = skBranch;
            s = FollowPin(s);
            if (!s.HasKind())
                return -1;
            continue;
        }
        if (!IsElementKind(s.kind))
            return -1;
        const ElementRecord* element = ElementRecordOf(s);
        if (element && element->inSeries && element->seriesElement.ref.HasKind()) {
            // The element followed may already know its through variable.
            if (step > 0) {
                // Skipped for the starting element, because its own throughVariable is what the
                // caller is about to set.
                if (const int e = FindElement(s, 0);
                    e >= 0 && m_elements[static_cast<std::size_t>(e)].throughVariable >= 0)
                    return m_elements[static_cast<std::size_t>(e)].throughVariable;
            }
            s = WithInstance(element->seriesElement.ref, s.instance);
            continue;
        }
        return ResolveReference(SymbolRef(skElementThrough, s.index, s.instance, s.extra), 0);
    }
    return -1;
}

int CSolverDatabase::ClaimFreeVariable()
{
    // Usage bits are only ever set, so the variables before the last one
    // claimed stay taken and the search goes on from there.
    for (std::size_t i = std::max<std::size_t>(m_claimFrom, 1); i < m_solved.size(); ++i) {
        if ((m_solved[i].usage & (UsageNetwork | UsageDriven)) == 0) {
            // Asking also claims: a second call returns the next free variable, or -1. Build
            // relies on this only in a case where it then stops.
            m_solved[i].usage |= UsageDriven;
            m_claimFrom = i + 1;
            return static_cast<int>(i);
        }
    }
    // Later calls start behind the variables known to be taken, yet still see any that are
    // appended afterwards.
    m_claimFrom = m_solved.size();
    return -1;
}

}  // namespace qor_solver
