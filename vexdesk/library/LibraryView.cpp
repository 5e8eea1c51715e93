/*
 * Shows the current library symbol for editing and turns mouse, keys and commands into calls on
 * m_editor. Handlers build a Target (history, symbol index, read-only flag and context) and pass
 * the editor's result to Apply, which repaints, refreshes the overview, resizes the scroll area or
 * queues a dialog. The current index is not kept here but read from the overview pane. Painting
 * puts the tool's feedback over the cached m_picture, so code that changes the symbol, scale or
 * scroll position has to drop that picture.
 */
#include "vexdesk/library/LibraryView.h"

#include "platform/ChildFrame.h"
#include "platform/GuiServices.h"
#include "platform/Seams.h"
#include "platform/StandardCommands.h"
#include "platform/gdc/qt/QtMeasureDC.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "platform/gdc/styles/DiagramStyles.h"
#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/library/LibraryDoc.h"
#include "vexdesk/library/LibraryExportOptionsDlg.h"
#include "vexdesk/library/LibraryOverview.h"
#include "vexdesk/library/LibraryPinDlg.h"
#include "vexdesk/library/LibraryPropertiesDlg.h"
#include "vexdesk/library/LibraryTextProperties.h"
#include "vexdesk/library/core/LibraryClipboard.h"
#include "vexdesk/library/core/LibraryDisplay.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/CSDialog.h"
#include "vexdesk/ui/DialogHelpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>

