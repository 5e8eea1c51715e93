/*
 * Declares the two objects through which text and LaTeX documents reach the main frame and other
 * open documents without depending on the shell's classes. A document calls the abstract
 * interface, and the override here forwards to the frame, to a free function or to a search of the
 * document manager's templates. Both classes borrow what they are constructed with; the one thing
 * owned is the decoration of the latest LaTeX context menu.
 */
#pragma once

#include <memory>
#include <string>

#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/latex/LatexServices.h"

namespace platform {
class CDocManager;
}  // namespace platform

namespace vexdesk {

// A declaration is enough, since this header uses the frame only by reference.
class CMainFrame;

// The text documents' services in the running program: pane 0 of the
// frame's status bar, the subsystem's caches, the open documents and the
// frame's text tool windows.
class CShellTextServices : public ITextServices {
public:
    // The frame and the document manager are kept as references, so both must outlive this object.
    CShellTextServices(CMainFrame& frame, const platform::CDocManager& documents, CInfoCaches* caches);

    void SetStatusText(const std::string& text) override;
    void ResetStatusText() override;
    void NotifySubmodelChanged(const std::string& name) override;
    // Hands out the pointer given to the constructor, unchecked; it is null if null was passed.
    CInfoCaches* GetInfoCaches() override { return m_caches; }
    void OnCaretContext(CSystemInfo* info, CInputView& view, int currentMessage, std::int64_t caret) override;
    void RunSolver(const std::string& problem, unsigned flags) override;
    bool IsSolverRunning() override;
    platform::CViewBase* ShowDocument(int templateIndex, const std::string& path) override;
    bool RestoreLayoutFile(const std::string& path) override;
    void RunStatementCommand(CInputView& view, int command) override;
    bool IsStatementCommandEnabled(CInputView& view, int command) override;
    void RunAnalysisCommand(CProblemView& view, int kind) override;
    bool IsAnalysisCommandEnabled(CProblemView& view, int kind) override;
    bool RunAnalysisCommandWithoutWindow(CProblemDoc& document, QWidget& parent, const CProblemInfo* sheetProblem,
                                         int kind) override;
    void OnDocumentInfoChanged(const CShortInfo& summary) override;
    void SaveModifiedDocuments() override;
    void StartDocumentConversion(int mode, const std::string& path) override;
    void OpenWithViewer(const std::string& kind, const std::string& path) override;
    void ExportFile(const std::string& path) override;
    void RunJavaTool(const std::string& archive, const std::vector<std::string>& arguments) override;
    void EditOrcadConversionTable() override;
    void ImportOrcad(CInputView& view, int command) override;
    bool CanImportOrcad() override;
    bool HasModelDocumentation(const std::string& path) override;
    void ShowModelDocumentation(const std::string& path) override;
    // Constant, because the diagram methods that follow are implemented in this class.
    bool HasDiagramEditor() override { return true; }
    bool GetOpenDiagramTime(const std::string& diagramPath, std::int64_t& time) override;
    bool UpdateTextFromDiagram(CInputDoc& text, bool closeOpened) override;
    void UpdateDiagramFromText(CInputDoc& text) override;
    int AskSynchronizeDirection(int preset) override;
    // The document found remains with its template and must not be deleted by the caller, in
    // contrast to ReadTextDocument, which gives ownership away.
    CInputDoc* FindOpenTextDocument(int templateIndex, const std::string& path) override;
    std::unique_ptr<CInputDoc> ReadTextDocument(int templateIndex, const std::string& path) override;

private:
    CMainFrame& m_frame;
    const platform::CDocManager& m_documents;
    // Not owned: no destructor here releases it.
    CInfoCaches* m_caches;
};

namespace ui {
class CMenuSpawn;
}  // namespace ui

// The LaTeX documents' services in the running program: the frame's status
// bar and hints, saving the open documents, the viewers and the owner-drawn
// context menus; builds run in the base.
class CShellLatexServices : public CLatexServices {
public:
    CShellLatexServices(CMainFrame& frame, const platform::CDocManager& documents);
    // Declared so that its body can stand where CMenuSpawn is complete.
    ~CShellLatexServices() override;

    bool SaveModifiedDocuments() override;
    void SetStatusText(const std::string& text, int pane) override;
    void ShowHint(unsigned stringId, const std::string& key) override;
    void Beep() override;
    void OpenWithViewer(const std::string& kind, const std::string& path) override;
    void DecorateMenu(QMenu& menu) override;

private:
    CMainFrame& m_frame;
    const platform::CDocManager& m_documents;
    // Null until the first DecorateMenu; it then lives on after that call, because the menu draws
    // through it.
    std::unique_ptr<ui::CMenuSpawn> m_menuSpawn;
};

}  // namespace vexdesk
