/*
 * Shows one input text in an editor, underlines what the parser reported on it and carries out the
 * editor's commands. Activation and edits mark the document stale; m_cycle then has the document
 * reparse and refreshes the context display. Painting, caret moves and most menu states read the
 * parse the document already holds, through GetInfo(false), while tooltips and the context menu
 * ask with true and may parse first. A non-null parse from GetInfo carries one added reference, so
 * the methods copy what they need and then call Release. The context menu also fills m_submodel,
 * on which the submodel commands work.
 */
#include "vexdesk/text/InputView.h"

#include <QCursor>
#include <QFontMetrics>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <utility>

#include "language/ParseResults.h"
#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/ui/OwnerDrawnMenu.h"
#include "utils/FileUtils.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/InputDoc.h"
#include "vexdesk/text/MessageMarks.h"
#include "vexdesk/text/ModelViewerDialog.h"
#include "vexdesk/text/SyntaxColouring.h"
#include "vexdesk/text/TextServices.h"

namespace vexdesk {

namespace {

// The span owns nothing: it points into the parse, so a caller has to finish reading it before it
// releases its reference.
std::span<const MessageRecord> MessagesOf(const CSystemInfo& info)
{
    return {info.messages.begin(), info.messages.size()};
}

// Unpacks red, green and blue from the low 24 bits: 0xFF8000 becomes 255, 128, 0. Higher bits are
// dropped.
QColor ToQColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

// The cycle gets two actions, the reparse and the context refresh. Both look the document up when
// they run, because a view may have none, or another one, by then.
CInputView::CInputView(int viewKind, QWidget* parent)
    : editkit::CCrystalEditView(parent),
      m_viewKind(viewKind),
      m_cycle(
          [this] {
              if (CInputDoc* document = GetInputDoc())
                  document->ReparseBeside();
          },
          [this] {
              if (CInputDoc* document = GetInputDoc())
                  document->UpdateContextDisplay(this);
          })
{
    EnablePrinting();
    // Coming back from the preview must not reparse (the later handler wins).
    OnCommand(platform::cmd::FilePrintPreview, [this] {
        if (CInputDoc* document = GetInputDoc())
            document->SetActivationSkip(true);
        // The skip is set before this call, because OnActivateView uses it up when the view
        // becomes active again.
        OnFilePrintPreview();
    });
    // F1 in an editor: the editors' page of the user's guide.
    OnCommand(platform::cmd::Help, [] { platform::ShowHelp({platform::HelpRequest::Kind::Topic, EditorHelpTopic}); });
    InstallCommands();
    // With this policy Qt emits customContextMenuRequested instead of opening the editor's
    // standard menu.
    GetEditor()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GetEditor(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) { OnContextMenu(point); });
}

// Gives back the reference that SetOwnParse took.
CInputView::~CInputView()
{
    if (m_ownInfo)
        m_ownInfo->Release();
}

// Null both when there is no document and when it is of another type, so callers test the result
// before using it.
CInputDoc* CInputView::GetInputDoc() const { return dynamic_cast<CInputDoc*>(GetDocument()); }

// The buffer is part of the document; the view gets a pointer to it and must not free it.
editkit::CCrystalTextBuffer* CInputView::LocateTextBuffer()
{
    CInputDoc* document = GetInputDoc();
    return document ? &document->GetTextBuffer() : nullptr;
}

int CInputView::ViewKind() const { return m_viewKind; }

// A small text is parsed and shown at once, a large one is left stale for the cycle, and a return
// from the print preview does neither. The cycle runs between activation and deactivation, which
// OnParseTaken uses to tell whether this view is the active one.
void CInputView::OnActivateView(bool active)
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return;
    if (active) {
        // Forgetting the last text lets the next caret lookup write its message again, even if it
        // is the same one as before the switch.
        m_lastStatusText.clear();
        // A large text is shown first and checked a moment later, as if
        // just typed, so that its window paints at once.
        const bool large = GetTextBuffer() && GetTextBuffer()->IsLarge();
        if (document->GetActivationSkip()) {
            // The skip holds for one activation: it is cleared here, so the next one parses as
            // usual.
            document->SetActivationSkip(false);
        } else if (large) {
            document->SetStale();
            document->SetContextRefresh();
        } else {
            document->SetStale();
            document->Reparse();
            document->UpdateContextDisplay(this);
        }
        if (platform::ITicker* ticker = platform::GetTicker())
            m_cycle.Start(*ticker);
        // Being marked stale does not start a parse by itself; the cycle has to be told. This also
        // catches a large text that was already stale when the skip branch was taken.
        if (large && document->IsStale())
            m_cycle.OnTextChanged();
    } else {
        m_cycle.Stop();
    }
}

// Called after an edit: the held parse stays in use until the cycle's next check, and the stale
// mark records that it no longer matches the text. The repaint is requested here and takes place
// later in the event loop.
void CInputView::UpdateView()
{
    m_cycle.OnTextChanged();
    if (CInputDoc* document = GetInputDoc()) {
        document->SetStale();
        document->SetContextRefresh();
    }
    GetEditor()->viewport()->update();
}

