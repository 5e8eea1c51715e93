/*
 * Puts a folder tree and a file list on Qt widgets. Choosing a tree item sends its path out
 * through onFolderSelected, and the list pane supplies the row operations declared by
 * CFileListBase by passing them to CFileListModel. Rows carry a record index beside their texts,
 * so sorting and lookup work on records while the view works on row numbers. File contents reach
 * the list through CParsingHost, which reads them from the parser caches and posts calls back to
 * the pane. Bulk changes belong between SetRedraw(false) and SetRedraw(true), which reset the
 * model once and then restore the selection.
 */
#include "vexdesk/files/FileListPanes.h"

#include <memory>
#include <optional>
#include <string>

#include "language/ParseResults.h"
#include "platform/UiCall.h"
#include "utils/FileUtils.h"
#include "utils/MessageSink.h"
#include "vexdesk/files/DiagramCheck.h"
#include "vexdesk/files/FileListServices.h"
#include "vexdesk/text/InfoCaches.h"
#include "vexdesk/text/TextServices.h"
#include "vexdesk/ui/TreeFunctions.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

namespace vexdesk::files {

namespace {

const char* const kRootRenameMessage =
    "Cannot change the name of the root folder.\nPlease use Settings-Preferences-Dirs command instead.";

}  // namespace

// ---- CFileListModel ----------------------------------------------------------

CFileListModel::CFileListModel(QObject* parent) : QAbstractTableModel(parent) {}

// A valid parent is a cell, and cells have no children; answering 0 there keeps the table flat
// inside a QTreeView.
int CFileListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

// Roles other than the text and the first column's icon get an empty QVariant, which leaves the
// view's defaults in force.
QVariant CFileListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole && static_cast<std::size_t>(index.column()) < row.cells.size())
        return row.cells[static_cast<std::size_t>(index.column())];
    if (role == Qt::DecorationRole && index.column() == 0)
        return Image(row.image);
    return {};
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < static_cast<int>(m_headers.size()))
        return m_headers[static_cast<std::size_t>(section)];
    return {};
}

// The new column's index equals the old count, so with three headers the announced range is 3 to
// 3. Rows already present are widened too: SetText checks the column against the headers only and
// then indexes cells directly, so both sizes must stay equal.
void CFileListModel::AddColumn(const QString& header)
{
    beginInsertColumns({}, columnCount(), columnCount());
    m_headers.push_back(header);
    for (Row& row : m_rows)
        row.cells.resize(m_headers.size());
    endInsertColumns();
}

// Holding is a flag, not a count. A repeated call with the same value returns early, because a
// second beginResetModel or endResetModel would have no partner; nesting is counted in
// CFileListPane::SetRedraw.
void CFileListModel::Hold(bool hold)
{
    if (hold == m_held)
        return;
    m_held = hold;
    if (hold)
        beginResetModel();
    else
        endResetModel();
}

// Drops the rows but keeps the headers, so the columns need not be set up again.
void CFileListModel::Clear()
{
    if (!m_held)
        beginResetModel();
    m_rows.clear();
    m_rowOfValid = false;
    if (!m_held)
        endResetModel();
}

// Returns the row really used, which can differ from the one asked for: with five rows, -1 becomes
// 0 and 99 becomes 5. The other cells start empty, and the record index and the image stay 0 until
// SetData and SetImage are called.
int CFileListModel::Insert(int index, const QString& text)
{
    index = std::clamp(index, 0, rowCount());
    // Qt wants the begin call before the rows change and the end call after. During a hold the
    // surrounding reset covers both.
    if (!m_held)
        beginInsertRows({}, index, index);
    Row row;
    row.cells.resize(m_headers.size());
    if (!row.cells.empty())
        row.cells[0] = text;
    m_rows.insert(m_rows.begin() + index, std::move(row));
    m_rowOfValid = false;
    if (!m_held)
        endInsertRows();
    return index;
}

void CFileListModel::Changed(int row, int column)
{
    if (!m_held)
        emit dataChanged(index(row, column), index(row, column));
}

// An unchanged text returns before the signal, so rewriting a list with the same values causes no
// repainting.
void CFileListModel::SetText(int row, int column, const QString& text)
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    QString& cell = m_rows[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
    if (cell == text)
        return;
    cell = text;
    Changed(row, column);
}

