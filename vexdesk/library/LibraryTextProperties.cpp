/*
 * Edits a text and its rotation rule, kept in m_text and m_rotation. One exchange method serves
 * both directions: loading sets the two radio buttons from the rule, and saving derives the rule
 * from one of them.
 */
#include "vexdesk/library/LibraryTextProperties.h"

#include "vexdesk/library/LibraryPropertiesDlg.h"
#include "vexdesk/library/core/SymbolFields.h"

namespace vexdesk {

namespace {

platform::DialogTemplate TextPropertiesTemplate()
{
    using platform::ControlKind;
    using D = CLibraryTextProperties;
    platform::DialogTemplate dialog;
    dialog.id = D::IDD;
    dialog.caption = "Text Properties";
    dialog.useCoordinates = true;
    dialog.width = 250;
    dialog.height = 96;
    dialog.items = {
        {-1, ControlKind::Label, "&Text", 7, 9, 30, 8},
        {D::TextEdit, ControlKind::Edit, "", 40, 7, 203, 12},
        {-1, ControlKind::GroupBox, "Text during symbol rotation:", 7, 25, 236, 46},
        {D::RotatesRadio, ControlKind::RadioButton, "Text &rotates with the symbol", 15, 37, 220, 10, true},
        {D::KeepsRadio, ControlKind::RadioButton, "Text &keeps its orientation", 15, 53, 220, 10},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 85, 76, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 139, 76, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 193, 76, 50, 14},
    };
    return dialog;
}

}  // namespace

CLibraryTextProperties::CLibraryTextProperties(QWidget* parent) : CCSDialog(TextPropertiesTemplate(), parent) {}

void CLibraryTextProperties::DoDataExchange(platform::CDataExchange& dx)
{
    // The text turns a '"' into "'" itself.
    DDX_SymbolField(dx, TextEdit, m_text, "text", library::BanControls);
    // Only 1 means that the orientation is kept; another value, say 2, shows as rotating and is
    // saved as 0.
    bool keeps = m_rotation == 1;
    bool rotates = !keeps;
    if (dx.IsSaving()) {
        // Reading one button is enough, since the two exclude each other.
        platform::DDX_Check(dx, KeepsRadio, keeps);
        m_rotation = keeps ? 1 : 0;
    } else {
        // Both buttons are set, so that exactly one is checked when the dialog appears.
        platform::DDX_Check(dx, RotatesRadio, rotates);
        platform::DDX_Check(dx, KeepsRadio, keeps);
    }
}

}  // namespace vexdesk
