#pragma once

// The tree list's state and rules without a window: the item tree, counts,
// row order, top row, selection and edit column, numbered rows, the append
// rule, column widths, hit testing, divider and row drags. CTreeListCtrl
// shows it and turns input into calls here; the model tells its host what to
// show and what to notify.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexdesk {

enum TreeListStyle : std::uint32_t {
    TLS_EDITCOLUMN0 = 0x1,
    TLS_EDITCOLUMN1 = 0x2,
    TLS_EDITCOLUMN2 = 0x4,
    TLS_CELLBUTTON = 0x8,
    TLS_APPENDROWS = 0x10,
    TLS_CHECKBOXES = 0x40,
    TLS_NUMBEREDROWS = 0x100,
    TLS_POPUPLIST = 0x200,
    TLS_FIRSTCOLUMNREQUIRED = 0x400,
    TLS_HEADER = 0x800,
    TLS_INDENTLEAVES = 0x1000,
    TLS_FIXEDEDITOR = 0x2000,
    TLS_DRAGROWS = 0x4000,
};

struct TlPoint {
    int x = 0;
    int y = 0;
};

// Right and bottom are exclusive.
struct TlRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(TlPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const TlRect&) const = default;
};

// One row. A plain record; the control owns it once linked.
class CTreeListItem {
public:
    enum Kind : std::int32_t { Leaf = 0, Heading = 1, Node = 2 };

    CTreeListItem() = default;
    ~CTreeListItem();
    CTreeListItem(const CTreeListItem&) = delete;
    CTreeListItem& operator=(const CTreeListItem&) = delete;

    std::string GetText() const { return GetColumnText(0); }
    void SetText(const std::string& text) { SetColumnText(0, text); }
    // Empty for a column the row has no text for.
    std::string GetColumnText(std::size_t column) const;
    void SetColumnText(std::size_t column, const std::string& text);
    std::string GetSecondColumnText() const { return GetColumnText(1); }

    // The data object is owned: its destructor runs when the item is freed.
    template <class T>
    void SetObject(std::unique_ptr<T> object)
    {
        m_object = ObjectPtr(object.release(), [](void* p) { delete static_cast<T*>(p); });
    }
    void* GetObject() const { return m_object.get(); }

    CTreeListItem* prev = nullptr;
    CTreeListItem* next = nullptr;
    CTreeListItem* parent = nullptr;
    CTreeListItem* firstChild = nullptr;
    CTreeListItem* lastChild = nullptr;
    Kind kind = Leaf;
    bool checked = false;
    bool expanded = false;
    bool greyed = false;
    int boldColumn = -1;
    // The item image before a leaf's text (0 the marker); -1 none.
    int image = -1;
    std::vector<std::string> texts;
    std::int32_t itemData = 0;

private:
    using ObjectPtr = std::unique_ptr<void, void (*)(void*)>;
    ObjectPtr m_object{nullptr, [](void*) {}};
};

using TreeListItemPtr = std::unique_ptr<CTreeListItem>;

// Factories: each non-null further text is appended in turn.
TreeListItemPtr TreeListNewItem(const std::string& text0, const char* text1 = nullptr,
                                const char* text2 = nullptr, const char* text3 = nullptr);
template <class T>
TreeListItemPtr TreeListNewItemWithObject(std::unique_ptr<T> object, const std::string& text0,
                                          const char* text1 = nullptr, const char* text2 = nullptr,
                                          const char* text3 = nullptr)
{
    TreeListItemPtr item = TreeListNewItem(text0, text1, text2, text3);
    item->SetObject(std::move(object));
    return item;
}
template <class T>
TreeListItemPtr TreeListNewCheckItemWithObject(bool state, std::unique_ptr<T> object, const std::string& text0,
                                               const char* text1 = nullptr, const char* text2 = nullptr,
                                               const char* text3 = nullptr)
{
    TreeListItemPtr item = TreeListNewItemWithObject(std::move(object), text0, text1, text2, text3);
    item->checked = state;
    return item;
}
TreeListItemPtr TreeListNewItemWithData(std::int32_t data, const std::string& text0, const char* text1 = nullptr,
                                        const char* text2 = nullptr, const char* text3 = nullptr);
