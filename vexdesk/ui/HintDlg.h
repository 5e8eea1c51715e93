#pragma once

#include "platform/Dialog.h"

#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <vector>

// The hint bubble: a text on the tool-tip background with "Close", or a
// question with "&Yes" and "&No", and "Do not show this hint again". It
// shows without taking the focus and is dragged by its background.

namespace vexdesk::ui {

inline constexpr int IDD_HINT = 341;
inline constexpr int IDC_HINT_TEXT = 1259;
inline constexpr int IDC_HINT_DO_NOT_SHOW = 1074;
// Hidden; its top is where the controls below the text begin.
inline constexpr int IDC_HINT_REFERENCE = 1005;

// Where the bubble keeps its place and the hints the user asked not to see
// again; the owner supplies it and keeps it alive as long as the bubble.
class IHintSettings {
public:
    virtual ~IHintSettings() = default;
    virtual std::optional<QPoint> ReadPosition() = 0;
    // Drops what an older layout may have left where the place is kept.
    virtual void ForgetPosition() = 0;
    virtual void WritePosition(QPoint topLeft) = 0;
    virtual void WriteDoNotShow(const std::string& valueName) = 0;
};

// How far the check box and the buttons move (negative: up) so that they
// begin where the text ends.
int HintControlShift(int textTop, int textHeight, int referenceTop);
// The first place, as screen coordinates: the bottom-right corner of a main
// window of the parent's size that fills the screen.
QPoint DefaultHintPosition(QSize parentSize, QSize windowSize);
// A window wholly inside one of the available areas stays; any other (a
// place on a screen since removed) moves into the main window's area, as
// little as it takes.
QPoint KeepHintOnScreen(const QRect& window, const std::vector<QRect>& availableAreas, const QRect& mainArea);

class CHintDlg : public platform::CDialog {
    Q_OBJECT
public:
    enum Mode { PlainHint = 0, Question = 1 };

    CHintDlg(QWidget* parent, IHintSettings& settings);
    // Stores the place where the window was shown.
    ~CHintDlg() override;

    void SetText(const std::string& text);
    std::string Text() const;
    // The owner sets these before it shows the window.
    void SetMode(int mode) noexcept { m_mode = mode; }
    int Mode() const noexcept { return m_mode; }
    // Posted to the command route on "&Yes"; 0 for none.
    void SetCommand(unsigned int command) noexcept { m_command = command; }
    void SetValueName(std::string name) { m_valueName = std::move(name); }
    const std::string& ValueName() const noexcept { return m_valueName; }

    bool OnInitDialog() override;
    virtual void OnYes();
    virtual void OnNo();
    // Close: stores the flag when the box is checked, then the window goes.
    void OnOK() override;

protected:
    void OnButton(int id) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IHintSettings& m_settings;
    int m_mode = PlainHint;
    unsigned int m_command = 0;
    std::string m_valueName;
    bool m_placed = false;
    bool m_dragging = false;
    QPoint m_anchor;
};

}  // namespace vexdesk::ui
