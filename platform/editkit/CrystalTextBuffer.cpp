/*
 * Holds one text as a QTextDocument for several views and, beside it, an index of each line's
 * UTF-8 length, so that editor columns and byte offsets convert into each other. Loading builds
 * the document text and the lengths together in EditorText; a large text enters the document only
 * up to its first piece, and FinishLoading adds the rest before an edit. Later edits come back
 * through the document's contentsChange signal, where OnContentsChange brings the index up to date
 * before it emits the buffer's own signals. The document keeps the undo steps, while two stacks of
 * action codes are moved in step with them. While m_loading is set, the handlers for content and
 * modification changes stay quiet, so the loading methods set the index and emit the signals
 * themselves.
 */
#include "platform/editkit/CrystalTextBuffer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QPlainTextEdit>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/editkit/CrystalEditView.h"
#include "platform/editkit/LineLayout.h"
#include "platform/editkit/Utf8Columns.h"

namespace editkit {

namespace {

// The view borrows the string's storage, so the string must stay alive and unchanged while the
// view is used.
std::u16string_view View16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

int Utf8Length(const QString& text) { return Utf8LengthOfUtf16(View16(text)); }

// A line as the editor holds it: stray CR and LF become their stand-ins.
QString EditorLine(const std::string& bytes)
{
    QString line = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // A raw CR or LF inside a line would start a new block in the document, and block numbers
    // would no longer match line numbers.
    if (bytes.find_first_of("\r\n") != std::string::npos) {
        line.replace(QChar(u'\r'), QChar(StrayCr));
        line.replace(QChar(u'\n'), QChar(StrayLf));
    }
    return line;
}

// Pieces in which a large text goes into the document.
constexpr qsizetype FillPiece = 1 << 20;

// A line's bytes as the file and the parser have them.
std::string FileLine(QString line)
{
    // Reverses the replacement made by EditorLine; the line is taken by value so that it can be
    // changed here.
    if (line.contains(QChar(StrayCr)) || line.contains(QChar(StrayLf))) {
        line.replace(QChar(StrayCr), QChar(u'\r'));
        line.replace(QChar(StrayLf), QChar(u'\n'));
    }
    return line.toStdString();
}

}  // namespace

CCrystalTextBuffer::CCrystalTextBuffer() : m_document(new QTextDocument(this))
{
    m_document->setDocumentLayout(new CLineLayout(m_document));
    m_document->setUndoRedoEnabled(true);
    connect(m_document, &QTextDocument::contentsChange, this, &CCrystalTextBuffer::OnContentsChange);
    // Setting a text flips the document's flag on the way; m_loading keeps those flips from
    // SetModified.
    connect(m_document, &QTextDocument::modificationChanged, this, [this](bool modified) {
        if (!m_loading)
            SetModified(modified);
    });
    // Each undo step the document records gets one code here. A new step also ends what could be
    // redone, so the redo codes go with it.
    connect(m_document, &QTextDocument::undoCommandAdded, this, [this] {
        m_undoCodes.push_back(CurrentActionCode());
        m_redoCodes.clear();
    });
}

// The document is a child of this object and is destroyed only after this body has run, so it
// still exists while the editors are taken off it.
CCrystalTextBuffer::~CCrystalTextBuffer()
{
    // Views that outlive the buffer let go of its document first.
    for (CCrystalEditView* view : m_views) {
        view->GetEditor()->setDocument(nullptr);
        view->m_buffer = nullptr;
    }
}

// Keeps nothing: the modified state lives in the document, where IsModified reads it.
void CCrystalTextBuffer::SetModified(bool) {}

bool CCrystalTextBuffer::IsModified() const { return m_document->isModified(); }

// If the flag was set, the document signals the change and the handler from the constructor calls
// SetModified(false).
void CCrystalTextBuffer::ClearModified() { m_document->setModified(false); }

namespace {

// One sink for all buffers, empty until SetLoadProgress sets it.
CCrystalTextBuffer::LoadProgress& ProgressSink()
{
    static CCrystalTextBuffer::LoadProgress sink;
    return sink;
}

}  // namespace

// Hands back the former sink so that the caller can restore it. A fill that is already waiting
// keeps the copy SetLines took.
CCrystalTextBuffer::LoadProgress CCrystalTextBuffer::SetLoadProgress(LoadProgress progress)
{
    LoadProgress previous = std::move(ProgressSink());
    ProgressSink() = std::move(progress);
    return previous;
}

// Answers the lines joined by LF and fills lengths with one UTF-8 length for each line: "ab" and
// "é" give "ab\né" and the lengths 2 and 2. It reads m_firstInvalidLine, so callers set that
// member before they pass new lines.
QString CCrystalTextBuffer::EditorText(const std::vector<std::string>& lines, std::vector<int>& lengths) const
{
    // A line goes in as read unless it carries stray line-end characters or
    // bytes that are not UTF-8; then its UTF-8 length is that of the text
    // the editor holds. Runs of lines that go in as read are converted at once.
    lengths.clear();
    lengths.reserve(lines.size());
    std::size_t size = 0;
    for (const std::string& line : lines)
        size += line.size() + 1;
    QString text;
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so the byte count is enough room for
    // the whole text.
    text.reserve(static_cast<qsizetype>(size));
    std::string run;
    const auto flush = [&run, &text] {
        text += QString::fromUtf8(run.data(), static_cast<qsizetype>(run.size()));
        run.clear();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& bytes = lines[i];
        // From the first invalid line on, the byte count can't serve as the length: a lone 0xFF is
        // one byte in the file but becomes U+FFFD, which is three bytes in UTF-8.
        const bool asRead = (m_firstInvalidLine < 0 || static_cast<int>(i) < m_firstInvalidLine) &&
                            bytes.find_first_of("\r\n") == std::string::npos;
        // The separator goes into the run even before a line that is converted alone; the flush
        // below then writes it ahead of that line.
        if (i > 0)
            run += '\n';
        if (asRead) {
            run += bytes;
            lengths.push_back(static_cast<int>(bytes.size()));
            // The run is cut only behind a whole line, so no UTF-8 sequence is split between two
            // conversions.
            if (run.size() >= (1u << 20))
                flush();
            continue;
        }
        // The lines collected so far have to go in before this one to keep the order.
        flush();
        const QString line = EditorLine(bytes);
        text += line;
        lengths.push_back(Utf8Length(line));
    }
    flush();
    return text;
}

// Replaces the whole text without an undo step. The action codes are cleared together with the
// document's undo stacks, since both must hold the same steps.
void CCrystalTextBuffer::SetLines(const std::vector<std::string>& lines)
{
    std::vector<int> lengths;
    QString text = EditorText(lines, lengths);
    // A large text shows its first lines at once; the rest waits for the
    // first paint. The first piece stops before a line end, so that every
    // line in the document is whole while the rest waits.
    m_pending.clear();
    m_pendingFrom = 0;
    m_fillProgress = nullptr;
    qsizetype first = text.size();
    if (text.size() > FilledLater) {
        // The search starts one piece in, so the first part is at least FillPiece characters long.
        // If no line end follows, the text goes in whole.
        first = text.indexOf(QChar(u'\n'), FillPiece);
        if (first < 0)
            first = text.size();
    }
    // Keeps OnContentsChange from working on the index, which still describes the former text
    // until the Reset below.
    m_loading = true;
    m_document->setPlainText(first < text.size() ? text.left(first) : text);
    m_document->clearUndoRedoStacks();
    m_document->setModified(false);
    m_undoCodes.clear();
    m_redoCodes.clear();
    m_loading = false;
    // The index gets the lengths of all lines at once, those still waiting included, so it can be
    // ahead of the document's block count until FinishLoading has run.
    m_index.Reset(std::move(lengths));
    if (first < text.size()) {
        m_pending = std::move(text);
        // The waiting part begins with the line end at this place, so inserting it opens a new
        // line behind the last one shown.
        m_pendingFrom = first;
        m_fillProgress = ProgressSink();
    } else if (m_index.GetLineCount() != m_document->blockCount()) {
        // The document also breaks lines at characters such as U+2029. Then the lengths by file
        // line don't fit its blocks and are measured again.
        RebuildIndex();
    }
    for (CCrystalEditView* view : m_views)
        view->OnReadOnlyChanged();
    emit TextReplaced();
    emit TextChanged();
}

// Inserts the waiting part of a large text, then tells the views and listeners as SetLines does.
// It returns at once when nothing waits, so the editing methods can call it every time.
void CCrystalTextBuffer::FinishLoading()
{
    if (!IsFilling())
        return;
    // Taken out first: whatever the insertion sets off sees a whole text.
    const QString text = std::exchange(m_pending, QString());
    qsizetype from = std::exchange(m_pendingFrom, 0);
    const LoadProgress progress = std::exchange(m_fillProgress, nullptr);
    m_loading = true;
    const bool undo = m_document->isUndoRedoEnabled();
    // The fill must not become a step that the user can undo.
    m_document->setUndoRedoEnabled(false);
    QTextCursor cursor(m_document);
    cursor.movePosition(QTextCursor::End);
    // One edit block around all pieces makes the document report a single change when it closes,
    // which has to happen while m_loading is still set.
    cursor.beginEditBlock();
    while (from < text.size()) {
        // Each piece starts at a line end and stops before one.
        const qsizetype lineEnd = text.indexOf(QChar(u'\n'), std::min(text.size(), from + FillPiece));
        const qsizetype to = lineEnd < 0 ? text.size() : lineEnd;
        cursor.insertText(text.sliced(from, to - from));
        from = to;
        // Percent of the characters inserted, counting the part shown at first: 1,500,000 of
        // 3,000,000 gives 50.
        if (progress)
            progress(static_cast<int>(from * 100 / text.size()));
    }
    cursor.endEditBlock();
    m_document->setUndoRedoEnabled(undo);
    m_document->setModified(false);
    m_loading = false;
    if (m_index.GetLineCount() != m_document->blockCount())
        RebuildIndex();
    for (CCrystalEditView* view : m_views)
        view->OnReadOnlyChanged();
    emit TextReplaced();
    emit TextChanged();
}

// Puts the fill off to the next turn of the event loop. The flag keeps it to one timer at a time,
// and if FinishLoading has run by then, the timer's call finds nothing to do.
void CCrystalTextBuffer::FinishLoadingSoon()
{
    if (!IsFilling() || m_fillScheduled)
        return;
    m_fillScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_fillScheduled = false;
        FinishLoading();
    });
}