// Finds the message under the caret in the held parse, makes it the document's current one and
// shows its text in the status line. It never starts a parse, so it stays cheap enough for each
// caret move.
void CInputView::OnCaretMoved()
{
    CInputDoc* document = GetInputDoc();
    if (!document || !GetTextBuffer())
        return;
    CSystemInfo* info = document->GetInfo(false);
    // A caret moved while the editor lacks the focus still updates the status line, but asks for
    // no context refresh.
    if (GetEditor()->hasFocus()) {
        m_cycle.OnCaretMoved();
        document->SetContextRefresh();
    }
    if (!info)
        return;
    const editkit::TextPoint caret = GetCursorPos();
    // The line is converted to UTF-8 because message columns count bytes.
    const std::string line = GetTextBuffer()->GetLine(caret.line).toStdString();
    const int index = FindMessageAtCaret(MessagesOf(*info), caret.line, line, caret.column);
    std::string text;
    // Off any message the document's current index stays as it was, so that the next or previous
    // error is counted from the last one visited.
    if (index >= 0) {
        document->SetCurrentMessage(index);
        // The text is copied, since the record belongs to the parse released just below.
        text = info->messages[static_cast<std::size_t>(index)].text;
    }
    info->Release();
    // The status line is written on a change alone: moving the caret inside one message sends
    // nothing, and leaving it resets the line once.
    if (text != m_lastStatusText) {
        m_lastStatusText = text;
        if (text.empty())
            GetTextServices().ResetStatusText();
        else
            GetTextServices().SetStatusText(text);
    }
}

void CInputView::OnSetFocus()
{
    CInputDoc* document = GetInputDoc();
    // Without a diagram editor the test stops before the diagram's time is looked up.
    if (document && GetTextServices().HasDiagramEditor() && document->IsDiagramNewer()) {
        // Taking the diagram's time first keeps a second focus change from
        // asking again while the regeneration is pending.
        document->SetChangeTime(document->GetDiagramTime());
        // Queued, so that the update starts after the focus event has returned. The guarded
        // pointer becomes null if the view is destroyed in between.
        QMetaObject::invokeMethod(
            this,
            [view = QPointer<CInputView>(this)] {
                if (view)
                    view->OnUpdateFromDiagram();
            },
            Qt::QueuedConnection);
    }
    GetTextServices().ResetStatusText();
}

void CInputView::OnUpdateFromDiagram()
{
    // The click that brought the focus may have left a widget holding the mouse; the grab is ended
    // before the update, which could otherwise run with the mouse captured.
    if (QWidget* grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    if (CInputDoc* document = GetInputDoc())
        GetTextServices().UpdateTextFromDiagram(*document, true);
}

// Choice 1 makes the text follow the diagram, 0 makes the diagram follow the text, and any other
// answer changes nothing.
void CInputView::OnSynchronize()
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return;
    const std::int64_t diagramTime = document->GetDiagramTime();
    // The newer side is proposed as the source. With a change time of 100, a diagram time of 200
    // presets 1; a time of 50, or -1 for no diagram, presets 0.
    const int preset = diagramTime != -1 && diagramTime > document->GetChangeTime() ? 1 : 0;
    const int choice = GetTextServices().AskSynchronizeDirection(preset);
    if (choice == 1) {
        GetTextServices().UpdateTextFromDiagram(*document, false);
    } else if (choice == 0) {
        // The update needs a diagram file to write into, so a missing one is made first, and a
        // failure to make it ends the command.
        if (!utils::FileExists(document->GetDiagramPath()) && !document->CreateDiagramFile())
            return;
        GetTextServices().UpdateDiagramFromText(*document);
    }
}

void CInputView::OnDiagram()
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return;
    const std::string path = document->GetDiagramPath();
    if (!utils::FileExists(path)) {
        const std::string question = path + "\nThis file does not exist.\n\nDo you want to create it?";
        // The file is created after a Yes alone, as the || stops at any other answer. A refusal or
        // a failed creation ends the command before the diagram is opened.
        if (utils::ShowMessage(question, utils::MessageStyle::YesNo | utils::MessageStyle::IconQuestion) !=
                utils::MessageResult::Yes ||
            !document->CreateDiagramFile())
            return;
    }
    GetTextServices().ShowDocument(doctemplate::Diagram, path);
}

// The context display is refreshed at once from whatever parse is held. If the text is still stale
// afterwards, its parse has yet to arrive, and m_contextOnParse makes OnParseTaken repeat the
// refresh when it does.
void CInputView::OnKillFocus()
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return;
    // A large text is parsed beside the window thread: the window keeps
    // answering while other windows come and go.
    if (document->IsStale())
        document->ReparseBeside();
    document->UpdateContextDisplay(this);
    m_contextOnParse = document->IsStale();
}

