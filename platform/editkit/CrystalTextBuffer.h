#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/editkit/LineByteIndex.h"
#include "platform/editkit/TextFileIO.h"

class QTextDocument;

namespace editkit {

class CCrystalEditView;
class CLineColourer;

// An editor position: character column (UTF-16 units) and line, from 0.
struct TextPoint {
    int column = 0;
    int line = 0;
    friend bool operator==(const TextPoint&, const TextPoint&) = default;
};

// The kit's text buffer: the lines in a QTextDocument that any number of
// views show, with undo groups tagged by action codes, a read-only state,
// the line-end style of its file, its own file reading and writing, and the
// byte index between positions and parser offsets (lines joined by CR LF).
class CCrystalTextBuffer : public QObject {
    Q_OBJECT
public:
    CCrystalTextBuffer();
    ~CCrystalTextBuffer() override;

    QTextDocument* GetDocument() const { return m_document; }

    // Told the percentage done while a large file's text goes into a
    // buffer; the program's status bar shows it. A buffer whose text is still
    // filling keeps a copy of the sink until it is full. Returns the sink before.
    using LoadProgress = std::function<void(int percent)>;
    static LoadProgress SetLoadProgress(LoadProgress progress);

    // Characters from which a text counts as large: its window is drawn
    // before its lines are coloured and checked.
    static constexpr int LargeText = 1 << 20;
    bool IsLarge() const;
    // Of a file's text longer than this, only the first lines go in at
    // once; the rest fills in when a view has first been drawn, or as soon
    // as anything asks for the whole text. Until then the buffer is read-only.
    static constexpr int FilledLater = 4 << 20;
    bool IsFilling() const { return m_pendingFrom < m_pending.size(); }
    // Puts the rest of the text in now (nothing when it is all in).
    void FinishLoading();
    // Puts the rest in at the next turn of the event loop.
    void FinishLoadingSoon();

    // One empty line, not modified; new files take LF.
    void InitNew(LineEndStyle style = LineEndStyle::Lf);
    // Reads the file (style detection, read-only state); false with the
    // system's text when it cannot be read. The buffer is not modified after.
    bool LoadFromFile(const std::string& path, std::string& error);
    // Reads the file again in place of the text as one undo step, so that
    // Undo brings back what was there (marked modified again); the buffer is
    // marked saved after. False with the system's text, the text untouched,
    // when the file cannot be read.
    bool ReloadFromFile(const std::string& path, std::string& error);
    // Puts the file's text in place of the buffer's as one undoable edit
    // that leaves the buffer modified; the line-end style and read-only
    // state stay the buffer's. False with the reason, the text untouched,
    // when the file cannot be read or is not UTF-8 throughout (saving would
    // change its bytes).
    bool ReplaceFromFile(const std::string& path, std::string& error);
    // Writes the lines in the buffer's style through a safe save; throws
    // std::runtime_error. clearModified marks the buffer saved.
    void SaveToFile(const std::string& path, bool clearModified);
    void FreeAll();

    int GetLineCount() const;
    QString GetLine(int line) const;
    int GetLineLength(int line) const;
    // The whole text in UTF-8, lines joined by CR LF.
    std::string GetText() const;
    // The whole text as the document holds it, one copy of its characters:
    // ParserText turns it into GetText's text on any thread, so that a
    // large text is converted away from the window thread.
    QString GetRawText() const;
    static std::string ParserText(const QString& raw, std::int64_t bytes = 0);
    // Times GetText copied the whole text: queries that need a few bytes
    // read lines instead, and tests check that they do.
    int GetWholeTextReads() const { return m_wholeTextReads; }
    // One line's bytes as GetText gives them, without its line end.
    std::string GetParserLine(int line) const;
    // Lines from start to end (exclusive) joined by CR LF.
    QString GetTextRange(TextPoint start, TextPoint end) const;

    LineEndStyle GetLineEndStyle() const { return m_style; }
    void SetLineEndStyle(LineEndStyle style) { m_style = style; }
    bool GetReadOnly() const { return m_readOnly || IsFilling(); }
    void SetReadOnly(bool readOnly);
    // 0-based line of the first bytes that were not UTF-8 when read; -1 when none.
    int GetFirstInvalidLine() const { return m_firstInvalidLine; }