void CCrystalTextBuffer::InitNew(LineEndStyle style)
{
    m_style = style;
    m_readOnly = false;
    m_firstInvalidLine = -1;
    // An empty text is one empty line, not zero lines.
    SetLines({std::string()});
}

// The file is read into a local first, so a failed load leaves the buffer as it was.
bool CCrystalTextBuffer::LoadFromFile(const std::string& path, std::string& error)
{
    LoadedText loaded;
    if (!LoadTextFile(path, loaded, error))
        return false;
    m_style = loaded.style;
    // Has to come before SetLines, which uses it to decide which byte counts can be taken as
    // lengths.
    m_firstInvalidLine = loaded.firstInvalidLine;
    SetLines(loaded.lines);
    SetReadOnly(loaded.readOnly);
    // The document's flag was reset while m_loading was set, so its handler passed nothing on;
    // this call does.
    SetModified(false);
    return true;
}

// Unlike SetLines, this puts the text in as an edit of the document, in one undo group with code
// 0. The lengths already measured by EditorText then become the index.
void CCrystalTextBuffer::ReplaceAllLines(const std::vector<std::string>& lines)
{
    std::vector<int> lengths;
    const QString text = EditorText(lines, lengths);
    BeginUndoGroup(0);
    QTextCursor cursor(m_document);
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    FlushUndoGroup();
    m_index.Reset(std::move(lengths));
}

