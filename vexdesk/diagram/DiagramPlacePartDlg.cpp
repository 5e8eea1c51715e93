/*
 * Offers the symbols of the libraries for placing in a diagram: a tree of folders and libraries on
 * the left, previews of the chosen library's symbols on the right. A new active view rebuilds the
 * tree, the tree's current item fills the list, and a selected entry starts ModePart in that view
 * with the library and symbol names. Items without children count as libraries, and lookups need
 * the name of the library and the top folder above it. GetSymbol hands out a reference, so its
 * callers release the symbol after their last use of it. Closing only hides the window, and the
 * tree's branches are stored on destruction.
 */
#include "vexdesk/diagram/DiagramPlacePartDlg.h"

#include "platform/Dialog.h"

#include "diagram/Library.h"
#include "diagram/Symbol.h"
#include "platform/TestHook.h"
#include "platform/gdc/qt/WindowsGDC.h"
#include "utils/SettingsStore.h"
#include "utils/StringUtils.h"
#include "vexdesk/diagram/DiagramDoc.h"
#include "vexdesk/diagram/DiagramView.h"
#include "vexdesk/diagram/core/LibraryTree.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/TreeFunctions.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <unordered_map>

namespace vexdesk {

namespace {

// Only stored and handed out here; nothing in this code deletes it or calls it.
IPlacePartHost* g_placePartHost = nullptr;

// The stored path is an item's identity: MergeItems matches by it and library names are derived
// from it, so the displayed text can change freely below the top level.
constexpr int kPlacePathRole = Qt::UserRole;
constexpr int kPlacePartMinItemHeight = 10;
constexpr int kPlacePartMaxItemHeight = 2000;
constexpr gdc::ColorRef kPlacePartGrey = gdc::Rgb(192, 192, 192);
const char* const kPlacePartKey = "Software\\QOR\\vexdesk\\Layout\\Dialogs\\PlacePart";

int PlacePartScaled(int length)
{
    return static_cast<int>(length * PlacePartPreviewScale + 0.5);
}

gdc::ColorRef PlacePartColorRef(const QColor& color)
{
    return gdc::Rgb(color.red(), color.green(), color.blue());
}

// Four callbacks, writing and reading strings and numbers under the dialog's key. Numbers pass
// through an unsigned 32-bit value and are cast back, so -1 is stored as 4294967295 and read as -1
// again.
ui::TreeBranchStore PlacePartBranchStore()
{
    return {[](const std::string& key, const std::string& value) {
                // The branches are saved from the dialog's destructor, where an escaping exception
                // would end the program; a failed write therefore just loses that value.
                try {
                    utils::WriteRegistryString(kPlacePartKey, key, value);
                } catch (const std::exception&) {
                }
            },
            [](const std::string& key, int value) {
                try {
                    utils::WriteRegistryDword(kPlacePartKey, key, static_cast<std::uint32_t>(value));
                } catch (const std::exception&) {
                }
            },
            [](const std::string& key) { return utils::ReadRegistryString(kPlacePartKey, key, {}); },
            [](const std::string& key, int defaultValue) {
                return static_cast<int>(
                    utils::ReadRegistryDword(kPlacePartKey, key, static_cast<std::uint32_t>(defaultValue)));
            }};
}

// Each entry drawn as its symbol's preview above the symbol's name.
class CPlacePartSymbolDelegate : public QStyledItemDelegate {
public:
    CPlacePartSymbolDelegate(CDiagramPlacePartDlg& dialog, QObject* parent)
        : QStyledItemDelegate(parent), m_dialog(dialog)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& index) const override
    {
        // A row number of zero or more asks for that row whether it is selected or not. The
        // reference is held only while the size is worked out.
        diagram::CDSymbol* symbol = m_dialog.GetSymbol(index.row());
        const QSize size = PlacePartItemSize(symbol);
        if (symbol)
            symbol->Release();
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& palette = option.palette;
        const bool selected = option.state & QStyle::State_Selected;
        // The focus of the list, not of the row, decides the colours: a selected row is
        // highlighted while the list has the keyboard and turns grey, with normal text, when the
        // tree or another window has it.
        const bool focused = m_dialog.List()->hasFocus();
        gdc::ColorRef text = PlacePartColorRef(palette.color(QPalette::Active, QPalette::WindowText));
        gdc::ColorRef background = PlacePartColorRef(palette.color(QPalette::Active, QPalette::Base));
        if (selected && focused) {
            text = PlacePartColorRef(palette.color(QPalette::Active, QPalette::HighlightedText));
            background = PlacePartColorRef(palette.color(QPalette::Active, QPalette::Highlight));
        } else if (selected) {
            background = kPlacePartGrey;
        }
        const QRect item = option.rect;
        painter->save();
        {
            // The block ends this device before a second one is made on the same painter.
            // QRect::right() is the last pixel inside, so a row at 0 with width 180 reports 179,
            // and the added 1 gives the exclusive edge 180.
            gdc::CWindowsGDC g(painter);
            g.FillRect({item.left(), item.top(), item.right() + 1, item.bottom() + 1}, background);
        }
        // Looked up again at each paint. If the lookup fails, the row shows its background alone,
        // without name or separator.
        diagram::CDSymbol* symbol = m_dialog.GetSymbol(index.row());
        if (symbol) {
            const diagram::Rect bounds = symbol->GetBoundingRect(false);
            const int width = PlacePartScaled(bounds.Width());
            const int height = PlacePartScaled(bounds.Height());
            gdc::CWindowsGDC g(painter);
            const gdc::Font previous = g.SelectFont(g.CreatePointFont(6.0, "Arial"));
            g.SetTextColor(text);
            const std::string& name = symbol->GetDisplayName();
            const gdc::Size extent = g.GetTextExtent(name);
            // The drawing takes the rows from 3 to 3 + height and the name starts right below it.
            // With a scaled height of 40 the name begins at 43 in a row 61 high, which leaves 18
            // pixels for the text and the separator.
            g.TextOut(item.left() + (item.width() - extent.cx) / 2, item.top() + height + 3, name);
            // Hands the text to the painter before the translation below, which is meant for the
            // symbol alone; the second flush does the same for the symbol before the translation
            // is undone.
            g.Flush();
            painter->save();
            painter->translate(item.left() + (item.right() + 1 - width - item.left()) / 2, item.top() + 3);
            // One colour for the whole symbol, the same as its name, so that it stays readable on
            // the highlighted background.
            const diagram::CDContext::CDSingleColorVisualMapper mapper(text);
            // The negated corner of the bounding rectangle moves the drawing's top left to the
            // translated origin, wherever the symbol's own zero point lies: a left edge at -200 is
            // shifted by +200.
            const diagram::CDContext context(PlacePartPreviewScale, -bounds.left, -bounds.top, &mapper);
            symbol->Draw(g, context, {0, 0}, 0, false, false);
            g.Flush();
            painter->restore();
            g.SelectFont(previous);
            g.FillRect({item.left(), item.bottom(), item.right() + 1, item.bottom() + 1}, kPlacePartGrey);
            // Released last because name refers to a string obtained from the symbol.
            symbol->Release();
        }
        painter->restore();
    }

private:
    CDiagramPlacePartDlg& m_dialog;
};

// May be null; both users check for that before they look anything up.
CInfoCaches* PlacePartCaches()
{
    return GetTextServices().GetInfoCaches();
}

}  // namespace

