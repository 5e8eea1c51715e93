// The database's interface operations: value references, their values and
// names, and the table accessors of the analyses.

#include "language/ParseResults.h"
#include "solver/core/ComplexResponse.h"
#include "solver/core/DatabaseSupport.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

// Any number outside 0 .. SymbolPrefixCount - 1 gives the bare name in GetVariableName, this one
// by intent.
constexpr int kNoPrefix = -1;
// GetReferenceName adds the offset 0 .. 5 within a kind's range, so ikVariableMod + 2 takes entry
// 10 of SymbolPrefixNames, RAD. The six names must stand there in that order.
constexpr int kModulusPrefix = 8;  // MOD, DB, RAD, DEG, RE, IM follow

// A negative index counts as outside, so one call catches both a lookup that found nothing and an
// index past the end. The plain table accessors further down do not test: their callers keep the
// index in range.
template <class Table>
bool InTable(const Table& table, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < table.size();
}

}  // namespace

// ---- Value references --------------------------------------------------------------------------

Instruction CSolverDatabase::ResolveIdentifier(const SymbolRef& symbol, int instance)
{
    // The instance is folded into a copy of the symbol, and the lookups that take this copy are
    // given instance 0, so that the offset enters once.
    SymbolRef adjusted = symbol;
    if (symbol.kind != skReference)
        adjusted.instance += instance;
    const int kind = symbol.kind;
    switch (kind) {
    case skNode:
        return {ikVariable, ResolveReference(adjusted, 0)};
    case skNodeDiff:
        return {ikVariableDerivative, ResolveReference(adjusted, 0)};
    case skReference:
        return {ikVariable, 0};
    // These hand over the instance beside the symbol, so the unshifted symbol goes with it:
    // adjusted already holds the offset.
    case skPole:
    case skBranch:
    case skBranchThrough:
        return {ikVariable, ResolveReference(symbol, instance)};
    case skPoleDiff:
    case skBranchThroughDiff:
        return {ikVariableDerivative, ResolveReference(symbol, instance)};
    case skFormalParameter:
    case skCoupling:
    case skDefinition:
        return {ikParameter, FindParameter(adjusted, 0)};
    case skElement: {
        // A resistor turned into a conductance is still named by its resistance.
        const int element = FindElement(adjusted, 0);
        if (element >= 0 && m_elements[static_cast<std::size_t>(element)].resistanceParameter >= 0)
            return {ikParameter, m_elements[static_cast<std::size_t>(element)].resistanceParameter};
        // Also reached when no element was found. An index that is not in the table goes into the
        // instruction as it is, and GetValueRef later reads it as 0.
        return {ikParameter, FindParameter(adjusted, 0)};
    }
    case skElementAcross:
        return {ikElementAcross, FindElement(adjusted, 0)};
    case skElementThrough: {
        const int element = FindElement(adjusted, 0);
        // An element outside class Y has its through value among the solved variables, so the
        // reference goes straight to it. For class Y it is computed from the nodes by
        // ElementThroughValue, and the instruction carries the element instead. An element not
        // found takes that path too and reads as 0.
        if (element >= 0 && !IsClassY(m_elements[static_cast<std::size_t>(element)].type))
            return {ikVariable, ResolveReference(adjusted, 0)};
        return {ikElementThrough, element};
    }
    case skElementAcrossDiff:
        return {ikElementAcrossDerivative, FindElement(adjusted, 0)};
    case skElementThroughDiff:
        return {ikVariableDerivative, ResolveReference(adjusted, 0)};
    // The -1 is a filler: GetValueRef reads time, frequency and temperature from their own members
    // and ignores the index.
    case skTime:
        return {ikTime, -1};
    case skFrequency:
        return {ikFrequency, -1};
    case skTemperature:
        return {ikTemperature, -1};
    case skEvent:
        return {ikEvent, FindEvent(adjusted, 0)};
    case skConstant: {
        // A constant's index counts within the table of its own system, not the database's. The
        // value is therefore fetched through the instance's system, and the instruction gets its
        // index in the database's table. Without a system, or with an index outside its table, the
        // instruction stays empty.
        const CSystemInfo* system = SystemOfInstance(instance);
        if (!system || !InTable(system->constants, symbol.index))
            return {};
        return {ikConstant, FindOrAppendConstant(system->constants[static_cast<std::size_t>(symbol.index)])};
    }
    default:
        break;
    }
    // The offset within one range is carried over to the other, so skNodeMod + 2 becomes
    // ikVariableMod + 2. Both enumerations must list the quantities in the same order; a kind
    // inserted in one alone would shift the rest.
    if (kind >= skNodeMod && kind <= skNodeIm)
        return {ikVariableMod + (kind - skNodeMod), ResolveReference(adjusted, 0)};
    if (kind >= skElementThroughMod && kind <= skElementThroughIm)
        return {ikVariableMod + (kind - skElementThroughMod), ResolveReference(adjusted, 0)};
    // Carries the element, not a solved variable, because GetValueRef needs the complex values of
    // both its nodes.
    if (kind >= skElementAcrossMod && kind <= skElementAcrossIm)
        return {ikElementAcrossMod + (kind - skElementAcrossMod), FindElement(adjusted, 0)};
    if (kind >= skOperatorFunction && kind <= skOperatorFunctionSlo)
        return {ikOperatorFunction + (kind - skOperatorFunction), FindEntityEntry(adjusted, 0)};
    return {};
}

