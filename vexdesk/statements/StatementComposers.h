#pragma once

#include <string>

// The statements of the element, coupling, block, equation and event
// dialogs as pure functions of their fields: the dialogs copy their widgets
// into these structs on every change and show what the composer writes.

namespace vexdesk {

// ">" and the type's letters when the identifier does not begin with them
// (the first entry of the list that prefixes it decides); "" otherwise.
std::string TypeMarker(const std::string& name, int type, const char* const* typeNames);
// The name with the old type's letters (when it begins with them, ignoring
// case) replaced by the new type's; otherwise unchanged.
std::string RenameForType(const std::string& name, int oldType, int newType, const char* const* typeNames);

struct ElementFields {
    int type = 0;  // code of ElementTypeNames
    std::string name = "R";
    bool inSeries = false;
    std::string seriesElement;
    std::string nodePlus;
    std::string nodeMinus;
    std::string parameter;
    std::string magnitude;  // FE and FJ
    std::string phase;
};
// Whether an element of the type may be written in series (not C, G, J, FJ).
bool SeriesAllowed(int type);
// Whether the type takes magnitude and phase instead of one parameter.
bool IsAcSourceType(int type);
std::string ComposeElement(const ElementFields& fields);

struct CouplingFields {
    int type = 0;  // code of CouplingTypeNames
    std::string name = "M";
    std::string inductor1;
    std::string inductor2;
    std::string parameter;
};
std::string ComposeCoupling(const CouplingFields& fields);

struct BlockFields {
    int type = 0;  // code of BlockTypeNames
    std::string name = "BS";
    std::string output;
    std::string input;
    std::string factor = "1";
    std::string numerator = "1";
    std::string denominator = "1";
    std::string parameter;
    std::string delay;
    std::string period;
    // Kept from an edited statement; no field shows them.
    std::string defaultText;
    std::string shiftText;
};
std::string ComposeBlock(const BlockFields& fields);

struct EquationFields {
    bool implicit = false;
    std::string leftSide = "variable";
    std::string rightSide;
};
std::string ComposeEquation(const EquationFields& fields);

struct EventFields {
    std::string name = "M";
    std::string order = "1";
    std::string expression;
};
std::string ComposeEvent(const EventFields& fields);

}  // namespace vexdesk