// A missing symbol still gets a small square of 10 by 10, so its row keeps a place in the list.
// Otherwise the height is the scaled drawing plus 21 pixels for margin, name and separator, held
// between 10 and 2000: 40 gives 61, and 3000 gives 2000. The painting code relies on those 21
// pixels.
QSize PlacePartItemSize(const diagram::CDSymbol* symbol)
{
    if (!symbol)
        return {kPlacePartMinItemHeight, kPlacePartMinItemHeight};
    const diagram::Rect bounds = symbol->GetBoundingRect(false);
    const int height = std::clamp(PlacePartScaled(bounds.Height()) + 21, kPlacePartMinItemHeight,
                                  kPlacePartMaxItemHeight);
    return {std::max(0, PlacePartScaled(bounds.Width())), height};
}

// Returns the host set before, so that a caller can put it back afterwards.
IPlacePartHost* SetPlacePartHost(IPlacePartHost* host)
{
    return std::exchange(g_placePartHost, host);
}

IPlacePartHost* GetPlacePartHost()
{
    return g_placePartHost;
}

CDiagramPlacePartDlg::CDiagramPlacePartDlg(QWidget* parent)
    : QDialog(parent), m_tree(new QTreeWidget(this)), m_list(new QListWidget(this))
{
    setWindowTitle(QStringLiteral("Place Part"));
    setObjectName(QStringLiteral("PlacePartDlg"));
    setProperty(platform::kHelpDialogProperty, static_cast<int>(IDD_DIAGRAM_PLACE_PART));
    setSizeGripEnabled(true);
    setModal(false);
    resize(360, 300);
    m_tree->setProperty("dialogControlId", IDC_PLACE_PART_LIBRARIES);
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setRootIsDecorated(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    m_list->setProperty("dialogControlId", IDC_PLACE_PART_SYMBOLS);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSortingEnabled(false);
    // Rows are as high as their symbols; with uniform sizes Qt would take one row's size for the
    // others.
    m_list->setUniformItemSizes(false);
    // The list is the delegate's parent and deletes it; the view itself does not take ownership.
    m_list->setItemDelegate(new CPlacePartSymbolDelegate(*this, m_list));
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelectionChanged(); });
    // Selecting is already the request to place: there is no separate button, and keyboard
    // movement through the list starts placing too.
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { PlaceSelectedSymbol(); });
    // Keys go to the pane that has the focus, so both panes need the filter for the rotate and
    // mirror keys to work.
    m_tree->installEventFilter(this);
    m_list->installEventFilter(this);
    // Qt holds back the resize event of a hidden widget until it is shown, so the panes get their
    // first geometry here.
    Layout();
}

