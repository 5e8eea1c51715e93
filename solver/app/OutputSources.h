#pragma once

// What the result listing reads from the rest of the solver: the records it
// lists and the least of the database's interfaces that its tables call. The
// equation database implements these interfaces.

#include <array>
#include <cstdint>
#include <string>

#include "language/ParseResults.h"

namespace qor_solver {

// One listed quantity of a run.
struct DesiredVariable {
    int32_t kind = -1;   // value-reference kind of the database
    int32_t index = -1;  // index that the kind's table gives it
    SymbolRef symbol;
    int32_t number = 0;  // run number of parameter-stepped and HOLD copies; 0 none
    double value = UnsetValue;
};

// One requested operator-function response.
struct ResponseRequest {
    int32_t first = -1;      // entity entry of the requested operator function
    int32_t second = -1;     // entity entry of the function cascaded after "+"
    int32_t inputKind = -1;  // 59 unit step, 37 a block's signal, 58 or -1 none
    int32_t block = -1;      // the block of kind 37
};

// Counters of one integration or static solution.
struct IntegrationStatistics {
    int32_t steps = 0;
    int32_t rejected = 0;
    int32_t iterations = 0;
    std::array<int32_t, 6> stepsPerOrder{};
    int32_t iterationsInStep = 0;
    double step = 0.0;
    int32_t order = 0;
    double relativeError = 0.0;
};

// The parts of an operator function's description, as display names; a name
// that the system has not got is empty.
struct OperatorFunctionNames {
    std::string name;
    bool hasTransfer = false;  // given by a transfer block
    std::string transfer;
    bool hasNumerator = false;  // false: response to the initial state
    std::string numerator;
    std::string denominator;
};

// The database as the listing's headings see it. The naming calls stand where
// the database hands the parsed problem over: they answer the parsed system's
// names so that the listing needs no parse results of its own.
class IHeaderInterface {
public:
    // Solved variables without the reference node.
    virtual int GetSolvedVariableCount() = 0;
    // Node variables registered over all instances.
    virtual int GetInstanceCount() = 0;
    // Display name of a value reference {kind, index}.
    virtual std::string GetReferenceName(int kind, int index) = 0;
    virtual DesiredVariable GetIndependentVariable() = 0;
    // WPRINT rounded.
    virtual int GetLineWidth() = 0;

    // Name of the problem's main system.
    virtual std::string GetMainSystemName() = 0;
    // Display name of a symbol of the parsed system; empty when it has none.
    virtual std::string GetSymbolName(const SymbolRef& symbol) = 0;
    virtual std::string GetSymbolDescription(const SymbolRef& symbol) = 0;
    // Display name of a block of the database's block table; empty when none.
    virtual std::string GetBlockName(int block) = 0;
    // The operator function of an entity entry.
    virtual OperatorFunctionNames GetOperatorFunctionNames(int entry) = 0;

protected:
    ~IHeaderInterface() = default;
};

class IValueInterface {
public:
    virtual double GetParameterValue(int index) = 0;

protected:
    ~IValueInterface() = default;
};

class IAlgInterface : public IValueInterface {
public:
    // Current value of a value reference {kind, index}.
    virtual double GetValueRef(int kind, int index) = 0;
    // Where the independent variable's value lives.
    virtual double& GetIndependentVariableValueRef() = 0;

protected:
    ~IAlgInterface() = default;
};

// The static and transient analyses' view of the database.
class INonlinearInterface : public IAlgInterface, public IHeaderInterface {
protected:
    ~INonlinearInterface() = default;
};

}  // namespace qor_solver
