/*
 * Shows the About box from a template whose three labels start out empty. The constructor fills
 * the texts in once, and DoDataExchange ties them to the labels by control number, so the numbers
 * in both places must agree.
 */
#include "debugger/ui/AboutDlg.h"

#include "debugger/core/SolverConnection.h"

namespace debugger {

namespace {

platform::DialogTemplate AboutTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = IDD_ABOUTBOX;
    dialog.caption = "About Morvex Debugger";
    dialog.useCoordinates = true;
    dialog.width = 232;
    dialog.height = 71;
    dialog.items = {
        {IDC_ABOUT_VERSION, platform::ControlKind::Label, "", 40, 10, 119, 8},
        {IDC_ABOUT_RELEASE, platform::ControlKind::Label, "", 40, 25, 119, 8},
        {IDC_ABOUT_NOTICE, platform::ControlKind::Label, "", 40, 55, 170, 8},
        {platform::IDOK, platform::ControlKind::DefaultButton, "OK", 195, 10, 32, 14},
    };
    return dialog;
}

}  // namespace

// Replaces the first "%s" only; a format without one comes back unchanged. "Morvex Debugger v%s"
// with "3.6.7" gives "Morvex Debugger v3.6.7".
std::string FormatText(const std::string& format, const std::string& text)
{
    std::string result = format;
    if (const std::size_t at = result.find("%s"); at != std::string::npos)
        result.replace(at, 2, text);
    return result;
}

CAboutDlg::CAboutDlg(QWidget* parent)
    : platform::CDialog(AboutTemplate(), parent)
    , m_version(FormatText("Morvex Debugger v%s", DebuggerVersion))
    , m_release(FormatText("Release date: %s", DebuggerReleaseDate))
    , m_notice("Part of the Morvex simulation system.")
{
}

// The texts are public members, set before the exchange runs; a change made later needs another
// exchange to reach the labels.
void CAboutDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_ABOUT_VERSION, m_version);
    platform::DDX_Text(dx, IDC_ABOUT_RELEASE, m_release);
    platform::DDX_Text(dx, IDC_ABOUT_NOTICE, m_notice);
}

}  // namespace debugger
