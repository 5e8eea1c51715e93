#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CProblemInfo;
class CShortInfo;
class QWidget;
class CSystemInfo;

namespace platform {
class CViewBase;
}  // namespace platform

namespace vexdesk {

// The application's document templates by registration index; the text
// views open documents with them too.
namespace doctemplate {
inline constexpr int Problem = 0;
inline constexpr int Submodel = 1;
inline constexpr int Diagram = 2;
inline constexpr int SymbolLibrary = 3;
inline constexpr int ResultText = 4;
inline constexpr int ScreenLayout = 5;
inline constexpr int LatexText = 6;
inline constexpr int Plot = 7;
inline constexpr int FileList = 8;
}  // namespace doctemplate

// Flags of ITextServices::RunSolver.
namespace textrun {
inline constexpr unsigned ShowPlot = 1;
inline constexpr unsigned Debugger = 2;
inline constexpr unsigned Synchronous = 4;
inline constexpr unsigned Hidden = 8;
}  // namespace textrun

class CInfoCaches;
class CInputDoc;
class CInputView;
class CProblemDoc;
class CProblemView;

// What the text documents and views reach in the application: the status
// bar, the caches and the other open documents. The shell installs its own;
// without one a default keeps the status text for tests and has no caches.
class ITextServices {
public:
    virtual ~ITextServices() = default;
    // Pane 0 of the status bar; an empty text restores the idle text.
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void ResetStatusText() = 0;
    // Every open problem and submodel document hears that the submodel of
    // that base name may have changed.
    virtual void NotifySubmodelChanged(const std::string& name) = 0;
    // The application's parse-result caches; null when there are none.
    virtual CInfoCaches* GetInfoCaches() = 0;
    // The caret's context in a text view: its latest parse result (no
    // reference handed over), the current message and the caret's byte
    // offset, for the list of errors and the expression helper.
    virtual void OnCaretContext(CSystemInfo* /*info*/, CInputView& /*view*/, int /*currentMessage*/,
                                std::int64_t /*caret*/)
    {
    }

    // A solver run on the problem (textrun flags); the shell saves the
    // user's work first and reports failures itself.
    virtual void RunSolver(const std::string& /*problem*/, unsigned /*flags*/) {}
    virtual bool IsSolverRunning() { return false; }
    // The first view of the path's document with the template of the index,
    // its window shown and brought to the front (opened when needed); null
    // when it cannot be opened.
    virtual platform::CViewBase* ShowDocument(int /*templateIndex*/, const std::string& /*path*/) { return nullptr; }
    // Restores the screen layout stored in the file; false when it was not.
    virtual bool RestoreLayoutFile(const std::string& /*path*/) { return false; }
    // The statement commands (textcmd::StatementCommands) of a text view:
    // the statement dialogs run them; without those they stay disabled.
    virtual void RunStatementCommand(CInputView& /*view*/, int /*command*/) {}
    virtual bool IsStatementCommandEnabled(CInputView& /*view*/, int /*command*/) { return false; }
    // The analysis set-up commands of a problem view, by section kind
    // (textcmd::AnalysisCommands): enabled once the sheet of the kind exists.
    virtual void RunAnalysisCommand(CProblemView& /*view*/, int /*kind*/) {}
    virtual bool IsAnalysisCommandEnabled(CProblemView& /*view*/, int /*kind*/) { return false; }
    // The same command on a problem text that has no window, its sheets over
    // the parent and showing the sheet problem when given; false when these
    // services cannot run it so (the caller then opens the text's window).
    virtual bool RunAnalysisCommandWithoutWindow(CProblemDoc& /*document*/, QWidget& /*parent*/,
                                                 const CProblemInfo* /*sheetProblem*/, int /*kind*/)
    {
        return false;
    }
    // An open file's new parse, for the open file lists.
    virtual void OnDocumentInfoChanged(const CShortInfo& /*summary*/) {}

    // Saves every modified editable document (the user may refuse some).
    virtual void SaveModifiedDocuments() {}
    // Converts the document of the path to PDF (modes 0-2) or HTML (3); its
    // end clears the document's busy flag.
    virtual void StartDocumentConversion(int /*mode*/, const std::string& /*path*/) {}
    // Opens the file in the viewer of the kind ("ps", "pdf", "html").
    virtual void OpenWithViewer(const std::string& /*kind*/, const std::string& /*path*/) {}
    // A model's documentation (its HTML archive, or its example's page).
    virtual bool HasModelDocumentation(const std::string& /*path*/) { return false; }
    virtual void ShowModelDocumentation(const std::string& /*path*/) {}
    // Export File: the model text with the files it needs.
    virtual void ExportFile(const std::string& /*path*/) {}
    // The OrCAD conversion table, edited in its dialog.
    virtual void EditOrcadConversionTable() {}
    // An OrCAD import (textcmd::ImportWindowsOrcad, ImportDosOrcad) into the
    // view's text; without the import, or while one runs, they stay disabled.
    virtual void ImportOrcad(CInputView& /*view*/, int /*command*/) {}
    virtual bool CanImportOrcad() { return false; }
    // Starts a tool of the Java client; failures are shown.
    virtual void RunJavaTool(const std::string& /*archive*/, const std::vector<std::string>& /*arguments*/) {}

    // Diagrams, reached here so that the text documents know no diagram
    // editor; without one, Synchronize and Diagram stay disabled.
    virtual bool HasDiagramEditor() { return false; }
    // The change time of the diagram document open at the path; false when
    // none is open.
    virtual bool GetOpenDiagramTime(const std::string& /*diagramPath*/, std::int64_t& /*time*/) { return false; }
    // The text regenerated from its diagram (opened visibly when needed),
    // asking before it is replaced; closeOpened closes a diagram window
    // opened only for this. True when the text agrees with the diagram.
    virtual bool UpdateTextFromDiagram(CInputDoc& /*text*/, bool /*closeOpened*/) { return false; }
    // The text's diagram (opened visibly) brought in line with the text.
    virtual void UpdateDiagramFromText(CInputDoc& /*text*/) {}
    // The synchronisation dialog preset to a direction (0 diagram from text,
    // 1 text from diagram); the chosen one, -1 when cancelled.
    virtual int AskSynchronizeDirection(int /*preset*/) { return -1; }
    // The open text document of the path in the template; null when none.
    virtual CInputDoc* FindOpenTextDocument(int /*templateIndex*/, const std::string& /*path*/) { return nullptr; }
    // The file read into a document of the template that no window shows,
    // for the caller alone; null when it cannot be read (or these services
    // keep no documents).
    virtual std::unique_ptr<CInputDoc> ReadTextDocument(int templateIndex, const std::string& path);
};

// The default services: the status text is kept, nothing else happens.
class CPlainTextServices : public ITextServices {
public:
    void SetStatusText(const std::string& text) override { statusText = text; }
    void ResetStatusText() override { statusText.clear(); }
    void NotifySubmodelChanged(const std::string&) override {}
    CInfoCaches* GetInfoCaches() override { return caches; }

    std::string statusText;
    CInfoCaches* caches = nullptr;
};

// Returns the previous services; null restores the default.
ITextServices* SetTextServices(ITextServices* services);
ITextServices& GetTextServices();

// The diagram of the path in the diagram window: an open one is brought to
// the front; a file that is not there is told as a failed open is, since
// the diagram document refuses it without a word.
platform::CViewBase* ShowDiagramDocument(const std::string& diagramPath);

}  // namespace vexdesk
