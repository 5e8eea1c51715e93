/*
 * Builds the menus of the main frame and its document windows, and the frame's accelerators, tool
 * bars, status panes and command prompts, as plain data in which a command id ties the parts
 * together. Small builders make the popups that several windows share, and the public functions
 * assemble them into whole menu bars. The plot, library and diagram windows start from the common
 * File menu and alter it by looking up ids. Each public function keeps its result in a
 * function-local static, built on the first call, so callers share one constant table for the rest
 * of the run and the builders are not run again.
 */
#include "vexdesk/shell/MainFrameTables.h"

#include "platform/StandardCommands.h"
#include "vexdesk/diagram/DiagramCommands.h"
#include "vexdesk/shell/ToolbarSets.h"
#include "vexdesk/text/TextViewCommands.h"

#include <algorithm>

namespace vexdesk {

namespace {

namespace fw = platform::cmd;
using platform::Item;
using platform::Popup;
using platform::Separator;

// The recent-files entries of a File menu; the frame fills in their texts.
std::vector<platform::MenuItem> RecentFileItems()
{
    std::vector<platform::MenuItem> items;
    // Index 0 gives "Recent File 1" with the id FileMruFirst, index 3 gives "Recent File 4" with
    // FileMruFirst + 3, so the four ids have to be consecutive. MakeTables adds prompts with a
    // loop over the same count; changing the number here means changing it there too.
    for (int index = 0; index < 4; ++index)
        items.push_back(Item("Recent File " + std::to_string(index + 1), fw::FileMruFirst + index));
    return items;
}

// Common File menu of the document windows. Text windows pass true for both flags, the LaTeX,
// library and diagram windows set only editable, and the result and plot windows set neither.
// PlotFileMenu, LibraryFileMenu and DiagramFileMenu search the returned list for particular ids,
// so removing or renumbering an item here can change those menus as well.
std::vector<platform::MenuItem> FileMenu(bool editable, bool model = false)
{
    std::vector<platform::MenuItem> items = {Item("&New...\tCtrl+N", fw::FileNew), Item("&Open...\tCtrl+O", fw::FileOpen),
                                             Item("&Close\tCtrl+W", fw::FileClose)};
    // Windows that only show results get no Save or Save As. DiagramFileMenu relies on Save As
    // being present, since it places its exports right after it.
    if (editable) {
        items.push_back(Item("&Save\tCtrl+S", fw::FileSave));
        items.push_back(Item("Save &As...", fw::FileSaveAs));
    }
    // Export and import belong to the problem and submodel texts; of the callers, only
    // MakeTextWindowMenu sets this flag.
    if (model) {
        items.push_back(Item("&Export File", textcmd::ExportFile));
        items.push_back(
            Popup("&Import from OrCAD", {Item("OrCAD for &Windows", textcmd::ImportWindowsOrcad),
                                         Item("&Edit the OrCAD Conversion Table", textcmd::EditOrcadTable)}));
    }
    // The layout commands belong to the frame; they are reached from every
    // window, where the windows to keep are open.
    items.push_back(Separator());
    items.push_back(Item("&Load Screen Layout", cmd::LoadScreenLayout));
    items.push_back(Item("&Save Screen Layout", cmd::SaveScreenLayout));
    items.push_back(Separator());
    // The other File menus hook into these three items: the plot window adds its own after Page
    // Setup, and the library window puts an export in the place of Print and drops the other two.
    items.push_back(Item("&Print...\tCtrl+P", fw::FilePrint));
    items.push_back(Item("Print Pre&view", fw::FilePrintPreview));
    items.push_back(Item("Page Set&up...", fw::FilePageSetup));
    items.push_back(Separator());
    // The returned vector lives until the loop ends, so its items can be moved out instead of
    // copied. The reference has to be non-const for that.
    for (platform::MenuItem& item : RecentFileItems())
        items.push_back(std::move(item));
    items.push_back(Separator());
    items.push_back(Item("E&xit", fw::AppExit));
    return items;
}

// Used by the frame and by all the window menus. Close All carries one of the frame's own ids,
// while the arranging commands carry the framework's.
platform::MenuItem WindowMenu()
{
    return Popup("&Window", {Item("&Cascade", fw::WindowCascade), Item("&Tile", fw::WindowTileHorz),
                             Item("&Arrange Icons", fw::WindowArrange), Separator(), Item("Close Al&l", cmd::CloseAll)});
}

// Every window's menu has it, so Options and the user tools stay in reach.
platform::MenuItem ToolsMenu()
{
    // The last entry stands where the user tools go and carries the first of their ten ids, 6159.
    // MakeTables gives a prompt to the whole range, not just to this one.
    return Popup("&Tools", {Item("&Options...", cmd::Options), Item("Show Hints", cmd::ShowHints), Separator(),
                            Item("No user tools defined", cmd::FirstUserTool)});
}

// The text windows pass false and the LaTeX windows true; the only difference is the HTML viewing
// entry at the end. Converting to HTML is offered in both cases.
platform::MenuItem PublishingMenu(bool latex)
{
    std::vector<platform::MenuItem> items = {Item("Publish document in &PostScript", 6023),
                                             Item("Convert document to P&DF", 6022),
                                             Item("Convert document to &HTML", 6020), Separator(),
                                             Item("View document in PostScript", 6027),
                                             Item("View document in PDF", 6026)};
    if (latex)
        items.push_back(Item("View document in HTML", 6025));
    return Popup("&Publishing", std::move(items));
}

// In these labels a single ampersand marks the access letter and a doubled one shows as a real
// ampersand, so "&Examples && Submodels" reads "Examples & Submodels".
platform::MenuItem HelpMenu()
{
    return Popup("&Help", {Item("&Help Topics", fw::HelpFinder), Separator(), Item("&User's Guide", cmd::HelpGuide),
                           Item("Modeling &Basics", cmd::HelpBasics), Item("&Keyword Glossary", cmd::HelpGlossary),
                           Item("&Tutorials", cmd::HelpTutorials), Item("&Course on Modeling", cmd::HelpCourse),
                           Item("&Examples && Submodels", cmd::HelpExamples),
                           Item("&Products && Support", cmd::HelpSupport), Separator(),
                           Item("&Report a bug", cmd::ReportBug), Separator(),
                           Item("&About Morvex Shell...", fw::AppAbout)});
}

// Collects everything the frame needs into one value. The order matters only for the prompts: the
// list written out here has to be complete before the tool bars' entries are merged in, because
// the merge compares against what is already there.
platform::FrameTables MakeTables()
{
    platform::FrameTables tables;
    // The menu for the frame with no document window. Its File popup is written out separately
    // instead of coming from FileMenu, as it has no Close, Save or page printing commands but does
    // have Print Setup.
    tables.menu = {
        Popup("&File", [] {
            // The recent files come from a loop, which can't stand inside a braced list, so a
            // lambda called on the spot builds the vector and hands it to Popup.
            std::vector<platform::MenuItem> items = {Item("&New...\tCtrl+N", fw::FileNew),
                                                     Item("&Open...\tCtrl+O", fw::FileOpen), Separator(),
                                                     Item("&Load Screen Layout", cmd::LoadScreenLayout),
                                                     Item("&Save Screen Layout", cmd::SaveScreenLayout), Separator(),
                                                     Item("P&rint Setup...", fw::FilePrintSetup), Separator()};
            for (platform::MenuItem& item : RecentFileItems())
                items.push_back(std::move(item));
            items.push_back(Separator());
            items.push_back(Item("E&xit", fw::AppExit));
            return items;
        }()),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar), Separator(),
                        Item("&List of Problems", cmd::ListOfProblems),
                        Item("List of &Submodels", cmd::ListOfSubmodels)}),
        ToolsMenu(),
        Popup("&Messages",
              {Item("&List of Messages", cmd::ListOfMessages), Item("&Send New Message", cmd::SendNewMessage)}),
        WindowMenu(),
        HelpMenu(),
    };
    // One table serves the frame and its windows, so it also holds keys for commands that the
    // frame's own menu lacks, such as F5 for Run Analysis. The key shown in a menu label, as in
    // "&New...\tCtrl+N", is separate text: when a key changes, both the entry here and the labels
    // need changing.
    tables.accelerators = {
        {fw::FileNew, "Ctrl+N"},
        {fw::FileOpen, "Ctrl+O"},
        {fw::FileSave, "Ctrl+S"},
        {fw::FilePrint, "Ctrl+P"},
        {fw::FileClose, "Ctrl+W"},
        {fw::EditFind, "Ctrl+F"},
        {fw::EditRepeat, "F3"},
        {fw::EditReplace, "Ctrl+H"},
        {cmd::GoToLine, "Ctrl+G"},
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
    // The buttons come from ToolbarSets; the prompts for their commands come from ToolBarStrings
    // and are merged in at the end of this function.
    tables.toolBars = ToolBarTable();
    // The order of the entries is the order of the panes. The second text is 77 blanks: the count
    // comes first in this string constructor. With the arguments swapped it would still compile
    // but give 32 letters M, since a blank has the code 32 and M has 77.
    tables.statusPanes = {
        {"", ""},
        {std::string(77, ' '), ""},
        {"============", ""},
        {"OVR", ""},
        {"CAP", ""},
    };
    // Each entry pairs a command id with its prompt; in most of them a line break separates the
    // full sentence from a short name. Entries without the break, such as the one for Load Screen
    // Layout, have only the sentence. The ids 6105 to 6114 and 6118 are the commands of the LaTeX
    // window's Insert menu, and the keys named in their short texts repeat the ones in that menu's
    // labels.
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
        {fw::FileClose, "Closes the active document\nClose"},
        {fw::FileSaveAs, "Saves the active document with a new name\nSave As"},
        {fw::FilePrintPreview, "Displays full pages\nPrint Preview"},
        {fw::FilePageSetup, "Changes the page layout\nPage Setup"},
        {fw::EditUndo, "Undoes the last action\nUndo"},
        {fw::EditRedo, "Redoes the previously undone action\nRedo"},
        {fw::EditCut, "Cuts the selection and puts it on the Clipboard\nCut"},
        {fw::EditCopy, "Copies the selection and puts it on the Clipboard\nCopy"},
        {fw::EditPaste, "Inserts Clipboard contents\nPaste"},
        {fw::EditSelectAll, "Selects the entire document\nSelect All"},
        {fw::EditFind, "Finds the specified text\nFind"},
        {fw::EditRepeat, "Repeats the last search\nFind Next"},
        {fw::EditReplace, "Replaces specific text with different text\nReplace"},
        {cmd::GoToLine, "Moves the caret to a line\nGo to Line"},
        {cmd::Debug, "Runs the analysis under the debugger\nDebug"},
        {cmd::JavaClient, "Starts the Java client\nJava Client"},
        {cmd::AnimationTool, "Starts the animation tool on the problem's results\nAnimation Tool"},
        {textcmd::ExportFile, "Export a Problem Text file with the related files to a folder or packed file."},
        {textcmd::EditOrcadTable, "Edit and/or remove entries of the conversion table"},
        {textcmd::ImportWindowsOrcad, "Convert file from OrCAD to MORVEX"},
        {6105, "Insert bold statement\nBold (Ctrl+B)"},
        {6106, "Insert code statement\nCode (Ctrl+Shift+C)"},
        {6107, "Insert displayed math statement\nDisplayed Math (Ctrl+D)"},
        {6108, "Insert enumerate statement\nEnumerate (Ctrl+E)"},
        {6109, "Insert equation statement\nEquation (Ctrl+Q)"},
        {6110, "Insert figure statement\nFigure"},
        {6111, "Insert inline math statement\nInline Math (Ctrl+M)"},
        {6112, "Insert italics statement\nItalics (Ctrl+I)"},
        {6113, "Insert itemize statement\nItemize (Ctrl+T)"},
        {6114, "Insert next item statement\nNext Item (Ctrl+Shift+X)"},
        {6118, "Insert table\nTable (Ctrl+U)"},
        {diagramcmd::SubmodelFlag, "Check if this diagram corresponds to the submodel text"},
    };
    // The upper bound is inclusive: 6159 + 9 is 6168, which makes ten prompts for ten tools. The
    // range has to stay free of other commands, or those would get this prompt too.
    for (int id = cmd::FirstUserTool; id <= cmd::FirstUserTool + 9; ++id)
        tables.strings.push_back({id, "Run a user-defined tool"});
    // Covers the same four ids that RecentFileItems hands out, FileMruFirst to FileMruFirst + 3.
    for (int index = 0; index < 4; ++index)
        tables.strings.push_back({fw::FileMruFirst + index, "Opens this document"});
    // The framework's own prompts above stay; the bars add their commands'.
    for (const platform::CommandString& entry : ToolBarStrings()) {
        // Compares by id alone, so when a command has a prompt both here and in the tool bar list,
        // the text written above wins. The search runs over the growing list, so an id that occurs
        // twice among the bars' entries is also added just once, with its first text. It is a
        // linear scan for each entry, which is acceptable because the table is built a single
        // time.
        const bool known = std::any_of(tables.strings.begin(), tables.strings.end(),
                                       [&entry](const platform::CommandString& own) { return own.id == entry.id; });
        if (!known)
            tables.strings.push_back(entry);
    }
    return tables;
}

}  // namespace

