#pragma once

#include "vexdesk/library/core/SymbolFields.h"
#include "vexdesk/ui/CSDialog.h"

#include <string>

namespace diagram {
class CDSymbolPin;
}

namespace vexdesk {

class CTreeListCtrl;

// "Pin Properties": a pin's name and its single domain or its domains per
// component. The pin is the caller's copy; OK changes it, Cancel leaves it.
class CLibraryPinDlg : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 336;
    static constexpr int NameEdit = 1117;
    static constexpr int SingleRadio = 1228;
    static constexpr int MultiRadio = 1229;
    static constexpr int DomainLabel = 1378;
    static constexpr int DomainCombo = 1148;
    static constexpr int DomainList = 1188;
    // Under which the list keeps its column widths.
    static constexpr const char* ListLayoutKey = "Layout\\HeaderTabs\\SymbolLibraryPinDlg";

    explicit CLibraryPinDlg(diagram::CDSymbolPin* pin, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void DoDataExchange(platform::CDataExchange& dx) override;
    void OnOK() override;

    CTreeListCtrl* List() const { return m_list; }
    bool IsSingle() const;

    std::string m_name;
    std::string m_domain;
    diagram::CDSymbolPin* m_pin;

private:
    void ShowDomainControls();
    // The rows of the list from the first to the last.
    std::vector<library::PinDomainRow> ListRows() const;

    CTreeListCtrl* m_list = nullptr;
    library::PinDialogData m_taken;
};

}  // namespace vexdesk
