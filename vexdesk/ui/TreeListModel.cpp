/*
 * Keeps the tree of rows, the scroll position, the selection and the state of the in-place edit,
 * and tells an ITreeListHost what to redraw, open or signal. The row at the top of the page is
 * held as a pointer, m_top, and page positions are counted from it; its index in m_topIndex is a
 * cache that is recounted when negative. Mouse, key and editor input mostly ends in SelectItem,
 * which ends the old edit, scrolls the row into view and opens the new editor. Changes to the tree
 * or the scrolling mark the layout invalid, and UpdateScrollInfo then settles the top row and
 * hands the scroll range to the host.
 */
#include "vexdesk/ui/TreeListModel.h"

#include "utils/StringUtils.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vexdesk {

// A row owns the branch below it and frees it here. The links of its parent and siblings are not
// touched, so a row still in the tree has to be unlinked first, as RemoveItem does.
CTreeListItem::~CTreeListItem()
{
    // Siblings iteratively, so that long flat lists do not recurse deeply.
    CTreeListItem* child = firstChild;
    while (child) {
        // Read before the delete, since the link goes with the child.
        CTreeListItem* next = child->next;
        delete child;
        child = next;
    }
}

// A row may hold fewer texts than the list has columns; a cell it lacks reads as empty.
std::string CTreeListItem::GetColumnText(std::size_t column) const
{
    return column < texts.size() ? texts[column] : std::string();
}

void CTreeListItem::SetColumnText(std::size_t column, const std::string& text)
{
    // Cells skipped on the way are created empty: setting column 2 of a row with one text leaves
    // three texts, the middle one empty.
    if (texts.size() <= column)
        texts.resize(column + 1);
    texts[column] = text;
}

namespace {

// A null text is skipped rather than stored as an empty cell, so a text given after a null one
// lands one column further left. Callers that want an empty second cell pass "".
TreeListItemPtr NewItem(CTreeListItem::Kind kind, const std::string& text0, const char* text1, const char* text2,
                        const char* text3)
{
    auto item = std::make_unique<CTreeListItem>();
    item->kind = kind;
    item->texts.push_back(text0);
    for (const char* text : {text1, text2, text3})
        if (text)
            item->texts.emplace_back(text);
    return item;
}

// The first-column text of a numbered row, such as "a7"; RowNumber skips the letter to read the
// number back.
std::string Numbered(int number)
{
    return "a" + std::to_string(number);
}

}  // namespace

TreeListItemPtr TreeListNewItem(const std::string& text0, const char* text1, const char* text2, const char* text3)
{
    return NewItem(CTreeListItem::Leaf, text0, text1, text2, text3);
}

TreeListItemPtr TreeListNewItemWithData(std::int32_t data, const std::string& text0, const char* text1,
                                        const char* text2, const char* text3)
{
    TreeListItemPtr item = NewItem(CTreeListItem::Leaf, text0, text1, text2, text3);
    item->itemData = data;
    return item;
}

TreeListItemPtr TreeListNewCheckItemWithData(bool state, std::int32_t data, const std::string& text0,
                                             const char* text1, const char* text2, const char* text3)
{
    TreeListItemPtr item = TreeListNewItemWithData(data, text0, text1, text2, text3);
    item->checked = state;
    return item;
}

TreeListItemPtr TreeListNewHeading(const std::string& text0, const char* text1, const char* text2, const char* text3)
{
    return NewItem(CTreeListItem::Heading, text0, text1, text2, text3);
}

TreeListItemPtr TreeListNewNode(const std::string& text0, const char* text1, const char* text2, const char* text3)
{
    return NewItem(CTreeListItem::Node, text0, text1, text2, text3);
}

// ---------------------------------------------------------------------------

CTreeListModel::CTreeListModel(std::uint32_t style, ITreeListHost* host)
    : m_style(style)
    , m_host(host ? host : &m_noHost)
{
    // The root is no row itself: it carries the top-level rows, IsShown and RemoveItem refuse it,
    // and the walks over rows stop at it.
    m_root.kind = CTreeListItem::Node;
    m_root.expanded = true;
    SetStyle(style);
}

// Also picks the lowest editable column as the one to edit when a caller names none. With columns
// 1 and 2 editable that is 1; with none editable it stays 0.
void CTreeListModel::SetStyle(std::uint32_t style)
{
    m_style = style;
    m_editColumn = 0;
    for (int column = 0; column < 3; ++column)
        if (IsColumnEditable(column)) {
            m_editColumn = column;
            break;
        }
}

CTreeListModel::~CTreeListModel() = default;

// Bits 0 to 2 of the style stand for columns 0 to 2. The range is tested first, because a shift by
// a negative count is undefined.
bool CTreeListModel::IsColumnEditable(int column) const
{
    return column >= 0 && column <= 2 && (m_style & (1u << column)) != 0;
}

void CTreeListModel::SetClientSize(int width, int height, bool windowExists)
{
    m_clientWidth = width;
    m_clientHeight = height;
    // While this is false Page() is 0 and EnsureVisible does nothing.
    m_windowExists = windowExists;
    m_layoutValid = false;
}

// Counts whole rows below the header: a height of 205 with a header of 20 and rows of 18 gives 185
// / 18 = 10, and the row cut off at the bottom is left out.
int CTreeListModel::Page() const
{
    if (!m_windowExists || m_rowHeight <= 0)
        return 0;
    return std::max(0, (m_clientHeight - HeaderHeight()) / m_rowHeight);
}

// --- columns ---------------------------------------------------------------

void CTreeListModel::AddColumn(const std::string& title, int width)
{
    m_widths.push_back(width);
    m_titles.push_back(title);
}

// The fraction is turned into pixels at once, so the client size has to be set before, and a later
// resize does not scale the column again.
void CTreeListModel::AddColumnRelative(const std::string& title, double fraction)
{
    AddColumn(title, static_cast<int>(utils::Round(m_clientWidth * fraction)));
}

// The last column takes what the others leave, and its stored width is not read: with a client
// width of 300 and stored widths 100, 80 and 50 it gets 120. An index out of range gives that rest
// as well, and the rest turns negative when the other columns are wider than the client area.
int CTreeListModel::GetColumnWidth(int column) const
{
    const int last = GetColumnCount() - 1;
    if (column >= 0 && column < last)
        return m_widths[column];
    int width = m_clientWidth;
    for (int i = 0; i < last; ++i)
        width -= m_widths[i];
    return width;
}

int CTreeListModel::ColumnLeft(int column) const
{
    int x = 0;
    for (int i = 0; i < column; ++i)
        x += GetColumnWidth(i);
    return x;
}

// Splits at the last backslash, so the section may hold backslashes of its own: "a\b\w" gives
// "a\b" and "w". Without one both outputs stay untouched.
bool CTreeListModel::SplitLayoutKey(const std::string& key, std::string& section, std::string& entry)
{
    const std::size_t slash = key.rfind('\\');
    if (slash == std::string::npos)
        return false;
    section = key.substr(0, slash);
    entry = key.substr(slash + 1);
    return true;
}

