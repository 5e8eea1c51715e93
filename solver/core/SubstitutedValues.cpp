// The values that the evaluation substitutes for a function's or an
// operation's own (a clamped EXP, a division by 0) where a listed point
// depends on them. The substitutes help the iteration and stay; a listing
// made from one says so.

#include "solver/core/SubstitutedValues.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "solver/core/Formulation.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver {

namespace {

// A constant of this size or more absorbs an EXP below the clamp (at most
// 1.8e-35, which is below its last place) in a sum.
constexpr double AbsorbingConstant = 1e-18;

// Values that agree to this share are the same value, however the passes
// that formed them ordered their sums.
constexpr double SameValueShare = 1e-9;

// A difference below this share of what it is judged against moves no
// digit of the seven a listing shows by more than its rounding.
constexpr double ListedShare = 1e-7;

bool SameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    if (a == b)
        return true;
    if (!std::isfinite(a) || !std::isfinite(b))
        return false;
    return std::fabs(a - b) <= SameValueShare * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

std::vector<char> CSolverDatabase::ListedParameters(std::vector<char>& held) const
{
    // Read by the right-hand side, named, or held by a record, an event, a
    // delay, a sample-and-hold or a random source; then whatever the code of
    // those reads. What is left only the matrix reads (its slopes, shared
    // derivatives): they move the iteration, not the point it finds.
    std::vector<char> listed(m_parameters.size(), 0);
    const std::size_t rightSide = m_solved.size();
    if (rightSide < m_termHeads.size()) {
        for (int t = m_termHeads[rightSide]; t >= 0; t = m_terms[static_cast<std::size_t>(t)].next) {
            const auto coefficient = static_cast<std::size_t>(m_terms[static_cast<std::size_t>(t)].coefficient);
            if (coefficient < listed.size())
                listed[coefficient] = 1;
        }
    }
    held.assign(m_parameters.size(), 0);
    const auto hold = [&held](int32_t p) {
        if (p >= 0 && static_cast<std::size_t>(p) < held.size())
            held[static_cast<std::size_t>(p)] = 1;
    };
    for (const DbEvent& event : m_events)
        hold(event.conditionParameter);
    for (const DbFunction& function : m_functions) {
        for (const int32_t p : function.named)
            hold(p);
        for (int32_t k = 0; k < function.extraCount; ++k)
            hold(function.firstExtra + k);
    }
    for (const DbDelay& delay : m_delays) {
        hold(delay.delayParameter);
        hold(delay.defaultParameter);
    }
    for (const DbSampleHold& sample : m_sampleHolds) {
        hold(sample.heldParameter);
        hold(sample.weightParameter);
    }
    for (const DbRandomSource& source : m_randomSources)
        for (const int32_t p : source.arguments)
            hold(p);
    std::vector<int32_t> pending;
    for (std::size_t p = 0; p < m_parameters.size(); ++p) {
        if (m_parameters[p].symbol != AnonymousSymbol || held[p])
            listed[p] = 1;
        if (listed[p])
            pending.push_back(static_cast<int32_t>(p));
    }
    const auto size = static_cast<int32_t>(m_instructions.size());
    std::vector<char> seen(m_instructions.size(), 0);
    std::vector<int32_t> code;
    while (!pending.empty()) {
        const int32_t p = pending.back();
        pending.pop_back();
        code.assign(1, m_parameters[static_cast<std::size_t>(p)].expression);
        while (!code.empty()) {
            const int32_t i = code.back();
            code.pop_back();
            if (i < 0 || i >= size || seen[static_cast<std::size_t>(i)])
                continue;
            seen[static_cast<std::size_t>(i)] = 1;
            const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
            if (instruction.kind == ikParameter) {
                const auto q = static_cast<std::size_t>(instruction.value);
                if (q < listed.size() && !listed[q]) {
                    listed[q] = 1;
                    pending.push_back(instruction.value);
                }
            } else if (instruction.kind >= ikOperation && instruction.kind <= ikTable3DSlopeY) {
                // Operands stand just before the instruction that uses them.
                for (int32_t slot = std::max(i - 2, 0); slot < i; ++slot)
                    if (m_instructions[static_cast<std::size_t>(slot)].kind == ikOperand)
                        code.push_back(m_instructions[static_cast<std::size_t>(slot)].value);
            }
        }
    }
    return listed;
}

std::string CSolverDatabase::DescribeSubstitution(int i)
{
    const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
    const auto plain = [this](int slot) {
        try {
            return EvaluateExpressionTree(m_instructions[static_cast<std::size_t>(slot)].value);
        } catch (CEvalFailureException* failure) {
            delete failure;
            return std::nan("");
        }
    };
    const std::string expression = ExpressionText(i);
    if (instruction.kind == ikOperation) {
        const double left = plain(i - 2);
        const double right = plain(i - 1);
        return expression + " divides by " + FormatNumber(right) + ": the value used, " +
               FormatNumber(EvaluateOperation(OperatorDivide, left, right)) +
               ", is not the division's, and the values listed with it are not true";
    }
    const double argument = plain(i - 1);
    const std::string limit = instruction.value == FunctionE10 ? "above 80" : "outside -80 to 80";
    return expression + " is evaluated at " + FormatNumber(argument) + ", " + limit +
           ": the value used, " + FormatNumber(EvaluateStandardFunction(instruction.value, argument, 0.0)) +
           ", is not the function's, and the values listed with it are not true";
}

void CSolverDatabase::MapSubstitutionSites()
{
    const SubstitutionKey key = CurrentSubstitutionKey();
    if (m_substitutionKeyValid && key == m_substitutionKey)
        return;
    m_substitutionKey = key;
    m_substitutionKeyValid = true;
    // The memos' judgement rests on the sites.
    m_expMemoOfFor = 0;
    m_memoAbsorbed.clear();
    // Each listed parameter's code once, a stamp per walk: the sites it
    // reaches and the parameters it reads.
    const std::vector<char> listed = ListedParameters(m_heldParameters);
    const auto size = static_cast<int32_t>(m_instructions.size());
    std::vector<uint32_t> stamp(m_instructions.size(), 0);
    std::vector<char> isSite(m_instructions.size(), 0);
    std::vector<uint32_t> uses(m_instructions.size(), 0);
    std::vector<uint32_t> absorbing(m_instructions.size(), 0);
    std::vector<uint32_t> withExp(m_instructions.size(), 0);
    m_belowPartners.clear();
    m_substitutionSites.clear();
    m_substitutionParameters.clear();
    m_parameterSitesStart.assign(1, 0);
    m_parameterSites.clear();
    m_parameterReaders.assign(m_parameters.size(), {});
    std::vector<int32_t> code;
    for (std::size_t p = 0; p < m_parameters.size(); ++p) {
        if (!listed[p])
            continue;
        const auto walk = static_cast<uint32_t>(p + 1);
        code.assign(1, m_parameters[p].expression);
        while (!code.empty()) {
            const int32_t i = code.back();
            code.pop_back();
            if (i < 0 || i >= size || stamp[static_cast<std::size_t>(i)] == walk)
                continue;
            stamp[static_cast<std::size_t>(i)] = walk;
            const Instruction instruction = m_instructions[static_cast<std::size_t>(i)];
            if (instruction.kind == ikParameter) {
                const auto q = static_cast<std::size_t>(instruction.value);
                if (q < m_parameterReaders.size() && q != p)
                    m_parameterReaders[q].push_back(static_cast<int32_t>(p));
                continue;
            }
            if (instruction.kind < ikOperation || instruction.kind > ikTable3DSlopeY)
                continue;
            // A division by a constant that is not tiny never substitutes.
            const Instruction divisor = instruction.kind == ikOperation && i >= 1
                                            ? m_instructions[static_cast<std::size_t>(i - 1)]
                                            : Instruction{};
            const Instruction by = divisor.kind == ikOperand && divisor.value >= 0 && divisor.value < size
                                       ? m_instructions[static_cast<std::size_t>(divisor.value)]
                                       : Instruction{};
            const bool fixedDivisor = by.kind == ikConstant && by.value >= 0 &&
                                      static_cast<std::size_t>(by.value) < m_constants.size() &&
                                      std::fabs(m_constants[static_cast<std::size_t>(by.value)]) >= EvaluateTinyValue;
            if (MaySubstitute(instruction) && i >= 2 && !fixedDivisor) {
                if (!isSite[static_cast<std::size_t>(i)])
                    m_substitutionSites.push_back(i);
                isSite[static_cast<std::size_t>(i)] = 1;
                if (m_substitutionParameters.empty() || m_substitutionParameters.back() != static_cast<int32_t>(p)) {
                    m_substitutionParameters.push_back(static_cast<int32_t>(p));
                    m_parameterSitesStart.push_back(m_parameterSites.size());
                }
                m_parameterSites.push_back(i);
                m_parameterSitesStart.back() = m_parameterSites.size();
            }
            // Operands stand just before the instruction that uses them. An
            // EXP added to or taken from a constant of some size is lost in
            // it below the clamp, where both values are below 1.8e-35.
            const bool sum = instruction.kind == ikOperation &&
                             (instruction.value == OperatorAdd || instruction.value == OperatorSubtract) && i >= 2;
            for (int32_t slot = std::max(i - 2, 0); slot < i; ++slot) {
                const Instruction operand = m_instructions[static_cast<std::size_t>(slot)];
                if (operand.kind != ikOperand || operand.value < 0 || operand.value >= size)
                    continue;
                code.push_back(operand.value);
                const auto o = static_cast<std::size_t>(operand.value);
                if (m_instructions[o].kind != ikFunction || m_instructions[o].value != FunctionExp)
                    continue;
                ++uses[o];
                const Instruction other = m_instructions[static_cast<std::size_t>(slot == i - 1 ? i - 2 : i - 1)];
                const Instruction constant = sum && other.kind == ikOperand && other.value >= 0 && other.value < size
                                                 ? m_instructions[static_cast<std::size_t>(other.value)]
                                                 : Instruction{};
                if (constant.kind == ikConstant && constant.value >= 0 &&
                    static_cast<std::size_t>(constant.value) < m_constants.size() &&
                    std::fabs(m_constants[static_cast<std::size_t>(constant.value)]) >= AbsorbingConstant) {
                    ++absorbing[o];
                } else if (sum && other.kind == ikOperand && other.value >= 0 && other.value < size &&
                           m_instructions[static_cast<std::size_t>(other.value)].kind == ikFunction &&
                           m_instructions[static_cast<std::size_t>(other.value)].value == FunctionExp) {
                    // EXP(a) - EXP(b), a junction's two currents: the one
                    // below the clamp is lost where the other is not small.
                    ++withExp[o];
                    m_belowPartners.emplace_back(operand.value, other.value);
                }
            }
        }
    }
    m_absorbedBelow.assign(m_instructions.size(), abNever);
    for (const int32_t i : m_substitutionSites) {
        const auto site = static_cast<std::size_t>(i);
        if (uses[site] > 0 && uses[site] == absorbing[site])
            m_absorbedBelow[site] = abAlways;
        else if (uses[site] > 0 && uses[site] == absorbing[site] + withExp[site])
            m_absorbedBelow[site] = abWhereOthersAre;
    }
    std::sort(m_belowPartners.begin(), m_belowPartners.end());
    m_belowPartners.erase(std::unique(m_belowPartners.begin(), m_belowPartners.end()), m_belowPartners.end());
    // Each site's parameters, for the sites a pass stamps.
    m_siteOf.assign(m_instructions.size(), -1);
    for (std::size_t s = 0; s < m_substitutionSites.size(); ++s)
        m_siteOf[static_cast<std::size_t>(m_substitutionSites[s])] = static_cast<int32_t>(s);
    m_siteParametersStart.assign(m_substitutionSites.size() + 1, 0);
    for (const int32_t i : m_parameterSites)
        ++m_siteParametersStart[static_cast<std::size_t>(m_siteOf[static_cast<std::size_t>(i)]) + 1];
    for (std::size_t s = 0; s < m_substitutionSites.size(); ++s)
        m_siteParametersStart[s + 1] += m_siteParametersStart[s];
    m_siteParameters.resize(m_parameterSites.size());
    std::vector<std::size_t> fill(m_siteParametersStart.begin(), m_siteParametersStart.end() - 1);
    for (std::size_t k = 0; k + 1 < m_parameterSitesStart.size(); ++k)
        for (std::size_t e = m_parameterSitesStart[k]; e < m_parameterSitesStart[k + 1]; ++e)
            m_siteParameters[fill[static_cast<std::size_t>(m_siteOf[static_cast<std::size_t>(m_parameterSites[e])])]++] =
                static_cast<int32_t>(k);
}

void CSolverDatabase::MapExpMemos()
{
    if (m_expMemoOfFor == m_tapesFor && m_expMemoOf.size() == m_instructions.size())
        return;
    m_expMemoOf.assign(m_instructions.size(), -1);
    for (const TapeStep& step : m_tapeSteps)
        if (step.op == TapeOp::Exp && step.instruction >= 0 &&
            static_cast<std::size_t>(step.instruction) < m_expMemoOf.size())
            m_expMemoOf[static_cast<std::size_t>(step.instruction)] = step.value;
    m_memoInstructionsStart.assign(m_expMemo.size() + 1, 0);
    for (const int32_t memo : m_expMemoOf)
        if (memo >= 0 && static_cast<std::size_t>(memo) < m_expMemo.size())
            ++m_memoInstructionsStart[static_cast<std::size_t>(memo) + 1];
    for (std::size_t m = 0; m < m_expMemo.size(); ++m)
        m_memoInstructionsStart[m + 1] += m_memoInstructionsStart[m];
    m_memoInstructions.resize(m_memoInstructionsStart.back());
    std::vector<std::size_t> fill(m_memoInstructionsStart.begin(), m_memoInstructionsStart.end() - 1);
    for (std::size_t i = 0; i < m_expMemoOf.size(); ++i) {
        const int32_t memo = m_expMemoOf[i];
        if (memo >= 0 && static_cast<std::size_t>(memo) < m_expMemo.size())
            m_memoInstructions[fill[static_cast<std::size_t>(memo)]++] = static_cast<int32_t>(i);
    }
    // Each memo below the clamp, judged over the sites it answers: an EXP
    // that no listed value reads is no site.
    m_memoAbsorbed.assign(m_expMemo.size(), abAlways);
    m_memoPartnersStart.assign(1, 0);
    m_memoPartners.clear();
    for (std::size_t m = 0; m < m_expMemo.size(); ++m) {
        for (std::size_t e = m_memoInstructionsStart[m]; e < m_memoInstructionsStart[m + 1]; ++e) {
            const auto i = static_cast<std::size_t>(m_memoInstructions[e]);
            const char absorbed = i < m_siteOf.size() && m_siteOf[i] >= 0 ? m_absorbedBelow[i] : static_cast<char>(abAlways);
            if (absorbed == abNever) {
                m_memoAbsorbed[m] = abNever;
                break;
            }
            if (absorbed == abAlways)
                continue;
            m_memoAbsorbed[m] = abWhereOthersAre;
            const auto key = static_cast<int32_t>(i);
            auto other =
                std::lower_bound(m_belowPartners.begin(), m_belowPartners.end(), std::pair<int32_t, int32_t>{key, -1});
            for (; other != m_belowPartners.end() && other->first == key; ++other) {
                const auto o = static_cast<std::size_t>(other->second);
                const int32_t partner = o < m_expMemoOf.size() ? m_expMemoOf[o] : -1;
                if (partner < 0) {
                    m_memoAbsorbed[m] = abNever;
                    break;
                }
                m_memoPartners.push_back(partner);
            }
            if (m_memoAbsorbed[m] == abNever)
                break;
        }
        if (m_memoAbsorbed[m] == abNever)
            m_memoPartners.resize(m_memoPartnersStart.back());
        m_memoPartnersStart.push_back(m_memoPartners.size());
    }
    m_expMemoOfFor = m_tapesFor;
}

bool CSolverDatabase::AbsorbedBelow(std::size_t site)
{
    if (m_absorbedBelow[site] != abWhereOthersAre)
        return m_absorbedBelow[site] == abAlways;
    const auto key = static_cast<int32_t>(site);
    auto other = std::lower_bound(m_belowPartners.begin(), m_belowPartners.end(), std::pair<int32_t, int32_t>{key, -1});
    for (; other != m_belowPartners.end() && other->first == key; ++other) {
        const auto i = static_cast<std::size_t>(other->second);
        const int32_t memo = i < m_expMemoOf.size() ? m_expMemoOf[i] : -1;
        if (memo < 0 || static_cast<std::size_t>(memo) >= m_expMemo.size() || !(std::fabs(m_expMemo[static_cast<std::size_t>(memo)].result) >= AbsorbingConstant))
            return false;
    }
    return true;
}

void CSolverDatabase::NotedCandidates(std::vector<std::size_t>& into)
{
    into.clear();
    const auto add = [this, &into](std::size_t i) {
        if (i >= m_siteOf.size() || m_siteOf[i] < 0)
            return;
        const auto s = static_cast<std::size_t>(m_siteOf[i]);
        for (std::size_t e = m_siteParametersStart[s]; e < m_siteParametersStart[s + 1]; ++e)
            into.push_back(static_cast<std::size_t>(m_siteParameters[e]));
    };
    for (const int32_t i : m_passSubstituted)
        add(static_cast<std::size_t>(i));
    if (m_lastPassTaped && m_tapesFor == m_fixedGeneration) {
        MapExpMemos();
        for (const int32_t memo : m_passExpSubstituted) {
            const auto m = static_cast<std::size_t>(memo);
            if (m >= m_expSubstitutedIn.size() || m_expSubstitutedIn[m] != m_substitutePass || m >= m_expMemo.size())
                continue;
            // Lost below the clamp in every sum of a site it answers: no
            // listed value reads the substitute.
            bool lost = m_expMemo[m].x < 0 && m_memoAbsorbed[m] != abNever;
            for (std::size_t e = m_memoPartnersStart[m]; lost && e < m_memoPartnersStart[m + 1]; ++e)
                lost = std::fabs(m_expMemo[static_cast<std::size_t>(m_memoPartners[e])].result) >= AbsorbingConstant;
            if (lost)
                continue;
            for (std::size_t e = m_memoInstructionsStart[m]; e < m_memoInstructionsStart[m + 1]; ++e)
                add(static_cast<std::size_t>(m_memoInstructions[e]));
        }
    }
    std::sort(into.begin(), into.end());
    into.erase(std::unique(into.begin(), into.end()), into.end());
}

bool CSolverDatabase::ClampedNowhere(std::size_t k)
{
    if (!m_lastPassTaped || m_tapesFor != m_fixedGeneration)
        return false;
    MapExpMemos();
    // A kept parameter's tape does not run: its memos tell nothing.
    const auto p = static_cast<std::size_t>(m_substitutionParameters[k]);
    if (p < m_parameterFixity.size() && m_parameterFixity[p] == pfKept)
        return false;
    for (std::size_t e = m_parameterSitesStart[k]; e < m_parameterSitesStart[k + 1]; ++e) {
        const auto i = static_cast<std::size_t>(m_parameterSites[e]);
        const Instruction instruction = m_instructions[i];
        if (instruction.kind != ikFunction || instruction.value != FunctionExp || m_expMemoOf[i] < 0)
            return false;
        const ExpMemo& memo = m_expMemo[static_cast<std::size_t>(m_expMemoOf[i])];
        if (!(std::fabs(memo.x) <= ExpArgumentLimit) && !(memo.x < 0 && AbsorbedBelow(i)))
            return false;
    }
    return true;
}

bool CSolverDatabase::SubstitutesSited() const
{
    // Parameters whose evaluation an acceptance leaves out only a column of
    // the matrix reads, and they are bounded: none is listed or substitutes.
    const std::size_t n = m_solved.size();
    if (!m_passEnded || m_substituteUnsited == m_substitutePass || m_substitutesKeptFor == m_fixedGeneration ||
        !m_foldedOriginals.empty() || m_passSolved.size() != 2 * n + 2)
        return false;
    // The point listed is the one evaluated, bit for bit.
    const auto same = [](double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); };
    for (std::size_t i = 0; i < n; ++i)
        if (!same(m_passSolved[2 * i], m_solved[i].value) || !same(m_passSolved[2 * i + 1], m_solved[i].derivative))
            return false;
    return same(PointParameter(m_independent), m_passSolved[2 * n]) &&
           same(PointParameter(m_sweep), m_passSolved[2 * n + 1]);
}