// Menu and toolbar states are asked for often, so answers are kept per command id and thrown away
// when the parse, the text or the caret changes.
bool CInputView::IsStatementCommandEnabled(int id)
{
    CInputDoc* document = GetInputDoc();
    if (!document || !GetTextBuffer() || GetTextBuffer()->GetReadOnly())
        return false;
    StatementState state;
    if (CSystemInfo* info = document->GetInfo(false)) {
        // The parse's address is kept for comparison and is not followed, which is why the
        // reference can be given back straight away.
        state.info = info;
        info->Release();
    }
    // The count tells two parses apart even when a new one happens to be allocated at the address
    // of a freed one.
    state.parses = document->GetParseCount();
    state.revision = GetTextBuffer()->GetDocument()->revision();
    state.caret = GetCursorPos();
    // A large text's answers follow its check: the search costs the whole
    // parse, which says nothing sure of edits it has not taken in, so the
    // keys typed before the check are not looked up in it.
    const bool awaitingCheck = document->IsStale() && state.info == m_statementState.info &&
                               state.parses == m_statementState.parses && GetTextBuffer()->IsLarge();
    // While a large text awaits its check, the stored state is left alone, so the answers found
    // after parse 7 hold through typing and caret moves until the count reaches 8. Then the states
    // differ and the answers are cleared.
    if (!awaitingCheck && !(state == m_statementState)) {
        m_statementState = state;
        m_statementEnabled.clear();
    }
    // An id met for the first time in this state gets a placeholder and is looked up once; later
    // calls find the stored answer.
    const auto [at, added] = m_statementEnabled.try_emplace(id, false);
    if (added)
        at->second = GetTextServices().IsStatementCommandEnabled(*this, id);
    return at->second;
}

// The mark is cleared whether or not the cycle runs, so an old loss of focus cannot cause a
// refresh at some later parse.
void CInputView::OnParseTaken()
{
    // Only while this view is the active one: another's context stays.
    if (!std::exchange(m_contextOnParse, false) || !m_cycle.IsRunning())
        return;
    if (CInputDoc* document = GetInputDoc())
        document->UpdateContextDisplay(this);
}

std::uint32_t CInputView::ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks)
{
    // Every line is coloured on its own: the state passes through.
    if (!blocks || !GetTextBuffer())
        return state;
    const QString text = GetTextBuffer()->GetLine(line);
    // The colouring reads the QString's own UTF-16 units without a copy, so the local text has to
    // live until the call returns.
    return ColourModelLine(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())),
                           blocks, state);
}

QColor CInputView::GetColor(int index) const
{
    const QPalette& colours = palette();
    // The mask removes the alpha byte that rgb() puts on top: an opaque white 0xFFFFFFFF is passed
    // as 0xFFFFFF.
    return ToQColor(ColourOfIndex(index, colours.color(QPalette::Base).rgb() & 0xFFFFFF,
                                  colours.color(QPalette::Text).rgb() & 0xFFFFFF));
}

// The horizontal scroll is taken off and the result kept at 0 or more: offset 10 with a scroll of
// 12 gives 0, not -2.
int CInputView::GetScreenColumn(int charIndex, int line) const
{
    return std::max(0, CalculateActualOffset(line, charIndex) - GetOffsetChar());
}

// Empties the list of drawn marks before DrawSingleLine fills it again; without this, marks from
// earlier paints would pile up.
void CInputView::BeginOverlay() { m_paintedMarks.clear(); }

void CInputView::DrawSingleLine(QPainter& painter, const QRect& lineRect, int line)
{
    const int charWidth = GetCharWidth();
    CInputDoc* document = GetInputDoc();
    CSystemInfo* info = document ? document->GetInfo(false) : nullptr;
    const std::span<const MessageRecord> messages = info ? MessagesOf(*info) : std::span<const MessageRecord>();
    // Most lines carry no message; only marked ones are converted to UTF-8.
    const bool marked = std::any_of(messages.begin(), messages.end(),
                                    [line](const MessageRecord& message) { return message.position.line == line + 1; });
    if (marked && GetTextBuffer()) {
        const std::string text = GetTextBuffer()->GetLine(line).toStdString();
        for (const Underline& mark : UnderlinesOfLine(messages, line, text)) {
            // Placed by the line's layout, so tabs and wide characters count
            // as drawn; a mark of no width is one character wide, centred.
            int start = ColumnX(line, mark.startColumn);
            int end = ColumnX(line, mark.endColumn);
            // With a character width of 8, a mark that starts and ends at 100 is drawn from 96 to
            // 104. An end before the start is treated the same way.
            if (end <= start) {
                start -= charWidth / 2;
                end = start + charWidth;
            }
            // The bar covers the last two pixel rows of the line, because QRect's bottom is itself
            // the last row.
            painter.fillRect(QRect(start, lineRect.bottom() - 1, end - start, 2), GetColor(mark.colour));
            m_paintedMarks.push_back({line, start, end});
        }
    }
    // Released after the loop, since the span of messages points into this parse.
    if (info)
        info->Release();
    painter.setPen(QColor(192, 192, 192));
    for (const int column : GuideColumns) {
        const int x = lineRect.left() + column * charWidth;
        // Drawn over the upper half of the line, so that successive lines make a dashed guide.
        painter.drawLine(x, lineRect.top(), x, lineRect.top() + lineRect.height() / 2);
    }
}