// No dataChanged is sent, since data() never shows the record index. The reverse map used by Find
// is built from it, though, and has to be dropped.
void CFileListModel::SetData(int row, std::size_t data)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows[static_cast<std::size_t>(row)].data = data;
    m_rowOfValid = false;
}

// Only column 0 is announced, because data() hands out the icon for that column alone.
void CFileListModel::SetImage(int row, int image)
{
    if (row < 0 || row >= rowCount() || m_rows[static_cast<std::size_t>(row)].image == image)
        return;
    m_rows[static_cast<std::size_t>(row)].image = image;
    Changed(row, 0);
}

void CFileListModel::Remove(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    if (!m_held)
        beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    m_rowOfValid = false;
    if (!m_held)
        endRemoveRows();
}

// Orders rows by their record indexes, not by cell texts; less must be a strict weak ordering, and
// rows it calls equal keep their present order. Persistent indexes are not moved along with the
// rows, so CFileListPane::SortItems finds the selection again by title.
void CFileListModel::Sort(const std::function<bool(std::size_t, std::size_t)>& less)
{
    if (!m_held)
        emit layoutAboutToBeChanged();
    std::stable_sort(m_rows.begin(), m_rows.end(), [&less](const Row& a, const Row& b) { return less(a.data, b.data); });
    m_rowOfValid = false;
    if (!m_held)
        emit layoutChanged();
}

// Turns a record index into a row through a map that is rebuilt only after a change to rows or
// data. Rows holding records 2 and 0 give a map of three entries, {1, -1, 0}: Find(2) is 0,
// Find(1) is -1, and Find(7) lies past the end and is -1 too. If two rows hold the same record,
// the later one wins. The map's size follows the largest record index, not the number of rows.
int CFileListModel::Find(std::size_t data)
{
    if (!m_rowOfValid) {
        std::size_t most = 0;
        for (const Row& row : m_rows)
            most = std::max(most, row.data + 1);
        m_rowOf.assign(most, -1);
        for (std::size_t i = 0; i < m_rows.size(); ++i)
            m_rowOf[m_rows[i].data] = static_cast<int>(i);
        m_rowOfValid = true;
    }
    return data < m_rowOf.size() ? m_rowOf[data] : -1;
}

// The icons are drawn once, on the first call, which needs a running QGuiApplication because
// QPixmap does. In order they are a grey ring, a green tick, an amber triangle with an exclamation
// mark and a red disc with a white cross. Numbers outside 0 to 3 take the nearest end, so -1 gives
// the ring and 7 the cross.
QIcon CFileListModel::Image(int image)
{
    static const QIcon icons[] = {
        [] {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.5));
            painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
            return QIcon(pixmap);
        }(),
        [] {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0x2E, 0x7D, 0x32), 2.2));
            painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
            return QIcon(pixmap);
        }(),
        [] {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0xF9, 0xA8, 0x25));
            painter.setPen(Qt::NoPen);
            painter.drawPolygon(QPolygonF({QPointF(8, 2), QPointF(14.5, 14), QPointF(1.5, 14)}));
            painter.setPen(QPen(Qt::black, 1.5));
            painter.drawLine(QPointF(8, 6), QPointF(8, 10));
            painter.drawPoint(QPointF(8, 12.2));
            return QIcon(pixmap);
        }(),
        [] {
            QPixmap pixmap(16, 16);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(QColor(0xC6, 0x28, 0x28));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QRectF(2, 2, 12, 12));
            painter.setPen(QPen(Qt::white, 2));
            painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
            painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
            return QIcon(pixmap);
        }(),
    };
    return icons[std::clamp(image, 0, 3)];
}

// ---- CParsingHost ------------------------------------------------------------

CParsingHost::CParsingHost(QObject* receiver) : m_receiver(receiver), m_caches(GetTextServices().GetInfoCaches()) {}

