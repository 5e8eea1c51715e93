/*
 * Edits a text buffer in a plain-text widget, with line colouring, an overlay, find and replace,
 * and the edit commands. AttachToBuffer puts the buffer's document into the editor, so views of
 * one buffer share its text and its one CLineColourer. An edit makes the colourer compute line
 * states at once and mark those lines as pending; a paint first colours the pending lines on
 * screen, then draws the text, then the overlay. The buffer may still be loading, so work that
 * needs the whole text calls FinishLoading first. A derived view takes part through ParseLine and
 * DrawSingleLine.
 */
#include "platform/editkit/CrystalEditView.h"

#include "platform/StandardCommands.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace editkit {

// The editing widget; it reports paint, focus and tool-tip events to its view.
class CEditWidget : public QPlainTextEdit {
public:
    // The view is the parent, so this widget is deleted by QWidget's destructor, after the view's
    // own destructor has run.
    explicit CEditWidget(CCrystalEditView& view) : QPlainTextEdit(&view), m_view(view) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        m_view.ColourPendingLines();
        QPlainTextEdit::paintEvent(event);
        QPainter painter(viewport());
        m_view.PaintOverlay(painter);
        // The first lines of a large file are on screen: the rest goes in now.
        if (CCrystalTextBuffer* buffer = m_view.GetTextBuffer())
            buffer->FinishLoadingSoon();
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusInEvent(event);
        if (!m_viewGone)
            m_view.OnSetFocus();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QPlainTextEdit::focusOutEvent(event);
        if (!m_viewGone)
            m_view.OnKillFocus();
    }
    // Undo and Redo keys go through the view's commands, so that what the
    // view does with them (and the buffer's record of action codes) is the
    // same as from a menu.
    void keyPressEvent(QKeyEvent* event) override
    {
        // Keys such as Ctrl+End or Select All mean the whole text.
        if (CCrystalTextBuffer* buffer = m_viewGone ? nullptr : m_view.GetTextBuffer())
            buffer->FinishLoading();
        const bool undo = event->matches(QKeySequence::Undo);
        // Both redo keys users bring from other editors, whatever the
        // platform's own binding.
        const QKeyCombination keys = event->keyCombination();
        const bool redo = event->matches(QKeySequence::Redo) || keys == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
                          keys == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
        // The key is used up here, so the base never runs an undo of its own. In a read-only text
        // nothing happens; when ExecuteCommand returns false, the buffer is called directly.
        if (!m_viewGone && (undo || redo)) {
            event->accept();
            if (isReadOnly() || m_view.ExecuteCommand(undo ? platform::cmd::EditUndo : platform::cmd::EditRedo))
                return;
            if (CCrystalTextBuffer* buffer = m_view.GetTextBuffer())
                undo ? buffer->Undo() : buffer->Redo();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }
    // Without wrapping a new width changes no line, yet the base lays the
    // whole text out again, which gives every line a layout of a few
    // hundred bytes to keep: the width change is left out.
    void resizeEvent(QResizeEvent* event) override
    {
        if (lineWrapMode() != NoWrap) {
            QPlainTextEdit::resizeEvent(event);
            return;
        }
        // The old size passed on has the new width and the old height: going from 800 by 600 to
        // 1000 by 700 reads as 1000 by 600 to 1000 by 700, so the base still handles the new
        // height.
        QResizeEvent sameWidth(event->size(), QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    }
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QString text = m_view.GetToolTipText(help->pos());
            if (text.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), text.left(1023), viewport());
            return true;
        }
        return QPlainTextEdit::viewportEvent(event);
    }

private:
    friend class CCrystalEditView;
    CCrystalEditView& m_view;
    // Set once the view's destructor ran: the focus leaving this widget as
    // it is torn down must not reach the half-destroyed view.
    bool m_viewGone = false;
};

