#pragma once

#include <string>

#include "platform/editkit/CrystalEditView.h"
#include "vexdesk/text/CheckingCycle.h"
#include "vexdesk/text/TextViewCommands.h"

#include <ctime>
#include <map>
#include <memory>
#include <vector>

class CSystemInfo;

namespace platform {
class CCommandTarget;
}  // namespace platform

namespace vexdesk {

class CInputDoc;

namespace ui {
class CMenuSpawn;
}  // namespace ui

// The help topic of the text editors, shown for F1 in them.
inline constexpr unsigned int EditorHelpTopic = 1110;

// The printed page header: File "name.ext", four blanks, the date as
// "%B %d, %Y" (English month names whatever the locale).
std::string PrintHeaderText(const std::string& path, std::time_t time);

// The editor view of problem and submodel texts: it keeps the text checked
// while the user types (a reparse on the third tick after the last change),
// underlines parser messages, shows the message under the caret in the
// status bar, explains the item under the mouse and colours the lines.
class CInputView : public editkit::CCrystalEditView {
    Q_OBJECT
public:
    // The view kind switches the tool bars (the template's row gives it).
    explicit CInputView(int viewKind = 0, QWidget* parent = nullptr);
    ~CInputView() override;

    CInputDoc* GetInputDoc() const;

    // The description of the item or message at the text offset; empty
    // without a parse result.
    virtual std::string DescribeAt(std::int64_t offset);
    // The text offset of the character under a point of the text area.
    std::int64_t GetOffsetUnderMouse(const QPoint& point) const;
    // Screen column of a character index: tabs expanded, scroll subtracted.
    int GetScreenColumn(int charIndex, int line) const;

    // Statement insertion: UTF-8 text replacing the selection as one editing
    // action, the caret then moved back on its line by moveBack characters.
    void InsertStatementText(const std::string& text, int moveBack);
    // Undoes the last action when there is one.
    void UndoInsert();

    // A parse result and text of the view's own (a diagram's substitute for
    // the document's): statements are then checked against them and go to
    // the end of the document system's statements. One reference is held;
    // null clears.
    void SetOwnParse(CSystemInfo* info, const std::string& text);
    CSystemInfo* GetOwnInfo() const { return m_ownInfo; }
    const std::string& GetOwnText() const { return m_ownText; }

    editkit::CCrystalTextBuffer* LocateTextBuffer() override;
    void OnActivateView(bool active) override;
    void OnCaretMoved() override;
    void UpdateView() override;
    void OnSetFocus() override;
    void OnKillFocus() override;
    // The document took a new parse: the context display follows it when
    // the focus left while the parse ran beside the window thread.
    void OnParseTaken();
    std::uint32_t ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks) override;
    QColor GetColor(int index) const override;
    void DrawSingleLine(QPainter& painter, const QRect& lineRect, int line) override;
    void BeginOverlay() override;
    QString GetToolTipText(const QPoint& point) override;
    int ViewKind() const override;

    // Printing: a page header above the text in 12-point Courier New.
    int PageCount(QPrinter& printer) override;
    void OnPrint(QPainter& painter, QPrinter& printer, int page) override;

    // Commands of the text (problem and submodel texts alike).
    void ConvertToComments(const std::string& mark);
    void ConvertToStatements();
    void GoToError(int step);
    bool HasSelection() const;
    // The context menu's rows at a point of the text area; the submodel
    // under it, when there is one, becomes the submodel commands' target.
    MenuRows BuildContextMenu(const QPoint& point);
    void OnContextMenu(const QPoint& point);
    const SubmodelTarget& GetSubmodelTarget() const { return m_submodel; }
    void OnEditSubmodelText();
    // The submodel's text, read-only in a modal window: a local one shows
    // only its declaration.
    void OnViewSubmodelText();
    // The submodel's diagram (its path with the extension "dia").
    std::string SubmodelDiagramPath() const;
    void OnEditSubmodelDiagram();
    void OnSynchronize();
    void OnDiagram();
    // The text regenerated from its newer diagram, after the focus change.
    void OnUpdateFromDiagram();
    // Saves the modified documents, marks the document busy, brings its
    // parse up to date and starts its conversion; nothing while it is busy.
    void ConvertDocument(int mode);
    // The document's path with another extension; empty for a new text.
    std::string SiblingPath(const char* extension) const;
    // An OrCAD import command: the services run it, enabled while the text
    // is editable.
    void OnOrcadImportCommand(int id);
    // This view, its document, the main frame and the application.
    std::vector<platform::CCommandTarget*> CommandChain();

    // Whether a statement command is enabled. What the text services answer
    // may look for the item at the caret in the whole parse: it is asked
    // again only when the parse, the text or the caret has changed, not at
    // every pass of the commands' update; in a large text, changes of the
    // text and the caret wait for its check.
    bool IsStatementCommandEnabled(int id);

    CCheckingCycle& GetCheckingCycle() { return m_cycle; }
    const std::string& GetLastStatusText() const { return m_lastStatusText; }

    // Columns of the guide marks.
    static constexpr int GuideColumns[2] = {60, 75};
    // Action code of statement insertions.
    static constexpr int InsertActionCode = 1;

    // For the test hook: the underlines of every line as JSON rows
    // {"line","start","end","colour"} (editor columns).
    std::string UnderlinesJson() const;

    // The underlines the last paint drew: line, left and right x in the text
    // area (pixels).
    struct PaintedMark {
        int line;
        int left;
        int right;
        friend bool operator==(const PaintedMark&, const PaintedMark&) = default;
    };
    const std::vector<PaintedMark>& GetPaintedMarks() const { return m_paintedMarks; }

private:
    int LinesPerPage(QPrinter& printer) const;
    void InstallCommands();
    // The selection becomes the text as one undo group of the action code,
    // selected with the caret at its start.
    void ReplaceSelection(const std::string& text, int actionCode);
    void MakeCaretVisible();

    int m_viewKind;
    CCheckingCycle m_cycle;
    bool m_contextOnParse = false;
    // What the statement commands' enabling was worked out for, and its answers.
    struct StatementState {
        const void* info = nullptr;
        int parses = -1;
        int revision = -1;
        editkit::TextPoint caret{-1, -1};
        friend bool operator==(const StatementState&, const StatementState&) = default;
    };
    StatementState m_statementState;
    std::map<int, bool> m_statementEnabled;
    std::string m_lastStatusText;
    SubmodelTarget m_submodel;
    std::vector<PaintedMark> m_paintedMarks;
    CSystemInfo* m_ownInfo = nullptr;
    std::string m_ownText;
    // Draws the context menu while it is open.
    std::unique_ptr<ui::CMenuSpawn> m_menuSpawn;
};

}  // namespace vexdesk
