/*
 * Shows a mapped result listing as scrollable, selectable, coloured text, and searches, copies and
 * prints it. The inner text area turns paint, key and mouse events into calls on the view, which
 * holds the caret, the anchor and a cache of converted lines. Caret movements go through
 * MoveCaret, which clamps, scrolls and repaints; ResetView returns to the top after a reread.
 * Three kinds of column must not be mixed: UTF-16 indexes in the caret, display columns with tabs
 * expanded for drawing and scrolling, and byte columns for the listing. Screen and printer share
 * DrawLines.
 */
#include "vexdesk/results/ResultView.h"

#include "platform/Application.h"
#include "platform/CommandManager.h"
#include "platform/Dialog.h"
#include "platform/MDIFrame.h"
#include "platform/GuiServices.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "platform/editkit/Utf8Columns.h"
#include "utils/MessageSink.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/results/OperatorFunctionsDlg.h"
#include "vexdesk/results/ResultDoc.h"
#include "vexdesk/text/SyntaxColouring.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/text/TextViewCommands.h"
#include "vexdesk/ui/OwnerDrawnMenu.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace vexdesk {

namespace {

namespace fw = platform::cmd;

inline constexpr int ShowProblemText = 6207;
inline constexpr int ShowDiagram = 6206;
inline constexpr int NextResultError = 6046;
inline constexpr int PriorResultError = 6051;
// The context menu's error items.
inline constexpr int ContextNextError = 6047;
// These two have ids of their own but are bound in the constructor to the same handlers as the
// pair above.
inline constexpr int ContextPriorError = 6048;
inline constexpr int HelpCommand = 9;
inline constexpr int ResultViewHelpTopic = 1109;

// DisplayColumn, IndexOfDisplayColumn and DrawLines must expand tabs alike, or the caret and mouse
// clicks would drift away from the painted text.
inline constexpr int TabSize = 4;
// Lines kept converted beyond the screen, above and below.
inline constexpr int CachedScreens = 2;

// The choice made in the operator functions dialog is kept under this key between uses; another
// path would lose the stored choice.
const char* const kDialogKey = "Software\\QOR\\vexdesk\\Layout\\Dialogs\\OperatorFunctionsDlg";

// Strict document order, line first and then column; equal points give false. Note that a
// TextPoint is braced as {column, line}.
bool Before(const editkit::TextPoint& a, const editkit::TextPoint& b)
{
    return a.line < b.line || (a.line == b.line && a.column < b.column);
}

// A view into the string's own buffer without a copy, so the string must outlive the result and
// stay unchanged while it is used.
std::u16string_view Utf16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// Find: the text, whole words, case and direction; the controls carry the
// ids of the system's find dialog.
class CFindDialog : public platform::CDialog {
public:
    // The dialog keeps references and writes the user's input straight into them. OnEditFind
    // therefore passes local copies and takes them over only after OK.
    CFindDialog(QWidget* parent, std::string& text, FindOptions& options)
        : platform::CDialog(Template(), parent), m_text(text), m_options(options)
    {
    }
    void DoDataExchange(platform::CDataExchange& dx) override
    {
        platform::DDX_Text(dx, 1152, m_text);
        platform::DDX_Check(dx, 1040, m_options.wholeWord);
        platform::DDX_Check(dx, 1041, m_options.matchCase);
        // The two radio buttons exchange as separate checks on locals, so one stored flag can
        // serve both. On the way back only the Up button decides the direction.
        bool up = m_options.backward;
        bool down = !up;
        platform::DDX_Check(dx, 1056, up);
        platform::DDX_Check(dx, 1057, down);
        m_options.backward = up;
    }

private:
    static platform::DialogTemplate Template()
    {
        using platform::ControlKind;
        platform::DialogTemplate dialog;
        dialog.id = 1540;
        dialog.caption = "Find";
        dialog.items = {
            {-1, ControlKind::Label, "Fi&nd what:"},
            {1152, ControlKind::Edit, ""},
            {1040, ControlKind::CheckBox, "Match &whole word only", 0, 0, 0, 0, true},
            {1041, ControlKind::CheckBox, "Match &case"},
            {1056, ControlKind::RadioButton, "&Up", 0, 0, 0, 0, true},
            {1057, ControlKind::RadioButton, "&Down"},
            {platform::IDOK, ControlKind::DefaultButton, "&Find Next", 0, 0, 0, 0, true},
            {platform::IDCANCEL, ControlKind::Button, "Cancel"},
        };
        return dialog;
    }

    std::string& m_text;
    FindOptions& m_options;
};

}  // namespace