// Lets R, X and Y turn or mirror the part being placed while the focus is still in this window
// after choosing a symbol. Such a key is swallowed, otherwise the panes would take it for their
// search by typing. Outside ModePart, or with Ctrl or Alt held, keys take their usual way; Shift
// does not matter, as both cases are listed.
bool CDiagramPlacePartDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_activeView || m_activeView->Modes().GetMode() != ModePart)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // The length test comes first because arrows and other keys without text yield an empty
    // string, on which at(0) would be invalid.
    if (text.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) ||
        !QStringLiteral("RrXxYy").contains(text.at(0)))
        return QDialog::eventFilter(watched, event);
    m_activeView->Modes().OnChar(text.at(0).unicode());
    return true;
}

// The tree is still alive here; as a child widget it is deleted later, by the base class
// destructor.
CDiagramPlacePartDlg::~CDiagramPlacePartDlg()
{
    SaveTreeState();
}

void CDiagramPlacePartDlg::SaveTreeState()
{
    // A window whose tree was never built (one made for a picture) keeps
    // the stored branches.
    if (m_refreshCount > 0)
        ui::SaveTreeBranches(PlacePartBranchStore(), *m_tree);
}

void CDiagramPlacePartDlg::closeEvent(QCloseEvent* event)
{
    // Hidden, never destroyed: the frame's wish follows. The part tool ends
    // with its window: left checked, its next click would only bring the
    // window back.
    event->ignore();
    hide();
    // Only the part tool depends on this window; a view in another mode keeps that mode.
    if (m_activeView && m_activeView->Modes().GetMode() == ModePart)
        m_activeView->RunModeCommand(static_cast<int>(ID_DIAGRAM_SELECT));
    emit closeRequested();
}

// Escape reaches a QDialog as reject(), which by default hides it without a close event. Going
// through close() makes Escape end the part tool and emit closeRequested as well. This cannot
// loop, since closeEvent does not call the base class, which would call reject() again.
void CDiagramPlacePartDlg::reject()
{
    close();
}

void CDiagramPlacePartDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

// Two halves with a gap of 2 pixels: a width of 360 gives the tree 0 to 180 and the list 178
// pixels from 182 on. The lower bound of 0 matters for a window narrower than the gap.
void CDiagramPlacePartDlg::Layout()
{
    const QRect client = rect();
    const int middle = client.width() / 2;
    m_tree->setGeometry(0, 0, middle, client.height());
    m_list->setGeometry(middle + 2, 0, std::max(0, client.width() - middle - 2), client.height());
    // Names and drawings are centred in their rows, so a new width moves them all and the whole
    // pane is repainted.
    m_list->viewport()->update();
}

void CDiagramPlacePartDlg::SetActiveView(CDiagramView* view)
{
    // Remembers the view that is being left. When the same view comes back after a single null, it
    // matches m_previousView and the tree is not built again.
    if (!view)
        m_previousView = m_activeView;
    if (view == m_activeView)
        return;
    m_activeView = view;
    if (view && view != m_previousView)
        RefreshTree();
}

