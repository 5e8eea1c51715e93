#pragma once

// Generated problems that keep the solver busy for long, shared by the
// tests and timings of the core and the program.

#include <string>

namespace generated {

// An RC ladder of `sections` sections driven at its start, with the transfer
// to its far end as the PZ section's operator function.
inline std::string RcLadderPolesZeros(int sections)
{
    std::string text = "*:ladder\n*SYSTEM;\nE1 n0 = 1;\n";
    for (int k = 1; k <= sections; ++k) {
        const std::string here = std::to_string(k);
        text += "R" + here + " n" + std::to_string(k - 1) + ", n" + here + " = 1k;\nC" + here + " n" + here + " = 1u;\n";
    }
    return text + "*PZ;\nTRAN H = V.C" + std::to_string(sections) + " / E1;\nRUN;\n*END;\n";
}

// A source whose value is the product of `factors` driven nodes; no analysis.
inline std::string LongProduct(int factors)
{
    std::string text = "*:product\n*SYSTEM;\n";
    std::string product;
    for (int k = 1; k <= factors; ++k) {
        text += "E" + std::to_string(k) + " n" + std::to_string(k) + " = 1;\n";
        product += (k > 1 ? "*n" : "n") + std::to_string(k);
    }
    return text + "E0 p = " + product + ";\nRP p = 1;\n*END;\n";
}

}  // namespace generated
