#pragma once

#include <string>
#include <vector>

#include "solver/app/SweepRange.h"
#include "solver/core/DatabaseInterfaces.h"
#include "solver/core/RootLists.h"

namespace qor_solver {

class IOutputInterface;
class CCommunicator;

// Time and frequency responses of operator functions whose poles, zeros and
// gain are known: partial fractions listed as a formula or tabulated over
// time, and the function evaluated on the imaginary axis from its roots.
class CResponseAnalysis {
public:
    // None of the three is owned.
    CResponseAnalysis(IOutputInterface& output, ITimeFreqCharInterface& tfc, CCommunicator& communicator);

    // timeMode: 0 automatic range, 1 the range, 2 the range's list.
    void TimeResponses(const SweepRange& range, int timeMode, const std::vector<ResponseRequest>& printRequests,
                       const std::vector<ResponseRequest>& semisymbolicRequests, const std::string& title);
    void PrintSemisymbolicResponse(const SweepRange& range, int timeMode, const std::vector<ResponseRequest>& requests,
                                   const std::string& title);
    void NumericTimeResponses(const SweepRange& range, int timeMode, const std::vector<ResponseRequest>& requests,
                              const std::string& title);
    // The partial-fraction terms of one request: coefficients c_k over roots
    // p_k, c_k t^m / m! e^(p_k t) with m the position in a run of equal
    // roots; impulse[i] is the weight of the i-th derivative of the Dirac
    // impulse.
    void TimeResponseOfFunction(const ResponseRequest& request, std::vector<Complex>& coefficients, RootList& roots,
                                std::vector<double>& impulse);
    // The sum of the terms at t, impulse terms left out; 0 before t = 0.
    static double EvaluateTerms(double t, const std::vector<Complex>& coefficients, const RootList& roots);
    // The "y(t) = ..." lines; a conjugate pair is one cosine line.
    void PrintTerms(const std::vector<Complex>& coefficients, const RootList& roots);
    // 0 to three times the slowest time constant.
    void AutoTimeRange(const std::vector<RootList>& roots);
    // A fifth of the smallest to twenty times the largest natural frequency.
    void AutoFrequencyRange(const std::vector<DesiredVariable>& desired);

    // frequencyMode: 0 automatic logarithmic, 1 automatic linear, 2 the range
    // logarithmic, 3 the range linear, 4 the range's list. The table is closed
    // also when an exception leaves.
    void FrequencyResponseOfFunction(const SweepRange& range, int frequencyMode,
                                     const std::vector<DesiredVariable>& desired, const std::string& title);
    // H(j omega) with the group delay (seconds) and the slope of ln|H| per
    // hertz. A pole exactly at j omega gives an infinite modulus.
    static void EvaluateFunctionAt(const DbEntityEntry& entry, double omega, Complex& value, double& delay,
                                   double& slope);

    double GetStart() const { return m_start; }
    double GetEnd() const { return m_end; }

private:
    IOutputInterface& m_output;
    ITimeFreqCharInterface& m_tfc;
    CCommunicator& m_communicator;
    double m_start = 0.0;
    double m_end = 0.0;
};

}  // namespace qor_solver