// Class Y elements read the difference of their node values; the others follow from their own
// equation and their solved through variable. The index must be valid, which GetValueRef checks
// before calling.
double CSolverDatabase::ElementAcrossValue(int index, bool derivative)
{
    const DbElement& element = m_elements[static_cast<std::size_t>(index)];
    const double value = InTable(m_parameters, element.valueParameter)
                             ? m_parameters[static_cast<std::size_t>(element.valueParameter)].value
                             : 0.0;
    // While a capacitor has an initial condition listed, that value stands for its across value,
    // whatever its nodes hold. With several entries for one element the first counts. The
    // derivative skips this.
    if (!derivative && element.type == etC)
        for (const DbInitialCondition& condition : m_initialConditions)
            if (condition.element == index)
                return condition.value;
    if (IsClassY(element.type))
        return SolvedValue(element.firstNode, derivative) - SolvedValue(element.secondNode, derivative);
    // The time derivative of a class Z element's across value is not formed:
    // it reads as the value itself.
    switch (element.type) {
    case etR:
        return value * SolvedValue(element.throughVariable, false);
    // The across value of an inductance is its value times the derivative of its through variable:
    // 1e-3 H at 200 A/s gives 0.2 V.
    case etL:
        return value * SolvedValue(element.throughVariable, true);
    case etE:
        return value;
    default:
        return 0.0;
    }
}

// Works from the first node minus the second, the same direction as the across value. A
// capacitance of 1e-6 F whose node difference rises by 1000 V/s gives 1e-3 A. Types not listed
// give 0; ResolveIdentifier sends elements outside class Y to their solved variable instead.
double CSolverDatabase::ElementThroughValue(int index)
{
    const DbElement& element = m_elements[static_cast<std::size_t>(index)];
    const double value = InTable(m_parameters, element.valueParameter)
                             ? m_parameters[static_cast<std::size_t>(element.valueParameter)].value
                             : 0.0;
    switch (element.type) {
    case etC:
        return value * (SolvedValue(element.firstNode, true) - SolvedValue(element.secondNode, true));
    case etG:
        return value * (SolvedValue(element.firstNode, false) - SolvedValue(element.secondNode, false));
    case etJ:
        return value;
    default:
        return 0.0;
    }
}

