/*
 * Lays out and paints a tool tip whose text may hold line breaks and bold runs switched by "$".
 * LayoutToolTipText turns the text into positioned segments using only a measuring interface, so
 * it works without a widget. CMyTooltip runs it to size itself and again on each paint. SetText
 * does not resize the window, so SizeToText has to follow a change of text or font.
 */
#include "vexdesk/ui/MultiLineToolTip.h"

#include "utils/StringUtils.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace vexdesk {

namespace {

// The first non-empty segment of a word that does not start a line gets a
// leading space.
std::vector<std::string> Spaced(std::vector<std::string> segments, bool startsLine)
{
    // Empty segments are passed over, so the space goes to the first text that is really drawn and
    // is measured in that segment's font.
    for (std::string& segment : segments)
        if (!segment.empty()) {
            if (!startsLine)
                segment.insert(0, 1, ' ');
            break;
        }
    return segments;
}

}  // namespace

ToolTipLayout LayoutToolTipText(const std::string& text, const IToolTipMetrics& metrics)
{
    ToolTipLayout layout;
    const int lineHeight = metrics.LineHeight();
    int x = 0;
    int y = 0;
    bool bold = false;
    std::vector<std::string> lines, words, segments;
    utils::SplitString(lines, text, '\n');
    for (const std::string& line : lines) {
        utils::SplitString(words, line, ' ');
        for (const std::string& word : words) {
            if (utils::SplitString(segments, word, '$') == 0)
                continue;
            // Each word is gone through twice, first to measure it and decide on a wrap, then to
            // place it. Both passes must start from the same font state.
            const bool boldBefore = bold;
            int w = 0;
            for (const std::string& segment : Spaced(segments, x == 0)) {
                w += metrics.TextWidth(segment, bold);
                bold = !bold;
            }
            // A word wider than the wrap width keeps its line.
            if (x != 0 && x + w > kToolTipWrapWidth) {
                x = 0;
                y += lineHeight;
            }
            bold = boldBefore;
            int drawn = 0;
            // Spaced is called again because a wrap has just set x to 0, and the word then begins
            // its line without a space.
            for (const std::string& segment : Spaced(segments, x == 0)) {
                if (!segment.empty())
                    layout.segments.push_back({kToolTipMargin + x + drawn, kToolTipMargin + y, segment, bold});
                drawn += metrics.TextWidth(segment, bold);
                // For "a$b" starting in the normal font, "a" is normal and "b" bold. Two switches
                // here and the one after the loop leave bold on for the next word.
                bold = !bold;
            }
            // Every "$" switched the font: one switch fewer than segments.
            bold = !bold;
            x += w;
            layout.width = std::max(layout.width, x);
        }
        // Only the position starts afresh; bold is not reset, so a run left open continues on the
        // next line.
        x = 0;
        y += lineHeight;
    }
    layout.height = y;
    return layout;
}

namespace {

QFont BoldOf(QFont font)
{
    font.setWeight(QFont::Bold);
    return font;
}

class FontMetricsAdapter : public IToolTipMetrics {
public:
    explicit FontMetricsAdapter(const QFont& font) : m_normal(font), m_bold(BoldOf(font)) {}
    int TextWidth(const std::string& text, bool bold) const override
    {
        return (bold ? m_bold : m_normal).horizontalAdvance(QString::fromStdString(text));
    }
    // The normal font sets the height of all lines, including bold ones.
    int LineHeight() const override { return m_normal.height(); }

private:
    QFontMetrics m_normal;
    QFontMetrics m_bold;
};

}  // namespace

CMyTooltip::CMyTooltip(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_owner(owner)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Without tracking, moves would arrive only while a button is held, and the owner would miss
    // the rest.
    setMouseTracking(true);
}

void CMyTooltip::SetTipFont(const QFont& font)
{
    m_font = font;
    m_hasFont = true;
}

void CMyTooltip::SetText(const std::string& text)
{
    m_text = text;
    update();
}

ToolTipLayout CMyTooltip::Layout() const
{
    // The choice of font must match the one in paintEvent, or the text would be drawn with other
    // widths than it was laid out with.
    return LayoutToolTipText(m_text, FontMetricsAdapter(m_hasFont ? m_font : font()));
}

void CMyTooltip::SizeToText()
{
    const ToolTipLayout layout = Layout();
    // The layout's size leaves out the margins, while its segment positions already include the
    // left and top one.
    resize(layout.width + 2 * kToolTipMargin, layout.height + 2 * kToolTipMargin);
}

void CMyTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    painter.fillRect(client, palette().color(QPalette::ToolTipBase));
    painter.setPen(palette().color(QPalette::ToolTipText));
    painter.drawRect(client.adjusted(0, 0, -1, -1));
    const QFont normal = m_hasFont ? m_font : font();
    const QFont bold = BoldOf(normal);
    const QFontMetrics metrics(normal);
    for (const ToolTipSegment& segment : Layout().segments) {
        painter.setFont(segment.bold ? bold : normal);
        // drawText takes the baseline, hence the ascent. Using the normal font's for both weights
        // keeps a mixed line level.
        painter.drawText(segment.x, segment.y + metrics.ascent(), QString::fromStdString(segment.text));
    }
}

void CMyTooltip::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_owner)
        return;
    // The owner expects positions in its own coordinates, not the tip's.
    const QPointF ownerPoint = m_owner->mapFromGlobal(event->globalPosition());
    QMouseEvent forwarded(QEvent::MouseMove, ownerPoint, event->globalPosition(), event->button(), event->buttons(),
                          event->modifiers());
    // sendEvent returns only after the owner has handled the event, so it can live on the stack.
    QApplication::sendEvent(m_owner, &forwarded);
}

}  // namespace vexdesk
