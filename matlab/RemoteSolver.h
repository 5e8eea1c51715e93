#pragma once

// A problem run on the remote solver service: the text goes over as a job,
// the service allocates a port, and the solver is reached directly on it.

#include <cstdint>
#include <string>

#include "matlab/MexArguments.h"
#include "matlab/SolverConnection.h"

namespace qor_mex {

// The solver's output read into memory is capped.
inline constexpr std::uint64_t MaxRemoteListing = std::uint64_t{64} << 20;
inline constexpr int SolverConnectAttempts = 10;
inline constexpr int SolverConnectPauseMs = 100;

// serviceAddress "host:port"; empty: the configured service. The job
// connection is closed on every path; on failure the listing is printed and
// "failed to establish connection with Morvex solver" thrown.
SolverConnectionHandle RunRemoteSolver(const std::string& problemText, const std::string& serviceAddress,
                                       IMexConsole& console);

}  // namespace qor_mex
