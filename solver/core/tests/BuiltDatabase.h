#pragma once

// A database built from a problem text, its listing kept in a string.

#include <sstream>
#include <string>

#include "language/MemoryParserHost.h"
#include "language/ParseResults.h"
#include "language/Parser.h"
#include "language/ParserHost.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace qor_solver::testing {

class BuiltDatabase {
public:
    // Submodels, catalogues and function files come from host when one is given.
    explicit BuiltDatabase(const std::string& text, IParserHost* host = nullptr, bool build = true)
        : problem(Parse(text, host)), db(&output, problem), built(build && db.Build())
    {
    }
    ~BuiltDatabase() { problem->SafeDelete(); }
    BuiltDatabase(const BuiltDatabase&) = delete;
    BuiltDatabase& operator=(const BuiltDatabase&) = delete;

    CSystemInfo& System() const { return *problem->system; }
    // The listing so far, a pending message written out with its line end.
    std::string Listing()
    {
        output.WriteText("");
        return listing.str();
    }

    // The solved variable of a symbol of the main system, -1 when none.
    int Variable(const SymbolRef& symbol) const { return db.ResolveReference(symbol, 0); }
    SymbolRef Resolve(const std::string& name) const
    {
        return System().ResolveVariable(name, 0x7fffffff, {}, nullptr);
    }

    std::ostringstream listing;
    COutput output{listing, false};
    CProblemInfo* problem;
    CSolverDatabase db;
    bool built;

private:
    static CProblemInfo* Parse(const std::string& text, IParserHost* host)
    {
        const CParserHostScope scope(host);
        return ParseProblemText(text, nullptr);
    }
};

}  // namespace qor_solver::testing
