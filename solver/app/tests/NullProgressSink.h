#pragma once

// A progress sink that shows nothing, for solver jobs run by the tests and
// the benchmarks where no window is open, beside a link or in hidden mode.

#include <string>

#include "solver/app/ProgressSink.h"

namespace qor_solver::testing {

class NullProgressSink : public IProgressSink {
public:
    void ShowStatus(int, const std::string&) override {}
    void ShowPercent(int) override {}
    void ReportOutputFailure(const std::string&) override {}
    void ReportWriteFailure(const std::string&) override {}
    void JobFinished() override {}
};

}  // namespace qor_solver::testing
