/*
 * Builds a small modal box from a template made in code and shows product texts in it. The command
 * registered on the frame leads to OnAppAbout, which creates the dialog, has its strings composed
 * from a string table and two constants, and then runs it. The strings must be set before DoModal,
 * since the dialog computes none of them itself.
 */
#include "vexdesk/shell/AboutDlg.h"

#include "platform/StandardCommands.h"
#include "utils/StringUtils.h"
#include "vexdesk/shell/MainFrame.h"

#include <mutex>

namespace vexdesk {

namespace {

const utils::StringTableEntry kAboutDlgStrings[] = {
    {3000, "Release date: {}"},
    {3149, "Morvex Shell v{}"},
};

void RegisterAboutDlgStrings()
{
    // Each opening of the box comes through here; the flag keeps the table from being registered a
    // second time.
    static std::once_flag once;
    std::call_once(once, [] { utils::RegisterStringTable(kAboutDlgStrings); });
}

platform::DialogTemplate AboutTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate dialogTemplate{IDD_ABOUTBOX, "About Morvex Shell", {}};
    dialogTemplate.items = {{IDC_ABOUT_VERSION, ControlKind::Label, "", 40, 10, 160, 8},
                            {IDC_ABOUT_RELEASE_DATE, ControlKind::Label, "", 40, 22, 160, 8},
                            {IDC_ABOUT_NOTICE, ControlKind::Label, "", 40, 34, 160, 8},
                            {platform::IDOK, ControlKind::DefaultButton, "OK", 178, 7, 50, 14, true}};
    return dialogTemplate;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CCSDialog(AboutTemplate(), parent) {}

void CAboutDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_ABOUT_VERSION, m_version);
    platform::DDX_Text(dx, IDC_ABOUT_RELEASE_DATE, m_releaseDate);
    platform::DDX_Text(dx, IDC_ABOUT_NOTICE, m_notice);
}

void FillAboutDlg(CAboutDlg& dialog)
{
    RegisterAboutDlgStrings();
    dialog.m_version = utils::LoadStringResource(3149);
    // Replaces the {} in place: "Morvex Shell v{}" becomes "Morvex Shell v4.0.1".
    utils::FormatPlaceholder(dialog.m_version, ProgramVersion);
    dialog.m_releaseDate = utils::LoadStringResource(3000);
    utils::FormatPlaceholder(dialog.m_releaseDate, ProgramReleaseDate);
    dialog.m_notice = "Modelling and simulation of dynamic systems. \xC2\xA9 QOR";
}

void OnAppAbout(QWidget* parent)
{
    CAboutDlg dialog(parent);
    FillAboutDlg(dialog);
    dialog.DoModal();
}

void InstallAboutCommand(CMainFrame& frame)
{
    // The handler keeps a reference to the frame, so the frame must outlive this registration.
    frame.OnCommand(platform::cmd::AppAbout, [&frame] { OnAppAbout(&frame); });
    frame.OnUpdate(platform::cmd::AppAbout, [](platform::CmdUI& ui) { ui.Enable(true); });
}

}  // namespace vexdesk
