#pragma once

// The string-table texts of the statement dialogs (3154-3300) and of the unit
// prefix commands; registered once, on first use.

namespace vexdesk {

void RegisterStatementStrings();

}  // namespace vexdesk
