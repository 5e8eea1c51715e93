#pragma once

#include <string>
#include <vector>

#include "language/ParseResults.h"

class CMorvexParser;

// The initial-conditions file of SAVE and LOAD: a text of the modelling
// language whose ":" lines are comments, followed by one "name value" pair
// per solved variable.

namespace qor_solver {

// One pair read from the file whose name denotes a solved variable.
struct InitialValueRecord {
    SymbolRef symbol;
    double value = 0.0;
};

// The path with ".init" appended when its file name has no extension.
std::string MakeInitFileName(const std::string& path);

// Whether LOAD may set the solved variable the symbol denotes: nodes, the
// reference node, pins, BT states, and the through variable of an element
// that is not of class Y (C, G, J, FJ have none of their own).
bool IsInitialisableSymbol(const SymbolRef& symbol, const CSystemInfo& system);

// The pairs from the parser's current token on: an identifier followed by a
// number with an optional sign, its name resolved in the system. Reading
// stops silently at the first token that starts no pair. Whatever the parse
// declares or reports goes to a scratch system, never to the problem.
std::vector<InitialValueRecord> ParseInitialValues(CMorvexParser& parser, CSystemInfo& system);

}  // namespace qor_solver
