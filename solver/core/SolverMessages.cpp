/*
 * Holds the solver's fixed texts in one table and sorts message numbers into listing classes. A
 * number is the position of its text in the table, so inserting or removing an entry in the middle
 * would shift the numbers after it. Lookup returns a reference to the stored string, which the
 * FillMessage template copies before it fills the placeholders. The class comes from the number's
 * range alone, without consulting the table, so the two functions can be called independently and
 * in either order.
 */
#include "solver/core/SolverMessages.h"

#include <array>

namespace qor_solver {

namespace {

// Numbers are fixed identifiers; unused numbers hold empty texts.
const std::array<std::string, SolverMessageCount> kMessages = {
    "Line",  // 0
    "",  // 1
    "Warnings detected in input file:",  // 2
    "Recursive expression:",  // 3
    "Only the first desired variable printed out during the HOLD session, other variables ignored",  // 4
    "List of desired variables cannot be changed during a HOLD session, PRINT comannd ignored",  // 5
    "No convergence",  // 6
    "Too many variables to print, their number is truncated to {}",  // 7
    "'{}': cannot evaluate higher derivatives, assuming zero",  // 8
    "Attempt to establish TCP/IP connection failed: {}",  // 9
    "Evaluation of transfer function '{}' failed, expression '{}' ignored",  // 10
    "",  // 11
    "Errors detected in input file:",  // 12
    "Error: {}",  // 13
    "",  // 14
    "The number of implicit equations is larger than the number of solved variables",  // 15
    "The number of implicit equations is smaller than the number of solved variables",  // 16
    "The system of implicit equations is singular",  // 17
    "Evaluation of eigenvalues failed",  // 18
    "The system of implicit equations formed by MORVEX is singular - check variable(s) {}",  // 19
    "'{}' is an unsupported user defined function",  // 20
    "Domain error in operation '{}'",  // 21
    "Domain error in function '{}'",  // 22
    "Domain error in user defined function '{}'",  // 23
    "Evaluation of the following expression failed:",  // 24
    "Differentiation of the following expression failed:",  // 25
    "Symbolic differentiation of the operation {} not implemented",  // 26
    "Symbolic differentiation of function {} not implemented",  // 27
    "Evaluation of operator function '{}' failed - {}",  // 28
    "The lower limit should be less than the upper one",  // 29
    "The period should be posistive",  // 30
    "Failed to load the last solution\n{}",  // 31
    "Failed to save the last solution\n{}",  // 32
    "",  // 33
    "Cannot evaluate decibels for the zero value of variable: '{}'",  // 34
    "The system of implicit equations is singular by its values: no pivot of variable(s) {} exceeds PIVOT = {}, though its structure is sound",  // 35
    "The output does not depend on the input",  // 36
    "",  // 37
    "",  // 38
    "",  // 39
    "",  // 40
    "",  // 41
    "Program MORVEX started on {}",  // 42
    "Total seconds used up by MORVEX: {}",  // 43
    "Program MORVEX exited on {}",  // 44
    "Number of errors: {}, Number of warnings: {}",  // 45
    "",  // 46
    "",  // 47
    "Fourier analysis of {}",  // 48
    "Order",  // 49
    "Amplitude",  // 50
    "Effective",  // 51
    "Phase",  // 52
    "Steady-state component",  // 53
    "Distortion",  // 54
    "Total Effective",  // 55
    "Number of nodes:      {}",  // 56
    "Number of implicit equations:  {}",  // 57
    "Statistics: {} steps, {} rejected steps, {} iterations",  // 58
    "Order:",  // 59
    "Steps:",  // 60
    "Execution was interrupted - 'STOP' event was executed",  // 61
    "Execution was interrupted on user's request",  // 62
    "Semisymbolic form of '{}'",  // 63
    "Response contains Dirac impulse or its derivative(s):",  // 64
    "      Order    Coeffitient",  // 65
    "Poles of the operator function '{}':",  // 66
    "Zeros of the operator function '{}':",  // 67
    "   Coeffitients:",  // 68
    "Gain constant:",  // 69
    "Real part",  // 70
    "Imag part",  // 71
    "Order",  // 72
    "Value",  // 73
    "none",  // 74
};

// Lookup returns a reference, so the empty result needs an object that outlives the call; a
// temporary string would leave the caller with a dangling reference.
const std::string kNoText;

}  // namespace

const std::string& GetSolverMessage(int number)
{
    // The test comes before the cast because a negative int would turn into a huge unsigned index,
    // and operator[] does not check its range. With 75 entries, 74 is the last number accepted and
    // 75 already gives the empty text.
    if (number < 0 || number >= SolverMessageCount)
        return kNoText;
    return kMessages[static_cast<std::size_t>(number)];
}

SolverMessageClass ClassOfSolverMessage(int number)
{
    // The limits are tested in ascending order, so each test needs just its upper bound: 10 stops
    // here, 11 goes on to the next. Negative numbers also count as warnings, since the range is
    // not checked.
    if (number <= 10)
        return SolverMessageClass::Warning;
    if (number <= 12)
        return SolverMessageClass::Error;
    // Banner and heading numbers land here too: 42, the start line, yields RunTimeError, so the
    // class means something only for texts written as listing messages.
    return SolverMessageClass::RunTimeError;
}

}  // namespace qor_solver