std::int64_t CInputView::GetOffsetUnderMouse(const QPoint& point) const
{
    const editkit::TextPoint position = PositionAt(point);
    return GetTextBuffer() ? GetTextBuffer()->PositionToOffset(position) : 0;
}

// Asks for an up-to-date parse, because the offset comes from the text as it is now. The
// description is held in a string of its own before the parse is released. Without a document or a
// parse the answer is empty.
std::string CInputView::DescribeAt(std::int64_t offset)
{
    CInputDoc* document = GetInputDoc();
    if (!document)
        return std::string();
    CSystemInfo* info = document->GetInfo(true);
    if (!info)
        return std::string();
    std::string text = info->DescribeAt(static_cast<int>(offset));
    info->Release();
    return text;
}

QString CInputView::GetToolTipText(const QPoint& point)
{
    return QString::fromStdString(DescribeAt(GetOffsetUnderMouse(point)));
}

void CInputView::InsertStatementText(const std::string& text, int moveBack)
{
    InsertTextAtCaret(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), moveBack, InsertActionCode);
}

void CInputView::UndoInsert() { UndoLastAction(); }

// Keeps a parse together with the text it was made from; a null parse clears both.
void CInputView::SetOwnParse(CSystemInfo* info, const std::string& text)
{
    // The new reference is taken before the old one is dropped. If the same parse is passed again,
    // the other order could free it in between.
    if (info)
        info->AddRef();
    if (m_ownInfo)
        m_ownInfo->Release();
    m_ownInfo = info;
    m_ownText = info ? text : std::string();
}

}  // namespace vexdesk

