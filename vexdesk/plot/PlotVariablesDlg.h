#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "vexdesk/plot/core/PlotViewState.h"

class QComboBox;

namespace vexdesk {

class CTreeListCtrl;
class CTreeListItem;

inline constexpr unsigned NoTablesText = 3081;

// "Plot - Select Plot to Import": one plot of a listing (this one's or
// another's, read here) and its X variable.
class CPlotSelectImportDlg : public platform::CDialog {
    Q_OBJECT
public:
    // The guide's page of the dialog.
    void OnHelp() override;
    enum : int { PlotList = 1219, VariableList = 1393 };
    CPlotSelectImportDlg(CPlots* plots, std::string currentPath, std::string importPath, QWidget* parent = nullptr);
    ~CPlotSelectImportDlg() override;

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    CTreeListCtrl* Plots() const noexcept { return m_plotList; }
    CTreeListCtrl* Variables() const noexcept { return m_variableList; }
    // Lists the variables of the plot of the selected row.
    void ShowPlot(int index);

    // After OK: the reference the caller owns, and the X variable's index.
    std::unique_ptr<ImportedPlotRef> result;
    int independentIndex = -1;

private:
    bool OtherFile() const;

    CPlots* m_plots;
    // The plots read from another file.
    PlotsPtr m_read;
    std::string m_currentPath;
    std::string m_importPath;
    CTreeListCtrl* m_plotList = nullptr;
    CTreeListCtrl* m_variableList = nullptr;
};

// "Plot - Select Variables": for each plot its X variable and its curves,
// also among the plots imported into it, and further plots to import.
class CPlotSelectvarsDlg : public platform::CDialog {
    Q_OBJECT
public:
    // The guide's page of the dialog.
    void OnHelp() override;
    enum : int { TableCombo = 1218, IndependentCombo = 1182, VariableList = 1070, ImportButton = 1180 };
    enum : int { IndependentCommand = 6180, DependentCommand = 6179, RemovePlotCommand = 6181 };
    CPlotSelectvarsDlg(CPlots* plots, std::string path, std::vector<std::unique_ptr<PlotViewState>>* states,
                       QWidget* parent = nullptr);
    ~CPlotSelectvarsDlg() override;

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    CTreeListCtrl* List() const noexcept { return m_list; }
    // The lists of plot selectedPlot again.
    void FillLists();
    void OnIndependentChanged();
    void OnRowChecked(CTreeListItem* row);
    // The commands of a row's context menu; false when the row has none.
    bool OnRowCommand(CTreeListItem* row, int command);
    // Adds the plot chosen in the import dialog to plot selectedPlot.
    void Import(std::unique_ptr<ImportedPlotRef> entry, int independent);

    // Per plot: the X variables (group-local) and the curves (global).
    std::vector<std::vector<unsigned>> independents;
    std::vector<std::vector<unsigned>> dependents;
    int selectedPlot = -1;
    int selectedIndependent = -1;

protected:
    void OnButton(int id) override;

private:
    void OnImport();
    void ShowContextMenu(const QPoint& screenPoint);
    // Group (0 the plot, j+1 imported plot j) and local index of a row.
    bool Split(const CTreeListItem* row, int& group, int& local) const;
    void MarkIndependents();

    CPlots* m_plots;
    std::string m_path;
    std::vector<std::unique_ptr<PlotViewState>>* m_states;
    CTreeListCtrl* m_list = nullptr;
};

}  // namespace vexdesk