// Returns false before touching result when there are no caches or no info for the path. With
// checkDiagram set it also fills diagramState, unless no text can be had, in which case that field
// keeps the value the caller gave it.
bool CParsingHost::ReadFileInfo(const Info& record, bool checkDiagram, ReadResult& result)
{
    // Other threads are answered from the files, never from the caches.
    if (!m_caches)
        return false;
    // The row and the Diagram column share one parse, of the text as read.
    std::optional<std::string> parsedText;
    // The address of parsedText is passed only when the diagram is to be checked; a null pointer
    // asks for no text.
    CSystemInfo* info = m_caches->GetFileInfo(record.path, false, checkDiagram ? &parsedText : nullptr);
    if (!info)
        return false;
    result.name = info->GetName();
    result.title = info->GetTitle();
    result.fatal = info->HasFatalErrors();
    result.error = info->HasNonFatalErrors();
    result.warning = info->HasWarnings();
    if (checkDiagram) {
        CInfoCaches& caches = *m_caches;
        // The lookup holds a reference to the caches and is used only within this block, while
        // they are in use anyway.
        CKeptLibrarySymbols symbols([&caches](const std::string& name, const std::string& folder) {
            return caches.FindSymbolLibrary(name, folder);
        });
        // This tests whether a text was delivered, not whether it has characters: an empty file
        // that was parsed still takes this branch.
        if (parsedText) {
            result.diagramState = CheckDiagramState(record.path, *parsedText, info, symbols);
        } else if (const std::unique_ptr<CMemoryInputDevice> text = m_caches->CreateDocumentInputDevice(record.path)) {
            // The open document's own parse, of a text not at hand.
            result.diagramState = CheckDiagramState(record.path, text->GetText(), symbols);
        }
    }
    // Comes after the diagram check, which is still handed info.
    info->Release();
    return true;
}

void CParsingHost::Post(std::function<void()> call)
{
    platform::PostToUi(m_receiver, std::move(call));
}

// The three progress calls fetch the installed services each time. A key is therefore only good
// while the services that issued it stay installed.
int CParsingHost::BeginProgress(const std::string& text, std::atomic<bool>* cancel)
{
    return GetFileListServices().BeginProgress(text, cancel);
}

void CParsingHost::SetProgressPos(int key, int percent)
{
    GetFileListServices().SetProgressPos(key, percent);
}

void CParsingHost::EndProgress(int key)
{
    GetFileListServices().EndProgress(key);
}

// Must run before BeginScanThread, which passes this snapshot on. The member has no lock, so it
// should not be replaced while a scan thread may be reading it. Without caches the snapshot is
// null.
void CParsingHost::PrepareScan()
{
    m_openTexts = m_caches ? m_caches->CopyOpenTexts() : nullptr;
}

void CParsingHost::BeginScanThread()
{
    CInfoCaches::BeginThreadScanCache(m_openTexts);
}

void CParsingHost::EndScanThread()
{
    CInfoCaches::EndThreadScanCache();
}

// ---- CFileListPane -----------------------------------------------------------

CFileListPane::CFileListPane(QWidget* parent) : QTreeView(parent), CFileListBase(true, false), m_host(this)
{
    // m_model and m_host are members and so are constructed after both base classes; they can be
    // handed over only here in the body, not in the base initialisers.
    setModel(&m_model);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(true);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int section) { OnColumnClick(section); });
    // The callback is tested at each double click rather than now, so the window may set it after
    // construction.
    connect(this, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
        if (onDoubleClick)
            onDoubleClick(index.column(), (QGuiApplication::keyboardModifiers() & Qt::ControlModifier) != 0);
    });
    SetHost(&m_host);
}

CFileListPane::~CFileListPane()
{
    // A scan uses m_host and reports to this pane. Members are destroyed before the base class
    // destructors run, so stopping the scan there would come too late.
    StopScan();
}

// Adds each column to the base and to the model in the same step, so that a column index means the
// same in both. A submodel list gets six columns, other lists seven. Columns are only ever
// appended, so call this once for a pane.
void CFileListPane::SetUpColumns(bool submodelList)
{
    SetSubmodelList(submodelList);
    struct Column {
        int id;
        const char* header;
    };
    std::vector<Column> columns = {{column::Text, "Text"}, {column::Diagram, "Diagram"}};
    if (!submodelList)
        columns.push_back({column::Animation, "Animation"});
    columns.insert(columns.end(), {{column::Title, "Title"},
                                   {column::Size, "Size"},
                                   {column::Modified, "Modified"},
                                   {column::Notes, "Notes"}});
    for (const Column& c : columns) {
        AddColumn(c.id);
        m_model.AddColumn(QString::fromUtf8(c.header));
    }
    // A pane not yet shown has no useful width; resizeEvent does the fitting later.
    if (isVisible())
        FitColumns();
}

