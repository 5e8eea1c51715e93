#pragma once

#include "vexdesk/ui/CSDialog.h"

#include <string>
#include <string_view>

namespace vexdesk {

// Text exchange of a field of the library dialogs; saving a text that the
// library file could not keep as typed (library::FieldRefusal) shows why and
// keeps the dialog open on the control.
void DDX_SymbolField(platform::CDataExchange& dx, int id, std::string& value, std::string_view field, unsigned bans);

// "Symbol Properties": the texts of the current symbol. The caller fills the
// five values (UTF-8) and reads them back after OK.
class CLibraryPropertiesDlg : public CCSDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 337;
    static constexpr int SymbolEdit = 1117;
    static constexpr int ShortcutEdit = 1136;
    static constexpr int TypeEdit = 1148;
    static constexpr int DescriptionEdit = 1091;
    static constexpr int DimensionEdit = 1092;

    explicit CLibraryPropertiesDlg(QWidget* parent = nullptr);
    void DoDataExchange(platform::CDataExchange& dx) override;

    std::string m_symbolName;
    std::string m_type;
    std::string m_shortcut;
    std::string m_description;
    std::string m_dimension;
};

}  // namespace vexdesk
