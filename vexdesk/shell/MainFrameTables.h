#pragma once

#include "platform/CommandTables.h"
#include "platform/editkit/FindReplace.h"

namespace vexdesk {

// Command ids of the main frame's own commands.
namespace cmd {
inline constexpr int BatchProcessing = 6016;
inline constexpr int CopyDocumentPath = 6017;
inline constexpr int LoadScreenLayout = 6072;
inline constexpr int SaveScreenLayout = 6083;
inline constexpr int HelpCourse = 6091;
inline constexpr int HelpBasics = 6092;
inline constexpr int HelpSolver = 6093;
inline constexpr int HelpGuide = 6094;
inline constexpr int HelpGlossary = 6095;
inline constexpr int HelpSupport = 6096;
inline constexpr int ReportBug = 6097;
inline constexpr int ShowHints = 6098;
inline constexpr int HelpExamples = 6099;
inline constexpr int HelpTutorials = 6100;
inline constexpr int SendNewMessage = 6123;
inline constexpr int Options = 6155;
// The user tools' placeholder; tools 1..10 run as 6159..6168.
inline constexpr int FirstUserTool = 6159;
inline constexpr int RunAnalysis = 6156;
inline constexpr int RunAnalysisAndPlot = 6157;
inline constexpr int NextError = 6045;
inline constexpr int PreviousError = 6050;
inline constexpr int ListOfMessages = 6205;
inline constexpr int ListOfProblems = 6211;
inline constexpr int ListOfSubmodels = 6212;
inline constexpr int CloseAll = 6216;
inline constexpr int JavaClient = 6231;
inline constexpr int AnimationTool = 6239;
inline constexpr int ListOfErrors = 6052;
inline constexpr int ProblemText = 6207;
inline constexpr int Debug = 6158;
inline constexpr int GoToLine = editkit::GoToLineCommand;
}  // namespace cmd

// The main frame without a document window: menu, accelerators, the seven
// tool bars and the five status panes.
const platform::FrameTables& MainFrameTables();

// The menus of the problem and submodel windows, the LaTeX windows and the
// result windows.
const std::vector<platform::MenuItem>& TextWindowMenu(bool problem);
const std::vector<platform::MenuItem>& LatexWindowMenu();
const std::vector<platform::MenuItem>& ResultWindowMenu();
// Plot windows: File, View, Axes (the display switches and the zooms),
// Tools, Window, Help.
const std::vector<platform::MenuItem>& PlotWindowMenu();
// Symbol library windows: File, Edit (the undo of the pane with the focus,
// the library's symbols), View (the editor's zoom), Tools, Window, Help.
const std::vector<platform::MenuItem>& LibraryWindowMenu();
// The diagram window: undo, redo, zoom and the drawing modes.
const std::vector<platform::MenuItem>& DiagramWindowMenu();

}  // namespace vexdesk