// Takes the file's text as an undoable edit, along with its line-end style and read-only state. A
// failed read changes nothing.
bool CCrystalTextBuffer::ReloadFromFile(const std::string& path, std::string& error)
{
    LoadedText loaded;
    if (!LoadTextFile(path, loaded, error))
        return false;
    FinishLoading();
    m_style = loaded.style;
    m_firstInvalidLine = loaded.firstInvalidLine;
    ReplaceAllLines(loaded.lines);
    SetReadOnly(loaded.readOnly);
    // The replacement marked the document as modified, although it now matches the file.
    m_document->setModified(false);
    SetModified(false);
    return true;
}

// Takes only the text of the file: the line-end style, the read-only state and the modified mark
// of the edit stay, so the result counts as a change still to be saved.
bool CCrystalTextBuffer::ReplaceFromFile(const std::string& path, std::string& error)
{
    LoadedText loaded;
    if (!LoadTextFile(path, loaded, error))
        return false;
    if (loaded.firstInvalidLine >= 0) {
        error = "not UTF-8 text from line " + std::to_string(loaded.firstInvalidLine + 1) + " on";
        return false;
    }
    FinishLoading();
    ReplaceAllLines(loaded.lines);
    return true;
}

std::vector<std::string> CCrystalTextBuffer::FileLines() const
{
    Complete();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(GetLineCount()));
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        lines.push_back(FileLine(block.text()));
    return lines;
}

