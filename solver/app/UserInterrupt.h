#pragma once

#include <stdexcept>

namespace qor_utils {

// A stop request (the user's Cancel, a poller or a peer); it ends the whole
// solve, which notes the interruption in the listing.
class user_interrupt : public std::runtime_error {
public:
    user_interrupt() : std::runtime_error("") {}
};

}  // namespace qor_utils
