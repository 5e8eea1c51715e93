#pragma once

#include "platform/CommandTables.h"
#include "platform/CommandTarget.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QLabel;
class QToolBar;

namespace platform {

class CDocument;
class CView;

// A main window: menus, tool bars, accelerators and status panes built from
// tables, and the places in the command route between the active view and
// the application. The MDI frame holds document windows, the single
// document frame one view.
class CFrame : public QMainWindow, public CCommandTarget {
    Q_OBJECT
public:
    explicit CFrame(QWidget* parent = nullptr);
    ~CFrame() override;

    // Builds menus, tool bars, accelerators and status panes; once.
    void BuildFromTables(const FrameTables& tables);

    QToolBar* ToolBar(int id) const;
    const std::vector<QToolBar*>& ToolBars() const noexcept { return m_toolBars; }

    int StatusPaneCount() const noexcept { return static_cast<int>(m_panes.size()); }
    QString StatusText(int pane) const;
    // An empty text for pane 0 shows the idle message "Ready".
    void SetStatusText(int pane, const QString& text);

    virtual CView* ActiveView() const = 0;
    virtual CDocument* ActiveDocument() const = 0;
    // The target between the document and the frame (the active document
    // window); null for none.
    virtual CCommandTarget* ActiveWindowTarget() const { return nullptr; }

    // Idle work after the command update pass.
    virtual void OnIdleUpdate() {}

protected:
    // The widget of one table bar; BuildFromTables fills and docks it.
    virtual QToolBar* MakeToolBar(const ToolBarSpec& spec);
    // After the menu bar was filled from the tables.
    virtual void OnMenuBarBuilt() {}
    bool event(QEvent* event) override;

private:
    std::vector<QToolBar*> m_toolBars;
    std::map<int, QToolBar*> m_toolBarsById;
    std::vector<QLabel*> m_panes;
    bool m_built = false;
};

}  // namespace platform
