// The implicit equations F(x, x') = 0 in Newton form: one chain of Jacobian
// terms per solved variable and one chain for -F at the current values.

#include "solver/core/Formulation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "language/Evaluate.h"
#include "language/ParseResults.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/StopRequest.h"

namespace qor_solver {

namespace {

// Elements, couplings, blocks, delays and sample holds are turned into terms that are linked into
// chains, one per column. Each chain starts at m_termHeads[column] and runs through m_terms; the
// last column, called N in the methods, holds the right-hand side -F. Coefficients are parameter
// numbers, not values. CreateTransferFunctionStates adds solved variables, so it has to run before
// ResetEquationIndex sizes the columns, and the Formulate methods come after that. Terms for the
// same row and column are meant to add up, so several methods can contribute to one equation.
constexpr int kOne = ConstantOne;

// Residual kinds of a value (8) and a derivative (24) right-hand-side term.
constexpr int kValueResidual = tkTimesValue;
// Both kinds leave the lowest bit clear. Adding 1 sets it and makes the term a subtracted one, so
// 8 becomes 9 and 24 becomes 25.
constexpr int kDerivativeResidual = tkTimesValue | tkOfDerivative;

// The root instruction of a parameter's expression, -1 when it has none.
int ExpressionOf(const std::vector<DbParameter>& parameters, int parameter)
{
    // A parameter number of -1 is accepted and gives -1, so callers can pass an unresolved value
    // straight in.
    return parameter >= 0 && parameter < static_cast<int>(parameters.size()) ? parameters[parameter].expression : -1;
}

}  // namespace

// A negative order counts as 0 and a large one is cut to MaxTransferOrder. The flag, which may be
// null, is set from the order before the cut: a polynomial exactly at the limit is not reported as
// saturated.
int SaturatedPolynomialOrder(const DbFunction& record, bool* saturated)
{
    const int order = std::max(PolynomialOrder(record), 0);
    if (saturated)
        *saturated = order > MaxTransferOrder;
    return std::min(order, MaxTransferOrder);
}

void CSolverDatabase::ResetEquationIndex()
{
    // The extra chain is the right-hand side, and -1 marks an empty chain. With 5 solved variables
    // there are 6 chains, and column 5 is the right-hand side.
    m_termHeads.assign(m_solved.size() + 1, -1);
}

void CSolverDatabase::PrependTerm(int column, int row, int kind, int coefficient, int extra)
{
    // Unresolved terminals and outputs are -1; such a term names nothing.
    const int solvedCount = static_cast<int>(m_solved.size());
    // A column may equal the right-hand side's number, but a row must be a solved variable, hence
    // the two different upper limits.
    if (column < 0 || column >= static_cast<int>(m_termHeads.size()) || row < 0 || row >= solvedCount)
        return;
    if (coefficient < 0 || coefficient >= static_cast<int>(m_parameters.size()))
        return;
    // The extra number matters just for terms multiplied by a solution value, where it names the
    // solved variable.
    if ((kind & tkTimesValue) && (extra < 0 || extra >= solvedCount))
        return;
    // The new term points to the old head before the head moves to it, so a chain runs from the
    // newest term to the oldest.
    m_terms.push_back({row, kind, coefficient, extra, m_termHeads[column]});
    m_termHeads[column] = static_cast<int32_t>(m_terms.size()) - 1;
}

void CSolverDatabase::AddTerm(int column, int row, int kind, int coefficient, int extra)
{
    // A zero coefficient adds nothing, and neither does a product with solved variable 0, the
    // reference, whose value counts as 0.
    if (coefficient == ConstantZero || extra == 0)
        return;
    // While m_formulating is set, the row of a driven variable takes no terms through this method.
    // PrependTerm has no such filter. The range tests must stay ahead of the access to m_solved.
    if (m_formulating && row >= 0 && row < static_cast<int>(m_solved.size()) &&
        (m_solved[row].usage & UsageDriven))
        return;
    PrependTerm(column, row, kind, coefficient, extra);
}

CSolverDatabase::TermVariables CSolverDatabase::TermReference(Instruction reference) const
{
    switch (reference.kind) {
    case ikVariable:
    case ikVariableDerivative:
        // A single variable is expressed as a difference from variable 0, so callers can handle it
        // like the two nodes of an element.
        return {reference.value, 0, reference.kind == ikVariableDerivative};
    case ikElementAcross:
    case ikElementAcrossDerivative:
        if (reference.value >= 0 && reference.value < static_cast<int>(m_elements.size())) {
            const DbElement& element = m_elements[reference.value];
            return {element.firstNode, element.secondNode, reference.kind == ikElementAcrossDerivative};
        }
        break;
    default:
        break;
    }
    return {};
}

// Finds what an expression depends on and creates one anonymous parameter per reference, holding
// the partial derivative's code. These become Jacobian coefficients. Each call appends new
// parameters, so call it once per equation. A value without an expression has no slopes and gives
// an empty list.
std::vector<CSolverDatabase::DependencyTerm> CSolverDatabase::DependencyTerms(int expression)
{
    std::vector<DependencyTerm> terms;
    if (expression < 0)
        return terms;
    for (const Instruction& reference : CheckRecursiveExpressions(expression)) {
        DependencyTerm term;
        term.variables = TermReference(reference);
        const int derivative = DifferentiateExpression(expression, reference);
        term.parameter = AppendParameter({0.0, derivative, AnonymousSymbol});
        terms.push_back(term);
    }
    return terms;
}

// Builds amplitude times cosine or sine of the phase as code and wraps it in a new parameter. With
// amplitude 2 and phase 0 the cosine part is 2 and the sine part 0.
int CSolverDatabase::AddAcSourcePart(int element, bool cosinePart)
{
    const DbElement& record = m_elements[element];
    // A value without code enters as 0.
    const int phase = std::max(ExpressionOf(m_parameters, record.secondParameter), int{ConstantZero});
    // The larger of -1 and ConstantZero is ConstantZero, which here serves as the number of an
    // instruction, not of a parameter.
    const int amplitude = std::max(ExpressionOf(m_parameters, record.valueParameter), int{ConstantZero});
    const int part = EmitFunctionCall(cosinePart ? FunctionCos : FunctionSin, phase);
    const int product = EmitOperation(OperatorMultiply, part, amplitude);
    return AppendParameter({0.0, product, AnonymousSymbol});
}

std::vector<int> CSolverDatabase::GetPolynomialCoefficientRecords(int record)
{
    // A missing polynomial counts as the constant 1.
    if (record < 0)
        return {ConstantOne};
    const int degree = SaturatedPolynomialOrder(m_functions[record]);
    // Parameters are reserved at the first request and state remembers the first number. Blocks
    // that share the function then share its coefficients as well. For degree 2 and first number
    // 40 the result is 40, 41, 42, lowest power first.
    if (!m_functions[record].flag) {
        const int first = static_cast<int>(m_parameters.size());
        for (int k = 0; k <= degree; ++k)
            AppendParameter({0.0, -1, m_functions[record].symbol});
        m_functions[record].state = first;
        m_functions[record].flag = true;
    }
    std::vector<int> coefficients(static_cast<std::size_t>(degree) + 1);
    for (int k = 0; k <= degree; ++k)
        coefficients[static_cast<std::size_t>(k)] = m_functions[record].state + k;
    return coefficients;
}

void CSolverDatabase::FormulateEquations()
{
    const int N = static_cast<int>(m_termHeads.size()) - 1;
    for (std::size_t i = 0; i < m_elements.size(); ++i) {
        PollStop();
        const DbElement element = m_elements[i];
        const int a = element.firstNode;
        const int b = element.secondNode;
        const int r = element.throughVariable;
        const int v = element.valueParameter;
        const int type = element.type;

        // The flow from a to b is v times the difference of the node values, or of their
        // derivatives for etC. The right-hand side has the opposite sign: with v = 2, v(a) = 5 and
        // v(b) = 3, row a gets -10 + 6 = -4 and row b gets +4.
        if (type == etC || type == etG) {
            const int d = type == etC ? tkDerivative : 0;
            const int residual = type == etC ? kDerivativeResidual : kValueResidual;
            AddTerm(a, a, d, v);
            AddTerm(b, b, d, v);
            AddTerm(a, b, d + 1, v);
            AddTerm(b, a, d + 1, v);
            AddTerm(N, a, residual + 1, v, a);
            AddTerm(N, a, residual, v, b);
            AddTerm(N, b, residual + 1, v, b);
            AddTerm(N, b, residual, v, a);
            continue;
        }
        if (type == etJ) {
            // The source's flow leaves a and enters b, so -F has it subtracted in row a and added
            // in row b. The slopes below carry the opposite signs, since they belong to F itself.
            AddTerm(N, a, 1, v);
            AddTerm(N, b, 0, v);
            for (const DependencyTerm& term : DependencyTerms(ExpressionOf(m_parameters, v))) {
                const int k = term.variables.derivative ? tkDerivative : 0;
                AddTerm(term.variables.first, a, k, term.parameter);
                AddTerm(term.variables.first, b, k + 1, term.parameter);
                AddTerm(term.variables.second, a, k + 1, term.parameter);
                AddTerm(term.variables.second, b, k, term.parameter);
            }
            continue;
        }
        if (type == etFJ) {
            const int p = AddAcSourcePart(static_cast<int>(i), true);
            const int q = AddAcSourcePart(static_cast<int>(i), false);
            // An excitation has no solution value and no slope. Its cosine part is the real and
            // its sine part the imaginary share, with the signs of etJ.
            AddTerm(N, a, tkExcitation | tkSubtract, p);
            AddTerm(N, a, tkExcitation | tkImaginary | tkSubtract, q);
            AddTerm(N, b, tkExcitation, p);
            AddTerm(N, b, tkExcitation | tkImaginary, q);
            continue;
        }

        // Types with a through variable: R, L, E, OA, S, FE.
        if (!element.inSeries) {
            // Row r reads v(b) - v(a) + drop = 0, and the switch below supplies the drop. etOA and
            // etS leave the node difference out: etS writes its own weighted form, and etOA has
            // its value alone in the row.
            if (type != etOA && type != etS) {
                AddTerm(a, r, 1, kOne);
                AddTerm(b, r, 0, kOne);
                AddTerm(N, r, kValueResidual, kOne, a);
                AddTerm(N, r, kValueResidual + 1, kOne, b);
            }
            // The through variable leaves node a and enters node b, for every type that gets here
            // and is not in series.
            AddTerm(r, a, 0, kOne);
            AddTerm(r, b, 1, kOne);
            AddTerm(N, a, kValueResidual + 1, kOne, r);
            AddTerm(N, b, kValueResidual, kOne, r);
        }
        switch (type) {
        case etR:
            // With v(a) = 5, v(b) = 1, v = 2 and a present through value of 1, the right-hand side
            // is 5 - 1 - 2 = 2. Divided by the slope 2 this gives a correction of 1, and the new
            // value 2 equals (5 - 1) / 2.
            AddTerm(r, r, 0, v);
            AddTerm(N, r, kValueResidual + 1, v, r);
            break;
        case etL:
            AddTerm(r, r, tkDerivative, v);
            AddTerm(N, r, kDerivativeResidual + 1, v, r);
            break;
        case etE:
        case etOA:
            // For etE the row makes v(a) - v(b) equal to the value. For etOA it demands that the
            // value itself be 0, so the through variable settles wherever that holds.
            AddTerm(N, r, 1, v);
            for (const DependencyTerm& term : DependencyTerms(ExpressionOf(m_parameters, v))) {
                const int k = term.variables.derivative ? tkDerivative : 0;
                AddTerm(term.variables.first, r, k, term.parameter);
                AddTerm(term.variables.second, r, k + 1, term.parameter);
            }
            break;
        case etS: {
            // v·(v(a) - v(b)) + (NOT v)·i = 0, and an event at each change of v.
            int expression = ExpressionOf(m_parameters, v);
            // FunctionNot needs an instruction to work on, so a value without code gets one that
            // refers to its parameter.
            if (expression < 0) {
                m_instructions.push_back({ikParameter, v});
                expression = static_cast<int>(m_instructions.size()) - 1;
            }
            const int negation = EmitFunctionCall(FunctionNot, expression);
            const int n = AppendParameter({0.0, negation, AnonymousSymbol});
            DbEvent event;
            event.conditionParameter = v;
            event.symbol = AnonymousSymbol;
            m_events.push_back(event);
            // With v = 1 the row forces v(a) = v(b); with v = 0 the negation n is 1 and the row
            // forces the through variable to 0. No slope with respect to v is entered.
            AddTerm(a, r, 0, v);
            AddTerm(b, r, 1, v);
            AddTerm(r, r, 0, n);
            AddTerm(N, r, kValueResidual + 1, v, a);
            AddTerm(N, r, kValueResidual, v, b);
            AddTerm(N, r, kValueResidual + 1, n, r);
            break;
        }
        case etFE: {
            const int p = AddAcSourcePart(static_cast<int>(i), true);
            const int q = AddAcSourcePart(static_cast<int>(i), false);
            AddTerm(N, r, tkExcitation | tkSubtract, p);
            AddTerm(N, r, tkExcitation | tkImaginary | tkSubtract, q);
            break;
        }
        default:
            break;
        }
    }
}

// Adds the mutual terms to the rows of the two through variables: each row gains the coupling
// value times the other variable's derivative. With a value of 0.5 and a derivative of 4, the
// right-hand side of the other row receives -2.
void CSolverDatabase::FormulateCouplings()
{
    const int N = static_cast<int>(m_termHeads.size()) - 1;
    for (const DbCoupling& coupling : m_couplings) {
        const int m = coupling.valueParameter;
        const int i1 = coupling.firstThrough;
        const int i2 = coupling.secondThrough;
        AddTerm(i1, i2, tkDerivative, m);
        AddTerm(i2, i1, tkDerivative, m);
        AddTerm(N, i1, kDerivativeResidual + 1, m, i2);
        AddTerm(N, i2, kDerivativeResidual + 1, m, i1);
    }
}

void CSolverDatabase::FormulateEquationsPass2()
{
    const int N = static_cast<int>(m_termHeads.size()) - 1;
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        const DbBlock block = m_blocks[i];
        if (block.output == 0)
            break;
        const int y = block.output;
        const int f = block.valueParameter;
        switch (block.type) {
        case btBS:
        case btBD:
            // The row reads f - y = 0. Column 0 gets the opposite of y's entry, so the entries of
            // the row sum to zero; the slopes further down keep to the same pattern.
            AddTerm(y, y, 1, kOne);
            AddTerm(0, y, 0, kOne);
            AddTerm(N, y, kValueResidual, kOne, y);
            if (block.type == btBS) {
                AddTerm(N, y, 1, f);
            } else {
                // A btBD output equals the time derivative of its expression, which is generated
                // as code here. Without an expression the derivative is the zero constant.
                const int expression = ExpressionOf(m_parameters, f);
                const int derivative =
                    expression >= 0 ? DifferentiateExpression(expression, {ikTime, -1}) : int{ConstantZero};
                AddTerm(N, y, 1, AppendParameter({0.0, derivative, AnonymousSymbol}));
            }
            break;
        case btBI:
            // The row reads f - y' = 0, so y is the integral of f.
            AddTerm(y, y, tkDerivative | 1, kOne);
            AddTerm(0, y, tkDerivative, kOne);
            AddTerm(N, y, kDerivativeResidual, kOne, y);
            AddTerm(N, y, 1, f);
            break;
        case btBO:
            // No term for y is entered: the row demands f = 0, and y takes effect through whatever
            // f depends on.
            AddTerm(N, y, 1, f);
            break;
        case btBT:
            // Transfer blocks write their slopes themselves, so the dependency loop below is
            // skipped.
            FormulateTransferBlock(block);
            continue;
        default:
            continue;
        }
        for (const DependencyTerm& term : DependencyTerms(ExpressionOf(m_parameters, f))) {
            // A BD block's time derivative of a derivative is a higher
            // derivative, which its residual takes as 0 (with a warning):
            // a slope for it would move the output by the correction alone.
            if (block.type == btBD && term.variables.derivative)
                continue;
            // For btBD a slope with respect to x multiplies x' in the time derivative, hence the
            // derivative kind even for a plain value.
            const int k = block.type == btBD || term.variables.derivative ? tkDerivative : 0;
            // If second is 0, its two entries in column 0 cancel, which leaves the slope in first
            // and its negative in column 0.
            AddTerm(term.variables.first, y, k, term.parameter);
            AddTerm(0, y, k + 1, term.parameter);
            AddTerm(term.variables.second, y, k + 1, term.parameter);
            AddTerm(0, y, k, term.parameter);
        }
    }
}