// Room for the scroll bar is set aside even when it is hidden. A viewport of 820 with a scroll bar
// of 16 leaves 800: Text gets 133, Title 200, Modified 100, Notes 800 and the others 80 each,
// before the minimum widths below. While the width is under 100 nothing is recorded, so a later
// resize tries again.
void CFileListPane::FitColumns()
{
    const int width = viewport()->width() - verticalScrollBar()->sizeHint().width() - 4;
    if (m_widthsGiven || ColumnCount() == 0 || width < 100)
        return;
    // Set on the first success, so later resizes leave the widths the user has dragged alone.
    m_widthsGiven = true;
    auto share = [width](int id) {
        switch (id) {
        case column::Text: return width / 6;
        case column::Title: return width / 4;
        case column::Modified: return width / 8;
        case column::Notes: return width;
        default: return width / 10;
        }
    };
    // A narrow list still shows each header and the Diagram column's longest
    // answer whole, rather than "Out-o...".
    const QFontMetrics metrics = fontMetrics();
    // The larger of share and text wins: at a width of 300 the Diagram share is 30, and if its
    // longest answer measures 60 the column becomes 76.
    for (int i = 0; i < ColumnCount(); ++i) {
        QString widest = m_model.headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        if (ColumnId(i) == column::Diagram)
            widest = QStringLiteral("Out-of-date");
        setColumnWidth(i, std::max(share(ColumnId(i)), metrics.horizontalAdvance(widest) + 16));
    }
}

void CFileListPane::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    FitColumns();
}

void CFileListPane::DeleteAllItems()
{
    m_model.Clear();
}

// Calls nest, and only the outermost pair acts. For false, false, true, true the depth runs 1, 2,
// 1, 0, giving one hold and one reset. A surplus true at depth 0 is ignored.
void CFileListPane::SetRedraw(bool redraw)
{
    if (!redraw) {
        if (m_holdDepth++ == 0) {
            // Read before the hold starts, while the selected row still matches the model's rows.
            m_heldSelection = SelectedTitle();
            m_model.Hold(true);
        }
        return;
    }
    if (m_holdDepth > 0 && --m_holdDepth == 0) {
        m_model.Hold(false);
        // Has to follow the end of the reset, because a model reset clears the view's selection.
        Reselect(m_heldSelection);
    }
}

void CFileListPane::Invalidate()
{
    viewport()->update();
}

int CFileListPane::InsertItem(int index, const std::string& text)
{
    return m_model.Insert(index, QString::fromStdString(text));
}

void CFileListPane::SetItemText(int row, int columnIndex, const std::string& text)
{
    m_model.SetText(row, columnIndex, QString::fromStdString(text));
}

void CFileListPane::SetItemData(int row, std::size_t data)
{
    m_model.SetData(row, data);
}

// Row numbers change in the sort, so the selection is remembered by its text and looked up
// afterwards.
void CFileListPane::SortItems(const std::function<bool(std::size_t, std::size_t)>& less)
{
    const std::string selected = SelectedTitle();
    m_model.Sort(less);
    Reselect(selected);
}

int CFileListPane::FindItem(std::size_t data)
{
    return m_model.Find(data);
}

int CFileListPane::GetItemImage(int row)
{
    return row >= 0 && row < m_model.rowCount() ? m_model.At(row).image : 0;
}

void CFileListPane::SetItemImage(int row, int image)
{
    m_model.SetImage(row, image);
}

int CFileListPane::GetItemCount()
{
    return m_model.rowCount();
}

// CFileListModel::At does no range check, so it is done here; a row or column outside the table
// reads as an empty string.
std::string CFileListPane::GetItemText(int row, int columnIndex)
{
    if (row < 0 || row >= m_model.rowCount() || columnIndex < 0 || columnIndex >= m_model.columnCount())
        return {};
    return m_model.At(row).cells[static_cast<std::size_t>(columnIndex)].toStdString();
}

void CFileListPane::DeleteItem(int row)
{
    m_model.Remove(row);
}

