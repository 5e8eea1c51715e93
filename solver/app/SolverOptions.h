#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "solver/core/ColumnOrder.h"

namespace qor_solver {

// Everything the solver takes from its command line; filled once at start-up
// and only read afterwards.
struct SolverOptions {
    std::string input;
    // The listing; the input path with the extension "o" when not given.
    std::string output;
    // Folders searched for referenced model files, separated by ";".
    std::string models = ".";
    // Where the link to a peer listens; empty: the loopback address only.
    std::string address;
    // Kept, never read.
    std::string username;
    std::string email;
    // Longest PRINT list; -1 means no limit.
    int32_t maxvars = -1;
    bool html = false;
    // Delete the input file when the run has ended.
    bool remove = false;
    // 0: no link to a peer.
    int32_t port = 0;
    bool version = false;
    // The link is a TCP command channel instead of the UDP progress poll.
    bool communication = false;
    bool hidden = false;
    bool infinite = false;
    bool debug = false;
    // Print the usage and end; nothing is solved.
    bool help = false;
    // The sparse solver's column order; unset: the stored setting decides.
    std::optional<ColumnOrderSetting> columnOrder;
};

}  // namespace qor_solver
