/*
 * Sweeps a circuit's AC response over frequency. For each point Sweep stores the frequency through
 * the interface's reference, evaluates the parameters, solves, and writes the desired values taken
 * from the complex solution. With an active optimisation the communicator's command loop chooses
 * the steps instead. Both ways return false only when the parameters cannot be evaluated; a failed
 * solve ends the sweep with true, after Solve has passed the singular columns to CheckEquations.
 */
#include "solver/app/AcAnalysis.h"

#include <algorithm>
#include <cstdint>

#include "language/ParseResults.h"
#include "solver/app/RunController.h"
#include "solver/app/UserInterrupt.h"
#include "solver/core/ComplexResponse.h"
#include "solver/core/MathError.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"
#include "solver/core/SolverMessages.h"

namespace qor_solver {

CAcAnalysis::CAcAnalysis(COutput& output, IAcInterface& ac, CCommunicator& communicator)
    : m_output(output),
      m_ac(ac),
      m_communicator(communicator),
      m_solver(&ac, &output, HasListOption(ac, loNumeric), HasListOption(ac, loLu),
               ac.GetControlParameter(cpPivot), communicator.GetColumnOrderSetting())
{
    m_solver.Order();
    m_communicator.SetCurrentAcAnalysis(this);
}

// The communicator holds a plain pointer to this object, so it is cleared before the object goes.
CAcAnalysis::~CAcAnalysis() { m_communicator.SetCurrentAcAnalysis(nullptr); }

bool CAcAnalysis::Solve()
{
    if (m_solver.DecomposeAndSolve())
        return true;
    const std::set<int> columns = m_solver.GetSingularColumns();
    m_ac.CheckEquations(std::vector<int>(columns.begin(), columns.end()), m_solver.IsStructurallySingular());
    return false;
}

bool CAcAnalysis::Sweep(const SweepRange& range, int frequencyMode, const std::vector<DesiredVariable>& desired,
                        const std::string&)
{
    if (m_communicator.IsConnected() && m_communicator.GetActiveOptimisation())
        return SweepForOptimiser(range);
    double& frequency = m_ac.GetFrequencyRef();
    std::vector<double> values(desired.size(), 0.0);
    // Each variable's value at the last frequency, handed to the next conversion; 0 at the first
    // point.
    std::vector<double> previous(desired.size(), 0.0);
    const bool linear = frequencyMode == 1 || frequencyMode == 3;
    // Modes 1 and 3 set neither flag, mode 4 sets both, and other modes set only the first.
    const CSweepPoints points(range, !linear, frequencyMode == 4);
    const std::uint32_t count = points.Count();
    const int width = m_ac.GetLineWidth();
    for (std::uint32_t i = 0; i < count; ++i) {
        frequency = points[i];
        if (!m_ac.EvaluateParameters())
            return false;
        // Points already written stay in the output; the sweep just stops here.
        if (!Solve())
            return true;
        for (std::size_t j = 0; j < desired.size(); ++j) {
            try {
                values[j] = ValueOf(desired[j], previous[j]);
            } catch (const math_error&) {
                // Thrown again with the name of the quantity that could not be computed.
                throw math_error(FillMessage(34, m_ac.GetReferenceName({desired[j].kind, desired[j].index})));
            }
            previous[j] = values[j];
        }
        m_output.WriteResponsePoint(width, true, frequency, values);
        NoteSubstitutes();
        // Rounded down, and 100 is not reached inside the loop: the last of 200 points gives 99.5,
        // so 99.
        const int percent = static_cast<int>(i * 100.0 / count);
        if (m_communicator.ReportProgress(percent, false))
            throw qor_utils::user_interrupt();
    }
    return true;
}

void CAcAnalysis::NoteSubstitutes()
{
    // Free where the evaluation used no substitute, as nearly every
    // evaluation does.
    if (!m_ac.MayHoldSubstitutes())
        return;
    const int n = static_cast<TSLEDataInterface<Complex>&>(m_ac).GetSize();
    std::vector<Complex> solution(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i)
        solution[static_cast<std::size_t>(i)] = m_solver.GetSolution(i);
    m_output.NoteSubstitutedValues(m_ac.FindAcSubstitutedValues(solution));
}

double CAcAnalysis::ValueOf(const DesiredVariable& variable, double previous)
{
    // The solution vector leaves out the reference node, table index 0.
    const auto nodeValue = [this](int node) { return node > 0 ? m_solver.GetSolution(node - 1) : Complex(); };
    // Each range covers six consecutive kinds. A kind in neither leaves z at zero.
    Complex z;
    if (variable.kind >= ikVariableMod && variable.kind <= ikVariableMod + 5) {
        z = nodeValue(variable.index);
    } else if (variable.kind >= ikElementAcrossMod && variable.kind <= ikElementAcrossMod + 5) {
        const DbElement& element = m_ac.GetElement(variable.index);
        z = nodeValue(element.firstNode) - nodeValue(element.secondNode);
    }
    return ComplexToQuantity(z, 0.0, 0.0, variable.kind, previous);
}

bool CAcAnalysis::SweepForOptimiser(const SweepRange& range)
{
    // A reference, so adding the step below also moves the frequency the next evaluation sees. A
    // start at or past the limit solves nothing and returns true.
    double& frequency = m_ac.GetFrequencyRef();
    frequency = range.start;
    const double limit = range.end * SweepEndAllowance;
    while (frequency < limit) {
        if (!m_ac.EvaluateParameters())
            return false;
        if (!Solve())
            return true;
        // The result is the distance to the next frequency. The negated comparison below also
        // stops on a NaN, which "step <= 0.0" would let through.
        const double step = m_communicator.DebugCommandLoop(m_ac, m_output, false);
        // A step that does not advance would never reach the end.
        if (step == NoFurtherOutput || !(step > 0.0))
            return true;
        frequency += step;
    }
    return true;
}

}  // namespace qor_solver
