#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solver/app/Breakpoints.h"
#include "solver/core/DatabaseInterfaces.h"
#include "solver/core/SparseSolver.h"

namespace qor_solver {

class COutput;
class CCommunicator;
class CStaticContinuation;
class CConvergenceWatch;

// Static solutions, DC sweeps and transient runs of the implicit equations:
// a variable-order, variable-step backward differentiation formula kept in
// modified divided differences, each step solved by Newton iterations.
class CNonlinearAnalysis {
public:
    // Status of SolveStep.
    enum StepStatus : int { ssConverged = 0, ssSingular = 1, ssRejected = 2, ssNotConverged = 3, ssEvaluationFailed = 4 };
    static constexpr int HistoryRows = 8;

    // Orders the sparse structure at once. None of the pointers is owned.
    CNonlinearAnalysis(COutput* output, INonlinearInterface* nonlinear, CCommunicator* communicator,
                       IntegrationStatistics* statistics, bool debug);
    CNonlinearAnalysis(const CNonlinearAnalysis&) = delete;
    CNonlinearAnalysis& operator=(const CNonlinearAnalysis&) = delete;
    ~CNonlinearAnalysis();

    // False when the run failed (singular system, evaluation failure); true
    // when it reached the end or a STOP event ended it. transient false
    // solves every point statically (DC sweep).
    bool Integrate(double start, double end, int points, bool transient, bool infinite,
                   const std::vector<DesiredVariable>& desired);
    // A fresh start holds no earlier run's values: its derivatives are not
    // known before the first step.
    void SetFreshStart(bool fresh) { m_freshStart = fresh; }
    // The static solution at the current value of the independent variable.
    bool SolveStatic(bool list, const std::vector<DesiredVariable>& desired);

    // False, after a counted error, when MIN and MAX leave no step between
    // them or the minimal step is not below the span.
    bool StepLimitsFit();
    void StartIntegration(double h);
    void Predict(bool transient, int q, double& beta);
    // accumulationRow -1: none.
    int SolveStep(bool mayReject, double eps, int maxit, int accumulationRow);
    void EstimateError(bool transient, int q, double beta);
    // True when the step loop must go on without accepting the step.
    bool CheckEvents(int& pending, double& bisection, double hmin, const std::vector<DesiredVariable>& desired);
    int FindFiringEvent();
    // After an accepted transient step from `from`: the rows of the print
    // points within it, from the integration's own polynomial rather than
    // the line between the step's ends; fromHalves: the step's end was
    // taken from its halves. False when the evaluation at the step's own
    // values, put back, fails.
    bool ListPrintPointsWithin(double from, bool fromHalves, const std::vector<DesiredVariable>& desired);
    // A row at `at` of a step from `from` whose start may hold the values
    // before a jump: the backward Euler point there from the step's start,
    // its guess the step's line, taken from its own halves where the step's
    // end was (fromHalves). False, with the solved variables at the guess,
    // where it is not found.
    bool SolveRowPastChange(double from, double at, bool fromHalves);
    // A row from the step's polynomial, its equations solved from there.
    bool SettleRowOnEquations();
    // Whether the rows of the step ending at the current values may solve
    // the values the time alone fixes that they read (SolveTimeAloneValues)
    // rather than take them from the polynomial: those of variables (all
    // listed ones where null), kept to be put back after the rows; with
    // throughStates, with the values that follow from them and the states.
    bool PrepareTimeAloneRows(const std::vector<int32_t>* variables, bool throughStates);
    void RestoreTimeAloneRows();
    // Adds to a row that forms only what the listing reads the held values
    // (ListedRows::held) it does not form, on the polynomial of a step of h.
    void TakeHeldIntoRows(double h);
    // A solution for a row beside the run (solve, given MAXIT): its status;
    // the run keeps nothing of it but the values.
    int SolveRowAside(const std::function<int(int)>& solve);
    // What the watch of the stepped sites (comparisons and the like) makes
    // of a transient step: it goes on, it is taken again to end where a site
    // changes, or the integration starts afresh after it; Unlocated: so,
    // though it was taken again as often as it may be; RestartAtStart: the
    // site changed where the step starts, and the step is taken again with
    // the integration started afresh there, past the change;
    // StartedAtChange: so, but the step had started afresh there already
    // (the run's first, or one from a corner): it stands, and the
    // integration starts afresh after it.
    enum class SiteChange { None, Retake, Restart, Unlocated, RestartAtStart, StartedAtChange };
    // After a transient step from `from` to the current time, before its
    // error estimate: where a site changed within it, the step is to end
    // just before the change (into `at`); endsAtChange: this step was taken
    // so. The integration restarts after such a step, its sites as just past
    // the change.
    // mayRetake: the step from that point may be taken again once more;
    // readAhead: the sites were read at the step's prediction.
    SiteChange WatchSites(double from, double hfloor, bool endsAtChange, bool mayRetake, bool readAhead,
                          double& at);
    SiteChange WatchSiteValues(double from, double hfloor, bool endsAtChange, bool mayRetake, bool readAhead,
                               double& at);
    // After a step that ended just before a change of a site of the time:
    // the sites' values just past it, at `past`, are those the next step
    // sets out from. False when the evaluation fails.
    bool ReadSitesPastChange(double past);
    const ColumnOrderChoice& GetColumnOrderChoice() const { return m_solver.GetColumnOrderChoice(); }

private:
    // The eight history values of variable j lie together (one cache line).
    double* Of(std::size_t j) { return m_history.data() + j * HistoryRows; }
    // The angular frequency of an oscillation that the second and fourth
    // derivatives in the history share, or 0 where they show none.
    double OscillationFrequency();
    // That oscillation's largest amplitude, of angular frequency w, beside
    // its variable's scale; of the listed variables only, or of all.
    double OscillationAmplitude(double w, bool listedOnly);
    // Before its first period has agreed, an oscillation of angular frequency
    // w holds to the frequency its phase began at, in a run that does not
    // switch: its opening counts (OscillationBound).
    bool OpeningSteady(double w) const;
    // The largest hw an order is taken at beside an oscillation of angular
    // frequency w.
    double OscillationBound(int order, double w) const;
    // After each accepted step: what its order made of the amplitude of a
    // ringing of the listed values, summed over the ringing; judged where
    // the step listed a row.
    void NoteRingingDrift(double h, bool listed);
    // A warning where that sum may leave the listed values beyond EPS.
    void ReportRingingDrift();
    // A warning where the tested steps' carried error passed EPS at a row.
    void ReportCarriedDrift();
    // A warning where such changes may leave the listed values beyond EPS.
    void ReportGrazingChanges();
    using HistoryWeights = std::array<double, HistoryRows>;
    // The polynomial of an accepted step (before its error estimate moves
    // the differences), from its start at reach 0 to its end at its length.
    void PrepareStepPolynomial(double h, const std::vector<DbSolvedVariable>& accepted);
    void SetStepPolynomialValues(double reach);
    // The same for the variables named in only (all where it is null),
    // accepted indexed by variable.
    void PreparePolynomialOf(double h, const DbSolvedVariable* accepted, const std::vector<int32_t>* only);
    void SetPolynomialValuesOf(double reach, const std::vector<int32_t>* only);
    void StepPolynomialWeights(double reach, HistoryWeights& betas, HistoryWeights& slopes) const;
    // The weights of k differences of the history in a value and in its
    // slope at reach past the last point; returns the last value weight.
    double DifferenceWeights(int k, double reach, HistoryWeights& betas, HistoryWeights& slopes) const;
    // The formula's coefficient of a step h of order k on the new value.
    double LeadingCoefficient(int k, double h) const;
    // The sites' values at time `when` of the step from `from`, at the
    // values of its prediction of that order, or (0) of its polynomial;
    // false where they cannot be evaluated there.
    bool ReadSitesAt(double from, double when, int predictedOrder, std::vector<double>& values,
                     std::vector<double>& distances);
    // Sites of the time alone read their values solved at the current time,
    // not as the step's polynomial or prediction leaves them.
    void SolveSiteValuesOfTimeAlone();
    enum class Location { Found, Unchanged, Failed };
    // Where within the step from `from` to `end` a site first differs from
    // its value at the start (m_siteValues holding those at the end): the
    // last time found before the change (into `at`), the values just past
    // it kept. Unchanged: the sites had moved already at the start.
    Location LocateChange(double from, double end, int predictedOrder, double& at);
    // Before a step is solved, at its prediction: whether a site changes
    // within it; then the step is cut to end before the change (at `at`).
    // searched: the prediction was moved and is to be made again.
    bool ChangeAhead(double from, int q, double hfloor, double& at, bool& searched);
    // After a step cut to end where a site was to change, its own values
    // not changed there: whether the change, by the line through the
    // sites' distances at the step's ends, lies within EPS of the step
    // after its end, so that it stands located; `located`: how far after,
    // by site; `ahead`: how far, where the change is to be located closer
    // (else 0).
    bool ReachesChange(double from, std::vector<double>& located, double& ahead);
    // How close a change's instant is located at the end of a step h long:
    // EPS of the step, or of the minimal step, and no closer than a step
    // may be.
    double LocatedWithin(double h) const
    {
        return std::max(m_eps * std::max(h, m_standing.hmin), m_standing.hfloor);
    }
    // After a step whose sites end as they started: whether one changed and
    // changed back within it, where the parabola through its differences
    // turns past zero; then the step is to end just before the change (at
    // `at`). The sites' values and distances at the end stay.
    bool ChangesBackWithin(double from, double hfloor, double& at);
    // So, for a step cut to a change of sites that read values the time
    // alone fixes, by their exact values at its middle.
    bool ChangesBackAtMiddle(double from, double hfloor, double& at);
    // So, for sites of the time alone on their threshold at the step's
    // start: compared with their values just past it.
    bool ChangesPastThreshold(double from, double hfloor, double& at);
    // Runs a search for a change on the polynomial of the step from `from`,
    // then puts back the step's accepted end, its time and the sites'
    // readings there; false where the end's parameters do not evaluate.
    bool SearchWithinStep(double from, const std::function<Location()>& search, Location& location);
    // After an accepted transient step, the sites' distances at its end
    // beside those of the point before.
    void NoteSiteTurns();
    // Whether a site's value differs from the one it had, where both are known.
    bool SitesDiffer(const std::vector<double>& values) const;
    // The passes of Predict and EstimateError over the variables. With the
    // count of rows a constant (Rows >= 0; else rows) each row's weight and
    // error stay in registers.
    template <int Rows, bool Transient>
    static void PredictRows(int rows, double* histories, DbSolvedVariable* x, std::size_t count,
                            std::size_t accumulation, const HistoryWeights& betas, const HistoryWeights& slopes);
    template <int Rows, bool Raised, bool Gather = true>
    static void EstimateRows(int rows, double* histories, const DbSolvedVariable* x, std::size_t count,
                             const HistoryWeights& weights, HistoryWeights& errors);
    DbSolvedVariable* Solved() { return m_n > 0 ? &m_nonlinear->GetSolvedVariable(0) : nullptr; }
    double& Time()
    {
        return m_time ? *m_time : static_cast<ICommDataInterface*>(m_nonlinear)->GetIndependentVariableValueRef();
    }
    // The outputs of the blocks that read derivatives, by variable index,
    // at the derivatives of the start: those a trial step of vanishing
    // length gives. Everything the trial touched is put back; none when it
    // found no solution.
    std::vector<std::pair<std::size_t, double>> StartSlopeOutputs(double hmin, int maxit);
    // Integrate without the completion at its end.
    bool IntegrateSteps(double start, double end, int points, bool transient, bool infinite,
                        const std::vector<DesiredVariable>& desired);
    void ListIteration();
    // SolveStep without rejection, and where it does not find the point the
    // continuation methods; every failure is reported here. A transient step
    // that does not converge but leaves its equations in balance is answered
    // as SolveStep answers it.
    // A point of a DC sweep that is not found returns ssNotConverged, unreported.
    // A halvable transient step that the plain iteration does not find
    // returns ssRejected, for the step loop to halve.
    int SolvePoint(double eps, int maxit, int accumulationRow, bool sweepPoint = false, bool halvable = false);
    // plain: how the plain attempt ended ("1000 iterations").
    void ReportNoSolution(const std::string& plain, int limit);
    // The comparisons of the solved values whose value at the last accepted
    // point differs from that at the values now held, or from the one the
    // step assumed just past a change, as the problem writes them ("the
    // comparison V.c < 1"); empty where none does.
    std::string FlippingComparisons();
    // A run that needs steps below the minimal step throughout; inRow: the
    // steps in a row that ended it, 0 where their count over the run did.