namespace {

// Statements composed in dialogs, at the caret.
platform::MenuItem InsertMenu()
{
    // Shared by the problem and submodel windows; the LaTeX and diagram windows have Insert menus
    // of their own. A Popup is itself a menu item, which is how Polynomial becomes a submenu in
    // the middle of the list.
    return Popup("&Insert", {Item("Insert E&quation...", textcmd::InsertEquation),
                             Item("Insert &Element...", textcmd::InsertElement),
                             Item("Insert &Inductive Coupling...", textcmd::InsertCoupling),
                             Item("Insert &Event...", textcmd::InsertEvent),
                             Item("Insert Basic &Block...", textcmd::InsertBlock),
                             Item("Insert &Submodel...", textcmd::InsertSubmodel), Separator(),
                             Item("Insert &Impulse Function...", textcmd::InsertImpulseFunction),
                             Item("Insert &Tabular Function", textcmd::InsertTabularFunction),
                             Popup("&Polynomial", {Item("Given by &Coefficients...", textcmd::PolynomialByCoefficients),
                                                   Item("Given by &Roots...", textcmd::PolynomialByRoots)}),
                             Item("Insert &Altered function...", textcmd::InsertAlteredFunction), Separator(),
                             Item("Edit &Statement...", textcmd::EditStatement),
                             Item("Edit System &Parameters", textcmd::EditSystemParameters)});
}

// Builds the menu bar for a problem window or, with false, for a submodel window. The two differ
// in one popup: a problem has Analysis between Insert and Publishing, which gives ten popups
// instead of nine.
std::vector<platform::MenuItem> MakeTextWindowMenu(bool problem)
{
    std::vector<platform::MenuItem> menu = {
        Popup("&File", FileMenu(true, true)),
        Popup("&Edit", {Item("&Undo\tCtrl+Z", fw::EditUndo), Item("&Redo\tCtrl+Y", fw::EditRedo), Separator(),
                        Item("Cu&t\tCtrl+X", fw::EditCut), Item("&Copy\tCtrl+C", fw::EditCopy),
                        Item("&Paste\tCtrl+V", fw::EditPaste), Item("Select &All\tCtrl+A", fw::EditSelectAll),
                        Separator(), Item("&Find...\tCtrl+F", fw::EditFind), Item("Find &Next\tF3", fw::EditRepeat),
                        Item("R&eplace...\tCtrl+H", fw::EditReplace), Item("&Go to Line...\tCtrl+G", cmd::GoToLine)}),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar), Separator(),
                        Item("List of &Errors", cmd::ListOfErrors), Item("&Next Error\tF4", cmd::NextError),
                        Item("&Previous Error\tShift+F4", cmd::PreviousError), Separator(),
                        Item("&List of Problems", cmd::ListOfProblems),
                        Item("List of &Submodels", cmd::ListOfSubmodels)}),
        Popup("&Run", {Item("&Run Analysis\tF5", cmd::RunAnalysis),
                       Item("Run Analysis && &Plot\tCtrl+F5", cmd::RunAnalysisAndPlot),
                       Item("&Debug", cmd::Debug), Separator(), Item("&Animation Tool", cmd::AnimationTool)}),
        InsertMenu(),
    };
    // This has to come before the pushes below, since the position in the bar follows from the
    // order of the calls.
    if (problem)
        menu.push_back(Popup("&Analysis", {Item("&Nonlinear...", 6003), Item("Numerical &Frequency...", 6002),
                                           Item("&Semisymbolic Linear...", 6005),
                                           Item("List of &Analyses...", 6001)}));
    menu.push_back(PublishingMenu(false));
    menu.push_back(ToolsMenu());
    menu.push_back(WindowMenu());
    menu.push_back(HelpMenu());
    return menu;
}

}  // namespace

