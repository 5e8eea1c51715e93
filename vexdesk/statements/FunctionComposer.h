#pragma once

#include <string>
#include <vector>

#include "vexdesk/statements/StatementContext.h"

// The function definition statement as a pure function of the kind page's
// fields and the eleven modifier texts; the dialog copies its widgets into
// these structs on every change and shows what the composer writes.

namespace vexdesk {

// Function codes that choose the kind page (with POLY and ROOT); any other
// code is an altered built-in function.
inline constexpr int PulseFunctionCode = 24;
inline constexpr int TabFunctionCode = 25;

enum class FunctionKind { Altered, Pulse, Tab, Poly, Root };
FunctionKind KindForFunctionCode(int code);

// A kind page's text and whether the modifier list follows it without ", ".
struct FunctionKindText {
    std::string text;
    bool noSeparator = true;
};

// The built-in functions an altered function may start from (codes 0-21
// without ATAN2), sorted by name.
const std::vector<int>& AlteredFunctionCodes();

struct AlteredFields {
    std::string identifier = "F";
    int function = -1;  // function code; -1 when none is selected
};
FunctionKindText AlteredKindText(const AlteredFields& fields);

struct RootFields {
    std::string identifier = "R";
    std::string constant = "1";
    std::vector<std::pair<std::string, std::string>> roots;  // real, imaginary
};
FunctionKindText RootKindText(const RootFields& fields);

struct PolyFields {
    std::string identifier = "P";
    std::vector<std::string> coefficients;  // a0, a1, ...
};
FunctionKindText PolyKindText(const PolyFields& fields);

struct TabFields {
    std::string identifier = "T";
    std::vector<std::pair<std::string, std::string>> points;  // argument, value
};
FunctionKindText TabKindText(const TabFields& fields);

// Parameter order L1, L2, TD, TR, TT, TF.
inline constexpr int PulseParameterCount = 6;
extern const char* const PulseParameterNames[PulseParameterCount];
struct PulseFields {
    std::string identifier = "IMP";
    std::string values[PulseParameterCount] = {"0", "1", "0", "0", "1", "0"};
};
FunctionKindText PulseKindText(const PulseFields& fields);

// Modifier order A, B, C, D, E, L, SL, U, SU, P (the order they are written).
inline constexpr int ModifierCount = 10;
extern const char* const ModifierNames[ModifierCount];
struct ModifierFields {
    std::string values[ModifierCount] = {"0", "1", "1", "0", "1", "", "", "", "", "0"};
};
// The default text of a function parameter by name, "" when it has none.
std::string FunctionParameterDefault(const char* name);

std::string ComposeFunction(const FunctionKindText& kind, const ModifierFields& modifiers);

// The list pages filled from an edited statement's value texts in the
// order written: ROOT takes the constant (or "1") and then (real, imaginary)
// pairs, POLY one coefficient per text, TAB (argument, value) pairs.
RootFields RootFieldsFromValues(const std::string& identifier, const std::vector<std::string>& values);
PolyFields PolyFieldsFromValues(const std::string& identifier, const std::vector<std::string>& values);
TabFields TabFieldsFromValues(const std::string& identifier, const std::vector<std::string>& values);

// Whether the modifier pages may be used.
bool AllowsModifiers(const std::string& identifier, FunctionKind kind, int alteredFunction);

}  // namespace vexdesk