// The scrolling text area: paints the lines the view serves and passes keys
// and the mouse to it.
class CResultView::CTextArea : public QAbstractScrollArea {
public:
    explicit CTextArea(CResultView& view) : QAbstractScrollArea(&view), m_view(view)
    {
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setCursor(Qt::IBeamCursor);
        // DrawLines fills the whole area itself, so a background fill by Qt beforehand would be
        // wasted.
        viewport()->setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // This comes before the painter is set up and the scroll position is read, because a
        // reload resets the view and moves both scroll bars to zero.
        m_view.CheckListing();
        QPainter painter(viewport());
        m_view.DrawLines(painter, viewport()->rect(), m_view.GetTopLine(), m_view.GetOffsetChar(), true);
        // Pruning after the drawing keeps the lines just converted and drops those that scrolling
        // has left far behind.
        m_view.PruneLineCache();
    }
    void resizeEvent(QResizeEvent* event) override
    {
        // The viewport's size decides how many lines and columns fit, so the scroll ranges have to
        // follow each resize.
        QAbstractScrollArea::resizeEvent(event);
        m_view.UpdateScrollRanges();
    }
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override
    {
        // Other buttons leave caret and selection alone, so a right click opens the context menu
        // with the selection intact.
        if (event->button() != Qt::LeftButton)
            return;
        const bool extend = event->modifiers() & Qt::ShiftModifier;
        m_view.MoveCaret(m_view.PositionAt(event->position().toPoint()), extend);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        // A drag moves only the caret; the anchor stays where the press put it.
        if (event->buttons() & Qt::LeftButton)
            m_view.MoveCaret(m_view.PositionAt(event->position().toPoint()), true);
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // Selects the run of letters, digits and underscores around the click. In "foo_1 bar" a
        // double click at index 2 grows to 0 on the left and 5 on the right, which selects
        // "foo_1". Between two other characters the selection ends up empty.
        const TextPoint at = m_view.PositionAt(event->position().toPoint());
        const QString line = m_view.GetLine(at.line);
        const auto isWord = [&line](int i) { return line[i].isLetterOrNumber() || line[i] == u'_'; };
        int start = at.column;
        int end = at.column;
        while (start > 0 && isWord(start - 1))
            --start;
        while (end < line.size() && isWord(end))
            ++end;
        m_view.SetSelection({start, at.line}, {end, at.line});
    }
    void contextMenuEvent(QContextMenuEvent* event) override { m_view.OnContextMenu(event->pos()); }
    // The caret is painted only while the area has the focus, so gaining and losing it both need a
    // repaint.
    void focusInEvent(QFocusEvent* event) override
    {
        QAbstractScrollArea::focusInEvent(event);
        viewport()->update();
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QAbstractScrollArea::focusOutEvent(event);
        viewport()->update();
    }

private:
    CResultView& m_view;
};