// Only puts the widths aside; ApplySavedWidthsIfDue uses them once the columns have been added. A
// part that is no number is read as 0.
void CTreeListModel::SetSavedWidths(const std::string& value)
{
    m_savedWidths.clear();
    if (value.empty())
        return;
    std::size_t start = 0;
    // The "<=" lets a trailing comma yield one more, empty part: "120," gives 120 and 0. After the
    // last part start is past the size, which ends the loop.
    while (start <= value.size()) {
        std::size_t comma = value.find(',', start);
        if (comma == std::string::npos)
            comma = value.size();
        m_savedWidths.push_back(std::atoi(value.substr(start, comma - start).c_str()));
        start = comma + 1;
    }
}

bool CTreeListModel::ApplySavedWidthsIfDue()
{
    // The width of the last column is not saved, so the widths fit when there is exactly one
    // column more than there are values.
    if (m_savedWidths.empty() || GetColumnCount() != static_cast<int>(m_savedWidths.size()) + 1)
        return false;
    for (std::size_t i = 0; i < m_savedWidths.size(); ++i)
        m_widths[i] = m_savedWidths[i];
    // Emptying the list makes this a one-time step; a second call would otherwise undo widths the
    // user has dragged since.
    m_savedWidths.clear();
    return true;
}

// Writes the form SetSavedWidths reads, without the last column, whose width follows from the
// rest: three columns of 120, 80 and the remainder give "120,80".
std::string CTreeListModel::FormatWidths() const
{
    std::string text;
    for (int i = 0; i + 1 < GetColumnCount(); ++i) {
        if (i)
            text += ',';
        text += std::to_string(static_cast<unsigned>(m_widths[i]));
    }
    return text;
}

// --- linking -----------------------------------------------------------------

int CTreeListModel::SubtreeSize(const CTreeListItem* item)
{
    // The row itself counts, and so do rows in collapsed branches, unlike in ShownRowsBelow.
    int count = 1;
    for (const CTreeListItem* child = item->firstChild; child; child = child->next)
        count += SubtreeSize(child);
    return count;
}

// Leaves out the node itself and does not ask whether the node is shown; callers test IsShown
// before they apply the result to m_visibleCount.
int CTreeListModel::ShownRowsBelow(const CTreeListItem* node) const
{
    if (!node->expanded)
        return 0;
    int count = 0;
    for (const CTreeListItem* child = node->firstChild; child; child = child->next)
        count += 1 + ShownRowsBelow(child);
    return count;
}

// Shown means that each ancestor is expanded; the scroll position plays no part. A row whose
// parents do not lead to this root counts as not shown.
bool CTreeListModel::IsShown(const CTreeListItem* item) const
{
    if (!item || item == &m_root)
        return false;
    for (const CTreeListItem* parent = item->parent; parent != &m_root; parent = parent->parent) {
        if (!parent || !parent->expanded)
            return false;
    }
    return true;
}

// An item counts as inside itself, which RemoveItem relies on when the selected or top row is the
// very row being removed. A null item is inside nothing.
bool CTreeListModel::IsInside(const CTreeListItem* item, const CTreeListItem* ancestor)
{
    for (; item; item = item->parent)
        if (item == ancestor)
            return true;
    return false;
}

// The root is not counted, as it has no parent: a top-level row has depth 0 and its child depth 1.
int CTreeListModel::Depth(const CTreeListItem* item)
{
    int depth = 0;
    for (const CTreeListItem* parent = item->parent; parent && parent->parent; parent = parent->parent)
        ++depth;
    return depth;
}

// Drops the cached index but not m_top itself; code that takes the top row out of the shown rows
// has to choose a new one.
void CTreeListModel::TreeChanged()
{
    m_layoutValid = false;
    m_topIndex = -1;
}

// Puts the item in front of before, or last when before is null; before must be a child of parent.
// Row counts and m_top are left to the caller: CountLinked for new rows, nothing for rows moved
// among their siblings.
void CTreeListModel::Link(CTreeListItem* item, CTreeListItem* parent, CTreeListItem* before)
{
    item->parent = parent;
    item->next = before;
    // Has to be read before before->prev is set to the item below.
    item->prev = before ? before->prev : parent->lastChild;
    if (item->prev)
        item->prev->next = item;
    else
        parent->firstChild = item;
    if (before)
        before->prev = item;
    else
        parent->lastChild = item;
}

// The item's own parent, prev and next keep their old values until Link sets them again.
void CTreeListModel::Unlink(CTreeListItem* item)
{
    CTreeListItem* parent = item->parent;
    if (item->prev)
        item->prev->next = item->next;
    else
        parent->firstChild = item->next;
    if (item->next)
        item->next->prev = item->prev;
    else
        parent->lastChild = item->prev;
}

// Must run after Link, since IsShown follows the parent pointers.
void CTreeListModel::CountLinked(CTreeListItem* item)
{
    m_itemCount += SubtreeSize(item);
    // A relinked node brings its shown rows along.
    if (IsShown(item))
        m_visibleCount += 1 + ShownRowsBelow(item);
    // The first row to be shown becomes the top row. Rows inserted above it later do not move the
    // page; they only change its index.
    if (!m_top && IsShown(item))
        m_top = item;
    TreeChanged();
}

// The tree takes over ownership; the returned pointer holds until the row is removed and freed. A
// null parent means the top level.
CTreeListItem* CTreeListModel::AppendItem(TreeListItemPtr item, CTreeListItem* parent)
{
    CTreeListItem* raw = item.release();
    Link(raw, parent ? parent : &m_root, nullptr);
    CountLinked(raw);
    return raw;
}

CTreeListItem* CTreeListModel::InsertItemBefore(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent)
{
    return InsertNear(sibling, std::move(item), parent, true);
}

CTreeListItem* CTreeListModel::InsertItemAfter(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent)
{
    return InsertNear(sibling, std::move(item), parent, false);
}

CTreeListItem* CTreeListModel::InsertNear(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent,
                                          bool before)
{
    CTreeListItem* raw = item.release();
    // With a sibling the row goes under the sibling's parent and the parent argument is ignored.
    // Without one it becomes the first child, whether before or after was asked for.
    if (sibling) {
        Link(raw, sibling->parent, before ? sibling : sibling->next);
    } else {
        CTreeListItem* under = parent ? parent : &m_root;
        Link(raw, under, under->firstChild);
    }
    CountLinked(raw);
    return raw;
}

// Both rows keep their branches and their parent, so the row counts do not change. The first of
// the siblings stays where it is.
void CTreeListModel::MoveItemUp(CTreeListItem* item)
{
    CTreeListItem* previous = item ? item->prev : nullptr;
    if (!previous)
        return;
    Unlink(item);
    Link(item, previous->parent, previous);
    // The page goes on starting at the same place, now with the row that moved there.
    if (m_top == previous)
        m_top = item;
    m_topIndex = -1;
}

