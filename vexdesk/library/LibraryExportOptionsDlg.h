#pragma once

#include "vexdesk/library/core/LibraryExport.h"
#include "vexdesk/ui/CSDialog.h"

namespace vexdesk {

// The options of the PostScript export, asked after the file: what is
// exported (the current symbol, the whole library or a file per symbol),
// what is written beside the symbols, and the scale in percent.
class CLibraryExportOptionsDlg : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 335;
    static constexpr int CurrentSymbolRadio = 1228;
    static constexpr int WholeLibraryRadio = 1229;
    static constexpr int MultipleFilesRadio = 1230;
    static constexpr int NameCheck = 1222;
    static constexpr int PinNamesCheck = 1217;
    static constexpr int BoundingBoxCheck = 1015;
    static constexpr int GridCheck = 1174;
    static constexpr int ScaleEdit = 1135;

    explicit CLibraryExportOptionsDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnHelp() override;

    library::SymbolExportOptions m_options;
};

}  // namespace vexdesk