// Turns an instruction made by ResolveIdentifier into its current number. An index outside its
// table reads as 0, and so does a kind with no value here, such as a function; no error tells
// these from a true 0.
double CSolverDatabase::GetValueRef(Instruction reference)
{
    const int kind = reference.kind;
    const int i = reference.value;
    switch (kind) {
    case ikConstant:
        return InTable(m_constants, i) ? m_constants[static_cast<std::size_t>(i)] : 0.0;
    case ikVariable:
        return SolvedValue(i, false);
    case ikVariableDerivative:
        return SolvedValue(i, true);
    case ikParameter:
        return InTable(m_parameters, i) ? m_parameters[static_cast<std::size_t>(i)].value : 0.0;
    case ikEvent:
        return InTable(m_events, i) ? m_events[static_cast<std::size_t>(i)].time : 0.0;
    case ikElementAcross:
    case ikElementAcrossDerivative:
        return InTable(m_elements, i) ? ElementAcrossValue(i, kind == ikElementAcrossDerivative) : 0.0;
    case ikElementThrough:
        return InTable(m_elements, i) ? ElementThroughValue(i) : 0.0;
    case ikTime:
        return m_time;
    case ikFrequency:
        return m_frequency;
    case ikTemperature:
        return m_temperature;
    case ikRandom:
    case ikRandomSlope:
        return InTable(m_randomSources, i) ? RandomSourceValue(i, m_time, kind == ikRandomSlope) : 0.0;
    default:
        break;
    }
    if (kind >= ikVariableMod && kind < ikVariableMod + 6) {
        // The reference node and an index outside the table count as the complex value 0. Its
        // modulus is 0, but its decibels throw math_error out of this call.
        if (i <= 0 || !InTable(m_solved, i))
            return ComplexToQuantity(0.0, 0.0, 0.0, 0.0, kind - 11, 0.0);
        const DbSolvedVariable& variable = m_solved[static_cast<std::size_t>(i)];
        // The previous value is passed as 0, so each phase is taken as a first point and a
        // negative one is raised by a period: -90 degrees reads as 270. A continuous curve needs a
        // caller that keeps the previous value itself.
        return ComplexToQuantity(variable.re, variable.im, 0.0, 0.0, kind - 11, 0.0);
    }
    if (kind >= ikElementAcrossMod && kind < ikElementAcrossMod + 6) {
        double re = 0.0;
        double im = 0.0;
        if (InTable(m_elements, i)) {
            const DbElement& element = m_elements[static_cast<std::size_t>(i)];
            // The complex difference is formed first and the quantity taken from it, since the
            // modulus of a difference is not the difference of the moduli. Node 0 adds nothing: 3
            // + 4j at the first node against the reference gives a modulus of 5.
            for (const auto& [node, sign] : {std::pair{element.firstNode, 1.0}, std::pair{element.secondNode, -1.0}}) {
                if (node > 0 && InTable(m_solved, node)) {
                    re += sign * m_solved[static_cast<std::size_t>(node)].re;
                    im += sign * m_solved[static_cast<std::size_t>(node)].im;
                }
            }
        }
        return ComplexToQuantity(re, im, 0.0, 0.0, kind - 22, 0.0);
    }
    return 0.0;
}

// Gives the storage itself, not a copy, so a sweep that writes through it changes what GetValueRef
// reads next.
double& CSolverDatabase::ValueRefOf(const DesiredVariable& variable)
{
    switch (variable.kind) {
    case ikTime:
        return m_time;
    case ikFrequency:
        return m_frequency;
    case ikTemperature:
        return m_temperature;
    default:
        break;
    }
    // No variable (kind -1) lives nowhere that matters.
    if (variable.kind != -1 && InTable(m_parameters, variable.index))
        return m_parameters[static_cast<std::size_t>(variable.index)].value;
    // An index outside the parameter table ends here too. The independent variable and the swept
    // parameter share this one spare value when neither is bound, so callers can write without
    // testing first.
    return m_unboundValue;
}

