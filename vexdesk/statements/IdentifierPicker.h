#pragma once

#include <string>

#include "language/ParseResults.h"

class QLineEdit;
class QWidget;

// The identifier picker: a pop-up list of the items of one kind that a parsed
// system declares, grouped under headings, with submodel instances as nodes,
// from which a field of a statement dialog or an analysis page takes a name.
// The list is built in the tree list's model and shown as its pop-up.

namespace vexdesk {

class CTreeListItem;
class CTreeListModel;

// What a picker offers; a drop-down edit is made with one of these.
namespace picker {
inline constexpr int BranchesAndElementThrough = 0;  // flagged poles, R L E through variables
inline constexpr int BranchesAndElements = 1;        // flagged poles, R L E elements
inline constexpr int Nodes = 2;                      // poles, "0", nodes; written without "V."
inline constexpr int Inductors = 3;
inline constexpr int PolynomialFunctions = 4;        // "1", POLY and ROOT functions
inline constexpr int EvaluatedVariables = 5;         // time, freq, temp, definitions, elements
inline constexpr int Sources = 6;                    // E, J elements and BS blocks
inline constexpr int OutputVariables = 7;            // nodes, across and through variables
inline constexpr int TransferBlocks = 8;             // BT blocks
}  // namespace picker

// Appends the rows of the listed system for the mode under parent; recursive
// over submodel instances (instance 0: the top level, where only items
// declared before positionLimit are offered, as the mode says). Each leaf
// owns the item's SymbolRef, full with its instance index.
void FillIdentifierTree(const std::string& title, const CSystemInfo& top, const CSystemInfo& listed,
                        CTreeListItem* parent, int instance, int positionLimit, int mode, CTreeListModel& tree);

// The rows (headings, nodes and items) FillIdentifierTree makes for the
// system; 0 without one.
int CountIdentifiers(const CSystemInfo* system, int mode, int positionLimit);

// The display name that a picked row writes into its field.
std::string PickedName(const CSystemInfo& system, const SymbolRef& ref, int mode);

// Drops the picker under the edit (owned by owner) with the item the edit
// names selected; a chosen item's name replaces the edit's text. Nothing
// happens without a system. True when an item was chosen.
bool ShowIdentifierPicker(QLineEdit* edit, CSystemInfo* system, int mode, QWidget* owner, int positionLimit);

}  // namespace vexdesk
