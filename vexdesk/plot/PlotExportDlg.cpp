/*
 * Implements two dialogs that move numbers, texts and check marks between controls and public
 * members, and refuse input out of range. The Exchange helpers serve both directions: on loading
 * they only fill the control, on saving they also check, show a message and fail the exchange.
 * Each DoDataExchange calls them field by field; the print scaling dialog then compares the
 * margins with each other. The opener sets the members before running a dialog and reads them
 * after an OK.
 */
#include "vexdesk/plot/PlotExportDlg.h"

#include "utils/MessageSink.h"
#include "utils/StringUtils.h"
#include "vexdesk/plot/PlotServices.h"
#include "vexdesk/ui/DialogHelpers.h"

#include <QLineEdit>

#include <charconv>
#include <cmath>
#include <mutex>

namespace vexdesk {

namespace {

using platform::ControlKind;

// Called by the print scaling dialog alone, whose margin message is the one text loaded by id
// here.
void RegisterPlotExportDlgStrings()
{
    static const utils::StringTableEntry kStrings[] = {
        {MarginOrderText, "Left margin must be smaller than the right one"},
    };
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kStrings); });
}

// An integer within the range, else the framework's message and a failed
// exchange.
void ExchangePercent(platform::CDataExchange& dx, int id, int& value)
{
    // Checked on saving only, so a stored value outside 0 to 100 is still shown and can be
    // corrected.
    platform::DDX_Text(dx, id, value);
    if (dx.IsSaving() && (value < 0 || value > 100)) {
        utils::ShowMessage("Please enter an integer between 0 and 100.", utils::MessageStyle::IconWarning);
        dx.Fail();
    }
}

// A decimal number, written the short way.
void ExchangeNumber(platform::CDataExchange& dx, int id, double& value)
{
    std::string text;
    if (!dx.IsSaving()) {
        text = utils::ToString(value);
        platform::DDX_Text(dx, id, text);
        return;
    }
    platform::DDX_Text(dx, id, text);
    // Without a control there is no text to read, and the value stays as it was.
    if (!dx.LastControl())
        return;
    // from_chars skips no leading blanks, so they are cut off first. It also ignores the locale:
    // the decimal sign is a point.
    const std::string trimmed = utils::Trim(text, " \t");
    double number = 0;
    const auto result = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
    // The whole text has to be the number: "12mm" stops at the m and "12,5" at the comma, so both
    // are refused. from_chars reports 1e999 as out of range but accepts "inf" and "nan", which
    // isfinite catches.
    if (trimmed.empty() || result.ec != std::errc() || result.ptr != trimmed.data() + trimmed.size() ||
        !std::isfinite(number)) {
        utils::ShowMessage("Please enter a number.", utils::MessageStyle::IconWarning);
        dx.Fail();
    }
    value = number;
}

// A size of the exported picture in millimetres: at least 1, and small
// enough that the picture's coordinates (tenths of a point) stay in range.
void ExchangeSize(platform::CDataExchange& dx, int id, double& value)
{
    ExchangeNumber(dx, id, value);
    // Written as a negated range so that a NaN, for which both comparisons are false, would be
    // refused too.
    if (dx.IsSaving() && !(value >= 1 && value <= 100000)) {
        utils::ShowMessage("Please enter a number between 1 and 100000.", utils::MessageStyle::IconWarning);
        dx.Fail();
    }
}

// Gives its items no coordinates, unlike ExportTemplate, which sets useCoordinates and places each
// control itself.
platform::DialogTemplate PrintscalingTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = 358;
    dialog.caption = "Plot - Print Scaling";
    using D = CPlotPrintscalingDlg;
    dialog.items = {
        {-1, ControlKind::GroupBox, "Margin positions"},
        {-1, ControlKind::Label, "&Left:"},   {D::LeftEdit, ControlKind::Edit, ""},   {-1, ControlKind::Label, "%"},
        {-1, ControlKind::Label, "&Top:"},    {D::TopEdit, ControlKind::Edit, ""},    {-1, ControlKind::Label, "%"},
        {-1, ControlKind::Label, "&Right:"},  {D::RightEdit, ControlKind::Edit, ""},  {-1, ControlKind::Label, "%"},
        {-1, ControlKind::Label, "&Bottom:"}, {D::BottomEdit, ControlKind::Edit, ""}, {-1, ControlKind::Label, "%"},
        {platform::IDOK, ControlKind::DefaultButton, "OK"},
        {platform::IDCANCEL, ControlKind::Button, "Cancel"},
        {platform::IDHELP, ControlKind::Button, "Help"},
    };
    return dialog;
}