void CTreeListModel::MoveItemDown(CTreeListItem* item)
{
    // The same swap seen from the other row; a top row that moves down hands
    // the top over to its former next sibling.
    if (item && item->next)
        MoveItemUp(item->next);
}

// The row that follows the item's whole branch: its next sibling, or that of the nearest ancestor
// that has one. For the last child of A, with B after A, this is B; at the end of the tree it is
// null.
CTreeListItem* CTreeListModel::NextRowAfterBranch(const CTreeListItem* item) const
{
    for (const CTreeListItem* at = item; at && at != &m_root; at = at->parent)
        if (at->next)
            return at->next;
    return nullptr;
}

// With free false the caller receives the row and owns it, branch included; with free true the
// result is empty. The model sends neither OnEndEdit nor OnSelChange from here.
TreeListItemPtr CTreeListModel::RemoveItem(CTreeListItem* item, bool free)
{
    if (!item || item == &m_root)
        return nullptr;
    // The counting comes before Unlink, while the item still belongs to the tree it is measured
    // in.
    m_itemCount -= SubtreeSize(item);
    if (IsShown(item))
        m_visibleCount -= 1 + ShownRowsBelow(item);
    // Also when the selected row lies inside the removed branch: no editor
    // may write into a row that left the tree.
    if (IsInside(m_selected, item)) {
        // Cleared before the editor closes, so that text arriving meanwhile finds no row to go to.
        m_selected = nullptr;
        CloseEditor();
    }
    if (IsInside(m_top, item)) {
        // The row after the branch moves up into the top place; when the branch was the last, the
        // row above it takes over. Both walks need the links that Unlink changes.
        CTreeListItem* next = NextRowAfterBranch(item);
        m_top = next ? next : PrevRow(item);
    }
    Unlink(item);
    TreeChanged();
    TreeListItemPtr owned(item);
    if (free)
        owned.reset();
    return owned;
}

void CTreeListModel::DeleteAllItems()
{
    // The editor goes while its row still exists.
    CloseEditor();
    CTreeListItem* child = m_root.firstChild;
    while (child) {
        CTreeListItem* next = child->next;
        delete child;
        child = next;
    }
    m_root.firstChild = m_root.lastChild = nullptr;
    m_visibleCount = m_itemCount = 0;
    m_top = m_selected = nullptr;
    // The records are kept by page position, so old ones would otherwise be matched with the rows
    // added next.
    m_records.clear();
    TreeChanged();
    UpdateScrollInfo();
    m_host->Repaint();
}

// --- traversal ---------------------------------------------------------------

CTreeListItem* CTreeListModel::GetNextItem(CTreeListItem* item) const
{
    if (!item)
        return nullptr;
    // Goes into collapsed branches too, unlike NextRow, so that searches and indexes cover the
    // whole tree.
    if (item->firstChild)
        return item->firstChild;
    return NextRowAfterBranch(item);
}

// The index counts hidden rows as well. It is the counterpart of GetItemIndex, not of RowPosition.
// An index past the end gives null.
CTreeListItem* CTreeListModel::GetItemByIndex(int index) const
{
    if (index < 0)
        return nullptr;
    CTreeListItem* item = m_root.firstChild;
    for (; item && index > 0; --index)
        item = GetNextItem(item);
    return item;
}

int CTreeListModel::GetItemIndex(const CTreeListItem* item) const
{
    int index = 0;
    for (CTreeListItem* at = m_root.firstChild; at; at = GetNextItem(at), ++index)
        if (at == item)
            return index;
    return -1;
}

CTreeListItem* CTreeListModel::FindItemIf(const std::function<bool(void* object)>& predicate) const
{
    for (CTreeListItem* at = m_root.firstChild; at; at = GetNextItem(at))
        if (predicate(at->GetObject()))
            return at;
    return nullptr;
}

// When several rows carry the same key, the first in tree order is found, even inside a collapsed
// branch.
CTreeListItem* CTreeListModel::FindItemByData(std::int32_t key) const
{
    for (CTreeListItem* at = m_root.firstChild; at; at = GetNextItem(at))
        if (at->itemData == key)
            return at;
    return nullptr;
}

// --- row order ---------------------------------------------------------------

CTreeListItem* CTreeListModel::NextRow(const CTreeListItem* item) const
{
    if (!item)
        return nullptr;
    // The flag alone is not enough, as an expanded node may have no children.
    if (item->expanded && item->firstChild)
        return item->firstChild;
    return NextRowAfterBranch(item);
}

// The bottom row of the item's branch as shown, which is the item itself when it is collapsed or
// childless.
CTreeListItem* CTreeListModel::LastShownDescendant(CTreeListItem* item) const
{
    while (item && item->expanded && item->lastChild)
        item = item->lastChild;
    return item;
}

// The reverse of NextRow: the last shown row of the previous sibling's branch, or else the parent.
// The first top-level row has none.
CTreeListItem* CTreeListModel::PrevRow(const CTreeListItem* item) const
{
    if (!item)
        return nullptr;
    if (item->prev)
        return LastShownDescendant(item->prev);
    return item->parent == &m_root ? nullptr : item->parent;
}

CTreeListItem* CTreeListModel::LastRow() const
{
    return LastShownDescendant(m_root.lastChild);
}

// Walks up from the item until it meets the top row, which has position 0. A row above the top
// gives -1; a row below the end of the page still gets its position.
int CTreeListModel::RowPosition(const CTreeListItem* item) const
{
    if (!item || !m_top)
        return -1;
    int position = 0;
    for (const CTreeListItem* at = item; at; at = PrevRow(at), ++position)
        if (at == m_top)
            return position;
    return -1;
}

CTreeListItem* CTreeListModel::RowAtPosition(int position) const
{
    if (position < 0)
        return nullptr;
    CTreeListItem* at = m_top;
    for (; at && position > 0; --position)
        at = NextRow(at);
    return at;
}

// The index is counted when first asked for after a change of the tree; scrolling afterwards
// adjusts it step by step.
int CTreeListModel::TopIndex()
{
    if (m_topIndex < 0) {
        m_topIndex = 0;
        for (CTreeListItem* at = FirstRow(); at && at != m_top; at = NextRow(at))
            ++m_topIndex;
    }
    return m_topIndex;
}

// --- geometry ----------------------------------------------------------------

TlRect CTreeListModel::GetCellRect(int position, int column) const
{
    // Positions count from the top of the page. With a header of 20 and rows of 18, position 2
    // spans 56 to 74. A negative column stands for the whole width of the row.
    TlRect rect;
    rect.top = HeaderHeight() + position * m_rowHeight;
    rect.bottom = rect.top + m_rowHeight;
    if (column < 0) {
        rect.left = 0;
        rect.right = m_clientWidth;
    } else {
        rect.left = ColumnLeft(column);
        rect.right = rect.left + GetColumnWidth(column);
    }
    return rect;
}

