#pragma once

#include <QDialog>

#include <string>

#include "platform/gdc/GdcTypes.h"
#include "vexdesk/plot/core/PlotAxis.h"

namespace vexdesk {

inline constexpr int IDD_PLOT_CURSOR = 355;

// The values at the plot cursor: the X variable and the curve, each with its
// value in the axis's units, the curve's colour beside its name.
class CPlotCursorDlg : public QDialog {
    Q_OBJECT
public:
    explicit CPlotCursorDlg(QWidget* parent = nullptr);

    void SetValues(const std::string& xName, const TickValue& x, const std::string& yName, const TickValue& y,
                   gdc::ColorRef colour);
    void ClearValues();
    // No values: the pointer is not over a shown point of a curve.
    void ShowNotOnCurve();
    bool NotOnCurve() const { return m_notOnCurve; }
    bool HasValues() const { return m_hasValues; }
    // "name = value" of row 1 (X) or 2 (the curve); empty without values.
    std::string RowText(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_hasValues = false;
    bool m_notOnCurve = false;
    std::string m_names[2];
    TickValue m_values[2];
    gdc::ColorRef m_colour = 0;
};

}  // namespace vexdesk