void CCrystalTextBuffer::SaveToFile(const std::string& path, bool clearModified)
{
    // The modified flag is cleared only after this call returns; if it throws, the text still
    // counts as modified.
    SaveFileSafely(path, JoinLines(FileLines(), m_style));
    if (clearModified)
        m_document->setModified(false);
}

void CCrystalTextBuffer::FreeAll()
{
    m_readOnly = false;
    m_firstInvalidLine = -1;
    SetLines({std::string()});
}

int CCrystalTextBuffer::GetLineCount() const
{
    Complete();
    return m_document->blockCount();
}

QString CCrystalTextBuffer::GetLine(int line) const
{
    // A line already in the document is answered without waiting for the rest of a large text.
    // This works because the first piece ends at a whole line.
    if (line >= m_document->blockCount())
        Complete();
    return m_document->findBlockByNumber(line).text();
}

int CCrystalTextBuffer::GetLineLength(int line) const
{
    if (line >= m_document->blockCount())
        Complete();
    // A block's length counts its separator too. The result is in UTF-16 units, not bytes.
    return m_document->findBlockByNumber(line).length() - 1;
}

namespace {

// Appends lines of the document in UTF-8 joined by CR LF: the paragraph
// separators become CR LF and the stand-ins their bytes again.
void AppendParserText(std::string& text, QStringView piece)
{
    const bool strays = piece.contains(QChar(StrayCr)) || piece.contains(QChar(StrayLf));
    const QByteArray raw = piece.toUtf8();
    const char* at = raw.constData();
    const char* const end = at + raw.size();
    const char* copied = at;
    // The three characters are three bytes each; the separator leads with
    // 0xE2, the stand-ins with 0xEE.
    while (at + 2 < end) {
        if (!strays) {
            // The last two bytes are left out of the search, so that the three-byte comparisons
            // below stay inside the data.
            at = static_cast<const char*>(std::memchr(at, '\xE2', static_cast<std::size_t>(end - 2 - at)));
            if (!at)
                break;
        }
        const char* replacement = nullptr;
        // These are the UTF-8 forms of U+2029, U+E00D and U+E00A; the last two have to agree with
        // StrayCr and StrayLf.
        if (std::memcmp(at, "\xE2\x80\xA9", 3) == 0)
            replacement = "\r\n";
        else if (strays && std::memcmp(at, "\xEE\x80\x8D", 3) == 0)
            replacement = "\r";
        else if (strays && std::memcmp(at, "\xEE\x80\x8A", 3) == 0)
            replacement = "\n";
        if (!replacement) {
            // Another character with the same lead byte, such as "€" (E2 82 AC), is stepped over.
            // Its following bytes lie between 0x80 and 0xBF, so a match can't begin inside it.
            ++at;
            continue;
        }
        // Copies the untouched bytes since the last replacement in one go; "a", U+2029, "b"
        // becomes "a\r\nb".
        text.append(copied, at);
        text += replacement;
        at += 3;
        copied = at;
    }
    text.append(copied, end);
}

}  // namespace

std::string CCrystalTextBuffer::GetText() const { return ParserText(GetRawText(), m_index.TextLength()); }

