#pragma once

// The owner-drawn list of dialogs: CTreeListModel shown in a scroll area.
// Every rule lives in the model; this class paints the rows of the update
// region, turns input into model calls and the model's notifications into
// direct signals.

#include "vexdesk/ui/InPlaceEdit.h"
#include "vexdesk/ui/MultiLineToolTip.h"
#include "vexdesk/ui/TreeListModel.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QPointer>

#include <functional>
#include <memory>
#include <string>

class QEventLoop;

namespace vexdesk {

class CTreeListCtrl : public QAbstractScrollArea, private ITreeListHost, private ITreeListEditOwner {
    Q_OBJECT
public:
    explicit CTreeListCtrl(QWidget* parent = nullptr, std::uint32_t style = 0);
    ~CTreeListCtrl() override;

    // Takes the place (geometry or layout slot, tab order, control id) of the
    // placeholder, which is deleted. Keys with a "\" store the column widths.
    void CreateFromPlaceholder(QWidget* placeholder, std::uint32_t style, const std::string& key);
    // A pop-up list over the screen rectangle, owned by owner.
    void CreatePopup(const QRect& rect, QWidget* owner, std::uint32_t style);
    // Runs a local event loop until the pop-up result is set; returns it.
    int RunPopup();

    CTreeListModel& Model() { return m_model; }
    const CTreeListModel& Model() const { return m_model; }
    int ControlId() const { return m_id; }
    void SetCellButtonCaption(const std::string& caption) { m_buttonCaption = caption; }
    using EditorFactory = std::function<CTreeListEdit*(CTreeListCtrl& control)>;
    void SetEditorFactory(EditorFactory factory) { m_factory = std::move(factory); }
    virtual QColor GetBackgroundColor() const;

    // The operations dialogs call, forwarded to the model.
    // How far a header's text keeps from either edge of its column.
    static constexpr int HeaderTextInset = 4;
    void AddColumn(const std::string& title, int width) { m_model.AddColumn(title, width); }
    void AddColumnRelative(const std::string& title, double fraction);
    int GetColumnWidth(int column) const { return m_model.GetColumnWidth(column); }
    CTreeListItem* GetRootItem() { return m_model.GetRootItem(); }
    CTreeListItem* GetSelectedItem() const { return m_model.GetSelectedItem(); }
    int GetVisibleCount() const { return m_model.GetVisibleCount(); }
    int GetItemCount() const { return m_model.GetItemCount(); }
    int GetRowHeight() const { return m_model.GetRowHeight(); }
    int GetPopupResult() const { return m_model.GetPopupResult(); }
    CTreeListItem* AppendItem(TreeListItemPtr item, CTreeListItem* parent = nullptr)
    {
        return m_model.AppendItem(std::move(item), parent);
    }
    CTreeListItem* InsertItemBefore(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent = nullptr)
    {
        return m_model.InsertItemBefore(sibling, std::move(item), parent);
    }
    CTreeListItem* InsertItemAfter(CTreeListItem* sibling, TreeListItemPtr item, CTreeListItem* parent = nullptr)
    {
        return m_model.InsertItemAfter(sibling, std::move(item), parent);
    }
    TreeListItemPtr RemoveItem(CTreeListItem* item, bool free) { return m_model.RemoveItem(item, free); }
    void DeleteAllItems() { m_model.DeleteAllItems(); }
    void SelectItem(CTreeListItem* item, int column, bool edit, bool notify)
    {
        m_model.SelectItem(item, column, edit, notify);
    }
    void Expand(CTreeListItem* item) { m_model.Expand(item); }
    void Collapse(CTreeListItem* item) { m_model.Collapse(item); }
    void RevealItem(CTreeListItem* item) { m_model.RevealItem(item); }
    void EnsureVisible(CTreeListItem* item) { m_model.EnsureVisible(item); }
    void RedrawItem(CTreeListItem* item) { RedrawRow(item); }
    void InsertNewRow() { m_model.InsertNewRow(); }
    void DeleteSelectedRow() { m_model.DeleteSelectedRow(); }
    void AppendRowIfLastFilled() { m_model.AppendRowIfLastFilled(); }

