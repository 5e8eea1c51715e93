#pragma once

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "solver/core/DatabaseInterfaces.h"
#include "solver/core/SparseSolver.h"

namespace qor_solver {

// Whether a Newton iteration is still on its way to a point, read at each
// iterate's evaluation: its residual halves within a window of iterations,
// and no EXP argument stays past the range where EXP grows, from where the
// iteration only creeps back by a thermal voltage an iteration.
class CConvergenceWatch {
public:
    // arguments: the EXP arguments at these values where the caller has them.
    bool Going(INonlinearInterface& nonlinear, const std::vector<double>* arguments = nullptr);

private:
    std::vector<double> m_residual;
    std::vector<double> m_scale;
    std::vector<double> m_arguments;
    std::vector<double> m_previous;
    double m_best = std::numeric_limits<double>::infinity();
    int m_sinceBest = 0;
    int m_outside = 0;
};

// The ways round a point that the plain Newton iteration does not find, as
// circuit simulators take them. Each method leaves the values near the point
// and the plain iteration (the caller's finish) settles it there, so that a
// point found is held to the same test as every other.
class CStaticContinuation {
public:
    enum Method : int { cmNone = -1, cmDamped = 0, cmGmin, cmSources, cmPseudoTransient, cmCount };

    CStaticContinuation(INonlinearInterface* nonlinear, ISLEOutputInterface* output, ColumnOrderSetting order);
    CStaticContinuation(const CStaticContinuation&) = delete;
    CStaticContinuation& operator=(const CStaticContinuation&) = delete;
    ~CStaticContinuation();

    // The values, derivatives and tolerances the failed attempt started from.
    void Remember();
    // Tries the methods in turn from the remembered values, with start the
    // values each method sets out from (the remembered ones when empty).
    // finish runs the plain iteration from the values a method reached and
    // answers whether it found the point. The first method that leads there
    // is answered; cmNone when none did, the remembered values restored.
    // accumulation, when given, receives the sum of the values' moves.
    Method Find(const std::vector<double>& start, int maxit, double eps, double* accumulation,
                std::size_t accumulationStride, const std::function<bool()>& finish);
    // Iterations of the last Find (the plain iterations of finish excluded).
    int Iterations() const { return m_iterations; }
    // Whether every method of the last Find that failed stopped at a
    // singular matrix (a method that reached its point is judged by what
    // finish answered, which the caller knows).
    bool FailedSingular() const { return m_failedSingular; }
    // Tests try one method alone (cmNone: all again), for the whole process.
    static void TryOnly(Method method);

    static const char* MethodName(Method method);
    static std::string TriedText();

private:
    class Homotopy;
    struct Saved {
        double value, derivative, tolerance;
    };
    bool Evaluate();
    // Moves every value by step times the factor, its derivative alike.
    void Move(const std::vector<double>& step, double factor);
    void SetValues(const std::vector<double>& values);
    std::vector<double> Values() const;
    // Newton on the homotopy's equations from the current values, with each
    // exponential's argument held back where it would leap.
    bool Newton(int maxit, double eps);
    // Moves a start whose EXP arguments are past EXP's range back into it.
    void BringIntoRange();
    bool Damped(int maxit, double eps);
    bool Gmin(int maxit, double eps);
    bool Sources(int maxit, double eps);
    bool PseudoTransient(int maxit, double eps);

    static constexpr unsigned AllMethods = (1u << cmCount) - 1;
    static unsigned s_tried;

    INonlinearInterface* m_nonlinear;
    std::unique_ptr<Homotopy> m_homotopy;
    std::unique_ptr<TSparseSLESolver<double>> m_solver;
    std::size_t m_n;
    std::vector<Saved> m_saved;
    std::vector<double> m_scaleFloor;
    CConvergenceWatch* m_watch = nullptr;
    bool m_lastSingular = false;
    bool m_argumentsCurrent = false;  // m_arguments are those of the current values
    bool m_failedSingular = false;
    int m_budget = 0;
    int m_iterations = 0;
    bool m_evaluated = false;
    bool m_ordered = false;
    std::vector<double> m_arguments;
    std::vector<double> m_trialArguments;
};

}  // namespace qor_solver
