#include "vexdesk/shell/MainFrameTables.h"

#include "platform/StandardCommands.h"
#include "vexdesk/shell/ToolbarSets.h"

#include <algorithm>

namespace vexdesk {

namespace {

namespace fw = platform::cmd;
using platform::Item;
using platform::Popup;
using platform::Separator;

platform::FrameTables MakeTables()
{
    platform::FrameTables tables;
    tables.menu = {
        Popup("&File", {Item("&New...\tCtrl+N", fw::FileNew), Item("&Open...\tCtrl+O", fw::FileOpen), Separator(),
                        Item("&Load Screen Layout", cmd::LoadScreenLayout),
                        Item("&Save Screen Layout", cmd::SaveScreenLayout), Separator(),
                        Item("P&rint Setup...", fw::FilePrintSetup), Separator(), Item("E&xit", fw::AppExit)}),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar), Separator(),
                        Item("&List of Problems", cmd::ListOfProblems),
                        Item("List of &Submodels", cmd::ListOfSubmodels)}),
        Popup("&Tools", {Item("&Options...", cmd::Options), Item("Show Hints", cmd::ShowHints), Separator(),
                         Item("No user tools defined", cmd::FirstUserTool)}),
        Popup("&Messages",
              {Item("&List of Messages", cmd::ListOfMessages), Item("&Send New Message", cmd::SendNewMessage)}),
        Popup("&Window", {Item("&Cascade", fw::WindowCascade), Item("&Tile", fw::WindowTileHorz),
                          Item("&Arrange Icons", fw::WindowArrange), Separator(), Item("Close Al&l", cmd::CloseAll)}),
        Popup("&Help", {Item("&Help Topics", fw::HelpFinder), Separator(), Item("&User's Guide", cmd::HelpGuide),
                        Item("Modeling &Basics", cmd::HelpBasics), Item("&Keyword Glossary", cmd::HelpGlossary),
                        Item("&Tutorials", cmd::HelpTutorials), Item("&Course on Modeling", cmd::HelpCourse),
                        Item("&Examples && Submodels", cmd::HelpExamples),
                        Item("&Products && Support", cmd::HelpSupport), Separator(),
                        Item("&Report a bug", cmd::ReportBug), Separator(),
                        Item("&About Morvex Shell...", fw::AppAbout)}),
    };
    tables.accelerators = {
        {fw::FileNew, "Ctrl+N"},
        {fw::FileOpen, "Ctrl+O"},
        {fw::FileSave, "Ctrl+S"},
        {fw::FilePrint, "Ctrl+P"},
        {cmd::BatchProcessing, "Ctrl+Shift+B"},
        {cmd::CopyDocumentPath, "Ctrl+Shift+Space"},
        {cmd::JavaClient, "Ctrl+Shift+D"},
        {cmd::RunAnalysis, "F5"},
        {cmd::RunAnalysisAndPlot, "Ctrl+F5"},
        {cmd::NextError, "F4"},
        {cmd::PreviousError, "Shift+F4"},
        {fw::Help, "F1"},
        {fw::ContextHelp, "Shift+F1"},
    };
    tables.toolBars = ToolBarTable();
    tables.statusPanes = {
        {"", ""},
        {std::string(77, ' '), ""},
        {"============", ""},
        {"OVR", ""},
        {"CAP", ""},
    };
    tables.strings = {
        {fw::FileNew, "Creates a new document\nNew"},
        {fw::FileOpen, "Opens an existing document\nOpen"},
        {fw::FileSave, "Saves the active document\nSave"},
        {fw::FilePrint, "Prints the active document\nPrint"},
        {fw::FilePrintSetup, "Changes the printer and printing options\nPrint Setup"},
        {fw::AppExit, "Quits the application; prompts to save documents\nExit"},
        {fw::ViewToolbar, "Shows or hides the toolbar\nToggle Toolbar"},
        {fw::ViewStatusBar, "Shows or hides the status bar\nToggle Status Bar"},
        {fw::WindowCascade, "Arranges windows so they overlap\nCascade Windows"},
        {fw::WindowTileHorz, "Arranges windows as non-overlapping tiles\nTile Windows"},
        {fw::WindowArrange, "Arranges icons at the bottom of the window\nArrange Icons"},
        {fw::AppAbout, "Displays program information and version\nAbout"},
        {cmd::ListOfProblems, "Shows the list of problems\nList of Problems"},
        {cmd::ListOfSubmodels, "Shows the list of submodels\nList of Submodels"},
        {cmd::CloseAll, "Closes all windows\nClose All"},
        {cmd::LoadScreenLayout, "Restore the last saved window layout"},
        {cmd::SaveScreenLayout, "Save the current window layout"},
    };
    for (int id = cmd::FirstUserTool; id <= cmd::FirstUserTool + 9; ++id)
        tables.strings.push_back({id, "Run a user-defined tool"});
    // The framework's own prompts above stay; the bars add their commands'.
    for (const platform::CommandString& entry : ToolBarStrings()) {
        const bool known = std::any_of(tables.strings.begin(), tables.strings.end(),
                                       [&entry](const platform::CommandString& own) { return own.id == entry.id; });
        if (!known)
            tables.strings.push_back(entry);
    }
    return tables;
}

}  // namespace

const platform::FrameTables& MainFrameTables()
{
    static const platform::FrameTables tables = MakeTables();
    return tables;
}

}  // namespace vexdesk
