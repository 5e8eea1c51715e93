/*
 * Lets the user edit five texts of a symbol and refuses those the library could not keep.
 * DoDataExchange passes each field through DDX_SymbolField, which moves the text and, on saving
 * only, tests it against the bans given for that field. The dialog knows nothing of the symbol
 * itself: its members carry the texts in and out.
 */
#include "vexdesk/library/LibraryPropertiesDlg.h"

#include "utils/MessageSink.h"
#include "vexdesk/library/core/SymbolFields.h"

namespace vexdesk {

namespace {

platform::DialogTemplate SymbolPropertiesTemplate()
{
    using platform::ControlKind;
    using D = CLibraryPropertiesDlg;
    platform::DialogTemplate dialog;
    dialog.id = D::IDD;
    dialog.caption = "Symbol Properties";
    dialog.useCoordinates = true;
    dialog.width = 250;
    dialog.height = 112;
    dialog.items = {
        {-1, ControlKind::Label, "&Symbol", 7, 9, 50, 8},
        {D::SymbolEdit, ControlKind::Edit, "", 60, 7, 183, 12},
        {-1, ControlKind::Label, "&Shortcut", 7, 25, 50, 8},
        {D::ShortcutEdit, ControlKind::Edit, "", 60, 23, 183, 12},
        {-1, ControlKind::Label, "&Type", 7, 41, 50, 8},
        {D::TypeEdit, ControlKind::Edit, "", 60, 39, 183, 12},
        {-1, ControlKind::Label, "&Description", 7, 57, 50, 8},
        {D::DescriptionEdit, ControlKind::Edit, "", 60, 55, 183, 12},
        {-1, ControlKind::Label, "Dimension", 7, 73, 50, 8},
        {D::DimensionEdit, ControlKind::Edit, "", 60, 71, 183, 12},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 85, 92, 50, 14},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 139, 92, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 193, 92, 50, 14},
    };
    return dialog;
}

}  // namespace

// An empty refusal means the text is accepted. The value has already been overwritten when a text
// is refused, so callers should read it only after the dialog ended with OK.
void DDX_SymbolField(platform::CDataExchange& dx, int id, std::string& value, std::string_view field, unsigned bans)
{
    platform::DDX_Text(dx, id, value);
    if (!dx.IsSaving() || !dx.LastControl())
        return;
    const std::string refusal = library::FieldRefusal(value, field, bans);
    if (refusal.empty())
        return;
    utils::ShowMessage(refusal, utils::MessageStyle::IconWarning);
    dx.Fail();
}

CLibraryPropertiesDlg::CLibraryPropertiesDlg(QWidget* parent) : CCSDialog(SymbolPropertiesTemplate(), parent) {}

void CLibraryPropertiesDlg::DoDataExchange(platform::CDataExchange& dx)
{
    using library::BanQuote;
    // The order of these calls is the order of checking: with a bad symbol name and a bad type,
    // the name is reported first. A quote is refused in the first three fields but not in the last
    // two.
    DDX_SymbolField(dx, SymbolEdit, m_symbolName, "symbol name", BanQuote);
    DDX_SymbolField(dx, ShortcutEdit, m_shortcut, "shortcut", BanQuote);
    DDX_SymbolField(dx, TypeEdit, m_type, "type", BanQuote);
    // The symbol turns a '"' of these two into "'".
    DDX_SymbolField(dx, DescriptionEdit, m_description, "description", library::BanControls);
    DDX_SymbolField(dx, DimensionEdit, m_dimension, "dimension", library::BanControls);
}

}  // namespace vexdesk
