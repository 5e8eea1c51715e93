#pragma once

#include "platform/CommandTables.h"

#include <vector>

// The main frame's seven tool bars and which one shows for which kind of
// document window: exactly one bar at a time, the one of the active
// window's set.

namespace vexdesk {

namespace bar {
inline constexpr int Basic = 221;
inline constexpr int TextEditor = 211;
inline constexpr int Results = 227;
inline constexpr int Latex = 216;
inline constexpr int Plotting = 223;
inline constexpr int Diagram = 210;
inline constexpr int SymbolLibrary = 233;
}  // namespace bar

// Sets 0-7 as view kinds 0-7; 8 asks for the active view's set; 9 is a tool
// window's "every set".
inline constexpr int ActiveViewSet = 8;
inline constexpr int EverySet = 9;

// The set of a view kind: kinds 1-7 their own, anything else 0.
int ToolbarSetOfViewKind(int viewKind);
// The bar a set shows; 0 for a set that shows none.
int ShownBarOfSet(int set);

// The bars in creation order: Basic, Text Editor, Textual Results/Log Files,
// LaTeX, Plotting, Diagram, Symbol Library.
const std::vector<platform::ToolBarSpec>& ToolBarTable();
// Status prompts and tool tips of the bars' commands.
const std::vector<platform::CommandString>& ToolBarStrings();

// The file-open menu of the Open button's arrow.
std::vector<platform::MenuItem> FileOpenMenu();

}  // namespace vexdesk
