#pragma once

#include "platform/Dialog.h"

#include <QWidget>

#include <vector>

class QTabWidget;

namespace platform {

// One tab of a property sheet, made from a template.
class CPropertyPage : public QWidget, public CDialogForm {
    Q_OBJECT
public:
    explicit CPropertyPage(DialogTemplate dialogTemplate, QWidget* parent = nullptr);

    // Before the page first shows: fills the controls from the values.
    virtual bool OnInitDialog();
    bool IsInitialised() const noexcept { return m_initialised; }
    void EnsureInitialised();

private:
    bool m_initialised = false;
};

// Pages on tabs with OK, Cancel and Help; there is no Apply button. OK takes
// every initialised page's values, the active page first, and leaving a page
// takes its own; a page that fails comes to the front with its control
// focused and the sheet stays open.
class CPropertySheet : public QDialog {
    Q_OBJECT
public:
    explicit CPropertySheet(const std::string& caption, QWidget* parent = nullptr, int selectPage = 0);
    // A sheet shown inside another window as a child (see EmbedAsChild).
    CPropertySheet(QWidget* parent, QTabWidget* tabs);
    // With a tab widget of the caller's kind (one whose bar skips disabled
    // tabs, say), which the sheet takes over.
    CPropertySheet(const std::string& caption, QTabWidget* tabs, QWidget* parent = nullptr, int selectPage = 0);

    // The sheet does not own the pages' values; it takes ownership of the
    // page widgets.
    void AddPage(CPropertyPage* page);
    int GetPageCount() const;
    CPropertyPage* GetPage(int index) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    void SetActivePage(int index);
    QTabWidget* Tabs() const noexcept { return m_tabs; }
    bool IsEmbedded() const noexcept { return m_embedded; }
    // Whether the active page may be left: its values are taken (a page not
    // yet initialised has none to take).
    bool CanLeaveActivePage();
    // Shown as a page area inside another window: no frame, no buttons; the
    // tab widget given (a subclass that rules the tab changes, asking
    // CanLeaveActivePage) decides whether a page may be left, and the
    // window that holds the sheet takes the values.
    void EmbedAsChild();

    // Leaves the active page for another: the active page's values are
    // taken first (when it was initialised); false, with that page kept and
    // its control focused, when they fail.
    bool LeaveActivePage();

    int DoModal();
    virtual void OnOK();
    // The Help button.
    virtual void OnHelp() {}
    void EnableContextHelp(bool enable = true);

protected:
    void showEvent(QShowEvent* event) override;
    // F1 that no page took (on the tabs or the buttons) does what Help does.
    void keyPressEvent(QKeyEvent* event) override;
    // Clicks on another tab, the arrow keys and the wheel on the tabs, and
    // Ctrl+Tab, Ctrl+PageUp and Ctrl+PageDown leave the page only when it
    // lets go.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchTabs();

    QTabWidget* m_tabs;
    bool m_embedded = false;
    int m_selectPage;
    int m_current = 0;
    bool m_reverting = false;
};

}  // namespace platform
