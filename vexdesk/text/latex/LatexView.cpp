/*
 * Connects the LaTeX editor window to its document, the builds and the editing rules. The
 * constructor installs the commands with their handlers and enabling rules, and the key table and
 * the context menu lead to the same handlers. A build marks the document as publishing, which
 * disables the build and viewer commands until CLatexDoc::OnBuildFinished clears the flag and
 * calls OnDocFinished. Text edits first get their new text from the reflow, the insertion table or
 * the comment conversion and then apply it to the buffer.
 */
#include "vexdesk/text/latex/LatexView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <filesystem>

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/MDIFrame.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "vexdesk/text/base/CommentConversion.h"
#include "vexdesk/text/latex/LatexBuild.h"
#include "vexdesk/text/latex/LatexColouring.h"
#include "vexdesk/text/latex/LatexDoc.h"
#include "vexdesk/text/latex/LatexEditing.h"
#include "vexdesk/text/latex/LatexServices.h"

namespace vexdesk {

namespace {

namespace fs = std::filesystem;

constexpr int kConvertToComments = 6030;
constexpr int kConvertToComments3 = 6031;
constexpr int kConvertToStatements = 6043;
constexpr int kCommentsActionCode = 15;
constexpr int kStatementsActionCode = 16;
// The editors' page of the user's guide.
constexpr unsigned kEditorHelpTopic = 1110;

QColor ToQColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Blocks are the lines of the document, so the column is the distance from the block's start, in
// UTF-16 units like the buffer's columns.
editkit::TextPoint PointOf(const QTextDocument* text, int position)
{
    const QTextBlock block = text->findBlock(position);
    return {position - block.position(), block.blockNumber()};
}

}  // namespace

const std::vector<LatexMenuRow>& LatexContextMenu()
{
    static const std::vector<LatexMenuRow> rows = {
        {platform::cmd::EditFind, "&Find..."},
        {platform::cmd::EditRepeat, "Find &Next"},
        {platform::cmd::EditReplace, "R&eplace..."},
        {0, ""},
        {kConvertToComments, "&Convert selected statements to comment :"},
        {kConvertToComments3, "&Convert selected statements to comment :::"},
        {kConvertToStatements, "Convert selected comments to &statements"},
    };
    return rows;
}

// Combinations are in Qt's portable form and must match exactly: Ctrl+Shift+C is Code, while
// Ctrl+C is not listed and stays with the editor.
const std::vector<LatexKey>& LatexKeyTable()
{
    static const std::vector<LatexKey> keys = {
        {"Ctrl+1", latexcmd::Section},         {"Ctrl+2", latexcmd::Subsection},
        {"Ctrl+3", latexcmd::Subsubsection},   {"Ctrl+M", latexcmd::InlineMath},
        {"Ctrl+B", latexcmd::Bold},            {"Ctrl+Shift+C", latexcmd::Code},
        {"Ctrl+D", latexcmd::DisplayedMath},   {"Ctrl+E", latexcmd::Enumeration},
        {"Ctrl+F", latexcmd::FormatParagraph}, {"Ctrl+Shift+H", latexcmd::MasterHtml},
        {"Ctrl+I", latexcmd::Italic},          {"Ctrl+Shift+P", latexcmd::MasterPs},
        {"Ctrl+Q", latexcmd::Equation},        {"Ctrl+T", latexcmd::ItemList},
        {"Ctrl+U", latexcmd::Table},           {"Ctrl+Shift+X", latexcmd::NextItem},
    };
    return keys;
}

CLatexView::CLatexView(int viewKind, QWidget* parent) : editkit::CCrystalEditView(parent), m_viewKind(viewKind)
{
    OnCommand(platform::cmd::Help, [] { platform::ShowHelp({platform::HelpRequest::Kind::Topic, kEditorHelpTopic}); });
    InstallCommands();
    // The filter sees the editor's events before the editor does, which lets the key table replace
    // built-in shortcuts.
    GetEditor()->installEventFilter(this);
    GetEditor()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GetEditor(), &QWidget::customContextMenuRequested, this, [this](const QPoint& point) { OnContextMenu(point); });
}

CLatexView::~CLatexView() = default;

CLatexDoc* CLatexView::GetLatexDoc() const { return dynamic_cast<CLatexDoc*>(GetDocument()); }

editkit::CCrystalTextBuffer* CLatexView::LocateTextBuffer()
{
    CLatexDoc* document = GetLatexDoc();
    return document ? &document->GetTextBuffer() : nullptr;
}

// A view without a LaTeX document counts as busy, so its build and viewer commands stay disabled.
bool CLatexView::IsBusy() const
{
    const CLatexDoc* document = GetLatexDoc();
    return !document || document->IsPublishing();
}