const std::vector<platform::MenuItem>& TextWindowMenu(bool problem)
{
    // Both variants are built on the first call, whichever one is asked for. They are separate
    // objects, so a reference obtained for a problem window stays valid and unchanged when a
    // submodel window asks for its own.
    static const std::vector<platform::MenuItem> problemMenu = MakeTextWindowMenu(true);
    static const std::vector<platform::MenuItem> submodelMenu = MakeTextWindowMenu(false);
    return problem ? problemMenu : submodelMenu;
}

// Unlike the text windows, this one has no Run or Analysis popup and no model import or export in
// File. Its Insert popup holds markup commands given as plain numbers, whose prompts stand in
// MakeTables under the same numbers, so the two lists have to be kept in step.
const std::vector<platform::MenuItem>& LatexWindowMenu()
{
    // Ctrl+F reflows the paragraph in this window, so Find shows no key.
    static const std::vector<platform::MenuItem> menu = {
        Popup("&File", FileMenu(true)),
        Popup("&Edit", {Item("&Undo\tCtrl+Z", fw::EditUndo), Item("&Redo\tCtrl+Y", fw::EditRedo), Separator(),
                        Item("Cu&t\tCtrl+X", fw::EditCut), Item("&Copy\tCtrl+C", fw::EditCopy),
                        Item("&Paste\tCtrl+V", fw::EditPaste), Item("Select &All\tCtrl+A", fw::EditSelectAll),
                        Separator(), Item("&Find...", fw::EditFind), Item("Find &Next\tF3", fw::EditRepeat),
                        Item("R&eplace...\tCtrl+H", fw::EditReplace), Item("&Go to Line...\tCtrl+G", cmd::GoToLine)}),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar), Separator(),
                        Item("&List of Problems", cmd::ListOfProblems),
                        Item("List of &Submodels", cmd::ListOfSubmodels)}),
        Popup("&Insert", {Item("&Bold\tCtrl+B", 6105), Item("&Italic\tCtrl+I", 6112), Separator(),
                          Item("&Enumeration\tCtrl+E", 6108), Item("I&tem list\tCtrl+T", 6113),
                          Item("Ne&xt item\tCtrl+Shift+X", 6114), Separator(), Item("Inline m&ath\tCtrl+M", 6111),
                          Item("&Displayed math\tCtrl+D", 6107), Item("E&quation\tCtrl+Q", 6109), Separator(),
                          Item("&Figure...", 6110), Item("Table\tCtrl+&U", 6118), Separator(),
                          Item("Code\tCtrl+Shift+C", 6106)}),
        PublishingMenu(true),
        ToolsMenu(),
        WindowMenu(),
        HelpMenu(),
    };
    return menu;
}