double& CSolverDatabase::GetIndependentVariableValueRef()
{
    return ValueRefOf(m_independent);
}

double& CSolverDatabase::GetSweepParameterValueRef()
{
    return ValueRefOf(m_sweep);
}

// ---- Names -------------------------------------------------------------------------------------

std::string CSolverDatabase::GetEntityName(const SymbolRef& symbol)
{
    if (!m_problem || !m_problem->system)
        return "?";
    return m_problem->system->GetSymbolName(symbol, true, "?");
}

// The index is the table's, with the reference node at 0. The derivative flag changes the name of
// node and through variables; other kinds keep their plain name.
std::string CSolverDatabase::GetVariableName(int i, int derivativeFlag, int prefixNumber)
{
    if (!InTable(m_solved, i))
        return "?";
    SymbolRef symbol = m_solved[static_cast<std::size_t>(i)].symbol;
    if (derivativeFlag) {
        if (symbol.kind == skNode)
            symbol.kind = skNodeDiff;
        else if (symbol.kind == skElementThrough)
            symbol.kind = skElementThroughDiff;
    }
    const std::string name = GetEntityName(symbol);
    if (prefixNumber == kNoPrefix || prefixNumber < 0 || prefixNumber >= SymbolPrefixCount)
        return name;
    // With prefix 8 the result is "MOD." and the entity's name.
    return std::string(SymbolPrefixNames[prefixNumber]) + "." + name;
}

std::string CSolverDatabase::GetReferenceName(Instruction reference)
{
    const int kind = reference.kind;
    const int i = reference.value;
    // The element's own symbol is kept and its kind alone exchanged, so one record gives the names
    // of its across, through and derivative values.
    const auto elementName = [this, i](int symbolKind) {
        if (!InTable(m_elements, i))
            return std::string("?");
        SymbolRef symbol = m_elements[static_cast<std::size_t>(i)].symbol;
        symbol.kind = symbolKind;
        return GetEntityName(symbol);
    };
    const auto functionName = [this, i]() {
        return InTable(m_functions, i) ? GetEntityName(m_functions[static_cast<std::size_t>(i)].symbol)
                                       : std::string("?");
    };
    switch (kind) {
    case ikUserFunction:
    case ikTable3D:
        return functionName();
    case ikUserFunctionSlope:
        return "VD." + functionName();
    case ikTable3DSlopeX:
    case ikTable3DSlopeY:
        return "VDX." + functionName();
    case ikVariable:
    case ikVariableDerivative:
        return GetVariableName(i, kind == ikVariableDerivative ? 1 : 0, kNoPrefix);
    case ikParameter:
        return InTable(m_parameters, i) ? GetEntityName(m_parameters[static_cast<std::size_t>(i)].symbol) : "?";
    case ikEvent:
        return InTable(m_events, i) ? GetEntityName(m_events[static_cast<std::size_t>(i)].symbol) : "?";
    case ikElementAcross:
        return elementName(skElementAcross);
    case ikElementAcrossDerivative:
        return elementName(skElementAcrossDiff);
    case ikElementThrough:
        return elementName(skElementThrough);
    case ikTime:
        return "TIME";
    case ikFrequency:
        return "FREQ";
    case ikTemperature:
        return "TEMP";
    default:
        break;
    }
    // Reverses the mapping of ResolveIdentifier: the offset from ikOperatorFunction is added to
    // skOperatorFunction, while the entity entry supplies the rest of the symbol.
    if (kind >= ikOperatorFunction && kind < ikOperatorFunction + 10) {
        if (!InTable(m_entities, i))
            return "?";
        SymbolRef symbol = m_entities[static_cast<std::size_t>(i)].symbol;
        symbol.kind = skOperatorFunction + (kind - ikOperatorFunction);
        return GetEntityName(symbol);
    }
    if (kind >= ikVariableMod && kind < ikVariableMod + 6)
        return GetVariableName(i, 0, kModulusPrefix + (kind - ikVariableMod));
    if (kind >= ikElementAcrossMod && kind < ikElementAcrossMod + 6)
        return elementName(skElementAcrossMod + (kind - ikElementAcrossMod));
    return "?";
}

