#pragma once

// The records of the equation database and the few small types that the
// analyses, the listing and the peers share with it.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "solver/core/BigNumbers.h"
#include "utils/Complex.h"

namespace qor_solver {

// One entry of the compiled expression code, and also a value reference
// {value kind, table index}: kind -1 means no value.
struct Instruction {
    int32_t kind = -1;
    int32_t value = -1;

    friend constexpr bool operator==(const Instruction&, const Instruction&) = default;
};

// Instruction kinds below 18 and the value kinds 18-43.
enum InstructionKind : int32_t {
    ikOperand = 0,
    ikOperation = 1,
    ikFunction = 2,
    ikUserFunction = 3,
    ikUserFunctionSlope = 4,
    ikTable3D = 5,
    ikTable3DSlopeX = 6,
    ikTable3DSlopeY = 7,
    ikOperatorFunction = 8,  // 8-17: plain and the nine prefixed forms
    ikConstant = 18,
    ikVariable = 19,
    ikVariableDerivative = 20,
    ikVariableMod = 21,  // 21-26: MOD DB RAD DEG RE IM of a variable's complex value
    ikParameter = 27,
    ikEvent = 28,
    ikElementAcross = 30,
    ikElementAcrossDerivative = 31,
    ikElementAcrossMod = 32,  // 32-37
    ikElementThrough = 38,
    ikTime = 39,
    ikFrequency = 40,
    ikTemperature = 41,
    ikRandom = 42,
    ikRandomSlope = 43,
};

// The across quantity whose product with the value is the through quantity of
// a conductance (the value) or a capacitor (its derivative).
inline int ThroughAcrossKind(int elementType)
{
    return elementType == etC ? ikElementAcrossDerivative : ikElementAcross;
}

// Instructions and parameters 0-8 hold these constants, in this order.
inline constexpr int SpecialConstantCount = 9;
inline constexpr std::array<double, SpecialConstantCount> SpecialConstants = {
    0.0, 0.5, 1.0, -1.0, 2.0, -2.0, 2.302585092994, 1e300, -1e300};
inline constexpr int32_t ConstantZero = 0;
inline constexpr int32_t ConstantOne = 2;

// Bits of DbSolvedVariable::usage.
inline constexpr int32_t UsageNetwork = 1;  // has a network equation
inline constexpr int32_t UsageDriven = 2;   // driven by a block output

struct DbSolvedVariable {
    double value = 0.0;
    double derivative = 0.0;
    double correction = 0.0;
    double tolerance = 1e-9;
    double re = 0.0;  // complex value at the current frequency
    double im = 0.0;
    SymbolRef symbol;
    int32_t usage = 0;
};

// The symbol of a value the solver makes itself, which names no item of the
// model.
inline constexpr SymbolRef AnonymousSymbol{-1, -1, 0, 0};

struct DbParameter {
    double value = 0.0;
    int32_t expression = -1;  // root instruction; -1 when set directly
    SymbolRef symbol = AnonymousSymbol;
};

struct DbElement {
    int32_t valueParameter = -1;
    SymbolRef symbol;
    int32_t secondParameter = -1;
    int32_t resistanceParameter = -1;  // a resistor converted into a conductance
    int32_t type = etR;
    bool inSeries = false;
    int32_t firstNode = -1;
    int32_t secondNode = -1;
    int32_t throughVariable = -1;
};

struct DbBlock {
    int32_t valueParameter = -1;
    SymbolRef symbol;
    int32_t type = btBS;
    int32_t output = -1;
    int32_t firstState = -1;  // BT: first state variable
    int32_t numerator = -1;   // BT: function records
    int32_t denominator = -1;
    int32_t input = -1;            // BT
    int32_t gainParameter = -1;    // BT
};

struct DbCoupling {
    int32_t valueParameter = -1;
    int32_t factorExpression = -1;  // K of a K coupling, whose parameter holds M
    SymbolRef symbol;
    int32_t firstThrough = -1;
    int32_t secondThrough = -1;
};

struct DbEvent {
    int32_t conditionParameter = -1;
    SymbolRef symbol;
    bool conditionTrue = false;
    int32_t order = 0;
    bool unordered = true;
    bool flag = false;
    double time = 1e300;  // when the transient analysis last realised it
};

// Named values of a function record; FunctionParameter gives the defaults.
inline constexpr int FunctionParameterCount = 17;

struct DbFunction {
    int32_t kind = -1;  // built-in function index of the item
    std::array<int32_t, FunctionParameterCount> named{-1, -1, -1, -1, -1, -1, -1, -1, -1,
                                                      -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t firstExtra = -1;  // positional values and file data, consecutive parameters
    int32_t extraCount = 0;
    int32_t state = -1;  // first coefficient parameter of a polynomial record
    int32_t repetition = 1;
    bool flag = false;   // the coefficient parameters exist
    SymbolRef symbol;
};

// One operator function of the main system.
struct DbEntityEntry {
    int32_t state = 0;  // 0 new, 1 evaluation failed, 2 poles and zeros known
    int32_t form = 1;   // 0 names a block, 1 output/input, 2 input INIT
    SymbolRef symbol;
    int32_t stimulusFirst = -1;
    int32_t stimulusSecond = -1;
    int32_t outputFirst = -1;
    int32_t outputSecond = -1;
    int32_t block = -1;
    bool stimulusIsVariable = false;
    bool coefficients = false;
    std::vector<qor_utils::tcomplex<double>> zeros;
    std::vector<qor_utils::tcomplex<double>> poles;
    BigReal gain{1.0, 0};
};

struct DbDelay {
    int32_t outputParameter = -1;
    SymbolRef symbol;
    // One input value per time-history entry from historyFirst on: the
    // entries before it this delay no longer reads.
    std::vector<double> history;
    std::size_t historyFirst = 0;
    int32_t input = -1;
    int32_t output = -1;
    int32_t delayParameter = -1;
    int32_t defaultParameter = -1;
};

struct DbSampleHold {
    int32_t heldParameter0 = -1;  // the held-part parameter is stored twice
    SymbolRef symbol;
    int32_t input = -1;
    int32_t output = -1;
    double period = 1.0;
    double shift = 0.0;
    int32_t heldParameter = -1;
    int32_t weightParameter = -1;
    double previousInput = 0.0;
    double heldOutput = 0.0;
    int32_t sampleCount = 0;
};

struct RandomSample {
    double time = 0.0;
    double value = 0.0;
};

struct DbRandomSource {
    std::array<int32_t, 3> arguments{-1, -1, -1};  // first, second, step length
    int32_t distribution = 0;                      // 0 uniform, 1 normal
    double first = 0.0;
    double second = 0.0;
    double step = 0.0;
    std::vector<RandomSample> samples;
};

struct DbInitialCondition {
    int32_t kind = -1;
    int32_t element = -1;
    double value = UnsetValue;
};

// One listed quantity of a run.
struct DesiredVariable {
    int32_t kind = -1;   // value-reference kind
    int32_t index = -1;  // index that the kind's table gives it
    SymbolRef symbol;
    int32_t number = 0;  // run number of stepped and HOLD copies; 0 none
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
    // The counts a run's CYCLE bounds may pass 2^31.
    int64_t steps = 0;
    int64_t rejected = 0;
    int64_t iterations = 0;
    std::array<int64_t, 6> stepsPerOrder{};
    int32_t iterationsInStep = 0;
    double step = 0.0;
    int32_t order = 0;
    double relativeError = 0.0;
    // Accepted steps shorter than the minimal step.
    int64_t belowMinimal = 0;
};

// One term of the symbolic implicit system; columns are chains through next.
struct EquationTerm {
    int32_t row = 0;
    int32_t kind = 0;
    int32_t coefficient = 0;  // parameter index
    int32_t extra = -1;       // solved variable of terms that carry one
    int32_t next = -1;
};

// A failed evaluation: thrown by pointer after its report has been written;
// the catcher deletes it.
class CEvalFailureException {
public:
    CEvalFailureException() = default;
    virtual ~CEvalFailureException() = default;
};

}  // namespace qor_solver
