#pragma once

#include <string>
#include <vector>

#include "solver/app/SweepRange.h"
#include "solver/core/DatabaseInterfaces.h"
#include "solver/core/SparseSolver.h"

namespace qor_solver {

class COutput;
class CCommunicator;

// The optimiser's sweep goes on while the frequency is below end * this.
inline constexpr double SweepEndAllowance = 1.00001;

// One RUN of the AC section: the complex system solved at every frequency of
// the range, the desired variables listed point by point.
class CAcAnalysis {
public:
    // Orders the sparse structure once (it does not change with the
    // frequency) and registers with the communicator, whose optimisation
    // protocol reads values through ValueOf while the sweep runs. None of
    // the three is owned.
    CAcAnalysis(COutput& output, IAcInterface& ac, CCommunicator& communicator);
    ~CAcAnalysis();
    CAcAnalysis(const CAcAnalysis&) = delete;
    CAcAnalysis& operator=(const CAcAnalysis&) = delete;

    // frequencyMode: 2 logarithmic, 3 linear, 4 the range's list; 0 counts
    // as logarithmic and 1 as linear. False when the parameters fail to
    // evaluate; a singular system ends the sweep early with true. Throws
    // math_error (decibels of a zero value, named) and user_interrupt.
    bool Sweep(const SweepRange& range, int frequencyMode, const std::vector<DesiredVariable>& desired,
               const std::string& title);
    // The requested quantity of one desired variable at the current solution;
    // previous is its value at the previous frequency (phase continuation).
    double ValueOf(const DesiredVariable& variable, double previous);
    // The sweep an optimiser drives: it asks for the step to each next
    // frequency and lists nothing.
    bool SweepForOptimiser(const SweepRange& range);
    const ColumnOrderChoice& GetColumnOrderChoice() const { return m_solver.GetColumnOrderChoice(); }

private:
    // Solves at the database's current frequency; false (after the report
    // of the singular variables) when the system is singular.
    bool Solve();
    // The point listed rests on the current solution: the substitutes that
    // move its equations go to the table's warnings.
    void NoteSubstitutes();

    COutput& m_output;
    IAcInterface& m_ac;
    CCommunicator& m_communicator;
    TSparseSLESolver<Complex> m_solver;
};

}  // namespace qor_solver
