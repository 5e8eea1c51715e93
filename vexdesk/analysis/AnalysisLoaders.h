#pragma once

#include <string>
#include <vector>

#include "language/ParseResults.h"
#include "vexdesk/analysis/AnalysisData.h"
#include "vexdesk/ui/TreeListModel.h"

// What the analysis pages load from the parsed problem when they open, and
// the trees they show: plain functions over the parse, the page data and the
// headless tree-list model. The position is the RUN of the analysis, or the
// command count for a new one.

namespace vexdesk {

// A RUN comes before the position anywhere in the problem.
bool HasRunBefore(const CProblemInfo& problem, int position);

// The analysis page: mode and range of the nearest TR command before the
// position in its section, the PRINT point count and the RUN's HOLD (for a
// new analysis, of the problem's last section and last RUN).
void LoadNonlinearAnalysis(const CProblemInfo& problem, int position, NonlinearAnalysisData& page);

// The computation-control values: the nearest RUN that assigns each
// parameter, from the analysis's RUN (a new analysis: the last one) back to
// the first. Within one RUN the later assignment wins, in the first one's
// place, as the solver applies them in order.
void LoadControlParameters(const CProblemInfo& problem, int position, std::vector<IndexedValue>& list);

// The INIT assignments of the run block (section kind sectionKind only) and
// the initial-values mode: 1 unless RESET (0) or DCTR (2) is in the block.
void LoadInitialValues(const CProblemInfo& problem, int sectionKind, int position, std::vector<InitialValueEntry>& list,
                       int& mode);
// The MODIFY assignments of the run block.
void LoadParameterChanges(const CProblemInfo& problem, int position, std::vector<InitialValueEntry>& list);
// The variables of the nearest PRINT before the position in a TR section.
void LoadOutputSelection(const CProblemInfo& problem, int position, std::vector<SymbolRef>& selection);

// An edited value: the target's entry leaves the list, and comes back at
// its end when the text is not empty.
void UpdateEntry(std::vector<InitialValueEntry>& list, const SymbolRef& target, const std::string& text);
// An edited control value: empty or the parameter's default text removes
// the parameter; another text replaces its value in place or is appended.
void UpdateControlValue(std::vector<IndexedValue>& list, int code, const std::string& text);

// The default text of a control parameter (codes 0-17); empty outside.
std::string ControlDefaultText(int code);

// Typed values are written into the text as they are: the index of the
// first that would not read back as one value (an expression for INIT and
// MODIFY, a number for RUN), its message in message; -1 when all read.
// Names resolve in the field checks' validation system.
int FirstUnreadableValue(const std::vector<InitialValueEntry>& list, std::string& message);
int FirstUnreadableControlValue(const std::vector<IndexedValue>& list, std::string& message);

// The target a row of the trees below holds; null for headings and nodes.
const SymbolRef* RowTarget(const CTreeListItem* row);
// The row's "Value" cell into the list (UpdateEntry).
void UpdateInitialValue(const CTreeListItem& row, std::vector<InitialValueEntry>& list);
void UpdateParameterChange(const CTreeListItem& row, std::vector<InitialValueEntry>& list);

// The trees. Each adds the targets of a system under the parent: a node row
// named after the instance (when the instance is not 0, removed again when
// empty), headed groups of target rows, and "Submodels:" with the instances
// whose submodel is loaded, recursively. Target rows carry their SymbolRef;
// the columns are name, value (not in the output tree) and description.
// Section kind 2 lists the semisymbolic initial states.
void FillInitialValueTree(CTreeListModel& tree, const std::string& instanceName, const CProblemInfo& problem,
                          int sectionKind, const std::vector<InitialValueEntry>& list, const CSystemInfo& system,
                          CTreeListItem* parent, int instance);
void FillParameterTree(CTreeListModel& tree, const std::string& instanceName, const CProblemInfo& problem,
                       const std::vector<InitialValueEntry>& list, const CSystemInfo& system, CTreeListItem* parent,
                       int instance);
// Check-box rows, checked when the selection holds the target.
void FillOutputTree(CTreeListModel& tree, const std::vector<SymbolRef>& selection, const CProblemInfo& problem,
                    const std::string& instanceName, const CSystemInfo& system, CTreeListItem* parent, int instance,
                    bool differentiated);

// OutputSelection operations on a plain list.
bool SelectionHas(const std::vector<SymbolRef>& selection, const SymbolRef& ref);
void SelectionAdd(std::vector<SymbolRef>& selection, const SymbolRef& ref);
void SelectionRemove(std::vector<SymbolRef>& selection, const SymbolRef& ref);

}  // namespace vexdesk