    // Reports the singular matrix of the current values, diagnosed in full;
    // false when it is not singular there. atFailure: the solver's last
    // decomposition failed at these values, and its diagnosis serves where
    // it was made in full.
    bool ReportSingular(bool structural, bool atFailure);
    // From the current values, whether the plain iteration with no least
    // pivot but the smallest double converges within a few iterations
    // (PivotTrialIterations): where it does, a smaller
    // PIVOT is the way round; where not, the equations have no point there
    // that a singular matrix hides. Leaves the values, the statistics and
    // the listing as they were; the parameters are to be evaluated again.
    bool FoundBelowPivot(double eps, int maxit);
    // Ranks the equations that do not hold at the current values, farthest
    // from balance first, with their residuals there.
    void RankFarthest(int status);
    // After a system singular by its values: names the nodes listed when
    // only elements without a slope tie them to the rest, and what to add.
    void NoteNodesHeldByNothing(const std::vector<int>& columns);
    // The same for groups of nodes that entries a billion times lighter than
    // their own alone tie to the rest: such a group's common value is
    // undetermined, and the steps shrink without end. False when none.
    bool NoteNodesHeldByAlmostNothing();
    void WriteHeldByNothingNote(const std::string& names);
    // What a transient step's failed attempt reached, and its accumulated
    // correction, put back when no way round finds the step.
    void KeepStalledStep(std::size_t accumulationRow);
    // False when the evaluation at the values put back fails.
    bool RestoreStalledStep(std::size_t accumulationRow);
    // A step stalled in balance: the first in a run has its rows that cancel
    // summed two-fold from then on, and goes on from where it stalled. True
    // when that settles the step, with status its outcome; otherwise status
    // and stalled tell where the step now stands.
    bool SumsStalled(double eps, int maxit, int accumulationRow, COutput::HeldMessages& plain, int& status,
                     bool& stalled);
    // A run starts, and ends, summing its rows plainly.
    void SumRowsPlainly();
    // The one line on the steps of a run that the methods found.
    void ReportRescuedSteps();
    // After an accepted transient step of order k that JudgeStep found
    // measured by its estimate or its halves: counts it when that error
    // exceeds what a step that may be halved is held to, by the values the
    // listing reads. listed: rows were listed within it. rowless: its errors
    // are carried to the rows (see JudgeStep). halves: where its
    // own estimate measured the restart its prediction reaches back to, each
    // variable's error as its halves tell it (else empty).
    void NoteStepError(int k, bool listed, bool rowless, const std::vector<double>& halves);
    bool BelowResolution(std::size_t j, double error, double scale) const;
    // The errors of the step before, counted or left with a restart's jump;
    // how far this step moved each value; at the run's end, the errors a
    // jump left by the values' end scales.
    void SettlePendingErrors(bool restart);
    void NoteMoves();
    void CountJumpedErrors();
    // The one warning on those steps, once a run; stopped: the run stopped
    // before its end, after the rows it keeps.
    void ReportUnmetSteps(bool stopped = false);
    // The part of that warning on the steps accepted untested whose values
    // may be off (empty: none); alone: the warning's whole text.
    std::string UntestedStepsText(bool alone);
    // Puts the step's values back at the last accepted ones; false when they
    // are there already.
    bool RestartFromAccepted(std::size_t accumulationRow);
    // Whether every equation holds at the current values: each residual
    // within ratio of the magnitudes of its terms, or of what rounding
    // explains.
    bool ResidualSettled(double ratio);
    // The points of a DC sweep not found: the print points passed over, or
    // the points tried where none was.
    void ReportPointsNotFound(const std::vector<double>& failed, const std::vector<double>& passed, int maxit);
    void KeepFoundTolerances();
    // A rejected step's iterates are no values of the run: the scales its
    // errors are measured against stay where the step set out.
    void KeepStepTolerances();
    void RestoreStepTolerances();
    bool OptimisationActive() const;
    bool Connected() const;
    // The end of a run: the debugger's last word when a peer drives it.
    bool FinishRun();