namespace {

// Line states keep 30 bits; the next marks a line whose colours wait until
// it is shown, so that opening or recolouring a large text only computes
// states for the lines off screen.
constexpr int StateMask = 0x3FFFFFFF;
// This is bit 30, above the state bits and below the sign bit: a stored value is never negative
// and cannot be mistaken for Qt's -1 of a block whose state was never set. State 5 with its
// colours waiting is stored as 0x40000005.
constexpr int PendingColours = 0x40000000;

// The window system shows a title with the program's name after it, in a
// bold face larger than the box's own, beside the icon and three buttons.
// The box's label is widened so that none of that is cut: the box's layout
// sets its size from its contents.
void FitWholeTitle(QInputDialog& box)
{
    QString title = box.windowTitle();
    const QString program = QGuiApplication::applicationDisplayName();
    if (!program.isEmpty() && !title.endsWith(program))
        title += QString::fromUtf8(" \u2014 ") + program;
    QFont font = box.font();
    font.setBold(true);
    // pointSizeF is -1 for a font sized in pixels, which is enlarged in whole pixels instead: 12 *
    // 5 / 4 = 15.
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.25);
    else
        font.setPixelSize(font.pixelSize() * 5 / 4);
    const QStyle* style = box.style();
    const int furniture = 4 * style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    const int margins = style->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, &box) +
                        style->pixelMetric(QStyle::PM_LayoutRightMargin, nullptr, &box);
    // The layout adds its margins around the label, so they are taken off here: a title of 200
    // pixels, a title bar of 30 and margins of 9 each give 200 + 120 - 18 = 302, and a box of 320.
    if (auto* label = box.findChild<QLabel*>())
        label->setMinimumWidth(QFontMetrics(font).horizontalAdvance(title) + furniture - margins);
}

}  // namespace

// Keeps each line's colouring state in its block and its colours in its
// layout. Qt's syntax highlighter would make a layout for every line it
// passes, a few hundred bytes each; here only coloured lines get one, and
// lines off screen only carry the state for the line after them.
class CLineColourer : public QObject {
public:
    // The document is the parent, so the colourer goes with it, and the connection and the timer
    // call end with the colourer.
    CLineColourer(QTextDocument* document, CCrystalEditView* view) : QObject(document), m_document(document), m_view(view)
    {
        connect(document, &QTextDocument::contentsChange, this, [this](int position, int, int added) {
            const QTextBlock first = m_document->findBlock(position);
            QTextBlock last = m_document->findBlock(position + added);
            // The reported range can reach past the last character, where findBlock gives an
            // invalid block.
            if (!last.isValid())
                last = m_document->lastBlock();
            Pass(first, last, false);
        });
        // At the next turn of the loop, so that it does not hold up a first paint.
        QTimer::singleShot(0, this, [this] { RecolourAll(); });
    }
    CCrystalEditView* View() const { return m_view; }

    // Marks each line as pending even where its state stays the same, since colours can change
    // without the state.
    void RecolourAll() { Pass(m_document->begin(), m_document->lastBlock(), true); }

    // Colours the line now; the lines after it follow when its state changed.
    void Colour(QTextBlock block)
    {
        const int old = block.userState();
        CColourBlocks blocks;
        const std::uint32_t next = m_view->ParseLine(StateBefore(block), block.blockNumber(), &blocks) & StateMask;
        const std::vector<ColourBlock>& list = blocks.Blocks();
        const int size = block.length() - 1;
        QList<QTextLayout::FormatRange> ranges;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // A run ends where the next block starts, the last one at the line end: blocks at 0
            // and 4 in a line of 10 characters cover 0 to 4 and 4 to 10. Of two blocks at one
            // position the first is empty and left out.
            const int end = i + 1 < list.size() ? list[i + 1].position : size;
            if (end > list[i].position) {
                QTextLayout::FormatRange range;
                range.start = list[i].position;
                range.length = end - list[i].position;
                range.format.setForeground(m_view->GetColor(list[i].colour));
                ranges.append(range);
            }
        }
        // Stored without PendingColours, so the next paint does not colour the line again.
        block.setUserState(static_cast<int>(next));
        QTextLayout* layout = block.layout();
        // Unchanged formats are left alone; marking the line dirty on each call would lay it out
        // and paint it again for nothing.
        if (layout->formats() != ranges) {
            layout->setFormats(ranges);
            m_document->markContentsDirty(block.position(), block.length());
        }
        // The old value may carry the pending bit, so it is masked before the comparison. The line
        // given as last lies before the first one, so no line is in range and the pass stops at
        // the first line whose stored state already fits.
        if (old == -1 || static_cast<int>(next) != (old & StateMask))
            Pass(block.next(), block, false);
    }