namespace vexdesk {

namespace {

constexpr int kLibraryHelpTopic = 1112;

// The tool commands: id, key, Shift, mode and filled flag.
struct ToolCommand {
    int id;
    int key;
    bool shift;
    int mode;
    bool filled;
};
// A key of 0 means the tool has no key. Each pair of key and Shift occurs once, so
// TranslateToolKey can stop at the first match.
constexpr ToolCommand kToolCommands[] = {
    {CLibraryView::SelectToolCommand, 0, false, library::ModeSelect, false},
    {6141, Qt::Key_L, false, library::ModePolylineFirst, false},
    {6140, Qt::Key_G, false, library::ModePolygonFirst, false},
    {6133, Qt::Key_G, true, library::ModePolygonFirst, true},
    {6142, Qt::Key_R, false, library::ModeRectangleFirst, false},
    {6134, Qt::Key_R, true, library::ModeRectangleFirst, true},
    {6129, Qt::Key_C, false, library::ModeCircleCentre, false},
    {6132, Qt::Key_C, true, library::ModeCircleCentre, true},
    {6128, Qt::Key_A, false, library::ModeArcCentre, false},
    {6143, Qt::Key_T, false, library::ModeTextTool, false},
    {6139, Qt::Key_P, false, library::ModePinTool, false},
};

// Measures pin names in the font the picture writes them in.
struct PinNameMeter {
    // The size is cut to tenths: a scale of 1 gives 20.0, and 0.123 gives 24.6, cut to 24, then
    // 2.4. The measured names match the drawn ones only while both use the same size.
    explicit PinNameMeter(double scale) : painter(&image), g(&painter)
    {
        g.zoom = scale;
        g.SelectFont(g.CreatePointFont(std::trunc(200 * scale) / 10.0));
    }
    // The order of the members matters: the painter needs the image and g needs the painter, and
    // they are destroyed in reverse. One pixel is enough, as nothing is drawn.
    QImage image{1, 1, QImage::Format_RGB32};
    QPainter painter;
    gdc::CWindowsGDC g;
};

}  // namespace

// Ctrl+C, Ctrl+X and Ctrl+V; 0 for any other key.
int LibraryClipboardKey(const QKeyEvent& event)
{
    // Exactly Ctrl is wanted: Ctrl+Shift+C gives 0. Other modifier bits, such as the keypad's, are
    // masked out first.
    if ((event.modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) != Qt::ControlModifier)
        return 0;
    switch (event.key()) {
    case Qt::Key_C: return platform::cmd::EditCopy;
    case Qt::Key_X: return platform::cmd::EditCut;
    case Qt::Key_V: return platform::cmd::EditPaste;
    default: return 0;
    }
}

namespace {

// A dialog of the view on the heap: closing the window while the dialog runs
// deletes it with the view, and the end of the scope deletes it otherwise.
template <class Dialog>
struct LibraryOwnedDialog {
    QPointer<Dialog> dialog;
    // The QPointer becomes null when the window has already deleted the dialog, and deleting null
    // does nothing, so the dialog is never deleted twice.
    ~LibraryOwnedDialog() { delete dialog.data(); }
};

// The format is registered at the first call and the same number is returned from then on.
unsigned int LibraryClipboardFormat()
{
    static const unsigned int format = platform::RegisterClipboardFormat(library::LibraryClipboardFormatName);
    return format;
}

}  // namespace

CLibraryView::CLibraryView()
    : m_bars(*this, [this] {
          // The cached picture holds only the part in view, so a change reported by the scroll
          // bars makes it useless.
          DropCachedPicture();
          update();
      })
{
    // Qt then does not clear the background before painting, so paintEvent has to fill the whole
    // client area and the corner itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and the feedback, status
    // text and cursor shape would not follow the mouse.
    setMouseTracking(true);
    SetZoomLevel(0);

    // The handlers below pair a command with the test that enables it. keyPressEvent starts its
    // commands through RunIfEnabled, so a changed test changes the key as well as the menu item.
    OnCommand(ZoomInCommand, [this] { SetZoomLevel(m_level + 1); });
    OnUpdate(ZoomInCommand, [this](platform::CmdUI& ui) { ui.Enable(m_level < library::MostZoomLevel); });
    OnCommand(ZoomOutCommand, [this] { SetZoomLevel(m_level - 1); });
    OnUpdate(ZoomOutCommand, [this](platform::CmdUI& ui) { ui.Enable(m_level > -library::MostZoomLevel); });
    // Undo and Redo here step through the states of the current symbol, not of the library.
    OnCommand(platform::cmd::EditUndo, [this] {
        if (CLibraryDoc* document = GetLibraryDoc())
            document->UndoSymbol(CurrentSymbol());
    });
    OnUpdate(platform::cmd::EditUndo, [this](platform::CmdUI& ui) {
        const CLibraryDoc* document = GetLibraryDoc();
        ui.Enable(document && document->CanUndoSymbol(CurrentSymbol()));
    });
    OnCommand(platform::cmd::EditRedo, [this] {
        if (CLibraryDoc* document = GetLibraryDoc())
            document->RedoSymbol(CurrentSymbol());
    });
    OnUpdate(platform::cmd::EditRedo, [this](platform::CmdUI& ui) {
        const CLibraryDoc* document = GetLibraryDoc();
        ui.Enable(document && document->CanRedoSymbol(CurrentSymbol()));
    });
    OnUpdate(platform::cmd::FileSave, [this](platform::CmdUI& ui) {
        ui.Enable(GetDocument() && GetDocument()->IsModified());
    });
    // The library's own commands belong to the overview.
    OnCommandRange(CLibraryOverview::DuplicateCommand, CLibraryOverview::NewSymbolCommand, [this](int id) {
        if (CLibraryOverview* overview = GetOverview())
            overview->ExecuteCommand(id);
    });
    OnUpdateRange(CLibraryOverview::DuplicateCommand, CLibraryOverview::NewSymbolCommand,
                  [this](platform::CmdUI& ui) {
                      const CLibraryDoc* document = GetLibraryDoc();
                      // The range from 6034 to 6037 also takes in 6035 and 6036; only its two ends
                      // are ever enabled here, and only in a writable library.
                      ui.Enable(document && !document->IsReadOnly() &&
                                (ui.Id() == CLibraryOverview::DuplicateCommand ||
                                 ui.Id() == CLibraryOverview::NewSymbolCommand));
                  });
    OnCommand(platform::cmd::Help, [] { ShowHelpContext(kLibraryHelpTopic); });
    OnCommand(SymbolPropertiesCommand, [this] { ShowSymbolProperties(); });
    OnCommand(ExportPostScriptCommand, [this] { ExportPostScript(); });
    OnCommand(platform::cmd::EditCopy, [this] { CopySelection(); });
    OnUpdate(platform::cmd::EditCopy, [this](platform::CmdUI& ui) { ui.Enable(HasSelection()); });
    // Cut is Copy and then the editor's Delete.
    OnCommand(platform::cmd::EditCut, [this] {
        // The copy has to come first, while there is still a selection. Cut is enabled under the
        // same test as Delete, so the deletion can be run directly.
        CopySelection();
        ExecuteCommand(DeleteCommand);
    });
    OnUpdate(platform::cmd::EditCut, [this](platform::CmdUI& ui) { ui.Enable(!ReadOnly() && HasSelection()); });
    OnCommand(platform::cmd::EditPaste, [this] { PasteClipboard(); });
    OnUpdate(platform::cmd::EditPaste, [this](platform::CmdUI& ui) {
        ui.Enable(!ReadOnly() && platform::IsClipboardFormatAvailable(LibraryClipboardFormat()));
    });
    OnUpdate(SymbolPropertiesCommand, [this](platform::CmdUI& ui) { ui.Enable(!ReadOnly()); });
    for (const ToolCommand& tool : kToolCommands) {
        OnCommand(tool.id, [this, tool] { Apply(m_editor.SetTool(tool.mode, tool.filled)); });
        OnUpdate(tool.id, [this, tool](platform::CmdUI& ui) {
            // Selecting works in a read-only library too; the drawing tools need a writable one.
            ui.Enable(tool.mode == library::ModeSelect || (GetLibraryDoc() && !ReadOnly()));
            ui.SetCheck(m_editor.IsToolChecked(tool.mode, tool.filled) ? 1 : 0);
        });
    }
    OnCommand(DeleteCommand, [this] { Apply(m_editor.DeleteSelection(Target())); });
    OnUpdate(DeleteCommand, [this](platform::CmdUI& ui) {
        ui.Enable(!ReadOnly() && HasSelection());
    });
    OnCommand(SelectAllCommand, [this] { Apply(m_editor.SelectAll(Target())); });
    OnUpdate(SelectAllCommand, [this](platform::CmdUI& ui) { ui.Enable(GetLibraryDoc() != nullptr); });
}

// No document counts as read-only, so the commands tested with this are off without one.
bool CLibraryView::ReadOnly() const
{
    const CLibraryDoc* document = GetLibraryDoc();
    return !document || document->IsReadOnly();
}

// Gathers what the editor needs for one call. The context is copied and the index read now, so a
// target should be built anew for each event rather than kept.
library::EditorTarget CLibraryView::Target() const
{
    library::EditorTarget target;
    CLibraryDoc* document = GetLibraryDoc();
    target.history = document ? &document->History() : nullptr;
    target.index = CurrentSymbol();
    target.readOnly = ReadOnly();
    target.context = m_context;
    // Made only when a hit test needs it, not for every mouse move.
    auto meter = std::make_shared<std::unique_ptr<PinNameMeter>>();
    // Copies of the callable share one meter through the shared pointer, so it is made at most
    // once per target. The scale is captured by value and stays that of the context copied above.
    target.pinNameExtent = [meter, scale = m_context.GetScale()](const std::string& name) {
        if (!*meter)
            *meter = std::make_unique<PinNameMeter>(scale);
        return (*meter)->g.GetTextExtent(name);
    };
    return target;
}

// Device points count from the top left of the scroll area, not of the window: a client point
// (10.6, 4.2) with the view scrolled by (100, 0) gives (111, 4).
gdc::Point CLibraryView::DevicePoint(QPointF client) const
{
    const QPoint at = client.toPoint() + ScrollPosition();
    return {at.x(), at.y()};
}

// Gives keys that act as mouse buttons their position. It is empty while the cursor is outside the
// client area, and those keys then do nothing.
std::optional<gdc::Point> CLibraryView::CursorPoint() const
{
    const QPoint client = mapFromGlobal(QCursor::pos());
    if (!ClientRect().contains(client))
        return std::nullopt;
    return DevicePoint(client);
}

// Carries out what an editor call asks for. The flags are independent bits: UpdateRepaint alone
// keeps the cached picture and only redraws the feedback over it, while UpdatePicture also has the
// symbol drawn again.
void CLibraryView::Apply(const library::EditorResult& result)
{
    if (result.update & library::UpdatePicture)
        DropCachedPicture();
    if (result.update & (library::UpdatePicture | library::UpdateRepaint))
        update();
    // The height flag has an effect only together with UpdateOverview.
    if (result.update & library::UpdateOverview)
        if (CLibraryOverview* overview = GetOverview())
            overview->RefreshOverview(result.update & library::UpdateOverviewHeight);
    if (result.update & library::UpdateScrollSizes)
        UpdateScrollSizes();
    if (result.request != library::EditorRequest::None) {
        // After the event: a dialog must not run inside a mouse handler.
        const library::EditorRequest request = result.request;
        // The view is the context object of the queued call, so Qt drops the call if the view is
        // destroyed before it is delivered.
        QMetaObject::invokeMethod(this, [this, request] { RunRequest(request); }, Qt::QueuedConnection);
    }
}

void CLibraryView::RunRequest(library::EditorRequest request)
{
    // A closed window deletes the dialog with the view: then nothing here
    // may be touched after the dialog returns.
    switch (request) {
    case library::EditorRequest::NewPin:
    case library::EditorRequest::EditPin: {
        // The dialog works on this copy, so the symbol changes only through the commit calls
        // below.
        diagram::CDSymbolPin pin = m_editor.PendingPin();
        const LibraryOwnedDialog<CLibraryPinDlg> owned{new CLibraryPinDlg(&pin, this)};
        const bool ok = owned.dialog->DoModal() == platform::IDOK;
        // A null dialog means the view has gone too, so this return must come before any use of a
        // member.
        if (!owned.dialog)
            return;
        // A cancelled new pin still refreshes the picture and the overview, whereas a cancelled
        // edit needs no update.
        if (request == library::EditorRequest::NewPin)
            Apply(ok ? m_editor.CommitNewPin(Target(), pin)
                     : library::EditorResult{library::UpdatePicture | library::UpdateOverview |
                                                 library::UpdateOverviewHeight,
                                             library::EditorRequest::None});
        else if (ok)
            Apply(m_editor.CommitPinEdit(Target(), pin));
        break;
    }
    case library::EditorRequest::EditText: {
        const LibraryOwnedDialog<CLibraryTextProperties> owned{new CLibraryTextProperties(this)};
        const QPointer<CLibraryTextProperties>& dialog = owned.dialog;
        dialog->m_text = m_editor.PendingText();
        dialog->m_rotation = m_editor.PendingFixed() ? 1 : 0;
        // DoModal has to be evaluated first: only afterwards does the pointer tell whether the
        // dialog still exists and its values can be read.
        if (dialog->DoModal() == platform::IDOK && dialog)
            Apply(m_editor.CommitTextEdit(Target(), dialog->m_text, dialog->m_rotation == 1));
        break;
    }
    case library::EditorRequest::None:
        break;
    }
}

// Returns whether the key belongs to a tool, not whether the tool was started: a tool key is used
// up even while its command is disabled. Ctrl or Alt rules a tool out, which leaves Ctrl+C and
// Ctrl+A to the commands.
bool CLibraryView::TranslateToolKey(const QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (modifiers & ~Qt::KeyboardModifiers(Qt::ShiftModifier))
        return false;
    for (const ToolCommand& tool : kToolCommands)
        if (tool.key != 0 && tool.key == event->key() && tool.shift == (modifiers == Qt::ShiftModifier)) {
            RunIfEnabled(tool.id);
            return true;
        }
    return false;
}

// Moves the mouse cursor by keyboard. The editor works out the step from the cursor, the visible
// part and the whole area; this method then scrolls if asked, reports the move and places the real
// cursor.
void CLibraryView::MoveCursorByKey(int dx, int dy)
{
    const QRect client = ClientRect();
    const QPoint scroll = ScrollPosition();
    const QPoint cursor = mapFromGlobal(QCursor::pos()) + scroll;
    const gdc::Rect visible{scroll.x(), scroll.y(), scroll.x() + client.width(), scroll.y() + client.height()};
    // A symbol smaller than the window still leaves the whole window to move in, hence the larger
    // of the two sizes.
    const gdc::Size area{std::max(m_bars.Area().width(), client.width()), std::max(m_bars.Area().height(), client.height())};
    const auto step = m_editor.MoveCursorByKey(Target(), {cursor.x(), cursor.y()}, dx, dy, visible, area);
    if (!step)
        return;
    if (step->scrollBy.x != 0 || step->scrollBy.y != 0) {
        DropCachedPicture();
        SetScrollPosition(scroll + QPoint(step->scrollBy.x, step->scrollBy.y));
    }
    // The scroll position is read again here because the lines above may have changed it.
    const QPoint clientPoint = QPoint(step->device.x, step->device.y) - ScrollPosition();
    QMouseEvent move(QEvent::MouseMove, clientPoint, mapToGlobal(clientPoint), Qt::NoButton,
                     QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
    // The handler is called directly, so the editor has seen the new point before the real cursor
    // is moved there.
    mouseMoveEvent(&move);
    QCursor::setPos(mapToGlobal(clientPoint));
}

bool CLibraryView::HasSelection() const
{
    CLibraryDoc* document = GetLibraryDoc();
    return document && library::CSymbolEditor::HasSelection(document->History(), CurrentSymbol());
}

void CLibraryView::CopySelection()
{
    CLibraryDoc* document = GetLibraryDoc();
    const int current = CurrentSymbol();
    const diagram::CDSymbol* symbol = document ? document->GetSymbol(current) : nullptr;
    // Without a selection the clipboard keeps its content.
    if (!symbol || !HasSelection())
        return;
    platform::SetClipboardText(
        library::LibraryClipboardText(*symbol, document->GetSelection(current), document->GetSelectedPin(current)),
        LibraryClipboardFormat());
}

void CLibraryView::PasteClipboard()
{
    CLibraryDoc* document = GetLibraryDoc();
    const int current = CurrentSymbol();
    if (!document || !document->GetSymbol(current) || document->IsReadOnly())
        return;
    library::LibraryPaste paste = library::ParseLibraryPaste(platform::GetClipboardText(LibraryClipboardFormat()));
    // Tested before the state is pushed, so a clipboard with nothing usable leaves no undo step.
    if (paste.Empty())
        return;
    // Has to be read before the paste is moved from. Only a pasted pin makes UpdateView recompute
    // the sizes.
    const bool pin = paste.pin.has_value();
    document->PushSymbolState(current);
    library::ApplyLibraryPaste(std::move(paste), *document->GetSymbol(current), document->GetSelection(current),
                               document->GetSelectedPin(current));
    UpdateView(true, pin);
}

// Asks for the file, then for the options, and writes only when both were confirmed. A library
// without symbols ends the command before the first question.
void CLibraryView::ExportPostScript()
{
    CLibraryDoc* document = GetLibraryDoc();
    if (!document || document->GetSymbolCount() == 0)
        return;
    FilterList filters;
    AddStringFilter(filters, 3247);
    AddStringFilter(filters, 3245);
    AddStringFilter(filters, 3239);
    const std::string& libraryPath = document->GetPathName();
    // A library that has no path yet offers its title as the file name, without a folder.
    const std::string libraryName = utils::GetBaseName(libraryPath.empty() ? document->GetTitle() : libraryPath);
    const std::string folder = utils::GetFolder(libraryPath);
    platform::FileDialogRequest request;
    request.open = false;
    request.title = "Export to PostScript";
    request.filter = JoinFileFilters(filters);
    request.initialPath = folder.empty() ? libraryName : folder + "/" + libraryName;
    library::SymbolExportOptions options = library::ReadExportOptions();
    const std::string chosen = platform::AskFileName(request);
    if (chosen.empty())
        return;
    const LibraryOwnedDialog<CLibraryExportOptionsDlg> owned{new CLibraryExportOptionsDlg(this)};
    const QPointer<CLibraryExportOptionsDlg>& dialog = owned.dialog;
    dialog->m_options = options;
    if (dialog->DoModal() != platform::IDOK || !dialog)
        return;
    options = dialog->m_options;

    std::vector<const diagram::CDSymbol*> symbols;
    for (int i = 0; i < document->GetSymbolCount(); ++i)
        symbols.push_back(document->GetSymbol(i));
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The variant that fills the caller's structure is used, not the one that returns a shared
    // buffer.
    localtime_r(&now, &local);
    char date[32] = {};
    std::strftime(date, sizeof date, "%d/%m/%Y", &local);
    library::ExportOutcome outcome;
    {
        const QCursor wait(Qt::WaitCursor);
        QGuiApplication::setOverrideCursor(wait);
        // The destructor restores the cursor on every way out of the block, also when an exception
        // leaves it.
        struct RestoreCursor {
            ~RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }
        } restore;
        gdc::CQtMeasureDC measure;
        try {
            // All symbols are handed over in either case; the index picks the current one, and -1
            // stands for no single symbol.
            outcome = library::ExportPostScript(library::ExportPath(chosen, options.mode), libraryName, symbols,
                                                options.mode == library::SymbolExportOptions::CurrentSymbol
                                                    ? CurrentSymbol()
                                                    : -1,
                                                options, measure, date);
        } catch (const std::exception& error) {
            utils::ShowMessage(error.what(), utils::MessageStyle::IconError);
        }
    }
    // Reached after a reported error as well, so the confirmed options are kept even if the export
    // failed.
    library::WriteExportOptions(options);
    const std::string status = library::GridLeftOutStatus(outcome);
    if (!status.empty())
        GetTextServices().SetStatusText(status);
}

void CLibraryView::ShowSymbolProperties()
{
    CLibraryDoc* document = GetLibraryDoc();
    const int current = CurrentSymbol();
    const diagram::CDSymbol* symbol = document ? document->GetSymbol(current) : nullptr;
    if (!symbol || document->IsReadOnly())
        return;
    const LibraryOwnedDialog<CLibraryPropertiesDlg> owned{new CLibraryPropertiesDlg(this)};
    const QPointer<CLibraryPropertiesDlg>& dialog = owned.dialog;
    dialog->m_symbolName = symbol->GetName();
    dialog->m_shortcut = symbol->GetShortcut();
    dialog->m_type = symbol->GetType();
    dialog->m_description = symbol->GetDescription();
    dialog->m_dimension = symbol->GetDimension();
    if (dialog->DoModal() != platform::IDOK || !dialog)
        return;
    // Pushed before the first setter, so that one Undo brings back all five old texts.
    document->PushSymbolState(current);
    // Fetched again after the push instead of reusing the earlier pointer, so the edit goes to the
    // object the document now holds as current.
    diagram::CDSymbol* edited = document->GetSymbol(current);
    edited->SetName(dialog->m_symbolName);
    edited->SetShortcut(dialog->m_shortcut);
    edited->SetType(dialog->m_type);
    edited->SetDescription(dialog->m_description);
    edited->SetDimension(dialog->m_dimension);
    UpdateView(true, false);
}

// The overview is the pane in column 0 of the same window; null when there is no frame or the pane
// is of another class.
CLibraryOverview* CLibraryView::GetOverview() const
{
    return SiblingPane<CLibraryOverview>(0);
}

int CLibraryView::CurrentSymbol() const
{
    const CLibraryOverview* overview = GetOverview();
    // Falls back to 0 without an overview, so callers still have to check that the document has
    // such a symbol.
    return overview ? overview->GetCurrentSymbol() : 0;
}

QRect CLibraryView::ClientRect() const
{
    return m_bars.ClientRect();
}

QPoint CLibraryView::ScrollPosition() const
{
    return m_bars.Position();
}

void CLibraryView::SetScrollPosition(QPoint position)
{
    m_bars.SetPosition(position);
}

// Changes the scale while keeping the logical point in the middle of the window in place. The
// level is clamped here because the wheel comes in without the command's enable test.
void CLibraryView::SetZoomLevel(int level)
{
    m_level = library::ClampZoomLevel(level);
    const double scale = library::ZoomScale(m_level);
    const diagram::Point origin = m_context.GetOrigin();
    // There is nothing to scroll or paint without a document, so only the context is made.
    if (!GetDocument()) {
        m_context = diagram::CDContext(scale, origin.x, origin.y, nullptr);
        return;
    }
    const QRect client = ClientRect();
    const QPoint centre = client.center() + ScrollPosition();
    // Has to be computed with the old context, before the next line replaces it.
    const diagram::Point logical = m_context.ToLogicalPoint({centre.x(), centre.y()}, 0);
    m_context = diagram::CDContext(scale, origin.x, origin.y, nullptr);
    DropCachedPicture();
    update();
    // The sizes for the new scale come before the position, so the position is set against the new
    // range.
    UpdateScrollSizes();
    const diagram::Point device = m_context.ToDevicePoint(logical);
    // Half the window is taken off to turn the middle into a top left corner: a point now at
    // device x 598 in a window 400 wide gives a scroll position of 398.
    SetScrollPosition({device.x - client.width() / 2, device.y - client.height() / 2});
    UpdateScrollSizes();
}

void CLibraryView::UpdateScrollSizes()
{
    const CLibraryDoc* document = GetLibraryDoc();
    const diagram::CDSymbol* symbol = document ? document->GetSymbol(CurrentSymbol()) : nullptr;
    // Without a symbol the area is a single pixel.
    const gdc::Size total = symbol ? library::EditorScrollSize(*symbol, m_context) : gdc::Size{1, 1};
    m_bars.SetTotal(QSize(total.cx, total.cy));
}

// Takes up another current symbol or a new state of it. The editor is told first; then the index
// is brought into range, and only after that is the symbol looked up.
void CLibraryView::OnSymbolChanged()
{
    m_editor.SymbolReplaced();
    CLibraryDoc* document = GetLibraryDoc();
    CLibraryOverview* overview = GetOverview();
    // If the list shrank from 5 symbols to 3 while the last was current, index 4 becomes 2. An
    // empty library is left out, as it has no last index.
    if (document && overview && document->GetSymbolCount() > 0 &&
        overview->GetCurrentSymbol() > document->GetSymbolCount() - 1)
        overview->ClampCurrentSymbol(document->GetSymbolCount() - 1);
    if (const diagram::CDSymbol* symbol = document ? document->GetSymbol(CurrentSymbol()) : nullptr) {
        const diagram::Point origin = library::EditorOrigin(*symbol);
        // The origin depends on the symbol, so it is set anew; the scale stays, so the zoom
        // survives the change.
        m_context = diagram::CDContext(m_context.GetScale(), origin.x, origin.y, nullptr);
    }
    UpdateScrollSizes();
    DropCachedPicture();
    update();
}

// The second flag serves both panes: it tells the overview that its scroll height may have changed
// and makes this view recompute its own sizes.
void CLibraryView::UpdateView(bool updateOverview, bool newScrollSizes)
{
    DropCachedPicture();
    update();
    if (updateOverview)
        if (CLibraryOverview* overview = GetOverview())
            overview->RefreshOverview(newScrollSizes);
    if (newScrollSizes)
        UpdateScrollSizes();
}

void CLibraryView::OnInitialUpdate()
{
    OnSymbolChanged();
}

void CLibraryView::OnUpdate(platform::CViewBase* /*sender*/, long hint, void* /*hintObject*/)
{
    if (hint == CLibraryDoc::HintSymbolChanged) {
        OnSymbolChanged();
    } else {
        // Other hints keep the origin, and the overview is not refreshed from here.
        m_editor.SymbolReplaced();
        UpdateView(false, true);
    }
}

void CLibraryView::OnActivateView(bool /*active*/)
{
    DropCachedPicture();
    update();
}

void CLibraryView::DropCachedPicture()
{
    // A null pixmap is the mark for outdated; paintEvent renders a new one. This does not cause a
    // repaint, so callers that need one call update as well.
    m_picture = QPixmap();
}

// Draws only the visible part into a pixmap as large as the client area. The painter is shifted
// back by the scroll position so that drawing can use scroll-area units.
void CLibraryView::RenderPicture()
{
    const QRect client = ClientRect();
    m_picture = QPixmap(client.size());
    QPainter painter(&m_picture);
    const QPoint scroll = ScrollPosition();
    painter.translate(-scroll.x(), -scroll.y());
    gdc::CWindowsGDC g(&painter);
    g.zoom = m_context.GetScale();
    CLibraryDoc* document = GetLibraryDoc();
    const int current = CurrentSymbol();
    const diagram::CDSymbol* symbol = document ? document->GetSymbol(current) : nullptr;
    library::EditorFrame frame;
    frame.visible = {scroll.x(), scroll.y(), scroll.x() + client.width(), scroll.y() + client.height()};
    frame.level = m_level;
    frame.readOnly = document && document->IsReadOnly();
    const diagram::CDContext::CDVisualMapper& display = diagram::GetDiagramMapper(gdc::OutputDisplay);
    frame.background = display.MapColor(gdc::DiagramBackground);
    frame.gridDots = display.MapColor(gdc::DiagramGrid);
    frame.mode = m_editor.Mode();
    // Used as the selection when there is no symbol; it is static so that the reference handed on
    // stays valid.
    static const std::set<diagram::CDDrawingPrimitive*> kNoSelection;
    library::RenderSymbolEditor(g, symbol, symbol ? document->GetSelection(current) : kNoSelection,
                                symbol ? document->GetSelectedPin(current) : nullptr, m_context, frame);
}

void CLibraryView::paintEvent(QPaintEvent* /*event*/)
{
    // The size test catches a client area that changed without the picture being dropped.
    if (m_picture.isNull() || m_picture.size() != ClientRect().size())
        RenderPicture();
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
    {
        // The feedback of the tool over the picture, in scroll-area units.
        painter.save();
        painter.setClipRect(ClientRect());
        const QPoint scroll = ScrollPosition();
        painter.translate(-scroll.x(), -scroll.y());
        gdc::CWindowsGDC g(&painter);
        g.zoom = m_context.GetScale();
        m_editor.DrawFeedback(g, m_context);
        painter.restore();
    }
    // The corner between the scroll bars.
    painter.fillRect(QRect(ClientRect().right() + 1, ClientRect().bottom() + 1, width(), height()),
                     palette().window());
}

void CLibraryView::resizeEvent(QResizeEvent* event)
{
    CLibraryPane::resizeEvent(event);
    // The bars are laid out first because ClientRect, on which the picture and the sizes depend,
    // comes from them.
    m_bars.Layout();
    DropCachedPicture();
    UpdateScrollSizes();
}

void CLibraryView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (event->button() == Qt::LeftButton) {
        // The left button ends here, while other buttons go on to the base class, the right one
        // after cancelling the drawing.
        Apply(m_editor.ButtonDown(Target(), DevicePoint(event->position()), ctrl));
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton)
        Apply(m_editor.CancelDrawing(Target()));
    CLibraryPane::mousePressEvent(event);
}

