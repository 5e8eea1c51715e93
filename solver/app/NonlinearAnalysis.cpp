#include "solver/app/NonlinearAnalysis.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <set>

#include "language/ParseResults.h"
#include "solver/app/RunController.h"
#include "solver/app/StaticContinuation.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/DatabaseSupport.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/GrowingModes.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SolverMessages.h"
#include "solver/core/StopRequest.h"
#include "utils/StringUtils.h"

namespace qor_solver {

namespace {

// The target of a free run.
constexpr double RunFreely = 1e300;
// Corrections below this do not count toward the relative error.
constexpr double CorrectionFloor = 1e-10;
// The share of EPS that the corrections of steps across a kink are held to.
constexpr double KinkShare = 0.1;
// A step crossed a bend where its correction is more than this many times
// what the last steps' estimates foretell, and between these shares of its
// estimate of the order below.
constexpr double BendRatio = 2.0;
constexpr double LowerOrderBendRatio = 5.0;
constexpr double BendFall = 0.5;
constexpr double BendRise = 1.5;
// A static solution's equations hold when each residual is this small beside
// the terms that make it up, or below the floor. The correction test alone
// is fooled where a diverging iterate has raised the tolerances, or where
// an exponential's slope dwarfs every correction (EXP stops growing at
// exp(80), its derivative does not).
constexpr double StaticResidualRatio = 1e-3;
// A converged transient step is held to what a Newton correction leaves.
constexpr double TransientResidualRatio = 1e-2;
// At the minimal step a step that does not converge is still a point of the
// run, with a warning, unless its equations are wholly out of balance: half
// its terms must cancel the rest.
constexpr double StalledResidualRatio = 0.5;
static_assert(StaticResidualRatio >= INonlinearInterface::ReadBalanceShare);
constexpr double ResidualFloor = 1e-12;
// An equation also holds where the rounding its terms inherit from their
// variables explains what is left: a few units of rounding times its
// sensitivity to the values. That explains no more than a tenth of its
// magnitude: beyond, the doubles do not determine the equation, and a slope
// that EXP's limit made false would excuse anything.
constexpr double RoundingUnits = 4.0 * std::numeric_limits<double>::epsilon();
constexpr double RoundingShare = 0.1;
// The trial steps that find the derivatives of a start, as shares of the
// minimal step: far below any step of the run, well above the rounding of
// the time. Their derivatives agree to this share, or a value jumped at the
// start, where no derivative is defined.
constexpr double TrialStepShare = 1e-4;
constexpr double TrialAgreement = 1e-3;
// A transient step that the iteration does not find at the minimal step is
// halved on, down to this share of it, before the ways round are tried: an
// edge faster than the minimal step is followed rather than jumped, where a
// switching circuit's equations may hold on the wrong side of it.
constexpr double FailedStepShare = 1.0 / 1048576.0;
constexpr int HalvableIterations = 20;
// The nodes a note of the singular report names at most; the rest counted.
constexpr std::size_t ReportedNames = 20;
// Where only PIVOT stood in the way, the iteration without it finds the
// point in the few iterations a sound matrix takes; a few more than that
// cost little beside the methods that failed before.
constexpr int PivotTrialIterations = 10;
// A first correction that does not fall faster than this power of the step
// measures no error of the step: the prediction met a jump of a source, or
// differences that hold one, and no shorter step resolves it. A smooth
// solution's falls with the power k + 1 >= 2, a jump's with 0 or 1. Steps
// less than this ratio apart tell the powers apart too poorly.
constexpr double JumpPower = 1.5;
constexpr double TellingRatio = 1.5;
// Nor does a first correction beyond its variable's own scale: the step met
// a change as large as the value.
constexpr double JumpScale = 1.0;
// Where the order went from 2 to 1 and back, its estimates compare the two
// orders by their differences alone, which flatter the first: the error
// constants are 1/2 against 1/3. Compared so, the order swings between 1
// and 2 at every step, each first-order step erring about twice what the
// estimate said (an RC ladder after a pulse's fall, for hundreds of steps).
// Such a swing goes back to the first order only where it wins by the
// ratio of the constants.
constexpr double FirstOrderMargin = 2.0 / 3.0;
// The third to sixth orders do not damp a lightly damped mode at every step
// length: the third and fourth grow it near the imaginary axis by about
// (hw)^4 / 4 and (hw)^6 / 3 a step, the fifth and sixth from about hw = 0.8
// on. Where the step sits there, the error control holds the oscillation at
// the amplitude its estimates allow instead of letting it die away. Within
// these bounds of hw (orders 3 to 6) the growth stays below a damping ratio
// of 0.004.
constexpr double OscillationBounds[] = {0.25, 0.4, 0.6, 0.6};
// An order that damps a ringing errs by at most its amplitude, however long
// its steps: within this share of EPS of its variable's scale the ringing
// bounds only the orders that would grow it.
constexpr double SlightRinging = 0.5;
// The least share of EPS left to a ringing's bound by the error the steps
// already carry (see OscillationBound).
constexpr double RingingLeastShare = 0.15;
// The lives of a ringing's decay (1 / its rate a radian) over which its
// errors are counted: its amplitude read over a period is an estimate.
constexpr double RingingLives = 2.0;
// The phase from which a frequency that agrees from step to step bounds the
// steps before its first period is through, and the share of EPS that
// period is left (OscillationBound).
constexpr double RingingOpening = M_PI / 4.0;
constexpr double RingingOpeningShare = 0.25;
// An opening whose amplitude reads beyond so many times its values' scale is
// the curvature of a slower motion, not a ringing: a buffered RC chain's
// read 12 times its scale, at a frequency sliding from 937 to 235 rad/s.
constexpr double RingingOpeningLargest = 4.0;
// A ringing whose listed values swing by less than this share of their
// scale is not held to EPS in its opening (RetakesInRingingsOpening).
constexpr double RingingRetakeAmplitude = 0.25;
// A value whose magnitude grew past this many times its magnitude at the
// run's start rose from rest (OpeningBeyondMinimal).
constexpr double RisenFromRest = 2.0;
// An oscillation's frequency holds from one step to the next within this
// ratio; what a kink or an edge makes of the derivatives does not.
constexpr double OscillationAgreement = 1.5;
// A ringing of the listed values is taken to go on over so many periods
// without a frequency that agrees with it.
constexpr double RingingHeld = 4.0;
// A transient step stalled in balance within this many steps of one that
// the continuation methods did not find is taken so without them.
constexpr int StallRecurrence = 8;
// An entry this small beside the heaviest of its column, or of its group
// of nodes, holds nothing: a junction that is off beside a resistor.
constexpr double LightEntry = 1e-9;
// A step's error estimate of this share of its variable's largest value
// is taken for a jump where the steps are held: no step of a smooth
// solution errs so much.
constexpr double JumpShare = 0.1;
// A run opens with four steps at the first order before its order rises;
// one still at it after this many is held there by a motion faster than the
// minimal step: a sine of a quarter period a step, whose halves read it
// where the step does not, taken from them was listed 3.6 times its
// amplitude off.
constexpr int64_t OpeningSteps = 8;
// Steps that end at a change within this share of the minimal step from the
// run's start resolve changes at the start itself, before the opening.
constexpr double StartShare = 1e-3;
// The steps that may carry an untested step's error before it is counted:
// see JudgeCarriedUntested.
constexpr int CarriedSteps = 16;
// The run's steps that carry errors of steps with no row: one in so many at
// most, beside as many at first (see JudgeStep), and as many again for a
// carry that fades on past them (see FadesOn).
constexpr int64_t CarryingShare = 4;
constexpr int64_t CarryingFirst = 64;
// Counted in solves: a step that carries them by three solves pays for so
// many carried by the step's own matrix, one solve each.
constexpr int64_t CarryingSolves = 3;
// The steps that hold errors of steps with no row as they stand before the
// step's matrix carries them, where no comparison switches it: a value rising
// from rest outgrows them within so many (a plain RC ladder's edge, 18 steps
// at its 10 ps minimal step), and no solve is paid for them.
constexpr int RowlessHeldSteps = 20;
// Below this share of the values' largest scale a compared difference the
// rowless offsets move is moved by rounding alone (RowlessMoveAChange).
constexpr double DistanceRounding = 1e-12;
// Errors more than so many times what their values' scales so far allow
// are carried at once: a mesh's, 560 times at the end of a 21 ns rise,
// reached a row 19 steps on as they stood, 1.1e-4 V where the node was
// within 1e-6 V of the reference. The ladder's come to 6.3 times.
constexpr double RowlessOutgrown = 16.0;
// Where junctions carry them, offsets that grow beyond so many times the
// errors that entered them: a regenerative edge.
constexpr double RowlessGrowthMost = 2.0;
// The parts of a binary order by which the moves of jumps are told apart.
constexpr double JumpedOrders = 8.0;
// The comparisons a message names at most; the rest are counted.
constexpr int NamedSitesLimit = 3;
// Steps beyond which no run is sent: hours of the smallest circuit's
// run.
constexpr double StalledSteps = 1e9;
// CYCLE's value when it is not given.
constexpr double UnlimitedCycle = 1e300;
// Accepted steps below the minimal step in a row, beyond which the run
// needs them not for an edge but throughout: resolving an edge from the
// minimal step down to the floor and back takes up to about 130. Beyond
// it the steps are held at the minimal step, or the run stops.
constexpr int BelowMinimalInRow = 2000;
// Of those, steps at the floor where the test asked for shorter still,
// beyond which what it asks for is the rounding of values that the
// shortest steps difference (a derivative's), not an edge: such steps
// stay at the floor, so shortening them further resolves nothing.
constexpr int FloorAsksInRow = 32;
// The EPS those steps, and the run's share of them, were counted at: the
// default.
constexpr double CountedAtEps = 5e-4;
// The instants within the minimal step at which the sources are read
// before the steps are held at it.
constexpr int SourceSamples = 8;
// The highest order that estimates tied below the floor raise a held step
// to: beyond it the differences of a solution resting on a clamped EXP,
// whose slope is not its value's, leave its equations out of balance.
constexpr int TiedOrder = 3;
// A comparison of the solved values that changes again within so many
// minimal steps of its last change flips faster than the steps follow it.
// Steps below the minimal step chase it where it so flips a few times, and
// at least once for each edge's worth of them (BelowMinimalInRow). One
// whose changes stay a minimal step apart or more is followed by shorter
// steps, as a curve is: an oscillator with hysteresis at three minimal
// steps a period was blamed, and asked for the hysteresis it had.
constexpr double FastFlipSteps = 1.0;
constexpr int FastFlips = 3;
constexpr int EdgeSteps = 130;
// A change of a comparison's value within a step is located to this share of
// the step (or the rounding of the time), by at most so many evaluations.
constexpr double SiteResolution = 1e-9;
constexpr int SiteSearchLimit = 100;
// A step is taken again at most so many times to end before such a change:
// where its values keep moving it (a control of node values), it then
// stands.
constexpr int SiteRetakes = 8;
// The parabolas that close in on where a comparison's difference turns.
constexpr int TurnSearchLimit = 6;
// A step is bounded by the crossing of a comparison of the solved values
// that its difference's line reaches within so many steps; its instant
// errs by at most this share of EPS of the values' time, summed over the
// steps of the approach.
constexpr double CrossingReach = 3.0;
constexpr double CrossingShare = 0.1;
// Where a compared difference grazes its threshold, the first-order steps
// past a change are taken from their halves within this share of its swing
// at least: the error that shifts the next switching does not shrink with
// EPS, and a tighter EPS, its band narrower than the sensor's own swing,
// stopped a thermostat 350 s earlier than the default.
constexpr double GrazingEps = 5e-4;
// A comparison's difference grazes its threshold where it swings between two
// changes no farther than this many times FEPS x EPS of its largest over the
// run: its changes' instants then move by its errors over a slow rate. A
// thermostat's sensor still swinging five times as far had already taken T
// 33 times EPS off at EPS 1e-6.
constexpr double GrazingBand = 10.0;
// Nor farther than this share of its largest, whatever EPS: a difference
// swinging by a tenth of its largest crosses at no slow rate.
constexpr double GrazingBandMost = 1e-2;
// A grazing difference's changes magnify what the values carry only where
// they come so many minimal steps apart: a latch's turn back at its
// threshold follows its change within a step or two.
constexpr double GrazingApart = 8.0;
// The band itself, as a share of the difference's largest.
double GrazingBandOf(double feps, double eps) { return std::min(GrazingBand * feps * eps, GrazingBandMost); }
// The two halves of a step confirm it where they reach its end to within
// this share of how far it moved; backward Euler's halves from rest reach a
// quarter of it.
constexpr double HalvesAgreement = 0.5;
// A smooth step's halves lie at least this many times as far from its end
// as its quarters from its halves (twice, where the first term leads).
constexpr double HalvingShare = 1.5;
// Backward Euler's end taken from its halves leaves a third-order term,
// minus h^3/6 of the third derivative; with the halves' distance, h^2/4 of
// the second, and the step's move, h of the first, a decay's third
// derivative (the second's square over the first) makes that 8/3 of the
// distance's square over the move.
constexpr double ThirdOfFirstRemoval = 8.0 / 3.0;
// The second order's step errs by 2/9 of h^3 times the third derivative.
constexpr double SecondOrderOverFirstRemoval = (2.0 / 9.0) / (1.0 / 6.0);
// A row's states weigh so many times more than in a step while the values
// that follow from them are solved: the iteration leaves them in place.
constexpr double HeldStateWeight = 1e6;
// A step that moves a value by more than this many times the value's scale
// so far is tested by its halves: it may have settled on another branch of
// the equations.
constexpr double FarMove = 10.0;
// A step from one point is halved so at most this often: below a millionth
// of the step first tried, the step stands as it is.
constexpr int HalvesRetakes = 20;
// A first-order step's two halves err by about half what the whole step
// does: the step errs by about twice their distance from it, and its
// estimate, had its prediction known the slope after a restart, would
// have been about twice its error.
constexpr double HalvesToEstimate = 4.0;
// The backward Euler parts that place a change a step stands across.
constexpr int AcrossChangeParts = 8;
// The end of a first-order step to the second order, from the step whole,
// as two halves and as four quarters: the first and second orders' terms
// removed from the series of their ends.
double EndToSecondOrder(double whole, double halves, double quarters)
{
    const double first = 2.0 * halves - whole;
    const double second = 2.0 * quarters - halves;
    return (4.0 * second - first) / 3.0;
}

// A first-order step held at the minimal step whose own error is below
// this share of EPS in every value starts no carried share of its own: it
// could not bring a row to EPS before fading.
constexpr double HeldNegligible = 0.1;
// The share those steps carried is dropped once it has faded below this
// share of EPS in every value: it no longer costs a solve at each step (an
// RC ladder's first nodes past a pulse's last fall).
constexpr double HeldFaded = 0.1;
// An iterate this far beyond a value's scale where the iteration set out
// leaves the sums of the corrections after it rounded by more than EPS
// would notice at the smallest value.
constexpr double FarIterate = 1e8;
// Beyond this ratio of a step to the one before, the backward differences
// of the second order and above amplify the errors of the points they read:
// a step raised to the minimal step after steps thousands of times shorter
// listed a stiff chain at 1.94 V where nothing passes 1 V.
constexpr double StableStepRatio = 1.0 + std::numbers::sqrt2;

// The run rests where no value moved in a step by more than EPS of its
// scale: the steps may have grown long against a mode that grows from
// below what the error estimates see. The modes are looked for again only
// after the step has grown by this factor since, and with so many vectors.
constexpr double GrowthLookFactor = 4.0;
constexpr int GrowthVectors = 16;
// The steps a look waits for since the last after the values have left
// that one's point, doubled for each look in a row that found nothing up to
// sixteenfold, and the step, in minimal steps, from which on it looks.
constexpr int64_t GrowthLookSpacing = 64;
constexpr double GrowthLeastSteps = 2.0;
// A value that has left the point of the last look by this share of its
// scale has left its linearisation: the bounds of its modes are lifted.
constexpr double GrowthLeaveShare = 1e-2;
// A mode counts where it grows by at least e over the rest of the run and
// by more than this share per radian: below it an oscillation's growth is
// the rounding of its eigenvalue.
constexpr double GrowthPerRadian = 1e-6;
// A mode that could have grown by e to this power since it was found,
// from the rounding of the values up to a share of their scales, while the
// run rests where it was found: nothing excites it. The steps are freed
// and the run's end says so.
constexpr double UnexcitedGrowth = 36.0;
// Where the carried error passes this share of EPS of a listed value's
// scale, the steps aim below EPS, down to the least share as it reaches it.
constexpr double DriftAim = 0.25;
constexpr double DriftFull = 0.6;
constexpr double DriftLeastShare = 0.05;
// The least share of a swing's steps past its first smooth turn, and how many
// times the error carried so far its rows' may be: the steps aim by it, and
// the warning of errors added up all one way names it.
constexpr double SwingLeastShare = 1e-3;
constexpr double SwingCarriedShort = 4.0;
// The most the share grows by in a step.
constexpr double DriftRelax = 1.05;
// The most growth a step of the carried error is taken to go on at.
constexpr double DriftGrowthMost = 4.0;
// A step whose own error makes the carried error this many times larger.
constexpr double DriftOwn = 1.5;
// The largest carried error, beside its value's scale, taken as an offset the
// linearisation carries.
constexpr double DriftTrusted = 1e-2;
// The least share of the run's span a step aims by past a change of a
// comparison of the solved values (EstimateError). Shorter steps aim as
// long ones: at a tight EPS their estimates, at the values' rounding, held
// a comparator's steps at the minimal step (EPS 1E-8, MIN 1E8: 0.7 s
// became more than 120).
constexpr double SpanShareLeast = 1e-3;
// The most corrections of a step whose linearisation carries the error.
constexpr int DriftIterations = 2;
// The most steps over which the carried error is moved by one reading of
// the equations' slopes in the values, and how far a slope may move between
// readings, beside its column's largest, for one reading to serve twice as
// many steps: the error carried is an estimate, and a slope that far off
// moves it by as small a share.
constexpr int DriftReadSpacing = 64;
constexpr double DriftSlopesKept = 1e-3;
// How far a slope may move within one step, beside the largest of its
// column at either end, for the error carried through the step to follow
// the reading at its end: beyond 1 only a slope that turns over.
constexpr double DriftSlopesJump = 1.0;
// How far such a slope may land from the line of the two readings before
// it, beside its column's largest, for its turn to be taken as smooth: an
// ABS across its kink lands about twice its slope off, a pendulum's cosine
// past its zero, read every 0.02 s on a 9 rad/s swing, up to a quarter. The
// line is not read farther out than so many of its own spans.
constexpr double DriftSlopesTurn = 0.5;
constexpr double DriftSlopesReach = 4.0;

std::string ToDecimal(long long value) { return std::to_string(value); }

// The equations linearised at the current values, their derivatives'
// columns read at the factor shift and the rest at 0.
Linearisation ReadLinearisation(INonlinearInterface& nonlinear, std::size_t n, double shift)
{
    auto& data = static_cast<TSLEDataInterface<double>&>(nonlinear);
    double& factor = nonlinear.GetAuxValueRef();
    const double kept = factor;
    Linearisation linearisation;
    linearisation.size = static_cast<int>(n);
    std::vector<int> slot(n, -1);
    std::vector<int> rows;
    std::vector<double> values;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t first = linearisation.rows.size();
        factor = shift;
        data.GetSparseVector(static_cast<int>(k), rows, values);
        const auto add = [&](int row) {
            if (slot[static_cast<std::size_t>(row)] < 0) {
                slot[static_cast<std::size_t>(row)] = static_cast<int>(linearisation.rows.size());
                linearisation.rows.push_back(row);
                linearisation.g.push_back(0.0);
                linearisation.c.push_back(0.0);
            }
            return static_cast<std::size_t>(slot[static_cast<std::size_t>(row)]);
        };
        for (std::size_t e = 0; e < rows.size(); ++e)
            linearisation.c[add(rows[e])] += values[e];
        factor = 0.0;
        data.GetSparseVector(static_cast<int>(k), rows, values);
        for (std::size_t e = 0; e < rows.size(); ++e)
            linearisation.g[add(rows[e])] += values[e];
        for (std::size_t e = first; e < linearisation.rows.size(); ++e) {
            linearisation.c[e] = (linearisation.c[e] - linearisation.g[e]) / shift;
            slot[static_cast<std::size_t>(linearisation.rows[e])] = -1;
        }
        linearisation.starts.push_back(static_cast<uint32_t>(linearisation.rows.size()));
    }
    factor = kept;
    return linearisation;
}

}  // namespace

CNonlinearAnalysis::CNonlinearAnalysis(COutput* output, INonlinearInterface* nonlinear, CCommunicator* communicator,
                                       IntegrationStatistics* statistics, bool debug)
    : m_statistics(statistics),
      m_output(output),
      m_nonlinear(nonlinear),
      m_communicator(communicator),
      m_debug(debug),
      m_solver(static_cast<TSLEDataInterface<double>*>(nonlinear), output, HasListOption(*nonlinear, loNumeric),
               HasListOption(*nonlinear, loLu), nonlinear->GetControlParameter(cpPivot),
               communicator ? communicator->GetColumnOrderSetting() : ColumnOrderSetting::Automatic),
      m_n(static_cast<std::size_t>(std::max(static_cast<IHeaderInterface*>(nonlinear)->GetSolvedVariableCount(), 0)))
{
    m_solver.Order();
    // A singular matrix is diagnosed in full only where it is reported.
    m_solver.SetDiagnosis(TSparseSLESolver<double>::Diagnosis::Structure);
    m_history.assign(HistoryRows * m_n, 0.0);
    m_listIterations = HasListOption(*nonlinear, loIter) || HasListOption(*nonlinear, loNumeric);
    m_listNumeric = HasListOption(*nonlinear, loNumeric);
}

CNonlinearAnalysis::~CNonlinearAnalysis() = default;

bool CNonlinearAnalysis::Connected() const { return m_communicator && m_communicator->IsConnected(); }

bool CNonlinearAnalysis::OptimisationActive() const
{
    return m_communicator && m_communicator->GetActiveOptimisation() != nullptr;
}

void CNonlinearAnalysis::StartIntegration(double h)
{
    DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n; ++j) {
        double* history = Of(j);
        history[0] = x[j].value;
        history[1] = 0.0;
        x[j].derivative = 0.0;
    }
    m_statistics->order = 1;
    m_orderBefore = m_orderTwoBefore = 1;
    m_oscillation = 0.0;
    m_oscillationPhase = 0.0;
    m_oscillationStart = 0.0;
    m_oscillationBroken = false;
    m_oscillationLost = 0.0;
    m_ringingBound = false;
    m_decay = {};
    m_statistics->step = h;
    m_tau[0] = 0.0;
    m_tau[1] = h;
    m_standing.Start();
    m_pointsSinceJump = 0;
    m_bendSteps = 0;
    m_ringingAgreed = false;
    // The first step of a start may hold a jump of a source there: the
    // values given need not be the equations' just after.
    m_cleanPoints = 0;
    m_restartedAtLastCorner = false;
    m_calm = false;
    // The carried error stays with the values; its differences start afresh.
    if (!m_drift.off && m_drift.history.size() != m_n * HistoryRows)
        m_drift.history.assign(m_n * HistoryRows, 0.0);
    for (std::size_t j = 0; j < m_n && !m_drift.off; ++j)
        std::fill_n(m_drift.history.data() + j * HistoryRows + 1, HistoryRows - 1, 0.0);
    for (std::size_t j = 0; j < m_n && m_drift.heldHistory.size() == m_n * HistoryRows; ++j)
        std::fill_n(m_drift.heldHistory.data() + j * HistoryRows + 1, HistoryRows - 1, 0.0);
    for (std::size_t j = 0; j < m_n && m_drift.rowlessHistory.size() == m_n * HistoryRows; ++j)
        std::fill_n(m_drift.rowlessHistory.data() + j * HistoryRows + 1, HistoryRows - 1, 0.0);
    m_drift.ready = false;
}

void CNonlinearAnalysis::Predict(bool transient, int q, double& beta)
{
    const int k = m_statistics->order;
    const double h = m_statistics->step;
    if (transient)
        m_nonlinear->GetAuxValueRef() = LeadingCoefficient(k, h);
    // The weights of the differences first, then one pass over the variables
    // that sums in the same order as the recurrence.
    HistoryWeights betas{};
    HistoryWeights slopes{};
    beta = DifferenceWeights(k, h, betas, slopes);
    using Pass = decltype(&PredictRows<0, false>);
    static constexpr Pass plain[] = {&PredictRows<0, false>, &PredictRows<1, false>, &PredictRows<2, false>,
                                     &PredictRows<3, false>, &PredictRows<4, false>, &PredictRows<5, false>,
                                     &PredictRows<6, false>, &PredictRows<7, false>};
    static constexpr Pass sloped[] = {&PredictRows<0, true>, &PredictRows<1, true>, &PredictRows<2, true>,
                                      &PredictRows<3, true>, &PredictRows<4, true>, &PredictRows<5, true>,
                                      &PredictRows<6, true>, &PredictRows<7, true>};
    const bool known = k >= 0 && k < HistoryRows;
    const Pass pass = transient ? (known ? sloped[k] : &PredictRows<-1, true>)
                                : (known ? plain[k] : &PredictRows<-1, false>);
    pass(k, m_history.data(), Solved(), m_n, static_cast<std::size_t>(q) + 1, betas, slopes);
}

template <int Rows, bool Transient>
void CNonlinearAnalysis::PredictRows(int rows, double* histories, DbSolvedVariable* x, std::size_t count,
                                     std::size_t accumulation, const HistoryWeights& betas,
                                     const HistoryWeights& slopes)
{
    const int k = Rows >= 0 ? Rows : rows;
    for (std::size_t j = 0; j < count; ++j) {
        double* history = histories + j * HistoryRows;
        double value = history[0];
        double slope = 0.0;
#pragma GCC unroll 8
        for (int i = 0; i < k; ++i) {
            const double difference = history[i + 1];
            value += betas[static_cast<std::size_t>(i)] * difference;
            if constexpr (Transient)
                slope += slopes[static_cast<std::size_t>(i)] * difference;
        }
        x[j].value = value;
        x[j].derivative = slope;
        history[accumulation] = 0.0;
    }
}

void CNonlinearAnalysis::ListIteration()
{
    DbSolvedVariable* x = Solved();
    m_output->WriteText("\nPrimary Variables:\n");
    for (std::size_t j = 0; j < m_n; ++j)
        m_output->WriteNumber(x[j].value, true);
    m_output->WriteText("\n");
    m_output->WriteText("\nTolerance:\n");
    for (std::size_t j = 0; j < m_n; ++j)
        m_output->WriteNumber(x[j].tolerance, true);
    m_output->WriteText("\n");
    if (m_listNumeric) {
        m_output->WriteText("s = ");
        m_output->WriteNumber(m_nonlinear->GetAuxValueRef(), true);
        m_output->WriteText("\n\norder = " + ToDecimal(m_statistics->order) + "\n\n");
    }
}

int CNonlinearAnalysis::SolveStep(bool mayReject, double eps, int maxit, int accumulationRow)
{
    IntegrationStatistics& statistics = *m_statistics;
    statistics.iterationsInStep = 0;
    m_clampedAtEnd = false;
    m_standing.BeginCorrections();
    const uint64_t predicted = m_nonlinear->ClampedGrowthCount();
    if (!m_nonlinear->EvaluateParameters())
        return ssEvaluationFailed;
    m_clampedAtStart = m_nonlinear->ClampedGrowthCount() != predicted;
    const double limit = m_nonlinear->GetControlParameter(cpFeps) * eps;
    // An iterate thrown far out (to 1e21, and back) leaves in the sums of
    // the corrections nothing of the prediction: the step settled on values
    // whose derivatives were not theirs (a converter's output listed at
    // 2.6e-11 V between rows of 10.3 V, its history going on from the
    // prediction). From such an iterate on, the derivatives and the
    // accumulated correction follow the values from where the iteration set
    // out; before, the sums keep what a correction below a value's rounding
    // moves. A restart from the accepted values moves all three alike.
    {
        const DbSolvedVariable* x = Solved();
        m_iterationStart.resize(m_n);
        for (std::size_t j = 0; j < m_n; ++j)
            m_iterationStart[j] = {x[j].value, x[j].derivative, accumulationRow >= 0 ? Of(j)[accumulationRow] : 0.0,
                                   std::max(std::fabs(x[j].value), x[j].tolerance), std::fabs(x[j].value)};
    }
    bool thrownFar = false;
    bool restarted = false;
    bool newSide = false;
    for (;;) {
        // A static solution reports no progress of its own while it iterates.
        if (m_static)
            PollStop();
        if (m_target == StopAfterIteration) {
            const double d = m_communicator->DebugCommandLoop(*m_nonlinear, *m_output, false);
            if (d == -1.0)
                throw qor_utils::user_interrupt();
            m_target = d;
        }
        ++statistics.iterations;
        m_nonlinear->CompleteParameters();
        if (!m_solver.DecomposeAndSolve()) {
            // A prediction can land where the Newton matrix is too badly
            // scaled for the pivot rule: the jump of the first step from
            // unset values, extrapolated, doubles every source-driven node,
            // and a product of N of them then has derivatives of 2^(N-1)
            // beside ones. The last accepted values are a start as good.
            if (!restarted && statistics.iterationsInStep == 0 && accumulationRow >= 0 &&
                RestartFromAccepted(static_cast<std::size_t>(accumulationRow))) {
                restarted = true;
                if (!m_nonlinear->EvaluateParameters())
                    return ssEvaluationFailed;
                continue;
            }
            const bool structural = m_solver.IsStructurallySingular();
            if (m_deferSingular) {
                m_singularStructural = structural;
                return ssSingular;
            }
            // A DC sweep's step onto a point singular by its values is
            // halved like one that does not converge; at the smallest step
            // the continuation methods try it, and past them it is passed over.
            // So is a transient's first step, from given values as far from
            // the solution as a static solution's start may be.
            if (mayReject && !structural && (m_static || m_statistics->steps == 0))
                return ssRejected;
            if (!ReportSingular(structural, true))
                m_nonlinear->CheckEquations({}, structural);
            return ssSingular;
        }
        DbSolvedVariable* x = Solved();
        double error = 0.0;
        for (std::size_t j = 0; j < m_n; ++j) {
            const double delta = m_solver.GetSolution(static_cast<int>(j));
            x[j].correction = delta;
            if (std::fabs(delta) >= CorrectionFloor)
                error = std::max(error, std::fabs(delta) / x[j].tolerance);
        }
        statistics.relativeError = error;
        bool converged = error <= limit;
        if (!converged) {
            ++statistics.iterationsInStep;
            if (m_standing.Refuses(mayReject && !newSide, statistics.iterationsInStep == 1, error))
                return ssRejected;
            newSide = false;
        }
        const double alpha = m_nonlinear->GetAuxValueRef();
        for (std::size_t j = 0; j < m_n; ++j) {
            IterationStart& start = m_iterationStart[j];
            const double reached = std::fabs(x[j].value + x[j].correction);
            start.peak = std::max(start.peak, reached);
            thrownFar = thrownFar || start.peak > FarIterate * std::max(reached, start.scale);
        }
        for (std::size_t j = 0; j < m_n; ++j) {
            DbSolvedVariable& v = x[j];
            const double delta = v.correction;
            v.value += delta;
            v.tolerance = std::max(v.tolerance, std::fabs(v.value));
            if (thrownFar) {
                const IterationStart& start = m_iterationStart[j];
                const double moved = v.value - start.value;
                v.derivative = start.derivative + alpha * moved;
                if (accumulationRow >= 0)
                    Of(j)[accumulationRow] = start.accumulated + moved;
            } else {
                v.derivative += alpha * delta;
                if (accumulationRow >= 0)
                    Of(j)[accumulationRow] += delta;
            }
        }
        if (m_listIterations)
            ListIteration();
        // Accepted, unless the equations are out of balance: the matrix of
        // these values is not read before the next prediction's evaluation.
        const uint64_t clamps = m_nonlinear->ClampedGrowthCount();
        if (!(converged && m_leaveSlopes ? m_nonlinear->EvaluateParametersAtAcceptance()
                                         : m_nonlinear->EvaluateParameters()))
            return ssEvaluationFailed;
        m_clampedAtEnd = m_nonlinear->ClampedGrowthCount() != clamps;
        const double ratio = m_static ? StaticResidualRatio : TransientResidualRatio;
        // Past a located change a comparison takes its new value only where
        // the iterates cross: a read from before the crossing says nothing
        // of the rows it drives.
        const bool held = !m_sitesPastStart && m_nonlinear->HeldWhereLastRead(ratio, ResidualFloor);
        if (converged && !held && !ResidualSettled(ratio)) {
            converged = false;
            ++statistics.iterationsInStep;
            // The next step's prediction discards what was applied. Past a
            // change the step's start only reached, the first correction
            // read the comparison's old side at the prediction, and the
            // second, the first on its new side, moves by the switching's
            // jump: refused, a thermostat's steps past its switchings were
            // halved until the old side held, 2 us, and each switching
            // counted back and forth within them.
            newSide = m_sitesPastStart && statistics.iterationsInStep == 1;
            if (mayReject && !newSide)
                return ssRejected;
        }
        if (!converged && m_watch && !m_watch->Going(*m_nonlinear)) {
            m_stoppedEarly = true;
            ++statistics.iterationsInStep;
            return ssNotConverged;
        }
        if (converged || statistics.iterationsInStep >= maxit) {
            ++statistics.iterationsInStep;
            return converged ? ssConverged : ssNotConverged;
        }
    }
}

bool CNonlinearAnalysis::ResidualSettled(double ratio)
{
    m_nonlinear->GetResidual(m_residual, m_residualScale);
    const auto holds = [&](std::size_t i, double scale) {
        const double r = std::fabs(m_residual[i]);
        return r <= ratio * scale || r <= ResidualFloor;
    };
    bool settled = true;
    for (std::size_t i = 0; i < m_residual.size(); ++i) {
        if (!std::isfinite(m_residual[i]))
            return false;
        settled = settled && holds(i, m_residualScale[i]);
    }
    if (settled)
        return true;
    // Terms that cancel within themselves, and the rounding of the values,
    // of the rows out of balance.
    m_unsettledRows.clear();
    for (std::size_t i = 0; i < m_residual.size(); ++i)
        if (!holds(i, m_residualScale[i]))
            m_unsettledRows.push_back(static_cast<int>(i));
    m_nonlinear->GetAddendScale(m_addendScale, m_unsettledRows);
    m_nonlinear->GetRowSensitivity(m_sensitivity);
    for (const int row : m_unsettledRows) {
        const auto i = static_cast<std::size_t>(row);
        const double magnitude = std::max(m_residualScale[i], m_addendScale[i]);
        const double rounding = std::min(RoundingUnits * m_sensitivity[i], RoundingShare * magnitude);
        if (!(holds(i, magnitude) || std::fabs(m_residual[i]) <= rounding))
            return false;
    }
    return true;
}

void CNonlinearAnalysis::KeepStepTolerances()
{
    const DbSolvedVariable* x = Solved();
    m_stepTolerances.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        m_stepTolerances[j] = x[j].tolerance;
}

void CNonlinearAnalysis::RestoreStepTolerances()
{
    DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n && j < m_stepTolerances.size(); ++j)
        x[j].tolerance = m_stepTolerances[j];
}

void CNonlinearAnalysis::KeepFoundTolerances()
{
    const DbSolvedVariable* x = Solved();
    m_foundTolerances.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        m_foundTolerances[j] = x[j].tolerance;
}

void CNonlinearAnalysis::ReportPointsNotFound(const std::vector<double>& failed, const std::vector<double>& passed,
                                              int maxit)
{
    // The print points the table passes over, or without them the points
    // tried.
    const std::vector<double>& points = passed.empty() ? failed : passed;
    std::string named;
    constexpr std::size_t Listed = 8;
    if (points.size() <= Listed) {
        for (std::size_t i = 0; i < points.size(); ++i)
            named += (i ? ", " : "") + FormatNumber(points[i]);
    } else {
        named = FormatNumber(points.front()) + ", " + FormatNumber(points[1]) + ", ... " +
                FormatNumber(points.back()) + " (" + ToDecimal(static_cast<long long>(points.size())) + " points)";
    }
    const DesiredVariable swept = m_nonlinear->GetIndependentVariable();
    m_output->WriteError("No static solution found at " + m_nonlinear->GetReferenceName({swept.kind, swept.index}) +
                         " = " + named + " by the Newton iteration (DCMAXIT = " + ToDecimal(maxit) +
                         ") nor by the continuation methods: no values are listed there, and the sweep went on from the last point found");
}

int CNonlinearAnalysis::SolvePoint(double eps, int maxit, int accumulationRow, bool sweepPoint, bool halvable)
{
    if (!m_continuation)
        m_continuation = std::make_unique<CStaticContinuation>(
            m_nonlinear, m_output, m_communicator ? m_communicator->GetColumnOrderSetting() : ColumnOrderSetting::Automatic);
    m_continuation->Remember();
    // Whatever way this ends: a singular matrix is reported by the caller's
    // steps again, and the listing takes its messages as they come.
    struct Restore {
        CNonlinearAnalysis& analysis;
        double firstError = 0.0;
        ~Restore()
        {
            analysis.m_standing.firstError = firstError;
            analysis.m_deferSingular = false;
            analysis.m_watch = nullptr;
            analysis.m_output->Hold(nullptr);
            analysis.m_solver.SetPivotThreshold(0.0);
        }
    } restore{*this};
    // Of entries tied for the greatest, a static solution pivots in the
    // sparsest row: the first of them may be a node that every branch
    // meets, and taken early it passes a row from step to step that gathers
    // every later step, which without a solution is paid at each iteration.
    if (m_static)
        m_solver.SetPivotThreshold(1.0);
    // A singular matrix of the plain attempt is told apart by its structure
    // alone: one singular by its values goes on to the methods.
    m_deferSingular = true;
    // A static solution's plain attempt ends where it plainly does not
    // converge; a transient step's has few iterations anyway. A step that
    // step control may still halve gets a few iterations: a Newton
    // iteration that wanders longer across a switching edge may settle on a
    // solution of the step's equations beyond it.
    CConvergenceWatch watch;
    m_watch = m_static ? &watch : nullptr;
    m_stoppedEarly = false;
    COutput::HeldMessages plain;
    m_output->Hold(&plain);
    int first = SolveStep(false, eps, halvable ? std::min(maxit, HalvableIterations) : maxit, accumulationRow);
    m_output->Hold(nullptr);
    m_watch = nullptr;
    m_standing.EndTrial();
    restore.firstError = m_standing.firstError;
    if (first == ssRejected) {
        m_output->Release(plain);
        return first;
    }
    int plainIterations = m_statistics->iterationsInStep;
    const bool stoppedEarly = m_stoppedEarly;
    const bool transientStep = !m_static && accumulationRow >= 0;
    if (first == ssConverged || (first == ssEvaluationFailed && transientStep)) {
        m_output->Release(plain);
        return first;
    }
    // Step control comes first: the step loop halves the step and predicts
    // anew, and what the rejected attempt said is no longer so.
    if (halvable && transientStep && (first == ssNotConverged || (first == ssSingular && !m_singularStructural))) {
        if (plain.errors == 0 && plain.warnings == 0)
            m_output->Release(plain);
        return ssRejected;
    }
    // A transient step's prediction can overshoot a switching edge far
    // enough that the exponentials leave the iteration crawling back: the
    // last accepted point is a start as near. What the failed attempt
    // reached stays at hand, for a step that no way round finds.
    bool stalled = first == ssNotConverged && transientStep && ResidualSettled(StalledResidualRatio);
    if (stalled)
        KeepStalledStep(static_cast<std::size_t>(accumulationRow));
    if (stalled && SumsStalled(eps, maxit, accumulationRow, plain, first, stalled))
        return first;
    // A step stalled in balance a few steps after one that no method found
    // either: the cause holds on (a node that only junctions that are off
    // tie to the rest, whose values the matrix resolves no closer than its
    // rounding), and a fresh start and the methods' hundreds of iterations a
    // step found 3 of the floating bridge's 3100 such steps.
    if (stalled && m_unrescuedStallAt >= 0 && m_statistics->steps - m_unrescuedStallAt <= StallRecurrence) {
        m_unrescuedStallAt = m_statistics->steps;
        m_output->Release(plain);
        return RestoreStalledStep(static_cast<std::size_t>(accumulationRow)) ? ssNotConverged : ssEvaluationFailed;
    }
    if (first == ssNotConverged && transientStep && RestartFromAccepted(static_cast<std::size_t>(accumulationRow))) {
        m_output->Hold(&plain);
        first = SolveStep(false, eps, maxit, accumulationRow);
        m_output->Hold(nullptr);
        plainIterations = m_statistics->iterationsInStep;
        if (first == ssConverged || first == ssEvaluationFailed) {
            m_output->Release(plain);
            return first;
        }
    }
    // A structure that is singular stays so at every value: no method helps.
    if (first == ssSingular && m_singularStructural) {
        m_output->Release(plain);
        if (!ReportSingular(true, true))
            m_nonlinear->CheckEquations({}, true);
        return ssSingular;
    }
    // The failed attempt's iterations stay listed where they were asked
    // for; what its messages said is no longer so.
    if (plain.errors == 0 && plain.warnings == 0) {
        m_output->Release(plain);
        plain = {};
    }
    // Where the plain attempt stopped: the equations farthest from balance,
    // and the values of a matrix singular by its values.
    RankFarthest(first);
    std::vector<double> singularAt;
    if (first == ssSingular) {
        singularAt.resize(m_n);
        for (std::size_t j = 0; j < m_n; ++j)
            singularAt[j] = Solved()[j].value;
    }
    // A transient step sets out from the last accepted point, a static
    // solution from where the plain iteration started.
    std::vector<double> start;
    if (transientStep) {
        start.resize(m_n);
        for (std::size_t j = 0; j < m_n; ++j)
            start[j] = Of(j)[0];
    }
    const int limit = SaturateToInt32(m_nonlinear->GetControlParameter(cpDcMaxIt));
    double* accumulation = accumulationRow >= 0 ? m_history.data() + accumulationRow : nullptr;
    // The methods' trials leave nothing in the listing; the plain iteration
    // that settles the point found lists what it lists.
    COutput::HeldMessages trials;
    COutput::HeldMessages settled;
    m_output->Hold(&trials);
    bool finishedSingular = true;
    const auto finish = [&] {
        COutput::HeldMessages own;
        m_output->Hold(&own);
        const int finished = SolveStep(false, eps, maxit, accumulationRow);
        m_output->Hold(&trials);
        finishedSingular = finishedSingular && (finished == ssSingular || finished == ssConverged);
        if (finished != ssConverged)
            return false;
        settled = std::move(own);
        return true;
    };
    const CStaticContinuation::Method method =
        m_continuation->Find(start, limit, eps, accumulation, HistoryRows, finish);
    m_output->Hold(nullptr);
    m_statistics->iterations += m_continuation->Iterations();
    if (method != CStaticContinuation::cmNone && transientStep) {
        // A switching run may need a method at every edge: one summary
        // line at the end of the run.
        if (m_rescued.steps++ == 0)
            m_rescued.first = Time();
        m_rescued.last = Time();
        ++m_rescued.byMethod[static_cast<std::size_t>(method)];
        m_output->Release(settled);
        return ssConverged;
    }
    if (method != CStaticContinuation::cmNone) {
        m_output->Release(settled);
        std::string text = "Note: ";
        text += m_static ? "the static solution" : "the solution at t = " + FormatNumber(Time());
        m_output->WriteText(text + " was found by " + CStaticContinuation::MethodName(method) +
                            ", the Newton iteration alone not finding it\n");
        return ssConverged;
    }
    // An evaluation that failed where the plain attempt went, and that no
    // method stepped around, is reported as it failed.
    if (first == ssEvaluationFailed) {
        m_output->Release(plain);
        return ssEvaluationFailed;
    }
    // No way round: a step whose equations the failed attempt left in
    // balance is still a point of the run, with a warning.
    if (stalled) {
        m_unrescuedStallAt = m_statistics->steps;
        m_output->Release(plain);
        return RestoreStalledStep(static_cast<std::size_t>(accumulationRow)) ? ssNotConverged : ssEvaluationFailed;
    }
    // A DC sweep names its points not found together and goes on.
    if (sweepPoint)
        return ssNotConverged;
    // Singular by its values where every method ended at a singular matrix
    // too, and either the equations hold where the plain attempt stopped (a
    // node that nothing determines) or a smaller PIVOT finds the point: the
    // matrix is diagnosed once, at the values the plain attempt stopped at.
    // Where a method ran out of iterations instead, or the point is not
    // there below PIVOT either (a current forced backwards through a
    // junction, whose slope vanished on the way), the point is one not
    // found.
    if (first == ssSingular && m_continuation->FailedSingular() && finishedSingular) {
        DbSolvedVariable* x = Solved();
        const std::vector<DbSolvedVariable> left(x, x + m_n);
        for (std::size_t j = 0; j < m_n; ++j)
            x[j].value = singularAt[j];
        if (m_nonlinear->EvaluateParameters() &&
            (m_farthest.empty() || (FoundBelowPivot(eps, maxit) && m_nonlinear->EvaluateParameters())) &&
            ReportSingular(false, false))
            return ssSingular;
        // Not found: the values stay as the methods left them.
        std::copy(left.begin(), left.end(), x);
        m_nonlinear->EvaluateParameters();
    }
    std::string plainText = ToDecimal(maxit) + " iterations";
    if (first == ssSingular)
        plainText = "its matrix singular by its values " +
                    (plainIterations == 0 ? std::string("at the start")
                                         : "after " + ToDecimal(plainIterations) +
                                               (plainIterations == 1 ? " iteration" : " iterations"));
    else if (stoppedEarly)
        plainText = "stopped after " + ToDecimal(plainIterations) + " of " + ToDecimal(maxit) + " iterations, not converging";
    ReportNoSolution(plainText, limit);
    return ssSingular;
}

bool CNonlinearAnalysis::SumsStalled(double eps, int maxit, int accumulationRow, COutput::HeldMessages& plain,
                                     int& status, bool& stalled)
{
    // Stalled in balance while the rows are summed plainly: their rounding
    // may be what holds the iteration, as it holds a node that only slopes
    // far below its rows' terms tie to the rest. The run sums its rows that
    // cancel two-fold from here on, and the step goes on from where it
    // stalled.
    if (m_cancelledRowsTwoFold)
        return false;
    m_cancelledRowsTwoFold = true;
    m_nonlinear->SumCancelledRowsTwoFold(true);
    m_output->Hold(&plain);
    status = SolveStep(false, eps, maxit, accumulationRow);
    m_output->Hold(nullptr);
    if (status == ssConverged || status == ssEvaluationFailed) {
        m_output->Release(plain);
        return true;
    }
    stalled = status == ssNotConverged && ResidualSettled(StalledResidualRatio);
    if (stalled)
        KeepStalledStep(static_cast<std::size_t>(accumulationRow));
    return false;
}

void CNonlinearAnalysis::SumRowsPlainly()
{
    m_cancelledRowsTwoFold = false;
    m_nonlinear->SumCancelledRowsTwoFold(false);
}

bool CNonlinearAnalysis::ReportSingular(bool structural, bool atFailure)
{
    if (!(atFailure && m_solver.FullyDiagnosed())) {
        m_solver.SetDiagnosis(TSparseSLESolver<double>::Diagnosis::Full);
        m_nonlinear->CompleteParameters();
        const bool solved = m_solver.DecomposeAndSolve();
        m_solver.SetDiagnosis(TSparseSLESolver<double>::Diagnosis::Structure);
        if (solved)
            return false;
    }
    const std::set<int> columns = m_solver.GetSingularColumns();
    const std::vector<int> listed(columns.begin(), columns.end());
    const bool singularStructure = structural || m_solver.IsStructurallySingular();
    m_nonlinear->CheckEquations(listed, singularStructure);
    if (!singularStructure)
        NoteNodesHeldByNothing(listed);
    return true;
}

bool CNonlinearAnalysis::FoundBelowPivot(double eps, int maxit)
{
    COutput::HeldMessages discarded;
    DbSolvedVariable* x = Solved();
    struct Restore {
        CNonlinearAnalysis& analysis;
        double pivot;
        COutput::HeldMessages* outer;
        std::vector<DbSolvedVariable> values;
        IntegrationStatistics statistics;
        ~Restore()
        {
            analysis.m_output->Hold(outer);
            analysis.m_solver.SetMinPivot(pivot);
            std::copy(values.begin(), values.end(), analysis.Solved());
            *analysis.m_statistics = statistics;
        }
    } restore{*this, m_solver.GetMinPivot(), m_output->Hold(&discarded), {x, x + m_n}, *m_statistics};
    m_solver.SetMinPivot(std::numeric_limits<double>::min());
    return SolveStep(false, eps, std::min(maxit, PivotTrialIterations), -1) == ssConverged;
}

void CNonlinearAnalysis::RankFarthest(int status)
{
    m_farthest.clear();
    if (status == ssEvaluationFailed)
        return;
    m_nonlinear->GetResidual(m_residual, m_residualScale);
    std::vector<std::pair<double, int>> ranked;
    for (std::size_t i = 0; i < m_residual.size(); ++i) {
        // An equation that holds is nothing to give values for.
        const double r = std::fabs(m_residual[i]);
        if (r <= ResidualFloor || r <= StaticResidualRatio * m_residualScale[i])
            continue;
        const double share = m_residualScale[i] > 0.0 ? r / m_residualScale[i] : r;
        ranked.emplace_back(std::isfinite(share) ? share : std::numeric_limits<double>::max(), static_cast<int>(i));
    }
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; k < ranked.size() && k < 3; ++k)
        m_farthest.emplace_back(ranked[k].second, m_residual[static_cast<std::size_t>(ranked[k].second)]);
}

void CNonlinearAnalysis::NoteNodesHeldByNothing(const std::vector<int>& columns)
{
    // Nodes that move together freely: their columns cancel in every row,
    // so what ties them to the rest has no slope at these values, as
    // junctions that are all off have none.
    std::vector<double> together(m_n, 0.0);
    std::vector<int> rows;
    std::vector<double> values;
    for (const int k : columns) {
        if (k < 0 || static_cast<std::size_t>(k) >= m_n || m_nonlinear->GetSolvedVariable(k).symbol.kind != skNode)
            return;
        m_nonlinear->GetSparseVector(k, rows, values);
        for (std::size_t e = 0; e < rows.size(); ++e)
            together[static_cast<std::size_t>(rows[e])] += values[e];
    }
    const double pivot = m_nonlinear->GetControlParameter(cpPivot);
    if (columns.empty() ||
        std::any_of(together.begin(), together.end(), [pivot](double v) { return std::fabs(v) > pivot; }))
        return;
    WriteHeldByNothingNote(JoinNamesCounted(
        columns.size(), [&](std::size_t i) { return m_nonlinear->GetVariableName(columns[i] + 1, 0, -1); },
        ReportedNames));
}

bool CNonlinearAnalysis::NoteNodesHeldByAlmostNothing()
{
    // Nodes joined by entries of some weight (resistors, sources, the
    // capacitors of a step) form groups; a group whose columns then cancel
    // in every row up to the lighter entries is held by those alone.
    m_nonlinear->CompleteParameters();
    const double pivot = m_nonlinear->GetControlParameter(cpPivot);
    std::vector<std::size_t> group(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        group[j] = j;
    const auto root = [&](std::size_t j) {
        while (group[j] != j)
            j = group[j] = group[group[j]];
        return j;
    };
    const auto isNode = [&](std::size_t j) {
        return m_nonlinear->GetSolvedVariable(static_cast<int>(j)).symbol.kind == skNode;
    };
    std::vector<int> rows;
    std::vector<double> values;
    std::vector<double> heaviest(m_n, 0.0);
    std::vector<std::ptrdiff_t> firstInRow(m_n, -1);
    for (std::size_t k = 0; k < m_n; ++k) {
        if (!isNode(k))
            continue;
        m_nonlinear->GetSparseVector(static_cast<int>(k), rows, values);
        for (const double v : values)
            heaviest[k] = std::max(heaviest[k], std::fabs(v));
        for (std::size_t e = 0; e < rows.size(); ++e) {
            const auto r = static_cast<std::size_t>(rows[e]);
            if (r >= m_n || std::fabs(values[e]) <= std::max(LightEntry * heaviest[k], pivot))
                continue;
            if (firstInRow[r] < 0)
                firstInRow[r] = static_cast<std::ptrdiff_t>(k);
            else
                group[root(k)] = root(static_cast<std::size_t>(firstInRow[r]));
        }
    }
    // Each group's columns summed, row by row, and its heaviest entry.
    std::vector<std::vector<std::pair<int, double>>> sums(m_n);
    std::vector<double> groupHeaviest(m_n, 0.0);
    for (std::size_t k = 0; k < m_n; ++k) {
        if (!isNode(k))
            continue;
        const std::size_t g = root(k);
        groupHeaviest[g] = std::max(groupHeaviest[g], heaviest[k]);
        m_nonlinear->GetSparseVector(static_cast<int>(k), rows, values);
        for (std::size_t e = 0; e < rows.size(); ++e)
            sums[g].emplace_back(rows[e], values[e]);
    }
    std::vector<double> together(m_n, 0.0);
    std::vector<char> held(m_n, 0);
    for (std::size_t g = 0; g < m_n; ++g) {
        if (sums[g].empty())
            continue;
        for (const auto& [r, v] : sums[g])
            together[static_cast<std::size_t>(r)] += v;
        const double light = std::max(LightEntry * groupHeaviest[g], pivot);
        bool cancels = true;
        for (const auto& [r, v] : sums[g]) {
            cancels = cancels && std::fabs(together[static_cast<std::size_t>(r)]) <= light;
            together[static_cast<std::size_t>(r)] = 0.0;
        }
        held[g] = cancels;
    }
    std::vector<int> heldNodes;
    for (std::size_t k = 0; k < m_n; ++k)
        if (isNode(k) && held[root(k)])
            heldNodes.push_back(static_cast<int>(k));
    if (heldNodes.empty())
        return false;
    WriteHeldByNothingNote(JoinNamesCounted(
        heldNodes.size(), [&](std::size_t i) { return m_nonlinear->GetVariableName(heldNodes[i] + 1, 0, -1); },
        ReportedNames));
    return true;
}

void CNonlinearAnalysis::WriteHeldByNothingNote(const std::string& names)
{
    m_output->WriteText("Note: nothing but elements without a slope at these values, such as junctions that are off, "
                        "holds " + names + " to the rest of the circuit: give each junction a small conductance "
                        "across it (G1 a, k = 1p; the shipped diode and transistor submodels carry GMIN = 1p), or "
                        "a resistor from these nodes to ground\n");
}

void CNonlinearAnalysis::KeepStalledStep(std::size_t accumulationRow)
{
    const DbSolvedVariable* x = Solved();
    m_stalled.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        m_stalled[j] = {x[j].value, x[j].derivative, x[j].tolerance, Of(j)[accumulationRow]};
}

bool CNonlinearAnalysis::RestoreStalledStep(std::size_t accumulationRow)
{
    DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n && j < m_stalled.size(); ++j) {
        x[j].value = m_stalled[j].value;
        x[j].derivative = m_stalled[j].derivative;
        x[j].tolerance = m_stalled[j].tolerance;
        Of(j)[accumulationRow] = m_stalled[j].accumulated;
    }
    return m_nonlinear->EvaluateParameters();
}

void CNonlinearAnalysis::ReportRescuedSteps()
{
    static_assert(std::tuple_size_v<decltype(m_rescued.byMethod)> == CStaticContinuation::cmCount);
    if (m_rescued.steps == 0)
        return;
    std::string methods;
    std::string last;
    for (std::size_t m = 0; m < m_rescued.byMethod.size(); ++m) {
        if (m_rescued.byMethod[m] == 0)
            continue;
        last = CStaticContinuation::MethodName(static_cast<CStaticContinuation::Method>(m));
        methods += (methods.empty() ? "" : ", ") + last + " at " + ToDecimal(m_rescued.byMethod[m]);
    }
    if (m_rescued.steps == 1)
        m_output->WriteText("Note: the solution at t = " + FormatNumber(m_rescued.first) + " was found by " + last +
                            ", the Newton iteration alone not finding it\n");
    else
        m_output->WriteText("Note: the solutions at " + ToDecimal(m_rescued.steps) + " steps from t = " +
                            FormatNumber(m_rescued.first) + " to t = " + FormatNumber(m_rescued.last) +
                            " were found by the continuation methods (" + methods +
                            "), the Newton iteration alone not finding them\n");
    m_rescued = {};
}

double CNonlinearAnalysis::StepsToEnd(const StepRun& run, bool inRow)
{
    const double t = Time();
    if (run.infinite || !(run.end > t))
        return 0.0;
    // The pace of the steps below the minimal step in a row, or of all.
    const double covered = inRow ? t - run.belowRowFrom : t - run.start;
    const double steps = inRow ? run.belowInRow : static_cast<double>(m_statistics->steps);
    if (!(covered > 0.0) || !(steps > 0.0))
        return HUGE_VAL;
    return (run.end - t) / covered * steps;
}

bool CNonlinearAnalysis::SourcesOutpaceMinimalStep(const StepRun& run)
{
    double& t = Time();
    const double start = t;
    double end = std::min(start + run.hmin, run.infinite ? HUGE_VAL : run.end);
    end = std::min(end, m_breakpoints.EndOfStep(start, end));
    if (!(end > start))
        return false;
    // The residuals at a few instants within it, the values held: a line
    // between the ends holds a ramp, not a sine of many periods. The
    // instants are spaced unevenly, so that no period divides them all.
    const auto share = [](int i) {
        if (i == 0 || i > SourceSamples)
            return i == 0 ? 0.0 : 1.0;
        const double golden = 0.5 * (std::sqrt(5.0) - 1.0);
        return i * golden - std::floor(i * golden);
    };
    std::vector<std::vector<double>> residuals;
    std::vector<double> scale;
    bool evaluated = true;
    {
        const CHeldMessages held(m_output);
        for (int i = 0; i <= SourceSamples + 1 && evaluated; ++i) {
            t = start + (end - start) * share(i);
            evaluated = m_nonlinear->EvaluateParameters();
            if (!evaluated)
                break;
            m_nonlinear->GetResidual(m_residual, m_residualScale);
            residuals.push_back(m_residual);
            scale.resize(m_residualScale.size(), 0.0);
            for (std::size_t r = 0; r < scale.size(); ++r)
                scale[r] = std::max({scale[r], m_residualScale[r], std::fabs(m_residual[r])});
        }
    }
    t = start;
    if (!m_nonlinear->EvaluateParameters() || !evaluated)
        return false;
    const double limit = m_feps * m_eps;
    for (int i = 1; i <= SourceSamples; ++i) {
        for (std::size_t r = 0; r < scale.size(); ++r) {
            const double line = residuals.front()[r] + share(i) * (residuals.back()[r] - residuals.front()[r]);
            if (std::fabs(residuals[static_cast<std::size_t>(i)][r] - line) > limit * scale[r] + ResidualFloor)
                return true;
        }
    }
    return false;
}

void CNonlinearAnalysis::ReportStepsBelowMinimal(const StepRun& run, int inRow)
{
    const double t = Time();
    std::string text = "The run stopped at t = " + FormatNumber(t) + ": it needed steps below the minimal step " +
                       FormatNumber(run.hmin) + " (the span / MIN, RUN MIN = " +
                       FormatNumber(m_nonlinear->GetControlParameter(cpMin)) + ") again and again, ";
    text += inRow > 0 ? ToDecimal(inRow) + " in a row"
                      : ToDecimal(m_statistics->belowMinimal) + " in all, more than the span holds minimal steps";
    // Neither a shorter minimal step nor more steps help where a comparison
    // of the solved values changes back and forth faster than the minimal
    // step: with shorter steps it only flips faster.
    if (const std::string flipping = FastFlippingComparisons(run, inRow > 0); !flipping.empty()) {
        m_output->WriteError(text + HysteresisAdvice(flipping, "back and forth"));
        return;
    }
    // Nor where the corners of a source come closer than the minimal step:
    // every step ends on one. Only a shorter span helps, one with no more
    // corners than half the steps below the minimal step a run may take.
    if (CornersOutpaceSteps(run, inRow > 0)) {
        std::string source;
        double spacing = HUGE_VAL;
        const double corners = inRow > 0 ? run.cornerStepsInRow : static_cast<double>(run.cornerSteps);
        const double covered = t - (inRow > 0 ? run.belowRowFrom : run.start);
        if (m_nonlinear->TimeCornerSource(t, source, spacing) && covered > 0.0) {
            const double span = run.belowMinimalShare / (2.0 * corners / covered);
            text += "; the steps end on the corners of " + source + ", " + FormatNumber(spacing) +
                    " apart, closer than the minimal step: run a span of at most " + FormatNumber(span) +
                    ", whose corners the steps can follow";
            // CYCLE lets them go on where a run can take a step at each
            // corner to the end.
            const double needed = run.infinite ? HUGE_VAL : corners / covered * (run.end - t);
            if (needed <= StalledSteps) {
                const double total = static_cast<double>(m_statistics->steps) + 2.0 * needed;
                const int exponent = std::max(1, static_cast<int>(std::ceil(std::log10(std::max(total, 10.0)))));
                text += ", or allow a step at each with RUN CYCLE = 1E" + ToDecimal(exponent);
            }
            m_output->WriteError(text);
            return;
        }
    }
    // A sine of the time faster than the minimal step holds the steps below
    // it: a minimal step of a fortieth of its period lets the error test
    // choose steps that follow it, where a run can take that many. More
    // steps alone (CYCLE) would go on at steps the test cannot halve.
    if (const double longest = m_breakpoints.LongestStep(t); longest < run.hmin && !run.infinite) {
        const double min = 10.0 * run.span / longest;
        if (min <= StalledSteps) {
            text += "; the steps are held to " + FormatNumber(longest) +
                    ", a quarter of the period of a sine of the time: RUN MIN = 1E" +
                    ToDecimal(static_cast<int>(std::ceil(std::log10(min)))) + " lets them follow it";
            m_output->WriteError(text);
            NoteNodesHeldByAlmostNothing();
            return;
        }
    }
    // CYCLE lets such steps go on: advised with the count that reaches the
    // end at their pace, and not where no run could take that many (those
    // stop the run whatever CYCLE).
    const double needed = StepsToEnd(run, inRow > 0);
    if (needed > StalledSteps) {
        text += "; at their pace the rest of the span needs about " + FormatNumber(needed) +
                " steps, more than a run can take: run a shorter span, or change the circuit where the steps shrink";
    } else {
        const double total = static_cast<double>(m_statistics->steps) + 2.0 * needed;
        const int exponent = std::max(1, static_cast<int>(std::ceil(std::log10(std::max(total, 10.0)))));
        text += "; raise RUN MIN, run a shorter span, or allow the steps with RUN CYCLE = 1E" + ToDecimal(exponent);
    }
    m_output->WriteError(text);
    NoteNodesHeldByAlmostNothing();
}

bool CNonlinearAnalysis::CornersOutpaceSteps(const StepRun& run, bool inRow) const
{
    const double steps = inRow ? run.belowInRow : static_cast<double>(m_statistics->belowMinimal);
    const double corners = inRow ? run.cornerStepsInRow : static_cast<double>(run.cornerSteps);
    return steps > 0.0 && 2.0 * corners > steps;
}

bool CNonlinearAnalysis::NoteSiteFlips(const StepRun& run, bool& flippedFast)
{
    flippedFast = false;
    if (m_flipReference.size() != m_siteReference.size()) {
        m_flipReference = m_siteReference;
        m_siteFlips.assign(m_siteReference.size(), SiteFlips{});
        m_accepted.changed.assign(m_siteReference.size(), 0);
        return false;
    }
    const double t = Time();
    bool changed = false;
    for (std::size_t s = 0; s < m_siteReference.size(); ++s) {
        const double value = m_siteReference[s];
        const double before = m_flipReference[s];
        m_flipReference[s] = value;
        // Those of the time alone change at breakpoints, not by the values.
        if (value == before || std::isnan(value) || std::isnan(before) ||
            (s < m_siteTimeAlone.size() && m_siteTimeAlone[s] != 0))
            continue;
        changed = true;
        m_accepted.changed[s] = 1;
        SiteFlips& flips = m_siteFlips[s];
        const bool fast = t - flips.changed <= FastFlipSteps * run.hmin;
        flips.changed = t;
        if (!fast)
            continue;
        flippedFast = true;
        ++flips.fast;
        if (run.belowInRow == 0)
            continue;
        if (flips.rowFrom != run.belowRowFrom) {
            flips.rowFrom = run.belowRowFrom;
            flips.fastInRow = 0;
        }
        ++flips.fastInRow;
    }
    return changed;
}

bool CNonlinearAnalysis::FlipsFast(std::size_t s, const StepRun& run, bool inRow) const
{
    const double steps = inRow ? run.belowInRow : static_cast<double>(m_statistics->belowMinimal);
    const SiteFlips& flips = m_siteFlips[s];
    const int fast = !inRow ? flips.fast : flips.rowFrom == run.belowRowFrom ? flips.fastInRow : 0;
    return fast >= FastFlips && static_cast<double>(fast) * EdgeSteps >= steps;
}

std::string CNonlinearAnalysis::ComparisonsText(const std::vector<std::size_t>& sites) const
{
    std::string names;
    int count = 0;
    for (const std::size_t s : sites) {
        const std::string text = m_nonlinear->SteppedSiteText(m_sites[s]);
        if (text.empty())
            continue;
        if (++count <= NamedSitesLimit)
            names += (names.empty() ? "" : ", ") + text;
    }
    if (count == 0)
        return {};
    if (count > NamedSitesLimit)
        names += " and " + ToDecimal(count - NamedSitesLimit) + " more";
    return (count == 1 ? "the comparison " : "the comparisons ") + names;
}

std::string CNonlinearAnalysis::HysteresisAdvice(const std::string& flipping, const std::string& how)
{
    const bool several = flipping.rfind("the comparisons ", 0) == 0;
    return "; " + flipping + (several ? " change " : " changes ") + how +
           " faster than the minimal step follows: give " + (several ? "them" : "it") +
           " hysteresis, a threshold that moves with its own output";
}

std::string CNonlinearAnalysis::FastFlippingComparisons(const StepRun& run, bool inRow) const
{
    std::vector<std::size_t> named;
    for (std::size_t s = 0; s < m_siteFlips.size() && s < m_sites.size(); ++s) {
        if (!FlipsFast(s, run, inRow))
            continue;
        named.push_back(s);
    }
    return ComparisonsText(named);
}

void CNonlinearAnalysis::NoteStepError(int k, bool listed, bool rowless, const std::vector<double>& halves)
{
    // Judged at whatever print spacing, with or without rows within the
    // step: one without rows hands its error on to the next row. There it is
    // judged by the values the listing reads, which carry it; within a step
    // with rows the error of a value no row reads counts where the steps
    // after it carry it into one a row reads (JudgeCarriedUnlisted). A value
    // of the time alone carries none. After
    // a jump the steps held at the minimal step cross decays faster than
    // any row (an RC ladder's inner sections, a snubber), which their error
    // leaves with. A step cut short to a breakpoint or the end is judged as
    // one at the minimal step; below it, uncut, the steps cross an edge,
    // whose estimate measures the edge.
    // The first steps after a restart, whose estimates measure the restart,
    // are judged by their halves instead (MeasureRestartStep): a first step
    // at the minimal step that misses EPS errs as any other. Their errors
    // count by the values the listing reads alone: a row at a restart
    // falls at the step's start, and what the step errs in a value the
    // equations tie fast (a ladder's inner sections, a source's current)
    // leaves with its decay.
    const double limit = m_feps * m_eps;
    const DbSolvedVariable* x = Solved();
    const bool byHalves = !halves.empty();
    double stepError = m_stepError;
    if (byHalves) {
        stepError = 0.0;
        for (std::size_t j = 0; j < m_n && j < halves.size(); ++j)
            stepError = std::max(stepError, std::fabs(halves[j]) / x[j].tolerance);
    }
    if (!(stepError > limit))
        return;
    const double t = Time();
    if (m_unmet.empty())
        m_rowsBeforeUnmet = listed ? -1 : m_output->ListedRowCount();
    m_unmet.resize(m_n);
    // After EstimateError the row above the step's order holds each
    // variable's correction of its prediction.
    const std::size_t row = static_cast<std::size_t>(k) + 1;
    for (std::size_t j = 0; j < m_n; ++j) {
        const double signedError = byHalves ? (j < halves.size() ? halves[j] : 0.0) : Of(j)[row];
        const double error = std::fabs(signedError);
        if (BelowResolution(j, error, x[j].tolerance) || !(error > limit * x[j].tolerance))
            continue;
        if (j < m_timeAlone.size() && m_timeAlone[j])
            continue;
        const bool unread = j < m_listedReads.size() && !m_listedReads[j];
        if ((!listed || byHalves) && unread)
            continue;
        const bool carried = unread || (rowless && error > m_unmet[j].worst);
        m_pendingUnmet.push_back({j, signedError, t, m_statistics->steps, carried});
        // Those of values no row reads take three solves a step: the
        // matrix's offsets are counted as they stand before they join them.
        if (unread && RowlessByMatrix())
            CountCarriedUnlisted();
        if (carried) {
            const bool fresh = !m_carriedUnlisted.rowless;
            m_carriedUnlisted.rowless = m_carriedUnlisted.rowless || !unread;
            m_carriedUnlisted.unread = m_carriedUnlisted.unread || unread;
            m_carriedUnlisted.up.resize(m_n, 0.0);
            m_carriedUnlisted.down.resize(m_n, 0.0);
            // The matrix carries them as they add up, each with its sign: a
            // mesh's minimal steps after an edge erred by turns each way.
            const double added = !unread && SitesLeaveTheMatrix() ? signedError : error;
            m_carriedUnlisted.up[j] += added;
            m_carriedUnlisted.down[j] -= added;
            if (!unread)
                NoteRowlessOffset(j, fresh);
            m_carriedUnlisted.forgotten = 0;
        }
    }
}

// An error below the correction floor is noise in a value that never left
// its starting scale (a node held at 0 by its equations). A listed value
// that rose above it is measured by its own largest value: three diodes in
// a row left the last one's rows 3e-4 of its 3.6e-9 V off at EPS 1e-5,
// every error of its steps at the minimal step below the floor, and nothing
// warned. An unlisted one keeps the floor: a buffer's microampere current,
// 3 % of it off at the step cut to the run's end, moved no listed row.
bool CNonlinearAnalysis::BelowResolution(std::size_t j, double error, double scale) const
{
    if (!(error < CorrectionFloor))
        return false;
    const bool listed = j >= m_listedReads.size() || m_listedReads[j];
    return !listed || j >= m_startScales.size() || !(scale > m_startScales[j]);
}

void CNonlinearAnalysis::SettlePendingErrors(bool restart)
{
    // A counted step's errors wait for the step after it. Where that step
    // starts afresh (after a switch or a corner) and moves a value by a
    // tenth of its scale at the run's end, the value takes what the change
    // sets (a node the switch that closed pins): that error leaves with
    // the jump. A jump the step control finds on its own (a diode's knee)
    // changes no equation: its errors count. A value rising from rest
    // moves by a tenth of what it reached so far at every step: only the
    // scale it ends at tells, so such errors are kept by how far the jump
    // moved the value until the run ends (CountJumpedErrors).
    if (m_pendingUnmet.empty())
        return;
    const DbSolvedVariable* x = Solved();
    // Those of values no row reads go with their carried offsets, which
    // tell whether a jump moved them past (JudgeCarriedUnlisted).
    for (const PendingError& pending : m_pendingUnmet) {
        if (pending.unlisted && !m_carriedUnlisted.up.empty()) {
            m_carriedUnlisted.errors.push_back(pending);
            continue;
        }
        const std::size_t j = pending.j;
        const double moved = j < m_moves.size() ? m_moves[j].moved : 0.0;
        UnmetError& unmet = m_unmet[j];
        if (restart && moved >= JumpShare * std::max(std::fabs(x[j].value), x[j].tolerance)) {
            UnmetError::Jumped& jumped =
                unmet.jumped[static_cast<int>(std::floor(JumpedOrders * std::log2(moved)))];
            if (jumped.steps++ == 0)
                jumped.first = pending.t;
            if (std::fabs(pending.error) > jumped.worst) {
                jumped.worst = std::fabs(pending.error);
                jumped.worstAt = pending.t;
            }
            continue;
        }
        CountUnmetError(pending, m_unmet);
    }
    m_pendingUnmet.clear();
}

void CNonlinearAnalysis::CountUnmetError(const PendingError& pending, std::vector<UnmetError>& into)
{
    into.resize(m_n);
    UnmetError& unmet = into[pending.j];
    if (unmet.steps++ == 0)
        unmet.first = pending.t;
    const double error = std::fabs(pending.error);
    if (error > unmet.worst) {
        unmet.worst = error;
        unmet.worstAt = pending.t;
    }
    // Errors of one sign add up over a row of such steps, as a square
    // wave's charging steps, each a little short, leave its RC behind
    // by far more than one of them: a row may carry the sum. A step
    // between that meets EPS ends the row: the equations forget what
    // the steps before it erred by no slower than that step's own
    // estimate shows.
    unmet.gathered = (unmet.lastStep + 1 == pending.step ? unmet.gathered : 0.0) + pending.error;
    unmet.lastStep = pending.step;
    if (std::fabs(unmet.gathered) > unmet.gatheredWorst) {
        unmet.gatheredWorst = std::fabs(unmet.gathered);
        unmet.gatheredAt = pending.t;
    }
}

void CNonlinearAnalysis::NoteMoves()
{
    // How far this step moved each value, for the errors of the step
    // before it (SettlePendingErrors).
    const DbSolvedVariable* x = Solved();
    m_moves.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j) {
        Move& move = m_moves[j];
        move.moved = std::fabs(x[j].value - move.value);
        move.value = x[j].value;
    }
}

void CNonlinearAnalysis::CountJumpedErrors()
{
    // The errors a jump moved a value past, by the scale the value ended
    // at: those whose jump moved it by less than a tenth of that count as
    // any other (the jumps are kept by eighths of their binary orders of
    // size: one that straddles the tenth counts).
    const DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_unmet.size() && j < m_n; ++j) {
        UnmetError& unmet = m_unmet[j];
        for (const auto& [order, jumped] : unmet.jumped) {
            if (std::exp2(order / JumpedOrders) >= JumpShare * x[j].tolerance)
                continue;
            unmet.first = unmet.steps == 0 ? jumped.first : std::min(unmet.first, jumped.first);
            unmet.steps += jumped.steps;
            if (jumped.worst > unmet.worst) {
                unmet.worst = jumped.worst;
                unmet.worstAt = jumped.worstAt;
            }
        }
        unmet.jumped.clear();
    }
}

void CNonlinearAnalysis::JudgeStep(const StepRun& run, const StepAttempt& step, double taken, bool listed,
                                   bool estimated)
{
    // A DC sweep's points are static solutions, held to their equations.
    if (!run.transient)
        return;
    JudgeCarriedUntested(step, listed, estimated);
    // A comparison of solved values that changes while the rowless offsets
    // are carried took its instant from values they may be off in.
    if (run.valueFlipped && !m_sitesOfTheTime && m_carriedUnlisted.rowless &&
        RowlessMoveAChange(step.unlistedUp.size() == m_n ? step.unlistedUp : m_carriedUnlisted.up, true))
        CountCarriedUnlisted();
    // The first step past a source's last corner, where junctions switch by
    // their own equations and no carried error counts it, keeps its own
    // end: a row it lists holds its error as it stands, which the rows after
    // it keep while the junctions hold it. That error is judged against EPS
    // itself, and named as an estimate, twice it: within what a step at the
    // minimal step is held to, a step's rise into a diode and an RC put its
    // row 1.05 times EPS off and the next 1.21 times, silently, with every
    // step listed.
    if (listed && step.keptError.size() == m_n) {
        m_keptPastCorner.resize(m_n);
        for (std::size_t j = 0; j < m_n; ++j) {
            if ((j < m_listedReads.size() && !m_listedReads[j]) || (j < m_timeAlone.size() && m_timeAlone[j]))
                continue;
            const double estimate = HalvesToEstimate / 2.0 * std::fabs(step.keptError[j]);
            if (estimate > m_keptPastCorner[j].worst)
                m_keptPastCorner[j] = {estimate, Time()};
        }
    }
    // An estimate whose prediction reaches back across a start or a jump
    // measures the jump; so does a change of a tenth of the value in one
    // step after steps that met their estimates, recognised or not: where
    // every step is held, the step control tells no jump after the first.
    // One that follows such a change or a start from a prediction clear of
    // it is no jump: the steps cannot follow the source (a sine of three
    // steps a period), and its estimate is its own. A value read from a
    // derivative (a BD block of a node that jumped) takes the jump one point
    // further: a prediction just clear of it still meets a change of a tenth
    // of the value there.
    bool measured = false;
    bool movesNoted = false;
    if (estimated) {
        const int k = step.k;
        const bool reachesBack = k >= m_cleanPoints;
        const bool jump = m_standing.Jumped(step.trial) || (m_stepError >= JumpShare && m_calm && !reachesBack);
        const bool carried = k + 1 == m_cleanPoints && m_stepError >= JumpShare;
        measured = !reachesBack && !jump && !carried;
        movesNoted = !m_pendingUnmet.empty();
        if (movesNoted)
            NoteMoves();
        SettlePendingErrors(reachesBack);
        m_cleanPoints = jump ? 1 : m_cleanPoints + 1;
        m_calm = measured && m_stepError < JumpShare;
    }
    JudgeCarriedUnlisted(step, listed, estimated);
    // A step cut short to a breakpoint or the end is judged as one at the
    // minimal step; below it, uncut, the steps cross an edge, whose estimate
    // measures the edge. Not one whose end was taken from its halves (the
    // run's opening step halved short of a comparator's first change): it
    // errs as they tell.
    const double hmin = m_standing.hmin;
    const bool below = taken < hmin * (1.0 - 1e-9) && !step.cut && !step.endFromHalves;
    // A step whose halves were kept errs as they tell, not as its estimate
    // does: its end was taken from them, or its estimate measured nothing.
    const bool byHalves = !step.halvesError.empty();
    static const std::vector<double> none;
    // Below the minimal step a start's step that the error test led there
    // (not an edge the iteration did not find at it) crosses no edge: no
    // test holds it, and once its estimate measures it, it counts as any
    // other. Uncounted, a buck's ringing, a jump at each clamp of its diode,
    // took a step 930 times EPS off with no warning of it.
    const bool untestedStart = below && measured && m_standing.starting && m_standing.resolving &&
                               !m_standing.belowMinimal && !TestedByIteration(step);
    // A step at the minimal step with no row hands its errors on to the rows,
    // which the steps after it carry them into or forget them before: a 4 us
    // RC that a switch feeds from a pulse train forgot within a few of its
    // time constants what the minimal steps at each edge erred by, up to 5
    // times EPS, and was warned of with every row within 0.15 of EPS. One no
    // larger than those counted tells nothing new. Where a comparison reads
    // solved values, an error forgotten so may still have moved its change,
    // which the offsets do not carry: a comparator's instant left a run 1.06
    // times EPS off whose missed errors all faded. Carried by three solves a
    // step, they cost a plain ladder, whose source's edge leaves such errors
    // in a front that runs down it, 25 % more work for the same silent
    // listing: without comparisons they are held as they stand for the first
    // steps unless far beyond their scales, then the step's own matrix carries
    // them (RowlessByMatrix), while the values have not outgrown them
    // (CarriedBeyondScales). Where junctions switch by their own equations,
    // which carry no error across (CarriedDrift::off), a diode that turns off
    // holds an offset over many steps, and carrying it by three solves cost a
    // rectifier 17 % more work for the same listing: there only the step's own
    // matrix carries them, and only where every state is a node's
    // (JunctionsCarryRowless). The steps that carry are kept to a share of the
    // run's, beyond which the errors count as they are.
    if (estimated && !step.halvable && (!below || untestedStart) && (measured || byHalves)) {
        const bool rowless = (byHalves || m_stepError > m_feps * m_eps) && !listed && !below && !m_standing.held &&
                             ((m_sitesOfTheTime && !m_drift.off) || JunctionsCarryRowless()) &&
                             !(run.valueFlipped && !m_sitesOfTheTime) && Carrying() &&
                             (!SitesLeaveTheMatrix() || !m_carriedUnlisted.unread);
        const std::size_t pending = m_pendingUnmet.size();
        NoteStepError(step.k, listed, rowless, byHalves ? step.halvesError : none);
        m_unmetUntested = m_unmetUntested || (untestedStart && m_pendingUnmet.size() > pending);
    }
    if (!m_sitesOfTheTime && m_carriedUnlisted.rowless && RowlessMoveAChange(m_carriedUnlisted.up, false))
        CountCarriedUnlisted();
    // The next step's moves are measured from here only where errors wait
    // for them: from the values noted above, or from these.
    if (estimated && !movesNoted && !m_pendingUnmet.empty())
        NoteMoves();
    const bool held = estimated && m_standing.held && !step.cut && taken <= hmin * (1.0 + 1e-9) &&
                      taken >= hmin * (1.0 - 1e-9);
    if (held) {
        if (m_heldSteps.steps++ == 0)
            m_heldSteps.first = Time();
        m_heldSteps.last = Time();
    }
    using Halves = StepAttempt::Halves;
    StepCheck check = StepCheck::Jump;
    if (step.status == ssNotConverged)
        check = StepCheck::Unconverged;
    else if (step.acrossChange >= 0.0)
        check = StepCheck::Unlocated;
    else if (step.halves == Halves::Failed)
        check = StepCheck::HalvesFailed;
    else if (step.halves == Halves::Disagree)
        check = taken <= run.hfloor ? StepCheck::Floor : StepCheck::HalvesSpent;
    else if (held)
        check = StepCheck::Held;
    else if (TestedByIteration(step))
        check = StepCheck::ByTest;
    else if (!estimated)
        check = StepCheck::EventPoint;
    else if (below)
        check = StepCheck::BelowMinimal;
    else if (byHalves)
        check = StepCheck::ByHalves;
    else if (measured)
        check = StepCheck::ByEstimate;
    // An untested step may be off where it moved a state as far as the test
    // of halves asks: one that moved less stays on its branch, and from a
    // start or a jump errs by a share of its own change; the other values
    // follow from the states (a start's values given out of balance reach
    // the equations' in the first step, which no state follows). Where its
    // halves were found, it may be off by what their distance in a state
    // tells, as MeasureRestartStep takes it (no less than the error); else
    // by as much as it moved. Judged at the run's end against the scales
    // the run reached: a state rising from rest moves far beside the scale
    // it had.
    switch (check) {
    case StepCheck::HalvesFailed:
    case StepCheck::Floor:
    case StepCheck::HalvesSpent:
    case StepCheck::Jump:
    case StepCheck::BelowMinimal:
    case StepCheck::EventPoint:
    case StepCheck::Unlocated:
        break;
    default:
        return;
    }
    const bool across = check == StepCheck::Unlocated;
    if (step.farMove < 0.0 && !across)
        return;
    const bool measuredByHalves = step.halvesOff >= 0.0 && !across;
    const std::size_t of = across ? step.acrossChangeOf : measuredByHalves ? step.halvesOffOf : step.farMoveOf;
    const double error = across             ? step.acrossChange
                         : measuredByHalves ? HalvesToEstimate * step.halvesOff
                                            : step.farMove;
    // One that no row read yet waits for the steps after it to tell
    // whether its error reaches one.
    const bool carried = estimated && !listed;
    if (carried) {
        m_carried.by.resize(m_n);
        m_carried.up.resize(m_n, 0.0);
        m_carried.down.resize(m_n, 0.0);
        m_carried.up[of] += error;
        m_carried.down[of] -= error;
        m_carried.forgotten = 0;
    }
    std::vector<UntestedSteps>& by = carried ? m_carried.by : m_untestedBy;
    by.resize(m_n);
    UntestedSteps& untested = by[of];
    const double t = Time();
    if (untested.steps++ == 0) {
        untested.first = t;
        untested.why = check;
    }
    untested.last = t;
    if (error > untested.worst) {
        untested.worst = error;
        untested.worstAt = t;
    }
}

void CNonlinearAnalysis::CountCarriedUntested()
{
    for (std::size_t j = 0; j < m_carried.by.size(); ++j) {
        const UntestedSteps& from = m_carried.by[j];
        if (from.steps == 0)
            continue;
        m_untestedBy.resize(m_n);
        UntestedSteps& into = m_untestedBy[j];
        if (into.steps == 0 || from.first < into.first) {
            into.first = from.first;
            into.why = from.why;
        }
        into.steps += from.steps;
        into.last = std::max(into.last, from.last);
        if (from.worst > into.worst) {
            into.worst = from.worst;
            into.worstAt = from.worstAt;
        }
    }
    m_carried = {};
}

void CNonlinearAnalysis::JudgeCarriedUntested(const StepAttempt& step, bool listed, bool estimated)
{
    // An untested step's error no row read is carried by the steps after
    // it: their ends from starts offset by it, each way, tell how far they
    // carry it. Where every value's offset lies within EPS of its scale for
    // as many steps in a row as a row's polynomial reads back, the
    // equations forgot the error before any row could read it (a diode's
    // onset pulls its node within picoseconds); a row before, an event's
    // point, or offsets not found count it; so do offsets that stay beyond
    // EPS over more steps than a decay so fast takes, each step paying for
    // three solves.
    if (m_carried.by.empty())
        return;
    if (!estimated || listed || step.carriedUp.size() != m_n || step.carriedDown.size() != m_n ||
        ++m_carried.steps > CarriedSteps) {
        CountCarriedUntested();
        return;
    }
    m_carried.up = step.carriedUp;
    m_carried.down = step.carriedDown;
    const double limit = m_feps * m_eps;
    const DbSolvedVariable* x = Solved();
    bool within = true;
    for (std::size_t j = 0; j < m_n && within; ++j)
        within = m_carried.Within(j, limit, x);
    m_carried.forgotten = within ? m_carried.forgotten + 1 : 0;
    if (m_carried.forgotten > step.k)
        m_carried = {};
}

bool CNonlinearAnalysis::CarryUntestedErrors(StepRun& run, StepAttempt& step)
{
    step.carriedUp.clear();
    step.carriedDown.clear();
    if (m_carried.by.empty() || !run.transient || step.status != ssConverged || !run.notFound.empty() ||
        run.pending >= 0 || m_carried.up.size() != m_n || m_carried.down.size() != m_n)
        return true;
    return CarryOffsets(run, step, m_carried.up, m_carried.down, step.carriedUp, step.carriedDown);
}

bool CNonlinearAnalysis::CarryOffsets(StepRun& run, const StepAttempt& step, const std::vector<double>& fromUp,
                                      const std::vector<double>& fromDown, std::vector<double>& carriedUp,
                                      std::vector<double>& carriedDown, int removals)
{
    // Backward Euler over the step, its series' first removals terms
    // removed, from its start and from the start offset each way: the
    // differences of their ends are what it carries. Left empty where a
    // solve does not converge.
    std::vector<double> base;
    std::vector<double> up;
    std::vector<double> down;
    if (!EndAsTaken(run, step, nullptr, removals, base) || !EndAsTaken(run, step, &fromUp, removals, up) ||
        !EndAsTaken(run, step, &fromDown, removals, down))
        return false;
    if (base.size() != m_n || up.size() != m_n || down.size() != m_n)
        return true;
    for (std::size_t j = 0; j < m_n; ++j) {
        carriedUp.push_back(up[j] - base[j]);
        carriedDown.push_back(down[j] - base[j]);
    }
    return true;
}

bool CNonlinearAnalysis::EndAsTaken(StepRun& run, const StepAttempt& step, const std::vector<double>* offsets,
                                    int removals, std::vector<double>& end)
{
    // An end taken from the halves carries an offset as the removal of the
    // series' terms does, not as the single step's matrix does: where a
    // junction's conductance falls steeply over the step, backward Euler
    // keeps a quarter of an offset that its removals keep a fiftieth of, and
    // the equations a sixtieth (a pulse's rise into a diode and 34 uF: 0.06
    // V at the corner, carried at 1.5e-3 of the node to the next row, which
    // was within 1.3e-4 of it).
    end.clear();
    bool consistent = false;
    std::vector<double> full;
    std::vector<double> halves;
    std::vector<double> quarters;
    if (!MeasureByHalves(run, step, consistent, nullptr, &full, 1, offsets) ||
        (removals > 0 && !MeasureByHalves(run, step, consistent, nullptr, &halves, 2, offsets)) ||
        (removals > 1 && !MeasureByHalves(run, step, consistent, nullptr, &quarters, 4, offsets)))
        return false;
    if (full.size() != m_n || (removals > 0 && halves.size() != m_n) || (removals > 1 && quarters.size() != m_n))
        return true;
    end = full;
    for (std::size_t j = 0; j < m_n && removals > 0; ++j) {
        end[j] = removals > 1 ? EndToSecondOrder(full[j], halves[j], quarters[j]) : 2.0 * halves[j] - full[j];
    }
    return true;
}

double CNonlinearAnalysis::CarriedBeyondScales() const
{
    // A counted error warns only beyond FEPS times EPS of its value's scale
    // at the run's end, never below the scale so far: once every carried
    // error lies within that, counting them decides as carrying would. A
    // plain RC ladder's edge leaves errors in a value rising from rest,
    // whose scale outgrows them before the matrix would carry them.
    const double limit = m_feps * m_eps;
    const DbSolvedVariable* x = m_n > 0 ? &m_nonlinear->GetSolvedVariable(0) : nullptr;
    double beyond = 0.0;
    for (const PendingError& pending : m_carriedUnlisted.errors)
        beyond = pending.j < m_n ? std::max(beyond, std::fabs(pending.error) / (limit * x[pending.j].tolerance))
                                 : std::numeric_limits<double>::infinity();
    return beyond;
}

void CNonlinearAnalysis::AddRowlessDrift(int q, bool alone)
{
    // The offsets the step carried enter the history as the values' do.
    CarriedDrift& drift = m_drift;
    if (!CarriesRowlessByMatrix() || drift.rowlessNext.size() != m_n || drift.rowlessPredicted.size() != m_n) {
        drift.rowlessHistory.clear();
        return;
    }
    const auto row = static_cast<std::size_t>(q) + 1;
    for (std::size_t j = 0; j < m_n; ++j) {
        double* e = drift.rowlessHistory.data() + j * HistoryRows;
        if (alone) {
            e[0] = drift.rowlessNext[j];
            std::fill_n(e + 1, HistoryRows - 1, 0.0);
        } else {
            e[row] = drift.rowlessNext[j] - drift.rowlessPredicted[j];
        }
    }
}

void CNonlinearAnalysis::NoteRowlessOffset(std::size_t j, bool fresh)
{
    // A new error shifts the history it joins as a whole: the step after it
    // carries it as an offset of every point before, which decays no faster
    // than one of the last point alone.
    std::vector<double>& history = m_drift.rowlessHistory;
    if (fresh)
        history.clear();
    // Through junctions none is held as it stands: a junction that conducts
    // forgets them within the step after, one that turns off holds them.
    if (fresh && JunctionsCarryRowless())
        history.assign(m_n * HistoryRows, 0.0);
    if (history.size() == m_n * HistoryRows)
        history[j * HistoryRows] = m_carriedUnlisted.up[j];
}

void CNonlinearAnalysis::StartRowlessHistory()
{
    // Offsets held as they stand overstate what the steps carried where the
    // values forget them; from here they are carried as one shift of every
    // point before.
    m_drift.rowlessHistory.assign(m_n * HistoryRows, 0.0);
    for (std::size_t j = 0; j < m_n; ++j)
        m_drift.rowlessHistory[j * HistoryRows] = m_carriedUnlisted.up[j];
}

bool CNonlinearAnalysis::CarriedOffsets::Within(std::size_t j, double limit, const DbSolvedVariable* x) const
{
    return Share(j, limit, x) <= 1.0;
}

double CNonlinearAnalysis::CarriedOffsets::Share(std::size_t j, double limit, const DbSolvedVariable* x) const
{
    const double offset = std::max(std::fabs(up[j]), std::fabs(down[j]));
    if (offset < CorrectionFloor)
        return 0.0;
    const double share = offset / (limit * x[j].tolerance);
    return share >= 0.0 ? share : std::numeric_limits<double>::infinity();
}

bool CNonlinearAnalysis::CarryUnlistedErrors(StepRun& run, StepAttempt& step)
{
    step.unlistedUp.clear();
    step.unlistedDown.clear();
    if (m_carriedUnlisted.up.size() != m_n || m_carriedUnlisted.down.size() != m_n || !run.transient ||
        step.status != ssConverged || !run.notFound.empty() || run.pending >= 0)
        return true;
    if (RowlessByMatrix()) {
        // Carried by the step's own matrix (CarryDrift), one way and its
        // opposite alike; held as they stand over the first steps, and over
        // any that read no matrix. A step whose end was taken from its halves
        // is no step of that matrix: it carries them as it was taken, each
        // way, and the larger goes on into their history.
        if (step.endRemovals > 0 && !m_drift.rowlessHistory.empty() && m_drift.rowlessNext.size() == m_n) {
            const int64_t iterations = m_statistics->iterations;
            const bool carried = CarryOffsets(run, step, m_carriedUnlisted.up, m_carriedUnlisted.down,
                                              step.unlistedUp, step.unlistedDown, step.endRemovals);
            m_statistics->iterations = iterations;
            if (step.unlistedUp.size() != m_n || step.unlistedDown.size() != m_n)
                return carried;
            for (std::size_t j = 0; j < m_n; ++j) {
                const double up = step.unlistedUp[j];
                const double larger = std::max(std::fabs(up), std::fabs(step.unlistedDown[j]));
                m_drift.rowlessNext[j] = up < 0.0 ? -larger : larger;
                step.unlistedUp[j] = m_drift.rowlessNext[j];
                step.unlistedDown[j] = -m_drift.rowlessNext[j];
            }
            return carried;
        }
        if (!m_drift.rowlessHistory.empty() && m_drift.rowlessNext.size() == m_n) {
            step.unlistedUp = m_drift.rowlessNext;
            step.unlistedDown.resize(m_n);
            for (std::size_t j = 0; j < m_n; ++j)
                step.unlistedDown[j] = -step.unlistedUp[j];
        } else {
            step.unlistedUp = m_carriedUnlisted.up;
            step.unlistedDown = m_carriedUnlisted.down;
        }
        return true;
    }
    // Their solves judge the rows, not the steps: they stay out of the
    // iterations, which count the same run at every print spacing.
    const int64_t iterations = m_statistics->iterations;
    const bool carried =
        CarryOffsets(run, step, m_carriedUnlisted.up, m_carriedUnlisted.down, step.unlistedUp, step.unlistedDown);
    m_statistics->iterations = iterations;
    return carried;
}

void CNonlinearAnalysis::JudgeCarriedUnlisted(const StepAttempt& step, bool listed, bool estimated)
{
    // A missed error of a value no row reads is carried by the steps after
    // it, as an untested step's is (JudgeCarriedUntested); it counts only
    // where they carry it beyond EPS into a value a row reads. So is one of
    // a step with no row, which counts where a row reads it beyond EPS,
    // judged at the run's end by the scale the value reached. Where every
    // state's offset lies within EPS of its scale for as many steps in a
    // row as a row's polynomial reads back, none can: a switch node's
    // ringing at a diode's turn-off, damped within a few steps, moves the
    // inductor current the rows list by a share of EPS; a buffer's current
    // is no state, its error none the next step starts from. An event's
    // point, solved without them, hands them on to the step after it as
    // they were. Offsets not found count them; offsets that stay beyond EPS
    // over more steps than such a decay takes are judged at the run's end
    // as they are then. Most steps carry none, and pay no more than this
    // test for it.
    if (!m_carriedUnlisted.up.empty() && estimated)
        CarryUnlistedStep(step, listed);
}

void CNonlinearAnalysis::CarryUnlistedStep(const StepAttempt& step, bool listed)
{
    CarriedUnlisted& carried = m_carriedUnlisted;
    const double beyond = RowlessByMatrix() ? CarriedBeyondScales() : 0.0;
    if (RowlessByMatrix() && !carried.errors.empty() && beyond <= 1.0) {
        CountCarriedUnlisted();
        return;
    }
    if (step.unlistedUp.size() != m_n || step.unlistedDown.size() != m_n) {
        CountCarriedUnlisted();
        return;
    }
    // A row within the step lies between the offsets at its start and at
    // its end.
    if (listed)
        NoteCarriedAtRow();
    carried.up = step.unlistedUp;
    carried.down = step.unlistedDown;
    if (RowlessByMatrix() && m_drift.rowlessHistory.empty() &&
        (carried.steps + 1 >= RowlessHeldSteps || beyond > RowlessOutgrown))
        StartRowlessHistory();
    if (JunctionsCarryRowless() && RowlessOutgrowEntered()) {
        CountCarriedUnlisted();
        return;
    }
    const DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n && carried.unread; ++j) {
        if (RowsRead(j) && !carried.Within(j, m_feps * m_eps, x)) {
            CountCarriedUnlisted();
            return;
        }
    }
    if (listed)
        NoteCarriedAtRow();
    const double limit = CarriedLimit();
    bool within = true;
    for (std::size_t j = 0; j < m_n && within; ++j)
        within = carried.Within(j, limit, x) || !(RowsRead(j) || CarriesOn(j));
    m_carryingSteps += RowlessByMatrix() ? 1 : CarryingSolves;
    if (++carried.steps % CarriedSteps == 0 && carried.rowless)
        NoteFade(limit);
    if (carried.steps >= CarriedSteps && !within && !(carried.rowless && (Carrying() || FadesOn(limit)))) {
        LeaveCarriedUnlisted();
        return;
    }
    carried.forgotten = within ? carried.forgotten + 1 : 0;
    if (carried.forgotten <= step.k)
        return;
    if (carried.reachedRow)
        LeaveCarriedUnlisted();
    else
        carried = {};
}

double CNonlinearAnalysis::CarriedShare(double limit)
{
    const CarriedUnlisted& carried = m_carriedUnlisted;
    const DbSolvedVariable* x = Solved();
    double share = 0.0;
    for (std::size_t j = 0; j < m_n; ++j) {
        if (RowsRead(j) || CarriesOn(j))
            share = std::max(share, carried.Share(j, limit, x));
    }
    return share;
}

void CNonlinearAnalysis::NoteFade(double limit)
{
    CarriedUnlisted& carried = m_carriedUnlisted;
    const double share = CarriedShare(limit);
    carried.fade = carried.mark > 0.0 ? share / carried.mark : 1.0;
    carried.mark = share;
}

bool CNonlinearAnalysis::FadesOn(double limit)
{
    // Past the run's share, a carry whose offsets shrank over its last
    // CarriedSteps steps fast enough to fall within EPS in CarryingFirst
    // more at that pace goes on for those, once: a comparator's turn-on
    // into a 28 us RC at EPS 1e-5 left offsets 2.9 times EPS when the
    // share ran out 86 steps in, within it 18 steps on, and the run was
    // warned of with every row within 0.01 of EPS. One that holds its
    // offsets stops there as before.
    CarriedUnlisted& carried = m_carriedUnlisted;
    constexpr int Spans = static_cast<int>(CarryingFirst / CarriedSteps);
    if (carried.fadingUntil == 0 && carried.fade < 1.0 &&
        CarriedShare(limit) * std::pow(carried.fade, Spans) <= 1.0)
        carried.fadingUntil = carried.steps + static_cast<int>(CarryingFirst);
    return carried.steps < carried.fadingUntil;
}

void CNonlinearAnalysis::NoteCarriedAtRow()
{
    CarriedUnlisted& carried = m_carriedUnlisted;
    const double limit = CarriedLimit();
    const DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n; ++j) {
        if (!RowsRead(j) || carried.Within(j, limit, x))
            continue;
        LeaveOffset(j, limit);
        carried.reachedRow = true;
    }
}

double CNonlinearAnalysis::CarriedLimit() const
{
    // A step with no row missed FEPS times EPS, but a row is off where its
    // carried error passes EPS itself: a pulse's fall at the minimal step
    // into a 4 us RC left 5 times EPS, carried to within FEPS times EPS
    // of a row three steps on that was 3.7 times EPS off.
    return m_carriedUnlisted.rowless ? m_eps : m_feps * m_eps;
}

void CNonlinearAnalysis::LeaveOffset(std::size_t j, double limit)
{
    // Kept in shares of what it is judged by, at the run's end.
    const CarriedUnlisted& carried = m_carriedUnlisted;
    const double offset = std::max(std::fabs(carried.up[j]), std::fabs(carried.down[j]));
    if (!(offset >= CorrectionFloor))
        return;
    m_unlistedLeft.resize(m_n, 0.0);
    m_unlistedLeft[j] = std::max(m_unlistedLeft[j], offset / limit);
}

bool CNonlinearAnalysis::Carrying() const
{
    return m_carryingSteps <= CarryingSolves * (m_statistics->steps / CarryingShare + CarryingFirst);
}

bool CNonlinearAnalysis::RowsRead(std::size_t j) const
{
    return j >= m_listedReads.size() || m_listedReads[j];
}

void CNonlinearAnalysis::CountCarriedUnlisted()
{
    for (const PendingError& pending : m_carriedUnlisted.errors)
        CountUnmetError(pending, m_unmet);
    m_carriedUnlisted = {};
}

bool CNonlinearAnalysis::CarriesOn(std::size_t j) const
{
    // What follows from the states takes its offset from theirs anew at
    // every step.
    return j >= m_states.size() || m_states[j];
}

void CNonlinearAnalysis::LeaveCarriedUnlisted()
{
    // Offsets the steps carried within EPS of every scale the rows read but
    // not of a state no row reads, or that the run's end leaves: a state
    // rising from rest has a scale so far too small to judge them by, and
    // the next run starts from what this one leaves. Judged at the run's
    // end by the scales it reached.
    const CarriedUnlisted& carried = m_carriedUnlisted;
    if (carried.up.size() != m_n || carried.down.size() != m_n) {
        m_carriedUnlisted = {};
        return;
    }
    const double limit = CarriedLimit();
    for (std::size_t j = 0; j < m_n; ++j) {
        if (CarriesOn(j) || RowsRead(j))
            LeaveOffset(j, limit);
    }
    for (const PendingError& pending : carried.errors)
        CountUnmetError(pending, m_unlistedUndecided);
    m_carriedUnlisted = {};
}

void CNonlinearAnalysis::JudgeLeftUnlisted()
{
    const DbSolvedVariable* x = Solved();
    bool beyond = false;
    for (std::size_t j = 0; j < m_unlistedLeft.size() && j < m_n && !beyond; ++j)
        beyond = m_unlistedLeft[j] > x[j].tolerance;
    for (std::size_t j = 0; beyond && j < m_unlistedUndecided.size() && j < m_n; ++j) {
        const UnmetError& from = m_unlistedUndecided[j];
        if (from.steps == 0)
            continue;
        m_unmet.resize(m_n);
        UnmetError& into = m_unmet[j];
        into.first = into.steps == 0 ? from.first : std::min(into.first, from.first);
        into.steps += from.steps;
        if (from.worst > into.worst) {
            into.worst = from.worst;
            into.worstAt = from.worstAt;
        }
        if (from.gatheredWorst > into.gatheredWorst) {
            into.gatheredWorst = from.gatheredWorst;
            into.gatheredAt = from.gatheredAt;
        }
    }
    m_unlistedLeft.clear();
    m_unlistedUndecided.clear();
}

bool CNonlinearAnalysis::TestedByIteration(const StepAttempt& step) const
{
    // A step that may be halved, or one the test holds at and below the
    // minimal step, is refused where its first correction fails the test;
    // one whose first correction met a jump is taken as it is.
    return step.halvable || step.trial.probe || (step.trial.edge && !m_standing.Jumped(step.trial));
}

std::string CNonlinearAnalysis::UntestedStepsText(bool alone)
{
    CountCarriedUntested();
    const std::vector<UntestedSteps> by = std::move(m_untestedBy);
    m_untestedBy.clear();
    // The state with the most such steps beyond EPS at the scales the run
    // reached, the first of them, and the largest error they may have.
    const double limit = m_feps * m_eps;
    const DbSolvedVariable* x = Solved();
    UntestedSteps most;
    double first = 0.0;
    StepCheck why = StepCheck::Jump;
    double last = 0.0;
    std::size_t worstOf = m_n;
    double worst = 0.0;
    for (std::size_t j = 0; j < by.size() && j < m_n; ++j) {
        const UntestedSteps& of = by[j];
        const double error = of.worst / x[j].tolerance;
        if (!(error > limit))
            continue;
        if (worstOf == m_n || of.first < first) {
            first = of.first;
            why = of.why;
        }
        last = std::max(last, of.last);
        if (of.steps > most.steps)
            most = of;
        if (error > worst) {
            worst = error;
            worstOf = j;
        }
    }
    const int64_t steps = most.steps;
    if (steps == 0)
        return {};
    std::string reason;
    switch (why) {
    case StepCheck::HalvesFailed:
        reason = "its halves met a failed evaluation or a singular matrix";
        break;
    case StepCheck::Floor:
        reason = "its halves did not confirm it at the least step";
        break;
    case StepCheck::HalvesSpent:
        reason = "its halves did not confirm it however often it was halved";
        break;
    case StepCheck::BelowMinimal:
        reason = "it was below the minimal step, where its estimate measures an edge";
        break;
    case StepCheck::EventPoint:
        reason = "it ended at an event's instant or the debugger's target";
        break;
    case StepCheck::Unlocated:
        reason = "it stood across a change of a comparison that taking it again did not locate";
        break;
    default:
        reason = "its estimate measures a start or a jump, not the step";
        break;
    }
    std::string text = (alone ? "Steps accepted without a test of their error: " + ToDecimal(steps)
                              : ToDecimal(steps) + " accepted without a test of their error") +
                       ", from t = " + FormatNumber(first) + " to t = " + FormatNumber(last) +
                       " (the first moved far, and " + reason + "), up to " + FormatNumber(worst) + " of " +
                       m_nonlinear->GetVariableName(static_cast<int>(worstOf) + 1, 0, -1) + " at t = " +
                       FormatNumber(by[worstOf].worstAt) +
                       " (relative to its largest value) as far as their halves or their own changes tell";
    return text;
}

void CNonlinearAnalysis::ReportUnmetSteps(bool stopped)
{
    SettlePendingErrors(false);
    LeaveCarriedUnlisted();
    JudgeLeftUnlisted();
    CountJumpedErrors();
    const double limit = m_feps * m_eps;
    const DbSolvedVariable* x = Solved();
    int64_t steps = 0;
    double first = 0.0;
    std::vector<KeptPastCorner> kept;
    kept.swap(m_keptPastCorner);
    if (!kept.empty())
        m_unmet.resize(m_n);
    // The variable named is the one of the largest error among the states
    // the integration forms, else among the other values it solves: a node
    // an ideal source holds errs only in its prediction, and what follows
    // from a state errs by its state's error.
    const std::vector<char> roles = m_unmet.empty() ? std::vector<char>{} : m_nonlinear->ValueRoles();
    const auto rank = [&roles](std::size_t j) {
        if (j >= roles.size())
            return 1;
        return roles[j] == INonlinearInterface::vrState ? 2 : roles[j] == INonlinearInterface::vrTimeAlone ? 0 : 1;
    };
    double worst = 0.0;
    std::size_t worstOf = 0;
    int worstRank = -1;
    // Whether a warning is due is judged by single steps; the figure named
    // is no smaller than what their errors gathered to.
    double named = 0.0;
    double namedAt = 0.0;
    for (std::size_t j = 0; j < m_unmet.size() && j < m_n; ++j) {
        UnmetError unmet = m_unmet[j];
        // A kept end past the last corner counts where its error, half its
        // estimate, passes EPS.
        if (j < kept.size() && kept[j].worst / x[j].tolerance > HalvesToEstimate / 2.0 * m_eps &&
            !(unmet.worst / x[j].tolerance > limit)) {
            unmet.first = unmet.steps == 0 ? kept[j].at : std::min(unmet.first, kept[j].at);
            unmet.steps = std::max<int64_t>(unmet.steps, 1);
            if (kept[j].worst > unmet.worst) {
                unmet.worst = kept[j].worst;
                unmet.worstAt = kept[j].at;
            }
        } else if (!(unmet.worst / x[j].tolerance > limit)) {
            continue;
        }
        const double error = unmet.worst / x[j].tolerance;
        first = steps == 0 ? unmet.first : std::min(first, unmet.first);
        steps = std::max(steps, unmet.steps);
        const int r = rank(j);
        if (r > worstRank || (r == worstRank && error > worst)) {
            worst = error;
            worstOf = j;
            worstRank = r;
            const bool gathered = unmet.gatheredWorst > unmet.worst;
            named = (gathered ? unmet.gatheredWorst : unmet.worst) / x[j].tolerance;
            namedAt = gathered ? unmet.gatheredAt : unmet.worstAt;
            // A value judged by its own scale below the correction floor is
            // found no finer than the floor at any step: its figure is no
            // smaller (a diode's 3.7e-9 V node, 6.4e-4 of itself off,
            // was named at 5.9e-5).
            if (CorrectionFloor > limit * x[j].tolerance && !BelowResolution(j, 0.0, x[j].tolerance))
                named = std::max(named, CorrectionFloor / x[j].tolerance);
        }
    }
    m_unmet.clear();
    const bool untestedBelow = m_unmetUntested;
    m_unmetUntested = false;
    const bool carried = m_rowsBeforeUnmet < 0 || m_output->ListedRowCount() > m_rowsBeforeUnmet;
    const HeldSteps heldSteps = m_heldSteps;
    m_heldSteps = {};
    const std::string heldDrift = HeldDriftText();
    const bool noneMissed = steps == 0 && heldSteps.steps == 0;
    // The steps accepted untested whose values may be off join the same
    // warning.
    if (noneMissed && heldDrift.empty()) {
        const std::string untested = UntestedStepsText(true);
        if (!untested.empty())
            m_output->WriteWarning(untested + ": the values listed may differ from the equations' by more than EPS = " +
                                   FormatNumber(m_eps));
        return;
    }
    const double hmin = m_standing.hmin;
    const std::string min = FormatNumber(m_nonlinear->GetControlParameter(cpMin));
    std::string text = "Steps that could not be shortened to meet EPS = " + FormatNumber(m_eps) + ": ";
    std::string untested = UntestedStepsText(false);
    if (!untested.empty())
        untested = "; and " + untested;
    const std::string atMinimal =
        "they were taken at the minimal step, the span / MIN = " + FormatNumber(hmin) + " (RUN MIN = " + min + ")";
    const std::string advice = ": raise MIN for shorter steps, or EPS to accept larger errors";
    // Steps each within what the test allows may err all one way, faster
    // than the values forget it: what they carried to a row tells.
    if (noneMissed) {
        m_output->WriteWarning(text + heldDrift + untested + "; " + atMinimal + advice);
        return;
    }
    const std::string below = untestedBelow ? ", some below the minimal step after a start or a jump, untested" : "";
    // The largest error, its variable and its time.
    const auto largest = [&] {
        return FormatNumber(named) + " of " + m_nonlinear->GetVariableName(static_cast<int>(worstOf) + 1, 0, -1) +
               " at t = " + FormatNumber(namedAt) + " (relative to its largest value)";
    };
    // What the held steps' errors added up to is named beside the steps that
    // missed EPS, whose figure may be smaller or another value's: a train
    // into RCs of 1 and 0.9 ms at EPS 3e-4 and RUN MIN = 200 named 8.7 times
    // EPS of the faster node where the slower was 11.4 times off.
    const std::string alsoHeld = heldDrift.empty() ? "" : "; and " + heldDrift;
    if (heldSteps.steps > 0) {
        if (steps > 0)
            text += ToDecimal(steps) + " whose estimated error exceeds it" + below + ", the first at t = " +
                    FormatNumber(first) + ", the largest " + largest() + untested + alsoHeld + "; and ";
        else if (!untested.empty())
            text += untested.substr(6) + alsoHeld + "; and ";
        else if (!heldDrift.empty())
            text += heldDrift + "; and ";
        m_output->WriteWarning(text + ToDecimal(heldSteps.steps) + " held at the minimal step, the span / MIN = " +
                               FormatNumber(hmin) + " (RUN MIN = " + min + "), from t = " +
                               FormatNumber(heldSteps.first) + " to t = " + FormatNumber(heldSteps.last) +
                               ", where the error test asked for shorter steps again and again: what rings faster "
                               "than the minimal step is damped there, not followed, and the values listed may "
                               "differ from the equations' by more than the estimates show: raise MIN for "
                               "shorter steps");
        return;
    }
    // Where the steps may grow, only some were held at the minimal step.
    const bool forced = hmin >= m_hmax * (1.0 - 1e-9);
    const std::string held =
        forced ? "every step was taken at the minimal step, the span / MIN = " + FormatNumber(hmin) + " (RUN MIN = " +
                     min + "), no shorter than the largest, the span / MAX"
               : atMinimal + below;
    m_output->WriteWarning(text + ToDecimal(steps) + ", the first at t = " + FormatNumber(first) +
                           ", the largest estimated error " + largest() + untested + alsoHeld + "; " + held + advice +
                           (stopped && carried ? "; the rows listed before the stop carry their errors" : ""));
}

void CNonlinearAnalysis::ReportNoSolution(const std::string& plain, int limit)
{
    std::string names;
    std::string nodes;
    for (const auto& [i, residual] : m_farthest) {
        const std::string name = m_nonlinear->GetVariableName(i + 1, 0, -1);
        names += (names.empty() ? "" : ", ") + name + " (residual " + FormatNumber(residual) + ")";
        if (m_nonlinear->GetSolvedVariable(i).symbol.kind == skNode)
            nodes += (nodes.empty() ? "" : ", ") + name;
    }
    std::string text = m_static ? std::string("No static solution found")
                                : "No solution found at t = " + FormatNumber(Time());
    text += ": neither the Newton iteration (" + plain + ") nor " + CStaticContinuation::TriedText() + " (" +
            ToDecimal(limit) + " iterations each) found it";
    if (!names.empty())
        text += "; where the Newton iteration stopped, farthest from balance are the equations of " + names;
    // No INIT value helps where a comparison of the solved values changes
    // between the last point and the values tried: the equations switch
    // back and forth at its threshold.
    if (const std::string flipping = m_static ? std::string() : FlippingComparisons(); !flipping.empty()) {
        m_output->WriteError(text + HysteresisAdvice(flipping, "between the last point and the values tried,"));
        return;
    }
    text += "; give ";
    text += nodes.empty() ? std::string("INIT values near the solution") : "INIT values near the solution for " + nodes;
    text += m_static ? ", or raise DCMAXIT" : ", raise DCMAXIT, or give the sources a rise time";
    m_output->WriteError(text);
}

std::string CNonlinearAnalysis::FlippingComparisons()
{
    if (m_sites.empty())
        return {};
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> tried(x, x + m_n);
    std::vector<double> atTried;
    std::vector<double> atLast;
    std::vector<double> distances;
    bool read = false;
    {
        const CHeldMessages held(m_output);
        try {
            read = m_nonlinear->EvaluateParameters();
            if (read)
                m_nonlinear->GetSteppedSiteValues(m_sites, atTried, distances);
            for (std::size_t j = 0; j < m_n && read; ++j)
                x[j].value = Of(j)[0];
            read = read && m_nonlinear->EvaluateParameters();
            if (read)
                m_nonlinear->GetSteppedSiteValues(m_sites, atLast, distances);
        } catch (const math_error&) {
            read = false;
        }
        std::copy(tried.begin(), tried.end(), x);
        try {
            m_nonlinear->EvaluateParameters();
        } catch (const math_error&) {
        }
    }
    std::vector<std::size_t> named;
    for (std::size_t s = 0; read && s < m_sites.size() && s < atTried.size() && s < atLast.size(); ++s) {
        // Those of the time alone change at breakpoints, not by the values.
        // A step that starts just past a change holds the sites as past it
        // while the last point's own values may still give the old value.
        const bool pastChange = m_sitesPastStart && s < m_siteReference.size() &&
                                !std::isnan(m_siteReference[s]) && m_siteReference[s] != atLast[s];
        if ((s < m_siteTimeAlone.size() && m_siteTimeAlone[s] != 0) || std::isnan(atTried[s]) ||
            std::isnan(atLast[s]) || (atTried[s] == atLast[s] && !pastChange))
            continue;
        named.push_back(s);
    }
    return ComparisonsText(named);
}

bool CNonlinearAnalysis::RestartFromAccepted(std::size_t accumulationRow)
{
    // Moved like a correction, so that the derivatives and the accumulated
    // correction of the step stay consistent with the values.
    DbSolvedVariable* x = Solved();
    const double alpha = m_nonlinear->GetAuxValueRef();
    bool moved = false;
    for (std::size_t j = 0; j < m_n; ++j) {
        double* history = Of(j);
        const double delta = history[0] - x[j].value;
        if (delta == 0.0 || !std::isfinite(delta))
            continue;
        moved = true;
        x[j].value = history[0];
        x[j].derivative += alpha * delta;
        history[accumulationRow] += delta;
    }
    return moved;
}

void CNonlinearAnalysis::EstimateError(bool transient, int q, double beta)
{
    const int k = m_statistics->order;
    const double h = m_statistics->step;
    const DbSolvedVariable* x = Solved();
    // The weight of each row as the recurrence from q down to 0 meets it;
    // the rows of one variable depend on nothing of the others, so a single
    // pass over the variables updates every row and gathers every error.
    std::array<double, HistoryRows> weights{};
    for (int i = q; i >= 0; --i) {
        const std::size_t u = static_cast<std::size_t>(i);
        if (i > k)
            beta = beta * (m_tau[u - 1] + h) / m_tau[u];
        weights[u] = beta;
        if (i > 0)
            beta = beta / (m_tau[u - 1] + h) * m_tau[u];
    }
    std::array<double, HistoryRows> errors{};
    // Below the floor the estimates are taken as they are: see below.
    const double floor = m_eps / m_feps;
    errors.fill(0.0);
    const bool raised = q > k;
    const int plain = raised ? q - 1 : q;
    // The raised row q reads row q + 1, the last.
    using Pass = decltype(&EstimateRows<0, false>);
    // The usual orders have passes unrolled for them.
    const auto choose = [raised, plain]<bool Gather>() -> Pass {
        static constexpr Pass same[] = {
            &EstimateRows<0, false, Gather>, &EstimateRows<1, false, Gather>, &EstimateRows<2, false, Gather>,
            &EstimateRows<3, false, Gather>, &EstimateRows<4, false, Gather>, &EstimateRows<5, false, Gather>,
            &EstimateRows<6, false, Gather>};
        static constexpr Pass higher[] = {
            &EstimateRows<0, true, Gather>, &EstimateRows<1, true, Gather>, &EstimateRows<2, true, Gather>,
            &EstimateRows<3, true, Gather>, &EstimateRows<4, true, Gather>, &EstimateRows<5, true, Gather>};
        return raised ? (plain >= 0 && plain < 6 ? higher[plain] : &EstimateRows<-1, true, Gather>)
                      : (plain >= 0 && plain < 7 ? same[plain] : &EstimateRows<-1, false, Gather>);
    };
    choose.operator()<true>()(plain, m_history.data(), x, m_n, weights, errors);
    if (transient && m_drift.history.size() == m_n * HistoryRows) {
        // The carried error's rows move as the values' do; their errors are
        // not gathered.
        HistoryWeights unused{};
        const auto move = choose.operator()<false>();
        move(plain, m_drift.history.data(), x, m_n, weights, unused);
        if (m_drift.heldHistory.size() == m_n * HistoryRows)
            move(plain, m_drift.heldHistory.data(), x, m_n, weights, unused);
    }
    if (transient && m_drift.rowlessHistory.size() == m_n * HistoryRows) {
        HistoryWeights unused{};
        choose.operator()<false>()(plain, m_drift.rowlessHistory.data(), x, m_n, weights, unused);
    }
    // Estimates below the floor let a free step grow by the most its order
    // may. A step the print spacing or MAX holds cannot grow; where every
    // estimate lies below the floor there, the order whose error is least is
    // kept, not the lowest, whose error stays the largest over every step.
    bool tied = h >= m_hmax * (1.0 - 1e-9);
    for (int i = q; i > 0 && tied; --i)
        tied = errors[static_cast<std::size_t>(i)] <= floor;
    const bool swung = k == 2 && m_orderBefore == 1 && m_orderTwoBefore == 2 && !tied;
    // The estimates of orders k and k + 1 read the last k + 2 points and
    // more. Until k + 1 steps in a row have been taken at k, those points
    // still hold the larger error of a step at a lower order, which the
    // estimates read as their own: just raised from 1 to 2, the second order
    // lost the tie to the first at once, and every other step was of the
    // first order. Their errors added up over the held steps with no estimate
    // above the floor, and a thermostat's next switching moved by enough to
    // leave its rows beyond EPS. Tied, the order is not lowered until its
    // estimate is its own; a raise that wins on an estimate so swollen still
    // holds.
    m_stepsAtOrder = k == m_orderBefore ? m_stepsAtOrder + 1 : 1;
    const bool unsettled = tied && std::min(m_stepsAtOrder, m_pointsSinceJump) <= k;
    m_orderTwoBefore = m_orderBefore;
    m_orderBefore = k;
    // The steps of the second order and above that climb back from a change
    // of a comparison of the solved values aim at their share of the run
    // below the minimal step too (the rule at the end).
    const bool climbingBelow = transient && m_solvedChanged && m_drift.switching && k >= 2 &&
                               !(m_grazing.shift > 0.0) && m_span > 0.0 && h < m_standing.hmin;
    double best = 1e34;
    double least = 1e34;  // the chosen order's own estimate
    int order = k;
    double factor = 1.0;
    for (int i = q; i >= 0; --i) {
        const std::size_t u = static_cast<std::size_t>(i);
        m_tau[u + 1] = h + m_tau[u];
        if (i == 0 || (tied && i > std::max(k, TiedOrder)) || (unsettled && i < k))
            continue;
        const double error = tied ? errors[u] : std::max(errors[u], floor);
        const double bar = swung && i == 1 ? FirstOrderMargin * best : best;
        // Estimates that tie at the floor go to the order whose own estimate
        // is least, not to the lowest. Each restart (a pulse's corner, a
        // switch's change) begins at the first order with steps far below
        // the floor, and the lowest order kept them there until the step
        // reached MAX or the print spacing, where it stayed for the few
        // steps to the next restart, each erring by nearly EPS and all
        // alike: a converter's output drifted by twenty times EPS over its
        // start-up. Below the minimal step, where the steps resolve an edge
        // or a start, the lowest order still wins; not where the steps climb
        // back from a change at their share's aim: held at the second order,
        // the aim kept them far below the minimal step, each erring by a
        // thousandth of EPS the same way, and the latch of 2 / 3 V over
        // 200 ms at 1E-7 listed 215 times EPS off in 338,539 steps.
        bool wins = error < bar;
        if (error == bar)
            wins = tied || error > floor || (h < m_standing.hmin && !climbingBelow) || errors[u] <= least;
        if (wins) {
            best = error;
            least = errors[u];
            order = i;
            factor = std::pow(m_eps / std::max(error, floor), 1.0 / (i + 1));
        }
    }
    // At the minimal step past a source's last corner, estimates that reach
    // back across the restart measure the corner, not the orders: lowered
    // by them, the third step after a pulse's last fall went back to the
    // first order, 15 times EPS off where the second order's is 1.6, and the
    // next steps' differences read that step's error as their own (estimated
    // 40, -20 and 6 times EPS, each 2.7 to 4 times its error, one the wrong
    // way). Where junctions switch by their own equations no carried error
    // counts those first-order steps (CarriedDrift::off): they are kept at
    // the second order there.
    if (transient && m_restartedAtLastCorner && order < k && k >= m_cleanPoints && h <= m_standing.hmin * (1.0 + 1e-9))
        order = k;
    m_stepError = errors[static_cast<std::size_t>(std::clamp(k, 0, HistoryRows - 1))];
    if (transient && m_sites.empty()) {
        // What each order's estimate was, over the spans of its differences,
        // in place of the oldest (BendWithin).
        m_bendNewest = (m_bendNewest + 1) % BendWindow;
        BendEstimates& now = m_bendEstimates[static_cast<std::size_t>(m_bendNewest)];
        double span = 1.0;
        for (int i = 0; i <= q; ++i) {
            const auto u = static_cast<std::size_t>(i);
            span *= h + m_tau[u];
            now.spans[u] = span;
            now.errors[u] = errors[u];
        }
        std::fill(now.spans.begin() + q + 1, now.spans.end(), 0.0);
        m_bendSteps = std::min(m_bendSteps + 1, BendWindow);
    }
    m_statistics->order = order;
    const double found = transient && k >= 3 ? OscillationFrequency() : 0.0;
    double w = found;
    bool agreed = w > 0.0 && w <= OscillationAgreement * m_oscillation && m_oscillation <= OscillationAgreement * w;
    // The amplitude counts only where a period agreed, now or held on, or
    // in the opening, where the listed values' alone weigh it: a mode the
    // rows read little of (dc_motor's rotor against its fan) costs them
    // little of its phase.
    const double through = agreed ? m_oscillationPhase + w * h : m_oscillationPhase;
    if (transient && k >= 3 && (through >= 2.0 * M_PI || (through >= RingingOpening && OpeningSteady(w))))
        m_oscillationAmplitude = found > 0.0 ? OscillationAmplitude(found, through < 2.0 * M_PI) : 0.0;
    if (!agreed && m_oscillationPhase >= 2.0 * M_PI && m_oscillationLost < 2.0 * M_PI &&
        OscillationBound(order, m_oscillation) >= m_oscillation * m_standing.hmin) {
        // An oscillation that agreed for a whole period holds its bound for
        // a period more where its frequency no longer agrees: as it dies
        // away, the curvature of a slower motion blurs the estimate, and
        // the order fell at once to where it no longer looks, the steps
        // grew past the ringing, and dc_motor's rows went from 3e-4 to
        // 8.5e-4 of their scales off. Not where the bound asks for steps
        // below the minimal one: the flyback's 80 MHz ringing, held so,
        // took 20 % more steps and listed farther off.
        w = m_oscillation;
        agreed = true;
        m_oscillationLost += w * h;
    } else {
        m_oscillationLost = 0.0;
        // A whole period of agreement tells an oscillation from the
        // derivatives of an edge, which may agree for a few steps.
        if (!(m_oscillationPhase > 0.0))
            m_oscillationStart = w;
        m_oscillationBroken = m_oscillationBroken ||
                              (!agreed && m_oscillationPhase >= RingingOpening && m_oscillationPhase < 2.0 * M_PI);
        m_oscillationPhase = agreed ? m_oscillationPhase + w * h : 0.0;
    }
    m_ringingAgreed = agreed;
    OscillationDecay& decay = m_decay;
    if (m_oscillationPhase < 2.0 * M_PI || !(m_oscillationAmplitude > 0.0)) {
        decay = {};
    } else if (decay.amplitude <= 0.0) {
        decay = {.phase = m_oscillationPhase, .amplitude = m_oscillationAmplitude, .rate = 0.0};
    } else if (m_oscillationPhase - decay.phase >= 2.0 * M_PI) {
        const double rate = std::log(decay.amplitude / m_oscillationAmplitude) / (m_oscillationPhase - decay.phase);
        decay = {.phase = m_oscillationPhase, .amplitude = m_oscillationAmplitude, .rate = std::max(0.0, rate)};
    }
    m_ringingBound = agreed && OscillationBound(order, w) < factor * w * h;
    if (m_ringingBound) {
        // Where what the order may make of an oscillation's amplitude bounds
        // the step, the order is the one that reaches farthest within both
        // that and its error estimate.
        double farthest = 0.0;
        for (int i = 1; i <= q; ++i) {
            const double error = std::max(errors[static_cast<std::size_t>(i)], floor);
            const double reach = std::min(std::pow(m_eps / error, 1.0 / (i + 1)), OscillationBound(i, w) / (w * h));
            if (reach >= farthest) {
                farthest = reach;
                order = i;
                factor = reach;
            }
        }
        m_statistics->order = order;
    }
    m_oscillation = w;
    // The order chosen, its step aims below EPS by the carried error's share;
    // not so the steps that resolve a change: aimed lower, the first-order
    // steps below the minimal step there would each err a little, all one way.
    if (m_drift.share < 1.0 && !m_drift.switching) {
        const int chosen = m_statistics->order;
        const double aim = m_eps * m_drift.share;
        const double error = std::max(errors[static_cast<std::size_t>(std::clamp(chosen, 0, HistoryRows - 1))],
                                      floor * m_drift.share);
        factor = std::min(factor, std::pow(aim / error, 1.0 / (chosen + 1)));
    }
    // Past a change of a comparison of the solved values each step's error
    // moves the next change's instant, and through every switching after it
    // the values, for good (a latch's phase). An exponential's derivatives
    // keep their signs, so the steps of an order all err one way, and the
    // errors of the run's steps add up: the relay latch's order-6 steps,
    // each estimated within half of EPS, added up to 4 times EPS at 1E-7.
    // Between the changes the steps aim at EPS times their share of the
    // run's span, so that all of them together stay within it. So too the
    // steps of the second order and above that climb back from a change:
    // left to the error test alone they grew past the minimal step, each
    // erring by up to a twentieth of EPS the same way at every change, and
    // the relay latch over 100 ms at 1E-7 was 1.3 times EPS off. Not once a
    // change grazing its threshold has moved the values: its instants move
    // by the problem's own magnification, which the warning tells from the
    // steps' estimates; aimed lower, the thermostat's told less than EPS
    // where it was 2.1 times EPS off. Below the minimal step the aim holds
    // a climbing step back without shortening it: let grow to the minimal
    // step, the first there erred by up to a twentieth of EPS the same way
    // at every change, and latches of 2 / 3 and 1.5 / 3.5 V over 200 ms at
    // 1E-7 were 17 and 8.8 times EPS off, silently.
    const int chosen = m_statistics->order;
    const bool climbing = chosen >= 2 && !(m_grazing.shift > 0.0);
    if (transient && m_solvedChanged && (!m_drift.switching || climbing) && m_span > 0.0) {
        const double share = std::max(h / m_span, SpanShareLeast);
        const double own = errors[static_cast<std::size_t>(std::clamp(chosen, 1, HistoryRows - 1))];
        const double error = std::max(own, floor * share);
        // Held back only while its estimate lies below the floor, where the
        // error test alone lets it grow: estimated near EPS (a comparator of
        // a sine into a diode's RC), held steps stayed just below the minimal
        // step for twenty steps, the order swinging between 2 and 3, and a
        // run whose rows were within 0.55 of EPS was warned of.
        const bool heldBack = climbingBelow && own <= floor;
        factor = std::min(factor, std::max(std::pow(m_eps * share / error, 1.0 / std::max(chosen, 1)),
                                           heldBack ? std::min(1.0, m_standing.hmin / h) : m_standing.hmin / h));
    }
    m_statistics->step = h * factor;
}

bool CNonlinearAnalysis::OpeningSteady(double w) const
{
    // Not beside junctions, whose turns bend the swing within a period:
    // with the opening bounded, a peak detector on a tank listed 1.14 and
    // 1.83 times EPS off at 1e-5 and 1e-6 where the carried error named
    // 1.12 and 1.01, and 0.53 and 1.69 without.
    return w <= OscillationAgreement * m_oscillationStart && m_oscillationStart <= OscillationAgreement * w &&
           m_sites.empty() && !m_drift.off && !m_junctionsCarried;
}

double CNonlinearAnalysis::RetakesInRingingsOpening(const StepRun& run, const StepAttempt& step)
{
    // A ringing keeps each step's error for good, where a decay forgets it:
    // the steps of a ringing read before its first period is through, with
    // or without the opening's bound (OscillationBound), are held to EPS,
    // not FEPS times it. A heavy drag's first crossings of zero, in order-4
    // steps accepted at 2.1 and 3.3 times EPS, left the rows 2.8 times EPS
    // off, silently, while its frequency slid from 15.7 to 8 rad/s, out of
    // the opening's window; one at 3e-5, its reading broken off at the
    // bend and started anew, crossed in an order-5 step at 3.0 times EPS
    // under the bound. Once a reading past the quarter turn broke off
    // before its period, only steps that reach a quarter turn of the one
    // since: a pendulum swung near the top reads 1 to 9 rad/s within a
    // swing. Nor where the listed values swing by a small share of their
    // scale: their error is the slower motion's, which forgets it
    // (dc_motor's shaft, 0.013 to 0.06 of its scale, took 867 steps for 615
    // so). Nor where values the time alone sets drive the run: an RC
    // ladder's rise read as a ringing, from 9.8e8 down to 3.5e8 rad/s and
    // up to 12.9 times its scale.
    const double through = m_oscillationPhase + m_oscillation * m_statistics->step;
    if (!run.transient || !m_ringingAgreed || m_oscillationPhase >= 2.0 * M_PI ||
        (m_oscillationBroken && through < RingingOpening) || !m_sites.empty() || m_drift.off || m_anyTimeAlone ||
        step.k < 3 || step.status != ssConverged || m_standing.held || m_statistics->step <= run.hmin)
        return 0.0;
    // The first correction, most of the step's, tells where none could
    // pass EPS without reading them all.
    if (std::max(m_standing.firstError, m_statistics->relativeError) <= 0.5 * m_eps)
        return 0.0;
    const double own = LargestCorrection(step).own;
    if (!(own > m_eps) || OscillationAmplitude(m_oscillation, true) < RingingRetakeAmplitude)
        return 0.0;
    return 0.5;
}

double CNonlinearAnalysis::OscillationBound(int order, double w) const
{
    // What the order makes of the oscillation's amplitude per radian is
    // about c (hw)^p: a growth for the third and fourth, a damping for the
    // others. Summed over the radians of the whole span it stays
    // within EPS: a resonance that nothing but a light damping holds keeps
    // the amplitude its equations give, where the order's own growth or
    // damping would otherwise outweigh it. That error is a share of the
    // amplitude, and so of the scale only as far as the amplitude reaches
    // it: a ringing that has died away to a thousandth of its variable's
    // scale held dc_motor's steps as short as at its start (3600 steps
    // where 1873 list as close). Below SlightRinging it bounds only the
    // third and fourth orders: damped away, it costs no more than its
    // amplitude, and dc_motor's first run, held so to its end, took 1873
    // steps where 1613 list as close.
    // The orders also turn the phase, by about d (hw)^r a radian: the even
    // orders' leading error, the larger of the two below their bounds. Left
    // out, a lightly damped LC at order 6, its amplitude within EPS, was off
    // by twice EPS in phase after 6 periods, silently. The two are at right
    // angles: the error is their hypotenuse. Within SlightRinging the
    // ringing is off by no more than its amplitude however its phase turns.
    static constexpr double Constants[] = {0.5, 0.24, 0.25, 0.33, 0.16, 0.37};
    static constexpr double Powers[] = {1.0, 3.0, 3.0, 5.0, 5.0, 7.0};
    static constexpr double PhaseConstants[] = {0.33, 0.33, 0.3, 0.2, 0.35, 0.14};
    static constexpr double PhasePowers[] = {2.0, 2.0, 4.0, 4.0, 6.0, 6.0};
    const auto u = static_cast<std::size_t>(std::clamp(order, 1, 6) - 1);
    const bool damps = u < 2 || u >= 4;
    const bool slight = m_oscillationAmplitude <= SlightRinging * m_eps;
    // A ringing that dies away by a share d of its amplitude a radian turns
    // its phase, and damps, over about 1 / d radians more, whatever the
    // span: each step's error shrinks with the amplitude. Counted over the
    // whole span, a ringing of x'' + 0.1 x' + x = 1 dying within 100 of
    // 1000 s took 790 steps, 540 so, both within EPS.
    // Before a period has agreed, its decay is unknown: the opening period
    // alone is counted, to a share of EPS, while the frequency holds to the
    // one its phase began at (an edge's derivatives slide from it: an RC
    // ladder's from 4e9 to 1e9 over a quarter period). Left to the error
    // test, whose steps each err by up to EPS, all turning the phase one
    // way, an LC's first period at order 6 left 1.4 times EPS, which the
    // bound after it could not undo. Not in runs that switch: each change
    // starts the phase anew, and an inductor opened into a diode took half
    // as many steps again.
    const bool opening = m_oscillationPhase < 2.0 * M_PI;
    const bool steady = OpeningSteady(w) && m_oscillationAmplitude <= RingingOpeningLargest;
    const double lives = m_decay.rate > 0.0 ? RingingLives / m_decay.rate : HUGE_VAL;
    const double counted = opening ? 2.0 * M_PI / RingingOpeningShare : lives;
    const double radians = m_oscillationPhase >= RingingOpening && (steady || !opening) && !(damps && slight)
                               ? std::min(w * m_span, counted) * std::min(1.0, m_oscillationAmplitude)
                               : 0.0;
    double budget = HUGE_VAL;
    if (radians > 0.0) {
        // What the steps already carry of EPS is spent: the rest is left
        // to the ringing, down to a share that holds the cost.
        const double share = m_eps * std::max(RingingLeastShare, 1.0 - m_drift.last) / radians;
        budget = std::pow(share / Constants[u], 1.0 / Powers[u]);
        if (!slight) {
            // Within the nearer of the two bounds the error is at most
            // sqrt(2) times the share; shortened by the lower power's root
            // of what it is there, each term falls at least as much.
            budget = std::min(budget, std::pow(share / PhaseConstants[u], 1.0 / PhasePowers[u]));
            const double error = std::hypot(Constants[u] * std::pow(budget, Powers[u]),
                                            PhaseConstants[u] * std::pow(budget, PhasePowers[u]));
            budget *= std::pow(share / error, 1.0 / std::min(Powers[u], PhasePowers[u]));
        }
    }
    return u >= 2 ? std::min(OscillationBounds[u - 2], budget) : budget;
}

void CNonlinearAnalysis::NoteRingingDrift(double h, bool listed)
{
    // The second difference is read where the fourth is, moved along by
    // the third: read where it lies, a step before, its phase differs from
    // the fourth's by hw, and a single node ringing at thirteen steps a
    // period (OscillationFrequency's reading) gave frequencies from half to
    // twice its own from step to step, or none.
    const int k = m_orderBefore;
    double w = 0.0;
    double amplitude = 0.0;
    std::size_t of = m_n;
    if (k >= 3) {
        const double second = m_tau[1] * m_tau[2];
        const double third = second * m_tau[3];
        const double fourth = third * m_tau[4];
        const double shift = (m_tau[1] + m_tau[2]) / 3.0 - (m_tau[1] + m_tau[2] + m_tau[3] + m_tau[4]) / 5.0;
        const DbSolvedVariable* x = Solved();
        const auto read = [&](std::size_t j, double& d2, double& d3, double& d4) {
            const double* history = Of(j);
            const double scale = 1.0 / x[j].tolerance;
            d3 = 6.0 * history[3] / third * scale;
            d2 = 2.0 * history[2] / second * scale + shift * d3;
            d4 = 24.0 * history[4] / fourth * scale;
        };
        const auto timeAlone = [&](std::size_t j) { return j < m_timeAlone.size() && m_timeAlone[j]; };
        double along = 0.0;
        double norm = 0.0;
        for (std::size_t j = 0; j < m_n; ++j) {
            if ((j < m_listedReads.size() && !m_listedReads[j]) || timeAlone(j))
                continue;
            double d2 = 0.0, d3 = 0.0, d4 = 0.0;
            read(j, d2, d3, d4);
            along -= d2 * d4;
            norm += d2 * d2;
        }
        w = along > 0.0 && norm > 0.0 ? std::sqrt(along / norm) : 0.0;
        // A source that swings at that frequency drives it: its steps err
        // each by their own estimate, and nothing of it is carried over
        // periods as a free ringing carries its damping.
        double driven = 0.0;
        for (std::size_t j = 0; j < m_n && w > 0.0; ++j) {
            if (j < m_listedReads.size() && !m_listedReads[j] && !timeAlone(j))
                continue;
            double d2 = 0.0, d3 = 0.0, d4 = 0.0;
            read(j, d2, d3, d4);
            const double a = std::hypot(d2 / (w * w), d3 / (w * w * w));
            if (timeAlone(j)) {
                driven = std::max(driven, a);
            } else if (a > amplitude) {
                amplitude = a;
                of = j;
            }
        }
        if (driven > SlightRinging * m_eps)
            w = 0.0;
    }
    RingingDrift& r = m_ringing;
    // Once it held for a period, a ringing is what later frequencies are
    // compared with, and it is kept over the kinks, clipped peaks and steps
    // of a lower order that hide it for a while: steps that damped it leave
    // its largest amplitude behind them.
    const double reference = r.w > 0.0 ? r.w : r.seen;
    const bool agreed = w > 0.0 && w <= OscillationAgreement * reference && reference <= OscillationAgreement * w;
    if (r.w > 0.0) {
        r.lost = agreed ? 0.0 : r.lost + r.w * h;
        if (r.lost > RingingHeld * 2.0 * M_PI)
            r = {.worst = r.worst,
                 .worstAt = r.worstAt,
                 .worstW = r.worstW,
                 .worstOf = r.worstOf,
                 .worstSwing = r.worstSwing};
    } else {
        r.radians = agreed ? r.radians + w * h : 0.0;
        r.seen = w;
        if (r.radians >= 2.0 * M_PI) {
            r.w = w;
            r.of = of;
            r.lost = 0.0;
        }
    }
    if (r.w > 0.0) {
        if (agreed && of == r.of) {
            // The amplitude read at a step swings with the phase and at a
            // clipped peak: it is averaged over about a period.
            const double read = amplitude * Solved()[of].tolerance;
            const double share = r.amplitude > 0.0 ? std::min(1.0, w * h / (2.0 * M_PI)) : 1.0;
            r.amplitude += share * (read - r.amplitude);
            // Its first period's reads still hold what set it ringing.
            r.radians += w * h;
            if (r.radians >= 4.0 * M_PI)
                r.largest = std::max(r.largest, r.amplitude);
            r.w += std::min(1.0, w * h / (2.0 * M_PI)) * (w - r.w);
        }
        // Per radian, an order damps a ringing by about c (hw)^p of its
        // amplitude, or grows it (the third and fourth): OscillationBound.
        static constexpr double Damping[] = {0.5, 0.24, -0.25, -0.33, 0.16, 0.37};
        static constexpr double Powers[] = {1.0, 3.0, 3.0, 5.0, 5.0, 7.0};
        const auto u = static_cast<std::size_t>(std::clamp(k, 1, 6) - 1);
        const double hw = r.w * h;
        // Beyond the bounds of the orders the constants tell nothing; at the
        // minimal step the held steps' warning tells it. A period past its
        // last sign the ringing may have died away: the steps after it damp
        // nothing of it. Steps below the minimal step that follow it count:
        // left out, a buck's switch node rang after each turn-off of its
        // diode at 23 MHz on 1.5 ns steps, 0.0365 of its scale off at EPS
        // 1e-5, and nothing was warned.
        const bool atMinimal = std::fabs(h - m_standing.hmin) <= 1e-9 * m_standing.hmin;
        if (hw <= OscillationBounds[3] && !atMinimal && !m_standing.held && r.lost < 2.0 * M_PI) {
            r.damped += hw * Damping[u] * std::pow(hw, Powers[u]);
            r.below = r.below || h < m_standing.hmin;
        }
    }
    // What the steps took from the amplitude, or added to it, up to the
    // largest it had: the values listed may be off by that much.
    const double error = std::min(r.largest, r.amplitude * std::fabs(std::expm1(std::min(r.damped, 50.0))));
    if (listed && error > r.worst) {
        r.worst = error;
        r.worstAt = Time();
        r.worstW = r.w;
        r.worstOf = r.of;
        r.worstSwing = r.below ? 2.0 * r.largest : 0.0;
    }
}

void CNonlinearAnalysis::ReportRingingDrift()
{
    const RingingDrift r = m_ringing;
    m_ringing = {};
    if (r.worstOf >= m_n)
        return;
    const double tolerance = Solved()[r.worstOf].tolerance;
    const double error = r.worst / tolerance;
    if (!(error > m_feps * m_eps))
        return;
    // The orders' damping tells nothing of the phase, which steps below the
    // minimal step, mostly untested there, may lose entirely: the buck's
    // switch node at the default EPS was 0.577 of its scale off where the
    // damping told 0.397.
    const bool below = r.worstSwing > 0.0;
    const double figure = below ? std::max(error, r.worstSwing / tolerance) : error;
    m_output->WriteWarning(
        "A ringing of " + m_nonlinear->GetVariableName(static_cast<int>(r.worstOf) + 1, 0, -1) + " at " +
        FormatNumber(r.worstW / (2.0 * M_PI)) + " Hz was damped or grown by the orders of the steps beyond EPS = " +
        FormatNumber(m_eps) + ": the values listed may differ from the equations' by up to " + FormatNumber(figure) +
        " of it at t = " + FormatNumber(r.worstAt) + " (relative to its largest value)" +
        (below ? "; steps below the minimal step followed it, and its phase may be lost: raise MIN for steps "
                 "that follow it"
               : ""));
}

void CNonlinearAnalysis::ReportCarriedDrift()
{
    const DriftWorst worst = std::exchange(m_driftWorst, DriftWorst{});
    if (!(worst.share > 1.0) || worst.of >= m_n)
        return;
    // The steps aim lower as it nears EPS, and the ringing's bound leaves it
    // what they carry, both down to a share that holds the cost: what the
    // run's opening or a long ringing carried past that is told here.
    m_output->WriteWarning("The errors of the steps, each within EPS = " + FormatNumber(m_eps) +
                           ", added up all one way: the values listed may differ from the equations' by up to " +
                           FormatNumber(worst.rows * m_eps) + " of " +
                           m_nonlinear->GetVariableName(static_cast<int>(worst.of) + 1, 0, -1) + " at t = " +
                           FormatNumber(worst.at) + " (relative to its largest value): lower EPS for truer values");
}

void CNonlinearAnalysis::NoteGrazingChanges(const StepRun& run, double taken)
{
    // A difference that swings within the band of its threshold between two
    // changes crosses it slowly: its error over its rate moves the instant,
    // and the values the change switches by their slopes' jump times that,
    // for good. A thermostat's sensor, grazing 30 by 1e-4 K, switched later
    // each cycle by errors of 1e-10 of its 30 K, and the heater's extra
    // on-times, all one way, added up over thousands of switchings: T
    // drifted out of phase with the exact one (at EPS 1e-6 1122 times EPS
    // off, silently). Once what the steps' estimates so move the values adds
    // up beyond EPS, their phase is unknown, and they may be off by up to
    // their range between changes.
    GrazingChanges& g = m_grazing;
    // Comparisons of values the time alone fixes change where the sources
    // place them, whatever the steps' errors.
    if (!run.transient || m_sites.empty() || m_sitesOfTheTime || !(taken > 0.0))
        return;
    const double band = GrazingBandOf(m_feps, m_eps);
    // The distances at this point and at the last, and the changes since the
    // last look, as the bound of the step before a crossing and the flips'
    // count read them.
    AcceptedSites& accepted = m_accepted;
    const std::vector<double>& distances = accepted.distances;
    const DbSolvedVariable* x = Solved();
    const double t = Time();
    const std::size_t sites = m_siteReference.size();
    if (g.largest.size() != sites || g.low.size() != m_n || distances.size() != sites ||
        accepted.before.size() != sites || accepted.changed.size() != sites) {
        g = {};
        std::fill(accepted.changed.begin(), accepted.changed.end(), 0);
        g.largest.assign(sites, 0.0);
        g.swing.assign(sites, 0.0);
        g.error.assign(sites, 0.0);
        g.changedAt.assign(sites, t);
        g.low.resize(m_n);
        for (std::size_t j = 0; j < m_n; ++j)
            g.low[j] = x[j].value;
        g.high = g.low;
        g.gathered.assign(m_n, 0.0);
        g.since = t;
        return;
    }
    // The first point past such a change tells its slopes' jump.
    if (g.slopes.size() == m_n && t > g.pendingAt) {
        for (std::size_t j = 0; j < m_n; ++j) {
            g.gathered[j] += std::fabs(x[j].derivative - g.slopes[j]) * g.shift;
            const double figure = std::max(g.gathered[j], g.range[j]) / x[j].tolerance;
            if (g.gathered[j] > m_eps * x[j].tolerance && figure > g.worst) {
                g.worst = figure;
                g.worstAt = g.pendingAt;
                g.worstOf = j;
            }
        }
        g.slopes.clear();
    }
    // Within the band the difference's error at each point, by the steps'
    // estimates of the values' errors, adds up towards the next change.
    bool within = false;
    for (std::size_t s = 0; s < sites; ++s) {
        const double d = std::isfinite(distances[s]) ? std::fabs(distances[s]) : 0.0;
        g.largest[s] = std::max(g.largest[s], d);
        g.swing[s] = std::max(g.swing[s], d);
        within = within || (!(s < m_siteTimeAlone.size() && m_siteTimeAlone[s] != 0) && g.largest[s] > 0.0 &&
                            g.swing[s] <= band * g.largest[s]);
    }
    std::vector<double>& moved = accepted.moved;
    std::vector<double> values;
    const int order = std::clamp(m_statistics->order, 1, HistoryRows - 2);
    if (within && !m_standing.resolving && !run.changeUnjudged && m_statistics->order > 1 &&
        (moved.size() == sites ||
         SiteDistancesAt(t, [&](std::size_t j) { return x[j].value + Of(j)[order + 1]; }, values, moved)) &&
        moved.size() == sites) {
        for (std::size_t s = 0; s < sites; ++s)
            if (std::isfinite(moved[s]) && std::isfinite(distances[s]))
                g.error[s] += std::fabs(moved[s] - distances[s]);
    }
    for (std::size_t j = 0; j < m_n; ++j) {
        g.low[j] = std::min(g.low[j], x[j].value);
        g.high[j] = std::max(g.high[j], x[j].value);
    }
    bool changed = false;
    double shift = 0.0;
    for (std::size_t s = 0; s < sites; ++s) {
        if (std::exchange(accepted.changed[s], 0) == 0)
            continue;
        changed = true;
        const double rate = std::fabs(distances[s] - accepted.before[s]) / taken;
        if (g.swing[s] <= band * g.largest[s] && g.largest[s] > 0.0 && rate > 0.0) {
            shift = std::max(shift, g.error[s] / rate);
            g.apart = g.apart || t - g.changedAt[s] >= GrazingApart * run.hmin;
            if (g.count++ == 0)
                g.first = t;
            if (std::find(g.sites.begin(), g.sites.end(), s) == g.sites.end())
                g.sites.push_back(s);
        }
        g.swing[s] = std::isfinite(distances[s]) ? std::fabs(distances[s]) : 0.0;
        g.error[s] = 0.0;
        g.changedAt[s] = t;
    }
    if (shift > 0.0) {
        g.slopes.resize(m_n);
        g.range.resize(m_n);
        for (std::size_t j = 0; j < m_n; ++j) {
            g.slopes[j] = x[j].derivative;
            g.range[j] = g.high[j] - g.low[j];
        }
        g.shift = std::min(shift, t - g.since);
        g.pendingAt = t;
    }
    if (changed) {
        for (std::size_t j = 0; j < m_n; ++j)
            g.low[j] = x[j].value;
        g.high = g.low;
        g.since = t;
    }
}

void CNonlinearAnalysis::ReportGrazingChanges()
{
    GrazingChanges g = std::exchange(m_grazing, {});
    if (g.carried > g.worst) {
        g.worst = g.carried;
        g.worstAt = g.carriedAt;
        g.worstOf = g.carriedOf;
    }
    if (g.count == 0 || !(g.worst > m_eps) || g.worstOf >= m_n)
        return;
    std::string comparisons = ComparisonsText(g.sites);
    if (comparisons.empty())
        comparisons = "the comparisons of the values";
    comparisons[0] = 'T';
    const bool several = comparisons.rfind("The comparisons ", 0) == 0;
    m_output->WriteWarning(
        comparisons + " changed " + ToDecimal(g.count) + " times, the first at t = " + FormatNumber(g.first) +
        ", after " + (several ? "their differences" : "its difference") +
        " had swung from the threshold by no more than " +
        FormatNumber(GrazingBandOf(m_feps, m_eps)) +
        " of the largest over the run: the instants of "
        "such changes are not resolved at EPS = " +
        FormatNumber(m_eps) + ", and the values they switch may differ from the equations' by up to " +
        FormatNumber(g.worst) + " of " + m_nonlinear->GetVariableName(static_cast<int>(g.worstOf) + 1, 0, -1) +
        " at t = " + FormatNumber(g.worstAt) + " (relative to its largest value): give " +
        (several ? "them" : "it") + " hysteresis, a threshold that moves with its own output");
}

double CNonlinearAnalysis::OscillationFrequency()
{
    // Row i holds the i-th divided difference times the last i distances:
    // x'' and x'''' over the points it reaches back to. An oscillation has
    // x'''' = -w^2 x''; a real mode's have one sign.
    const double second = m_tau[1] * m_tau[2];
    const double fourth = second * m_tau[3] * m_tau[4];
    const DbSolvedVariable* x = Solved();
    double along = 0.0;
    double norm = 0.0;
    for (std::size_t j = 0; j < m_n; ++j) {
        const double* history = Of(j);
        const double scale = 1.0 / x[j].tolerance;
        const double d2 = 2.0 * history[2] / second * scale;
        const double d4 = 24.0 * history[4] / fourth * scale;
        along -= d2 * d4;
        norm += d2 * d2;
    }
    return along > 0.0 && norm > 0.0 ? std::sqrt(along / norm) : 0.0;
}

double CNonlinearAnalysis::OscillationAmplitude(double w, bool listedOnly)
{
    // x''/w^2 and x'''/w^3 are the oscillation's two phases: their norm is
    // its amplitude at any phase. The curvature of a slower motion adds to
    // it, which only shortens the steps.
    // Read at every step once a period agreed: one hypot for the largest,
    // not one for each variable.
    const double second = m_tau[1] * m_tau[2];
    const double third = second * m_tau[3];
    const DbSolvedVariable* x = Solved();
    double largest = 0.0;
    double d2Largest = 0.0;
    double d3Largest = 0.0;
    for (std::size_t j = 0; j < m_n; ++j) {
        if (listedOnly && j < m_listedReads.size() && !m_listedReads[j])
            continue;
        const double* history = Of(j);
        const double scale = 1.0 / x[j].tolerance;
        const double d2 = 2.0 * history[2] / second * scale / (w * w);
        const double d3 = 6.0 * history[3] / third * scale / (w * w * w);
        if (const double squared = d2 * d2 + d3 * d3; squared > largest) {
            largest = squared;
            d2Largest = d2;
            d3Largest = d3;
        }
    }
    return std::hypot(d2Largest, d3Largest);
}

template <int Rows, bool Raised, bool Gather>
void CNonlinearAnalysis::EstimateRows(int rows, double* histories, const DbSolvedVariable* x, std::size_t count,
                                      const HistoryWeights& weights, HistoryWeights& errors)
{
    const int plain = Rows >= 0 ? Rows : rows;
    HistoryWeights error = errors;
    for (std::size_t j = 0; j < count; ++j) {
        double* history = histories + j * HistoryRows;
        const double scale = 1.0 / x[j].tolerance;
        if constexpr (Raised) {
            const auto u = static_cast<std::size_t>(plain) + 1;
            const double e = history[u + 1] - weights[u] * history[u];
            history[u] = history[u + 1];
            history[u + 1] = e;
            if constexpr (Gather)
                error[u] = std::max(error[u], std::fabs(e) * scale);
        }
        // Row 0 becomes the new solution; its error is never used.
#pragma GCC unroll 8
        for (int i = plain; i > 0; --i) {
            const auto u = static_cast<std::size_t>(i);
            history[u] = weights[u] * history[u] + history[u + 1];
            if constexpr (Gather)
                error[u] = std::max(error[u], std::fabs(history[u + 1]) * scale);
        }
        history[0] = weights[0] * history[0] + history[1];
    }
    errors = error;
}

void CNonlinearAnalysis::StepPolynomialWeights(double reach, HistoryWeights& betas, HistoryWeights& slopes) const
{
    DifferenceWeights(m_polynomial.order - 1, reach, betas, slopes);
}

double CNonlinearAnalysis::DifferenceWeights(int k, double reach, HistoryWeights& betas, HistoryWeights& slopes) const
{
    double b = 1.0;
    double d = 0.0;
    for (int i = 0; i < k; ++i) {
        const auto u = static_cast<std::size_t>(i);
        const double r = m_tau[u] + reach;
        d = (r * d + b) / m_tau[u + 1];
        b = b * r / m_tau[u + 1];
        betas[u] = b;
        slopes[u] = d;
    }
    return b;
}

double CNonlinearAnalysis::LeadingCoefficient(int k, double h) const
{
    double alpha = 0.0;
    for (int i = 0; i < k; ++i)
        alpha += 1.0 / (h + m_tau[static_cast<std::size_t>(i)]);
    return alpha;
}

void CNonlinearAnalysis::PrepareStepPolynomial(double h, const std::vector<DbSolvedVariable>& accepted)
{
    PreparePolynomialOf(h, accepted.data(), nullptr);
}

void CNonlinearAnalysis::SetStepPolynomialValues(double reach) { SetPolynomialValuesOf(reach, nullptr); }

namespace {

// Each variable of only (or each of all) in turn.
template <typename Body>
void ForEachVariable(std::size_t n, const std::vector<int32_t>* only, Body body)
{
    if (only) {
        for (const int32_t j : *only)
            body(static_cast<std::size_t>(j));
    } else {
        for (std::size_t j = 0; j < n; ++j)
            body(j);
    }
}

}  // namespace

void CNonlinearAnalysis::PreparePolynomialOf(double h, const DbSolvedVariable* accepted,
                                             const std::vector<int32_t>* only)
{
    // The step's own polynomial, of its order, through its end and the
    // points before it: the prediction's from the last accepted point, and
    // the correction the step found, carried by a factor that is 0 at each
    // earlier point and 1 at the end.
    // Of degree m through the step's end and the m - 1 points before it, none
    // of them before a jump the steps took: across a jump no polynomial
    // holds, and the rows are the line between the step's ends.
    m_polynomial.order = std::clamp(std::min(m_statistics->order, m_pointsSinceJump), 1, HistoryRows - 2);
    m_polynomial.step = h;
    HistoryWeights betas{};
    HistoryWeights slopes{};
    StepPolynomialWeights(h, betas, slopes);
    m_polynomial.corrections.resize(m_n);
    const auto rows = static_cast<std::size_t>(m_polynomial.order - 1);
    ForEachVariable(m_n, only, [&](std::size_t j) {
        const double* history = Of(j);
        double value = history[0];
        for (std::size_t i = 0; i < rows; ++i)
            value += betas[i] * history[i + 1];
        m_polynomial.corrections[j] = accepted[j].value - value;
    });
}

void CNonlinearAnalysis::SetPolynomialValuesOf(double reach, const std::vector<int32_t>* only)
{
    const int m = m_polynomial.order;
    const double h = m_polynomial.step;
    double share = 1.0;
    double rate = 0.0;
    // The slope of the share at the step's start, where the rate is infinite.
    double start = 1.0 / h;
    for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i) {
        share *= (reach + m_tau[i]) / (h + m_tau[i]);
        rate += 1.0 / (reach + m_tau[i]);
        if (i > 0)
            start *= m_tau[i] / (h + m_tau[i]);
    }
    const double carried = reach > 0.0 ? share * rate : start;
    HistoryWeights betas{};
    HistoryWeights slopes{};
    StepPolynomialWeights(reach, betas, slopes);
    DbSolvedVariable* x = Solved();
    const auto rows = static_cast<std::size_t>(m - 1);
    ForEachVariable(m_n, only, [&](std::size_t j) {
        const double* history = Of(j);
        double value = history[0];
        double slope = 0.0;
        for (std::size_t i = 0; i < rows; ++i) {
            value += betas[i] * history[i + 1];
            slope += slopes[i] * history[i + 1];
        }
        const double correction = m_polynomial.corrections[j];
        x[j].value = value + share * correction;
        x[j].derivative = slope + carried * correction;
    });
}

bool CNonlinearAnalysis::ListPrintPointsWithin(double from, bool fromHalves,
                                               const std::vector<DesiredVariable>& desired)
{
    double& t = Time();
    const double at = t;
    ListedRows& rows = m_rows;
    // A row forms only what its values read: those solved variables from
    // the polynomial and those parameters at them. Where that is not known,
    // where a row's values meet a substitute or a failure, or where the
    // step's ends were found with a substitute (which the check of a row's
    // values then looks for), the row is formed whole, as is the accepted
    // point again after the rows.
    const bool plain = !m_nonlinear->SubstitutedSinceLastPass();
    const bool plainEnds = plain && rows.previousPlain;
    rows.previousPlain = plain;
    // A print point equal to the step's end within rounding is its own.
    const double within = at - std::fabs(at) * 1e-14;
    double p = m_output->NextPrintPoint();
    if (!(p > from && p < within))
        return true;
    // A step from a start or across a jump (a change of a comparison, a
    // source's step) has only the line between its ends, and its start may
    // hold the values before the jump; so may the next one's, where the
    // first step past a change ended with the comparisons' old values: the
    // rows of both are solved, each on its own, so that a value that jumps
    // is listed on one side of it. Under the debugger, whose iterations
    // are the steps', they stay the line.
    const bool fromChange = m_pointsSinceJump <= 1 && !Connected();
    // What the quarters added to an end is that end's alone.
    if (!fromHalves)
        m_rowThird.clear();
    // The second step past a source's corner or a comparison's change is of
    // the second order, and a row of it solved by one backward Euler step
    // from its start errs by the first order's term: its halves remove it,
    // as the step's order does (a slow RC's rows just past a fall, 12 times
    // EPS off; a comparator's RC, 8.8 times, past the triangle's corner).
    const bool secondOrder = m_statistics->order > 1;
    const bool partial =
        !fromChange && plainEnds && m_nonlinear->ListedValuesRead(desired, rows.variables, rows.parameters);
    DbSolvedVariable* x = Solved();
    std::vector<DbSolvedVariable>& accepted = rows.accepted;
    if (partial) {
        accepted.resize(rows.variables.size());
        for (std::size_t k = 0; k < rows.variables.size(); ++k)
            accepted[k] = x[rows.variables[k]];
        m_nonlinear->KeepParameterValues(rows.parameters, rows.parameterValues);
        PreparePolynomialOf(at - from, x, &rows.variables);
    } else {
        accepted.assign(x, x + m_n);
        PreparePolynomialOf(at - from, x, nullptr);
    }
    // The values the time alone fixes that the rows read, and the range
    // between the step's ends: no step's test holds such a value's
    // polynomial between the points, and a row where it leaves that range
    // (a sine's peak) is solved whole, on the equations
    // (SettleRowOnEquations).
    std::vector<std::size_t> fixedByTime;
    std::vector<std::pair<double, double>> ends;
    for (std::size_t j = 0; j < m_n && j < m_timeAlone.size(); ++j) {
        if (m_timeAlone[j] && (j >= m_listedReads.size() || m_listedReads[j])) {
            fixedByTime.push_back(j);
            ends.push_back(std::minmax(Of(j)[0], x[j].value));
        }
    }
    // Where the equations that fix them are known apart, every row solves
    // them there, at the cost of those equations alone: a sine's node is the
    // sine's value at the row, wherever the polynomial leaves it. So are the
    // values that follow from them and the states, with the states on the
    // polynomial, where no comparison reads a value the steps solve, which
    // could change within the step what its equations held (a divider's
    // node between a sine and a capacitor).
    const bool throughStates = m_sitesOfTimeAlone;
    const bool timeAloneSolved = (!fixedByTime.empty() || throughStates) &&
                                 PrepareTimeAloneRows(partial ? &rows.variables : nullptr, throughStates);
    if (timeAloneSolved && partial && throughStates)
        TakeHeldIntoRows(at - from);
    const double limit = m_feps * m_eps;
    const auto beyondEnds = [&] {
        for (std::size_t k = 0; k < fixedByTime.size(); ++k) {
            const DbSolvedVariable& v = x[fixedByTime[k]];
            if (v.value < ends[k].first - limit * v.tolerance || v.value > ends[k].second + limit * v.tolerance)
                return true;
        }
        return false;
    };
    // Whether every variable holds a row's value, and the parameters all
    // hold a row's.
    bool whole = !partial;
    const auto makeWhole = [&] {
        if (whole)
            return;
        if (timeAloneSolved)
            RestoreTimeAloneRows();
        // The variables not read still hold the accepted values.
        std::vector<DbSolvedVariable> all(x, x + m_n);
        for (std::size_t k = 0; k < rows.variables.size(); ++k)
            all[static_cast<std::size_t>(rows.variables[k])] = accepted[k];
        accepted = std::move(all);
        PreparePolynomialOf(at - from, accepted.data(), nullptr);
        whole = true;
    };
    // A row's values (those of only, or all) on the step's polynomial, bent
    // through the middle of a step whose end came from its halves.
    const auto onPolynomial = [&](const std::vector<int32_t>* only) {
        SetPolynomialValuesOf(p - from, only);
        if (fromHalves)
            BendRowThroughMiddle(p - from, at - from, only);
    };
    try {
        while (p > from && p < within) {
            t = p;
            bool listed = false;
            if (!whole) {
                onPolynomial(&rows.variables);
                // What a failed attempt reported is the whole row's to say.
                const CHeldMessages held(m_output);
                listed = !beyondEnds() && (!timeAloneSolved || m_nonlinear->SolveTimeAloneValues(limit)) &&
                         m_nonlinear->EvaluateListedParameters(rows.parameters);
            }
            if (listed) {
                // No substitute in what the row reads: nothing to judge.
                m_output->WritePointFromInterface(true, *m_nonlinear, desired, true, false);
            } else if (fromChange && SolveRowPastChange(from, p, fromHalves || secondOrder)) {
                m_output->WritePointFromInterface(true, *m_nonlinear, desired);
            } else {
                makeWhole();
                onPolynomial(nullptr);
                const bool beyond = beyondEnds();
                if (timeAloneSolved) {
                    const CHeldMessages held(m_output);
                    m_nonlinear->SolveTimeAloneValues(limit);
                }
                // Where the values between cannot be evaluated, the rows left
                // are interpolated from the step's ends as before.
                if (!m_nonlinear->EvaluateParameters() || (beyond && !SettleRowOnEquations()))
                    break;
                m_output->WritePointFromInterface(true, *m_nonlinear, desired);
            }
            const double next = m_output->NextPrintPoint();
            if (!(next > p))
                break;
            p = next;
        }
    } catch (const math_error&) {
    }
    t = at;
    if (!whole) {
        for (std::size_t k = 0; k < rows.variables.size(); ++k)
            x[rows.variables[k]] = accepted[k];
        m_nonlinear->RestoreParameterValues(rows.parameters, rows.parameterValues);
        if (timeAloneSolved)
            RestoreTimeAloneRows();
        return true;
    }
    std::copy(accepted.begin(), accepted.end(), x);
    return m_nonlinear->EvaluateParameters();
}

bool CNonlinearAnalysis::PrepareTimeAloneRows(const std::vector<int32_t>* variables, bool throughStates)
{
    ListedRows& rows = m_rows;
    std::vector<int32_t> listed;
    if (!variables) {
        for (std::size_t j = 0; j < m_n && j < m_listedReads.size(); ++j)
            if (m_listedReads[j])
                listed.push_back(static_cast<int32_t>(j));
        variables = &listed;
    }
    if (!m_nonlinear->TimeAloneValuesRead(*variables, rows.timeAlone, rows.timeAloneParameters,
                                          throughStates ? &rows.held : nullptr))
        return false;
    if (!throughStates)
        rows.held.clear();
    const DbSolvedVariable* x = Solved();
    rows.timeAloneValues.resize(rows.timeAlone.size());
    for (std::size_t k = 0; k < rows.timeAlone.size(); ++k)
        rows.timeAloneValues[k] = x[rows.timeAlone[k]].value;
    m_nonlinear->KeepParameterValues(rows.timeAloneParameters, rows.timeAloneParameterValues);
    return true;
}

void CNonlinearAnalysis::TakeHeldIntoRows(double h)
{
    // The states those equations read, which a row that forms only what the
    // listing reads would otherwise leave at the step's end.
    ListedRows& rows = m_rows;
    // Both ascending.
    std::vector<int32_t>& added = rows.heldAdded;
    added.clear();
    auto read = rows.variables.begin();
    for (const int32_t j : rows.held) {
        read = std::lower_bound(read, rows.variables.end(), j);
        if (read == rows.variables.end() || *read != j)
            added.push_back(j);
    }
    if (added.empty())
        return;
    const DbSolvedVariable* x = Solved();
    for (const int32_t j : added) {
        rows.variables.push_back(j);
        rows.accepted.push_back(x[j]);
    }
    PreparePolynomialOf(h, x, &added);
}

void CNonlinearAnalysis::RestoreTimeAloneRows()
{
    const ListedRows& rows = m_rows;
    DbSolvedVariable* x = Solved();
    for (std::size_t k = 0; k < rows.timeAlone.size(); ++k)
        x[rows.timeAlone[k]].value = rows.timeAloneValues[k];
    m_nonlinear->RestoreParameterValues(rows.timeAloneParameters, rows.timeAloneParameterValues);
}

void CNonlinearAnalysis::BendRowThroughMiddle(double reach, double h, const std::vector<int32_t>* only)
{
    if (m_rowBend.size() != m_n || m_polynomial.order != 1 || !(h > 0.0))
        return;
    const double s = reach / h;
    DbSolvedVariable* x = Solved();
    ForEachVariable(m_n, only, [&](std::size_t j) {
        x[j].value += 4.0 * s * (1.0 - s) * m_rowBend[j];
        x[j].derivative += 4.0 * (1.0 - 2.0 * s) / h * m_rowBend[j];
    });
}

bool CNonlinearAnalysis::SettleRowOnEquations()
{
    // The step's polynomial follows the states as the error test holds
    // them, but between the step's points it is no solution of the other
    // equations: a sine source's node, interpolated over a tenth of its
    // period, was listed above the sine's peak. The states stay where the
    // polynomial puts them (their derivatives weigh so much that the
    // iteration moves them by a millionth of what a step would), and the
    // values that follow from them and the time are solved there.
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> polynomial(x, x + m_n);
    const int status = SolveRowAside([&](int maxit) {
        m_nonlinear->GetAuxValueRef() *= HeldStateWeight;
        return SolveStep(false, m_eps, maxit, -1);
    });
    // Rows the polynomial already puts on the equations, within what EPS
    // allows, stay as they were. So do those where a state moved more than
    // its weight leaves a step's correction: one an equation without its
    // derivative fixes (a capacitor on a source's node), whose derivative
    // the move would then throw far.
    const double limit = m_feps * m_eps;
    bool moved = false;
    bool held = status == ssConverged;
    for (std::size_t j = 0; j < m_n && held; ++j) {
        const double move = std::fabs(x[j].value - polynomial[j].value);
        if (j < m_states.size() && m_states[j])
            held = move <= limit * polynomial[j].tolerance / HeldStateWeight;
        else
            moved = moved || move > limit * polynomial[j].tolerance;
    }
    if (!held || !moved) {
        std::copy(polynomial.begin(), polynomial.end(), x);
        return m_nonlinear->EvaluateParameters();
    }
    // The derivatives stay the polynomial's: a value the iteration moved
    // took its move times the weight into its derivative, and the outputs
    // of blocks that read derivatives took that in turn.
    for (std::size_t j = 0; j < m_n; ++j)
        x[j].derivative = polynomial[j].derivative;
    for (const int j : m_nonlinear->DerivativeBlockOutputs())
        if (j >= 0 && static_cast<std::size_t>(j) < m_n)
            x[j] = polynomial[static_cast<std::size_t>(j)];
    return m_nonlinear->EvaluateParameters();
}

int CNonlinearAnalysis::SolveRowAside(const std::function<int(int)>& solve)
{
    // Everything the solution moves besides the values, put back after.
    const TrialState kept = KeepTrialState();
    const bool listIterations = m_listIterations;
    const bool stoppedEarly = m_stoppedEarly;
    int status = ssEvaluationFailed;
    {
        // What a row's solution reports is no part of the run.
        const CHeldMessages held(m_output);
        m_deferSingular = true;
        m_listIterations = false;
        try {
            status = solve(SaturateToInt32(m_nonlinear->GetControlParameter(cpMaxIt)));
        } catch (const math_error&) {
            status = ssEvaluationFailed;
        }
    }
    // A row is no step: the run's statistics count none of its work.
    RestoreTrialState(kept);
    m_listIterations = listIterations;
    m_stoppedEarly = stoppedEarly;
    return status;
}

bool CNonlinearAnalysis::SolveRowPastChange(double from, double at, bool fromHalves)
{
    return SolveRowAside([&](int maxit) {
               // The step itself is of the first order from its start: on the
               // line to its end the derivatives are already those of a
               // backward Euler step to the row.
               SetPolynomialValuesOf(at - from, nullptr);
               m_nonlinear->GetAuxValueRef() = 1.0 / (at - from);
               const int status = SolveStep(false, m_eps, maxit, -1);
               return status == ssConverged && fromHalves && !ExtrapolateRow(from, at, maxit) ? ssEvaluationFailed
                                                                                               : status;
           }) == ssConverged;
}

bool CNonlinearAnalysis::ExtrapolateRow(double from, double at, int maxit)
{
    // The step's end was taken from its halves: a row within it solved by a
    // single backward Euler step from its start would err by the first
    // order's term the end no longer has (a slow RC's row on a pulse's edge,
    // 87 times EPS off). The row's own halves remove it as the step's did.
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> whole(x, x + m_n);
    double& t = Time();
    double& aux = m_nonlinear->GetAuxValueRef();
    for (std::size_t j = 0; j < m_n; ++j)
        x[j].value = Of(j)[0];
    bool found = true;
    for (int half = 1; half <= 2 && found; ++half) {
        for (std::size_t j = 0; j < m_n; ++j)
            x[j].derivative = 0.0;
        t = half < 2 ? from + 0.5 * (at - from) : at;
        aux = 2.0 / (at - from);
        found = SolveStep(false, m_eps, maxit, -1) == ssConverged;
    }
    t = at;
    // Halves a tenth of the values apart from the whole tell of a switch
    // within the row's reach: the whole stays.
    for (std::size_t j = 0; j < m_n && found; ++j) {
        const double scale = std::max({std::fabs(Of(j)[0]), std::fabs(whole[j].value), m_stepTolerances[j]});
        found = std::fabs(x[j].value - whole[j].value) <= JumpShare * scale;
    }
    // Where the step's end took the quarters too, the row takes what their
    // removal added there by the cube of its reach, the order of the term
    // it removes: by halves alone the rows of a 100 us step up an RC's
    // charge fell 0.4 times EPS from the step's end just before it.
    const double h = m_polynomial.step;
    const double s = h > 0.0 ? (at - from) / h : 0.0;
    const bool third = m_rowThird.size() == m_n;
    for (std::size_t j = 0; j < m_n; ++j) {
        const DbSolvedVariable halves = x[j];
        x[j] = whole[j];
        if (found) {
            x[j].value = 2.0 * halves.value - whole[j].value;
            x[j].derivative = 2.0 * halves.derivative - whole[j].derivative;
            if (third) {
                x[j].value += s * s * s * m_rowThird[j];
                x[j].derivative += 3.0 * s * s / h * m_rowThird[j];
            }
        }
    }
    return m_nonlinear->EvaluateParameters();
}

CNonlinearAnalysis::TrialState CNonlinearAnalysis::KeepTrialState() const
{
    return {.alpha = m_nonlinear->GetAuxValueRef(),
            .statistics = *m_statistics,
            .clampedAtEnd = m_clampedAtEnd,
            .clampedAtStart = m_clampedAtStart,
            .deferSingular = m_deferSingular,
            .singularStructural = m_singularStructural,
            .standing = m_standing};
}

void CNonlinearAnalysis::RestoreTrialState(const TrialState& kept)
{
    m_nonlinear->GetAuxValueRef() = kept.alpha;
    *m_statistics = kept.statistics;
    m_clampedAtEnd = kept.clampedAtEnd;
    m_clampedAtStart = kept.clampedAtStart;
    m_deferSingular = kept.deferSingular;
    m_singularStructural = kept.singularStructural;
    m_standing = kept.standing;
}

bool CNonlinearAnalysis::SitesDiffer(const std::vector<double>& values) const
{
    for (std::size_t s = 0; s < values.size(); ++s)
        if (values[s] != m_siteReference[s] && !std::isnan(values[s]) && !std::isnan(m_siteReference[s]))
            return true;
    return false;
}

bool CNonlinearAnalysis::ReadSitesAt(double from, double when, int predictedOrder, std::vector<double>& values,
                                     std::vector<double>& distances)
{
    if (predictedOrder > 0 && when > from) {
        m_statistics->step = when - from;
        double beta = 1.0;
        Predict(true, predictedOrder, beta);
    } else if (predictedOrder > 0) {
        DbSolvedVariable* x = Solved();
        for (std::size_t j = 0; j < m_n; ++j)
            x[j].value = Of(j)[0];
    } else {
        SetStepPolynomialValues(when - from);
    }
    Time() = when;
    SolveSiteValuesOfTimeAlone();
    if (!m_nonlinear->EvaluateParameters())
        return false;
    m_nonlinear->GetSteppedSiteValues(m_sites, values, distances);
    return true;
}

void CNonlinearAnalysis::SolveSiteValuesOfTimeAlone()
{
    // A sine compared with a triangle is curved where its step's line is
    // not: by the line each retake ended past the true crossing, 1.7e-8 s
    // of a 1 ms step at the last, until the retakes ran out.
    if (m_siteSolveAsked.empty())
        return;
    if (m_nonlinear->TimeAloneValuesRead(m_siteSolveAsked, m_siteSolveFixed, m_siteSolveParameters, nullptr))
        m_nonlinear->SolveTimeAloneValues(m_feps * m_eps);
}

CNonlinearAnalysis::Location CNonlinearAnalysis::LocateChange(double from, double end, int predictedOrder,
                                                              double& at)
{
    // The values at the end are those just read.
    const std::vector<double> endValues = m_siteValues;
    const std::vector<double> endDistances = m_siteDistances;
    // A change closer than this to the step's end is where the step ends.
    const double resolution = std::max(SiteResolution * (end - from),
                                       4.0 * (std::nextafter(std::fabs(end), HUGE_VAL) - std::fabs(end)));
    Location result = Location::Failed;
    double a = from;
    // What an evaluation between the step's ends reports is no part of the
    // run.
    const CHeldMessages held(m_output);
    try {
        std::vector<double> values;
        std::vector<double> distances;
        if (!ReadSitesAt(from, from, predictedOrder, values, distances))
            return Location::Failed;
        // An event's point, which no step accepted, may have moved a site
        // already. A step that ended at a change holds the values just before
        // it, and counts as past it.
        // A step that started just past a change compares with the values
        // past it, though its start still reads those before: a pulse
        // narrower than the step, one crossing at its start and the other
        // within, otherwise ends as it started (a sine's foot grazing a
        // triangle's corner lost such 0.3 us pulses, each 2 times EPS of
        // the RC after it).
        for (std::size_t s = 0; s < values.size() && !m_sitesPastStart && !m_locatingPast; ++s)
            if (!std::isnan(values[s]))
                m_siteReference[s] = values[s];
        if (!SitesDiffer(endValues))
            return Location::Unchanged;
        // The distances of the site that changes first by their secants lead
        // the search; the values decide it.
        double b = end;
        std::size_t lead = values.size();
        double first = end;
        for (std::size_t s = 0; s < values.size(); ++s) {
            const double da = distances[s];
            const double db = endDistances[s];
            if (!(endValues[s] != m_siteReference[s] && da * db < 0.0))
                continue;
            const double root = from + (end - from) * (da / (da - db));
            if (lead == values.size() || root < first) {
                first = root;
                lead = s;
            }
        }
        const bool led = lead < values.size();
        double da = led ? distances[lead] : 0.0;
        double db = led ? endDistances[lead] : 0.0;
        int side = 0;
        m_siteAfter = endValues;
        result = Location::Found;
        for (int n = 0; n < SiteSearchLimit && b - a > resolution; ++n) {
            double tau = 0.5 * (a + b);
            if (led && da * db < 0.0)
                tau = a + (b - a) * (da / (da - db));
            // Each trial moves a bound by half the resolution at least: a
            // root at a bound is then closed in at once.
            tau = std::clamp(tau, a + 0.5 * resolution, b - 0.5 * resolution);
            if (!(tau > a && tau < b))
                tau = 0.5 * (a + b);
            if (!ReadSitesAt(from, tau, predictedOrder, values, distances))
                return Location::Failed;
            const double d = led ? distances[lead] : 0.0;
            if (SitesDiffer(values)) {
                b = tau;
                db = d;
                m_siteAfter = values;
                // Illinois: the bound kept twice counts half.
                if (side > 0)
                    da *= 0.5;
                side = 1;
            } else {
                a = tau;
                da = d;
                if (side < 0)
                    db *= 0.5;
                side = -1;
            }
        }
    } catch (const math_error&) {
        return Location::Failed;
    }
    at = a;
    return result;
}

bool CNonlinearAnalysis::ChangeAhead(double from, int q, double hfloor, double& at, bool& searched)
{
    searched = false;
    // The first step past a change predicts no other: its prediction holds
    // the values just before the change.
    if (m_sitesPastStart)
        return false;
    {
        const CHeldMessages held(m_output);
        m_nonlinear->GetSteppedSiteValues(m_sites, m_siteValues, m_siteDistances);
    }
    if (!SitesDiffer(m_siteValues))
        return false;
    double& t = Time();
    const double end = t;
    const double h = m_statistics->step;
    double a = from;
    searched = true;
    const bool found = LocateChange(from, end, q, a) == Location::Found && a - from > hfloor;
    t = found ? a : end;
    m_statistics->step = found ? a - from : h;
    at = t;
    return found;
}

CNonlinearAnalysis::SiteChange CNonlinearAnalysis::WatchSites(double from, double hfloor, bool endsAtChange,
                                                              bool mayRetake, bool readAhead, double& at)
{
    // A step taken again still starts where the one before it ended.
    const bool past = m_sitesPastStart;
    m_sitesPastStart = false;
    m_locatingPast = past && m_sitesOfTheTime;
    const SiteChange change = WatchSiteValues(from, hfloor, endsAtChange, mayRetake, readAhead, at);
    m_locatingPast = false;
    if (change == SiteChange::Retake)
        m_sitesPastStart = past;
    return change;
}

CNonlinearAnalysis::SiteChange CNonlinearAnalysis::WatchSiteValues(double from, double hfloor, bool endsAtChange,
                                                                   bool mayRetake, bool readAhead, double& at)
{
    // Sites of the time alone have the values the prediction read, and
    // before a change found there their values at the start.
    const bool known = readAhead && m_sitesOfTimeAlone;
    if (!known) {
        const CHeldMessages held(m_output);
        m_nonlinear->GetSteppedSiteValues(m_sites, m_siteValues, m_siteDistances);
    }
    if ((known && endsAtChange) || !SitesDiffer(m_siteValues)) {
        if (endsAtChange && !known && mayRetake && !m_siteSolveAsked.empty() &&
            ChangesBackAtMiddle(from, hfloor, at))
            return SiteChange::Retake;
        // A step cut where a prediction or an earlier polynomial put the
        // change may end short of where its own values change: the change
        // is still ahead, and the step is an ordinary one.
        std::vector<double> located;
        double ahead = 0.0;
        if (endsAtChange && !known && !ReachesChange(from, located, ahead)) {
            m_siteReference.swap(m_siteValues);
            return SiteChange::None;
        }
        // A change the prediction put short of where the solved values reach
        // it stands located within EPS of the step, yet such instants err
        // the same way at every change of a latch, for good in its phase (a
        // latch of 2 / 3 V, its sets each 7.8e-11 s early, was 3.3 times EPS
        // off over 200 ms at 1E-5): once their errors add up past the
        // crossing's whole share, the step is taken again to the solved
        // line's crossing while retakes are left.
        if (endsAtChange && !known && mayRetake && ahead > 0.0) {
            at = Time() + ahead;
            return SiteChange::Retake;
        }
        if (endsAtChange && !known)
            for (std::size_t s = 0; s < located.size() && s < m_crossings.size(); ++s)
                m_crossings[s].located += located[s];
        if (!endsAtChange) {
            if (mayRetake && !known && (ChangesPastThreshold(from, hfloor, at) || ChangesBackWithin(from, hfloor, at)))
                return SiteChange::Retake;
            m_siteReference.swap(m_siteValues);
            return SiteChange::None;
        }
        m_siteReference = m_siteAfter;
        m_sitesPastStart = true;
        return SiteChange::Restart;
    }
    const std::vector<double> endValues = m_siteValues;
    if (!mayRetake) {
        m_siteReference = endValues;
        return SiteChange::Unlocated;
    }
    double& t = Time();
    const double end = t;
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> accepted(x, x + m_n);
    PrepareStepPolynomial(end - from, accepted);
    double a = from;
    Location location = LocateChange(from, end, 0, a);
    std::copy(accepted.begin(), accepted.end(), x);
    t = end;
    if (!m_nonlinear->EvaluateParameters())
        location = Location::Failed;
    if (location == Location::Unchanged) {
        m_siteReference = endValues;
        return SiteChange::None;
    }
    // A change at the step's start, within rounding, with the step's formula
    // reaching back across it: the previous step ended at the change without
    // telling, and this one spreads its jump (a comparator of a triangle
    // whose instants fell on the steps' ends added 8.3e-4 V to an RC at each
    // such change). It is taken again, started afresh there.
    if (location == Location::Found && a - from <= hfloor && m_pointsSinceJump > 0) {
        m_siteReference = m_siteAfter;
        return SiteChange::RestartAtStart;
    }
    // A change at the step's start of one started afresh there, or one that
    // could not be located: the step stands as it was taken. Only the first
    // is smooth within.
    if (location == Location::Failed || a - from <= hfloor) {
        m_siteReference = endValues;
        return location == Location::Failed ? SiteChange::Restart : SiteChange::StartedAtChange;
    }
    at = a;
    return SiteChange::Retake;
}

void CNonlinearAnalysis::RestartPastChangeAtStart(StepRun& run, const StepAttempt& step)
{
    RestoreStepTolerances();
    Time() = step.from;
    DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n; ++j)
        x[j].value = Of(j)[0];
    StartIntegration(run.hmin);
    m_sitesPastStart = true;
    ++run.siteRetakes;
    ++m_statistics->rejected;
}

bool CNonlinearAnalysis::ChangesPastThreshold(double from, double hfloor, double& at)
{
    // A comparison of values the time alone fixes that sits on its
    // threshold where the step starts (a sine's foot and a triangle's at
    // the run's start) reads there neither side: a pulse from the start
    // that ends within the step leaves both ends alike (a 36 ns one put an
    // RC 6.5 times EPS off). The values just past the start are those the
    // step is compared with.
    if (m_siteSolveAsked.empty())
        return false;
    const bool noted = m_turns.at == from && m_turns.second.size() == m_sites.size();
    if (noted && std::none_of(m_turns.second.begin(), m_turns.second.end(), [](double d) { return d == 0.0; }))
        return false;
    const double end = Time();
    const std::vector<double> reference = m_siteReference;
    double a = from;
    const auto search = [&] {
        std::vector<double> values;
        std::vector<double> distances;
        const double past = from + std::max(SiteResolution * (end - from),
                                            4.0 * (std::nextafter(std::fabs(end), HUGE_VAL) - std::fabs(end)));
        if (!ReadSitesAt(from, from, 0, values, distances))
            return Location::Failed;
        if (std::none_of(distances.begin(), distances.end(), [](double d) { return d == 0.0; }))
            return Location::Unchanged;
        if (!ReadSitesAt(from, past, 0, values, distances))
            return Location::Failed;
        if (!SitesDiffer(values))
            return Location::Unchanged;
        m_siteReference = values;
        const bool locating = m_locatingPast;
        m_locatingPast = true;
        const Location location = LocateChange(from, end, 0, a);
        m_locatingPast = locating;
        return location;
    };
    Location location = Location::Unchanged;
    if (SearchWithinStep(from, search, location) && location == Location::Found && a - from > hfloor) {
        at = a;
        return true;
    }
    m_siteReference = reference;
    return false;
}

bool CNonlinearAnalysis::SearchWithinStep(double from, const std::function<Location()>& search, Location& location)
{
    const double end = Time();
    const std::vector<double> endValues = m_siteValues;
    const std::vector<double> endDistances = m_siteDistances;
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> accepted(x, x + m_n);
    PrepareStepPolynomial(end - from, accepted);
    {
        const CHeldMessages held(m_output);
        try {
            location = search();
        } catch (const math_error&) {
            location = Location::Failed;
        }
    }
    std::copy(accepted.begin(), accepted.end(), x);
    Time() = end;
    const bool evaluated = m_nonlinear->EvaluateParameters();
    m_siteValues = endValues;
    m_siteDistances = endDistances;
    return evaluated;
}

bool CNonlinearAnalysis::ChangesBackAtMiddle(double from, double hfloor, double& at)
{
    // Values the time alone fixes are known exactly within the step: the
    // parabola through their differences at its ends and middle tells of a
    // pulse its ends cannot show (a sine's foot dipping
    // below a triangle just before its corner, a 65 ns pulse, left an RC
    // 4.7 times EPS off at 1e-6).
    const double end = Time();
    const std::vector<double> endDistances = m_siteDistances;
    if (m_turns.at != from || m_turns.second.size() != endDistances.size())
        return false;
    double a = from;
    const auto search = [&] {
        std::vector<double> values;
        std::vector<double> distances;
        const double mid = 0.5 * (from + end);
        if (!ReadSitesAt(from, mid, 0, values, distances))
            return Location::Failed;
        if (SitesDiffer(values)) {
            m_siteValues = values;
            m_siteDistances = distances;
            return LocateChange(from, mid, 0, a);
        }
        double turn = HUGE_VAL;
        for (std::size_t s = 0; s < distances.size(); ++s) {
            const double a0 = m_turns.second[s];
            const double a1 = distances[s];
            const double a2 = endDistances[s];
            if (!std::isfinite(a0) || !std::isfinite(a1) || !std::isfinite(a2) || !(a0 * a1 > 0.0))
                continue;
            // The parabola a0 + b u + c u^2 over u = (t - from) / (end - from).
            const double c = 2.0 * (a2 - 2.0 * a1 + a0);
            const double b = a2 - a0 - c;
            if (!(c != 0.0))
                continue;
            const double u = -b / (2.0 * c);
            const double value = a0 + u * (b + c * u);
            if (u > 0.0 && u < 1.0 && value * a1 <= 0.0)
                turn = std::min(turn, from + u * (end - from));
        }
        if (!(turn < end && ReadSitesAt(from, turn, 0, values, distances) && SitesDiffer(values)))
            return Location::Unchanged;
        m_siteValues = values;
        m_siteDistances = distances;
        return LocateChange(from, turn, 0, a);
    };
    Location location = Location::Unchanged;
    if (SearchWithinStep(from, search, location) && location == Location::Found && a - from > hfloor) {
        at = a;
        return true;
    }
    return false;
}

bool CNonlinearAnalysis::ChangesBackWithin(double from, double hfloor, double& at)
{
    // A comparison whose difference turns within a step may cross and cross
    // back before its end: both ends agree, and the pulse between is lost
    // (a sine grazing a triangle's foot left a comparator's 0.17 us pulse
    // out, and the RC after it 74 times EPS off for good). The parabola
    // through the differences at the last two points and the step's end
    // tells where one turns towards zero; the values there decide, and
    // parabolas through what they tell close in on the turn.
    const double end = Time();
    const std::vector<double>& d = m_siteDistances;
    if (m_turns.at != from || !(m_turns.before < from) || m_turns.first.size() != d.size() ||
        m_turns.second.size() != d.size())
        return false;
    // The vertex of the parabola through three points, where it lies
    // between the outer two; NaN otherwise.
    const auto vertex = [](double t0, double a0, double t1, double a1, double t2, double a2, double& value) {
        const double slope = (a2 - a1) / (t2 - t1);
        const double curvature = (slope - (a1 - a0) / (t1 - t0)) / (t2 - t0);
        if (!(curvature != 0.0))
            return std::nan("");
        const double t = 0.5 * (t1 + t2) - slope / (2.0 * curvature);
        value = a1 + slope * (t - t1) + curvature * (t - t1) * (t - t2);
        return t > t0 && t < t2 ? t : std::nan("");
    };
    std::size_t lead = d.size();
    double turn = HUGE_VAL;
    for (std::size_t s = 0; s < d.size(); ++s) {
        const double a1 = m_turns.second[s];
        const double a2 = d[s];
        if (!std::isfinite(m_turns.first[s]) || !std::isfinite(a1) || !std::isfinite(a2) || !(a1 * a2 > 0.0))
            continue;
        double value = 0.0;
        const double t = vertex(m_turns.before, m_turns.first[s], from, a1, end, a2, value);
        if (t > from && t < turn && value * a1 < std::min(a1 * a1, a1 * a2)) {
            turn = t;
            lead = s;
        }
    }
    if (lead == d.size())
        return false;
    double a = from;
    double closest = HUGE_VAL;
    double closestAt = from;
    const auto search = [&] {
        double t0 = from, a0 = m_turns.second[lead];
        double t2 = end, a2 = d[lead];
        std::vector<double> values;
        std::vector<double> distances;
        for (int n = 0; n < TurnSearchLimit; ++n) {
            if (!ReadSitesAt(from, turn, 0, values, distances))
                return Location::Failed;
            if (SitesDiffer(values)) {
                m_siteValues = values;
                m_siteDistances = distances;
                const Location location = LocateChange(from, turn, 0, a);
                if (location != Location::Unchanged)
                    return location;
                continue;
            }
            const double a1 = distances[lead];
            if (std::fabs(a1) < closest) {
                closest = std::fabs(a1);
                closestAt = turn;
            }
            if (!(std::fabs(a1) < std::min(std::fabs(a0), std::fabs(a2))))
                break;
            double value = 0.0;
            const double next = vertex(t0, a0, turn, a1, t2, a2, value);
            if (!(next > t0 && next < t2) || next == turn)
                break;
            if (next < turn) {
                t2 = turn;
                a2 = a1;
            } else {
                t0 = turn;
                a0 = a1;
            }
            turn = next;
        }
        return Location::Unchanged;
    };
    Location location = Location::Unchanged;
    if (!SearchWithinStep(from, search, location))
        return false;
    if (location == Location::Found && a - from > hfloor) {
        at = a;
        return true;
    }
    // A turn that the step's polynomial puts within EPS of the swing from
    // its threshold is finer than the polynomial resolves (a dip 5e-6 of
    // its swing past it was lost every other time): the step ends at the
    // turn, where the solved values decide, and the next closes in on it.
    const double swing = lead < m_crossings.size() ? m_crossings[lead].swing : 0.0;
    if (location == Location::Unchanged && closest <= m_eps * swing && closestAt - from > hfloor) {
        at = closestAt;
        return true;
    }
    return false;
}

void CNonlinearAnalysis::NoteSiteTurns()
{
    if (m_sites.empty() || m_siteDistances.size() != m_sites.size())
        return;
    m_turns.before = m_turns.at;
    m_turns.first.swap(m_turns.second);
    m_turns.at = Time();
    m_turns.second = m_siteDistances;
}

template <class Value>
bool CNonlinearAnalysis::SiteDistancesAt(double at, Value value, std::vector<double>& values,
                                         std::vector<double>& distances)
{
    double& t = Time();
    const double now = t;
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> kept(x, x + m_n);
    bool read = false;
    const CHeldMessages held(m_output);
    try {
        for (std::size_t j = 0; j < m_n; ++j)
            x[j].value = value(j);
        t = at;
        read = m_nonlinear->EvaluateParameters();
        if (read)
            m_nonlinear->GetSteppedSiteValues(m_sites, values, distances);
    } catch (const math_error&) {
        read = false;
    }
    std::copy(kept.begin(), kept.end(), x);
    t = now;
    return m_nonlinear->EvaluateParameters() && read;
}

bool CNonlinearAnalysis::ReachesChange(double from, std::vector<double>& located, double& ahead)
{
    ahead = 0.0;
    located.assign(m_sites.size(), 0.0);
    double& t = Time();
    const double end = t;
    const double h = end - from;
    // The sites' distances at the step's start, from the last accepted values.
    const std::vector<double> endDistances = m_siteDistances;
    std::vector<double> startValues;
    std::vector<double> startDistances;
    if (!SiteDistancesAt(from, [&](std::size_t j) { return Of(j)[0]; }, startValues, startDistances))
        return true;
    // Within this time of the step's end a change counts as reached: its
    // instant then errs by no more than EPS of the step, or of the minimal
    // step where the steps closing in on it are shorter, and no closer than
    // a step may be.
    const double tolerance = LocatedWithin(h);
    for (std::size_t s = 0; s < m_sites.size() && s < endDistances.size() && s < startDistances.size(); ++s) {
        if (m_siteAfter[s] == m_siteReference[s] || std::isnan(m_siteAfter[s]) || std::isnan(m_siteReference[s]))
            continue;
        const double d0 = startDistances[s];
        const double d1 = endDistances[s];
        if (!std::isfinite(d0) || !std::isfinite(d1))
            continue;
        // Where the line through the distances at the step's ends crosses
        // zero; a distance that moves away from zero changes nowhere near.
        const double slope = (d1 - d0) / h;
        const double to = slope != 0.0 ? -d1 / slope : HUGE_VAL;
        if (!(to >= 0.0 && to <= tolerance))
            return false;
        located[s] = to;
        // The instants' errors over the run's changes share the crossing's
        // whole share of EPS of the values' time.
        if (s < m_crossings.size() && m_crossings[s].located + to > m_crossings[s].whole && to > LocatedWithin(0.0))
            ahead = ahead > 0.0 ? std::min(ahead, to) : to;
    }
    return true;
}

int CNonlinearAnalysis::FindFiringEvent()
{
    IValueInterface& values = static_cast<IAlgInterface&>(*m_nonlinear);
    for (int i = 0, n = m_nonlinear->GetEventCount(); i < n; ++i) {
        DbEvent& event = m_nonlinear->GetEvent(i);
        const bool c = IsConditionTrue(event, values);
        if (c == event.conditionTrue)
            continue;
        event.conditionTrue = c;
        if (c) {
            event.flag = true;
            if (event.order == 1 || event.unordered)
                return i;
        } else if (event.flag && event.order >= 1) {
            --event.order;
        }
    }
    return -1;
}

bool CNonlinearAnalysis::CheckEvents(int& pending, double& bisection, double hmin,
                                     const std::vector<DesiredVariable>& desired)
{
    double& t = Time();
    double& h = m_statistics->step;
    IValueInterface& values = static_cast<IAlgInterface&>(*m_nonlinear);
    if (pending < 0) {
        pending = FindFiringEvent();
        if (pending < 0)
            return false;
        m_finalApproach = false;
        t -= h;
        h *= 0.5;
        bisection = h;
        return true;
    }
    if (bisection >= 0.1 * hmin) {
        m_finalApproach = false;
        t -= h;
        bisection *= 0.5;
        if (IsConditionTrue(m_nonlinear->GetEvent(pending), values))
            h -= bisection;
        else
            h += bisection;
        return true;
    }
    const CProblemInfo* problem = m_nonlinear->GetProblem();
    do {
        DbEvent& event = m_nonlinear->GetEvent(pending);
        if (!m_finalApproach && !IsConditionTrue(event, values)) {
            // One more step, just past the instant.
            t -= h;
            h += bisection;
            m_finalApproach = true;
            return true;
        }
        m_finalApproach = false;
        event.time = t;
        event.conditionTrue = true;
        std::string name;
        if (problem && problem->system && event.symbol.kind != -1 && event.symbol.kind != skAmbiguous)
            name = problem->system->GetSymbolName(event.symbol, false, "");
        if (utils::EqualsNoCase(name, "STOP"))
            m_stop = true;
        if (HasListOption(*m_nonlinear, loEvent))
            m_output->WriteText("Event " + name + " realised at t = " + FormatNumber(t) + "\n");
        pending = FindFiringEvent();
    } while (pending != -1);
    StartIntegration(hmin);
    if (!OptimisationActive())
        m_output->WritePointFromInterface(true, *m_nonlinear, desired);
    return true;
}

std::vector<std::pair<std::size_t, double>> CNonlinearAnalysis::StartSlopeOutputs(double hmin, int maxit)
{
    const std::vector<int> outputs = m_nonlinear->DerivativeBlockOutputs();
    if (outputs.empty())
        return {};
    // The trial steps move the values, the history and the time too.
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> values(x, x + m_n);
    const std::vector<double> history = m_history;
    const std::array<double, HistoryRows> tau = m_tau;
    double& t = Time();
    const double start = t;
    const bool leaveSlopes = m_leaveSlopes;
    const TrialState kept = KeepTrialState();
    const auto restore = [&] {
        std::copy(values.begin(), values.end(), x);
        m_history = history;
        m_tau = tau;
        t = start;
        m_leaveSlopes = leaveSlopes;
        RestoreTrialState(kept);
    };
    // One implicit step from the start: its outputs, or none. It is put
    // back whatever it finds, and what its evaluations reported with it: the
    // run never takes its values.
    const auto trial = [&](double length) {
        const CHeldMessages held(m_output);
        std::vector<double> found;
        t = start + length;
        const double h = t - start;
        if (h > 0.0) {
            m_leaveSlopes = false;
            m_deferSingular = true;
            StartIntegration(h);
            double beta = 1.0;
            Predict(true, 1, beta);
            if (SolveStep(false, m_eps, maxit, -1) == ssConverged) {
                for (const int y : outputs)
                    found.push_back(x[static_cast<std::size_t>(y)].value);
            }
        }
        restore();
        return found;
    };
    std::vector<std::pair<std::size_t, double>> slopes;
    try {
        const double length = hmin * TrialStepShare;
        const std::vector<double> near = trial(length);
        const std::vector<double> far = near.empty() ? near : trial(2.0 * length);
        for (std::size_t i = 0; i < far.size(); ++i) {
            // The first-order error of the steps cancels between the two.
            if (std::fabs(near[i] - far[i]) <= TrialAgreement * std::max(std::fabs(near[i]), std::fabs(far[i])))
                slopes.emplace_back(static_cast<std::size_t>(outputs[i]), 2.0 * near[i] - far[i]);
        }
    } catch (...) {
        restore();
        throw;
    }
    return slopes;
}

bool CNonlinearAnalysis::StepLimitsFit()
{
    // MIN and MAX divide the span. Taken for steps, a minimal step of
    // 1n would be a billion spans: the run would be one step over all.
    const double minimal = m_nonlinear->GetControlParameter(cpMin);
    const double maximal = m_nonlinear->GetControlParameter(cpMax);
    if (minimal > 1.0 && minimal >= maximal)
        return true;
    m_output->WriteError("RUN MIN = " + FormatNumber(minimal) + " and MAX = " + FormatNumber(maximal) +
                         " bound no step: MIN and MAX divide the span of the run, the smallest step being the "
                         "span / MIN and the largest the span / MAX (1E5 and 50 unless given), so MIN must be "
                         "above 1 and not below MAX");
    return false;
}

bool CNonlinearAnalysis::FinishRun()
{
    // Before the debugger's last word, which ends the solve.
    ReportUnmetSteps();
    ReportRingingDrift();
    ReportCarriedDrift();
    ReportGrazingChanges();
    if (Connected() && !OptimisationActive()) {
        m_communicator->DebugCommandLoop(*m_nonlinear, *m_output, true);
        throw qor_utils::user_interrupt();
    }
    return true;
}

bool CNonlinearAnalysis::Integrate(double start, double end, int points, bool transient, bool infinite,
                                   const std::vector<DesiredVariable>& desired)
{
    // Whatever the evaluations at acceptance left out is formed when the run
    // ends, however it ends; never from a destructor, where a failure of
    // the evaluation could not leave.
    const auto complete = [this] {
        m_leaveSlopes = false;
        m_nonlinear->CompleteParameters();
        SumRowsPlainly();
    };
    SumRowsPlainly();
    bool reached = false;
    m_rescued = {};
    m_unrescuedStallAt = -1;
    m_unmet.clear();
    m_keptPastCorner.clear();
    m_unmetUntested = false;
    m_pendingUnmet.clear();
    m_moves.clear();
    m_heldSteps = {};
    m_untestedBy.clear();
    m_carried = {};
    m_ringing = {};
    m_driftWorst = {};
    m_grazing = {};
    m_carriedUnlisted = {};
    m_carryingSteps = 0;
    m_unlistedLeft.clear();
    m_unlistedUndecided.clear();
    try {
        reached = IntegrateSteps(start, end, points, transient, infinite, desired);
    } catch (...) {
        complete();
        throw;
    }
    complete();
    // A run that stopped keeps its rows: they are said to miss EPS where
    // their steps did.
    ReportUnmetSteps(!reached);
    ReportRingingDrift();
    ReportCarriedDrift();
    ReportGrazingChanges();
    ReportRescuedSteps();
    return reached;
}

void CNonlinearAnalysis::StepStanding::BeginCorrections()
{
    firstError = 0.0;
    rejectedByTest = false;
}

bool CNonlinearAnalysis::StepStanding::Refuses(bool mayReject, bool first, double error)
{
    if (first)
        firstError = error;
    rejectedByTest = mayReject || (first && error < firstCeiling);
    return rejectedByTest;
}

CNonlinearAnalysis::StepStanding::Trial CNonlinearAnalysis::StepStanding::Begin(double from, double h, bool tested)
{
    // At and below the minimal step the error test still halves a step
    // whose first correction falls with the step, down to the floor. One
    // that does not fall met a jump and is taken at the length it had, as
    // the steps of a start are.
    const bool same = failedStep > 0.0 && std::fabs(from - failedFrom) <= 1e-3 * h;
    const bool halved = same && h * TellingRatio <= failedStep;
    Trial trial;
    trial.redo = same && jumpRedo;
    jumpRedo = false;
    trial.edge = tested && h > hfloor && !starting && !trial.redo && !held;
    trial.ceiling = JumpScale;
    if (halved)
        trial.ceiling = std::min(trial.ceiling, failedError * std::pow(h / failedStep, JumpPower));
    // A step halved from the minimal step or below it is tried with the
    // test alone: a jump is known only then, and the step is taken again
    // without the test.
    trial.probe = trial.edge && halved && failedStep <= hmin;
    if (trial.edge && !trial.probe)
        firstCeiling = trial.ceiling;
    return trial;
}

bool CNonlinearAnalysis::StepStanding::MetJump(const Trial& trial) const
{
    return trial.edge && firstError > 0.0 && !(firstError < trial.ceiling);
}

bool CNonlinearAnalysis::StepStanding::RetakesJump(const Trial& trial, double& h)
{
    if (!trial.probe || !MetJump(trial))
        return false;
    // At the minimal step, as it always was; below it the shorter step: a
    // step as long as one the test refused may cross a fold of a switching
    // circuit's equations onto their other branch.
    if (failedStep >= hmin)
        h = failedStep;
    failedStep = h;
    jumpRedo = true;
    return true;
}

void CNonlinearAnalysis::StepStanding::Ended(const Trial& trial, bool rejected, bool landed, double from, double h)
{
    failedStep = 0.0;
    if (rejected && rejectedByTest && firstError > 0.0) {
        failedStep = h;
        failedFrom = from;
        failedError = firstError;
        resolving = resolving || trial.edge;
    }
    // The differences of a step across a jump hold the jump: the steps
    // after it are a start's.
    const bool jumped = !rejected && Jumped(trial);
    if (trial.edge && !rejected && h < hmin && !landed)
        resolving = true;
    // Below the minimal step the steps stay as short as the control asks,
    // untested: back at the minimal step an edge half crossed may not
    // converge.
    if (jumped && h >= hmin)
        resolving = false;
    if (rejected) {
        belowMinimal = belowMinimal || (h <= hmin && !rejectedByTest);
        climb = 0.0;
    }
}

void CNonlinearAnalysis::StepStanding::Accepted(bool jumped, double taken, double next)
{
    // Held, the steps below the minimal step that a step not found there
    // took climb back to it, whatever the error test asks.
    climb = held && belowMinimal ? std::min(hmin, 2.0 * taken) : 0.0;
    belowMinimal = belowMinimal && (held ? climb < hmin : next < hmin);
    resolving = resolving && next < hmin;
    starting = (starting || jumped) && next < hmin;
}

CNonlinearAnalysis::StepOutcome CNonlinearAnalysis::CheckRunEnd(StepRun& run)
{
    const double t = Time();
    if (!run.infinite && t >= run.end) {
        if (!run.notFound.empty())
            ReportPointsNotFound(run.notFound, m_output->PassPrintPoints(run.end, true), run.maxit);
        ReportUnexcitedGrowth(run);
        return StepOutcome::Done;
    }
    if (m_statistics->steps >= run.cycle) {
        m_output->WriteError("The run stopped at t = " + FormatNumber(t) + ", before its end at " +
                             FormatNumber(run.end) + ", having taken the " + ToDecimal(m_statistics->steps) +
                             " steps that RUN CYCLE allows: raise CYCLE to allow more");
        return StepOutcome::Failed;
    }
    // CYCLE lets steps below the minimal step go on, but not those that
    // barely move the time: no count of them ends the run.
    const bool stalled = run.belowInRow > run.belowInRowLimit && StepsToEnd(run, true) > StalledSteps;
    const bool rowSpent = run.belowInRow > run.belowInRowLimit;
    const bool floorSpent = run.floorAsksInRow > FloorAsksInRow;
    const bool runSpent = m_statistics->belowMinimal > run.belowMinimalRun;
    // Steps that the error test led below the minimal step again and
    // again follow something faster than it, not an edge: the run goes on
    // at the minimal step, its steps that miss EPS counted. Only where
    // held steps are not found there either does it stop. Not where a
    // comparison of the solved values flips faster than the minimal step,
    // in the row or over the run, however its changes ended, retook or
    // refused the steps: held steps would cross its changes and list values
    // between its sides, and the stop names it.
    const auto chasing = [&] {
        for (std::size_t s = 0; s < m_siteFlips.size(); ++s)
            if (FlipsFast(s, run, rowSpent))
                return true;
        return false;
    };
    const bool ledByTest = run.transient && (m_standing.resolving || m_standing.belowMinimal) &&
                           run.siteStepsInRow == 0 && !CornersOutpaceSteps(run, rowSpent);
    if (!stalled && run.cycle >= UnlimitedCycle && ledByTest &&
        (runSpent ? !m_standing.heldForRun : (rowSpent || floorSpent) && !m_standing.held) && !chasing() &&
        !SourcesOutpaceMinimalStep(run)) {
        // The differences of steps far shorter than the minimal step
        // predict nothing at it: the held steps start afresh.
        StartIntegration(run.hmin);
        m_standing.Hold(runSpent);
        run.belowInRow = 0;
        run.floorAsksInRow = 0;
        run.siteStepsInRow = 0;
        if (runSpent)
            run.belowMinimalRun += run.belowMinimalShare;
        return StepOutcome::Go;
    }
    if (stalled || (run.cycle >= UnlimitedCycle && (rowSpent || runSpent))) {
        ReportStepsBelowMinimal(run, rowSpent ? run.belowInRow : 0);
        return StepOutcome::Failed;
    }
    return StepOutcome::Go;
}

void CNonlinearAnalysis::ReportStepProgress(StepRun& run)
{
    const double position = std::clamp(std::trunc((Time() - run.start) / run.span * 100.0), 0.0, 100.0);
    if (m_communicator->ReportProgress(static_cast<int>(position), run.noConvergence))
        throw qor_utils::user_interrupt();
    run.noConvergence = false;
}

void CNonlinearAnalysis::PlanStep(StepRun& run, StepAttempt& step)
{
    double& h = m_statistics->step;
    const double t = Time();
    step.endsAtChange = run.toChange;
    run.toChange = false;
    if (run.notFound.empty()) {
        // A print spacing finer than the minimal step holds no step below
        // it: the rows within a step come from its polynomial. Steps the
        // error test leads below the minimal step grow back to it as they
        // would under a coarser spacing.
        h = std::min(h, std::max(run.hmax, run.hmin));
        if (run.transient)
            h = std::min(h, std::max(GrowthBound(m_statistics->order), run.hmin));
        const double asked = h;
        if (run.pending < 0 && !step.endsAtChange && run.halvesRetakes == 0)
            h = std::max(h, m_standing.LeastStep());
        // A step raised so far past the one before is of the first order,
        // whose single difference holds at any ratio.
        if (h > asked && h > StableStepRatio * m_tau[1])
            m_statistics->order = 1;
    } else {
        // Past a point not found, the next point tried is the next print
        // point, or a maximal step on where every point is listed.
        h = run.hmax;
        if (run.points > 1) {
            const double spacing = run.span / (run.points - 1);
            const double next =
                run.start + (std::floor((t - run.start) / spacing * (1.0 + 1e-12)) + 1.0) * spacing;
            h = std::max(next - t, run.hmin);
        }
    }
    // The second step past a start, held at the minimal step, errs by the
    // second order's term the same way at every start, which the first
    // step's halves foretell (ExtrapolateEdgeStep): where those terms add
    // up beyond EPS over the run, it is taken at the first order from its
    // halves and quarters too (a comparator's RC, 1.85 times EPS off at
    // 1e-7 over 800 such steps of the second order).
    if (run.secondAtFirstOrder && m_statistics->order == 2 && h <= run.hmin * (1.0 + 1e-9))
        m_statistics->order = 1;
    step.k = m_statistics->order;
    step.q = (step.k < run.kmax && m_statistics->steps > 2) ? step.k + 1 : step.k;
    step.from = t;
}

void CNonlinearAnalysis::LandOnBreakpoint(StepRun& run, StepAttempt& step)
{
    double& t = Time();
    double& h = m_statistics->step;
    t += h;
    if (step.endsAtChange) {
        t = run.changeAt;
        h = t - step.from;
    }
    // No step crosses a breakpoint: it ends on the next one.
    if (run.transient && run.pending < 0 && run.notFound.empty()) {
        if (const double land = m_breakpoints.EndOfStep(step.from, t); land < t) {
            t = land;
            h = t - step.from;
            step.cut = true;
            step.shortOfPeriod = m_breakpoints.HeldByPeriod() && h < run.hmin * (1.0 - 1e-9);
            step.toCorner = m_breakpoints.Landed(step.from, t) == CBreakpoints::Landing::Corner;
        }
    }
    if (!run.infinite && t > run.end) {
        h -= t - run.end;
        t = run.end;
        step.cut = true;
    }
    // A DC sweep lists only points it solved: a step that would pass a
    // print point ends on it, so that no row is interpolated across a
    // point where the equations may have no solution. The step after it
    // is the one the control asked for.
    if (!run.transient) {
        const double next = m_output->NextPrintPoint();
        if (next > step.from && t > next) {
            step.asked = h;
            h = next - step.from;
            t = next;
            step.cut = true;
        }
    }
    if (run.connected && m_target != StopAfterStep && m_target != StopAfterIteration && m_target <= t) {
        h -= t - m_target;
        t = m_target;
        step.cut = true;
    }
    // The debugger's target may come before the change.
    step.endsAtChange = step.endsAtChange && t == run.changeAt;
}

void CNonlinearAnalysis::PredictStep(StepRun& run, StepAttempt& step)
{
    m_nonlinear->DelayedValue(run.start);
    if (run.transient)
        KeepStepTolerances();
    Predict(run.transient, step.q, step.beta);
    // A change of a stepped site that the prediction meets (one of the
    // time, exactly) ends the step before it is solved.
    step.readAhead = !m_sites.empty() && run.transient && !step.endsAtChange && run.pending < 0 && run.notFound.empty();
    if (step.readAhead) {
        bool searched = false;
        step.endsAtChange = ChangeAhead(step.from, step.q, run.hfloor, run.changeAt, searched);
        if (searched)
            Predict(run.transient, step.q, step.beta);
    }
}

void CNonlinearAnalysis::SolveAttempt(StepRun& run, StepAttempt& step)
{
    const double h = m_statistics->step;
    // A step that may be halved is tried plainly; a point that must be
    // found where it is goes on to the continuation methods.
    step.halvable = run.notFound.empty() && m_standing.Halvable(h);
    step.trial =
        m_standing.Begin(step.from, h, !step.halvable && run.transient && run.notFound.empty() && run.pending < 0);
    // An iterate that leaves the domain of a function (SQRT of a negative
    // argument) is no failure of the run while a shorter step can stay
    // inside it: the step is cut, and what the evaluation reported is
    // dropped with it. So is a step whose equations hold only with an EXP
    // above its clamp where neither the last point's nor its prediction's
    // did: across a switching edge the iteration can settle there, on the
    // substitute's line far from the exponential. One that the time alone
    // drives past it is no iterate's doing, and shorter steps only reach it
    // later.
    const bool cuttable = run.transient && run.notFound.empty() && h > run.hfloor;
    int status = ssRejected;
    {
        CHeldMessages held(cuttable ? m_output : nullptr);
        status = step.halvable || step.trial.probe
                     ? SolveStep(true, m_eps, run.maxit, step.q + 1)
                     : SolvePoint(m_eps, run.maxit, step.q + 1, !run.transient,
                                  run.transient && run.notFound.empty() && h > run.hfloor);
        const bool clamped = m_clampedAtEnd && !m_clampedAtStart && !run.clampedAccepted &&
                             (status == ssConverged || status == ssNotConverged);
        if (cuttable && (status == ssEvaluationFailed || clamped)) {
            // Halved as a step not found is: no jump is taken again, no
            // refusal of the error test recorded.
            status = ssRejected;
            m_standing.firstError = 0.0;
            m_standing.rejectedByTest = false;
        } else {
            held.Keep();
        }
    }
    m_standing.EndTrial();
    step.status = status;
    // The error a state brings to a change of a comparison of the values
    // moves its instant, and that moves every value the change switches:
    // CarryAcrossChange adds that. A comparison of values of the time alone
    // changes with no error: the states carry theirs across it.
    if (run.transient && status == ssConverged && !m_drift.off)
        CarryDrift(step.k, h, BelowMinimal(run, step));
    else
        m_drift.ready = false;
    if (run.transient && status == ssConverged && JunctionsCarryRowless())
        CarryRowlessThroughJunctions(step.k, h, BelowMinimal(run, step));
    else if (!m_drift.ready)
        m_drift.rowlessNext.clear();
}

CNonlinearAnalysis::StepOutcome CNonlinearAnalysis::TestStep(StepRun& run, StepAttempt& step)
{
    IntegrationStatistics& statistics = *m_statistics;
    double& t = Time();
    double& h = statistics.step;
    if (step.status == ssSingular || step.status == ssEvaluationFailed)
        return StepOutcome::Failed;
    if (run.transient && (step.status == ssConverged || step.status == ssNotConverged))
        HoldToAcceptedScales(run, step);
    if (step.status == ssRejected && m_standing.RetakesJump(step.trial, h)) {
        RestoreStepTolerances();
        t = step.from;
        ++statistics.rejected;
        return StepOutcome::Again;
    }
    // A step the error test did not hold (the first after a start or a
    // jump, whose prediction knows no slope, one whose first correction met
    // a jump, or one taken again past a jump) that moved a value far is held
    // to the test of its halves, and taken again at half its length while
    // it fails.
    // Halved as often as it may be, it stands untested: the halves of the
    // step twice as long, from the same start, bound how far it may be off.
    const bool untested = run.transient && run.notFound.empty() && run.pending < 0 && step.status != ssRejected &&
                          !TestedByIteration(step) && (step.k == 1 || m_standing.held) && MovedFar();
    if (untested && run.halvesRetakes >= HalvesRetakes) {
        step.halves = StepAttempt::Halves::Disagree;
        step.halvesOff = run.halvesOff;
        step.halvesOffOf = run.halvesOffOf;
    } else if (untested) {
        bool consistent = false;
        if (!MeasureByHalves(run, step, consistent, &step.halvesError))
            return StepOutcome::Failed;
        // Halves not found yet taken as consistent are those whose
        // evaluation failed or whose matrix was singular: no test.
        step.halves = step.halvesError.empty() && consistent ? StepAttempt::Halves::Failed
                      : consistent                           ? StepAttempt::Halves::Agree
                                                             : StepAttempt::Halves::Disagree;
        const DbSolvedVariable* x = Solved();
        double farthest = -1.0;
        for (std::size_t j = 0; j < step.halvesError.size() && j < m_n && j < m_states.size(); ++j) {
            if (m_states[j] && std::fabs(step.halvesError[j]) / x[j].tolerance > farthest) {
                farthest = std::fabs(step.halvesError[j]) / x[j].tolerance;
                step.halvesOff = std::fabs(step.halvesError[j]);
                step.halvesOffOf = j;
            }
        }
        if (!consistent && h > run.hfloor) {
            RestoreStepTolerances();
            t = step.from;
            h *= 0.5;
            ++statistics.rejected;
            ++run.halvesRetakes;
            run.halvesOff = step.halvesOff;
            run.halvesOffOf = step.halvesOffOf;
            // Not as a jump taken again at its length: that is what failed.
            m_standing.Forget();
            return StepOutcome::Again;
        }
    }
    // A step ended at a located change of a comparison of the time alone is
    // cut short as by a corner: it tells nothing of what the test asks.
    // Taken as the test's, the steps past every such change went on below
    // the minimal step, first-order and untested, all erring one way.
    m_standing.Ended(step.trial, step.status == ssRejected, step.cut || (step.endsAtChange && m_sitesOfTheTime),
                     step.from, h);
    if (step.status == ssRejected) {
        if (run.transient)
            RestoreStepTolerances();
        t -= h;
        h *= 0.5;
        ++statistics.rejected;
        return StepOutcome::Again;
    }
    if (RetakesAcrossKink(run, step)) {
        RestoreStepTolerances();
        t = step.from;
        h = std::max(0.5 * h, run.hmin);
        ++statistics.rejected;
        return StepOutcome::Again;
    }
    if (const double shorter = m_ringingAgreed ? RetakesInRingingsOpening(run, step) : 0.0; shorter > 0.0) {
        RestoreStepTolerances();
        t = step.from;
        h = std::max(shorter * h, run.hmin);
        ++statistics.rejected;
        return StepOutcome::Again;
    }
    // A comparison that changes within the step changes the equations
    // there, as a source's jump does: the step ends where it changes, and
    // the integration starts afresh after it. A change that taking the step
    // again does not locate means the control changes faster than the
    // steps follow, which counts as a step below the minimal one.
    bool extrapolated = false;
    if (!ExtrapolateEdgeStep(run, step, true, extrapolated))
        return StepOutcome::Failed;
    step.sitesPastStart = m_sitesPastStart;
    if (step.sitesPastStart)
        step.siteReference = m_siteReference;
    if (!m_sites.empty() && run.transient && run.notFound.empty() && run.pending < 0) {
        double at = 0.0;
        const SiteChange change = WatchSites(step.from, run.hfloor, step.endsAtChange,
                                             run.siteRetakes < SiteRetakes, step.readAhead, at);
        if (change == SiteChange::Retake) {
            RestoreStepTolerances();
            t = step.from;
            run.changeAt = at;
            run.toChange = true;
            ++run.siteRetakes;
            ++statistics.rejected;
            return StepOutcome::Again;
        }
        if (change == SiteChange::RestartAtStart) {
            RestartPastChangeAtStart(run, step);
            return StepOutcome::Again;
        }
        step.siteChange = change;
        // Where comparisons read solved values, a change the retakes miss
        // is one of a cascade the steps below the minimal step resolve, and
        // counted with them.
        if (step.Unlocated() && m_sitesOfTheTime && !NoteErrorAcrossChange(run, step))
            return StepOutcome::Failed;
    }
    if (!ExtrapolateEdgeStep(run, step, false, extrapolated) || (!extrapolated && !MeasureRestartStep(run, step)))
        return StepOutcome::Failed;
    step.endFromHalves = extrapolated;
    if (!extrapolated)
        step.endRemovals = 0;
    step.heldError.clear();
    if (!extrapolated && HeldUntested(run, step) && !MeasureHeldStep(run, step))
        return StepOutcome::Failed;
    if (step.status == ssNotConverged) {
        // A point of a DC sweep is a static solution: one not found is no
        // point of the curve.
        if (!run.transient) {
            m_output->WriteMessage(6);
            run.notFound.push_back(t);
            // The failed iterates raised the tolerances they are measured
            // against: those of the last point found go with its values.
            DbSolvedVariable* x = Solved();
            for (std::size_t j = 0; j < m_n; ++j) {
                x[j].value = Of(j)[0];
                x[j].tolerance = m_foundTolerances[j];
            }
            StartIntegration(run.hmin);
            return StepOutcome::Again;
        }
        // In balance though not converged (SolvePoint reports and ends the
        // run otherwise): a point of the run, with a warning, written once
        // and then counted: a run of such steps would bury the listing.
        if (run.unconverged++ == 0)
            m_output->WriteMessage(6);
        run.lastUnconverged = t;
        run.noConvergence = true;
    }
    // How far the step moved its states judges only a step that no test
    // held (JudgeStep): not one the iteration's test refuses where it fails.
    const bool tested = TestedByIteration(step) && step.status == ssConverged && !m_standing.held &&
                        (step.halves == StepAttempt::Halves::None || step.halves == StepAttempt::Halves::Agree);
    if (run.transient && !tested)
        NoteFarMove(step);
    if (!CarryUntestedErrors(run, step) || !CarryUnlistedErrors(run, step))
        return StepOutcome::Failed;
    return StepOutcome::Go;
}

bool CNonlinearAnalysis::RetakesAcrossKink(const StepRun& run, const StepAttempt& step)
{
    // A table's slope jumps where its argument passes one of its points, as
    // ABS's does at 0: the values' derivatives (or, for v ABS(v), a higher
    // one) have a corner there, which the step's polynomial spreads over the
    // whole step, and the steps after it while their history reaches back
    // across it. Their ends may meet EPS, while a row within them misses a
    // derivative (a BD block of a level drained through a valve table) by
    // up to their correction beyond the prediction, not by the much smaller
    // error of a smooth curve's step: FEPS times EPS is no bound for them.
    // Such steps are held, for their correction, to a share of EPS that
    // leaves room for a crossing of a kink at each swing of a ringing (a
    // drag v ABS(v) that crosses 0 thirteen times in 4 s), down to the
    // minimal step.
    m_kinkSegmentsAtEnd.clear();
    if (!m_kinkSites.empty()) {
        const CHeldMessages held(m_output);
        m_nonlinear->GetKinkSegments(m_kinkSites, m_kinkSegmentsAtEnd);
    }
    // Up to a restart of the integration since.
    const bool straddles = m_stepsPastKink <= step.k && m_stepsPastKink < m_pointsSinceJump;
    // Taken again from where a bend was found, until held to the kinks' share.
    m_bentAtEnd = std::fabs(step.from - m_bendFrom) <= 1e-9 * std::max(std::fabs(step.from), m_statistics->step);
    // A bend is looked for where the step's first correction, the most of
    // its correction, passes the kinks' share and what the last steps
    // foretold: the values of no other step are read.
    const double first = std::max(m_standing.firstError, m_statistics->relativeError);
    const double foretold = m_bentAtEnd || straddles || first <= KinkShare * m_eps
                                ? std::numeric_limits<double>::infinity()
                                : Foretold(run, step);
    const bool mayBend = first > foretold;
    const bool kinked = m_kinkSegmentsAtEnd != m_kinkSegments;
    if ((!kinked && !straddles && !m_bentAtEnd && !mayBend) || !run.notFound.empty() || run.pending >= 0 ||
        step.status != ssConverged || m_standing.held || m_statistics->step <= run.hmin)
        return false;
    const Corrections largest = LargestCorrection(step);
    m_bentAtEnd = m_bentAtEnd || (mayBend && BendWithin(step, largest, foretold));
    return (kinked || straddles || m_bentAtEnd) && largest.own > KinkShare * m_eps;
}

double CNonlinearAnalysis::Foretold(const StepRun& run, const StepAttempt& step) const
{
    // The largest of the last steps' estimates of the step's order, each
    // scaled by the spans of the differences it was taken over to the
    // step's; infinite where too few foretell.
    const int k = step.k;
    const double h = m_statistics->step;
    // Beside junctions that load a ringing the bends are their turns, which
    // come back every swing, while the frequency slides over each: at 1e-3
    // a peak detector's first turn-off in a 6.3 us step of order 6, its
    // correction 7 times what was foretold, left the rows 1.29 times EPS
    // off.
    if ((!m_ringingAgreed && !m_junctionsCarried) || !m_sites.empty() || !run.transient ||
        step.status != ssConverged || k < 1 || m_bendSteps < BendWindow || m_pointsSinceJump <= k + 1 ||
        h <= run.hmin)
        return std::numeric_limits<double>::infinity();
    double span = 1.0;
    for (int i = 0; i <= k; ++i)
        span *= h + m_tau[static_cast<std::size_t>(i)];
    const auto u = static_cast<std::size_t>(k);
    double foretold = 0.0;
    int foretelling = 0;
    for (const BendEstimates& before : m_bendEstimates) {
        if (before.spans[u] > 0.0) {
            foretold = std::max(foretold, before.errors[u] * span / before.spans[u]);
            ++foretelling;
        }
    }
    return foretelling < BendWindow / 2 ? std::numeric_limits<double>::infinity() : foretold;
}

CNonlinearAnalysis::Corrections CNonlinearAnalysis::LargestCorrection(const StepAttempt& step)
{
    const DbSolvedVariable* x = Solved();
    const std::size_t row = static_cast<std::size_t>(step.q) + 1;
    Corrections largest;
    for (std::size_t j = 0; j < m_n; ++j) {
        const double correction = std::fabs(Of(j)[row]) / x[j].tolerance;
        if (correction > largest.every) {
            largest.every = correction;
            largest.at = j;
        }
        const bool timeAlone = j < m_timeAlone.size() && m_timeAlone[j];
        if (!timeAlone && std::fabs(Of(j)[row]) >= CorrectionFloor)
            largest.own = std::max(largest.own, correction);
    }
    return largest;
}

bool CNonlinearAnalysis::BendWithin(const StepAttempt& step, const Corrections& largest, double foretold)
{
    // A smooth function that bends within a span shorter than the step (a
    // drag v SQRT(v^2 + 0.01) crossing zero in 14 ms steps, its bend 3 ms
    // wide) is a kink to the step: the step's correction, made of the
    // differences of its history, reads the bend as a derivative of the
    // step's order, and its true error is 6 to 17 times that. Nothing in
    // the code marks such a bend; its correction tells it, far beyond what
    // the estimates of the same order at the last steps, scaled by the
    // spans of their differences, foretell. Only where the values ring, with
    // a frequency that agrees from step to step: there a bend comes back at
    // every swing, each crossing's error adding to the last. A switching
    // circuit's edges (an astable's, a diode bridge's) are bends too, but
    // each comes once, the error test follows it, and held to the kinks'
    // share its steps went to the minimal step and moved every edge after.
    // Nor where comparisons switch the equations: their changes jump, and
    // the steps that resolve them are judged apart.
    // Below the top order the order moves from step to step, and the
    // estimates of the step's order were read from differences of steps of
    // other orders: dc_motor's starts read 2.3 to 4.3 times what they
    // foretold, about the order below, where a drag's bend reads 20 to 30.
    const double ratio = step.q > step.k ? LowerOrderBendRatio : BendRatio;
    if (largest.own <= KinkShare * m_eps || largest.every <= ratio * foretold)
        return false;
    // A kink adds about the same to every difference of the step's end,
    // where a smooth curve's fall with their order by about the step over
    // its time scale: the bend's correction is about the step's estimate of
    // the order below. Read so, differences still holding a start's steps
    // of low order, which foretold too little where the step was cut (the
    // pendulum at 0.23 s: 2.7 for 0.45, 17 below), and ones not settled,
    // rising with the order (dc_motor's shaft ringing, 2.3 times what was
    // foretold, 1.7 to 19 times the order below), are no bends.
    // The correction sits in the row past the trial order, one above the
    // step's order where that may be raised.
    const auto u = static_cast<std::size_t>(step.k);
    const double* history = Of(largest.at);
    const double correction = history[static_cast<std::size_t>(step.q) + 1];
    const double below = std::fabs(step.beta * history[u] + correction) / Solved()[largest.at].tolerance;
    if (largest.every < BendFall * below || largest.every > BendRise * below)
        return false;
    m_bendFrom = step.from;
    return true;
}

void CNonlinearAnalysis::HoldToAcceptedScales(const StepRun& run, StepAttempt& step)
{
    // The iteration raises a value's scale to every iterate's size, and an
    // iterate thrown far off a switching edge then lets any correction pass
    // as converged, and every later test with it. The step's values are
    // measured against the scales of accepted values and their own: one
    // whose last correction is not within them is taken again shorter,
    // down to the floor.
    DbSolvedVariable* x = Solved();
    const double limit = m_feps * m_eps;
    bool settled = true;
    for (std::size_t j = 0; j < m_n && j < m_stepTolerances.size(); ++j) {
        x[j].tolerance = std::max(m_stepTolerances[j], std::fabs(x[j].value));
        const double delta = std::fabs(x[j].correction);
        settled = settled && (delta < CorrectionFloor || delta <= limit * x[j].tolerance);
    }
    if (settled || step.status != ssConverged || !run.notFound.empty() || m_statistics->step <= run.hfloor)
        return;
    step.status = ssRejected;
    m_standing.firstError = 0.0;
    m_standing.rejectedByTest = false;
}

double CNonlinearAnalysis::FarMoveOf(std::size_t j)
{
    const double start = Of(j)[0];
    const double move = std::fabs(Solved()[j].value - start);
    return move > FarMove * std::max(m_stepTolerances[j], std::fabs(start)) ? move : 0.0;
}

bool CNonlinearAnalysis::NoteErrorAcrossChange(StepRun& run, StepAttempt& step)
{
    // A step left across a change it could not locate took the equations
    // past the change over its whole length, where they held only from the
    // change on: it errs by the slopes' jump times the time before the
    // change. Backward Euler parts of it place the change within a part:
    // the full step's distance from their end is that jump times the parts
    // before the change, so twice it bounds the error with one part before
    // it; one within the first part they do not tell. Where the parts fail,
    // the step's correction tells its move beyond the prediction. A sine
    // grazing a triangle's foot, each retake ending past the change again,
    // left an RC 22 times EPS off silently, 6 of it from one such step.
    step.acrossChange = 0.0;
    step.acrossChangeOf = 0;
    bool consistent = false;
    std::vector<double> distances;
    if (!MeasureByHalves(run, step, consistent, &distances, nullptr, AcrossChangeParts))
        return false;
    const std::size_t row = static_cast<std::size_t>(step.q) + 1;
    const DbSolvedVariable* x = Solved();
    double farthest = -1.0;
    for (std::size_t j = 0; j < m_n && j < m_states.size(); ++j) {
        if (!m_states[j])
            continue;
        const double error = j < distances.size() ? 2.0 * std::fabs(distances[j]) : std::fabs(Of(j)[row]);
        if (error / x[j].tolerance > farthest) {
            farthest = error / x[j].tolerance;
            step.acrossChange = error;
            step.acrossChangeOf = j;
        }
    }
    return true;
}

void CNonlinearAnalysis::NoteFarMove(StepAttempt& step)
{
    for (std::size_t j = 0; j < m_n && j < m_states.size(); ++j) {
        if (!m_states[j])
            continue;
        if (const double move = FarMoveOf(j); move > 0.0 && move > step.farMove) {
            step.farMove = move;
            step.farMoveOf = j;
        }
    }
}

bool CNonlinearAnalysis::MovedFar()
{
    for (std::size_t j = 0; j < m_n; ++j)
        if (FarMoveOf(j) > 0.0)
            return true;
    return false;
}

bool CNonlinearAnalysis::MeasureRestartStep(StepRun& run, StepAttempt& step)
{
    // After a restart the first prediction knows no slope and the second
    // reaches back to the values before it, which hold the jumps of the
    // values the equations tie to a source or a switch: their estimates
    // measure the step's whole change (a thermostat's first step after
    // switching, 1e-8 in error, estimated 7e-5). Where so estimated the step
    // would count by a value the listing reads (NoteStepError), its halves
    // tell its true error: only those steps pay for the two solves.
    const double h = m_statistics->step;
    const double limit = m_feps * m_eps;
    const bool judged = run.transient && run.notFound.empty() && run.pending < 0 && step.status == ssConverged &&
                        !step.halvable && step.k == 1 && step.k >= m_cleanPoints &&
                        (h >= run.hmin * (1.0 - 1e-9) || step.cut);
    if (!judged) {
        step.halvesError.clear();
        return true;
    }
    const DbSolvedVariable* x = Solved();
    const std::size_t row = static_cast<std::size_t>(step.q) + 1;
    bool beyond = false;
    for (std::size_t j = 0; j < m_n && !beyond; ++j)
        beyond = (j >= m_listedReads.size() || m_listedReads[j]) && std::fabs(Of(j)[row]) > limit * x[j].tolerance;
    if (!beyond) {
        step.halvesError.clear();
        return true;
    }
    if (step.halvesError.empty()) {
        bool consistent = false;
        if (!MeasureByHalves(run, step, consistent, &step.halvesError))
            return false;
    }
    // The first past a source's last corner where no carried error counts
    // it keeps its end's error as it stands (JudgeStep): its halves and
    // quarters tell it to the second order, which the halves alone miss by
    // a few percent.
    if (m_restartedAtLastCorner && m_cleanPoints == 0 && step.halvesError.size() == m_n) {
        bool consistent = false;
        std::vector<double> quarters;
        if (!MeasureByHalves(run, step, consistent, nullptr, &quarters, 4))
            return false;
        const DbSolvedVariable* x = Solved();
        for (std::size_t j = 0; j < m_n && quarters.size() == m_n; ++j) {
            const double halves = x[j].value - step.halvesError[j];
            step.keptError.push_back(x[j].value - EndToSecondOrder(x[j].value, halves, quarters[j]));
        }
    }
    for (double& error : step.halvesError)
        error *= HalvesToEstimate;
    return true;
}

bool CNonlinearAnalysis::HeldUntested(const StepRun& run, const StepAttempt& step) const
{
    // The first-order steps the run takes at the minimal step after each
    // corner or start are held to no test where their ends are their own
    // (past a source's last corner): those the error test holds carry their
    // estimates (AddStepDrift). So beside comparisons, of the time or of
    // solved values: left out there, a train into an RC beside a comparator
    // was listed 7.1 times EPS off with exit 0. The steps that resolve a
    // change measure its jumps by their estimates and are left out, save the
    // first past its restart, which its halves measure: the opening of an
    // oscillator with hysteresis at MIN = 1E4, three such steps each 0.83
    // times EPS off the same way, was silent.
    // The first at the minimal step may follow steps below it that resolve
    // the change (a comparator's jump into a 12 ns RC, reached by a step of
    // half the minimal one): left out, the next, 1.9 times EPS off, went
    // uncounted and the rows, 3.2 times off, were named 2.16.
    const double h = m_statistics->step;
    return run.transient && !m_drift.off && (!m_drift.switching || FirstPastJump(run, step)) &&
           run.notFound.empty() && run.pending < 0 && step.k == 1 && step.status == ssConverged && !step.cut &&
           !step.halvable && !step.endsAtChange && !step.Restarts() && h >= run.hmin * (1.0 - 1e-9) &&
           h <= run.hmin * (1.0 + 1e-9) &&
           !(TestedByIteration(step) && m_pointsSinceJump + 1 > step.k && !m_standing.held);
}

bool CNonlinearAnalysis::FirstPastJump(const StepRun& run, const StepAttempt& step) const
{
    // Steps below the minimal step in a row past a jump read no more of it.
    return m_pointsSinceJump < step.k + run.belowInRow;
}

bool CNonlinearAnalysis::MeasureHeldStep(StepRun& run, StepAttempt& step)
{
    // Backward Euler's step errs by twice what its halves' end lies from its
    // own, which the halves a restart's step was judged by tell (kept four
    // times over, MeasureRestartStep). A later step's estimate tells it as a
    // tested step's does. The first past a restart estimates the restart
    // itself (an RC past a pulse's rise, 1e-4 times EPS in error, estimated
    // 6 times EPS): its halves are taken where its estimate could matter.
    const std::size_t row = static_cast<std::size_t>(step.q) + 1;
    std::vector<double> distances;
    if (step.halvesError.size() == m_n) {
        for (const double error : step.halvesError)
            distances.push_back(error / HalvesToEstimate);
    } else if (FirstPastJump(run, step)) {
        if (!EstimateMatters(step, HeldNegligible))
            return true;
        bool consistent = false;
        if (!MeasureByHalves(run, step, consistent, &distances))
            return false;
        if (distances.size() != m_n)
            return true;
    }
    step.heldError.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        step.heldError[j] = distances.empty() ? Of(j)[row] / (step.k + 1) : 2.0 * distances[j];
    return true;
}

bool CNonlinearAnalysis::EstimateMatters(const StepAttempt& step, double share)
{
    const DbSolvedVariable* x = Solved();
    const std::size_t row = static_cast<std::size_t>(step.q) + 1;
    for (std::size_t j = 0; j < m_n; ++j)
        if (std::fabs(Of(j)[row]) / (step.k + 1) > share * m_eps * x[j].tolerance)
            return true;
    return false;
}

void CNonlinearAnalysis::AddHeldDrift(const std::vector<double>& own, int k, int q, bool alone, bool listed,
                                      bool estimated)
{
    CarriedDrift& drift = m_drift;
    const DbSolvedVariable* x = Solved();
    const bool added = own.size() == m_n;
    m_heldDrift.steps += added;
    if (drift.heldHistory.empty()) {
        bool material = false;
        for (std::size_t j = 0; j < m_n && added && !material; ++j)
            material = std::fabs(own[j]) > HeldNegligible * m_eps * x[j].tolerance;
        if (!material)
            return;
        drift.heldHistory.assign(m_n * HistoryRows, 0.0);
        drift.heldNext.assign(m_n, 0.0);
        drift.heldPredicted.assign(m_n, 0.0);
    }
    const auto row = static_cast<std::size_t>(q) + 1;
    const bool ready = drift.ready && drift.heldNext.size() == m_n;
    // The first-order steps the test holds after them add their own errors,
    // as to the run's share (AddStepDrift), all the same way: past a train's
    // last fall at RUN MIN = 1000 and EPS 1e-4 two held steps carried 0.95
    // times EPS, and with the step just beyond the minimal one after them
    // the rows were 1.73 times off, silently. A higher order's estimate,
    // reaching back over the held steps' ends, does not tell its own (the
    // second-order step after them estimated the opposite sign).
    // Beside comparisons the spread leaves out the spacing (CarryDrift), but
    // backward Euler's correction beyond the line through the last two ends
    // is its error times (2 h + h_before) / h, not the k + 1 the error test
    // takes: past each switch of a comparison of the time its steps
    // alternate with second-order ones at about even lengths, and counted
    // by half their corrections (1.4 to 1.6 times their errors) a switched
    // RC's carry named 1.04 times EPS for rows 0.60 off.
    const double h = m_statistics->step;
    const double spread = m_sites.empty() ? drift.spread : (k + 1) * h / (2.0 * h + m_tau[1]);
    const double constant =
        ready && !added && estimated && !alone && k == 1 ? spread / ((k + 1) * drift.leading) : 0.0;
    bool faded = ready;
    for (std::size_t j = 0; j < m_n; ++j) {
        double* e = drift.heldHistory.data() + j * HistoryRows;
        if (!ready) {
            if (alone)
                std::fill_n(e + 1, HistoryRows - 1, 0.0);
            else
                e[row] = 0.0;
            continue;
        }
        const double offset = drift.heldNext[j] + (added ? own[j] : constant * Of(j)[row]);
        faded = faded && std::fabs(offset) < HeldFaded * m_eps * x[j].tolerance;
        if (alone) {
            e[0] = offset;
            std::fill_n(e + 1, HistoryRows - 1, 0.0);
        } else {
            e[row] = offset - drift.heldPredicted[j];
        }
        // Judged where a row reads it, against its scale at the run's end
        // (ReportUnmetSteps); a state's error is what the values that follow
        // from it carry.
        const bool read = (j >= m_listedReads.size() || m_listedReads[j]) && (j >= m_states.size() || m_states[j]);
        const bool timeAlone = j < m_timeAlone.size() && m_timeAlone[j];
        if (!listed || !read || timeAlone || !(std::fabs(offset) > m_eps * x[j].tolerance))
            continue;
        m_heldDrift.worst.resize(m_n, 0.0);
        m_heldDrift.at.resize(m_n, 0.0);
        if (std::fabs(offset) > m_heldDrift.worst[j]) {
            m_heldDrift.worst[j] = std::fabs(offset);
            m_heldDrift.at[j] = Time();
        }
    }
    if (faded)
        drift.ForgetHeld();
}

std::string CNonlinearAnalysis::HeldDriftText()
{
    const HeldDrift held = std::exchange(m_heldDrift, HeldDrift{});
    const DbSolvedVariable* x = Solved();
    double worst = m_eps;
    std::size_t of = m_n;
    for (std::size_t j = 0; j < held.worst.size() && j < m_n; ++j) {
        if (held.worst[j] / x[j].tolerance > worst) {
            worst = held.worst[j] / x[j].tolerance;
            of = j;
        }
    }
    if (of >= m_n)
        return {};
    return ToDecimal(held.steps) + " of the first order at the minimal step that no test held, whose errors added up " +
           "to " + FormatNumber(worst) + " of " + m_nonlinear->GetVariableName(static_cast<int>(of) + 1, 0, -1) +
           " at t = " + FormatNumber(held.at[of]) + " (relative to its largest value)";
}

bool CNonlinearAnalysis::EndsAtLocatedChange(const StepAttempt& step)
{
    return (step.endsAtChange && step.Restarts() && !step.Unlocated()) ||
           (step.cut && m_breakpoints.Landed(step.from, Time()) == CBreakpoints::Landing::Change);
}

bool CNonlinearAnalysis::OpeningAtFirstOrder(const StepRun& run, const StepAttempt& step)
{
    // The run's opening steps, at the first order until it first rises, are
    // taken at the minimal step and err by its square times half the
    // curvature, all one way: over a span of many minimal steps a plain
    // spring was 5.7 times EPS off. They are taken from their halves, as
    // those after a corner, and so where comparisons of values the time
    // alone fixes switch the equations: a comparator of a triangle's node
    // into an RC, at the first order up to its first change, erred 1.25
    // times EPS that way. A comparison that changes at the start itself (a
    // comparator's output from rest) makes the first step a restart: it is
    // started afresh at the change, and the opening goes on; a step cut
    // short by a located change ends it, taken from its halves too. Beside
    // comparisons of solved values only full steps whose estimates could
    // matter: a latch charging a 1 ms RC through its first 1 us steps was
    // 2.6 times EPS off at 1E-6, all of it from four of them. A comparator
    // into an RC whose 0.1 us steps err by 1e-5 of EPS gains nothing from
    // more: its ends so taken beside the next first-order one bent its
    // differences, the order fell back to 1 twice, and its order-4 steps
    // after, each within the test, added up twice the error. The step cut
    // to the latch's own change at the start is left: its node of 1 ps,
    // extrapolated, was warned of in the step after.
    // A step beyond the minimal one ends the opening, though the order stay
    // (a level at rest, later the minimal step resolving a table's kink,
    // where the series does not hold), and so does a start afresh: a square
    // of a comparison of the time, its every step half a period, keeps the
    // first order throughout.
    const int64_t steps = m_statistics->steps - run.stepsAtStart;
    return OpensAtFirstOrder(run) &&
           Time() - (steps > 0 ? run.openedFrom : step.from) <=
               static_cast<double>(steps + 1) * run.hmin * (1.0 + 1e-9) &&
           (m_sitesOfTheTime || EstimateMatters(step, HeldNegligible));
}

bool CNonlinearAnalysis::OpensAtFirstOrder(const StepRun& run) const
{
    const int64_t steps = m_statistics->steps - run.stepsAtStart;
    const int64_t beforeStart = std::max<int64_t>(steps - m_pointsSinceJump, 0);
    if (!run.transient || m_statistics->order != 1 ||
        beforeStart != (run.openedAtChange && run.stepsAtStart == 0 ? 1 : 0) || steps >= OpeningSteps)
        return false;
    const auto& counts = m_statistics->stepsPerOrder;
    return std::all_of(counts.begin() + 1, counts.end(), [](int64_t count) { return count == 0; });
}

bool CNonlinearAnalysis::OpeningBeyondMinimal(const StepRun& run, const StepAttempt& step)
{
    // The opening's first-order steps beyond the minimal step err as those
    // at it, all one way, and by more: an LC's third step, 90 us, carried
    // 0.68 of EPS into every row after, the steps after it aimed as low as
    // they may, and the rows ended 1.09 times EPS off while the carried
    // error's figure stayed at 0.92. They are taken from their halves where
    // their estimates reach DriftAim of EPS, so that the steps after them
    // need not aim below it. With less of the opening in the history the
    // steps after it grow faster: a heavy drag then crossed its first zero
    // in order-4 steps at 1.5 and 3.1 times EPS, which the ringing's opening
    // now holds to EPS (RetakesInRingingsOpening). Not past junctions, whose
    // own equations switch them (an astable from its INIT values, a floating
    // bridge), where the series need not hold and no error is carried.
    // Judged by the values that set out near their magnitude: one that rose
    // from rest has its own growth so far for its scale, and a share of EPS
    // of that is not what its rows carry on. A pendulum's speed released
    // near the top read 0.49 of EPS of its 8e-4 rad/s after 0.3 ms; so taken
    // from their halves and left uncounted, the first fall's order-4 to 6
    // steps, whose estimates read 0.4 of what they add, aimed at the full
    // share until the swing's first smooth turn, and from 3.0 rad damped by
    // 0.2 at 1e-5 the rows ended 1.65 times EPS off, silently (0.75 now).
    return step.k == 1 && !step.cut && m_statistics->step > run.hmin * (1.0 + 1e-9) && !m_drift.off &&
           OpensAtFirstOrder(run) && EstimateMattersOfTheSetOut(step, DriftAim);
}

bool CNonlinearAnalysis::EstimateMattersOfTheSetOut(const StepAttempt& step, double share)
{
    const DbSolvedVariable* x = Solved();
    const std::size_t row = static_cast<std::size_t>(step.q) + 1;
    for (std::size_t j = 0; j < m_n && j < m_setOutFrom.size(); ++j)
        if (!(x[j].tolerance > RisenFromRest * m_setOutFrom[j]) &&
            std::fabs(Of(j)[row]) / (step.k + 1) > share * m_eps * x[j].tolerance)
            return true;
    return false;
}

bool CNonlinearAnalysis::ExtrapolateEdgeStep(StepRun& run, StepAttempt& step, bool beforeSites, bool& extrapolated)
{
    // Between two corners of the time the sources are smooth, but the steps
    // from the first start afresh at the first order: an edge cut short to
    // the second, or the few steps across it, err by their length's square
    // times the change of slope the corner made, and the first-order steps
    // the control takes further on by their length's square times the
    // curvature. Each is within EPS, yet a pulse train makes them again at
    // every period, all one way: into a slow RC they added up to 30 times
    // EPS. Backward Euler's error is a series in the step's powers: from the
    // step's own end and those of its halves and quarters the first two
    // terms are removed, and what the second removed is the error told.
    // The first-order steps past a change of a comparison of the solved
    // values err so too, all towards the new motion (backward Euler takes
    // the slope of the step's end): a thermostat's sensor, crossing slowly,
    // reached its threshold early after every switching.
    // Below the minimal step, save across an edge to its corner, the error
    // test resolves what no corner announced (a table's kink) or the
    // change's own edge: there the series does not hold. Not so a start's
    // steps that the test of halves shortened on an edge, where the far
    // nodes of a ladder rise from rest: of the first order, the first edge
    // left a slow node 42 times EPS off.
    // Past a change the comparisons are read at the end taken: the step's
    // own end, early by its error, met the next change before the exact
    // solution did, and a step cut to that instant ended it early. A step
    // cut short to a change is smooth, however short. A step cut short to
    // end just before a located change of a comparison holds the values of
    // one side, as one cut to a corner does: a switch that a pulse train
    // drives made its error again every period. So too past a change: a
    // comparator of a triangle's node cut a step short to the triangle's
    // corner every period, each erring the same way. The run's opening
    // step cut short to a corner is taken so too where its estimate could
    // matter: up a 1 us rise from rest it took the rise's end value for the
    // whole rise, 1.6 times EPS of a 1 ms RC in every row after; a ladder
    // at rest up to its source's delay pays nothing. So too the opening's
    // step that the test of its halves shortened where it crossed a
    // comparator's first change: left as taken below the minimal step, it
    // put a comparator's RC 1.67 times EPS off in every row after.
    const bool full = m_statistics->step >= run.hmin * (1.0 - 1e-9);
    const bool toChange = !beforeSites && EndsAtLocatedChange(step);
    const bool starting = m_standing.starting && !m_standing.resolving && !m_standing.belowMinimal;
    const bool shortenedByHalves = starting && run.halvesRetakes > 0;
    step.openingBeyondMinimal = step.k == 1 && !beforeSites && OpeningBeyondMinimal(run, step);
    const bool between = (run.betweenCorners && (full || step.toCorner || toChange || shortenedByHalves)) ||
                         (((full && !step.cut) ||
                           (m_sitesOfTheTime && (toChange || (shortenedByHalves && !m_sites.empty()) ||
                                                 (step.toCorner && EstimateMatters(step, HeldNegligible))))) &&
                          OpeningAtFirstOrder(run, step)) ||
                         step.openingBeyondMinimal;
    const bool pastChange = run.firstOrderPastChange && !run.betweenCorners;
    // Past a change of a comparison of the solved values the steps below the
    // minimal step climb back to it from the restart, each of the first
    // order and erring one way; so does the step left across a change it
    // could not locate, which the latch's set is at 1E-7. They are taken
    // from their halves: their errors, up to a fifth of EPS each, added up
    // to 7.9 times EPS in the relay latch at 1E-7.
    const bool ofSolved = !m_sitesOfTheTime && !m_sites.empty();
    const bool after = between || (pastChange && (full || step.toCorner || toChange || ofSolved));
    if (!run.transient || !(beforeSites ? pastChange : after) || extrapolated || step.k != 1 ||
        step.status != ssConverged || !run.notFound.empty() || run.pending >= 0 ||
        (((!beforeSites && step.endsAtChange) ||
          (step.Restarts() && !step.StartedAtChange() && !(ofSolved && step.Unlocated()))) &&
         !toChange))
        return true;
    // Ends solved with a comparison changed solved other equations: the
    // change is located on the step's own end first. Where a compared
    // difference stays within EPS of its swing over the run (a sensor
    // grazing its threshold) each step's error carries on to the next
    // change, shifting it, below the minimal step too; elsewhere the step is
    // taken from its halves once its comparisons are read.
    std::vector<double> distances;
    if (beforeSites && (!SitesKeptAt(nullptr, &distances) || !NearsThreshold(distances, run.hmin)))
        return true;
    // A step held to the test of its halves has them already: its own end
    // less their distances.
    bool consistent = false;
    std::vector<double> halves;
    DbSolvedVariable* x = Solved();
    // The halves' middles first, bent into the rows' below.
    m_rowBend.clear();
    m_rowThird.clear();
    if (step.halvesError.size() == m_n) {
        for (std::size_t j = 0; j < m_n; ++j)
            halves.push_back(x[j].value - step.halvesError[j]);
    } else if (!MeasureByHalves(run, step, consistent, nullptr, &halves, 2, nullptr, &m_rowBend)) {
        return false;
    }
    if (halves.size() != m_n)
        return true;
    // Ends a tenth of the values apart tell of a switch within the step,
    // not of the first order's error: it stays as it is. But a value rising
    // from rest on an edge is that far apart however short the step (its
    // halves end a quarter below it): among a start's steps between two
    // corners, the quarters tell the two apart.
    const double limit = m_feps * m_eps;
    bool within = true;
    bool apart = false;
    for (std::size_t j = 0; j < m_n; ++j) {
        const double distance = std::fabs(halves[j] - x[j].value);
        const double scale = std::max({std::fabs(Of(j)[0]), std::fabs(x[j].value), m_stepTolerances[j]});
        if (!(distance <= JumpShare * scale) && !(between && starting))
            return true;
        apart = apart || !(distance <= JumpShare * scale);
        within = within && distance <= limit * x[j].tolerance;
    }
    // What the first removal leaves, a third-order term, is within EPS at
    // each step but takes the same way at every one, and at the minimal step
    // no aim of the error test lowers it: a comparator's RC, its first-order
    // ends taken from their halves alone, each 0.003 times EPS off, came 1.3
    // times EPS off over 2,000 such steps. Where the values bend as a decay
    // does, the term is 8/3 of the halves' distance squared over the step's
    // move. Where it passes the step's share of EPS over the run, the
    // quarters remove it. Over the run, not the decay's time alone: that
    // leaves the terms of one sign where it removes those of the other,
    // which had cancelled them (the same RC, 1.2 times EPS off at 5e-7).
    // Not where the values ring, whose bend tells no such term, nor past
    // changes of comparisons of solved values, whose instants the ends'
    // errors move: there the steps' errors are carried across the changes.
    const double steps = run.span / m_statistics->step;
    const double share = 1.0 / steps;
    const bool firstWithin = within;
    const bool held = m_statistics->step <= run.hmin * (1.0 + 1e-9);
    const bool sought = held && !apart && !m_sites.empty() && m_sitesOfTheTime && !m_ringingAgreed;
    // The second order's term adds up so only where the run's steps, not
    // this one's alone, stay at the minimal step: elsewhere the steps grow
    // past each start.
    const bool runHeld = Time() - run.start <= 2.0 * static_cast<double>(m_statistics->steps + 1) * run.hmin;
    bool secondBuilds = false;
    for (std::size_t j = 0; j < m_n && sought; ++j) {
        if (j < m_states.size() && !m_states[j])
            continue;
        const double distance = std::fabs(x[j].value - halves[j]);
        const double moved = std::fabs(x[j].value - Of(j)[0]);
        const double allowed = m_eps * x[j].tolerance;
        const double term = ThirdOfFirstRemoval * distance * distance * steps;
        within = within && !(term > allowed * moved);
        secondBuilds = secondBuilds || (runHeld && SecondOrderOverFirstRemoval * term > allowed * moved);
    }
    step.secondBuilds = secondBuilds;
    // Where the first term alone exceeds what EPS allows, the quarters tell
    // what its removal left.
    std::vector<double> quarters;
    std::vector<double> quarterMids;
    if (!within && !MeasureByHalves(run, step, consistent, nullptr, &quarters, 4, nullptr, &quarterMids))
        return false;
    if (!within && quarters.size() != m_n)
        return true;
    // Taken for that term alone, the quarters stand where the series holds:
    // the second removal moves the end less than the first (an astable's
    // edge, within the first's reach, is no decay's bend).
    for (std::size_t j = 0; j < m_n && firstWithin && !within; ++j) {
        if (j < m_states.size() && !m_states[j])
            continue;
        const double firstMove = 2.0 * (halves[j] - x[j].value);
        const double secondMove = 4.0 / 3.0 * (2.0 * quarters[j] - 3.0 * halves[j] + x[j].value);
        within = HalvingShare * std::fabs(secondMove) > std::fabs(firstMove) &&
                 std::fabs(secondMove) > share * m_eps * x[j].tolerance;
    }
    if (within) {
        quarters.clear();
        quarterMids.clear();
    }
    if (apart && !SmoothByHalving(halves, quarters))
        return true;
    if (beforeSites && (!SitesKeptAt(&halves) || (!within && !SitesKeptAt(&quarters))))
        return true;
    // From rest the higher terms lead, and what the second removal took
    // tells far more than what is left: the eighths tell that, as the end
    // taken less the same end taken from the halves' side, twice over (the
    // eighths' end errs by at most half as much).
    std::vector<double> eighths;
    std::vector<double> eighthMids;
    if (apart && !within && !MeasureByHalves(run, step, consistent, nullptr, &eighths, 8, nullptr, &eighthMids))
        return false;
    // Rows within the step lie on the line between its ends, which misses
    // the values' curvature by as much as the first order's term the end
    // no longer has: a slow RC's rows on a pulse's fall, 14 times EPS off
    // between ends within it. Its middle is taken from the same halvings:
    // the halves' middle is one step of half the length, as the step's end
    // is one of the whole.
    if (within && !MiddleFromQuarters(run, step, halves, quarterMids))
        return false;
    const bool bent = m_rowBend.size() == m_n && quarterMids.size() == m_n;
    if (!bent)
        m_rowBend.clear();
    for (std::size_t j = 0; j < m_n && bent; ++j) {
        double middle = 2.0 * quarterMids[j] - m_rowBend[j];
        if (eighthMids.size() == m_n)
            middle = (4.0 * (2.0 * eighthMids[j] - quarterMids[j]) - middle) / 3.0;
        m_rowBend[j] = middle;
    }
    // Within EPS, what the removal left is below the halves' own error.
    // The correction row takes the shift too: the history goes on from the
    // end taken, not from the step's own.
    step.halvesError.assign(m_n, 0.0);
    extrapolated = true;
    step.endRemovals = within ? 1 : 2;
    const std::size_t row = static_cast<std::size_t>(step.q) + 1;
    const double alpha = m_nonlinear->GetAuxValueRef();
    if (!within)
        m_rowThird.assign(m_n, 0.0);
    for (std::size_t j = 0; j < m_n; ++j) {
        const double solved = x[j].value;
        const double first = 2.0 * halves[j] - solved;
        if (within) {
            step.halvesError[j] = std::fabs(halves[j] - solved);
            x[j].value = first;
        } else {
            const double second = 2.0 * quarters[j] - halves[j];
            x[j].value = (4.0 * second - first) / 3.0;
            m_rowThird[j] = x[j].value - first;
            step.halvesError[j] = std::fabs(second - first) / 3.0;
            if (eighths.size() == m_n) {
                const double third = 2.0 * eighths[j] - quarters[j];
                step.halvesError[j] = 2.0 * std::fabs((4.0 * third - second) / 3.0 - x[j].value);
            }
        }
        Of(j)[row] += x[j].value - solved;
        x[j].derivative += alpha * (x[j].value - solved);
        if (j < m_rowBend.size())
            m_rowBend[j] -= 0.5 * (Of(j)[0] + x[j].value);
    }
    return m_nonlinear->EvaluateParameters();
}

bool CNonlinearAnalysis::MiddleFromQuarters(StepRun& run, const StepAttempt& step, const std::vector<double>& halves,
                                            std::vector<double>& quarterMids)
{
    // An end whose halves lie within FEPS x EPS takes their first removal
    // alone, but its rows are held to EPS: on the line between the ends
    // they miss a curving value by the halves' middle's own first-order
    // term, half the halves' distance (a step of half the length errs by a
    // quarter of the whole's term), up to half of FEPS x EPS. Where that
    // term could pass EPS the quarters' middle removes it, as it does where
    // the end takes the quarters too; elsewhere, and in a step no row
    // falls in, the line stays and costs nothing.
    const double row = m_output->NextPrintPoint();
    if (!(row > step.from && row < Time()))
        return true;
    const DbSolvedVariable* x = Solved();
    bool curving = false;
    for (std::size_t j = 0; j < m_n && j < halves.size() && !curving; ++j)
        curving = 0.5 * std::fabs(halves[j] - x[j].value) > m_eps * x[j].tolerance;
    if (!curving || m_rowBend.size() != m_n)
        return true;
    bool consistent = false;
    std::vector<double> quarters;
    return MeasureByHalves(run, step, consistent, nullptr, &quarters, 4, nullptr, &quarterMids);
}

bool CNonlinearAnalysis::SmoothByHalving(const std::vector<double>& halves, const std::vector<double>& quarters)
{
    // Where the series holds, each halving takes off at least half the
    // first distance, the same way (a quarter of it where the second term
    // leads, less where a value rises from rest as a higher power of the
    // time). A switch within the step keeps them about as far, or farther,
    // or turns them.
    const DbSolvedVariable* x = Solved();
    const double limit = m_feps * m_eps;
    for (std::size_t j = 0; j < m_n && j < halves.size() && j < quarters.size(); ++j) {
        const double first = x[j].value - halves[j];
        const double second = halves[j] - quarters[j];
        if (std::fabs(first) <= limit * x[j].tolerance)
            continue;
        if (!(first * second > 0.0 && std::fabs(first) >= HalvingShare * std::fabs(second)))
            return false;
    }
    return true;
}

bool CNonlinearAnalysis::NearsThreshold(const std::vector<double>& distances, double hmin) const
{
    // The distances at the step's start, as the last accepted point left them.
    const std::vector<double>& before = m_accepted.distances;
    const double h = m_statistics->step;
    if (!m_accepted.bounding || before.size() != distances.size() || !(h > 0.0))
        return false;
    for (std::size_t s = 0; s < distances.size() && s < m_crossings.size(); ++s) {
        if (s < m_siteTimeAlone.size() && m_siteTimeAlone[s] != 0)
            continue;
        // A difference that passes through the band within a minimal step
        // (an edge of a source) leaves it before an error could shift it.
        const double band = std::max(m_eps, GrazingEps) * m_crossings[s].swing;
        const double d0 = before[s];
        const double d1 = distances[s];
        if (std::fabs(d1) <= band && std::fabs(d1 - d0) * hmin <= band * h)
            return true;
    }
    return false;
}

bool CNonlinearAnalysis::SitesKeptAt(const std::vector<double>* ends, std::vector<double>* distances)
{
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> kept(x, x + m_n);
    std::vector<double> values;
    std::vector<double> read;
    bool found = true;
    {
        const CHeldMessages held(m_output);
        try {
            if (ends)
                for (std::size_t j = 0; j < m_n && j < ends->size(); ++j)
                    x[j].value = (*ends)[j];
            found = !ends || m_nonlinear->EvaluateParameters();
            if (found)
                m_nonlinear->GetSteppedSiteValues(m_sites, values, read);
        } catch (const math_error&) {
            found = false;
        }
        if (ends) {
            std::copy(kept.begin(), kept.end(), x);
            found = m_nonlinear->EvaluateParameters() && found;
        }
    }
    if (distances)
        *distances = read;
    return found && !SitesDiffer(values);
}

bool CNonlinearAnalysis::MeasureByHalves(StepRun& run, const StepAttempt& step, bool& consistent,
                                         std::vector<double>* distances, std::vector<double>* ends, int parts,
                                         const std::vector<double>* offsets, std::vector<double>* mids)
{
    // The full step's end, and everything the halves move, put back after.
    double& t = Time();
    const double end = t;
    const double h = end - step.from;
    DbSolvedVariable* x = Solved();
    const std::vector<DbSolvedVariable> full(x, x + m_n);
    double& aux = m_nonlinear->GetAuxValueRef();
    const TrialState kept = KeepTrialState();
    bool found = true;
    bool failed = false;
    {
        // What the halves report is no part of the run.
        const CHeldMessages held(m_output);
        m_deferSingular = true;
        try {
            // Two backward Euler steps of half the length from the step's
            // start, each from its start's values with no slope predicted.
            for (std::size_t j = 0; j < m_n; ++j)
                x[j].value = Of(j)[0] + (offsets && j < offsets->size() ? (*offsets)[j] : 0.0);
            for (int half = 1; half <= parts && found; ++half) {
                for (std::size_t j = 0; j < m_n; ++j)
                    x[j].derivative = 0.0;
                t = half < parts ? step.from + h * half / parts : end;
                aux = parts / h;
                const int status = SolveStep(false, m_eps, run.maxit, -1);
                found = status == ssConverged;
                failed = status != ssConverged && status != ssNotConverged;
                if (mids && found && 2 * half == parts) {
                    mids->resize(m_n);
                    for (std::size_t j = 0; j < m_n; ++j)
                        (*mids)[j] = x[j].value;
                }
            }
        } catch (const math_error&) {
            found = false;
            failed = true;
        }
    }
    // A step whose halves do not confirm its own change to within a share
    // of it is no step of the equations' trajectory (an iteration settled
    // on the wrong side of a switching edge): it is taken again shorter.
    // Its error is not held to EPS: from rest or a jump, the first step's
    // error is of the order of its own small change. Halves whose iteration
    // does not converge from the step's start do not confirm it; halves
    // whose evaluation fails or whose matrix is singular tell nothing: a
    // shorter step only drives harder where an ideal source meets a
    // capacitor.
    consistent = found || failed;
    if (distances)
        distances->assign(found ? m_n : 0, 0.0);
    if (ends) {
        ends->clear();
        for (std::size_t j = 0; j < m_n && found; ++j)
            ends->push_back(x[j].value);
    }
    for (std::size_t j = 0; j < m_n && found; ++j) {
        const double start = Of(j)[0];
        const double distance = std::fabs(full[j].value - x[j].value);
        if (distances)
            (*distances)[j] = full[j].value - x[j].value;
        const double moved = std::max(std::fabs(full[j].value - start), std::fabs(x[j].value - start));
        const double allowed = HalvesAgreement * moved + m_feps * m_eps * m_stepTolerances[j];
        consistent = consistent && (distance < CorrectionFloor || distance <= allowed);
    }
    std::copy(full.begin(), full.end(), x);
    t = end;
    // The halves' iterations are the run's work.
    const int64_t iterations = m_statistics->iterations;
    RestoreTrialState(kept);
    m_statistics->iterations = iterations;
    return m_nonlinear->EvaluateParameters();
}

CNonlinearAnalysis::StepOutcome CNonlinearAnalysis::CheckStepEvents(StepRun& run, const StepAttempt& step)
{
    INonlinearInterface& nonlinear = *m_nonlinear;
    nonlinear.AdvanceDelayBlocks(
        run.start, run.transient && m_breakpoints.Landed(step.from, Time()) != CBreakpoints::Landing::None);
    const double t = Time();
    if (run.connected && (t == m_target || m_target == StopAfterStep || m_target == StopAfterIteration)) {
        const double d = m_communicator->DebugCommandLoop(nonlinear, *m_output, false);
        if (d != StopAfterStep && d != StopAfterIteration) {
            if (d > 0.0)
                m_target += d;
            else if (d == -1.0)
                throw qor_utils::user_interrupt();
            else
                m_target = RunFreely;
            // The debugger may have changed values: start afresh here, the
            // step kept.
            JudgeStep(run, step, m_statistics->step, false, false);
            StartIntegration(run.hmin);
            return StepOutcome::Again;
        }
        m_target = d;
    }
    const bool bisecting = run.pending >= 0;
    const double taken = m_statistics->step;
    if (CheckEvents(run.pending, run.bisection, run.hmin, *run.desired)) {
        // The event's point is kept.
        if (bisecting && run.pending < 0)
            JudgeStep(run, step, taken, false, false);
        // Taken again from its start, the step sets out past the change
        // located there, as it did: solved as if before it, a latch's set
        // that closed a switch came a step later (the relay's c lost
        // 3.9e-6 V at each set, whatever EPS).
        if (Time() == step.from && step.sitesPastStart) {
            m_sitesPastStart = true;
            m_siteReference = step.siteReference;
        }
        return StepOutcome::Again;
    }
    return StepOutcome::Go;
}

CNonlinearAnalysis::StepOutcome CNonlinearAnalysis::AcceptStep(StepRun& run, StepAttempt& step)
{
    INonlinearInterface& nonlinear = *m_nonlinear;
    IntegrationStatistics& statistics = *m_statistics;
    double& h = statistics.step;
    const bool below = BelowMinimal(run, step);
    statistics.belowMinimal += below;
    // A junction's edge that takes steps below the minimal step (a diode
    // turning off into a ringing of its own capacitance) turns faster than
    // any linearisation follows: the run carries no error on from there. A
    // freewheeling diode's ringing at 232 MHz, carried on, took 67 % more
    // steps and named 0.21 of its error.
    if (below && m_junctionsCarried) {
        m_junctionsCarried = false;
        m_drift.Stop();
    }
    if (below && run.belowInRow == 0)
        run.belowRowFrom = step.from;
    run.belowInRow = below ? run.belowInRow + 1 : 0;
    run.siteStepsInRow = below ? run.siteStepsInRow + (step.endsAtChange || step.Unlocated()) : 0;
    run.cornerStepsInRow = below ? run.cornerStepsInRow + step.toCorner : 0;
    run.cornerSteps += below && step.toCorner;
    run.clampedAccepted = m_clampedAtEnd;
    // Sites of the time alone change where a source would jump; those of
    // the solved values where their own errors place them.
    bool flippedFast = false;
    run.valueFlipped = !m_sites.empty() && NoteSiteFlips(run, flippedFast);
    run.pastValueChange = run.valueFlipped && m_sitesPastStart;
    // A located change of a comparison of the solved values a minimal step
    // or more after its last is an edge of its own: the steps below the
    // minimal step before it resolved the one before (a thermostat whose
    // switchings, exact ones too, came 1.4 minimal steps apart stopped there
    // as if it chattered). The run's own count of them still bounds it.
    if (run.pastValueChange && !flippedFast) {
        run.belowInRow = 0;
        run.siteStepsInRow = 0;
        run.floorAsksInRow = 0;
    }

    if (!run.notFound.empty()) {
        ReportPointsNotFound(run.notFound, m_output->PassPrintPoints(Time(), false), run.maxit);
        run.notFound.clear();
    }
    if (!run.transient)
        KeepFoundTolerances();
    if (m_standing.Jumped(step.trial))
        m_pointsSinceJump = 0;
    run.openedAtChange = run.openedAtChange || (statistics.steps == 0 && step.StartedAtChange());
    if (statistics.steps == run.stepsAtStart) {
        const bool atStart = (step.endsAtChange || step.Restarts()) && Time() - run.start < StartShare * run.hmin;
        run.stepsAtStart += atStart;
        run.openedFrom = atStart ? Time() : step.from;
    }
    const int32_t rows = m_output->ListedRowCount();
    if (!run.optimising) {
        if (run.transient && !ListPrintPointsWithin(step.from, step.endFromHalves, *run.desired))
            return StepOutcome::Failed;
        m_output->WritePointFromInterface(true, nonlinear, *run.desired);
    }
    if (m_stop) {
        m_output->WriteText("\n\n *** " + GetSolverMessage(61) + " ***\n\n");
        return StepOutcome::Done;
    }
    nonlinear.ClearInitialConditions();
    m_stepsPastKink = std::min(m_stepsPastKink + 1, KinkForgotten);
    if (m_bentAtEnd)
        m_stepsPastKink = 0;
    m_bendFrom = -1.0;
    if (!m_kinkSegmentsAtEnd.empty()) {
        if (m_kinkSegmentsAtEnd != m_kinkSegments)
            m_stepsPastKink = 0;
        m_kinkSegments.swap(m_kinkSegmentsAtEnd);
    }
    run.secondAtFirstOrder = step.secondBuilds && m_pointsSinceJump == 0;
    ++statistics.steps;
    ++statistics.stepsPerOrder[static_cast<std::size_t>(std::clamp(statistics.order, 1, 6) - 1)];
    ++m_pointsSinceJump;
    const double taken = h;
    // The steps that resolve a located change carry the error the states
    // held across it: the corrections beyond the usual that the first of them
    // needs take the change, not a curve of the equations. Their estimates
    // measure the jumps the change switched, not their errors: they add none.
    const bool atChange = run.pastValueChange || step.Unlocated();
    const bool resolving = (m_drift.switching || atChange) &&
                           (below || statistics.iterationsInStep > DriftIterations || m_standing.resolving);
    m_drift.switching = resolving || atChange;
    // Their errors are carried apart from the tested steps': the steps that
    // follow cannot undo them, and aimed lower by them an RC ladder took 5 %
    // more steps for no truer rows.
    static const std::vector<double> none;
    if (run.transient && !m_drift.off) {
        if (run.pastValueChange && !m_sitesOfTheTime)
            NoteChangeInstant(step.from);
        // An opening step beyond the minimal one, taken from its halves,
        // errs by what their removal left, far below its estimate: counted
        // by it, an LC over 20 s at EPS 1e-4 carried 1.03 times EPS for rows
        // 0.20 off, warned, in 2139 steps for 1738.
        const bool estimated = !resolving && TestedByIteration(step) && step.status == ssConverged &&
                               m_pointsSinceJump > step.k && !m_standing.held &&
                               !(step.openingBeyondMinimal && step.endFromHalves);
        AddHeldDrift(resolving ? none : step.heldError, step.k, step.q, below, m_output->ListedRowCount() != rows,
                     estimated);
        AddStepDrift(step.k, step.q, !resolving && statistics.iterationsInStep > DriftIterations, below, estimated,
                     m_output->ListedRowCount() != rows);
    }
    if (run.transient && !m_drift.rowlessHistory.empty())
        AddRowlessDrift(step.q, below);
    m_solvedChanged = m_solvedChanged || (run.pastValueChange && !m_sitesOfTheTime);
    EstimateError(run.transient, step.q, step.beta);
    if (run.transient && !m_sitesOfTheTime && !m_drift.off)
        CarryAcrossChange();
    run.floorAsksInRow = below ? run.floorAsksInRow + (taken <= run.hfloor * (1.0 + 1e-9) && h < run.hfloor) : 0;
    if (run.transient)
        NoteRingingDrift(taken, m_output->ListedRowCount() != rows);
    JudgeStep(run, step, taken, m_output->ListedRowCount() != rows, true);
    // The first steps past a change of a comparison of the solved values
    // measure by their estimates the jumps of the values the change switched
    // (a comparator's output, a source's current), not their errors: the
    // steps go below the minimal step only as far as the estimates of the
    // values that did not jump ask.
    if (run.changeUnjudged && h < run.hmin) {
        const DbSolvedVariable* x = Solved();
        const std::size_t row = static_cast<std::size_t>(step.k) + 1;
        double error = 0.0;
        bool jumped = false;
        for (std::size_t j = 0; j < m_n; ++j) {
            const double estimate = std::fabs(Of(j)[row]) / x[j].tolerance;
            jumped = jumped || !(estimate < JumpShare);
            if (estimate < JumpShare)
                error = std::max(error, estimate);
        }
        if (jumped) {
            const double asked = error > 0.0 ? taken * std::pow(m_eps / error, 1.0 / (step.k + 1)) : run.hmin;
            h = std::min(std::max(h, asked), run.hmin);
            m_standing.resolving = h < run.hmin;
        }
    }
    run.changeUnjudged = run.changeUnjudged && h < run.hmin;
    BoundStepBeforeCrossing(run, taken);
    NoteGrazingChanges(run, taken);
    m_standing.Accepted(m_standing.Jumped(step.trial), taken, h);
    h = std::max(h, step.asked);
    run.siteRetakes = 0;
    run.halvesRetakes = 0;
    // After a breakpoint the integration starts afresh; just before a
    // change, with the sites as just past it.
    const CBreakpoints::Landing landing =
        run.transient ? m_breakpoints.Landed(step.from, Time()) : CBreakpoints::Landing::None;
    if (landing == CBreakpoints::Landing::Change && !ReadSitesPastChange(m_breakpoints.PastChange()))
        return StepOutcome::Failed;
    // A change of a comparison may switch the equations' slopes for good (a
    // switch the time drives): they are read past it, and held against
    // themselves only up to the next.
    if (landing == CBreakpoints::Landing::Change || atChange)
        m_drift.changed = true;
    // A change that switches another comparison while the steps still
    // resolve it (a latch's own switch a picosecond after its set) is one
    // change for the first-order steps after it, which are then taken from
    // their halves: their errors, their length squared whatever EPS, all
    // went one way, and left the relay latch 8.8 times EPS off at 1E-7.
    const bool chained = run.firstOrderPastChange && below;
    run.firstOrderPastChange = (run.pastValueChange || run.firstOrderPastChange) &&
                               landing == CBreakpoints::Landing::None &&
                               !(step.Restarts() && !run.pastValueChange && !chained);
    // Past the last corner within the run the steps no longer lie between
    // two: a decay after a single edge repeats nothing.
    run.betweenCorners = (landing != CBreakpoints::Landing::None && m_breakpoints.CornerAfter(Time()) < run.end) ||
                         (run.betweenCorners && !step.Restarts() && !run.pastValueChange &&
                          landing == CBreakpoints::Landing::None);
    if (step.Restarts() || landing != CBreakpoints::Landing::None) {
        StartIntegration(run.hmin);
        m_restartedAtLastCorner =
            landing == CBreakpoints::Landing::Corner && !step.Restarts() && !run.betweenCorners && m_drift.off;
    }
    // Past a change of a comparison of the solved values the integration
    // starts afresh at the first order, and the steps follow the error test
    // below the minimal step, up to where it asks for the minimal step
    // again. Where the compared values cross slowly (a crossing that grazes
    // its threshold) an error of a step held at the minimal step moves the
    // next instant far, and the switchings it shifts all one way.
    // A change reached by steps below the minimal step may be a chatter
    // faster than it, which the steps below it must go on to show.
    // Where every comparison reads values the time alone fixes (a
    // triangle's node against a constant) the change is a source's jump,
    // placed by no error of the steps: the steps past it go on as past a
    // corner, as they do where the same comparison reads the time itself.
    // Below the minimal step their first-order errors, each within EPS, all
    // took one way at every change: a comparator into a slow RC added them
    // up to 1.1 times EPS. Changes again within a minimal step (a sine
    // grazing a triangle's top) are still resolved below it.
    if (run.pastValueChange && !m_standing.held && !(m_sitesOfTheTime && !flippedFast)) {
        m_standing.resolving = true;
        run.changeUnjudged = run.belowInRow == 0;
    }
    if (run.transient)
        NoteSiteTurns();
    WatchGrowth(run);
    return StepOutcome::Go;
}

bool CNonlinearAnalysis::BelowMinimal(const StepRun& run, const StepAttempt& step) const
{
    const double h = m_statistics->step;
    return (h < run.hmin && (!step.cut || step.shortOfPeriod || step.toCorner)) || step.Unlocated();
}

void CNonlinearAnalysis::CarryDrift(int k, double h, bool alone)
{
    CarriedDrift& drift = m_drift;
    drift.ready = false;
    drift.rowlessNext.clear();
    if (drift.history.size() != m_n * HistoryRows || k < 1 || k >= HistoryRows)
        return;
    // The carried error predicted as Predict predicts the values.
    HistoryWeights betas{};
    HistoryWeights slopes{};
    DifferenceWeights(k, h, betas, slopes);
    const double alpha = LeadingCoefficient(k, h);
    // A step's own error is its correction over the order's error constant
    // at even steps; past uneven ones, as the steps grow again after each
    // change of a comparison, it is larger by k! h^k over the product of the
    // distances to the k points before.
    if (!m_sites.empty()) {
        drift.spread = 1.0;
        for (int i = 0; i < k; ++i)
            drift.spread *= (i + 1) * h / (h + m_tau[static_cast<std::size_t>(i)]);
    } else {
        // Without comparisons the constant is taken at the step's own
        // spacing: the correction spans the k + 1 points the prediction
        // read, the formula's error the k it keeps, and the two part by the
        // first span, h + tau_k, not k + 1 steps of this one's length.
        drift.spread = (k + 1) * h / (h + m_tau[static_cast<std::size_t>(k)]);
    }
    // Solved from a history off by the carried error, the step's end is off
    // by e = u - M^-1 G u, u = e_p - e'_p / alpha: M = G + alpha C is the
    // Newton matrix the step was solved with, G its part of the values.
    const bool any = PredictDrift(drift.history, k, alone, betas, slopes, alpha, drift.predicted, drift.next);
    const bool held = !drift.heldHistory.empty();
    if (held)
        PredictDrift(drift.heldHistory, k, alone, betas, slopes, alpha, drift.heldPredicted, drift.heldNext);
    // Offsets of steps with no row take G as last read: they only fade, and
    // reading it for them alone would move the carried error's readings.
    const bool rowless = CarriesRowlessByMatrix() && (any || held || drift.starts.size() == m_n + 1);
    if (rowless)
        PredictDrift(drift.rowlessHistory, k, alone, betas, slopes, alpha, drift.rowlessPredicted, drift.rowlessNext);
    if (!any && !held && !rowless) {
        drift.leading = alpha * h;
        drift.ready = true;
        return;
    }
    // G is read afresh while it moves: reading it costs as much as a Newton
    // matrix, and where it stays (equations linear in the values, or nearly
    // so over the steps) it is read ever more seldom.
    const bool reads = any || held;
    if (reads &&
        (drift.age < 0 || drift.age >= drift.spacing || m_statistics->iterationsInStep > 1 || drift.changed)) {
        drift.earlierStarts.swap(drift.lastStarts);
        drift.earlierRows.swap(drift.lastRows);
        drift.earlierValues.swap(drift.lastValues);
        drift.lastStarts.swap(drift.starts);
        drift.lastRows.swap(drift.rows);
        drift.lastValues.swap(drift.values);
        drift.earlierAt = std::exchange(drift.lastAt, drift.readAt);
        drift.readAt = Time();
        const std::vector<std::size_t>& starts = drift.lastStarts;
        const std::vector<int>& rows = drift.lastRows;
        const std::vector<double>& values = drift.lastValues;
        ReadDriftSlopes();
        // Slopes that move are followed: the steps carry the error by the
        // latest reading, read again as often as the slopes move. Across a
        // kink (a table's row) the equations stay continuous, and the error
        // passes it as it is; only the part of the step on each side is not
        // known, which the reading at its end misses by the slope's move over
        // that part. A slope that turned over since the last reading beyond
        // its column's largest (ABS across its kink where it dominates) does
        // not even tell the sign of what the steps went through: the error
        // carried so far is dropped there, and the next reading starts
        // afresh.
        // A slope that turns over along the line of the two readings before
        // (cos(phi) of a pendulum swung past the horizontal) is no kink: its
        // linearisation holds through the turn. Dropped there, a pendulum
        // from 2.8 rad lost its carried error four times a period, read 0.1
        // of EPS where its rows were 40 times EPS off.
        // A reading past a step apart or a change is held against the last
        // too: the slopes may have moved for good there, and where they have
        // not they are read as seldom as before.
        const bool earlier = starts.size() == m_n + 1;
        const bool fresh = drift.age < 0 || drift.changed;
        const double jump = SlopesJump(starts, rows, values);
        const bool turnedOver = earlier && !fresh && jump > DriftSlopesJump;
        const bool smoothly = turnedOver && SlopesTurnAlongTheirLine(starts, rows, values);
        drift.turned = drift.turned || smoothly;
        drift.swung = drift.swung || smoothly;
        if (turnedOver && !smoothly) {
            drift.changed = false;
            drift.age = -1;
            drift.Forget();
            return;
        }
        drift.spacing = !earlier                ? 1
                        : jump > DriftSlopesKept ? std::max(1, drift.spacing / 2)
                                                 : std::min(2 * drift.spacing, DriftReadSpacing);
        drift.changed = false;
        drift.age = 0;
    }
    drift.age += reads;
    if (any)
        SolveDriftSlopes(drift.next);
    if (held)
        SolveDriftSlopes(drift.heldNext);
    if (rowless)
        SolveDriftSlopes(drift.rowlessNext);
    drift.leading = alpha * h;
    drift.ready = true;
}

void CNonlinearAnalysis::CarryRowlessThroughJunctions(int k, double h, bool alone)
{
    CarriedDrift& drift = m_drift;
    drift.rowlessNext.clear();
    if (!CarriesRowlessByMatrix() || k < 1 || k >= HistoryRows)
        return;
    HistoryWeights betas{};
    HistoryWeights slopes{};
    DifferenceWeights(k, h, betas, slopes);
    const double alpha = LeadingCoefficient(k, h);
    PredictDrift(drift.rowlessHistory, k, alone, betas, slopes, alpha, drift.rowlessPredicted, drift.rowlessNext);
    ReadDriftSlopes();
    SolveDriftSlopes(drift.rowlessNext);
}

bool CNonlinearAnalysis::RowlessMoveAChange(const std::vector<double>& up, bool atChange)
{
    // Values off by the offsets either way would read a comparison
    // otherwise: its change, and all it switches, may have moved. At a
    // change, offsets that move no compared difference beyond its rounding
    // leave its instant where it is: a comparator's own RC, off by what its
    // last edge's minimal steps erred, carries them on through its next.
    if (up.size() != m_n)
        return true;
    const DbSolvedVariable* x = Solved();
    const double t = Time();
    double scale = 0.0;
    for (std::size_t j = 0; j < m_n; ++j)
        scale = std::max(scale, x[j].tolerance);
    const double rounding = DistanceRounding * scale;
    std::vector<double> baseDistances;
    std::vector<double> distances;
    std::vector<double> base;
    std::vector<double> moved;
    if (!SiteDistancesAt(t, [&](std::size_t j) { return x[j].value; }, base, baseDistances))
        return true;
    for (const double sign : {1.0, -1.0}) {
        if (!SiteDistancesAt(t, [&](std::size_t j) { return x[j].value + sign * up[j]; }, moved, distances) ||
            moved.size() != base.size() || distances.size() != baseDistances.size())
            return true;
        for (std::size_t s = 0; s < base.size(); ++s) {
            if (s < m_siteTimeAlone.size() && m_siteTimeAlone[s] != 0)
                continue;
            if (moved[s] != base[s] && !(std::isnan(moved[s]) && std::isnan(base[s])))
                return true;
            if (atChange && s < distances.size() && !(std::fabs(distances[s] - baseDistances[s]) <= rounding) &&
                !(std::isnan(distances[s]) && std::isnan(baseDistances[s])))
                return true;
        }
    }
    return false;
}

bool CNonlinearAnalysis::RowlessOutgrowEntered() const
{
    const CarriedUnlisted& carried = m_carriedUnlisted;
    const DbSolvedVariable* x = m_n > 0 ? &m_nonlinear->GetSolvedVariable(0) : nullptr;
    double entered = 0.0;
    for (const PendingError& pending : carried.errors)
        entered += pending.j < m_n ? std::fabs(pending.error) / x[pending.j].tolerance : 0.0;
    double grown = 0.0;
    for (std::size_t j = 0; j < m_n && carried.up.size() == m_n; ++j)
        if (CarriesOn(j))
            grown = std::max(grown, std::fabs(carried.up[j]) / x[j].tolerance);
    return grown > RowlessGrowthMost * entered;
}

void CNonlinearAnalysis::ReadDriftSlopes()
{
    CarriedDrift& drift = m_drift;
    auto& data = static_cast<TSLEDataInterface<double>&>(*m_nonlinear);
    double& factor = m_nonlinear->GetAuxValueRef();
    const double kept = factor;
    factor = 0.0;
    drift.starts.assign(1, 0);
    drift.rows.clear();
    drift.values.clear();
    std::vector<int>& read = drift.read;
    std::vector<double>& slopes = drift.readSlopes;
    for (std::size_t j = 0; j < m_n; ++j) {
        data.GetSparseVector(static_cast<int>(j), read, slopes);
        for (std::size_t r = 0; r < read.size(); ++r) {
            if (read[r] < static_cast<int>(m_n)) {
                drift.rows.push_back(read[r]);
                drift.values.push_back(slopes[r]);
            }
        }
        drift.starts.push_back(drift.rows.size());
    }
    factor = kept;
}

bool CNonlinearAnalysis::PredictDrift(const std::vector<double>& history, int k, bool alone,
                                      const HistoryWeights& betas, const HistoryWeights& slopes, double alpha,
                                      std::vector<double>& predicted, std::vector<double>& next) const
{
    predicted.resize(m_n);
    next.resize(m_n);
    bool any = false;
    for (std::size_t j = 0; j < m_n; ++j) {
        const double* e = history.data() + j * HistoryRows;
        double value = e[0];
        double rate = 0.0;
        for (int i = 0; i < k && !alone; ++i) {
            value += betas[static_cast<std::size_t>(i)] * e[i + 1];
            rate += slopes[static_cast<std::size_t>(i)] * e[i + 1];
        }
        predicted[j] = value;
        next[j] = value - rate / alpha;
        any = any || next[j] != 0.0;
    }
    return any;
}

void CNonlinearAnalysis::SolveDriftSlopes(std::vector<double>& next)
{
    CarriedDrift& drift = m_drift;
    drift.product.assign(m_n, 0.0);
    for (std::size_t j = 0; j < m_n; ++j)
        for (std::size_t e = drift.starts[j]; e < drift.starts[j + 1]; ++e)
            drift.product[static_cast<std::size_t>(drift.rows[e])] += drift.values[e] * next[j];
    m_solver.SolveWithFactors(drift.product);
    for (std::size_t j = 0; j < m_n; ++j)
        next[j] -= drift.product[j];
}

double CNonlinearAnalysis::SlopesJump(const std::vector<std::size_t>& starts, const std::vector<int>& rows,
                                      const std::vector<double>& values) const
{
    const CarriedDrift& drift = m_drift;
    if (starts.size() != m_n + 1)
        return 0.0;
    if (starts != drift.starts || rows != drift.rows)
        return std::numeric_limits<double>::infinity();
    double jump = 0.0;
    for (std::size_t j = 0; j < m_n; ++j) {
        double largest = 0.0;
        for (std::size_t e = starts[j]; e < starts[j + 1]; ++e)
            largest = std::max({largest, std::fabs(values[e]), std::fabs(drift.values[e])});
        for (std::size_t e = starts[j]; e < starts[j + 1] && largest > 0.0; ++e)
            jump = std::max(jump, std::fabs(values[e] - drift.values[e]) / largest);
    }
    return jump;
}

bool CNonlinearAnalysis::SlopesTurnAlongTheirLine(const std::vector<std::size_t>& starts,
                                                  const std::vector<int>& rows,
                                                  const std::vector<double>& values) const
{
    const CarriedDrift& drift = m_drift;
    // A reading may come from a step the error test then refused, and the
    // next from the shorter one retried: the line is read between them.
    const double reach = (drift.readAt - drift.lastAt) / (drift.lastAt - drift.earlierAt);
    if (drift.earlierStarts != starts || drift.earlierRows != rows || !(std::fabs(reach) <= DriftSlopesReach))
        return false;
    const std::vector<double>& before = drift.earlierValues;
    double off = 0.0;
    for (std::size_t j = 0; j < m_n; ++j) {
        double largest = 0.0;
        for (std::size_t e = starts[j]; e < starts[j + 1]; ++e)
            largest = std::max({largest, std::fabs(before[e]), std::fabs(values[e]), std::fabs(drift.values[e])});
        for (std::size_t e = starts[j]; e < starts[j + 1] && largest > 0.0; ++e) {
            const double foretold = values[e] + reach * (values[e] - before[e]);
            off = std::max(off, std::fabs(drift.values[e] - foretold) / largest);
        }
    }
    return off <= DriftSlopesTurn;
}

CNonlinearAnalysis::DriftShares CNonlinearAnalysis::NearestDrift(int k, int q, bool estimated) const
{
    const CarriedDrift& drift = m_drift;
    const DbSolvedVariable* x = m_n > 0 ? &m_nonlinear->GetSolvedVariable(0) : nullptr;
    const auto row = static_cast<std::size_t>(q) + 1;
    const double constant = estimated ? drift.spread / ((k + 1) * drift.leading) : 0.0;
    DriftShares nearest;
    // The states' errors are judged: what follows from them errs by theirs,
    // and a node that only junctions that are off hold errs by what no
    // step can shorten.
    for (std::size_t j = 0; j < m_n; ++j) {
        const bool read = (j >= m_listedReads.size() || m_listedReads[j]) && (j >= m_states.size() || m_states[j]);
        const bool timeAlone = j < m_timeAlone.size() && m_timeAlone[j];
        if (!read || timeAlone)
            continue;
        const double tolerance = m_eps * x[j].tolerance;
        const double carried = drift.next[j];
        const double withOwn = std::fabs(carried + constant * m_history[j * HistoryRows + row]) / tolerance;
        if (withOwn > nearest.withOwn) {
            nearest.withOwn = withOwn;
            nearest.of = j;
        }
        nearest.carried = std::max(nearest.carried, std::fabs(carried) / tolerance);
    }
    return nearest;
}

void CNonlinearAnalysis::AddStepDrift(int k, int q, bool apart, bool alone, bool estimated, bool listed)
{
    CarriedDrift& drift = m_drift;
    if (drift.history.size() != m_n * HistoryRows)
        return;
    const auto row = static_cast<std::size_t>(q) + 1;
    if (apart) {
        // A step the iteration needed several corrections for lies beyond
        // its linearisation: it carries no error across, as a switching
        // does not. None is carried on.
        drift.Forget();
        drift.age = -1;
        return;
    }
    if (!drift.ready) {
        // Unsolved by the step's own matrix: the carried error as predicted.
        for (std::size_t j = 0; j < m_n; ++j) {
            double* e = drift.history.data() + j * HistoryRows;
            if (alone)
                std::fill_n(e + 1, HistoryRows - 1, 0.0);
            else
                e[row] = 0.0;
        }
        return;
    }
    // Steps below the minimal step resolve an edge or a start, some from
    // their halves, not one solve with the step's matrix: the error itself
    // is carried through them alone (the matrix of any solve within the
    // step damps a decaying error no more than the step does), its
    // differences start afresh, and their own errors, which their estimates
    // do not tell, are not added.
    estimated = estimated && !alone;
    // The step's own error: its correction beyond the prediction over the
    // order's error constant, k + 1, and the formula's leading coefficient.
    const double constant = estimated ? drift.spread / ((k + 1) * drift.leading) : 0.0;
    const auto [nearest, carried, of] = NearestDrift(k, q, estimated);
    // A carried error beyond a share of its value's scale is no small offset
    // that the linearisation carries (a node held by nothing but junctions
    // that are off): the run carries none on.
    const DbSolvedVariable* x = Solved();
    bool trusted = true;
    for (std::size_t j = 0; j < m_n; ++j) {
        const double offset = drift.next[j] + constant * Of(j)[row];
        trusted = trusted && std::fabs(offset) <= DriftTrusted * x[j].tolerance;
        double* e = drift.history.data() + j * HistoryRows;
        if (alone) {
            e[0] = offset;
            std::fill_n(e + 1, HistoryRows - 1, 0.0);
        } else {
            e[row] = offset - drift.predicted[j];
        }
    }
    drift.ready = false;
    if (!trusted) {
        drift.Forget();
        return;
    }
    // Judged only where the ringing's bound holds the steps: there the error
    // carried is the ringing's, which it follows in phase, while at a
    // start-up or past kinks and switchings it overstates what the rows
    // are off (dc_motor's speed at 1.1 times EPS for 0.22). And in a run
    // whose slopes turned smoothly: a swing whose period goes with its
    // energy (a pendulum past the horizontal) turns each step's error in its
    // energy into a phase that grows over the run, which no ringing's bound
    // holds, and its frequency slides too far within a swing to agree. The
    // swing goes on past a drop: a damped pendulum's last pass near the
    // horizontal turns its slope too sharply for the line between readings
    // (0.5 to 1 of its column off), and from 2.8 rad at 5e-4 the error
    // carried anew after it reached 1.4 times EPS at the rows, silently.
    // The error carried falls short of the rows' in a swing (SwingCarriedShort):
    // named as it stands, the rows from 2.8 rad damped by 0.02 were 2.35 and
    // 18.8 times EPS off at 1e-4 and 1e-6 where the warning told 1.57 and
    // 11.1 times.
    if (listed && ((m_ringingBound && m_oscillationPhase >= 2.0 * M_PI) || drift.swung)) {
        m_driftWorst.share = std::max(m_driftWorst.share, nearest);
        const double rows = drift.swung ? SwingCarriedShort * nearest : nearest;
        if (rows > m_driftWorst.rows) {
            m_driftWorst.rows = rows;
            m_driftWorst.of = of;
            m_driftWorst.at = Time();
        }
    }
    // Each switching of a difference that grazes its threshold turns the
    // errors before it into a jump of the values it switches, and the next
    // switchings magnify it on (a thermostat's T, 27 to 300 times): the
    // steps' estimates at the switchings alone miss that, the error carried
    // across them follows it.
    if (listed && m_grazing.apart && nearest * m_eps > m_grazing.carried) {
        m_grazing.carried = nearest * m_eps;
        m_grazing.carriedAt = Time();
        m_grazing.carriedOf = of;
    }
    // Where the steps grow a carried error near the aim, the share looks two
    // steps on. A step's own error, where it is most of what the step
    // carries, enters the history as an offset at one point, which the next
    // step's prediction swings out once: after such a step only a growth two
    // steps hold in a row is taken to go on. Without comparisons, a step
    // whose carried error was too small to tell its growth holds none back:
    // a ringing's first swing at order 6 grew it threefold a step from
    // there, past EPS before the share fell.
    const bool told = drift.last >= DriftAim / 4.0;
    const double stepGrowth = told ? std::clamp(carried / drift.last, 1.0, DriftGrowthMost) : 1.0;
    const bool holdsBack = drift.own && (drift.told || !m_sites.empty());
    const double growth = holdsBack ? std::min(stepGrowth, drift.growth) : stepGrowth;
    drift.growth = stepGrowth;
    drift.told = told;
    drift.own = nearest > DriftOwn * carried;
    drift.last = nearest;
    const auto wanted = [](double ahead) {
        return ahead <= DriftAim ? 1.0
                                 : std::max(DriftLeastShare, 1.0 - (ahead - DriftAim) / (DriftFull - DriftAim));
    };
    // The carried error turns between the values of a mode (an oscillator's
    // speed and position): the share it asks for is let go again only
    // slowly. What the look-ahead asks for beyond it lasts while the growth
    // does.
    drift.held = std::min(wanted(nearest), drift.held * DriftRelax);
    drift.share = std::min(wanted(nearest * growth * growth), drift.held);
    // A swing whose period goes with its energy turns the error each step
    // leaves in its energy into a phase that grows over the rest of the run,
    // and errors left at an even rate add up to a phase that grows with the
    // square of the time. The look-ahead of a step or two sees it only once
    // it is beyond reach: from 2.8 rad, the order-6 steps' energy drain left
    // the rows 36 times EPS off at 5e-4, the aim at its least share over most
    // of the run. Past the swing's first smooth turn the steps aim by the
    // largest carried error so far grown so to the run's end. The error
    // carried falls short of the rows' in such swings: each order-4 to 6
    // step's own estimate read 0.4 of what it added to the error (beyond
    // its truncation, 1.16 times its estimate, the history's offsets that
    // its formula reads), and aimed by the carried error alone, damped by
    // 0.2 the rows were 1.5 to 2.3 times EPS off, silently.
    if (drift.swung) {
        drift.swingLargest = std::max(drift.swingLargest, nearest);
        const double elapsed = Time() - m_runStart;
        if (elapsed > 0.0) {
            const double toEnd = m_span / elapsed;
            const double grown = SwingCarriedShort * drift.swingLargest * toEnd * toEnd;
            if (grown > DriftAim)
                drift.share = std::min(drift.share, std::max(SwingLeastShare, DriftAim / grown));
        }
    }
}

void CNonlinearAnalysis::NoteChangeInstant(double from)
{
    CarriedDrift& drift = m_drift;
    const AcceptedSites& accepted = m_accepted;
    const std::size_t sites = accepted.distances.size();
    const double t = Time();
    // The first change of those a switching sets off places it: a latch's
    // own switch a picosecond later follows the first, and its slopes' jump
    // is read with the first's where the steps resolving them end.
    if (drift.acrossChange || drift.history.size() != m_n * HistoryRows || accepted.changed.size() != sites ||
        !(t > from))
        return;
    // The step that located the change ends at it, solved as before it:
    // its end holds the error carried there and the slopes before.
    const DbSolvedVariable* x = Solved();
    const auto carried = [&](std::size_t j) {
        return drift.ready ? drift.next[j] : drift.history[j * HistoryRows];
    };
    const double reach = 1e-3 * (t - from);
    std::vector<double> values;
    std::vector<double> base;
    std::vector<double> moved;
    std::vector<double> ahead;
    if (!SiteDistancesAt(t, [&](std::size_t j) { return x[j].value; }, values, base) ||
        !SiteDistancesAt(t, [&](std::size_t j) { return x[j].value + carried(j); }, values, moved) ||
        !SiteDistancesAt(t, [&](std::size_t j) { return x[j].value + reach * x[j].derivative; }, values, ahead) ||
        base.size() != sites || moved.size() != sites || ahead.size() != sites)
        return;
    // The exact values reach the threshold later than the steps' by the
    // difference's error over its rate as it came (not as it leaves: a
    // latch's turns it back). The rate is the slopes' before the change,
    // or, where those disagree with the step's own secant, the secant.
    double instant = 0.0;
    for (std::size_t s = 0; s < sites; ++s) {
        if (accepted.changed[s] == 0)
            continue;
        const double secant = (base[s] - accepted.distances[s]) / (t - from);
        const double tangent = (ahead[s] - base[s]) / reach;
        const double rate = tangent * secant > 0.0 ? tangent : secant;
        const double at = (moved[s] - base[s]) / rate;
        if (std::isfinite(at) && std::fabs(at) > std::fabs(instant))
            instant = at;
    }
    if (instant == 0.0)
        return;
    drift.instant = instant;
    drift.acrossChange = true;
    drift.slopesAtChange.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        drift.slopesAtChange[j] = x[j].derivative;
}

void CNonlinearAnalysis::CarryAcrossChange()
{
    CarriedDrift& drift = m_drift;
    if (!drift.acrossChange || drift.switching)
        return;
    drift.acrossChange = false;
    const DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n && drift.history.size() == m_n * HistoryRows; ++j) {
        double* e = drift.history.data() + j * HistoryRows;
        if (j < m_states.size() && m_states[j])
            e[0] += (x[j].derivative - drift.slopesAtChange[j]) * drift.instant;
        std::fill_n(e + 1, HistoryRows - 1, 0.0);
    }
    drift.ready = false;
}

bool CNonlinearAnalysis::SitesReadTheTimeAlone()
{
    if (m_sitesOfTimeAlone || m_drift.off)
        return m_sitesOfTimeAlone;
    // The sites' distances at the values moved, all but those of the time
    // alone: a comparison that reads none of them is not moved.
    std::vector<double> values;
    std::vector<double> at;
    {
        const CHeldMessages held(m_output);
        m_nonlinear->GetSteppedSiteValues(m_sites, values, at);
    }
    const DbSolvedVariable* x = Solved();
    const auto moves = [&](std::size_t j) {
        const bool timeAlone = j < m_timeAlone.size() && m_timeAlone[j];
        return timeAlone ? x[j].value : x[j].value + std::max(x[j].tolerance, std::fabs(x[j].value));
    };
    std::vector<double> moved;
    if (!SiteDistancesAt(Time(), moves, values, moved) || moved.size() != at.size())
        return false;
    for (std::size_t s = 0; s < at.size(); ++s) {
        if (!(at[s] == moved[s]) && !(std::isnan(at[s]) && std::isnan(moved[s])))
            return false;
    }
    return true;
}

void CNonlinearAnalysis::BoundStepBeforeCrossing(const StepRun& run, double taken)
{
    // A comparison's instant errs by its difference's error over the
    // difference's slope, and each instant's error moves every value the
    // change switches by their slopes' jump, for good: an oscillation's
    // switchings carry them all on. A sensor crossing its threshold slowly
    // magnifies an error within EPS of its value into seconds (a
    // thermostat's switchings all came early, and its oscillation
    // collapsed); so do a latch's many crossings, each early by a little.
    AcceptedSites& accepted = m_accepted;
    accepted.moved.clear();
    const bool wasBounding = std::exchange(accepted.bounding, false);
    if (m_sites.empty() || m_sitesOfTimeAlone || !run.transient) {
        accepted.distances.clear();
        accepted.before.clear();
        return;
    }
    std::vector<double> values;
    std::vector<double> distances;
    {
        const CHeldMessages held(m_output);
        m_nonlinear->GetSteppedSiteValues(m_sites, values, distances);
    }
    accepted.before.swap(accepted.distances);
    accepted.distances = distances;
    // A held step, or one where a change is being located, bounds none,
    // nor is a rate taken from it; the grazing check reads it all the same.
    if (run.pending >= 0 || !run.notFound.empty() || m_standing.held)
        return;
    accepted.bounding = true;
    const std::vector<double>& was = accepted.before;
    double& h = m_statistics->step;
    m_crossings.resize(distances.size());
    for (std::size_t s = 0; s < distances.size(); ++s)
        if (std::isfinite(distances[s]))
            m_crossings[s].swing = std::max(m_crossings[s].swing, std::fabs(distances[s]));
    if (!wasBounding || was.size() != distances.size() || !(taken > 0.0))
        return;
    // The rate at which a crossing ahead within reach nears; after a
    // crossing, for a few times as long as it took to come (from the one
    // before, or the start), the rate it crossed at: an oscillation's next
    // crossing is as slow, and the steps leaving the last carry their
    // errors to it.
    const double t = Time();
    // A crossing's instant error moves the values by their slopes' jump
    // there, which may far outrun the slopes themselves (a thermostat's
    // heater, 0.1 K/s against T's 0.03 K/s at its slow crossings): the next
    // crossing is held by the jump the last made.
    CrossingSlopes& slopes = m_crossingSlopes;
    if (!slopes.pending.empty() && taken >= run.hmin) {
        const double jumpSpan = JumpSpan(slopes.pending, taken);
        for (Crossing& crossing : m_crossings)
            if (crossing.at == slopes.pendingAt)
                crossing.jumpSpan = jumpSpan;
        slopes.pending.clear();
    }
    DbSolvedVariable* x = Solved();
    std::vector<double> rates(distances.size(), 0.0);
    bool near = false;
    bool pending = false;
    for (std::size_t s = 0; s < distances.size(); ++s) {
        if (s < m_siteTimeAlone.size() && m_siteTimeAlone[s] != 0)
            continue;
        const double d0 = was[s];
        const double d1 = distances[s];
        if (!std::isfinite(d0) || !std::isfinite(d1))
            continue;
        Crossing& crossing = m_crossings[s];
        const double rate = (d1 - d0) / taken;
        // A crossing is where the step ended at a change that the
        // difference reaches (a latch's, which turns it back), or where the
        // difference changed its sign since the last point.
        const bool reached = run.pastValueChange && d0 * d1 > 0.0 && std::fabs(d1) < std::fabs(d0) &&
                             -d1 / rate <= SiteResolution * taken + m_standing.hfloor;
        const bool crossed = d0 * d1 < 0.0 && crossing.at < t - taken;
        if ((reached || crossed) && rate != 0.0) {
            crossing.before = std::isfinite(crossing.at) ? crossing.at : run.start;
            crossing.at = t;
            crossing.rate = std::fabs(rate);
            // Crossed within the step, its slopes' jump lies between the
            // last point and this one.
            if (crossed && slopes.last.size() == m_n && taken >= run.hmin)
                crossing.jumpSpan = JumpSpan(slopes.last, taken);
            pending = pending || !crossed;
        }
        if (t - crossing.at <= CrossingReach * (crossing.at - crossing.before))
            rates[s] = crossing.rate;
        if (d0 * d1 > 0.0 && std::fabs(d1) < std::fabs(d0) && -d1 / rate <= CrossingReach * h)
            rates[s] = rates[s] > 0.0 ? std::min(rates[s], std::fabs(rate)) : std::fabs(rate);
        near = near || rates[s] > 0.0;
    }
    slopes.last.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        slopes.last[j] = x[j].derivative;
    if (pending && slopes.pending.empty()) {
        slopes.pending = slopes.last;
        slopes.pendingAt = t;
    }
    if (!near)
        return;
    // The time the values take to move by their scales, at their slopes.
    double span = HUGE_VAL;
    for (std::size_t j = 0; j < m_n; ++j) {
        if (j < m_timeAlone.size() && m_timeAlone[j])
            continue;
        const double slope = std::fabs(x[j].derivative);
        if (slope > 0.0)
            span = std::min(span, x[j].tolerance / slope);
    }
    if (!std::isfinite(span))
        return;
    // The differences at the values moved by the next order's error
    // estimate tell each difference's error.
    const int order = std::clamp(m_statistics->order, 1, HistoryRows - 2);
    std::vector<double>& moved = accepted.moved;
    if (!SiteDistancesAt(Time(), [&](std::size_t j) { return x[j].value + Of(j)[order + 1]; }, values, moved) ||
        moved.size() != distances.size()) {
        moved.clear();
        return;
    }
    double bound = h;
    for (std::size_t s = 0; s < distances.size(); ++s) {
        const double error = std::fabs(moved[s] - distances[s]);
        if (rates[s] == 0.0 || !(error > 0.0) || !std::isfinite(error))
            continue;
        // Every step of the approach errs all one way towards the next
        // crossing (a thermostat's sensor, 0.04-0.23 x EPS off at each
        // switching when each step had the whole share): a step gets the
        // share of it that it takes of the approach, since the last
        // crossing or over as long as the last crossings lay apart.
        Crossing& crossing = m_crossings[s];
        const double since = t - (std::isfinite(crossing.at) ? crossing.at : run.start);
        const double interval = std::isfinite(crossing.before) ? crossing.at - crossing.before : since;
        // Shorter steps share as long ones, as past a change (SpanShareLeast):
        // at a tight EPS their estimates, at the values' rounding, held a
        // comparator's steps at the minimal step.
        const double approach = std::max({interval, since, taken});
        const double share = std::max(taken / approach, SpanShareLeast);
        // The share and the jump's span ask for the instant no closer than
        // a change is located (ReachesChange) where the crossing's whole
        // share asks less: a switch feeding a node of 80 mV through 0.5 MOhm
        // jumps its slope by 7e8 V/s, which asked for 1e-22 s of a sine's
        // crossing at EPS 1E-8, and the estimates, at the values' rounding,
        // held 11.5 million steps at the minimal step for 52,450.
        const double whole = CrossingShare * m_eps * span;
        crossing.whole = whole;
        const double shared = CrossingShare * m_eps * std::min(span, crossing.jumpSpan) * share;
        const double within = std::max(shared, std::min(whole, LocatedWithin(0.0)));
        const double allowed = std::fabs(rates[s]) * within;
        if (error > allowed)
            bound = std::min(bound, taken * std::pow(allowed / error, 1.0 / (order + 1)));
    }
    h = std::min(h, std::max(bound, run.hmin));
}

double CNonlinearAnalysis::JumpSpan(const std::vector<double>& before, double taken)
{
    const DbSolvedVariable* x = Solved();
    double span = HUGE_VAL;
    for (std::size_t j = 0; j < m_n && j < before.size(); ++j) {
        if (j < m_timeAlone.size() && m_timeAlone[j])
            continue;
        // A value the jump moves by a share of its scale within the step
        // jumped itself (a latch's output through its picosecond): it
        // tells no slope.
        const double jump = std::fabs(x[j].derivative - before[j]);
        if (jump > 0.0 && jump * taken <= JumpShare * x[j].tolerance)
            span = std::min(span, x[j].tolerance / jump);
    }
    return span;
}

void CNonlinearAnalysis::WatchGrowth(const StepRun& run)
{
    // Steps below the minimal step resolve an edge, and modes faster than
    // it are not followed; steps held at it cannot be shortened for them.
    const double h = m_statistics->step;
    if (!run.transient || m_n == 0 || h < GrowthLeastSteps * run.hmin)
        return;
    GrowthWatch& watch = m_growth;
    // Whether the values have left the last look's point is read at every
    // step while its modes bound the steps, else only where a look afresh
    // may follow, every so many steps: a circuit at rest pays for nothing
    // else.
    const int64_t since = m_statistics->steps - watch.lookedStep;
    const bool bounded = watch.rate > 0.0;
    const bool departure = watch.lookedAt > 0.0 &&
                           (bounded || (since >= (GrowthLookSpacing << std::min(watch.fruitless, 4)) &&
                                        since % GrowthLookSpacing == 0));
    if (!departure && watch.lookedAt > 0.0 && h < GrowthLookFactor * watch.lookedAt)
        return;
    const DbSolvedVariable* x = Solved();
    const auto scale = [&](std::size_t j) { return std::max(x[j].tolerance, 1e-300); };
    // The last step's motion, row 1 of the history: a circuit on the move
    // pays for its first moving value only.
    bool resting = true;
    for (std::size_t j = 0; j < m_n && resting; ++j)
        resting = std::fabs(Of(j)[1]) <= m_eps * scale(j);
    if (departure && (resting || bounded)) {
        bool left = false;
        for (std::size_t j = 0; j < m_n && !left; ++j)
            left = std::fabs(x[j].value - watch.point[j]) > GrowthLeaveShare * scale(j);
        if (left) {
            // Its modes are lifted at once; a look afresh waits for some
            // steps since the last, for a circuit that leaves its points
            // and comes back to rest over and over.
            watch.bounds.fill(HUGE_VAL);
            watch.rate = 0.0;
            watch.unexcited = false;
            if (since >= (GrowthLookSpacing << std::min(watch.fruitless, 4)))
                watch.lookedAt = 0.0;
        } else if (watch.rate > 0.0 && watch.rate * (Time() - watch.since) > UnexcitedGrowth)
            watch.unexcited = true;
    }
    if (!resting || watch.unexcited || (watch.lookedAt > 0.0 && h < GrowthLookFactor * watch.lookedAt))
        return;
    if (watch.lookedAt == 0.0)
        watch.bounds.fill(HUGE_VAL);
    watch.lookedAt = h;
    watch.lookedStep = m_statistics->steps;
    watch.point.resize(m_n);
    std::vector<double> scales(m_n);
    for (std::size_t j = 0; j < m_n; ++j) {
        watch.point[j] = x[j].value;
        scales[j] = scale(j);
    }
    const double shift = 1.0 / h;
    const RootList modes = GrowingModes(ReadLinearisation(*m_nonlinear, m_n, shift), shift, scales, GrowthVectors,
                                        m_solver.GetMinPivot());
    const double remaining = run.infinite ? HUGE_VAL : run.end - Time();
    ++watch.fruitless;
    for (const Complex& mode : modes) {
        if (mode.re * remaining < 1.0 || mode.re < GrowthPerRadian * Abs(mode))
            continue;
        std::array<double, HistoryRows - 2> bounds{};
        for (std::size_t k = 0; k < bounds.size(); ++k)
            bounds[k] = GrowthKeepingStep(mode, static_cast<int>(k) + 1);
        if (*std::max_element(bounds.begin(), bounds.end()) < run.hmin)
            continue;
        for (std::size_t k = 0; k < bounds.size(); ++k)
            watch.bounds[k] = std::min(watch.bounds[k], bounds[k]);
        if (watch.rate == 0.0)
            watch.since = Time();
        watch.rate = std::max(watch.rate, mode.re);
        watch.fruitless = 0;
    }
}

double CNonlinearAnalysis::GrowthBound(int order) const
{
    if (m_growth.lookedAt == 0.0 || m_growth.unexcited)
        return HUGE_VAL;
    return m_growth.bounds[static_cast<std::size_t>(std::clamp(order, 1, HistoryRows - 2) - 1)];
}

void CNonlinearAnalysis::ReportUnexcitedGrowth(const StepRun& run)
{
    const GrowthWatch& watch = m_growth;
    if (!run.transient || !watch.unexcited)
        return;
    m_output->WriteWarning("The run rests from t = " + FormatNumber(watch.since) +
                           " on a point where its equations grow as exp(t / " + FormatNumber(1.0 / watch.rate) +
                           "), and nothing in it starts the growth: INIT values off that point start it");
}

bool CNonlinearAnalysis::IntegrateSteps(double start, double end, int points, bool transient, bool infinite,
                                        const std::vector<DesiredVariable>& desired)
{
    INonlinearInterface& nonlinear = *m_nonlinear;
    IntegrationStatistics& statistics = *m_statistics;
    struct KeptTime {
        double*& time;
        double* const outer;
        ~KeptTime() { time = outer; }
    } const keptTime{m_time, m_time};
    m_time = &static_cast<ICommDataInterface*>(m_nonlinear)->GetIndependentVariableValueRef();
    StepRun run;
    run.start = start;
    run.end = end;
    run.points = points;
    run.transient = transient;
    run.infinite = infinite;
    run.desired = &desired;
    m_eps = nonlinear.GetControlParameter(transient ? cpEps : cpDcEps);
    m_feps = nonlinear.GetControlParameter(cpFeps);
    // Saturated: a limit written as 1E10, meaning "no limit", must not wrap.
    run.maxit = SaturateToInt32(nonlinear.GetControlParameter(transient ? cpMaxIt : cpDcMaxIt));
    // The history holds orders up to HistoryRows - 2.
    run.kmax = std::clamp(SaturateToInt32(nonlinear.GetControlParameter(cpKmax)), 1, HistoryRows - 2);
    run.span = end - start;
    if (!StepLimitsFit())
        return false;
    // A step below the spacing of the doubles near the range would leave t
    // where it is, and the run would never end.
    const double reach = std::max(std::fabs(start), std::fabs(end));
    const double resolution = std::nextafter(reach, std::numeric_limits<double>::infinity()) - reach;
    run.hmin = std::max(run.span / nonlinear.GetControlParameter(cpMin), resolution);
    const double maxSteps = nonlinear.GetControlParameter(cpMax);
    // A DC sweep's steps end on its print points, so a finer spacing
    // bounds them. A transient's rows come from its accepted steps, and
    // the steps are the same at every print spacing.
    run.hmax = (transient || points == 0 || points - 1 <= maxSteps) ? run.span / maxSteps : run.span / (points - 1);
    run.hfloor = std::max(run.hmin * FailedStepShare, resolution);
    const double hmin = run.hmin;
    m_hmax = run.hmax;
    m_span = run.span;
    m_runStart = run.start;
    m_setOutFrom.resize(m_n);
    for (std::size_t j = 0; j < m_n; ++j)
        m_setOutFrom[j] = std::fabs(Solved()[j].value);
    m_standing = {.hmin = hmin, .hfloor = run.hfloor};
    m_growth = {};
    m_drift = {};
    m_heldDrift = {};
    m_solvedChanged = false;

    double& t = Time();
    double& h = statistics.step;
    t = start;
    statistics = IntegrationStatistics{};
    m_leaveSlopes = transient && !Connected() && !m_listIterations;
    StartIntegration(hmin);
    const uint64_t clampsAtStart = nonlinear.ClampedGrowthCount();
    if (!nonlinear.EvaluateParameters())
        return false;
    // Junctions, written as exponentials, switch by their own equations (a
    // diode's turn, a regenerative edge): no error is carried across them
    // by a linearisation, nor bounded so; but see below.
    bool junctions = false;
    m_junctionsCarried = false;
    if (transient) {
        std::vector<double> exponents;
        nonlinear.GetExponentArguments(exponents);
        junctions = !exponents.empty();
        if (junctions)
            m_drift.Stop();
    }
    // Whether the last accepted point's equations hold with an EXP above
    // its clamp.
    run.clampedAccepted = nonlinear.ClampedGrowthCount() != clampsAtStart;
    // The first row lists the blocks' outputs that the start's values give.
    if (transient && nonlinear.SettleBlockOutputs(m_feps * m_eps))
        StartIntegration(hmin);
    m_static = !transient;
    if (!transient) {
        nonlinear.GetAuxValueRef() = 0.0;
        if (SolvePoint(m_eps, run.maxit, 1) != ssConverged)
            return false;
    }
    if (!transient)
        KeepFoundTolerances();
    run.optimising = OptimisationActive();
    // The first row lists the outputs that read derivatives at the
    // derivatives of the start; the run itself goes on from the values it
    // started from.
    const bool tried = transient && m_freshStart && !run.optimising && !Connected() && !m_listIterations &&
                       !nonlinear.DerivativeBlockOutputs().empty();
    std::vector<std::pair<std::size_t, double>> slopes;
    if (tried)
        slopes = StartSlopeOutputs(hmin, run.maxit);
    for (auto& [j, value] : slopes)
        std::swap(Solved()[j].value, value);
    if (tried && !nonlinear.EvaluateParameters())
        return false;
    // A transient's start, where no static solution came before, lists the
    // values it was given, not a point of the equations.
    if (!run.optimising)
        m_output->WritePointFromInterface(true, nonlinear, desired, !(transient && m_freshStart));
    for (auto& [j, value] : slopes)
        std::swap(Solved()[j].value, value);
    if (!slopes.empty() && !nonlinear.EvaluateParameters())
        return false;
    // The delays read their inputs from the start on: the first step past
    // a delay's length reads the start's value, not the default.
    if (transient)
        nonlinear.AdvanceDelayBlocks(start, false);
    m_sites.clear();
    m_accepted = {};
    m_crossings.clear();
    m_crossingSlopes = {};
    m_turns = {};
    m_sitesPastStart = false;
    m_flipReference.clear();
    std::vector<char>& timeAlone = m_siteTimeAlone;
    timeAlone.clear();
    if (transient)
        m_sites = nonlinear.SteppedSites(timeAlone);
    m_sitesOfTimeAlone = std::all_of(timeAlone.begin(), timeAlone.end(), [](char alone) { return alone != 0; });
    m_siteSolveAsked.clear();
    m_sitesOfTheTime = m_sitesOfTimeAlone;
    if (!m_sites.empty()) {
        const CHeldMessages held(m_output);
        nonlinear.GetSteppedSiteValues(m_sites, m_siteReference, m_siteDistances);
    }
    m_kinkSites.clear();
    m_kinkSegments.clear();
    m_stepsPastKink = KinkForgotten;
    if (transient) {
        std::vector<char> kinksAlone;
        const std::vector<int32_t> kinks = nonlinear.KinkSites(kinksAlone);
        for (std::size_t s = 0; s < kinks.size(); ++s)
            if (!kinksAlone[s])
                m_kinkSites.push_back(kinks[s]);
        const CHeldMessages held(m_output);
        nonlinear.GetKinkSegments(m_kinkSites, m_kinkSegments);
    }
    if (transient)
        m_breakpoints.Start(start, resolution);
    // The values the listing reads, whose errors a row carries from the
    // steps before it; all of them where that is not known. A value of the
    // time alone is formed without integrating: it carries no error of the
    // steps, whatever it jumps by (a phase detector's SGN product).
    m_listedReads.clear();
    m_timeAlone.clear();
    if (transient) {
        std::vector<int32_t> variables;
        std::vector<int32_t> parameters;
        if (nonlinear.ListedValuesRead(desired, variables, parameters)) {
            m_listedReads.assign(m_n, 0);
            for (const int32_t j : variables) {
                if (j >= 0 && static_cast<std::size_t>(j) < m_n)
                    m_listedReads[static_cast<std::size_t>(j)] = 1;
            }
        } else {
            m_listedReads.assign(m_n, 1);
        }
        const std::vector<char> roles = nonlinear.ValueRoles();
        m_timeAlone.assign(m_n, 0);
        m_states.assign(m_n, 0);
        m_startScales.resize(m_n);
        for (std::size_t j = 0; j < m_n; ++j)
            m_startScales[j] = Solved()[j].tolerance;
        m_statesAreNodes = true;
        m_anyTimeAlone = false;
        for (std::size_t j = 0; j < m_n && j < roles.size(); ++j) {
            m_timeAlone[j] = roles[j] == INonlinearInterface::vrTimeAlone;
            m_anyTimeAlone = m_anyTimeAlone || m_timeAlone[j];
            m_states[j] = roles[j] == INonlinearInterface::vrState;
            m_statesAreNodes = m_statesAreNodes && (!m_states[j] || Solved()[j].symbol.kind == skNode);
        }
        m_sitesOfTheTime = SitesReadTheTimeAlone();
        // Junctions that only load a ringing (a detector on a tank): the
        // turn-offs' errors, each within EPS, move charge the one way, which
        // only the carried error sees (4.4 to 5.8 times EPS, silently). It is
        // carried where a state is no node's (an inductor's current) and
        // nothing compares, up to a junction's edge that needs steps below
        // the minimal step (AcceptStep): a regenerative one ran the carried
        // error away before it. Where every state is a node's the rowless
        // carry alone goes through junctions (JunctionsCarryRowless): carried
        // there, a floating bridge no longer stopped where its nodes float.
        if (junctions && m_sites.empty() && !m_statesAreNodes) {
            m_drift.off = false;
            m_drift.history.assign(m_n * HistoryRows, 0.0);
            m_junctionsCarried = true;
        }
        if (m_sitesOfTheTime && !m_sites.empty())
            for (std::size_t j = 0; j < m_n; ++j)
                m_siteSolveAsked.push_back(static_cast<int32_t>(j));
    }
    run.connected = Connected();
    if (run.connected)
        m_target = m_debug ? StopAfterIteration : start + h;
    // Steps below the minimal step resolve an edge or a jump; a run that
    // needs them again and again would never end. CYCLE, when given,
    // bounds the steps instead, whatever their length.
    run.cycle = nonlinear.GetControlParameter(cpCycle);
    // Those counts hold at the default EPS. A tighter one takes more steps
    // over the same motion, about (CountedAtEps / EPS)^(1 / (KMAX + 1)) as
    // many for an error per step of h^(KMAX + 1): counted at the default, a
    // ringing faster than the minimal step would spend them sooner, and
    // more of the run would be held at the minimal step, the tighter EPS
    // listing farther off.
    const double tighter = transient && m_eps > 0.0
                               ? std::max(1.0, std::pow(CountedAtEps / m_eps, 1.0 / (run.kmax + 1)))
                               : 1.0;
    run.belowInRowLimit = BelowMinimalInRow * tighter;
    run.belowMinimalShare = run.span / hmin * tighter;
    run.belowMinimalRun = run.belowMinimalShare;

    // Each pass: plan a step, land it on the next breakpoint, predict,
    // solve, test, and accept it or take it again.
    for (;;) {
        switch (CheckRunEnd(run)) {
        case StepOutcome::Done:
            ReportUnconvergedSteps(run);
            return FinishRun();
        case StepOutcome::Failed:
            ReportUnconvergedSteps(run);
            return false;
        default:
            break;
        }
        ReportStepProgress(run);
        StepAttempt step;
        PlanStep(run, step);
        LandOnBreakpoint(run, step);
        PredictStep(run, step);
        SolveAttempt(run, step);
        StepOutcome outcome = TestStep(run, step);
        if (outcome == StepOutcome::Go)
            outcome = CheckStepEvents(run, step);
        if (outcome == StepOutcome::Go)
            outcome = AcceptStep(run, step);
        if (outcome == StepOutcome::Done || outcome == StepOutcome::Failed)
            ReportUnconvergedSteps(run);
        if (outcome == StepOutcome::Done)
            return FinishRun();
        if (outcome == StepOutcome::Failed)
            return false;
    }
}

void CNonlinearAnalysis::ReportUnconvergedSteps(StepRun& run)
{
    if (run.unconverged > 1)
        m_output->WriteWarning("No convergence at " + ToDecimal(run.unconverged - 1) +
                               " more steps, the last at t = " + FormatNumber(run.lastUnconverged));
    run.unconverged = 0;
}

bool CNonlinearAnalysis::SolveStatic(bool list, const std::vector<DesiredVariable>& desired)
{
    INonlinearInterface& nonlinear = *m_nonlinear;
    nonlinear.GetAuxValueRef() = 0.0;
    *m_statistics = IntegrationStatistics{};
    if (!nonlinear.EvaluateParameters())
        return false;
    DbSolvedVariable* x = Solved();
    for (std::size_t j = 0; j < m_n; ++j)
        x[j].derivative = 0.0;
    const int maxit = SaturateToInt32(nonlinear.GetControlParameter(cpDcMaxIt));
    m_static = true;
    if (SolvePoint(nonlinear.GetControlParameter(cpDcEps), maxit, -1) != ssConverged)
        return false;
    if (list)
        m_output->WritePointFromInterface(false, nonlinear, desired);
    return true;
}

}  // namespace qor_solver
