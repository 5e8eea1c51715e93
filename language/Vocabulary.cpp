/*
 * Holds the word lists and parameter limits of the modelling language as constant arrays, plus one
 * function that maps a command kind to its word. A code is an index, so arrays describing the same
 * things must keep the same order: inserting or moving a word in one shifts the meaning of codes
 * in its partners and in any code that stores them. The array sizes come from the header, so a
 * count changes together with its list.
 */
#include "language/Vocabulary.h"

const char* const OperatorNames[OperatorCount + 2] = {
    "+", "-", "*", "/", "**", "=", "<>", "<", "<=", ">", ">=", "&", "|", "%", nullptr, nullptr,
};

// "-" stands here at code 22 and in OperatorNames at code 1, so a code means nothing without
// knowing its list.
const char* const FunctionNames[FunctionCount + 1] = {
    "SIN",  "COS",   "TAN",   "CTN",  "ASIN", "ACOS",  "ATAN",  "ATAN2", "ACTN",    "SINH",   "COSH",
    "TANH", "COTGH", "LOG",   "LOG10", "EXP", "E10",   "SQRT",  "ABS",   "INT",     "SGN",    "LIN",
    "-",    "~",     "PULSE", "TAB",  "TAB3D", "POLY", "ROOT",  "UNIFORM", "NORMAL", nullptr,
};

const char* const ElementTypeNames[ElementTypeCount + 1] = {
    "R", "L", "E", "OA", "S", "C", "G", "J", "FE", "FJ", nullptr,
};

// Runs parallel to ElementTypeNames: code 3 is "OA" there and the operational amplifier here.
const char* const ElementTypeDescriptions[ElementTypeCount + 1] = {
    "resistor",
    "inductor or spring",
    "across variable source",
    "operational amplifier",
    "ideal switch",
    "capacitor or inertor",
    "conductor or damper",
    "through variable source",
    "AC across variable source",
    "AC through variable source",
    nullptr,
};

const char* const CouplingTypeNames[CouplingTypeCount + 1] = {"M", "K", nullptr};

const char* const BlockTypeNames[BlockTypeCount + 1] = {"BS", "BI", "BD", "BO", "BT", "BX", "BH", nullptr};

const char* const OperationNames[OperationCount + 1] = {"SU", "DF", "MU", "DV", "SC", "I", "D", nullptr};

const char* const FunctionParameterNames[FunctionParameterCount + 1] = {
    "FILE", "A", "B", "C", "D", "E", "P", "L", "U", "SL", "SU", nullptr,
};

// The first 11 words repeat FunctionParameterNames in the same order, so codes 0 to 10 mean the
// same in both lists; L1 to TF take 11 to 16.
const char* const AllFunctionParameterNames[AllFunctionParameterCount + 1] = {
    "FILE", "A", "B", "C", "D", "E", "P", "L", "U", "SL", "SU", "L1", "L2", "TD", "TR", "TT", "TF", nullptr,
};

// HOLD must stay last: its code 18 is one past the final row of ControlParameterTable, while codes
// 0 to 17 index both arrays.
const char* const ControlParameterNames[ControlParameterNameCount + 1] = {
    "EPS", "DCEPS", "MAXIT", "DCMAXIT", "DAMP", "MIN", "MAX",   "FEPS",   "KMAX",  "C1",
    "C2",  "C3",    "C4",    "C5",      "C6",   "CYCLE", "WPRINT", "PIVOT", "HOLD", nullptr,
};

// TR and AC each occur twice (positions 0 and 5, 1 and 13), so a word alone does not settle the
// command kind. With no null at the end, loops must stop at the count.
const char* const SectionCommandNames[SectionCommandNameCount] = {
    "TR", "AC", "PZ", "TRA", "FRE", "TR", "PRINT", "INIT", "MODIFY",
    "SAVE", "LOAD", "RESET", "RUN", "AC", "TRAN", "TIME", "SYMB", "FREQ",
};

const char* const VariableKindNames[VariableKindNameCount] = {"V", "I", "VD", "ID", "E", "J", "BS", "STEP"};

