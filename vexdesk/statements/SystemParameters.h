#pragma once

#include <string>
#include <vector>

class CSystemInfo;

// The rules of the system-parameters table without a window: one row per
// definition of a variable by an expression (name = value; :: description),
// the place a new definition goes, and the text with the changed values and
// descriptions written back in one pass over it.

namespace vexdesk {

struct ParameterRow {
    std::string name;
    std::string value;
    std::string description;
};

// The rows of the system's definitions, in list order.
std::vector<ParameterRow> ParameterRowsOf(const CSystemInfo& system);

// Where "New" puts a definition: behind the leading definitions whose values
// are plain numbers (at the start of the statement that follows the last of
// them), else at the start of the system's statements; -1 when the system has
// no statements' position.
int NewDefinitionPlace(const CSystemInfo& system, const std::string& text);

// The index the definition inserted at [from, to) has in the reparsed
// system's list; -1 when none of its definitions starts there.
int IndexOfDefinitionIn(const CSystemInfo& system, int from, int to);

// The text with each row's value and description written into its
// definition (rows pair with the system's definitions by position). A
// changed value replaces the value's text; a changed description replaces
// the definition's own "::" comment after its ";" on the same line, or is
// added there as " :: " + description, text that followed on the line moving
// to the next one. An empty value keeps the written one. False (out left
// empty) when the number of rows is not the number of definitions.
bool BuildParametersText(const std::string& text, const CSystemInfo& system, const std::vector<ParameterRow>& rows,
                         std::string& out);

}  // namespace vexdesk
