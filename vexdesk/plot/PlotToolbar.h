#pragma once

#include <QPointer>

#include <string>
#include <utility>
#include <vector>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/PlotViewBase.h"
#include "vexdesk/ui/FlatToolBar.h"

class QComboBox;
class QLineEdit;
class QToolButton;

namespace vexdesk {

class CPlotView;

namespace plotcmd {
inline constexpr int CurveList = 6152;
inline constexpr int MarkEdit = 6148;
inline constexpr int MarkSpin = 6149;
}  // namespace plotcmd

// The main frame's bar for plot windows: besides its buttons a list of the
// curves of the bound plot window, in which the user picks the active
// curve, and a field with up and down buttons for the point-mark occurrence.
class CPlotToolbar : public ui::CFlatToolBar {
    Q_OBJECT
public:
    explicit CPlotToolbar(const QString& title, QWidget* parent = nullptr);

    // Once the buttons are in: the controls take the places of 6152 and 6148.
    void CreateControls();
    // Null unbinds and empties and disables the controls.
    void SetView(CPlotView* view);
    CPlotView* View() const { return m_view; }
    void FillCurveList(const std::vector<std::pair<std::string, gdc::ColorRef>>& curves);
    void SelectCurve(int index);
    // 0 empties and disables the field; the view does not hear of it.
    void SetMarkOccurrence(int n);

    QComboBox* CurveList() const { return m_curveList; }
    QLineEdit* MarkEdit() const { return m_markEdit; }
    // The number a mark field's text gives: at least 1, 1 for no number.
    static int MarkOccurrenceOf(const std::string& text);

private:
    void OnCurveSelected(int index);
    void OnMarkTextChanged();
    void StepMark(int delta);
    void EnableMark(bool enable);

    bool m_updating = false;
    QPointer<CPlotView> m_view;
    QComboBox* m_curveList = nullptr;
    QLineEdit* m_markEdit = nullptr;
    QToolButton* m_markUp = nullptr;
    QToolButton* m_markDown = nullptr;
    QWidget* m_markField = nullptr;
};

}  // namespace vexdesk