namespace vexdesk {

std::string PrintHeaderText(const std::string& path, std::time_t time)
{
    static constexpr std::array<const char*, 12> Months = {"January", "February", "March",     "April",
                                                           "May",     "June",     "July",      "August",
                                                           "September", "October", "November", "December"};
    // localtime_r fills the caller's struct rather than a shared static one.
    std::tm parts{};
    localtime_r(&time, &parts);
    char day[4];
    // Two digits and the closing zero fit the four bytes. A tm_mday of 5 and a tm_mon of 2 give
    // "March 05", the months counting from 0; tm_year counts from 1900, hence the addition below.
    std::snprintf(day, sizeof day, "%02d", parts.tm_mday);
    return "File \"" + utils::GetBaseName(path, true) + "\"    " +
           Months[static_cast<std::size_t>(parts.tm_mon)] + " " + day + ", " + std::to_string(parts.tm_year + 1900);
}

namespace {

// One font for both measuring and drawing: if the two differed, the lines counted for a page would
// not match those that fit on it. The style hint asks for another typewriter face where the named
// one is missing.
QFont PrinterFont()
{
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setPointSizeF(12.0);
    return font;
}

}  // namespace

int CInputView::LinesPerPage(QPrinter& printer) const
{
    // Metrics of the printer itself: the count comes before any painter is
    // active on it, and one painter at a time may draw on a printer.
    const int lineHeight = std::max(1, QFontMetrics(PrinterFont(), &printer).lineSpacing());
    const int height = static_cast<int>(printer.pageRect(QPrinter::DevicePixel).height());
    // A page 6000 pixels high with lines of 100 holds 60 - 2 = 58 lines of text. The lower limit
    // of 1 also keeps PageCount from dividing by zero.
    return std::max(1, height / lineHeight - 2);  // the header and a blank line
}

int CInputView::PageCount(QPrinter& printer)
{
    const int lines = GetTextBuffer() ? GetTextBuffer()->GetLineCount() : 1;
    const int perPage = LinesPerPage(printer);
    // Rounds up: at 58 lines a page, 116 lines take 173 / 58 = 2 pages and 117 take 174 / 58 = 3.
    // Without a buffer the count is one page, which holds the header alone.
    return (lines + perPage - 1) / perPage;
}

// Pages count from 0. The line count per page is worked out again in the same way as in PageCount,
// so that pages neither overlap nor leave lines out.
void CInputView::OnPrint(QPainter& painter, QPrinter& printer, int page)
{
    painter.setFont(PrinterFont());
    const QFontMetrics metrics(PrinterFont(), &printer);
    const int perPage = LinesPerPage(printer);
    const int lineHeight = std::max(1, metrics.lineSpacing());
    const int ascent = metrics.ascent();
    const std::string path = GetDocument() ? GetDocument()->GetPathName() : std::string();
    // The header comes before the buffer is tested, so a view without text still prints it.
    // drawText takes the baseline, hence the ascent as the top line's y.
    painter.drawText(0, ascent, QString::fromStdString(PrintHeaderText(path, std::time(nullptr))));
    if (!GetTextBuffer())
        return;
    const int first = page * perPage;
    const int last = std::min(GetTextBuffer()->GetLineCount(), first + perPage);
    // Row 0 is the header and row 1 stays blank, so the page's first text line goes to row 2.
    for (int line = first; line < last; ++line)
        painter.drawText(0, ascent + (line - first + 2) * lineHeight, GetTextBuffer()->GetLine(line));
}

// Lists the marks of the held parse as a JSON array, with lines counted from 0 and the colour
// given as the index that GetColor takes. Without a parse or a buffer the answer is "[]".
std::string CInputView::UnderlinesJson() const
{
    std::string json = "[";
    CInputDoc* document = GetInputDoc();
    CSystemInfo* info = document ? document->GetInfo(false) : nullptr;
    if (info && GetTextBuffer()) {
        bool first = true;
        for (const MessageRecord& message : MessagesOf(*info)) {
            const int line = message.position.line - 1;
            // The held parse may be older than the text, so a message can name a line that no
            // longer exists; such messages are passed over.
            if (line < 0 || line >= GetTextBuffer()->GetLineCount())
                continue;
            const std::string text = GetTextBuffer()->GetLine(line).toStdString();
            for (const Underline& mark : UnderlinesOfLine(std::span<const MessageRecord>(&message, 1), line, text)) {
                json += first ? "" : ",";
                first = false;
                json += "{\"line\":" + std::to_string(line) + ",\"start\":" + std::to_string(mark.startColumn) +
                        ",\"end\":" + std::to_string(mark.endColumn) + ",\"colour\":" + std::to_string(mark.colour) + "}";
            }
        }
    }
    if (info)
        info->Release();
    return json + "]";
}

namespace {

// A message's line (from 1) and byte column (from 0) as an editor position,
// kept on its line.
editkit::TextPoint MessagePosition(const editkit::CCrystalTextBuffer& buffer, const TextPosition& at)
{
    // The message may come from a parse made before lines were removed, so its line is brought
    // into the present range. The clamp needs a buffer of at least one line.
    const int line = std::clamp(at.line - 1, 0, buffer.GetLineCount() - 1);
    const std::int64_t lineStart = buffer.PositionToOffset({0, line});
    const std::int64_t lineEnd = buffer.PositionToOffset({buffer.GetLineLength(line), line});
    // On a line running from offset 100 to 120, column 30 gives 120 and column -1 gives 100, so a
    // stale column cannot reach into a neighbouring line.
    return buffer.OffsetToPosition(std::clamp(lineStart + std::max(0, at.column), lineStart, lineEnd));
}

// The selection's start and end in editor positions.
std::pair<editkit::TextPoint, editkit::TextPoint> SelectionRange(const QPlainTextEdit& editor)
{
    const QTextCursor cursor = editor.textCursor();
    const QTextDocument* text = editor.document();
    const auto pointOf = [text](int position) {
        const QTextBlock block = text->findBlock(position);
        // The column is the distance from the start of the block, and the block number serves as
        // the line, both from 0.
        return editkit::TextPoint{position - block.position(), block.blockNumber()};
    };
    // Qt orders these two by position, so the start comes first even when the selection was made
    // backwards.
    return {pointOf(cursor.selectionStart()), pointOf(cursor.selectionEnd())};
}

// The buffer is used without a test, so callers check that there is one first.
std::string SelectedUtf8(const editkit::CCrystalEditView& view)
{
    const auto [start, end] = SelectionRange(*view.GetEditor());
    return view.GetTextBuffer()->GetTextRange(start, end).toStdString();
}

}  // namespace

// Pairs commands with their handlers and with the updates that enable them; called once, from the
// constructor. The handlers run much later, so they capture the view and copies of values, never
// references to locals of this method.
void CInputView::InstallCommands()
{
    const auto whileSelection = [this](platform::CmdUI& ui) { ui.Enable(HasSelection()); };
    OnCommand(textcmd::ConvertToComments, [this] { ConvertToComments(":"); });
    OnCommand(textcmd::ConvertToComments3, [this] { ConvertToComments(":::"); });
    OnCommand(textcmd::ConvertToStatements, [this] { ConvertToStatements(); });
    for (const int id : {textcmd::ConvertToComments, textcmd::ConvertToComments3, textcmd::ConvertToStatements})
        CCommandTarget::OnUpdate(id, whileSelection);

    OnCommand(textcmd::Synchronize, [this] { OnSynchronize(); });
    OnCommand(textcmd::Diagram, [this] { OnDiagram(); });
    for (const int id : {textcmd::Synchronize, textcmd::Diagram})
        CCommandTarget::OnUpdate(id, [this](platform::CmdUI& ui) {
            // Both commands stay disabled for a text that has no path yet.
            ui.Enable(GetTextServices().HasDiagramEditor() && GetInputDoc() && !GetInputDoc()->GetPathName().empty());
        });

    OnCommand(textcmd::NextError, [this] { GoToError(+1); });
    OnCommand(textcmd::PreviousError, [this] { GoToError(-1); });
    const auto whileMessages = [this](platform::CmdUI& ui) {
        CInputDoc* document = GetInputDoc();
        CSystemInfo* info = document ? document->GetInfo(false) : nullptr;
        // The state is set before the release, because the message list belongs to the parse.
        ui.Enable(info && !info->messages.empty());
        if (info)
            info->Release();
    };
    CCommandTarget::OnUpdate(textcmd::NextError, whileMessages);
    CCommandTarget::OnUpdate(textcmd::PreviousError, whileMessages);

    // The change time follows undo and redo, so the diagram comparison sees them.
    const auto undoRedo = [this](bool redo) {
        editkit::CCrystalTextBuffer* buffer = GetTextBuffer();
        if (!buffer)
            return;
        if (redo)
            buffer->Redo();
        else
            buffer->Undo();
        if (CInputDoc* document = GetInputDoc())
            document->SetChangeTime(CCrystalEditDoc::Now());
    };
    OnCommand(textcmd::Undo, [undoRedo] { undoRedo(false); });
    OnCommand(textcmd::Redo, [undoRedo] { undoRedo(true); });
    CCommandTarget::OnUpdate(textcmd::Undo, [this](platform::CmdUI& ui) { ui.Enable(GetTextBuffer() && GetTextBuffer()->CanUndo()); });
    CCommandTarget::OnUpdate(textcmd::Redo, [this](platform::CmdUI& ui) { ui.Enable(GetTextBuffer() && GetTextBuffer()->CanRedo()); });
    CCommandTarget::OnUpdate(textcmd::Save, [this](platform::CmdUI& ui) { ui.Enable(GetDocument() && GetDocument()->IsModified()); });

    // The submodel commands act on m_submodel, which BuildContextMenu sets before the menu asks
    // for their states.
    OnCommand(textcmd::EditSubmodelText, [this] { OnEditSubmodelText(); });
    OnCommand(textcmd::ViewSubmodelText, [this] { OnViewSubmodelText(); });
    CCommandTarget::OnUpdate(textcmd::ViewSubmodelText,
                             [this](platform::CmdUI& ui) { ui.Enable(!m_submodel.path.empty()); });
    OnCommand(textcmd::EditSubmodelDiagram, [this] { OnEditSubmodelDiagram(); });
    // Asked of the disk each time: the diagram may have been saved a moment ago.
    CCommandTarget::OnUpdate(textcmd::EditSubmodelDiagram, [this](platform::CmdUI& ui) {
        const std::string path = SubmodelDiagramPath();
        ui.Enable(!path.empty() && utils::FileExists(path));
    });

    for (const int id : textcmd::StatementCommands) {
        OnCommand(id, [this, id] { GetTextServices().RunStatementCommand(*this, id); });
        CCommandTarget::OnUpdate(id, [this, id](platform::CmdUI& ui) { ui.Enable(IsStatementCommandEnabled(id)); });
    }

    const std::pair<int, int> conversions[] = {{textcmd::ConvertMode0, 0},
                                               {textcmd::PublishPs, 1},
                                               {textcmd::ConvertPdf, 2},
                                               {textcmd::ConvertHtml, 3}};
    for (const auto& [id, mode] : conversions) {
        // The init capture copies the mode into the handler, which outlives the array and the
        // loop's binding.
        OnCommand(id, [this, mode = mode] { ConvertDocument(mode); });
        CCommandTarget::OnUpdate(id, [this](platform::CmdUI& ui) {
            ui.Enable(GetInputDoc() && !GetInputDoc()->IsPublishing());
        });
    }
    // Uses the cache of file checks when there is one, as menu states are asked for repeatedly,
    // and the disk otherwise. An empty path counts as missing.
    const auto fileExists = [](const std::string& path) {
        if (path.empty())
            return false;
        CInfoCaches* caches = GetTextServices().GetInfoCaches();
        return caches ? caches->FileExistsCached(path) : utils::FileExists(path);
    };
    const std::pair<int, const char*> outputs[] = {{textcmd::ViewPs, "ps"}, {textcmd::ViewPdf, "pdf"}};
    for (const auto& [id, kind] : outputs) {
        OnCommand(id, [this, kind = kind] { GetTextServices().OpenWithViewer(kind, SiblingPath(kind)); });
        CCommandTarget::OnUpdate(id, [this, kind = kind, fileExists](platform::CmdUI& ui) {
            ui.Enable(fileExists(SiblingPath(kind)));
        });
    }
    // Worked out at each call, so it follows the submodel last found. An empty result makes
    // fileExists answer false, which disables the command.
    const auto submodelPdf = [this] {
        return m_submodel.path.empty() ? std::string() : utils::ChangeExtension(m_submodel.path, "pdf");
    };
    OnCommand(textcmd::SubmodelPdf, [submodelPdf] { GetTextServices().OpenWithViewer("pdf", submodelPdf()); });
    CCommandTarget::OnUpdate(textcmd::SubmodelPdf, [submodelPdf, fileExists](platform::CmdUI& ui) {
        ui.Enable(fileExists(submodelPdf()));
    });
    const auto documentPath = [this] { return GetDocument() ? GetDocument()->GetPathName() : std::string(); };
    OnCommand(textcmd::ViewHtml, [documentPath] { GetTextServices().ShowModelDocumentation(documentPath()); });
    CCommandTarget::OnUpdate(textcmd::ViewHtml, [documentPath](platform::CmdUI& ui) {
        const std::string path = documentPath();
        ui.Enable(!path.empty() && GetTextServices().HasModelDocumentation(path));
    });
    OnCommand(textcmd::ExportFile, [documentPath] { GetTextServices().ExportFile(documentPath()); });
    CCommandTarget::OnUpdate(textcmd::ExportFile, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnCommand(textcmd::EditOrcadTable, [] { GetTextServices().EditOrcadConversionTable(); });
    CCommandTarget::OnUpdate(textcmd::EditOrcadTable, [](platform::CmdUI& ui) { ui.Enable(true); });
    OnOrcadImportCommand(textcmd::ImportWindowsOrcad);
    OnCommand(textcmd::SubmodelHtml, [this] { GetTextServices().ShowModelDocumentation(m_submodel.path); });
    CCommandTarget::OnUpdate(textcmd::SubmodelHtml, [this](platform::CmdUI& ui) {
        ui.Enable(!m_submodel.path.empty() && GetTextServices().HasModelDocumentation(m_submodel.path));
    });
}

// Registers the handler and its update for one id; the id is passed on, so several commands can
// share this.
void CInputView::OnOrcadImportCommand(int id)
{
    OnCommand(id, [this, id] { GetTextServices().ImportOrcad(*this, id); });
    CCommandTarget::OnUpdate(id, [this](platform::CmdUI& ui) {
        ui.Enable(GetTextBuffer() && !GetTextBuffer()->GetReadOnly() && GetTextServices().CanImportOrcad());
    });
}

// A text without a path gives an empty string rather than a bare extension, and the view commands
// built on it are then disabled.
std::string CInputView::SiblingPath(const char* extension) const
{
    const std::string path = GetDocument() ? GetDocument()->GetPathName() : std::string();
    return path.empty() ? path : utils::ChangeExtension(path, extension);
}

// Saves first, then makes sure the text has a file, reparses and starts the converter. Giving up
// on the file dialog of a new text ends the command before the publishing mark is set.
void CInputView::ConvertDocument(int mode)
{
    CInputDoc* document = GetInputDoc();
    if (!document || document->IsPublishing())
        return;
    // A declined save does not stop the conversion.
    GetTextServices().SaveModifiedDocuments();
    // The converter reads only files: a new text gets its file first.
    if (document->GetPathName().empty() && !document->DoFileSave())
        return;
    // Set before the parse and the start, so that a second conversion of this document is refused
    // from here on. This method does not clear it: the commands stay disabled until
    // SetPublishing(false) is called.
    document->SetPublishing(true);
    document->Reparse();
    GetTextServices().StartDocumentConversion(mode, document->GetPathName());
}

bool CInputView::HasSelection() const { return GetEditor()->textCursor().hasSelection(); }

void CInputView::MakeCaretVisible() { GetEditor()->ensureCursorVisible(); }

// Does nothing without a selection or on a read-only text. The deletion and the insertion share
// one undo group, so a single undo brings the old text back.
void CInputView::ReplaceSelection(const std::string& text, int actionCode)
{
    editkit::CCrystalTextBuffer* buffer = GetTextBuffer();
    if (!buffer || buffer->GetReadOnly() || !HasSelection())
        return;
    auto [start, end] = SelectionRange(*GetEditor());
    buffer->BeginUndoGroup(actionCode);
    buffer->DeleteText(start, end, actionCode);
    // The old end lay in the deleted text, so end is overwritten with the end of the inserted one.
    // The start is still good, as nothing before it changed, and the two then select the new text.
    buffer->InsertText(start, QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())), actionCode, &end);
    buffer->FlushUndoGroup();
    SetSelection(end, start);
    MakeCaretVisible();
}