// Editing shortcuts are handled first and return. The remaining keys compute a target from the
// current caret, which MoveCaret then clamps; with Shift held the anchor stays, so the same keys
// extend the selection.
void CResultView::CTextArea::keyPressEvent(QKeyEvent* event)
{
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    TextPoint to = m_view.m_caret;
    // One line less than the screen, so that a line of the old page stays in sight after paging;
    // at least 1 in a very low window.
    const int page = std::max(1, m_view.GetScreenLines() - 1);
    if (event->matches(QKeySequence::Copy) || (control && event->key() == Qt::Key_Insert)) {
        m_view.OnEditCopy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        m_view.OnEditSelectAll();
        return;
    }
    if (event->matches(QKeySequence::Find)) {
        m_view.OnEditFind();
        return;
    }
    // Up and down keep the display column the caret had before it first
    // moved vertically, across short lines and tabs.
    bool vertical = false;
    switch (event->key()) {
    case Qt::Key_F3:
        // For F3 the Shift state means direction rather than selection: Shift+F3 searches
        // backward.
        m_view.OnEditRepeat(extend);
        return;
    case Qt::Key_Left:
        if (to.column > 0)
            --to.column;
        else if (to.line > 0)
            to = {m_view.GetLineLength(to.line - 1), to.line - 1};
        break;
    case Qt::Key_Right:
        if (to.column < m_view.GetLineLength(to.line))
            ++to.column;
        else if (to.line + 1 < m_view.GetLineCount())
            to = {0, to.line + 1};
        break;
    case Qt::Key_Up:
        --to.line;
        vertical = true;
        break;
    case Qt::Key_Down:
        ++to.line;
        vertical = true;
        break;
    case Qt::Key_PageUp:
        to.line -= page;
        // The window scrolls by the same amount as the caret, so away from the ends of the listing
        // the caret keeps its row on the screen.
        m_view.ScrollToLine(m_view.GetTopLine() - page);
        vertical = true;
        break;
    case Qt::Key_PageDown:
        to.line += page;
        m_view.ScrollToLine(m_view.GetTopLine() + page);
        vertical = true;
        break;
    case Qt::Key_Home:
        to = control ? TextPoint{0, 0} : TextPoint{0, to.line};
        break;
    case Qt::Key_End:
        to = control ? TextPoint{0, m_view.GetLineCount() - 1} : TextPoint{0, to.line};
        // The line has to be settled first, since Ctrl+End jumps to the last line and needs that
        // line's length.
        to.column = m_view.GetLineLength(to.line);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    if (vertical) {
        if (m_view.m_desiredColumn < 0)
            m_view.m_desiredColumn = m_view.DisplayColumn(m_view.GetLine(m_view.m_caret.line), m_view.m_caret.column);
        // The line is clamped before its text is fetched: GetLine returns an empty string outside
        // the listing, and the wanted column would collapse to 0.
        to.line = std::clamp(to.line, 0, m_view.GetLineCount() - 1);
        to.column = m_view.IndexOfDisplayColumn(m_view.GetLine(to.line), m_view.m_desiredColumn);
        // MoveCaret forgets the wanted column, as it should for any other movement, so it is saved
        // here and put back afterwards.
        const int desired = m_view.m_desiredColumn;
        m_view.MoveCaret(to, extend);
        m_view.m_desiredColumn = desired;
        return;
    }
    m_view.MoveCaret(to, extend);
}

// Builds the text area, measures the fixed font and binds the commands. The handlers look up the
// document when they run, so the view can be constructed before it has one.
CResultView::CResultView(QWidget* parent) : platform::CView(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_area = new CTextArea(*this);
    layout->addWidget(m_area);
    setFocusProxy(m_area);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_area->setFont(font);
    const QFontMetrics metrics(font);
    // Both measures are used as divisors when pixels become lines and columns, so neither may be
    // 0.
    m_charWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('x')));
    m_lineHeight = std::max(1, metrics.height());
    // The scroll bars count whole lines and characters, not pixels, so a step of 1 is one line or
    // one column.
    m_area->verticalScrollBar()->setSingleStep(1);
    m_area->horizontalScrollBar()->setSingleStep(1);
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, m_area->viewport(), [this] { m_area->viewport()->update(); });
    connect(m_area->horizontalScrollBar(), &QScrollBar::valueChanged, m_area->viewport(), [this] { m_area->viewport()->update(); });

    EnablePrinting();
    // Shared by the four error commands: they are enabled only while the listing has at least one
    // mark to go to.
    const auto hasMarks = [this](platform::CmdUI& ui) {
        const CResultDoc* document = GetResultDoc();
        ui.Enable(document && !document->Listing().Marks().empty());
    };
    // The related documents are found by path alone: this handler and the next two take the
    // listing's path and change its extension.
    OnCommand(ShowProblemText, [this] {
        if (const CResultDoc* document = GetResultDoc())
            GetTextServices().ShowDocument(doctemplate::Problem,
                                           utils::ChangeExtension(document->GetPathName(), utils::FileExtensions::Problem));
    });
    OnCommand(textcmd::ResultPlot, [this] {
        if (const CResultDoc* document = GetResultDoc())
            GetTextServices().ShowDocument(doctemplate::Plot,
                                           utils::ChangeExtension(document->GetPathName(), utils::FileExtensions::Listing));
    });
    OnCommand(ShowDiagram, [this] {
        if (const CResultDoc* document = GetResultDoc())
            ShowDiagramDocument(utils::ChangeExtension(document->GetPathName(), utils::FileExtensions::Diagram));
    });
    OnUpdate(ShowDiagram, [](platform::CmdUI& ui) { ui.Enable(true); });
    for (const int id : {NextResultError, ContextNextError}) {
        OnCommand(id, [this] { OnNextError(); });
        OnUpdate(id, hasMarks);
    }
    for (const int id : {PriorResultError, ContextPriorError}) {
        OnCommand(id, [this] { OnPriorError(); });
        OnUpdate(id, hasMarks);
    }
    OnCommand(textcmd::SemisymbolicResults, [this] { OnSemisymbolicResults(); });
    OnUpdate(textcmd::SemisymbolicResults, [this](platform::CmdUI& ui) {
        const CResultDoc* document = GetResultDoc();
        ui.Enable(document && !document->GetAnalyses().empty());
    });
    OnCommand(fw::EditCopy, [this] { OnEditCopy(); });
    OnUpdate(fw::EditCopy, [this](platform::CmdUI& ui) { ui.Enable(HasSelection()); });
    OnCommand(fw::EditSelectAll, [this] { OnEditSelectAll(); });
    OnCommand(fw::EditFind, [this] { OnEditFind(); });
    OnCommand(fw::EditRepeat, [this] { OnEditRepeat(); });
    OnUpdate(fw::EditRepeat, [this](platform::CmdUI& ui) { ui.Enable(!m_findText.empty()); });
    // F1 and the Help command: the page of result windows.
    for (const int command : {platform::cmd::Help, HelpCommand})
        OnCommand(command, [] {
            platform::ShowHelp(platform::HelpRequest(platform::HelpRequest::Kind::Topic, ResultViewHelpTopic));
        });
}

CResultView::~CResultView() = default;