const std::vector<platform::MenuItem>& ResultWindowMenu()
{
    // Results are read, not edited: File comes without Save, and Edit keeps only copying,
    // selecting and searching, with no Undo, Paste or Replace.
    static const std::vector<platform::MenuItem> menu = {
        Popup("&File", FileMenu(false)),
        Popup("&Edit", {Item("&Copy\tCtrl+C", fw::EditCopy), Item("Select &All\tCtrl+A", fw::EditSelectAll),
                        Separator(), Item("&Find...\tCtrl+F", fw::EditFind),
                        Item("Find &Next\tF3", fw::EditRepeat)}),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar), Separator(),
                        Item("Problem &Text", cmd::ProblemText), Separator(),
                        Item("&List of Problems", cmd::ListOfProblems),
                        Item("List of &Submodels", cmd::ListOfSubmodels)}),
        ToolsMenu(),
        WindowMenu(),
        HelpMenu(),
    };
    return menu;
}

// The plot window's File menu: printing and export after the print items.
std::vector<platform::MenuItem> PlotFileMenu()
{
    // Starts from the read-only File menu of 17 entries, separators included, and adds four, which
    // makes 21.
    std::vector<platform::MenuItem> items = FileMenu(false);
    // Looks the item up by id, so the insertion point follows Page Setup even when FileMenu gains
    // or loses entries before it.
    const auto pageSetup = std::find_if(items.begin(), items.end(),
                                        [](const platform::MenuItem& item) { return item.id == fw::FilePageSetup; });
    // Page Setup is at index 9, so the new entries start at index 10 and the separator that was
    // there now closes the export group ahead of the recent files. If the item were not found,
    // they would go to the end of the menu; the test is needed because stepping past the end
    // iterator is undefined. The insertion may reallocate the vector, so the iterator found above
    // must not be used afterwards.
    items.insert(pageSetup == items.end() ? items.end() : pageSetup + 1,
                 {Item("Print &Scaling...", 6081), Separator(), Item("Export to PostScrip&t", 6070),
                  Item("Export to &Bitmap", 6069)});
    return items;
}