TreeListItemPtr TreeListNewCheckItemWithData(bool state, std::int32_t data, const std::string& text0,
                                             const char* text1 = nullptr, const char* text2 = nullptr,
                                             const char* text3 = nullptr);
TreeListItemPtr TreeListNewHeading(const std::string& text0, const char* text1 = nullptr,
                                   const char* text2 = nullptr, const char* text3 = nullptr);
TreeListItemPtr TreeListNewNode(const std::string& text0, const char* text1 = nullptr,
                                const char* text2 = nullptr, const char* text3 = nullptr);

struct TreeListScrollState {
    int min = 0;
    int max = -1;
    int page = 0;
    int pos = 0;
};

// What the model asks of the window that shows it. Notifications come in the
// order the rules send them; defaults do nothing.
class ITreeListHost {
public:
    virtual ~ITreeListHost() = default;
    virtual void OnEndEdit(CTreeListItem* /*row*/, int /*column*/) {}
    virtual void OnCellChanged(CTreeListItem* /*row*/) {}
    virtual void OnCheckChanged(CTreeListItem* /*row*/, int /*column*/) {}
    virtual void OnButtonClick(CTreeListItem* /*row*/, int /*column*/) {}
    virtual void OnSelChange(CTreeListItem* /*row*/) {}
    // The editor's text was stored into the cell (sent after every store).
    virtual void OnEditorCommit() {}
    // Up/Down in the editor; true when the dialog used the key.
    virtual bool OnEditorKeyUp() { return false; }
    virtual bool OnEditorKeyDown() { return false; }
    // Opens the editor over the cell with the text; focus when asked.
    virtual void OpenEditor(CTreeListItem* /*row*/, int /*column*/, const std::string& /*text*/, bool /*focus*/) {}
    // Destroys the editor and hides the cell button.
    virtual void CloseEditor() {}
    virtual std::string EditorText() const { return {}; }
    virtual void Repaint() {}
    // The scroll range, page and position were computed again.
    virtual void ScrollInfoChanged(const TreeListScrollState& /*state*/) {}
    virtual void RedrawRow(CTreeListItem* /*row*/) {}
};

// Result of HitTest.
struct TreeListHit {
    enum Where { Header = 0, Cell = 1, Empty = 2, ScrollBar = 3, Outside = 4 };
    Where where = Outside;
    CTreeListItem* item = nullptr;
    int column = -1;
    int position = -1;
};


enum class TreeListScroll { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom, End };
enum class TreeListKey { Enter, Space, Escape, PageUp, PageDown, Left, Right, Minus, Plus, Up, Down, Other };
enum class EditorKey { PageUp, PageDown, CtrlLeft, CtrlRight, Up, Down, Other };

// One text drawn in a painted row: where, and whether it was cut off.
struct CellRecord {
    TlRect rect;
    bool cutOff = false;
};

// How a row is painted.
struct TreeListRowLook {
    enum Background { Window, Highlight, LightGrey };
    enum Text { WindowText, HighlightText, GrayText, DarkBlue };
    Background background = Window;
    Text text = WindowText;
    bool focusRect = false;
    bool outline = false;  // 1-pixel highlight outline of a selected row without focus
};

struct TreeListRowLayout {
    int nodeImageX = -1;      // -1: no node image
    int checkImageX = -1;     // -1: no check box
    int itemImageX = -1;      // -1: no item image (none shown or no room kept)
    std::vector<TlRect> textRects;  // one per column drawn, already narrowed
};

class CTreeListModel {
public:
    explicit CTreeListModel(std::uint32_t style = 0, ITreeListHost* host = nullptr);
    ~CTreeListModel();
    CTreeListModel(const CTreeListModel&) = delete;
    CTreeListModel& operator=(const CTreeListModel&) = delete;

    void SetHost(ITreeListHost* host) { m_host = host ? host : &m_noHost; }
    // Set at creation; the edit column becomes the first editable column.
    void SetStyle(std::uint32_t style);
    std::uint32_t GetStyle() const { return m_style; }
    bool HasStyle(std::uint32_t flag) const { return (m_style & flag) != 0; }
    bool IsColumnEditable(int column) const;
    bool HasEditableColumn() const { return (m_style & 0x7) != 0; }
    // Leaves keep room for an item image before their text.
    void SetItemImages(bool on) { m_itemImages = on; }
    bool HasItemImages() const { return m_itemImages; }