TlRect CTreeListModel::GetItemCellRect(const CTreeListItem* item, int column) const
{
    const int position = RowPosition(item);
    // An empty rectangle means that the row lies above the page or is not shown.
    return position < 0 ? TlRect{} : GetCellRect(position, column);
}

TreeListHit CTreeListModel::HitTest(TlPoint point) const
{
    TreeListHit hit;
    const TlRect client{0, 0, m_clientWidth, m_clientHeight};
    if (client.Contains(point)) {
        if (point.y < HeaderHeight()) {
            hit.where = TreeListHit::Header;
            int x = 0;
            for (int i = 0; i + 1 < GetColumnCount(); ++i) {
                x += GetColumnWidth(i);
                // A border can be grabbed from 2 pixels on either side. When two are in reach, the
                // right one wins only from its own position on: with borders at 100 and 101, x =
                // 100 takes column 0 and x = 102 takes column 1. The last column has no border to
                // drag.
                if (std::abs(point.x - x) <= 2 && (hit.column < 0 || point.x >= x))
                    hit.column = i;
            }
            return hit;
        }
        // The header was dealt with above, so the difference is not negative. Without a row height
        // the position is -1, which finds no row and ends as Empty.
        const int position = m_rowHeight > 0 ? (point.y - HeaderHeight()) / m_rowHeight : -1;
        CTreeListItem* item = RowAtPosition(position);
        int column = -1;
        int x = 0;
        for (int i = 0; i < GetColumnCount(); ++i) {
            x += GetColumnWidth(i);
            if (point.x < x) {
                column = i;
                break;
            }
        }
        if (!item || column < 0) {
            hit.where = TreeListHit::Empty;
            return hit;
        }
        hit.where = TreeListHit::Cell;
        hit.item = item;
        hit.column = column;
        hit.position = position;
        return hit;
    }
    // The scroll bar lies to the right of the client area, so its points fail the client test
    // above.
    const TlRect bar{m_clientWidth, 0, m_clientWidth + m_scrollBarWidth, m_clientHeight};
    hit.where = ScrollBarNeeded() && bar.Contains(point) ? TreeListHit::ScrollBar : TreeListHit::Outside;
    return hit;
}

// Has to run after changes of rows, size or top row; it is what makes the layout valid again.
TreeListScrollState CTreeListModel::UpdateScrollInfo()
{
    const int page = Page();
    int p = 0;
    if (m_top && m_top != FirstRow()) {
        p = TopIndex();
        // Keep the last page full after rows went or the window grew.
        while (p > 0 && m_visibleCount - p < page) {
            // With 20 rows, a page of 8 and the top at index 15, only 5 rows would be left, so the
            // top goes back to 12.
            m_top = PrevRow(m_top);
            --p;
        }
        m_topIndex = p;
    }
    // The range runs from the first to the last row index inclusive, so an empty list gives 0 to
    // -1.
    m_scroll = {0, m_visibleCount - 1, page, p};
    m_layoutValid = true;
    m_host->ScrollInfoChanged(m_scroll);
    return m_scroll;
}

void CTreeListModel::OnVScroll(TreeListScroll code, int thumbPosition)
{
    // The editor lies over a cell that is about to move. Its text is stored first, as CloseEditor
    // does not do that and StoreEditorText needs the selection and edit column as they are.
    if (m_editorOpen) {
        StoreEditorText(m_host->EditorText());
        CloseEditor();
    }
    auto moveUp = [this](int count) {
        for (; count > 0 && m_top && PrevRow(m_top); --count) {
            m_top = PrevRow(m_top);
            // An unknown index of -1 stays as it is, so that TopIndex counts afresh.
            if (m_topIndex > 0)
                --m_topIndex;
        }
    };
    auto moveDown = [this](int count) {
        for (; count > 0 && m_top && NextRow(m_top); --count) {
            m_top = NextRow(m_top);
            if (m_topIndex >= 0)
                ++m_topIndex;
        }
    };
    switch (code) {
    // These two move nothing and ask for no repaint, though an open edit has been ended by now.
    case TreeListScroll::Top:
    case TreeListScroll::Bottom:
        return;
    case TreeListScroll::LineUp: moveUp(1); break;
    case TreeListScroll::LineDown: moveDown(1); break;
    case TreeListScroll::PageUp: moveUp(Page()); break;
    case TreeListScroll::PageDown: moveDown(Page()); break;
    case TreeListScroll::Thumb: {
        CTreeListItem* at = FirstRow();
        int index = 0;
        // Stops at the last row when the thumb points beyond it, and index then matches the row
        // reached. UpdateScrollInfo later pulls the top back if the page would not be full.
        for (; at && index < thumbPosition && NextRow(at); ++index)
            at = NextRow(at);
        if (at) {
            m_top = at;
            m_topIndex = index;
        }
        break;
    }
    case TreeListScroll::End: break;
    }
    m_layoutValid = false;
    m_host->Repaint();
}

// --- painting support --------------------------------------------------------

std::vector<CTreeListModel::PaintRow> CTreeListModel::RowsToPaint(int updateTop, int updateBottom) const
{
    std::vector<PaintRow> rows;
    if (m_rowHeight <= 0 || !m_top)
        return rows;
    const int t = HeaderHeight();
    const int first = std::max(0, (updateTop - t) / m_rowHeight);
    // Rounds up, and the loop below includes last itself, so no touched row is missed. With a
    // header of 20, rows of 18 and an update from 30 to 60, positions 0 to 3 are taken, the last
    // starting at 74.
    const int last = (updateBottom + m_rowHeight - t - 1) / m_rowHeight;
    CTreeListItem* at = m_top;
    int position = 0;
    for (; at && position < first; ++position)
        at = NextRow(at);
    for (; at && position <= last; ++position, at = NextRow(at))
        rows.push_back({at, position});
    return rows;
}

TlRect CTreeListModel::FillBelow(const std::vector<PaintRow>& rows, int updateBottom) const
{
    const int t = HeaderHeight();
    int top = t;
    if (m_top) {
        // No rows to paint can mean that the update region lies below them all; then the last row
        // of the list tells where the rows end. Three rows of 18 under a header of 20 put the fill
        // at 74.
        const int reached = rows.empty() ? std::max(0, RowPosition(LastRow())) : rows.back().position;
        top = t + (reached + 1) * m_rowHeight;
    }
    // During a row drag the fill stays off the pixel line of the current drop position.
    if (m_rowDrag && m_dropPosition >= 0 && t + m_dropPosition * m_rowHeight == top)
        ++top;
    return {0, top, m_clientWidth, std::max(top, updateBottom)};
}