CDiagramView* CDiagramPlacePartDlg::GetActiveView() const
{
    return m_activeView;
}

// Builds the wanted tree from the folder of the active diagram and the model folders, then merges
// it into the widget instead of replacing the items, so that the user's expanded branches and
// selection survive. Without an active view the diagram folder is passed on empty.
void CDiagramPlacePartDlg::RefreshTree()
{
    std::string diagramFolder;
    if (m_activeView)
        diagramFolder = utils::GetFolder(m_activeView->GetDiagramDoc().GetPathName());
    std::vector<std::string> modelFolders;
    const diagram::ILibrarySymbols& symbols = GetDiagramSymbols();
    for (int i = 0; i < symbols.GetModelDirCount(); ++i)
        modelFolders.push_back(symbols.GetModelDir(i));
    const std::unique_ptr<LibraryTreeNode> root = BuildLibraryTree(diagramFolder, modelFolders);
    // More than a statistic: SaveTreeState writes nothing while this is 0, and StateJson reports
    // it as "builds".
    ++m_refreshCount;
    m_tree->setUpdatesEnabled(false);
    MergeItems(nullptr, root->children);
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setExpanded(true);
    m_tree->setUpdatesEnabled(true);
    // Stored branches are applied once, after the first merge has created the items they refer to.
    // Later refreshes keep what the user has opened since.
    if (!m_branchesLoaded) {
        m_branchesLoaded = true;
        ui::LoadTreeBranches(*m_tree, PlacePartBranchStore());
    }
    SelectSomeLibrary();
}

void CDiagramPlacePartDlg::SelectSomeLibrary()
{
    // The first library in tree order below the selected folder, else in
    // the whole tree, so that the symbol pane is never empty while there
    // is a library to list.
    const auto firstLibrary = [](QTreeWidgetItem* item) -> QTreeWidgetItem* {
        while (item && item->childCount() > 0)
            item = item->child(0);
        return item;
    };
    QTreeWidgetItem* current = m_tree->currentItem();
    // No children means a library, by the same test as in GetLibraryName; a choice already made is
    // left alone.
    if (current && current->childCount() == 0)
        return;
    QTreeWidgetItem* library = firstLibrary(current);
    if (!library && m_tree->topLevelItemCount() > 0)
        library = firstLibrary(m_tree->topLevelItem(0));
    if (!library)
        return;
    for (QTreeWidgetItem* parent = library->parent(); parent; parent = parent->parent())
        parent->setExpanded(true);
    // The change of the current item runs OnTreeSelectionChanged, which fills the symbol list.
    m_tree->setCurrentItem(library);
}

// Brings the children of one item, or the top level for a null parent, in line with the nodes,
// then does the same below each of them. Items with a known path are reused, new ones go directly
// after the item handled before, and those left over are deleted at the end. From A, B to the
// nodes A, C: A stays, C is inserted at 1, then B at 2 is removed. Reused items are not moved.
void CDiagramPlacePartDlg::MergeItems(QTreeWidgetItem* parent,
                                      const std::vector<std::unique_ptr<LibraryTreeNode>>& nodes)
{
    // Paths compare exactly, as the file system names them; a hash keeps a
    // large folder linear.
    const auto childCount = [this, parent] { return parent ? parent->childCount() : m_tree->topLevelItemCount(); };
    const auto childAt = [this, parent](int i) { return parent ? parent->child(i) : m_tree->topLevelItem(i); };
    std::unordered_map<std::string, QTreeWidgetItem*> existing;
    for (int i = 0; i < childCount(); ++i)
        existing.emplace(childAt(i)->data(0, kPlacePathRole).toString().toStdString(), childAt(i));
    std::unordered_map<const QTreeWidgetItem*, bool> kept;
    QTreeWidgetItem* last = nullptr;
    for (const std::unique_ptr<LibraryTreeNode>& node : nodes) {
        QTreeWidgetItem* item = nullptr;
        if (const auto found = existing.find(node->path); found != existing.end()) {
            item = found->second;
            // An index file or another folder may have renamed it.
            const QString text = QString::fromStdString(node->displayName);
            if (item->text(0) != text)
                item->setText(0, text);
        } else {
            item = new QTreeWidgetItem(QStringList(QString::fromStdString(node->displayName)));
            item->setData(0, kPlacePathRole, QString::fromStdString(node->path));
            QTreeWidgetItem* const after = last;
            // Without an item handled before, the new one goes to the front; otherwise its place
            // is looked up afresh, because earlier insertions have shifted the positions.
            const int at = after ? (parent ? parent->indexOfChild(after) : m_tree->indexOfTopLevelItem(after)) + 1 : 0;
            if (parent)
                parent->insertChild(at, item);
            else
                m_tree->insertTopLevelItem(at, item);
        }
        kept[item] = true;
        last = item;
        MergeItems(item, node->children);
    }
    // Runs backwards because deleting an item takes it out of the tree and moves the later ones
    // up.
    for (int i = childCount() - 1; i >= 0; --i)
        if (!kept.count(childAt(i)))
            delete childAt(i);
}