void CInputView::ConvertToComments(const std::string& mark)
{
    if (HasSelection() && GetTextBuffer())
        ReplaceSelection(ToComments(SelectedUtf8(*this), mark), CommentsActionCode);
}

void CInputView::ConvertToStatements()
{
    if (HasSelection() && GetTextBuffer())
        ReplaceSelection(ToStatements(SelectedUtf8(*this)), StatementsActionCode);
}

// Steps through the held parse's messages, +1 forward and -1 back, and puts the caret on the one
// reached.
void CInputView::GoToError(int step)
{
    // Cleared so that OnCaretMoved writes the message to the status line even when it is the one
    // already shown.
    m_lastStatusText.clear();
    CInputDoc* document = GetInputDoc();
    editkit::CCrystalTextBuffer* buffer = GetTextBuffer();
    CSystemInfo* info = document && buffer ? document->GetInfo(false) : nullptr;
    if (!info)
        return;
    // Counts from the document's current message, which is -1 until one has been visited. A
    // negative result means there is nowhere to go, and the caret stays.
    const int index = StepMessageIndex(document->GetCurrentMessage(), step, static_cast<int>(info->messages.size()));
    TextPosition at;
    // The position is copied out so that the parse can be released before the caret moves and
    // looks the parse up again.
    if (index >= 0)
        at = info->messages[static_cast<std::size_t>(index)].position;
    info->Release();
    if (index < 0)
        return;
    document->SetCurrentMessage(index);
    SetCursorPos(MessagePosition(*buffer, at));
    // The caret may already be there: the message is shown again all the same.
    OnCaretMoved();
    // The caret's lookup takes the first message at the place; two messages
    // at one place must not stop the stepping.
    document->SetCurrentMessage(index);
    MakeCaretVisible();
}