    CTreeListEdit* Editor() const { return m_editor; }
    // Windows that may take the focus without ending an in-place edit (a
    // helper that writes into the cell being edited, the button opening it).
    void AddKeepEditWindow(QWidget* window);

    // For the test hook (platform/TestHook.h), which knows them by name. Rows
    // count from 0 down the shown rows.
    // The shown rows as a JSON array of {"texts", "depth", "kind",
    // "selected"[, "checked"][, "image"]}.
    Q_INVOKABLE QString HookRows() const;
    // The cell gets the text as the in-place editor gives it (when the column
    // is editable), else directly; the parent hears of the change.
    Q_INVOKABLE bool HookSetCell(int row, int column, const QString& text);
    // Selects the row and takes the keyboard, as a click on it does.
    Q_INVOKABLE bool HookSelectRow(int row);
    CInPlaceButton* CellButton() const { return m_button; }
    CMyTooltip* ToolTip() const { return m_tip.get(); }

signals:
    void endEdit(CTreeListItem* row, int column);
    void cellChanged(int id, CTreeListItem* row);
    void checkChanged(CTreeListItem* row, int column);
    void buttonClick(CTreeListItem* row, int column);
    void doubleClicked(int id, CTreeListItem* selected);
    void selChange(int id, CTreeListItem* row);
    void contextMenuRequested(int id, QPoint screenPoint);
    void focusGained(int id);
    // The editor's text was stored into the cell.
    void inplaceCommit(int id);
    // Up/Down in the editor: set *used to keep the selection where it is.
    void inplaceKeyUp(int id, bool* used);
    void inplaceKeyDown(int id, bool* used);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // ITreeListHost
    void OnEndEdit(CTreeListItem* row, int column) override { emit endEdit(row, column); }
    void OnCellChanged(CTreeListItem* row) override { emit cellChanged(m_id, row); }
    void OnCheckChanged(CTreeListItem* row, int column) override { emit checkChanged(row, column); }
    void OnButtonClick(CTreeListItem* row, int column) override { emit buttonClick(row, column); }
    void OnSelChange(CTreeListItem* row) override { emit selChange(m_id, row); }
    void OnEditorCommit() override { emit inplaceCommit(m_id); }
    bool OnEditorKeyUp() override;
    bool OnEditorKeyDown() override;
    void OpenEditor(CTreeListItem* row, int column, const std::string& text, bool focus) override;
    void CloseEditor() override;
    std::string EditorText() const override;
    void Repaint() override;
    void ScrollInfoChanged(const TreeListScrollState& state) override;
    void RedrawRow(CTreeListItem* row) override;

    // ITreeListEditOwner
    int EditorMaxWidth() const override;
    bool EditorIsFixedSize() const override { return m_model.HasStyle(TLS_FIXEDEDITOR); }
    void EditorResized(const TlRect& rect) override;
    void EditorCommit(const std::string& text, bool ready) override;
    bool EditorNavigate(EditorKey key) override;
    void EditorDone() override;

    void Setup(std::uint32_t style);
    void UpdateClientSize();
    QFont TextFont() const;
    void OnFocusChanged(QWidget* old, QWidget* now);
    void OnScrollAction(int action);
    void OnTipTimer();
    void HideTip();
    void StopTipTimer();
    void CheckPopupDone();
    TlPoint ClientPoint(const QPointF& global) const;
    void DrawHeader(QPainter& painter);
    void DrawRow(QPainter& painter, CTreeListItem* item, int position, bool hasFocus);
    void DrawCellText(QPainter& painter, const std::string& text, const TlRect& rect, int position, bool bold);

    CTreeListModel m_model;
    int m_id = 0;
    std::string m_layoutKey;
    std::string m_buttonCaption;
    EditorFactory m_factory;
    QPointer<CTreeListEdit> m_editor;
    QPointer<CInPlaceButton> m_button;
    std::unique_ptr<CMyTooltip> m_tip;
    int m_tipTimer = 0;
    TlPoint m_lastMouse{-1, -1};
    bool m_closingEditor = false;
    QEventLoop* m_popupLoop = nullptr;
    std::vector<QPointer<QWidget>> m_keepEditWindows;
};

}  // namespace vexdesk
