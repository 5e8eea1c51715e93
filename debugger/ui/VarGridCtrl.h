#pragma once

// The debugger's owner-drawn grid: CVarGridModel shown in a scroll area.
// Every rule lives in the model; this class paints the rows on the page,
// turns input into model calls and the model's notifications into direct
// signals with the grid's message arguments.

#include "debugger/core/VarGridModel.h"
#include "vexdesk/ui/InPlaceEdit.h"
#include "vexdesk/ui/MultiLineToolTip.h"

#include <QAbstractScrollArea>
#include <QMetaType>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace debugger {

class CVarGridCtrl : public QAbstractScrollArea, private IVarGridHost, private vexdesk::IInPlaceOwner {
    Q_OBJECT
public:
    // The model is the caller's and outlives the control; null makes one of
    // the style's own.
    CVarGridCtrl(int controlId, std::uint32_t style, CVarGridModel* model = nullptr, QWidget* parent = nullptr);
    ~CVarGridCtrl() override;

    CVarGridModel& Model() { return *m_model; }
    int ControlId() const { return m_id; }
    // Appends a column whose width is the fraction of the client width.
    void AddColumn(const std::string& title, double fraction);
    void SetButtonCaption(const std::string& caption) { m_buttonCaption = caption; }
    // The rows or the columns changed from outside: scroll range and paint.
    void Refresh();
    // The edit over the current cell while one is open.
    QLineEdit* Edit() const { return m_edit; }
    // The rectangles of the cells painted last, with a mark for cut texts.
    struct PaintedCell {
        QRect rect;
        std::string text;
        bool cut = false;
    };
    const std::vector<PaintedCell>& PaintedCells() const { return m_cells; }
    // Shows the tip of the cut cell under the point, as the resting mouse does.
    bool ShowTipAt(const QPoint& point);
    bool IsTipShown() const { return m_tip && m_tip->isVisible(); }

signals:
    void editEnded(debugger::CVarGridRow* row, int column);
    void cellStored(debugger::CVarGridRow* row, int column);
    void checkToggled(debugger::CVarGridRow* row, int column);
    void buttonPressed(debugger::CVarGridRow* row, int column);
    void rowActivated(int controlId, debugger::CVarGridRow* row);
    void currentRowChanged(int controlId, debugger::CVarGridRow* row);
    void contextMenuRequested(int controlId, const QPoint& screenPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // IVarGridHost
    void OnEditEnded(CVarGridRow* row, int column) override { emit editEnded(row, column); }
    void OnCellStored(CVarGridRow* row, int column) override { emit cellStored(row, column); }
    void OnCheckToggled(CVarGridRow* row, int column) override { emit checkToggled(row, column); }
    void OnButtonPressed(CVarGridRow* row, int column) override { emit buttonPressed(row, column); }
    void OnRowActivated(CVarGridRow* row) override { emit rowActivated(m_id, row); }
    void OnCurrentRowChanged(CVarGridRow* row) override { emit currentRowChanged(m_id, row); }
    void OpenEdit(CVarGridRow* row, int column, const std::string& text) override;
    void HideEdit() override;
    void RepaintRow(CVarGridRow* row) override;
    void Repaint() override;
    // IInPlaceOwner
    int EditorMaxWidth() const override;
    bool EditorIsFixedSize() const override { return m_model->HasStyle(VGS_KEEPEDITSIZE); }
    void EditorResized(const vexdesk::TlRect& rect) override;

    void SyncGeometry();
    void UpdateScrollBar();
    GridPoint ToModel(const QPoint& point) const { return {point.x(), point.y()}; }
    void HideTip();
    void OnTipTimer();

    int m_id;
    std::unique_ptr<CVarGridModel> m_ownModel;
    CVarGridModel* m_model;
    QPointer<vexdesk::CInPlaceEdit> m_edit;
    QPointer<vexdesk::CInPlaceButton> m_button;
    std::string m_buttonCaption;
    std::unique_ptr<vexdesk::CMyTooltip> m_tip;
    QTimer m_tipTimer;
    QPoint m_lastMouse{-1, -1};
    std::vector<PaintedCell> m_cells;
    bool m_syncingScroll = false;
    bool m_focusFromEdit = false;
    bool m_sized = false;
};

}  // namespace debugger

Q_DECLARE_METATYPE(debugger::CVarGridRow*)