platform::DialogTemplate ExportTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = 357;
    dialog.caption = "Plot - Export to PostScript";
    dialog.useCoordinates = true;
    dialog.width = 262;
    dialog.height = 112;
    using D = CPlotExportDlg;
    // The ids tie the controls to DoDataExchange and OnButton; the group box and the labels, which
    // nothing reads, share -1.
    dialog.items = {
        {-1, ControlKind::GroupBox, "Export plot to PostScript file", 7, 5, 248, 80},
        {-1, ControlKind::Label, "&File name:", 14, 20, 44, 10},
        {D::FileEdit, ControlKind::Edit, "", 60, 18, 168, 13},
        {D::BrowseButton, ControlKind::Button, "...", 231, 18, 18, 13},
        {D::TitleCheck, ControlKind::CheckBox, "Draw plot &title", 14, 37, 230, 10},
        {D::DescriptionCheck, ControlKind::CheckBox, "Draw &description of dependent variables", 14, 50, 230, 10},
        {-1, ControlKind::Label, "&Width [mm]:", 14, 67, 54, 10},
        {D::WidthEdit, ControlKind::Edit, "", 70, 65, 46, 13},
        {-1, ControlKind::Label, "&Height [mm]:", 130, 67, 56, 10},
        {D::HeightEdit, ControlKind::Edit, "", 188, 65, 46, 13},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 7, 92, 56, 14},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 68, 92, 56, 14},
        {D::SettingsButton, ControlKind::Button, "&Settings...", 134, 92, 56, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 199, 92, 56, 14},
    };
    return dialog;
}

}  // namespace

CPlotPrintscalingDlg::CPlotPrintscalingDlg(QWidget* parent) : platform::CDialog(PrintscalingTemplate(), parent)
{
    RegisterPlotExportDlgStrings();
    setWindowTitle(QString::fromStdString(Template().caption));
}

void CPlotPrintscalingDlg::DoDataExchange(platform::CDataExchange& dx)
{
    ExchangePercent(dx, LeftEdit, left);
    ExchangePercent(dx, TopEdit, top);
    ExchangePercent(dx, RightEdit, right);
    ExchangePercent(dx, BottomEdit, bottom);
    if (!dx.IsSaving())
        return;
    // The margins are compared once all four are read. Equal ones are refused as well, since they
    // leave no room: left 50 and right 50 picks LeftEdit. Left 0, right 100, top 80 and bottom 20
    // picks TopEdit. 0 means the order is right.
    const int focus = left >= right ? LeftEdit : (top >= bottom ? TopEdit : 0);
    if (focus == 0)
        return;
    utils::ShowMessage(utils::LoadStringResource(MarginOrderText), utils::MessageStyle::IconWarning);
    // Names the field at fault before the exchange is failed.
    dx.PrepareCtrl(focus);
    dx.Fail();
}

CPlotExportDlg::CPlotExportDlg(QWidget* parent) : platform::CDialog(ExportTemplate(), parent)
{
    setWindowTitle(QString::fromStdString(Template().caption));
}

void CPlotExportDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, FileEdit, fileName);
    ExchangeSize(dx, HeightEdit, height);
    ExchangeSize(dx, WidthEdit, width);
    platform::DDX_Check(dx, TitleCheck, drawTitle);
    platform::DDX_Check(dx, DescriptionCheck, drawDescription);
}

void CPlotExportDlg::OnButton(int id)
{
    if (id == BrowseButton) {
        // Takes the typed fields into the members first, because UpdateData(false) below rewrites
        // the controls from them and would otherwise undo unsaved typing. A field that fails its
        // check keeps the file prompt from opening.
        if (!UpdateData(true))
            return;
        FilterList filters;
        AddStringFilter(filters, 3245);
        AddStringFilter(filters, 3239);
        const std::string chosen = GetPlotServices().PromptSaveFile(JoinFileFilters(filters), fileName);
        // An empty answer leaves the name and the controls alone.
        if (!chosen.empty()) {
            fileName = chosen;
            UpdateData(false);
        }
        return;
    }
    // The options open on top; this dialog stays open and its fields are not read.
    if (id == SettingsButton) {
        GetPlotServices().ShowPlotExportOptions();
        return;
    }
    platform::CDialog::OnButton(id);
}

void CPlotPrintscalingDlg::OnHelp()
{
    GetPlotServices().ShowDialogHelp(TemplateId());
}

void CPlotExportDlg::OnHelp()
{
    GetPlotServices().ShowDialogHelp(TemplateId());
}

}  // namespace vexdesk
