#pragma once

// The tip that shows the full text of a cut-off tree-list cell: lines split
// at "\n", words at single spaces, and every "$" switches between the normal
// and the bold font; words wrap at 500 pixels.

#include <QFont>
#include <QWidget>

#include <string>
#include <vector>

namespace vexdesk {

// Text measuring, so that the layout is tested without fonts.
class IToolTipMetrics {
public:
    virtual ~IToolTipMetrics() = default;
    virtual int TextWidth(const std::string& text, bool bold) const = 0;
    // The height of "x" in the normal font.
    virtual int LineHeight() const = 0;
};

struct ToolTipSegment {
    int x = 0;  // drawing position, margin included
    int y = 0;
    std::string text;
    bool bold = false;
    bool operator==(const ToolTipSegment&) const = default;
};

struct ToolTipLayout {
    int width = 0;   // widest line, without the margins
    int height = 0;  // all lines, without the margins
    std::vector<ToolTipSegment> segments;
};

inline constexpr int kToolTipMargin = 3;
inline constexpr int kToolTipWrapWidth = 500;

ToolTipLayout LayoutToolTipText(const std::string& text, const IToolTipMetrics& metrics);

// The pop-up window; the owner gets the mouse moves made over it.
class CMyTooltip : public QWidget {
    Q_OBJECT
public:
    explicit CMyTooltip(QWidget* owner);

    void SetTipFont(const QFont& font);
    void SetText(const std::string& text);
    const std::string& Text() const { return m_text; }
    // Resizes to the text plus the margins at the current top-left corner.
    void SizeToText();
    ToolTipLayout Layout() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QWidget* m_owner;
    QFont m_font;
    bool m_hasFont = false;
    std::string m_text;
};

}  // namespace vexdesk
