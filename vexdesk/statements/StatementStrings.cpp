/*
 * Holds the numbered texts of the statement dialogs and hands them to the shared string table,
 * from which they are then looked up by number.
 */
#include "vexdesk/statements/StatementStrings.h"

#include <mutex>

#include "utils/StringUtils.h"

namespace vexdesk {

namespace {

// Each {} is a place for text filled in later, and their order matters: 3157 takes the catalog
// first and the component second. The array lives as long as the program, so its entries stay
// readable after registration.
const utils::StringTableEntry kStatementStrings[] = {
    {3154, "Numbers in list should be in ascending order"},
    {3156,
     "The following error occured:\n{}\nBut the construct cannot be automatically added, because the "
     "corresponding Problem or Submodel Text file is corrupted. To fix the problem, please open the Problem or "
     "Submodel Text file and correct the error."},
    {3157, "Catalog '{}' doesn't contain model of component '{}'"},
    {3158, "Catalog '{}' doesn't exist"},
    {3159, "Specification for component model parameters from the catalog expected in the form\n"
           "<catalog>.<component>"},
    {3161, "Name is unspecified"},
    {3163, "Identifier must begin with a letter"},
    {3164, "Identifier can contain only numbers, letters and\nunderscore character ('_')"},
    {3174, "Scale factor must be preceeded by a number"},
    {3177, "Syntax errors detected.\nPlease correct the errors before using this command."},
    {3205, "Blocks:"},
    {3206, "Elements:"},
    {3207, "Element across variables:"},
    {3210, "Element through variables:"},
    {3212, "Explicit:"},
    {3213, "Nodes/branches:"},
    {3216, "Implicit"},
    {3217, "Nodes:"},
    {3223, "Evaluated variables:"},
    {3226, "Subsystems:"},
    {3227, "variable"},
    {3287, "Across-variable sources:"},
    {3288, "Through-variable sources:"},
    {3294, "Inductors:"},
    {6169, "femto-"},
    {6170, "piko-"},
    {6171, "nano-"},
    {6172, "micro-"},
    {6173, "mili-"},
    {6174, "kilo-"},
    {6175, "mega-"},
    {6176, "giga-"},
    {6177, "tera-"},
    {6178, "PI"},
};

}  // namespace

void RegisterStatementStrings()
{
    static std::once_flag once;
    // Callers may repeat this freely. A second thread arriving during the first call waits until
    // the table is registered, and if registration throws, the flag stays unset and the next call
    // tries again.
    std::call_once(once, [] { utils::RegisterStringTable(kStatementStrings); });
}

}  // namespace vexdesk
