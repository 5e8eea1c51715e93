#pragma once

// The fixed vocabulary of the modelling language. A word's position in its
// list is its code; lists end with a null entry (OperatorNames with two,
// SectionCommandNames and VariableKindNames with none). Descriptions of
// operators, functions, blocks, operations, control parameters and commands
// are groups of MessageTable (MessageTable.h), found at group start + code.

inline constexpr int OperatorCount = 14;
inline constexpr int FunctionCount = 31;
inline constexpr int ElementTypeCount = 10;
inline constexpr int CouplingTypeCount = 2;
inline constexpr int BlockTypeCount = 7;
inline constexpr int OperationCount = 7;
inline constexpr int FunctionParameterCount = 11;
inline constexpr int AllFunctionParameterCount = 17;
inline constexpr int ControlParameterNameCount = 19;  // HOLD included
inline constexpr int ControlParameterRecordCount = 18; // HOLD has no record
inline constexpr int SectionCommandNameCount = 18;
inline constexpr int VariableKindNameCount = 8;
inline constexpr int OutputFormCount = 8;
inline constexpr int OutputFormVariableCount = 12;
inline constexpr int IndependentVariableCount = 3;
inline constexpr int ParserOptionCount = 12;

extern const char* const OperatorNames[OperatorCount + 2];
extern const char* const FunctionNames[FunctionCount + 1];
extern const char* const ElementTypeNames[ElementTypeCount + 1];
extern const char* const ElementTypeDescriptions[ElementTypeCount + 1];
extern const char* const CouplingTypeNames[CouplingTypeCount + 1];
extern const char* const BlockTypeNames[BlockTypeCount + 1];
extern const char* const OperationNames[OperationCount + 1];
extern const char* const FunctionParameterNames[FunctionParameterCount + 1];
extern const char* const AllFunctionParameterNames[AllFunctionParameterCount + 1];
extern const char* const ControlParameterNames[ControlParameterNameCount + 1];
// Words of kinds 0-5 at positions 0-5, of kinds 7-18 at positions 6-17
// (OPTIMIZE, kind 6, has no word).
extern const char* const SectionCommandNames[SectionCommandNameCount];
extern const char* const VariableKindNames[VariableKindNameCount];
extern const char* const OutputFormNames[OutputFormCount + 1];
extern const char* const OutputFormVariableNames[OutputFormVariableCount + 1];
extern const char* const IndependentVariableNames[IndependentVariableCount + 1];
extern const char* const ParserOptionNames[ParserOptionCount + 1];

// A parameter with its written default and its limits. 1e300 means no upper
// limit (or, as a default, an unlimited value), -1e300 no lower limit.
struct ParameterRecord {
    char text[16];  // the default as written; empty when there is none
    double defaultValue;
    double minimum;
    double maximum;
};
static_assert(sizeof(ParameterRecord) == 40);

// Rows in the order of AllFunctionParameterNames.
extern const ParameterRecord FunctionParameterTable[AllFunctionParameterCount];
// Rows in the order of ControlParameterNames, EPS to PIVOT.
extern const ParameterRecord ControlParameterTable[ControlParameterRecordCount];

// Word of a command kind in SectionCommandNames; "" for OPTIMIZE and kinds
// outside 0-18.
const char* SectionCommandName(int commandKind);
