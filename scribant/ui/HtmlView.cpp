/*
 * Connects the text editor to HTML editing: menu commands and the keys of HtmlKeyTable run the
 * same handlers, which insert tags, reformat a paragraph, save or start the viewer. The editing
 * handlers change the text only while it is editable, and the same condition enables their menu
 * entries. The buffer belongs to the CHtmlDoc of the view, so without such a document there is
 * nothing to edit or colour. Choosing tags, colours and paragraph breaks is left to plain
 * functions, and the view turns their results into editor positions and Qt types.
 */
#include "scribant/ui/HtmlView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QTextBlock>

#include "platform/StandardCommands.h"
#include "scribant/core/HtmlColouring.h"
#include "scribant/core/HtmlEditing.h"
#include "scribant/ui/HtmlDoc.h"
#include "scribant/ui/ScribantApp.h"

namespace scribant {

namespace {

constexpr int kInsertActionCode = 1;
constexpr int kFormatActionCode = 15;

// Expects 0xRRGGBB: 0x102030 gives red 16, green 32 and blue 48.
QColor ToQColor(std::uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

}  // namespace

const std::vector<ViewKey>& HtmlKeyTable()
{
    static const std::vector<ViewKey> keys = {
        {"Ctrl+B", htmlcmd::Bold},         {"Ctrl+I", htmlcmd::Italic},          {"Ctrl+E", htmlcmd::Enumeration},
        {"Ctrl+T", htmlcmd::ItemList},     {"Ctrl+Shift+X", htmlcmd::NextItem}, {"Ctrl+Shift+D", htmlcmd::DefinitionItem},
        {"Ctrl+U", htmlcmd::Table},        {"Ctrl+Shift+C", htmlcmd::Code},     {"Ctrl+Shift+A", htmlcmd::Link},
        {"Ctrl+F", htmlcmd::FormatParagraph},
    };
    return keys;
}

CHtmlView::CHtmlView(QWidget* parent) : editkit::CCrystalEditView(parent)
{
    // Shared by the editing commands, so a missing or read-only buffer greys them all in the same
    // way.
    const auto whileEditable = [this](platform::CmdUI& ui) { ui.Enable(IsEditable()); };
    for (const int id : {htmlcmd::Bold, htmlcmd::Italic, htmlcmd::Enumeration, htmlcmd::ItemList, htmlcmd::NextItem,
                         htmlcmd::DefinitionItem, htmlcmd::Table, htmlcmd::Code, htmlcmd::Link}) {
        OnCommand(id, [this, id] { Insert(id); });
        CCommandTarget::OnUpdate(id, whileEditable);
    }
    OnCommand(htmlcmd::FormatParagraph, [this] { FormatParagraph(); });
    CCommandTarget::OnUpdate(htmlcmd::FormatParagraph, whileEditable);
    OnCommand(htmlviewcmd::Delete, [this] { GetEditor()->textCursor().deleteChar(); });
    CCommandTarget::OnUpdate(htmlviewcmd::Delete, whileEditable);
    OnCommand(platform::cmd::FileSave, [this] {
        if (CHtmlDoc* document = GetHtmlDoc())
            document->Save();
    });
    // The viewer gets a path and reads the file, so changed documents are saved first, and a save
    // that fails or is refused stops the command.
    OnCommand(htmlviewcmd::ViewHtmlOutput, [this] {
        CScribantApp* application = CScribantApp::Instance();
        if (application && GetDocument() && application->SaveAllModifiedDocuments())
            application->RunViewer("html", GetDocument()->GetPathName());
    });
    CCommandTarget::OnUpdate(htmlviewcmd::ViewHtmlOutput, [](platform::CmdUI& ui) { ui.Enable(true); });

    // The editor receives the key events, not the view around it, so the view has to listen there.
    GetEditor()->installEventFilter(this);
    // With this policy Qt leaves the context menu to the parent widget.
    GetEditor()->setContextMenuPolicy(Qt::NoContextMenu);
}

CHtmlDoc* CHtmlView::GetHtmlDoc() const { return dynamic_cast<CHtmlDoc*>(GetDocument()); }

editkit::CCrystalTextBuffer* CHtmlView::LocateTextBuffer()
{
    CHtmlDoc* document = GetHtmlDoc();
    return document ? &document->GetTextBuffer() : nullptr;
}

bool CHtmlView::IsEditable() const { return GetTextBuffer() && !GetTextBuffer()->GetReadOnly(); }

std::uint32_t CHtmlView::ParseLine(std::uint32_t state, int line, editkit::CColourBlocks* blocks)
{
    if (!GetTextBuffer())
        return state;
    const QString text = GetTextBuffer()->GetLine(line);
    // QString holds UTF-16, so the line is viewed without conversion; text has to live until the
    // call returns. The state passed in and the one returned carry constructs that span lines.
    return ColourHtmlLine(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())),
        blocks, state);
}

