// Values read and changed by the names a user writes, for the debugger and
// optimiser peers and for MODIFY.

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "language/Evaluate.h"
#include "language/MorvexParser.h"
#include "language/ParseResults.h"
#include "solver/core/DatabaseSupport.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

// The description of a symbol kind for a message; empty for nothing and ambiguous.
std::string KindDescription(int kind)
{
    return kind == skNone || kind == skAmbiguous ? std::string() : std::string(GetSymbolKindDescription(kind));
}

bool IsSettableKind(int kind)
{
    return kind == skDefinition || kind == skFormalParameter || kind == skElement || kind == skCoupling ||
           kind == skBlock;
}

}  // namespace

SymbolRef CSolverDatabase::ResolveName(const std::string& name)
{
    if (!m_problem || !m_problem->system)
        return {};
    return m_problem->system->ResolveVariable(name, CMorvexParser::AllVisible, TextPosition{}, nullptr);
}

const SourceValue* CSolverDatabase::SourceValueOf(const SymbolRef& symbol) const
{
    const CSystemInfo* system = SystemOfInstance(symbol.instance);
    if (!system)
        return nullptr;
    switch (symbol.kind) {
    case skDefinition:
        if (const ParameterItem* item = Item(system->definitions, symbol.index))
            return &item->value;
        return nullptr;
    case skElement:
        if (const ElementRecord* item = Item(system->elements, symbol.index))
            return &item->value;
        return nullptr;
    case skCoupling:
        if (const CouplingRecord* item = Item(system->couplings, symbol.index))
            return &item->value;
        return nullptr;
    case skBlock:
        if (const BlockRecord* item = Item(system->blocks, symbol.index))
            return &item->expression;
        return nullptr;
    case skFormalParameter: {
        // The value given at the submodel's instance statement, else the default.
        const InstanceLink link = LinkOfInstance(symbol.instance);
        if (const IndexedValue* given = GivenParameterValue(link.record, symbol.index))
            return &given->value;
        if (const ParameterItem* item = Item(system->formalParameters, symbol.index))
            return &item->value;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

double CSolverDatabase::GetValueByName(const std::string& name)
{
    const SymbolRef symbol = ResolveName(name);
    if (!symbol.HasKind())
        return UnsetValue;
    // A name with no value of its own (a submodel instance, a function ...).
    const Instruction reference = ResolveIdentifier(symbol, 0);
    if (reference.kind < 0)
        return UnsetValue;
    return GetValueRef(reference);
}

bool CSolverDatabase::SetValueByName(const std::string& name, double value)
{
    const SymbolRef symbol = ResolveName(name);
    if (!IsSettableKind(symbol.kind)) {
        const std::string reason = "'" + name + "'" +
                                   (symbol.HasKind() ? " is of type " + KindDescription(symbol.kind)
                                                     : std::string(" is an invalid indentifier"));
        throw std::runtime_error("Cannot set value to symbol '" + name + "': " + reason);
    }
    const SourceValue* source = SourceValueOf(symbol);
    if (source && !source->isConstant)
        throw std::runtime_error("Cannot set value to secondary variable '" + name + "', which is not constant");
    if (symbol.kind == skCoupling && SetCouplingFactor(symbol, value))
        return true;
    const int parameter = FindParameter(symbol, 0);
    if (parameter < 0)
        return false;
    // A fresh constant instruction: the old root may be one of the special
    // constants that every expression shares, and rewriting it would change
    // them all.
    DbParameter& record = m_parameters[static_cast<std::size_t>(parameter)];
    record.expression = AppendConstantInstruction(value);
    record.value = value;
    ++m_parameterEdits;
    return true;
}

std::vector<std::string> CSolverDatabase::GetVariableNames()
{
    std::vector<std::string> names;
    for (std::size_t i = 1; i < m_solved.size(); ++i)
        names.push_back(GetEntityName(m_solved[i].symbol) + ":p:" + FormatNumber(m_solved[i].value));
    // Parameters 0-8 are the special constants.
    for (std::size_t i = SpecialConstantCount; i < m_parameters.size(); ++i) {
        const DbParameter& parameter = m_parameters[i];
        if (parameter.symbol.HasKind())
            names.push_back(GetEntityName(parameter.symbol) + ":s:" + FormatNumber(parameter.value));
    }
    return names;
}

std::vector<std::string> CSolverDatabase::GetPrimaries()
{
    std::vector<std::string> lines;
    for (std::size_t i = 1; i < m_solved.size(); ++i) {
        const DbSolvedVariable& v = m_solved[i];
        lines.push_back(GetEntityName(v.symbol) + ":" + FormatNumber(v.value) + ":" + FormatNumber(v.derivative) +
                        ":" + FormatNumber(v.value - v.correction) + ":" + FormatNumber(std::fabs(v.correction)) +
                        ":" + FormatNumber(v.tolerance));
    }
    return lines;
}

bool CSolverDatabase::SetCouplingFactor(const SymbolRef& symbol, double value)
{
    const int parameter = FindParameter(symbol, 0);
    const auto coupling = std::find_if(m_couplings.begin(), m_couplings.end(), [&](const DbCoupling& c) {
        return c.valueParameter == parameter && c.factorExpression >= 0;
    });
    if (parameter < 0 || coupling == m_couplings.end())
        return false;
    // The parameter holds M = SQRT(L1 * L2) * K; a K coupling is given, and
    // set, by its factor K, so M keeps following the inductances.
    DbParameter& record = m_parameters[static_cast<std::size_t>(parameter)];
    const int mutual = record.expression;
    if (mutual < 2 || m_instructions[static_cast<std::size_t>(mutual) - 1].value != coupling->factorExpression)
        return false;
    if (!(std::fabs(value) <= 1.0))
        throw std::runtime_error("The coupling factor of '" + GetEntityName(coupling->symbol) + "' is " +
                                 FormatNumber(value) + "; its magnitude cannot exceed 1");
    const int root = m_instructions[static_cast<std::size_t>(mutual) - 2].value;
    coupling->factorExpression = AppendConstantInstruction(value);
    record.expression = EmitOperation(OperatorMultiply, root, coupling->factorExpression);
    record.value = EvaluateExpressionTree(record.expression);
    // Kept values that read M must follow it.
    ++m_parameterEdits;
    return true;
}

void CSolverDatabase::ModifyParameter(const InitRecord& entry)
{
    // A value that was not written evaluates to the constant 0.
    const double value = entry.value.expression < 0 ? 0.0 : EvaluateExpression(entry.value.expression, 0);
    switch (entry.variable.kind) {
    case skTime:
        m_time = value;
        break;
    case skFrequency:
        m_frequency = value;
        break;
    case skTemperature:
        m_temperature = value;
        break;
    default:
        if (entry.variable.kind == skCoupling && SetCouplingFactor(entry.variable, value))
            break;
        // Only a symbol with a parameter record can take the value.
        if (FindParameter(entry.variable, 0) >= 0)
            SetParameter(entry.variable, value);
        break;
    }
}

}  // namespace qor_solver