void CLatexView::InstallCommands()
{
    const auto whileFree = [this](platform::CmdUI& ui) { ui.Enable(!IsBusy()); };
    const std::pair<int, int> builds[] = {
        {latexcmd::PublishPs, LatexModePs}, {latexcmd::ConvertPdf, LatexModePdf}, {latexcmd::ConvertHtml, LatexModeHtml}};
    // The handlers run after this method has returned, so they hold copies of the mode instead of
    // referring to the local table.
    for (const auto& [id, mode] : builds)
        OnCommand(id, [this, mode = mode] { Build(mode); });
    OnCommand(latexcmd::ViewPs, [this] { ViewOutput("ps"); });
    OnCommand(latexcmd::ViewPdf, [this] { ViewOutput("pdf"); });
    OnCommand(latexcmd::ViewHtml, [this] { ViewOutput("html"); });
    OnCommand(latexcmd::MasterPs, [this] { SendToMaster(latexcmd::PublishPs); });
    OnCommand(latexcmd::MasterHtml, [this] { SendToMaster(latexcmd::ConvertHtml); });
    for (const int id : {latexcmd::ConvertHtml, latexcmd::MasterHtml, latexcmd::ConvertPdf, latexcmd::PublishPs,
                         latexcmd::MasterPs, latexcmd::ViewHtml, latexcmd::ViewPdf, latexcmd::ViewPs})
        CCommandTarget::OnUpdate(id, whileFree);

    OnCommand(latexcmd::FormatParagraph, [this] { FormatParagraph(); });
    const auto whileEditable = [this](platform::CmdUI& ui) {
        ui.Enable(GetTextBuffer() && !GetTextBuffer()->GetReadOnly());
    };
    CCommandTarget::OnUpdate(latexcmd::FormatParagraph, whileEditable);
    // Taking the ids from the insertion table gives a new row there its handler and enabling rule
    // without a change here.
    for (const LatexInsertion& insertion : LatexInsertions()) {
        OnCommand(insertion.id, [this, id = insertion.id] { Insert(id); });
        CCommandTarget::OnUpdate(insertion.id, whileEditable);
    }
    // Figure has no action in this view: its item stays, disabled.
    CCommandTarget::OnUpdate(latexcmd::Figure, [](platform::CmdUI& ui) { ui.Enable(false); });

    const auto whileSelection = [this](platform::CmdUI& ui) { ui.Enable(GetEditor()->textCursor().hasSelection()); };
    for (const int id : {kConvertToComments, kConvertToComments3, kConvertToStatements}) {
        OnCommand(id, [this, id] { ConvertSelection(id); });
        CCommandTarget::OnUpdate(id, whileSelection);
    }
}

std::uint32_t CLatexView::ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks)
{
    if (!GetTextBuffer())
        return state;
    // Has to live until ColourLatexLine returns, as the string view points into its characters.
    const QString text = GetTextBuffer()->GetLine(line);
    return ColourLatexLine(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                               static_cast<std::size_t>(text.size())),
                           blocks, state);
}

QColor CLatexView::GetColor(int index) const
{
    const QPalette& colours = palette();
    // The mask removes the alpha byte: an opaque white base, 0xFFFFFFFF, becomes 0xFFFFFF.
    return ToQColor(LatexColourOfIndex(index, colours.color(QPalette::Base).rgb() & 0xFFFFFF,
                                       colours.color(QPalette::Text).rgb() & 0xFFFFFF));
}

// With characters 8 pixels wide, the mark stands 75 * 8 = 600 pixels from the line's left edge.
// Drawing over only the upper half of the line's height makes a dashed guide out of consecutive
// lines.
void CLatexView::DrawSingleLine(QPainter& painter, const QRect& lineRect, int /*line*/)
{
    painter.setPen(QColor(192, 192, 192));
    const int x = lineRect.left() + LatexLineWidth * GetCharWidth();
    painter.drawLine(x, lineRect.top(), x, lineRect.top() + lineRect.height() / 2);
}

// Removes the completion text that OnDocFinished leaves in pane 0.
void CLatexView::OnSetFocus() { GetLatexServices().SetStatusText(std::string(), 0); }