int CFileListPane::SelectedRow() const
{
    const QModelIndexList rows = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A row out of range clears the selection, so the -1 that FindItem gives for a missing record can
// be passed straight in.
void CFileListPane::SelectRow(int row)
{
    if (row < 0 || row >= m_model.rowCount()) {
        clearSelection();
        return;
    }
    const QModelIndex index = m_model.index(row, 0);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
}

// Gives the text of column 0, which SetUpColumns makes the Text column, not the column headed
// Title. An empty string also stands for no selection.
std::string CFileListPane::SelectedTitle() const
{
    const int row = SelectedRow();
    return row < 0 ? std::string() : m_model.At(row).cells[0].toStdString();
}

// Goes from text to record and from record to row. An empty or unknown title leaves the selection
// as it is, while a known record that has no row at present clears it.
void CFileListPane::Reselect(const std::string& title)
{
    if (title.empty())
        return;
    const long record = FindRecordByTitle(title);
    if (record >= 0)
        SelectRow(FindItem(static_cast<std::size_t>(record)));
}

// Ctrl matters only for Enter, which sends 6071 with it and 6207 without. A key that becomes a
// command is not passed on, so the view does not act on it as well; with no onCommand set, the
// view gets every key.
void CFileListPane::keyPressEvent(QKeyEvent* event)
{
    const bool control = (event->modifiers() & Qt::ControlModifier) != 0;
    int command = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: command = control ? 6071 : 6207; break;
    case Qt::Key_F5: command = 6060; break;
    case Qt::Key_Delete: command = 6235; break;
    default: break;
    }
    if (command && onCommand) {
        onCommand(command);
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Goes by the selected row, not by what lies under the pointer, so no menu opens while nothing is
// selected.
void CFileListPane::contextMenuEvent(QContextMenuEvent* event)
{
    if (SelectedRow() >= 0 && onContextMenu)
        onContextMenu(event->globalPos());
}

// ---- CFolderTreePane ---------------------------------------------------------

CFolderTreePane::CFolderTreePane(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { ui::ExpandFolderTreeItem(*this, item, {}, 0); });
    // The item is null when the tree loses its current item, as when it is cleared; nothing is
    // reported then.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item, QTreeWidgetItem*) {
        if (selectionHold || !item || !onFolderSelected)
            return;
        const std::string folder = FolderOf(item);
        if (!folder.empty())
            onFolderSelected(folder);
    });
    // Qt sends this signal for changes made by code as well as for finished edits, so
    // OnItemChanged has to tell them apart by m_renaming and the stored old name.
    connect(this, &QTreeWidget::itemChanged, this, &CFolderTreePane::OnItemChanged);
}

