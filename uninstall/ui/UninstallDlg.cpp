#include "uninstall/ui/UninstallDlg.h"

#include "platform/Application.h"

#include <QMessageBox>
#include <QString>

namespace uninstall {

namespace {

platform::DialogTemplate UninstallTemplate()
{
    platform::DialogTemplate dialog;
    dialog.id = IDD_UNINSTALL;
    dialog.caption = std::string("Uninstall ") + kProductTitle;
    dialog.useCoordinates = true;
    dialog.width = 252;
    dialog.height = 136;
    dialog.items = {
        {IDC_UNINSTALL_TEXT, platform::ControlKind::Label, "", 5, 5, 240, 100},
        {platform::IDOK, platform::ControlKind::DefaultButton, "Yes", 65, 115, 50, 14},
        {platform::IDCANCEL, platform::ControlKind::Button, "No", 125, 115, 50, 14},
    };
    return dialog;
}

}  // namespace

CUninstallDlg::CUninstallDlg(Plan plan, QWidget* parent)
    : platform::CDialog(UninstallTemplate(), parent), m_plan(std::move(plan)), m_text(ConfirmationText(m_plan.root))
{
}

void CUninstallDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_UNINSTALL_TEXT, m_text);
}

void CUninstallDlg::OnOK()
{
    m_result = Execute(m_plan);
    EndDialog(platform::IDOK);
}

int RunWithDialog(int& argc, char** argv)
{
    platform::CApplication application(argc, argv);
    Plan plan;
    try {
        plan = MakePlan(GetInstallFolder());
    } catch (const std::exception& e) {
        QMessageBox::warning(nullptr, kProductTitle, QString::fromUtf8(e.what()));
        return 1;
    }
    CUninstallDlg dialog(std::move(plan));
    dialog.DoModal();
    if (!dialog.GetResult())
        return 0;
    const std::string report = FormatResult(*dialog.GetResult());
    if (report.empty())
        return 0;
    QMessageBox::warning(nullptr, kProductTitle, QString::fromUtf8(report.c_str()));
    return 1;
}

}  // namespace uninstall