// Saving comes first because the user can refuse, and the document has not been marked by then.
// The path is read after DoFileSave, which may have given the document one. The flag is tested
// here as well, since SendToMaster runs the command on a view that may not be the one whose
// enabling was asked.
void CLatexView::Build(int mode)
{
    CLatexDoc* document = GetLatexDoc();
    if (!document || document->IsPublishing())
        return;
    CLatexServices& services = GetLatexServices();
    if (!services.SaveModifiedDocuments())
        return;
    // A new text gets its file first: texlive reads only files.
    if (document->GetPathName().empty() && !document->DoFileSave())
        return;
    const std::string path = document->GetPathName();
    if (path.empty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Set before the start, so that the build's end, however soon it comes, clears it and the
    // document is not left blocked.
    document->SetPublishing(true);
    services.SetStatusText(DocGeneratingStatus, 1);
    services.StartBuild(path, mode);
    QApplication::restoreOverrideCursor();
    services.ShowHint(DocStartedHintId, DocStartedHint);
}

// For /d/report.tex, "pdf" gives /d/report.pdf whether or not it exists. For "html",
// /d/report/report.html is tried first, then /d/report/index.html; an empty result tells
// ViewOutput that there is nothing to open.
std::string CLatexView::OutputPath(const std::string& kind) const
{
    const std::string path = GetDocument() ? GetDocument()->GetPathName() : std::string();
    if (path.empty())
        return path;
    const fs::path source(path);
    const std::string base = source.stem().string();
    if (kind != "html")
        return (source.parent_path() / (base + "." + kind)).string();
    const fs::path folder = source.parent_path() / base;
    std::error_code error;
    for (const std::string& name : {base + ".html", std::string("index.html")})
        if (fs::is_regular_file(folder / name, error))
            return (folder / name).string();
    return {};
}

void CLatexView::ViewOutput(const std::string& kind)
{
    if (IsBusy() || !GetLatexServices().SaveModifiedDocuments())
        return;
    const std::string path = OutputPath(kind);
    if (!path.empty())
        GetLatexServices().OpenWithViewer(kind, path);
}

// Runs the command on the frontmost view whose text begins a document, so a chapter can be the
// active window while its master is built. When no text qualifies, nothing runs and the answer is
// false.
bool CLatexView::SendToMaster(int command)
{
    platform::CApplication* application = platform::CApplication::Instance();
    platform::CMDIFrame* frame = application ? application->MainFrame() : nullptr;
    std::vector<CLatexView*> views;
    if (frame) {
        // Front to back from the active window.
        QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        // Qt lists the topmost window last, so the order is reversed.
        std::reverse(windows.begin(), windows.end());
        for (QMdiSubWindow* window : windows)
            if (auto* child = dynamic_cast<platform::CMDIChildFrame*>(window))
                if (auto* latex = dynamic_cast<CLatexView*>(child->GetActiveView()))
                    views.push_back(latex);
    }
    if (views.empty())
        views.push_back(this);
    // Kept in step with the views: one without a buffer adds an empty text, so the index found
    // fits both lists. The strings must stay alive here because FindMasterText receives only
    // string views of them.
    std::vector<std::string> texts;
    for (CLatexView* view : views)
        texts.push_back(view->GetTextBuffer() ? view->GetTextBuffer()->GetText() : std::string());
    const int master = FindMasterText(std::vector<std::string_view>(texts.begin(), texts.end()));
    if (master < 0)
        return false;
    views[static_cast<std::size_t>(master)]->ExecuteCommand(command);
    return true;
}

void CLatexView::FormatParagraph()
{
    editkit::CCrystalTextBuffer* buffer = GetTextBuffer();
    if (!buffer || buffer->GetReadOnly())
        return;
    std::vector<std::string> lines;
    const int count = buffer->GetLineCount();
    lines.reserve(static_cast<std::size_t>(count));
    for (int line = 0; line < count; ++line)
        lines.push_back(buffer->GetLine(line).toStdString());
    const std::optional<LatexReflow> reflow = ReflowLatexParagraph(lines, GetCursorPos().line);
    if (!reflow)
        return;
    const editkit::TextPoint start{0, reflow->firstLine};
    const editkit::TextPoint end = reflow->endLine < count ? editkit::TextPoint{0, reflow->endLine}
                                                           : editkit::TextPoint{buffer->GetLineLength(count - 1), count - 1};
    // Grouped so that one undo takes back both the deletion and the insertion.
    buffer->BeginUndoGroup(ReflowActionCode);
    buffer->DeleteText(start, end, ReflowActionCode);
    buffer->InsertText(start, QString::fromStdString(reflow->text), ReflowActionCode);
    buffer->FlushUndoGroup();
    SetCursorPos(reflow->caret);
    GetEditor()->ensureCursorVisible();
}

void CLatexView::Insert(int id)
{
    const LatexInsertion* insertion = FindLatexInsertion(id);
    if (!insertion || !GetTextBuffer() || GetTextBuffer()->GetReadOnly())
        return;
    // Read before the insertion moves the cursor. The start of a selection is taken, as the caret
    // may be at either end of it.
    const editkit::TextPoint start = PointOf(GetEditor()->document(), GetEditor()->textCursor().selectionStart());
    InsertTextAtCaret(QString::fromUtf8(insertion->text), 0, LatexInsertActionCode);
    SetCursorPos(CaretAfterInsertion(*insertion, start));
    GetEditor()->ensureCursorVisible();
}

void CLatexView::ConvertSelection(int command)
{
    editkit::CCrystalTextBuffer* buffer = GetTextBuffer();
    const QTextCursor cursor = GetEditor()->textCursor();
    if (!buffer || buffer->GetReadOnly() || !cursor.hasSelection())
        return;
    const editkit::TextPoint start = PointOf(GetEditor()->document(), cursor.selectionStart());
    editkit::TextPoint end = PointOf(GetEditor()->document(), cursor.selectionEnd());
    const std::string selected = buffer->GetTextRange(start, end).toStdString();
    const bool statements = command == kConvertToStatements;
    const std::string text = statements ? ToStatements(selected)
                                        : ToComments(selected, command == kConvertToComments ? ":" : ":::");
    const int code = statements ? kStatementsActionCode : kCommentsActionCode;
    buffer->BeginUndoGroup(code);
    buffer->DeleteText(start, end, code);
    // The address of end is passed so that the selection set below fits the converted text, whose
    // length can differ from the original's.
    buffer->InsertText(start, QString::fromStdString(text), code, &end);
    buffer->FlushUndoGroup();
    SetSelection(end, start);
    GetEditor()->ensureCursorVisible();
}

void CLatexView::OnDocFinished()
{
    CLatexServices& services = GetLatexServices();
    // Pane 1 held the progress text that Build put there; pane 0 keeps the completion text until a
    // view gets the focus.
    services.SetStatusText(std::string(), 1);
    services.SetStatusText(DocFinishedStatus, 0);
    services.Beep();
    services.ShowHint(DocFinishedHintId, DocFinishedHint);
}

// Answers true for a listed key even when its command is disabled: the press is then swallowed and
// does not fall back to the editor's own use of the key.
bool CLatexView::HandleKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Other modifiers are dropped, so a 1 from the numeric keypad matches Ctrl+1 although Qt adds
    // its keypad modifier.
    const QKeySequence pressed(static_cast<int>(modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) |
                               key);
    for (const LatexKey& entry : LatexKeyTable()) {
        if (QKeySequence(QString::fromLatin1(entry.keys), QKeySequence::PortableText) != pressed)
            continue;
        platform::CmdUI state(entry.command);
        UpdateCommand(state);
        if (state.IsEnabled())
            ExecuteCommand(entry.command);
        return true;
    }
    return false;
}