QString CCrystalTextBuffer::GetRawText() const
{
    Complete();
    ++m_wholeTextReads;
    // The raw text keeps U+2029 between the blocks, which is what ParserText looks for.
    return m_document->toRawText();
}

std::string CCrystalTextBuffer::ParserText(const QString& whole, std::int64_t bytes)
{
    // Converted a piece of whole lines at a time: the whole UTF-8 conversion
    // beside the text would cost three bytes for each character more at
    // every parse.
    std::string text;
    // The byte count only sizes the reservation; the text may still grow past it.
    text.reserve(static_cast<std::size_t>(std::max<std::int64_t>(bytes, whole.size())));
    for (qsizetype from = 0; from < whole.size();) {
        // A piece ends after a separator, so that no character is split.
        const qsizetype separator = whole.indexOf(QChar::ParagraphSeparator, std::min(whole.size(), from + FillPiece));
        const qsizetype to = separator < 0 ? whole.size() : separator + 1;
        AppendParserText(text, QStringView(whole).sliced(from, to - from));
        from = to;
    }
    return text;
}

std::string CCrystalTextBuffer::GetParserLine(int line) const
{
    std::string bytes;
    AppendParserText(bytes, GetLine(line));
    return bytes;
}

QString CCrystalTextBuffer::GetTextRange(TextPoint start, TextPoint end) const
{
    QString text;
    for (int line = start.line; line <= end.line && line < GetLineCount(); ++line) {
        const QString whole = GetLine(line);
        const int from = line == start.line ? start.column : 0;
        const int to = line == end.line ? std::min<int>(end.column, whole.size()) : whole.size();
        if (line > start.line)
            text += QStringLiteral("\r\n");
        text += whole.mid(from, std::max(0, to - from));
    }
    return text;
}

void CCrystalTextBuffer::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (CCrystalEditView* view : m_views)
        view->OnReadOnlyChanged();
}

namespace {

// Clamps both parts, so a line past the end means the last line and a column past the end means
// the end of its line.
QTextCursor CursorAt(QTextDocument* document, TextPoint at)
{
    const QTextBlock block = document->findBlockByNumber(std::clamp(at.line, 0, document->blockCount() - 1));
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + std::clamp(at.column, 0, block.length() - 1));
    return cursor;
}

}  // namespace

// Answers false, with the text unchanged, when the buffer is read-only. The waiting text is filled
// in first, so that the position is looked up among all lines.
bool CCrystalTextBuffer::InsertText(TextPoint at, const QString& text, int actionCode, TextPoint* end)
{
    FinishLoading();
    if (m_readOnly)
        return false;
    // Set before the edit, because the document can report a new undo step, and have its code
    // taken, while insertText runs.
    m_actionCode = actionCode;
    QTextCursor cursor = CursorAt(m_document, at);
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cursor.insertText(plain);
    m_actionCode = 0;
    if (end)
        *end = {cursor.positionInBlock(), cursor.blockNumber()};
    return true;
}

