#pragma once

// Deep and wide model texts as generators write them; shared by the language
// tests and the parser benchmark.
#include <string>

#include "language/MemoryParserHost.h"

namespace generated {

inline std::string Number(int n) { return std::to_string(n); }

// A problem whose system holds depth local submodels nested one in another
// (L0 outermost); each level starts with perLevel, the innermost body is
// innermost.
inline std::string NestedLocals(int depth, const std::string& perLevel = {},
                                const std::string& innermost = "R1 a, b = 1;\n")
{
    std::string text = "*SYSTEM;\n";
    for (int i = 0; i < depth; ++i)
        text += "DEFMAC L" + Number(i) + " a, b;\n" + perLevel;
    text += innermost;
    for (int i = 0; i < depth; ++i)
        text += "EO@;\n";
    text += "R9 x = 1;\n*END;\n";
    return text;
}

// Submodels S0 ... S<depth-1> for host, each instancing the next once and
// holding an element written in series.
inline void AddSubmodelChain(CMemoryParserHost& host, int depth)
{
    for (int i = 0; i < depth; ++i) {
        std::string text = "S" + Number(i) + " a, b;\nR1 a, b = 1;\nL1 - R1 = 1m;\n";
        if (i + 1 < depth)
            text += "X1 > @S" + Number(i + 1) + " a, b;\n";
        text += "EO@;\n";
        host.AddSubmodel("S" + Number(i), text);
    }
}

// The problem over the head of that chain.
inline std::string ChainProblem() { return "*SYSTEM;\nU1 > @S0 in, 0;\nE1 in = 1;\n*END;\n"; }

// count local submodels L0 ... in one system, then one instance of each.
inline std::string ManyLocals(int count)
{
    std::string text = "*SYSTEM;\n";
    for (int i = 0; i < count; ++i)
        text += "DEFMAC L" + Number(i) + " a, b;\nR1 a, b = 1;\nL1 - R1 = 1m;\nEO@;\n";
    for (int i = 0; i < count; ++i)
        text += "X" + Number(i) + " > @L" + Number(i) + " n" + Number(i) + ", n" + Number(i + 1) + ";\n";
    text += "*END;\n";
    return text;
}

}  // namespace generated