// Qt sends ShortcutOverride before it looks for a shortcut. Accepting it makes the key arrive as
// an ordinary KeyPress, which passes through here again and runs the command; calling HandleKey in
// the first round as well would run it twice. Keys outside the table and other events go on to the
// base class.
bool CLatexView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GetEditor() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool ours = std::any_of(LatexKeyTable().begin(), LatexKeyTable().end(), [key](const LatexKey& entry) {
            const QKeySequence pressed(
                static_cast<int>(key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) |
                key->key());
            return QKeySequence(QString::fromLatin1(entry.keys), QKeySequence::PortableText) == pressed;
        });
        if (ours) {
            // Taken before the program's shortcuts, as the view's own table.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                HandleKey(key->key(), key->modifiers());
            return true;
        }
    }
    return editkit::CCrystalEditView::eventFilter(watched, event);
}

void CLatexView::OnContextMenu(const QPoint& point)
{
    QMenu menu(this);
    // The same targets, from the view outwards to the application, serve both the enabled state
    // and the execution of a row. Each action's handler keeps its own copy of the list.
    std::vector<platform::CCommandTarget*> chain{this, GetDocument()};
    if (platform::CApplication* application = platform::CApplication::Instance()) {
        chain.push_back(application->Frame());
        chain.push_back(application);
    }
    for (const LatexMenuRow& row : LatexContextMenu()) {
        if (row.id == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(QString::fromStdString(row.text));
        action->setProperty("commandId", row.id);
        platform::CmdUI state(row.id);
        platform::RouteUpdate(chain, state);
        action->setEnabled(state.IsEnabled());
        connect(action, &QAction::triggered, this, [chain, id = row.id] { platform::RouteCommand(chain, id); });
    }
    // Called once the rows are in, so the host finds the complete menu, with the commandId
    // property on the command rows. The menu is a local object, which works because exec returns
    // only after it has closed.
    GetLatexServices().DecorateMenu(menu);
    menu.exec(GetEditor()->viewport()->mapToGlobal(point));
}

}  // namespace vexdesk
