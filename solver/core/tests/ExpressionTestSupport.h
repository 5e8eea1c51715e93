#pragma once

// A database with hand-made code for the expression tests: the nine special
// constants seeded as Build seeds them, and names and values of references
// given by the test, so that code is compiled, folded, evaluated and printed
// without a parsed model.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "language/ParseResults.h"
#include "solver/core/Output.h"
#include "solver/core/SolverDatabase.h"

namespace expression_tests {

using namespace qor_solver;

// Reference names and values that the test sets; the value kinds that the
// evaluator reads itself (constants, parameters) come from the tables.
class NamedDatabase : public CSolverDatabase {
public:
    using CSolverDatabase::CSolverDatabase;

    std::string GetReferenceName(Instruction reference) override
    {
        const auto found = names.find({reference.kind, reference.value});
        return found != names.end() ? found->second : "?";
    }
    double GetValueRef(Instruction reference) override
    {
        if (reference.kind == ikConstant)
            return Constants()[reference.value];
        if (reference.kind == ikParameter)
            return Parameters()[reference.value].value;
        ++valueReads;
        const auto found = values.find({reference.kind, reference.value});
        return found != values.end() ? found->second : 0.0;
    }

    std::map<std::pair<int, int>, std::string> names;
    std::map<std::pair<int, int>, double> values;
    int valueReads = 0;
};

class ExpressionCodeTest : public ::testing::Test {
protected:
    ExpressionCodeTest()
    {
        for (int k = 0; k < SpecialConstantCount; ++k) {
            db.Constants().push_back(SpecialConstants[k]);
            db.Instructions().push_back({ikConstant, k});
            db.Parameters().push_back({0.0, k, SymbolRef(-1, -1)});
        }
    }
    ~ExpressionCodeTest() override { problem->SafeDelete(); }

    int Constant(double value) { return db.AppendConstantInstruction(value); }
    int Append(Instruction instruction)
    {
        db.Instructions().push_back(instruction);
        return static_cast<int>(db.Instructions().size()) - 1;
    }
    // A solved variable's value reference with its name and value.
    int Variable(const std::string& name, double value)
    {
        const int index = nextVariable++;
        db.names[{ikVariable, index}] = name;
        db.values[{ikVariable, index}] = value;
        return Append({ikVariable, index});
    }
    // A named parameter; its reference is Append({ikParameter, index}).
    int Parameter(const std::string& name, int expression, double value = 0.0)
    {
        const int index = db.AppendParameter({value, expression, SymbolRef(skDefinition, nextVariable++)});
        db.names[{ikParameter, index}] = name;
        return index;
    }
    int Op(int operation, int left, int right) { return db.EmitOperation(operation, left, right); }
    int Call(int function, int argument) { return db.EmitFunctionCall(function, argument); }
    int Atan2(int first, int second)
    {
        Append({ikOperand, first});
        Append({ikOperand, second});
        return Append({ikFunction, 7});
    }
    // Evaluates, answering whether it failed; a failure's exception is deleted.
    bool Fails(int root, double* value = nullptr)
    {
        try {
            const double v = db.EvaluateExpressionTree(root);
            if (value)
                *value = v;
            return false;
        } catch (CEvalFailureException* failure) {
            delete failure;
            return true;
        }
    }

    std::ostringstream listing;
    COutput output{listing, false};
    CProblemInfo* problem = new CProblemInfo;
    NamedDatabase db{&output, problem};
    int nextVariable = 1;
};

}  // namespace expression_tests