TreeListRowLook CTreeListModel::RowLook(const CTreeListItem* item, bool hasFocus, bool enabled) const
{
    TreeListRowLook look;
    const bool selected = item == m_selected;
    const bool focused = selected && hasFocus;
    if (focused)
        look.background = TreeListRowLook::Highlight;
    else if (selected)
        look.background = TreeListRowLook::LightGrey;
    if (!enabled || item->greyed)
        look.text = TreeListRowLook::GrayText;
    else if (focused)
        look.text = TreeListRowLook::HighlightText;
    // Coming last, this overrides the grey text: a heading without the focus highlight is dark
    // blue even when it is greyed or the control is disabled.
    if (item->kind == CTreeListItem::Heading && !focused)
        look.text = TreeListRowLook::DarkBlue;
    look.focusRect = focused && !HasStyle(TLS_POPUPLIST);
    look.outline = selected && !focused;
    return look;
}

// Places the parts from left to right: indent, node image, check box, item image, texts. Each
// image takes the row height plus 4. With rows of 18, a leaf at depth 1 with TLS_INDENTLEAVES and
// TLS_CHECKBOXES has its check box at 18 + 22 = 40 and, if there are no item images, its text from
// 62.
TreeListRowLayout CTreeListModel::RowLayout(const CTreeListItem* item, int position, int spaceWidth) const
{
    TreeListRowLayout layout;
    const TlRect row = GetCellRect(position, -1);
    const int h = m_rowHeight;
    const int indent = Depth(item) * h;
    const int half = spaceWidth / 2;
    auto narrowed = [half](TlRect rect) {
        rect.left += half;
        rect.right -= half;
        return rect;
    };
    if (item->kind == CTreeListItem::Heading) {
        // A heading has one text across all columns and no images, so its further texts are not
        // laid out.
        layout.textRects.push_back(narrowed({indent + 1, row.top, row.right - 1, row.bottom}));
        return layout;
    }
    int x = ColumnLeft(0) + indent;
    if (item->kind == CTreeListItem::Node) {
        layout.nodeImageX = x;
        x += h + 4;
    } else if (HasStyle(TLS_INDENTLEAVES)) {
        x += h + 4;
    }
    if (HasStyle(TLS_CHECKBOXES) &&
        (item->kind == CTreeListItem::Leaf || (HasStyle(TLS_INDENTLEAVES) && item->kind == CTreeListItem::Node))) {
        layout.checkImageX = x;
        x += h + 4;
    }
    if (m_itemImages && item->kind == CTreeListItem::Leaf) {
        // The space is taken even when the leaf has no image, which keeps the texts of all leaves
        // of one depth in line.
        if (item->image >= 0)
            layout.itemImageX = x;
        x += h + 4;
    }
    // Texts beyond the last column are dropped. A list without columns still shows its first text,
    // for which GetColumnWidth gives the full width.
    for (std::size_t i = 0; i < item->texts.size() && static_cast<int>(i) < std::max(1, GetColumnCount()); ++i) {
        TlRect rect = GetCellRect(position, static_cast<int>(i));
        if (i == 0)
            rect.left = x;
        layout.textRects.push_back(narrowed(rect));
    }
    return layout;
}

// Answers from m_records, by page position and then column; a cell without a record counts as not
// cut off. The outputs are set only when the result is true.
bool CTreeListModel::CutOffCellAt(TlPoint point, TlRect& rect, std::string& text) const
{
    const TreeListHit hit = HitTest(point);
    if (hit.where != TreeListHit::Cell)
        return false;
    auto found = m_records.find(hit.position);
    if (found == m_records.end() || hit.column >= static_cast<int>(found->second.size()))
        return false;
    const CellRecord& record = found->second[hit.column];
    if (!record.cutOff)
        return false;
    rect = record.rect;
    text = hit.item->GetColumnText(hit.column);
    return true;
}

// --- selection ---------------------------------------------------------------

void CTreeListModel::CloseEditor()
{
    if (!m_editorOpen)
        return;
    // The flags fall before the host is called, so a commit or focus loss raised while the editor
    // goes away finds no open edit. The text is not stored here and OnEndEdit is not sent; callers
    // that need either do it first.
    m_editorOpen = false;
    m_editorModified = false;
    m_host->CloseEditor();
}

void CTreeListModel::EnsureVisible(CTreeListItem* item)
{
    // Without a window there is no page to scroll to yet; the window brings
    // the selection into view when it is first shown.
    if (!IsShown(item) || !m_top || !m_windowExists)
        return;
    // Walk out from the item both ways until the top row is met: the cost is
    // the distance to the page, not the rows above it.
    int distance = 0;
    const CTreeListItem* down = item;
    const CTreeListItem* up = item;
    bool found = false;
    for (int step = 0; down || up; ++step) {
        // Meeting the top on the way up means that the item lies step rows below it, on the way
        // down that it lies above. An item that is the top row itself gives 0.
        if (up == m_top) {
            distance = step;
            found = true;
            break;
        }
        if (down == m_top) {
            distance = -step;
            found = true;
            break;
        }
        if (up)
            up = PrevRow(up);
        if (down)
            down = NextRow(down);
    }
    if (!found)
        return;
    const int page = Page();
    // An item above the page becomes the top row, and the negative distance corrects the index.
    if (distance < 0) {
        m_top = item;
        if (m_topIndex >= 0)
            m_topIndex += distance;
    } else if (distance >= page) {
        // Scrolls just far enough to make the item the last row of the page: a distance of 12 and
        // a page of 10 give 3 moves, leaving it at position 9. Taking a page of 0 as 1 brings the
        // item to the top instead.
        for (int move = distance - std::max(page, 1) + 1; move > 0; --move) {
            m_top = NextRow(m_top);
            if (m_topIndex >= 0)
                ++m_topIndex;
        }
    }
    m_layoutValid = false;
    m_host->Repaint();
}

bool CTreeListModel::IsLastRowEmpty(const CTreeListItem* last) const
{
    // In a numbered list column 0 holds the row number and is no sign of content.
    for (int column = HasStyle(TLS_NUMBEREDROWS) ? 1 : 0; column < GetColumnCount(); ++column)
        if (!last->GetColumnText(column).empty())
            return false;
    return true;
}