const char* const OutputFormNames[OutputFormCount + 1] = {
    "MOD", "DB", "RAD", "DEG", "RE", "IM", "DEL", "SLO", nullptr,
};

const char* const OutputFormVariableNames[OutputFormVariableCount + 1] = {
    "MOD.V", "DB.V", "RAD.V", "DEG.V", "RE.V", "IM.V", "MOD.I", "DB.I", "RAD.I", "DEG.I", "RE.I", "IM.I", nullptr,
};

const char* const IndependentVariableNames[IndependentVariableCount + 1] = {"time", "freq", "temp", nullptr};

const char* const ParserOptionNames[ParserOptionCount + 1] = {
    "SYMBOLIC", "LU", "EQU", "NUMERIC", "ITER", "EXPRESS", "EVAL", "EVENT", "DIFF", "CATALOG", "REDUCE", "EIGEN", nullptr,
};

namespace {
// A finite number, well below the largest double of about 1.8e308, so a value such as 1e305 still
// lies beyond it.
constexpr double Unlimited = 1e+300;
} // namespace

// Text and number give the same default twice and must be changed together. The empty texts of L,
// U, SL and SU go with defaults of plus or minus Unlimited.
const ParameterRecord FunctionParameterTable[AllFunctionParameterCount] = {
    {"0", 0, 0, 0},                           // FILE
    {"0", 0, -Unlimited, Unlimited},          // A
    {"1", 1, -Unlimited, Unlimited},          // B
    {"1", 1, -Unlimited, Unlimited},          // C
    {"0", 0, -Unlimited, Unlimited},          // D
    {"1", 1, -Unlimited, Unlimited},          // E
    {"0", 0, 0, Unlimited},                   // P
    {"", -Unlimited, -Unlimited, Unlimited},  // L
    {"", Unlimited, -Unlimited, Unlimited},   // U
    {"", Unlimited, -Unlimited, Unlimited},   // SL
    {"", Unlimited, -Unlimited, Unlimited},   // SU
    {"0", 0, -Unlimited, Unlimited},          // L1
    {"1", 1, -Unlimited, Unlimited},          // L2
    {"0", 0, 0, Unlimited},                   // TD
    {"0", 0, 0, Unlimited},                   // TR
    {"1", 1, 0, Unlimited},                   // TT
    {"0", 0, 0, Unlimited},                   // TF
};

// Limits are fixed per row and do not relate parameters to each other: MIN may go up to 1e100 and
// MAX down to 1, so these rows alone do not keep MIN below MAX.
const ParameterRecord ControlParameterTable[ControlParameterRecordCount] = {
    {"0.5E-3", 0.0005, 1e-15, 0.01},   // EPS
    {"1E-6", 1e-06, 1e-09, 0.01},      // DCEPS
    {"50", 50, 1, Unlimited},          // MAXIT
    {"1000", 1000, 1, Unlimited},      // DCMAXIT
    {"0", 0, 0, Unlimited},            // DAMP
    {"1E5", 100000, 10, 1e+100},       // MIN
    {"50", 50, 1, 1.1e+101},           // MAX
    {"5", 5, 2, 10},                   // FEPS
    {"6", 6, 1, 6},                    // KMAX
    {"1", 1, 0.1, 10},                 // C1
    {"1", 1, 0.1, 10},                 // C2
    {"1", 1, 0.1, 10},                 // C3
    {"1", 1, 0.1, 10},                 // C4
    {"1", 1, 0.1, 10},                 // C5
    {"1", 1, 0.1, 10},                 // C6
    {"", Unlimited, 2, Unlimited},     // CYCLE
    {"80", 80, 30, 120},               // WPRINT
    {"1E-14", 1e-14, 1e-30, 1},        // PIVOT
};

const char* SectionCommandName(int commandKind)
{
    constexpr int optimize = 6;
    // The upper test uses > because kinds run one further than positions: kind 18 is valid and
    // maps to position 17.
    if (commandKind < 0 || commandKind == optimize || commandKind > SectionCommandNameCount)
        return "";
    // Kinds above the gap move down by one: 5 stays at 5 (TR), 7 becomes 6 (PRINT).
    return SectionCommandNames[commandKind < optimize ? commandKind : commandKind - 1];
}