// ---- Peers' access by symbol -------------------------------------------------------------------

DbParameter& CSolverDatabase::SetParameter(const SymbolRef& symbol, double value)
{
    // The symbol must name an existing parameter, as the index found is used directly.
    DbParameter& parameter = m_parameters[static_cast<std::size_t>(FindParameter(symbol, 0))];
    parameter.value = value;
    // The number takes the place of the expression; with its index left here the record would
    // still name a formula as the source of its value.
    parameter.expression = -1;
    // Counts the edits made by this method; values written through ValueRefOf do not raise it.
    ++m_parameterEdits;
    return parameter;
}

double CSolverDatabase::GetParameter(const SymbolRef& symbol)
{
    const int parameter = FindParameter(symbol, 0);
    // An unknown symbol gives UnsetValue, so a caller can tell it from a parameter that
    // GetValueRef would read as 0.
    return InTable(m_parameters, parameter) ? m_parameters[static_cast<std::size_t>(parameter)].value : UnsetValue;
}

// ---- Table accessors ---------------------------------------------------------------------------

double CSolverDatabase::GetParameterValue(int i)
{
    return m_parameters[static_cast<std::size_t>(i)].value;
}

DbSolvedVariable& CSolverDatabase::GetSolvedVariable(int k)
{
    return m_solved[static_cast<std::size_t>(k) + 1];
}

int CSolverDatabase::GetEventCount()
{
    return static_cast<int>(m_events.size());
}

DbEvent& CSolverDatabase::GetEvent(int i)
{
    return m_events[static_cast<std::size_t>(i)];
}

double CSolverDatabase::GetControlParameter(int i)
{
    return m_control[static_cast<std::size_t>(i)];
}

double& CSolverDatabase::GetControlParameterRef(int i)
{
    return m_control[static_cast<std::size_t>(i)];
}

double& CSolverDatabase::GetAuxValueRef()
{
    return m_derivativeFactor;
}

// From here on ElementAcrossValue no longer finds a prescribed value for a capacitor. Indices
// returned by AddInitialCondition before this no longer hold.
void CSolverDatabase::ClearInitialConditions()
{
    m_initialConditions.clear();
}

double& CSolverDatabase::GetFrequencyRef()
{
    return m_frequency;
}

DbElement& CSolverDatabase::GetElement(int i)
{
    return m_elements[static_cast<std::size_t>(i)];
}

int CSolverDatabase::GetSolvedVariableCount()
{
    // The reference node at entry 0 is not counted: a table of 6 entries gives 5.
    return static_cast<int>(m_solved.size()) - 1;
}

int CSolverDatabase::GetSize()
{
    return GetSolvedVariableCount();
}

int CSolverDatabase::GetInstanceCount()
{
    return m_nodeCount;
}

CProblemInfo* CSolverDatabase::GetProblem()
{
    return m_problem;
}

DesiredVariable CSolverDatabase::GetIndependentVariable()
{
    return m_independent;
}

int CSolverDatabase::GetLineWidth()
{
    // Adding a half before the conversion rounds to the nearest column, so 79.6 becomes 80.
    return SaturateToInt32(m_control[cpWprint] + 0.5);
}

DbBlock& CSolverDatabase::GetBlock(int i)
{
    return m_blocks[static_cast<std::size_t>(i)];
}

DbEntityEntry& CSolverDatabase::GetEntityEntryAt(int i)
{
    return m_entities[static_cast<std::size_t>(i)];
}

DbEntityEntry& CSolverDatabase::GetEntityEntry(int i)
{
    return m_entities[static_cast<std::size_t>(i)];
}