// Realises y = K·A/B·u through an inner variable x: row y holds K·u = B·x, row x(0) holds y = A·x,
// and the other rows make each state the derivative of the one before. Terms go straight to
// PrependTerm, so AddTerm's filters do not apply.
void CSolverDatabase::FormulateTransferBlock(const DbBlock& block)
{
    const int N = static_cast<int>(m_termHeads.size()) - 1;
    const std::vector<int> A = GetPolynomialCoefficientRecords(block.numerator);
    const std::vector<int> B = GetPolynomialCoefficientRecords(block.denominator);
    const int y = block.output;
    const int u = block.input;
    const int K = block.gainParameter;
    PrependTerm(u, y, 0, K);
    PrependTerm(N, y, kValueResidual + 1, K, u);
    // Both lists are the bare constant 1 if the block has no polynomials. Then y = K·u needs no
    // states, matching the blocks that CreateTransferFunctionStates passes over.
    if (A.size() == 1 && B.size() == 1 && A[0] == kOne && B[0] == kOne) {
        PrependTerm(y, y, 1, kOne);
        PrependTerm(N, y, kValueResidual, kOne, y);
        return;
    }
    if (block.firstState < 0)
        return;
    // At least one state, as CreateTransferFunctionStates made: with constant
    // polynomials max(|A|, |B|) - 1 would be 0 and x(n-1) the variable before
    // the block's states.
    const int sizeA = static_cast<int>(A.size());
    const int sizeB = static_cast<int>(B.size());
    const int n = std::max({sizeA, sizeB, 2}) - 1;
    auto x = [&block](int k) { return block.firstState + k; };

    for (int k = 0; k < std::min(n, sizeB); ++k) {
        PrependTerm(x(k), y, 1, B[k]);
        PrependTerm(N, y, kValueResidual, B[k], x(k));
    }
    // There is no state x(n), so the highest power acts on the derivative of x(n-1). With sizes 1
    // for A and 4 for B, n is 3 and B[3] multiplies the derivative of x(2).
    if (sizeB > n) {
        PrependTerm(x(n - 1), y, tkDerivative | 1, B[n]);
        PrependTerm(N, y, kDerivativeResidual, B[n], x(n - 1));
    }

    PrependTerm(y, x(0), 0, kOne);
    PrependTerm(N, x(0), kValueResidual + 1, kOne, y);
    for (int k = 0; k < std::min(n, sizeA); ++k) {
        PrependTerm(x(k), x(0), 1, A[k]);
        PrependTerm(N, x(0), kValueResidual, A[k], x(k));
    }
    if (sizeA > n) {
        PrependTerm(x(n - 1), x(0), tkDerivative | 1, A[n]);
        PrependTerm(N, x(0), kDerivativeResidual, A[n], x(n - 1));
    }

    // Each of these rows states x(j) = x(j-1)'. With rows y and x(0) this makes n + 1 equations
    // for n + 1 unknowns; for n = 1 the loop does nothing.
    for (int j = 1; j < n; ++j) {
        PrependTerm(x(j - 1), x(j), tkDerivative, kOne);
        PrependTerm(N, x(j), kDerivativeResidual + 1, kOne, x(j - 1));
        PrependTerm(x(j), x(j), 1, kOne);
        PrependTerm(N, x(j), kValueResidual, kOne, x(j));
    }
}