QColor CHtmlView::GetColor(int index) const
{
    const QPalette& colours = palette();
    // The masks drop the alpha byte: opaque white, 0xFFFFFFFF, becomes 0xFFFFFF.
    return ToQColor(HtmlColourOfIndex(index, colours.color(QPalette::Base).rgb() & 0xFFFFFF,
                                      colours.color(QPalette::Text).rgb() & 0xFFFFFF));
}

void CHtmlView::DrawSingleLine(QPainter& painter, const QRect& lineRect, int /*line*/)
{
    painter.setPen(QColor(192, 192, 192));
    const int x = lineRect.left() + HtmlLineWidth * GetCharWidth();
    // Only the upper half of each line is drawn, which makes the margin mark a dashed line down
    // the page.
    painter.drawLine(x, lineRect.top(), x, lineRect.top() + lineRect.height() / 2);
}

void CHtmlView::OnSetFocus()
{
    if (CScribantApp* application = CScribantApp::Instance())
        application->ShowIdleStatus();
}

void CHtmlView::Insert(int id)
{
    const HtmlInsertion* insertion = FindHtmlInsertion(id);
    if (!insertion || !IsEditable())
        return;
    // The caret's offsets count from where the text goes, the start of a
    // selection it replaces.
    const int start = GetEditor()->textCursor().selectionStart();
    const QTextBlock block = GetEditor()->document()->findBlock(start);
    // Taken before the insertion moves the cursor. A start of 30 in a block that begins at 26 is
    // column 4.
    const TextPosition at{block.blockNumber(), start - block.position()};
    InsertTextAtCaret(QString::fromUtf8(insertion->text), 0, kInsertActionCode);
    const TextPosition caret = CaretAfterInsertion(*insertion, at);
    // Column first here, while TextPosition holds the line first.
    SetCursorPos({caret.column, caret.line});
    GetEditor()->ensureCursorVisible();
}

void CHtmlView::FormatParagraph()
{
    editkit::CCrystalTextBuffer* buffer = GetTextBuffer();
    if (!buffer || buffer->GetReadOnly())
        return;
    const int count = buffer->GetLineCount();
    const std::optional<ParagraphEdit> edit =
        FormatHtmlParagraph([buffer](int line) { return buffer->GetLine(line).toStdString(); }, count,
                            GetCursorPos().line);
    if (!edit)
        return;
    const editkit::TextPoint start{0, edit->first};
    const editkit::TextPoint end = edit->toEndOfText ? editkit::TextPoint{buffer->GetLineLength(edit->last), edit->last}
                                                     : editkit::TextPoint{0, edit->last + 1};
    // Grouped so that one undo takes back the deletion and the insertion together.
    buffer->BeginUndoGroup(kFormatActionCode);
    buffer->DeleteText(start, end, kFormatActionCode);
    buffer->InsertText(start, QString::fromStdString(edit->text), kFormatActionCode);
    buffer->FlushUndoGroup();
    // The end of the new paragraph's last line, counted in the editor's
    // columns.
    SetCursorPos({buffer->GetLineLength(edit->caret.line), edit->caret.line});
    GetEditor()->ensureCursorVisible();
}

bool CHtmlView::eventFilter(QObject* watched, QEvent* event)
{
    // Qt first offers a key as ShortcutOverride; accepting it makes the key arrive as a KeyPress
    // instead of triggering a shortcut. The command runs on the KeyPress only, hence once for each
    // press.
    if (watched == GetEditor() && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        if (const int command = CommandOfKey(HtmlKeyTable(), *static_cast<QKeyEvent*>(event))) {
            // Taken before the program's shortcuts, as the view's own table.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            else
                RunIfEnabled(*this, command);
            // Also returned when the command is disabled, so the editor does not act on the key by
            // itself.
            return true;
        }
    }
    return editkit::CCrystalEditView::eventFilter(watched, event);
}

}  // namespace scribant