void CLibraryView::mouseMoveEvent(QMouseEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const gdc::Point at = DevicePoint(event->position());
    // One target serves all three calls, so a meter for pin names is made at most once for a move.
    const library::EditorTarget target = Target();
    Apply(m_editor.MouseMove(target, at, ctrl));
    m_statusText = QString::fromStdString(m_editor.StatusText(target, at, ctrl));
    setCursor(m_editor.OverHandle(target, at) ? Qt::SizeAllCursor : Qt::ArrowCursor);
    QToolTip::hideText();
    CLibraryPane::mouseMoveEvent(event);
}

void CLibraryView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        CLibraryPane::mouseReleaseEvent(event);
        return;
    }
    Apply(m_editor.ButtonUp(Target(), DevicePoint(event->position()), event->modifiers() & Qt::ControlModifier));
    event->accept();
}

void CLibraryView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The press before it has done the click's work; this is only the
    // double click.
    if (event->button() == Qt::LeftButton)
        Apply(m_editor.DoubleClick(Target()));
    event->accept();
}

// Tries the tool keys first, then the keys that stand for commands, and last the keys that imitate
// the mouse. A key found in one group does not reach the next, and what is left goes to the base
// class.
void CLibraryView::keyPressEvent(QKeyEvent* event)
{
    const auto modifiers = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (TranslateToolKey(event)) {
        event->accept();
        return;
    }
    int id = 0;
    // Plus and Minus are taken with any modifier, unlike the other keys of this chain.
    if (event->key() == Qt::Key_Plus)
        id = ZoomInCommand;
    else if (event->key() == Qt::Key_Minus)
        id = ZoomOutCommand;
    else if (event->key() == Qt::Key_Insert && modifiers == Qt::NoModifier)
        id = CLibraryOverview::NewSymbolCommand;
    else if (event->key() == Qt::Key_Delete && modifiers == Qt::NoModifier)
        id = DeleteCommand;
    else if (event->key() == Qt::Key_A && modifiers == Qt::ControlModifier)
        id = SelectAllCommand;
    else if (event->key() == Qt::Key_Z && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditUndo;
    else if (event->key() == Qt::Key_Y && modifiers == Qt::ControlModifier)
        id = platform::cmd::EditRedo;
    else if (int clipboard = LibraryClipboardKey(*event))
        id = clipboard;
    if (id != 0) {
        // The key is accepted even if its command is disabled, so it does not travel on to a
        // parent widget.
        RunIfEnabled(id);
        event->accept();
        return;
    }
    const bool ctrl = modifiers & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_Escape:
        Apply(m_editor.CancelDrawing(Target()));
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter acts as a complete double click at the cursor: press, release and the double click
        // itself.
        if (const std::optional<gdc::Point> at = CursorPoint()) {
            Apply(m_editor.ButtonDown(Target(), *at, ctrl));
            Apply(m_editor.ButtonUp(Target(), *at, ctrl));
            Apply(m_editor.DoubleClick(Target()));
        }
        break;
    case Qt::Key_Space:
        // Space holds the button down until it is released, so arrow keys can drag in between.
        // Auto-repeat is ignored, or one long press would count as many.
        if (const std::optional<gdc::Point> at = CursorPoint(); at && !event->isAutoRepeat())
            Apply(m_editor.ButtonDown(Target(), *at, ctrl));
        break;
    case Qt::Key_Left:
        MoveCursorByKey(-1, 0);
        break;
    case Qt::Key_Up:
        MoveCursorByKey(0, -1);
        break;
    case Qt::Key_Right:
        MoveCursorByKey(1, 0);
        break;
    case Qt::Key_Down:
        MoveCursorByKey(0, 1);
        break;
    default:
        CLibraryPane::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CLibraryView::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat also sends releases; acting on them would end the drag while the key is still
    // held.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        if (const std::optional<gdc::Point> at = CursorPoint())
            Apply(m_editor.ButtonUp(Target(), *at, event->modifiers() & Qt::ControlModifier));
        event->accept();
        return;
    }
    CLibraryPane::keyReleaseEvent(event);
}

void CLibraryView::wheelEvent(QWheelEvent* event)
{
    // The scroll bars sort out what the wheel means; for a zoom they call back with the steps to
    // add to the level.
    m_bars.Scroll(*event, [this](int steps) { SetZoomLevel(m_level + steps); });
    event->accept();
}

bool CLibraryView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const std::string hint = library::ModeHint(m_editor.Mode());
        auto* help = static_cast<QHelpEvent*>(event);
        // No tip appears for a mode without a hint or over the scroll bars.
        if (hint.empty() || !ClientRect().contains(help->pos()))
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(hint).left(1024), this, {}, 10000);
        // Reports the event as handled, so the default tool tip handling does not run as well.
        return true;
    }
    return CLibraryPane::event(event);
}

}  // namespace vexdesk
