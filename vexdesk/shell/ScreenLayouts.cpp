/*
 * Saves the arrangement of the main frame and its document windows and brings it back, either from
 * a layout file or from the global layout in the settings store. SaveScreenLayout writes a main
 * section with the frame's placement and the number of windows, then a section "View0", "View1"
 * and so on per window, the front one first; RestoreScreenLayout opens them in the opposite order.
 * The Save and Restore helpers work in pairs on a CStateContext, which hides the kind of store, so
 * a key changed in one must change in its partner. Positions in a text or list are checked against
 * what is there now, since it may have shrunk since the save.
 */
#include "vexdesk/shell/ScreenLayouts.h"

#include "vexdesk/files/FileListPanes.h"
#include "vexdesk/files/FileListView.h"
#include "vexdesk/ui/TreeFunctions.h"

#include "platform/Application.h"
#include "platform/ChildFrame.h"
#include "platform/DocTemplate.h"
#include "platform/Document.h"
#include "platform/MultiDocTemplate.h"
#include "platform/View.h"
#include "platform/editkit/CrystalEditView.h"
#include "utils/FileUtils.h"
#include "utils/IniReader.h"
#include "utils/MessageSink.h"
#include "utils/RegularFile.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/library/LibraryFrame.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/results/ResultView.h"
#include "vexdesk/shell/DocumentServices.h"
#include "vexdesk/shell/HelpWindow.h"
#include "vexdesk/shell/MainFrame.h"
#include "vexdesk/shell/SettingsTable.h"
#include "vexdesk/shell/ShellTemplates.h"
#include "vexdesk/shell/StateContext.h"
#include "vexdesk/ui/DialogHelpers.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBlock>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace vexdesk {

