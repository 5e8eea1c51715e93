#pragma once

// The variable grid's rows and rules without a window: the row tree, the
// counts, the top row and scrolling, the current cell, growing lists and
// automatic names, hit testing, column resizing, keys, the pop-up result and
// the notifications. CVarGridCtrl shows it and turns input into calls here.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace debugger {

enum VarGridStyle : std::uint32_t {
    VGS_EDIT0 = 0x1,
    VGS_EDIT1 = 0x2,
    VGS_EDIT2 = 0x4,
    VGS_BUTTON = 0x8,
    VGS_GROWING = 0x10,
    VGS_CHECKBOXES = 0x40,
    VGS_AUTONAMES = 0x100,
    VGS_POPUP = 0x200,
    VGS_HEADER = 0x800,
    VGS_GLYPHSPACE = 0x1000,
    VGS_KEEPEDITSIZE = 0x2000,
};

// One row; a node owns its children.
class CVarGridRow {
public:
    enum Kind : std::int32_t { Plain = 0, Heading = 1, Node = 2 };

    CVarGridRow() = default;
    ~CVarGridRow();
    CVarGridRow(const CVarGridRow&) = delete;
    CVarGridRow& operator=(const CVarGridRow&) = delete;

    void SetColumnText(std::size_t column, const std::string& text);
    // Empty for a column the row has no text for.
    const std::string& GetColumnText(std::size_t column) const;
    const std::string& GetName() const { return GetColumnText(0); }
    const std::string& GetValue() const { return GetColumnText(1); }

    CVarGridRow* previous = nullptr;
    CVarGridRow* next = nullptr;
    CVarGridRow* parent = nullptr;
    CVarGridRow* firstChild = nullptr;
    CVarGridRow* lastChild = nullptr;
    Kind kind = Plain;
    bool checked = false;
    bool expanded = false;
    bool greyed = false;
    // 0 draws a heading row's name bold.
    std::int32_t emphasis = -1;
    std::vector<std::string> columns;
    std::int32_t userValue1 = 0;
    std::int32_t userValue2 = 0;
};

using VarGridRowPtr = std::unique_ptr<CVarGridRow>;

// A plain row of the name and each given text.
VarGridRowPtr MakeRow(const std::string& name, const char* text1 = nullptr, const char* text2 = nullptr,
                      const char* text3 = nullptr);
// A plain row with a check state and the number as user value 1.
VarGridRowPtr MakeCheckRow(bool checked, std::int32_t number, const std::string& name);

struct GridPoint {
    int x = 0;
    int y = 0;
};

// Right and bottom exclusive.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool Contains(GridPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    bool operator==(const GridRect&) const = default;
};

struct GridHit {
    enum Where { Header = 0, Cell = 1, Empty = 2, ScrollBar = 3, Outside = 4 };
    Where where = Outside;
    CVarGridRow* row = nullptr;
    // In the header the column whose right border is under the point, else -1.
    int column = -1;
};

enum class GridKey { Enter, Space, Escape, PageUp, PageDown, Up, Down, Left, Right, Minus, Plus, Other };
enum class GridScroll { LineUp, LineDown, PageUp, PageDown, Thumb, Top, Bottom };

// What the model asks of its window and tells its owner. The notifications
// carry the arguments of the grid's messages to its parent.
class IVarGridHost {
public:
    virtual ~IVarGridHost() = default;
    // An edit of a plain row's cell ended after a change.
    virtual void OnEditEnded(CVarGridRow* /*row*/, int /*column*/) {}
    // The edited cell's text was stored.
    virtual void OnCellStored(CVarGridRow* /*row*/, int /*column*/) {}
    virtual void OnCheckToggled(CVarGridRow* /*row*/, int /*column*/) {}
    virtual void OnButtonPressed(CVarGridRow* /*row*/, int /*column*/) {}
    virtual void OnRowActivated(CVarGridRow* /*row*/) {}
    // Null when the current row was cleared.
    virtual void OnCurrentRowChanged(CVarGridRow* /*row*/) {}
    // Shows the in-place edit over the cell with its text and the focus.
    virtual void OpenEdit(CVarGridRow* /*row*/, int /*column*/, const std::string& /*text*/) {}
    virtual void HideEdit() {}
    virtual void RepaintRow(CVarGridRow* /*row*/) {}
    virtual void Repaint() {}
};

class CVarGridModel {
public:
    static constexpr int MinColumnWidth = 40;

    explicit CVarGridModel(std::uint32_t style = 0, IVarGridHost* host = nullptr);
    ~CVarGridModel();
    CVarGridModel(const CVarGridModel&) = delete;
    CVarGridModel& operator=(const CVarGridModel&) = delete;

    void SetHost(IVarGridHost* host) { m_host = host ? host : &m_noHost; }
    std::uint32_t Style() const { return m_style; }
    bool HasStyle(std::uint32_t bits) const { return (m_style & bits) != 0; }
    bool IsColumnEditable(int column) const { return column >= 0 && column < 3 && (m_style & (1u << column)); }
    bool HasEditableColumn() const { return (m_style & 0x7) != 0; }

    // Geometry, from the window: the client area without the scroll bar.
    void SetRowHeight(int height) { m_rowHeight = height > 0 ? height : 1; }
    int RowHeight() const { return m_rowHeight; }
    int HeaderHeight() const { return HasStyle(VGS_HEADER) ? m_rowHeight + 2 : 0; }
    void SetClientSize(int width, int height, int scrollBarWidth = 0);
    int ClientWidth() const { return m_clientWidth; }
    // Whole rows that fit below the header; at least 1.
    int Page() const;