bool CSolverDatabase::SubstitutedAtSites(std::size_t k)
{
    const bool taped = m_lastPassTaped && m_tapesFor == m_fixedGeneration;
    if (taped)
        MapExpMemos();
    for (std::size_t e = m_parameterSitesStart[k]; e < m_parameterSitesStart[k + 1]; ++e) {
        const auto i = static_cast<std::size_t>(m_parameterSites[e]);
        if (i < m_substitutedIn.size() && m_substitutedIn[i] == m_substitutePass)
            return true;
        if (!taped || i >= m_expMemoOf.size() || m_expMemoOf[i] < 0)
            continue;
        const auto memo = static_cast<std::size_t>(m_expMemoOf[i]);
        if (memo < m_expSubstitutedIn.size() && m_expSubstitutedIn[memo] == m_substitutePass)
            return true;
    }
    return false;
}

std::vector<SubstitutedValue> CSolverDatabase::FindSubstitutedValues(const std::vector<DesiredVariable>& listedValues,
                                                                     bool solved)
{
    std::vector<SubstitutedValue> found;
    if (m_foldedOriginals.empty() && m_substitutionKeyValid && m_substitutionSites.empty() &&
        m_substitutionKey.instructions == m_instructions.size() && m_substitutionKey.parameters == m_parameters.size())
        return found;
    // Where every substitute is noted at its site, only the parameters that
    // used one since this point's evaluation began (and those that read
    // them) are formed again; none at all where none was used.
    const bool sited = SubstitutesSited();
    if (sited && m_substitutesUsed == m_substitutesAtPass)
        return found;
    // Nothing the checks evaluate reaches the listing; folded instructions
    // are what they were while they run, and every value is put back.
    const ExactCheckScope scope(*this);
    MapSubstitutionSites();

    if (m_substitutionSites.empty())
        return found;
    // The listed parameters whose code may substitute, formed exactly in
    // table order, each exact value written where the next reads it; a
    // parameter that differs from the value the listing shows takes those
    // that read it along. Then everything is put back, and the differences
    // are judged where they end: in the equations, in the values listed and
    // in what the records, events and delays hold.
    const std::size_t independent =
        m_independent.kind == ikParameter ? static_cast<std::size_t>(m_independent.index) : SIZE_MAX;
    const std::size_t swept = m_sweep.kind == ikParameter ? static_cast<std::size_t>(m_sweep.index) : SIZE_MAX;
    // The parameters to form, least first: those with substitutes (passed
    // over where the tapes ran their EXPs within the clamp, or below it
    // where the EXP is lost in a sum, at these values), and in a heap the
    // readers of any that differs, which stand after it.
    std::vector<int32_t>& pending = m_substitutionPending;
    const auto later = std::greater<int32_t>();
    pending.clear();
    std::size_t next = 0;
    // The parameters that differ, each with the value listed, its exact
    // value and its own sites; and which of them each one read.
    std::vector<std::pair<std::size_t, double>> saved;
    std::vector<double> exacts;
    std::vector<std::size_t> siteStart(1, 0);
    std::vector<int32_t> ownSites;
    std::vector<std::pair<int32_t, int32_t>> readFrom;
    m_changedSlot.resize(m_parameters.size(), -1);
    struct Restore {
        std::vector<DbParameter>& parameters;
        std::vector<std::pair<std::size_t, double>>& saved;
        std::vector<int32_t>& slots;
        void operator()()
        {
            for (const auto& [p, v] : saved)
                parameters[p].value = v;
        }
        ~Restore()
        {
            (*this)();
            for (const auto& [p, v] : saved)
                slots[p] = -1;
        }
    } restore{m_parameters, saved, m_changedSlot};
    struct ExactScope {
        bool& exact;
        ~ExactScope() { exact = false; }
    } exactScope{m_exactPass};
    int32_t last = -1;
    // Where the sites are noted, only the parameters of those this pass
    // stamped: the check costs what the substitutes are, not the circuit.
    if (sited)
        NotedCandidates(m_notedCandidates);
    const auto candidate = [this, sited](std::size_t at) { return sited ? m_notedCandidates[at] : at; };
    const std::size_t candidates = sited ? m_notedCandidates.size() : m_substitutionParameters.size();
    while (next < candidates || !pending.empty()) {
        std::size_t p = 0;
        if (!pending.empty() &&
            (next == candidates || pending.front() <= m_substitutionParameters[candidate(next)])) {
            std::pop_heap(pending.begin(), pending.end(), later);
            p = static_cast<std::size_t>(pending.back());
            pending.pop_back();
        } else {
            const std::size_t k = candidate(next++);
            ++m_substitutionWork;
            if ((sited && !SubstitutedAtSites(k)) || ClampedNowhere(k))
                continue;
            p = static_cast<std::size_t>(m_substitutionParameters[k]);
        }
        if (static_cast<int32_t>(p) == last)
            continue;
        last = static_cast<int32_t>(p);
        if (m_parameters[p].expression < 0 || p == independent || p == swept)
            continue;
        const double exact = ExactValueOf(p);
        const double listed = m_parameters[p].value;
        if (SameValue(listed, exact))
            continue;
        m_changedSlot[p] = static_cast<int32_t>(saved.size());
        saved.emplace_back(p, listed);
        exacts.push_back(exact);
        ownSites.insert(ownSites.end(), m_exactSites.begin(), m_exactSites.end());
        siteStart.push_back(ownSites.size());
        m_parameters[p].value = exact;
        for (const int32_t reader : m_parameterReaders[p]) {
            if (static_cast<std::size_t>(reader) > p) {
                pending.push_back(reader);
                std::push_heap(pending.begin(), pending.end(), later);
                readFrom.emplace_back(reader, static_cast<int32_t>(p));
            }
        }
    }
    if (saved.empty())
        return found;
    // The parameter that a listed value reads (an element's value for its
    // across and through quantities), -1 where none.
    const auto parameterOf = [this](const DesiredVariable& variable) -> int32_t {
        if (variable.kind == ikParameter)
            return variable.index;
        if ((variable.kind == ikElementAcross || variable.kind == ikElementAcrossDerivative ||
             variable.kind == ikElementThrough) &&
            variable.index >= 0 && static_cast<std::size_t>(variable.index) < m_elements.size())
            return m_elements[static_cast<std::size_t>(variable.index)].valueParameter;
        return -1;
    };
    const auto slotOf = [this](int32_t p) {
        return p >= 0 && static_cast<std::size_t>(p) < m_changedSlot.size() ? m_changedSlot[static_cast<std::size_t>(p)]
                                                                             : -1;
    };
    // A division by 0 has no finite value: 1e30 listed for it is wrong by
    // more than any share of it.
    const auto differs = [](double listed, double exact) {
        if (std::isinf(listed) || std::isinf(exact))
            return listed != exact;
        return !(std::fabs(listed - exact) <= ListedShare * std::max(std::fabs(listed), std::fabs(exact)));
    };
    std::vector<double> exactListed(listedValues.size(), 0.0);
    for (std::size_t v = 0; v < listedValues.size(); ++v)
        if (slotOf(parameterOf(listedValues[v])) >= 0)
            exactListed[v] = GetValueRef({listedValues[v].kind, listedValues[v].index});
    restore();

    // Each equation: what the differences move it by, beside the addends it
    // balances. A start from given values lists no point of the equations:
    // there only those that already hold are.
    const int n = static_cast<int>(m_solved.size()) - 1;
    GetRightSideTerms(m_rightSideTerms);
    // A term that multiplies its coefficient by 0 reads none of it.
    const auto reads = [n](const RightSideTerm& term) { return term.factor != 0.0 && term.row >= 0 && term.row < n; };
    std::vector<double> moved(static_cast<std::size_t>(std::max(n, 0)), 0.0);
    std::vector<char> read(moved.size(), 0);
    std::vector<int> rows;
    for (const RightSideTerm& term : m_rightSideTerms) {
        const int32_t slot = slotOf(term.coefficient);
        if (slot < 0 || !reads(term))
            continue;
        const auto r = static_cast<std::size_t>(term.row);
        if (!read[r])
            rows.push_back(term.row);
        read[r] = 1;
        const auto k = static_cast<std::size_t>(slot);
        moved[r] += (exacts[k] - saved[k].second) * term.factor;
    }
    std::vector<double> scale;
    if (!rows.empty())
        GetAddendScale(scale, rows);
    // By slot: the least addend scale of the rows that read it, -1 where
    // none does.
    std::vector<double> rowScale(saved.size(), -1.0);
    for (const RightSideTerm& term : m_rightSideTerms) {
        const int32_t slot = slotOf(term.coefficient);
        if (slot < 0 || !reads(term))
            continue;
        double& least = rowScale[static_cast<std::size_t>(slot)];
        const double row = scale[static_cast<std::size_t>(term.row)];
        least = least < 0.0 ? row : std::min(least, row);
    }

    // The differences that end where they matter, by slot. An element's
    // current or voltage is an addend of the rows that read it: it is wrong
    // where its difference matters beside the least of them, as a current
    // of 5e-65 A lost beside its node's milliamperes is not. A parameter,
    // and an element's value that no row reads, stand beside themselves:
    // the other columns printed are no measure of them.
    std::vector<int32_t> ends;
    for (std::size_t v = 0; v < listedValues.size(); ++v) {
        const int32_t slot = slotOf(parameterOf(listedValues[v]));
        if (slot < 0)
            continue;
        const double value = GetValueRef({listedValues[v].kind, listedValues[v].index});
        const double least = listedValues[v].kind == ikParameter ? -1.0 : rowScale[static_cast<std::size_t>(slot)];
        if (least < 0.0 ? differs(value, exactListed[v])
                        : !(std::fabs(value - exactListed[v]) <= ListedShare * least))
            ends.push_back(slot);
    }
    for (std::size_t slot = 0; slot < saved.size(); ++slot)
        if (saved[slot].first < m_heldParameters.size() && m_heldParameters[saved[slot].first] &&
            differs(saved[slot].second, exacts[slot]))
            ends.push_back(static_cast<int32_t>(slot));
    if (!rows.empty()) {
        std::vector<char> judged(moved.size(), 0);
        std::vector<double> balance(solved ? 0 : moved.size(), 0.0);
        if (!solved)
            for (const RightSideTerm& term : m_rightSideTerms)
                if (term.row >= 0 && term.row < n)
                    balance[static_cast<std::size_t>(term.row)] +=
                        m_parameters[static_cast<std::size_t>(term.coefficient)].value * term.factor;
        // An equation no listed value depends on ends nothing listed.
        const std::vector<char>& listedEquations = EquationsListedValuesRead(listedValues);
        for (const int row : rows) {
            const auto r = static_cast<std::size_t>(row);
            const bool holds = solved || std::fabs(balance[r]) <= ReadBalanceShare * scale[r];
            const bool listed = listedEquations.empty() || (r < listedEquations.size() && listedEquations[r]);
            judged[r] = listed && holds && !(std::fabs(moved[r]) <= ListedShare * scale[r]);
        }
        for (const RightSideTerm& term : m_rightSideTerms) {
            const int32_t slot = slotOf(term.coefficient);
            if (slot >= 0 && reads(term) && judged[static_cast<std::size_t>(term.row)])
                ends.push_back(slot);
        }
    }
    // From each end back through the differences it read to their sites,
    // each instruction once, described at the values the listing shows.
    std::sort(readFrom.begin(), readFrom.end());
    std::vector<char> reached(saved.size(), 0);
    std::vector<int32_t> sites;
    while (!ends.empty()) {
        const auto slot = static_cast<std::size_t>(ends.back());
        ends.pop_back();
        if (reached[slot])
            continue;
        reached[slot] = 1;
        sites.insert(sites.end(), ownSites.begin() + static_cast<std::ptrdiff_t>(siteStart[slot]),
                     ownSites.begin() + static_cast<std::ptrdiff_t>(siteStart[slot + 1]));
        const auto reader = static_cast<int32_t>(saved[slot].first);
        auto from = std::lower_bound(readFrom.begin(), readFrom.end(), std::pair<int32_t, int32_t>{reader, -1});
        for (; from != readFrom.end() && from->first == reader; ++from) {
            const int32_t input = slotOf(from->second);
            if (input >= 0)
                ends.push_back(input);
        }
    }
    std::sort(sites.begin(), sites.end());
    sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
    for (const int32_t i : sites)
        found.push_back({i, DescribeSubstitution(i)});
    return found;
}

}  // namespace qor_solver