// Uses forward slashes throughout, so callers can append "/" and a name: a\b becomes a/b.
std::string CFolderTreePane::FolderOf(const QTreeWidgetItem* item)
{
    std::string path = ui::GetTreeItemPath(item);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Top-level item i stands for m_roots[i], which RefreshTree relies on. Selecting the first item
// reports it through onFolderSelected, so set that callback beforehand if the list is to follow.
void CFolderTreePane::Fill(const std::vector<std::string>& roots)
{
    m_roots = roots;
    clear();
    for (const std::string& root : roots) {
        auto* item = new QTreeWidgetItem(this, {QString::fromStdString(root)});
        item->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
        // The placeholder child makes the item expandable without reading the subfolders yet; that
        // waits for the itemExpanded handler.
        if (ui::FolderHasSubfolders(root, {}))
            new QTreeWidgetItem(item, {QString::fromUtf8(ui::TreePlaceholder)});
    }
    if (topLevelItemCount() > 0)
        setCurrentItem(topLevelItem(0));
}

void CFolderTreePane::RefreshTree()
{
    for (int i = 0; i < topLevelItemCount() && i < static_cast<int>(m_roots.size()); ++i)
        ui::RefreshFolderTree(*this, m_roots[static_cast<std::size_t>(i)], topLevelItem(i));
    viewport()->update();
}

std::string CFolderTreePane::SelectedFolder() const
{
    return currentItem() ? FolderOf(currentItem()) : std::string();
}

// Creates the folder on disk under a free name first, then shows it and opens the name for
// editing. If the disk refuses, the tree is left untouched.
void CFolderTreePane::CreateFolder()
{
    QTreeWidgetItem* parent = currentItem();
    if (!parent)
        return;
    const std::string folder = FolderOf(parent);
    const std::string name = FreeNewFolderName(folder);
    try {
        utils::CreateFolderOrThrow(folder + "/" + name);
    } catch (const std::exception& error) {
        utils::ShowExceptionMessage(error);
        return;
    }
    // A branch not read yet reads the new folder with the others.
    parent->setExpanded(true);
    // Expanding may already have brought the new folder in, and inserting it unseen would list it
    // twice. A branch that was open before has not read it, so there it is inserted by hand.
    QTreeWidgetItem* item = ui::FindChildItemByText(*this, parent, name);
    if (!item)
        item = ui::InsertTreeItem(*this, name, parent);
    if (!item)
        return;
    // RenameFolder works on the current item, so the selection must move first. This also reports
    // the folder under its provisional name; a successful rename reports it again.
    setCurrentItem(item);
    RenameFolder();
}

// Only opens the editor and returns. The folder is moved on disk by OnItemChanged, once the edited
// text arrives there.
void CFolderTreePane::RenameFolder()
{
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    if (!item->parent()) {
        // No root folder is renamed here: they are settings.
        utils::ShowMessage(kRootRenameMessage);
        return;
    }
    // Keeps the old name for OnItemChanged to compare with. Storing it triggers that handler at
    // once, but both names are then equal and it returns without touching the disk.
    item->setData(0, Qt::UserRole, item->text(0));
    // Changing the flags also sends itemChanged, so the handler is muted for that step.
    m_renaming = true;
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_renaming = false;
    editItem(item, 0);
}

// Takes a finished edit to the disk, and puts the old text back if that is refused or fails. Root
// items are skipped, as are items with no stored old name, since RenameFolder never opened them.
void CFolderTreePane::OnItemChanged(QTreeWidgetItem* item, int column)
{
    if (m_renaming || column != 0 || !item || !item->parent())
        return;
    const std::string oldName = item->data(0, Qt::UserRole).toString().toStdString();
    const std::string newName = item->text(0).toStdString();
    // An edit from "a" to an empty name ends here with "a" put back; an unchanged name needs
    // nothing.
    if (oldName.empty() || newName.empty() || newName == oldName) {
        if (!oldName.empty() && newName != oldName) {
            m_renaming = true;
            item->setText(0, QString::fromStdString(oldName));
            m_renaming = false;
        }
        return;
    }
    const std::string parent = FolderOf(item->parent());
    std::string refusal = CheckFolderRename(parent, oldName, newName);
    if (refusal.empty()) {
        try {
            utils::MoveFileOrThrow(parent + "/" + oldName, parent + "/" + newName);
            m_renaming = true;
            // The new name becomes the old one for the next rename.
            item->setData(0, Qt::UserRole, item->text(0));
            m_renaming = false;
            // The current item is still the same one, so currentItemChanged stays silent although
            // the path has changed; the list is told here instead.
            if (item == currentItem() && onFolderSelected)
                onFolderSelected(FolderOf(item));
            return;
        } catch (const std::exception& error) {
            // A failed move joins the path of a refused name, so both show a message and restore
            // the text in one place.
            refusal = error.what();
        }
    }
    utils::ShowMessage(refusal);
    m_renaming = true;
    item->setText(0, QString::fromStdString(oldName));
    m_renaming = false;
}

// The disk comes first: if removal throws, the item stays in the tree. Deleting the item
// afterwards takes its subitems with it.
void CFolderTreePane::DeleteFolder()
{
    QTreeWidgetItem* item = currentItem();
    if (!item)
        return;
    try {
        utils::RemoveFolderOrThrow(FolderOf(item));
    } catch (const std::exception& error) {
        utils::ShowExceptionMessage(error);
        return;
    }
    delete item;
}

void CFolderTreePane::ExploreFolder()
{
    if (QTreeWidgetItem* item = currentItem())
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(FolderOf(item))));
}

void CFolderTreePane::keyPressEvent(QKeyEvent* event)
{
    int command = 0;
    switch (event->key()) {
    case Qt::Key_Delete: command = 6054; break;
    case Qt::Key_F2: command = 6061; break;
    case Qt::Key_F5: command = 6060; break;
    case Qt::Key_Insert: command = 6058; break;
    default: break;
    }
    // While a name is being edited, keys such as Delete belong to the text and must not turn into
    // folder commands.
    if (command && onCommand && state() != QAbstractItemView::EditingState) {
        onCommand(command);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void CFolderTreePane::contextMenuEvent(QContextMenuEvent* event)
{
    if (onContextMenu)
        onContextMenu(event->globalPos());
}

}  // namespace vexdesk::files