    IntegrationStatistics* m_statistics;
    COutput* m_output;
    INonlinearInterface* m_nonlinear;
    CCommunicator* m_communicator;
    bool m_debug;
    TSparseSLESolver<double> m_solver;
    std::size_t m_n;
    std::vector<double> m_history;  // HistoryRows values per variable
    std::array<double, HistoryRows> m_tau{};
    bool m_stop = false;
    double m_target = 1e300;
    bool m_finalApproach = false;
    // Set by Integrate for the recurrences and the traces.
    double m_eps = 0.0;
    double m_feps = 5.0;
    double m_hmax = 0.0;  // the largest step of the run
    double m_span = 0.0;
    double m_runStart = 0.0;
    // By variable, its magnitude at the run's start.
    std::vector<double> m_setOutFrom;
    // The independent variable's value, kept by IntegrateSteps while its
    // steps read it many times each.
    double* m_time = nullptr;
    // The orders of the two steps before the one last estimated.
    int m_orderBefore = 1;
    int m_orderTwoBefore = 1;
    // The accepted steps in a row at the order of the last one.
    int m_stepsAtOrder = 0;
    // The frequency OscillationFrequency found after the step before.
    double m_oscillation = 0.0;
    // The phase it has run through, agreeing from step to step.
    double m_oscillationPhase = 0.0;
    // Its frequency where that phase began: a ringing's holds through its
    // first period, an edge's slides.
    double m_oscillationStart = 0.0;
    // A phase that agreed past RingingOpening broke off before a whole
    // period since the start: the derivatives' frequency is no ringing's.
    bool m_oscillationBroken = false;
    // Its largest amplitude beside its variable's scale, from RingingOpening
    // on (the listed variables' until a period agreed): the share of the
    // scale its errors are of.
    double m_oscillationAmplitude = 1.0;
    // The phase an agreed oscillation has run through since its frequency
    // last agreed.
    double m_oscillationLost = 0.0;
    // An oscillation's frequency agreed with the one found the step before.
    bool m_ringingAgreed = false;
    // The ringing's bound held the step last chosen.
    bool m_ringingBound = false;
    // The amplitude's decay per radian, measured over each whole period
    // from the phase and amplitude at its start.
    struct OscillationDecay {
        double phase = 0.0;
        double amplitude = 0.0;
        double rate = 0.0;
    };
    OscillationDecay m_decay;
    // Accepted points since the last start or jump: the print rows' polynomial
    // reaches back no further.
    int m_pointsSinceJump = 0;
    // Accepted points a prediction may reach back to, the last start or the
    // end of a step across a jump the first: a prediction through more
    // carries the jump, and its error estimate measures the jump, not the
    // step.
    int m_cleanPoints = 0;
    // The integration last started afresh at a source's last corner, in a
    // run whose carried error is off.
    bool m_restartedAtLastCorner = false;
    // The last accepted step's estimate measured the step, below a jump's.
    bool m_calm = false;
    // The error estimate of the last accepted step at the order it was taken
    // at, relative to the scales, as the step control measures it.
    double m_stepError = 0.0;
    bool m_listIterations = false;
    bool m_listNumeric = false;
    // Set by each run: static solutions are held to their equations closely.
    bool m_static = false;
    // A transient run's evaluation after a correction that meets the
    // tolerance may leave out what only the matrix reads: a run whose
    // iterations are listed or debugged has every value formed.
    bool m_leaveSlopes = false;
    std::vector<double> m_residual;
    std::vector<double> m_residualScale;
    std::vector<double> m_addendScale;
    std::vector<int> m_unsettledRows;
    std::vector<double> m_sensitivity;
    std::vector<double> m_foundTolerances;  // of a DC sweep's last point found
    std::vector<double> m_stepTolerances;   // where a transient step set out
    // Where SolveStep's iteration set out: each variable's value, derivative,
    // accumulated correction and scale; and the largest magnitude an
    // iterate of it reached.
    struct IterationStart {
        double value, derivative, accumulated, scale, peak;
    };
    std::vector<IterationStart> m_iterationStart;
    // Made at the first point the plain iteration does not find.
    std::unique_ptr<CStaticContinuation> m_continuation;
    // Set while a singular matrix is left for SolvePoint to report.
    bool m_deferSingular = false;
    // Where the transient steps stand beside the minimal step and the last
    // step the error test refused. Above the minimal step a step that fails
    // is halved. At and below it a step whose first correction fails the
    // error test is still halved, down to a millionth of the minimal step,
    // as long as that correction falls faster than h^1.5: an edge faster
    // than the minimal step, which shorter steps resolve. A correction that
    // halving leaves about as large met a source's jump, which no shorter
    // step resolves: the step is taken at the minimal step, and the steps
    // after it are a start's, their differences holding the jump. Where the
    // test leads the steps below the minimal step throughout (a ringing
    // faster than it), they are held at it instead, untested.
    struct StepStanding {
        // One step's attempt, as the standing plans it.
        struct Trial {
            bool edge = false;     // held to the error test at or below the minimal step
            bool probe = false;    // tried with the test alone: a jump shows only so
            bool redo = false;     // the step the test refused, taken again past its jump
            double ceiling = 0.0;  // a first correction's error from here on met a jump
        };
        double hmin = 0.0;
        double hfloor = 0.0;
        // From a fresh start or a jump until the control first asks for a step
        // not below the minimal one: a start's steps, at the minimal step and
        // untested, their predictions knowing no derivatives yet.
        bool starting = true;
        // The steps follow below the minimal step an edge that the iteration
        // did not find at it.
        bool belowMinimal = false;
        // The error test leads the steps below the minimal step: it refused a
        // step there, or one it asked for below it stood. A step that a
        // breakpoint or the end cut short tells nothing of what the test
        // asks.
        bool resolving = false;
        // The error test asked for steps below the minimal step throughout
        // (a ringing faster than it): until the next start, or for the rest
        // of the run, the steps are held at the minimal step, untested, and
        // only a step not found there goes below it.
        bool held = false;
        bool heldForRun = false;
        // Held, where a step not found at the minimal step went below it:
        // the least step the next may take, twice the last found, back up
        // to the minimal step.
        double climb = 0.0;
        // The step the test last refused (0: none), where it was tried from
        // and its first correction's error.
        double failedStep = 0.0;
        double failedFrom = 0.0;
        double failedError = 0.0;
        // That step met a jump and is taken again so.
        bool jumpRedo = false;
        // Between the step control and SolveStep. A step that must otherwise
        // be found where it is is still refused when its first correction
        // fails the test but stays below firstCeiling (its relative error);
        // firstError is that error where it failed the test, else 0, and
        // rejectedByTest tells a refusal by the test apart.
        double firstCeiling = 0.0;
        double firstError = 0.0;
        bool rejectedByTest = false;