private:
    static std::uint32_t StateBefore(const QTextBlock& block)
    {
        // The first line, and a line after one never coloured, starts from state 0; the pending
        // bit is no part of the state.
        const int previous = block.previous().isValid() ? block.previous().userState() : -1;
        return static_cast<std::uint32_t>(previous < 0 ? 0 : previous & StateMask);
    }

    // States from the first line through the last, then on until a line's
    // state is what it was; the lines passed wait for their colours until
    // they are shown.
    void Pass(QTextBlock block, const QTextBlock& last, bool force)
    {
        if (!block.isValid())
            return;
        std::uint32_t state = StateBefore(block);
        bool inRange = last.isValid() && last.blockNumber() >= block.blockNumber();
        for (; block.isValid(); block = block.next()) {
            const int old = block.userState();
            const std::uint32_t next = m_view->ParseLine(state, block.blockNumber(), nullptr) & StateMask;
            // A line never coloured (-1) reads as state 0 with its colours
            // left for later.
            if (!inRange && !force && (old == -1 ? next == 0 : static_cast<int>(next) == (old & StateMask)))
                break;
            block.setUserState(static_cast<int>(next) | PendingColours);
            state = next;
            if (inRange && block == last)
                inRange = false;
        }
        // Pending lines get their colours only in a paint, so each view of the buffer is asked for
        // one, not just the view that parses.
        if (CCrystalTextBuffer* buffer = m_view->GetTextBuffer())
            for (const CCrystalEditView* view : buffer->GetViews())
                view->GetEditor()->viewport()->update();
    }

    QTextDocument* m_document;
    CCrystalEditView* m_view;
};

CCrystalEditView::CCrystalEditView(QWidget* parent) : platform::CView(parent), m_editor(new CEditWidget(*this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_editor);
    setFocusProxy(m_editor);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    SetTabSize(m_tabSize);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, [this] { OnCaretMoved(); });
    InstallEditCommands();
}

