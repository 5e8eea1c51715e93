/*
 * Keeps a tree of rows and shows it as a scrolling grid of columns, without touching a window:
 * sizes, mouse and keys come in, and the host is told what to repaint, edit or report. The rows
 * hang under a hidden root that owns them, and their shown order is the depth-first walk of
 * NextVisible and PreviousVisible. The counts of rows and the top row's index are stored beside
 * the tree, so a change of links or of an expanded flag has to adjust them too. Clicks and keys
 * mostly end in SetCurrentCell, Expand or Collapse; SetCurrentCell scrolls, notifies the host and
 * opens or closes the edit.
 */
#include "debugger/core/VarGridModel.h"

#include <algorithm>
#include <cstdlib>

namespace debugger {

namespace {

// GetColumnText returns a reference, so a missing column needs a string that outlives the call.
const std::string& Empty()
{
    static const std::string empty;
    return empty;
}

// Distance of the point from a border within which the border is hit.
constexpr int BorderSlack = 2;

}  // namespace

// Only siblings are looped over: deleting a child runs this destructor for its own children, so
// the recursion goes as deep as the rows nest.
CVarGridRow::~CVarGridRow()
{
    // Iteratively, so that a long sibling chain cannot exhaust the stack.
    for (CVarGridRow* child = firstChild; child;) {
        // Read before the delete, which frees the link.
        CVarGridRow* next = child->next;
        delete child;
        child = next;
    }
}

// Grows the row as needed; columns skipped on the way become empty. Setting column 2 of a row that
// has only column 0 leaves column 1 empty.
void CVarGridRow::SetColumnText(std::size_t column, const std::string& text)
{
    if (columns.size() <= column)
        columns.resize(column + 1);
    columns[column] = text;
}

const std::string& CVarGridRow::GetColumnText(std::size_t column) const
{
    return column < columns.size() ? columns[column] : Empty();
}

// A null text is skipped without leaving a gap, so the texts after it move one column to the left.
VarGridRowPtr MakeRow(const std::string& name, const char* text1, const char* text2, const char* text3)
{
    auto row = std::make_unique<CVarGridRow>();
    row->columns.push_back(name);
    for (const char* text : {text1, text2, text3})
        if (text)
            row->columns.emplace_back(text);
    return row;
}

VarGridRowPtr MakeCheckRow(bool checked, std::int32_t number, const std::string& name)
{
    VarGridRowPtr row = MakeRow(name);
    row->checked = checked;
    row->userValue1 = number;
    return row;
}

// ---- Construction and geometry -------------------------------------------------

CVarGridModel::CVarGridModel(std::uint32_t style, IVarGridHost* host) : m_style(style), m_host(host ? host : &m_noHost)
{
    // The root counts as an expanded node, so the walks and ShownSubtree treat top-level rows like
    // the children of any open node.
    m_root.kind = CVarGridRow::Node;
    m_root.expanded = true;
    // Starts on the first editable column, so that an edit opened before any click already has its
    // cell.
    for (int column = 0; column < 3; ++column)
        if (IsColumnEditable(column)) {
            m_currentColumn = column;
            break;
        }
}

// The rows still in the grid are freed by the destructor of m_root.
CVarGridModel::~CVarGridModel() = default;

void CVarGridModel::SetClientSize(int width, int height, int scrollBarWidth)
{
    m_clientWidth = std::max(0, width);
    m_clientHeight = std::max(0, height);
    m_scrollBarWidth = std::max(0, scrollBarWidth);
    // Columns added before the window had a size take their share now.
    if (m_clientWidth > 0 && !m_pendingFractions.empty()) {
        // Each column's fraction has the same index as its width. This happens once: later size
        // changes leave the stored widths alone, and only the last column stretches, because
        // ColumnWidth derives it.
        for (std::size_t column = 0; column < m_pendingFractions.size(); ++column)
            m_widths[column] = static_cast<int>(m_clientWidth * m_pendingFractions[column]);
        m_pendingFractions.clear();
    }
    // A taller page could otherwise show blank space below the last row while rows above are
    // scrolled off.
    KeepPageFull();
}

// Counts whole rows only, and at least one, so that paging still moves in a tiny window. A client
// height of 100 with a header of 20 and rows of 18 gives 80 / 18 = 4.
int CVarGridModel::Page() const
{
    return std::max(1, (m_clientHeight - HeaderHeight()) / m_rowHeight);
}

void CVarGridModel::AddColumn(const std::string& title, double fraction)
{
    m_titles.push_back(title);
    m_widths.push_back(static_cast<int>(m_clientWidth * fraction));
    // Without a client width the width just stored is 0, so the fraction is kept for
    // SetClientSize. Padding with zeros first keeps the fraction at its column's index.
    if (m_clientWidth == 0 || !m_pendingFractions.empty()) {
        m_pendingFractions.resize(m_widths.size() - 1, 0.0);
        m_pendingFractions.push_back(fraction);
    }
}

// The last column takes what the others leave, whatever width is stored for it: stored widths 100,
// 80 and 50 in a client of 300 make it 120 wide. An unknown column is 0 wide.
int CVarGridModel::ColumnWidth(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return 0;
    if (column == ColumnCount() - 1)
        return std::max(0, m_clientWidth - ColumnLeft(column));
    return m_widths[static_cast<std::size_t>(column)];
}

int CVarGridModel::ColumnLeft(int column) const
{
    int left = 0;
    for (int c = 0; c < column && c < ColumnCount(); ++c)
        left += m_widths[static_cast<std::size_t>(c)];
    return left;
}

// ---- The row tree ----------------------------------------------------------------

int CVarGridModel::Subtree(const CVarGridRow* row)
{
    // Counts the row itself and everything below it, expanded or not.
    int count = 1;
    for (const CVarGridRow* child = row->firstChild; child; child = child->next)
        count += Subtree(child);
    return count;
}

// Takes the row itself as shown and does not look at its ancestors. An expanded node with three
// plain children gives 4, the same node collapsed gives 1.
int CVarGridModel::ShownSubtree(const CVarGridRow* row)
{
    int count = 1;
    if (row->expanded)
        for (const CVarGridRow* child = row->firstChild; child; child = child->next)
            count += ShownSubtree(child);
    return count;
}

// A row is inside itself, and a null row is inside nothing, so m_current and m_top can be passed
// unchecked.
bool CVarGridModel::IsInside(const CVarGridRow* row, const CVarGridRow* ancestor)
{
    for (; row; row = row->parent)
        if (row == ancestor)
            return true;
    return false;
}

// Visible means that every ancestor is expanded, not that the row is scrolled onto the page.
bool CVarGridModel::IsVisible(const CVarGridRow* row) const
{
    if (!row || row == &m_root)
        return false;
    for (const CVarGridRow* up = row->parent; up && up != &m_root; up = up->parent)
        if (!up->expanded)
            return false;
    // A row whose chain of parents does not end at the root is not in this grid.
    return IsInside(row, &m_root);
}

// The root is not counted: a top-level row has depth 0 and its child depth 1.
int CVarGridModel::Depth(const CVarGridRow* row)
{
    int depth = 0;
    for (const CVarGridRow* up = row ? row->parent : nullptr; up && up->parent; up = up->parent)
        ++depth;
    return depth;
}

// The first child of an open row, else the next sibling of the row or of its nearest ancestor that
// has one. Null after the last row.
CVarGridRow* CVarGridModel::NextVisible(const CVarGridRow* row) const
{
    if (!row)
        return nullptr;
    if (row->expanded && row->firstChild)
        return row->firstChild;
    for (; row && row != &m_root; row = row->parent)
        if (row->next)
            return row->next;
    return nullptr;
}

// The reverse of NextVisible: the last shown row within the previous sibling's branch, else the
// parent. The root is never returned, so the first top-level row gives null.
CVarGridRow* CVarGridModel::PreviousVisible(const CVarGridRow* row) const
{
    if (!row)
        return nullptr;
    if (CVarGridRow* previous = row->previous) {
        while (previous->expanded && previous->lastChild)
            previous = previous->lastChild;
        return previous;
    }
    return row->parent && row->parent != &m_root ? row->parent : nullptr;
}

CVarGridRow* CVarGridModel::LastVisible() const
{
    CVarGridRow* row = m_root.lastChild;
    while (row && row->expanded && row->lastChild)
        row = row->lastChild;
    return row;
}

// Counts from the first row, so the cost grows with the position. Hidden and null rows give -1,
// which callers must not use as an index.
int CVarGridModel::VisibleIndex(const CVarGridRow* row) const
{
    if (!IsVisible(row))
        return -1;
    int index = 0;
    for (const CVarGridRow* walk = FirstRow(); walk; walk = NextVisible(walk), ++index)
        if (walk == row)
            return index;
    return -1;
}

// All insertions end here. The grid takes ownership; a null parent means the top level, and a null
// "before" means the end of the parent's children.
CVarGridRow* CVarGridModel::Link(VarGridRowPtr owned, CVarGridRow* parent, CVarGridRow* before)
{
    if (!owned)
        return nullptr;
    if (!parent)
        parent = &m_root;
    // A neighbour under another parent would tie two sibling chains together, so the row is
    // appended instead.
    if (before && before->parent != parent)
        before = nullptr;
    CVarGridRow* row = owned.release();
    row->parent = parent;
    row->next = before;
    // Has to be set before the two statements below: they reach the left neighbour through it, and
    // the second overwrites the link it is read from.
    row->previous = before ? before->previous : parent->lastChild;
    (row->previous ? row->previous->next : parent->firstChild) = row;
    (before ? before->previous : parent->lastChild) = row;

    // The row may arrive with children attached, so its whole branch is counted. Under a collapsed
    // parent only the row count grows, not the visible count.
    m_rowCount += Subtree(row);
    const bool visible = IsVisible(row);
    if (visible)
        m_visibleCount += ShownSubtree(row);
    if (!m_top) {
        m_top = FirstRow();
        m_topIndex = 0;
    } else if (visible && !(parent == &m_root && !before)) {
        // Only a row added at the very end cannot move the top row's index.
        m_topIndex = VisibleIndex(m_top);
    }
    // Names follow the shown position, counted from 1: a single row appended as the third shown
    // row becomes a3. A row placed earlier shifts those after it, so they are renamed as well.
    if (HasStyle(VGS_AUTONAMES) && visible) {
        if (parent == &m_root && !before)
            row->SetColumnText(0, "a" + std::to_string(m_visibleCount));
        else
            NameRows(row, VisibleIndex(row) + 1);
    }
    return row;
}

CVarGridRow* CVarGridModel::AppendRow(VarGridRowPtr row, CVarGridRow* parent)
{
    return Link(std::move(row), parent, nullptr);
}

// When the parent has no children yet there is no first child to go before, and this is the same
// as appending.
CVarGridRow* CVarGridModel::PrependRow(VarGridRowPtr row, CVarGridRow* parent)
{
    return Link(std::move(row), parent, (parent ? parent : &m_root)->firstChild);
}

// Without a parent the one of "before" is used; with neither, the row goes to the end of the top
// level.
CVarGridRow* CVarGridModel::InsertRowBefore(CVarGridRow* before, VarGridRowPtr row, CVarGridRow* parent)
{
    return Link(std::move(row), parent ? parent : before ? before->parent : nullptr, before);
}

void CVarGridModel::NameRows(CVarGridRow* from, int number)
{
    for (CVarGridRow* row = from; row; row = NextVisible(row))
        row->SetColumnText(0, "a" + std::to_string(number++));
}

// Only cuts the links; it neither frees the row nor adjusts the counts. The row must have a
// parent.
void CVarGridModel::Unlink(CVarGridRow* row)
{
    CVarGridRow* parent = row->parent;
    (row->previous ? row->previous->next : parent->firstChild) = row->next;
    (row->next ? row->next->previous : parent->lastChild) = row->previous;
    row->previous = row->next = row->parent = nullptr;
}

// Deletes the row with its whole branch. Pointers to any row in it are dead afterwards, so
// m_current and m_top are moved off it first.
void CVarGridModel::RemoveRow(CVarGridRow* row)
{
    if (!row || row == &m_root || !IsInside(row, &m_root))
        return;
    // The edit is closed without OnEditEnded, since the row that call would name is about to be
    // deleted.
    if (IsInside(m_current, row)) {
        if (m_editOpen) {
            m_editOpen = false;
            m_editChanged = false;
            m_host->HideEdit();
        }
        m_current = nullptr;
    }
    // Visibility, the counts and the new top row are all worked out from the links, so this has to
    // come before Unlink.
    const bool visible = IsVisible(row);
    CVarGridRow* newTop = m_top;
    if (IsInside(m_top, row)) {
        // The neighbour after the removed branch, else the one before it.
        const CVarGridRow* last = row;
        while (last->expanded && last->lastChild)
            last = last->lastChild;
        newTop = NextVisible(last);
        if (!newTop || IsInside(newTop, row))
            newTop = PreviousVisible(row);
    }
    m_rowCount -= Subtree(row);
    if (visible)
        m_visibleCount -= ShownSubtree(row);
    Unlink(row);
    // The destructor frees the branch but does not mend the neighbours' links, which is why Unlink
    // ran first.
    delete row;
    m_top = newTop ? newTop : FirstRow();
    // Rows above the top row may have gone, so its index is counted afresh.
    m_topIndex = m_top ? std::max(0, VisibleIndex(m_top)) : 0;
    KeepPageFull();
    m_host->Repaint();
}

void CVarGridModel::RemoveAllRows()
{
    if (m_editOpen) {
        m_editOpen = false;
        m_host->HideEdit();
    }
    for (CVarGridRow* row = m_root.firstChild; row;) {
        CVarGridRow* next = row->next;
        delete row;
        row = next;
    }
    // The root lives on, so stale links here would lead the next insertion, and the root's own
    // destructor, to freed rows.
    m_root.firstChild = m_root.lastChild = nullptr;
    m_current = m_top = nullptr;
    m_topIndex = m_visibleCount = m_rowCount = 0;
    m_host->Repaint();
}

// ---- Scrolling -------------------------------------------------------------------

void CVarGridModel::SetTopIndex(int index)
{
    // The furthest top index still leaves a full page: 10 visible rows and a page of 4 allow at
    // most 6.
    index = std::clamp(index, 0, std::max(0, m_visibleCount - Page()));
    if (!m_top) {
        m_topIndex = 0;
        return;
    }
    // Walk from the nearer end: the top row or the first row.
    if (index < m_topIndex - index) {
        // With the top at 10 and a target of 3, restarting takes 3 steps instead of 7.
        m_top = FirstRow();
        m_topIndex = 0;
    }
    // m_top and m_topIndex describe the same row and must move together.
    while (m_topIndex < index && NextVisible(m_top)) {
        m_top = NextVisible(m_top);
        ++m_topIndex;
    }
    while (m_topIndex > index && PreviousVisible(m_top)) {
        m_top = PreviousVisible(m_top);
        --m_topIndex;
    }
}

void CVarGridModel::KeepPageFull()
{
    if (m_topIndex > std::max(0, m_visibleCount - Page()))
        SetTopIndex(m_visibleCount - Page());
}

// Steps past either end are left to SetTopIndex, which clamps them; a repaint is asked for only
// when the top really moved.
void CVarGridModel::OnVScroll(GridScroll code, int thumb)
{
    const int before = m_topIndex;
    switch (code) {
    case GridScroll::LineUp: SetTopIndex(m_topIndex - 1); break;
    case GridScroll::LineDown: SetTopIndex(m_topIndex + 1); break;
    case GridScroll::PageUp: SetTopIndex(m_topIndex - Page()); break;
    case GridScroll::PageDown: SetTopIndex(m_topIndex + Page()); break;
    case GridScroll::Thumb: SetTopIndex(thumb); break;
    // Scrolling to the very top or bottom is not offered.
    case GridScroll::Top:
    case GridScroll::Bottom: break;
    }
    if (m_topIndex != before)
        m_host->Repaint();
}

// Scrolls only as far as needed. A row under a collapsed node is left alone: nothing is expanded
// for it.
void CVarGridModel::EnsureVisible(CVarGridRow* row)
{
    if (!IsVisible(row))
        return;
    // Most rows made current are on the page already: no count from the start.
    const int page = Page();
    CVarGridRow* walk = m_top;
    for (int position = 0; walk && position < page; ++position, walk = NextVisible(walk))
        if (walk == row)
            return;
    // A row above the page becomes its top row, one below becomes its last: index 12 with a page
    // of 5 sets the top to 8, showing 8 to 12.
    const int index = VisibleIndex(row);
    if (index < m_topIndex)
        SetTopIndex(index);
    else
        SetTopIndex(index - page + 1);
    m_host->Repaint();
}

std::vector<CVarGridRow*> CVarGridModel::PageRows() const
{
    std::vector<CVarGridRow*> rows;
    const int height = m_clientHeight - HeaderHeight();
    // Rounds up, unlike Page, so that a partly seen bottom row is drawn: a height of 80 with rows
    // of 18 gives 5 rows.
    const int count = std::max(0, (height + m_rowHeight - 1) / m_rowHeight);
    for (CVarGridRow* row = m_top; row && static_cast<int>(rows.size()) < count; row = NextVisible(row))
        rows.push_back(row);
    return rows;
}

CVarGridRow* CVarGridModel::RowAtPosition(int position) const
{
    if (position < 0)
        return nullptr;
    CVarGridRow* row = m_top;
    for (int i = 0; row && i < position; ++i)
        row = NextVisible(row);
    return row;
}

// The position counts from the top row of the page, as in RowAtPosition, not from the first row of
// the grid.
GridRect CVarGridModel::CellRect(int position, int column) const
{
    const int top = HeaderHeight() + position * m_rowHeight;
    const int left = ColumnLeft(column);
    return {left, top, left + ColumnWidth(column), top + m_rowHeight};
}

GridHit CVarGridModel::HitTest(GridPoint point) const
{
    GridHit hit;
    if (point.x < 0 || point.y < 0 || point.x >= m_clientWidth + m_scrollBarWidth || point.y >= m_clientHeight)
        return hit;
    // The scroll bar lies to the right of the client width, so the check above let these points
    // through.
    if (point.x >= m_clientWidth) {
        hit.where = GridHit::ScrollBar;
        return hit;
    }
    if (point.y < HeaderHeight()) {
        hit.where = GridHit::Header;
        // The last column is left out because its right edge is the client's. With a slack of 2, a
        // border at 100 is hit from 98 to 102.
        for (int column = 0; column + 1 < ColumnCount(); ++column)
            if (std::abs(point.x - (ColumnLeft(column) + ColumnWidth(column))) <= BorderSlack) {
                hit.column = column;
                break;
            }
        return hit;
    }
    hit.where = GridHit::Empty;
    CVarGridRow* row = RowAtPosition((point.y - HeaderHeight()) / m_rowHeight);
    if (!row)
        return hit;
    for (int column = 0; column < ColumnCount(); ++column) {
        const int left = ColumnLeft(column);
        // The right edge is exclusive: after a first column 100 wide, x = 100 belongs to the
        // second.
        if (point.x >= left && point.x < left + ColumnWidth(column)) {
            hit.where = GridHit::Cell;
            hit.row = row;
            hit.column = column;
            break;
        }
    }
    return hit;
}

// ---- The current cell ------------------------------------------------------------

bool CVarGridModel::IsEmptyRow(const CVarGridRow* row) const
{
    // An automatic name in column 0 does not count as content.
    const std::size_t first = HasStyle(VGS_AUTONAMES) ? 1 : 0;
    for (std::size_t column = first; column < row->columns.size(); ++column)
        if (!row->columns[column].empty())
            return false;
    return true;
}

// Searches outwards up to two columns away, the left side first: with 0 and 2 editable, column 1
// gives 0. Returns -1 when nothing is found.
int CVarGridModel::NearestEditableColumn(int column) const
{
    for (int distance = 0; distance < 3; ++distance)
        for (const int candidate : {column - distance, column + distance})
            if (IsColumnEditable(candidate))
                return candidate;
    return -1;
}

void CVarGridModel::OpenEditOnCurrent()
{
    if (!m_current || !HasEditableColumn() || m_current->kind != CVarGridRow::Plain)
        return;
    if (!IsColumnEditable(m_currentColumn))
        m_currentColumn = NearestEditableColumn(m_currentColumn);
    // Set before the host is called, because EditTextChanged ignores text while the flag is off.
    m_editOpen = true;
    m_host->OpenEdit(m_current, m_currentColumn, m_current->GetColumnText(static_cast<std::size_t>(m_currentColumn)));
}

// A negative column keeps the current one; a null row leaves the grid without a current row.
void CVarGridModel::SetCurrentCell(CVarGridRow* row, int column)
{
    if (column >= 0)
        m_currentColumn = column;
    CVarGridRow* old = m_current;
    if (!row) {
        if (m_editOpen) {
            m_editOpen = false;
            m_host->HideEdit();
        }
        m_current = nullptr;
        // There may have been no current row, so a host's RepaintRow has to accept null.
        m_host->RepaintRow(old);
        m_host->OnCurrentRowChanged(nullptr);
        return;
    }
    // The end of an edit is reported only when text was changed and the row is really left; moving
    // within the row keeps the report pending.
    if (old && old != row && m_editOpen && m_editChanged) {
        m_editChanged = false;
        m_host->OnEditEnded(old, m_currentColumn);
    }
    EnsureVisible(row);
    m_current = row;
    m_host->RepaintRow(old);
    m_host->RepaintRow(row);
    m_host->OnCurrentRowChanged(row);
    if (HasEditableColumn() && row->kind == CVarGridRow::Plain) {
        // Leaving an empty last row takes it away again. This has to follow the last use of "old",
        // which may be the very row deleted, and the change of m_current, which RemoveRow would
        // otherwise clear.
        if (HasStyle(VGS_GROWING)) {
            CVarGridRow* last = m_root.lastChild;
            if (last && last != row && IsEmptyRow(last))
                RemoveRow(last);
        }
        OpenEditOnCurrent();
    } else if (m_editOpen) {
        m_editOpen = false;
        m_host->HideEdit();
    }
}

void CVarGridModel::MoveUp(int count)
{
    if (!m_current)
        return;
    CVarGridRow* row = m_current;
    for (int i = 0; i < count && PreviousVisible(row); ++i)
        row = PreviousVisible(row);
    // The move is made once, at its end, so the host hears nothing of the rows passed over.
    if (row != m_current)
        SetCurrentCell(row);
}

// Stops at the last row. A growing grid adds a row only when the move started there: a page down
// from further up just lands on the last row.
void CVarGridModel::MoveDown(int count)
{
    if (!m_current)
        return;
    CVarGridRow* row = m_current;
    for (int i = 0; i < count; ++i) {
        CVarGridRow* next = NextVisible(row);
        if (!next) {
            // An empty last row is not followed by another one.
            if (HasStyle(VGS_GROWING) && !IsEmptyRow(row) && row == m_current) {
                AppendEmptyRow();
                return;
            }
            break;
        }
        row = next;
    }
    if (row != m_current)
        SetCurrentCell(row);
}

void CVarGridModel::AppendEmptyRow()
{
    CVarGridRow* row = AppendRow(MakeRow(""));
    m_host->Repaint();
    // The new row is itself the last one, so the removal of an empty last row in SetCurrentCell
    // spares it.
    SetCurrentCell(row);
}

void CVarGridModel::Expand(CVarGridRow* node)
{
    if (!node || node->kind != CVarGridRow::Node || node->expanded)
        return;
    const bool visible = IsVisible(node);
    node->expanded = true;
    if (visible) {
        // The node was counted already, hence the 1: opening a node with three plain children adds
        // 3. For a hidden node nothing is added now; ShownSubtree finds its flag when an ancestor
        // opens.
        m_visibleCount += ShownSubtree(node) - 1;
        // Rows may have appeared above the top row; it stays in place and only its index changes.
        m_topIndex = VisibleIndex(m_top);
    }
    m_host->Repaint();
}

void CVarGridModel::Collapse(CVarGridRow* node)
{
    if (!node || node->kind != CVarGridRow::Node || !node->expanded)
        return;
    const bool visible = IsVisible(node);
    // Must come before the flag is cleared, after which ShownSubtree would return 1 and nothing
    // would be subtracted.
    if (visible)
        m_visibleCount -= ShownSubtree(node) - 1;
    node->expanded = false;
    // Neither the current row nor the top row may stay on a row that is now hidden, so the node
    // takes over both roles.
    if (IsInside(m_current, node) && m_current != node)
        SetCurrentCell(node);
    if (IsInside(m_top, node) && m_top != node)
        m_top = node;
    if (visible) {
        m_topIndex = std::max(0, VisibleIndex(m_top));
        KeepPageFull();
    }
    m_host->Repaint();
}

// ---- Input -----------------------------------------------------------------------

void CVarGridModel::LButtonDown(GridPoint point)
{
    const GridHit hit = HitTest(point);
    switch (hit.where) {
    case GridHit::Header:
        if (hit.column >= 0) {
            // The starting point and width are kept, so MouseMove can work out each width from the
            // press instead of adding up small steps.
            m_resizeColumn = hit.column;
            m_resizeStartX = point.x;
            m_resizeStartWidth = ColumnWidth(hit.column);
        }
        break;
    case GridHit::Cell: ClickRow(hit.row, hit.column); break;
    case GridHit::Empty:
        if (HasStyle(VGS_GROWING))
            AppendEmptyRow();
        break;
    case GridHit::Outside:
        if (HasStyle(VGS_POPUP))
            m_popupResult = 2;
        break;
    case GridHit::ScrollBar: break;
    }
}

// A click on a node only opens or closes it and does not make it current. Check boxes are tested
// before the popup style, so with both a click toggles and leaves the popup result alone.
void CVarGridModel::ClickRow(CVarGridRow* row, int column)
{
    if (row->kind == CVarGridRow::Node) {
        row->expanded ? Collapse(row) : Expand(row);
        return;
    }
    if (row->kind == CVarGridRow::Heading) {
        SetCurrentCell(row);
        return;
    }
    if (HasStyle(VGS_CHECKBOXES)) {
        SetCurrentCell(row);
        // Flipped before the host is told, so that OnCheckToggled finds the new state in the row.
        row->checked = !row->checked;
        m_host->RepaintRow(row);
        m_host->OnCheckToggled(row, column);
        return;
    }
    if (HasStyle(VGS_POPUP)) {
        SetCurrentCell(row);
        m_popupResult = 1;
        return;
    }
    const int editable = NearestEditableColumn(column);
    SetCurrentCell(row, editable >= 0 ? editable : -1);
}

bool CVarGridModel::MouseMove(GridPoint point)
{
    if (m_resizeColumn >= 0) {
        const int column = m_resizeColumn;
        const int width = ColumnWidth(column);
        const int proposed = std::max(MinColumnWidth, point.x - m_resizeStartX + m_resizeStartWidth);
        int change = proposed - width;
        const int neighbour = ColumnWidth(column + 1);
        // The neighbour keeps its minimum width: were that 20, a neighbour of 50 could give only
        // 30, even when the drag asks for 40.
        if (neighbour - change < MinColumnWidth)
            change = std::max(0, neighbour - MinColumnWidth);
        if (change == 0)
            return false;
        m_widths[static_cast<std::size_t>(column)] += change;
        // The neighbour gives up what the column gains, so later borders stay put. The last column
        // needs no change, as its width is derived.
        if (column + 1 < ColumnCount() - 1)
            m_widths[static_cast<std::size_t>(column) + 1] -= change;
        return true;
    }
    const GridHit hit = HitTest(point);
    m_overBorder = hit.where == GridHit::Header && hit.column >= 0;
    // In a popup the current row follows the mouse; the comparison avoids notifying the host again
    // for moves within one row.
    if (HasStyle(VGS_POPUP) && hit.where == GridHit::Cell && hit.row != m_current) {
        SetCurrentCell(hit.row);
        return true;
    }
    return false;
}

// Needs a current row, which KeyDown makes sure of.
void CVarGridModel::ActivateCurrent()
{
    CVarGridRow* row = m_current;
    if (row->kind == CVarGridRow::Node) {
        row->expanded ? Collapse(row) : Expand(row);
    } else if (row->kind == CVarGridRow::Plain && HasStyle(VGS_CHECKBOXES)) {
        row->checked = !row->checked;
        m_host->RepaintRow(row);
        m_host->OnCheckToggled(row, m_currentColumn);
    } else if (HasStyle(VGS_POPUP)) {
        m_popupResult = 1;
    }
}

void CVarGridModel::KeyDown(GridKey key)
{
    if (m_visibleCount == 0)
        return;
    // The first key only selects the first row and is not acted on further.
    if (!m_current) {
        SetCurrentCell(FirstRow());
        return;
    }
    switch (key) {
    case GridKey::Enter:
    case GridKey::Space: ActivateCurrent(); break;
    case GridKey::Escape:
        if (HasStyle(VGS_POPUP))
            m_popupResult = 2;
        break;
    case GridKey::PageUp: MoveUp(Page()); break;
    case GridKey::PageDown: MoveDown(Page()); break;
    case GridKey::Up: MoveUp(1); break;
    case GridKey::Down: MoveDown(1); break;
    // No check of the row's kind is needed: Collapse and Expand ignore anything but nodes.
    case GridKey::Left:
    case GridKey::Minus: Collapse(m_current); break;
    case GridKey::Right:
    case GridKey::Plus: Expand(m_current); break;
    case GridKey::Other: break;
    }
}

void CVarGridModel::ContextMenu(GridPoint point)
{
    const GridHit hit = HitTest(point);
    if (hit.where == GridHit::Cell)
        SetCurrentCell(hit.row);
}

void CVarGridModel::FocusGained(bool fromEdit)
{
    // Focus that comes back from the edit must not open it again at once.
    if (!fromEdit) {
        if (HasStyle(VGS_GROWING) && m_visibleCount == 0)
            AppendEmptyRow();
        else if (HasEditableColumn())
            OpenEditOnCurrent();
    }
    m_host->RepaintRow(m_current);
}

void CVarGridModel::FocusLost()
{
    m_host->RepaintRow(m_current);
    if (HasStyle(VGS_POPUP))
        m_popupResult = 2;
}

// The text goes into the row at each change, not at the end of the edit; m_editChanged records
// that OnEditEnded is still due.
void CVarGridModel::EditTextChanged(const std::string& text)
{
    if (!m_current || !m_editOpen)
        return;
    m_current->SetColumnText(static_cast<std::size_t>(m_currentColumn), text);
    m_editChanged = true;
    m_host->OnCellStored(m_current, m_currentColumn);
}

void CVarGridModel::EditFocusLost()
{
    if (!m_editOpen)
        return;
    // Cleared first, so that a further loss of focus reported while the edit is being hidden
    // returns at once.
    m_editOpen = false;
    m_host->HideEdit();
    if (m_editChanged && m_current && m_current->kind == CVarGridRow::Plain) {
        m_editChanged = false;
        m_host->OnEditEnded(m_current, m_currentColumn);
    }
}

void CVarGridModel::ButtonPressed()
{
    if (!m_current)
        return;
    m_host->OnButtonPressed(m_current, m_currentColumn);
    // The host may have changed the cell's text or removed the row, so the edit is opened afresh
    // from whatever is current now.
    OpenEditOnCurrent();
}

}  // namespace debugger
