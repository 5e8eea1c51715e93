/*
 * Builds the text of a statement from a struct of fields, without access to widgets or to the
 * document. Each composer starts with the name, adds a type marker where the name alone does not
 * give the type, appends the parts that are filled in and ends with a semicolon. Parts equal to
 * their default, such as a second node "0" or an order "1", are left out. The dialogs call the
 * composers on every change, so half-filled fields must also give some text.
 */
#include "vexdesk/statements/StatementComposers.h"

#include "language/ParseResults.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"
#include "vexdesk/statements/FieldChecks.h"

namespace vexdesk {

namespace {

// Walks to the table's null end instead of indexing, so a code beyond the table gives "" and is
// not read out of bounds.
const char* TypeLetters(int type, const char* const* typeNames)
{
    if (type < 0)
        return "";
    for (int i = 0; typeNames[i]; ++i)
        if (i == type)
            return typeNames[i];
    return "";
}

}  // namespace

// For a type with the letters "R", the name "R1" needs no marker, while "X1" gets ">R".
std::string TypeMarker(const std::string& name, int type, const char* const* typeNames)
{
    const char* letters = TypeLetters(type, typeNames);
    if (!*letters || utils::FindPrefixInList(name, typeNames) == type)
        return {};
    return std::string(">") + letters;
}

// Going from "R" to "L", "r12" becomes "L12"; "load" does not begin with the old letters and
// stays.
std::string RenameForType(const std::string& name, int oldType, int newType, const char* const* typeNames)
{
    const std::string oldLetters = TypeLetters(oldType, typeNames);
    const std::string newLetters = TypeLetters(newType, typeNames);
    if (oldLetters.empty() || newLetters.empty() || !utils::StartsWith(name, oldLetters, false))
        return name;
    return newLetters + name.substr(oldLetters.size());
}

bool SeriesAllowed(int type)
{
    return type != etC && type != etG && type != etJ && type != etFJ;
}

bool IsAcSourceType(int type)
{
    return type == etFE || type == etFJ;
}

std::string ComposeElement(const ElementFields& f)
{
    std::string text = f.name + TypeMarker(f.name, f.type, ElementTypeNames);
    // A type that may not stand in series falls back to its nodes even if the box is still
    // checked.
    if (f.inSeries && SeriesAllowed(f.type)) {
        text += "-" + f.seriesElement;
    } else {
        text += " " + f.nodePlus;
        if (f.nodeMinus != "0")
            text += "-" + f.nodeMinus;
    }
    if (IsAcSourceType(f.type)) {
        if (!f.magnitude.empty()) {
            text += " = " + f.magnitude;
            if (!f.phase.empty())
                text += " @ " + f.phase;
        }
    } else if (!f.parameter.empty()) {
        text += " = " + f.parameter;
    }
    return text + ";";
}

std::string ComposeCoupling(const CouplingFields& f)
{
    std::string text = f.name + TypeMarker(f.name, f.type, CouplingTypeNames);
    text += " " + f.inductor1 + "-" + f.inductor2;
    if (!f.parameter.empty())
        text += " = " + f.parameter;
    return text + ";";
}

std::string ComposeBlock(const BlockFields& f)
{
    std::string text = f.name + TypeMarker(f.name, f.type, BlockTypeNames) + " " + f.output;
    switch (f.type) {
    case btBT: {
        std::string factor = f.factor;
        // An expression as factor is put in parentheses so that the product applies to all of it:
        // factor a+b, numerator P, denominator Q and input X give "(a+b)*P/Q * X".
        if (!ParseNumberTextResult(factor, false, nullptr).ok)
            factor = "(" + factor + ")";
        text += " = ";
        // A factor of 1 is dropped, but the numerator is then written even if it is "1", so that
        // something stands behind the equals sign.
        if (f.factor == "1") {
            text += f.numerator;
        } else {
            text += factor;
            if (f.numerator != "1")
                text += "*" + f.numerator;
        }
        if (f.denominator != "1")
            text += "/" + f.denominator;
        if (!f.input.empty())
            text += " * " + f.input;
        break;
    }
    case btBX:
        if (!f.input.empty())
            text += " = " + f.input;
        if (!f.delay.empty())
            text += " after " + f.delay;
        if (!f.defaultText.empty())
            text += " default " + f.defaultText;
        break;
    case btBH:
        if (!f.input.empty())
            text += " = " + f.input;
        if (!f.period.empty())
            text += " period " + f.period;
        if (!f.shiftText.empty())
            text += " shift " + f.shiftText;
        break;
    default:
        if (!f.parameter.empty())
            text += " = " + f.parameter;
        break;
    }
    return text + ";";
}

std::string ComposeEquation(const EquationFields& f)
{
    return (f.implicit ? std::string("0") : f.leftSide) + " = " + f.rightSide + ";";
}

std::string ComposeEvent(const EventFields& f)
{
    std::string text = "EVENT " + f.name;
    if (f.order != "1")
        text += " (" + f.order + ")";
    return text + " = " + f.expression + ";";
}

}  // namespace vexdesk