// A null item clears the selection. A negative column means the column edited last, edit opens the
// editor on an editable leaf, and notify sends OnSelChange. Selecting the current row again is
// useful too: it closes the editor and reopens it with the text the cell holds now.
void CTreeListModel::SelectItem(CTreeListItem* item, int column, bool edit, bool notify)
{
    if (!item) {
        // The edit ends with the selection, so the editor cannot write into a
        // row that is removed later.
        if (m_editorOpen && m_editorModified && m_selected && m_selected->kind == CTreeListItem::Leaf)
            m_host->OnEndEdit(m_selected, m_editColumn);
        CloseEditor();
        CTreeListItem* old = m_selected;
        m_selected = nullptr;
        if (old)
            m_host->RedrawRow(old);
        if (notify)
            m_host->OnSelChange(nullptr);
        return;
    }
    if (column < 0)
        column = m_editColumn;
    // Sent before the selection and edit column change, so the host hears of the row that was
    // edited. The text is already in the cell, since EditorCommit stored it. Moving to another
    // column of the same row does not count as the end of the edit.
    if (item != m_selected && m_editorOpen && m_editorModified && m_selected &&
        m_selected->kind == CTreeListItem::Leaf)
        m_host->OnEndEdit(m_selected, m_editColumn);
    EnsureVisible(item);
    CTreeListItem* old = m_selected;
    if (item != old) {
        if (old)
            m_host->RedrawRow(old);
        m_host->RedrawRow(item);
    }
    m_editColumn = column;
    m_selected = item;
    if (notify)
        m_host->OnSelChange(item);
    if (HasEditableColumn() && item->kind == CTreeListItem::Leaf) {
        // In a list that grows by itself, a blank last row is dropped once a row above it is
        // selected. The selection has moved by now, so RemoveItem does not clear it.
        if (HasStyle(TLS_APPENDROWS) && NextRow(item)) {
            CTreeListItem* last = m_root.lastChild;
            if (last && last != item && last->kind == CTreeListItem::Leaf && IsLastRowEmpty(last)) {
                RemoveItem(last, true);
                // The scroll range still counts the row just removed.
                UpdateScrollInfo();
            }
        }
        CloseEditor();
        if (edit) {
            // Set before the host opens the editor, because EditorCommit ignores the text
            // otherwise. The modified flag is reset afterwards, so a commit during opening does
            // not pass for a change by the user.
            m_editorOpen = true;
            m_host->OpenEditor(item, m_editColumn, item->GetColumnText(m_editColumn), true);
            m_editorModified = false;
        }
    } else {
        CloseEditor();
    }
}

void CTreeListModel::Expand(CTreeListItem* item)
{
    if (!item || item->kind != CTreeListItem::Node)
        return;
    if (!item->expanded) {
        // Has to come before the counting, as ShownRowsBelow gives 0 for a collapsed node. A node
        // inside a collapsed branch adds nothing now; its rows are counted when the outer node
        // opens.
        item->expanded = true;
        if (IsShown(item))
            m_visibleCount += ShownRowsBelow(item);
        TreeChanged();
    }
    CTreeListItem* last = LastShownDescendant(item);
    // Scrolls to the end of the branch first; SelectItem then brings the node itself back into
    // view. A branch longer than the page thus ends with the node on top.
    EnsureVisible(last ? last : item);
    SelectItem(item, -1, true, true);
    m_host->Repaint();
}

void CTreeListModel::Collapse(CTreeListItem* item)
{
    if (!item || item->kind != CTreeListItem::Node)
        return;
    if (item->expanded) {
        // Counted while the node is still expanded, for the same reason as in Expand.
        if (IsShown(item))
            m_visibleCount -= ShownRowsBelow(item);
        item->expanded = false;
        // A top row inside the collapsed branch would no longer be shown.
        if (m_top != item && IsInside(m_top, item))
            m_top = item;
        TreeChanged();
    }
    // Also moves the selection out of the rows that have just been hidden.
    SelectItem(item, -1, true, true);
    m_host->Repaint();
}

// Expands from the inside outwards and selects each ancestor on the way, so the host gets
// OnSelChange for those first and for the item itself last.
void CTreeListModel::RevealItem(CTreeListItem* item)
{
    if (!item)
        return;
    CTreeListItem* parent = item->parent;
    if (parent && parent != &m_root) {
        if (!parent->expanded)
            Expand(parent);
        RevealItem(parent);
    }
    SelectItem(item, -1, true, true);
}

// --- row editing -------------------------------------------------------------

int CTreeListModel::RowNumber(const CTreeListItem* item)
{
    // The reverse of Numbered: "a12" gives 12, and a text without anything after its first
    // character gives 0.
    const std::string text = item->GetText();
    return text.size() > 1 ? std::atoi(text.c_str() + 1) : 0;
}

// Numbers the given row and the shown rows after it, starting with number itself.
void CTreeListModel::Renumber(CTreeListItem* from, int number)
{
    for (CTreeListItem* at = from; at; at = NextRow(at))
        at->SetText(Numbered(number++));
}

// The new row goes above the selected one, or above the first when none is selected. An empty list
// gets a row only with TLS_APPENDROWS.
void CTreeListModel::InsertNewRow()
{
    if (!m_selected)
        m_selected = FirstRow();
    if (!m_selected) {
        if (!HasStyle(TLS_APPENDROWS))
            return;
        // The count is taken before the row is added, so numbering starts at "a0".
        TreeListItemPtr row = TreeListNewItem(HasStyle(TLS_NUMBEREDROWS) ? Numbered(m_visibleCount) : "", "");
        CTreeListItem* raw = AppendItem(std::move(row));
        SelectItem(raw, -1, true, true);
        return;
    }
    TreeListItemPtr row;
    if (HasStyle(TLS_NUMBEREDROWS)) {
        const int n = RowNumber(m_selected);
        // Makes room for the new number: with "a3" selected, that row and those after it become
        // "a4", "a5" and so on, and the new row gets "a3".
        Renumber(m_selected, n + 1);
        row = TreeListNewItem(Numbered(n), "");
    } else {
        row = TreeListNewItem("", "");
    }
    CTreeListItem* raw = InsertItemBefore(m_selected, std::move(row));
    // Set directly, so that SelectItem sees no change of row and sends no OnEndEdit for the row
    // selected before.
    m_selected = raw;
    m_layoutValid = false;
    m_host->Repaint();
    SelectItem(raw, m_editColumn, true, true);
}

void CTreeListModel::DeleteSelectedRow()
{
    // The last remaining row is kept.
    if (m_visibleCount < 2)
        return;
    if (!m_selected)
        m_selected = FirstRow();
    // The rows after the deleted one move up by one number: without "a3", the former "a4" becomes
    // "a3".
    if (HasStyle(TLS_NUMBEREDROWS))
        Renumber(NextRow(m_selected), RowNumber(m_selected));
    // Chosen while the row is still linked; the row above is used when nothing follows.
    CTreeListItem* next = NextRowAfterBranch(m_selected);
    if (!next)
        next = PrevRow(m_selected);
    RemoveItem(m_selected, true);
    // RemoveItem has cleared the selection; setting it here makes SelectItem treat next as the
    // current row.
    m_selected = next;
    m_host->Repaint();
    m_layoutValid = false;
    SelectItem(next, m_editColumn, true, true);
}

// Adds a blank row when the last one is filled in. The editable columns decide what that means:
// column 0 if it alone of the first two is editable, both if both are, otherwise column 1.
void CTreeListModel::AppendRowIfLastFilled()
{
    if (m_visibleCount == 0)
        return;
    CTreeListItem* last = LastRow();
    bool filled = false;
    const bool edit0 = IsColumnEditable(0);
    const bool edit1 = IsColumnEditable(1);
    if (edit0 && !edit1) {
        filled = !last->GetColumnText(0).empty();
    } else if (edit0 && edit1) {
        const bool has0 = !last->GetColumnText(0).empty();
        // With TLS_FIRSTCOLUMNREQUIRED an empty column 1 does not hold up the new row.
        const bool has1 = !last->GetColumnText(1).empty() || HasStyle(TLS_FIRSTCOLUMNREQUIRED);
        if (!has0 || !has1) {
            // An unfinished last row gets the selection in the column not being edited, and no row
            // is added.
            SelectItem(last, m_editColumn == 0 ? 1 : 0, true, true);
            return;
        }
        filled = true;
    } else if (!edit0) {
        filled = !last->GetColumnText(1).empty();
    }
    if (!filled)
        return;
    // As the count is read before the row is added, a list of "a0" to "a2" continues with "a3".
    CTreeListItem* row =
        AppendItem(TreeListNewItem(HasStyle(TLS_NUMBEREDROWS) ? Numbered(m_visibleCount) : "", ""));
    SelectItem(row, -1, true, true);
}