QAbstractScrollArea* CResultView::TextArea() const noexcept { return m_area; }

// Null when the view has no document or one of another class; callers test for it before touching
// the listing.
CResultDoc* CResultView::GetResultDoc() const { return dynamic_cast<CResultDoc*>(GetDocument()); }

void CResultView::OnInitialUpdate()
{
    platform::CView::OnInitialUpdate();
    ResetView();
}

// Adjusts the ranges and repaints but keeps the cached lines. After a reread the document calls
// ResetView or ClearLineCache instead.
void CResultView::OnUpdate(platform::CViewBase* /*sender*/, long /*hint*/, void* /*hintObject*/)
{
    UpdateScrollRanges();
    m_area->viewport()->update();
}

// At least 1 even when nothing is mapped. Callers clamp to GetLineCount() - 1, which must not fall
// below 0, and the caret then rests on one empty line.
int CResultView::GetLineCount() const
{
    const CResultDoc* document = GetResultDoc();
    if (!document || !document->Listing().IsMapped() || document->Listing().LineCount() == 0)
        return 1;
    return static_cast<int>(std::min<std::int64_t>(document->Listing().LineCount(), INT_MAX));
}

// Converts a line from UTF-8 once and serves it from the cache afterwards. The cache is looked up
// before the mapping is checked, so it has to be emptied whenever the listing is read again.
QString CResultView::GetLine(int line)
{
    const auto cached = m_lineCache.find(line);
    if (cached != m_lineCache.end())
        return cached->second;
    const CResultDoc* document = GetResultDoc();
    if (!document || !document->Listing().IsMapped() || line < 0 || line >= document->Listing().LineCount())
        return {};
    std::string bytes;
    if (!document->Listing().ReadLine(line, bytes)) {
        // Cut short under the mapping: the document reads the file again.
        QTimer::singleShot(0, this, [this] { CheckListing(); });
        return {};
    }
    QString text = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    m_lineCache.emplace(line, text);
    return text;
}

int CResultView::GetLineLength(int line) { return static_cast<int>(GetLine(line).size()); }