// Pairs each command with an update handler that enables or disables it. The update calls name
// CCommandTarget because this class's own OnUpdate hides that one. Conditions that go on to use
// m_buffer test writable first, so a missing buffer ends them before it is used.
void CCrystalEditView::InstallEditCommands()
{
    namespace cmd = platform::cmd;
    const auto writable = [this] { return m_buffer && !m_buffer->GetReadOnly(); };
    const auto selection = [this] { return m_editor->textCursor().hasSelection(); };
    OnCommand(cmd::EditCut, [this] { m_editor->cut(); });
    CCommandTarget::OnUpdate(cmd::EditCut, [=](platform::CmdUI& ui) { ui.Enable(writable() && selection()); });
    OnCommand(cmd::EditCopy, [this] { m_editor->copy(); });
    CCommandTarget::OnUpdate(cmd::EditCopy, [=](platform::CmdUI& ui) { ui.Enable(selection()); });
    OnCommand(cmd::EditPaste, [this] { m_editor->paste(); });
    CCommandTarget::OnUpdate(cmd::EditPaste, [=, this](platform::CmdUI& ui) { ui.Enable(writable() && m_editor->canPaste()); });
    OnCommand(cmd::EditSelectAll, [this] {
        if (m_buffer)
            m_buffer->FinishLoading();
        m_editor->selectAll();
    });
    CCommandTarget::OnUpdate(cmd::EditSelectAll, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(cmd::EditUndo, [this] { UndoLastAction(); });
    CCommandTarget::OnUpdate(cmd::EditUndo, [=, this](platform::CmdUI& ui) { ui.Enable(writable() && m_buffer->CanUndo()); });
    OnCommand(cmd::EditRedo, [this] {
        if (m_buffer)
            m_buffer->Redo();
    });
    CCommandTarget::OnUpdate(cmd::EditRedo, [=, this](platform::CmdUI& ui) { ui.Enable(writable() && m_buffer->CanRedo()); });

    const auto always = [](platform::CmdUI& ui) { ui.Enable(true); };
    OnCommand(cmd::EditFind, [this] { ShowFindDialog(false); });
    CCommandTarget::OnUpdate(cmd::EditFind, always);
    OnCommand(cmd::EditRepeat, [this] {
        if (s_lastFind.what.isEmpty())
            ShowFindDialog(false);
        else
            FindNext(s_lastFind);
    });
    CCommandTarget::OnUpdate(cmd::EditRepeat, always);
    OnCommand(cmd::EditReplace, [this] { ShowFindDialog(true); });
    CCommandTarget::OnUpdate(cmd::EditReplace, [=](platform::CmdUI& ui) { ui.Enable(writable()); });
    OnCommand(GoToLineCommand, [this] {
        auto* ask = new QInputDialog(this);
        ask->setAttribute(Qt::WA_DeleteOnClose);
        ask->setWindowTitle(tr("Go to Line"));
        ask->setLabelText(tr("&Line number:"));
        ask->setInputMode(QInputDialog::IntInput);
        ask->setIntRange(1, std::max(1, m_buffer ? m_buffer->GetLineCount() : m_editor->document()->blockCount()));
        ask->setIntValue(GetCursorPos().line + 1);
        FitWholeTitle(*ask);
        connect(ask, &QInputDialog::intValueSelected, this, [this](int line) { GoToLine(line); });
        ask->open();
    });
    CCommandTarget::OnUpdate(GoToLineCommand, always);
}

// Static, so a search started in one view can be repeated in another.
FindOptions CCrystalEditView::s_lastFind;

// Searches from the current selection and selects the match; without one it shows a message and
// returns false. The options are kept before the search, so EditRepeat repeats even a search that
// found nothing.
bool CCrystalEditView::FindNext(const FindOptions& options)
{
    s_lastFind = options;
    if (m_buffer)
        m_buffer->FinishLoading();
    const QTextCursor found = FindMatch(*m_editor->document(), m_editor->textCursor(), options);
    if (found.isNull()) {
        std::string text = "Cannot find the string '{}'.";
        utils::FormatPlaceholder(text, options.what.toStdString());
        utils::ShowMessage(text, utils::MessageStyle::IconInformation);
        return false;
    }
    m_editor->setTextCursor(found);
    m_editor->ensureCursorVisible();
    return true;
}

bool CCrystalEditView::ReplaceCurrent(const FindOptions& options, const QString& with)
{
    if (!m_buffer || m_buffer->GetReadOnly())
        return false;
    QTextCursor selection = m_editor->textCursor();
    // Only a selection that is itself a match is replaced, so a first call may just find the place
    // and the next one replace it. The result tells whether FindNext found another match.
    if (IsMatch(selection, options)) {
        selection.insertText(with);
        m_editor->setTextCursor(selection);
    }
    return FindNext(options);
}

// Replaces from the start of the text to its end, wherever the caret is, and returns the count;
// that is 0 for a missing buffer, a read-only text or an empty search text. The edits stand
// between one BeginUndoGroup and FlushUndoGroup.
int CCrystalEditView::ReplaceAll(const FindOptions& options, const QString& with)
{
    s_lastFind = options;
    if (m_buffer)
        m_buffer->FinishLoading();
    if (!m_buffer || m_buffer->GetReadOnly() || options.what.isEmpty())
        return 0;
    QTextDocument* document = m_editor->document();
    int count = 0;
    m_buffer->BeginUndoGroup(0);
    QTextCursor at(document);
    for (;;) {
        QTextCursor found = document->find(options.what, at,
                                           (options.matchCase ? QTextDocument::FindCaseSensitively : QTextDocument::FindFlags()) |
                                               (options.wholeWord ? QTextDocument::FindWholeWords : QTextDocument::FindFlags()));
        if (found.isNull())
            break;
        found.insertText(with);
        // The search goes on behind the inserted text, not inside it: replacing a with aa in aba
        // makes 2 replacements and ends with aabaa, where a search from the same place would never
        // finish.
        at = found;
        ++count;
    }
    m_buffer->FlushUndoGroup();
    return count;
}

void CCrystalEditView::ShowFindDialog(bool replace)
{
    // A dialog is built for either Find or Replace, so one of the other kind is closed. Clearing
    // the pointer at once makes the next test build a new dialog while the old one still waits for
    // its deletion.
    if (m_findDialog && m_findDialog->IsReplace() != replace) {
        m_findDialog->close();
        m_findDialog = nullptr;  // deleted on close, later
    }
    if (!m_findDialog) {
        m_findDialog = new CFindDialog(this, replace);
        m_findDialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_findDialog, &CFindDialog::findNext, this, [this] { FindNext(m_findDialog->Options()); });
        connect(m_findDialog, &CFindDialog::replaceOne, this,
                [this] { ReplaceCurrent(m_findDialog->Options(), m_findDialog->ReplaceWith()); });
        connect(m_findDialog, &CFindDialog::replaceAll, this,
                [this] { ReplaceAll(m_findDialog->Options(), m_findDialog->ReplaceWith()); });
    }
    FindOptions options = s_lastFind;
    const QString selected = m_editor->textCursor().selectedText();
    // A selection within one line is what the user means to look for.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        options.what = selected;
    m_findDialog->SetOptions(options);
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

// Takes a line counted from 1 and keeps it inside the text: 500 in a text of 120 lines goes to
// block 119, and 0 goes to block 0. Loading is finished first, or the limit would be that of the
// part loaded so far.
void CCrystalEditView::GoToLine(int line)
{
    if (m_buffer)
        m_buffer->FinishLoading();
    SetCursorPos({0, std::clamp(line - 1, 0, m_editor->document()->blockCount() - 1)});
    m_editor->ensureCursorVisible();
    m_editor->setFocus();
}

CCrystalEditView::~CCrystalEditView()
{
    m_editor->m_viewGone = true;
    if (m_buffer) {
        // The document outlives this widget; keep it from our editor's teardown.
        m_editor->setDocument(nullptr);
        m_buffer->RemoveView(this);
    }
}

QPlainTextEdit* CCrystalEditView::GetEditor() const { return m_editor; }

void CCrystalEditView::AttachToBuffer()
{
    // Attaches once: a second pass would register the view and connect the signal again.
    if (m_buffer)
        return;
    m_buffer = LocateTextBuffer();
    if (!m_buffer)
        return;
    m_editor->setDocument(m_buffer->GetDocument());
    // A document set on the editor keeps its own default font.
    m_buffer->GetDocument()->setDefaultFont(m_editor->font());
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The tab distance is kept in the document, so the new one needs it set again.
    SetTabSize(m_tabSize);
    m_buffer->AddView(this);
    connect(m_buffer, &CCrystalTextBuffer::TextChanged, this, [this] { UpdateView(); });
    OnReadOnlyChanged();
}

void CCrystalEditView::OnInitialUpdate()
{
    AttachToBuffer();
    platform::CView::OnInitialUpdate();
}

void CCrystalEditView::OnUpdate(platform::CViewBase* sender, long hint, void* hintObject)
{
    // The base repaints only this widget, which the editor covers; the text itself is drawn in the
    // editor's viewport.
    m_editor->viewport()->update();
    platform::CView::OnUpdate(sender, hint, hintObject);
}

void CCrystalEditView::OnReadOnlyChanged()
{
    if (m_buffer)
        m_editor->setReadOnly(m_buffer->GetReadOnly());
}

TextPoint CCrystalEditView::GetCursorPos() const
{
    const QTextCursor cursor = m_editor->textCursor();
    return {cursor.positionInBlock(), cursor.blockNumber()};
}

namespace {

// Turns a line and column into a character position. A line beyond the loaded text first brings in
// the rest; what is still outside is clamped, so column 50 in a line of 10 characters gives column
// 10, its end.
int DocumentPosition(CCrystalTextBuffer* buffer, QTextDocument* document, TextPoint at)
{
    if (buffer && at.line >= document->blockCount())
        buffer->FinishLoading();
    const QTextBlock block = document->findBlockByNumber(std::clamp(at.line, 0, document->blockCount() - 1));
    return block.position() + std::clamp(at.column, 0, block.length() - 1);
}

}  // namespace

void CCrystalEditView::SetCursorPos(TextPoint position)
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(DocumentPosition(m_buffer, m_editor->document(), position));
    m_editor->setTextCursor(cursor);
}

