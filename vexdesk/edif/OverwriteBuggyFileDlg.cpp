/*
 * Asks whether a destination with syntax errors should be overwritten or corrected first. The
 * answer is an index into kOverwriteChoices, and DoDataExchange moves it between m_choice and the
 * radio buttons. An event filter on the buttons turns a double click into a choice plus OK.
 * AskOverwriteBuggyFile reduces all this to a yes or no.
 */
#include "vexdesk/edif/OverwriteBuggyFileDlg.h"

#include <QEvent>
#include <QRadioButton>

namespace vexdesk::edif {

namespace {

using platform::ControlKind;

platform::DialogTemplate OverwriteBuggyFileTemplate()
{
    platform::DialogTemplate t{COverwriteBuggyFileDlg::TemplateId, "Warning", {}};
    t.useCoordinates = true;
    t.width = 236;
    t.height = 86;
    t.items = {
        {-1, ControlKind::Label,
         "Destination file exists and contains syntax errors,\nso it cannot be updated. Would you like to:", 7, 7, 222,
         18},
        {COverwriteBuggyFileDlg::OverwriteId, ControlKind::RadioButton,
         "To proceed with conversion and overwrite the file?", 14, 30, 215, 10, true},
        {COverwriteBuggyFileDlg::CorrectFirstId, ControlKind::RadioButton,
         "To correct these errors and run conversion later?", 14, 44, 215, 10},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 69, 65, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 124, 65, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 179, 65, 50, 14},
    };
    return t;
}

// The order gives the meaning of m_choice: index 0 overwrites, index 1 corrects first.
constexpr int kOverwriteChoices[] = {COverwriteBuggyFileDlg::OverwriteId, COverwriteBuggyFileDlg::CorrectFirstId};

}  // namespace

COverwriteBuggyFileDlg::COverwriteBuggyFileDlg(QWidget* parent) : CCSDialog(OverwriteBuggyFileTemplate(), parent) {}

bool COverwriteBuggyFileDlg::OnInitDialog()
{
    CCSDialog::OnInitDialog();
    if (QWidget* help = GetDlgItem(platform::IDHELP))
        help->hide();
    // The double clicks go to the radio buttons, not to the dialog, so the dialog has to watch
    // each button.
    for (const int id : kOverwriteChoices)
        if (QWidget* radio = GetDlgItem(id))
            radio->installEventFilter(this);
    return true;
}

void COverwriteBuggyFileDlg::DoDataExchange(platform::CDataExchange& dx)
{
    for (int index = 0; index < 2; ++index) {
        auto* radio = qobject_cast<QRadioButton*>(dx.PrepareCtrl(kOverwriteChoices[index]));
        if (!radio)
            continue;
        if (dx.IsSaving()) {
            if (radio->isChecked())
                m_choice = index;
        } else {
            // With the initial m_choice of 1, the second button starts checked, so a plain OK does
            // not overwrite.
            radio->setChecked(index == m_choice);
        }
    }
}

bool COverwriteBuggyFileDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto* radio = qobject_cast<QRadioButton*>(watched)) {
            // Checked before OnOK, so that saving the controls finds the button that was
            // double-clicked.
            radio->setChecked(true);
            OnOK();
            return true;
        }
    }
    return CCSDialog::eventFilter(watched, event);
}

bool AskOverwriteBuggyFile(QWidget* parent)
{
    COverwriteBuggyFileDlg dialog(parent);
    // Both tests are needed: choice 0 may also be set when the dialog ends without OK.
    return dialog.DoModal() == platform::IDOK && dialog.Choice() == 0;
}

}  // namespace vexdesk::edif