// The output is set equal to a parameter that carries the delayed value. No slope with respect to
// an input is entered, so within a Newton step the output follows the parameter alone.
void CSolverDatabase::FormulateDelayBlocks()
{
    const int N = static_cast<int>(m_termHeads.size()) - 1;
    for (const DbDelay& delay : m_delays) {
        const int y = delay.output;
        AddTerm(y, y, 1, kOne);
        AddTerm(0, y, 0, kOne);
        AddTerm(N, y, kValueResidual, kOne, y);
        AddTerm(N, y, 1, delay.outputParameter);
    }
}

void CSolverDatabase::FormulateSampleHolds()
{
    const int N = static_cast<int>(m_termHeads.size()) - 1;
    // A value that is not written, or whose evaluation failed (reported by
    // the evaluator), counts as 0.
    auto valueOf = [this](const SourceValue& value, int instance) {
        if (value.expression < 0)
            return value.value == UnsetValue ? 0.0 : value.value;
        try {
            // The failure is thrown as a pointer, so the handler owns the object and has to delete
            // it.
            return EvaluateExpression(value.expression, instance);
        } catch (CEvalFailureException* failure) {
            delete failure;
            return 0.0;
        }
    };
    // Taken by reference, because the computed period and shift are stored back in the block.
    for (DbSampleHold& block : m_sampleHolds) {
        const TimedBlockRecord* record =
            m_problem && m_problem->system ? m_problem->system->GetPeriodDefinition(block.symbol) : nullptr;
        const int instance = block.symbol.instance;
        double period = record ? valueOf(record->firstValue, instance) : 0.0;
        // Written as a negated comparison so that a NaN is replaced by 1 too, not just zero and
        // negative periods.
        if (!(period > 0.0))
            period = 1.0;
        // Needs the corrected period, since fmod by 0 has no usable result. fmod keeps the sign of
        // the shift, so a negative remainder is moved up by one period: -0.25 with period 1
        // becomes 0.75, and 2.5 becomes 0.5.
        double shift = std::fmod(record ? valueOf(record->secondValue, instance) : 0.0, period);
        if (shift < 0.0)
            shift += period;
        block.period = period;
        block.shift = shift;

        const int y = block.output;
        const int u = block.input;
        const int w = block.weightParameter;
        const int h = block.heldParameter;
        // The row reads w·u + h - y = 0. With w = 1 and h = 0 the output follows the input; with w
        // = 0 it stays at h. Switching between the two takes new parameter values, not new terms.
        AddTerm(y, y, 1, kOne);
        AddTerm(u, y, 0, w);
        AddTerm(0, y, 0, kOne);
        AddTerm(0, y, 1, w);
        AddTerm(N, y, kValueResidual, kOne, y);
        AddTerm(N, y, kValueResidual + 1, w, u);
        AddTerm(N, y, 1, h);
    }
}

