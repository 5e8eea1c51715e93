/*
 * Shows the window titles in a list and records which row was chosen. The constructor builds the
 * controls from a fixed template, OnInitDialog fills the list, and OnOK stores the row before the
 * base class finishes.
 */
#include "platform/SelectWindowDlg.h"

#include <QListWidget>

namespace platform {

namespace {

DialogTemplate SelectWindowTemplate()
{
    DialogTemplate dialogTemplate;
    dialogTemplate.caption = "Select Window";
    dialogTemplate.items = {
        {-1, ControlKind::Label, "&Select Window:", 7, 7, 150, 8, false},
        {CSelectWindowDlg::WindowList, ControlKind::ListBox, "", 7, 17, 200, 110, true},
        {IDOK, ControlKind::DefaultButton, "OK", 0, 0, 50, 14, true},
        {IDCANCEL, ControlKind::Button, "Cancel", 0, 0, 50, 14, false},
    };
    return dialogTemplate;
}

}  // namespace

CSelectWindowDlg::CSelectWindowDlg(QStringList titles, int active, QWidget* parent)
    : CDialog(SelectWindowTemplate(), parent), m_titles(std::move(titles)), m_active(active)
{
    // Activating a title, by double click or Enter for example, takes the same path as the OK
    // button.
    if (QListWidget* list = List())
        connect(list, &QListWidget::itemActivated, this, [this] { OnOK(); });
}

QListWidget* CSelectWindowDlg::List() const
{
    return qobject_cast<QListWidget*>(GetDlgItem(WindowList));
}

bool CSelectWindowDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    QListWidget* list = List();
    list->addItems(m_titles);
    // An active index outside the titles, such as -1, selects the first row instead.
    list->setCurrentRow(m_active >= 0 && m_active < m_titles.size() ? m_active : 0);
    list->setFocus();
    return true;
}

void CSelectWindowDlg::OnOK()
{
    m_chosen = List()->currentRow();
    CDialog::OnOK();
}

}  // namespace platform
