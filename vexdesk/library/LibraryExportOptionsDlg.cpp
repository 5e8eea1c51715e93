/*
 * Asks for the options of a PostScript export. A function describes the controls as a dialog
 * template, which the constructor hands to the base class. DoDataExchange then carries m_options
 * into the controls or back, as the exchange object directs, and checks the scale only on the way
 * back. The mode and the flags are stored before that check, so they are already taken over when a
 * scale is refused.
 */
#include "vexdesk/library/LibraryExportOptionsDlg.h"

#include "utils/MessageSink.h"
#include "utils/StringUtils.h"

#include <charconv>
#include <string>

namespace vexdesk {

namespace {

constexpr int kExportHelpTopic = 1112;

platform::DialogTemplate ExportOptionsTemplate()
{
    using platform::ControlKind;
    using D = CLibraryExportOptionsDlg;
    platform::DialogTemplate dialog;
    dialog.id = D::IDD;
    dialog.caption = "Export to PostScript";
    dialog.useCoordinates = true;
    dialog.width = 220;
    dialog.height = 118;
    dialog.items = {
        {-1, ControlKind::GroupBox, "Export", 7, 7, 100, 56},
        {D::CurrentSymbolRadio, ControlKind::RadioButton, "&Current symbol", 14, 19, 90, 10, true},
        {D::WholeLibraryRadio, ControlKind::RadioButton, "&Whole library", 14, 33, 90, 10},
        {D::MultipleFilesRadio, ControlKind::RadioButton, "&Multiple files", 14, 47, 90, 10},
        {D::NameCheck, ControlKind::CheckBox, "&Name", 116, 10, 97, 10, true},
        {D::PinNamesCheck, ControlKind::CheckBox, "&Pin names", 116, 24, 97, 10},
        {D::BoundingBoxCheck, ControlKind::CheckBox, "&Bounding box", 116, 38, 97, 10},
        {D::GridCheck, ControlKind::CheckBox, "&Grid", 116, 52, 97, 10},
        {-1, ControlKind::Label, "Scale", 7, 74, 30, 8, true},
        {D::ScaleEdit, ControlKind::Edit, "", 40, 72, 40, 12},
        {-1, ControlKind::Label, "%", 84, 74, 12, 8},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 55, 96, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 109, 96, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 163, 96, 50, 14},
    };
    return dialog;
}

// The options are ints while the check box works on a bool: a nonzero value shows as checked, and
// the value ends as 0 or 1.
void DDX_ExportFlag(platform::CDataExchange& dx, int id, int& value)
{
    bool checked = value != 0;
    platform::DDX_Check(dx, id, checked);
    value = checked ? 1 : 0;
}

}  // namespace

CLibraryExportOptionsDlg::CLibraryExportOptionsDlg(QWidget* parent) : CCSDialog(ExportOptionsTemplate(), parent) {}

void CLibraryExportOptionsDlg::DoDataExchange(platform::CDataExchange& dx)
{
    using Options = library::SymbolExportOptions;
    // Indexed by mode, so the ids must stand in the order of the option values from CurrentSymbol
    // to MultipleFiles.
    const int radios[] = {CurrentSymbolRadio, WholeLibraryRadio, MultipleFilesRadio};
    if (dx.IsSaving()) {
        for (int mode = Options::CurrentSymbol; mode <= Options::MultipleFiles; ++mode) {
            bool checked = false;
            platform::DDX_Check(dx, radios[mode], checked);
            if (checked)
                m_options.mode = mode;
        }
    } else {
        // The stored mode passes through LimitExportOptions before it serves as an index, as the
        // array has just three entries.
        bool checked = true;
        platform::DDX_Check(dx, radios[library::LimitExportOptions(m_options).mode], checked);
    }
    DDX_ExportFlag(dx, NameCheck, m_options.name);
    DDX_ExportFlag(dx, PinNamesCheck, m_options.pinNames);
    DDX_ExportFlag(dx, BoundingBoxCheck, m_options.boundingBox);
    DDX_ExportFlag(dx, GridCheck, m_options.grid);
    // A scale of 0 would divide by zero; a huge one makes every coordinate
    // overflow the page.
    std::string text = std::to_string(m_options.scale);
    platform::DDX_Text(dx, ScaleEdit, text);
    if (!dx.IsSaving() || !dx.LastControl())
        return;
    const std::string trimmed = utils::Trim(text, " \t");
    int scale = 0;
    // from_chars skips no leading blanks, hence the trimming, and stops at the first character
    // that does not fit, so it must have reached the end of the text. " 150 " gives 150, "150%"
    // and "12.5" are refused, and a number too large for an int comes back as an error.
    const auto parsed = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), scale);
    if (trimmed.empty() || parsed.ec != std::errc() || parsed.ptr != trimmed.data() + trimmed.size() ||
        scale < library::MinExportScale || scale > library::MaxExportScale) {
        // The text spells out the limits, so it has to change together with MinExportScale and
        // MaxExportScale.
        utils::ShowMessage("Please enter a scale between 1 and 1000 %.", utils::MessageStyle::IconWarning);
        dx.Fail();
    }
    m_options.scale = scale;
}

void CLibraryExportOptionsDlg::OnHelp()
{
    ShowHelpContext(kExportHelpTopic);
}

}  // namespace vexdesk
