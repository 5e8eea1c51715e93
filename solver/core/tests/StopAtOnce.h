#pragma once

// A stop request that answers stop whenever it is asked, counting the asks.

#include "solver/core/StopRequest.h"

namespace qor_solver::testing {

struct Stopped {};

class StopAtOnce final : public IStopRequest {
public:
    int asked = 0;
    void CheckStop() override
    {
        ++asked;
        throw Stopped{};
    }
};

}  // namespace qor_solver::testing
