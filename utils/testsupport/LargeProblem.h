#pragma once

// A problem text of a chosen size, for tests and benchmarks of large texts.

#include <cstddef>
#include <string>

namespace qor_testsupport {

// The RC low-pass example's system with numbered parts repeated to about
// the size.
inline std::string MakeLargeProblem(std::size_t size)
{
    std::string text = "*:RC low-pass filter driven by a 2 ms pulse\n*SYSTEM;\nR = 1k;  :: series resistance\n"
                       "C = 1u;  :: capacitance\nE1 n0 = (time > 1m) & (time < 3m);\n";
    for (int k = 1; text.size() < size; ++k) {
        const std::string n = std::to_string(k);
        text += ": stage " + n + "\nR" + n + " n" + std::to_string(k - 1) + ", n" + n +
                " = R;  :: series resistance\nC" + n + " n" + n + " = C;  :: capacitance\n";
    }
    return text + "*TR;\nTR 0 10m;\nPRINT V.C1, I.R1;\nRUN;\n*END;\n";
}

}  // namespace qor_testsupport