namespace {

// These numbers are written into layouts as the show command; other values would misread the
// layouts already stored.
constexpr std::uint32_t kShowNormal = 1;
constexpr std::uint32_t kShowMinimized = 2;
constexpr std::uint32_t kShowMaximized = 3;
// A layout never holds more windows than this; a corrupt count must not stall
// the start.
constexpr int kMostLayoutWindows = 1000;
// A restore that misses more files names this many of them.
constexpr std::size_t kMostMissingFilesListed = 10;

bool IsSavedKind(const platform::CDocument& document, bool toFile)
{
    // A document without a template is no saved kind. The callers rely on this: SaveTextViewState
    // uses the template of a document accepted here without asking again.
    const platform::CDocTemplate* docTemplate = document.GetDocTemplate();
    // File lists belong to the global layout only.
    if (!toFile && docTemplate && docTemplate == GetDocTemplate(doctemplate::FileList))
        return true;
    for (const int kind : {doctemplate::Problem, doctemplate::Submodel, doctemplate::LatexText, doctemplate::ResultText,
                           doctemplate::Plot, doctemplate::SymbolLibrary, doctemplate::Diagram})
        if (docTemplate && docTemplate == GetDocTemplate(kind))
            return true;
    return false;
}

utils::WindowPlacement PlacementOf(const QWidget& window, const QRect& normal)
{
    // The normal rectangle is passed in because the frame and the document windows are asked for
    // it by different calls. It is the size to return to, also while the window is maximized or
    // minimized.
    utils::WindowPlacement placement;
    placement.showCommand =
        window.isMaximized() ? kShowMaximized : (window.isMinimized() ? kShowMinimized : kShowNormal);
    // The minimized and maximized positions are not recorded; ApplyPlacement reads neither.
    placement.minPosition = {-1, -1};
    placement.maxPosition = {-1, -1};
    // Right and bottom lie just outside the window. A window at left 10 with width 300 is stored
    // as 10 to 310 and read back as 300 wide; QRect::right() would give 309 and the window would
    // lose a pixel with every save and restore.
    placement.normalPosition = {normal.left(), normal.top(), normal.left() + normal.width(),
                                normal.top() + normal.height()};
    return placement;
}

utils::WindowRect RectOf(const QRect& area)
{
    // The same outer right and bottom as in PlacementOf, so that area and rectangle can be
    // compared.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

// Where a stored rectangle may lie: a document window in the frame's window
// area (none while the frame is not shown, its size is not known yet), the
// frame on the screen that holds the rectangle's middle.
QRect PlacementArea(const QWidget& window, const utils::WindowRect& r)
{
    if (const auto* child = qobject_cast<const QMdiSubWindow*>(&window)) {
        const QMdiArea* area = child->mdiArea();
        // An empty rectangle tells ApplyPlacement to leave the stored one unfitted. The viewport's
        // own rectangle serves because the document windows are placed relative to it.
        return area && area->isVisible() ? area->viewport()->rect() : QRect();
    }
    // Added in 64 bits, as stored numbers can be anything: 2000000000 and 2100000000 add up to
    // more than an int holds, while their middle, 2050000000, fits again.
    const QPoint middle(static_cast<int>((std::int64_t{r.left} + r.right) / 2),
                        static_cast<int>((std::int64_t{r.top} + r.bottom) / 2));
    // No screen holds the point when, for instance, a second monitor is gone; the primary one then
    // takes the window.
    const QScreen* screen = QGuiApplication::screenAt(middle);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Placements with no width are left alone. A layout written on a larger
// screen or edited by hand must neither hide the window where it cannot be
// reached nor make it huge: the rectangle is fitted to its area.
void ApplyPlacement(QWidget& window, const utils::WindowPlacement& placement)
{
    utils::WindowRect r = placement.normalPosition;
    if (std::int64_t{r.right} - r.left <= 0)
        return;
    if (const QRect area = PlacementArea(window, r); !area.isEmpty())
        r = utils::FitToArea(r, RectOf(area));
    // Measured again, since the fitting may have changed the rectangle.
    const std::int64_t width = std::int64_t{r.right} - r.left;
    const std::int64_t height = std::int64_t{r.bottom} - r.top;
    // The window is made normal before it gets its rectangle and only then maximized or minimized,
    // so that restoring it later returns to this rectangle.
    window.showNormal();
    // Qt allows no side beyond QWIDGETSIZE_MAX. The height also gets a lower bound because, unlike
    // the width, it was not checked on entry.
    window.setGeometry(r.left, r.top, static_cast<int>(std::min<std::int64_t>(width, QWIDGETSIZE_MAX)),
                       static_cast<int>(std::clamp<std::int64_t>(height, 0, QWIDGETSIZE_MAX)));
    if (placement.showCommand == kShowMaximized)
        window.showMaximized();
    else if (placement.showCommand == kShowMinimized)
        window.showMinimized();
}

// Finds the editor at any depth below the view; null for a view that has none.
QPlainTextEdit* TextOf(platform::CView* view)
{
    return view ? view->findChild<QPlainTextEdit*>() : nullptr;
}

int CharWidth(const QPlainTextEdit& text)
{
    // At least 1, because SaveTextViewState divides by it.
    return std::max(1, text.fontMetrics().horizontalAdvance(QLatin1Char('x')));
}

// Caret and scrolling of the editor kit's views and of the result view,
// which answer the same calls.
template <class View>
void SavePosition(const View& view, CStateContext& context)
{
    // Lines and columns count from 0. RestorePosition reads the same four keys.
    const editkit::TextPoint caret = view.GetCursorPos();
    context.WriteInt("CursorX", caret.column);
    context.WriteInt("CursorY", caret.line);
    context.WriteInt("TopLine", view.GetTopLine());
    context.WriteInt("OffsetChar", view.GetOffsetChar());
}

template <class View, class LineLength>
void RestorePosition(View& view, int lineCount, LineLength lineLength, CStateContext& context)
{
    // An empty text still gives 0, which keeps the ranges of the clamps valid.
    const int last = std::max(0, lineCount - 1);
    const int line = std::clamp(context.GetInt("CursorY", 0), 0, last);
    const int column = std::clamp(context.GetInt("CursorX", 0), 0, lineLength(line));
    view.SetCursorPos({column, line});
    // Scrolling follows the caret, so the stored top line has the last word even if placing the
    // caret moves the view.
    view.ScrollToLine(std::clamp(context.GetInt("TopLine", 0), 0, last));
    view.ScrollToChar(std::max(0, context.GetInt("OffsetChar", 0)));
}

// Serves every window but the file lists. The document and its template must exist, which
// SaveScreenLayout has checked. A view of none of the three text kinds gets only its path,
// document kind and placement here.
void SaveTextViewState(platform::CMDIChildFrame& child, platform::CView* view, CStateContext& context)
{
    const platform::CDocument& document = *child.GetDocument();
    // A layout file stores the path in the form MakeLayoutPath gives it relative to that file, and
    // ResolveLayoutPath turns it back on restoring; the settings store keeps the document's path
    // unchanged.
    context.WriteString("Path", context.GetFilePath().empty()
                                    ? document.GetPathName()
                                    : MakeLayoutPath(document.GetPathName(), context.GetFilePath()));
    // The name by which RestoreScreenLayout finds the template that opens the file.
    context.WriteString("Doc", document.GetDocTemplate()->GetDocString(platform::DocString::DocName));
    context.WriteWindowPlacement(PlacementOf(child, child.NormalGeometry()));
    if (const auto* editor = dynamic_cast<const editkit::CCrystalEditView*>(view)) {
        SavePosition(*editor, context);
    } else if (const auto* result = dynamic_cast<const CResultView*>(view)) {
        SavePosition(*result, context);
        // Read by RestoreResultViewState, not by RestoreTextViewState.
        context.WriteInt("CurrentError", result->GetCurrentError());
    } else if (const QPlainTextEdit* text = TextOf(view)) {
        const QTextCursor caret = text->textCursor();
        context.WriteInt("CursorX", caret.positionInBlock());
        context.WriteInt("CursorY", caret.blockNumber());
        context.WriteInt("TopLine", text->verticalScrollBar()->value());
        // Stored in characters, not pixels, to outlast a change of font: 84 pixels at 7 a
        // character are saved as 12, and with characters 8 wide come back as 96.
        context.WriteInt("OffsetChar", text->horizontalScrollBar()->value() / CharWidth(*text));
    }
}

void RestoreTextViewState(platform::CMDIChildFrame& child, platform::CView* view, CStateContext& context)
{
    // Placed first, as the scroll ranges used below depend on the size of the window.
    ApplyPlacement(child, context.ReadWindowPlacement());
    if (auto* editor = dynamic_cast<editkit::CCrystalEditView*>(view)) {
        const editkit::CCrystalTextBuffer* buffer = editor->GetTextBuffer();
        // Without a buffer the view counts as one empty line, which puts the caret at the start.
        RestorePosition(*editor, buffer ? buffer->GetLineCount() : 1,
                        [buffer](int line) { return buffer ? buffer->GetLineLength(line) : 0; }, context);
        return;
    }
    if (auto* result = dynamic_cast<CResultView*>(view)) {
        RestorePosition(*result, result->GetLineCount(), [result](int line) { return result->GetLineLength(line); },
                        context);
        return;
    }
    QPlainTextEdit* text = TextOf(view);
    // For a view without a plain text editor, such as a drawing, the placement was all there is to
    // restore here.
    if (!text || text->document()->blockCount() < 1)
        return;
    const int last = text->document()->blockCount() - 1;
    const int top = std::clamp(context.GetInt("TopLine", 0), 0, last);
    const int offset = std::max(0, context.GetInt("OffsetChar", 0));
    const int line = std::clamp(context.GetInt("CursorY", 0), 0, last);
    const QTextBlock block = text->document()->findBlockByNumber(line);
    // A block's length includes its end mark: "abc" has length 4, so the caret may stand at 0 to
    // 3, the last being the end of the line.
    const int column = std::clamp(context.GetInt("CursorX", 0), 0, std::max(0, block.length() - 1));
    QTextCursor caret(block);
    // Caret positions count through the whole document, so the column is added to where the block
    // starts.
    caret.setPosition(block.position() + column);
    text->setTextCursor(caret);
    // Setting the caret can scroll the editor to show it, so the bars are set afterwards.
    text->verticalScrollBar()->setValue(top);
    text->horizontalScrollBar()->setValue(offset * CharWidth(*text));
}

// The list's name, the splitter, the tree's branches, the widths of the
// first five columns and the selected and topmost rows.
void SaveFileListViewState(platform::CMDIChildFrame& child, files::CFileListView& view, CStateContext& context)
{
    const platform::CDocument& document = *child.GetDocument();
    // A file list is known by its name and not by a file, which is why RestoreScreenLayout does
    // not look for it on disk.
    context.WriteString("Path", utils::GetBaseName(document.GetPathName()));
    context.WriteString("Doc", document.GetDocTemplate()->GetDocString(platform::DocString::DocName));
    context.WriteWindowPlacement(PlacementOf(child, child.NormalGeometry()));
    const QList<int> sizes = view.Splitter().sizes();
    // The width of the first part is enough; restoring gives the rest of the splitter to the
    // other. A 0 is taken as no width stored.
    context.WriteInt("SplitterWidth", sizes.isEmpty() ? 0 : sizes.first());
    ui::SaveTreeBranches(ui::BranchStoreOf(context), view.Tree());
    std::string tabs;
    // The five widths become one string such as "120,80,60,90,40".
    for (int i = 0; i < 5; ++i)
        tabs += (i ? "," : "") + std::to_string(view.List().columnWidth(i));
    context.WriteString("Tabs", tabs);
    context.WriteInt("SelectedItem", view.List().SelectedRow());
    // The row under the top left corner of the list. An empty list has none and stores -1, which
    // restoring ignores.
    const QModelIndex top = view.List().indexAt(QPoint(1, 1));
    context.WriteInt("TopmostItem", top.isValid() ? top.row() : -1);
}

void RestoreFileListViewState(platform::CMDIChildFrame& child, files::CFileListView& view, CStateContext& context)
{
    ApplyPlacement(child, context.ReadWindowPlacement());
    // The hold is raised while the tree is filled and the splitter moved, and lowered before the
    // selection is made below. Raising and lowering must stay paired, as it is a count.
    ++view.Tree().selectionHold;
    view.FillFolderTree();
    if (const int width = context.GetInt("SplitterWidth", 0); width > 0) {
        const QList<int> sizes = view.Splitter().sizes();
        // With parts of 200 and 600 and a stored width of 250, the parts become 250 and 550. When
        // there are not two parts to add up, a total of four times the width is assumed, giving
        // 250 and 750.
        const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : width * 4;
        view.Splitter().setSizes({width, std::max(1, total - width)});
    }
    --view.Tree().selectionHold;
    // Cleared so that the check after LoadTreeBranches can tell whether the stored branches set a
    // current item; if not, the first top level item is taken.
    view.Tree().setCurrentItem(nullptr);
    ui::LoadTreeBranches(view.Tree(), ui::BranchStoreOf(context));
    if (view.Tree().currentItem() == nullptr && view.Tree().topLevelItemCount() > 0)
        view.Tree().setCurrentItem(view.Tree().topLevelItem(0));
    files::CFileListPane& list = view.List();
    std::vector<std::string> tabs;
    // Anything but five values is ignored as a whole, and the columns keep their present widths.
    if (utils::SplitString(tabs, context.GetString("Tabs"), ',') == 5) {
        list.KeepColumnWidths();
        for (int i = 0; i < 5; ++i) {
            bool number = false;
            const int width = QString::fromStdString(tabs[static_cast<std::size_t>(i)]).trimmed().toInt(&number);
            // A part that is no number leaves its own column alone and does not disturb the
            // others.
            if (number)
                list.setColumnWidth(i, width & 0xFFFF);
        }
    }
    // The rows are there once the folder is listed, before any file is read.
    const int selected = context.GetInt("SelectedItem", -1);
    // The folder may list fewer rows than at the save, so a row number beyond the end is dropped
    // and not moved to the last row.
    if (selected >= 0 && selected < list.GetItemCount())
        list.SelectRow(selected);
    const int topmost = context.GetInt("TopmostItem", -1);
    // Comes after the selection, so the stored top row wins over any scrolling that selecting a
    // row causes.
    if (topmost >= 0 && topmost < list.GetItemCount())
        list.scrollTo(list.Model().index(topmost, 0), QAbstractItemView::PositionAtTop);
}

// After the text state: the stored mark becomes current when the listing has
// it. It is shown without scrolling, so the restored top line stays.
void RestoreResultViewState(CResultView& view, CStateContext& context)
{
    const int mark = context.GetInt("CurrentError", 0);
    // -1 stands for no current mark. Other numbers are tried against the listing, which may have
    // been computed anew with fewer marks.
    if (mark == -1 || !view.IsValidError(mark))
        return;
    view.SetCurrentError(mark);
    view.ShowCurrentAnalysis(false);
}

// Adds to the section that SaveTextViewState has already given the path and the placement.
// RestoreLibraryWindowState reads the same keys.
void SaveLibraryWindowState(const CLibraryFrame& frame, CStateContext& context)
{
    const LibraryWindowState state = frame.CaptureState();
    context.WriteInt("ZoomLevel", state.zoomLevel);
    context.WriteInt("Current", state.current);
    context.WriteInt("SplitterWidth", state.splitterWidth);
    context.WriteInt("ScrollPositionX", state.scrollX);
    context.WriteInt("ScrollPositionY", state.scrollY);
    context.WriteInt("OverviewY", state.overviewY);
}

void RestoreLibraryWindowState(CLibraryFrame& frame, CStateContext& context)
{
    // Collected into one record and handed over at once; a key that is not stored counts as 0.
    LibraryWindowState state;
    state.zoomLevel = context.GetInt("ZoomLevel", 0);
    state.current = context.GetInt("Current", 0);
    state.splitterWidth = context.GetInt("SplitterWidth", 0);
    state.scrollX = context.GetInt("ScrollPositionX", 0);
    state.scrollY = context.GetInt("ScrollPositionY", 0);
    state.overviewY = context.GetInt("OverviewY", 0);
    frame.ApplyState(state);
}

void SaveDiagramViewState(const CDiagramView& view, CStateContext& context)
{
    context.WriteInt("ZoomLevel", view.GetZoomLevel());
    const QPoint scroll = view.ScrollPosition();
    context.WriteInt("ScrollPositionX", scroll.x());
    context.WriteInt("ScrollPositionY", scroll.y());
}

void RestoreDiagramViewState(CDiagramView& view, CStateContext& context)
{
    // The zoom comes before the scroll position, which was taken at that zoom.
    view.SetZoomLevel(context.GetInt("ZoomLevel", 0));
    view.RestoreScrollPosition({context.GetInt("ScrollPositionX", 0), context.GetInt("ScrollPositionY", 0)});
    view.InvalidateDiagram();
}

// A plot window's section through its state context. A file takes the
// values written in one pass when the section is done.
class LayoutSection : public IPlotLayoutStore {
public:
    explicit LayoutSection(std::unique_ptr<CStateContext> context)
        : m_context(std::move(context)), m_toFile(!m_context->GetFilePath().empty())
    {
    }
    ~LayoutSection() override
    {
        // A file gets nothing until the section is destroyed, so a section must end before its
        // values are looked for there. One that wrote nothing leaves the file alone.
        if (!m_pending.empty())
            m_context->WriteStrings(m_pending);
    }
    LayoutSection(const LayoutSection&) = delete;
    LayoutSection& operator=(const LayoutSection&) = delete;
    void WriteString(const std::string& key, const std::string& value) override
    {
        if (m_toFile)
            m_pending.emplace_back(key, value);
        else
            m_context->WriteString(key, value);
    }
    void WriteInt(const std::string& key, int value) override
    {
        if (m_toFile)
            m_pending.emplace_back(key, std::to_string(value));
        else
            m_context->WriteInt(key, value);
    }
    // Reads go to the context directly and do not see values still waiting in m_pending.
    std::string GetString(const std::string& key) override { return m_context->GetString(key); }
    int GetInt(const std::string& key, int defaultValue) override { return m_context->GetInt(key, defaultValue); }

private:
    std::unique_ptr<CStateContext> m_context;
    bool m_toFile;
    std::vector<std::pair<std::string, std::string>> m_pending;
};

std::string Section(bool toFile, const std::string& name)
{
    // A file holds a single layout and needs no name in its section. In the settings store the
    // layout "Global" lies under "Layout\Global".
    return toFile ? std::string("Main") : "Layout\\" + name;
}

// A restore passes the one parse of the layout file all its reads share.
std::unique_ptr<CStateContext> MainContext(bool toFile, const std::string& name,
                                           std::shared_ptr<const utils::CIniReader> reader = nullptr)
{
    // With a file the name is the path of the layout file; otherwise it is the name of the layout
    // in the store.
    if (toFile)
        return std::make_unique<CProfileStateContext>(name, "Main", std::move(reader));
    return std::make_unique<CRegistryStateContext>(Section(false, name));
}

std::unique_ptr<CStateContext> WindowContext(bool toFile, const std::string& name, int index,
                                             std::shared_ptr<const utils::CIniReader> reader = nullptr)
{
    // Window 3 has the section "View3" in a file and "Layout\Global\View3" in the store, below the
    // main section of the layout.
    const std::string view = "View" + std::to_string(index);
    if (toFile)
        return std::make_unique<CProfileStateContext>(name, view, std::move(reader));
    return std::make_unique<CRegistryStateContext>(Section(false, name) + "\\" + view);
}

// One box for all the files a layout names that are not there.
void TellMissingFiles(const std::vector<std::string>& missing)
{
    if (missing.empty())
        return;
    const std::size_t shown = std::min(missing.size(), kMostMissingFilesListed);
    // Of 25 missing files 10 are named; the full number is passed along as well, so the box can
    // tell how many there are.
    utils::ShowMessage("These files of the screen layout were not found:" +
                       utils::NamedLinesAndMore({missing.begin(), missing.begin() + static_cast<std::ptrdiff_t>(shown)},
                                                missing.size()));
}

}  // namespace

bool SaveScreenLayout(CMainFrame& frame, bool toFile, const std::string& name)
{
    // Each save replaces the whole layout: no section of a window that is
    // gone survives it.
    std::error_code error;
    if (toFile) {
        // With an error code, a file that is not there yet is no failure.
        std::filesystem::remove(name, error);
    } else {
        try {
            utils::DeleteRegistryTree(std::string(ProgramKey) + "\\Layout\\Global");
        } catch (const std::exception&) {
            // Write errors of the store are ignored, as for the values.
        }
    }
    std::unique_ptr<CStateContext> main = MainContext(toFile, name);
    main->WriteWindowPlacement(PlacementOf(frame, frame.normalGeometry()));
    SaveHelpWindowState(*main);

    // The active window first, then the others front to back.
    QList<QMdiSubWindow*> windows = frame.MdiArea()->subWindowList(QMdiArea::StackingOrder);
    // Qt lists the windows in stacking order with the topmost last; turned round, the front window
    // leads.
    std::reverse(windows.begin(), windows.end());
    // The active window is moved to the head wherever it stood, so it is the one saved as "View0".
    if (QMdiSubWindow* active = frame.MdiArea()->activeSubWindow()) {
        windows.removeAll(active);
        windows.prepend(active);
    }
    // Counts the windows saved, not those looked at: when one is skipped for its kind, the next
    // takes its number and the sections run on without a gap.
    int count = 0;
    for (QMdiSubWindow* window : windows) {
        auto* child = qobject_cast<platform::CMDIChildFrame*>(window);
        if (!child)
            continue;
        platform::CView* view = child->GetActiveView();
        if (!view)
            break;
        if (!child->GetDocument() || !IsSavedKind(*child->GetDocument(), toFile))
            continue;
        std::unique_ptr<CStateContext> context = WindowContext(toFile, name, count);
        // A file list has keys of its own. All other windows share the text state first, and
        // plots, libraries and diagrams then add their keys to the same section.
        if (auto* list = dynamic_cast<files::CFileListView*>(view))
            SaveFileListViewState(*child, *list, *context);
        else
            SaveTextViewState(*child, view, *context);
        if (auto* plot = dynamic_cast<CPlotView*>(view)) {
            // The section owns a clone, so context stays usable below. It ends with this block,
            // and only then are the plot's values written to a layout file.
            LayoutSection section(context->Clone());
            plot->SavePlotLayout(section);
        }
        if (const auto* library = dynamic_cast<const CLibraryFrame*>(child))
            SaveLibraryWindowState(*library, *context);
        if (const auto* diagram = dynamic_cast<const CDiagramView*>(view))
            SaveDiagramViewState(*diagram, *context);
        ++count;
    }
    // Known only after the loop. Restoring reads this many sections.
    main->WriteInt("Views", count);
    return true;
}

bool RestoreScreenLayout(CMainFrame& frame, bool fromFile, const std::string& name, bool solveMissingResults)
{
    // The layout is read once, before any question: while one is open the
    // autosave timer runs, and the store's layout is the restore's to read.
    std::shared_ptr<const utils::CIniReader> layout;
    // One of the two is set: layout for a file, stored for the settings store. Every context below
    // is made from it and so sees the layout as it was at this point.
    std::unique_ptr<CStoredSectionContext> stored;
    if (fromFile)
        layout = std::make_shared<const utils::CIniReader>(name);
    else
        stored = ReadStoredSection(Section(false, name));
    std::unique_ptr<CStateContext> main = stored ? stored->Clone() : MainContext(fromFile, name, layout);
    // False here, or when the windows do not all close, means that no window was moved or opened.
    if (!main->IsValid())
        return false;
    // Until the last window is open the global layout is not written.
    const CMainFrame::CLayoutRestoring restoring(frame);
    frame.SetToolbarSwitching(false);
    // Switching comes back however the restore ends.
    struct SwitchingBack {
        CMainFrame& frame;
        ~SwitchingBack() { frame.SetToolbarSwitching(true); }
    } switchingBack{frame};
    if (!frame.CloseAllWindows(!fromFile))
        return false;
    // The upper limit is enough, as a negative count simply skips the loop.
    const int views = std::min(main->GetInt("Views", 0), kMostLayoutWindows);
    // The frame comes before its windows, because PlacementArea fits those into the window area
    // the frame then has.
    ApplyPlacement(frame, main->ReadWindowPlacement());
    platform::CDocManager& documents = platform::CApplication::Instance()->DocManager();
    std::vector<std::string> missing;
    // Opened from the back to the front: with three windows View2 comes first and View0 last, so
    // the one active at the save ends up on top.
    for (int i = views - 1; i >= 0; --i) {
        std::unique_ptr<CStateContext> context = stored ? stored->SubSection("View" + std::to_string(i))
                                                        : WindowContext(fromFile, name, i, layout);
        std::string path = context->GetString("Path");
        if (path.empty())
            continue;
        // The main context has a file path only for a layout file; paths from the store are used
        // as they are.
        if (!main->GetFilePath().empty())
            path = ResolveLayoutPath(path, main->GetFilePath());
        if (strcasecmp(ExtensionOf(path).c_str(), "o") == 0) {
            // Without solveMissingResults every result listing is left out, also one that exists.
            if (!solveMissingResults)
                continue;
            std::error_code error;
            if (!std::filesystem::exists(path, error)) {
                try {
                    // For "tank.o" the model is "tank.prb". The run is synchronous because the
                    // listing is looked for and opened right below; if the run leaves none, it
                    // joins the missing files.
                    frame.SolverRuns().RunSolver(utils::ChangeExtension(path, "prb"), runflag::Synchronous);
                } catch (const std::exception& failure) {
                    // At start-up no message loop would catch it; the other
                    // windows still open.
                    utils::ShowExceptionMessageText("Error:\n{}", failure);
                    continue;
                }
            }
        }
        platform::CDocTemplate* docTemplate = FindDocTemplateByName(documents, context->GetString("Doc"));
        if (!docTemplate)
            continue;
        // A file list's "path" names the list, not a file.
        std::error_code error;
        // Missing means known to be absent. If the question itself fails, the file is opened all
        // the same, and an exception from that is shown below.
        if (docTemplate != GetDocTemplate(doctemplate::FileList) && !std::filesystem::exists(path, error) && !error) {
            missing.push_back(path);
            continue;
        }
        platform::CView* view = nullptr;
        // Two saved windows can show the same document. The second one becomes a further frame on
        // the open document, and each then gets its own stored state.
        if (platform::CDocument* open = FindOpenDocument(docTemplate, path)) {
            auto* multi = dynamic_cast<platform::CMultiDocTemplate*>(docTemplate);
            platform::CMDIChildFrame* further = multi ? multi->CreateFrame(*open) : nullptr;
            view = further ? further->GetActiveView() : nullptr;
        } else {
            // A file that cannot be read is told about and the other windows
            // still open: at start-up no message loop would catch the error.
            try {
                if (platform::CDocument* opened = docTemplate->OpenDocumentFile(path, true))
                    view = dynamic_cast<platform::CView*>(GetDocumentView(opened, 0));
            } catch (const std::exception& failure) {
                utils::ShowExceptionMessageText("Error:\n{}", failure);
                continue;
            }
        }
        if (auto* list = dynamic_cast<files::CFileListView*>(view)) {
            // This covers all a file list has stored; the steps below are for the other kinds.
            RestoreFileListViewState(*list->GetParentFrame(), *list, *context);
            continue;
        }
        if (platform::CMDIChildFrame* child = view ? view->GetParentFrame() : nullptr) {
            // The common state goes first: RestoreResultViewState and the library and diagram
            // states build on a window that already has its size and position.
            RestoreTextViewState(*child, view, *context);
            if (auto* library = dynamic_cast<CLibraryFrame*>(child))
                RestoreLibraryWindowState(*library, *context);
        }
        if (auto* result = dynamic_cast<CResultView*>(view))
            RestoreResultViewState(*result, *context);
        if (auto* diagram = dynamic_cast<CDiagramView*>(view))
            RestoreDiagramViewState(*diagram, *context);
        // Applied once the plots have arrived.
        if (auto* plot = dynamic_cast<CPlotView*>(view))
            plot->RestoreState(std::make_unique<CPlotLayoutSection>(context->ReadSection()));
    }
    // Told once, after the windows are open, so that one absent file does not hold up the others.
    TellMissingFiles(missing);
    RestoreHelpWindowState(*main, GetProgramDir() + "/help", &frame);
    // Switched on here and not left to the guard, which acts only on return, after the toolbars
    // have been laid out. Its second call then changes nothing.
    frame.SetToolbarSwitching(true);
    frame.RestoreToolbarLayout(frame.GetActiveToolbarSet());
    return true;
}

LayoutFileDefaults DefaultLayoutFile(bool saving, int viewKind, const std::string& documentPath,
                                     const std::string& dataFolder)
{
    // Kind 5 uses the document's folder only when saving; when loading, it falls back to the data
    // folder like the kinds not named here.
    const bool ownFolder = viewKind == 1 || viewKind == 3 || viewKind == 4 || (saving && viewKind == 5);
    // A window whose document has no file yet proposes nothing of its own.
    if (!ownFolder || documentPath.empty())
        return {dataFolder, {}};
    const std::filesystem::path path(documentPath);
    // For "/m/tank.prb" this gives the folder "/m" and the name "tank.lay". Only the last
    // extension goes: "a.b.prb" becomes "a.b.lay".
    return {path.parent_path().string(), path.stem().string() + ".lay"};
}

namespace {

LayoutFileDefaults ActiveLayoutDefaults(CMainFrame& frame, bool saving)
{
    const platform::CView* view = frame.ActiveView();
    const platform::CDocument* document = view ? view->GetDocument() : nullptr;
    // No active view counts as kind 0, which leads to the data folder and no proposed name.
    return DefaultLayoutFile(saving, view ? view->ViewKind() : 0, document ? document->GetPathName() : std::string(),
                             GetDataDir());
}

std::string AskLayoutFile(CMainFrame& frame, bool saving)
{
    // The folder and name proposed follow the active window. The result is empty when no file was
    // picked, and both commands then do nothing.
    const LayoutFileDefaults defaults = ActiveLayoutDefaults(frame, saving);
    FilterList filters;
    AddDocTemplateFilter(filters, doctemplate::ScreenLayout);
    AddStringFilter(filters, 3239);
    return PromptFileName(!saving, defaults.fileName, !defaults.fileName.empty(), defaults.folder, 0, nullptr,
                          JoinFileFilters(filters));
}

}  // namespace

bool LayoutFileReadable(const std::string& path)
{
    // The limit is the reader's own, so a file too large for it is refused with a reason before
    // RestoreScreenLayout closes any window.
    const utils::FileCheck check = utils::CheckRegularFile(path, utils::CIniReader::MaxFileBytes);
    if (!check)
        utils::ShowMessage(path + "\n" + check.reason, utils::MessageStyle::IconError);
    return static_cast<bool>(check);
}

void OnLoadScreenLayout(CMainFrame& frame)
{
    const std::string path = AskLayoutFile(frame, false);
    // A layout loaded by command also has its missing result listings computed.
    if (!path.empty() && LayoutFileReadable(path))
        RestoreScreenLayout(frame, true, path, true);
}

void OnSaveScreenLayout(CMainFrame& frame)
{
    const std::string path = AskLayoutFile(frame, true);
    if (path.empty())
        return;
    std::error_code error;
    // Asked before saving, because SaveScreenLayout removes the old file as its first step.
    if (std::filesystem::exists(path, error)) {
        std::string question = "{}\nThis file already exists.\nShould it replace the existing file?";
        utils::FormatPlaceholder(question, path);
        if (utils::ShowMessage(question, utils::MessageStyle::YesNo) != utils::MessageResult::Yes)
            return;
    }
    SaveScreenLayout(frame, true, path);
}

void SaveGlobalScreenLayout(CMainFrame& frame)
{
    // The name has to match the branch "Layout\Global" that SaveScreenLayout clears before
    // writing.
    SaveScreenLayout(frame, false, "Global");
}

bool RestoreGlobalLayout(CMainFrame& frame)
{
    // Reads what SaveGlobalScreenLayout wrote. Result listings that are gone are computed again,
    // so this can take as long as the solver needs.
    return RestoreScreenLayout(frame, false, "Global", true);
}

}  // namespace vexdesk