void CTreeListModel::MoveSelectionUp(int count)
{
    CTreeListItem* at = m_selected;
    if (!at)
        return;
    // Stops at the first row if count asks for more.
    for (; count > 0 && PrevRow(at); --count)
        at = PrevRow(at);
    SelectItem(at, -1, true, true);
}

void CTreeListModel::MoveSelectionDown(int count)
{
    CTreeListItem* at = m_selected;
    if (!at)
        return;
    for (; count > 0; --count) {
        CTreeListItem* next = NextRow(at);
        if (!next) {
            // Past the end of a growing list, AppendRowIfLastFilled decides on the selection: a
            // new row, the other column of an unfinished one, or no change.
            if (HasStyle(TLS_APPENDROWS)) {
                AppendRowIfLastFilled();
                return;
            }
            break;
        }
        at = next;
    }
    SelectItem(at, -1, true, true);
}

// Looks at the direct neighbour alone: if that column is not editable the selection stays, even if
// one further on is. NextEditableColumn works the same way.
void CTreeListModel::PrevEditableColumn()
{
    if (m_selected && m_editColumn > 0 && IsColumnEditable(m_editColumn - 1))
        SelectItem(m_selected, m_editColumn - 1, true, true);
}

void CTreeListModel::NextEditableColumn()
{
    if (m_selected && m_editColumn < 2 && IsColumnEditable(m_editColumn + 1))
        SelectItem(m_selected, m_editColumn + 1, true, true);
}

// On a tie the lower column wins: with 0 and 2 editable, a click in column 1 edits 0. The -1 for
// no editable column makes SelectItem keep the present one.
int CTreeListModel::NearestEditableColumn(int column) const
{
    int best = -1;
    for (int candidate = 0; candidate <= 2 && candidate < GetColumnCount(); ++candidate) {
        if (!IsColumnEditable(candidate))
            continue;
        if (best < 0 || std::abs(candidate - column) < std::abs(best - column))
            best = candidate;
    }
    return best;
}

// --- editor ------------------------------------------------------------------

void CTreeListModel::StoreEditorText(const std::string& text)
{
    if (!m_selected)
        return;
    m_selected->SetColumnText(m_editColumn, text);
    m_host->OnCellChanged(m_selected);
}

void CTreeListModel::EditorCommit(const std::string& text)
{
    // An editor that has already been given up no longer writes into a row, but the host still
    // hears of the commit.
    if (m_editorOpen) {
        StoreEditorText(text);
        // Makes the next change of row or loss of focus send OnEndEdit.
        m_editorModified = true;
    }
    m_host->OnEditorCommit();
}

// Returns true when the key has been dealt with. For Up and Down the host is asked first and can
// keep the selection where it is.
bool CTreeListModel::EditorKeyDown(EditorKey key)
{
    switch (key) {
    case EditorKey::PageUp: PageUp(); return true;
    case EditorKey::PageDown: PageDown(); return true;
    case EditorKey::CtrlLeft: PrevEditableColumn(); return true;
    case EditorKey::CtrlRight: NextEditableColumn(); return true;
    case EditorKey::Up:
        if (!m_host->OnEditorKeyUp())
            MoveSelectionUp(1);
        return true;
    case EditorKey::Down:
        if (!m_host->OnEditorKeyDown())
            MoveSelectionDown(1);
        return true;
    case EditorKey::Other: return false;
    }
    return false;
}

void CTreeListModel::EndEditOnFocusLoss(bool toEditorOrButton)
{
    if (toEditorOrButton || !m_editorOpen)
        return;
    if (m_editorModified && m_selected && m_selected->kind == CTreeListItem::Leaf) {
        // Cleared before the host is called: if its handler shifts the focus again, the nested
        // call does not report the same edit twice.
        m_editorModified = false;
        m_host->OnEndEdit(m_selected, m_editColumn);
    }
    CloseEditor();
}

void CTreeListModel::EndEditOnButtonFocusLoss(bool toEditor)
{
    if (toEditor)
        return;
    // No end-edit; the button is hidden even when no editor is open.
    m_editorOpen = false;
    m_editorModified = false;
    m_host->CloseEditor();
}

void CTreeListModel::OnCellButton()
{
    m_host->OnButtonClick(m_selected, m_editColumn);
    // Asks for the selection again, as the handler may have removed the row. Selecting it anew
    // reloads the editor with text the handler may have put into the cell.
    if (m_selected)
        SelectItem(m_selected, m_editColumn, true, true);
}

// --- input -------------------------------------------------------------------

void CTreeListModel::ToggleCheck(CTreeListItem* item)
{
    // Changed before the notification, so the host reads the new state.
    item->checked = !item->checked;
    m_host->RedrawRow(item);
    m_host->OnCheckChanged(item, m_editColumn);
}

void CTreeListModel::ClickRow(CTreeListItem* item, int column)
{
    switch (item->kind) {
    case CTreeListItem::Node:
        if (item->expanded)
            Collapse(item);
        else
            Expand(item);
        return;
    case CTreeListItem::Heading:
        SelectItem(item, -1, true, true);
        return;
    case CTreeListItem::Leaf: break;
    }
    // A click anywhere in the row toggles the box, and this comes before the pop-up case.
    if (HasStyle(TLS_CHECKBOXES)) {
        SelectItem(item, -1, true, true);
        ToggleCheck(item);
    } else if (HasStyle(TLS_POPUPLIST)) {
        // Result 1 means that a row was chosen, 2 that the pop-up was dismissed; the selection has
        // followed the mouse already.
        m_popupResult = 1;
    } else {
        // In a list with draggable rows OnSelChange is held back, as a drag may follow; EndRowDrag
        // sends it if the row turns out not to have moved.
        SelectItem(item, NearestEditableColumn(column), true, !HasStyle(TLS_DRAGROWS));
        if (HasStyle(TLS_DRAGROWS))
            m_rowDrag = true;
    }
}

