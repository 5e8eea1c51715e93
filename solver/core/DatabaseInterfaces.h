#pragma once

#include <cmath>

// The views of the equation database that the analyses, the listing, the
// sparse solvers and the peers work through. The database implements all of
// them in one object; an operation reached through several views is one
// implementation. The owner deletes the database through its own type, so
// the views have no virtual destructors.

#include <string>
#include <vector>

#include "solver/core/DatabaseRecords.h"
#include "solver/core/SLEDataInterface.h"

class CProblemInfo;

namespace qor_solver {

using Complex = qor_utils::tcomplex<double>;

class IValueInterface {
public:
    virtual double GetParameterValue(int i) = 0;

protected:
    ~IValueInterface() = default;
};

class IAlgInterface : public IValueInterface {
public:
    // Current value of a value reference.
    virtual double GetValueRef(Instruction reference) = 0;
    // Where the independent variable's value lives.
    virtual double& GetIndependentVariableValueRef() = 0;
    // Solved variable k counted from 0 (table index k + 1).
    virtual DbSolvedVariable& GetSolvedVariable(int k) = 0;
    // The singular-system report for the listed solved variables: structural
    // when the system is singular whatever values its coefficients take,
    // otherwise singular by the values it has (no pivot above PIVOT).
    virtual void CheckEquations(std::vector<int> columns, bool structural) = 0;

protected:
    ~IAlgInterface() = default;
};

class IHeaderInterface {
public:
    // Solved variables without the reference node.
    virtual int GetSolvedVariableCount() = 0;
    // Node variables registered over all instances.
    virtual int GetInstanceCount() = 0;
    virtual CProblemInfo* GetProblem() = 0;
    virtual std::string GetReferenceName(Instruction reference) = 0;
    virtual DesiredVariable GetIndependentVariable() = 0;
    // WPRINT rounded.
    virtual int GetLineWidth() = 0;

protected:
    ~IHeaderInterface() = default;
};

class ICommDataInterface {
public:
    virtual bool SetValueByName(const std::string& name, double value) = 0;
    virtual double GetValueByName(const std::string& name) = 0;
    virtual std::vector<std::string> GetVariableNames() = 0;
    virtual std::vector<std::string> GetPrimaries() = 0;
    virtual double& GetIndependentVariableValueRef() = 0;
    virtual std::string GetStatisticsText() = 0;
    // One value of a parse-tree expression, leaving no code behind.
    virtual double EvaluateExpression(int node, int instance) = 0;
    virtual CProblemInfo* GetProblem() = 0;
    virtual DbParameter& SetParameter(const SymbolRef& symbol, double value) = 0;
    virtual double GetParameter(const SymbolRef& symbol) = 0;
    virtual std::string GetEntityName(const SymbolRef& symbol) = 0;
    virtual Instruction ResolveIdentifier(const SymbolRef& symbol, int instance) = 0;

protected:
    ~ICommDataInterface() = default;
};

class IDelayBlockInterface : public IValueInterface {
public:
    virtual double GetTime() = 0;
    virtual std::vector<double>& GetTimeHistory() = 0;
    virtual int AddInitialCondition(const DbInitialCondition& condition) = 0;
    virtual void SetIndependentVariable(const DesiredVariable& variable) = 0;
    // Kind -1: no swept parameter.
    virtual void SetSweepParameter(const DesiredVariable& variable) = 0;
    virtual DesiredVariable& GetSweepParameter() = 0;
    virtual double& GetSweepParameterValueRef() = 0;
    // Table index i, the reference node at 0.
    virtual DbSolvedVariable& GetNodeRecord(int i) = 0;
    virtual int AddEntityEntry(const DbEntityEntry& entry) = 0;
    virtual void AdvanceRandomSources(double t) = 0;
    virtual void ResetTime() = 0;
    virtual IntegrationStatistics& GetIntegrationStatistics() = 0;
    // Copies of solved variables 0 .. n-1 and back.
    virtual std::vector<DbSolvedVariable> GetSolvedStates() = 0;
    virtual void SetSolvedStates(const std::vector<DbSolvedVariable>& states) = 0;
    virtual double& GetControlParameterRef(int i) = 0;
    virtual void ResetDelayBlocks() = 0;
    virtual DbEntityEntry& GetEntityEntry(int i) = 0;

protected:
    ~IDelayBlockInterface() = default;
};

// A value that the evaluation substituted for the function's or the
// operation's own and that a listed value depends on: the instruction and
// the warning that names it.
struct SubstitutedValue {
    int32_t instruction = -1;
    std::string text;
};

// A periodic function of a straight line of the time that the equations
// read from `from` on (-infinity: from the start); before it a product with
// a factor of the time that is 0 there, such as a comparison of the time,
// holds it out of the equations.
struct TimePeriod {
    double from = -HUGE_VAL;
    double period = HUGE_VAL;
};

// The static and transient analyses' view.
class INonlinearInterface : public IAlgInterface,
                            public IHeaderInterface,
                            public ICommDataInterface,
                            public TSLEDataInterface<double> {
public:
    using IAlgInterface::GetIndependentVariableValueRef;
    using IHeaderInterface::GetProblem;

    virtual int GetEventCount() = 0;
    virtual DbEvent& GetEvent(int i) = 0;
    virtual double GetControlParameter(int i) = 0;
    // The factor by which derivative terms enter the real rows.
    virtual double& GetAuxValueRef() = 0;
    virtual bool EvaluateParameters() = 0;
    // The evaluation after a correction that meets the tolerance: it may
    // leave out the parameters that only the matrix's columns read and whose
    // lists cannot fail at the current values; the next prediction's
    // evaluation forms them anew before the matrix is read again.
    virtual bool EvaluateParametersAtAcceptance() { return EvaluateParameters(); }
    // Forms what the last evaluation left out, with the values a whole
    // evaluation gives: before a matrix is read, and when a run ends.
    virtual void CompleteParameters() {}
    // At the start of a transient: solves the outputs of the explicit,
    // differentiating and implicit blocks whose equations read no derivative
    // from the other values, which stay; true when it moved any. Outputs
    // within the relative limit of their solution stay as they are; where no
    // solution is found they all do.
    virtual bool SettleBlockOutputs(double) { return false; }
    // The outputs of those blocks whose equations read a derivative, by
    // solved variable index.
    virtual std::vector<int> DerivativeBlockOutputs() const { return {}; }
    // By solved variable index, how the equations form it: a state, whose
    // derivative they read; a value that equations reading no derivative
    // fix from the time alone (a node that an ideal source holds, and what
    // only such values fix), no step's error being its own; or neither.
    // Empty where unknown.
    enum ValueRole : char { vrOther = 0, vrTimeAlone = 1, vrState = 2 };
    virtual std::vector<char> ValueRoles() const { return {}; }
    virtual void DelayedValue(double offset) = 0;
    // atBreak: the point lies on a corner or change of the time, where the
    // delays' inputs may jump.
    virtual void AdvanceDelayBlocks(double offset, bool atBreak) = 0;
    virtual void ClearInitialConditions() = 0;
    // The right-hand side at the current values, and beside each of its
    // entries the magnitude it is judged against: the sum of the magnitudes
    // of the terms that make it up, or for an equation of one term those of
    // the addends of its expression (y*y - x balances y*y against x).
    virtual void GetResidual(std::vector<double>& residual, std::vector<double>& scale) = 0;
    // Whether the equations held where the right-hand side was last read
    // (the values a Newton correction set out from): each equation of
    // several terms within ratio of their magnitudes, summed as it was read,
    // or within floor; and each equation of one term, judged at the current
    // values, missing by at most a tenth of what it missed there, or by
    // floor. A correction that meets the tolerance from such values leaves
    // the equations in balance without a pass of its own. False where this
    // is not known: GetResidual then judges.
    // The ratio is at least ReadBalanceShare.
    virtual bool HeldWhereLastRead(double, double) { return false; }
    static constexpr double ReadBalanceShare = 1e-3;
    // Whether the rows of the right-hand side whose terms cancel are summed
    // two-fold, each product's and each addition's rounding kept beside the
    // sum, to the exact sum rounded once; plainly at first. Where the large
    // terms cancel (a floating source's nodes a volt from ground, through a
    // 1 Ohm resistor) a plain sum rounds the small ones (junction currents
    // of 1e-16 A) to the last place of the large, 1e-19 A: a node held by
    // junctions of 1e-12 S alone then moves by 1e-7 V from iteration to
    // iteration, and no iteration settles it.
    virtual void SumCancelledRowsTwoFold(bool) {}
    // The same magnitudes with every term split into its expression's
    // addends: a term may cancel within itself. Only the rows named are
    // formed, the others left 0.
    virtual void GetAddendScale(std::vector<double>& scale, const std::vector<int>& rows) = 0;
    // Beside each equation the sum over its row of the matrix of |entry|
    // times |value of the entry's variable|: what the rounding of the values
    // moves the equation by, in units of the rounding.
    virtual void GetRowSensitivity(std::vector<double>& sensitivity) = 0;
    // The argument of every EXP of the code at the values of the last
    // evaluation, in one fixed order: how far a correction moves the
    // junctions that users write as exponentials.
    virtual void GetExponentArguments(std::vector<double>& arguments) { arguments.clear(); }
    // Counts the evaluations of EXP (SINH, COSH, E10) above its clamp so
    // far: a difference over an evaluation tells whether its values rest on
    // a substitute far from the function's own value.
    virtual uint64_t ClampedGrowthCount() const { return 0; }
    // The operations of the code the equations read whose value changes by
    // a step where their operands pass each other: comparisons, AND, OR,
    // NOT, SGN and INT; each once. A step of the transient ends where one
    // changes. timeAlone: beside each, whether its value follows from the
    // time alone (and constants), not from the values solved for.
    virtual std::vector<int32_t> SteppedSites(std::vector<char>& timeAlone)
    {
        timeAlone.clear();
        return {};
    }
    // Their values at the current values of the parameters, NaN where one
    // cannot be formed; beside each the signed distance from its step (left
    // minus right of a comparison, the argument of SGN), NaN where it has
    // none.
    virtual void GetSteppedSiteValues(const std::vector<int32_t>& /*sites*/, std::vector<double>& values,
                                      std::vector<double>& distances)
    {
        values.clear();
        distances.clear();
    }
    // The site as the problem writes it, for messages; empty where unknown.
    virtual std::string SteppedSiteText(int32_t /*site*/) { return {}; }
    // The code the equations read whose slope jumps where its arguments pass
    // a point (ABS, the records in pieces: tables, pulses, limits; the
    // two-dimensional tables), each once, with timeAlone as for SteppedSites.
    virtual std::vector<int32_t> KinkSites(std::vector<char>& timeAlone)
    {
        timeAlone.clear();
        return {};
    }
    // Beside each, the piece (a table's segment, the cell of a two-dimensional
    // table, ABS's side) its arguments fall in at the current values; -1
    // where they cannot be formed.
    virtual void GetKinkSegments(const std::vector<int32_t>& /*sites*/, std::vector<int32_t>& segments)
    {
        segments.clear();
    }
    // Instants the time alone fixes at which the code the equations read
    // changes its course: the corners of the function records of the time
    // (a pulse's edges, a table's points, the ends of a period, limits) and
    // of ABS, the first instant of each delay block, its copies of those
    // corners, and the sampling instants. Gathered at a transient's start
    // from the parameters' values there; the stepped sites of the time alone
    // are read by NextTimeSiteChange. Lists once each site whose changes
    // cannot be bounded so. False when there is neither a corner, nor such a
    // site, nor a period (TimePeriods).
    virtual bool PrepareTimeCorners(double /*start*/) { return false; }
    // The first corner after `after`; +infinity when none. The periodic ones
    // are formed as they are asked for.
    virtual double NextTimeCorner(double /*after*/) { return HUGE_VAL; }
    // The source (a record, a delay, a sampling block) of the first corner
    // after `at`, as the problem names it, and the least distance between two
    // of its corners. False when unknown.
    virtual bool TimeCornerSource(double /*at*/, std::string& /*source*/, double& /*spacing*/) { return false; }
    // The periods, gathered with the corners, of the periodic functions
    // (SIN, COS, TAN, CTN, directly or as a record) of a straight line of
    // the time, each with the instant from which the equations read it:
    // ascending in that instant, each period shorter than every one before
    // it, whose sines are read from then on too. Empty when none. A step of
    // a whole period sees such a sine at one phase only.
    virtual std::vector<TimePeriod> TimePeriods() const { return {}; }
    // The first change of a stepped site of the time alone after `from` and
    // not after `to`: the last time with the values at `from` (into before)
    // and the first with the new ones (into after), a few roundings of the
    // time apart. False when none changes there.
    virtual bool NextTimeSiteChange(double /*from*/, double /*to*/, double& /*before*/, double& /*after*/)
    {
        return false;
    }
    // For rows listed between accepted points: the solved variables
    // (counted from 0) and the parameters, ascending, that the listed values
    // read; the other values need not be formed there. False where that is
    // not known (delays, records whose parameters the run changes): the
    // rows then evaluate everything.
    virtual bool ListedValuesRead(const std::vector<DesiredVariable>& /*listed*/, std::vector<int32_t>& /*variables*/,
                                  std::vector<int32_t>& /*parameters*/)
    {
        return false;
    }
    // Whether the evaluation of all parameters last begun used a substitute
    // (a clamped EXP, a division by 0): rows made from such a point are
    // formed whole, so that the check of their values sees it.
    virtual bool SubstitutedSinceLastPass() const { return true; }
    // Forms those parameters anew at the current values, in their order:
    // false where one fails or uses a substitute (a clamped EXP, a division
    // by 0), whose row is then evaluated whole.
    virtual bool EvaluateListedParameters(const std::vector<int32_t>& /*parameters*/) { return false; }
    // Their values, and back.
    virtual void KeepParameterValues(const std::vector<int32_t>& /*parameters*/, std::vector<double>& /*values*/) {}
    virtual void RestoreParameterValues(const std::vector<int32_t>& /*parameters*/,
                                        const std::vector<double>& /*values*/)
    {
    }
    // For rows listed between accepted points: of variables (counted from
    // 0), those the time alone fixes (vrTimeAlone), with the others of that
    // kind their equations read, into fixed; into parameters, ascending,
    // those the equations read. False where that is not known, or where the
    // equations read another value through their parameters. With held, the
    // states count as known: the values that follow from them and from
    // values the time alone fixes, or from them through an equation whose
    // slopes move (a diode's), join fixed (in the order they fix each
    // other), and the states and other values their equations read go,
    // ascending, into held, which a row sets before the solve.
    virtual bool TimeAloneValuesRead(const std::vector<int32_t>& /*variables*/, std::vector<int32_t>& /*fixed*/,
                                     std::vector<int32_t>& /*parameters*/, std::vector<int32_t>* /*held*/)
    {
        return false;
    }
    // Solves the values TimeAloneValuesRead named last on their own
    // equations at the current time, every other value held: one equation
    // at a time, in the order they fix each other, once where it is linear
    // in its own value, else until a correction is within limit of its
    // tolerance (or 1e-10). False, with the values as they were, where an
    // evaluation fails or uses a substitute, or one does not settle.
    virtual bool SolveTimeAloneValues(double /*limit*/) { return false; }
    // At the current values: the substituted values (a clamped EXP, a
    // division by 0) whose difference from the true value, carried into an
    // equation that reads it, matters beside that equation's addends, or
    // moves a value of listed beyond the digits a listing shows; each once.
    // Where solved is not set (a start from given values) only the
    // equations that already hold are judged.
    virtual std::vector<SubstitutedValue> FindSubstitutedValues(const std::vector<DesiredVariable>& /*listed*/,
                                                                bool /*solved*/)
    {
        return {};
    }

protected:
    ~INonlinearInterface() = default;
};

// The AC sweep's view.
class IAcInterface : public IAlgInterface,
                     public IHeaderInterface,
                     public TSLEDataInterface<Complex>,
                     public ICommDataInterface {
public:
    using IAlgInterface::GetIndependentVariableValueRef;
    using IHeaderInterface::GetProblem;

    virtual double& GetFrequencyRef() = 0;
    virtual bool EvaluateParameters() = 0;
    // Whether the values of the last evaluation may hold a substitute (a
    // clamped EXP, a division by 0): without one the check below has
    // nothing to find.
    virtual bool MayHoldSubstitutes() const { return false; }
    // With solution the complex system's solution at the current
    // frequency: the substituted values whose difference from the true
    // value moves an equation beside its addends at that solution; each
    // once. Without a solution: those that any coefficient of the system
    // rests on.
    virtual std::vector<SubstitutedValue> FindAcSubstitutedValues(const std::vector<Complex>& /*solution*/)
    {
        return {};
    }
    virtual DbElement& GetElement(int i) = 0;
    virtual double GetControlParameter(int i) = 0;

protected:
    ~IAcInterface() = default;
};

class ITfInterface : public IHeaderInterface {
public:
    virtual DbBlock& GetBlock(int i) = 0;
    virtual DbEntityEntry& GetEntityEntryAt(int i) = 0;

protected:
    ~ITfInterface() = default;
};

// The poles-and-zeros view.
class ITranInterface : public ITfInterface {
public:
    virtual double GetParameterValue(int i) = 0;
    virtual int GetInitialConditionCount() = 0;
    virtual DbInitialCondition& GetInitialCondition(int i) = 0;
    virtual DbElement& GetElement(int i) = 0;
    // The root form of a function record; eigenListing lists the stages.
    virtual void EvaluateFunctionRecordAt(int i, std::vector<Complex>& roots, double& gain, bool eigenListing) = 0;
    virtual double GetEntityFactor(int i) = 0;
    virtual int GetEntityKind(int i) = 0;
    virtual std::vector<Complex>& GetEntityReference(int i) = 0;
    // Usage bit 1 of solved-variable table entry i.
    virtual bool IsNodeFlagSet(int i) = 0;
    // Column k of solved variable k (from 0) split into its plain and its
    // derivative terms, indexed by row (row 0 the reference); k = -1 gives
    // the reference node's column.
    virtual void GetNodeVectors(std::vector<double>& plain, std::vector<double>& derivative, int k) = 0;

protected:
    ~ITranInterface() = default;
};

// The view of the operator-function responses.
class ITimeFreqCharInterface : public ITfInterface {
public:
    virtual void EvaluateFunctionRecordAt(int i, std::vector<Complex>& roots, double& gain, bool eigenListing) = 0;
    virtual double GetParameterValue(int i) = 0;

protected:
    ~ITimeFreqCharInterface() = default;
};

}  // namespace qor_solver
