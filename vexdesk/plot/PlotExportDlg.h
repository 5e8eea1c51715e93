#pragma once

#include <string>

#include "platform/Dialog.h"

// The small dialogs of the plot window's printing and export.

namespace vexdesk {

inline constexpr unsigned MarginOrderText = 3076;

// "Plot - Print Scaling": the margins of a printed plot in per cent of the
// page, each 0..100, left below right and top below bottom.
class CPlotPrintscalingDlg : public platform::CDialog {
    Q_OBJECT
public:
    // The guide's page of the dialog.
    void OnHelp() override;
    enum : int { LeftEdit = 1115, TopEdit = 1145, RightEdit = 1132, BottomEdit = 1082 };
    explicit CPlotPrintscalingDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;

    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// "Plot - Export to PostScript": the file, its size in millimetres and
// whether the title and the curves' descriptions are drawn.
class CPlotExportDlg : public platform::CDialog {
    Q_OBJECT
public:
    // The guide's page of the dialog.
    void OnHelp() override;
    enum : int {
        FileEdit = 1098,
        BrowseButton = 1025,
        TitleCheck = 1144,
        DescriptionCheck = 1071,
        WidthEdit = 1151,
        HeightEdit = 1104,
        SettingsButton = 1247,
    };
    explicit CPlotExportDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;

    std::string fileName;
    double height = 0;
    double width = 0;
    bool drawTitle = false;
    bool drawDescription = false;

protected:
    void OnButton(int id) override;
};

}  // namespace vexdesk
