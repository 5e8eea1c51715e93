/*
 * Asks for confirmation in a window and carries out the uninstall on Yes. RunWithDialog makes the
 * plan and moves it into the dialog, which shows the confirmation text made from it. OnOK executes
 * the plan and stores the result. Once DoModal returns, the presence of a result tells Yes from No
 * and decides on the report and the exit status.
 */
#include "uninstall/ui/UninstallDlg.h"

#include "platform/Application.h"

#include <QMessageBox>
#include <QString>

#include <algorithm>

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
    // The label starts empty and gets its text in DoDataExchange. It ends at 105 and the buttons
    // begin at 115.
    dialog.items = {
        {IDC_UNINSTALL_TEXT, platform::ControlKind::Label, "", 5, 5, 240, 100},
        {platform::IDOK, platform::ControlKind::DefaultButton, "Yes", 65, 115, 50, 14},
        {platform::IDCANCEL, platform::ControlKind::Button, "No", 125, 115, 50, 14},
    };
    return dialog;
}

}  // namespace

// m_plan is declared before m_text and so is initialised first. The text must be made from the
// member, as the parameter has been moved from by then.
CUninstallDlg::CUninstallDlg(Plan plan, QWidget* parent)
    : platform::CDialog(UninstallTemplate(), parent), m_plan(std::move(plan)), m_text(ConfirmationText(m_plan))
{
}

void CUninstallDlg::DoDataExchange(platform::CDataExchange& dx)
{
    platform::DDX_Text(dx, IDC_UNINSTALL_TEXT, m_text);
}

bool CUninstallDlg::OnInitDialog()
{
    platform::CDialog::OnInitDialog();
    // The text names folders of any length: the dialog grows until it shows
    // the whole text, the buttons staying below it.
    QWidget* text = GetDlgItem(IDC_UNINSTALL_TEXT);
    const QSize need = text->sizeHint();
    // A label of 240 by 100 that needs 300 by 130 gives 60 and 30: the buttons move 30 right and
    // 30 down. Smaller needs give 0, so nothing shrinks.
    const int wider = std::max(0, need.width() - text->width());
    const int taller = std::max(0, need.height() - text->height());
    if (wider > 0 || taller > 0) {
        text->resize(text->width() + wider, text->height() + taller);
        for (int id : {platform::IDOK, platform::IDCANCEL}) {
            QWidget* button = GetDlgItem(id);
            button->move(button->x() + wider / 2, button->y() + taller);
        }
        setMinimumSize(minimumSize() + QSize(wider, taller));
    }
    resize(minimumSize().expandedTo(size()));
    return true;
}

void CUninstallDlg::OnOK()
{
    // Executed before the dialog closes, so the result is there when DoModal returns.
    m_result = Execute(m_plan);
    EndDialog(platform::IDOK);
}

int RunWithDialog(int& argc, char** argv)
{
    // Qt needs the application object before any widget, including the warning below.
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
    // No result means the plan was not run, which is no error.
    if (!dialog.GetResult())
        return 0;
    const Result& result = *dialog.GetResult();
    const std::string report = FormatResult(result);
    if (report.empty() && result.kept.empty())
        return 0;
    // Kept folders are what was meant, not a failure: they are named in
    // the details, where their number does not matter.
    QString text = QString::fromUtf8(report.c_str());
    if (!result.kept.empty())
        text += QStringLiteral("Folders holding files the list does not name are kept.");
    QMessageBox box(report.empty() ? QMessageBox::Information : QMessageBox::Warning, kProductTitle, text,
                    QMessageBox::Ok);
    if (!result.kept.empty())
        box.setDetailedText(QString::fromUtf8(FormatKept(result).c_str()));
    box.exec();
    return ExitStatus(result);
}

}  // namespace uninstall