// Lists the targets from the innermost outwards: view, document, main frame, application. It is
// built anew for each use, so a queued menu command does not rely on pointers gathered when the
// menu opened.
std::vector<platform::CCommandTarget*> CInputView::CommandChain()
{
    std::vector<platform::CCommandTarget*> chain{this, GetDocument()};
    if (platform::CApplication* application = platform::CApplication::Instance()) {
        chain.push_back(application->MainFrame());
        chain.push_back(application);
    }
    return chain;
}

// Asks for an up-to-date parse, so that the offset under the mouse is looked up in a parse of the
// present text. The submodel rows stay when a submodel is found there and are removed otherwise.
MenuRows CInputView::BuildContextMenu(const QPoint& point)
{
    CInputDoc* document = GetInputDoc();
    MenuRows rows = TextContextMenu(dynamic_cast<CProblemDoc*>(document) != nullptr);
    CSystemInfo* info = document ? document->GetInfo(true) : nullptr;
    SubmodelTarget found;
    if (info && FindSubmodelAt(*info, static_cast<int>(GetOffsetUnderMouse(point)), found)) {
        // The name is used before the next line moves the record into m_submodel.
        FillSubmodelRows(rows, found.name);
        m_submodel = std::move(found);
    } else {
        RemoveSubmodelRows(rows);
    }
    if (info)
        info->Release();
    return rows;
}

