#pragma once

// A database built from a small problem text, with lookups of its items by
// name, for the tests of user functions, differentiation and dependencies.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "BuiltDatabase.h"
#include "language/ParseResults.h"
#include "solver/core/FunctionRecords.h"
#include "solver/core/SolverDatabase.h"

namespace function_tests {

using namespace qor_solver;

template <class List>
int IndexByName(const List& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name)
            return static_cast<int>(i);
    return -1;
}

// A built database of a system text, with its items found by name.
class BuiltProblem : public qor_solver::testing::BuiltDatabase {
public:
    explicit BuiltProblem(const std::string& system, std::initializer_list<int> listOptions = {})
        : BuiltDatabase("*SYSTEM;\n" + system + "\n*END;\n", nullptr, false)
    {
        for (int option : listOptions)
            problem->listOptions[static_cast<size_t>(option)] = true;
        built = db.Build();
    }

    bool Built() const { return built; }
    CSolverDatabase& Db() { return db; }
    void ClearListing()
    {
        output.WriteText("");
        listing.str({});
    }

    // The parameter of a definition.
    int Definition(const std::string& name) { return db.FindParameter(Ref(skDefinition, System().definitions, name), 0); }
    int Expression(const std::string& name) { return db.Parameters()[Definition(name)].expression; }
    double Value(const std::string& name) { return db.Parameters()[Definition(name)].value; }
    int Function(const std::string& name) { return db.FindFunctionRecord(Ref(skUserFunction, System().functions, name), 0); }
    int Node(const std::string& name) { return db.ResolveReference(Ref(skNode, System().nodes, name), 0); }
    int Element(const std::string& name) { return db.FindElement(Ref(skElement, System().elements, name), 0); }

private:
    template <class List>
    static SymbolRef Ref(int kind, const List& list, const std::string& name)
    {
        return SymbolRef{kind, IndexByName(list, name), 0, 0};
    }
};

// A function record made of directly set parameters: named values by slot
// and positional values in order.
inline int AddFunctionRecord(CSolverDatabase& db, int kind, std::initializer_list<std::pair<int, double>> named,
                             std::initializer_list<double> positional, int repetition = 1)
{
    DbFunction record;
    record.kind = kind;
    for (const auto& [slot, value] : named)
        record.named[static_cast<size_t>(slot)] = db.AppendParameter(DbParameter{value, -1, SymbolRef{-1, -1, 0, 0}});
    record.firstExtra = static_cast<int32_t>(db.Parameters().size());
    for (double value : positional)
        db.AppendParameter(DbParameter{value, -1, SymbolRef{-1, -1, 0, 0}});
    record.extraCount = static_cast<int32_t>(positional.size());
    record.repetition = repetition;
    db.Functions().push_back(record);
    return static_cast<int>(db.Functions().size()) - 1;
}

}  // namespace function_tests
