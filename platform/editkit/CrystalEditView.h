#pragma once

#include <QColor>
#include <QPlainTextEdit>
#include <QPointer>

#include <cstdint>

#include "platform/View.h"
#include "platform/editkit/ColourBlocks.h"
#include "platform/editkit/CrystalTextBuffer.h"
#include "platform/editkit/FindReplace.h"


namespace editkit {

class CEditWidget;
class CLineColourer;

// The kit's editing view: a platform view holding a QPlainTextEdit without
// wrapping over the buffer's document, so that several views show one
// buffer. Derived views colour lines, draw over single lines, follow the
// caret and answer tool tips through the virtuals below.
class CCrystalEditView : public platform::CView {
    Q_OBJECT
public:
    explicit CCrystalEditView(QWidget* parent = nullptr);
    ~CCrystalEditView() override;

    // The buffer this view edits; called once when the view attaches.
    virtual CCrystalTextBuffer* LocateTextBuffer() = 0;
    // Attaches to the buffer (done by OnInitialUpdate; views without a
    // document call it themselves).
    void AttachToBuffer();
    CCrystalTextBuffer* GetTextBuffer() const { return m_buffer; }
    QPlainTextEdit* GetEditor() const;

    void OnInitialUpdate() override;
    // The document changed (a reparse, a reload): the whole text area is
    // drawn again, so marks of what went away go too.
    void OnUpdate(platform::CViewBase* sender, long hint, void* hintObject) override;

    // Caret and selection in editor positions.
    TextPoint GetCursorPos() const;
    void SetCursorPos(TextPoint position);
    void SetSelection(TextPoint start, TextPoint end);
    int GetTopLine() const;
    // Horizontal scroll in characters.
    int GetOffsetChar() const;
    void ScrollToLine(int line);
    void ScrollToChar(int column);
    int GetCharWidth() const;
    // The x of a character column of the line in the text area, as the
    // line's own layout places it (tabs and wide characters included).
    int ColumnX(int line, int column) const;
    int GetLineHeight() const;
    int GetTabSize() const { return m_tabSize; }
    void SetTabSize(int tabSize);
    // Character column of a character index of the line, tabs expanded.
    int CalculateActualOffset(int line, int charIndex) const;
    // The character position under a point of the view's text area.
    TextPoint PositionAt(const QPoint& point) const;

    // The selection, or the caret, becomes the text as one editing action
    // with the code; the caret then moves back on its line by moveBack
    // characters, the selection empty there.
    void InsertTextAtCaret(const QString& text, int moveBack, int actionCode);
    // Undoes the buffer's last action when there is one.
    void UndoLastAction();

    // Find and replace. The last search is the program's, so that Find Next
    // goes on with it in any text window. FindNext selects the next match
    // (wrapping) or says that there is none; ReplaceCurrent replaces the
    // selection when it is a match and finds the next; ReplaceAll replaces
    // every match as one undo step and answers the count.
    bool FindNext(const FindOptions& options);
    bool ReplaceCurrent(const FindOptions& options, const QString& with);
    int ReplaceAll(const FindOptions& options, const QString& with);
    static const FindOptions& LastFind() { return s_lastFind; }
    // Opens the Find (or Replace) dialog, filled with the selection or the
    // last search.
    void ShowFindDialog(bool replace);
    CFindDialog* GetFindDialog() const { return m_findDialog; }
    // Line counted from 1; kept inside the text.
    void GoToLine(int line);

    // Colour of an index of the line colouring.
    virtual QColor GetColor(int index) const;
    // Line colouring: the blocks of the line and the state for the next line.
    virtual std::uint32_t ParseLine(std::uint32_t state, int line, CColourBlocks* blocks);
    // Called after the kit drew the line; rect's left is the text's column 0
    // (horizontal scroll included).
    virtual void DrawSingleLine(QPainter& painter, const QRect& lineRect, int line);
    // Before the lines of one paint are drawn over.
    virtual void BeginOverlay() {}
    // The caret moved.
    virtual void OnCaretMoved() {}
    // The buffer changed.
    virtual void UpdateView() {}
    virtual void OnSetFocus() {}
    virtual void OnKillFocus() {}
    // Tool tip text at a point of the text area; empty for none.
    virtual QString GetToolTipText(const QPoint& point);

    // Recolours every line (after the colouring rules changed); lines off
    // screen are coloured when they are shown.
    void RecolourAll();
    bool IsLineOnScreen(int line) const;
    // Colours the shown lines whose colours were left for later.
    void ColourPendingLines();

    static CLineColourer* CreateHighlighter(CCrystalTextBuffer& buffer, CCrystalEditView* view);
    static CCrystalEditView* HighlighterView(CLineColourer* highlighter);
    static void DeleteHighlighter(CLineColourer* highlighter);

private:
    friend class CCrystalTextBuffer;
    friend class CEditWidget;
    void OnReadOnlyChanged();
    // Cut, Copy, Paste, Select All, Undo and Redo on the editor.
    void InstallEditCommands();
    void PaintOverlay(QPainter& painter);

    CEditWidget* m_editor;
    CCrystalTextBuffer* m_buffer = nullptr;
    QPointer<CFindDialog> m_findDialog;
    static FindOptions s_lastFind;
    int m_tabSize = 4;
};

}  // namespace editkit
