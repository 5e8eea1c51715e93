#pragma once

#include <QObject>

#include <functional>
#include <vector>

class QMdiSubWindow;

namespace vexdesk::ui {

// A rectangle by its edges, in the client coordinates of the MDI area.
struct GridRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const GridRect&, const GridRect&) = default;
};
// Each edge to the nearest multiple of 50 ((edge + 25) / 50 * 50).
GridRect SnapToGrid(const GridRect& rect);

// One step of a bar switch: save or restore the tool-bar layout of a set.
struct BarStep {
    enum Kind { Save, Restore } kind;
    int set;
    friend bool operator==(const BarStep&, const BarStep&) = default;
};
// The steps of a document window of view kind 1-7 becoming active (other:
// whether another document window was active before) or inactive (other:
// whether another becomes active). Other kinds change nothing.
std::vector<BarStep> ActivationSteps(int viewKind, bool activated, bool other);

// A modeless tool window of the main frame: shown on windows of one kind, or
// on every kind (9), while the user has it switched on.
struct ToolWindowState {
    bool wanted = false;
    int kind = 0;
};
bool ToolWindowVisible(const ToolWindowState& window, int viewKind, bool activated);

// Where a tool window of the size first shows beside a document view, all
// in screen coordinates: right of the view, else left of it, where the
// screen has room; else inside the view at its top right corner. The first
// of these that leaves the view's middle free; the corner when none does.
GridRect ToolWindowBeside(const GridRect& view, int width, int height, const GridRect& screen);

// Lets a document window snap to the 50-pixel grid when it is moved or
// sized with Ctrl and Shift held; the snap runs after the move has settled.
class CGridSnapper : public QObject {
    Q_OBJECT
public:
    using ModifierProbe = std::function<bool()>;
    explicit CGridSnapper(QObject* parent = nullptr);
    void Watch(QMdiSubWindow* window);
    // Whether Ctrl and Shift are both down; the keyboard's state by default.
    void SetModifierProbe(ModifierProbe probe) { m_probe = std::move(probe); }
    void Snap(QMdiSubWindow* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModifierProbe m_probe;
};

}  // namespace vexdesk::ui
