#pragma once

#include "platform/Dialog.h"

#include <QStringList>

class QListWidget;

namespace platform {

// "Select Window", which the Window menu's "More Windows..." opens: every
// document window by its title, the active one selected. OK, or a double
// click on a title, chooses.
class CSelectWindowDlg : public CDialog {
    Q_OBJECT
public:
    enum : int { WindowList = 100 };
    CSelectWindowDlg(QStringList titles, int active, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    // The place of the chosen title; -1 before OK.
    int Chosen() const noexcept { return m_chosen; }

private:
    QListWidget* List() const;

    QStringList m_titles;
    int m_active;
    int m_chosen = -1;
};

}  // namespace platform