        void Start()
        {
            starting = true;
            held = heldForRun;
        }
        void Hold(bool forRun)
        {
            held = true;
            heldForRun = heldForRun || forRun;
            resolving = false;
            belowMinimal = false;
            climb = 0.0;
        }
        // The shortest step the control asks for.
        double LeastStep() const
        {
            if (held)
                return belowMinimal ? std::max(hfloor, climb) : hmin;
            return belowMinimal || resolving ? hfloor : hmin;
        }
        // Whether a step of length h that is not found is halved.
        bool Halvable(double h) const { return h > hmin || (belowMinimal && !held && h > hfloor); }
        // The step from `from` of length h; tested: one the control may no
        // longer halve, of a transient, without an event pending.
        Trial Begin(double from, double h, bool tested);
        void EndTrial() { firstCeiling = 0.0; }
        // No step refused before: the next is planned afresh.
        void Forget()
        {
            failedStep = 0.0;
            jumpRedo = false;
        }
        // A new step's corrections; whether SolveStep refuses the step at
        // a correction that fails the test (first: the step's first one).
        void BeginCorrections();
        bool Refuses(bool mayReject, bool first, double error);
        // Whether the trial's first correction met a jump.
        bool MetJump(const Trial& trial) const;
        // Whether a trial that stands took a jump: its first correction met
        // one, or it is the step the test refused taken again past its jump.
        // The first error read is the trial's until the next one begins:
        // the solves beside the run put the standing back.
        bool Jumped(const Trial& trial) const { return MetJump(trial) || trial.redo; }
        // A probe that met a jump: the step is taken again at the length
        // it had, into h.
        bool RetakesJump(const Trial& trial, double& h);
        // After any other attempt of length h; landed: cut short to a
        // breakpoint or the end, not the control's length.
        void Ended(const Trial& trial, bool rejected, bool landed, double from, double h);
        // An accepted step of length taken, the control asking for next.
        void Accepted(bool jumped, double taken, double next);
    };
    StepStanding m_standing;
    // What the step loop carries over a run: its bounds, and what one step
    // hands to the next.
    struct StepRun {
        double start = 0.0;
        double end = 0.0;
        double span = 0.0;
        int points = 0;
        bool transient = true;
        bool infinite = false;
        const std::vector<DesiredVariable>* desired = nullptr;
        int maxit = 0;
        int kmax = 1;
        double hmin = 0.0;
        double hmax = 0.0;
        double hfloor = 0.0;
        // CYCLE, and the steps below the minimal step a run may take in all.
        double cycle = 0.0;
        double belowMinimalRun = 0.0;
        // The steps below the minimal step in a row beyond which they are
        // needed throughout, and the share of them a run may take for each
        // run at the minimal step: as many as EPS needs.
        double belowInRowLimit = 0.0;
        double belowMinimalShare = 0.0;
        bool optimising = false;
        bool connected = false;
        // The event whose instant is being bisected (-1: none), and the
        // bisection's step.
        int pending = -1;
        double bisection = 0.0;
        bool noConvergence = false;
        int belowInRow = 0;
        // Of those, the steps taken at the floor where the test asked for
        // shorter still.
        int floorAsksInRow = 0;
        // Of those, the steps that a stepped site's change ended or left
        // unlocated: a control faster than the steps, which no hold helps.
        int siteStepsInRow = 0;
        // The last step ended where a comparison of the solved values
        // changes, not one of the time alone.
        bool pastValueChange = false;
        // A comparison of the solved values reads otherwise at the last
        // step's end than at the one before, located or not.
        bool valueFlipped = false;
        // Past that change, while its steps go below the minimal step: their
        // estimates may measure the jumps of the values it switched.
        bool changeUnjudged = false;
        // The steps accepted in balance though not converged, and the last.
        int unconverged = 0;
        double lastUnconverged = 0.0;
        // Where the steps below the minimal step in a row began.
        double belowRowFrom = 0.0;
        // Whether the last accepted point's equations hold with an EXP
        // above its clamp.
        bool clampedAccepted = false;
        // A DC sweep goes on past the points it does not find: from the last
        // point found, each point then solved without halving. The points
        // not found since the last one found:
        std::vector<double> notFound;
        // A step taken again to end just before a stepped site changes,
        // where, and how often the step from the same point was.
        bool toChange = false;
        double changeAt = 0.0;
        int siteRetakes = 0;
        // The times the step was halved by the test of its halves: the next
        // attempt is as short, whatever the least step the control holds to.
        // The last halves' distance, as StepAttempt keeps it.
        int halvesRetakes = 0;
        double halvesOff = -1.0;
        std::size_t halvesOffOf = 0;
        // The integration last started on a corner of the time, and the
        // steps since lie between it and the next.
        bool betweenCorners = false;
        // The last restart was past a change of a comparison of the solved
        // values: its first-order steps are taken from their halves.
        bool firstOrderPastChange = false;
        // The first step past a start foretold that a second-order step
        // after it would build up an error: that step stays at the first order.
        bool secondAtFirstOrder = false;
        // The run's first step started on a change of a comparison (a
        // comparator's output switched at the start): the restart after it
        // still belongs to the opening.
        bool openedAtChange = false;
        // Where the opening's first step started, and the steps before it
        // that resolved changes at the start itself (a latch setting within
        // picoseconds), restarting the integration just past it.
        double openedFrom = 0.0;
        int64_t stepsAtStart = 0;
        // Of the steps below the minimal step, those cut short to a corner of
        // the time, in the row and over the run: corners closer than the
        // minimal step, which neither a hold nor more steps outpace.
        int cornerStepsInRow = 0;
        int64_t cornerSteps = 0;
    };
    // One attempt at a step, from its plan to its acceptance.
    struct StepAttempt {
        double from = 0.0;
        int k = 1;  // the order the step is taken at
        int q = 1;  // the trial order
        double beta = 1.0;
        bool endsAtChange = false;
        // Cut short to a breakpoint, the end, a DC sweep's print point or the
        // debugger's target: no step the control asked for.
        bool cut = false;
        // Cut short to a corner of the time.
        bool toCorner = false;
        // Cut short to a share of a sine's period: below the minimal step
        // the steps do not follow the source, and count as steps below it.
        bool shortOfPeriod = false;
        // The step the control asked for where a DC sweep's print point cut it.
        double asked = 0.0;
        bool readAhead = false;
        bool halvable = false;
        StepStanding::Trial trial;
        int status = ssRejected;
        // What WatchSites found within it: the integration restarts after a
        // step that ends before a change, and one whose change is left
        // unlocated counts as a step below the minimal step.
        SiteChange siteChange = SiteChange::None;
        // The step set out just past a located change of a site, with the
        // sites' values there: a step the events' bisection takes again
        // from its start sets out so again.
        bool sitesPastStart = false;
        std::vector<double> siteReference;
        bool Restarts() const { return siteChange == SiteChange::Restart || Unlocated() || StartedAtChange(); }
        bool Unlocated() const { return siteChange == SiteChange::Unlocated; }
        // Started afresh on a change located at its start: smooth within, on
        // the change's far side, though the values it started from are not.
        bool StartedAtChange() const { return siteChange == SiteChange::StartedAtChange; }
        // See NoteStepError. A step that stands keeps them only where its
        // end was taken from its halves (ExtrapolateEdgeStep) or its estimate
        // reaches back to a restart (MeasureRestartStep): either way its
        // error is as they tell.
        std::vector<double> halvesError;
        // Its end was taken from its halves: so are the rows within it.
        bool endFromHalves = false;
        // The terms of backward Euler's series its end had removed: one by
        // its halves, two by its quarters too (ExtrapolateEdgeStep).
        int endRemovals = 0;
        // It is a step of the opening beyond the minimal step, taken from its
        // halves where its end is (OpeningBeyondMinimal).
        bool openingBeyondMinimal = false;
        // Its halves foretell that a second-order step of its length would
        // err beyond its share of EPS over the run.
        bool secondBuilds = false;
        // A first-order step at the minimal step that no test holds, its end
        // its own: that end's error, signed (MeasureHeldStep); else empty.
        std::vector<double> heldError;
        // The first step past a source's last corner in a run that carries
        // no error: its end's error, signed, from its halves and quarters
        // (MeasureRestartStep); else empty.
        std::vector<double> keptError;
        // How the test of its halves for a step that moved far ended, and
        // where they were found, their distance from it in the state where
        // it is largest beside the state's scale (else -1), and that state.
        enum class Halves { None, Agree, Disagree, Failed };
        Halves halves = Halves::None;
        double halvesOff = -1.0;
        std::size_t halvesOffOf = 0;
        // Where it moved a state far (see MovedFar), the largest such move,
        // and that state (else -1).
        double farMove = -1.0;
        std::size_t farMoveOf = 0;
        // Where it stands across a change it could not locate, what it may
        // be off by in the state where that is largest beside the state's
        // scale, and that state (else -1): see NoteErrorAcrossChange.
        double acrossChange = -1.0;
        std::size_t acrossChangeOf = 0;
        // Where untested steps' errors are carried (see CarryUntestedErrors),
        // how far this step carries them, each way; else empty.
        std::vector<double> carriedUp;
        std::vector<double> carriedDown;
        // Likewise for the missed errors of values no row reads (see
        // CarryUnlistedErrors).
        std::vector<double> unlistedUp;
        std::vector<double> unlistedDown;
    };
    // How an accepted transient step's error was measured against EPS, or
    // why it was not: see JudgeStep.
    enum class StepCheck {
        ByTest,        // the error test of its iteration
        ByEstimate,    // its estimate, counted where it exceeds EPS
        ByHalves,      // its halves, likewise
        Held,          // held at the minimal step, counted as such
        Unconverged,   // in balance though not converged, warned as such
        Jump,          // its estimate measures a start or a jump, not the step
        BelowMinimal,  // below the minimal step, its estimate measures an edge
        HalvesFailed,  // moved far, its halves met a failed evaluation or a singular matrix
        Floor,         // moved far, its halves not found or not agreeing, at the floor
        HalvesSpent,   // moved far, its halves disagree, halved as often as it may be
        EventPoint,    // the point where an event fired, or the debugger's target
        Unlocated,     // stands across a change of a comparison it could not locate
    };
    // Go: on to the next phase; Again: back to planning, the step retaken or
    // a new one begun; Done: the run is over; Failed: it failed.
    enum class StepOutcome { Go, Again, Done, Failed };
    // The phases of a step, in the order the loop runs them.
    // The end reached, CYCLE spent, or too many steps below the minimal step.
    StepOutcome CheckRunEnd(StepRun& run);
    void ReportStepProgress(StepRun& run);
    // The length the step control asks for, and the orders.
    void PlanStep(StepRun& run, StepAttempt& step);
    // The step's end, held to the next breakpoint: the run's end, a DC
    // sweep's print point, the debugger's target, a site's change.
    void LandOnBreakpoint(StepRun& run, StepAttempt& step);
    void PredictStep(StepRun& run, StepAttempt& step);
    // Newton iterations on the step; its status into the attempt.
    void SolveAttempt(StepRun& run, StepAttempt& step);
    // Whether the step stands: the error test, a jump, a site's change
    // within it; Again where it is to be retaken.
    StepOutcome TestStep(StepRun& run, StepAttempt& step);
    // A step taken untested, at the first order, against two steps of half
    // its length from the same start: whether they confirm it, and into
    // distances each value's distance from theirs (empty where they were not
    // found), signed: the step's value less theirs; into ends their end
    // (parts steps of equal length instead of two), from the start offset
    // by offsets where given, and into mids their values at the step's
    // middle. The step's own values are put back; false when their
    // evaluation fails.
    bool MeasureByHalves(StepRun& run, const StepAttempt& step, bool& consistent,
                         std::vector<double>* distances = nullptr, std::vector<double>* ends = nullptr,
                         int parts = 2, const std::vector<double>* offsets = nullptr,
                         std::vector<double>* mids = nullptr);
    // A first-order step between two corners of the time, or past a change
    // of a comparison of the solved values (before its comparisons are
    // read), its end taken from its halves: see the definition; extrapolated:
    // it was, by this call or an earlier one of the step. False when the
    // evaluation fails.
    bool ExtrapolateEdgeStep(StepRun& run, StepAttempt& step, bool beforeSites, bool& extrapolated);
    // Whether the comparisons of the solved values read at the step's end,
    // or at ends given, are those the step started with, their distances
    // from their thresholds into distances. False when their evaluation
    // fails.
    bool SitesKeptAt(const std::vector<double>* ends, std::vector<double>* distances = nullptr);
    // Whether a comparison of the solved values, its distances at the step's
    // end given, lies within EPS of its largest distance over the run from
    // its threshold, and moves less than that in a minimal step.
    bool NearsThreshold(const std::vector<double>& distances, double hmin) const;
    // The quarters' middles of a step whose end takes its halves' first
    // removal alone, into quarterMids, where the halves' middle could leave
    // a row beyond EPS: see the definition. False when the evaluation fails.
    bool MiddleFromQuarters(StepRun& run, const StepAttempt& step, const std::vector<double>& halves,
                            std::vector<double>& quarterMids);
    // Whether the step's end, its halves' and its quarters' ends (given)
    // fall off as backward Euler's error series does: no switch within.
    bool SmoothByHalving(const std::vector<double>& halves, const std::vector<double>& quarters);
    // A row solved past a change, within a step whose end was taken from
    // its halves, taken from its own halves too: false when their
    // evaluation fails.
    bool ExtrapolateRow(double from, double at, int maxit);
    // Whether the step ended just before a change of a comparison that was
    // located, by the time or by the values.
    bool EndsAtLocatedChange(const StepAttempt& step);
    // The run's steps so far were all of the first order: those it opens with.
    bool OpeningAtFirstOrder(const StepRun& run, const StepAttempt& step);
    // Those steps so far, whatever their lengths.
    bool OpensAtFirstOrder(const StepRun& run) const;
    // A first-order step of the opening beyond the minimal step that is taken
    // from its halves (OpeningAtFirstOrder).
    bool OpeningBeyondMinimal(const StepRun& run, const StepAttempt& step);
    // A first-order step whose prediction reaches back to a restart, its own
    // estimate beyond what NoteStepError counts: its error as its halves
    // tell it, into step.halvesError. False when their evaluation fails.
    bool MeasureRestartStep(StepRun& run, StepAttempt& step);
    // The step's start back as accepted, the integration started afresh
    // there, its sites as past the change found there.
    void RestartPastChangeAtStart(StepRun& run, const StepAttempt& step);
    // A first-order step taken at the minimal step that no test holds, full
    // and uncut, past no change.
    bool HeldUntested(const StepRun& run, const StepAttempt& step) const;
    // Whether the step is the first at its order past the last jump, save
    // the steps below the minimal step just before it.
    bool FirstPastJump(const StepRun& run, const StepAttempt& step) const;
    // Its own error into step.heldError. False when an evaluation fails.
    bool MeasureHeldStep(StepRun& run, StepAttempt& step);
    // The largest share those steps carried to a row beyond EPS of each
    // value's scale then, and its time; the steps whose errors it gathers.
    struct HeldDrift {
        std::vector<double> worst;
        std::vector<double> at;
        int64_t steps = 0;
    };
    HeldDrift m_heldDrift;
    // The warning's words for it, empty where no value's share passed EPS
    // of its largest value.
    std::string HeldDriftText();
    // What a trial solve beside the run (the halves, a row's own solve, the
    // first row's slopes) moves besides the values, kept to be put back: the
    // run takes none of its standing.
    struct TrialState {
        double alpha = 0.0;
        IntegrationStatistics statistics;
        bool clampedAtEnd = false;
        bool clampedAtStart = false;
        bool deferSingular = false;
        bool singularStructural = false;
        StepStanding standing;
    };
    TrialState KeepTrialState() const;
    void RestoreTrialState(const TrialState& kept);
    // A solved step's scales back to those of accepted values and its own.
    void HoldToAcceptedScales(const StepRun& run, StepAttempt& step);
    // How far the step just solved moved value j where that is far beyond
    // its scale (see FarMove), else 0; whether it so moved any value; into
    // the attempt, where it so moved a state, the largest such move.
    double FarMoveOf(std::size_t j);
    bool MovedFar();
    // Into the attempt, what a step left across a change it could not
    // locate may be off by. False where the evaluation fails.
    bool NoteErrorAcrossChange(StepRun& run, StepAttempt& step);
    void NoteFarMove(StepAttempt& step);
    bool CarryUntestedErrors(StepRun& run, StepAttempt& step);
    void JudgeCarriedUntested(const StepAttempt& step, bool listed, bool estimated);
    void CountCarriedUntested();
    // removals: the terms of backward Euler's series the ends are taken
    // without (EndAsTaken).
    bool CarryOffsets(StepRun& run, const StepAttempt& step, const std::vector<double>& fromUp,
                      const std::vector<double>& fromDown, std::vector<double>& carriedUp,
                      std::vector<double>& carriedDown, int removals = 0);
    // The step's end taken again, from its start offset by offsets where
    // given, by backward Euler over it with the first removals terms of its
    // series removed as ExtrapolateEdgeStep removes them; left empty where a
    // solve does not converge.
    bool EndAsTaken(StepRun& run, const StepAttempt& step, const std::vector<double>* offsets, int removals,
                    std::vector<double>& end);
    bool CarryUnlistedErrors(StepRun& run, StepAttempt& step);
    void JudgeCarriedUnlisted(const StepAttempt& step, bool listed, bool estimated);
    void CarryUnlistedStep(const StepAttempt& step, bool listed);
    // Keeps the offsets the rows read beyond EPS for the run's end.
    void NoteCarriedAtRow();
    // The largest offset carried, as a share of what it is judged by, how
    // much a span of CarriedSteps steps shrank it, and whether a carry
    // past the run's share goes on.
    double CarriedShare(double limit);
    void NoteFade(double limit);
    bool FadesOn(double limit);
    // What the carried offsets are judged by, and one kept for the run's
    // end.
    double CarriedLimit() const;
    void LeaveOffset(std::size_t j, double limit);
    // Whether the steps that carried errors of steps with no row are
    // within their share of the run's.
    bool Carrying() const;
    // Whether a row reads value j.
    bool RowsRead(std::size_t j) const;
    void CountCarriedUnlisted();
    bool CarriesOn(std::size_t j) const;
    void LeaveCarriedUnlisted();
    void JudgeLeftUnlisted();
    // The debugger's and the events' word on a step that stands.
    StepOutcome CheckStepEvents(StepRun& run, const StepAttempt& step);
    // Lists the step and moves the history on to the next one.
    StepOutcome AcceptStep(StepRun& run, StepAttempt& step);
    // The one judgement of every accepted transient step: how its error was
    // measured against EPS (counted by NoteStepError where it missed), or
    // why not, an untested one whose values may be off counted for
    // ReportUnmetSteps. taken: its length; listed: rows were listed
    // within it; estimated: EstimateError ran on it (the point of an event,
    // or of the debugger's target, is kept without).
    void JudgeStep(const StepRun& run, const StepAttempt& step, double taken, bool listed, bool estimated);
    // Whether the error test of the step's iteration held it.
    bool TestedByIteration(const StepAttempt& step) const;
    bool m_freshStart = false;
    bool m_singularStructural = false;
    // The evaluation after SolveStep's last correction, and its first
    // evaluation, met an EXP above its clamp.
    bool m_clampedAtEnd = false;
    bool m_clampedAtStart = false;
    std::vector<std::pair<int, double>> m_farthest;  // equations and residuals farthest from balance at a failure
    // Set while the plain attempt of a static solution may end early.
    CConvergenceWatch* m_watch = nullptr;
    bool m_stoppedEarly = false;
    struct StalledValue {
        double value, derivative, tolerance, accumulated;
    };
    std::vector<StalledValue> m_stalled;
    // The steps of this run that a continuation method found.
    struct RescuedSteps {
        int64_t steps = 0;
        double first = 0.0;
        double last = 0.0;
        std::array<int64_t, 4> byMethod{};
    };
    RescuedSteps m_rescued;
    // The steps accepted before the last step taken stalled, its equations
    // in balance where no method found it (-1: none).
    int64_t m_unrescuedStallAt = -1;
    bool m_cancelledRowsTwoFold = false;
    // By variable, the steps of this run that NoteStepError counted: their
    // number, the first, the largest error with its time, and the largest
    // that their signed errors summed to over a row of counted steps, with
    // its time, and the last of them (by the count of accepted steps). Judged at the
    // run's end against the scales the run reached: a variable that rises
    // from 0 has scales too small for its first steps to be judged by.
    struct UnmetError {
        int64_t steps = 0;
        double first = 0.0;
        double worst = 0.0;
        double worstAt = 0.0;
        double gathered = 0.0;
        double gatheredWorst = 0.0;
        double gatheredAt = 0.0;
        int64_t lastStep = -2;
        // The errors of steps a jump moved the value past, by eighths of
        // the binary order of how far it moved (SettlePendingErrors).
        struct Jumped {
            int64_t steps = 0;
            double first = 0.0;
            double worst = 0.0;
            double worstAt = 0.0;
        };
        std::map<int, Jumped> jumped;
    };
    std::vector<UnmetError> m_unmet;  // empty until a step is counted
    // By value, the largest error of a first step past a source's last
    // corner that kept its own end and listed a row, as an estimate (twice
    // the error), and its time (JudgeStep); empty until one is noted.
    struct KeptPastCorner {
        double worst = 0.0;
        double at = 0.0;
    };
    std::vector<KeptPastCorner> m_keptPastCorner;
    // The errors of the last counted step, with its time, until the step
    // after it tells whether they count (SettlePendingErrors).
    struct PendingError {
        std::size_t j = 0;
        double error = 0.0;
        double t = 0.0;
        int64_t step = 0;
        // Of a value no row reads, in a step with rows: counted only where
        // the steps after it carry it into a value a row reads.
        bool unlisted = false;
    };
    std::vector<PendingError> m_pendingUnmet;
    void CountUnmetError(const PendingError& pending, std::vector<UnmetError>& into);
    // Offsets from errors, each way, that the steps since carry.
    struct CarriedOffsets {
        std::vector<double> up;
        std::vector<double> down;
        int forgotten = 0;  // steps in a row that carried them below EPS
        int steps = 0;      // steps that carried them
        // Whether value j's offset lies within EPS of its scale.
        bool Within(std::size_t j, double limit, const DbSolvedVariable* x) const;
        // Value j's offset as a share of what it is judged by; 0 below the
        // correction floor.
        double Share(std::size_t j, double limit, const DbSolvedVariable* x) const;
    };
    // The missed errors of values no row reads that the steps after them
    // carry (see JudgeCarriedUnlisted).
    struct CarriedUnlisted : CarriedOffsets {
        std::vector<PendingError> errors;
        // A row read them beyond EPS of the scales so far.
        bool reachedRow = false;
        // Some are of steps with no row: they are carried up to a row
        // while the run's share of carrying steps lasts.
        bool rowless = false;
        // Some are of values no row reads.
        bool unread = false;
        // The largest offset's share at every CarriedSteps-th step, and by
        // how much the last such span shrank it; the steps up to which a
        // carry that fades goes on past the run's share (FadesOn).
        double mark = 0.0;
        double fade = 1.0;
        int fadingUntil = 0;
    };
    CarriedUnlisted m_carriedUnlisted;
    // The steps of this run that carried such errors.
    int64_t m_carryingSteps = 0;
    // Those the steps left beyond EPS of the scales so far only in values
    // no row reads, or that reached a row so, for the run's end: by
    // variable, their errors, and the largest offset left, in shares of
    // what it is judged by (see LeaveCarriedUnlisted).
    std::vector<UnmetError> m_unlistedUndecided;
    std::vector<double> m_unlistedLeft;
    // By variable, its value at the last step's end and how far that step
    // moved it.
    struct Move {
        double value = 0.0;
        double moved = 0.0;
    };
    std::vector<Move> m_moves;
    // The rows listed before the first counted step; -1 where that step
    // listed a row of its own. A stop that lists none past it leaves no row
    // that carries the errors.
    int32_t m_rowsBeforeUnmet = -1;
    // Some counted step was a start's below the minimal step, which no test
    // held.
    bool m_unmetUntested = false;
    // The steps of this run held at the minimal step where the error test
    // asked for shorter ones throughout: their estimates there do not show
    // the ringing they damp.
    struct HeldSteps {
        int64_t steps = 0;
        double first = 0.0;
        double last = 0.0;
    };
    HeldSteps m_heldSteps;
    // A ringing of the listed values, as its second to fourth differences
    // show it at steps of the third order and above: the frequency being
    // seen and the radians over which it agreed, those since it last
    // agreed; once it agreed for a period, its angular frequency, the
    // variable ringing most beside its scale, its amplitude averaged over a
    // period and the largest that reached (in that variable's units), and
    // the exponent by which the orders' damping, less their growth, shrank
    // it. The worst error that leaves a listed row, with its time.
    struct RingingDrift {
        double seen = 0.0;
        double radians = 0.0;
        double lost = 0.0;
        double w = 0.0;
        std::size_t of = 0;
        double amplitude = 0.0;
        double largest = 0.0;
        double damped = 0.0;
        // Steps below the minimal step took part in the damping.
        bool below = false;
        double worst = 0.0;
        double worstAt = 0.0;
        double worstW = 0.0;
        std::size_t worstOf = 0;
        // Where such steps followed the worst, its swing, twice its largest
        // amplitude: what its unknown phase may make of the values.
        double worstSwing = 0.0;
    };
    RingingDrift m_ringing;
    // The largest share of EPS the tested steps' carried error reached at a
    // listed row; the largest share the rows may be off by, which in a swing
    // is beyond the error carried, of which value and when.
    struct DriftWorst {
        double share = 0.0;
        double rows = 0.0;
        std::size_t of = 0;
        double at = 0.0;
    };
    DriftWorst m_driftWorst;
    // Changes of comparisons of the values whose differences graze their
    // thresholds, and what their instants' errors move the values by.
    struct GrazingChanges {
        // By site: its difference's largest over the run and since its last
        // change, and the difference's error gathered since.
        std::vector<double> largest;
        std::vector<double> swing;
        std::vector<double> error;
        // By value: its range since the last change of any site, and what
        // the changes' instants moved it by, gathered.
        std::vector<double> low;
        std::vector<double> high;
        std::vector<double> gathered;
        double since = 0.0;
        // At such a change, awaiting the next point's slopes: the slopes,
        // the ranges, and the instant's error.
        std::vector<double> slopes;
        std::vector<double> range;
        double shift = 0.0;
        double pendingAt = 0.0;
        std::vector<std::size_t> sites;
        int64_t count = 0;
        double first = 0.0;
        double worst = 0.0;
        double worstAt = 0.0;
        std::size_t worstOf = 0;
        // The largest the error the steps carry across the changes reached
        // at a listed row once such changes came, relative to its value's
        // largest: it follows what later changes magnify.
        double carried = 0.0;
        double carriedAt = 0.0;
        std::size_t carriedOf = 0;
        // By site, when it last changed; and whether such a change came
        // GrazingApart minimal steps or more after the site's last.
        std::vector<double> changedAt;
        bool apart = false;
    };
    GrazingChanges m_grazing;
    // By state, the steps of this run accepted untested that moved it far:
    // their number, the first and the last, why the first was not tested,
    // and the largest error their halves tell where found, else the largest
    // move, with its time. Judged at the run's end against the scales the
    // run reached: a step that moved no state by EPS of it could not err.
    struct UntestedSteps {
        int64_t steps = 0;
        double first = 0.0;
        double last = 0.0;
        StepCheck why = StepCheck::Jump;
        double worst = 0.0;
        double worstAt = 0.0;
    };
    std::vector<UntestedSteps> m_untestedBy;
    // Those of them that no listed row read yet, and the offsets from
    // their errors, each way, that the steps since carry: counted where a
    // row reads them, dropped where the equations forget them first.
    struct CarriedUntested : CarriedOffsets {
        std::vector<UntestedSteps> by;
    };
    CarriedUntested m_carried;
    // By variable, whether the listed values read it (empty: all are taken
    // as read), and whether it is a value of the time alone, which carries
    // no error of the steps. Whether a restart's first steps are measured by
    // their halves counts the latter too, so that it does not hang on how
    // the circuit is written: the values a jump of the time moves count in
    // another writing of the same circuit.
    std::vector<char> m_listedReads;
    std::vector<char> m_timeAlone;
    // Any of them is.
    bool m_anyTimeAlone = false;
    // By variable, the scale it set out with (the tolerance floor, or what
    // the static solution or INIT !XMAX gave it).
    std::vector<double> m_startScales;
    // By variable, whether it is a state the integration forms: what
    // follows from the states errs by their errors.
    std::vector<char> m_states;
    struct StepPolynomial {
        int order = 1;
        double step = 0.0;
        std::vector<double> corrections;
    };
    StepPolynomial m_polynomial;
    // The rows between accepted points: what the listed values read, the
    // accepted values of those variables and parameters.
    struct ListedRows {
        std::vector<int32_t> variables;
        std::vector<int32_t> parameters;
        std::vector<DbSolvedVariable> accepted;
        std::vector<double> parameterValues;
        // Whether the last accepted point was evaluated without a substitute.
        bool previousPlain = false;
        // The values the time alone fixes that the rows solve on their own
        // equations, and the parameters those read, with their values at
        // the accepted point.
        std::vector<int32_t> timeAlone;
        std::vector<int32_t> timeAloneParameters;
        std::vector<double> timeAloneValues;
        std::vector<double> timeAloneParameterValues;
        // The states and values their equations read as they stand, and
        // those of them a row forming only the listed values added.
        std::vector<int32_t> held;
        std::vector<int32_t> heldAdded;
    };
    // Whether the equations at the last accepted values change with the
    // time alone within the next minimal step otherwise than along a line:
    // a source faster than the minimal step, which steps held there would
    // sample at whatever phase they fall on.
    bool SourcesOutpaceMinimalStep(const StepRun& run);
    // The steps the rest of the span needs at the pace of those below the
    // minimal step in a row, or of all steps; infinite where they stand.
    double StepsToEnd(const StepRun& run, bool inRow);
    void ReportStepsBelowMinimal(const StepRun& run, int inRow);
    // After an accepted transient step: the stepped sites that changed at
    // it again within a few minimal steps of their last change, faster
    // than the steps follow them. Whether a comparison of the solved values
    // (not of the time alone) changed at it; flippedFast: whether one so
    // changed again.
    bool NoteSiteFlips(const StepRun& run, bool& flippedFast);
    // After each accepted step: a change of a comparison of the values
    // whose difference swung, since its last change, within a band of FEPS
    // x EPS of its largest over the run, and what the values it switched
    // moved by.
    void NoteGrazingChanges(const StepRun& run, double taken);
    // The comparisons that so flipped again and again in the row of steps
    // below the minimal step that ended the run (inRow), or in the run, as
    // the problem writes them ("the comparison V.c < 1"); empty where none
    // did.
    // "; the comparison x<1 changes <how> faster than ...: give it
    // hysteresis ...", the advice of a stop where a comparison flips.
    static std::string HysteresisAdvice(const std::string& flipping, const std::string& how);
    // "the comparison x<1" or "the comparisons ...", the first few named.
    std::string ComparisonsText(const std::vector<std::size_t>& sites) const;
    std::string FastFlippingComparisons(const StepRun& run, bool inRow) const;
    // Whether stepped site s so flipped, in the row or in the run.
    // Whether most steps below the minimal step, in the row or over the
    // run, were cut short to a corner of the time.
    bool CornersOutpaceSteps(const StepRun& run, bool inRow) const;
    bool FlipsFast(std::size_t s, const StepRun& run, bool inRow) const;
    // After an accepted transient step, the next one planned: where a
    // comparison of the solved values is to cross within a few steps, or
    // crosses again and again, that step is bounded so that the compared
    // difference's error moves the instant by no more than a share of EPS
    // of the time the values take to move by their scales. It reads the
    // sites at every accepted point, for the grazing check too.
    void BoundStepBeforeCrossing(const StepRun& run, double taken);
    // After the first warning written, the steps not converged are counted.
    void ReportUnconvergedSteps(StepRun& run);
    ListedRows m_rows;
    // A first-order step whose end was taken from its halves and quarters:
    // each value's middle, taken from theirs as the end was, less the
    // middle of the line between the step's ends (empty where not so).
    std::vector<double> m_rowBend;
    // Where that end took the quarters too, what their removal added to it:
    // a row solved from the step's start by halves alone misses it by the
    // cube of its share of the step (ExtrapolateRow).
    std::vector<double> m_rowThird;
    // The values of a row at reach within such a step bent from the line
    // through that middle: a parabola through the step's ends and it.
    void BendRowThroughMiddle(double reach, double h, const std::vector<int32_t>* only);
    // The kinks of the solved values' code in a transient (tables, ABS), and
    // the pieces their arguments fell in at the last accepted point and at
    // the end of the step being taken.
    std::vector<int32_t> m_kinkSites;
    std::vector<int32_t> m_kinkSegments;
    std::vector<int32_t> m_kinkSegmentsAtEnd;
    // The steps accepted since the last that crossed a kink, up to one
    // beyond the highest order: as far as a step's history reaches back.
    static constexpr int KinkForgotten = 7;
    int m_stepsPastKink = KinkForgotten;
    // A step across a kink is taken again shorter where its correction is
    // beyond EPS: see its definition.
    bool RetakesAcrossKink(const StepRun& run, const StepAttempt& step);
    // A step of a ringing read before its first period is through whose
    // estimate passes EPS is taken again shorter: by what it returns, else 0.
    double RetakesInRingingsOpening(const StepRun& run, const StepAttempt& step);
    // The largest correction of the step being taken against its value's
    // scale, of every value and of those the time alone does not fix, and
    // whether it crossed a bend shorter than itself.
    struct Corrections {
        double every = 0.0;
        double own = 0.0;
        std::size_t at = 0;  // the value of the largest of all
    };
    Corrections LargestCorrection(const StepAttempt& step);
    double Foretold(const StepRun& run, const StepAttempt& step) const;
    bool BendWithin(const StepAttempt& step, const Corrections& largest, double foretold);
    // Each order's estimate at the last accepted steps, with
    // the products of the spans of its differences (0 for orders not
    // estimated), the newest's place, and how many there are.
    struct BendEstimates {
        HistoryWeights errors{};
        HistoryWeights spans{};
    };
    static constexpr int BendWindow = 4;
    std::array<BendEstimates, BendWindow> m_bendEstimates{};
    int m_bendNewest = 0;
    int m_bendSteps = 0;
    // Where the step taken again across a bend starts, and whether the step
    // being taken crossed one.
    double m_bendFrom = -1.0;
    bool m_bentAtEnd = false;
    // The stepped sites of a transient, their values at the last accepted
    // point, and just past the change the step being taken ends at.
    std::vector<int32_t> m_sites;
    std::vector<char> m_siteTimeAlone;
    bool m_sitesOfTimeAlone = false;
    // Where every site reads values the time alone fixes: all variables, the
    // list those values are solved from at a site's trial instant, and what
    // it names.
    std::vector<int32_t> m_siteSolveAsked;
    std::vector<int32_t> m_siteSolveFixed;
    std::vector<int32_t> m_siteSolveParameters;
    std::vector<double> m_siteReference;
    // The last accepted step ended just before a change its sites located:
    // the next one starts past it.
    bool m_sitesPastStart = false;
    // So, for the step being watched where the sites read values the time
    // alone fixes: LocateChange compares with those past the change.
    bool m_locatingPast = false;
    std::vector<double> m_siteAfter;
    std::vector<double> m_siteValues;
    std::vector<double> m_siteDistances;
    // The sites as the accepted points left them, read once at each for the
    // bound of the step before a crossing and the grazing check alike: their
    // distances at the last point and at the one before; whether the last
    // bounds steps (not one held, nor one where a change is being located);
    // the distances at the values moved by the next order's estimate, where
    // the bound read them there; and by site, whether NoteSiteFlips saw it
    // change since the grazing check last looked (the flips are counted
    // before the returns of a failed step and of the run's end, which skip
    // that check).
    struct AcceptedSites {
        std::vector<double> distances;
        std::vector<double> before;
        bool bounding = false;
        std::vector<double> moved;
        std::vector<char> changed;
    };
    AcceptedSites m_accepted;
    // By site, its last two crossings seen so and the rate of the last.
    struct Crossing {
        double at = -HUGE_VAL;
        double before = -HUGE_VAL;
        double rate = 0.0;
        // The largest distance from its threshold over the run.
        double swing = 0.0;
        // The time the values take to move by their scales at the jump of
        // their slopes that its last crossing made.
        double jumpSpan = HUGE_VAL;
        // The crossing's whole share of EPS of the values' time, as its
        // last approach was held, and the errors of its changes' located
        // instants so far.
        double whole = HUGE_VAL;
        double located = 0.0;
    };
    std::vector<Crossing> m_crossings;
    // The slopes at the last bounding point, and those on the old side of a
    // crossing whose step ended at its change, until the next point tells
    // the new side's.
    struct CrossingSlopes {
        std::vector<double> last;
        std::vector<double> pending;
        double pendingAt = -HUGE_VAL;
    };
    CrossingSlopes m_crossingSlopes;
    // The time the values take to move by their scales at the slopes' jump
    // from `before` to the present slopes, over a step `taken` long.
    double JumpSpan(const std::vector<double>& before, double taken);
    // The sites' distances at the last two accepted points, and their times.
    struct SiteTurns {
        double before = -HUGE_VAL;
        double at = -HUGE_VAL;
        std::vector<double> first;
        std::vector<double> second;
    };
    SiteTurns m_turns;
    // By site, as NoteSiteFlips saw them: the values at the last accepted
    // point; when each last changed, and how often it flipped fast in the
    // run and in the row of steps below the minimal step from rowFrom.
    struct SiteFlips {
        double changed = -HUGE_VAL;
        int fast = 0;
        int fastInRow = 0;
        double rowFrom = -HUGE_VAL;
    };
    std::vector<double> m_flipReference;
    std::vector<SiteFlips> m_siteFlips;
    // The modes that grow from a point where the run rests: steps long
    // against their time would turn their growth into decay. Looked for
    // where the steps grow long against the values' motion, and again only
    // after the step has grown by a factor since.
    struct GrowthWatch {
        // The step planned at the last look, and the values there; 0: no
        // look since the values last moved away.
        double lookedAt = 0.0;
        int64_t lookedStep = 0;
        // The looks in a row that found no mode.
        int fruitless = 0;
        std::vector<double> point;
        // By order, the longest step that keeps the modes growing.
        std::array<double, HistoryRows - 2> bounds{};
        // The fastest growth rate among them, and since when it holds.
        double rate = 0.0;
        double since = 0.0;
        // The run still rests there, long after the modes would have left.
        bool unexcited = false;
    };
    GrowthWatch m_growth;
    // After an accepted transient step, the next one planned: lifts the
    // bounds where the values have left the point, and looks at the
    // linearisation where a look is due.
    void WatchGrowth(const StepRun& run);
    // The longest step of the order that the growing modes allow.
    double GrowthBound(int order) const;
    // At the run's end: a warning where it still rests on a point whose
    // modes grow, which nothing in it excites.
    void ReportUnexcitedGrowth(const StepRun& run);
    // The error the accepted steps carry to the values: each step's signed
    // local estimate, carried on through the linearisation of the steps
    // after it, kept in differences as the history keeps the values. The
    // steps aim below EPS by `share` while it nears EPS of a listed value.
    struct CarriedDrift {
        std::vector<double> history;
        // The step just solved, carried before its own error is added.
        std::vector<double> next;
        std::vector<double> predicted;
        // The step's alpha h, the leading coefficient of its formula.
        double leading = 1.0;
        // How much more than at even steps its correction tells of its error.
        double spread = 1.0;
        bool ready = false;
        double share = 1.0;
        // The share the carried error itself asks for, let go slowly.
        double held = 1.0;
        // Likewise the share of the carried error that the first-order steps
        // at the minimal step that no test holds made (AddHeldDrift), with
        // those of the steps after them while it lasts: it sets no aim,
        // since those steps cannot be shortened, but is judged at the rows.
        // Empty while none is carried.
        std::vector<double> heldHistory;
        std::vector<double> heldNext;
        std::vector<double> heldPredicted;
        // Likewise the offsets of errors of steps with no row, where no
        // comparison switches the matrix (RowlessByMatrix): the history is
        // empty while they are held as they stand, the step just solved
        // carried them to rowlessNext (empty where it carried none).
        std::vector<double> rowlessHistory;
        std::vector<double> rowlessNext;
        std::vector<double> rowlessPredicted;
        void ForgetHeld()
        {
            heldHistory.clear();
            heldNext.clear();
            heldPredicted.clear();
        }
        // The nearest share of EPS at the last accepted step, and the growth
        // of the carried error over that step.
        double last = 0.0;
        double growth = 1.0;
        // That growth was told: the error it grew from was large enough.
        bool told = false;
        // That step's own error was most of what it carried.
        bool own = false;
        // The slopes of the equations in the values (G), by column; the
        // steps since they were read (-1: to be read), and how many steps
        // one reading serves.
        std::vector<std::size_t> starts;
        std::vector<int> rows;
        std::vector<double> values;
        // The reading before, and one column's, kept to be refilled.
        std::vector<std::size_t> lastStarts;
        std::vector<int> lastRows;
        std::vector<double> lastValues;
        // The reading before that, and the instants of the three.
        std::vector<std::size_t> earlierStarts;
        std::vector<int> earlierRows;
        std::vector<double> earlierValues;
        double readAt = 0.0;
        double lastAt = 0.0;
        double earlierAt = 0.0;
        // The error carried so far was carried through a slope's smooth turn.
        bool turned = false;
        // Some slope of this run turned smoothly, as a swing's does, and the
        // largest share of EPS carried since: both outlast a drop.
        bool swung = false;
        double swingLargest = 0.0;
        std::vector<int> read;
        std::vector<double> readSlopes;
        int age = -1;
        int spacing = 1;
        // Junctions switch by their own equations: no error is carried in
        // this run.
        bool off = false;
        // A change of a comparison since they were read: they may have moved
        // for good there, and are read at the next step and held against
        // themselves from there on.
        bool changed = false;
        // From a located change of a comparison up to the first step past it
        // at or above the minimal step.
        bool switching = false;
        // A change of a comparison of the solved values comes where the
        // values reach it, off the exact instant by the compared difference's
        // carried error over its rate before the change; the states' error
        // jumps by that instant times their slopes' jump, for good (a latch's
        // or a thermostat's phase). The instant and the slopes before it are
        // kept until the steps that resolve the change end, where the slopes
        // after it are read.
        double instant = 0.0;
        bool acrossChange = false;
        std::vector<double> slopesAtChange;
        std::vector<double> product;
        // The error carried so far dropped, and the aim with it.
        void Forget()
        {
            std::fill(history.begin(), history.end(), 0.0);
            ready = false;
            turned = false;
            last = 0.0;
            ForgetHeld();
            growth = 1.0;
            own = false;
            share = 1.0;
            held = 1.0;
        }
        // No error is carried for the rest of the run.
        void Stop()
        {
            *this = {};
            off = true;
        }
    };
    CarriedDrift m_drift;
    // A comparison of the solved values has changed in this run: the steps
    // after it aim by their share of the span (EstimateError).
    bool m_solvedChanged = false;
    // A run with junctions written as exponentials that carries its error:
    // nothing compares, a state is no node's, and no step has gone below
    // the minimal step.
    bool m_junctionsCarried = false;
    // After a converged transient step: the carried error at its end before
    // its own error, from the Newton matrix the step was solved with.
    // alone: the error itself is carried, without its differences.
    void CarryDrift(int k, double h, bool alone);
    // Without comparisons nothing switches the equations the offsets of
    // steps with no row run through: the step's own Newton matrix carries
    // them, a solve with its factors a step, where three iterations of
    // backward Euler from the start and from either offset cost a plain RC
    // ladder 25 % more work.
    bool RowlessByMatrix() const
    {
        return SitesLeaveTheMatrix() && m_carriedUnlisted.rowless && !m_carriedUnlisted.unread &&
               m_carriedUnlisted.up.size() == m_n;
    }
    // Past the steps that hold them as they stand (RowlessHeldSteps).
    bool CarriesRowlessByMatrix() const
    {
        return !m_drift.rowlessHistory.empty() && RowlessByMatrix() &&
               m_drift.rowlessHistory.size() == m_n * HistoryRows;
    }
    // Where junctions switch by their own equations (CarriedDrift::off),
    // the step's own matrix, which holds each junction's slope at the step,
    // carries them too, G read afresh at every step that carries them.
    // Only where every state is a node's: an inductor's current carries the
    // errors of the ordinary steps on, which no carried error counts in
    // these runs (a rectifier through a coupled pair drifted 3.6 times EPS
    // off over its periods), and there the minimal steps' count warns.
    // A comparison of solved values switches the matrix only where it
    // changes, at an instant the offsets move: they are counted as they
    // stood where one changes while they move its difference, or where
    // values off by them would read one otherwise (RowlessMoveAChange). A
    // sine through a diode compared with a triangle was warned of an
    // onset's minimal step, 17 times EPS, that the junction forgot long
    // before any row.
    bool JunctionsCarryRowless() const { return m_drift.off && m_statesAreNodes; }
    bool RowlessMoveAChange(const std::vector<double>& up, bool atChange);
    // Every state is a node's voltage (none an inductor's current).
    bool m_statesAreNodes = false;
    // No comparison switches the matrix but at instants the time alone
    // fixes, past which the step's own matrix is read afresh, or the
    // junctions' carry stops where one of solved values would.
    bool SitesLeaveTheMatrix() const { return m_sites.empty() || JunctionsCarryRowless(); }
    // Offsets carried through junctions that outgrow the errors that entered
    // them (RowlessGrowthMost) are counted as the steps stood.
    void CarryRowlessThroughJunctions(int k, double h, bool alone);
    bool RowlessOutgrowEntered() const;
    void StartRowlessHistory();
    double CarriedBeyondScales() const;
    void AddRowlessDrift(int q, bool alone);
    void NoteRowlessOffset(std::size_t j, bool fresh);
    // The largest move of a slope of the equations in the values between
    // the reading held (m_drift's) and the one given, beside its column's
    // largest; infinite where the slopes' places differ.
    double SlopesJump(const std::vector<std::size_t>& starts, const std::vector<int>& rows,
                      const std::vector<double>& values) const;
    // Every slope of the reading held (m_drift's) lies near the line through
    // the two readings before it, the last of them given.
    bool SlopesTurnAlongTheirLine(const std::vector<std::size_t>& starts, const std::vector<int>& rows,
                                  const std::vector<double>& values) const;
    // The step counts as one below the minimal step.
    bool BelowMinimal(const StepRun& run, const StepAttempt& step) const;
    // At the step's acceptance, before its error estimate shifts the
    // history: its own error added, and the share of EPS the next steps aim at.
    // apart: the step lies beyond the reach of its linearisation; alone: below
    // the minimal step; estimated: its correction estimates its error (not
    // so a step the test did not hold, nor the first after a start).
    // listed: the step lists a row, where the carried error is judged.
    void AddStepDrift(int k, int q, bool apart, bool alone, bool estimated, bool listed);
    // The error of the instant of a change the step from `from` located at
    // its end, and the jump it makes in the carried error where the steps
    // resolving the change end.
    void NoteChangeInstant(double from);
    void CarryAcrossChange();
    // The carried error at the step's end predicted from a history, and
    // with the part its prediction leaves to the values' slopes; true where
    // any is carried.
    bool PredictDrift(const std::vector<double>& history, int k, bool alone, const HistoryWeights& betas,
                      const HistoryWeights& slopes, double alpha, std::vector<double>& predicted,
                      std::vector<double>& next) const;
    // What a carried error at the step's end leaves to the slopes G removed.
    void SolveDriftSlopes(std::vector<double>& next);
    // G at the step's values, into m_drift's reading.
    void ReadDriftSlopes();
    // Whether the step's estimate, taken as its error, reaches that share of
    // EPS of a value (HeldNegligible: below it, its halves could change
    // nothing).
    bool EstimateMatters(const StepAttempt& step, double share);
    // The same of the values that have not risen from rest since the run's
    // start (RisenFromRest).
    bool EstimateMattersOfTheSetOut(const StepAttempt& step, double share);
    // A held step's own error added to their share, judged where the step
    // lists a row; while the share is carried, an estimated step's too.
    void AddHeldDrift(const std::vector<double>& own, int k, int q, bool alone, bool listed, bool estimated);
    // The largest carried error at the end of the step just solved, beside
    // EPS of a listed value's scale, with its own error (where estimated)
    // and without.
    struct DriftShares {
        double withOwn = 0.0;
        double carried = 0.0;
        // The value withOwn is of.
        std::size_t of = 0;
    };
    DriftShares NearestDrift(int k, int q, bool estimated) const;
    // Every comparison reads values of the time alone (a triangle's node
    // against a constant), so that no error of the values moves its changes.
    bool SitesReadTheTimeAlone();
    // The sites' distances with each solved value set to `value` (of its
    // index) and the time to at; the values and the time are then put back.
    // False where the equations cannot be read there or back.
    template <class Value>
    bool SiteDistancesAt(double at, Value value, std::vector<double>& values, std::vector<double>& distances);
    bool m_sitesOfTheTime = false;
    CBreakpoints m_breakpoints{m_nonlinear};
};

}  // namespace qor_solver