    // Geometry, set by the window.
    void SetRowHeight(int height) { m_rowHeight = height; }
    int GetRowHeight() const { return m_rowHeight; }
    int HeaderHeight() const { return HasStyle(TLS_HEADER) ? m_rowHeight + 2 : 0; }
    void SetClientSize(int width, int height, bool windowExists = true);
    int ClientWidth() const { return m_clientWidth; }
    int ClientHeight() const { return m_clientHeight; }
    void SetScrollBarWidth(int width) { m_scrollBarWidth = width; }
    int Page() const;
    bool ScrollBarNeeded() const { return Page() < m_visibleCount; }

    // Columns.
    void AddColumn(const std::string& title, int width);
    void AddColumnRelative(const std::string& title, double fraction);
    int GetColumnCount() const { return static_cast<int>(m_widths.size()); }
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width) { m_widths.at(column) = width; }
    const std::string& GetColumnTitle(int column) const { return m_titles.at(column); }
    int ColumnLeft(int column) const;

    // Column widths in the profile: "Section\Entry" keys; "w0,w1,...".
    static bool SplitLayoutKey(const std::string& key, std::string& section, std::string& entry);
    void SetSavedWidths(const std::string& value);
    // Applies the saved widths when the column count is due; true when applied.
    bool ApplySavedWidthsIfDue();
    std::string FormatWidths() const;

    // Tree.
    CTreeListItem* GetRootItem() { return &m_root; }
    CTreeListItem* GetSelectedItem() const { return m_selected; }
    int GetEditColumn() const { return m_editColumn; }
    CTreeListItem* GetTopRow() const { return m_top; }
    int GetVisibleCount() const { return m_visibleCount; }
    int GetItemCount() const { return m_itemCount; }
    int GetPopupResult() const { return m_popupResult; }
    void SetPopupResult(int result) { m_popupResult = result; }
    bool IsLayoutValid() const { return m_layoutValid; }

    CTreeListItem* AppendItem(TreeListItemPtr item, CTreeListItem* parent = nullptr);
    CTreeListItem* InsertItemBefore(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent = nullptr);
    CTreeListItem* InsertItemAfter(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent = nullptr);
    void MoveItemUp(CTreeListItem* item);
    void MoveItemDown(CTreeListItem* item);
    // With free false the item comes back to the caller; else null.
    TreeListItemPtr RemoveItem(CTreeListItem* item, bool free);
    void DeleteAllItems();

    // Depth-first over the whole tree, collapsed children included.
    CTreeListItem* GetNextItem(CTreeListItem* item) const;
    CTreeListItem* GetItemByIndex(int index) const;
    int GetItemIndex(const CTreeListItem* item) const;
    CTreeListItem* FindItemIf(const std::function<bool(void* object)>& predicate) const;
    CTreeListItem* FindItemByData(std::int32_t key) const;

    // Row order (shown rows only).
    CTreeListItem* FirstRow() const { return m_root.firstChild; }
    CTreeListItem* LastRow() const;
    CTreeListItem* NextRow(const CTreeListItem* item) const;
    CTreeListItem* PrevRow(const CTreeListItem* item) const;
    bool IsShown(const CTreeListItem* item) const;
    static int Depth(const CTreeListItem* item);
    // Distance from the top row walking back; -1 above the page.
    int RowPosition(const CTreeListItem* item) const;
    CTreeListItem* RowAtPosition(int position) const;

    // Geometry of rows and cells.
    TlRect GetCellRect(int position, int column) const;
    TlRect GetItemCellRect(const CTreeListItem* item, int column) const;
    TreeListHit HitTest(TlPoint point) const;
    TreeListScrollState UpdateScrollInfo();
    TreeListScrollState GetScrollState() const { return m_scroll; }
    void OnVScroll(TreeListScroll code, int thumbPosition = 0);

    // Painting support.
    struct PaintRow {
        CTreeListItem* item;
        int position;
    };
    std::vector<PaintRow> RowsToPaint(int updateTop, int updateBottom) const;
    // The area below the painted rows that is filled with the background.
    TlRect FillBelow(const std::vector<PaintRow>& rows, int updateBottom) const;
    TreeListRowLook RowLook(const CTreeListItem* item, bool hasFocus, bool enabled) const;
    TreeListRowLayout RowLayout(const CTreeListItem* item, int position, int spaceWidth) const;
    void ClearCellRecords(int position) { m_records[position].clear(); }
    void AddCellRecord(int position, const CellRecord& record) { m_records[position].push_back(record); }
    // The cut-off cell under the point: its text rectangle and full text.
    bool CutOffCellAt(TlPoint point, TlRect& rect, std::string& text) const;

    // Selection and view.
    void SelectItem(CTreeListItem* item, int column, bool edit, bool notify);
    void Expand(CTreeListItem* item);
    void Collapse(CTreeListItem* item);
    void RevealItem(CTreeListItem* item);
    void EnsureVisible(CTreeListItem* item);

    // Row editing.
    void InsertNewRow();
    void DeleteSelectedRow();
    void AppendRowIfLastFilled();
    void MoveSelectionUp(int count);
    void MoveSelectionDown(int count);
    void PageUp() { MoveSelectionUp(Page()); }
    void PageDown() { MoveSelectionDown(Page()); }
    void PrevEditableColumn();
    void NextEditableColumn();
    int NearestEditableColumn(int column) const;

    // The in-place editor's side.
    bool IsEditorOpen() const { return m_editorOpen; }
    bool IsEditorModified() const { return m_editorModified; }
    // A keystroke or commit stored the editor's text into the cell.
    void StoreEditorText(const std::string& text);
    void EditorCommit(const std::string& text);
    // Keys the editor passes on; true when the key was used up here.
    bool EditorKeyDown(EditorKey key);
    void EndEditOnFocusLoss(bool toEditorOrButton);
    void EndEditOnButtonFocusLoss(bool toEditor);
    void OnCellButton();

    // Input.
    // Left button down; returns the hit it acted on.
    TreeListHit LButtonDown(TlPoint point);
    void ClickRow(CTreeListItem* item, int column);
    void LButtonUp();
    // Mouse move; true when the control needs repainting.
    void MouseMove(TlPoint point);
    void KeyDown(TreeListKey key);
    void FocusGained(bool fromOwnEditorOrButton);
    void FocusLost();
    bool IsResizing() const { return m_resizeColumn >= 0; }
    bool IsDraggingRow() const { return m_rowDrag; }
    int DropPosition() const { return m_dropPosition; }

