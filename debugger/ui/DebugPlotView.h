#pragma once

// The debugger's plot window: the primaries against time, drawn from the
// copy of the samples that each refresh takes under the lock, never from
// the series the worker appends to.

#include "debugger/core/DebugPages.h"

#include <QWidget>

#include <string>
#include <vector>

namespace debugger {

inline constexpr int IDC_PLOT = 100;
// Commands of the plot window.
inline constexpr int ID_PLOT_COMMON_Y = 200;
inline constexpr int ID_PLOT_MULTIPLE_Y = 204;
inline constexpr int ID_PLOT_FULL_VIEW = 207;

class CDebugPlotView : public QWidget {
    Q_OBJECT
public:
    // The data and the names are the caller's and outlive the view.
    CDebugPlotView(const PlotData& data, QWidget* parent = nullptr);

    // Number 0 is the time; the primaries follow in page order.
    void SetVariableNames(std::vector<std::string> names);
    const std::vector<std::string>& VariableNames() const { return m_names; }
    // The numbers drawn against time, ascending.
    std::vector<int>& Shown() { return m_shown; }
    bool CommonY() const { return m_commonY; }
    bool MultipleY() const { return m_multipleY; }
    void OnCommand(int id);
    // The data changed: the view takes it up again at its next drawing.
    void UpdatePlotView();
    // The message drawn in place of the plot; empty when the plot is drawn.
    std::string Message() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int Check() const;

    const PlotData& m_data;
    std::vector<std::string> m_names;
    std::vector<int> m_shown{1};
    bool m_commonY = false;
    bool m_multipleY = false;
};

}  // namespace debugger