QString CResultView::GetText(TextPoint start, TextPoint end)
{
    if (Before(end, start))
        std::swap(start, end);
    const CResultDoc* document = GetResultDoc();
    if (!document || !document->Listing().IsMapped())
        return {};
    // Through the listing, so that a long selection converts no line twice.
    std::string first;
    std::string last;
    // The end lines are read as bytes to turn the caret's UTF-16 columns into the byte columns
    // RangeText takes. With characters beyond ASCII the two differ.
    document->Listing().ReadLine(start.line, first);
    document->Listing().ReadLine(end.line, last);
    std::string text;
    if (!document->Listing().RangeText(start.line, editkit::ByteColumnOfColumn(first, start.column), end.line,
                                       editkit::ByteColumnOfColumn(last, end.column), text))
        return {};
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

int CResultView::GetMaxWidth() const
{
    const CResultDoc* document = GetResultDoc();
    // Capped well below INT_MAX so that the addition in UpdateScrollRanges cannot overflow.
    return document ? static_cast<int>(std::min<std::int64_t>(document->Listing().MaxWidth(), INT_MAX / 2)) : 0;
}

QColor CResultView::GetColor(int index) const
{
    if (index == colour::Background)
        return QColor(232, 232, 232);
    // These are the text colours of marked lines, white on the fills 12 and 14 that DrawLines
    // uses. Other indexes go through the shared colour table with the palette's base and text
    // colours.
    if (index == 13 || index == 15)
        return QColor(Qt::white);
    const QPalette& colours = palette();
    const std::uint32_t rgb = ColourOfIndex(index, colours.color(QPalette::Base).rgb() & 0xFFFFFF,
                                            colours.color(QPalette::Text).rgb() & 0xFFFFFF);
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// Counts cells up to the index, a tab running to the next multiple of 4. In "ab\tc" index 3 gives
// 4: the letters reach 2 and the tab goes on to 4. An index beyond the end adds one cell for each
// missing character.
int CResultView::DisplayColumn(const QString& line, int index) const
{
    int column = 0;
    for (int i = 0; i < index && i < line.size(); ++i)
        column = line[i] == u'\t' ? (column / TabSize + 1) * TabSize : column + 1;
    return column + std::max(0, index - static_cast<int>(line.size()));
}

int CResultView::IndexOfDisplayColumn(const QString& line, int column) const
{
    // The character boundary nearest the column: a click in a tab's right
    // half goes after the tab.
    int at = 0;
    // In "a\tb" the tab covers cells 1 to 4. Column 2 gives 1 * 2 < 3 and lands before the tab at
    // index 1; column 3 gives 2 * 2, not below 3, and lands after it at index 2.
    for (int i = 0; i < line.size(); ++i) {
        const int next = line[i] == u'\t' ? (at / TabSize + 1) * TabSize : at + 1;
        if (column <= at)
            return i;
        if (column < next)
            return (column - at) * 2 < next - at ? i : i + 1;
        at = next;
    }
    return static_cast<int>(line.size());
}

int CResultView::GetTopLine() const { return m_area->verticalScrollBar()->value(); }

void CResultView::ScrollToLine(int line)
{
    // The ranges are refreshed first, because the clamp relies on a maximum that fits the present
    // listing and window size.
    UpdateScrollRanges();
    m_area->verticalScrollBar()->setValue(std::clamp(line, 0, m_area->verticalScrollBar()->maximum()));
}

int CResultView::GetOffsetChar() const { return m_area->horizontalScrollBar()->value(); }

void CResultView::ScrollToChar(int column)
{
    UpdateScrollRanges();
    m_area->horizontalScrollBar()->setValue(std::clamp(column, 0, m_area->horizontalScrollBar()->maximum()));
}

int CResultView::GetScreenLines() const { return std::max(1, m_area->viewport()->height() / m_lineHeight); }

// The vertical range ends where the last line sits at the bottom: 100 lines with 40 on screen give
// 0 to 60. A listing that fits entirely gives 0 to 0.
void CResultView::UpdateScrollRanges()
{
    const int lines = GetScreenLines();
    const int columns = std::max(1, m_area->viewport()->width() / m_charWidth);
    m_area->verticalScrollBar()->setRange(0, std::max(0, GetLineCount() - lines));
    m_area->verticalScrollBar()->setPageStep(lines);
    // The extra column leaves room for the caret behind the last character of the widest line.
    m_area->horizontalScrollBar()->setRange(0, std::max(0, GetMaxWidth() + 1 - columns));
    m_area->horizontalScrollBar()->setPageStep(columns);
}

// The line is clamped first, since the column's limit is the length of the line finally chosen.
// The column may equal that length, which is the place behind the last character.
CResultView::TextPoint CResultView::ClampPosition(TextPoint position)
{
    position.line = std::clamp(position.line, 0, GetLineCount() - 1);
    position.column = std::clamp(position.column, 0, GetLineLength(position.line));
    return position;
}

CResultView::TextPoint CResultView::PositionAt(const QPoint& point)
{
    const int line = std::clamp(GetTopLine() + std::max(0, point.y()) / m_lineHeight, 0, GetLineCount() - 1);
    // Adding half a character rounds to the nearest boundary. With a width of 8, x = 3 gives 7 / 8
    // = 0 and x = 5 gives 9 / 8 = 1.
    const int column = GetOffsetChar() + std::max(0, point.x() + m_charWidth / 2) / m_charWidth;
    return {IndexOfDisplayColumn(GetLine(line), column), line};
}

void CResultView::EnsureVisible(TextPoint position)
{
    const int top = GetTopLine();
    const int lines = GetScreenLines();
    if (position.line < top)
        ScrollToLine(position.line);
    else if (position.line >= top + lines)
        ScrollToLine(position.line - lines + 1);
    // Horizontal scrolling works in display columns, so tabs before the caret count with their
    // full width.
    const int column = DisplayColumn(GetLine(position.line), position.column);
    const int columns = std::max(1, m_area->viewport()->width() / m_charWidth);
    if (column < GetOffsetChar())
        ScrollToChar(column);
    else if (column >= GetOffsetChar() + columns)
        ScrollToChar(column - columns + 1);
}

// Moves the caret to the nearest valid position and scrolls it into view. Without extend the
// anchor follows, which empties the selection. The column remembered for vertical movement is
// dropped here.
void CResultView::MoveCaret(TextPoint position, bool extend)
{
    m_desiredColumn = -1;
    m_caret = ClampPosition(position);
    if (!extend)
        m_anchor = m_caret;
    EnsureVisible(m_caret);
    m_area->viewport()->update();
}

void CResultView::SetCursorPos(TextPoint position) { MoveCaret(position, false); }

// The start becomes the anchor and the end the caret, so the start may lie after the end; a
// backward search uses this. The view scrolls to the end point.
void CResultView::SetSelection(TextPoint start, TextPoint end)
{
    m_anchor = ClampPosition(start);
    MoveCaret(end, true);
}

// Returns the two ends in document order, whichever of them is the caret.
std::pair<CResultView::TextPoint, CResultView::TextPoint> CResultView::GetSelection() const
{
    return Before(m_caret, m_anchor) ? std::pair{m_caret, m_anchor} : std::pair{m_anchor, m_caret};
}

bool CResultView::IsValidError(int index) const
{
    const CResultDoc* document = GetResultDoc();
    return document && index >= 0 && static_cast<std::size_t>(index) < document->Listing().Marks().size();
}

int CResultView::ShowCurrentAnalysis(bool scroll)
{
    // -1 stands for no current mark. With a mark, the view is repainted for its highlight, and the
    // caret moves to its line only when scroll is set.
    if (m_currentError == -1)
        return 0;
    m_area->viewport()->update();
    const CResultDoc* document = GetResultDoc();
    const std::int64_t line = document ? document->Listing().MarkLine(m_currentError) : -1;
    if (scroll && line >= 0)
        SetCursorPos({0, static_cast<int>(line)});
    return 0;
}

// Brings the view back to the start of a newly read listing. The cache goes first, because its
// lines come from the previous contents and the later steps may ask for text again.
void CResultView::ResetView()
{
    m_lineCache.clear();
    m_caret = m_anchor = {};
    UpdateScrollRanges();
    m_area->verticalScrollBar()->setValue(0);
    m_area->horizontalScrollBar()->setValue(0);
    // The current mark keeps its index if the new listing has that many marks: index 3 survives
    // with five marks but becomes -1 with two.
    if (!IsValidError(m_currentError))
        m_currentError = -1;
    m_area->viewport()->update();
}

// A reload done here comes back into this view through ResetView or ClearLineCache, so callers
// must not rely on earlier positions or line texts afterwards.
void CResultView::CheckListing()
{
    if (CResultDoc* document = GetResultDoc())
        document->ReloadIfStale();
}

void CResultView::PruneLineCache()
{
    const int keep = GetScreenLines() * CachedScreens;
    const int first = GetTopLine() - keep;
    const int last = GetTopLine() + GetScreenLines() + keep;
    m_lineCache.erase(m_lineCache.begin(), m_lineCache.lower_bound(first));
    m_lineCache.erase(m_lineCache.upper_bound(last), m_lineCache.end());
}

// Paints rows from firstLine down until the area or the listing ends. Each row is layered: mark
// fill, selection, coloured text, then the caret. Selection and caret are left out when screen is
// false.
void CResultView::DrawLines(QPainter& painter, const QRect& area, int firstLine, int offsetChar, bool screen)
{
    const CResultDoc* document = GetResultDoc();
    // Paper stays white.
    painter.fillRect(area, screen ? GetColor(colour::Background) : QColor(Qt::white));
    painter.setFont(m_area->font());
    const QFontMetrics metrics(m_area->font());
    const auto [selectionStart, selectionEnd] = GetSelection();
    const std::int64_t markLine =
        document && m_currentError != -1 ? document->Listing().MarkLine(m_currentError) : -1;
    const int markKind = document && markLine >= 0 ? document->Listing().MarkKindOfLine(markLine) : -1;
    // The extra row covers a line cut off by the bottom edge. OnPrint passes a height one pixel
    // short to get exactly its number of lines.
    const int lines = area.height() / m_lineHeight + 1;
    CColourBlocks blocks;
    for (int row = 0; row < lines; ++row) {
        const int line = firstLine + row;
        if (line >= GetLineCount())
            break;
        const int y = area.top() + row * m_lineHeight;
        const QString text = GetLine(line);
        // Tabs become blanks up to the next multiple of 4.
        QString shown;
        std::vector<int> columns;  // display column of each character
        columns.reserve(static_cast<std::size_t>(text.size()) + 1);
        for (const QChar c : text) {
            columns.push_back(static_cast<int>(shown.size()));
            if (c == u'\t')
                shown.append(QString(TabSize - shown.size() % TabSize, u' '));
            else
                shown.append(c);
        }
        // One more entry gives the end of the text a position too. For "a\tb" the columns are 0,
        // 1, 4 and 5, so a run or caret ending behind the last character needs no special case.
        columns.push_back(static_cast<int>(shown.size()));
        // Negative once the view is scrolled sideways; the columns scrolled past then fall to the
        // left of the area.
        const int x0 = area.left() - offsetChar * m_charWidth;
        const bool marked = line == markLine;
        if (marked)
            painter.fillRect(QRect(area.left(), y, area.width(), m_lineHeight),
                             GetColor(markKind == MarkError ? 12 : 14));
        if (screen && selectionStart.line <= line && line <= selectionEnd.line && HasSelection()) {
            // The index is limited to the last entry because GetLine may have returned an empty
            // text, shorter than the selection's column.
            const int from = line == selectionStart.line ? columns[std::min<std::size_t>(selectionStart.column, columns.size() - 1)] : 0;
            const int to = line == selectionEnd.line ? columns[std::min<std::size_t>(selectionEnd.column, columns.size() - 1)]
                                                     : static_cast<int>(shown.size()) + 1;
            painter.fillRect(QRect(x0 + from * m_charWidth, y, (to - from) * m_charWidth, m_lineHeight),
                             palette().color(QPalette::Highlight).lighter(160));
        }
        blocks.Clear();
        // A marked line gets no syntax colours: with no runs, the loop below draws it in one piece
        // in the mark's text colour.
        if (!marked)
            ColourResultLine(Utf16(text), &blocks, 0);
        const std::vector<ColourBlock>& runs = blocks.Blocks();
        const int textColour = marked ? (markKind == MarkError ? 13 : 15) : colour::NormalText;
        int start = 0;
        int colourIndex = textColour;
        // Each run holds from its position to the next one, so a pass draws the stretch before run
        // i in the colour already set. With runs at 0 and 6 in ten characters, pass 0 draws
        // nothing, pass 1 draws 0 to 6, and the extra last pass draws 6 to 10.
        for (std::size_t i = 0; i <= runs.size(); ++i) {
            const int end = i < runs.size() ? std::min<int>(runs[i].position, static_cast<int>(text.size())) : static_cast<int>(text.size());
            if (end > start) {
                painter.setPen(GetColor(colourIndex));
                const int from = columns[static_cast<std::size_t>(start)];
                const int to = columns[static_cast<std::size_t>(end)];
                painter.drawText(x0 + from * m_charWidth, y + metrics.ascent(), shown.mid(from, to - from));
            }
            if (i < runs.size()) {
                // The start never moves back, so a run positioned before the previous one cannot
                // cause text to be drawn twice.
                start = std::max(start, end);
                colourIndex = runs[i].colour;
            }
        }
        if (screen && line == m_caret.line && m_area->hasFocus()) {
            const int x = x0 + columns[std::min<std::size_t>(m_caret.column, columns.size() - 1)] * m_charWidth;
            painter.fillRect(QRect(x, y, 2, m_lineHeight), palette().color(QPalette::Text));
        }
    }
}

void CResultView::OnNextError()
{
    const CResultDoc* document = GetResultDoc();
    const int count = document ? static_cast<int>(document->Listing().Marks().size()) : 0;
    if (count == 0)
        return;
    // Wraps round: with three marks, index 2 is followed by 0. Without a current mark the first
    // one is taken.
    m_currentError = m_currentError == -1 ? 0 : (m_currentError + 1) % count;
    ShowCurrentAnalysis(true);
}

void CResultView::OnPriorError()
{
    const CResultDoc* document = GetResultDoc();
    const int count = document ? static_cast<int>(document->Listing().Marks().size()) : 0;
    if (count == 0)
        return;
    // Adding count before the remainder keeps the value from going negative: with three marks,
    // index 0 gives (0 + 3 - 1) % 3 = 2. Without a current mark this also starts at the first.
    m_currentError = m_currentError == -1 ? 0 : (m_currentError + count - 1) % count;
    ShowCurrentAnalysis(true);
}

void CResultView::OnEditCopy()
{
    if (!HasSelection())
        return;
    const auto [start, end] = GetSelection();
    platform::SetClipboardText(GetText(start, end).toStdString());
}

void CResultView::OnEditSelectAll()
{
    const int last = GetLineCount() - 1;
    SetSelection({0, 0}, {GetLineLength(last), last});
}

void CResultView::OnEditFind()
{
    std::string text = m_findText;
    // A selection within one line is offered as the search text; one that spans lines is ignored
    // in favour of the last text searched for.
    if (HasSelection() && GetSelection().first.line == GetSelection().second.line)
        text = GetText(GetSelection().first, GetSelection().second).toStdString();
    FindOptions options = m_findOptions;
    CFindDialog dialog(this, text, options);
    if (dialog.DoModal() != platform::IDOK || text.empty())
        return;
    m_findText = text;
    m_findOptions = options;
    OnEditRepeat(options.backward);
}

// Repeats the last search in the given direction, which overrides the stored one, while whole
// words and case stay as chosen. Without an earlier text it returns false and shows no message.
bool CResultView::OnEditRepeat(bool backward)
{
    if (m_findText.empty())
        return false;
    FindOptions options = m_findOptions;
    options.backward = backward;
    if (FindText(m_findText, options))
        return true;
    utils::ShowMessage("Cannot find the string '" + m_findText + "'.", utils::MessageStyle::IconInformation);
    return false;
}

bool CResultView::FindText(const std::string& text, const FindOptions& options)
{
    CResultDoc* document = GetResultDoc();
    if (!document || text.empty())
        return false;
    // Kept even when nothing is found, so the search can be repeated. The options include the
    // direction just used, which the Find dialog shows the next time.
    m_findText = text;
    m_findOptions = options;
    const auto [start, end] = GetSelection();
    // Forward from the selection's end, backward from its start.
    const TextPoint from = options.backward ? start : end;
    std::string line;
    document->Listing().ReadLine(from.line, line);
    FindHit hit;
    // The search works on the listing's bytes, so the starting column is converted here and the
    // hit's column is converted back below.
    const FindResult result = FindInListing(document->Listing(), text, options, from.line,
                                            editkit::ByteColumnOfColumn(line, from.column), hit);
    // A faulted search is not run again after the reload check; it returns false like a search
    // without a match.
    if (result == FindResult::Faulted)
        CheckListing();
    if (result != FindResult::Found)
        return false;
    document->Listing().ReadLine(hit.line, line);
    const int column = editkit::ColumnOfByteColumn(line, static_cast<int>(hit.column));
    // The hit's end is its byte column plus the text's length in bytes. It is converted
    // separately, because a character may take several bytes but only one column.
    const int endColumn = editkit::ColumnOfByteColumn(line, static_cast<int>(hit.column + text.size()));
    const int found = static_cast<int>(hit.line);
    // Backward, the caret stays at the start so the next search goes on.
    if (options.backward)
        SetSelection({endColumn, found}, {column, found});
    else
        SetSelection({column, found}, {endColumn, found});
    return true;
}

void CResultView::OnSemisymbolicResults()
{
    const CResultDoc* document = GetResultDoc();
    if (!document)
        return;
    COperatorFunctionsDlg dialog(&document->GetAnalyses(), nullptr);
    dialog.SetHeading(document->GetHeading());
    dialog.SetChoice(static_cast<int>(utils::ReadRegistryDword(kDialogKey, "Coeffitients", 0)));
    dialog.DoModal();
    // The choice is stored however the dialog was closed. Reading and writing must use the same
    // value name, spelled as it stands, or the stored choice would not be found.
    utils::WriteRegistryDword(kDialogKey, "Coeffitients", static_cast<std::uint32_t>(dialog.GetChoice()));
}

void CResultView::OnContextMenu(const QPoint& point)
{
    m_menuSpawn = std::make_unique<ui::CMenuSpawn>(true);
    platform::CApplication* application = platform::CApplication::Instance();
    // Commands are offered to the view first, then the document, the main frame and the
    // application. The same chain decides whether a row is enabled and later carries out its
    // command.
    std::vector<platform::CCommandTarget*> chain{this, GetDocument()};
    if (application) {
        // Rows borrow their icon from the application's action with the same command id; a command
        // without such an action gets an empty icon.
        m_menuSpawn->SetPictureSource([application](int command) {
            const QAction* action = application->Commands().FindAction(command);
            return action ? action->icon() : QIcon();
        });
        chain.push_back(application->MainFrame());
        chain.push_back(application);
    }
    QMenu menu(this);
    const std::pair<const char*, int> rows[] = {
        {"&Find...\tCtrl+F", fw::EditFind},       {"Find &Next\tF3", fw::EditRepeat}, {nullptr, 0},
        {"P&revious error", ContextPriorError}, {"Ne&xt error", ContextNextError},
    };
    for (const auto& [text, id] : rows) {
        if (!text) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromUtf8(text));
        action->setProperty("commandId", id);
        platform::CmdUI state(id);
        platform::RouteUpdate(chain, state);
        action->setEnabled(state.IsEnabled());
        // The chain is captured by value, so the handler does not depend on this function's
        // locals. The id is copied by name because a structured binding cannot be captured
        // directly in C++17.
        connect(action, &QAction::triggered, this, [chain, id = id] { platform::RouteCommand(chain, id); });
    }
    m_menuSpawn->RemapMenu(&menu);
    menu.exec(m_area->viewport()->mapToGlobal(point));
    // exec returns only when the menu has closed, so the helper lives as long as the menu is
    // shown.
    m_menuSpawn.reset();
}

int CResultView::LinesPerPage(QPrinter& printer) const
{
    // Converts printer pixels to screen pixels, the unit of m_lineHeight. At 600 dpi against 96
    // the scale is 6.25; a page 6600 pixels high becomes 1056, which holds 66 lines of height 16.
    const qreal scale = static_cast<qreal>(printer.resolution()) / std::max(1, logicalDpiY());
    const qreal height = printer.pageRect(QPrinter::DevicePixel).height() / scale;
    return std::max(1, static_cast<int>(height) / m_lineHeight);
}

int CResultView::PageCount(QPrinter& printer)
{
    const int perPage = LinesPerPage(printer);
    // Rounds up so that a partly filled last page counts: 133 lines at 66 a page give (133 + 65) /
    // 66 = 3.
    return std::max(1, (GetLineCount() + perPage - 1) / perPage);
}

void CResultView::OnPrint(QPainter& painter, QPrinter& printer, int page)
{
    // The screen's metrics scaled to the printer's resolution; whole lines
    // only, the next page goes on where this one stops.
    const qreal scale = static_cast<qreal>(printer.resolution()) / std::max(1, logicalDpiY());
    const QRectF paper = printer.pageRect(QPrinter::DevicePixel);
    painter.scale(scale, scale);
    const int perPage = LinesPerPage(printer);
    // Pages count from 0, so with 66 lines a page, page 1 starts at line index 66. At line height
    // 16 the height is 1055, and DrawLines makes 1055 / 16 + 1 = 66 rows of it; without the - 1 it
    // would draw a 67th, repeated on the next page.
    DrawLines(painter, QRect(0, 0, static_cast<int>(paper.width() / scale), perPage * m_lineHeight - 1),
              page * perPage, 0, false);
}

}  // namespace vexdesk