int CSolverDatabase::GetInitialConditionCount()
{
    return static_cast<int>(m_initialConditions.size());
}

DbInitialCondition& CSolverDatabase::GetInitialCondition(int i)
{
    return m_initialConditions[static_cast<std::size_t>(i)];
}

// Returns the index of the new entry. Nothing looks for an earlier entry of the same element, and
// ElementAcrossValue takes the first, so a second one does not replace it.
int CSolverDatabase::AddInitialCondition(const DbInitialCondition& condition)
{
    m_initialConditions.push_back(condition);
    return static_cast<int>(m_initialConditions.size()) - 1;
}

double CSolverDatabase::GetEntityFactor(int i)
{
    return m_entities[static_cast<std::size_t>(i)].gain.ToDouble();
}

// The kind handed out is the entry's state field.
int CSolverDatabase::GetEntityKind(int i)
{
    return m_entities[static_cast<std::size_t>(i)].state;
}

// Refers to the entry's own list of zeros, so a change made by the caller stays in the entry.
std::vector<Complex>& CSolverDatabase::GetEntityReference(int i)
{
    return m_entities[static_cast<std::size_t>(i)].zeros;
}

int CSolverDatabase::AddEntityEntry(const DbEntityEntry& entry)
{
    m_entities.push_back(entry);
    return static_cast<int>(m_entities.size()) - 1;
}

bool CSolverDatabase::IsNodeFlagSet(int i)
{
    return (m_solved[static_cast<std::size_t>(i)].usage & UsageDriven) != 0;
}

DbSolvedVariable& CSolverDatabase::GetNodeRecord(int i)
{
    // Counts from the reference node, unlike GetSolvedVariable: GetNodeRecord(3) and
    // GetSolvedVariable(2) are the same record.
    return m_solved[static_cast<std::size_t>(i)];
}

std::vector<DbSolvedVariable> CSolverDatabase::GetSolvedStates()
{
    // An empty table has no entry to skip, and begin() + 1 would then lie beyond its end.
    if (m_solved.empty())
        return {};
    return std::vector<DbSolvedVariable>(m_solved.begin() + 1, m_solved.end());
}

void CSolverDatabase::SetSolvedStates(const std::vector<DbSolvedVariable>& states)
{
    // Stops at the shorter of the two: 3 states written to a table of 6 entries set entries 1 .. 3
    // and leave 4 and 5. Comparing k + 1 with the size, not k with size - 1, keeps an empty table
    // from wrapping around. Whole records are copied, symbol and usage included, so the states
    // must come from a table of the same layout.
    for (std::size_t k = 0; k < states.size() && k + 1 < m_solved.size(); ++k)
        m_solved[k + 1] = states[k];
}

double CSolverDatabase::GetTime()
{
    return m_time;
}

// Sets the clock alone; the time history keeps its entries.
void CSolverDatabase::ResetTime()
{
    m_time = 0.0;
}

std::vector<double>& CSolverDatabase::GetTimeHistory()
{
    return m_timeHistory;
}

// Changes which value is meant, not the value. A reference taken earlier from
// GetIndependentVariableValueRef still points to the old variable and must be fetched again.
void CSolverDatabase::SetIndependentVariable(const DesiredVariable& variable)
{
    m_independent = variable;
}

void CSolverDatabase::SetSweepParameter(const DesiredVariable& variable)
{
    m_sweep = variable;
}

DesiredVariable& CSolverDatabase::GetSweepParameter()
{
    return m_sweep;
}

IntegrationStatistics& CSolverDatabase::GetIntegrationStatistics()
{
    return m_statistics;
}

}  // namespace qor_solver

namespace qor_solver {

std::string CSolverDatabase::GetStatisticsText()
{
    return FormatIntegrationStatistics(m_statistics);
}

}  // namespace qor_solver
