#pragma once

#include "platform/Frame.h"

#include <QPointer>

#include <map>
#include <vector>

class QMenu;
class QMdiArea;
class QMdiSubWindow;

namespace platform {

class CDocument;
class CMDIChildFrame;
class CMultiDocTemplate;
class CView;

// The main window of several documents: document windows in an MDI area
// (activation order by history).
class CMDIFrame : public CFrame {
    Q_OBJECT
public:
    explicit CMDIFrame(QWidget* parent = nullptr);
    ~CMDIFrame() override;

    QMdiArea* MdiArea() const noexcept { return m_mdiArea; }
    // Shows a new document window: the first fills the area, later ones
    // cascade at a useful size (NewChildGeometry); it takes the frame's icon.
    void AddChild(CMDIChildFrame* child);
    static QRect NewChildGeometry(const QRect& area, const QRect& previous, int step);
    // Window, Cascade: the shown windows overlap one title bar apart, each at
    // the size of a new window.
    void CascadeChildren();
    CMDIChildFrame* ActiveChild() const;
    CView* ActiveView() const override;
    CDocument* ActiveDocument() const override;
    CCommandTarget* ActiveWindowTarget() const override;

    // Idle work: child titles and the frame's caption.
    void OnIdleUpdate() override;
    // Asks every modified document; false leaves the windows that were not
    // closed open.
    bool CloseAllChildren();

    // The top-level menu whose items end with the list of document windows.
    void SetWindowMenuTitle(const QString& title) { m_windowMenuTitle = title; }
    // The windows that menu lists, as places in creation order among count
    // windows: the first nine, with the active one in the ninth place when
    // it comes later, so that it is always there. More than nine add "More
    // Windows...", which lists them all.
    static std::vector<int> WindowMenuEntries(int count, int active);
    // "More Windows...": every document window in a list; the one chosen
    // becomes active.
    void ShowMoreWindows();

signals:
    // After the active document window changed; either may be null.
    void childActivated(platform::CMDIChildFrame* now, platform::CMDIChildFrame* before);

protected:
    void OnMenuBarBuilt() override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void OnSubWindowActivated(QMdiSubWindow* window);
    // The active template's menu, or the frame's own.
    void ShowMenuFor(const CMultiDocTemplate* docTemplate);
    void AttachWindowList(const QList<QAction*>& barActions);
    void FillWindowList(QMenu* menu);
    void OnFocusChanged(QWidget* now);

    QMdiArea* m_mdiArea;
    QPointer<CMDIChildFrame> m_lastActive;
    // The frame's own menu bar entries, taken when a template's menu first
    // replaces them (after any start-up edits).
    QList<QAction*> m_ownMenu;
    bool m_ownMenuTaken = false;
    // Templates outlive the frame: the application owns them.
    const CMultiDocTemplate* m_menuTemplate = nullptr;
    QString m_windowMenuTitle = "&Window";
    std::map<const CMultiDocTemplate*, QList<QAction*>> m_templateMenus;
};

}  // namespace platform
