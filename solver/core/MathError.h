#pragma once

#include <stdexcept>
#include <string>

namespace qor_solver {

// A domain error of a value conversion; it ends one RUN, not the whole job.
class math_error : public std::runtime_error {
public:
    explicit math_error(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace qor_solver
