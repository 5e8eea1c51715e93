/*
 * Builds the one-line text shown for an offset inside a parsed command and gives access to
 * optimisation goals by index. A Describe override first checks whether the offset falls in one of
 * its command's own values, references or parameters and, if so, writes that item's line. When
 * none claims the offset, it falls back to DescribeBase, which fills a message template with the
 * command's keyword and description. Keywords and descriptions are both looked up by CommandKind,
 * so the enum, the keyword table and the message table entries must keep the same order.
 */
#include "language/SectionCommands.h"

#include <initializer_list>

#include "language/MessageTable.h"
#include "language/ParserSupport.h"
#include "language/Vocabulary.h"
#include "utils/StringUtils.h"

namespace {

// Indexed by CommandKind, so an entry's place matters. "TR" and "AC" stand twice because a section
// start and a command share the word: kinds 0 and 5 give "TR", kinds 1 and 14 give "AC".
const char* const CommandKeywords[CommandKindCount] = {
    "TR", "AC", "PZ", "TRA", "FRE", "TR", "OPTIMIZE", "PRINT", "INIT", "MODIFY",
    "SAVE", "LOAD", "RESET", "RUN", "AC", "TRAN", "TIME", "SYMB", "FREQ",
};

// The describer's line for the first value holding the offset; false when none does.
bool DescribeValues(std::string& out, int offset, const ICommandDescriber* describer,
                    std::initializer_list<const SourceValue*> values)
{
    // With no describer no value is claimed, so the caller goes on to its base text.
    if (!describer)
        return false;
    // List order settles which value wins if two positions hold the same offset.
    for (const SourceValue* value : values)
        if (value->position.Holds(offset)) {
            out = describer->DescribeValueAt(*value, offset);
            return true;
        }
    return false;
}

bool DescribeReference(std::string& out, int offset, const ICommandDescriber* describer,
                       const PositionedRef& reference)
{
    // A miss leaves out untouched, which lets callers chain several attempts with || on the same
    // string.
    if (!describer || !reference.position.Holds(offset))
        return false;
    out = describer->DescribeSymbol(reference.ref);
    return true;
}

}  // namespace

const char* GetCommandKeyword(int kind)
{
    return kind >= 0 && kind < CommandKindCount ? CommandKeywords[kind] : "";
}

const char* GetCommandDescription(int kind)
{
    // The descriptions lie in the message table as one run in enum order: PRINT, kind 7, reads
    // entry CommandDescriptionStart + 7.
    return kind >= 0 && kind < CommandKindCount ? GetMessageTableEntry(CommandDescriptionStart + kind) : "";
}

// ---- CSectionCommand ------------------------------------------------------------------

std::string& CSectionCommand::DescribeBase(std::string& out) const
{
    // The template must be in out before the formatter starts, since the formatter works on that
    // string in place. Kinds 0-4 take the section wording, the others the command wording; the
    // first argument is the keyword and the second the description.
    out = GetMessageTableEntry(IsSectionStart(kind) ? describe::SectionStart : describe::Command);
    utils::Formatter(&out).Arg(GetCommandKeyword(kind)).Arg(GetCommandDescription(kind));
    return out;
}

std::string& CSectionCommand::Describe(std::string& out, int, const ICommandDescriber*, int) const
{
    return DescribeBase(out);
}

// ---- CTrCommand -----------------------------------------------------------------------

CTrCommand::CTrCommand(const TextPosition& position_) : CSectionCommand(ckTr, position_) {}

std::string& CTrCommand::Describe(std::string& out, int offset, const ICommandDescriber* describer,
                                  int) const
{
    // The || chain stops at the first hit, so values are tried before the two references and out
    // is written at most once.
    if (DescribeValues(out, offset, describer,
                       {&firstFrom, &firstTo, &secondFrom, &secondTo, &fourValue, &fourSecondValue,
                        &fourThirdValue, &secondPointCount}) ||
        DescribeReference(out, offset, describer, sweptVariable) ||
        DescribeReference(out, offset, describer, secondVariable))
        return out;
    return DescribeBase(out);
}

// ---- CPrintCommand ----------------------------------------------------------------------

std::string& CPrintCommand::Describe(std::string& out, int offset, const ICommandDescriber* describer,
                                     int) const
{
    for (const PositionedRef& variable : variables)
        if (DescribeReference(out, offset, describer, variable))
            return out;
    return DescribeBase(out);
}

// ---- CListCommand -----------------------------------------------------------------------

std::string& CListCommand::Describe(std::string& out, int offset, const ICommandDescriber* describer,
                                    int) const
{
    // The null check has to come first, because DescribeValues dereferences each pointer it is
    // given.
    for (const SourceValue* value : values.items)
        if (value && DescribeValues(out, offset, describer, {value}))
            return out;
    if (DescribeValues(out, offset, describer, {&from, &to}))
        return out;
    return DescribeBase(out);
}

// ---- CInitCommand -----------------------------------------------------------------------

std::string& CInitCommand::Describe(std::string& out, int offset, const ICommandDescriber* describer,
                                    int) const
{
    for (const InitRecord* item : items) {
        if (!item)
            continue;
        if (DescribeValues(out, offset, describer, {&item->value}))
            return out;
        // The variable is the item's text before its value.
        TextPosition variable = item->position;
        // The item's range is cut where its value begins: an item at 10-16 whose value starts at
        // 13 leaves 10-13 for the variable. Without a valid value position, or with one that does
        // not start later than the item, the whole item counts as the variable.
        if (item->value.position.IsValid() && item->value.position.from > variable.from)
            variable.to = item->value.position.from;
        if (DescribeReference(out, offset, describer, PositionedRef{item->variable, variable}))
            return out;
    }
    return DescribeBase(out);
}

// ---- CRunCommand ------------------------------------------------------------------------

std::string& CRunCommand::Describe(std::string& out, int offset, const ICommandDescriber*, int) const
{
    for (const RunParameter* parameter : parameters) {
        if (!parameter || !parameter->position.Holds(offset))
            continue;
        const int index = parameter->index;
        // An index without a name ends the search and gives the base text, which keeps the lookup
        // inside ControlParameterNames.
        if (index < 0 || index >= ControlParameterNameCount)
            break;
        out = GetMessageTableEntry(describe::ControlParameter);
        utils::Formatter(&out)
            .Arg(ControlParameterNames[index])
            .Arg(GetMessageTableEntry(ControlParameterDescriptionStart + index));
        return out;
    }
    return DescribeBase(out);
}

// ---- Optimisation -------------------------------------------------------------------------

std::string& COptimValue::GetName(std::string& out, const CSystemInfo*) const
{
    // The goal is shown as it was written, so the system is not needed here.
    out = goal.text;
    return out;
}

// The goals are stored by their concrete type and leave here as the shared interface, so callers
// can treat both kinds of optimisation alike.
IOptimValue* COptimCommand::GetGoal(int i) { return At(goals, i); }
const IOptimValue* COptimCommand::GetGoal(int i) const { return At(goals, i); }
IOptimValue* CAcOptimCommand::GetGoal(int i) { return At(goals, i); }
const IOptimValue* CAcOptimCommand::GetGoal(int i) const { return At(goals, i); }