void CSolverDatabase::CreateTransferFunctionStates()
{
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        DbBlock& block = m_blocks[i];
        if (block.type != btBT || block.output == -1)
            continue;
        // Without polynomials the block is a plain gain, for which FormulateTransferBlock uses no
        // state.
        if (block.numerator == -1 && block.denominator == -1)
            continue;
        bool numeratorSaturated = false;
        bool denominatorSaturated = false;
        const int numeratorDegree =
            block.numerator >= 0 ? SaturatedPolynomialOrder(m_functions[block.numerator], &numeratorSaturated) : 0;
        const int denominatorDegree =
            block.denominator >= 0 ? SaturatedPolynomialOrder(m_functions[block.denominator], &denominatorSaturated)
                                   : 0;
        if ((numeratorSaturated || denominatorSaturated) && m_output) {
            const std::string name =
                m_problem && m_problem->system ? m_problem->system->GetSymbolName(block.symbol, false, "?") : "?";
            m_output->WriteMessage(13).Arg("The order of transfer block '" + name + "' is limited to " +
                                           std::to_string(MaxTransferOrder));
        }
        // Must agree with n in FormulateTransferBlock. A coefficient list is one longer than its
        // degree, so max(sizes, 2) - 1 there equals max(degrees, 1) here; degrees 0 and 3 give 3
        // states in both places.
        const int count = std::max({numeratorDegree, denominatorDegree, 1});
        // Read before the states are appended. They have to stay consecutive, since state k is
        // later found as firstState + k.
        block.firstState = static_cast<int32_t>(m_solved.size());
        for (int k = 0; k < count; ++k) {
            DbSolvedVariable state;
            state.symbol = SymbolRef(skBtState, block.symbol.index, block.symbol.instance, k);
            // No usage bit is set, so the state does not count as driven.
            state.usage = 0;
            m_solved.push_back(state);
        }
    }
}

}  // namespace qor_solver