const std::vector<platform::MenuItem>& PlotWindowMenu()
{
    // Edit offers just two ways of copying. The display switches and zoom commands are in Axes, so
    // View holds only the entries for the bars and the lists of problems and submodels.
    static const std::vector<platform::MenuItem> menu = {
        Popup("&File", PlotFileMenu()),
        Popup("&Edit", {Item("&Copy\tCtrl+C", fw::EditCopy), Item("Copy as &Text", 390)}),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar), Separator(),
                        Item("&List of Problems", cmd::ListOfProblems),
                        Item("List of &Submodels", cmd::ListOfSubmodels)}),
        Popup("&Axes", {Item("&Common Y", 6007), Item("Zero Y &offset", 6015), Item("&Multiple Y", 6012),
                        Item("&Log X", 6011), Item("&Discrete X", 6009), Item("&Grid", 6147), Separator(),
                        Item("&Full View", 6010), Item("&Undo Zoom", 6014), Item("&Redo Zoom", 6013),
                        Item("&Custom Range...", 6008), Item("&Set variables", 6153)}),
        ToolsMenu(),
        WindowMenu(),
        HelpMenu(),
    };
    return menu;
}

namespace {

// The library window has no printing of its own: its printed form is the
// PostScript export, which takes the place of the print items.
std::vector<platform::MenuItem> LibraryFileMenu()
{
    // Copies the editable menu item by item into a new list instead of erasing from it, which
    // keeps the order and leaves no iterators to look after.
    std::vector<platform::MenuItem> items;
    for (platform::MenuItem& item : FileMenu(true)) {
        // Print becomes the PostScript export at the same position, with the id the plot window
        // also uses for it, 6070. Print Preview and Page Setup match neither branch and so are
        // left out, which turns the 19 entries of FileMenu(true) into 17. The separators on both
        // sides stay and enclose the single export entry.
        if (item.id == fw::FilePrint)
            items.push_back(Item("Export to PostScrip&t", 6070));
        else if (item.id != fw::FilePrintPreview && item.id != fw::FilePageSetup)
            items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

const std::vector<platform::MenuItem>& LibraryWindowMenu()
{
    // File is the reduced menu from LibraryFileMenu. Edit works on whole symbols as well as on the
    // selection, and it has no Find or Replace. The drawing tools are in Place, where the text
    // after each tab is the key shown for the tool.
    static const std::vector<platform::MenuItem> menu = {
        Popup("&File", LibraryFileMenu()),
        Popup("&Edit", {Item("&Undo\tCtrl+Z", fw::EditUndo), Item("&Redo\tCtrl+Y", fw::EditRedo), Separator(),
                        Item("Cu&t\tCtrl+X", fw::EditCut), Item("&Copy\tCtrl+C", fw::EditCopy),
                        Item("&Paste\tCtrl+V", fw::EditPaste), Separator(),
                        Item("&New symbol\tIns", 6037), Item("D&uplicate symbol", 6034),
                        Item("&Delete\tDel", 37000), Item("Select &All\tCtrl+A", 57642), Separator(),
                        Item("Symbol &Properties\tEnter", 6035)}),
        Popup("&View", {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar), Separator(),
                        Item("Zoom I&n\t+", 6213), Item("Zoom O&ut\t-", 6214), Separator(),
                        Item("&List of Problems", cmd::ListOfProblems),
                        Item("List of &Submodels", cmd::ListOfSubmodels)}),
        Popup("&Place", {Item("&Select", 6039), Item("&Polyline\tL", 6141), Item("Pol&ygon\tG", 6140),
                         Item("Filled Poly&gon\tShift-G", 6133), Item("&Rectangle", 6142),
                         Item("Filled Rec&tangle\tShift-R", 6134), Item("&Circle\tC", 6129),
                         Item("Filled C&ircle\tShift-C", 6132), Item("&Arc\tA", 6128), Item("&Text\tT", 6143),
                         Item("Pi&n\tP", 6139)}),
        ToolsMenu(),
        WindowMenu(),
        HelpMenu(),
    };
    return menu;
}

namespace {

// The diagram's File menu: its exports after Save As.
std::vector<platform::MenuItem> DiagramFileMenu()
{
    // Needs the editable form of the menu, because Save As is the anchor for the exports.
    std::vector<platform::MenuItem> items = FileMenu(true);
    // In that menu Save As is at index 4, so the exports begin at index 5, ahead of the separator
    // before the layout commands. The search by id keeps this right if the items above it change.
    const auto saveAs = std::find_if(items.begin(), items.end(),
                                     [](const platform::MenuItem& item) { return item.id == fw::FileSaveAs; });
    // Kept in a local variable because the insertion takes a begin and an end, and both have to
    // come from the same vector. An empty list simply leaves the menu as it was.
    std::vector<platform::MenuItem> exports = DiagramFileItems();
    // Without Save As the exports would be appended after Exit instead of stepping beyond the end
    // of the vector.
    items.insert(saveAs == items.end() ? items.end() : saveAs + 1, exports.begin(), exports.end());
    return items;
}

// Puts the diagram's own view commands between the bar switches and the two lists, which the other
// document windows also have at the end of View. The separators on both sides are added here, not
// taken from DiagramViewItems.
std::vector<platform::MenuItem> DiagramViewMenu()
{
    std::vector<platform::MenuItem> items = {Item("&Toolbar", fw::ViewToolbar), Item("&Status Bar", fw::ViewStatusBar),
                                             Separator()};
    for (platform::MenuItem& item : DiagramViewItems())
        items.push_back(std::move(item));
    items.push_back(Separator());
    items.push_back(Item("&List of Problems", cmd::ListOfProblems));
    items.push_back(Item("List of &Submodels", cmd::ListOfSubmodels));
    return items;
}

}  // namespace

const std::vector<platform::MenuItem>& DiagramWindowMenu()
{
    // Edit, Draw, Run, Insert and Analysis are taken whole from the diagram's command lists, so
    // their entries are changed there. Only File and View mix those lists with the shared entries.
    static const std::vector<platform::MenuItem> menu = {
        Popup("&File", DiagramFileMenu()),
        Popup("&Edit", DiagramEditItems()),
        Popup("&View", DiagramViewMenu()),
        Popup("&Draw", DiagramDrawItems()),
        Popup("&Run", DiagramRunItems()),
        Popup("&Insert", DiagramInsertItems()),
        Popup("&Analysis", DiagramAnalysisItems()),
        ToolsMenu(),
        WindowMenu(),
        HelpMenu(),
    };
    return menu;
}

// The first call runs MakeTables and with it the tool bar functions; later calls return the same
// object. Whatever those functions depend on has to be ready before the first call, as a later
// change would not reach the table.
const platform::FrameTables& MainFrameTables()
{
    static const platform::FrameTables tables = MakeTables();
    return tables;
}

}  // namespace vexdesk