TreeListHit CTreeListModel::LButtonDown(TlPoint point)
{
    const TreeListHit hit = HitTest(point);
    switch (hit.where) {
    case TreeListHit::Header:
        if (hit.column >= 0) {
            // The start values stay fixed during the drag, and MouseMove works out the width from
            // them each time.
            m_resizeColumn = hit.column;
            m_resizeStartX = point.x;
            m_resizeStartWidth = GetColumnWidth(hit.column);
        }
        break;
    case TreeListHit::Cell: ClickRow(hit.item, hit.column); break;
    case TreeListHit::Empty:
        if (HasStyle(TLS_APPENDROWS))
            AppendRowIfLastFilled();
        break;
    case TreeListHit::Outside: m_popupResult = 2; break;
    case TreeListHit::ScrollBar: break;
    }
    return hit;
}

void CTreeListModel::MouseMove(TlPoint point)
{
    if (HasStyle(TLS_POPUPLIST)) {
        // In a pop-up list the selection follows the mouse without a button being pressed.
        const TreeListHit hit = HitTest(point);
        if (hit.where == TreeListHit::Cell)
            SelectItem(hit.item, -1, true, true);
        return;
    }
    if (m_resizeColumn >= 0) {
        const int d = m_resizeColumn;
        const int w = std::max(40, m_resizeStartWidth + (point.x - m_resizeStartX));
        const int a = GetColumnWidth(d);
        const int b = GetColumnWidth(d + 1);
        // Neither of the two columns at the border falls below 40: with widths 100 and 60 and a
        // wanted 130, the right one would drop to 30, so delta is 20 and they become 120 and 40.
        const int delta = b - (w - a) < 40 ? b - 40 : w - a;
        if (delta != 0) {
            m_widths[d] += delta;
            // The last column needs no change, as its width follows from the others.
            if (d + 1 < GetColumnCount() - 1)
                m_widths[d + 1] -= delta;
            m_host->Repaint();
        }
    }
    if (m_rowDrag) {
        const int t = HeaderHeight();
        int best = -1;
        int bestDistance = 0;
        // i runs over the borders between rows, 0 being the upper edge of the page's first row.
        // The one nearest to the mouse wins, the upper one on a tie.
        for (int i = 0; i <= Page(); ++i) {
            const int y = t + i * m_rowHeight;
            if (y >= m_clientHeight - t)
                break;
            const int distance = std::abs(y - point.y);
            if (best < 0 || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
        best = std::min(best, m_visibleCount);
        if (best != m_dropPosition) {
            m_dropPosition = best;
            m_host->Repaint();
        }
    }
}

void CTreeListModel::EndRowDrag()
{
    CTreeListItem* dragged = m_selected;
    m_rowDrag = false;
    const int drop = m_dropPosition;
    m_dropPosition = -1;
    // Without a drop position the press was a plain click, and the notification ClickRow held back
    // is sent now.
    if (drop < 0 || !dragged) {
        m_host->OnSelChange(m_selected);
        return;
    }
    // Index of the dragged row among the top row and its following siblings.
    int d = -1;
    int index = 0;
    for (CTreeListItem* at = m_top; at; at = at->next, ++index)
        if (at == dragged) {
            d = index;
            break;
        }
    // Borders d and d + 1 both touch the dragged row itself, so a drop there leaves the order as
    // it is.
    if (d >= 0 && (drop == d || drop == d + 1)) {
        m_host->OnSelChange(m_selected);
        m_host->Repaint();
        return;
    }
    auto rowAt = [this](int steps) {
        CTreeListItem* at = m_top;
        for (; at && at->next && steps > 0; --steps)
            at = at->next;
        return at;
    };
    const bool before = d < 0 ? false : drop < d;
    // drop names a border, not a row. Moving up from 4 to border 1 goes before the row at 1;
    // moving down from 1 to border 4 goes after the row at 3.
    CTreeListItem* target = before ? rowAt(drop) : rowAt(drop - 1);
    if (!target || target == dragged) {
        m_host->OnSelChange(m_selected);
        m_host->Repaint();
        return;
    }
    // The page must not follow the dragged row away, so the next row takes the top place while the
    // link to it is still there.
    if (m_top == dragged)
        m_top = dragged->next;
    if (m_editorOpen)
        CloseEditor();
    Unlink(dragged);
    if (before) {
        Link(dragged, target->parent, target);
        // A row dropped above the top row becomes the top, or it would land just outside the page.
        if (m_top == target)
            m_top = dragged;
    } else {
        Link(dragged, target->parent, target->next);
    }
    m_topIndex = -1;
    m_layoutValid = false;
    m_host->Repaint();
}

void CTreeListModel::LButtonUp()
{
    if (m_resizeColumn >= 0) {
        m_resizeColumn = -1;
        return;
    }
    if (m_rowDrag)
        EndRowDrag();
}

void CTreeListModel::KeyDown(TreeListKey key)
{
    if (m_visibleCount == 0)
        return;
    // Without a selection the first key press selects the first row and has no other effect.
    if (!m_selected) {
        SelectItem(FirstRow(), -1, true, true);
        return;
    }
    CTreeListItem* row = m_selected;
    switch (key) {
    case TreeListKey::Enter:
    case TreeListKey::Space:
        if (row->kind == CTreeListItem::Node) {
            if (row->expanded)
                Collapse(row);
            else
                Expand(row);
        } else if (row->kind == CTreeListItem::Leaf && HasStyle(TLS_CHECKBOXES)) {
            ToggleCheck(row);
        } else if (row->kind == CTreeListItem::Leaf && HasStyle(TLS_POPUPLIST)) {
            m_popupResult = 1;
        }
        break;
    case TreeListKey::Escape:
        if (HasStyle(TLS_POPUPLIST))
            m_popupResult = 2;
        break;
    case TreeListKey::PageUp: PageUp(); break;
    case TreeListKey::PageDown: PageDown(); break;
    case TreeListKey::Left:
    case TreeListKey::Minus:
        if (row->kind == CTreeListItem::Node && row->expanded)
            Collapse(row);
        break;
    case TreeListKey::Right:
    case TreeListKey::Plus:
        if (row->kind == CTreeListItem::Node && !row->expanded)
            Expand(row);
        break;
    case TreeListKey::Up: MoveSelectionUp(1); break;
    case TreeListKey::Down: MoveSelectionDown(1); break;
    case TreeListKey::Other: break;
    }
}

void CTreeListModel::FocusGained(bool fromOwnEditorOrButton)
{
    // When the focus returns from the control's own editor or button, the edit must not be started
    // again.
    if (HasEditableColumn() && !fromOwnEditorOrButton) {
        // An empty growing list gets its first row as soon as it receives the focus, so there is
        // something to type into.
        if (m_visibleCount == 0 && HasStyle(TLS_APPENDROWS))
            InsertNewRow();
        else if (m_selected)
            SelectItem(m_selected, m_editColumn, true, true);
    }
    // The colours of the selected row depend on the focus, see RowLook.
    if (m_selected)
        m_host->RedrawRow(m_selected);
}

void CTreeListModel::FocusLost()
{
    if (m_selected)
        m_host->RedrawRow(m_selected);
    // Losing the focus dismisses a pop-up list, with the same result as Escape.
    if (HasStyle(TLS_POPUPLIST))
        m_popupResult = 2;
}

}  // namespace vexdesk
