#pragma once

#include <QTabBar>
#include <QTabWidget>

#include "vexdesk/statements/TabCtrlEx.h"

// The tab bar of the embedded property sheets: every change of the current
// tab, whatever asked for it (click, arrow keys, Ctrl+Tab, Ctrl+PageUp and
// PageDown, wheel, mnemonic, a program), goes through the model's SelectTab,
// so the active page may refuse to be left and disabled tabs are skipped.
// Disabled tabs take the toolkit's disabled look.

namespace vexdesk {

class CTabBarEx : public QTabBar {
    Q_OBJECT
public:
    explicit CTabBarEx(QWidget* parent = nullptr);

    CTabCtrlEx& Model() noexcept { return m_model; }
    bool IsTabEnabled(int index) const { return m_model.IsTabEnabled(index); }
    bool EnableTab(int index, bool enable);
    void SelectTab(int index) { m_model.SelectTab(index); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void tabInserted(int index) override;
    void tabRemoved(int index) override;

private:
    void OnCurrentChanged(int index);
    void ShowModelSelection();

    CTabCtrlEx m_model;
    bool m_syncing = false;
};

// A tab widget whose bar is a CTabBarEx.
class CTabWidgetEx : public QTabWidget {
    Q_OBJECT
public:
    explicit CTabWidgetEx(QWidget* parent = nullptr);
    CTabBarEx& Bar() const noexcept { return *m_bar; }

private:
    CTabBarEx* m_bar;
};

}  // namespace vexdesk