    // Columns: the last one always takes the rest of the client width. A
    // column added before the client has a width gets its share of the
    // first width given.
    void AddColumn(const std::string& title, double fraction);
    int ColumnCount() const { return static_cast<int>(m_widths.size()); }
    int ColumnWidth(int column) const;
    int ColumnLeft(int column) const;
    const std::string& ColumnTitle(int column) const { return m_titles.at(static_cast<std::size_t>(column)); }

    // Rows. The grid owns what it is given.
    CVarGridRow* Root() { return &m_root; }
    CVarGridRow* AppendRow(VarGridRowPtr row, CVarGridRow* parent = nullptr);
    CVarGridRow* PrependRow(VarGridRowPtr row, CVarGridRow* parent = nullptr);
    CVarGridRow* InsertRowBefore(CVarGridRow* before, VarGridRowPtr row, CVarGridRow* parent = nullptr);
    void RemoveRow(CVarGridRow* row);
    void RemoveAllRows();
    int VisibleCount() const { return m_visibleCount; }
    int RowCount() const { return m_rowCount; }
    CVarGridRow* FirstRow() const { return m_root.firstChild; }

    // Rows whose ancestors are all expanded, in order.
    CVarGridRow* NextVisible(const CVarGridRow* row) const;
    CVarGridRow* PreviousVisible(const CVarGridRow* row) const;
    CVarGridRow* LastVisible() const;
    bool IsVisible(const CVarGridRow* row) const;
    // -1 for a row that is not visible.
    int VisibleIndex(const CVarGridRow* row) const;
    static int Depth(const CVarGridRow* row);

    // Scrolling: the top row and its index among the visible rows.
    CVarGridRow* TopRow() const { return m_top; }
    int TopIndex() const { return m_topIndex; }
    void SetTopIndex(int index);
    void OnVScroll(GridScroll code, int thumb = 0);
    void EnsureVisible(CVarGridRow* row);
    // The visible rows from the top row that fit in the client area.
    std::vector<CVarGridRow*> PageRows() const;
    // The row drawn at the position (0 for the top row); null when none.
    CVarGridRow* RowAtPosition(int position) const;
    GridRect CellRect(int position, int column) const;

    GridHit HitTest(GridPoint point) const;

    // The current cell.
    CVarGridRow* CurrentRow() const { return m_current; }
    int CurrentColumn() const { return m_currentColumn; }
    // Column -1 keeps the current column; a null row clears the current row.
    void SetCurrentCell(CVarGridRow* row, int column = -1);
    void MoveUp(int count);
    void MoveDown(int count);
    void Expand(CVarGridRow* node);
    void Collapse(CVarGridRow* node);

    // Input from the window.
    void LButtonDown(GridPoint point);
    void LButtonUp() { m_resizeColumn = -1; }
    // True while a border drag runs; the window repaints.
    bool MouseMove(GridPoint point);
    bool IsResizing() const { return m_resizeColumn >= 0; }
    // The mouse is over a header border (the sizing cursor shows).
    bool OverBorder() const { return m_overBorder; }
    void KeyDown(GridKey key);
    void DoubleClick() { m_host->OnRowActivated(m_current); }
    // The row under the point becomes current (when there is one).
    void ContextMenu(GridPoint point);
    void FocusGained(bool fromEdit);
    void FocusLost();

    // The in-place edit's side.
    bool IsEditOpen() const { return m_editOpen; }
    // Every change of the edit's text goes into the current cell.
    void EditTextChanged(const std::string& text);
    // The edit lost the focus to something else than its button.
    void EditFocusLost();
    void ButtonPressed();

    // 0 open, 1 accepted, 2 cancelled.
    int PopupResult() const { return m_popupResult; }
    void SetPopupResult(int result) { m_popupResult = result; }

private:
    CVarGridRow* Link(VarGridRowPtr row, CVarGridRow* parent, CVarGridRow* before);
    void Unlink(CVarGridRow* row);
    // Rows that become visible or hidden with the row, itself included.
    static int ShownSubtree(const CVarGridRow* row);
    static int Subtree(const CVarGridRow* row);
    static bool IsInside(const CVarGridRow* row, const CVarGridRow* ancestor);
    void KeepPageFull();
    void ClickRow(CVarGridRow* row, int column);
    void ActivateCurrent();
    void AppendEmptyRow();
    bool IsEmptyRow(const CVarGridRow* row) const;
    void NameRows(CVarGridRow* from, int number);
    int NearestEditableColumn(int column) const;
    void OpenEditOnCurrent();

    std::uint32_t m_style;
    IVarGridHost m_noHost;
    IVarGridHost* m_host;
    CVarGridRow m_root;
    int m_visibleCount = 0;
    int m_rowCount = 0;
    CVarGridRow* m_top = nullptr;
    int m_topIndex = 0;
    CVarGridRow* m_current = nullptr;
    int m_currentColumn = 0;
    std::vector<int> m_widths;
    std::vector<std::string> m_titles;
    std::vector<double> m_pendingFractions;
    int m_rowHeight = 16;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    int m_scrollBarWidth = 0;
    int m_popupResult = 0;
    bool m_editOpen = false;
    bool m_editChanged = false;
    bool m_overBorder = false;
    int m_resizeColumn = -1;
    int m_resizeStartX = 0;
    int m_resizeStartWidth = 0;
};

}  // namespace debugger
