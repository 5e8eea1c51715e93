#pragma once

#include <fstream>
#include <string>

// File streams whose constructor throws std::runtime_error when the file
// cannot be opened; afterwards they are used as their standard bases.

namespace utils {

class sofstream : public std::ofstream {
public:
    // Output is always implied. Throws "failed to create file\n" + path +
    // "\n" + the system's text of the failure.
    explicit sofstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::out);
};

class sifstream : public std::ifstream {
public:
    // Input is always implied. Throws "failed to open file\n" + path + "\n" +
    // the system's text of the failure.
    explicit sifstream(const std::string& path, std::ios_base::openmode mode = std::ios_base::in);
};

}  // namespace utils