// Empty when nothing is current or the current item has children; callers take that as "no library
// chosen".
std::string CDiagramPlacePartDlg::GetLibraryName() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item || item->childCount() > 0)
        return {};
    return LibraryNameOfPath(item->data(0, kPlacePathRole).toString().toStdString());
}

// The displayed text of the topmost ancestor, not its stored path. The symbol lookups receive it
// as their folder argument, so the text of top-level items is more than decoration.
std::string CDiagramPlacePartDlg::GetTopFolder() const
{
    const QTreeWidgetItem* item = m_tree->currentItem();
    if (!item)
        return {};
    while (item->parent())
        item = item->parent();
    return item->text(0).toStdString();
}

// A negative index means the selected entry, any other the entry of that row. Null comes back for
// a row out of range, without a library or when the lookup finds nothing. A symbol returned
// carries a reference that the caller must release.
diagram::CDSymbol* CDiagramPlacePartDlg::GetSymbol(int index) const
{
    const QListWidgetItem* entry = index < 0 ? m_list->currentItem() : m_list->item(index);
    // Qt can keep an entry current after it has been deselected; that does not count as chosen.
    if (index < 0 && entry && !entry->isSelected())
        entry = nullptr;
    const std::string library = GetLibraryName();
    const std::string name = entry ? entry->text().toStdString() : std::string();
    if (library.empty() || name.empty())
        return nullptr;
    if (CInfoCaches* caches = PlacePartCaches())
        return caches->FindLibrarySymbol(library, name, GetTopFolder());
    return GetDiagramSymbols().FindLibrarySymbol(library, name, GetTopFolder());
}

// Clears the list before any check, so that a folder or a failed lookup never leaves the symbols
// of the previous library on show. The entries are the symbols' names, which GetSymbol later uses
// as lookup keys.
void CDiagramPlacePartDlg::OnTreeSelectionChanged()
{
    m_list->clear();
    const std::string library = GetLibraryName();
    CInfoCaches* caches = PlacePartCaches();
    if (library.empty() || library.front() == '[' || !caches)
        return;
    diagram::CDLibrary* found = caches->FindSymbolLibrary(library, GetTopFolder());
    if (!found)
        return;
    QStringList names;
    for (const diagram::CDSymbol* symbol : found->GetSymbols())
        names.push_back(QString::fromStdString(symbol->GetName()));
    // The names have been copied into the list of strings by now, so the library is no longer
    // needed.
    found->Release();
    m_list->addItems(names);
}

// Reached by every change of selection, including one that leaves nothing selected, hence the
// checks. Only names are passed on; the edit modes fetch and hold a symbol of their own.
void CDiagramPlacePartDlg::PlaceSelectedSymbol()
{
    const QListWidgetItem* entry = m_list->currentItem();
    const std::string library = GetLibraryName();
    if (!entry || !entry->isSelected() || entry->text().isEmpty() || library.empty() || !m_activeView)
        return;
    m_activeView->Modes().BeginPlacePart(library, entry->text().toStdString());
}

