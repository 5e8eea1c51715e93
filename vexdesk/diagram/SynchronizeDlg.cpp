/*
 * Lays out a two-way choice in code and carries it between m_choice and a pair of radio buttons.
 * The constructor passes the finished template to the base class, and DoDataExchange then moves
 * the choice in whichever direction the exchange object asks.
 */
#include "vexdesk/diagram/SynchronizeDlg.h"

namespace vexdesk {

namespace {

platform::DialogTemplate SynchronizeTemplate()
{
    using platform::ControlKind;
    platform::DialogTemplate dialog;
    dialog.id = CSynchronizeDlg::IDD;
    dialog.caption = "Diagram vs. Text Synchronization";
    dialog.useCoordinates = true;
    dialog.width = 220;
    dialog.height = 86;
    dialog.items = {
        {-1, ControlKind::Label, "Synchronize Diagram with Problem or Submodel Text.", 7, 7, 206, 10},
        {CSynchronizeDlg::DiagramFromTextRadio, ControlKind::RadioButton, "Update Diagram according to Text", 14, 24,
         190, 10, true},
        {CSynchronizeDlg::TextFromDiagramRadio, ControlKind::RadioButton, "Update Text according to Diagram", 14, 38,
         190, 10},
        {platform::IDOK, ControlKind::DefaultButton, "OK", 53, 62, 50, 14, true},
        {platform::IDCANCEL, ControlKind::Button, "Cancel", 109, 62, 50, 14},
        {platform::IDHELP, ControlKind::Button, "Help", 165, 62, 50, 14},
    };
    return dialog;
}

}  // namespace

CSynchronizeDlg::CSynchronizeDlg(QWidget* parent) : CCSDialog(SynchronizeTemplate(), parent) {}

void CSynchronizeDlg::DoDataExchange(platform::CDataExchange& dx)
{
    CCSDialog::DoDataExchange(dx);
    // Indexed by the choice value, so the order must match DiagramFromText (0) and TextFromDiagram
    // (1).
    const int radios[] = {DiagramFromTextRadio, TextFromDiagramRadio};
    if (dx.IsSaving()) {
        // Cleared first, so that with neither button checked the result is -1 and not the earlier
        // preset.
        m_choice = -1;
        for (int choice = DiagramFromText; choice <= TextFromDiagram; ++choice) {
            bool checked = false;
            platform::DDX_Check(dx, radios[choice], checked);
            if (checked)
                m_choice = choice;
        }
    } else {
        for (int choice = DiagramFromText; choice <= TextFromDiagram; ++choice) {
            // A choice of 1 gives false, then true; -1 matches neither, so both buttons get false.
            bool checked = choice == m_choice;
            platform::DDX_Check(dx, radios[choice], checked);
        }
    }
}

}  // namespace vexdesk
