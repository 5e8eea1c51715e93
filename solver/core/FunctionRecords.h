#pragma once

// Small routines on the database's records that several analyses share:
// event truth, named and positional values of function records with their
// defaults, the order of a polynomial record, a few predicates and the
// catalogue lookup of a submodel instance.

#include <string>

#include "solver/core/DatabaseInterfaces.h"

class CSystemInfo;
struct CatalogComponent;

namespace qor_solver {

class CSolverDatabase;

// Named parameters of a function record, by slot number.
enum FunctionParameterSlot : int {
    fpFile = 0, fpA, fpB, fpC, fpD, fpE, fpP, fpL, fpU, fpSL, fpSU, fpL1, fpL2, fpTD, fpTR, fpTT, fpTF,
};

// The event's condition value is not 0 (a NaN counts as true).
bool IsConditionTrue(const DbEvent& event, IValueInterface& values);

// The value of named parameter number, or its default when not written.
double FunctionParameter(const DbFunction& record, IValueInterface& values, int number);
// The value of the record's j-th positional parameter.
double ExtraParameterValue(const DbFunction& record, IValueInterface& values, int j);

// Degree of the record's polynomial with its repetition.
int PolynomialOrder(const DbFunction& record);

// A standard function code 0-23 other than ATAN2 and LIN: one that a
// function record evaluates and whose slope has a symbolic rule.
bool IsStandardKind(int kind);

// The operator-function entry's kind (state) is 2: poles and zeros known.
bool HasKind2(const DbEntityEntry& entry);
// The instruction is neither an operation nor a function.
bool IsNotKind1Or2(const Instruction& instruction);
// The instruction is {18, 2}, the constant 1.
bool IsConstantOne(const Instruction& instruction);

// The catalogue entry that "catalogue.component" names among the system's
// catalogues (names compared ignoring case); null when none.
CatalogComponent* FindCatalogEntry(const CSystemInfo* system, const std::string& text);

// dF/dx of standard function code (0-23) at x, by the symbolic rule of the
// database; UnsetValue when it cannot be formed.
double StandardFunctionSlope(CSolverDatabase& database, int code, double x);

}  // namespace qor_solver