bool CCrystalTextBuffer::DeleteText(TextPoint start, TextPoint end, int actionCode)
{
    FinishLoading();
    if (m_readOnly)
        return false;
    m_actionCode = actionCode;
    QTextCursor cursor = CursorAt(m_document, start);
    // Keeping the anchor at the start selects the range up to the end; both points are clamped by
    // CursorAt.
    cursor.setPosition(CursorAt(m_document, end).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_actionCode = 0;
    return true;
}

// Replaces a range by a long UTF-8 text piece by piece, calling step with the percentage done
// after each piece. All pieces form one undo step. False means read-only or stopped by step; after
// a stop, the pieces inserted so far stay in the text.
bool CCrystalTextBuffer::ReplaceTextInSteps(TextPoint start, TextPoint end, std::string_view text, int actionCode,
                                            const Step& step)
{
    FinishLoading();
    if (m_readOnly)
        return false;
    std::vector<QWidget*> held;
    for (CCrystalEditView* view : m_views)
        if (QWidget* viewport = view->GetEditor()->viewport(); viewport->updatesEnabled()) {
            // Only viewports that were enabled are held, so that one switched off elsewhere isn't
            // switched on at the end.
            viewport->setUpdatesEnabled(false);
            held.emplace_back(viewport);
        }
    bool done = true;
    std::size_t codes = 0;
    TextPoint at = start;
    // The loop runs once even for an empty text, which makes the call a plain deletion reported as
    // 100 percent.
    for (std::size_t from = 0;;) {
        // A piece ends behind a line end, so that no character or CR LF is split.
        const std::size_t lineEnd = text.find('\n', std::min(text.size(), from + static_cast<std::size_t>(FillPiece)));
        const std::size_t to = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        if (from == 0) {
            // The old range goes in the same group as the first piece, so a single undo brings it
            // back.
            BeginUndoGroup(actionCode);
            if (start != end)
                DeleteText(start, end, actionCode);
        } else if (m_groupDepth++ == 0) {
            // The later pieces join the first one's undo step.
            m_groupCode = actionCode;
            QTextCursor(m_document).joinPreviousEditBlock();
        }
        // Each piece goes in where the last one ended: the position is passed by value and then
        // overwritten with the new end.
        InsertText(at, QString::fromUtf8(text.data() + from, static_cast<qsizetype>(to - from)), actionCode, &at);
        FlushUndoGroup();
        // A joined edit tells its step again: it stays one.
        if (from == 0)
            codes = m_undoCodes.size();
        else
            m_undoCodes.resize(codes);
        from = to;
        if (step && !step(text.empty() ? 100 : static_cast<int>(from * 100 / text.size()))) {
            done = false;
            break;
        }
        if (from >= text.size())
            break;
    }
    for (QWidget* viewport : held)
        viewport->setUpdatesEnabled(true);
    return done;
}

// Groups nest, and only the outermost opens an edit block and sets the code: after codes 5 and
// then 7, m_groupCode stays 5. Each call needs its own FlushUndoGroup.
void CCrystalTextBuffer::BeginUndoGroup(int actionCode)
{
    FinishLoading();
    if (m_groupDepth++ == 0) {
        m_groupCode = actionCode;
        QTextCursor(m_document).beginEditBlock();
    }
}

void CCrystalTextBuffer::FlushUndoGroup()
{
    // The edit block closes before the depth falls and the code is reset, because the step is
    // recorded during this call. The block belongs to the document, so another cursor may end it
    // than the one that began it.
    if (m_groupDepth == 1)
        QTextCursor(m_document).endEditBlock();  // records the step under the group's code
    // A call without an open group does nothing.
    if (m_groupDepth > 0 && --m_groupDepth == 0)
        m_groupCode = 0;
}

bool CCrystalTextBuffer::CanUndo() const { return m_document->isUndoAvailable(); }
bool CCrystalTextBuffer::CanRedo() const { return m_document->isRedoAvailable(); }

// Answers -1 when there is nothing to undo.
int CCrystalTextBuffer::GetUndoActionCode() const
{
    return CanUndo() && !m_undoCodes.empty() ? m_undoCodes.back() : -1;
}

bool CCrystalTextBuffer::Undo()
{
    if (!CanUndo())
        return false;
    m_document->undo();
    // The code follows its step to the redo side, so that Redo can bring both back.
    if (!m_undoCodes.empty()) {
        m_redoCodes.push_back(m_undoCodes.back());
        m_undoCodes.pop_back();
    }
    return true;
}

// Takes back the last step for good: the redo steps and their codes are dropped together.
void CCrystalTextBuffer::UndoAndForget()
{
    if (!Undo())
        return;
    m_document->clearUndoRedoStacks(QTextDocument::RedoStack);
    m_redoCodes.clear();
}

bool CCrystalTextBuffer::Redo()
{
    if (!CanRedo())
        return false;
    m_document->redo();
    if (!m_redoCodes.empty()) {
        m_undoCodes.push_back(m_redoCodes.back());
        m_redoCodes.pop_back();
    }
    return true;
}

// Measures every block again, at a cost that grows with the whole text; it serves when the lengths
// can't be matched to the blocks.
void CCrystalTextBuffer::RebuildIndex()
{
    std::vector<int> lengths;
    lengths.reserve(static_cast<std::size_t>(m_document->blockCount()));
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        lengths.push_back(Utf8Length(block.text()));
    m_index.Reset(std::move(lengths));
}

void CCrystalTextBuffer::OnContentsChange(int position, int, int added)
{
    if (m_loading)
        return;
    const QTextBlock first = m_document->findBlock(position);
    // The end of the change can lie past the last block, which then counts as the last line
    // touched.
    QTextBlock last = m_document->findBlock(position + added);
    if (!last.isValid())
        last = m_document->lastBlock();
    const int firstLine = first.blockNumber();
    const int newLines = last.blockNumber() - firstLine + 1;
    // The lines replaced follow from the change in the total. Splitting a line of ten: two new
    // lines, 11 blocks against 10 indexed, so 2 - 1 = 1 old line. Joining two of ten: 1 - (9 - 10)
    // = 2 old lines.
    const int oldLines = newLines - (m_document->blockCount() - m_index.GetLineCount());
    // While the text fills in, the index already holds the lines still to
    // come, so the lines replaced are not told from it.
    bool told = !IsFilling();
    if (!first.isValid() || oldLines < 0 || firstLine + oldLines > m_index.GetLineCount()) {
        RebuildIndex();
        // The old line numbers couldn't be worked out, so listeners are told of a whole new text
        // instead of a range.
        told = false;
    } else if (oldLines == 1 && newLines == 1) {
        // Typing within one line takes this path, which measures that line alone.
        m_index.SetLineLength(firstLine, Utf8Length(first.text()));
    } else {
        std::vector<int> lengths;
        for (QTextBlock block = first; block.isValid() && block.blockNumber() <= last.blockNumber(); block = block.next())
            lengths.push_back(Utf8Length(block.text()));
        m_index.ReplaceLines(firstLine, oldLines, lengths);
    }
    if (told)
        emit LinesReplaced(firstLine, oldLines, newLines);
    else
        emit TextReplaced();
    emit TextChanged();
}

std::int64_t CCrystalTextBuffer::PositionToOffset(TextPoint position) const
{
    const int line = std::clamp(position.line, 0, GetLineCount() - 1);
    // A line past the end has no text to measure a column in, so the index alone answers.
    if (position.line > line)
        return m_index.LineStart(position.line);
    // The column counts UTF-16 units and is turned into bytes on its line: column 1 of "éa" is
    // byte 2.
    return m_index.LineStart(line) + ByteColumnOfColumn(View16(GetLine(line)), position.column);
}

TextPoint CCrystalTextBuffer::OffsetToPosition(std::int64_t offset) const
{
    const ByteLocation at = m_index.Locate(offset);
    return {ColumnOfByteColumn(View16(GetLine(at.line)), at.byteColumn), at.line};
}

bool CCrystalTextBuffer::IsLarge() const
{
    // Counts the characters still waiting too, so the answer is the same before and after the fill
    // and doesn't set it off.
    return m_document->characterCount() + (m_pending.size() - m_pendingFrom) > LargeText;
}

void CCrystalTextBuffer::AddView(CCrystalEditView* view)
{
    m_views.push_back(view);
    // The first editor set on the document laid every line out for its
    // width, which gives each line a layout object for as long as the line
    // lives. A new document layout frees them; lines are laid out again as
    // they are shown, and none is coloured yet.
    if (m_views.size() == 1)
        m_document->setDocumentLayout(new CLineLayout(m_document));
    // The colouring of a large text starts with the first paint of a view,
    // which it would otherwise hold up by a pass over every line.
    if (!m_highlighter && !IsLarge())
        m_highlighter = CCrystalEditView::CreateHighlighter(*this, view);
}

void CCrystalTextBuffer::RemoveView(CCrystalEditView* view)
{
    // The view leaves the list first, so that the front view below can't be the one being removed.
    m_views.erase(std::remove(m_views.begin(), m_views.end(), view), m_views.end());
    // The highlighter is tied to one view; when that view goes, a new one is made for the first
    // view left, or none if no view remains.
    if (m_highlighter && CCrystalEditView::HighlighterView(m_highlighter) == view) {
        CCrystalEditView::DeleteHighlighter(m_highlighter);
        m_highlighter = m_views.empty() ? nullptr : CCrystalEditView::CreateHighlighter(*this, m_views.front());
    }
}

}  // namespace editkit