    bool IsModified() const;
    // Marks the text as saved: the next edit makes it modified again.
    void ClearModified();
    // The buffer's modified state changed (editing, undoing to the saved
    // state, saving, loading). The base does nothing.
    virtual void SetModified(bool modified);

    // Editing actions; each is one undo step unless inside a group. False
    // when the buffer is read-only.
    bool InsertText(TextPoint at, const QString& text, int actionCode, TextPoint* end = nullptr);
    bool DeleteText(TextPoint start, TextPoint end, int actionCode);
    // Replaces start to end by UTF-8 lines (joined by CR LF or LF) as one
    // undo step, the lines going in by pieces of whole lines with step told
    // the percentage done after each, so that a large text goes in while the
    // program's windows stay drawn and Cancel is heard. Each piece ends its
    // edit, so the byte index and the views follow piece by piece; the
    // views are drawn again at the end. Not inside an undo group. False from
    // step stops and is the answer; UndoAndForget takes out what was done.
    using Step = std::function<bool(int percent)>;
    bool ReplaceTextInSteps(TextPoint start, TextPoint end, std::string_view text, int actionCode, const Step& step);
    // A group makes the actions between its begin and flush one undo step.
    void BeginUndoGroup(int actionCode);
    void FlushUndoGroup();
    bool CanUndo() const;
    bool CanRedo() const;
    // Action code of the step that Undo would revert; -1 when none.
    int GetUndoActionCode() const;
    bool Undo();
    bool Redo();
    // Undoes the last step and forgets it: nothing is left to redo.
    void UndoAndForget();

    // Byte offsets of the parser's text (lines joined by CR LF) to and from
    // positions; columns convert through the line's UTF-8 prefix.
    std::int64_t PositionToOffset(TextPoint position) const;
    TextPoint OffsetToPosition(std::int64_t offset) const;
    const CLineByteIndex& GetByteIndex() const { return m_index; }

    // Views showing the buffer; the first one colours its lines.
    void AddView(CCrystalEditView* view);
    void RemoveView(CCrystalEditView* view);
    const std::vector<CCrystalEditView*>& GetViews() const { return m_views; }

signals:
    // After every change of the text (every view updates).
    void TextChanged();
    // Before TextChanged, the lines an edit changed: lines [first, first +
    // oldCount) of the text before are the newCount lines from first now.
    void LinesReplaced(int first, int oldCount, int newCount);
    // Instead, when the lines are not told: a text read in (or started
    // anew), the rest of a large text filled in, or a change the line index
    // could not follow.
    void TextReplaced();

private:
    // The whole text replaced by the loaded lines as one undo step.
    void ReplaceAllLines(const std::vector<std::string>& lines);
    void OnContentsChange(int position, int removed, int added);
    void RebuildIndex();
    void SetLines(const std::vector<std::string>& lines);
    // The lines as the editor holds them, joined by LF, with each line's
    // UTF-8 length as the byte index counts it.
    QString EditorText(const std::vector<std::string>& lines, std::vector<int>& lengths) const;
    // Callers that need every line fill the text first; the buffer is
    // never a const object, only seen through const accessors.
    void Complete() const
    {
        if (IsFilling())
            const_cast<CCrystalTextBuffer*>(this)->FinishLoading();
    }
    // The lines' bytes as the file has them.
    std::vector<std::string> FileLines() const;
    int CurrentActionCode() const { return m_groupDepth > 0 ? m_groupCode : m_actionCode; }

    QTextDocument* m_document;
    CLineByteIndex m_index;
    LineEndStyle m_style = LineEndStyle::Lf;
    bool m_readOnly = false;
    int m_firstInvalidLine = -1;
    mutable int m_wholeTextReads = 0;
    bool m_loading = false;
    // The text still to fill in from m_pendingFrom, which is a line end.
    QString m_pending;
    qsizetype m_pendingFrom = 0;
    LoadProgress m_fillProgress;
    bool m_fillScheduled = false;
    int m_actionCode = 0;
    int m_groupCode = 0;
    int m_groupDepth = 0;
    std::vector<int> m_undoCodes;
    std::vector<int> m_redoCodes;
    std::vector<CCrystalEditView*> m_views;
    CLineColourer* m_highlighter = nullptr;
    friend class CCrystalEditView;
};

}  // namespace editkit