// The anchor stays at start and the caret goes to end, so a start behind the end selects
// backwards.
void CCrystalEditView::SetSelection(TextPoint start, TextPoint end)
{
    QTextCursor cursor = m_editor->textCursor();
    cursor.setPosition(DocumentPosition(m_buffer, m_editor->document(), start));
    cursor.setPosition(DocumentPosition(m_buffer, m_editor->document(), end), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
}

// The vertical bar of a plain-text editor counts lines, not pixels, so without wrapping its value
// is the number of the top line.
int CCrystalEditView::GetTopLine() const { return m_editor->verticalScrollBar()->value(); }

int CCrystalEditView::GetOffsetChar() const
{
    return m_editor->horizontalScrollBar()->value() / std::max(1, GetCharWidth());
}

void CCrystalEditView::ScrollToLine(int line) { m_editor->verticalScrollBar()->setValue(line); }

void CCrystalEditView::ScrollToChar(int column) { m_editor->horizontalScrollBar()->setValue(column * GetCharWidth()); }

int CCrystalEditView::GetCharWidth() const
{
    return std::max(1, m_editor->fontMetrics().horizontalAdvance(QLatin1Char('x')));
}

// Gives the x of a column in viewport pixels, from the line's layout where there is one, so that
// tabs and uneven character widths count. Columns past the line end go on in steps of the
// character width: column 12 of a 10-character line is its end plus 2 steps.
int CCrystalEditView::ColumnX(int line, int column) const
{
    QTextDocument* document = m_editor->document();
    const QTextBlock block = document->findBlockByNumber(std::clamp(line, 0, document->blockCount() - 1));
    const QTextLayout* layout = block.layout();
    const int length = block.length() - 1;
    const qreal left = m_editor->contentOffset().x() + m_editor->blockBoundingGeometry(block).left();
    if (!layout || layout->lineCount() == 0)
        return static_cast<int>(left + document->documentMargin()) + column * GetCharWidth();
    const QTextLine first = layout->lineAt(0);
    const qreal x = layout->position().x() + first.cursorToX(std::clamp(column, 0, length));
    return static_cast<int>(left + x) + std::max(0, column - length) * GetCharWidth();
}

int CCrystalEditView::GetLineHeight() const { return std::max(1, m_editor->fontMetrics().lineSpacing()); }

void CCrystalEditView::SetTabSize(int tabSize)
{
    // At least 1, as CalculateActualOffset divides by it.
    m_tabSize = std::max(1, tabSize);
    m_editor->setTabStopDistance(m_tabSize * GetCharWidth());
}

// Turns a character index into a column on screen, with tabs filled up to the next stop. With tab
// size 4 and the text a, tab, b, index 2 gives (1 / 4 + 1) * 4 = 4 and index 3 gives 5; index 5
// lies 2 past the end and gives 7. Without a buffer the index comes back as it is.
int CCrystalEditView::CalculateActualOffset(int line, int charIndex) const
{
    if (!m_buffer)
        return charIndex;
    const QString text = m_buffer->GetLine(line);
    int column = 0;
    for (int i = 0; i < charIndex && i < text.size(); ++i)
        column = text[i] == QLatin1Char('\t') ? (column / m_tabSize + 1) * m_tabSize : column + 1;
    return column + std::max(0, charIndex - static_cast<int>(text.size()));
}

TextPoint CCrystalEditView::PositionAt(const QPoint& point) const
{
    const QTextCursor cursor = m_editor->cursorForPosition(point);
    return {cursor.positionInBlock(), cursor.blockNumber()};
}

void CCrystalEditView::InsertTextAtCaret(const QString& text, int moveBack, int actionCode)
{
    if (!m_buffer || m_buffer->GetReadOnly())
        return;
    QTextCursor cursor = m_editor->textCursor();
    const TextPoint start{cursor.selectionStart() - m_editor->document()->findBlock(cursor.selectionStart()).position(),
                          m_editor->document()->findBlock(cursor.selectionStart()).blockNumber()};
    const TextPoint selectionEnd{
        cursor.selectionEnd() - m_editor->document()->findBlock(cursor.selectionEnd()).position(),
        m_editor->document()->findBlock(cursor.selectionEnd()).blockNumber()};
    // Deletion and insertion share one group, so that they are undone together.
    m_buffer->BeginUndoGroup(actionCode);
    if (cursor.hasSelection())
        m_buffer->DeleteText(start, selectionEnd, actionCode);
    TextPoint end = start;
    m_buffer->InsertText(start, text, actionCode, &end);
    m_buffer->FlushUndoGroup();
    // moveBack can leave the caret inside the inserted text: an end at column 7 with a moveBack of
    // 1 gives 6. It stops at column 0 and does not go on to the line before.
    end.column = std::max(0, end.column - moveBack);
    SetCursorPos(end);
}

void CCrystalEditView::UndoLastAction()
{
    if (m_buffer && m_buffer->CanUndo())
        m_buffer->Undo();
}

QColor CCrystalEditView::GetColor(int index) const
{
    switch (index) {
    case 0:
        return palette().color(QPalette::Base);
    case 2:
        return palette().color(QPalette::Text);
    default:
        return palette().color(QPalette::Text);
    }
}

// Hands the state on and adds no blocks: with this body each line keeps state 0 and the editor's
// own text colour.
std::uint32_t CCrystalEditView::ParseLine(std::uint32_t state, int, CColourBlocks*) { return state; }

void CCrystalEditView::DrawSingleLine(QPainter&, const QRect&, int) {}

QString CCrystalEditView::GetToolTipText(const QPoint&) { return QString(); }

void CCrystalEditView::RecolourAll()
{
    if (m_buffer && m_buffer->m_highlighter)
        m_buffer->m_highlighter->RecolourAll();
}

bool CCrystalEditView::IsLineOnScreen(int line) const
{
    const int first = m_editor->firstVisibleBlock().blockNumber();
    const int count = m_editor->viewport()->height() / GetLineHeight() + 2;
    return line >= first && line <= first + count;
}

void CCrystalEditView::ColourPendingLines()
{
    if (!m_buffer)
        return;
    // Views of one buffer share a single colourer, made in the first paint. It parses with the
    // buffer's first view, or with this one when none is listed.
    if (!m_buffer->m_highlighter)
        m_buffer->m_highlighter = CreateHighlighter(*m_buffer, m_buffer->m_views.empty() ? this : m_buffer->m_views.front());
    const int height = m_editor->viewport()->height();
    for (QTextBlock block = m_editor->firstVisibleBlock(); block.isValid(); block = block.next()) {
        if (m_editor->blockBoundingGeometry(block).translated(m_editor->contentOffset()).top() > height)
            break;
        // The line was either never passed or passed with its colours left for later. Lines below
        // the viewport keep waiting, so the cost follows the window's height and not the text's
        // length.
        if (block.userState() == -1 || (block.userState() & PendingColours))
            m_buffer->m_highlighter->Colour(block);
    }
}

void CCrystalEditView::PaintOverlay(QPainter& painter)
{
    // Only the visible blocks: painting must not grow with the text.
    const int left = static_cast<int>(m_editor->contentOffset().x() + m_editor->document()->documentMargin());
    // Scrolling to the right takes left below 0 and widens this by as much, so the rectangles
    // still reach the right edge of the viewport.
    const int width = m_editor->viewport()->width() - left;
    const int height = m_editor->viewport()->height();
    BeginOverlay();
    for (QTextBlock block = m_editor->firstVisibleBlock(); block.isValid(); block = block.next()) {
        const QRectF geometry = m_editor->blockBoundingGeometry(block).translated(m_editor->contentOffset());
        if (geometry.top() > height)
            break;
        if (!block.isVisible())
            continue;
        const QRect lineRect(left, static_cast<int>(geometry.top()), std::max(width, 1),
                             static_cast<int>(geometry.height()));
        DrawSingleLine(painter, lineRect, block.blockNumber());
    }
}

// CLineColourer is defined in this source file; code that has only its declaration can make, ask
// and delete one through these functions.
CLineColourer* CCrystalEditView::CreateHighlighter(CCrystalTextBuffer& buffer, CCrystalEditView* view)
{
    return new CLineColourer(buffer.GetDocument(), view);
}

CCrystalEditView* CCrystalEditView::HighlighterView(CLineColourer* highlighter) { return highlighter->View(); }

void CCrystalEditView::DeleteHighlighter(CLineColourer* highlighter) { delete highlighter; }

}  // namespace editkit