// Finds the library without regard to case, the symbol by its exact name and, failing that, by its
// shortcut. True means that the entry was found and chosen; without an active view nothing is
// placed. When only the symbol is missing, the tree stays on the library found.
bool CDiagramPlacePartDlg::SelectSymbol(const std::string& library, const std::string& symbol)
{
    // Depth first in tree order, without recursion.
    std::vector<QTreeWidgetItem*> pending;
    // Pushed in reverse, so that the first item is on top of the stack and is visited first; the
    // children below are pushed the same way.
    for (int i = m_tree->topLevelItemCount() - 1; i >= 0; --i)
        pending.push_back(m_tree->topLevelItem(i));
    QTreeWidgetItem* found = nullptr;
    while (!pending.empty() && !found) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (item->childCount() == 0) {
            if (utils::EqualsNoCase(LibraryNameOfPath(item->data(0, kPlacePathRole).toString().toStdString()), library))
                found = item;
            continue;
        }
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.push_back(item->child(i));
    }
    if (!found)
        return false;
    // Fills the list before returning, through the directly connected signal, so the searches
    // below already see the rows of this library.
    if (m_tree->currentItem() != found)
        m_tree->setCurrentItem(found);
    int row = -1;
    for (int i = 0; i < m_list->count() && row < 0; ++i)
        if (m_list->item(i)->text().toStdString() == symbol)
            row = i;
    // Names take precedence over shortcuts, hence a second pass: if row 0 has the shortcut "Cap"
    // and row 1 the name "Cap", row 1 is chosen. This pass does not run once a name has matched.
    for (int i = 0; i < m_list->count() && row < 0; ++i) {
        diagram::CDSymbol* candidate = GetSymbol(i);
        if (candidate && candidate->GetShortcut() == symbol)
            row = i;
        if (candidate)
            candidate->Release();
    }
    if (row < 0)
        return false;
    // A click on the entry already chosen changes no selection; placing
    // again is what it asks for.
    if (m_list->currentRow() == row && m_list->item(row)->isSelected())
        PlaceSelectedSymbol();
    else
        m_list->setCurrentRow(row);
    return true;
}

// The window's state as one JSON object for the test hook. Texts go through JsonQuote, since names
// may contain quotes or backslashes; "chosen" is empty unless the current entry is also selected.
std::string CDiagramPlacePartDlg::StateJson() const
{
    std::string json = std::string("{\"shown\":") + (isVisible() ? "true" : "false");
    json += ",\"branch\":" + platform::JsonQuote(ui::GetTreeItemPath(m_tree->currentItem()));
    json += ",\"symbols\":[";
    for (int i = 0; i < m_list->count(); ++i)
        json += (i ? "," : "") + platform::JsonQuote(m_list->item(i)->text().toStdString());
    const QListWidgetItem* current = m_list->currentItem();
    json += "],\"chosen\":" +
            platform::JsonQuote(current && current->isSelected() ? current->text().toStdString() : std::string());
    json += ",\"builds\":" + std::to_string(m_refreshCount);
    // Screen rectangles (left, top, right, bottom) of the window and of its
    // target view.
    const auto rect = [](const QRect& r) {
        // Right and bottom are exclusive: a window at 100 with width 360 reports 100 and 460.
        return "[" + std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right() + 1) +
               "," + std::to_string(r.bottom() + 1) + "]";
    };
    json += ",\"rect\":" + rect(geometry());
    // The position of a child widget is relative to its parent, so the view's corner is mapped to
    // the screen first.
    json += ",\"viewRect\":" +
            (m_activeView ? rect(QRect(m_activeView->mapToGlobal(QPoint(0, 0)), m_activeView->size())) : "null");
    return json + "}";
}

// The dialog is asked for anew on each call, so the verbs can be registered before the window
// exists. Without one the state field is null and the verb answers with an error.
void RegisterPlacePartTestVerbs(platform::CTestHook& hook, std::function<CDiagramPlacePartDlg*()> dialog)
{
    hook.AddStateField("placePart", [dialog] {
        const CDiagramPlacePartDlg* window = dialog();
        return window ? window->StateJson() : std::string("null");
    });
    hook.AddVerb("place", [dialog](const std::string& arguments) -> std::string {
        CDiagramPlacePartDlg* window = dialog();
        if (!window)
            return "error no place part window";
        // Splits at the first blank, so a symbol's name may contain blanks but a library's may
        // not: "active Op amp" asks for "Op amp" in "active".
        const std::size_t blank = arguments.find(' ');
        const std::string library = arguments.substr(0, blank);
        const std::string symbol = blank == std::string::npos ? std::string() : arguments.substr(blank + 1);
        if (library.empty() || symbol.empty() || !window->SelectSymbol(library, symbol))
            return "error no symbol " + arguments;
        // As a click on the entry: the list takes the keyboard.
        if (window->isVisible()) {
            window->activateWindow();
            window->List()->setFocus(Qt::MouseFocusReason);
        }
        return "ok";
    });
}

}  // namespace vexdesk
