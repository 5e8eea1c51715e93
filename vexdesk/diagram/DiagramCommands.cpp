/*
 * Keeps the commands of the diagram window in one table whose rows join an id, a menu text, an
 * enabling rule, a check mark rule and a handler. Menu builders take ids and look up their texts
 * in that table, so a wording is changed in one place. Enabling rules are answered from
 * IDiagramCommandFacts and need no view, while the handlers receive the view and pass the work on
 * to it. The context menu starts from texts with "{}" placeholders, which are filled with the
 * names of the part at hand.
 */
#include "vexdesk/diagram/DiagramCommands.h"

#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramEditModes.h"
#include "vexdesk/diagram/DiagramPropsDlgs.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/ui/CSDialog.h"

#include <algorithm>
#include <array>

namespace vexdesk {

namespace {

using E = DiagramEnable;
using C = DiagramCheck;

// Tests for a file beside the document that has the same name and another extension. A document
// without a path has no such file, so the answer is false and FileExists is not asked.
bool DiagramCmdSiblingExists(const IDiagramCommandFacts& facts, const char* extension)
{
    const std::string path = facts.DocumentPath();
    return !path.empty() && facts.FileExists(utils::ChangeExtension(path, extension), true);
}

// The same test for the submodel: its path with the extension replaced. An empty submodel path
// gives false.
bool DiagramCmdSubmodelFileExists(const IDiagramCommandFacts& facts, const char* extension)
{
    const std::string path = facts.SubmodelPath();
    return !path.empty() && facts.FileExists(utils::ChangeExtension(path, extension), false);
}

// The handlers share one signature so that their pointers fit one table column. The id is passed
// along because one handler may serve several rows, as here for the drawing modes; handlers of a
// single command leave it unnamed. None of these functions tests the enabling rule of its row.
void DiagramCmdMode(CDiagramView& view, int id)
{
    view.RunModeCommand(id);
}
// Part has a handler of its own, although its row sits among the drawing modes and carries the
// same check mark rule.
void DiagramCmdPlacePart(CDiagramView& view, int)
{
    view.PlacePart();
}
void DiagramCmdUndo(CDiagramView& view, int)
{
    view.UndoEdit();
}
void DiagramCmdRedo(CDiagramView& view, int)
{
    view.RedoEdit();
}
void DiagramCmdCut(CDiagramView& view, int)
{
    view.OnEditCut();
}
void DiagramCmdCopy(CDiagramView& view, int)
{
    view.OnEditCopy();
}
void DiagramCmdPaste(CDiagramView& view, int)
{
    view.OnEditPaste();
}
void DiagramCmdDelete(CDiagramView& view, int)
{
    view.DeleteSelection();
}
void DiagramCmdSelectAll(CDiagramView& view, int)
{
    view.Selector().SelectAll();
}
void DiagramCmdRefreshLibraries(CDiagramView& view, int)
{
    view.RefreshLibraries();
}
void DiagramCmdSubmodelFlag(CDiagramView& view, int)
{
    view.ToggleSubmodelFlag();
}
// No bound is tested here. The rules E::ZoomIn and E::ZoomOut hold the range from -5 to 5: at
// level 4 the command is enabled and asks for 5, where the rule turns false.
void DiagramCmdZoomIn(CDiagramView& view, int)
{
    view.ZoomKeepingMiddle(view.GetZoomLevel() + 1);
}
void DiagramCmdZoomOut(CDiagramView& view, int)
{
    view.ZoomKeepingMiddle(view.GetZoomLevel() - 1);
}
// Serves the results, the layout and the model's documents; the id tells ShowCompanion which one
// is wanted.
void DiagramCmdCompanion(CDiagramView& view, int id)
{
    view.ShowCompanion(id);
}
// Serves the submodel and symbol rows of the part's context menu, told apart by the id.
void DiagramCmdContext(CDiagramView& view, int id)
{
    view.RunContextCommand(id);
}
void DiagramCmdExportPostScript(CDiagramView& view, int)
{
    view.ExportPostScript();
}
void DiagramCmdPrint(CDiagramView& view, int)
{
    view.OnFilePrint();
}
void DiagramCmdPrintPreview(CDiagramView& view, int)
{
    view.OnFilePrintPreview();
}
// For commands that belong to the problem text: the id goes unchanged to the view's text commands.
// A new row of this kind needs no function of its own.
void DiagramCmdForward(CDiagramView& view, int id)
{
    view.TextCommands().ForwardTextCommand(id);
}
// Kept apart from DiagramCmdForward because starting from the diagram has its own entry point,
// RunFromDiagram. Plain analysis, analysis with plot and debugging differ by id alone.
void DiagramCmdRun(CDiagramView& view, int id)
{
    view.TextCommands().RunFromDiagram(id);
}
void DiagramCmdSynchronize(CDiagramView& view, int)
{
    view.TextCommands().OnSynchronize();
}
void DiagramCmdProblemText(CDiagramView& view, int)
{
    view.TextCommands().ShowProblemText();
}
void DiagramCmdEditProperties(CDiagramView& view, int)
{
    // Queued, as the double click: chosen in the context menu, a modal
    // dialog must not run inside the menu's handling.
    view.EditSelectedObject(PartPageName);
}
void DiagramCmdChangeTitle(CDiagramView& view, int)
{
    EditDiagramTitle(view);
}
void DiagramCmdHelp(CDiagramView&, int)
{
    ShowHelpContext(diagramcmd::HelpTopic);
}

// clang-format off
const std::array kDiagramCommands{
    // Drawing modes.
    DiagramCommandRow{6039, "&Select", E::Always, C::Mode, DiagramCmdMode},
    DiagramCommandRow{6138, "&Part", E::NotReadOnly, C::Mode, DiagramCmdPlacePart},
    DiagramCommandRow{6130, "&Link", E::NotReadOnly, C::Mode, DiagramCmdMode},
    DiagramCommandRow{6135, "&Link junction", E::NotReadOnly, C::Mode, DiagramCmdMode},
    DiagramCommandRow{6145, "&Multilink entry", E::NotReadOnly, C::Mode, DiagramCmdMode},
    DiagramCommandRow{6137, "&Node label", E::NotReadOnly, C::Mode, DiagramCmdMode},
    DiagramCommandRow{6131, "&Pole label", E::NotReadOnly, C::Mode, DiagramCmdMode},
    DiagramCommandRow{6144, "&Text note", E::NotReadOnly, C::Mode, DiagramCmdMode},
    DiagramCommandRow{6142, "&Rectangle", E::NotReadOnly, C::Mode, DiagramCmdMode},
    // Editing.
    DiagramCommandRow{diagramcmd::Undo, "&Undo\tCtrl+Z", E::CanUndo, C::None, DiagramCmdUndo},
    DiagramCommandRow{diagramcmd::Redo, "&Redo\tCtrl+Y", E::CanRedo, C::None, DiagramCmdRedo},
    DiagramCommandRow{diagramcmd::Cut, "Cu&t\tCtrl+X", E::WritableSelection, C::None, DiagramCmdCut},
    DiagramCommandRow{diagramcmd::Copy, "&Copy\tCtrl+C", E::Selection, C::None, DiagramCmdCopy},
    DiagramCommandRow{diagramcmd::Paste, "&Paste\tCtrl+V", E::Paste, C::None, DiagramCmdPaste},
    DiagramCommandRow{diagramcmd::Delete, "&Delete\tDel", E::Delete, C::None, DiagramCmdDelete},
    DiagramCommandRow{diagramcmd::SelectAll, "Select &All\tCtrl+A", E::Always, C::None, DiagramCmdSelectAll},
    DiagramCommandRow{diagramcmd::ChangeTitle, "Change T&itle", E::Always, C::None, DiagramCmdChangeTitle},
    DiagramCommandRow{diagramcmd::RefreshLibraries, "Refresh &Libraries", E::Always, C::None, DiagramCmdRefreshLibraries},
    DiagramCommandRow{textcmd::Synchronize, "Synchronize", E::Always, C::None, DiagramCmdSynchronize},
    DiagramCommandRow{diagramcmd::SubmodelFlag, "Submodel &Diagram", E::Always, C::SubmodelFlag, DiagramCmdSubmodelFlag},
    DiagramCommandRow{diagramcmd::Save, "&Save\tCtrl+S", E::Modified, C::None, nullptr},
    // Viewing.
    DiagramCommandRow{diagramcmd::ProblemText, "&Problem or Submodel Text", E::Always, C::None, DiagramCmdProblemText},
    DiagramCommandRow{textcmd::ResultText, "Result &Text", E::ResultExists, C::None, DiagramCmdCompanion},
    DiagramCommandRow{textcmd::ResultPlot, "Result &Plot", E::ResultExists, C::None, DiagramCmdCompanion},
    DiagramCommandRow{textcmd::SemisymbolicResults, "Semisymbolic Analysis Results", E::ResultExists, C::None, DiagramCmdCompanion},
    DiagramCommandRow{diagramcmd::ZoomIn, "Zoom I&n\t+", E::ZoomIn, C::None, DiagramCmdZoomIn},
    DiagramCommandRow{diagramcmd::ZoomOut, "Zoom O&ut\t-", E::ZoomOut, C::None, DiagramCmdZoomOut},
    DiagramCommandRow{textcmd::LoadLayout, "&Load layout\tCtrl+DblClick", E::LayoutExists, C::None, DiagramCmdCompanion},
    DiagramCommandRow{textcmd::ViewPdf, "View document in PDF", E::PdfExists, C::None, DiagramCmdCompanion},
    DiagramCommandRow{textcmd::ViewHtml, "View document in HTML", E::Documentation, C::None, DiagramCmdCompanion},
    DiagramCommandRow{textcmd::ViewPs, nullptr, E::PsExists, C::None, nullptr},
    // Running and the commands of the problem text.
    DiagramCommandRow{textcmd::RunAnalysis, "Run &Analysis", E::Run, C::None, DiagramCmdRun},
    DiagramCommandRow{textcmd::RunAndPlot, "Run Analysis && &Plot", E::Run, C::None, DiagramCmdRun},
    DiagramCommandRow{textcmd::Debug, "Debug", E::Run, C::None, DiagramCmdRun},
    DiagramCommandRow{textcmd::Animation, "Animation Tool", E::Always, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::ExportFile, "&Export File", E::Always, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::EditSystemParameters, "Edit System &Parameters", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::InsertEquation, "Insert E&quation...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::InsertEvent, "Insert &Event...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::InsertCoupling, "Insert &Inductive Coupling...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::InsertImpulseFunction, "Insert &Impulse Function...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::InsertTabularFunction, "Insert &Tabular Function", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::PolynomialByCoefficients, "Given by &Coefficients...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::PolynomialByRoots, "Given by &Roots...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::InsertAlteredFunction, "Insert &Altered function...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::NonlinearAnalysis, "&Nonlinear...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::NumericalFrequencyAnalysis, "Numerical &Frequency...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::SemisymbolicAnalysis, "&Semisymbolic Linear...", E::NotReadOnly, C::None, DiagramCmdForward},
    DiagramCommandRow{textcmd::ListOfAnalyses, "List of &Analyses...", E::NotReadOnly, C::None, DiagramCmdForward},
    // The parts' context menu.
    DiagramCommandRow{diagramcmd::EditPartProperties, "Edit properties of part '{}'", E::Always, C::None, DiagramCmdEditProperties},
    DiagramCommandRow{textcmd::ViewSubmodelText, nullptr, E::Always, C::None, DiagramCmdContext},
    DiagramCommandRow{textcmd::SubmodelPdf, "View description of submodel '{}' in PDF", E::SubmodelPdf, C::None, DiagramCmdContext},
    DiagramCommandRow{textcmd::SubmodelHtml, "View description of submodel '{}' in HTML", E::SubmodelDocumentation, C::None, DiagramCmdContext},
    DiagramCommandRow{textcmd::EditSubmodelDiagram, "Edit diagram of submodel '{}'", E::SubmodelDiagram, C::None, DiagramCmdContext},
    DiagramCommandRow{textcmd::EditSubmodelText, "Edit text of submodel '{}'", E::Always, C::None, DiagramCmdContext},
    DiagramCommandRow{diagramcmd::EditSymbol, "Edit symbol '{}' in symbol library '{}'", E::Always, C::None, DiagramCmdContext},
    // Others.
    DiagramCommandRow{diagramcmd::ExportPostScript, "Export to PostScrip&t", E::Always, C::None, DiagramCmdExportPostScript},
    DiagramCommandRow{diagramcmd::Print, "&Print...\tCtrl+P", E::Always, C::None, DiagramCmdPrint},
    DiagramCommandRow{diagramcmd::PrintPreview, "Print Pre&view...", E::Always, C::None, DiagramCmdPrintPreview},
    DiagramCommandRow{diagramcmd::Help, nullptr, E::Always, C::None, DiagramCmdHelp},
    DiagramCommandRow{diagramcmd::CursorPane, nullptr, E::Always, C::None, nullptr},
};
// clang-format on

// The first "{}" gets the first text and the next one after it the second:
// a "{}" inside the first text stays as it is.
std::string DiagramCmdFillTwo(const std::string& text, const std::string& first, const std::string& second)
{
    // A text without a placeholder comes back unchanged and both names are dropped.
    const std::size_t at = text.find("{}");
    if (at == std::string::npos)
        return text;
    // The text is cut before the first name goes in, so the search for the second placeholder
    // cannot meet a "{}" that came with that name. With "Edit symbol '{}' in symbol library '{}'",
    // at is 13 and rest begins at the quote after the first placeholder. The names "a{}b" and
    // "lib" then give "Edit symbol 'a{}b' in symbol library 'lib'".
    std::string rest = text.substr(at + 2);
    utils::FormatPlaceholder(rest, second);
    return text.substr(0, at) + first + rest;
}

// The suffix adds a shortcut that the table text does not carry.
platform::MenuItem DiagramCmdItem(int id, const std::string& suffix = {})
{
    const DiagramCommandRow* row = FindDiagramCommand(id);
    // Both tests are needed: an unknown id has no row, and some rows have a null text, which must
    // not be joined to a string. Either case gives an item with an empty text that still carries
    // its id.
    return platform::Item(row && row->text ? row->text + suffix : std::string(), id);
}

// An id of 0 stands for a separator, so 0 cannot be used as a command id in these lists. The items
// keep the order of the ids.
std::vector<platform::MenuItem> DiagramCmdItems(std::initializer_list<int> ids)
{
    std::vector<platform::MenuItem> items;
    for (const int id : ids)
        items.push_back(id == 0 ? platform::Separator() : DiagramCmdItem(id));
    return items;
}

}  // namespace

// Turns the rule of a row into an answer from the current facts. It keeps no state, so the answer
// is as fresh as the facts passed in.
bool IsDiagramCommandEnabled(DiagramEnable rule, const IDiagramCommandFacts& facts)
{
    // There is no default label, so a compiler can warn when a new rule has no case here. A value
    // without a case falls through to the final return and leaves the command disabled.
    switch (rule) {
    case E::Always:
        return true;
    case E::NotReadOnly:
        return !facts.IsReadOnly();
    // Copying changes nothing, so a selection is enough even in a read-only document; cutting uses
    // the writable rule below.
    case E::Selection:
        return facts.HasSelection();
    case E::WritableSelection:
        return !facts.IsReadOnly() && facts.HasSelection();
    // Two conditions must hold: the document may be changed, and the clipboard offers the diagram
    // format.
    case E::Paste:
        return !facts.IsReadOnly() && facts.IsDiagramFormatAvailable();
    // The same as the rule for cutting, with one more condition: no drag may be armed.
    case E::Delete:
        return !facts.IsReadOnly() && !facts.IsDragArmed() && facts.HasSelection();
    case E::CanUndo:
        return facts.CanUndo();
    case E::CanRedo:
        return facts.CanRedo();
    case E::Modified:
        return facts.IsModified();
    // The bounds are strict because the command moves one level further: 4 still allows a step to
    // 5, and 5 allows none.
    case E::ZoomIn:
        return facts.ZoomLevel() < 5;
    case E::ZoomOut:
        return facts.ZoomLevel() > -5;
    // The text, plot and semisymbolic result rows share this rule, so the listing file beside the
    // document decides for all three.
    case E::ResultExists:
        return DiagramCmdSiblingExists(facts, utils::FileExtensions::Listing);
    case E::LayoutExists:
        return DiagramCmdSiblingExists(facts, utils::FileExtensions::Layout);
    case E::PdfExists:
        return DiagramCmdSiblingExists(facts, utils::FileExtensions::Pdf);
    case E::PsExists:
        return DiagramCmdSiblingExists(facts, utils::FileExtensions::PostScript);
    // The path is tested first, so HasModelDocumentation is not asked about a document that has no
    // path.
    case E::Documentation:
        return !facts.DocumentPath().empty() && facts.HasModelDocumentation(facts.DocumentPath());
    // A submodel diagram cannot be run on its own, and a second run must wait until the solver has
    // ended. Being read-only does not matter here.
    case E::Run:
        return !facts.IsSubmodelDiagram() && !facts.IsSolverRunning();
    case E::SubmodelPdf:
        return DiagramCmdSubmodelFileExists(facts, utils::FileExtensions::Pdf);
    // As for the document, the empty path is ruled out before the documentation is asked for.
    case E::SubmodelDocumentation:
        return !facts.SubmodelPath().empty() && facts.HasModelDocumentation(facts.SubmodelPath());
    // Enables editing the diagram only when the submodel has a diagram file beside it; editing its
    // text has no such condition in the table.
    case E::SubmodelDiagram:
        return DiagramCmdSubmodelFileExists(facts, utils::FileExtensions::Diagram);
    }
    return false;
}

// The span refers to a constant array of static storage, so it stays valid while the program runs
// and callers need no copy.
std::span<const DiagramCommandRow> DiagramCommandTable()
{
    return kDiagramCommands;
}

// Scans the table from the top and returns the first row with this id, so a second row with the
// same id would never be found. An unknown id gives null. The pointer refers to the table itself
// and may be kept.
const DiagramCommandRow* FindDiagramCommand(int id)
{
    const auto it = std::find_if(kDiagramCommands.begin(), kDiagramCommands.end(),
                                 [id](const DiagramCommandRow& row) { return row.id == id; });
    return it == kDiagramCommands.end() ? nullptr : &*it;
}

std::vector<platform::MenuItem> DiagramFileItems()
{
    return DiagramCmdItems({textcmd::ExportFile, diagramcmd::ExportPostScript});
}

// Undo and redo, the clipboard commands and the commands on the whole diagram form three groups,
// divided by the zeros.
std::vector<platform::MenuItem> DiagramEditItems()
{
    return DiagramCmdItems({diagramcmd::Undo, diagramcmd::Redo, 0, diagramcmd::Cut, diagramcmd::Copy,
                            diagramcmd::Paste, diagramcmd::Delete, diagramcmd::SelectAll, 0, diagramcmd::ChangeTitle,
                            diagramcmd::RefreshLibraries, textcmd::Synchronize, diagramcmd::SubmodelFlag});
}

// The PostScript view is left out: its row has a null text and would show as a blank item. The
// same goes for any other id with a null text, so give the row a text before listing it in a menu.
std::vector<platform::MenuItem> DiagramViewItems()
{
    return DiagramCmdItems({diagramcmd::ProblemText, textcmd::ResultText, textcmd::ResultPlot,
                            textcmd::SemisymbolicResults, textcmd::LoadLayout, 0, diagramcmd::ZoomIn,
                            diagramcmd::ZoomOut, 0, textcmd::ViewPdf, textcmd::ViewHtml});
}

// These numbers must match ids in the table. One without a row would give a blank item, not an
// error.
std::vector<platform::MenuItem> DiagramDrawItems()
{
    return DiagramCmdItems({6039, 6138, 6130, 6135, 6145, 6137, 6131, 6144, 6142});
}

std::vector<platform::MenuItem> DiagramRunItems()
{
    // The frame's accelerators run these two.
    return {DiagramCmdItem(textcmd::RunAnalysis, "\tF5"), DiagramCmdItem(textcmd::RunAndPlot, "\tCtrl+F5"),
            DiagramCmdItem(textcmd::Debug), platform::Separator(), DiagramCmdItem(textcmd::Animation)};
}

// Built in three steps because the polynomial popup has no command id and cannot stand in a list
// of ids. The order is equation, event, coupling, separator, impulse, tabular, popup, altered
// function, separator and system parameters.
std::vector<platform::MenuItem> DiagramInsertItems()
{
    std::vector<platform::MenuItem> items =
        DiagramCmdItems({textcmd::InsertEquation, textcmd::InsertEvent, textcmd::InsertCoupling, 0,
                         textcmd::InsertImpulseFunction, textcmd::InsertTabularFunction});
    items.push_back(platform::Popup(
        "&Polynomial", DiagramCmdItems({textcmd::PolynomialByCoefficients, textcmd::PolynomialByRoots})));
    // The temporary vector lives until the loop ends, and nobody else uses its items, so they can
    // be moved out.
    for (platform::MenuItem& item :
         DiagramCmdItems({textcmd::InsertAlteredFunction, 0, textcmd::EditSystemParameters}))
        items.push_back(std::move(item));
    return items;
}

std::vector<platform::MenuItem> DiagramAnalysisItems()
{
    return DiagramCmdItems({textcmd::NonlinearAnalysis, textcmd::NumericalFrequencyAnalysis,
                            textcmd::SemisymbolicAnalysis, textcmd::ListOfAnalyses});
}

// Gives the rows with their placeholders still in place. BuildPartContextMenu turns them into the
// menu for a particular part.
MenuRows DiagramContextMenu()
{
    MenuRows rows;
    // Each id here needs a row with a text, since the lookup below is used without a null test. A
    // zero becomes a default MenuRow as the separator.
    for (const int id : {diagramcmd::EditPartProperties, 0, textcmd::SubmodelPdf, textcmd::SubmodelHtml,
                         textcmd::EditSubmodelDiagram, textcmd::EditSubmodelText, 0, diagramcmd::EditSymbol})
        rows.push_back(id == 0 ? MenuRow{} : MenuRow{id, FindDiagramCommand(id)->text});
    return rows;
}

// Works on fresh rows in each call, so the names of one part never reach the table or the next
// menu. The submodel rows are settled first; the loop then fills the two rows that apply to a part
// of either kind.
MenuRows BuildPartContextMenu(const PartMenuFacts& facts)
{
    MenuRows rows = DiagramContextMenu();
    // A part that is a submodel gets its name into those rows; for other parts the rows are taken
    // out, so no unfilled "{}" of theirs remains.
    if (facts.submodel)
        FillSubmodelRows(rows, facts.submodelName);
    else
        RemoveSubmodelRows(rows);
    // Rows are recognised by id and not by position, because the step above may have removed some.
    // The part row has one placeholder; the symbol row has two and goes through DiagramCmdFillTwo,
    // so a "{}" within a symbol name is not taken for the library's place.
    for (MenuRow& row : rows) {
        if (row.id == diagramcmd::EditPartProperties)
            utils::FormatPlaceholder(row.text, facts.partName);
        else if (row.id == diagramcmd::EditSymbol)
            row.text = DiagramCmdFillTwo(row.text, facts.symbolName, facts.libraryName);
    }
    return rows;
}

std::string CursorPaneText(int x, int y)
{
    // Shows thousandths as units with one decimal, using integers only. The remainder is cut, not
    // rounded: x = 1250 gives 1250 / 1000 = 1 and 250 / 100 = 2, so with y = 300 the text is
    // "x=1.2, y=0.3", and 2999 would show as 2.9.
    return "x=" + std::to_string(x / 1000) + "." + std::to_string(x % 1000 / 100) + ", y=" +
           std::to_string(y / 1000) + "." + std::to_string(y % 1000 / 100);
}

}  // namespace vexdesk
