#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "language/TextPosition.h"
#include "vexdesk/text/base/CommentConversion.h"

class CSystemInfo;

// The rules behind the commands of the problem and submodel text views, kept
// apart from the widgets: comment conversion, stepping through the parser's
// messages, the context menu's rows and the submodel under the mouse.

namespace vexdesk {

namespace textcmd {
inline constexpr int Synchronize = 6042;
inline constexpr int Diagram = 6206;
inline constexpr int ConvertToComments = 6030;
inline constexpr int ConvertToComments3 = 6031;
inline constexpr int ConvertToStatements = 6043;
inline constexpr int NextError = 6045;
inline constexpr int PreviousError = 6050;
inline constexpr int EditStatement = 6182;
inline constexpr int InsertAlteredFunction = 6184;
inline constexpr int InsertBlock = 6185;
inline constexpr int InsertElement = 6186;
inline constexpr int InsertEquation = 6187;
inline constexpr int InsertImpulseFunction = 6188;
inline constexpr int PolynomialByCoefficients = 6189;
inline constexpr int PolynomialByRoots = 6190;
inline constexpr int InsertSubmodel = 6191;
inline constexpr int InsertTabularFunction = 6192;
inline constexpr int EditSystemParameters = 6193;
inline constexpr int InsertCoupling = 6238;
inline constexpr int InsertEvent = 6241;
// The commands that compose statements in dialogs.
inline constexpr int StatementCommands[] = {EditStatement,       InsertAlteredFunction, InsertBlock,
                                            InsertElement,       InsertEquation,        InsertImpulseFunction,
                                            PolynomialByCoefficients, PolynomialByRoots, InsertSubmodel,
                                            InsertTabularFunction, EditSystemParameters, InsertCoupling,
                                            InsertEvent};
// The analysis set-up commands of a problem and the section kind each edits
// (-1: chosen from the list of analyses, 19: the semisymbolic group).
inline constexpr int ListOfAnalyses = 6001;
inline constexpr int NumericalFrequencyAnalysis = 6002;
inline constexpr int NonlinearAnalysis = 6003;
inline constexpr int SemisymbolicAnalysis = 6005;
inline constexpr std::pair<int, int> AnalysisCommands[] = {
    {ListOfAnalyses, -1}, {NonlinearAnalysis, 0}, {NumericalFrequencyAnalysis, 1}, {SemisymbolicAnalysis, 19}};
inline constexpr int SubmodelPdf = 6125;
inline constexpr int SubmodelHtml = 6126;
inline constexpr int ViewSubmodelText = 6124;
inline constexpr int EditSubmodelDiagram = 6089;
inline constexpr int EditSubmodelText = 6090;
inline constexpr int Undo = 57643;
inline constexpr int Redo = 57644;
inline constexpr int Save = 57603;

inline constexpr int RunAnalysis = 6156;
inline constexpr int RunAndPlot = 6157;
inline constexpr int Debug = 6158;
inline constexpr int ResultText = 6208;
inline constexpr int SemisymbolicResults = 6209;
inline constexpr int ResultPlot = 6210;
inline constexpr int LoadLayout = 6071;
inline constexpr int Animation = 6239;

// Documentation conversion (modes 0 to 3) and its outputs.
inline constexpr int ConvertMode0 = 6219;
inline constexpr int PublishPs = 6023;
inline constexpr int ConvertPdf = 6022;
inline constexpr int ConvertHtml = 6020;
inline constexpr int ViewPs = 6027;
inline constexpr int ViewPdf = 6026;
inline constexpr int ViewHtml = 6025;
inline constexpr int ExportFile = 6068;
// File > Import from OrCAD; the DOS import has no menu entry.
inline constexpr int EditOrcadTable = 6101;
inline constexpr int ImportDosOrcad = 6102;
inline constexpr int ImportWindowsOrcad = 6103;
}  // namespace textcmd

// Undo action codes of the conversions.
inline constexpr int CommentsActionCode = 15;
inline constexpr int StatementsActionCode = 16;
// Undo action code of an analysis rewritten from its sheet.
inline constexpr int AnalysisActionCode = 13;

// The message reached from the current one by step (+1 or -1), wrapping;
// -1 when there are none.
int StepMessageIndex(int current, int step, int count);

// One row of a menu; id 0 is a separator.
struct MenuRow {
    int id = 0;
    std::string text;
    friend bool operator==(const MenuRow&, const MenuRow&) = default;
};
using MenuRows = std::vector<MenuRow>;

// The context menu of a problem text ("PROBLEM") or of a submodel text ("MODEL").
MenuRows TextContextMenu(bool problem);
bool IsSubmodelCommand(int id);
// "{}" in the submodel commands' texts becomes the name.
void FillSubmodelRows(MenuRows& rows, const std::string& name);
// The submodel commands go, and with them a separator left doubled.
void RemoveSubmodelRows(MenuRows& rows);

// The submodel an instance under the mouse names.
struct SubmodelTarget {
    std::string name;
    std::string path;
    std::int64_t textStart = -1;
    // Where it is declared inside its owning text; invalid (all -1) otherwise.
    TextPosition declaration;
};

// Looks up the item at the offset; true when it is a submodel instance whose
// submodel resolves (which may load it through the parser's host).
bool FindSubmodelAt(CSystemInfo& info, int offset, SubmodelTarget& target);

// Submodel texts with this extension (ignoring case) open as problems.
bool HasProblemExtension(const std::string& path);

}  // namespace vexdesk
