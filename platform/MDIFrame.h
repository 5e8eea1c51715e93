#pragma once

#include "platform/CommandTables.h"
#include "platform/CommandTarget.h"

#include <QMainWindow>
#include <QPointer>

#include <map>
#include <vector>

class QLabel;
class QMenu;
class QMdiArea;
class QMdiSubWindow;
class QToolBar;

namespace platform {

class CDocument;
class CMDIChildFrame;
class CMultiDocTemplate;
class CView;

// The main window: document windows in an MDI area (activation order by
// history), menus, tool bars and status panes built from tables.
class CMDIFrame : public QMainWindow, public CCommandTarget {
    Q_OBJECT
public:
    explicit CMDIFrame(QWidget* parent = nullptr);
    ~CMDIFrame() override;

    // Builds menus, tool bars, accelerators and status panes; once.
    void BuildFromTables(const FrameTables& tables);

    QMdiArea* MdiArea() const noexcept { return m_mdiArea; }
    // Shows a new document window: the first fills the area, later ones
    // cascade at a useful size (NewChildGeometry); it takes the frame's icon.
    void AddChild(CMDIChildFrame* child);
    static QRect NewChildGeometry(const QRect& area, const QRect& previous, int step);
    CMDIChildFrame* ActiveChild() const;
    CView* ActiveView() const;
    CDocument* ActiveDocument() const;

    QToolBar* ToolBar(int id) const;
    const std::vector<QToolBar*>& ToolBars() const noexcept { return m_toolBars; }

    int StatusPaneCount() const noexcept { return static_cast<int>(m_panes.size()); }
    QString StatusText(int pane) const;
    // An empty text for pane 0 shows the idle message "Ready".
    void SetStatusText(int pane, const QString& text);

    // Idle work: child titles and the frame's caption.
    virtual void OnIdleUpdate();
    // Asks every modified document; false leaves the windows that were not
    // closed open.
    bool CloseAllChildren();

    // The top-level menu whose items end with the list of document windows.
    void SetWindowMenuTitle(const QString& title) { m_windowMenuTitle = title; }

signals:
    // After the active document window changed; either may be null.
    void childActivated(platform::CMDIChildFrame* now, platform::CMDIChildFrame* before);

protected:
    // The widget of one table bar; BuildFromTables fills and docks it.
    virtual QToolBar* MakeToolBar(const ToolBarSpec& spec);
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* window);
    // The active template's menu, or the frame's own.
    void ShowMenuFor(const CMultiDocTemplate* docTemplate);
    void AttachWindowList(const QList<QAction*>& barActions);
    void FillWindowList(QMenu* menu);
    void OnFocusChanged(QWidget* now);

    QMdiArea* m_mdiArea;
    std::vector<QToolBar*> m_toolBars;
    std::map<int, QToolBar*> m_toolBarsById;
    std::vector<QLabel*> m_panes;
    QPointer<CMDIChildFrame> m_lastActive;
    // The frame's own menu bar entries, taken when a template's menu first
    // replaces them (after any start-up edits).
    QList<QAction*> m_ownMenu;
    bool m_ownMenuTaken = false;
    // Templates outlive the frame: the application owns them.
    const CMultiDocTemplate* m_menuTemplate = nullptr;
    QString m_windowMenuTitle = "&Window";
    std::map<const CMultiDocTemplate*, QList<QAction*>> m_templateMenus;
    bool m_built = false;
};

}  // namespace platform