private:
    CTreeListItem* InsertNear(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent, bool before);
    void Link(CTreeListItem* item, CTreeListItem* parent, CTreeListItem* before);
    void Unlink(CTreeListItem* item);
    void CountLinked(CTreeListItem* item);
    int ShownRowsBelow(const CTreeListItem* node) const;
    static int SubtreeSize(const CTreeListItem* item);
    static bool IsInside(const CTreeListItem* item, const CTreeListItem* ancestor);
    CTreeListItem* NextRowAfterBranch(const CTreeListItem* item) const;
    CTreeListItem* LastShownDescendant(CTreeListItem* item) const;
    void TreeChanged();
    int TopIndex();
    void CloseEditor();
    bool IsLastRowEmpty(const CTreeListItem* last) const;
    void Renumber(CTreeListItem* from, int number);
    static int RowNumber(const CTreeListItem* item);
    void ToggleCheck(CTreeListItem* item);
    void EndRowDrag();

    std::uint32_t m_style;
    bool m_itemImages = false;
    ITreeListHost* m_host;
    ITreeListHost m_noHost;
    CTreeListItem m_root;
    int m_visibleCount = 0;
    int m_itemCount = 0;
    CTreeListItem* m_top = nullptr;
    // Row index of the top row from the first row; -1 when to be counted again.
    int m_topIndex = -1;
    CTreeListItem* m_selected = nullptr;
    int m_editColumn = 0;
    std::vector<int> m_widths;
    std::vector<std::string> m_titles;
    std::vector<int> m_savedWidths;
    int m_rowHeight = 0;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    bool m_windowExists = false;
    int m_scrollBarWidth = 16;
    int m_popupResult = 0;
    bool m_layoutValid = false;
    TreeListScrollState m_scroll;
    std::map<int, std::vector<CellRecord>> m_records;
    bool m_editorOpen = false;
    bool m_editorModified = false;
    int m_resizeColumn = -1;
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
    bool m_rowDrag = false;
    int m_dropPosition = -1;
};

}  // namespace vexdesk