void CInputView::OnContextMenu(const QPoint& point)
{
    // Comes before the rows' states are asked for, because the submodel commands' updates read the
    // m_submodel set here.
    const MenuRows rows = BuildContextMenu(point);
    m_menuSpawn = std::make_unique<ui::CMenuSpawn>(true);
    platform::CApplication* application = platform::CApplication::Instance();
    if (application)
        m_menuSpawn->SetPictureSource([application](int command) {
            // A row shows the icon of the application's action for the same command; one without
            // such an action gets an empty icon.
            const QAction* action = application->Commands().FindAction(command);
            return action ? action->icon() : QIcon();
        });
    QMenu menu(this);
    const std::vector<platform::CCommandTarget*> chain = CommandChain();
    for (const MenuRow& row : rows) {
        if (row.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(row.text));
        action->setProperty("commandId", row.id);
        platform::CmdUI state(row.id);
        // Each row's state comes from the same update handlers that the command chain offers
        // elsewhere, asked once as the menu is built.
        platform::RouteUpdate(chain, state);
        action->setEnabled(state.IsEnabled());
        // Queued: the chosen command runs once the menu has closed, so that a
        // command that opens a modal window does not run inside the menu.
        connect(
            action, &QAction::triggered, this,
            [this, id = row.id] {
                const std::vector<platform::CCommandTarget*> route = CommandChain();
                platform::RouteCommand(route, id);
            },
            Qt::QueuedConnection);
    }
    // Done after the loop, when the menu has all its actions.
    m_menuSpawn->RemapMenu(&menu);
    // For a scroll area such as this editor Qt reports the point in the viewport's coordinates, so
    // the viewport does the mapping. exec returns when the menu has closed, and m_menuSpawn is
    // kept until then.
    menu.exec(GetEditor()->viewport()->mapToGlobal(point));
    m_menuSpawn.reset();
}

void CInputView::OnEditSubmodelText()
{
    if (m_submodel.path.empty())
        return;
    // The extension decides which document template opens the file, since the target may lie in a
    // problem text as well as in a submodel text.
    const int index = HasProblemExtension(m_submodel.path) ? doctemplate::Problem : doctemplate::Submodel;
    auto* view = dynamic_cast<editkit::CCrystalEditView*>(GetTextServices().ShowDocument(index, m_submodel.path));
    if (!view || !view->GetTextBuffer())
        return;
    // A negative start puts the caret at the beginning of the text.
    view->SetCursorPos(view->GetTextBuffer()->OffsetToPosition(std::max<std::int64_t>(0, m_submodel.textStart)));
    view->GetEditor()->ensureCursorVisible();
}

void CInputView::OnViewSubmodelText()
{
    if (m_submodel.path.empty())
        return;
    const TextPosition& declaration = m_submodel.declaration;
    const std::pair<int, int> range{declaration.from, declaration.to};
    // The viewer gets the declaration's range when there is a valid one and null otherwise. The
    // pointer refers to a local of this method.
    ShowModelViewer(m_submodel.path, declaration.IsValid() ? &range : nullptr, this);
}

// Empty when no submodel has been found yet; both callers test for that before going to the disk.
std::string CInputView::SubmodelDiagramPath() const
{
    return m_submodel.path.empty() ? std::string()
                                   : utils::ChangeExtension(m_submodel.path, utils::FileExtensions::Diagram);
}

void CInputView::OnEditSubmodelDiagram()
{
    const std::string path = SubmodelDiagramPath();
    // Tested again, as the file may have gone since the menu state was worked out.
    if (!path.empty() && utils::FileExists(path))
        GetTextServices().ShowDocument(doctemplate::Diagram, path);
}

}  // namespace vexdesk
